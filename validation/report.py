# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns what veldarin-validate found into validation.md and its plots (validation-*.png).

Every bound the report states is checked here; the exit status is 1 when one does not hold
(the report is written all the same, saying which), 2 when the input cannot be read.
"""
import argparse
import json
import math
import os
import sys
import tempfile

DAY = 86400.0


def write_whole(path, data, mode="w"):
    """Writes path through a temporary beside it: whole or not at all."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".validation-")
    try:
        with os.fdopen(fd, mode) as f:
            f.write(data)
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def save_png(fig, path):
    """The figure as a PNG written whole, without the plotting library's version in it."""
    import io
    import matplotlib.pyplot as plt
    fig.tight_layout()
    buffer = io.BytesIO()
    fig.savefig(buffer, format="png", metadata={"Software": None})
    plt.close(fig)
    write_whole(path, buffer.getvalue(), "wb")


def g(value, digits=3):
    """A number for a table: `digits` significant digits, an exponent only where it helps."""
    if value is None:
        return "—"
    if value == 0:
        return "0"
    magnitude = abs(value)
    if 1e-3 <= magnitude < 1e7:
        decimals = max(0, digits - 1 - int(math.floor(math.log10(magnitude))))
        return f"{value:,.{decimals}f}".replace(",", " ")
    mantissa, exponent = f"{value:.{digits - 1}e}".split("e")
    return f"{mantissa}e{int(exponent)}"


def plain(value):
    """An input as it was typed: up to ten significant digits, no padding."""
    return f"{value:.10g}"


def count(value):
    return f"{value:,d}".replace(",", " ")


def seconds(value, decimals=4):
    return "—" if value is None else f"{value:,.{decimals}f}".replace(",", " ")


class Report:
    def __init__(self, data):
        self.data = data
        self.cases = data["cases"]
        self.ref = data["reference"]
        self.lines = []
        self.checks = []  # (text, held)

    def out(self, *lines):
        self.lines.extend(lines)

    def check(self, text, held):
        self.checks.append((text, bool(held)))
        return held

    def group(self, name):
        return [c for c in self.cases if c["group"] == name]

    def section(self, group, title, text):
        """Starts a section on a group of cases; its cases."""
        self.out(f"## {title}", "", text, "")
        return self.group(group)

    def flight(self, name):
        return next(c for c in self.cases if c["group"] == "flights" and c["name"] == name)

    def table(self, header, rows):
        self.out("| " + " | ".join(header) + " |", "|" + "|".join("---:" if i else "---" for i in range(len(header))) + "|")
        for row in rows:
            self.out("| " + " | ".join(row) + " |")
        self.out("")


def opt_in(c):
    """Whether the case flies any of the opt-in physics."""
    return any(k in c["inputs"] for k in ("steering", "j2", "circular_start", "shadow", "target_a"))


def crossing(c):
    """The program's crossing of the target radius: its own target_s where the summary gives one,
    else its trajectory carried to the target by the reference."""
    return c["target_s"] if c.get("target_s") is not None else c["program_crossing_s"]


def crossing_error(c):
    if crossing(c) is None or c["reference_crossing_s"] is None:
        return None
    return crossing(c) - c["reference_crossing_s"]


def edelbaum(c):
    """Edelbaum's circle-to-circle time for the flight's start and target radii, s."""
    i = c["inputs"]
    mu = 3.986e14
    dv = math.sqrt(mu / i["radius_bgn"]) - math.sqrt(mu / i["radius_end"])
    if i["model"] == "constant":
        return dv / i["acceleration"]
    return i["m0"] * (1 - math.exp(-dv / i["ve"])) / i["dmdt"]


def orbit_period(c):
    """The period of the osculating orbit at the start, s."""
    i = c["inputs"]
    a = 1 / (2 / i["radius_bgn"] - i["v"] ** 2 / 3.986e14)
    return 2 * math.pi * math.sqrt(a ** 3 / 3.986e14)


def describe(c):
    i = c["inputs"]
    if i["model"] == "constant":
        thrust = f"a = {plain(i['acceleration'])} m/s²"
    else:
        thrust = f"ṁ = {plain(i['dmdt'])} kg/s, Ve = {plain(i['ve'])} m/s, m0 = {plain(i['m0'])} kg"
    return f"{thrust}, v0 = {plain(i['v'])} m/s, Tetta {plain(i['tetta'])}°, target {plain(i['radius_end'] / 1000)} km"


def intro(r, short):
    ref = r.ref
    r.out(
        "# Validation of the flight model",
        "",
        "Made by `bash validation/make_report.sh`" + (" in its short form (`--short`), as the test suite runs it" if short else "")
        + ", which builds `veldarin-validate`, flies every case below through the program's own core "
        "(`study::Fly`, the same run as the window and `veldarin-flight`) and, beside it, through an "
        "independent integration of the same equations of motion, and writes this page, "
        "`validation-accuracy.png`, `validation-shadow.png` and `validation-light.png` from what they give. Nothing here is typed in by hand.",
        "",
        "**The reference** (`validation/reference_model.cpp`, no code of the program): the equations as "
        "the flight model describes them — gravity μ/r² towards the centre, μ = 3.986e14 m³/s², a thrust "
        "T at the angle Tetta from the outward radial direction towards the clockwise tangent, T and Tetta "
        "formed in double as the program forms them (a × 10000 N on 10000 kg, or Ve·ṁ on m0 − ṁt; degrees "
        "by the 15-digit π) — integrated with Boost.Odeint's Runge–Kutta–Fehlberg 7(8) in long double "
        f"(64-bit mantissa), relative tolerance {plain(ref['tolerance'])} per step, against the program's "
        "10^−accuracy. The reference lands exactly on every output time of the program and compares the "
        "states there. It takes the direction of gravity from x/r, y/r; the program takes it from its "
        "polar angle, whose quadrant cases add the 15-digit π. That difference is a property of the "
        "program's equations and is measured apart below.",
        "",
    )
    rows = [
        ["crossing of the example flight (constant model) at tolerance 1e-16", seconds(ref["crossing_s"], 6) + " s"],
        ["the same at 1e-18, difference", g(ref["crossing_tighter_s"] - ref["crossing_s"]) + " s"],
        ["the same at 1e-14, difference", g(ref["crossing_looser_s"] - ref["crossing_s"]) + " s"],
        ["with the program's polar angle (15-digit π), difference", g(ref["crossing_program_polar_s"] - ref["crossing_s"]) + " s"],
    ]
    if "coast_a" in ref:
        rows += [
            ["a year's Kepler coast (below): the reference's own drift of a and e", f"{g(ref['coast_a'])}, {g(ref['coast_e'])}"],
            ["the same with the program's polar angle", f"{g(ref['coast_program_polar_a'])}, {g(ref['coast_program_polar_e'])}"],
        ]
    r.table(["The reference against itself", ""], rows)
    failed = [f"{c['name']}: {c['reference_failure']}" for c in r.cases if c["reference_failure"]]
    r.check("the reference flies every case to the program's last output point"
            + (f" (not: {'; '.join(failed)})" if failed else ""), not failed)
    r.check("the reference's crossing moves by less than 1e-6 s from tolerance 1e-16 to 1e-18",
            abs(ref["crossing_tighter_s"] - ref["crossing_s"]) < 1e-6)
    with_target = [c for c in r.cases if c.get("target_s") is not None]
    if with_target:
        r.out(
            "**The program's crossing.** The program ends a flight at an output point, the first one after "
            "its radius has passed the target, so its reported flight time lies up to one output interval "
            "(2^discret s) after the crossing. Its summary also gives the crossing itself, `target_s` "
            "(and `fuel_s` for the fuel bound): the step that passed the target stepped again with the "
            "same formulas and landed on the radius. That is the program's crossing compared below. As a "
            "cross-check that does not use the program's search, its state at the output point before "
            "the crossing is also carried to the target radius by the reference integrator (only that "
            "one interval is the reference's; a crossing that the output grid skips, where the radius "
            "passes the target and falls back between two points, is found the same way): «carried». The "
            "two differ by the program's own error over that last interval, far below a microsecond from "
            "accuracy 8 on.",
            "")
        # Below accuracy 8 the program's own error over the last interval shows in the difference.
        fine = [c for c in with_target if c["inputs"]["accuracy"] >= 8 and not opt_in(c)]
        r.check("at accuracy 8 and above the program's target_s and its trajectory carried to the target by the "
                "reference agree within 1e-6 s",
                all(c["program_crossing_s"] is not None and abs(c["target_s"] - c["program_crossing_s"]) < 1e-6
                    for c in fine))
        physics = [c for c in with_target if c["inputs"]["accuracy"] >= 8 and opt_in(c)]
        if physics:
            worst = max(abs(c["target_s"] - c["program_crossing_s"]) if c["program_crossing_s"] is not None else math.inf
                        for c in physics)
            r.check("with the opt-in physics, at accuracy 8 and above, the program's target_s and its trajectory carried "
                    f"to the target agree within 1e-3 s (the largest difference: {g(worst)} s)", worst < 1e-3)
    else:
        r.out(
            "**The program's crossing.** The program ends a flight at an output point, the first one after "
            "its radius has passed the target, so its reported flight time lies up to one output interval "
            "(2^discret s) after the crossing. Its summary gives no crossing time of its own here, so the "
            "program's state at the last output point before the crossing is carried on to the target "
            "radius by the reference integrator (only that one interval is the reference's; a crossing "
            "that the output grid skips is found the same way), and that crossing is compared.", "")


def findings(r):
    """The headline figures, first on the page."""
    lines = ["## In short", ""]
    for name in ("example, constant", "example, mass flow"):
        c = r.flight(name)
        err = crossing_error(c)
        own = c.get("target_s") is not None
        lines.append(
            f"- {name} (accuracy 8, 64 s): the program's crossing of the target radius"
            + (" (`target_s` of its summary)" if own else " (its trajectory carried to the target)")
            + f" comes {g(abs(err))} s {'after' if err > 0 else 'before'} the reference's "
            f"({g(abs(err) / c['reference_crossing_s'])} relative); its trajectory stays within "
            f"{g(c['max_position_error_m'])} m of the reference's at every output point. The flight time it reports "
            f"(`seconds`), {count(round(c['flight_s']))} s, is the first output point after the crossing, "
            f"{g(c['flight_s'] - c['reference_crossing_s'])} s late: "
            + ("that output quantisation is what `target_s` takes away." if own else
               "that output quantisation, not the integration, is the error a user sees in the flight time."))
    for name in ("constant", "mass flow"):
        own = [c for c in r.group("discret") if c["name"] == name]
        if len(own) < 2:
            continue
        crossings = [crossing(c) for c in own]
        ends = [c["flight_s"] for c in own]
        sliders = [c["inputs"]["discret"] for c in own]
        lines.append(
            f"- Across the output slider {min(sliders)}–{max(sliders)} the {name} example's crossing"
            + (" (`target_s`)" if own[0].get("target_s") is not None else "") + " varies by "
            f"{g(max(crossings) - min(crossings))} s ({g((max(crossings) - min(crossings)) / crossings[0])} relative), "
            f"its reported flight time by {g(max(ends) - min(ends))} s ({seconds(min(ends), 0)} … "
            f"{seconds(max(ends), 0)}).")
    skipped = [c for c in r.group("flights") if c["name"].startswith("coast, target")]
    for c in skipped:
        period = orbit_period(c)
        lines.append(
            f"- A crossing between output points: on a coast with the target 1 km under the apogee and an output "
            f"point every {2 ** c['inputs']['discret']} s, the radius is beyond the target for a short while at each "
            f"apogee. The program's crossing"
            + (" (`target_s`)" if c.get("target_s") is not None else "") + f" is at {seconds(crossing(c))} s (the reference: "
            f"{seconds(c['reference_crossing_s'])} s), but its end test, made at output points only, first sees "
            f"the radius beyond the target at {seconds(c['flight_s'], 0)} s, "
            f"{g((c['flight_s'] - c['reference_crossing_s']) / period, 2)} orbits later.")
    series = accuracy_series(r)
    for (name, discret), cases in series.items():
        if name != "constant" or discret != 6:
            continue
        by = {c["inputs"]["accuracy"]: c for c in cases}
        lo, hi = min(by), max(by)
        factor = (by[5]["max_position_error_m"] / by[hi]["max_position_error_m"]) ** (1 / (hi - 5)) if 5 in by else None
        lines.append(
            f"- The accuracy slider: the largest position error of the constant example falls from "
            f"{g(by[lo]['max_position_error_m'])} m at {lo} to {g(by[hi]['max_position_error_m'])} m at {hi} "
            f"(the crossing from {g(abs(crossing_error(by[lo])))} s to {g(abs(crossing_error(by[hi])))} s)"
            + (f", by a factor of about {g(factor, 2)} a step from 5 on." if factor else "."))
        if 0 in by and 4 in by:
            lines.append(
                "  At 64 s the steps of accuracy 0 to 4 are bounded by the output interval, so these "
                "positions differ little from each other.")
    faults = sorted({c["inputs"]["accuracy"] for cases in series.values() for c in cases if c["end"] == "fault"})
    if faults:
        lines.append(
            f"- At the output interval 1024 s the accuracy {', '.join(map(str, faults))} flights end in the run error "
            "(a value that is not a finite number) part way.")
    edel = [c for c in r.group("edelbaum") if c["inputs"]["model"] == "constant"]
    if edel:
        gaps = [(c["inputs"]["acceleration"], c["reference_crossing_s"] / edelbaum(c) - 1) for c in edel]
        lines.append(
            f"- Edelbaum's time, relative to the crossing: {g(abs(gaps[0][1]))} at {plain(gaps[0][0])} m/s², "
            f"{g(abs(r.flight('example, constant')['reference_crossing_s'] / edelbaum(r.flight('example, constant')) - 1))} "
            f"for the example flight, {g(abs(gaps[-1][1]))} at {plain(gaps[-1][0])} m/s².")
    kepler = {c["inputs"]["accuracy"]: c for c in r.group("kepler")}
    if 8 in kepler:
        c = kepler[8]
        lines.append(
            f"- A Kepler coast of e = 0.4 over {g(c['last_point_s'] / DAY, 4)} days at accuracy 8: a drifts by "
            f"{g(c['program_drift']['max_a'])} (relative), e by {g(c['program_drift']['max_e'])}; the reference's own "
            f"drift is {g(c['reference_drift']['max_a'])}.")
    radial = [c for c in r.group("radial") if c["inputs"]["accuracy"] == 8]
    if radial:
        worst = max(c["program_drift"]["max_h"] for c in radial)
        lines.append(
            f"- Radial thrust (Tetta 90°) at accuracy 8: the angular momentum stays within {g(worst)} (relative) of "
            "its start.")
    lines += physics_findings(r)
    lines.append("")
    return lines


def physics_findings(r):
    """The opt-in physics' headline figures."""
    lines = []
    j2 = [(c, start_orbit(c)) for c in r.group("j2") if c["program_precession_rad_s"]]
    if j2:
        worst = max(abs(rel(c["program_precession_rad_s"], 1.5 * n * EARTH_J2 * (EARTH_R / p) ** 2)) for c, (_, _, n, p) in j2)
        lines.append(f"- J2: a coast's periapsis turns at the secular rate (3/2)·n·J2·(R/p)² within {g(worst * 100, 2)} %.")
    shadow = [c for c in r.group("shadow") if c.get("program_shadow_s") is not None]
    if shadow:
        worst = max(abs(rel(c["program_shadow_s"] / (math.floor(c["until_s"] / circle_period(c)) * circle_period(c)),
                            math.asin(EARTH_R / c["inputs"]["radius_bgn"]) / math.pi)) for c in shadow)
        lines.append(f"- The shadow: a circular coast is dark for asin(R/r)/π of each turn within {g(worst)} (relative).")
    escape = [c for c in r.group("escape") if c["program_escape_s"] and c["reference_escape_s"]]
    if escape:
        worst = max(abs(c["program_escape_s"] - c["reference_escape_s"]) for c in escape)
        lines.append(f"- Escape under prograde thrust: the program's energy reaches zero within {g(worst)} s of the reference's.")
    spiral = [c for c in r.group("spiral") if crossing_error(c) is not None]
    if spiral:
        worst = max(spiral, key=lambda c: abs(crossing_error(c)))
        lines.append(f"- The spiral to the geostationary radius with each option and all together: the crossing within "
                     f"{g(abs(crossing_error(worst)))} s of the reference's ({worst['name']}), the trajectory within "
                     f"{g(max(c['max_position_error_m'] for c in spiral))} m at every output point.")
    qlaw = r.group("qlaw")
    if qlaw:
        missed = [c["name"] for c in qlaw if c["end"] != "orbit"]
        lines.append(f"- The Q-law ends on its target orbit in {len(qlaw) - len(missed)} of {len(qlaw)} flights"
                     + (f" (not: {'; '.join(missed)})." if missed else "."))
    falls = []
    for name, cases in shadow_accuracy_series(r).items():
        by = {c["inputs"]["accuracy"]: c for c in cases}
        if 6 in by and 9 in by:
            falls.append((by[6]["max_position_error_m"] / by[9]["max_position_error_m"]) ** (1 / 3))
    if falls:
        lines.append(f"- Shadowed flights: the error falls by {g(min(falls), 3)} or more a step of the accuracy slider from 6 "
                     "to 9, as a smooth flight's does.")
    return lines


def flights_section(r):
    r.out("## The flights", "",
          "Accuracy 8 and output slider 6 (64 s), as the window opens, unless the name says otherwise. "
          "Position and velocity errors are the "
          "largest over every output point of the flight; «end» is the program's end and its flight time "
          "(an output point), «crossing» the time the radius passes the target.", "")
    rows = []
    for c in r.group("flights"):
        if c["end"] == "fuel":
            fuel, ref_fuel = c.get("fuel_s"), c["reference_fuel_s"]
            cells = ["fuel " + seconds(fuel) if fuel is not None else "—", "fuel " + seconds(ref_fuel),
                     g(fuel - ref_fuel) if fuel is not None else "—", "—"]
        else:
            carried = c["program_crossing_s"]
            cells = [seconds(crossing(c)), seconds(c["reference_crossing_s"]), g(crossing_error(c)),
                     g(crossing(c) - carried) if c.get("target_s") is not None and carried is not None else "—"]
        rows.append([c["name"], describe(c), c["end"], seconds(c["flight_s"], 0)] + cells + [
            g(c["max_position_error_m"]), g(c["max_velocity_error_m_s"]),
            count(c["evaluations"]), count(c["reference_evaluations"])])
    r.table(["flight", "inputs", "end", "program end, s", "program crossing, s", "reference crossing, s",
             "Δ crossing, s", "crossing − carried, s", "max position error, m", "max velocity error, m/s",
             "program evaluations", "reference evaluations"], rows)
    for name in ("example, constant", "example, mass flow"):
        c = r.flight(name)
        err = crossing_error(c)
        r.check(f"{name}: the program's crossing is within 0.05 s of the reference's", err is not None and abs(err) < 0.05)
        r.check(f"{name}: the program ends at the first output point after the reference's crossing",
                0 < c["flight_s"] - c["reference_crossing_s"] <= 2 ** c["inputs"]["discret"])
        r.check(f"{name}: the position differs by less than 1 km at every output point", c["max_position_error_m"] < 1000)
    for c in r.group("flights"):
        if c["name"].startswith("coast, target"):
            err = crossing_error(c)
            r.check("a crossing between output points: the program's trajectory crosses within 0.01 s of the reference's "
                    "first crossing", err is not None and abs(err) < 0.01)
    c = r.flight("mass flow, out of fuel")
    if c.get("fuel_s") is not None:
        r.check("out of fuel: the program's fuel_s is the time a tenth of the mass is left within 1e-6 s",
                abs(c["fuel_s"] - c["reference_fuel_s"]) < 1e-6)
    r.check("out of fuel: the program ends by fuel at the first output point after a tenth of the mass is left",
            c["end"] == "fuel" and 0 < c["flight_s"] - c["reference_fuel_s"] <= 2 ** c["inputs"]["discret"])


def accuracy_series(r):
    series = {}
    for c in r.group("accuracy"):
        series.setdefault((c["name"], c["inputs"]["discret"]), []).append(c)
    return series


def accuracy_section(r, out_dir, plot):
    r.out("## The accuracy slider", "",
          "The example flights with the accuracy slider at every position (tolerance 10^−accuracy), at the "
          "output slider 6 (64 s) and 10 (1024 s). «Δ crossing» is the program's crossing minus the "
          "reference's; «max position error» the largest distance between the two at a common output "
          "point over the whole flight.", "")
    for (name, discret), cases in accuracy_series(r).items():
        r.out(f"**{name}, output interval {2 ** discret} s**", "")
        rows = []
        for c in cases:
            err = crossing_error(c)
            rows.append([str(c["inputs"]["accuracy"]), c["end"], count(c["evaluations"]), seconds(c["flight_s"], 0),
                         g(err), g(abs(err) / c["reference_crossing_s"]) if err is not None else "—",
                         g(c["max_position_error_m"])])
        r.table(["accuracy", "end", "evaluations", "program end, s", "Δ crossing, s", "relative", "max position error, m"], rows)
    for (name, discret), cases in accuracy_series(r).items():
        by = {c["inputs"]["accuracy"]: c for c in cases}
        if discret != 6 or not {5, 8, 10} <= by.keys():
            continue
        e5, e8, e10 = (by[a]["max_position_error_m"] for a in (5, 8, 10))
        r.check(f"{name}: the position error falls from accuracy 5 to 8 to 10, by more than 10^4 in all",
                e5 > e8 > e10 and e10 < 1e-4 * e5)
        err = crossing_error(by[10])
        r.check(f"{name}: at accuracy 10 the crossing agrees with the reference's within 1e-3 s", err is not None and abs(err) < 1e-3)
    if plot:
        accuracy_plot(r, os.path.join(out_dir, "validation-accuracy.png"))
        r.out("![Errors against the accuracy slider](validation-accuracy.png)", "",
              "Flights that ended in the run error are left out of the plot. The dotted line is how far the "
              "reference's own crossing moves when it takes the direction of gravity from the program's polar "
              "angle: at accuracy 10 the program's differences are of that size, so there they no longer "
              "measure its integration alone.", "")


def accuracy_plot(r, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, (left, right) = plt.subplots(1, 2, figsize=(10, 4.2), dpi=100)
    for (name, discret), cases in accuracy_series(r).items():
        style = "-o" if discret == 6 else "--s"
        label = f"{name}, {2 ** discret} s"
        flown = [c for c in cases if c["end"] != "fault"]
        left.semilogy([c["inputs"]["accuracy"] for c in flown], [max(c["max_position_error_m"], 1e-6) for c in flown],
                      style, label=label, markersize=4)
        pts = [(c["inputs"]["accuracy"], abs(crossing_error(c))) for c in flown if crossing_error(c) is not None]
        right.semilogy([p[0] for p in pts], [max(p[1], 1e-7) for p in pts], style, label=label, markersize=4)
    polar = abs(r.ref["crossing_program_polar_s"] - r.ref["crossing_s"])
    right.axhline(polar, color="grey", linestyle=":", linewidth=1)
    right.annotate("effect of the 15-digit π", (0, polar), xytext=(0, 4), textcoords="offset points", fontsize=8,
                   color="grey")
    left.set_title("largest position error over the flight")
    left.set_ylabel("m")
    right.set_title("|program crossing − reference crossing|")
    right.set_ylabel("s")
    for ax in (left, right):
        ax.set_xlabel("accuracy slider (tolerance $10^{-accuracy}$)")
        ax.set_xticks(range(0, 11))
        ax.grid(True, which="major", alpha=0.4)
        ax.legend(fontsize=8)
    save_png(fig, path)


def discret_section(r):
    cases = r.section(
        "discret", "The output slider",
        "The example flights at accuracy 8 with the output slider at every position (an output point "
        "every 2^discret s). The slider moves the program's reported flight time by up to an interval; "
        "it also shapes the steps (a step that passes an output time is followed by a backward one), so "
        "the trajectory itself moves a little. «Δ crossing» is against the reference's crossing of the "
        "example flight.")
    for name in ("constant", "mass flow"):
        rows = []
        own = [c for c in cases if c["name"] == name]
        if len(own) < 2:
            continue
        ref = r.flight(f"example, {name}")["reference_crossing_s"]
        for c in own:
            rows.append([str(c["inputs"]["discret"]), str(2 ** c["inputs"]["discret"]), count(c["evaluations"]),
                         seconds(c["flight_s"], 0), seconds(crossing(c)),
                         g(crossing(c) - ref)])
        r.out(f"**{name}**", "")
        r.table(["discret", "interval, s", "evaluations", "program end, s", "program crossing, s", "Δ crossing, s"], rows)
        crossings = [crossing(c) for c in own]
        r.check(f"{name}: across the output slider the program's crossing varies by less than 1e-6 relative",
                (max(crossings) - min(crossings)) / ref < 1e-6)


def edelbaum_section(r):
    cases = r.group("edelbaum") or [r.flight("example, constant"), r.flight("example, mass flow")]
    r.out("## Crossing times against Edelbaum", "",
          "Edelbaum's circle-to-circle spiral, Δv = √(μ/r0) − √(μ/r1), t = Δv/a (constant model) or "
          "t = m0·(1 − e^(−Δv/Ve))/ṁ (mass flow), against the reference's crossing of the same equations "
          "and the program's. The analytic time holds for thrust small against gravity over many "
          "revolutions and drifts away as the thrust grows. «summary» is the program's own "
          "`reference_seconds` (simulation/reference.cpp): the same time where it applies, n/a where it "
          "does not.", "")
    rows = []
    for c in cases:
        i = c["inputs"]
        thrust = f"a = {plain(i['acceleration'])} m/s²" if i["model"] == "constant" else f"ṁ = {plain(i['dmdt'])} kg/s, Ve = {plain(i['ve'])} m/s"
        edel, ref = edelbaum(c), c["reference_crossing_s"]
        rows.append(["constant" if i["model"] == "constant" else "mass flow", thrust, plain(i["radius_end"] / 1000), seconds(edel, 1),
                     seconds(c["edelbaum_s"], 1) if c["edelbaum_s"] is not None else "n/a", seconds(ref, 1),
                     g((ref - edel) / edel), g((crossing(c) - edel) / edel), g((c["flight_s"] - edel) / edel)])
    r.table(["model", "thrust", "target, km", "Edelbaum, s", "summary, s", "reference crossing, s", "reference vs Edelbaum",
             "program crossing vs Edelbaum", "program end vs Edelbaum"], rows)
    r.check("the summary's reference time, where it gives one, is Edelbaum's within 1e-12",
            all(abs(c["edelbaum_s"] / edelbaum(c) - 1) < 1e-12 for c in cases if c["edelbaum_s"] is not None))
    given = [abs(c["reference_crossing_s"] / edelbaum(c) - 1) for c in cases if c["edelbaum_s"] is not None]
    withheld = [abs(c["reference_crossing_s"] / edelbaum(c) - 1) for c in cases if c["edelbaum_s"] is None]
    if given:
        r.check("where the summary gives Edelbaum's time, the reference's crossing is within 1e-3 of it", max(given) < 1e-3)
    if given and withheld:
        r.out(f"Where the summary gives the time, it is within {g(max(given))} of the crossing; where it says n/a, "
              f"the gap is {g(min(withheld))} to {g(max(withheld))}.", "")
    for name in ("example, constant", "example, mass flow"):
        c = r.flight(name)
        r.check(f"{name}: the reference's crossing is within 2e-4 of Edelbaum's time",
                abs(c["reference_crossing_s"] / edelbaum(c) - 1) < 2e-4)
    constant = [c for c in r.group("edelbaum") if c["inputs"]["model"] == "constant"]
    if constant:
        gaps = [abs(c["reference_crossing_s"] / edelbaum(c) - 1) for c in constant]
        r.check("constant model: the gap to Edelbaum grows with the thrust", all(a < b for a, b in zip(gaps, gaps[1:])))


def kepler_section(r):
    cases = r.group("kepler")
    c0 = cases[0]
    i = c0["inputs"]
    a = i["radius_bgn"] / (1 - c0["start_e"])
    period = orbit_period(c0)
    span = c0["last_point_s"]
    r.out("## A Kepler coast", "",
          f"No thrust (constant model, acceleration 0), from the perigee {plain(i['radius_bgn'] / 1000)} km of an orbit "
          f"of e = {g(c0['start_e'], 3)} (v0 = {plain(i['v'])} m/s, a = {g(a / 1000, 7)} km, a period of "
          f"{g(period, 5)} s) for {g(span / DAY, 4)} days, {g(span / period, 4)} periods, output every "
          f"{2 ** i['discret']} s. The semi-major axis (the energy), the eccentricity and the angular "
          "momentum must stay; the table gives the largest drift of each over the output points (in "
          "magnitude, a and h relative to their start, e absolute), and the "
          "distance to the reference at the last point, which grows along the track.", "")
    rows = []
    for c in cases:
        d = c["program_drift"]
        rows.append([str(c["inputs"]["accuracy"]), count(c["evaluations"]), g(d["max_a"]), g(d["max_e"]), g(d["max_h"]),
                     g(c["end_position_error_m"]), g(c["reference_drift"]["max_a"])])
    r.table(["accuracy", "evaluations", "largest Δa/a", "largest Δe", "largest Δh/h", "position error at the end, m",
             "reference's largest Δa/a"], rows)
    by = {c["inputs"]["accuracy"]: c for c in cases}
    drifts = [by[k]["program_drift"]["max_a"] for k in sorted(by)]
    r.check("Kepler coast: the drift of a falls at every step of the accuracy", all(x > y for x, y in zip(drifts, drifts[1:])))
    if 8 in by:
        r.check("Kepler coast at accuracy 8: |Δa/a| and |Δe| stay below 1e-5",
                by[8]["program_drift"]["max_a"] < 1e-5 and by[8]["program_drift"]["max_e"] < 1e-5)
    r.check("Kepler coast: the reference's own |Δa/a| stays below 1e-12",
            max(c["reference_drift"]["max_a"] for c in cases) < 1e-12)


def radial_section(r):
    cases = r.section(
        "radial", "Radial thrust",
        "Tetta = 90°: the thrust points radially outward and exerts no torque, so the angular momentum "
        "h = x·vy − y·vx must stay as it starts (up to the 15-digit π, whose cos(Tetta) ≈ 1.6e-15 leaves a "
        "tangential part far below anything measured here). From the example circle, thrusting as the "
        "example flights do (0.001 m/s², or 10 N on a falling mass) for the days in the table; the "
        "drift is in magnitude, relative to the start.")
    rows = []
    for c in cases:
        rows.append([c["name"], str(c["inputs"]["accuracy"]), c["end"], g(c["last_point_s"] / DAY, 4),
                     g(c["program_drift"]["max_h"]), g(c["reference_drift"]["max_h"]), g(c["max_position_error_m"])])
    r.table(["model", "accuracy", "end", "days", "program's largest Δh/h", "reference's largest Δh/h", "max position error, m"], rows)
    for c in cases:
        if c["inputs"]["accuracy"] == 8:
            r.check(f"radial thrust, {c['name']}, accuracy 8: |Δh/h| stays below 1e-7", c["program_drift"]["max_h"] < 1e-7)
    r.check("radial thrust: the reference's own |Δh/h| stays below 1e-12",
            max(c["reference_drift"]["max_h"] for c in cases) < 1e-12)


MU = 3.986e14
EARTH_R = 6378137.0
EARTH_J2 = 1.08263e-3


def physics_words(i):
    """The physics options of a case as a short phrase."""
    words = []
    if "steering" in i:
        words.append(i["steering"] + (f" {plain(i['tetta'])}°" if i["steering"] == "inertial" else ""))
    if i.get("j2"):
        words.append("J2")
    if i.get("circular_start"):
        words.append("circular start")
    if i.get("shadow"):
        words.append(f"shadow, Sun at {plain(i['sun_angle'])}°" + (" turning" if i["sun_turning"] else ""))
    if "target_a" in i:
        words.append(f"target a = {plain(i['target_a'] / 1000)} km ± {plain(i['target_a_tol'] / 1000)}, "
                     f"e = {plain(i['target_e'])} ± {plain(i['target_e_tol'])}")
    return ", ".join(words) or "—"


def start_orbit(c):
    """a, e, the mean motion and p of the point-mass orbit the case starts on."""
    i = c["inputs"]
    r0, v0 = i["radius_bgn"], c.get("start_speed_m_s") or i["v"]
    a = 1 / (2 / r0 - v0 ** 2 / MU)
    h = r0 * v0
    p = h * h / MU
    e = math.sqrt(max(0.0, 1 - p / a))
    return a, e, math.sqrt(MU / a ** 3), p


def rel(x, y):
    return None if x is None or y is None or y == 0 else x / y - 1


def physics_intro(r):
    r.out(
        "## The opt-in physics", "",
        "The options of `veldarin-flight` and `veldarin.fly` that change the equations (`--steering`, `--j2`, "
        "`--circular-start`, `--shadow` with `--sun-angle` and `--sun-turning`, the target orbit `--target-a` "
        "`--target-e` and their tolerances), each checked on a known answer and against the reference, which "
        "has the same terms written from their physics, apart from the program's code:",
        "",
        "- steering: `radial-angle` the thrust at Tetta from the outward radial towards the clockwise tangent "
        "(the flight model's own), `prograde` along the velocity v/|v|, `retrograde` against it, `inertial` "
        "at Tetta from +x counter-clockwise, (cos Tetta, sin Tetta); `qlaw` is not in the reference (it would be "
        "the same formulas again) and is judged by where it ends;",
        "- J2: gravity −μ/r²·(1 + (3/2)·J2·(R/r)²) towards the centre, J2 = 1.08263e-3, R = 6 378 137 m (the "
        "equatorial plane's field of an oblate Earth); `--circular-start` starts on v = √(μ/r·(1 + (3/2)·J2·(R/r)²)) "
        "(of the point-mass field without `--j2`), which the reference works out for itself;",
        "- the shadow: dark where r·ŝ < 0 and |r × ŝ| < R, ŝ the Sun's direction, at `--sun-angle` from +x and "
        "turning 2π per 365.25 days counter-clockwise with `--sun-turning`; in the dark neither thrust nor mass "
        "flow. The reference keeps the thrust on or off over a whole step: when a step ends on the other side, "
        "a bisection on fresh 7(8) steps of the same start (to 1e-18 of the time) finds the entry or exit, the step "
        "is cut there and the thrust switched; a step is never longer than R/(2|v|), so no shadow is stepped over;",
        "- the target orbit: the osculating a and e of the point-mass field, 1/a = 2/r − v²/μ, both within their "
        "tolerance; the zero of the energy v²/2 − μ/r for escape; both located by the same bisection.",
        "",
        "The program's own periapses and its energy's zero are found as its crossings are cross-checked above: its "
        "state at the output point before is carried on by the reference over that one interval.", "")


def j2_section(r):
    cases = r.group("j2")
    if not cases:
        return
    r.out("### J2: the turn of the periapsis", "",
          "A coast with `--j2` from the perigee of an ellipse. J2 keeps the field central, so the orbit stays an "
          "ellipse to first order whose periapsis turns forward at ϖ̇ = (3/2)·n·J2·(R/p)², n and p of the start's "
          "point-mass orbit (the equatorial case of the classical secular rate: ω̇ + Ω̇ at zero inclination). "
          "The rate here is the angle turned between the second and the last periapsis over the time between them.", "")
    rows = []
    for c in cases:
        a, e, n, p = start_orbit(c)
        formula = 1.5 * n * EARTH_J2 * (EARTH_R / p) ** 2
        prog, ref = c["program_precession_rad_s"], c["reference_precession_rad_s"]
        rows.append([f"{g(c['inputs']['radius_bgn'] / 1000, 5)} km, e = {g(e, 2)}", g(c["last_point_s"] / DAY, 4),
                     g(formula * DAY * 180 / math.pi, 6), g(prog * DAY * 180 / math.pi if prog else None, 6),
                     g(rel(prog, formula)), g(rel(ref, formula)), g(rel(prog, ref))])
        r.check(f"J2 coast from {g(c['inputs']['radius_bgn'] / 1000, 5)} km: the program's periapsis turns at the "
                "secular rate within 1 %", prog is not None and abs(rel(prog, formula)) < 0.01)
        r.check(f"J2 coast from {g(c['inputs']['radius_bgn'] / 1000, 5)} km: so does the reference's",
                ref is not None and abs(rel(ref, formula)) < 0.01)
    r.table(["start (perigee)", "days", "(3/2)·n·J2·(R/p)², °/day", "program, °/day", "program − formula, relative",
             "reference − formula", "program − reference"], rows)


def circle_period(c):
    return 2 * math.pi * math.sqrt(c["inputs"]["radius_bgn"] ** 3 / MU)


def shadow_section(r):
    cases = r.group("shadow")
    if not cases:
        return
    r.out("### The shadow of a circular coast", "",
          "A coast on a circle with `--shadow`, the Sun at 0° (the start under it), for whole turns and a quarter, so "
          "that every arc in the shadow is whole. The share of each turn in the shadow is asin(R/r)/π.", "")
    rows = []
    for c in cases:
        period = circle_period(c)
        turns = math.floor(c["until_s"] / period)
        expected = math.asin(EARTH_R / c["inputs"]["radius_bgn"]) / math.pi
        prog = c.get("program_shadow_s")
        share = prog / (turns * period) if prog is not None else None
        ref_share = c["reference_shadow_s"] / (turns * period)
        rows.append([f"{g(c['inputs']['radius_bgn'] / 1000, 5)} km", str(turns), g(expected, 7), g(share, 7),
                     g(rel(share, expected)), g(rel(ref_share, expected))])
        r.check(f"shadow of the circle at {g(c['inputs']['radius_bgn'] / 1000, 5)} km: the program's share of each turn "
                "is asin(R/r)/π within 1e-5", share is not None and abs(rel(share, expected)) < 1e-5)
        r.check(f"shadow of the circle at {g(c['inputs']['radius_bgn'] / 1000, 5)} km: the reference's within 1e-9",
                abs(rel(ref_share, expected)) < 1e-9)
    r.table(["radius", "turns", "asin(R/r)/π", "program's share", "program − asin(R/r)/π, relative", "reference − asin(R/r)/π"],
            rows)


def escape_section(r):
    cases = r.group("escape")
    if not cases:
        return
    r.out("### Escape under prograde thrust", "",
          "`--steering prograde` from the example circle until the orbital energy v²/2 − μ/r is zero. The thrust "
          "along the velocity does work at the rate T/m·|v|; the reference is checked against that in its tests "
          "(the path walked to escape is μ/(2·r0·a) for a constant acceleration a). Δv = ∫T/m dt to escape is "
          "below the circle's speed v0 by a share that falls as the fourth root of the thrust.", "")
    rows = []
    for c in cases:
        i = c["inputs"]
        prog, ref = c["program_escape_s"], c["reference_escape_s"]
        if i["model"] == "constant":
            dv = i["acceleration"] * ref if ref else None
        else:
            dv = i["ve"] * math.log(i["m0"] / (i["m0"] - i["dmdt"] * ref)) if ref else None
        v0 = math.sqrt(MU / i["radius_bgn"])
        rows.append([describe_thrust(i), seconds(prog, 3), seconds(ref, 3), g(prog - ref if prog and ref else None),
                     g(rel(prog, ref)), g(dv, 6), g(dv / v0 if dv else None, 4), g(c["max_position_error_m"])])
        r.check(f"escape, {c['name']}: the program's energy zero within 1e-6 (relative) of the reference's",
                prog is not None and ref is not None and abs(rel(prog, ref)) < 1e-6)
    r.table(["thrust", "program's escape, s", "reference's, s", "Δ, s", "relative", "Δv, m/s", "Δv / v0",
             "max position error, m"], rows)


def describe_thrust(i):
    if i["model"] == "constant":
        return f"a = {plain(i['acceleration'])} m/s²"
    return f"ṁ = {plain(i['dmdt'])} kg/s, Ve = {plain(i['ve'])} m/s, m0 = {plain(i['m0'])} kg"


def spiral_section(r):
    cases = r.group("spiral")
    if not cases:
        return
    r.out("### From low orbit to the geostationary radius", "",
          "The example flights (0.001 m/s², or 10 N on 10 000 kg falling; from 6 578.14 km to the target radius) "
          "with each option and all of them, accuracy 8 and 64 s; the laws that do not spiral out over two days. "
          "«crossing» is the program's `target_s` and the reference's crossing of the target radius; the position "
          "errors are at every output point and at the last; «dark» the share of the flight in the shadow.", "")
    rows = []
    for c in cases:
        i = c["inputs"]
        err = crossing_error(c)
        prog_dark = c.get("program_shadow_s")
        span = c["last_point_s"]
        rows.append([c["name"], c["end"], seconds(crossing(c), 3), seconds(c["reference_crossing_s"], 3), g(err),
                     g(c["max_position_error_m"]), g(c["end_position_error_m"]),
                     g(prog_dark / c["flight_s"], 4) if i.get("shadow") and prog_dark is not None else "—",
                     g(c["reference_shadow_s"] / span, 4) if i.get("shadow") and span else "—"])
        if c["reference_crossing_s"] is not None or c["until_s"] is None:
            r.check(f"spiral, {c['name']}: the program's crossing within 1e-6 (relative) of the reference's",
                    err is not None and abs(err) < 1e-6 * c["reference_crossing_s"])
        r.check(f"spiral, {c['name']}: the program stays within 1e-4 of the radius of the reference at every point",
                c["max_position_error_m"] < 1e-4 * i["radius_end"] if c["until_s"] is None else
                c["max_position_error_m"] < 1e-4 * i["radius_bgn"])
        if i.get("circular_start"):
            r.check(f"spiral, {c['name']}: the program starts on the reference's circular speed within 1e-12",
                    abs(c["start_speed_m_s"] / c["reference_start_speed_m_s"] - 1) < 1e-12)
    r.table(["flight", "end", "program crossing, s", "reference crossing, s", "Δ crossing, s", "max position error, m",
             "at the last point, m", "program dark", "reference dark"], rows)


def qlaw_section(r):
    cases = r.group("qlaw")
    if not cases:
        return
    r.out("### The Q-law", "",
          "`--steering qlaw` toward the target orbit. The reference has no Q-law of its own, so the flight is judged "
          "by its outcome: it ends on the target orbit (end `orbit`), and the osculating a and e of its end state, "
          "worked out here by the reference's formulas, lie within the tolerances.", "")
    rows = []
    for c in cases:
        i = c["inputs"]
        ok = (c["end"] == "orbit" and abs(c["end_a_m"] - i["target_a"]) <= i["target_a_tol"] * (1 + 1e-9)
              and abs(c["end_e"] - i["target_e"]) <= i["target_e_tol"] * (1 + 1e-9))
        rows.append([c["name"], physics_words(i), c["end"], seconds(c["flight_s"], 0), g(c["flight_s"] / DAY, 4),
                     g(c["end_a_m"] / 1000, 7), g(c["end_e"], 3)])
        r.check(f"Q-law, {c['name']}: ends on the target orbit, its a and e within the tolerances", ok)
    r.table(["flight", "options", "end", "flight time, s", "days", "end a, km", "end e"], rows)


def shadow_accuracy_series(r):
    series = {}
    for c in r.group("shadow-accuracy"):
        series.setdefault(c["name"], []).append(c)
    return series


def shadow_accuracy_section(r, out_dir, plot):
    series = shadow_accuracy_series(r)
    if not series:
        return
    r.out("### Shadowed flights and the accuracy slider", "",
          "The example flights with `--shadow` (Sun at 0°) over the days in the table, against the accuracy slider. "
          "The thrust switches off and on at every arc: where the switches are located to a small fraction of "
          "the step and the step restarts there, the error falls with the tolerance as a smooth flight's does "
          "(above: by about 15 to 25 a step).", "")
    for name, cases in series.items():
        by = {c["inputs"]["accuracy"]: c for c in cases}
        rows = []
        for k in sorted(by):
            c = by[k]
            prev = by.get(k - 1)
            factor = prev["max_position_error_m"] / c["max_position_error_m"] if prev and c["max_position_error_m"] else None
            rows.append([str(k), c["end"], count(c["evaluations"]), g(c["last_point_s"] / DAY, 4),
                         str(c["reference_arcs"]), g(c["max_position_error_m"]), g(factor, 3)])
        r.out(f"**{name}**", "")
        r.table(["accuracy", "end", "evaluations", "days", "shadow arcs", "max position error, m", "fall from the step before"],
                rows)
        if 6 in by and 9 in by:
            fall = (by[6]["max_position_error_m"] / by[9]["max_position_error_m"]) ** (1 / 3)
            r.check(f"shadowed flights, {name}: the position error falls by at least 10 a step from accuracy 6 to 9 "
                    f"(by {g(fall, 3)})", fall >= 10)
    if plot:
        shadow_accuracy_plot(r, series, os.path.join(out_dir, "validation-shadow.png"))
        r.out("![Shadowed flights: error against the accuracy slider](validation-shadow.png)", "")


def shadow_accuracy_plot(r, series, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(6, 4.2), dpi=100)
    for name, cases in series.items():
        flown = sorted((c for c in cases if c["end"] != "fault"), key=lambda c: c["inputs"]["accuracy"])
        ax.semilogy([c["inputs"]["accuracy"] for c in flown], [max(c["max_position_error_m"], 1e-6) for c in flown],
                    "-o", label=f"{name}, shadow", markersize=4)
    for (name, discret), cases in accuracy_series(r).items():
        if discret != 6:
            continue
        flown = [c for c in cases if c["end"] != "fault" and c["inputs"]["accuracy"] >= 4]
        ax.semilogy([c["inputs"]["accuracy"] for c in flown], [max(c["max_position_error_m"], 1e-6) for c in flown],
                    ":s", label=f"{name}, no shadow (to the target)", markersize=3, alpha=0.7)
    ax.set_title("largest position error over the flight")
    ax.set_ylabel("m")
    ax.set_xlabel("accuracy slider (tolerance $10^{-accuracy}$)")
    ax.grid(True, which="major", alpha=0.4)
    ax.legend(fontsize=8)
    save_png(fig, path)


def physics_section(r, out_dir, plot):
    groups = ("j2", "shadow", "escape", "spiral", "qlaw", "shadow-accuracy")
    if not any(r.group(name) for name in groups):
        return
    physics_intro(r)
    j2_section(r)
    shadow_section(r)
    escape_section(r)
    spiral_section(r)
    qlaw_section(r)
    shadow_accuracy_section(r, out_dir, plot)


def closed(r, check):
    return [c for c in r.data.get("closed_forms", []) if c["check"] == check]


def threed_intro(r):
    r.out(
        "## Three dimensions and electric propulsion: the reference", "",
        "The reference integrates x, y, z, vx, vy, vz (a planar flight's z stays 0 and changes no other digit: "
        "every table above is as before). What it adds, written from the physics and apart from the program's code:",
        "",
        "- the start: the planar start (radius on +x, the speed perpendicular) tilted by the inclination about the "
        "line of nodes, +x turned by the RAAN about z, the start point the ascending node;",
        "- J2 in three dimensions: a = −μr/r³ + (3/2)·J2·μR²/r⁵·(x(5z²/r² − 1), y(5z²/r² − 1), z(5z²/r² − 3)), "
        "which is −∇U of the standard potential U = −μ/r·(1 − J2(R/r)²·(3z²/r² − 1)/2) with J2 > 0 (an oblate "
        "Earth): the signs are right, and the reference's tests check that U plus the kinetic energy is kept to "
        "1e-14;",
        "- the Sun on the ecliptic, ŝ = (cos λ, sin λ cos ε, sin λ sin ε), and the cylinder r·ŝ < 0, |r × ŝ| < R in "
        "three dimensions; the conical shadow: the share of the Sun's disk (696 000 km at 1 au) seen past the "
        "Earth's (6 378 137 m), from the apparent radii asin(R☉/|d|), asin(R/|r|) and their separation, the "
        "overlap a lens of two circular segments ρ²(θ − sin θ)/2; umbra and penumbra edges end a step where they "
        "come, and no step is longer than the disks need to move from the nearest edge;",
        "- Edelbaum's law: in the local horizontal plane at β(t) = atan2(v0 sin β0, v0 cos β0 − f t) from "
        "the along-track direction h × r̂, out of the plane along −sign(cos u)·h (so that i falls; u from the "
        "osculating node), flown for Δv/f. Where the plane reaches the target's, the node flips and −cos u with "
        "it, back and forth without end; the reference then flies the flips' average, no out-of-plane thrust;",
        "- the power model: P(t) = P0·(1 − decay)^(t/365.25 d) times the light, less the bus, within [P_min, "
        "P_max] (off below, capped above), T = 2ηP/(g0 Isp), ṁ = T/(g0 Isp), g0 = 9.80665 m/s², the mass "
        "integrated; duty cycles ON of every PERIOD from t = 0, the steps landing on the switches.", "")


def threed_section(r, out_dir, plot):
    if not r.data.get("closed_forms"):
        return
    threed_intro(r)
    j2 = closed(r, "j2")
    if j2:
        r.out("### J2 on an inclined orbit: the node and the periapsis", "",
              "A coast from the perigee of 7 000 km, e = 0.1, at the ascending node. The rates are the slopes of a "
              "line through each turn's mean Ω and ω (64 samples a turn, which takes J2's short-period terms "
              "out), against −(3/2)·n·J2·(R/p)²·cos i and (3/4)·n·J2·(R/p)²·(5cos²i − 1) with the mean a and e. "
              "What is left, up to 2e-3 of the rates, is of the next order in J2: a turn's mean a and e are not quite the mean elements of the secular theory (they differ by terms of J2·(R/p)², and the rates go as a^−7/2). At the critical "
              "inclination acos(1/√5) = 63.43° the periapsis stands still: its rate is given against the "
              "equatorial one.", "")
        rows = []
        for c in j2:
            to_day = DAY * 180 / math.pi
            nodal = rel(c["nodal_rad_s"], c["nodal_formula_rad_s"])
            apsidal = (c["apsidal_rad_s"] - c["apsidal_formula_rad_s"]) / c["apsidal_equatorial_rad_s"]
            rows.append([g(c["i_deg"], 6), str(c["turns"]), g(c["nodal_formula_rad_s"] * to_day, 6), g(nodal),
                         g(c["apsidal_formula_rad_s"] * to_day, 6), g(c["apsidal_rad_s"] * to_day, 4), g(apsidal)])
            r.check(f"J2 at i = {g(c['i_deg'], 6)}°: the reference's node turns at the secular rate within 0.5 %",
                    abs(nodal) < 5e-3)
            r.check(f"J2 at i = {g(c['i_deg'], 6)}°: its periapsis within 0.5 % of the equatorial rate",
                    abs(apsidal) < 5e-3)
        r.table(["i, °", "turns", "Ω̇ formula, °/day", "measured − formula, relative", "ω̇ formula, °/day",
                 "ω̇ measured, °/day", "measured − formula, of the equatorial ω̇"], rows)
    geo = closed(r, "geo_shadow")
    if geo:
        r.out("### The geostationary orbit's shadow with the Sun on the ecliptic", "",
              "A coast on the geostationary circle (42 164 km, in the equator) with the obliquity 23.44°, the Sun "
              "fixed at the longitude λ, over three turns: the time in the cylinder's shadow a turn against "
              "2·acos(√(1 − (R/r)²)/cos δ)/n, sin δ = sin λ·sin ε, which is 2·asin(R/r)/n at the equinox and 0 "
              "from δ = asin(R/r) = 8.70° on: the eclipse seasons are |λ| < asin(R/(r sin ε)) = 22.35° around the "
              "equinoxes, 90.7 days a year.", "")
        rows = []
        for c in geo:
            rows.append([g(c["sun_deg"], 3), seconds(c["formula_s"], 3), seconds(c["shadow_per_turn_s"], 3),
                         g(c["shadow_per_turn_s"] - c["formula_s"])])
            ok = abs(c["shadow_per_turn_s"] - c["formula_s"]) <= 1e-6 * max(1.0, c["formula_s"])
            r.check(f"geostationary shadow with the Sun at λ = {g(c['sun_deg'], 3)}°: the reference's time a turn "
                    "is the formula's within 1e-6", ok)
        r.table(["λ, °", "formula, s a turn", "reference, s a turn", "difference, s"], rows)
    for c in closed(r, "edelbaum"):
        r.out("### Edelbaum's law from 7 000 km at 28.5° to the geostationary circle", "",
              "f = 3.5e-4 m/s² (the constant model), from the circle of 7 000 km at 28.5° to 42 166 km at 0°. "
              f"His Δv = √(v0² − 2·v0·v1·cos(π/2·Δi) + v1²) = {g(c['delta_v_m_s'], 6)} m/s, his time Δv/f = "
              f"{g(c['time_s'] / DAY, 5)} d, β0 = {g(c['beta0_deg'], 4)}°. His law flown by the reference "
              f"(tolerance {g(c['tolerance'], 1)}) ends at a = {g(c['end_a_m'] / 1000, 7)} km, e = "
              f"{g(c['end_e'], 3)}, i = {g(c['end_i_deg'], 3)}°; the plane reached the target's "
              + (f"{g((c['time_s'] - c['plane_s']), 4)} s before his time." if c.get("plane_s") else "not before his time."),
              "")
        r.check("Edelbaum 28.5°: Δv 5 783.7 m/s and 191.26 d", abs(c["delta_v_m_s"] - 5783.7) < 0.1
                and abs(c["time_s"] / DAY - 191.26) < 0.005)
        r.check("Edelbaum 28.5°: his law flown ends within 1 km of 42 166 km, e below 2e-3, i below 0.01°",
                abs(c["end_a_m"] - 42166e3) < 1000 and c["end_e"] < 2e-3 and c["end_i_deg"] < 0.01)
    for c in closed(r, "conical_pass"):
        if "umbra_s" not in c:
            r.check("the conical pass has one umbra between two penumbras", False)
            continue
        r.out("### The conical shadow: one geostationary equinox pass", "",
              f"The Sun fixed on +x, a geostationary coast: umbra {seconds(c['umbra_s'], 2)} s "
              f"({g(c['umbra_s'] / 60, 4)} min), penumbra {seconds(c['penumbra_in_s'], 2)} s in and "
              f"{seconds(c['penumbra_out_s'], 2)} s out, against the cylinder's {seconds(c['cylinder_s'], 2)} s. "
              "The reference's tests check these edges against a scan of the orbit with a geometry of their own to "
              "1 ms, and its light factor against a numerical integral of the disks' overlap to 1e-8.", "")
        r.check("conical pass: the umbra shorter than the cylinder's shadow, umbra and penumbra together longer",
                c["umbra_s"] < c["cylinder_s"] < c["umbra_s"] + c["penumbra_in_s"] + c["penumbra_out_s"])
        r.check("conical pass: the penumbra as long going in as coming out (within 1 ms)",
                abs(c["penumbra_in_s"] - c["penumbra_out_s"]) < 1e-3)
        if plot:
            light_plot(c, os.path.join(out_dir, "validation-light.png"))
            r.out("![The light factor across a geostationary equinox eclipse](validation-light.png)", "")
    threed_flights_section(r)
    for c in closed(r, "power"):
        r.out("### The power model", "",
              f"1 200 kg, 5 kW, Isp 1 800 s, η 0.55: T = 2ηP/(g0 Isp) = {g(c['thrust_n'], 6)} N. With no decay, bus, "
              "limits or shadow it is the mass-flow model at ṁ = T/(g0 Isp), Ve = g0 Isp: after "
              f"{c['days']} days of prograde thrust the two are {g(c['position_difference_m'])} m and "
              f"{g(abs(c['mass_difference_kg']))} kg apart. Decay, bus, limits and duty cycles are checked in the "
              "reference's tests against their integrals in closed form.", "")
        r.check("power model: 0.3116 N for the 5 kW example", abs(c["thrust_n"] - 0.3116) < 5e-5)
        r.check("power model: the mass-flow model's flight within 1 mm", c["position_difference_m"] < 1e-3)
    option_section(r)


def threed_flights_section(r):
    cases = r.group("threed")
    if not cases:
        return
    r.out("### The program's 3-D flights beside the reference", "",
          "The program's 3-D model (`--inclination`, `--raan`, `--obliquity`) at accuracy 8 and 64 s against the "
          "reference at every output point, state against state in three dimensions. «i», «Ω» are the "
          "osculating inclination and node of the program's and the reference's state at the program's last point.",
          "")
    rows = []
    for c in cases:
        i = c["inputs"]
        err = crossing_error(c)

        def pair(program, reference, digits=6):
            return g(program, digits) + " / " + g(reference, digits)

        def node(value):  # within (−180°, 180°]: a node just past +x reads as a small angle either way
            return None if value is None else value - 360 * round(value / 360)

        rows.append([c["name"], c["end"], seconds(crossing(c), 4), seconds(c["reference_crossing_s"], 4), g(err),
                     g(c["max_position_error_m"]), pair(c.get("end_i_deg"), c.get("reference_end_i_deg"), 8),
                     pair(node(c.get("end_raan_deg")), node(c.get("reference_end_raan_deg")), 8) if i.get("inclination") else "—",
                     pair(c.get("program_shadow_s"), c.get("reference_shadow_s"), 9) if i.get("shadow") else "—"])
        if c["reference_crossing_s"] is not None:
            r.check(f"3-D, {c['name']}: the program's crossing within 1e-6 (relative) of the reference's",
                    err is not None and abs(err) < 1e-6 * c["reference_crossing_s"])
        scale = i["radius_end"] if c["until_s"] is None and i["radius_end"] < 1e11 else i["radius_bgn"]
        r.check(f"3-D, {c['name']}: the program stays within 1e-4 of the radius of the reference at every point",
                c["max_position_error_m"] < 1e-4 * scale)
        if c.get("end_i_deg") is not None and c.get("reference_end_i_deg") is not None:
            r.check(f"3-D, {c['name']}: the end's inclination within 1e-6° of the reference's",
                    abs(c["end_i_deg"] - c["reference_end_i_deg"]) < 1e-6)
        if i.get("shadow") and c["until_s"] is not None:  # a coast: a spiral's arcs move with its errors
            prog, ref = c.get("program_shadow_s"), c.get("reference_shadow_s")
            r.check(f"3-D, {c['name']}: the time in the shadow within 1e-6 s a turn of the reference's",
                    prog is not None and abs(prog - ref) < 1e-6 * max(1, c["last_point_s"] / 86164))
    r.table(["flight", "end", "program crossing, s", "reference crossing, s", "Δ crossing, s", "max position error, m",
             "end i, ° (program / reference)", "end Ω, °", "shadow, s"], rows)
    planar = next((c for c in cases if c["name"].endswith("planar")), None)
    flat = next((c for c in cases if "RAAN 30°" in c["name"] and "i = 0" in c["name"]), None)
    if planar and flat and crossing(planar) is not None and crossing(flat) is not None:
        gap = crossing(flat) - crossing(planar)
        r.out(f"The 3-D model in the planar plane crosses {g(gap)} s after the planar model "
              f"({g(gap / crossing(planar))} relative); both against the reference as in the table.", "")
        r.check("3-D at i = 0 (RAAN 30°): the crossing within 1e-8 (relative) of the planar flight's",
                abs(gap) < 1e-8 * crossing(planar))


def light_plot(c, path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    curve = c["light_curve"]
    t, light = curve[0::2], curve[1::2]
    half = c["cylinder_s"] / 2
    fig, (whole, entry) = plt.subplots(1, 2, figsize=(8, 3.2), dpi=100)
    for ax, scale, span in ((whole, 60, None), (entry, 1, (-half - 200, -half + 150))):
        ax.plot([x / scale for x in t], light, "-", label="conical: the Sun's disk seen")
        ax.plot([t[0] / scale, -half / scale, -half / scale, half / scale, half / scale, t[-1] / scale],
                [1, 1, 0, 0, 1, 1], ":", label="cylinder")
        ax.grid(True, alpha=0.4)
        ax.set_ylabel("light")
        if span:
            ax.set_xlim(*span)
    whole.set_title("a geostationary equinox eclipse")
    whole.set_xlabel("minutes from the middle of the shadow")
    entry.set_title("its entry: the penumbra")
    entry.set_xlabel("seconds from the middle of the shadow")
    whole.legend(fontsize=8)
    save_png(fig, path)


def option_section(r):
    cases = r.data.get("option_cases", [])
    if not cases:
        return
    r.out("### The program's 3-D and electric-propulsion flights beside the reference", "",
          "Set by the options' names (`--inclination`, `--raan`, `--obliquity`, `--steering edelbaum`, "
          "`--target-i`, `--model power`, `--shadow-model`, `--duty`, ...). A case whose option the program "
          "does not have yet says so and flies nothing. The program's state has no z here yet, so its flights are "
          "compared by their times and by the end columns its CSV has.", "")
    rows = []
    for c in cases:
        if "skipped" in c:
            rows.append([c["name"], "not flown: " + c["skipped"]] + ["—"] * 6)
            continue
        prog = c.get("program_target_s") or c.get("program_flight_s")
        ref = c.get("edelbaum_s") or c.get("reference_target_s") or c.get("reference_end_s")

        def pair(key, digits=5):
            return g(c.get("program_" + key), digits) + " / " + g(c.get("reference_" + key), digits)

        rows.append([c["name"], c["program_end"], seconds(prog, 3), seconds(ref, 3),
                     g(prog - ref if prog is not None and ref is not None else None), pair("end_i_deg"),
                     pair("shadow_s", 7), pair("thrust_s", 7)])
        if "edelbaum_s" in c and c.get("program_end_dv_m_s") is not None:
            excess = c["program_end_dv_m_s"] / c["edelbaum_delta_v_m_s"] - 1
            r.check(f"{c['name']}: the program's Δv is not below Edelbaum's (the excess {g(excess)})", excess > -1e-3)
    r.table(["flight", "program end", "program, s", "reference (Edelbaum's time for the Q-law), s", "difference, s",
             "end i, ° (program / reference)", "shadow, s", "thrusting, s"], rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("json", help="what veldarin-validate printed")
    parser.add_argument("--out", required=True, help="folder for validation.md and its plots")
    parser.add_argument("--no-plot", action="store_true", help="leave out the plot")
    args = parser.parse_args()
    try:
        with open(args.json, encoding="utf-8") as f:
            data = json.load(f)
    except (OSError, ValueError) as e:
        print(f"report.py: cannot read {args.json}: {e}", file=sys.stderr)
        return 2

    try:
        os.makedirs(args.out, exist_ok=True)
        return write_report(data, args.out, not args.no_plot)
    except ImportError as e:
        print(f"report.py: {e.name} is missing (Debian's python3-matplotlib; scripts/deps.sh installs it)", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"report.py: cannot write into {args.out}: {e}", file=sys.stderr)
        return 2


# Made by another script (bench/work_precision.py, which times the integrators and draws
# work-precision.png): this page carries its section as the benchmark last printed it.
STUDY_INTEGRATOR_SECTION = [
    "## The study integrator against the window's",
    '',
    '`--integrator dop853` (DOP853, an 8th-order Dormand–Prince pair with a 7th-order interpolant)',
    'flies the same equations with the directions from x/r and y/r; its crossing error is against the',
    "reference from x/r (the window's Merson against the reference with its 15-digit π: the two",
    'references are 4.20e-5 s apart for the constant example, 2.55e-5 s for the mass-flow one). Made by',
    '`/usr/bin/python3 bench/work_precision.py build`, which runs `build/bench/work-precision` and draws',
    'the plot; its table is in [bench/README.md](../bench/README.md).',
    '',
    '![Crossing error against time and evaluations](work-precision.png)',
    '',
    '- The error falls with the tolerance over more than six decades, 9.6 s at rtol 1e-7 to 1.6e-6 s',
    '  at 1e-13 (constant example; 5.7 s to 7.9e-7 s for the mass-flow one), about 15 times a decade,',
    "  to a floor of 2e-7 … 8e-7 s below rtol 1e-13: float64's rounding over 20 000–40 000 steps (the",
    "  reference's own error at 1e-16 is 7e-9 s).",
    "- At the accuracy slider's position N it takes rtol 10^−(N+2), at most 1e-6: from 6 to 10 its crossing error is",
    "  below the Merson's at the same position (1.3e-5 s against 2.4e-5 s at 10) for 1/12 of the",
    '  evaluations and about 1/20 of the time.',
    '- The shaded band is 1e-6 s to 1e-2 s. On the equations alone (no output points, the crossing found',
    '  on the interpolant) DOP853 reaches each error there with about 0.55 of the evaluations and less',
    "  than half the time of Boost.Odeint's Runge–Kutta–Fehlberg 7(8) with its own steps; flying the",
    '  whole flight, where the peer (no dense output) must land on every 64 s output point, DOP853 is',
    '  ahead of it at every error in the band.',
]


def study_integrator_section(r):
    r.out(*STUDY_INTEGRATOR_SECTION, "")


def write_report(data, out_dir, plot):
    r = Report(data)
    intro(r, data["short"])
    r.out(*findings(r))
    flights_section(r)
    accuracy_section(r, out_dir, plot)
    discret_section(r)
    edelbaum_section(r)
    kepler_section(r)
    radial_section(r)
    physics_section(r, out_dir, plot)
    threed_section(r, out_dir, plot)

    failed = [text for text, held in r.checks if not held]
    r.out("## The bounds", "",
          "The shape of the answers, not their digits: checked whenever this page is made, and by the test "
          "suite on the short form (`validation_short`, `make_report.sh --short`), which has fewer and "
          "shorter flights and so fewer of these bounds." + (" Here all hold." if not failed else f" Here {len(failed)} do not hold."), "")
    for text, held in r.checks:
        r.out(f"- {'holds' if held else '**does not hold**'}: {text}")
    r.out("")
    study_integrator_section(r)
    write_whole(os.path.join(out_dir, "validation.md"), "\n".join(r.lines))
    for text in failed:
        print(f"report.py: does not hold: {text}", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
