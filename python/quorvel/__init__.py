"""quorvel: the minimum-cost flight profile of a three-engine jet transport.

    import quorvel
    r = quorvel.run("mission_compute.inp", engine="engine.dat", wind="wind.dat")
    r.status, r.totals["total"]["fuel_lb"]
    r.to_pandas()                      # the profile, one row per point
    r.climb, r.descent, r.iterations, r.cruise_table   # the run's other tables
    r.plot("profile"); r.to_html("report.html")         # figures and the report page
    quorvel.sweep("mission_compute.inp", engine="engine.dat", wind="wind.dat",
                  grid={"range_nm": "500:3000:100", "time_cost_usd_per_hr": [1500, 2500]})

Each run has a state of its own and runs with the interpreter's lock
released, so runs on Python threads go side by side. See docs/python.md.
"""

import csv
import difflib
import errno as _errno
import io
import json
import os
import stat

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

__all__ = ["InputError", "Mission", "MissionError", "Result", "SweepInterrupted", "compare", "run", "sweep"]

try:
    from ._version import __version__
except ImportError:  # the source tree, not a build: the version is CMake's project version
    __version__ = "unknown"

# The profile table's columns, as quorvel_profile.csv names them.
PROFILE_COLUMNS = ("segment", "distance_nm", "time_s", "altitude_ft", "mach", "kias", "ktas",
                   "ground_speed_kt", "weight_lb", "fuel_used_lb", "fuel_flow_lb_per_hr", "epr",
                   "path_angle_deg", "wind_along_track_kt")

_EXIT_READ_ERROR = 2


class InputError(Exception):
    """An input that is missing or cannot be read.

    file: the file as it was named; record: the 1-based record (None for a
    file that does not open, 0 for a record that is missing); columns: the
    (first, last) columns read, or None; text: what was found there; result:
    the Result of the run (status "read_error"), whose report holds what was
    written before the error. A file that does not exist is also a
    FileNotFoundError, a folder an IsADirectoryError, a file that may not be
    read a PermissionError.
    """

    def __init__(self, message, file=None, record=None, columns=None, text=None, result=None):
        super().__init__(message)
        self.message = message
        self.file = file
        self.record = record
        self.columns = columns
        self.text = text
        self.result = result

    def __str__(self):
        return self.message


class InputNotFoundError(InputError, FileNotFoundError):
    pass


class InputIsADirectoryError(InputError, IsADirectoryError):
    pass


class InputPermissionError(InputError, PermissionError):
    pass


_INPUT_ERRORS = {_errno.ENOENT: InputNotFoundError, _errno.EISDIR: InputIsADirectoryError, _errno.EACCES: InputPermissionError}


def _os_error_fields(err, code, file):
    err.errno = code
    err.strerror = os.strerror(code)
    err.filename = file
    return err


def _input_error(message, file, code, **fields):
    """The InputError of a file that does not open (or read) for the reason `code` (an errno, 0 for none)."""
    kind = _INPUT_ERRORS.get(code)
    if kind is None:
        return InputError(message, file=file, **fields)
    return _os_error_fields(kind(message, file=file, **fields), code, file)


def _why_not_opened(path):
    """The errno of a file the run could not open, as far as the file itself tells it."""
    try:
        mode = os.stat(path).st_mode
    except OSError as e:
        return e.errno
    return _errno.EISDIR if stat.S_ISDIR(mode) else (0 if os.access(path, os.R_OK) else _errno.EACCES)


# A fault of a mission: a ValueError whose file, line, key, found and reason
# say where and what.
MissionError = _core.MissionError


def _mission_error(file, key, found, reason, kind=None):
    """A MissionError made here, worded as the mission's own: "file, key K: found F: reason"."""
    where = file or "mission"
    if key:
        where += f", key {key}"
    if found:
        where += f": found {found}"
    err = (kind or MissionError)(f"{where}: {reason}")
    err.file, err.line, err.key, err.found, err.reason = file, 0, key, found, reason
    return err


class MissionFileNotFoundError(MissionError, FileNotFoundError):
    def __str__(self):
        return self.args[0]


class MissionFileIsADirectoryError(MissionError, IsADirectoryError):
    def __str__(self):
        return self.args[0]


class SweepInterrupted(KeyboardInterrupt):
    """A sweep stopped by Ctrl-C (SIGINT): rows holds the rows done so far,
    the first cases in order (a DataFrame, or a list of dicts without
    pandas); on a Dask cluster the rows of the shards that had finished."""

    def __init__(self, rows):
        super().__init__(f"the sweep was stopped with {len(rows)} rows done")
        self.rows = rows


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
            _set(self._m, key, value)

    @classmethod
    def load(cls, path):
        """The mission of a mission file (.toml) or of a general input file.

        A file that does not exist raises FileNotFoundError, a folder
        IsADirectoryError (each also the MissionError of a mission file or
        the InputError of a general input); a FIFO, a socket or a device
        other than a character device is refused without waiting for it.
        """
        path = os.fspath(path)
        m = cls.__new__(cls)
        if path.endswith(".toml"):
            try:
                m._m = _core.read_mission(path)
            except MissionError as e:
                raise _mission_file_error(e, path) from None
            m._text = None
            m._from_file = True
            return m
        text = _read_input(_core.read_general, path)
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
            _set(m._m, key, value)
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

    def _iteration(self):
        return self._m.iteration

    def _refine(self):
        return self._m.value("refine")


_ITERATIONS = ("fitted", "bracketed", "auto")


def _iteration_of(mission, iteration, bracketed):
    # iteration= when given, else bracketed=True, else a Mission's own
    # choice (its [options] iteration or bracketed), else auto.
    if iteration is None:
        if bracketed:
            return "bracketed"
        return mission._iteration() if isinstance(mission, Mission) else "auto"
    if iteration not in _ITERATIONS:
        raise ValueError("iteration: the cost iteration must be 'fitted', 'bracketed' or 'auto', not %r" % (iteration,))
    if bracketed and iteration != "bracketed":
        raise ValueError("bracketed=True and iteration=%r disagree; give one of them" % (iteration,))
    return iteration


def _mission_file_error(e, path):
    """A mission file's fault as raised: one that does not exist or is a folder also as the OSError it is."""
    if e.line == 0 and not e.key and e.reason.startswith("cannot open the mission file"):
        code = _why_not_opened(path)
        kind = {_errno.ENOENT: MissionFileNotFoundError, _errno.EISDIR: MissionFileIsADirectoryError}.get(code)
        if kind is not None:
            return _os_error_fields(_mission_error(e.file, "", "", e.reason, kind), code, path)
    return e


def _key_names():
    """Each mission key's full name ("mission.range_nm") by its short one."""
    return {key: f"{table}.{key}" if table else key for table, key, _, _ in _core.mission_keys()}


def _shown(value):
    """A value as a message shows it: its repr, cut short."""
    text = repr(value)
    return text if len(text) <= 60 else text[:57] + "..."


def _value_of(key, value):
    """A keyword field's value as the mission takes it: Python's and numpy's
    booleans, integers and floats, and strings; anything else is refused by
    its type's name."""
    if isinstance(value, (bool, int, float, str)):
        v = value
    else:
        import sys
        numpy = sys.modules.get("numpy")
        if numpy is not None and isinstance(value, numpy.bool_):
            v = bool(value)
        elif numpy is not None and isinstance(value, numpy.integer):
            v = int(value)
        elif numpy is not None and isinstance(value, numpy.floating):
            # The shortest decimal of the value at its own precision: a
            # float32 0.37 is 0.37, not the 0.3700000047683716 it widens to.
            v = float(str(value))
        else:
            what = "None" if value is None else f"a {type(value).__name__}"
            raise _mission_error("", _key_names().get(key, key), _shown(value),
                                 f"{what} where a number, true or false, or a string is wanted")
    if isinstance(v, int) and not isinstance(v, bool) and not -2**63 <= v < 2**63:
        raise _mission_error("", _key_names().get(key, key), _shown(value),
                             "the value does not fit the 10 columns of its field")
    return v


def _set(core, key, value):
    if not isinstance(key, str):
        raise TypeError(f"a mission key is a string, not {type(key).__name__}")
    core.set(key, _value_of(key, value))


def _read_input(read, path, *args):
    """An input read by `read` (a reader of _core: the file opened and read as
    the command line does), as bytes; its fault as an InputError."""
    text, message, code = read(path, *args)
    if text is None:
        raise _input_error(message, path, code)
    return text


class Result:
    """The result of one run.

    status, message and exit_status as quorvel.json holds them; range_met
    (None without a trajectory); document, the dict equal to quorvel.json as
    json.load reads it; totals, the final trajectory's fuel, time, distance
    and cost by segment (climb, cruise, descent, total); profile, the profile
    table's columns (segment names and float32 arrays); report and log, the
    texts of quorvel.out and quorvel.log. document and profile are built
    the first time they are read.

    The tables as pandas DataFrames (docs/python.md lists their columns and
    dtypes): to_pandas() the profile, climb and descent the rows by energy
    level, iterations the flights of the cost iteration, cruise_table the
    cruise table by weight and altitude. plot() draws a figure, to_html()
    writes the report page; in a notebook the result shows the page's
    banner, mission and segments.
    """

    __slots__ = ("_outcome", "_document", "_profile", "_name")

    def __init__(self, outcome, name="quorvel.json"):
        self._outcome = outcome
        self._document = None
        self._profile = None
        # What the pages name as the result's file: the quorvel.json the run
        # wrote, or else the general input's name.
        self._name = name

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
        _pandas("Result.to_pandas()")
        from . import _tables
        return _tables.profile_frame(self.profile)

    @property
    def climb(self):
        """The climb profile by energy level (climb_rows of quorvel.json), a DataFrame."""
        _pandas("Result.climb")
        from . import _tables
        return _tables.rows_frame(self.document.get("climb_rows") or [], descent=False)

    @property
    def descent(self):
        """The descent profile by energy level (descent_rows of quorvel.json), a DataFrame."""
        _pandas("Result.descent")
        from . import _tables
        return _tables.rows_frame(self.document.get("descent_rows") or [], descent=True)

    @property
    def iterations(self):
        """The flights of the cost iteration in order (iterations of quorvel.json), a DataFrame."""
        _pandas("Result.iterations")
        from . import _tables
        return _tables.iterations_frame(self.document.get("iterations") or [])

    @property
    def cruise_table(self):
        """The cruise table by weight and altitude (cruise_table.weights[].rows), a DataFrame."""
        _pandas("Result.cruise_table")
        from . import _tables
        return _tables.cruise_table_frame(self.document.get("cruise_table"))

    def plot(self, kind="profile", ax=None):
        """A figure of the run: kind "profile" (altitude, speeds and weight
        along the flight) or "cruise" (the cruise table). Without ax, the
        whole figure of quorvel-plot's command of that name, and its axes (a
        list, the main one first); with ax (Matplotlib axes), the main panel
        drawn there (altitude against distance by segment, or cost per
        distance against altitude by weight), and ax."""
        from . import _notebook
        return _notebook.plot(self.document, self._name, kind, ax)

    def to_html(self, path):
        """Writes the report page of the run (as quorvel-plot report writes it) to path, whole or not at all."""
        from . import _notebook
        _notebook.write_page(path, lambda figures: figures.report_page(self.document, self._name))

    def _repr_html_(self):
        from . import _notebook
        return _notebook.inline_html(self.document, self._name)

    def __repr__(self):
        return f"<quorvel.Result {self.status}: {self.message}>"


def compare(results, path, labels=None):
    """Writes the page comparing runs (as quorvel-plot compare writes it) to
    path: results, two Results or more, the first the one compared against;
    labels, a name for each (by default their missions' names)."""
    results = list(results)
    if len(results) < 2:
        raise ValueError("compare: give two results or more")
    if labels is None:
        from .report import run_names
        labels = run_names([r.document for r in results], [r._name for r in results])
    labels = [str(label) for label in labels]
    if len(labels) != len(results):
        raise ValueError(f"compare: {len(labels)} labels for {len(results)} results")
    from . import _notebook
    _notebook.write_page(path, lambda figures: figures.compare_page([r.document for r in results], labels,
                                                                   [r._name for r in results]))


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


def _files_of(mission, engine, wind, table, out_dir=None, caller="run"):
    files = getattr(mission, "_files", None)
    given = files() if files is not None else {}
    # A mission's own cruise table file is written only with the other files
    # (out_dir); a mission that reads its table back reads it in any case.
    if out_dir is None and isinstance(mission, Mission) and not mission.read_cruise_table:
        given.pop("table", None)
    engine = _path(engine) if engine is not None else given.get("engine")
    wind = _path(wind) if wind is not None else given.get("wind")
    table = _path(table) if table is not None else given.get("table")
    for value, argument, what in ((engine, "engine", "the engine data file"), (wind, "wind", "the wind data file")):
        if value is None:
            raise TypeError(f"{caller}() missing the argument '{argument}': {what} (a mission file names it in "
                            "its [files])")
    return engine, wind, table


def _out_dir(out_dir):
    """The output folder, made (with its parents) when missing; the OSError of
    the system's reason when it cannot be (FileExistsError for a file of that
    name, PermissionError, ...)."""
    if out_dir is None:
        return None
    out_dir = os.fspath(out_dir)
    if out_dir == "":
        raise ValueError("out_dir: an empty name; give a folder, or leave it out for no files")
    if not os.path.isdir(out_dir):
        os.makedirs(out_dir, exist_ok=True)
    return out_dir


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
        refine=None, iteration=None):
    """Runs one mission in this process and returns its Result.

    mission: a general input file name, a mission file name (.toml), or a
    quorvel.Mission. engine and wind name the engine and wind data files
    (a mission file's [files] gives them when they are not); table the
    cruise table file (a run that reads its table back needs it; a
    computing run writes it when given, and else keeps it in memory). With
    out_dir the run writes the files of the command line's run there
    (quorvel.out, quorvel.log, quorvel.json, quorvel_profile.csv, and a
    mission file's cruise table file), the folder made when missing; without
    it, no file but the table passed as table=.
    iteration: the cost iteration, "fitted", "bracketed" or "auto" (the
    default, as quorvel run: a Mission's own choice when it names one);
    bracketed=True stands for iteration="bracketed".
    strict: a warning on the inputs (Result.warnings, as quorvel check
    gives them) raises InputError before anything runs, and one the run
    finds ends it as an input error, as quorvel run --strict.
    refine: True for the cheapest flight over the climb and descent's cost
    percentage, "wide" for that and the planning time cost (quorvel run
    --refine, --refine=wide); None or False: the mission's refine key.

    A missing or unreadable input raises InputError (a FileNotFoundError for
    a file that does not exist, an IsADirectoryError for a folder); a bad
    mission value MissionError; an output folder that cannot be made the
    OSError of the system's reason. A run that stops without a result is a
    Result with its status.
    """
    mission = _mission_of(mission)
    name, text = _general_of(mission)
    table_given = table is not None
    engine, wind, table = _files_of(mission, engine, wind, table, out_dir)
    # A mission file's cruise table is an output, as quorvel run has it: in
    # the output folder (the current one without out_dir), or read back from
    # there when there is one, else from beside the mission file.
    table_from, log_note = None, None
    if isinstance(mission, Mission) and mission._from_file and not table_given and table is not None:
        path, here = mission._m.run_table(_path(out_dir) or "")
        table = path
        table_from = "output_folder" if here else "mission_folder"
        if here and mission.read_cruise_table:
            log_note = "cruise table file read from the output folder: " + path
    strict = bool(strict) or (isinstance(mission, Mission) and bool(mission._m.strict))
    # A mission by name is judged by its keys; a general input by its columns.
    core = mission._m if isinstance(mission, Mission) and mission._text is None else None
    out_dir = _out_dir(out_dir)
    outcome = _core.run(name, text, wind, engine, table, out_dir, _iteration_of(mission, iteration, bracketed),
                        core, strict,
                        _refine_code(refine, mission), table_from or "", log_note or "")
    result = Result(outcome, os.path.join(out_dir, "quorvel.json") if out_dir is not None else name)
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
    file = outcome.unopened_file or None
    code = _why_not_opened(file) if file else 0
    if code:
        message = f"{message}: {os.strerror(code)}"
    raise _input_error(message, file, code, result=result)


# The grid keys, in the order the cases vary (the last fastest).
def _grid_keys():
    return list(_core.grid_keys())


def _grid_of(grid):
    if grid is None:
        return {}
    if not hasattr(grid, "items"):
        raise TypeError(f"grid: a dict of the values by input, not {type(grid).__name__}")
    keys = _grid_keys()
    out = {}
    for key, values in grid.items():
        if key not in keys:
            near = difflib.get_close_matches(str(key), keys, n=1)
            hint = f"; did you mean {near[0]}?" if near else ""
            raise ValueError(f"grid: {_shown(key)} is not an input of a sweep (the inputs are {', '.join(keys)})"
                             f"{hint}")
        if isinstance(values, str):
            if not values.strip():
                raise ValueError(f"grid {key}: no value given")
            out[key] = values
            continue
        if _is_number(values):
            values = [values]
        try:
            values = list(values)
        except TypeError:
            raise ValueError(f"grid {key}: a value, an 'A:B:STEP' string or a list of values, not a "
                             f"{type(values).__name__}") from None
        if not values:
            raise ValueError(f"grid {key}: no value given; leave the key out to keep the base's value")
        out[key] = [_decimal_text(f"grid {key}", v) for v in values]
    return out


def _is_number(v):
    if isinstance(v, bool):
        return False
    if isinstance(v, (int, float)):
        return True
    import sys
    numpy = sys.modules.get("numpy")
    return numpy is not None and isinstance(v, (numpy.integer, numpy.floating))


def _decimal_text(what, v):
    """The decimal text of a grid or case value: Python's and numpy's integers and floats."""
    if not _is_number(v):
        raise ValueError(f"{what}: {_shown(v)} is not a number")
    if isinstance(v, float):
        return repr(v)
    if isinstance(v, int):
        return str(v)
    return str(v.item()) if hasattr(v, "dtype") and v.dtype.kind in "iu" else str(v)


def _cases_of(cases):
    """(csv text, name) of the cases: a CSV file name, a DataFrame or a list of dicts."""
    if cases is None:
        return None, ""
    if isinstance(cases, (str, os.PathLike)):
        name = os.fspath(cases)
        return _read_input(_core.read_cases, name).decode("utf-8", errors="replace"), name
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
        w.writerow(["" if r[c] is None else _decimal_text(f"cases {c}", r[c]) for c in columns])
    return text.getvalue(), "cases"


class _Sweep:
    """Everything a sweep's task needs, the files' contents with it (not their paths)."""

    def __init__(self, mission, engine, wind, grid, cases, threads, bracketed, refine=None, iteration=None):
        mission = _mission_of(mission)
        self.refine = _refine_code(refine, mission)
        self.iteration = _iteration_of(mission, iteration, bracketed)
        name, text = _general_of(mission)
        engine, wind, _ = _files_of(mission, engine, wind, None, caller="sweep")
        self.general = name
        self.general_text = text if text is not None else _read_input(_core.read_general, name)
        self.engine, self.wind = engine, wind
        self.grid = _grid_of(grid)
        self.cases_csv, self.cases_name = _cases_of(cases)
        self.threads = 0 if threads is None else int(threads)
        # A mission's cost index stays the time cost's rule in cases that vary the fuel cost.
        self.cost_index = mission._m.cost_index_text if isinstance(mission, Mission) else None

    def rows(self, shard="", wind_text=None, engine_text=None):
        return _core.sweep_rows(self.general, self.general_text, self.wind, wind_text, self.engine, engine_text,
                                self.grid, self.cases_csv, self.cases_name, self.threads, shard, self.iteration,
                                self.cost_index, self.refine)

    def axes(self):
        """The grid's axes in the order the cases vary."""
        return [k for k in _grid_keys() if k in self.grid]


def _shard_task(job, shard, wind_text, engine_text):
    return job.rows(shard, wind_text, engine_text)


def sweep(mission, engine=None, wind=None, grid=None, cases=None, threads=None, bracketed=False, client=None,
          refine=None, as_xarray=False, iteration=None):
    """Runs many missions from one base and returns one row per case.

    grid: by input column name (range_nm, takeoff_weight_lb,
    time_cost_usd_per_hr or cost_index, fuel_cost_usd_per_lb, temp_dev_k,
    heading_deg), an "A:B:STEP" string, one value or a list of values; the
    cases are every combination, in the order of quorvel sweep (range first,
    the last input fastest), whatever the order of the keys. cases: a cases
    CSV file, a DataFrame or a list of dicts, in place of the grid.
    threads: 0 or None for every core. iteration: every case's cost
    iteration, as for run (default auto); bracketed=True stands for
    iteration="bracketed". refine: every case refined, as in run().

    The rows are those of the CSV that quorvel sweep writes for the same
    sweep: a pandas DataFrame when pandas is installed (its dtypes in
    docs/python.md: nullable Int64 and boolean, categorical status, float64
    numbers holding the run's values), else a list of dicts. as_xarray=True
    gives a grid sweep as an xarray Dataset with one dimension per grid axis.
    With client (a dask.distributed Client) the cases are split into one
    shard per worker thread, each run as one task by the C++ sweep on a
    worker; a task carries the mission and the contents of the engine and
    wind files. The rows come back in case order, as a local sweep gives them.

    Ctrl-C (SIGINT) stops the sweep within a second: SweepInterrupted, a
    KeyboardInterrupt, is raised with the rows done so far as its rows.
    """
    job = _Sweep(mission, engine, wind, grid, cases, threads, bracketed, refine, iteration)
    if as_xarray and job.cases_csv is not None:
        raise ValueError("as_xarray: a grid sweep only (cases= lists cases, not a grid)")
    try:
        rows = job.rows() if client is None else _sweep_on(client, job)
    except KeyboardInterrupt as e:
        done = getattr(e, "rows", None)
        if done is None:
            raise
        raise SweepInterrupted(_table(_core.sweep_header(), done)) from None
    table = _table(_core.sweep_header(), rows)
    if as_xarray:
        from . import _tables
        if not hasattr(table, "set_index"):
            _pandas("as_xarray=True")
        return _tables.sweep_dataset(table, job.axes())
    return table


def _sweep_on(client, job):
    wind_text = _read_input(_core.read_data, job.wind, "wind data file")
    engine_text = _read_input(_core.read_data, job.engine, "engine data file")
    shards = max(1, sum(client.nthreads().values()))
    local_threads, job.threads = job.threads, 1
    try:
        futures = [client.submit(_shard_task, job, f"{k}/{shards}", wind_text, engine_text, pure=False)
                   for k in range(1, shards + 1)]
        try:
            parts = client.gather(futures)
        except KeyboardInterrupt as e:
            # As far as Dask allows: the tasks not yet done are cancelled,
            # and the rows of the shards that had finished are kept.
            done = [f.result() for f in futures if f.status == "finished"]
            client.cancel([f for f in futures if f.status != "finished"])
            e.rows = sorted((row for part in done for row in part), key=lambda line: int(line.split(",", 1)[0]))
            raise
    finally:
        job.threads = local_threads
    rows = [row for part in parts for row in part]
    rows.sort(key=lambda line: int(line.split(",", 1)[0]))
    return rows


def _table(header, rows):
    try:
        import pandas  # noqa: F401
    except ImportError:
        text = header + "\n" + "".join(r + "\n" for r in rows)
        return [_typed(r) for r in csv.DictReader(io.StringIO(text))]
    from . import _tables
    return _tables.sweep_frame(header, rows)


def _typed(row):
    out = {}
    for k, v in row.items():
        if k in ("status", "message"):
            out[k] = v
        elif v == "":
            out[k] = None
        elif v in ("true", "false"):
            out[k] = v == "true"
        else:
            try:
                out[k] = int(v)
            except ValueError:
                try:
                    out[k] = float(v)
                except ValueError:
                    out[k] = v
    return out
