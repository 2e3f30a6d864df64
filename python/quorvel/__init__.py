"""quorvel: the minimum-cost flight profile of a three-engine jet transport.

    import quorvel
    r = quorvel.run("mission_compute.inp", engine="engine.dat", wind="wind.dat")
    r.status, r.totals["total"]["fuel_lb"]
    r.to_pandas()                      # the profile, one row per point
    quorvel.sweep("mission_compute.inp", engine="engine.dat", wind="wind.dat",
                  grid={"range_nm": "500:3000:100", "time_cost_usd_per_hr": [1500, 2500]})

Each run has a state of its own and runs with the interpreter's lock
released, so runs on Python threads go side by side. See docs/python.md.
"""

import csv
import io
import json
import os

try:
    from . import _core
except ImportError as _error:
    # Without the extension (a build without the module, or the source tree)
    # the package still draws figures and writes pages (quorvel.plot,
    # quorvel.report, the quorvel-plot command); running a mission says
    # what is missing.
    class _Unbuilt:
        # Why the extension did not load, when it is there but failed.
        reason = "" if "cannot import name '_core'" in str(_error) else f" ({_error})"

        def __getattr__(self, name):
            raise ImportError(f"quorvel's extension quorvel._core is not built or not found{self.reason}: build "
                              "the target quorvel_python and put <build>/python on PYTHONPATH (docs/python.md)")

        class MissionError(ValueError):
            pass

    _core = _Unbuilt()
    del _error

__all__ = ["InputError", "Mission", "MissionError", "Result", "run", "sweep"]

# The profile table's columns, as quorvel_profile.csv names them.
PROFILE_COLUMNS = ("segment", "distance_nm", "time_s", "altitude_ft", "mach", "kias", "ktas",
                   "ground_speed_kt", "weight_lb", "fuel_used_lb")

_EXIT_READ_ERROR = 2


class InputError(Exception):
    """An input that is missing or cannot be read.

    file: the file as it was named; record: the 1-based record (None for a
    file that does not open, 0 for a record that is missing); columns: the
    (first, last) columns read, or None; text: what was found there; result:
    the Result of the run (status "read_error"), whose report holds what was
    written before the error.
    """

    def __init__(self, message, file=None, record=None, columns=None, text=None, result=None):
        super().__init__(message)
        self.message = message
        self.file = file
        self.record = record
        self.columns = columns
        self.text = text
        self.result = result


# A fault of a mission: a ValueError whose file, line, key, found and reason
# say where and what.
MissionError = _core.MissionError

# The name a mission made in Python goes by in messages and quorvel.json.
_UNNAMED = "(mission)"


class Mission:
    """A mission by name, as a mission file holds it.

    Mission(takeoff_weight_lb=160000, range_nm=2200, cost_index=45) takes
    the mission file's key names (docs/input-format.md); what is not given
    takes its default. Mission.load(path) reads a mission file (.toml) or a
    general input (any other name). A field's value is an attribute
    (m.range_nm). An unknown name, or a value of the wrong type or that
    does not fit its field, raises MissionError, a ValueError naming the
    field.
    """

    __slots__ = ("_m", "_text", "_from_file")

    def __init__(self, **fields):
        self._m = _core.MissionCore()
        self._text = None
        self._from_file = False
        for key, value in fields.items():
            self._m.set(key, value)

    @classmethod
    def load(cls, path):
        """The mission of a mission file (.toml) or of a general input file."""
        path = os.fspath(path)
        m = cls.__new__(cls)
        if path.endswith(".toml"):
            m._m = _core.read_mission(path)
            m._text = None
            m._from_file = True
            return m
        try:
            with open(path, "rb") as f:
                text = f.read()
        except OSError as e:
            raise InputError(f"cannot open the general input file '{path}': {e.strerror}", file=path) from e
        try:
            m._m = _core.mission_of_general(text, path)
        except _core.ReadFault as e:
            message, file, record, first, last, found = e.args
            raise InputError(message, file=file, record=record, columns=(first, last) if first > 0 else None,
                             text=found) from None
        # Run as it stands, so that the run is that of the file itself.
        m._text = text
        m._from_file = False
        return m

    def replace(self, **fields):
        """A copy with those fields changed; a cost index replaces a given time cost and the other way round."""
        m = Mission.__new__(Mission)
        core = self._m
        if "cost_index" in fields:
            core = core.without("time_cost_usd_per_hr")
        if "time_cost_usd_per_hr" in fields:
            core = core.without("cost_index")
        m._m = core.copy()
        m._text = None
        m._from_file = self._from_file
        for key, value in fields.items():
            m._m.set(key, value)
        return m

    def to_toml(self):
        """The mission file's text."""
        return self._m.to_toml()

    def to_general_input(self):
        """The general input's fixed-column text that a run of the mission reads."""
        return self._m.to_general_input()

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        return self._m.value(name)

    def __repr__(self):
        return f"<quorvel.Mission {self._m.name or _UNNAMED}>"

    def _general(self):
        name = self._m.name or _UNNAMED
        return name, self._text if self._text is not None else self.to_general_input()

    def _files(self):
        # A mission file's run takes its [files] and their defaults, as
        # quorvel run MISSION.toml does; any other mission only what it names.
        return self._m.files() if self._from_file else self._m.given_files()

    def _bracketed(self):
        return self._m.bracketed

    def _refine(self):
        return self._m.value("refine")


class Result:
    """The result of one run.

    status, message and exit_status as quorvel.json holds them; range_met
    (None without a trajectory); document, the dict equal to quorvel.json as
    json.load reads it; totals, the final trajectory's fuel, time, distance
    and cost by segment (climb, cruise, descent, total); profile, the profile
    table's columns (segment names and float32 arrays); report and log, the
    texts of quorvel.out and quorvel.log. document and profile are built
    the first time they are read.
    """

    __slots__ = ("_outcome", "_document", "_profile")

    def __init__(self, outcome):
        self._outcome = outcome
        self._document = None
        self._profile = None

    @property
    def status(self):
        return self._outcome.status

    @property
    def message(self):
        return self._outcome.message

    @property
    def exit_status(self):
        return self._outcome.exit_status

    @property
    def range_met(self):
        """The final flight's distance within 5 NM of the trip range (None without a flight)."""
        return self._outcome.range_met

    @property
    def refinement(self):
        """quorvel.json's refinement: the flights weighed and the one chosen (None when not asked for)."""
        return self.document.get("refinement")

    @property
    def warnings(self):
        """The warnings on the run's inputs and those the run found, as quorvel.json's warnings:
        a list of dicts with code, key (None when about no one value), value and message."""
        return self.document["warnings"]

    @property
    def document(self):
        if self._document is None:
            # The text quorvel.json holds, read once.
            self._document = json.loads(self._outcome.json_text())
        return self._document

    @property
    def totals(self):
        return self._outcome.totals()

    @property
    def profile(self):
        if self._profile is None:
            import numpy

            columns = self._outcome.profile()
            columns["segment"] = numpy.array(columns["segment"], dtype=str)
            self._profile = columns
        return self._profile

    @property
    def report(self):
        return self._outcome.report

    @property
    def log(self):
        return self._outcome.log

    def to_pandas(self):
        """The profile as a pandas DataFrame, one row per point along the track."""
        pandas = _pandas("Result.to_pandas()")
        return pandas.DataFrame({name: self.profile[name] for name in PROFILE_COLUMNS})

    def __repr__(self):
        return f"<quorvel.Result {self.status}: {self.message}>"


def _pandas(what):
    try:
        import pandas
    except ImportError as e:
        raise ImportError(f"{what} needs pandas (Debian: apt install python3-pandas)") from e
    return pandas


def _path(p):
    return None if p is None else os.fspath(p)


def _general_of(mission):
    """The general input of a mission: (name, text), text None for a file the run reads itself."""
    if isinstance(mission, (str, os.PathLike)):
        return os.fspath(mission), None
    general = getattr(mission, "_general", None)
    if general is None:
        raise TypeError(f"mission: a file name or a quorvel.Mission, not {type(mission).__name__}")
    return general()


def _mission_of(mission):
    """A mission file named by a path is read as a Mission; anything else stays as it is."""
    if isinstance(mission, (str, os.PathLike)) and os.fspath(mission).endswith(".toml"):
        return Mission.load(mission)
    return mission


def _files_of(mission, engine, wind, table, out_dir=None):
    files = getattr(mission, "_files", None)
    given = files() if files is not None else {}
    # A mission's own cruise table file is written only with the other files
    # (out_dir); a mission that reads its table back reads it in any case.
    if out_dir is None and isinstance(mission, Mission) and not mission.read_cruise_table:
        given.pop("table", None)
    engine = _path(engine) if engine is not None else given.get("engine")
    wind = _path(wind) if wind is not None else given.get("wind")
    table = _path(table) if table is not None else given.get("table")
    if engine is None:
        raise TypeError("run: engine= names the engine data file")
    if wind is None:
        raise TypeError("run: wind= names the wind data file")
    return engine, wind, table


def _refine_code(refine, mission):
    """The refinement asked for (refine=, else the mission's own) as the extension takes it."""
    if refine is None or refine is False:
        refine = mission._refine() if isinstance(mission, Mission) else False
    if refine is False:
        return 0
    if refine is True:
        return 1
    if refine == "wide":
        return 2
    raise ValueError(f"refine: False, True or \"wide\", not {refine!r}")


def run(mission, engine=None, wind=None, table=None, out_dir=None, bracketed=False, strict=False,
        refine=None):
    """Runs one mission in this process and returns its Result.

    mission: a general input file name, a mission file name (.toml), or a
    quorvel.Mission. engine and wind name the engine and wind data files
    (a mission file's [files] gives them when they are not); table the
    cruise table file (a run that reads its table back needs it; a
    computing run writes it when given, and else keeps it in memory). With
    out_dir the run writes the files of the command line's run there
    (quorvel.out, quorvel.log, quorvel.json, quorvel_profile.csv, and a
    mission file's cruise table file); without it, no file but the table
    passed as table=.
    bracketed: the bracketed cost iteration, as quorvel run --bracketed.
    strict: a warning on the inputs (Result.warnings, as quorvel check
    gives them) raises InputError before anything runs, and one the run
    finds ends it as an input error, as quorvel run --strict.
    refine: True for the cheapest flight over the climb and descent's cost
    percentage, "wide" for that and the planning time cost (quorvel run
    --refine, --refine=wide); None or False: the mission's refine key.

    A missing or unreadable input raises InputError; a run that stops
    without a result is a Result with its status.
    """
    mission = _mission_of(mission)
    name, text = _general_of(mission)
    engine, wind, table = _files_of(mission, engine, wind, table, out_dir)
    bracketed = bool(bracketed) or (isinstance(mission, Mission) and mission._bracketed())
    strict = bool(strict) or (isinstance(mission, Mission) and bool(mission._m.strict))
    # A mission by name is judged by its keys; a general input by its columns.
    core = mission._m if isinstance(mission, Mission) and mission._text is None else None
    outcome = _core.run(name, text, wind, engine, table, _path(out_dir), bracketed, core, strict,
                        _refine_code(refine, mission))
    result = Result(outcome)
    if outcome.exit_status == _EXIT_READ_ERROR:
        _raise_input_error(outcome, result, table)
    return result


def _raise_input_error(outcome, result, table):
    read = outcome.read_error
    message = outcome.message
    if read is not None:
        file, record, first, last, found = read
        if table is None and file == "" and outcome.itable != 0:
            raise InputError(f"the mission reads its cruise table back (first run option {outcome.itable}): "
                             "give table=PATH", file=None, result=result)
        columns = (first, last) if first > 0 else None
        raise InputError(message, file=file, record=record, columns=columns, text=found, result=result)
    raise InputError(message, file=outcome.unopened_file or None, result=result)


def _grid_of(grid):
    out = {}
    for key, values in (grid or {}).items():
        if isinstance(values, str):
            out[key] = values
        elif isinstance(values, (int, float)) and not isinstance(values, bool):
            out[key] = [_decimal_text(values)]
        else:
            out[key] = [_decimal_text(v) for v in values]
    return out


def _decimal_text(v):
    if isinstance(v, bool):
        raise ValueError(f"grid: {v!r} is not a number")
    if isinstance(v, float):
        return repr(v)
    return str(v)


def _cases_of(cases):
    """(csv text, name) of the cases: a CSV file name, a DataFrame or a list of dicts."""
    if cases is None:
        return None, ""
    if isinstance(cases, (str, os.PathLike)):
        name = os.fspath(cases)
        with open(name, encoding="utf-8", newline="") as f:
            return f.read(), name
    if hasattr(cases, "to_dict"):
        cases = cases.to_dict("records")
    rows = list(cases)
    if not rows:
        raise ValueError("cases: no case given")
    columns = list(rows[0].keys())
    text = io.StringIO()
    w = csv.writer(text, lineterminator="\n")
    w.writerow(columns)
    for r in rows:
        if set(r.keys()) != set(columns):
            raise ValueError(f"cases: every case names the same inputs ({', '.join(columns)})")
        w.writerow(["" if r[c] is None else _decimal_text(r[c]) for c in columns])
    return text.getvalue(), "cases"


def _read(path):
    with open(path, "rb") as f:
        return f.read()


class _Sweep:
    """Everything a sweep's task needs, the files' contents with it (not their paths)."""

    def __init__(self, mission, engine, wind, grid, cases, threads, bracketed, refine=None):
        mission = _mission_of(mission)
        self.refine = _refine_code(refine, mission)
        bracketed = bool(bracketed) or (isinstance(mission, Mission) and mission._bracketed())
        name, text = _general_of(mission)
        engine, wind, _ = _files_of(mission, engine, wind, None)
        self.general = name
        self.general_text = text if text is not None else _read(name)
        self.engine, self.wind = engine, wind
        self.grid = _grid_of(grid)
        self.cases_csv, self.cases_name = _cases_of(cases)
        self.threads = 0 if threads is None else int(threads)
        self.bracketed = bool(bracketed)
        # A mission's cost index stays the time cost's rule in cases that vary the fuel cost.
        self.cost_index = mission._m.cost_index_text if isinstance(mission, Mission) else None

    def rows(self, shard="", wind_text=None, engine_text=None):
        return _core.sweep_rows(self.general, self.general_text, self.wind, wind_text, self.engine, engine_text,
                                self.grid, self.cases_csv, self.cases_name, self.threads, shard, self.bracketed,
                                self.cost_index, self.refine)


def _shard_task(job, shard, wind_text, engine_text):
    return job.rows(shard, wind_text, engine_text)


def sweep(mission, engine=None, wind=None, grid=None, cases=None, threads=None, bracketed=False, client=None,
          refine=None):
    """Runs many missions from one base and returns one row per case.

    grid: by input column name (range_nm, takeoff_weight_lb,
    time_cost_usd_per_hr, fuel_cost_usd_per_lb, temp_dev_k), an "A:B:STEP"
    string or a list of values; the cases are every combination, in the
    order of quorvel sweep (range first, the last input fastest), whatever
    the order of the keys. cases: a cases CSV file, a DataFrame or a list of
    dicts, in place of the grid. threads: 0 or None for every core.
    bracketed: every case with the bracketed cost iteration.
    refine: every case refined, as in run().

    The rows are those of the CSV that quorvel sweep writes for the same
    sweep: a pandas DataFrame when pandas is installed, else a list of dicts.
    With client (a dask.distributed Client) the cases are split into one
    shard per worker thread, each run as one task by the C++ sweep on a
    worker; a task carries the mission and the contents of the engine and
    wind files. The rows come back in case order, as a local sweep gives them.
    """
    job = _Sweep(mission, engine, wind, grid, cases, threads, bracketed, refine)
    if client is None:
        rows = job.rows()
    else:
        rows = _sweep_on(client, job)
    return _table(_core.sweep_header(), rows)


def _sweep_on(client, job):
    wind_text, engine_text = _read(job.wind), _read(job.engine)
    shards = max(1, sum(client.nthreads().values()))
    local_threads, job.threads = job.threads, 1
    try:
        futures = [client.submit(_shard_task, job, f"{k}/{shards}", wind_text, engine_text, pure=False)
                   for k in range(1, shards + 1)]
        parts = client.gather(futures)
    finally:
        job.threads = local_threads
    rows = [row for part in parts for row in part]
    rows.sort(key=lambda line: int(line.split(",", 1)[0]))
    return rows


def _table(header, rows):
    text = header + "\n" + "".join(r + "\n" for r in rows)
    try:
        import pandas
    except ImportError as _error:
        return [_typed(r) for r in csv.DictReader(io.StringIO(text))]
    return pandas.read_csv(io.StringIO(text))


def _typed(row):
    out = {}
    for k, v in row.items():
        if k in ("status", "message"):
            out[k] = v
        elif v == "":
            out[k] = None
        else:
            try:
                out[k] = int(v)
            except ValueError:
                try:
                    out[k] = float(v)
                except ValueError:
                    out[k] = v
    return out
