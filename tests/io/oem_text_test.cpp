// SPDX-License-Identifier: GPL-3.0-or-later
#include <charconv>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "flight_csv.h"
#include "oem_text.h"

namespace {

sim::UtcEpoch Epoch(const std::string& text) {
    sim::UtcEpoch epoch;
    EXPECT_EQ(sim::ReadUtcEpoch(text, epoch), "") << text;
    return epoch;
}

std::string EpochAfter(const std::string& start, double seconds) {
    std::string out;
    sim::AppendUtcEpoch(out, Epoch(start), seconds);
    return out;
}

std::string Kilo(double metres) {
    std::string out;
    sim::AppendKilo(out, metres);
    return out;
}

TEST(UtcEpoch, CalendarDaysAndTheirSeconds) {
    struct Case {
        const char* text;
        std::int64_t seconds;  // since 1970, as `date -u -d TEXT +%s` gives them
        const char* fraction;
    };
    const Case cases[] = {
        {"1970-01-01T00:00:00", 0, ""},
        {"1969-12-31T23:59:59", -1, ""},
        {"2000-02-29T12:00:00", 951825600, ""},  // 2000 is a leap year, as every fourth century
        {"2024-02-29T00:00:00.5", 1709164800, "5"},
        {"2027-01-03T22:42:52.123456789Z", 1799016172, "123456789"},
        {"2038-01-19T03:14:08", 2147483648, ""},  // past 32 bits
        {"1900-03-01T00:00:00", -2203891200, ""},
        {"0000-01-01T00:00:00", -62167219200, ""},
        {"9998-12-31T23:59:59.000", 253370764799, "000"},
    };
    for (const Case& c : cases) {
        const sim::UtcEpoch epoch = Epoch(c.text);
        EXPECT_EQ(epoch.seconds, c.seconds) << c.text;
        EXPECT_EQ(epoch.fraction, c.fraction) << c.text;
        EXPECT_EQ(sim::UtcText(c.seconds), std::string(c.text).substr(0, 19)) << c.text;
    }
}

TEST(UtcEpoch, RefusesWhatIsNotOneMoment) {
    const char* refused[] = {
        "",
        "2027-01-03",
        "2027-01-03 12:00:00",  // the T is the format's
        "2027-01-03t12:00:00",
        "2027-1-03T12:00:00",
        "2027-01-03T12:00",
        "2027-01-03T12:00:00.",  // a point needs digits
        "2027-01-03T12:00:00,5",
        "2027-01-03T12:00:00.1234567890",  // beyond a nanosecond
        "2027-01-03T12:00:00+01:00",
        "2027-01-03T12:00:00ZZ",
        " 2027-01-03T12:00:00",
        "+2027-01-03T12:00:00",
        "2027-00-10T00:00:00",
        "2027-13-10T00:00:00",
        "2027-02-29T00:00:00",  // not a leap year
        "1900-02-29T00:00:00",  // nor is a century's, but every fourth
        "2027-04-31T00:00:00",
        "2027-01-00T00:00:00",
        "2027-01-03T24:00:00",
        "2027-01-03T12:60:00",
        "2016-12-31T23:59:60",  // a leap second: not counted, so not a start
        "9999-01-01T00:00:00",
        "２027-01-03T12:00:00",
    };
    for (const char* text : refused) {
        sim::UtcEpoch epoch{7, "1"};
        EXPECT_NE(sim::ReadUtcEpoch(text, epoch), "") << text;
        EXPECT_EQ(epoch, (sim::UtcEpoch{7, "1"})) << text;
    }
}

TEST(UtcEpoch, StartPlusSecondsIsExactToEveryDigit) {
    struct Case {
        const char* start;
        double seconds;
        const char* epoch;
    };
    const Case cases[] = {
        {"2027-01-03T12:00:00", 0, "2027-01-03T12:00:00.000"},
        {"2027-01-03T12:00:00.25", 64, "2027-01-03T12:01:04.250"},
        {"2027-01-03T12:00:00.1", 0.2, "2027-01-03T12:00:00.300"},  // not 0.30000000000000004
        {"2027-01-03T12:00:00", 4711874.694435774, "2027-02-27T00:51:14.694435774"},
        {"2027-01-03T12:00:00.999999999", 1e-9, "2027-01-03T12:00:01.000"},
        {"2027-01-03T12:00:00", 1.25e-7, "2027-01-03T12:00:00.000000125"},
        {"2027-01-03T12:00:00.5", 0.0625, "2027-01-03T12:00:00.5625"},
        {"2027-12-31T23:59:59.5", 0.5, "2028-01-01T00:00:00.000"},  // the carry through the year
        {"2028-02-28T23:59:59.999", 0.001, "2028-02-29T00:00:00.000"},
        {"2100-02-28T23:00:00", 3600, "2100-03-01T00:00:00.000"},
        {"2027-01-01T00:00:00", 3e7, "2027-12-14T05:20:00.000"},       // its shortest text is 3e+07
        {"2027-01-01T00:00:00", 31558464, "2028-01-01T06:14:24.000"},  // the time limit, 365.26 days
        {"1969-12-31T23:59:59.9", 0.1, "1970-01-01T00:00:00.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(EpochAfter(c.start, c.seconds), c.epoch) << c.start << " + " << c.seconds;
    // The smallest float64 above 0, all of its 324 digits after the point.
    EXPECT_EQ(EpochAfter("2027-01-03T12:00:00.5", 5e-324), "2027-01-03T12:00:00.5" + std::string(322, '0') + "5");
}

// Neighbouring float64s, as two crossings a step apart may be, never share an epoch.
TEST(UtcEpoch, NeighbouringSecondsGiveIncreasingTexts) {
    for (const double from : {1e-9, 0.1, 64.0, 4711874.694435774, 31558463.99999999}) {
        std::string before = EpochAfter("2027-06-30T23:59:59.9", from);
        double t = from;
        for (int k = 0; k < 50; ++k) {
            t = std::nextafter(t, 1e300);
            const std::string after = EpochAfter("2027-06-30T23:59:59.9", t);
            ASSERT_LT(before, after) << t;  // texts of one length, or a shorter one a prefix in decimal order
            before = after;
        }
    }
}

TEST(OemKilo, TheMetresShortestDigitsWithThePointMoved) {
    struct Case {
        double metres;
        const char* km;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {6578140, "6578.14"},
        {42221790, "42221.79"},
        {7784.255659, "7.784255659"},
        {-588.975974771262, "-0.588975974771262"},
        {123, "0.123"},
        {5, "0.005"},
        {1000, "1"},
        {1e9, "1e+06"},  // shorter than 1000000, as the CSV writes it
        {1.5e20, "1.5e+17"},
        {1e-3, "1e-06"},
        {2.5e-9, "2.5e-12"},
        {1e-320, "1e-323"},  // a subnormal's digits, not a rounded km value
    };
    for (const Case& c : cases) EXPECT_EQ(Kilo(c.metres), c.km) << c.metres;
}

// The digits are the CSV's: the same significant digits, the value a thousandth.
TEST(OemKilo, SameDigitsAsTheCsvForAnyValue) {
    auto digits = [](const std::string& text) {
        std::string d;
        const std::size_t e = text.find('e');
        for (const char c : text.substr(0, e))
            if (c >= '0' && c <= '9' && !(d.empty() && c == '0')) d += c;
        while (!d.empty() && d.back() == '0') d.pop_back();
        return d;
    };
    double x = 0.000123456789;
    for (int k = 0; k < 400; ++k, x *= -1.7320508075688772) {
        const std::string km = Kilo(x), m = sim::ShortestText(x);
        EXPECT_EQ(digits(km), digits(m)) << m;
        double read = 0;
        std::from_chars(km.data(), km.data() + km.size(), read);
        EXPECT_LE(std::abs(read * 1000 - x), 4.5e-16 * std::abs(x)) << m;  // two roundings
    }
}

TEST(OemText, HeaderMetadataAndLines) {
    sim::OemHeader header;
    header.creationDate = "2027-01-15T08:00:00";
    header.version = "9.9";
    header.start = Epoch("2027-01-03T12:00:00.25");
    header.stopSeconds = 4711936;
    const std::string text = sim::OemHeaderText(header);
    EXPECT_TRUE(text.starts_with("CCSDS_OEM_VERS = 2.0\n")) << text;
    std::size_t at = 0;
    for (const char* line :
         {"\nCREATION_DATE = 2027-01-15T08:00:00\n", "\nORIGINATOR = VELDARIN\n", "\nMETA_START\n",
          "\nOBJECT_NAME = VELDARIN\n", "\nOBJECT_ID = VELDARIN\n", "\nCENTER_NAME = EARTH\n",
          "\nREF_FRAME = EME2000\n", "\nTIME_SYSTEM = UTC\n", "\nSTART_TIME = 2027-01-03T12:00:00.250\n",
          "\nSTOP_TIME = 2027-02-27T00:52:16.250\n", "\nMETA_STOP\n\n"}) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + 1;
    }
    EXPECT_TRUE(text.ends_with("META_STOP\n\n"));

    std::string lines;
    sim::StateVector state{};
    state[sim::Mass] = 10000;
    state[sim::PosX] = 6578140;
    state[sim::VelX] = -0.5;
    state[sim::VelY] = 7784.255659;
    sim::AppendOemLine(lines, header.start, 0, sim::OemStateOf(state));
    state[sim::PosY] = -497.7182961718192;
    sim::AppendOemLine(lines, header.start, 64, sim::OemStateOf(state));
    EXPECT_EQ(lines,
              "2027-01-03T12:00:00.250 6578.14 0 0 -5e-04 7.784255659 0\n"
              "2027-01-03T12:01:04.250 6578.14 -0.4977182961718192 0 -5e-04 7.784255659 0\n");
}

}  // namespace
