#include "quiv/String.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace QUIV {

namespace {

// Every new buffer holds the text, its NUL and 16 spare bytes.
constexpr std::int32_t spareOnAllocate = 17;
// An assignment keeps the buffer while no more than this many bytes stay free past the text.
constexpr std::int32_t keepWindow = 32;

std::int32_t TextLength(const char* s)
{
    const std::size_t n = std::strlen(s);
    if (n > static_cast<std::size_t>(INT32_MAX - spareOnAllocate))
        throw std::bad_alloc();
    return static_cast<std::int32_t>(n);
}

std::int32_t BufferSizeFor(std::int64_t textLength)
{
    if (textLength < 0 || textLength > INT32_MAX - spareOnAllocate)
        throw std::bad_alloc();
    return static_cast<std::int32_t>(textLength + spareOnAllocate);
}

} // namespace

String::String() : text(nullptr), length(0), capacity(0) {}

String::String(const char* s) : String()
{
    *this = s;
}

String::String(const String& other) : String()
{
    *this = other;
}

String::String(String&& other) noexcept : text(other.text), length(other.length), capacity(other.capacity)
{
    other.text = nullptr;
    other.length = 0;
    other.capacity = 0;
}

String::~String()
{
    delete[] text;
}

const char* String::c_str() const
{
    return text ? text : "";
}

String& String::operator=(const char* s)
{
    if (!s)
        Assign("", 0);
    else
        Assign(s, TextLength(s));
    return *this;
}

String& String::operator=(const String& other)
{
    Assign(other.c_str(), other.length);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other) {
        delete[] text;
        text = other.text;
        length = other.length;
        capacity = other.capacity;
        other.text = nullptr;
        other.length = 0;
        other.capacity = 0;
    }
    return *this;
}

String& String::operator+=(const char* s)
{
    Append(s, TextLength(s));
    return *this;
}

String& String::operator+=(std::int32_t value)
{
    char scratch[100];
    const int written = std::snprintf(scratch, sizeof scratch, "%d", static_cast<int>(value));
    Append(scratch, written);
    return *this;
}

void String::Assign(const char* p, std::int32_t n)
{
    if (n < 0)
        throw std::bad_alloc();
    if (!(n < capacity && capacity <= static_cast<std::int64_t>(n) + keepWindow)) {
        const std::int32_t size = BufferSizeFor(n);
        char* fresh = new char[size];
        // Copied before the old buffer goes: the source may be a tail of this string's text.
        if (n > 0)
            std::memcpy(fresh, p, static_cast<std::size_t>(n));
        delete[] text;
        text = fresh;
        capacity = size;
    } else if (n > 0) {
        // The source may be this string's own text (self-assignment keeps the buffer).
        std::memmove(text, p, static_cast<std::size_t>(n));
    }
    length = n;
    text[length] = '\0';
}

void String::Append(const char* p, std::int32_t n)
{
    if (n < 0)
        throw std::bad_alloc();
    const std::int64_t newLength = static_cast<std::int64_t>(length) + n;
    if (newLength >= capacity) {
        const std::int32_t size = BufferSizeFor(newLength);
        char* fresh = new char[size];
        if (length > 0)
            std::memcpy(fresh, text, static_cast<std::size_t>(length));
        // Copied before the old buffer goes, so that a string may append its own text.
        if (n > 0)
            std::memcpy(fresh + length, p, static_cast<std::size_t>(n));
        delete[] text;
        text = fresh;
        capacity = size;
    } else if (n > 0) {
        std::memmove(text + length, p, static_cast<std::size_t>(n));
    }
    length = static_cast<std::int32_t>(newLength);
    text[length] = '\0';
}

} // namespace QUIV
