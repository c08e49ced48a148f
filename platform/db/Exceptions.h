#pragma once
// The class library's exception family as the data-set framework raises it, and the
// application's default handler to which tables pass exceptions they must not let escape.

#include <exception>
#include <functional>
#include <string>

namespace platform::db {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

// A text that is no number, date or Boolean.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EVariantError : public Exception {
public:
    using Exception::Exception;
};

class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

[[noreturn]] void DatabaseError(const std::string& message);
// Replaces the first "%s" of the pattern by the argument.
[[noreturn]] void DatabaseErrorFmt(const std::string& pattern, const std::string& argument);
std::string FormatMessage(const std::string& pattern, const std::string& argument);

// The application's default handler: shows an exception raised inside an event. The
// windowed programs install their message-box handler; without one the text goes to stderr.
using ExceptionHandler = std::function<void(std::exception_ptr)>;
void SetApplicationExceptionHandler(ExceptionHandler handler);
void ApplicationHandleException(std::exception_ptr error);

} // namespace platform::db
