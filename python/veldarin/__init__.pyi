# SPDX-License-Identifier: GPL-3.0-or-later
from collections.abc import Iterable, Iterator, Mapping, Sequence
from typing import Any, Literal, Optional, Tuple, TypedDict, Union, Unpack

import numpy as np
import numpy.typing as npt

__version__: str
POINT_COLUMNS: tuple[str, ...]
RESULT_COLUMNS: tuple[str, ...]
FLIGHT_OPTIONS: tuple[str, ...]
END_OPTIONS: tuple[str, ...]
MAX_GRID_FLIGHTS: int

End = Literal["radius", "fuel", "time", "surface", "stopped", "fault", "orbit", "law"]
# A float64, or a text read as the command line reads it; True and False are no numbers.
Number = Union[float, int, str, np.floating, np.integer]
# The columns of FlightResult, also its attributes (through __getattr__).
PointColumn = Literal[
    "time_s", "x_m", "y_m", "vx_m_s", "vy_m_s", "mass_kg", "radius_m", "speed_m_s", "a_m", "e", "dv_m_s", "propellant_kg"
]

class RunError(RuntimeError):
    result: FlightResult
    def __init__(self, message: str, result: FlightResult) -> None: ...

class _Columns(Mapping[str, np.ndarray]):
    def __getitem__(self, name: str) -> np.ndarray: ...
    def __iter__(self) -> Iterator[str]: ...
    def __len__(self) -> int: ...
    def __getattr__(self, name: str) -> np.ndarray: ...
    @property
    def columns(self) -> tuple[str, ...]: ...
    def to_pandas(self) -> Any: ...

class FlightResult(_Columns):
    def __getitem__(self, name: PointColumn) -> npt.NDArray[np.float64]: ...  # type: ignore[override]
    summary: str
    fields: dict[str, Union[str, int, float, None]]
    results: dict[str, Union[str, int, float, None]]
    nbytes: int
    end: End
    points: int
    steps: int
    rejected: int
    backward: int
    evaluations: int
    seconds: float
    reference_seconds: Optional[float]
    reference_error: Optional[float]
    target_s: Optional[float]
    fuel_s: Optional[float]
    min_radius_m: Optional[float]
    # With the transfer physics only (an AttributeError without): the time thrusting and in
    # the Earth's shadow, s.
    thrust_s: float
    shadow_s: float
    # With the conical shadow only: the time in the penumbra, s; with the power model only:
    # the thruster's mean power while thrusting, W.
    penumbra_s: float
    mean_power_w: float
    # In 3-D only (--inclination, --raan, --obliquity): the end's orbit plane, degrees.
    i_deg: float
    raan_deg: float

class SweepResult(_Columns):
    @property
    def rows(self) -> int: ...

class FlightOptions(TypedDict, total=False):
    model: Literal["constant", "variable", "power"]
    radius_bgn: Number
    v: Number
    acceleration: Number
    dmdt: Number
    ve: Number
    m0: Number
    tetta: Number
    radius_end: Number
    accuracy: Union[int, str]
    discret: Union[int, str]
    steering: Literal["radial-angle", "prograde", "retrograde", "inertial", "qlaw", "edelbaum"]
    qlaw_effectivity: Number
    qlaw_weight_a: Number
    qlaw_weight_e: Number
    qlaw_weight_i: Number
    j2: Union[bool, np.bool_]
    circular_start: Union[bool, np.bool_]
    inclination: Number
    raan: Number
    shadow: Union[bool, np.bool_]
    sun_angle: Number
    sun_turning: Union[bool, np.bool_]
    obliquity: Number
    shadow_model: Literal["cylinder", "conical"]
    target_a: Optional[Number]
    target_e: Number
    target_i: Optional[Number]
    target_a_tol: Number
    target_e_tol: Number
    target_i_tol: Number
    power: Number
    power_decay: Number
    bus_power: Number
    efficiency: Number
    isp: Number
    power_min: Number
    power_max: Number
    duty: Optional[str]
    integrator: Literal["merson", "dop853"]
    rtol: Number
    atol: Number
    max_evaluations: Optional[Union[int, str]]
    surface_radius: Optional[Number]

def fly(*, points: bool = ..., **options: Unpack[FlightOptions]) -> FlightResult: ...
def sweep_values(start: float, stop: float, count: int) -> npt.NDArray[np.float64]: ...
def sweep(
    grid_or_cases: Union[Mapping[str, Union[Iterable[float], npt.ArrayLike]], Sequence[Mapping[str, Number]], Any],
    *,
    jobs: Optional[int] = ...,
    **options: Unpack[FlightOptions],
) -> SweepResult: ...

class TuneResult(SweepResult):
    summary: str

def tune(
    ranges: Mapping[str, Tuple[float, float]],
    *,
    objectives: Union[Sequence[str], str] = ...,
    population: int = ...,
    generations: int = ...,
    seed: int = ...,
    jobs: Optional[int] = ...,
    **options: Unpack[FlightOptions],
) -> TuneResult: ...
