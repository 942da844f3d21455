#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Flies the published low-thrust cases the program can model and writes docs/cases.md: per
case its source, the published figure, the rule it is judged by (stated before the figure is
compared), the program's figure, the difference and pass or fail. A case the program cannot
model says what it lacks. Exit status 1 when a flown case fails its rule.

    validation/published_cases.py VELDARIN_FLIGHT [OUT.md]
"""
import math
import subprocess
import sys

MU = 3.986e14  # m^3/s^2, the program's
G0 = 9.80665  # m/s^2, for Isp


def edelbaum_planar(r0, r1, acceleration):
    """Edelbaum's circle-to-circle spiral in one plane: dv (m/s) and its time (s)."""
    dv = math.sqrt(MU / r0) - math.sqrt(MU / r1)
    return dv, dv / acceleration


# Each case: its name, source, what was published, the options that fly it (None: not
# modelled, with `lacks`), how the program's figure is read from the summary line, and the
# rule: the largest relative difference that passes (None: no published figure to judge yet).
EDELBAUM_DV, EDELBAUM_T = edelbaum_planar(7000e3, 42166e3, 3.5e-4)
CASES = [
    dict(name="Edelbaum, 7000 to 42 166 km, 0°, 3.5e-7 km/s²",
         source="Edelbaum (1961), √(μ/r₀) − √(μ/r₁), with the program's μ",
         published=("flight time, days", EDELBAUM_T / 86400),
         options=["--acceleration", "3.5e-4", "--radius-bgn", "7000000", "--v", repr(math.sqrt(MU / 7000e3)),
                  "--radius-end", "42166000", "--steering", "prograde", "--integrator", "dop853"],
         figure=lambda f: float(f["target_s"]) / 86400,
         rule=0.01, rule_text="within 1 % (the spiral's bound for thrust below 1 % of gravity over 20 revolutions)"),
    dict(name="Edelbaum, 7000 to 42 166 km, 28.5°, 3.5e-7 km/s²",
         source="poliastro's tests of Edelbaum's law", published=("Δv, km/s; days", "5.78378; 191.26"),
         lacks="a law that turns the plane: the 3-D model's laws thrust in the orbit's plane"),
    dict(name="Edelbaum, 90°", source="poliastro's tests", published=("Δv, km/s; days", "10.13; 335"),
         lacks="a law that turns the plane"),
    dict(name="Edelbaum, 114.591°", source="poliastro's tests", published=("Δv, km/s; days", "10.61; 351"),
         lacks="a law that turns the plane"),
    dict(name="Petropoulos A: 7000 to 42 000 km, 1 N, Isp 3100 s, 300 kg",
         source="Petropoulos (2004), case A (the paper's figure still to be entered; another tool reports "
                "39.91 d, 93.4 kg with a Ruggiero law)",
         published=("flight time, days", None),
         options=["--model", "variable", "--m0", "300", "--dmdt", repr(1 / (3100 * G0)), "--ve", repr(3100 * G0),
                  "--radius-bgn", "7000000", "--circular-start", "--steering", "qlaw", "--target-a", "42000000",
                  "--integrator", "dop853"],
         figure=lambda f: float(f["seconds"]) / 86400,
         rule=None, rule_text="none until the paper's figure is entered; flown planar, e 0.01 and i 0.05° at the "
                              "start left out"),
    dict(name="Petropoulos B: GTO to GEO, 7.05°, 0.35 N, 2000 s, 2000 kg", source="Petropoulos (2004), case B",
         published=("days; kg", None), lacks="a law that turns the plane"),
    dict(name="Petropoulos C: e 0.2 to 0.7, 9.3 N", source="Petropoulos (2004), case C",
         published=("days; kg", None), lacks="the paper's orbits, to be entered; the planar Q-law targets a and e only"),
    dict(name="Ruggiero et al. GTO to GEO, 89 mN, 1650 s, 367 kg", source="IEPC-2011-102",
         published=("days", 105), lacks="a law that turns the plane"),
    dict(name="Steffen, Falck, Faller LEO to GEO, 1.445 N, 1850 s, 1000 kg", source="their tuned weights",
         published=("days", "within 54"), lacks="a law that turns the plane (28.5°) and the Q-law's five weights"),
]


def summary(program, options):
    done = subprocess.run([program, *options], capture_output=True, text=True)
    if done.returncode not in (0, 8):
        raise SystemExit(f"{program} {' '.join(options)}: status {done.returncode}: {done.stderr}")
    return dict(field.split("=", 1) for field in done.stdout.split())


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    program = sys.argv[1]
    lines = ["# Published cases", "",
             "Written by `validation/published_cases.py`; nothing here is typed by hand. The rule of each",
             "case is stated before its figure is compared.", "",
             "| Case | Source | Rule | Published | Program | Difference | Result |", "|---|---|---|---|---|---|---|"]
    failed = 0
    for case in CASES:
        quantity, value = case["published"]
        shown = "—" if value is None else (f"{value:.6g}" if isinstance(value, float) else str(value))
        if "options" not in case:
            lines.append(f"| {case['name']} | {case['source']} | — | {shown} ({quantity}) | not flown | — | "
                         f"cannot: {case['lacks']} |")
            continue
        figure = case["figure"](summary(program, case["options"]))
        if case["rule"] is None or value is None:
            difference, result = "—", "not judged"
        else:
            relative = (figure - value) / value
            difference = f"{relative:+.3%}"
            ok = abs(relative) <= case["rule"]
            failed += not ok
            result = "pass" if ok else "FAIL"
        lines.append(f"| {case['name']} | {case['source']} | {case['rule_text']} | {shown} ({quantity}) | "
                     f"{figure:.6g} | {difference} | {result} |")
    text = "\n".join(lines) + "\n"
    if len(sys.argv) == 3:
        with open(sys.argv[2], "w", encoding="utf-8") as out:
            out.write(text)
    else:
        sys.stdout.write(text)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
