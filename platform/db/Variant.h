#pragma once
// A value of any field type, as Locate, Lookup and field values pass it: null, Boolean,
// integer, floating-point, text, or an array of values for several fields at once.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform::db {

class Variant {
public:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using Array = std::vector<Variant>;

    Variant() = default;
    Variant(bool value) : value_(value) {}
    Variant(int value) : value_(static_cast<std::int64_t>(value)) {}
    Variant(std::int64_t value) : value_(value) {}
    Variant(double value) : value_(value) {}
    Variant(const char* value) : value_(std::string(value)) {}
    Variant(std::string value) : value_(std::move(value)) {}
    Variant(Array values) : value_(std::move(values)) {}

    bool IsNull() const { return std::holds_alternative<Null>(value_); }
    bool IsArray() const { return std::holds_alternative<Array>(value_); }
    bool IsString() const { return std::holds_alternative<std::string>(value_); }
    bool IsBool() const { return std::holds_alternative<bool>(value_); }
    bool IsInteger() const { return std::holds_alternative<std::int64_t>(value_); }
    bool IsFloat() const { return std::holds_alternative<double>(value_); }

    // Conversions in the class library's manner; a null or an array raises EVariantError,
    // a text that is no number EConvertError.
    std::string AsString() const;
    std::int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBool() const;

    const Array& Elements() const; // EVariantError when no array
    std::size_t Count() const { return IsArray() ? Elements().size() : 1; }
    const Variant& operator[](std::size_t index) const;

    bool operator==(const Variant& other) const { return value_ == other.value_; }

private:
    std::variant<Null, bool, std::int64_t, double, std::string, Array> value_;
};

inline Variant VarArrayOf(Variant::Array values) { return Variant(std::move(values)); }

} // namespace platform::db
