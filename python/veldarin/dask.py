# SPDX-License-Identifier: GPL-3.0-or-later
"""Sweeps spread over a Dask ``distributed`` cluster, for more flights than one machine
flies in good time. ``distributed`` is needed only here, and only when called."""

import functools
import itertools
from collections.abc import Mapping

import numpy as np

import veldarin


def _fly_chunk(cases, options):
    return dict(veldarin.sweep(cases, **options))


def sweep(client, grid_or_cases, *, chunk=64, jobs=None, **options):
    """Fly a grid or a list of cases on the workers of ``client`` (a
    ``distributed.Client``) in chunks of ``chunk`` flights, each chunk a local
    ``veldarin.sweep`` with ``jobs`` flights at a time on its worker, and return the same
    ``SweepResult`` as ``veldarin.sweep(grid_or_cases, **options)`` on this machine.

    Every worker needs the module ``veldarin`` of the same version. A bad value raises
    the ``ValueError`` of the worker that met it here.
    """
    if isinstance(grid_or_cases, Mapping):
        names = [str(name) for name in grid_or_cases]
        values = [veldarin._grid_values(n, v) for n, v in zip(names, grid_or_cases.values())]
        for name, listed in zip(names, values):
            if listed is None:
                raise ValueError(f"{name}: the values are not numbers")
        # Refused before the product is made, as veldarin.sweep refuses it.
        if np.prod([float(len(v)) for v in values]) > veldarin.MAX_GRID_FLIGHTS:
            raise ValueError(f"sweep: the grid has more than {veldarin.MAX_GRID_FLIGHTS} flights")
        cases = [dict(zip(names, row)) for row in itertools.product(*values)]
    else:
        cases = list(grid_or_cases.to_dict("records") if hasattr(grid_or_cases, "to_dict") else grid_or_cases)
    if not cases:
        raise ValueError("sweep: no cases")
    if not isinstance(chunk, int) or chunk < 1:
        raise ValueError("chunk takes a whole number above 0")
    chunks = [cases[i:i + chunk] for i in range(0, len(cases), chunk)]
    futures = client.map(functools.partial(_fly_chunk, options={**options, "jobs": jobs}), chunks, pure=False)
    parts = client.gather(futures)
    names = list(parts[0])
    return veldarin.SweepResult({name: np.concatenate([part[name] for part in parts]) for name in names})
