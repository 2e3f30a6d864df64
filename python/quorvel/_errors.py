"""The three ways a command ends without its output."""


class InputError(Exception):
    """A file or option the output cannot be made from (exit 2)."""


class OutputError(Exception):
    """The output cannot be written (exit 1)."""


class Interrupted(Exception):
    """SIGTERM or SIGHUP arrived: the output is dropped (exit 128 + the signal)."""

    def __init__(self, signum):
        super().__init__(f"stopped by signal {signum}")
        self.signum = signum


def shown(text, limit=200):
    """User text in a message: control characters escaped, cut to a bounded length."""
    out = []
    for ch in str(text):
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif code < 0x20 or code == 0x7F or 0x80 <= code < 0xA0:
            out.append(f"\\x{code:02x}")
        else:
            out.append(ch)
    s = "".join(out)
    return s if len(s) <= limit else s[:limit] + f"... ({len(s)} characters)"
