# SPDX-License-Identifier: GPL-3.0-or-later
from collections.abc import Iterable, Mapping, Sequence
from typing import Any, Optional, Union, Unpack

from . import FlightOptions, Number, SweepResult

def sweep(
    client: Any,
    grid_or_cases: Union[Mapping[str, Iterable[float]], Sequence[Mapping[str, Number]], Any],
    *,
    chunk: int = ...,
    jobs: Optional[int] = ...,
    **options: Unpack[FlightOptions],
) -> SweepResult: ...
