// SPDX-License-Identifier: GPL-3.0-or-later
// --help from the option rows: the flight options and the end options of study/, the
// command line's own; the prose around them is written here.
#include <algorithm>
#include <vector>

#include "flight.h"
#include "flight_csv.h"
#include "options.h"

namespace cli {

namespace {

constexpr std::size_t LineWidth = 79;
constexpr std::size_t TextColumn = 31;  // where an option's text starts

// Greedy lines of at most `width`, the first of `firstWidth`; '\n' breaks a line. A word too
// long for a line (a list of columns) may break after a comma.
std::vector<std::string> Wrap(const std::string& text, std::size_t firstWidth, std::size_t width) {
    std::vector<std::string> lines(1);
    auto room = [&] { return lines.size() == 1 ? firstWidth : width; };
    auto place = [&](const std::string& piece, bool joined) {
        const std::size_t gap = lines.back().empty() || joined ? 0 : 1;
        if (!lines.back().empty() && lines.back().size() + gap + piece.size() > room())
            lines.emplace_back();
        else
            lines.back() += std::string(gap, ' ');
        lines.back() += piece;
    };
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        if (word.size() <= width) {
            if (!word.empty()) place(word, false);
        } else {
            for (std::size_t from = 0; from < word.size();) {
                const std::size_t comma = std::min(word.find(',', from), word.size() - 1) + 1;
                place(word.substr(from, comma - from), from > 0);
                from = comma;
            }
        }
        if (end < text.size() && text[end] == '\n') lines.emplace_back();
        start = end + 1;
    }
    return lines;
}

// "      --name VALUE    text", the text wrapped in its column.
void AddOption(std::string& out, char letter, const std::string& name, const char* value, const std::string& text) {
    std::string label = letter ? std::string("  -") + letter + ", --" : "      --";
    label += name;
    if (value) label += std::string(" ") + value;
    label += label.size() + 2 <= TextColumn ? std::string(TextColumn - label.size(), ' ') : "  ";
    const std::vector<std::string> lines = Wrap(text, LineWidth - label.size(), LineWidth - TextColumn);
    out += label + lines.front() + "\n";
    for (std::size_t k = 1; k < lines.size(); ++k) out += std::string(TextColumn, ' ') + lines[k] + "\n";
}

std::string CsvColumns() {
    std::string columns;
    for (const sim::FlightCsvColumn& column : sim::FlightCsvColumns)
        if (!column.shown) columns += std::string(columns.empty() ? "" : ",") + column.name;
    return columns;
}

std::string RowText(const OptionRow& row) {
    std::string text = row.help;
    if (const std::size_t at = text.find("{columns}"); at != std::string::npos)
        text.replace(at, std::string_view("{columns}").size(), CsvColumns());
    return text;
}

void AddRows(std::string& out, HelpGroup group) {
    for (const OptionRow& row : OptionRows())
        if (row.group == group)
            AddOption(out, row.letter, row.name, row.valueName ? row.valueName : row.operands, RowText(row));
}

constexpr const char* Intro = R"(Usage: veldarin-flight [OPTION]...
Fly one planar low-thrust flight around the Earth over the core of the Veldarin
window, headless, and print its summary, its output points or its picture; or fly
a grid of flights in parallel and print one CSV row per flight.

Every flight option defaults to the window's example flight (a circular orbit of
6578140 m out to 42221790 m, thrust along the motion) and its sliders 8 and 6.
Values are read as the window reads them, with '.' as decimal separator, and are
not negative but for --sun-angle. Options take their value as --opt VALUE or
--opt=VALUE. An option of one thrust model is refused with the other.
)";

constexpr const char* TransferDetails = R"(
  The laws, with r^ the radial direction, t^ its normal along the motion and T
  Tetta: radial-angle sin(T) r^ - cos(T) t^; prograde v/|v|, retrograde -v/|v|;
  inertial (cos T, sin T); qlaw the planar Q-law of Petropoulos (2004), the
  direction in which Q = S_a ((a - a_T)/adot_xx)^2 + ((e - e_T)/edot_xx)^2 falls
  fastest by the Gauss equations (its rates held), throttled where the pulls of
  a and e cancel, coasting below its effectivity threshold; with --target-i
  also + W_i ((i - i_T)/idot_xx)^2, idot_xx = p/(h (sqrt(1 - e^2 sin^2 w)
  - e |cos w|)), the thrust out of the plane by di/dt = r cos u/h f_h, and the
  weights W_a, W_e, W_i from --qlaw-weights WA,WE,WI (default 1,1,1).
  edelbaum: Edelbaum's law toward the circle of --target-a at --target-i, the
  thrust in the local horizontal plane at the yaw b = atan2(v0 sin b0, v0 cos b0
  - w) from the along-track direction, w the velocity change given so far,
  tan b0 = sin(pi/2 di)/(v0/v1 - cos(pi/2 di)), out of the plane against cos u
  (u the argument of latitude) to lower i; the flight ends (end=law, status 9)
  once w is dv = sqrt(v0^2 - 2 v0 v1 cos(pi/2 di) + v1^2): at dv/a for the
  constant model, at m0 exp(-dv/Ve) for the mass-flow one.
  J2 is 1.08263e-3 with R 6378137 m; --circular-start's speed is
  sqrt(mu/r (1 + 1.5 J2 (R/r)^2)) with --j2. The shadow is the cylinder of
  radius R behind the Earth from the Sun; its entry and exit, and the Q-law's
  coasts, are found inside the step and the step restarted there. The target
  orbit's tolerances default to 10000 m and 0.01; its periapsis a(1-e) must lie
  above the Earth's radius (or --surface-radius). With a target orbit the radius
  end applies only when --radius-end is given (or swept): else the flight ends on
  the orbit, the fuel bound, the surface or the year.
  An option that changes nothing is refused, given, swept or a column of
  --cases, as another model's is: --tetta with prograde, retrograde or qlaw
  steering, --v with --circular-start, --sun-angle, --sun-turning or
  --obliquity without --shadow, the target's tolerances and --target-e without
  --target-a.
  With --inclination, --raan or --obliquity the flight is 3-D: the start's
  plane tilted by the inclination about the line of nodes (+x turned by the
  RAAN), the start its ascending node; radial-angle and inertial steer in the
  start's plane, the Q-law in the osculating one; J2 is the whole field; the
  Sun is at (cos l, sin l cos eps, sin l sin eps). The CSV adds z_m, vz_m_s,
  i_deg, raan_deg, argp_deg, thrust_in_deg and thrust_out_deg, the summary
  i_deg= and raan_deg= of the end.
  --model power: the thruster's power P = --power (1 - --power-decay/100)^(t/year)
  times the light, less --bus-power, at most --power-max, off below --power-min
  (an event); thrust 2 eta P/(g0 Isp), flow thrust/(g0 Isp), g0 9.80665 m/s^2.
  --shadow-model conical: the light is the share of the Sun's disk (1 au, 696000
  km) seen past the Earth's, 0 in the umbra; both cones' edges restart the step.
  --duty ON/PERIOD thrusts for ON of every PERIOD seconds from the start. The
  summary adds penumbra_s= (the cones' time out of the umbra; shadow_s is the
  umbra's) and mean_power_w= (the thruster's while thrusting), the CSV power_w,
  throttle (the thrust over the start's in full light) and, conical, light.
  With one of these on (but --circular-start alone), the flight flies the
  transfer equations: the summary adds thrust_s= (the time thrusting) and
  shadow_s= (the time in shadow), the CSV adds thrust_deg (the thrust's
  direction from +x) and thrust_on (1 or 0), dv_m_s is the integral of T/m over
  the time thrusting, and reference_seconds is n/a unless the steering is
  radial-angle or prograde without --j2, --shadow or a target orbit. Each is a
  --sweep (a switch sweeps 0:1:2) and a column of --cases, but --steering.
)";

constexpr const char* IntegratorDetails = R"(
  dop853 is the Dormand-Prince pair of order 8 with its dense output of order 7:
  its steps are its own (backward=0), the output points and the crossings come
  from its interpolant, and a shadow's or a coast's switch restarts the step
  there. Without --rtol its relative tolerance is 10^-(N+2) for --accuracy N,
  at most 1e-6; with it --accuracy is refused. A step's error in a component is
  held to --atol + --rtol times the component's size, in its own unit (kg, m/s,
  m, and s for thrust_s and shadow_s): up to its bound 1e-3, --atol is never
  looser than the largest --rtol on a component of 1. It takes the directions
  from x/r and y/r and the exact pi, so its numbers agree with merson's within
  both integrators' errors, never to the bit.
)";

constexpr const char* FlightDetails = R"(
Files:
  FILE and the picture are written to a temporary beside them and replace them
  together, only once the flight and all the writing succeeded; otherwise both
  are left as they were. A symbolic link is followed and its target replaced; a
  device, a pipe or a descriptor (/dev/stdout, /dev/fd/N) is written in place. A
  replaced file keeps its mode, owner and group; a read-only FILE is refused
  before the flight, as the shell refuses it. Other hard links to FILE keep the
  older contents.

The summary line: end=radius|fuel|time|stopped|fault|surface points=N steps=N
rejected=N backward=N evaluations=N seconds=S reference_seconds=S
reference_error=E target_s=S fuel_s=S min_radius_m=M a_m=M e=E dv_m_s=V
propellant_kg=KG. It is the output of --format summary. With --format csv, oem
or text it goes to stdout when --output takes the data; with CSV or OEM on stdout
it goes to stderr, and text on stdout ends with its own summary line instead. On a
terminal, stderr shows the flight time and the radius as the flight flies, unless
its points go to that terminal.

The ends are tested at output points, so seconds is the first output time after
the end. target_s is the time the radius first passed the target radius, fuel_s
the time less than a tenth of the start mass was left (n/a when the flight did
not pass them before its end): each found inside the integration step that
passed it, whatever the output interval. min_radius_m is the smallest radius of
the flight. a_m and e are the osculating orbit's semi-major axis and
eccentricity (a_m negative for a hyperbola, inf for a parabola), dv_m_s the
velocity change so far (a*t for the constant model, Ve*ln(m0/m) for the variable
one) and propellant_kg the mass used, all at the flight's end: at target_s,
fuel_s or the surface where the flight ended there, else at the last output
point. The CSV rows carry the same at every state.

A flight whose mass runs out between two output points, so that its arithmetic
fails before the next one, ends out of fuel at fuel_s (seconds=fuel_s,
status 3).

Reference:
  reference_seconds is the flight time of Edelbaum's circle-to-circle spiral
  under tangential thrust, with dv = sqrt(mu/r0) - sqrt(mu/r1), mu = 3.986e14
  m^3/s^2: t = dv/a for the constant model; m1 = m0*exp(-dv/Ve) and
  t = (m0 - m1)/(dM/dt) for the variable one. The spiral holds for low thrust
  over many revolutions, so it applies only when Tetta is 180 (or 540, the same
  direction), the flight goes outwards, the start orbit's eccentricity times
  the circular speed is at most 0.1 % of dv, the largest acceleration of the
  flight (at m1 for the variable model) is at most 1 % of the gravity at the
  target radius, the spiral lasts at least 20 periods of the start orbit, and
  it ends before the flight would: m1 not below a tenth of m0 and t within the
  365.26 days; otherwise it is n/a. Within these bounds target_s differs from
  it by less than 1 %: by up to about 0.155/revolutions from the start,
  e0*(v0 + v1)/(2*dv) from the start's eccentricity, 2*(a/g)^2 from the thrust.
  reference_error = (target_s - reference_seconds)/reference_seconds, for a
  flight that passed its target radius: about 3.8e-5 for the constant example
  flight and 1.0e-4 for the variable one.
)";

constexpr const char* OemDetails = R"(
OEM:
  --format oem writes a CCSDS Orbit Ephemeris Message of version 2.0 (CCSDS
  502.0-B-2) in keyword = value notation: the header (CREATION_DATE,
  ORIGINATOR VELDARIN), one metadata block (OBJECT_NAME and OBJECT_ID
  VELDARIN, CENTER_NAME EARTH, REF_FRAME EME2000, TIME_SYSTEM UTC, START_TIME
  and STOP_TIME the first and the last epoch), then a line EPOCH X Y Z X_DOT
  Y_DOT Z_DOT for each state of the CSV, in km and km/s: the CSV's digits with
  the point moved, none rounded anew. A planar flight has z and z_dot 0. The
  epochs increase, as an OEM's must: a crossing at an output point's moment is
  written once. An epoch is --epoch plus the flight time, exact to every digit
  of the CSV's time_s.
  The frame: the model's axes are Earth-centred and inertial, the Earth's
  equator (J2's) the x-y plane and +x the equinox, the Sun's direction at a
  --sun-angle of 0; EME2000, the mean equator and equinox of J2000, is defined
  by these planes. GCRF's axes are 0.02" from its (some metres at GEO), less
  than the precession of 50" a year that the model leaves out.
  Leap seconds are not counted: every day of the flight is 86400 s, so an
  epoch after a leap second inside the flight reads a second later than UTC,
  and none starts a flight (ss is at most 59).
  CREATION_DATE is the time of writing in UTC, or SOURCE_DATE_EPOCH (whole
  seconds since 1970) where that is set, so that a file is the same bytes at
  every run; a SOURCE_DATE_EPOCH that is not one is refused (status 2). The
  lines are held in memory until the flight ends, as STOP_TIME comes before
  them: about 100 bytes a state, the file's size. A flight that ends in a run
  error writes no OEM, on stdout either.
)";

constexpr const char* SweepDetails = R"(  A sweep writes CSV: the swept options (radius-bgn as radius_bgn, likewise
  radius-end) or the columns of --cases, end, flight_s, radius_m, mass_kg,
  propellant_kg, evaluations, reference_s, target_s, fuel_s, min_radius_m, a_m,
  e, dv_m_s (as in the summary line; empty where n/a), one row per flight in
  grid order (--cases: the file's order), the same for any --jobs. flight_s,
  radius_m, mass_kg, propellant_kg, a_m, e and dv_m_s are of one moment, the
  flight's end (target_s, fuel_s or the surface where it ended there, else
  its last output point), computed as the flight CSV's columns of those names.
  On a terminal, stderr shows the flights done, the time elapsed and the time
  remaining. The status is 0 when every row was written, whatever the flights'
  ends. A swept option, or a column of --cases, is not given as an option as
  well.

  With --output FILE each finished flight's row is appended to FILE.journal
  within 10 ms and flushed to the disk within a second and at a signal, so a
  signal or a full disk loses only the flights in progress, a kill also the
  rows of its last 10 ms, a power cut those of its last second. FILE is
  written, whole and in grid order, only when every row is there; until then
  an older FILE is left as it was. The journal is removed once FILE is
  written. After an interruption the same command with --resume flies the
  rest and writes the same bytes as an uninterrupted run; a torn last line of
  the journal is dropped and its flight flown again. --resume refuses, with
  status 2, a journal of another grid or list, other options, another model,
  another share or another version of the program, and a damaged journal; a
  run without --resume refuses to start over a journal.

  A part file (--shard) names its sweep and its share. --merge checks that the
  parts are of one sweep and hold every share once, each whole, and names the
  missing shares; it refuses otherwise with status 2.
)";

constexpr const char* Clusters = R"(
Clusters:
  scripts/slurm-sweep.sh in the source runs a sweep as a Slurm job array, one
  share a task (--shard $SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT), and
  goes on from its journal after a time limit or a requeue; GNU parallel runs
  the shares here, or on other machines with -S HOST,... . Both need a folder
  every machine sees. The examples below are complete.
)";

constexpr const char* Statuses = R"(
Exit status:
  0  the target radius was reached
  1  run error (a division by zero, an overflow or an invalid operation, as
     for a start radius of 0, a point exactly on the +y axis, a mass of 0
     or a start speed of 1e300), or out of memory
  2  bad usage: an unknown option, a missing or bad value
  3  out of fuel: less than a tenth of the start mass is left
  4  the time limit of 365.26 days was reached
  5  stopped by --max-evaluations
  6  the output could not be written: a file, the picture or stdout (a pipe
     whose reader has gone ends the program by SIGPIPE, as it ends filters)
  7  the radius fell below --surface-radius
  8  the target orbit of --target-a and --target-e was reached
  9  the steering law ended the flight: Edelbaum's after its velocity change
  SIGINT, SIGTERM or SIGHUP stops the flights, leaves the files as they were
  and ends the program by that signal (status 128+N in the shell); a signal
  ignored when the program starts, as under nohup, stays ignored.

Examples:
  veldarin-flight --model variable

  From the low orbit to the geostationary radius along the velocity, with J2 and
  the shadow, in about 0.1 s (--plot leo-geo.png draws it), and what it prints:

  veldarin-flight --steering prograde --j2 --circular-start --shadow
    end=radius points=87675 steps=377999 rejected=4053 backward=34436
    evaluations=1960991 seconds=5611200 reference_seconds=n/a
    reference_error=n/a target_s=5611194.13115598 fuel_s=n/a
    min_radius_m=6578140 a_m=36813101.325988 e=0.158603386131784
    dv_m_s=4433.32602495164 propellant_kg=0 thrust_s=4433326.02495164
    shadow_s=1177868.10620435

  The Q-law to the geostationary circle (a within 10 km, e within 0.01), status 8:

  veldarin-flight --steering qlaw --target-a 42164000 --target-e 0
    end=orbit points=73742 steps=225922 rejected=509 backward=9384
    evaluations=1131646 seconds=4719542.50185211 reference_seconds=n/a
    reference_error=n/a target_s=n/a fuel_s=n/a min_radius_m=6578140
    a_m=42154000 e=0.00334958542748697 dv_m_s=4719.54250185211 propellant_kg=0
    thrust_s=4719542.50185211 shadow_s=0

  veldarin-flight --format csv --output flight.csv --plot flight.png

  veldarin-flight --sweep tetta=170:190:5 --sweep accuracy=6:9:4 -o grid.csv

  veldarin-flight --cases design.csv --model variable --jobs 8 -o design-out.csv

  mkdir -p parts; a=$(sbatch --parsable --array=0-31 slurm-sweep.sh)

  sbatch -d afterok:$a --wrap 'veldarin-flight --merge parts/part-* -o s.csv'

  parallel veldarin-flight --sweep tetta=0:360:999 --shard {}/8 --resume \
    -o part-{}.csv ::: 0 1 2 3 4 5 6 7; veldarin-flight --merge part-* -o s.csv
)";

constexpr const char* Closing = R"(
The files, the summary line's fields, the reference, and a sweep's CSV, journal
and parts are told by --help-all and by the manual page, veldarin-flight(1).
)";

}  // namespace

std::string VersionText() { return "veldarin-flight " VELDARIN_VERSION "\n"; }

constexpr const char* TuningDetails = R"(
  A tuning is NSGA-II (pagmo) over the --tune ranges: the first population drawn
  at random from --seed, each generation's children flown on all cores, the seed
  of each generation drawn from --seed and its number, so that the same command
  gives the same front at any --jobs. A flight that does not reach its end (the
  target radius or the target orbit) is dominated by every one that does. After
  each generation the population is written whole to FILE.tuning, beside
  --output: after a signal the same command with --resume goes on from it to the
  front an uninterrupted run writes; the file is removed once FILE is written.
)";

std::string HelpText(bool all) {
    std::string out = Intro;
    out += "\nFlight:\n";
    const study::FlightOption* transfer = study::FindFlightOption("steering");
    for (const study::FlightOption& option : study::FlightOptions) {
        if (&option == transfer) break;
        AddOption(out, 0, option.name, option.value,
                  std::string(option.help) + " (" + study::DefaultText(option) + ")");
    }
    for (const study::EndOption& option : study::EndOptions) AddOption(out, 0, option.name, option.value, option.help);
    const study::FlightOption* integrator = study::FindFlightOption("integrator");
    auto addFlightRows = [&](const study::FlightOption* from, const study::FlightOption* to) {
        for (const study::FlightOption* option = from; option != to; ++option)
            AddOption(out, 0, option->name, option->value,
                      std::string(option->help) + " (" + study::DefaultText(*option) + ")");
    };
    out += "\nTransfer physics (each off by default; the window flies without them):\n";
    addFlightRows(transfer, integrator);
    if (all) out += TransferDetails;
    out += "\nIntegrator (for studies; the window keeps merson):\n";
    addFlightRows(integrator, std::end(study::FlightOptions));
    if (all) out += IntegratorDetails;
    out += "\nOutput:\n";
    AddRows(out, HelpGroup::Output);
    if (all) out += FlightDetails;
    if (all) out += OemDetails;
    out += "\nSweeps:\n";
    AddRows(out, HelpGroup::Sweeps);
    if (all) out += SweepDetails;
    out += "\nTuning:\n";
    AddRows(out, HelpGroup::Tuning);
    if (all) out += TuningDetails;
    out += Clusters;
    out += Statuses;
    if (!all) out += Closing;
    return out;
}

}  // namespace cli
