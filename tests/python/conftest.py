# SPDX-License-Identifier: GPL-3.0-or-later
# The module's tests compare it with veldarin-flight, named by VELDARIN_FLIGHT (CTest sets
# it, and PYTHONPATH to the build's package folder).
import os
import subprocess

import numpy as np
import pytest


def flight_program():
    return os.environ["VELDARIN_FLIGHT"]


def run_cli(*args, check=True):
    """veldarin-flight with args: (status, stdout, stderr); a status of a run error or a
    refusal fails unless check is false."""
    # Bytes read as they are: the CSV's CRLF stays.
    done = subprocess.run([flight_program(), *map(str, args)], capture_output=True)
    stdout, stderr = done.stdout.decode(), done.stderr.decode()
    if check and done.returncode not in (0, 3, 4, 5, 7):
        raise AssertionError(f"veldarin-flight {args}: status {done.returncode}: {stderr}")
    return done.returncode, stdout, stderr


def cli_options(options):
    """fly()'s keyword arguments as veldarin-flight's options."""
    args = []
    for name, value in options.items():
        args += ["--" + name.replace("_", "-"), value]
    return args


def read_sweep_csv(text):
    """A sweep's CSV as columns: end as str, evaluations as int, others float (NaN for empty)."""
    lines = text.split("\r\n")
    assert lines[-1] == ""
    names = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:-1]]
    columns = {}
    for k, name in enumerate(names):
        texts = [row[k] for row in rows]
        if name == "end":
            columns[name] = np.array(texts, dtype=str)
        elif name == "evaluations":
            columns[name] = np.array([int(t) for t in texts], dtype=np.uint64)
        else:
            columns[name] = np.array([float(t) if t else np.nan for t in texts], dtype=np.float64)
    return columns


def assert_same_columns(actual, expected):
    assert list(actual) == list(expected)
    for name in expected:
        a, e = np.asarray(actual[name]), expected[name]
        assert a.dtype == e.dtype, name
        if a.dtype.kind == "f":
            assert np.array_equal(a, e, equal_nan=True), name
        else:
            assert np.array_equal(a, e), name


@pytest.fixture
def cli():
    return run_cli
