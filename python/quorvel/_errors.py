"""The three ways a command ends without its output."""


class InputError(Exception):
    """A file or option the output cannot be made from (exit 2)."""


class OutputError(Exception):
    """The output cannot be written (exit 1)."""


class Interrupted(BaseException):
    """SIGTERM or SIGHUP arrived: the output is dropped (exit 128 + the signal).
    Not an Exception, as KeyboardInterrupt is not: a library's "except
    Exception" (Matplotlib's, around a font or a cache) cannot swallow it."""

    def __init__(self, signum):
        super().__init__(f"stopped by signal {signum}")
        self.signum = signum


# Control characters (C0, DEL, C1) as \xNN, a backslash as \\, a lone
# surrogate (which no file can hold) as \uNNNN: a table, so that a string of
# megabytes is escaped at the speed of str.translate.
_ESCAPES = {code: f"\\x{code:02x}" for code in (*range(0x20), 0x7F, *range(0x80, 0xA0))}
_ESCAPES[ord("\\")] = "\\\\"
_ESCAPES.update({code: f"\\u{code:04x}" for code in range(0xD800, 0xE000)})


def escaped(text):
    """User text with what a terminal or a file cannot show escaped."""
    return str(text).translate(_ESCAPES)


def shown(text, limit=200):
    """User text in a message: control characters escaped, cut to a bounded length."""
    s = escaped(text)
    return s if len(s) <= limit else s[:limit] + f"... ({len(s)} characters)"
