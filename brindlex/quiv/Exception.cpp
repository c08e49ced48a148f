/*
 * Gives the base exception its out-of-line destructor and generic message, and turns an array
 * error code into its message; an exact Find that raises reports code 2.
 */
#include "quiv/Exception.h"

namespace QUIV {

Exception::~Exception() = default;

const char* Exception::what() const
{
    return "Exception";
}

const char* ArrayErrorText(std::int32_t code)
{
    switch (code) {
    case 0: return "Index out of range";
    case 1: return "Not enough room in array";
    case 2: return "No exact match found during search";
    case 3: return "No compare function supplied";
    case 4: return "Delete of an item attempted when not the owner";
    default: return "Unknown error";
    }
}

} // namespace QUIV
