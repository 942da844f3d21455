// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target for the number texts (number_text.h). Each input is read three ways:
// as a text, with both decimal separators; its first 8 bytes as a float64 to write and
// read back; and its bytes as the recipe of a decimal of at most 15 significant digits.
// A broken invariant prints the case and aborts.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "number_text.h"

namespace {

constexpr double Max = std::numeric_limits<double>::max();
// What NumberToText writes for the largest float64, as significant digits.
constexpr std::string_view MaxDigits = "179769313486232";

[[noreturn]] void Fail(const char* what, std::string_view text, char sep) {
    std::fprintf(stderr, "number_text_fuzz: %s; separator '%c', text \"", what, sep);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\')
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02x", c);
    }
    std::fputs("\"\n", stderr);
    std::abort();
}

void Check(bool ok, const char* what, std::string_view text, char sep) {
    if (!ok) Fail(what, text, sep);
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool Same(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || SameBits(*a, *b));
}

char Other(char sep) { return sep == '.' ? ',' : '.'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An independent reading of the documented grammar: blanks, sign, digits with at most
// one separator, optional E[sign]digits, blanks.
struct Shape {
    bool ok = false;
    std::string ascii;   // the same number in C-locale form, for strtod
    std::string digits;  // significant digits: no leading or trailing zeros
    long long exponent = 0;  // decimal exponent of digits[0]
};

Shape ReadShape(std::string_view text, char sep) {
    Shape s;
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    std::size_t i = b;
    if (i < e && (text[i] == '+' || text[i] == '-')) s.ascii += text[i++];
    std::size_t mantissaDigits = 0;
    long long integerDigits = 0;  // digits before the separator, after leading zeros
    long long zerosAfterSep = 0;  // zeros right after the separator, before any other digit
    bool sepSeen = false;
    for (; i < e; ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            ++mantissaDigits;
            s.ascii += c;
            if (s.digits.empty() && c == '0') {
                if (sepSeen) ++zerosAfterSep;
                continue;
            }
            s.digits += c;
            if (!sepSeen) ++integerDigits;
        } else if (c == sep && !sepSeen) {
            sepSeen = true;
            s.ascii += '.';
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) return s;
    long long written = 0;
    if (i < e && (text[i] == 'E' || text[i] == 'e')) {
        s.ascii += 'e';
        ++i;
        bool negative = false;
        if (i < e && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            s.ascii += text[i++];
        }
        const std::size_t first = i;
        for (; i < e && IsDigit(text[i]); ++i) {
            s.ascii += text[i];
            if (written < 1'000'000'000'000LL) written = written * 10 + (text[i] - '0');
        }
        if (i == first) return s;
        if (negative) written = -written;
    }
    if (i != e) return s;
    while (!s.digits.empty() && s.digits.back() == '0') s.digits.pop_back();
    s.exponent = (integerDigits > 0 ? integerDigits - 1 : -zerosAfterSep - 1) + written;
    s.ok = true;
    return s;
}

// Up to the text written for the largest float64 (MaxDigits x 10^308) is a number; beyond
// it not. Digits without trailing zeros at one exponent compare as strings.
bool WithinWrittenRange(const Shape& s) {
    if (s.digits.empty() || s.exponent < 308) return true;
    return s.exponent == 308 && s.digits <= MaxDigits;
}

// What TextToNumber should give, worked out with glibc's strtod (correctly rounded; the
// fuzzer never leaves the "C" locale), not with from_chars as the code under test does.
std::optional<double> Expected(const Shape& s) {
    if (!s.ok) return std::nullopt;
    const double v = std::strtod(s.ascii.c_str(), nullptr);
    if (std::isinf(v)) {
        if (!WithinWrittenRange(s)) return std::nullopt;
        return std::signbit(v) ? -Max : Max;
    }
    return v;
}

// A value read from a text comes back exactly from its own written text when the text
// had at most 15 significant digits.
void CheckFifteenDigitRoundTrip(double d, std::string_view source, char sep) {
    const std::string written = sim::NumberToText(d, sep);
    const auto back = sim::TextToNumber(written, sep);
    Check(back.has_value(), "written text of a <=15-digit value does not read back", source, sep);
    Check(*back == d, "<=15-digit value does not come back exactly", source, sep);
}

void CheckText(std::string_view text, char sep) {
    const auto value = sim::TextToNumber(text, sep);
    Check(sim::IsNumeric(text, sep) == value.has_value(), "IsNumeric disagrees with TextToNumber", text, sep);
    Check(!value || std::isfinite(*value), "value read is not finite", text, sep);
    Check(Same(sim::TextToNumber(text, sep), value), "second reading differs", text, sep);

    // Only the separator's role matters, not which character it is.
    std::string swapped(text);
    for (char& c : swapped) {
        if (c == '.' || c == ',') c = Other(c);
    }
    Check(Same(sim::TextToNumber(swapped, Other(sep)), value), "other separator reads differently", text, sep);

    const Shape shape = ReadShape(text, sep);
    Check(Same(value, Expected(shape)), "value differs from the reference reading", text, sep);
    if (value && shape.digits.size() <= 15) CheckFifteenDigitRoundTrip(*value, text, sep);
}

// Decimal exponent of |v| rounded to `digits` significant digits, and those digits.
int RoundedDecimal(double v, int digits, std::string* out) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(v));
    const char* e = std::strchr(buf, 'e');
    if (out) {
        out->clear();
        for (const char* p = buf; p < e; ++p) {
            if (IsDigit(*p)) *out += *p;
        }
        while (out->size() > 1 && out->back() == '0') out->pop_back();
    }
    return std::atoi(e + 1);
}

void CheckWrite(double v, char sep) {
    const std::string text = sim::NumberToText(v, sep);
    std::string reused = "stale 1234567890 1234567890";
    sim::NumberToText(v, sep, reused);
    Check(reused == text, "NumberToText into a used string differs", text, sep);
    if (v == 0) {
        Check(text == "0", "zero is not written as 0", text, sep);
        return;
    }

    // Layout: digits, one separator, no trailing zeros, exponent only outside 1e-5..1e15.
    std::string expectedDigits;
    const int e = RoundedDecimal(v, 15, &expectedDigits);
    const Shape shape = ReadShape(text, sep);
    const std::string allowed = std::string("0123456789-+E") + sep;
    Check(shape.ok && text.front() != '+' && text.find_first_not_of(allowed) == std::string::npos,
          "written text is not in the written form", text, sep);
    Check((text[0] == '-') == (v < 0), "written sign is wrong", text, sep);
    Check(shape.digits == expectedDigits && shape.exponent == e, "written digits are not the 15 rounded ones", text,
          sep);
    const std::size_t ePos = text.find('E');
    Check((ePos != std::string::npos) == (e < -5 || e > 14), "exponent form used in the wrong range", text, sep);
    const std::string_view mantissa = std::string_view(text).substr(0, ePos);
    Check(mantissa.back() != sep, "bare separator written", text, sep);
    Check(mantissa.find(sep) == std::string_view::npos || mantissa.back() != '0', "trailing zero written", text,
          sep);
    if (ePos != std::string::npos) {
        Check(text.size() >= ePos + 4 && (text[ePos + 1] == '+' || text[ePos + 1] == '-'),
              "exponent not written as E, sign, two digits or more", text, sep);
    }

    // Reading back: the value of the 15 written digits, within half a unit of the 15th
    // digit of v (plus the final rounding to float64).
    const auto back = sim::TextToNumber(text, sep);
    Check(back.has_value(), "written text does not read back", text, sep);
    const int exact = RoundedDecimal(v, 30, nullptr);
    const long double unit = std::pow(10.0L, exact - 14);
    const double a = std::fabs(v);
    const double below = a - std::nextafter(a, 0.0);
    const double spacing = a == Max ? below : std::fmax(below, std::nextafter(a, Max) - a);
    const long double diff = std::fabs(static_cast<long double>(*back) - static_cast<long double>(v));
    Check(diff <= 0.5L * unit * (1 + 1e-15L) + spacing, "read-back value is further than half a 15th digit",
          text, sep);
    Check(Same(back, Expected(shape)), "read-back value differs from the reference reading", text, sep);

    const std::string again = sim::NumberToText(*back, sep);
    Check(again == text, "written text changes on a second round trip", text, sep);
}

// The input's bytes as a recipe: up to 15 digits, an exponent from -340 to 319, a sign,
// a layout and a separator.
void CheckFifteenDigitDecimal(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return;
    const int count = 1 + data[0] % 15;
    const int exponent = (data[1] | data[2] << 8) % 660 - 340;
    const bool negative = data[3] & 1;
    const bool positional = data[3] & 2;
    const char sep = data[3] & 4 ? ',' : '.';
    std::string digits;
    for (int k = 0; k < count; ++k) {
        const std::size_t at = 4 + static_cast<std::size_t>(k);
        const int byte = at < size ? data[at] : k * 7;
        digits += static_cast<char>('0' + (k == 0 ? 1 + byte % 9 : byte % 10));
    }

    std::string text = negative ? "-" : "";
    if (positional && exponent >= -25 && exponent <= 30) {
        if (exponent < 0) {
            text += '0';
            text += sep;
            text.append(static_cast<std::size_t>(-exponent - 1), '0');
            text += digits;
        } else if (count <= exponent + 1) {
            text += digits;
            text.append(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            text.append(digits, 0, static_cast<std::size_t>(exponent + 1));
            text += sep;
            text.append(digits, static_cast<std::size_t>(exponent + 1));
        }
    } else {
        text += digits[0];
        text += sep;
        text.append(digits, 1);
        text += data[3] & 8 ? 'e' : 'E';
        text += std::to_string(exponent);
    }

    CheckText(text, sep);
    const auto d = sim::TextToNumber(text, sep);
    Shape shape;
    shape.digits = digits;
    while (shape.digits.size() > 1 && shape.digits.back() == '0') shape.digits.pop_back();
    shape.exponent = exponent;
    Check(d.has_value() == WithinWrittenRange(shape), "<=15-digit text read wrongly as (not) a number", text, sep);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char sep : {'.', ','}) CheckText(text, sep);

    if (size >= 8) {
        double v;
        std::memcpy(&v, data, sizeof v);
        for (const char sep : {'.', ','}) {
            if (std::isfinite(v)) {
                CheckWrite(v, sep);
            } else {
                const std::string t = sim::NumberToText(v, sep);
                Check(t == (std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf"), "non-finite written wrongly", t, sep);
                Check(!sim::TextToNumber(t, sep), "non-finite text reads as a number", t, sep);
            }
        }
    }

    CheckFifteenDigitDecimal(data, size);
    return 0;
}
