# SPDX-License-Identifier: GPL-3.0-or-later
# veldarin.sweep against veldarin-flight --sweep: the same rows for any jobs, grids and cases.
import itertools
import threading
import time

import numpy as np
import pytest

import veldarin
from conftest import assert_same_columns, cli_options, read_sweep_csv, run_cli

# Short flights with every end: a fault at radius 0, the evaluation limit, the target, the fuel.
GRIDS = {
    "constant": ({"radius_bgn": (0, 6578140, 3), "tetta": (170, 190, 3)},
                 {"radius_end": 6.8e6, "max_evaluations": 100000}),
    "variable": ({"m0": (2000, 10000, 3), "discret": (4, 8, 2)},
                 {"model": "variable", "dmdt": 0.01, "radius_end": 1e7}),
}


def cli_sweep(grid, base, jobs):
    args = []
    for name, (start, stop, count) in grid.items():
        args += ["--sweep", f"{name.replace('_', '-')}={start}:{stop}:{count}"]
    status, out, _ = run_cli(*args, *cli_options(base), "--jobs", jobs)
    assert status == 0
    return read_sweep_csv(out)


def python_grid(grid):
    return {name: veldarin.sweep_values(*setup) for name, setup in grid.items()}


@pytest.mark.parametrize("jobs", [1, 8])
@pytest.mark.parametrize("grid,base", GRIDS.values(), ids=GRIDS.keys())
def test_rows_equal_the_command_lines(grid, base, jobs):
    expected = cli_sweep(grid, base, jobs)
    result = veldarin.sweep(python_grid(grid), jobs=jobs, **base)
    assert_same_columns(result, expected)
    assert set(result["end"]) >= ({"fault", "stopped", "radius"} if "tetta" in grid else {"radius"})


def test_cases_give_the_grids_rows():
    grid, base = GRIDS["constant"]
    values = python_grid(grid)
    cases = [dict(zip(values, row)) for row in itertools.product(*values.values())]
    expected = veldarin.sweep(values, **base)
    assert_same_columns(veldarin.sweep(cases, jobs=3, **base), expected)
    assert_same_columns(veldarin.sweep(expected.to_pandas()[list(values)], **base), expected)


def test_cases_equal_the_command_lines_cases(tmp_path):
    cases = [{"tetta": 180, "radius_end": 7e6}, {"tetta": 175.5, "radius_end": 8e6}, {"tetta": 0, "radius_end": 7e6}]
    path = tmp_path / "cases.csv"
    path.write_text("tetta,radius_end\r\n" + "".join(f"{c['tetta']},{c['radius_end']:.0f}\r\n" for c in cases))
    status, out, _ = run_cli("--cases", path, "--max-evaluations", 100000)
    assert status == 0
    expected = read_sweep_csv(out)
    result = veldarin.sweep(cases, max_evaluations=100000)
    assert_same_columns(result, expected)


BAD = [
    ({"tetta": [-1]}, {}, ["--sweep", "tetta=-1:-1:1"]),
    ({"accuracy": [3, 11]}, {}, ["--sweep", "accuracy=3:11:2"]),
    ({"tetta": [180]}, {"v": "slow"}, ["--sweep", "tetta=180:180:1", "--v", "slow"]),
    ({"acceleration": [1e308]}, {}, ["--sweep", "acceleration=1e308:1e308:1"]),
    ({"dmdt": [0.001, 0.002]}, {}, ["--sweep", "dmdt=0.001:0.002:2"]),
    ({"acceleration": [1]}, {"model": "variable"}, ["--model", "variable", "--sweep", "acceleration=1:1:1"]),
    ({"tetta": [170, 180]}, {"steering": "prograde"}, ["--steering", "prograde", "--sweep", "tetta=170:180:2"]),
    ({"sun_angle": [0, 90]}, {}, ["--sweep", "sun-angle=0:90:2"]),
    ({"atol": [0, 1e6]}, {"integrator": "dop853"}, ["--integrator", "dop853", "--sweep", "atol=0:1e6:2"]),
]


@pytest.mark.parametrize("grid,base,args", BAD, ids=[str(g) + str(b) for g, b, _ in BAD])
def test_bad_values_raise_the_command_lines_message(grid, base, args):
    status, _, stderr = run_cli(*args, check=False)
    assert status == 2
    with pytest.raises(ValueError) as raised:
        veldarin.sweep(grid, **base)
    # The command line names its --sweep argument first; the rest of its message is the same.
    assert stderr.strip().endswith(str(raised.value).split(": ")[-1])


@pytest.mark.parametrize("table", [{"speed": [1]}, [{"tetta": 1}, {"v": 2}], [{"tetta": -1}], []],
                         ids=["unknown option", "other options", "bad value", "no cases"])
def test_bad_tables_are_refused(table):
    with pytest.raises(ValueError):
        veldarin.sweep(table)


# Grids and cases whose flights would not differ as their columns say, or that fly nothing.
REFUSED = [
    ({}, {}, "sweep: the grid names no option to sweep"),
    ({"model": ["constant", "variable"]}, {}, "model is not swept: give model= to sweep(), one sweep for each"),
    ([{"model": "variable"}], {}, "model is not an option of the cases: give model= to sweep(), one list of cases"),
    ({"dmdt": [0.001]}, {}, "dmdt is not an option of the constant model"),
    ([{"acceleration": 0.1}], {"model": "variable"}, "acceleration is not an option of the variable model"),
    ({"tetta": [170, 180]}, {"tetta": 175}, "tetta is swept and also given as tetta="),
    ({"radius-end": [7e6]}, {"radius_end": 8e6}, "radius_end is swept and also given as radius_end="),
    ([{"tetta": 170}], {"tetta": 175}, "tetta is an option of the cases and also given as tetta="),
    ({"tetta": ["abc"]}, {}, "tetta: the values are not numbers"),
    # True and False are no numbers of an option that takes a number.
    ({"tetta": [True, 170]}, {}, "tetta: the values are not numbers"),
    ({"accuracy": np.array([True, False])}, {}, "accuracy: the values are not numbers"),
    ([{"tetta": True}], {}, "--tetta takes a non-negative number, not 'True' in case 0"),
    ([{"tetta": np.True_}], {}, "--tetta takes a non-negative number, not 'True' in case 0"),
    # Texts are numbers of a case (as the command line's --cases), not of a grid.
    ({"tetta": "170"}, {}, "tetta: the values are not numbers"),
    ({"tetta": ["170", "180"]}, {}, "tetta: the values are not numbers"),
    ({"tetta": [None, 180]}, {}, "tetta: the values are not numbers"),
    ([{"tetta": None}], {}, "--tetta takes a non-negative number, not 'None' in case 0"),
    ([{"tetta": np.array([170])}], {}, "--tetta takes a non-negative number, not '[170]' in case 0"),
    # An empty text switches nothing on (the command line's bare flag is no value of a case).
    ([{"j2": ""}], {}, "--j2 is 0 (off) or 1 (on), not '' in case 0"),
    ({"tetta": [[170, 180]]}, {}, "tetta: the values are an array of shape (1, 2): a grid takes one list"),
    ({"tetta": np.full((2, 2), 170.0)}, {}, "tetta: the values are an array of shape (2, 2)"),
    ({"shadow": [0, 1]}, {"shadow": False}, "shadow is swept and also given as shadow="),
    ({"radius_end": [7e6], "radius-end": [8e6]}, {}, "radius_end and radius-end name one option: give it once"),
    ([{"radius_end": 7e6, "radius-end": 8e6}], {}, "radius_end and radius-end name one option: give it once"),
    ({"tetta": [170]}, {"sun_angle": 1, "sun-angle": 2}, "sun_angle and sun-angle name one option"),
    # The command line's limit, before any flight.
    ({"tetta": np.linspace(170, 190, 1000), "v": np.linspace(7000, 8000, 1001)}, {},
     "sweep: the grid has more than 1000000 flights"),
    # An option that changes none of the flights, or some of them: rows that would repeat.
    ({"shadow": [0, 1], "sun_angle": [0, 90]}, {}, "--sun-angle goes with --shadow at shadow=0, sun_angle=0"),
    ([{"shadow": 1, "sun_angle": 0}, {"shadow": 0, "sun_angle": 90}], {}, "--sun-angle goes with --shadow in case 1"),
    ({"j2": [0, 1]}, {"sun_turning": False}, "--sun-turning goes with --shadow"),
    ({"target_a": [5e6, 9e6]}, {"radius_end": 1e7},
     "--target-a 5000000 with --target-e 0: the target's periapsis a(1-e), 5000000 m, lies below the Earth's radius "
     "6378137 m at target_a=5e+06"),
    ({"tetta": [170, 180]}, {"integrator": "dop853", "rtol": 1e-9, "accuracy": 8},
     "--accuracy is not used with --integrator dop853 and --rtol, which sets its tolerance"),
]


@pytest.mark.parametrize("table,options,message", REFUSED, ids=[m for _, _, m in REFUSED])
def test_tables_that_would_mislead_are_refused(table, options, message):
    with pytest.raises(ValueError) as raised:
        veldarin.sweep(table, **options)
    assert str(raised.value).startswith(message)


def test_switches_and_nones_fly_as_the_command_lines_sweep():
    base = {"radius_end": 6.8e6, "max_evaluations": 100000}
    expected = veldarin.sweep({"shadow": [0, 1]}, **base)
    assert_same_columns(veldarin.sweep({"shadow": [False, True]}, **base), expected)
    assert_same_columns(veldarin.sweep([{"shadow": False}, {"shadow": np.True_}], **base), expected)
    status, out, _ = run_cli("--sweep", "shadow=0:1:2", *cli_options(base))
    assert status == 0
    assert_same_columns(expected, read_sweep_csv(out))
    # None: no such end, no target orbit.
    plain = veldarin.sweep({"tetta": [170, 180]}, radius_end=6.8e6)
    nones = veldarin.sweep({"tetta": [170, 180]}, radius_end=6.8e6, max_evaluations=None, surface_radius=None,
                           target_a=None, j2=np.False_)
    assert_same_columns(nones, plain)


def test_a_fixed_option_a_column_can_use_flies_in_every_share():
    # A Dask chunk of the grid {"shadow": [0, 1]} may hold only flights without the shadow.
    whole = veldarin.sweep({"shadow": [0, 1]}, sun_angle=30, radius_end=7e6, discret=10)
    share = veldarin.sweep([{"shadow": 0}], sun_angle=30, radius_end=7e6, discret=10)
    assert share["flight_s"][0] == whole["flight_s"][0]


def test_texts_with_a_decimal_point_fly_as_their_numbers():
    options = {"max_evaluations": 20000, "accuracy": 6}
    texts = veldarin.sweep([{"tetta": "170.0", "radius_end": "7e6"}, {"tetta": "175.", "radius_end": "7000000.0"}],
                           **options)
    numbers = veldarin.sweep([{"tetta": 170, "radius_end": 7e6}, {"tetta": 175, "radius_end": 7e6}], **options)
    assert_same_columns(texts, numbers)
    assert veldarin.fly(tetta="170.0", points=False, **options).summary == \
        veldarin.fly(tetta=170, points=False, **options).summary


def test_bad_jobs_are_refused():
    for jobs in (0, 1025, 2.0, "4"):
        with pytest.raises(ValueError, match="jobs"):
            veldarin.sweep({"tetta": [180]}, jobs=jobs, radius_end=7e6)


def test_flights_run_without_the_gil():
    # While a flight flies in a thread, this thread runs Python: no pause as long as the
    # flight, whatever the machine's load (held, the GIL would stop it for the whole flight).
    flight = threading.Thread(target=veldarin.fly, kwargs={"points": False, "tetta": 0, "max_evaluations": 3_000_000})
    start = time.perf_counter()
    flight.start()
    beats = [start]
    while flight.is_alive():
        beats.append(time.perf_counter())
    flight.join()
    took = time.perf_counter() - start
    assert max(np.diff(beats)) < took / 3, (max(np.diff(beats)), took)


# The transfer physics' and the plane's columns where a flight of the grid has them, as the
# command line's rows; fly()'s results have those of its flight.
OPTIONAL = [
    ({"tetta": [170, 180]}, {}, ()),
    ({"inclination": [0]}, {}, ()),
    ({"sun_angle": [0, 180]}, {"shadow": True, "steering": "prograde", "acceleration": 0.01}, ("thrust_s", "shadow_s")),
    ({"sun_angle": [0, 90]}, {"shadow": True, "shadow_model": "conical", "steering": "prograde", "acceleration": 0.01},
     ("thrust_s", "shadow_s", "penumbra_s")),
    ({"inclination": [0, 30]}, {}, ("thrust_s", "shadow_s", "i_deg", "raan_deg")),
    ([{"tetta": 180, "raan": 0}, {"tetta": 175, "raan": 40}], {}, ("thrust_s", "shadow_s", "i_deg", "raan_deg")),
]


@pytest.mark.parametrize("table,options,added", OPTIONAL, ids=["window", "plane 0", "shadow", "conical", "inclination", "raan"])
def test_the_optional_columns_are_those_a_flight_of_the_grid_has(table, options, added, tmp_path):
    options = {"radius_end": 6.7e6, **options}
    assert set(added) <= set(veldarin.OPTIONAL_RESULT_COLUMNS)
    result = veldarin.sweep(table, **options)
    varied = list(table if isinstance(table, dict) else table[0])
    assert result.columns == (*varied, *veldarin.RESULT_COLUMNS, *added)
    if isinstance(table, dict):
        args = [f"--sweep={name.replace('_', '-')}={values[0]}:{values[-1]}:{len(values)}"
                for name, values in table.items()]
    else:
        path = tmp_path / "cases.csv"
        path.write_text(",".join(varied) + "\n" + "".join(",".join(map(str, c.values())) + "\n" for c in table))
        args = ["--cases", path]
    status, out, _ = run_cli(*args, *cli_options({k: v for k, v in options.items() if v is not True}),
                             *[f"--{k}" for k, v in options.items() if v is True])
    assert status == 0
    assert_same_columns(result, read_sweep_csv(out))
    for i in range(result.rows):
        case = {name: result[name][i] for name in varied}
        alone = veldarin.fly(points=False, **options, **case)
        for name in added:
            if name in alone.fields:
                assert result[name][i] == alone.results[name] == alone.fields[name]
            else:
                assert np.isnan(result[name][i]) and name not in alone.results
