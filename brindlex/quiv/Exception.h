// Exceptions raised inside Brindlex. None of them leaves the library: the exported functions
// catch every one and turn it into an integer result.
#ifndef BRINDLEX_QUIV_EXCEPTION_H
#define BRINDLEX_QUIV_EXCEPTION_H

#include <cstdint>

namespace QUIV {

// Base of the library's own exceptions; never raised bare.
class Exception {
public:
    Exception() = default;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;
    virtual ~Exception();

    virtual const char* what() const;
};

// The message of an array error code; codes outside 0..4 read "Unknown error".
const char* ArrayErrorText(std::int32_t code);

// The exception of an array of pointers, by numbered code. It depends on the item type only,
// so every array of pointers over the same items raises (and is caught as) the same type:
// ArrayByRef<T>::Exception names this class.
template <class T>
class ArrayByRefException : public Exception {
public:
    explicit ArrayByRefException(std::int8_t errorCode) : code(errorCode) {}
    ArrayByRefException(const ArrayByRefException& other) : Exception(other), code(other.code) {}
    ArrayByRefException& operator=(const ArrayByRefException&) = default;
    ~ArrayByRefException() override = default;

    const char* what() const override { return ArrayErrorText(code); }

    std::int8_t code;
};

} // namespace QUIV

#endif
