"""The tables of a run and of a sweep as pandas DataFrames, each column of
one declared type.

The dtype policy, the same in every frame: a number is float64 holding the
run's value, which is a single-precision float for every value but the cost
index (computed in double): that float widened exactly, so that
numpy.float32(v) is the run's value again and the report's rounding of it
gives the report's text; a value the run did not reach (null in quorvel.json,
an empty cell of the sweep) is NaN. Counts are pandas' nullable Int64, yes or
no its nullable boolean, free text its string dtype, a name from a short
list (segment, status, step) a categorical of that list, so that a row
without a value leaves its column's type as it is."""
import numpy

# Every status a run can end with, in the order docs/results.md lists them.
STATUSES = ("converged", "final_pass", "first_flight_longer", "iteration_limit", "distance_jump", "no_cruise",
            "stopped", "read_error", "output_error", "input_protected", "internal_error")
# The cost iterations a flight can come from.
ITERATIONS_USED = ("fitted", "bracketed")
# The segments of the profile table, in the order of a flight.
SEGMENTS = ("climb", "cruise_start", "cruise_end", "descent", "arrival")
# How the cost iteration chose a flight's percentage.
STEPS = ("start", "second_trial", "fit", "final_pass", "bisection", "raised")

# The kinds of value, and the dtype of each (a tuple of names is a
# categorical of them).
SINGLE = "single"    # a single-precision value of the run
DOUBLE = "double"    # a value computed in double (the cost index)
COUNT = "count"
FLAG = "flag"
TEXT = "text"
DTYPES = {SINGLE: "float64", DOUBLE: "float64", COUNT: "Int64", FLAG: "boolean", TEXT: "string"}

PROFILE = {"segment": SEGMENTS, "distance_nm": SINGLE, "time_s": SINGLE, "altitude_ft": SINGLE, "mach": SINGLE,
           "kias": SINGLE, "ktas": SINGLE, "ground_speed_kt": SINGLE, "weight_lb": SINGLE, "fuel_used_lb": SINGLE,
           "fuel_flow_lb_per_hr": SINGLE, "epr": SINGLE, "path_angle_deg": SINGLE, "wind_along_track_kt": SINGLE}
CLIMB = {"energy_ft": SINGLE, "altitude_ft": SINGLE, "mach": SINGLE, "kias": SINGLE, "ktas": SINGLE,
         "edot_ft_per_s": SINGLE, "path_angle_deg": SINGLE, "time_s": SINGLE, "distance_nm": SINGLE,
         "fuel_lb": SINGLE, "idle": FLAG, "epr": SINGLE, "cost_usd_per_energy_ft": SINGLE,
         "fuel_flow_lb_per_hr": SINGLE, "wind_along_track_kt": SINGLE}
DESCENT = {**CLIMB, "sum_cost_usd_per_energy_ft": SINGLE}
ITERATIONS = {"flight": COUNT, "pc": SINGLE, "distance_nm": SINGLE, "fuel_lb": SINGLE, "time_s": SINGLE,
              "cost_usd": SINGLE, "step": STEPS}
CRUISE_TABLE = {"weight_lb": SINGLE, "altitude_ft": SINGLE, "energy_ft": SINGLE, "cost_usd_per_nm": SINGLE,
                "fuel_flow_lb_per_hr": SINGLE, "optimum": FLAG}
# The sweep's columns by kind; the input and value columns come from the
# CSV's header, every one a single-precision value but these.
SWEEP_KINDS = {"case": COUNT, "cost_index": DOUBLE, "status": STATUSES, "message": TEXT, "iterations": COUNT,
               "range_met": FLAG, "refine_flights": COUNT, "warnings": COUNT, "iteration_used": ITERATIONS_USED}


def _pandas():
    try:
        import pandas
    except ImportError as e:
        raise ImportError("quorvel's tables need pandas (Debian: apt install python3-pandas)") from e
    return pandas


def _single(values):
    """Single-precision values (floats, ints, None) as the float64 they widen to."""
    return numpy.array([numpy.nan if v is None else v for v in values], dtype=numpy.float32).astype(numpy.float64)


def _column(pandas, kind, values):
    values = list(values)
    if isinstance(kind, tuple):
        extra = sorted({v for v in values if v is not None and v not in kind})
        return pandas.Categorical(values, categories=list(kind) + extra)
    if kind == SINGLE:
        return _single(values)
    if kind == DOUBLE:
        return numpy.array([numpy.nan if v is None else v for v in values], dtype=numpy.float64)
    return pandas.array(values, dtype=DTYPES[kind])


def frame(columns, records):
    """A DataFrame of `records` (dicts) with the declared `columns` {name: kind}."""
    pandas = _pandas()
    return pandas.DataFrame({name: _column(pandas, kind, (r.get(name) for r in records))
                             for name, kind in columns.items()})


def profile_frame(profile):
    """The profile table (Result.profile: segment names and float32 arrays)."""
    pandas = _pandas()
    return pandas.DataFrame({name: pandas.Categorical(list(profile[name]), categories=list(SEGMENTS))
                             if isinstance(kind, tuple) else numpy.asarray(profile[name]).astype(numpy.float64)
                             for name, kind in PROFILE.items()})


def rows_frame(rows, descent):
    return frame(DESCENT if descent else CLIMB, rows)


def iterations_frame(iterations):
    return frame(ITERATIONS, [{**it, "flight": k + 1} for k, it in enumerate(iterations)])


def cruise_table_frame(table):
    """One row per weight and altitude of the cruise table, heaviest weight
    first, each weight's rows in the table's order; `optimum` marks the row
    that is the weight's optimum cruise."""
    records = []
    for w in (table or {}).get("weights") or []:
        for r in w.get("rows") or []:
            optimum = r.get("altitude_ft") == w.get("altitude_ft") and r.get("energy_ft") == w.get("energy_ft")
            records.append({**r, "weight_lb": w.get("weight_lb"), "optimum": optimum})
    return frame(CRUISE_TABLE, records)


def sweep_kind(name):
    return SWEEP_KINDS.get(name, SINGLE)


def sweep_frame(header, rows):
    """The rows of a sweep (CSV lines without their line ends) under the CSV's header."""
    import csv
    pandas = _pandas()
    names = header.split(",")
    cells = list(csv.reader(rows)) if rows else []
    columns = {}
    for k, name in enumerate(names):
        kind = sweep_kind(name)
        texts = [c[k] if k < len(c) else "" for c in cells]
        if kind == COUNT:
            values = [None if t == "" else int(t) for t in texts]
        elif kind == FLAG:
            values = [None if t == "" else t == "true" for t in texts]
        elif kind in (SINGLE, DOUBLE):
            # The CSV writes each value as the shortest decimal that reads
            # back as it; read back to its own precision.
            values = numpy.array([t if t != "" else "nan" for t in texts], dtype=str)
            try:
                as_float = values.astype(numpy.float32 if kind == SINGLE else numpy.float64)
            except ValueError:
                # A column of text this table does not know: kept as text.
                columns[name] = _column(pandas, TEXT, texts)
                continue
            columns[name] = as_float.astype(numpy.float64)
            continue
        elif isinstance(kind, tuple):
            # A name from a list; an empty cell (no flight) holds none.
            values = [None if t == "" else t for t in texts]
        else:
            values = texts
        columns[name] = _column(pandas, kind, values)
    return pandas.DataFrame(columns, columns=names)


def sweep_dataset(rows, axes):
    """A grid sweep's rows as an xarray Dataset with one dimension per grid
    axis, in the sweep's order (every other column a variable over them)."""
    try:
        import xarray  # noqa: F401
    except ImportError as e:
        raise ImportError("as_xarray=True needs xarray (Debian: apt install python3-xarray)") from e
    indexed = rows.set_index(list(axes))
    if not indexed.index.is_unique:
        raise ValueError("as_xarray: the cases are not a grid of " + ", ".join(axes))
    plain = {}
    for name in indexed.columns:
        col = indexed[name]
        # xarray holds numpy arrays: a nullable column becomes float (NaN for
        # a missing value) or object, a categorical its labels.
        if isinstance(col.dtype, _pandas().CategoricalDtype) or col.dtype == DTYPES[TEXT]:
            plain[name] = col.astype(object).where(col.notna(), None)
        elif col.dtype == DTYPES[FLAG]:
            plain[name] = col.astype(object).where(col.notna(), None) if col.isna().any() else col.astype(bool)
        elif col.dtype == DTYPES[COUNT]:
            plain[name] = col.astype("float64") if col.isna().any() else col.astype("int64")
        else:
            plain[name] = col
    return _pandas().DataFrame(plain, index=indexed.index).to_xarray()
