# SPDX-License-Identifier: GPL-3.0-or-later
# veldarin.fly against veldarin-flight: every point's numbers, the summary, refusals and faults.
import io

import numpy as np
import pytest

import veldarin
from conftest import cli_options, run_cli

# Flights of every end: both example flights, out of fuel, the time limit, the evaluation limit.
FLIGHTS = {
    "constant example": {},
    "variable example": {"model": "variable"},
    "out of fuel": {"model": "variable", "m0": 1000, "dmdt": 0.01, "ve": 1000, "discret": 9},
    "time limit": {"tetta": 90, "accuracy": 3, "discret": 10},
    "evaluation limit": {"tetta": 0, "discret": 2, "max_evaluations": 200000},
    "surface": {"tetta": 0, "surface_radius": 6.4e6},
    "text values": {"radius_bgn": "7000000", "v": "7546.05", "tetta": "179.5", "radius_end": "9e6"},
    "study integrator": {"integrator": "dop853", "model": "variable", "rtol": 1e-11},
}


@pytest.mark.parametrize("options", [{}, {"model": "variable"}, {"integrator": "dop853"}],
                         ids=["constant", "variable", "dop853"])
def test_points_equal_the_csv(options):
    status, csv, _ = run_cli("--format", "csv", *cli_options(options))
    assert status == 0
    header, _, rows = csv.partition("\r\n")
    expected = np.loadtxt(io.StringIO(rows), delimiter=",", dtype=np.float64, ndmin=2)
    result = veldarin.fly(**options)
    assert list(result) == header.split(",") == list(veldarin.POINT_COLUMNS)
    for k, name in enumerate(result):
        assert result[name].dtype == np.float64
        assert np.array_equal(result[name], expected[:, k]), name


COUNTS = ("points", "steps", "rejected", "backward", "evaluations")


@pytest.mark.parametrize("options", FLIGHTS.values(), ids=FLIGHTS.keys())
def test_summary_equals_the_command_line(options):
    status, line, _ = run_cli(*cli_options(options))
    result = veldarin.fly(points=False, **options)
    assert result.summary == line.rstrip("\n")
    for pair in result.summary.split():
        key, _, text = pair.partition("=")
        value = result.fields[key]
        if key not in result.columns:
            assert getattr(result, key) is value
        if text == "n/a":
            assert value is None
        elif key == "end":
            assert value == text
        elif key in COUNTS:
            assert isinstance(value, int) and value == int(text)
        else:  # the line's 15 digits of the float64 itself
            assert isinstance(value, float) and float(f"{value:.15g}") == float(text)
    assert len(result.time_s) == 0
    assert status == {"radius": 0, "fuel": 3, "time": 4, "stopped": 5, "surface": 7}[result.end]


def test_points_false_flies_the_same_flight():
    with_points = veldarin.fly(radius_end=9e6)
    without = veldarin.fly(radius_end=9e6, points=False)
    assert with_points.summary == without.summary
    assert with_points.results == without.results


def test_result_columns_follow_the_sweep_row():
    result = veldarin.fly(model="variable", radius_end=9e6)
    row = veldarin.sweep([{}], model="variable", radius_end=9e6)
    assert list(result.results) == list(veldarin.RESULT_COLUMNS)
    for name, value in result.results.items():
        assert row[name][0] == value if value is not None else np.isnan(row[name][0])
    # The summary's numbers are the row's float64, not their 15-digit text.
    assert result.reference_seconds == result.results["reference_s"]
    assert result.fields["a_m"] == result.results["a_m"]
    for name in ("target_s", "fuel_s", "min_radius_m"):
        assert getattr(result, name) == result.results[name]
    assert result.results["flight_s"] == result.target_s < result.seconds
    # The row is the flight's end, the crossing's row of the points.
    at = list(result.time_s).index(result.target_s)
    for name in ("radius_m", "mass_kg", "propellant_kg", "a_m", "e", "dv_m_s"):
        assert result[name][at] == result.results[name], name
    assert result.results["mass_kg"] + result.results["propellant_kg"] == 10000


# fly()'s keywords and veldarin-flight's options that it refuses alike, as text and as numbers.
BAD = [
    ({"v": "-1"}, ["--v", "-1"]),
    ({"v": -1}, ["--v", "-1"]),
    ({"tetta": -0.5}, ["--tetta", "-0.5"]),
    ({"radius_end": "abc"}, ["--radius-end", "abc"]),
    ({"m0": float("nan")}, ["--m0", "nan"]),
    ({"acceleration": None}, ["--acceleration", "None"]),
    ({"dmdt": 10**400}, ["--dmdt", "1" + "0" * 400]),
    ({"accuracy": 11}, ["--accuracy", "11"]),
    ({"discret": 2.5}, ["--discret", "2.5"]),
    ({"discret": "x"}, ["--discret", "x"]),
    ({"model": "fast"}, ["--model", "fast"]),
    ({"model": 1}, ["--model", "1"]),
    ({"max_evaluations": 0}, ["--max-evaluations", "0"]),
    ({"max_evaluations": -3}, ["--max-evaluations", "-3"]),
    ({"acceleration": 1e308}, ["--acceleration", "1e308"]),
    ({"surface_radius": 0}, ["--surface-radius", "0"]),
    ({"surface_radius": "-1"}, ["--surface-radius", "-1"]),
    ({"tetta": "1e999"}, ["--tetta", "1e999"]),
    ({"integrator": "rk4"}, ["--integrator", "rk4"]),
    ({"rtol": 1e-9}, ["--rtol", "1e-9"]),
    ({"integrator": "dop853", "rtol": 1e-20}, ["--integrator", "dop853", "--rtol", "1e-20"]),
    # An option the model does not use.
    ({"dmdt": 0.01}, ["--dmdt", "0.01"]),
    ({"model": "variable", "acceleration": 0.01}, ["--model", "variable", "--acceleration", "0.01"]),
    # An option the flight would fly without, given at its default too.
    ({"sun_angle": 0}, ["--sun-angle", "0"]),
    ({"rtol": 0}, ["--rtol", "0"]),
    ({"atol": 0}, ["--atol", "0"]),
    ({"steering": "prograde", "tetta": 180}, ["--steering", "prograde", "--tetta", "180"]),
    ({"circular_start": True, "v": 7000}, ["--circular-start", "--v", "7000"]),
    ({"integrator": "dop853", "rtol": 1e-9, "accuracy": 8}, ["--integrator", "dop853", "--rtol", "1e-9", "--accuracy", "8"]),
    ({"integrator": "dop853", "atol": 0.5}, ["--integrator", "dop853", "--atol", "0.5"]),
    ({"shadow": True, "sun_angle": "abc"}, ["--shadow", "--sun-angle", "abc"]),
    # A target orbit the flight cannot reach.
    ({"target_a": 7e6, "target_e": 0.99}, ["--target-a", "7e6", "--target-e", "0.99"]),
    ({"target_a": 7e6, "surface_radius": 7.1e6}, ["--target-a", "7e6", "--surface-radius", "7.1e6"]),
]


@pytest.mark.parametrize("options,args", BAD, ids=[str(o) for o, _ in BAD])
def test_bad_values_raise_the_command_lines_message(options, args):
    status, _, stderr = run_cli(*args, check=False)
    assert status == 2
    message = stderr.strip().removeprefix("veldarin-flight: ")
    with pytest.raises(ValueError) as raised:
        veldarin.fly(**options)
    assert str(raised.value) == message


# Python's own values for an option, each against the command line's flight or message:
# True and False switch a switch (numpy's too) and are no numbers; None is the default of
# an option whose default is none; an array, even of one number, is no number.
VALUES = [
    ({"j2": True}, ["--j2"]),
    ({"j2": np.True_}, ["--j2"]),
    ({"shadow": False}, []),
    ({"shadow": np.False_, "j2": False}, []),
    # Off, and still given: refused where the command line refuses the option given.
    ({"circular_start": True, "sun_turning": False}, ["--circular-start", "--sun-turning"]),
    ({"shadow": False, "sun_angle": 5}, ["--sun-angle", "5"]),
    ({"tetta": True}, ["--tetta", "True"]),
    ({"tetta": np.True_}, ["--tetta", "True"]),
    ({"accuracy": False}, ["--accuracy", "False"]),
    ({"max_evaluations": True}, ["--max-evaluations", "True"]),
    ({"max_evaluations": None}, []),
    ({"surface_radius": None}, []),
    ({"target_a": None, "steering": "prograde"}, ["--steering", "prograde"]),
    ({"max_evaluations": np.int64(200000), "surface_radius": np.float64(6.4e6), "tetta": np.float32(0)},
     ["--max-evaluations", "200000", "--surface-radius", "6400000", "--tetta", "0"]),
    ({"tetta": np.array([170.0])}, ["--tetta", "[170.]"]),
    ({"tetta": np.array(170.0)}, ["--tetta", "170.0"]),  # read as its text, a number
    ({"max_evaluations": np.array([5])}, ["--max-evaluations", "[5]"]),
]


@pytest.mark.parametrize("options,args", VALUES, ids=[str(o) for o, _ in VALUES])
def test_python_values_fly_as_the_command_line_reads_them(options, args):
    status, line, stderr = run_cli(*args, "--radius-end", "7e6", check=False)
    if status == 2:
        message = stderr.strip().removeprefix("veldarin-flight: ")
        with pytest.raises(ValueError) as raised:
            veldarin.fly(points=False, radius_end=7e6, **options)
        assert str(raised.value) == message
    else:
        assert veldarin.fly(points=False, radius_end=7e6, **options).summary == line.rstrip("\n")


def test_an_empty_text_switches_nothing_on():
    # The command line's bare --j2 has no text: in Python "" is no value of a switch.
    with pytest.raises(ValueError) as raised:
        veldarin.fly(j2="")
    assert str(raised.value) == "--j2 is 0 (off) or 1 (on), not ''"


def test_one_option_under_both_spellings_is_refused():
    for options, message in [
        ({"sun_angle": 5, "sun-angle": 6, "shadow": True}, "sun_angle and sun-angle name one option: give it once"),
        ({"max-evaluations": 5, "max_evaluations": 6}, "max-evaluations and max_evaluations name one option"),
    ]:
        with pytest.raises(ValueError, match=message):
            veldarin.fly(**options)


def test_unknown_keyword_is_a_type_error():
    with pytest.raises(TypeError, match="unexpected keyword argument 'radius'"):
        veldarin.fly(radius=1)


@pytest.mark.parametrize("options", [{"radius_bgn": 0}, {"model": "variable", "m0": 0}, {"v": 1e300},
                                     {"v": 0, "steering": "prograde"}, {"radius_bgn": 1e308, "inclination": 10},
                                     {"model": "variable", "m0": 0, "steering": "retrograde"}],
                         ids=["start radius 0", "mass 0", "speed 1e300", "prograde from rest", "3-D radius 1e308",
                              "retrograde mass 0"])
def test_run_error_raises_with_the_flight_so_far(options):
    status, line, stderr = run_cli(*cli_options(options), check=False)
    assert status == 1
    with pytest.raises(veldarin.RunError) as raised:
        veldarin.fly(**options)
    assert str(raised.value) == stderr.strip().removeprefix("veldarin-flight: ")
    assert raised.value.result.end == "fault"
    assert raised.value.result.summary == line.strip()


def test_version_is_the_programs():
    _, out, _ = run_cli("--version")
    assert out.split()[-1] == veldarin.__version__


def test_to_pandas():
    frame = veldarin.fly(radius_end=7e6).to_pandas()
    assert list(frame.columns) == list(veldarin.POINT_COLUMNS)
    assert frame["radius_m"].iloc[-1] >= 7e6


def test_help_lists_every_flight_option_of_the_command_lines_help():
    import pydoc
    import re

    _, help_text, _ = run_cli("--help")
    # The sections of --help up to its output options: the options fly() takes.
    flight_part = help_text[help_text.index("\nFlight:\n"):help_text.index("\nOutput:\n")]
    names = re.findall(r"^ {6}--([a-z0-9-]+)", flight_part, flags=re.MULTILINE)
    assert len(names) == len(veldarin.FLIGHT_OPTIONS) + len(veldarin.END_OPTIONS)
    text = " ".join(pydoc.render_doc(veldarin.fly, renderer=pydoc.plaintext).split())
    for name in names:
        keyword = name.replace("-", "_")
        assert f" {keyword}=" in text, keyword
    # Each with its help, its options named as keywords.
    for keyword, _, _, help_words, _, _ in veldarin._veldarin.OPTION_ROWS:
        words = re.sub(r"--([a-z][a-z0-9-]*)", lambda m: m.group(1).replace("-", "_"), " ".join(help_words.split()))
        assert words in text, keyword


def test_flight_result_help_names_every_column_field_and_end():
    import pydoc

    text = pydoc.render_doc(veldarin.FlightResult, renderer=pydoc.plaintext)
    result = veldarin.fly(radius_end=7e6, shadow=True)
    names = [*result.columns, *result.fields, *result.results, "radius", "fuel", "time", "stopped", "fault",
             "surface", "orbit"]
    for name in names:
        assert f"``{name}``" in text, name


def test_stubs_name_every_option_column_and_field():
    import ast
    import pathlib

    stub = ast.parse(pathlib.Path(veldarin.__file__).with_suffix(".pyi").read_text())
    classes = {node.name: node for node in stub.body if isinstance(node, ast.ClassDef)}

    def fields(name):
        return [n.target.id for n in classes[name].body if isinstance(n, ast.AnnAssign)]

    assert fields("FlightOptions") == [*veldarin.FLIGHT_OPTIONS, *veldarin.END_OPTIONS]
    # Each option's type as its row reads values: a choice its words, a switch True or
    # False, None where None is its default.
    annotations = {n.target.id: ast.unparse(n.annotation) for n in classes["FlightOptions"].body
                   if isinstance(n, ast.AnnAssign)}
    for keyword, kind, value, _, default, _ in veldarin._veldarin.OPTION_ROWS:
        annotation = annotations[keyword]
        if kind == "choice":
            assert annotation == "Literal[" + ", ".join(repr(w) for w in value.split("|")) + "]", keyword
        elif kind == "switch":
            assert "bool" in annotation, keyword
        assert annotation.startswith("Optional[") == (kind == "end" or default == "none"), keyword
    end = next(n.value for n in stub.body if isinstance(n, ast.Assign) and n.targets[0].id == "End")
    assert sorted(e.value for e in end.slice.elts) == sorted(veldarin._veldarin.END_NAMES)
    constants = {n.target.id for n in stub.body if isinstance(n, ast.AnnAssign)}
    assert {name for name in veldarin.__all__ if name.isupper()} <= constants
    result = veldarin.fly(radius_end=7e6, shadow=True)
    assert set(result.fields) - set(result.columns) <= set(fields("FlightResult"))
    columns = next(n.value for n in stub.body if isinstance(n, ast.Assign) and n.targets[0].id == "PointColumn")
    assert [e.value for e in columns.slice.elts] == list(veldarin.POINT_COLUMNS)
