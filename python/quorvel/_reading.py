"""Reading the files a run writes: quorvel.json, checked against its schema,
and the CSV of a sweep. Inputs are opened without blocking and must be a
regular file or a character device (a FIFO could wait forever), and their
size is bounded (a character device such as /dev/zero has no end)."""
import csv
import json
import math
import os
import stat
import struct

from ._errors import InputError, shown
from . import _schema as schema

# A result is at most a few hundred kilobytes (ten cruise weights of at most
# fifty rows, a few hundred rows of profile); a sweep at most 1,000,000 rows.
RESULT_MAX_BYTES = 16 * 2**20
SWEEP_MAX_BYTES = 1024 * 2**20
SWEEP_MAX_LINE_BYTES = 2**20
SWEEP_MAX_ROWS = 1_000_000

# results/json.h: result_schema_version. The next version is read too: it
# adds keys (range_met, range_error_nm) that this tool uses when present.
SCHEMA_VERSIONS = (1, 2)


def open_input(path):
    """A binary file object on path, blocking again once it is known to be a
    regular file or a character device."""
    name = shown(path)
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
    except FileNotFoundError:
        raise InputError(f"{name}: no such file")
    except OSError as e:
        raise InputError(f"{name}: cannot read: {e.strerror}")
    try:
        mode = os.fstat(fd).st_mode
        if stat.S_ISDIR(mode):
            raise InputError(f"{name}: is a folder, not a file")
        if not (stat.S_ISREG(mode) or stat.S_ISCHR(mode)):
            raise InputError(f"{name}: not a regular file or a character device")
        os.set_blocking(fd, True)
        return os.fdopen(fd, "rb")
    except InputError:
        os.close(fd)
        raise
    except OSError as e:
        os.close(fd)
        raise InputError(f"{name}: cannot read: {e.strerror}")


def read_bounded(path, limit):
    with open_input(path) as f:
        try:
            data = f.read(limit + 1)
        except OSError as e:
            raise InputError(f"{shown(path)}: cannot read: {e.strerror}")
    if len(data) > limit:
        raise InputError(f"{shown(path)}: larger than {limit // 2**20} MB, more than a result can be")
    return data


def _no_constant(name):
    raise InputError(f"'{name}' is not a JSON number")


def _finite_float(text):
    value = float(text)
    if not math.isfinite(value):
        raise InputError(f"{shown(text, 40)} is beyond the range of a number")
    return value


def read_result(path):
    """quorvel.json as a dict whose numbers are the run's single-precision
    values; anything that is not a result of a known schema version is an
    InputError naming the first key that is wrong."""
    data = read_bounded(path, RESULT_MAX_BYTES)
    name = shown(path)
    try:
        doc = json.loads(data.decode("utf-8"), parse_constant=_no_constant, parse_float=_finite_float)
    except InputError as e:
        raise InputError(f"{name}: not a quorvel result: {e}")
    except RecursionError:
        raise InputError(f"{name}: not a quorvel result: nested too deep")
    except UnicodeDecodeError as e:
        raise InputError(f"{name}: not a JSON file: not UTF-8 text at byte {e.start}")
    except ValueError as e:
        raise InputError(f"{name}: not a JSON file: {e}")
    if not isinstance(doc, dict) or "schema_version" not in doc:
        raise InputError(f"{name}: not a quorvel result (no schema_version)")
    version = doc["schema_version"]
    if isinstance(version, bool) or version not in SCHEMA_VERSIONS:
        known = " and ".join(str(v) for v in SCHEMA_VERSIONS)
        raise InputError(f"{name}: schema_version {shown(json.dumps(version), 40)}, this tool reads {known}")
    try:
        return _encodable(schema.check(doc))
    except schema.Mismatch as e:
        raise InputError(f"{name}: not a quorvel result: {e}")


_SURROGATES = {code: f"\\u{code:04x}" for code in range(0xD800, 0xE000)}


def _encodable(doc):
    """doc with each lone surrogate in its strings (JSON's "\\ud800", which no
    UTF-8 text can hold) written as the six characters of its escape, so
    that every string can be put in a page or a figure."""
    def fix(s):
        try:
            s.encode("utf-8")
            return s
        except UnicodeEncodeError:
            return s.translate(_SURROGATES)
    todo = [doc]
    while todo:
        node = todo.pop()
        items = node.items() if isinstance(node, dict) else enumerate(node)
        for key, value in list(items):
            if isinstance(value, str):
                node[key] = fix(value)
            elif isinstance(value, (dict, list)):
                todo.append(value)
    return doc


def read_sweep(path, wanted):
    """The header of a sweep's CSV and, for each row, the values of the wanted
    columns (the others are not kept). A wanted column without an option
    (None) may be missing, and reads as empty then."""
    name = shown(path)
    with open_input(path) as raw:
        reader = _BoundedLines(raw, name)
        try:
            rows = csv.reader(reader)
            header = next(rows, None)
            if not header:
                raise InputError(f"{name}: empty file, no header")
            missing = [(option, col) for option, col in wanted if option is not None and col not in header]
            if missing:
                option, col = missing[0]
                columns = shown(", ".join(header))
                raise InputError(f"{name}: {option} {shown(col)}: no such column (columns: {columns})")
            index = [header.index(col) if col in header else None for _, col in wanted]
            out = []
            for row in rows:
                if len(out) == SWEEP_MAX_ROWS:
                    raise InputError(f"{name}: more than {SWEEP_MAX_ROWS:,} rows, more than a sweep has")
                out.append(tuple(row[i] if i is not None and i < len(row) else "" for i in index))
        except csv.Error as e:
            raise InputError(f"{name}: not a CSV file: line {reader.line}: {e}")
    return header, out


class _BoundedLines:
    """Text lines of a binary file, each and all of them bounded."""

    def __init__(self, raw, name):
        self.raw, self.name, self.line, self.total = raw, name, 0, 0

    def __iter__(self):
        return self

    def __next__(self):
        try:
            b = self.raw.readline(SWEEP_MAX_LINE_BYTES + 1)
        except OSError as e:
            raise InputError(f"{self.name}: cannot read: {e.strerror}")
        if not b:
            raise StopIteration
        self.line += 1
        self.total += len(b)
        if len(b) > SWEEP_MAX_LINE_BYTES:
            raise InputError(f"{self.name}: line {self.line} is longer than {SWEEP_MAX_LINE_BYTES // 2**20} MB")
        if self.total > SWEEP_MAX_BYTES:
            raise InputError(f"{self.name}: larger than {SWEEP_MAX_BYTES // 2**20} MB, more than a sweep can be")
        try:
            return b.decode("utf-8")
        except UnicodeDecodeError as e:
            raise InputError(f"{self.name}: not a CSV file: line {self.line} is not UTF-8 text at byte {e.start}")


def as_float(text):
    """A sweep's number read back to the single-precision value the run
    holds (the CSV writes the shortest decimal of that float, which rounded
    as a double can print otherwise in its last digit); None for no number."""
    try:
        v = float(text)
    except (TypeError, ValueError):
        return None
    if not math.isfinite(v):
        return None
    try:
        return single(v)
    except OverflowError:
        return None


def single(x):
    """The double nearest to x that is a single-precision value, as the run
    held it (the files write each float widened to double)."""
    return struct.unpack("<f", struct.pack("<f", x))[0]
