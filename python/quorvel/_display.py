"""Numbers and words as a reader of the report expects them.

Numbers are rounded to the decimals the report prints them with; they are
the run's single-precision values (reading.read_result gives them so), and
Python rounds the exact value, ties to even, as the report's fields do."""

LB_TO_KG = 0.45359237
RANGE_TOLERANCE_NM = 5.0  # a flight within this of the trip range meets it

# Statuses that carry a flight of the trip; the others end without one.
RESULT_STATUSES = ("converged", "final_pass", "first_flight_longer", "iteration_limit", "distance_jump", "no_cruise")
STATUS_WORDS = {
    "converged": "Converged: the cost iteration flew a flight of the trip range",
    "final_pass": "Final pass: the range filled with cruise",
    "first_flight_longer": "The first flight was already at least the trip range",
    "iteration_limit": "Iteration limit: the last flight is the result",
    "distance_jump": "Distance jump: the flight nearer the trip range is the result",
    "no_cruise": "No cruise: the trip flown by a climb and a descent alone",
    "stopped": "the run stopped on its own",
    "read_error": "an input is missing or unreadable (read error)",
    "output_error": "an output could not be written",
    "input_protected": "the run would have written over one of its inputs",
    "internal_error": "an internal fault of the program",
}
DASH = "\u2014"


def fixed(x, decimals):
    """x with this many decimals, as the report's fixed fields print it; a dash for a missing value."""
    if x is None:
        return DASH
    return f"{x:.{decimals}f}"


def signed(x, decimals):
    if x is None:
        return DASH
    text = f"{x:+.{decimals}f}"
    return text if text.lstrip("+-").strip("0.") else text.lstrip("+-")


def clock(seconds):
    """h:mm:ss, the fraction of a second dropped as the report drops it."""
    if seconds is None:
        return DASH
    s = int(seconds)
    sign = "-" if s < 0 else ""
    s = abs(s)
    return f"{sign}{s // 3600}:{s % 3600 // 60:02d}:{s % 60:02d}"


def signed_clock(seconds):
    if seconds is None:
        return DASH
    text = clock(seconds)
    return text if text.startswith("-") or int(seconds) == 0 else "+" + text


def kg(lb):
    return None if lb is None else lb * LB_TO_KG


def status_words(status):
    return STATUS_WORDS.get(status, status.replace("_", " "))


def has_result(doc):
    """Whether the run ended with a flight: a status of a result (or one this
    tool does not know) and a trajectory."""
    ended_without = doc["status"] in STATUS_WORDS and doc["status"] not in RESULT_STATUSES
    return doc["trajectory"] is not None and not ended_without


def range_error(doc):
    """Distance flown less the trip range, or None."""
    if doc.get("range_error_nm") is not None:
        return doc["range_error_nm"]
    t, rng = doc["trajectory"], doc["range_nm"]
    if t is None or rng is None or t["total"]["distance_nm"] is None:
        return None
    from ._reading import single
    return single(t["total"]["distance_nm"] - rng)


def range_met(doc):
    """True or False when the run flew a flight; None without one. Read from
    the file when it says, else from the distance flown and the trip range."""
    if "range_met" in doc:
        return doc["range_met"]
    err = range_error(doc)
    return None if err is None else abs(err) <= RANGE_TOLERANCE_NM
