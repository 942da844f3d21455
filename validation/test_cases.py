# SPDX-License-Identifier: GPL-3.0-or-later
"""cases.py judged against a stand-in for veldarin-flight whose answers each test chooses."""
import os
import stat
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # the source folder stays as checked out
sys.path.insert(0, HERE)
import cases  # noqa: E402

CASE_A = next(c for c in cases.CASES if c["name"].startswith("Petropoulos A"))
CASE_C = next(c for c in cases.CASES if c["name"].startswith("Petropoulos C"))
DAY = 86400.0


def summary(seconds, propellant, dv, end="orbit"):
    return (f"end={end} points=1 seconds={seconds} a_m=42000000 e=0.01 dv_m_s={dv} "
            f"propellant_kg={propellant} thrust_s={seconds}")


def stand_in(tmp_path, answers):
    """A program that prints, for a flight whose arguments contain a key of answers, its
    (status, stdout, stderr); --version its name."""
    script = tmp_path / "veldarin-flight"
    script.write_text(
        "#!/usr/bin/python3\n"
        "import sys\n"
        f"answers = {answers!r}\n"
        "args = ' '.join(sys.argv[1:])\n"
        "if args == '--version':\n"
        "    print('stand-in 0'); sys.exit(0)\n"
        "for key, (status, out, err) in answers.items():\n"
        "    if key in args:\n"
        "        print(out); print(err, file=sys.stderr); sys.exit(status)\n"
        "print('no answer for ' + args, file=sys.stderr); sys.exit(2)\n")
    script.chmod(script.stat().st_mode | stat.S_IXUSR)
    return str(script)


def run(tmp_path, answers):
    program = stand_in(tmp_path, answers)
    out = tmp_path / "out"
    done = subprocess.run([sys.executable, os.path.join(HERE, "cases.py"), "--short", "--flight", program,
                           "--out", str(out), "--jobs", "2"], capture_output=True, text=True)
    page = (out / "cases.md").read_text(encoding="utf-8") if (out / "cases.md").exists() else ""
    return done.returncode, page, done.stderr


GOOD_A = summary(14.6 * DAY, 41.5, 4525)
GOOD_C = summary(1.6 * DAY, 42.1, 4596)


def verdict_of(page, case, quantity):
    """The verdict of a case's row in the page's last table."""
    label = cases.QUANTITIES[quantity][0]
    rows = [line for line in page.splitlines() if line.startswith(f"| {case['name']} | {label},")]
    assert rows, f"no row for {case['name']}, {label}"
    return rows[-1].rstrip(" |").rsplit("| ", 1)[-1]


# (what the stand-in answers for case A, the row, the verdict it must get, the script's exit status)
JUDGED = [
    ("the figures within every band", (8, GOOD_A, ""), "propellant_kg", "pass", 0),
    ("4.9 % more propellant than the other law", (8, summary(14.6 * DAY, 93.449 * 1.049, 4525), ""),
     "propellant_kg", "pass", 0),
    ("5.1 % more propellant than the other law", (8, summary(14.6 * DAY, 93.449 * 1.051, 4525), ""),
     "propellant_kg", "**fail**", 1),
    ("longer than the published duration", (8, summary(40 * DAY, 41.5, 4525), ""), "time_d", "**fail**", 1),
    ("the Δv under the optimum by more than 1 %", (8, summary(14.6 * DAY, 41.5, 4465.4 * 0.985), ""),
     "dv_m_s", "**fail**", 1),
    ("the Δv over the optimum by more than 5 %", (8, summary(14.6 * DAY, 41.5, 4465.4 * 1.06), ""),
     "dv_m_s", "**fail**", 1),
    ("the target not reached, though every figure is in its band", (4, summary(14.6 * DAY, 41.5, 4525, "time"), ""),
     "propellant_kg", "**fail**", 1),
]


@pytest.mark.parametrize("what,answer,quantity,verdict,status", JUDGED, ids=[j[0] for j in JUDGED])
def test_a_row_is_judged_by_its_rule(tmp_path, what, answer, quantity, verdict, status):
    code, page, err = run(tmp_path, {"--radius-bgn 6930000": answer, "--radius-bgn 7378160": (8, GOOD_C, "")})
    assert verdict_of(page, CASE_A, quantity) == verdict, err
    assert code == status, err


def test_every_rule_is_stated_before_a_figure_is_compared(tmp_path):
    code, page, err = run(tmp_path, {"--radius-bgn 6930000": (8, GOOD_A, ""), "--radius-bgn 7378160": (8, GOOD_C, "")})
    assert code == 0, err
    first_row = min(page.index(f"| {rule} | pass |") for rule in ("duration", "other law", "optimum"))
    for name in cases.RULES:
        assert page.index(f"«{name}» — ") < first_row


def test_a_case_without_new_options_that_the_program_refuses_fails(tmp_path):
    code, page, err = run(tmp_path, {"--radius-bgn 6930000": (2, "", "veldarin-flight: unknown option '--steering'"),
                                     "--radius-bgn 7378160": (8, GOOD_C, "")})
    assert code == 1
    assert "refused: Petropoulos A" in err
    assert "Not flown: needs nothing new" in page


def test_a_case_needing_an_option_the_build_lacks_is_not_flown_and_fails_nothing(tmp_path, monkeypatch):
    needing = dict(CASE_C, needs=["--target-i"], name="C with a new option")
    monkeypatch.setattr(cases, "CASES", [CASE_A, needing])
    program = stand_in(tmp_path, {"--radius-bgn 6930000": (8, GOOD_A, ""),
                                  "--radius-bgn 7378160": (2, "", "veldarin-flight: unknown option '--target-i'")})
    flown = {c["name"]: cases.fly(program, c) for c in cases.CASES}
    page = cases.write_page(program, "stand-in 0", flown, short=True)
    text = "\n".join(page.lines)
    assert "**Not flown: needs `--target-i`** (this build says: «veldarin-flight: unknown option '--target-i'»)" in text
    assert [v[4] for v in page.verdicts if v[0] == needing["name"]] == [None, None, None]
    assert all(v[4] for v in page.verdicts if v[0] == CASE_A["name"] and v[2] is not None)


EDELBAUM = next(c for c in cases.CASES if c["name"].endswith("28.5°"))


@pytest.mark.parametrize("days,verdict", [(191.26295 * 1.009, "pass"), (191.26295 * 1.011, "**fail**"),
                                          (191.26295 * 0.989, "**fail**")])
def test_the_programs_own_law_is_held_to_one_percent_either_way(tmp_path, monkeypatch, days, verdict):
    monkeypatch.setattr(cases, "CASES", [dict(EDELBAUM, short=True)])
    program = stand_in(tmp_path, {"--inclination 28.5": (0, summary(days * DAY, 0, 5783.78, "edelbaum"), "")})
    flown = {c["name"]: cases.fly(program, c) for c in cases.CASES}
    page = "\n".join(cases.write_page(program, "stand-in 0", flown, short=True).lines)
    assert verdict_of(page, EDELBAUM, "time_d") == verdict
    assert verdict_of(page, EDELBAUM, "dv_km_s") == "pass"


ESCAPING = next(c for c in cases.CASES if c["name"].endswith("114.591°"))


@pytest.mark.parametrize("reference,verdict", [(351 * 1.009 * DAY, "pass"), (351 * 1.011 * DAY, "**fail**"),
                                               ("n/a", "**fail**")])
def test_a_solution_the_flight_cannot_follow_is_judged_by_the_closed_form(tmp_path, monkeypatch, reference, verdict):
    monkeypatch.setattr(cases, "CASES", [dict(ESCAPING, short=True)])
    escaped = summary(267.9 * DAY, 0, 8100.9, "stopped") + f" reference_seconds={reference}"
    program = stand_in(tmp_path, {"--inclination 114.591": (5, escaped, "")})
    flown = {c["name"]: cases.fly(program, c) for c in cases.CASES}
    page = "\n".join(cases.write_page(program, "stand-in 0", flown, short=True).lines)
    assert verdict_of(page, ESCAPING, "time_d") == verdict
    # Δv = a·t of the same closed-form time: 10.61 km/s is 30.31e6 s at 3.5e-4 m/s².
    assert verdict_of(page, ESCAPING, "dv_km_s") == verdict
    assert verdict_of(page, ESCAPING, "end_a_km") == "not followed"
    assert verdict_of(page, ESCAPING, "end_i_deg") == "not followed"
    assert page.index("«closed form» — ") < page.index("| closed form |")
    assert "**The flight cannot follow it:**" in page
