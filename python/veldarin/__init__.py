# SPDX-License-Identifier: GPL-3.0-or-later
"""Veldarin's low-thrust flights from Python, with the numbers of ``veldarin-flight``.

``fly(**options)`` flies one flight and returns its output points as numpy arrays and
its summary; ``sweep(grid_or_cases, **options)`` flies many on all cores and returns one
row per flight; ``tune(ranges, **options)`` searches options' ranges for the Pareto front
of two objectives; ``veldarin.dask.sweep`` spreads a sweep over a Dask cluster.

Options are named as the command-line options, with ``_`` for ``-`` (``radius_bgn``,
``max_evaluations``), and default to the example flight. A text value is read as the
command line reads it; a number flies as the float64 it is. A value the command line
would refuse raises ``ValueError`` with its message. A flight that ends in a run error
(a value left the float64 range) raises ``RunError``; its ``result`` holds the flight up
to the fault. Ctrl-C stops a flight at its next evaluation and raises
``KeyboardInterrupt``. Flights run without the GIL, so Python threads fly in parallel.
"""

from collections.abc import Mapping as _Mapping

import numpy as _np

from . import _veldarin

__version__ = _veldarin.__version__

#: The columns of every output point, as ``veldarin-flight --format csv`` names them.
POINT_COLUMNS = _veldarin.POINT_COLUMNS
#: The columns of a sweep's row after the swept values, as ``veldarin-flight --sweep``.
RESULT_COLUMNS = _veldarin.RESULT_COLUMNS
#: The flight options, as keyword arguments.
FLIGHT_OPTIONS = _veldarin.FLIGHT_OPTIONS
#: The options that end a flight early, as keyword arguments (None: no such end).
END_OPTIONS = _veldarin.END_OPTIONS
#: The most flights of one sweep, a grid or a list of cases.
MAX_GRID_FLIGHTS = _veldarin.MAX_GRID_FLIGHTS

__all__ = ["fly", "sweep", "sweep_values", "tune", "FlightResult", "SweepResult", "TuneResult", "RunError",
           "__version__", "POINT_COLUMNS", "RESULT_COLUMNS", "FLIGHT_OPTIONS", "END_OPTIONS", "MAX_GRID_FLIGHTS"]


class RunError(RuntimeError):
    """A flight ended in a run error: a division by zero, an overflow or an invalid
    operation (``end=fault``, exit status 1 of ``veldarin-flight``). ``result`` is the
    flight up to the fault."""

    def __init__(self, message, result):
        super().__init__(message)
        self.result = result


class _Columns(_Mapping):
    """Named numpy columns of equal length, also readable as attributes."""

    def __init__(self, columns):
        self._columns = columns

    def __getitem__(self, name):
        return self._columns[name]

    def __iter__(self):
        return iter(self._columns)

    def __len__(self):
        return len(self._columns)

    def __getattr__(self, name):
        columns = self.__dict__.get("_columns", {})
        if name in columns:
            return columns[name]
        raise AttributeError(f"{type(self).__name__!s} has no attribute {name!r}")

    def __dir__(self):
        return [*super().__dir__(), *self._columns]

    @property
    def columns(self):
        """The column names, in order."""
        return tuple(self._columns)

    def to_pandas(self):
        """The columns as a ``pandas.DataFrame`` (pandas is needed for this only)."""
        import pandas

        return pandas.DataFrame(self._columns, columns=list(self._columns))


class FlightResult(_Columns):
    """One flight: every output point's columns as float64 arrays, named as the CSV of
    ``veldarin-flight --format csv`` names them ({point_columns}; {optional_columns} where
    an option adds them), as attributes or by ``result["time_s"]``.

    The summary line's fields are attributes: ``end`` ({ends}); the counts ``points``,
    ``steps``, ``rejected``, ``backward`` and ``evaluations`` (int); ``seconds`` and
    {summary_fields}, and with the transfer physics {transfer_fields} (float64 to the last
    bit, which the command line prints to 15 digits; None where it prints ``n/a``).
    ``summary`` is that line and ``fields`` all its fields by name (a field named as a
    column, such as ``a_m``, is there only: the attribute is the column).

    ``results`` is the flight's row of a sweep by the names of ``RESULT_COLUMNS``
    ({result_columns}): the flight's end, as the summary's ``a_m``, ``e``, ``dv_m_s`` and
    ``propellant_kg`` are. ``nbytes`` is the memory of the columns.
    """

    def __init__(self, raw):
        points = raw["points"]
        super().__init__({name: points[k] for k, name in enumerate(raw["point_columns"])})
        self.summary = raw["summary"]
        self.results = raw["results"]
        counts, numbers = raw["counts"], raw["numbers"]
        self.fields = {}
        for pair in self.summary.split():
            key, _, text = pair.partition("=")
            self.fields[key] = counts[key] if key in counts else numbers[key] if key in numbers else text
        # A field named as a column (the end's value of that column) stays in fields: the
        # attribute is the column.
        self.__dict__.update({key: value for key, value in self.fields.items() if key not in self._columns})
        self.nbytes = sum(column.nbytes for column in points)

    def __repr__(self):
        return f"<veldarin.FlightResult {self.summary}>"


class SweepResult(_Columns):
    """A sweep: one row per flight in the grid's (or the cases') order, its columns the
    swept options then ``RESULT_COLUMNS`` (``end`` as a numpy array of str, counts as
    uint64, numbers as float64 with NaN where the command line's row is empty)."""

    def __repr__(self):
        return f"<veldarin.SweepResult {self.rows} rows: {', '.join(self._columns)}>"

    @property
    def rows(self):
        """The number of flights."""
        return len(next(iter(self._columns.values()), ()))


def fly(*, points=True, **options):
    """Fly one flight and return its ``FlightResult``.

    Keyword arguments are the options of ``veldarin-flight``, with ``_`` for ``-`` (either
    spelling, but one of them); each defaults to the example flight. A number is a float64
    (an int, a float, a numpy scalar) or a text read as the command line reads it; a switch
    is True or False; None is the default of an option whose default is none.
    ``points=False`` keeps no output points (the arrays are empty; the summary is the same).

{options}
    Raises ``ValueError`` (the command line's message) for a value it would refuse, an
    option the model does not use (``dmdt`` with the constant model) or one given under
    both spellings; ``TypeError`` for an unknown keyword, ``RunError`` when the flight ends
    in a run error and ``KeyboardInterrupt`` on Ctrl-C.
    """
    raw = _veldarin.fly(options, bool(points))
    result = FlightResult(raw)
    if raw["fault"]:
        raise RunError(raw["run_error"], result)
    return result


def sweep_values(start, stop, count):
    """The values of ``veldarin-flight --sweep NAME=START:STOP:COUNT``: COUNT evenly from
    START to STOP, the last one STOP itself (``numpy.linspace`` may differ in the last bit)."""
    return _np.array(_veldarin.sweep_values(float(start), float(stop), int(count)), dtype=_np.float64)


def _case_table(cases):
    """A list of cases as (names, rows): mappings of option to value, or a DataFrame."""
    if hasattr(cases, "to_dict") and hasattr(cases, "columns"):
        cases = cases.to_dict("records")
    cases = list(cases)
    if not cases:
        raise ValueError("sweep: no cases")
    names = list(cases[0])
    rows = []
    for i, case in enumerate(cases):
        if list(case) != names:
            raise ValueError(f"case {i}: the options {list(case)} are not those of case 0, {names}")
        rows.append(tuple(case.values()))
    return names, rows


def _grid_values(name, values):
    """One option's values in a grid as float64 numbers, or None where they are not numbers
    (refused then with the option's name, or as an option that is not swept): texts,
    None and True or False (numbers only of a switch) are not. A 2-D array is refused here."""
    switch = name.replace("-", "_") in _veldarin.SWITCH_OPTIONS
    if isinstance(values, (str, bytes)):
        return None
    if not switch and isinstance(values, (list, tuple)) and any(isinstance(v, (bool, _np.bool_)) for v in values):
        return None  # numpy would make numbers of them
    try:
        array = _np.asarray(values)
    except (TypeError, ValueError):
        return None
    if array.ndim > 1:
        raise ValueError(f"{name}: the values are an array of shape {array.shape}: a grid takes one list of values"
                         " for each option (a list of cases, for flights that are not a product)")
    if array.dtype.kind not in "biuf" or (array.dtype.kind == "b" and not switch):
        return None
    return _np.atleast_1d(array).astype(_np.float64).tolist()


def sweep(grid_or_cases, *, jobs=None, **options):
    """Fly a grid or a list of cases and return a ``SweepResult``, the rows of
    ``veldarin-flight --sweep`` (or ``--cases``).

    ``grid_or_cases`` is either a grid, a dict of option name to values
    (``{"tetta": veldarin.sweep_values(170, 190, 5), "accuracy": range(6, 10)}``; the
    product, the first option outermost, as repeated ``--sweep``), or a list of cases,
    each a dict of option to value with the same options in the same order (or a
    ``pandas.DataFrame``, one case a row). The other keyword arguments set the base
    flight as in ``fly``. ``jobs`` flights fly at a time (None: one per core); the rows
    are the same for any ``jobs``. A flight ending in a run error is a row with
    ``end == "fault"``, as in the command line's sweep.

    A grid's values are numbers (True and False for a switch), one list for each
    option; a case's values are numbers, texts read as the command line reads them, or
    True and False for a switch. A grid or a list holds at most ``MAX_GRID_FLIGHTS``
    flights, as the command line's.

    Raises ``ValueError`` for an empty or too large grid, for an option the model does not
    use (``dmdt`` with the constant model), for one both swept and given as a keyword or
    named twice, and for ``model`` in the grid or the cases: it is not swept (one sweep
    for each model).
    """
    if isinstance(grid_or_cases, _Mapping):
        names = [str(name) for name in grid_or_cases]
        values = [_grid_values(n, v) for n, v in zip(names, grid_or_cases.values())]
        columns = _veldarin.sweep_grid(names, values, options, jobs)
    else:
        names, rows = _case_table(grid_or_cases)
        columns = _veldarin.sweep_cases(names, rows, options, jobs)
    columns["end"] = _np.array(columns["end"], dtype=str)
    return SweepResult(dict(columns))


class TuneResult(SweepResult):
    """A tuning's Pareto front: the rows of ``veldarin-flight --tune``, its columns the tuned
    options then ``RESULT_COLUMNS``, by the first objective; ``summary`` counts the
    generations, the flights and those that did not reach their end, by how they ended."""

    def __init__(self, columns, summary):
        super().__init__(columns)
        self.summary = summary

    def __repr__(self):
        return f"<veldarin.TuneResult front of {self.rows} flights: {', '.join(self._columns)}>"


def tune(ranges, *, objectives=("time", "propellant"), population=32, generations=50, seed=0, jobs=None,
         **options):
    """Tune number options over their ranges with NSGA-II (pagmo) and return the Pareto front
    as a ``TuneResult``, the rows of ``veldarin-flight --tune``.

    ``ranges`` maps each option to its (FROM, TO), FROM below TO
    (``{"qlaw_effectivity": (0, 0.9)}``); ``objectives`` are two of ``"time"``
    (``flight_s``), ``"propellant"`` (``propellant_kg``) and ``"dv"`` (``dv_m_s``), both
    minimised over the flights that reach their end (the target radius or orbit); the
    others are dominated. ``population`` is a multiple of 4 from 8, flown for
    ``generations`` generations after the first, each on ``jobs`` cores (None: all). The
    same ``seed`` gives the same front at any ``jobs``, the command line's to the bit. The
    other keyword arguments set the flight as in ``fly``.
    """
    names = [str(name) for name in ranges]
    bounds = []
    for name, bound in zip(names, ranges.values()):
        try:
            low, high = bound
            bounds.append((float(low), float(high)))
        except (TypeError, ValueError):
            raise ValueError(f"{name}: the range is (FROM, TO), two numbers, not {bound!r}") from None
    if isinstance(objectives, str):
        objectives = objectives.split(",")
    for name, value in (("population", population), ("generations", generations), ("seed", seed)):
        if isinstance(value, bool) or not isinstance(value, int) or value < 0 or value >= 2**32:
            raise ValueError(f"{name} takes a whole number, not {value!r}")
    from . import _search  # pagmo, loaded for a tuning only

    raw = _veldarin.tune(names, bounds, [str(o) for o in objectives], population, generations, seed, options, jobs,
                         _search.BEGIN, _search.EVOLVE)
    columns = raw["columns"]
    columns["end"] = _np.array(columns["end"], dtype=str)
    return TuneResult(dict(columns), raw["summary"])


# ---- The docstrings, made from the option rows and the columns, as --help is ----------

_GROUPS = {
    "flight": "The flight:",
    "end": "Ends of a flight:",
    "transfer": "Transfer physics (each off by default; the window flies without them):",
    "integrator": "The integrator (for studies; the window keeps merson):",
}


def _keyword_text(text):
    """A row's help as Python names its options: ``--target-a`` is ``target_a``."""
    import re

    return re.sub(r"--([a-z][a-z0-9-]*)", lambda m: m.group(1).replace("-", "_"), text)


def _options_text(indent="    ", width=88):
    """Every option of ``fly``, in groups, as ``veldarin-flight --help`` lists them."""
    import textwrap

    lines = []
    for group, title in _GROUPS.items():
        lines.append(indent + title)
        for keyword, kind, value, text, default, row_group in _veldarin.OPTION_ROWS:
            if row_group != group:
                continue
            if kind == "switch":
                value = "True|False"
            elif kind == "choice":
                value = "|".join(f'"{word}"' for word in value.split("|"))
            label = f"{keyword}={value}"
            body = _keyword_text(f"{text} ({default})")
            wrapped = textwrap.wrap(body, width - len(indent) - 6)
            lines.append(f"{indent}  {label}")
            lines += [f"{indent}      {line}" for line in wrapped]
        lines.append("")
    return "\n".join(lines)


def _names(names):
    return ", ".join(f"``{name}``" for name in names)


def _filled(doc, **names):
    """A docstring with the names put in, its paragraphs filled again."""
    import inspect
    import textwrap

    for key, value in names.items():
        doc = doc.replace("{" + key + "}", _names(value))
    paragraphs = inspect.cleandoc(doc).split("\n\n")
    return "\n\n".join(textwrap.fill(" ".join(paragraph.split()), 88) for paragraph in paragraphs)


fly.__doc__ = fly.__doc__.replace("{options}", _options_text())
FlightResult.__doc__ = _filled(FlightResult.__doc__,
                               point_columns=POINT_COLUMNS, optional_columns=_veldarin.OPTIONAL_POINT_COLUMNS,
                               ends=_veldarin.END_NAMES, summary_fields=_veldarin.SUMMARY_FIELDS,
                               transfer_fields=_veldarin.TRANSFER_SUMMARY_FIELDS, result_columns=RESULT_COLUMNS)
