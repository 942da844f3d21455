// SPDX-License-Identifier: GPL-3.0-or-later
#include "oem_text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace sim {

namespace {

constexpr std::int64_t DaySeconds = 86400;

// Howard Hinnant's days from 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month, day;
};
Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

unsigned DaysInMonth(std::int64_t year, unsigned month) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : days[month - 1];
}

// The CSV's text of `value` (the shortest that reads it back) as d.ddd * 10^exponent: its
// significant digits and the exponent. No allocation: it runs for every value of a line.
struct Decimal {
    bool negative = false;
    char digits[32];  // the first and the last not 0, unless the value is 0
    std::size_t size = 0;
    int exponent = 0;
};
Decimal ShortestDecimal(double value) {
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    Decimal d;
    const char* c = text;
    if (*c == '-') d.negative = true, ++c;
    int whole = -1;   // the digits before the point, leading zeros among them
    int leading = 0;  // the zeros before the first significant digit
    int seen = 0;
    for (; c != end && *c != 'e'; ++c) {
        if (*c == '.') {
            whole = seen;
            continue;
        }
        ++seen;
        if (d.size == 0 && *c == '0')
            ++leading;
        else
            d.digits[d.size++] = *c;
    }
    if (whole < 0) whole = seen;
    int exponent = 0;
    if (c != end) std::from_chars(c + 1 + (c[1] == '+'), end, exponent);
    while (d.size > 0 && d.digits[d.size - 1] == '0') --d.size;
    if (d.size == 0)
        d.digits[d.size++] = '0';
    else
        d.exponent = whole - 1 + exponent - leading;
    return d;
}

// value with at least `width` digits, zeros in front.
void AppendDigits(std::string& out, std::int64_t value, int width) {
    char buffer[24];
    char* p = buffer + sizeof buffer;
    const bool negative = value < 0;
    auto magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0 || buffer + sizeof buffer - p < width);
    if (negative) *--p = '-';
    out.append(p, buffer + sizeof buffer);
}

void AppendUtcText(std::string& out, std::int64_t seconds) {
    const std::int64_t days = seconds >= 0 ? seconds / DaySeconds : -((-seconds + DaySeconds - 1) / DaySeconds);
    const std::int64_t inDay = seconds - days * DaySeconds;
    const Civil date = CivilFromDays(days);
    AppendDigits(out, date.year, 4);
    out += '-';
    AppendDigits(out, date.month, 2);
    out += '-';
    AppendDigits(out, date.day, 2);
    out += 'T';
    AppendDigits(out, inDay / 3600, 2);
    out += ':';
    AppendDigits(out, inDay / 60 % 60, 2);
    out += ':';
    AppendDigits(out, inDay % 60, 2);
}

}  // namespace

std::string ReadUtcEpoch(std::string_view text, UtcEpoch& epoch) {
    const std::string_view fixed = "dddd-dd-ddTdd:dd:dd";
    auto digit = [&](std::size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    bool shaped = text.size() >= fixed.size();
    for (std::size_t k = 0; shaped && k < fixed.size(); ++k) shaped = fixed[k] == 'd' ? digit(k) : text[k] == fixed[k];
    std::size_t end = fixed.size();
    std::string fraction;
    if (shaped && end < text.size() && text[end] == '.') {
        while (digit(++end)) fraction += text[end];
        shaped = !fraction.empty();
    }
    if (shaped && end < text.size() && text[end] == 'Z') ++end;
    if (!shaped || end != text.size()) return "is YYYY-MM-DDThh:mm:ss[.fff] in UTC";
    if (fraction.size() > 9) return "gives the seconds to 9 digits after the point at most (a nanosecond)";

    auto number = [&](std::size_t from, std::size_t count) {
        unsigned value = 0;
        for (std::size_t k = from; k < from + count; ++k) value = value * 10 + static_cast<unsigned>(text[k] - '0');
        return value;
    };
    const unsigned year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const unsigned hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (year > 9998) return "is at most in the year 9998, so that a year's flight ends within four digits";
    if (month < 1 || month > 12) return "has a month from 01 to 12";
    if (day < 1 || day > DaysInMonth(year, month))
        return "has a day from 01 to " + std::to_string(DaysInMonth(year, month)) + " in that month";
    if (hour > 23 || minute > 59) return "has hours from 00 to 23 and minutes from 00 to 59";
    if (second > 59) return "has seconds from 00 to 59: leap seconds are not counted, so none starts a flight";
    epoch.seconds = DaysFromCivil(year, month, day) * DaySeconds + hour * 3600 + minute * 60 + second;
    epoch.fraction = fraction;
    return {};
}

std::string UtcText(std::int64_t seconds) {
    std::string out;
    AppendUtcText(out, seconds);
    return out;
}

void AppendUtcEpoch(std::string& out, const UtcEpoch& start, double seconds) {
    // The whole seconds and the fraction's digits of the shortest text of `seconds`: at
    // most 340 after the point (4.9e-324), and the start's 9 are fewer.
    const Decimal d = ShortestDecimal(seconds);
    std::int64_t whole = 0;
    char fraction[352];
    std::size_t size = 0;
    if (d.exponent >= 0) {
        for (std::size_t k = 0; k <= static_cast<std::size_t>(d.exponent); ++k)
            whole = whole * 10 + (k < d.size ? d.digits[k] - '0' : 0);
        for (std::size_t k = static_cast<std::size_t>(d.exponent) + 1; k < d.size; ++k) fraction[size++] = d.digits[k];
    } else {
        for (int k = d.exponent + 1; k < 0; ++k) fraction[size++] = '0';
        for (std::size_t k = 0; k < d.size; ++k) fraction[size++] = d.digits[k];
    }
    // The start's fraction added digit by digit, the carry into the whole seconds.
    for (; size < start.fraction.size(); ++size) fraction[size] = '0';
    int carry = 0;
    for (std::size_t k = size; k-- > 0;) {
        const int digit = (fraction[k] - '0') + (k < start.fraction.size() ? start.fraction[k] - '0' : 0) + carry;
        fraction[k] = static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    while (size > 3 && fraction[size - 1] == '0') --size;
    for (; size < 3; ++size) fraction[size] = '0';
    AppendUtcText(out, start.seconds + whole + carry);
    out += '.';
    out.append(fraction, size);
}

void AppendKilo(std::string& out, double metres) {
    Decimal d = ShortestDecimal(metres);
    if (d.size > 1 || d.digits[0] != '0') d.exponent -= 3;
    const std::size_t n = d.size;
    const std::string_view digits(d.digits, n);

    // The fixed text's length, then the shorter written: the scientific only when shorter.
    const std::size_t sign = d.negative ? 1 : 0;
    const std::size_t wholeDigits = d.exponent >= 0 ? static_cast<std::size_t>(d.exponent) + 1 : 0;
    const std::size_t fixedSize = sign + (d.exponent >= 0 ? std::max(wholeDigits, n) + (n > wholeDigits ? 1 : 0)
                                                          : 2 + static_cast<std::size_t>(-d.exponent - 1) + n);
    const int magnitude = std::abs(d.exponent);
    const std::size_t exponentDigits = magnitude >= 100 ? 3 : 2;
    const std::size_t scientificSize = sign + n + (n > 1 ? 1 : 0) + 2 + exponentDigits;
    if (d.negative) out += '-';
    if (scientificSize < fixedSize) {
        out += digits[0];
        if (n > 1) out.append(1, '.').append(digits.substr(1));
        out += 'e';
        out += d.exponent < 0 ? '-' : '+';
        AppendDigits(out, magnitude, 2);
    } else if (d.exponent >= 0) {
        out.append(digits.substr(0, wholeDigits));
        if (n < wholeDigits) out.append(wholeDigits - n, '0');
        if (n > wholeDigits) out.append(1, '.').append(digits.substr(wholeDigits));
    } else {
        out.append("0.").append(static_cast<std::size_t>(-d.exponent - 1), '0').append(digits);
    }
}

std::string OemHeaderText(const OemHeader& header) {
    std::string start, stop;
    AppendUtcEpoch(start, header.start, 0);
    AppendUtcEpoch(stop, header.start, header.stopSeconds);
    std::string text = "CCSDS_OEM_VERS = 2.0\n";
    text += "COMMENT veldarin-flight " + header.version + ": the model's inertial frame, the Earth's equator its\n";
    text += "COMMENT x-y plane and +x the equinox; every day 86400 s, no leap second counted\n";
    text += "CREATION_DATE = " + header.creationDate + "\n";
    text += "ORIGINATOR = VELDARIN\n\n";
    text += "META_START\n";
    text += "OBJECT_NAME = VELDARIN\n";
    text += "OBJECT_ID = VELDARIN\n";
    text += "CENTER_NAME = EARTH\n";
    text += std::string("REF_FRAME = ") + OemFrame + "\n";
    text += "TIME_SYSTEM = UTC\n";
    text += "START_TIME = " + start + "\n";
    text += "STOP_TIME = " + stop + "\n";
    text += "META_STOP\n\n";
    return text;
}

void AppendOemLine(std::string& out, const UtcEpoch& start, double time, const OemState& s) {
    AppendUtcEpoch(out, start, time);
    for (const double value : {s.x, s.y, s.z, s.vx, s.vy, s.vz}) {
        out += ' ';
        AppendKilo(out, value);
    }
    out += '\n';
}

}  // namespace sim
