// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "flight_params.h"

namespace sim {

// A UTC moment on the proleptic Gregorian calendar, every day 86400 s: leap seconds are
// not counted, so an epoch after one that falls inside a flight is a second late.
struct UtcEpoch {
    std::int64_t seconds = 0;  // since 1970-01-01T00:00:00
    std::string fraction;      // the digits after the point, exactly as given; none for a whole second

    bool operator==(const UtcEpoch&) const = default;
};

// YYYY-MM-DDThh:mm:ss[.d...][Z], the years 0000 to 9998 (a flight of a year stays within
// four digits); the reason when the text is not one, empty when it is.
std::string ReadUtcEpoch(std::string_view text, UtcEpoch& epoch);
// YYYY-MM-DDThh:mm:ss of a count of seconds since 1970 (time(), SOURCE_DATE_EPOCH).
std::string UtcText(std::int64_t seconds);

// start + seconds as YYYY-MM-DDThh:mm:ss.fff...: the sum of the start's fraction and the
// shortest text of `seconds` (finite, not negative), exact to every digit, at least three
// after the point. Distinct seconds give distinct texts in their order.
void AppendUtcEpoch(std::string& out, const UtcEpoch& start, double seconds);

// metres as km (or m/s as km/s): the shortest text that reads back the metres, its point
// moved three places, so no digit is rounded anew; fixed or with an exponent, whichever
// is shorter, as the CSV's.
void AppendKilo(std::string& out, double metres);

// A point of an ephemeris: position and velocity in the Earth-centred inertial frame.
struct OemState {
    double x = 0, y = 0, z = 0;     // m
    double vx = 0, vy = 0, vz = 0;  // m/s
};
// What the ephemeris reads of a flight's state, in 3-D; a planar flight's plane is the
// frame's x-y plane (z and vz 0).
inline OemState OemStateOf(const StateVector& state) {
    const Vec3 r = PositionOf(state), v = VelocityOf(state);
    return {r[0], r[1], r[2], v[0], v[1], v[2]};
}

// What the OEM's header and metadata name, besides the fixed keywords.
struct OemHeader {
    std::string creationDate;  // YYYY-MM-DDThh:mm:ss, UTC
    std::string version;       // of the program, for the comment
    UtcEpoch start;
    double stopSeconds = 0;  // s after start: the last data line's
};
inline constexpr const char* OemFrame = "EME2000";

// CCSDS 502.0-B-2 KVN: the header and the one metadata block, up to the blank line before
// the data lines.
std::string OemHeaderText(const OemHeader& header);
// "EPOCH X Y Z X_DOT Y_DOT Z_DOT\n" in km and km/s, time seconds after start.
void AppendOemLine(std::string& out, const UtcEpoch& start, double time, const OemState& s);

}  // namespace sim
