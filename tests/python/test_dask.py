# SPDX-License-Identifier: GPL-3.0-or-later
# veldarin.dask.sweep on a cluster of two worker processes of its own: the local rows.
import numpy as np
import pytest
from distributed import Client, LocalCluster

import veldarin
import veldarin.dask
from conftest import assert_same_columns

BASE = {"radius_end": 6.8e6, "max_evaluations": 100000}
GRID = {"radius_bgn": veldarin.sweep_values(0, 6578140, 3), "tetta": veldarin.sweep_values(170, 190, 4)}


@pytest.fixture(scope="module")
def client():
    # Ports chosen by the system, no dashboard: nothing shared with another run.
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, scheduler_port=0,
                      dashboard_address=None, worker_dashboard_address=None) as cluster, Client(cluster) as c:
        yield c


@pytest.mark.parametrize("chunk", [1, 5, 100])
def test_cluster_gives_the_local_rows(client, chunk):
    expected = veldarin.sweep(GRID, **BASE)
    assert_same_columns(veldarin.dask.sweep(client, GRID, chunk=chunk, **BASE), expected)
    assert len(client.scheduler_info()["workers"]) == 2


def test_cases_on_the_cluster(client):
    cases = [{"tetta": 180.0, "m0": 5000.0}, {"tetta": 175.0, "m0": 9000.0}, {"tetta": 0.0, "m0": 2000.0}]
    base = {"model": "variable", "radius_end": 7e6, "max_evaluations": 50000}
    assert_same_columns(veldarin.dask.sweep(client, cases, chunk=2, **base), veldarin.sweep(cases, **base))


def test_bad_values_raise_here(client):
    with pytest.raises(ValueError, match="--tetta takes a non-negative number"):
        veldarin.dask.sweep(client, {"tetta": [180, -1]}, **BASE)


@pytest.mark.parametrize("grid,message", [
    ({"tetta": np.linspace(170, 190, 1000), "v": np.linspace(7000, 8000, 1001)},
     "sweep: the grid has more than 1000000 flights"),
    ({"tetta": ["170", "180"]}, "tetta: the values are not numbers"),
], ids=["over the limit", "texts"])
def test_grids_are_refused_as_the_local_sweep_refuses_them(client, grid, message):
    with pytest.raises(ValueError, match=message):
        veldarin.sweep(grid, **BASE)
    with pytest.raises(ValueError, match=message):
        veldarin.dask.sweep(client, grid, **BASE)
