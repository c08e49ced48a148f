/*
 * Converts between field value types and text: fixed-point currency, packed BCD, double date-times
 * counted from 1899-12-30, and timestamps of two 32-bit integers counted from 0001-01-01. Calendar
 * arithmetic runs through one pair of day-count routines on the proleptic Gregorian calendar,
 * shared by encoding, decoding and the text forms. Parsing trims surrounding whitespace and
 * requires the whole remaining text to be consumed. Failures are raised as EConvertError, most
 * messages quoting the offending text or value.
 */
#include "platform/db/Values.h"

#include "platform/db/Exceptions.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace platform::db {

namespace {

std::string Trimmed(const std::string& text)
{
    // Leading and trailing whitespace is dropped, and all-blank text yields an empty string.
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

std::optional<double> TryStrToFloat(const std::string& text)
{
    std::string t = Trimmed(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    // The whole trimmed text must be consumed, so "1.5x" fails. Overflow and results such as "inf"
    // or "nan", which strtod accepts, are rejected as well.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Days from 0001-01-01 (day 0) for a proleptic Gregorian date.
std::int64_t DaysFromCivil(int y, int m, int d)
{
    // Years are counted from March so that the leap day falls last. For 0001-01-01, y becomes 0,
    // doy is 306 and doe is 306, and subtracting 306 yields day 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306; // 0000-03-01 based, shifted to 0001-01-01
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    // This inverts DaysFromCivil. Day 0 becomes 306, which gives yoe 0 and doy 306, hence mp 10,
    // month 1, day 1 and year 1.
    z += 306;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// A day number or millisecond count that does not fit the 32-bit fields of a TTimeStamp is no
// date: casting it would be undefined, so it is refused (false for NaN too).
bool FitsTimeStampField(double value)
{
    // Both bounds are strict, and NaN fails both comparisons.
    return value > std::numeric_limits<std::int32_t>::min() && value < std::numeric_limits<std::int32_t>::max();
}

// Whole numbers separated by `separator`, each a plain decimal integer; no more than `most`.
std::optional<std::vector<int>> Numbers(const std::string& text, char separator, std::size_t most)
{
    std::vector<int> numbers;
    std::size_t start = 0;
    for (;;) {
        // Each piece is trimmed and parsed on its own, so "2024 - 1 - 5" gives 2024, 1 and 5. An
        // empty piece, as in "2024--5", fails.
        std::size_t end = text.find(separator, start);
        auto v = TryStrToInt64(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // A piece arriving after `most` numbers fails even if it parses, so with a limit of 3
        // "1-2-3-4" is refused.
        if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max() ||
            numbers.size() == most)
            return std::nullopt;
        numbers.push_back(static_cast<int>(*v));
        if (end == std::string::npos) return numbers;
        start = end + 1;
    }
}

bool ValidDate(int y, int m, int d)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Years run from 1 to 9999. February gains a 29th day when the year divides by 4 but not by
    // 100, or divides by 400.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

} // namespace

TCurrency TCurrency::FromDouble(double value)
{
    // Rounding to the nearest ten-thousandth maps 1.23456 to 12346. The bound stays below the
    // int64 maximum, and NaN fails the negated test.
    double scaled = std::round(value * 10000.0);
    if (!(std::fabs(scaled) < 9.2e18)) throw EConvertError("Currency value out of range");
    return TCurrency{static_cast<std::int64_t>(scaled)};
}

std::string TCurrency::ToString() const
{
    // Negating in unsigned arithmetic also handles the most negative scaled value.
    std::uint64_t magnitude = scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string text = std::to_string(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction != 0) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
        std::string f = digits;
        while (f.back() == '0') f.pop_back();
        text += "." + f;
    }
    return scaled < 0 ? "-" + text : text;
}

TBcd CurrToBcd(TCurrency value)
{
    std::uint64_t magnitude = value.scaled < 0 ? 0 - static_cast<std::uint64_t>(value.scaled)
                                               : static_cast<std::uint64_t>(value.scaled);
    std::string digits = std::to_string(magnitude);
    // Padding to five digits keeps one integer digit before the four places. For example, scaled 5
    // gives "00005", precision 5 and Fraction bytes 00 00 50.
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    TBcd result;
    result.Precision = static_cast<std::uint8_t>(digits.size());
    result.SignSpecialPlaces = static_cast<std::uint8_t>(4 | (value.scaled < 0 ? 0x80 : 0));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        auto nibble = static_cast<std::uint8_t>(digits[i] - '0');
        // Fraction starts zeroed, so OR-ing fills each nibble. At most 20 digits fit in 10 of the
        // 32 bytes.
        result.Fraction[i / 2] |= (i % 2 == 0) ? static_cast<std::uint8_t>(nibble << 4) : nibble;
    }
    return result;
}

TCurrency BcdToCurr(const TBcd& value)
{
    const int precision = value.Precision;
    const int places = value.SignSpecialPlaces & 0x3F;
    // 32 bytes hold at most 64 digits, and there cannot be more places than digits.
    if (precision > 64 || places > precision) throw EConvertError("Invalid BCD value");
    __int128 number = 0;
    const __int128 limit = static_cast<__int128>(std::numeric_limits<std::int64_t>::max()) * 10000;
    for (int i = 0; i < precision; ++i) {
        std::uint8_t byte = value.Fraction[static_cast<std::size_t>(i / 2)];
        int digit = (i % 2 == 0) ? byte >> 4 : byte & 0x0F;
        if (digit > 9) throw EConvertError("Invalid BCD value");
        number = number * 10 + digit;
        // The limit allows for later division by excess places and stops the 128-bit accumulator
        // from growing without bound.
        if (number > limit) throw EConvertError("BCD overflow");
    }
    // The value is rescaled to four places: digits 1, 2, 3 with one place, that is 12.3, become
    // 123000. Places beyond four are truncated toward zero.
    for (int p = places; p < 4; ++p) number *= 10;
    for (int p = places; p > 4; --p) number /= 10;
    if (number > std::numeric_limits<std::int64_t>::max()) throw EConvertError("BCD overflow");
    auto scaled = static_cast<std::int64_t>(number);
    // The sign is applied last, so a set sign bit on zero digits still gives 0.
    return TCurrency{(value.SignSpecialPlaces & 0x80) ? -scaled : scaled};
}

TTimeStamp DateTimeToTimeStamp(TDateTime value)
{
    // Truncation goes toward zero, and the fraction's magnitude is the time of day on both sides
    // of day 0. For example, 1.5 gives Date 693595 and Time 43200000.
    double whole = std::trunc(value);
    if (!FitsTimeStampField(kDateDelta + whole)) throw EConvertError("'" + FloatToStr(value) + "' is not a valid date and time");
    TTimeStamp ts;
    ts.Date = static_cast<std::int32_t>(kDateDelta + whole);
    ts.Time = static_cast<std::int32_t>(std::llround(std::fabs(value - whole) * kMSecsPerDay));
    // 0.9999999999 rounds to 86400000 ms, so Time becomes 0 and Date moves one day away from zero.
    if (ts.Time >= static_cast<std::int32_t>(kMSecsPerDay)) { // rounding reached midnight
        ts.Time = 0;
        ts.Date += value < 0 ? -1 : 1;
    }
    return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& value)
{
    double days = static_cast<double>(value.Date) - kDateDelta;
    double time = value.Time / kMSecsPerDay;
    // Negative days subtract the time to match the sign convention of DateTimeToTimeStamp. Date
    // 693593 with Time 43200000 gives -1.5.
    return days >= 0 ? days + time : days - time;
}

double TimeStampToMSecs(const TTimeStamp& value)
{
    return static_cast<double>(value.Date) * kMSecsPerDay + value.Time;
}

TTimeStamp MSecsToTimeStamp(double msecs)
{
    TTimeStamp ts;
    // Flooring sends negative counts to an earlier day with a positive time of day.
    double days = std::floor(msecs / kMSecsPerDay);
    if (!FitsTimeStampField(days)) throw EConvertError("'" + FloatToStr(msecs) + "' is not a valid timestamp");
    ts.Date = static_cast<std::int32_t>(days);
    // Far from day 0 the product is inexact by a few milliseconds either way.
    ts.Time = static_cast<std::int32_t>(std::clamp(msecs - days * kMSecsPerDay, 0.0, kMSecsPerDay - 1));
    return ts;
}

TDateTime EncodeDate(int year, int month, int day)
{
    if (!ValidDate(year, month, day)) throw EConvertError("Invalid argument to date encode");
    // Day 0 of DaysFromCivil is 0001-01-01, which is TTimeStamp date 1.
    return static_cast<double>(DaysFromCivil(year, month, day) + 1 - kDateDelta);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        throw EConvertError("Invalid argument to time encode");
    // 12:00:00.000 gives 43200000 / 86400000, which is 0.5.
    return ((hour * 3600000.0) + minute * 60000.0 + second * 1000.0 + msec) / kMSecsPerDay;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day)
{
    TTimeStamp ts = DateTimeToTimeStamp(value);
    // Subtracting 1 undoes the timestamp's plus-one, so the value is a day count for
    // CivilFromDays.
    CivilFromDays(static_cast<std::int64_t>(ts.Date) - 1, year, month, day);
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec)
{
    // Time comes from the rounded timestamp, so a value a fraction of a millisecond short of
    // midnight decodes as 00:00:00.000.
    int ms = DateTimeToTimeStamp(value).Time;
    hour = ms / 3600000;
    minute = ms / 60000 % 60;
    second = ms / 1000 % 60;
    msec = ms % 1000;
}

std::string DateToStr(TDateTime value)
{
    int y, m, d;
    DecodeDate(value, y, m, d);
    char text[32];
    // Fixed widths give "0987-03-04". Milliseconds are never written, so TimeToStr drops them.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

std::string TimeToStr(TDateTime value)
{
    int h, n, s, ms;
    DecodeTime(value, h, n, s, ms);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h, n, s);
    return text;
}

std::string DateTimeToStr(TDateTime value) { return DateToStr(value) + " " + TimeToStr(value); }

TDateTime StrToDate(const std::string& text)
{
    auto parts = Numbers(Trimmed(text), '-', 3);
    // Padding is optional, so "2024-1-5" parses. ValidDate runs here so that a bad date raises
    // this message rather than the encode message.
    if (!parts || parts->size() != 3 || !ValidDate((*parts)[0], (*parts)[1], (*parts)[2]))
        throw EConvertError("'" + text + "' is not a valid date");
    return EncodeDate((*parts)[0], (*parts)[1], (*parts)[2]);
}

TDateTime StrToTime(const std::string& text)
{
    auto parts = Numbers(Trimmed(text), ':', 3);
    if (!parts || parts->size() < 2) throw EConvertError("'" + text + "' is not a valid time");
    // Seconds are optional, so "9:30" becomes 9, 30 and 0, about 0.39583. Milliseconds are always
    // 0.
    int h = (*parts)[0], n = (*parts)[1], s = parts->size() == 3 ? (*parts)[2] : 0;
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59) throw EConvertError("'" + text + "' is not a valid time");
    return EncodeTime(h, n, s, 0);
}

TDateTime StrToDateTime(const std::string& text)
{
    std::string t = Trimmed(text);
    // Only the first blank splits date from time, and the time part is trimmed again by StrToTime.
    auto blank = t.find(' ');
    try {
        if (blank == std::string::npos) return StrToDate(t);
        TDateTime date = StrToDate(t.substr(0, blank));
        TDateTime time = StrToTime(t.substr(blank + 1));
        return date >= 0 ? date + time : date - time;
    } catch (const EConvertError&) {
        // Any failure in either part is raised again with the whole original text in the message.
        throw EConvertError("'" + text + "' is not a valid date and time");
    }
}

std::optional<std::int64_t> TryStrToInt64(const std::string& text)
{
    std::string t = Trimmed(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed. strtoll accepts a leading sign, and ERANGE signals values outside long
    // long.
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (end != t.c_str() + t.size() || errno == ERANGE) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

std::int32_t StrToInt(const std::string& text)
{
    auto v = TryStrToInt64(text);
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        throw EConvertError("'" + text + "' is not a valid integer value");
    return static_cast<std::int32_t>(*v);
}

double StrToFloat(const std::string& text)
{
    auto v = TryStrToFloat(text);
    if (!v) throw EConvertError("'" + text + "' is not a valid floating point value");
    return *v;
}

bool StrToBool(const std::string& text)
{
    std::string t = Trimmed(text);
    std::string lower;
    for (char c : t) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "true") return true;
    if (lower == "false") return false;
    // "true" and "false" match in any case. Otherwise any finite number counts, so "0.0" is false
    // and "2" is true.
    if (auto v = TryStrToFloat(t)) return *v != 0;
    throw EConvertError("'" + text + "' is not a valid boolean value");
}

TCurrency StrToCurr(const std::string& text)
{
    auto v = TryStrToFloat(text);
    // Failure raises the floating-point message, because the text is parsed as a double before
    // scaling.
    if (!v) throw EConvertError("'" + text + "' is not a valid floating point value");
    return TCurrency::FromDouble(*v);
}

std::string FloatToStr(double value)
{
    char text[40];
    // Fifteen significant digits, so 0.1 prints as "0.1" and 1e20 as "1e+20".
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

} // namespace platform::db
