/*
 * Converts the value a Variant holds to text, a 64-bit integer, a double or a Boolean, and gives
 * indexed access to array values. Each accessor tests the held alternative in turn with get_if and
 * falls through to Invalid, which throws EVariantError, when none fits.
 */
#include "platform/db/Variant.h"

#include "platform/db/Exceptions.h"
#include "platform/db/Values.h"

#include <cmath>
#include <limits>

namespace platform::db {

namespace {
[[noreturn]] void Invalid() { throw EVariantError("Invalid variant type conversion"); }
} // namespace

std::string Variant::AsString() const
{
    if (auto* s = std::get_if<std::string>(&value_)) return *s;
    if (auto* b = std::get_if<bool>(&value_)) return *b ? "True" : "False";
    if (auto* i = std::get_if<std::int64_t>(&value_)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&value_)) return FloatToStr(*d);
    Invalid();
}

std::int64_t Variant::AsInt64() const
{
    if (auto* i = std::get_if<std::int64_t>(&value_)) return *i;
    // True becomes -1 and false 0, so a set Boolean has every bit on; AsDouble uses the same -1.0
    // and 0.0.
    if (auto* b = std::get_if<bool>(&value_)) return *b ? -1 : 0;
    if (auto* d = std::get_if<double>(&value_)) {
        // nearbyint rounds in the current rounding mode, which is to nearest-even by default, so
        // 2.5 gives 2.
        double r = std::nearbyint(*d);
        // The negated test also rejects NaN, since comparisons with NaN are false; 1e19 fails
        // before the cast could overflow.
        if (!(std::fabs(r) < 9.2e18)) Invalid();
        return static_cast<std::int64_t>(r);
    }
    if (auto* s = std::get_if<std::string>(&value_)) {
        // Integer text is tried first so large values keep every digit instead of passing through
        // a double.
        if (auto v = TryStrToInt64(*s)) return *v;
        double d = StrToFloat(*s);
        if (!(std::fabs(d) < 9.2e18)) Invalid();
        return static_cast<std::int64_t>(std::nearbyint(d));
    }
    Invalid();
}

double Variant::AsDouble() const
{
    if (auto* d = std::get_if<double>(&value_)) return *d;
    if (auto* i = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*i);
    if (auto* b = std::get_if<bool>(&value_)) return *b ? -1.0 : 0.0;
    if (auto* s = std::get_if<std::string>(&value_)) return StrToFloat(*s);
    Invalid();
}

bool Variant::AsBool() const
{
    if (auto* b = std::get_if<bool>(&value_)) return *b;
    if (auto* i = std::get_if<std::int64_t>(&value_)) return *i != 0;
    if (auto* d = std::get_if<double>(&value_)) return *d != 0;
    if (auto* s = std::get_if<std::string>(&value_)) return StrToBool(*s);
    Invalid();
}

const Variant::Array& Variant::Elements() const
{
    if (auto* a = std::get_if<Array>(&value_)) return *a;
    Invalid();
}

const Variant& Variant::operator[](std::size_t index) const
{
    if (!IsArray()) {
        // A scalar acts as a one-element array, matching Count returning 1; index 1 on a scalar
        // throws.
        if (index == 0) return *this;
        Invalid();
    }
    const Array& a = Elements();
    if (index >= a.size()) throw EVariantError("Variant array index out of bounds");
    return a[index];
}

} // namespace platform::db
