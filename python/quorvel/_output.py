"""Writing an output: a regular file (or a new name) under a temporary name
in its folder, renamed into place when complete, so that no half-written
figure or page ever stands under the name asked for; a character device or a
FIFO (-o /dev/stdout) written in place."""
import io
import os
import re
import stat
import tempfile

from ._errors import OutputError, shown

TEMP_PREFIX = ".quorvel-plot-"


def _write_all(fd, data):
    view = memoryview(data)
    while view:
        n = os.write(fd, view)
        view = view[n:]


def write_output(path, data, before_replace=None):
    """Writes data to path; before_replace() is called (and may raise) just
    before the output takes its name or is written in place."""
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
        return
    if mode is not None and stat.S_ISDIR(mode):
        raise OutputError(f"{name}: cannot write: is a folder")
    if mode is not None and not stat.S_ISREG(mode):
        raise OutputError(f"{name}: cannot write: not a regular file or a character device")
    folder = os.path.dirname(os.path.abspath(path))
    try:
        fd, tmp = tempfile.mkstemp(dir=folder, prefix=TEMP_PREFIX, suffix=os.path.splitext(path)[1])
    except OSError as e:
        raise OutputError(f"{name}: cannot write: {e.strerror}")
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
        os.replace(tmp, path)
    except OSError as e:
        os.unlink(tmp)
        raise OutputError(f"{name}: cannot write: {e.strerror}")
    except BaseException:
        os.unlink(tmp)
        raise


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
