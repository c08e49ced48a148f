// Brindlex's owned text: a byte buffer with a NUL behind the text and a little spare room, so
// that assigning texts of similar length and short appends reuse the buffer.
#ifndef BRINDLEX_QUIV_STRING_H
#define BRINDLEX_QUIV_STRING_H

#include <cstdint>

namespace QUIV {

class String {
public:
    String();
    String(const char* s); // NOLINT: texts convert implicitly, as the model assigns them
    String(const String& other);
    // A move takes the buffer over and leaves the source empty, with no buffer.
    String(String&& other) noexcept;
    virtual ~String();

    // Never null: an empty text while no buffer exists.
    const char* c_str() const;

    String& operator=(const char* s);
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    String& operator+=(const char* s);
    String& operator+=(std::int32_t value);

    // Replaces the text by n bytes at p.
    void Assign(const char* p, std::int32_t n);
    // Adds n bytes at p behind the text.
    void Append(const char* p, std::int32_t n);

    std::int32_t Length() const { return length; }
    std::int32_t Capacity() const { return capacity; }

private:
    char* text;
    std::int32_t length;
    std::int32_t capacity;
};

} // namespace QUIV

#endif
