// SPDX-License-Identifier: GPL-3.0-or-later
#include "flight_csv.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "transfer_dynamics.h"
#include "transfer_terms.h"

namespace sim {

void AppendShortest(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

std::string ShortestText(double value) {
    std::string text;
    AppendShortest(text, value);
    return text;
}

FlightCsvPoint MakeFlightCsvPoint(const FlightParams& fp, double time, const StateVector& state,
                                  const PointSample& sample) {
    FlightCsvPoint p;
    p.time = time;
    p.state = state;
    const bool spatial = fp.physics.Spatial();
    p.radius = spatial ? Norm(PositionOf(state)) : std::hypot(state[PosX], state[PosY]);
    p.speed = spatial ? Norm(VelocityOf(state)) : std::sqrt(state[VelX] * state[VelX] + state[VelY] * state[VelY]);
    p.orbit = Osculating(state);
    p.deltaV = DeltaV(fp, ThrustingTime(fp, time, state), state[Mass]);
    p.propellant = PropellantUsed(fp, state[Mass]);
    if (fp.physics.ChangesDynamics()) {
        const double angle = std::atan2(sample.uy, sample.ux);
        p.thrustDegrees = (angle < 0 ? angle + 2 * std::numbers::pi : angle) * (180 / std::numbers::pi);
        if (p.thrustDegrees >= 360) p.thrustDegrees = 0;  // a hair below +x, rounded up to the full turn
        p.thrustOn = sample.throttle;
        p.power = sample.power;
        p.light = sample.light;
        p.throttle = sample.thrustShare;
    }
    if (spatial) {
        p.orientation = Orientation(state);
        const Vec3 v = VelocityOf(state), h = Cross(PositionOf(state), v), u{sample.ux, sample.uy, sample.uz};
        const Vec3 along = Scaled(v, 1 / Norm(v)), normal = Scaled(h, 1 / Norm(h)), turned = Cross(normal, along);
        const double inPlane = std::hypot(Dot(u, along), Dot(u, turned));
        p.thrustIn = std::atan2(Dot(u, turned), Dot(u, along)) * (180 / std::numbers::pi);
        p.thrustOut = std::atan2(Dot(u, normal), inPlane) * (180 / std::numbers::pi);
    }
    return p;
}

FlightCsvValues FlightCsvRow(const FlightParams& fp, double time, const StateVector& state, const PointSample& sample) {
    const FlightCsvPoint p = MakeFlightCsvPoint(fp, time, state, sample);
    FlightCsvValues values{};
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = FlightCsvColumns[k].value(p);
    return values;
}

std::string FlightCsvHeader(const FlightParams& fp) {
    std::string header;
    for (const FlightCsvColumn& column : FlightCsvColumns)
        if (Shown(column, fp)) header.append(header.empty() ? "" : ",").append(column.name);
    return header + "\r\n";
}

void AppendFlightCsvRow(std::string& out, const FlightParams& fp, double time, const StateVector& state,
                        const PointSample& sample) {
    const FlightCsvPoint p = MakeFlightCsvPoint(fp, time, state, sample);
    for (const FlightCsvColumn& column : FlightCsvColumns) {
        if (!Shown(column, fp)) continue;
        AppendShortest(out, column.value(p));
        out += ',';
    }
    out.back() = '\r';
    out += '\n';
}

void AppendFlightCsvStart(std::string& out, const FlightParams& fp) {
    out += FlightCsvHeader(fp);
    AppendFlightCsvRow(out, fp, 0, StartState(fp), StartSample(fp));
}

}  // namespace sim
