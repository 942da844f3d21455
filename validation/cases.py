# SPDX-License-Identifier: GPL-3.0-or-later
"""Flies the published low-thrust cases with veldarin-flight and writes docs/cases.md.

Every figure of the page comes from a flight made by this script or from the table of published
figures below; the rule each comparison is judged by is written on the page before the comparison.
Exit status 1 when a comparison fails (the page is written all the same, saying which), 2 on bad
usage or when the program cannot be run. A case whose options this build does not have yet is
written as «not flown» with what it needs, and fails nothing.
"""
import argparse
import concurrent.futures
import math
import os
import subprocess
import sys
import tempfile
import time

DAY = 86400.0
G0 = 9.80665  # m/s², the standard gravity of Isp
MU = 3.986e14  # m³/s², the program's μ: the start states below are formed with it
SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def thruster(thrust_n, isp_s, m0_kg):
    """A thruster of thrust, Isp and start mass as the mass-flow model's options."""
    return {"model": "variable", "dmdt": thrust_n / (G0 * isp_s), "ve": G0 * isp_s, "m0": m0_kg}


def periapsis(a_m, e):
    """The start at the periapsis of the orbit (a, e), where the program's start is perpendicular."""
    rp = a_m * (1 - e)
    return {"radius-bgn": rp, "v": math.sqrt(MU * (1 + e) / rp)}


def edelbaum_dv(a0_m, a1_m, di_deg=0.0):
    """Edelbaum's Δv between circles of radius a0 and a1 with a plane change of di, m/s."""
    v0, v1 = math.sqrt(MU / a0_m), math.sqrt(MU / a1_m)
    return math.sqrt(v0 * v0 - 2 * v0 * v1 * math.cos(math.pi / 2 * math.radians(di_deg)) + v1 * v1)


# The rules, stated on the page before any figure is compared. check(program, published) -> held.
RULES = {
    "exact": {
        "text": "**exact law, 1 %**: the program flies the published law itself (Edelbaum's), so its "
                "figure must be within 1 % of the published one, either way.",
        "check": lambda p, q: abs(p - q) <= 0.01 * abs(q),
    },
    "duration": {
        "text": "**within the published duration**: the published time is how long the other tool flew "
                "with its target held at the end (or a limit the transfer had to keep), not a transfer "
                "time of its own; the program's transfer must end on its target orbit in at most that "
                "time.",
        "check": lambda p, q: p <= q,
    },
    "other law": {
        "text": "**another law, at most 5 % more**: the published figure comes from another feedback "
                "law (Ruggiero's), which the Q-law should equal or beat on these transfers (nyx, which "
                "flies both, notes that Ruggiero's law «takes quite some longer to converge than the "
                "QLaw»). The program may spend less, and at most 5 % more: an allowance of ours for the "
                "two flights' different start phases and end tolerances (the program's own figures move "
                "by under 1 % from its default tolerances to nyx's), well below what a wrong steering "
                "sign or a wrong thrust costs (tens of %).",
        "check": lambda p, q: p <= 1.05 * q,
    },
    "closed form": {
        "text": "**Edelbaum's closed form, 1 %**: where his solution cannot be flown, the figure judged is the "
                "program's own closed form of his transfer, the time Δv/a of the summary's `reference_seconds` "
                "and the Δv a·t of that time, within 1 % of the published one, either way; the orbit the "
                "flight arrives on is then not judged, and the page says why.",
        "check": lambda p, q: abs(p - q) <= 0.01 * abs(q),
    },
    "arrives, a": {
        "text": "**arrives, a**: Edelbaum's law ends on its own velocity change, not on the orbit, so the "
                "orbit it arrives on is a check of the flight: its a within 0.5 % of the target's (the "
                "law's own averaging leaves a few tens of km).",
        "check": lambda p, q: abs(p - q) <= 0.005 * q,
    },
    "arrives, i": {
        "text": "**arrives, i**: the same for the inclination, within 0.1° of the target's.",
        "check": lambda p, q: abs(p - q) <= 0.1,
    },
    "optimum": {
        "text": "**the optimum as a bound**: Edelbaum's Δv between the circles of the start's and the "
                "target's semi-major axes is the least a low thrust can spend between them; the "
                "program's Δv may lie at most 1 % under it (the start and the end are not circles but "
                "e = 0.01 and within its tolerance) and at most 5 % over it (a feedback law that "
                "steers close to the optimal direction all the way).",
        "check": lambda p, q: 0.99 * q <= p <= 1.05 * q,
    },
}

# The sources, listed on the page once and cited by their key.
SOURCES = {
    "poliastro": "poliastro, tests/tests_twobody/test_thrust.py, test_leo_geo_time_and_delta_v: Edelbaum's "
                 "law, the rows with relative tolerances 1e-5, 1e-3 and 1e-2",
    "nyx": "nyx (nyx-space/nyx), tests/propulsion/closedloop_multi_oe_ruggiero.rs, whose cases A, B and C "
           "cite AIAA 2004-5089 for their orbits and thrusters: Ruggiero's law, not the Q-law, with RK4 at "
           "10 s steps, flown for the time given and asserting the target held at its end and the "
           "propellant within 1 kg",
    "Petropoulos": "A. E. Petropoulos, «Low-Thrust Orbit Transfers Using Candidate Lyapunov Functions with a "
                   "Mechanism for Coasting», AIAA 2004-5089 (2004), and «Refinements to the Q-law for "
                   "Low-Thrust Orbit Transfers», Advances in the Astronautical Sciences 120(I), 963–982 (2005). "
                   "Their own figures were not found: the papers are not openly available, and none of the "
                   "material searched for this page (documentation, code, issue threads and web pages "
                   "stored for search) quotes their result tables, so none is given",
    "IEPC-2011-102": "A. Ruggiero, P. Pergola, S. Marcuccio, M. Andrenucci, «Low-Thrust Maneuvers for the "
                     "Efficient Correction of Orbital Elements», IEPC-2011-102, 32nd International Electric "
                     "Propulsion Conference, Wiesbaden (2011); its 105 d as issue 32 quotes it and nyx flies "
                     "it (ruggiero_iepc_2011_102), its 49 kg as nyx's test quotes it («Paper claims this can "
                     "be done with only 49kg of prop»); the paper itself was not found",
    "SFF": "Steffen, Falck and Faller's tuning of the Q-law for LEO → GEO (design of experiments, a genetic "
           "algorithm, IPOPT), as issue 32 quotes it: 1.445 N, Isp 1 850 s, 1 000 kg, within 54 d, weights "
           "0.0120, 0.5846, 0.1189, 0.9475, 0.3578 and η 0.247; the paper itself was not found",
    "target": "the case's own target orbit",
    "Edelbaum": "J. N. Edelbaum, «Propulsion Requirements for Controllable Satellites», ARS Journal 31, 1079 "
                "(1961): the Δv between circles, computed here from his formula with the program's μ",
}

# A published figure: (quantity, value, whose and where, rule); value None where it was not found.
# The quantities are the keys of measured().
EDELBAUM_START = {"model": "constant", "acceleration": 3.5e-4, "radius-bgn": 7000e3, "circular-start": None,
                  "steering": "edelbaum", "target-a": 42166e3, "target-i": 0}


def edelbaum_case(inclination, days, dv_km_s, cannot=None, options=None, escapes=None):
    """escapes: why the flight cannot follow his solution; the row is then judged by the closed form."""
    by = "closed form" if escapes else "exact"
    return {
        "name": f"Edelbaum, 7 000 → 42 166 km, {inclination:g}°",
        "short": False,
        "what": f"Edelbaum's law between circles of 7 000 and 42 166 km with a plane change of {inclination:g}°, "
                "at a constant acceleration of 3.5e-7 km/s².",
        "models": "The whole case: Edelbaum's yaw law in 3-D from the circular start, flown for its own time.",
        "cannot": cannot or "Nothing of the case is left out; the Earth is a point mass (no J2), as in the "
                            "published figures.",
        "options": dict(EDELBAUM_START, inclination=inclination, **(options or {})),
        "needs": ["--steering edelbaum", "--target-i"],
        "escapes": escapes,
        "published": [
            ("time_d", days, "poliastro", by),
            ("dv_km_s", dv_km_s, "poliastro", by),
            ("end_a_km", 42166.0, "target", None if escapes else "arrives, a"),
            ("end_i_deg", 0.0, "target", None if escapes else "arrives, i"),
        ],
    }


CASES = [
    edelbaum_case(28.5, 191.26295, 5.78378),
    edelbaum_case(90.0, 335.0, 10.13),
    edelbaum_case(114.591, 351.0, 10.61,
                  cannot="The row is the limit of Edelbaum's theory: 114.591° is 2 rad, where cos(π/2 Δi) = −1, "
                         "the yaw is zero and the averaged speed falls through zero, the orbit through infinity. "
                         "poliastro checks this row in the formula only (its numerical test flies 28.5° and "
                         "90°). Flown, the spiral escapes long before its Δv is spent and then crawls on a "
                         "hyperbola, so the flight is stopped after 10 million evaluations (a few seconds).",
                  options={"max-evaluations": 10_000_000},
                  escapes="Edelbaum's solution passes through an infinite radius, where no flight goes: this "
                          "one escapes and is stopped on a hyperbola. So the row is judged by the program's "
                          "closed form of the transfer, and the orbit the flight arrives on by nothing"),
    {
        "name": "Petropoulos A, 7 000 → 42 000 km",
        "short": True,
        "what": "Orbit raising from a = 7 000 km, e = 0.01, i = 0.05° to a = 42 000 km, e = 0.01 "
                "(i free); 1 N, Isp 3 100 s, 300 kg.",
        "models": "The whole transfer in a and e: the planar Q-law from the periapsis of the start orbit to "
                  "a within 1 km and e within 5e-5 of the target (the tolerances nyx flies).",
        "cannot": "The start's 0.05° of inclination (the target leaves it free) and the start's phase (nyx "
                  "starts 1° past periapsis).",
        "options": dict(thruster(1.0, 3100, 300), **periapsis(7000e3, 0.01), steering="qlaw",
                        **{"target-a": 42000e3, "target-e": 0.01, "target-a-tol": 1000, "target-e-tol": 5e-5}),
        "needs": [],
        "published": [
            ("time_d", None, "Petropoulos", None),
            ("time_d", 39.91, "nyx", "duration"),
            ("propellant_kg", 93.449, "nyx", "other law"),
            ("dv_m_s", edelbaum_dv(7000e3, 42000e3), "Edelbaum", "optimum"),
        ],
    },
    {
        "name": "Petropoulos B, GTO → GEO, in the plane",
        "short": False,
        "what": "From the geostationary transfer orbit a = 24 505.9 km, e = 0.725, i = 7.05° to a = 42 165 km, "
                "e = 0.001, i = 0.05°; 0.35 N, Isp 2 000 s, 2 000 kg.",
        "models": "Only the change of a and e, with the planar Q-law from the periapsis to a within 20 km and "
                  "e within 5e-5 (nyx's tolerances).",
        "cannot": "The plane change of 7° (flown in the next case where this build has the 3-D Q-law): this "
                  "flight leaves it out, so it has less to do than the published one.",
        "options": dict(thruster(0.35, 2000, 2000), **periapsis(24505.9e3, 0.725), steering="qlaw",
                        **{"target-a": 42165e3, "target-e": 0.001, "target-a-tol": 20000, "target-e-tol": 5e-5}),
        "needs": [],
        "published": [
            ("time_d", None, "Petropoulos", None),
            ("time_d", 160.0, "nyx", "duration"),
            ("propellant_kg", 223.515, "nyx", "other law"),
        ],
    },
    {
        "name": "Petropoulos B, GTO → GEO, with the plane change",
        "short": False,
        "what": "Case B as above, with the inclination from 7.05° to 0.05° (within 0.005°, nyx's tolerance).",
        "models": "a, e and i with the Q-law in 3-D, unit weights.",
        "cannot": "The argument of periapsis and the node are left free, as in the published case.",
        "options": dict(thruster(0.35, 2000, 2000), **periapsis(24505.9e3, 0.725), inclination=7.05, steering="qlaw",
                        **{"target-a": 42165e3, "target-e": 0.001, "target-a-tol": 20000, "target-e-tol": 5e-5,
                           "target-i": 0.05, "target-i-tol": 0.005}),
        "needs": ["--target-i"],
        "published": [
            ("time_d", 160.0, "nyx", "duration"),
            ("propellant_kg", 223.515, "nyx", "other law"),
        ],
    },
    {
        "name": "Petropoulos C, e 0.2 → 0.7",
        "short": True,
        "what": "From a = 9 222.7 km, e = 0.2, i = 0.573° to a = 30 000 km, e = 0.7 (i free); 9.3 N, "
                "Isp 3 100 s, 300 kg: a high thrust, the transfer takes about two days.",
        "models": "The whole transfer in a and e: the planar Q-law from the periapsis to a within 1 km and e "
                  "within 5e-5 (nyx's tolerances).",
        "cannot": "The start's 0.573° of inclination (free at the end) and the orientation of the final "
                  "ellipse, which the case leaves free.",
        "options": dict(thruster(9.3, 3100, 300), **periapsis(9222.7e3, 0.2), steering="qlaw",
                        **{"target-a": 30000e3, "target-e": 0.7, "target-a-tol": 1000, "target-e-tol": 5e-5}),
        "needs": [],
        "published": [
            ("time_d", None, "Petropoulos", None),
            ("time_d", 3.0, "nyx", "duration"),
            ("propellant_kg", 41.742, "nyx", "other law"),
        ],
    },
    {
        "name": "Ruggiero et al., GTO → GEO, in the plane",
        "short": False,
        "what": "From a = 24 396 km, e = 0.7283, i = 7° to the geostationary orbit; 89 mN, Isp 1 650 s, "
                "367 kg.",
        "models": "Only a and e (to a = 42 164 km within 20 km, e = 0.011 within 5e-5, the target nyx flies for "
                  "this paper), with the planar Q-law from the periapsis.",
        "cannot": "The plane change of 7° (next case, with the 3-D Q-law); the paper's own law with its "
                  "efficiency thresholds is not the program's.",
        "options": dict(thruster(0.089, 1650, 367), **periapsis(24396e3, 0.7283), steering="qlaw",
                        **{"target-a": 42164e3, "target-e": 0.011, "target-a-tol": 20000, "target-e-tol": 5e-5}),
        "needs": [],
        "published": [
            ("time_d", 105.0, "IEPC-2011-102", "other law"),
            ("propellant_kg", 49.0, "IEPC-2011-102", "other law"),
        ],
    },
    {
        "name": "Ruggiero et al., GTO → GEO, with the plane change",
        "short": False,
        "what": "As above, with the inclination from 7° to 0.001° (within 0.005°, the target nyx flies).",
        "models": "a, e and i with the Q-law in 3-D, unit weights.",
        "cannot": "The paper's own law and its efficiency thresholds; the node and the argument of periapsis "
                  "(free).",
        "options": dict(thruster(0.089, 1650, 367), **periapsis(24396e3, 0.7283), inclination=7, steering="qlaw",
                        **{"target-a": 42164e3, "target-e": 0.011, "target-a-tol": 20000, "target-e-tol": 5e-5,
                           "target-i": 0.001, "target-i-tol": 0.005}),
        "needs": ["--target-i"],
        "published": [
            ("time_d", 105.0, "IEPC-2011-102", "other law"),
            ("propellant_kg", 49.0, "IEPC-2011-102", "other law"),
        ],
    },
    {
        "name": "Steffen, Falck and Faller, LEO → GEO, tuned Q-law",
        "short": False,
        "what": "A LEO → GEO transfer with 1.445 N, Isp 1 850 s, 1 000 kg, whose Q-law weights and "
                "effectivity were tuned to 0.0120, 0.5846, 0.1189, 0.9475, 0.3578 and η = 0.247 for a flight "
                "within 54 d.",
        "models": "The weights of a, e and i (0.0120, 0.5846, 0.1189, taken as the first three in the order "
                  "a, e, i, ω, Ω of Petropoulos' Q) and η = 0.247 as --qlaw-effectivity (the program's "
                  "effectivity is relative: the thrust's rate against its best over the orbit). The start "
                  "orbit is assumed: the circle of 7 000 km at 28.5° of Edelbaum's rows, to the "
                  "geostationary circle.",
        "cannot": "The weights 0.9475 and 0.3578 (ω and Ω: the program targets neither); the paper's start "
                  "orbit and its table were not found (issue 32 gives the figures above), so this row "
                  "checks the published bound on an assumed start. Nor do the weights carry over without the "
                  "paper's own scaling of each term of Q: with a's at 0.0120, a fiftieth of e's, the program's law "
                  "works on e and i first and raises a late, and so does every order of the five weights that "
                  "gives a the 0.0120, while every order that gives a another of them arrives within the "
                  "bound; the program's own weights and effectivity tuned for this transfer are in the "
                  "README (Tuning).",
        "options": dict(thruster(1.445, 1850, 1000), **{"radius-bgn": 7000e3, "circular-start": None},
                        inclination=28.5, steering="qlaw",
                        **{"target-a": 42164e3, "target-e": 0, "target-i": 0, "qlaw-weight-a": 0.0120,
                           "qlaw-weight-e": 0.5846, "qlaw-weight-i": 0.1189, "qlaw-effectivity": 0.247}),
        "needs": ["--qlaw-weight-a/e/i", "--target-i"],
        "published": [
            ("time_d", 54.0, "SFF", "duration"),
        ],
    },
]

DIGITS = {"time_d": 3, "dv_km_s": 5, "dv_m_s": 1, "propellant_kg": 2, "end_a_km": 1, "end_i_deg": 4}
# The verdict of an arrival a flight cannot make (it escapes), judged by nothing.
NOT_FOLLOWED = "not followed"
# The exit statuses of a flight that did not get where it was sent.
FAILED_ENDS = (1, 3, 4, 5, 6, 7)
QUANTITIES = {
    "time_d": ("flight time", "d"),
    "dv_km_s": ("Δv", "km/s"),
    "dv_m_s": ("Δv", "m/s"),
    "propellant_kg": ("propellant", "kg"),
    "end_a_km": ("a at the end", "km"),
    "end_i_deg": ("i at the end", "°"),
}


def measured(summary, options):
    """The program's figures from its summary line."""
    if "reference_seconds" in summary and summary["reference_seconds"] != "n/a":
        # Edelbaum's closed form as the program computes it: t = Δv/a, so Δv = a·t.
        closed = float(summary["reference_seconds"])
        closed_dv = closed * options["acceleration"] if options.get("model") == "constant" else float("nan")
    else:
        closed, closed_dv = float("nan"), float("nan")
    return {
        "closed form": {"time_d": closed / DAY, "dv_km_s": closed_dv / 1000},
        "time_d": float(summary["seconds"]) / DAY,
        "dv_km_s": float(summary["dv_m_s"]) / 1000,
        "dv_m_s": float(summary["dv_m_s"]),
        "propellant_kg": float(summary["propellant_kg"]),
        "end_a_km": float(summary["a_m"]) / 1000,
        "end_i_deg": float(summary.get("i_deg", 0)),
    }


def number(value):
    """An option's value as the program reads it: the shortest text that reads back the same float."""
    if isinstance(value, str):
        return value
    if float(value).is_integer() and abs(value) < 1e15:
        return str(int(value))
    return repr(float(value))


def arguments(options):
    args = []
    for name, value in options.items():
        args.append("--" + name)
        if value is not None:
            args.append(number(value))
    return args


def fly(program, case):
    """Flies a case: its summary, end word and status, or why it was not flown."""
    args = arguments(case["options"])
    started = time.monotonic()
    run = subprocess.run([program] + args, capture_output=True, text=True)
    elapsed = time.monotonic() - started
    result = {"args": args, "status": run.returncode, "elapsed": elapsed}
    if run.returncode == 2:
        message = run.stderr.strip().splitlines()[0] if run.stderr.strip() else "bad usage"
        result["refused"] = message
        return result
    line = run.stdout.strip().splitlines()[-1] if run.stdout.strip() else ""
    summary = dict(field.split("=", 1) for field in line.split() if "=" in field)
    if "end" not in summary:
        result["refused"] = f"no summary line (exit status {run.returncode}): {run.stderr.strip()[:200]}"
        return result
    result["summary"] = summary
    return result


def spaced(text):
    """Thousands set apart by spaces, as the other pages set them."""
    return text.replace(",", " ")


def fmt(quantity, value):
    if value is None:
        return "—"
    return spaced(f"{value:,.{DIGITS[quantity]}f}")


def difference(quantity, program, published):
    d = program - published
    return spaced(f"{d:+,.{DIGITS[quantity]}f}") + (f" ({d / published:+.1%})" if published else "")


def write_whole(path, text):
    """Writes path through a temporary beside it: whole or not at all."""
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".cases-")
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


class Page:
    def __init__(self):
        self.lines = []
        self.stated = set()  # the rules written so far
        self.verdicts = []  # (case, quantity, published, rule, held or None)

    def out(self, *lines):
        self.lines.extend(lines)

    def compare(self, case, quantity, published, program, rule, reached):
        """One comparison row; its rule must already be on the page."""
        if rule not in self.stated:
            raise AssertionError(f"rule «{rule}» compared before it is stated")
        held = RULES[rule]["check"](program, published) and reached
        self.verdicts.append((case["name"], quantity, published, rule, held))
        return held


def write_page(program, version, flown, short):
    page = Page()
    page.out(
        "# The published cases, flown",
        "",
        "Made by `/usr/bin/python3 validation/cases.py`" + (" in its short form (`--short`), as the test suite "
                                                            "runs it," if short else ",")
        + " which flies every case below with `veldarin-flight` and writes this page from the "
        "flights' summaries and the published figures in its table. Nothing here is typed in by hand. "
        f"Program: `{version}`.",
        "",
        "Each case gives the published figures with their source, the program's figure, the difference "
        "(program − published) and the verdict by the rule named beside it. The thrust cases fly the "
        "mass-flow model with ṁ = T/(g0 Isp) and Ve = g0 Isp (g0 = 9.80665 m/s²); a case starts at the "
        "periapsis of its start orbit, r = a(1 − e), v = √(μ(1 + e)/r) with the program's μ = 3.986e14 m³/s², "
        "and ends where the osculating orbit is within the tolerances of its target (`end=orbit`, status 8). "
        "The Earth is a point mass, without J2 or the shadow, as in the published figures. The sliders are "
        "the window's (accuracy 8, output every 64 s), the integrator its Merson. The flight time is the "
        "summary's `seconds`, the Δv its `dv_m_s`, the propellant its `propellant_kg`.",
        "",
        "## The rules",
        "",
        "Stated here, before any figure is compared:",
        "",
    )
    for name, rule in RULES.items():
        page.out(f"- «{name}» — {rule['text']}")
        page.stated.add(name)
    page.out(
        "",
        "A published figure from a law the program does not fly is never judged within a tight band: only "
        "the program's own law (Edelbaum's) is held to 1 %. A case that needs an option this build does not "
        "have is written as «not flown» with what it needs and fails nothing; a case flown that does not "
        "reach its target fails every row, except where the page says the flight cannot follow the "
        "published solution: those rows are judged by the closed form, the arrival «not followed».",
        "",
        "## The sources",
        "",
    )
    for key, text in SOURCES.items():
        page.out(f"- [{key}] {text}.")
    page.out("")

    for case in (c for c in CASES if not short or c["short"]):
        page.out(f"## {case['name']}", "", case["what"], "",
                 f"**What the program models:** {case['models']}", "",
                 f"**What it cannot:** {case['cannot']}", "")
        result = flown.get(case["name"])
        if result is None or "refused" in result:
            needs = ", ".join(f"`{n}`" for n in case["needs"]) or "nothing new"
            why = result["refused"] if result else "not flown"
            page.out(f"**Not flown: needs {needs}** (this build says: «{why}»).", "",
                     "| quantity | published | source | rule |", "|---|---:|---|---|")
            for quantity, value, source, rule in case["published"]:
                page.verdicts.append((case["name"], quantity, value, rule, None))
                label, unit = QUANTITIES[quantity]
                page.out(f"| {label}, {unit} | {fmt(quantity, value)} | [{source}] | {rule or '—'} |")
            page.out("")
            continue
        summary = result["summary"]
        reached = result["status"] not in FAILED_ENDS and (
            summary["end"] == "orbit" or case["options"].get("steering") != "qlaw")
        a_km = spaced(f"{float(summary['a_m']) / 1000:,.1f}")
        end = (f"Ends `end={summary['end']}` (exit status {result['status']}) after "
               f"{fmt('time_d', float(summary['seconds']) / DAY)} d, thrusting "
               f"{fmt('time_d', float(summary.get('thrust_s', summary['seconds'])) / DAY)} d, on "
               f"a = {a_km} km, "
               f"e = {float(summary['e']):.5f}")
        if "i_deg" in summary:
            end += f", i = {float(summary['i_deg']):.4f}°"
        page.out("```sh", "build/cli/veldarin-flight " + " ".join(result["args"]), "```", "", end + ".", "")
        if case.get("escapes"):
            page.out(f"**The flight cannot follow it:** {case['escapes']}.", "")
        page.out("| quantity | published | source | program | difference | rule | verdict |",
                 "|---|---:|---|---:|---:|---|---|")
        figures = measured(summary, case["options"])
        for quantity, value, source, rule in case["published"]:
            label, unit = QUANTITIES[quantity]
            program_value = figures[rule][quantity] if rule in figures else figures[quantity]
            if value is None:
                page.out(f"| {label}, {unit} | not found | [{source}] | {fmt(quantity, program_value)} | — | — | — |")
                continue
            if rule is None:
                page.verdicts.append((case["name"], quantity, value, "—", NOT_FOLLOWED))
                page.out(f"| {label}, {unit} | {fmt(quantity, value)} | [{source}] | {fmt(quantity, program_value)} | "
                         f"— | — | {NOT_FOLLOWED} (end={summary['end']}) |")
                continue
            held = page.compare(case, quantity, value, program_value, rule, reached or rule == "closed form")
            verdict = "pass" if held else "**fail**" + ("" if reached else f" (end={summary['end']})")
            page.out(f"| {label}, {unit} | {fmt(quantity, value)} | [{source}] | {fmt(quantity, program_value)} | "
                     f"{difference(quantity, program_value, value)} | {rule} | {verdict} |")
        page.out("")

    page.out("## In short", "", "| case | quantity | published | rule | verdict |", "|---|---|---:|---|---|")
    for name, quantity, value, rule, held in page.verdicts:
        if value is None:
            continue
        label, unit = QUANTITIES[quantity]
        verdict = ("not flown" if held is None else held if held == NOT_FOLLOWED
                   else ("pass" if held else "**fail**"))
        page.out(f"| {name} | {label}, {unit} | {fmt(quantity, value)} | {rule} | {verdict} |")
    page.out("")
    return page


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--flight", default=os.path.join(SOURCE_ROOT, "build", "cli", "veldarin-flight"),
                        help="the veldarin-flight to fly (default: build/cli/veldarin-flight)")
    parser.add_argument("--out", default=os.path.join(SOURCE_ROOT, "docs"), help="folder for cases.md")
    parser.add_argument("--short", action="store_true", help="the test suite's subset: the fast cases only")
    parser.add_argument("--jobs", type=int, default=4, help="flights at once (4)")
    args = parser.parse_args()
    if args.jobs < 1:
        parser.error("--jobs needs a number from 1")
    if not os.access(args.flight, os.X_OK):
        print(f"cases.py: no program at {args.flight} (build it: cmake --build --preset default "
              "--target veldarin-flight)", file=sys.stderr)
        return 2
    try:
        version = subprocess.run([args.flight, "--version"], capture_output=True, text=True,
                                 check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"cases.py: cannot run {args.flight}: {e}", file=sys.stderr)
        return 2

    cases = [c for c in CASES if not args.short or c["short"]]
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        flown = dict(zip((c["name"] for c in cases), pool.map(lambda c: fly(args.flight, c), cases)))
    wall = time.monotonic() - started

    # A case that needs nothing new must fly: its refusal is this script's fault or the program's.
    broken = [f"{c['name']}: {flown[c['name']]['refused']}" for c in cases
              if not c["needs"] and "refused" in flown[c["name"]]]
    page = write_page(args.flight, version, flown, args.short)
    try:
        os.makedirs(args.out, exist_ok=True)
        write_whole(os.path.join(args.out, "cases.md"), "\n".join(page.lines) + "\n")
    except OSError as e:
        print(f"cases.py: cannot write into {args.out}: {e}", file=sys.stderr)
        return 2

    judged = [v for v in page.verdicts if v[4] in (True, False)]
    failed = [v for v in judged if not v[4]]
    not_flown = sorted({v[0] for v in page.verdicts if v[4] is None})
    longest = max(flown.values(), key=lambda r: r["elapsed"])
    print(f"cases.py: {len(cases) - len(not_flown)} of {len(cases)} cases flown in {wall:.1f} s "
          f"(the longest {longest['elapsed']:.2f} s), {len(judged) - len(failed)} of {len(judged)} comparisons "
          f"pass; wrote {os.path.join(args.out, 'cases.md')}")
    for name in not_flown:
        print(f"cases.py: not flown: {name}", file=sys.stderr)
    for name, quantity, value, rule, _ in failed:
        print(f"cases.py: fails: {name}, {QUANTITIES[quantity][0]} against {value} by «{rule}»", file=sys.stderr)
    for line in broken:
        print(f"cases.py: refused: {line}", file=sys.stderr)
    return 1 if failed or broken else 0


if __name__ == "__main__":
    sys.exit(main())
