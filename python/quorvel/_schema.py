"""The structure of quorvel.json (docs/results.md), checked key by key.

Every number the run computes is a single-precision value written widened
to double; check() gives them back as that value, so that rounding for
display rounds what the report rounds. A value that is not a finite number
is null in the file, and None here."""
import math
import struct

NUM, DOUBLE, INT, STR, BOOL = "number", "double", "integer", "string", "boolean"


class Mismatch(Exception):
    pass


class Null:
    """The shape or null."""

    def __init__(self, shape):
        self.shape = shape


class Optional:
    """A key that may be absent (added by a later schema version)."""

    def __init__(self, shape):
        self.shape = shape


class ListOf:
    def __init__(self, shape):
        self.shape = shape


def obj(*keys, **specs):
    """An object: the keys listed are numbers, the others as given."""
    out = {k: NUM for k in keys}
    out.update(specs)
    return out


SEGMENT = obj("fuel_lb", "time_s", "distance_nm", "cost_usd", "cost_usd_per_nm")
CRUISE_POINT = obj("weight_lb", "altitude_ft", "energy_ft", "mach", "ktas", "kias", "ground_speed_kt",
                   "cost_usd_per_nm")
CRUISE_SUMMARY = obj("weight_lb", "altitude_ft", "mach", "ktas", "epr", "cost_usd_per_nm", "fuel_flow_lb_per_hr",
                     "energy_ft")
CRUISE_WEIGHT = dict(CRUISE_SUMMARY, rows=ListOf(obj("altitude_ft", "energy_ft", "cost_usd_per_nm",
                                                     "fuel_flow_lb_per_hr")))
PROFILE_ROW = obj("energy_ft", "altitude_ft", "mach", "kias", "ktas", "edot_ft_per_s", "path_angle_deg", "time_s",
                  "distance_nm", "fuel_lb", "cost_usd_per_energy_ft", idle=BOOL, epr=Null(NUM))
DESCENT_ROW = dict(PROFILE_ROW, sum_cost_usd_per_energy_ft=Null(NUM))
TRACK_ROW = obj("distance_nm", "time_s", "altitude_ft", "mach", "kias", "ktas", "ground_speed_kt", "weight_lb",
                "fuel_used_lb", segment=STR)
OPTIONS = {k: INT for k in ("itable", "itrace", "vpi", "wind", "fuel_model", "iprint", "kias250")}
INPUTS = obj("fuel_cost_usd_per_lb", "time_cost_usd_per_hr", "temp_dev_k", "heading_deg", "takeoff_weight_lb",
             "range_nm",
             options=Null(OPTIONS), cost_index=Null(DOUBLE),
             cruise_weights=Null(obj("max_lb", "min_lb", "step_lb")),
             initial=Null(obj("altitude_ft", "kias")), final=Null(obj("altitude_ft", "kias")),
             files={k: STR for k in ("general", "wind", "cruise_table", "engine")})
TRAJECTORY = obj("landing_weight_lb", "cruise_efficiency_lb_per_nm", "overall_efficiency_lb_per_nm", "pc",
                 climb=SEGMENT, cruise=SEGMENT, descent=SEGMENT, total=SEGMENT,
                 cruise_start=CRUISE_POINT, cruise_end=CRUISE_POINT, iterations=Null(INT))
RESULT = obj("range_nm", "distance_nm",
             schema_version=INT, status=STR, message=STR,
             read_error=Null({"file": STR, "record": INT, "first_column": INT, "last_column": INT, "text": STR}),
             exit_status=INT, program={"name": STR, "version": STR}, inputs=INPUTS,
             cruise_table={"weights": ListOf(CRUISE_WEIGHT), "start_of_cruise": Null(CRUISE_SUMMARY)},
             iterations=ListOf(obj("pc", "distance_nm", "fuel_lb", "time_s", "cost_usd")),
             trajectory=Null(TRAJECTORY), climb_rows=ListOf(PROFILE_ROW), descent_rows=ListOf(DESCENT_ROW),
             profile=ListOf(TRACK_ROW),
             range_met=Optional(Null(BOOL)), range_error_nm=Optional(NUM))
for _name in ("range_nm", "distance_nm"):
    RESULT[_name] = Null(NUM)
for _name in ("fuel_cost_usd_per_lb", "time_cost_usd_per_hr", "temp_dev_k", "heading_deg", "takeoff_weight_lb",
              "range_nm"):
    INPUTS[_name] = Null(NUM)


def kind(value):
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "true or false"
    if isinstance(value, (int, float)):
        return "a number"
    if isinstance(value, str):
        return "a string"
    if isinstance(value, list):
        return "a list"
    return "an object"


def _single(x, where):
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        raise Mismatch(f"'{where}' is {x!r}, beyond single precision")


def check(value, shape=RESULT, where=""):
    """value as shape describes it, its numbers as the run held them; raises
    Mismatch naming the first key that does not fit."""
    def wrong(want):
        raise Mismatch(f"'{where or 'the file'}' is {kind(value)}, not {want}")

    if isinstance(shape, (Null, Optional)):
        return None if value is None and isinstance(shape, Null) else check(value, shape.shape, where)
    if shape in (NUM, DOUBLE):
        # A number the run did not compute as a finite value is written null.
        if value is None:
            return None
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            wrong("a number")
        if not math.isfinite(value):
            raise Mismatch(f"'{where}' is not a finite number")
        return float(value) if shape == DOUBLE else _single(float(value), where)
    if shape == INT:
        if isinstance(value, bool) or not isinstance(value, int):
            wrong("an integer")
        return value
    if shape == STR:
        if not isinstance(value, str):
            wrong("a string")
        return value
    if shape == BOOL:
        if not isinstance(value, bool):
            wrong("true or false")
        return value
    if isinstance(shape, ListOf):
        if not isinstance(value, list):
            wrong("a list")
        return [check(v, shape.shape, f"{where}[{i}]") for i, v in enumerate(value)]
    if not isinstance(value, dict):
        wrong("an object")
    out = dict(value)
    for key, sub in shape.items():
        path = f"{where}.{key}" if where else key
        if key not in value:
            if isinstance(sub, Optional):
                continue
            raise Mismatch(f"'{where or 'the file'}' has no '{key}'")
        out[key] = check(value[key], sub, path)
    return out
