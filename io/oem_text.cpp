// SPDX-License-Identifier: GPL-3.0-or-later
#include "oem_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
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
// significant digits and the exponent.
struct Decimal {
    bool negative = false;
    std::string digits;  // the first and the last not 0, unless the value is 0
    int exponent = 0;
};
Decimal ShortestDecimal(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    Decimal d;
    std::size_t k = 0;
    if (text[k] == '-') d.negative = true, ++k;
    std::string all;                        // every digit before the exponent
    std::size_t whole = std::string::npos;  // how many of them are before the point
    for (; k < text.size() && text[k] != 'e'; ++k)
        if (text[k] == '.')
            whole = all.size();
        else
            all += text[k];
    if (whole == std::string::npos) whole = all.size();
    int exponent = 0;
    if (k < text.size())
        std::from_chars(text.data() + k + 1 + (text[k + 1] == '+'), text.data() + text.size(), exponent);
    const std::size_t zeros = std::min(all.find_first_not_of('0'), all.size());
    d.digits = all.substr(zeros);
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty())
        d.digits.push_back('0');
    else
        d.exponent = static_cast<int>(whole) - 1 + exponent - static_cast<int>(zeros);
    return d;
}

void AppendDigits(std::string& out, std::int64_t value, int width) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(value));
    out += buffer;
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
    const std::int64_t days = seconds >= 0 ? seconds / DaySeconds : -((-seconds + DaySeconds - 1) / DaySeconds);
    const std::int64_t inDay = seconds - days * DaySeconds;
    const Civil date = CivilFromDays(days);
    std::string out;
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
    return out;
}

void AppendUtcEpoch(std::string& out, const UtcEpoch& start, double seconds) {
    // The whole seconds and the fraction's digits of the shortest text of `seconds`.
    const Decimal d = ShortestDecimal(seconds);
    std::int64_t whole = 0;
    std::string fraction;
    if (d.exponent >= 0) {
        for (int k = 0; k <= d.exponent; ++k)
            whole = whole * 10 +
                    (static_cast<std::size_t>(k) < d.digits.size() ? d.digits[static_cast<std::size_t>(k)] - '0' : 0);
        if (d.digits.size() > static_cast<std::size_t>(d.exponent) + 1)
            fraction = d.digits.substr(static_cast<std::size_t>(d.exponent) + 1);
    } else {
        fraction = std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
    }
    // The two fractions added digit by digit, the carry into the whole seconds.
    std::string sum = start.fraction;
    sum.resize(std::max(sum.size(), fraction.size()), '0');
    fraction.resize(sum.size(), '0');
    int carry = 0;
    for (std::size_t k = sum.size(); k-- > 0;) {
        const int digit = (sum[k] - '0') + (fraction[k] - '0') + carry;
        sum[k] = static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    while (sum.size() > 3 && sum.back() == '0') sum.pop_back();
    sum.resize(std::max<std::size_t>(sum.size(), 3), '0');
    out += UtcText(start.seconds + whole + carry);
    out += '.';
    out += sum;
}

void AppendKilo(std::string& out, double metres) {
    Decimal d = ShortestDecimal(metres);
    if (d.digits != "0") d.exponent -= 3;
    const std::size_t n = d.digits.size();

    std::string fixed = d.negative ? "-" : "";
    if (d.exponent >= 0) {
        const auto whole = static_cast<std::size_t>(d.exponent) + 1;
        fixed += d.digits.substr(0, whole);
        if (n < whole) fixed.append(whole - n, '0');
        if (n > whole) fixed.append(1, '.').append(d.digits, whole);
    } else {
        fixed.append("0.").append(static_cast<std::size_t>(-d.exponent - 1), '0').append(d.digits);
    }
    std::string scientific = d.negative ? "-" : "";
    scientific += d.digits[0];
    if (n > 1) scientific.append(1, '.').append(d.digits, 1);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    scientific += exponent;
    out += scientific.size() < fixed.size() ? scientific : fixed;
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
