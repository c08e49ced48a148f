/*
 * Raises EDatabaseError with a plain or patterned message, and routes exceptions raised inside
 * events to one process-wide handler. SetApplicationExceptionHandler replaces the handler that
 * ApplicationHandleException calls. While no handler is set, the exception's what() text goes to
 * stderr, or a generic line for a non-standard exception.
 */
#include "platform/db/Exceptions.h"

#include <cstdio>

namespace platform::db {

namespace {
ExceptionHandler& Handler()
{
    static ExceptionHandler handler;
    return handler;
}
} // namespace

std::string FormatMessage(const std::string& pattern, const std::string& argument)
{
    std::string result = pattern;
    auto at = result.find("%s");
    // Only the first "%s" is replaced. A pattern without one comes back unchanged, so ("Field '%s'
    // not found", "Name") gives "Field 'Name' not found".
    if (at != std::string::npos) result.replace(at, 2, argument);
    return result;
}

void DatabaseError(const std::string& message) { throw EDatabaseError(message); }

void DatabaseErrorFmt(const std::string& pattern, const std::string& argument)
{
    throw EDatabaseError(FormatMessage(pattern, argument));
}

void SetApplicationExceptionHandler(ExceptionHandler handler) { Handler() = std::move(handler); }

void ApplicationHandleException(std::exception_ptr error)
{
    if (!error) return;
    if (Handler()) {
        Handler()(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Unknown exception\n");
    }
}

} // namespace platform::db
