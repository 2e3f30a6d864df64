"""Writing an output: a regular file (or a new name) under a temporary name
in its folder, renamed into place when complete, so that no half-written
figure or page ever stands under the name asked for; a character device or a
FIFO (-o /dev/stdout) written in place."""
import io
import os
import re
import signal
import stat
import tempfile

from ._errors import OutputError, shown

TEMP_PREFIX = ".quorvel-plot-"

# The signals that stop a run. They are held back while a file is written
# under its temporary name and renamed into place: one that came meanwhile
# drops the temporary file before it takes the name, and is handled then,
# so a stop leaves the whole output or none, and no temporary file.
_STOPS = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}


def _write_all(fd, data):
    view = memoryview(data)
    while view:
        n = os.write(fd, view)
        view = view[n:]


def write_output(path, data, before_replace=None, after_replace=None):
    """Writes data to path; before_replace() is called (and may raise) just
    before the output takes its name or is written in place, after_replace()
    once it is whole under its name (a stop held back until then is handled
    after it)."""
    if before_replace is not None:
        before_replace()
    name = shown(path)
    try:
        mode = os.stat(path).st_mode
    except FileNotFoundError:
        mode = None
    except OSError as e:
        raise OutputError(f"{name}: cannot write: {e.strerror}")
    if mode is not None and (stat.S_ISCHR(mode) or stat.S_ISFIFO(mode)):
        try:
            # Without blocking: a FIFO nobody reads is an error, not a hang.
            fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY | os.O_CLOEXEC)
        except OSError as e:
            reason = "no one reads it" if e.errno == 6 else e.strerror  # ENXIO
            raise OutputError(f"{name}: cannot write: {reason}")
        try:
            os.set_blocking(fd, True)
            _write_all(fd, data)
        except OSError as e:
            raise OutputError(f"{name}: cannot write: {e.strerror}")
        finally:
            os.close(fd)
        if after_replace is not None:
            after_replace()
        return
    if mode is not None and stat.S_ISDIR(mode):
        raise OutputError(f"{name}: cannot write: is a folder")
    if mode is not None and not stat.S_ISREG(mode):
        raise OutputError(f"{name}: cannot write: not a regular file or a character device")
    folder = os.path.dirname(os.path.abspath(path))
    held = signal.pthread_sigmask(signal.SIG_BLOCK, _STOPS)
    try:
        written = _write_renamed(path, name, folder, data, before_replace, after_replace)
    finally:
        # A stop held back is handled here; its handler's exception, if it
        # raises one, goes on from here.
        signal.pthread_sigmask(signal.SIG_SETMASK, held)
    if not written:
        raise OutputError(f"{name}: not written: a signal to stop came while it was written")


def _write_renamed(path, name, folder, data, before_replace, after_replace):
    """Writes data under a temporary name in folder and renames it to path,
    the stop signals held back; False when a stop came first (nothing is
    left then)."""
    try:
        fd, tmp = tempfile.mkstemp(dir=folder, prefix=TEMP_PREFIX, suffix=os.path.splitext(path)[1])
    except OSError as e:
        raise OutputError(f"{name}: cannot write: {e.strerror}")
    renamed = False
    try:
        try:
            _write_all(fd, data)
        finally:
            os.close(fd)
        mask = os.umask(0)
        os.umask(mask)
        os.chmod(tmp, 0o666 & ~mask)
        if before_replace is not None:
            before_replace()
        if signal.sigpending() & _STOPS:
            os.unlink(tmp)
            return False
        os.replace(tmp, path)
        renamed = True
        if after_replace is not None:
            after_replace()
    except OSError as e:
        if not renamed:
            os.unlink(tmp)
        raise OutputError(f"{name}: cannot write: {e.strerror}")
    except BaseException:
        if not renamed:
            os.unlink(tmp)
        raise
    return True


def figure_bytes(fig, fmt, dpi, salt=None):
    """The figure in a format, without a date stamp, so that the same input
    gives the same bytes."""
    import matplotlib
    buf = io.BytesIO()
    metadata = {"svg": {"Date": None}, "pdf": {"CreationDate": None}}.get(fmt)
    with matplotlib.rc_context({"svg.hashsalt": salt} if salt else {}):
        fig.savefig(buf, format=fmt, dpi=dpi, metadata=metadata)
    return buf.getvalue()


def inline_svg(data):
    """An SVG figure as an element of an HTML page: without its XML
    declaration, document type and metadata, and without the namespace
    declarations (inline SVG needs none), so the page names no other host."""
    text = data.decode("utf-8")
    text = text[text.index("<svg"):]
    text = re.sub(r"<metadata>.*?</metadata>\s*", "", text, flags=re.S)
    text = re.sub(r'\s+xmlns(:\w+)?="[^"]*"', "", text)
    text = text.replace("xlink:href=", "href=")
    return text
