#pragma once
// Value types of the class library that fields hold natively: currency, packed BCD and
// date-times, with their conversions to and from text.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::db {

// Fixed-point money: the value times 10000.
struct TCurrency {
    std::int64_t scaled = 0;

    static TCurrency FromDouble(double value);
    double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
    std::string ToString() const;
    auto operator<=>(const TCurrency&) const = default;
};

// Packed BCD as a BCD field stores it: precision (digits), sign bit 0x80 with the
// number of decimal places in the low six bits, then two digits per byte, high nibble first.
struct TBcd {
    std::uint8_t Precision = 0;
    std::uint8_t SignSpecialPlaces = 0;
    std::array<std::uint8_t, 32> Fraction{};
};
static_assert(sizeof(TBcd) == 34);

TBcd CurrToBcd(TCurrency value);
// Raises EConvertError for digits that are no decimal digits or a value outside the currency range.
TCurrency BcdToCurr(const TBcd& value);

// Days since 1899-12-30, the fraction being the time of day.
using TDateTime = double;

// Native date-time: days since 0001-01-01 plus one, and milliseconds since midnight.
struct TTimeStamp {
    std::int32_t Time = 0;
    std::int32_t Date = 0;
};

constexpr std::int32_t kDateDelta = 693594; // days from 0001-01-01 to 1899-12-31
constexpr double kMSecsPerDay = 86400000.0;

TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& value);
double TimeStampToMSecs(const TTimeStamp& value);
TTimeStamp MSecsToTimeStamp(double msecs);

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// Text forms: "yyyy-mm-dd", "hh:nn:ss" and both joined by a blank.
std::string DateToStr(TDateTime value);
std::string TimeToStr(TDateTime value);
std::string DateTimeToStr(TDateTime value);
TDateTime StrToDate(const std::string& text);
TDateTime StrToTime(const std::string& text);
TDateTime StrToDateTime(const std::string& text);

// Conversions raising EConvertError with the class library's messages.
std::optional<std::int64_t> TryStrToInt64(const std::string& text);
std::int32_t StrToInt(const std::string& text);
double StrToFloat(const std::string& text);
bool StrToBool(const std::string& text);
TCurrency StrToCurr(const std::string& text);
std::string FloatToStr(double value);

} // namespace platform::db
