# SPDX-License-Identifier: GPL-3.0-or-later
# veldarin.tune against veldarin-flight --tune: the same front, value for value, at any jobs,
# and the command line's refusals as ValueError.
import numpy as np
import pytest

import veldarin
from conftest import cli_options, read_sweep_csv, run_cli

# A Q-law to 9000 km and e 0.2 in about two days; the evaluation limit stops some flights.
TRANSFER = dict(model="variable", steering="qlaw", target_a=9000e3, target_e=0.2, integrator="dop853",
                max_evaluations=30000)
RANGES = {"qlaw_effectivity": (0, 0.9), "dmdt": (0.008, 0.012)}


def test_the_front_is_the_command_lines_at_any_jobs():
    status, out, err = run_cli(*cli_options(TRANSFER), "--tune", "qlaw-effectivity=0:0.9", "--tune",
                               "dmdt=0.008:0.012", "--population", 12, "--generations", 3, "--seed", 5)
    assert status == 0, err
    expected = read_sweep_csv(out)
    for jobs in (1, 4):
        front = veldarin.tune(RANGES, population=12, generations=3, seed=5, jobs=jobs, **TRANSFER)
        assert list(front) == list(expected)
        for name, column in expected.items():
            np.testing.assert_array_equal(front[name], column, err_msg=name)
        assert front.summary == err.strip().removeprefix("tune: ")
    assert front.rows >= 3 and set(front.end) == {"orbit"}
    assert np.all(np.diff(front.flight_s) >= 0)


@pytest.mark.parametrize("ranges, options, message", [
    ({"accuracy": (4, 8)}, {}, "--accuracy is not a number over a range"),
    ({"tetta": (5, 5)}, {}, "FROM is below TO"),
    ({"tetta": (190, 170)}, {}, "FROM is below TO"),
    ({"qlaw_effectivity": (0, 2)}, {"steering": "qlaw", "target_a": 9e6}, "from 0 to 1"),
    ({"tetta": (170, 190)}, {"tetta": 180}, "tetta is tuned and also given"),
    ({"tetta": (170, 190)}, {"steering": "prograde"}, "--tetta is not used with --steering prograde"),
    ({"speed": (1, 2)}, {}, "'speed' is not a flight option"),
    ({"tetta": (170,)}, {}, "the range is (FROM, TO)"),
])
def test_what_the_command_line_refuses_raises_value_error(ranges, options, message):
    with pytest.raises(ValueError) as raised:
        veldarin.tune(ranges, objectives="time,dv", population=8, generations=1, **options)
    assert message in str(raised.value)


@pytest.mark.parametrize("keywords, message", [
    ({"population": 10}, "multiple of 4 from 8"),
    ({"generations": 0}, "generations takes"),
    ({"objectives": ("time", "time")}, "two different"),
    ({"objectives": ("time", "mass")}, "not 'mass'"),
    ({"objectives": ("time", "propellant")}, "the constant model spends no propellant"),
])
def test_a_search_that_cannot_run_raises_value_error(keywords, message):
    arguments = dict(objectives="time,dv", population=8, generations=1)
    arguments.update(keywords)
    with pytest.raises(ValueError) as raised:
        veldarin.tune({"tetta": (170, 190)}, **arguments)
    assert message in str(raised.value)


def test_only_a_tuning_loads_the_search():
    import subprocess
    import sys

    code = ("import veldarin; maps = lambda: open('/proc/self/maps').read(); print('libpagmo' in maps()); "
            "veldarin.tune({'tetta': (170, 190)}, objectives='time,dv', population=8, generations=1, "
            "radius_end=6600000); print('libpagmo' in maps())")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert done.stdout.split() == ["False", "True"]
