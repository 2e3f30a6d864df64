"""The report and compare pages made from tests/plot/quorvel.json: numbers as
the report prints them (read back to single precision first), the banner of
each ending, text escaped, and the differences between two runs."""
import json

import pytest

from conftest import RESULT, outside_references, run_tool, variant
from test_examples import Page, segment_cells

# The report's last trajectory of mission_compute (tests/e2e/reference/mission_compute.out):
#  CLIMB   4449.37     87.81     0:12:29   2166.54
#  DESCEND    592.27     93.33     0:16:15    896.78
#  CRUISE  26137.63   1318.86     2:43:52  16499.18
#  TOTAL  31179.28   1500.00     3:12:37  19562.50,  LANDING WEIGHT =    153821.
REPORT = {
    "climb": dict(fuel_lb="4449.37", distance_nm="87.81", time="0:12:29", cost_usd="2166.54"),
    "cruise": dict(fuel_lb="26137.63", distance_nm="1318.86", time="2:43:52", cost_usd="16499.18"),
    "descent": dict(fuel_lb="592.27", distance_nm="93.33", time="0:16:15", cost_usd="896.78"),
    "total": dict(fuel_lb="31179.28", distance_nm="1500.00", time="3:12:37", cost_usd="19562.50"),
    "landing_weight_lb": "153821",
}


def page_of(path, tmp_path, command="report", *more):
    out = tmp_path / "page.html"
    r = run_tool(command, path, *more, "-o", out)
    assert r.returncode == 0, r.stderr
    return out.read_text()


def test_segments_are_the_reports_lines_and_in_kilograms(tmp_path):
    text = page_of(RESULT, tmp_path)
    page = Page(text)
    assert segment_cells(page) == REPORT
    # 4449.37109375 lb and 153820.71875 lb at 0.45359237 kg/lb.
    assert page.cells[("climb", "fuel_kg")] == "2018.20"
    assert page.cells[(None, "landing_weight_kg")] == "69772"
    assert page.banner_class == "banner result"
    assert text.count("<svg") == 2 and not outside_references(text)
    # The last flight of the iteration is the one kept.
    assert text.count('class="kept"') == 1
    assert '<tr class="kept"><td class="n">3</td><td class="n">1.00</td><td class="n">1500.00</td>' in text


def test_numbers_are_rounded_as_single_precision_values(tmp_path):
    # 1.065 reads back as the float 1.06500005722..., which the report rounds
    # to 1.07; rounded as the double 1.065 (1.06499999999999995...) it would be 1.06.
    doc = json.loads(RESULT.read_text())
    doc["trajectory"]["climb"]["cost_usd"] = 1.065
    doc["trajectory"]["climb"]["distance_nm"] = 0.125  # a tie, to even as the report's fields round: 0.12
    page = Page(page_of(variant(tmp_path, text=json.dumps(doc)), tmp_path))
    assert page.cells[("climb", "cost_usd")] == "1.07"
    assert page.cells[("climb", "distance_nm")] == "0.12"


ENDINGS = {
    # A trip of 1000 NM flown 1500 NM: more than 5 NM off.
    "range missed": (dict(range_nm=1000), "banner missed", "Not a result for this trip", 2),
    # 1500 NM flown: 5 NM off is within the tolerance, 5.5 NM is not.
    "5 NM long": (dict(range_nm=1495), "banner result", "Trip range met", 2),
    "5.5 NM long": (dict(range_nm=1494.5), "banner missed", "(+5.50 NM, more than 5 NM off)", 2),
    # The file's own range_met wins over the distances.
    "range_met false": (dict(range_met=False, range_error_nm=0), "banner missed", "Not a result for this trip", 2),
    "range_met true": (dict(range_nm=1000, range_met=True), "banner result", "Trip range met", 2),
    "stopped": (dict(status="stopped", exit_status=5, message="START-OF-CRUISE WEIGHT    193586. LB: OUTSIDE",
                     trajectory=None), "banner none", "START-OF-CRUISE WEIGHT    193586. LB: OUTSIDE", 0),
    "read error": (dict(status="read_error", exit_status=2, message="read error in file 'x.inp', record 2"),
                   "banner none", "read error in file &#39;x.inp&#39;, record 2", 0),
}


@pytest.mark.parametrize("case", ENDINGS)
def test_banner_of_each_ending(case, tmp_path):
    changes, banner_class, words, figures = ENDINGS[case]
    text = page_of(variant(tmp_path, **changes), tmp_path)
    page = Page(text)
    assert page.banner_class == banner_class
    assert words in text[:text.index("</section>")]
    assert text.count("<svg") == figures
    assert ('id="segments"' in text) == (figures > 0)


def test_a_figure_that_cannot_be_drawn_is_named_in_its_place(tmp_path):
    # A null altitude (a value the run did not compute as a finite number):
    # the page is written with the cruise figure, and says why the profile is not.
    doc = json.loads(RESULT.read_text())
    doc["profile"][3]["altitude_ft"] = None
    text = page_of(variant(tmp_path, text=json.dumps(doc)), tmp_path)
    assert text.count("<svg") == 1
    assert "The flight profile is not drawn:" in text and "profile row 4 &#39;altitude_ft&#39; is null" in text
    r = run_tool("profile", tmp_path / "quorvel.json", "-o", tmp_path / "profile.svg")
    assert r.returncode == 2 and "profile row 4 'altitude_ft' is null" in r.stderr


def test_text_from_the_files_is_escaped(tmp_path):
    doc = json.loads(RESULT.read_text())
    doc["inputs"]["files"]["general"] = "<script>alert(1)</script>&.inp"
    doc["message"] = '<img src=x onerror="y">'
    text = page_of(variant(tmp_path, text=json.dumps(doc)), tmp_path)
    assert "<script" not in text and "<img" not in text
    assert "&lt;script&gt;alert(1)&lt;/script&gt;&amp;.inp" in text
    assert "&lt;img src=x onerror=&#34;y&#34;&gt;" in text


def test_compare_gives_the_differences_by_segment_and_the_inputs_that_differ(tmp_path):
    doc = json.loads(RESULT.read_text())
    t = doc["trajectory"]
    # Exact in single precision: 31179.27734375 + 100.5, 11557.68... + 65 s, 19562.501953125 + 10.25.
    t["total"]["fuel_lb"] += 100.5
    t["total"]["time_s"] += 65
    t["total"]["cost_usd"] += 10.25
    doc["inputs"]["takeoff_weight_lb"] = 190000
    b = variant(tmp_path, "b.json", text=json.dumps(doc))
    text = page_of(RESULT, tmp_path, "compare", b)
    page = Page(text)
    assert page.cells[("total", "fuel_lb")] == "+100.50"
    assert page.cells[("total", "time")] == "+0:01:05"
    assert page.cells[("total", "cost_usd")] == "+10.25"
    assert page.cells[("total", "distance_nm")] == "0.00"
    assert page.cells[("climb", "fuel_lb")] == "0.00"
    assert "<td>Take-off weight (lb)</td><td class=\"n\">185000</td><td class=\"n\">190000</td>" in text
    assert "Trip range (NM)</td>" not in text
    assert text.count("<svg") == 1 and not outside_references(text)


@pytest.mark.parametrize("suffix,magic", [(".svg", b"<?xml"), (".png", b"\x89PNG"), (".pdf", b"%PDF-")])
def test_compare_figure_alone(suffix, magic, tmp_path):
    out = tmp_path / f"compare{suffix}"
    r = run_tool("compare", RESULT, variant(tmp_path, "b.json", range_nm=1400), "-o", out)
    assert r.returncode == 0, r.stderr
    assert out.read_bytes().startswith(magic)


REFINED = {
    "mode": "percentage", "skipped": None,
    "candidates": [
        {"pc": 1, "planning_time_cost_usd_per_hr": 2500, "distance_nm": 1500, "fuel_lb": 31179.277,
         "time_s": 11557.683, "cost_usd": 19562.502, "iteration": True, "candidate": True, "why_not": None},
        {"pc": 0, "planning_time_cost_usd_per_hr": 2500, "distance_nm": 1500, "fuel_lb": 30577.758,
         "time_s": 11656.402, "cost_usd": 19408.494, "iteration": False, "candidate": True, "why_not": None}],
    "iteration": 0, "chosen": 1, "gain_usd": 154.00781, "gain_pct": 0.787258, "best_on_bound": True,
    "stop": "change", "flights": 3}


@pytest.mark.parametrize("refinement, line", [
    # No refinement asked for: no line.
    (None, None),
    # The chosen flight's own numbers, as the document gives them, rounded as the report's fields.
    (REFINED, "Refinement (--refine): flight 2 of 2 kept, planned at 2500.00 $/h with its climb and descent at "
              "0.000 % over the optimum cruise cost; 154.01 $ (0.787 %) cheaper than the iteration&#39;s flight at "
              "the mission&#39;s prices, 3 flights flown."),
    # The iteration's own flight kept: a gain of nothing.
    (dict(REFINED, chosen=0, gain_usd=0, gain_pct=0),
     "Refinement (--refine): the iteration&#39;s own flight kept; 0.00 $ (0.000 %) cheaper"),
    (dict(REFINED, mode="wide", skipped="the flight misses the trip range", candidates=[], chosen=None),
     "Refinement (--refine=wide): nothing weighed, the flight misses the trip range."),
])
def test_the_refinements_gain_has_its_line(refinement, line, tmp_path):
    text = page_of(variant(tmp_path, refinement=refinement), tmp_path)
    if line is None:
        assert 'id="refinement"' not in text
    else:
        assert '<p id="refinement">' + line in text


def test_compare_names_runs_by_mission_and_costs_them_on_the_first_runs_prices(tmp_path):
    # B flies the fixture's flight with 100 lb more fuel and 72 s more time,
    # and is priced at 1500 $/h in place of 2500: its own cost is set 1000 $
    # below A's. At A's prices (0.37 $/lb, 2500 $/h) it costs 100 x 0.37 +
    # 72 / 3600 x 2500 = 37 + 50 = 87 $ more; the climb, the same in both, 0.
    doc = json.loads(RESULT.read_text())
    t = doc["trajectory"]
    t["total"]["fuel_lb"] += 100
    t["total"]["time_s"] += 72
    t["total"]["cost_usd"] -= 1000
    doc["inputs"]["time_cost_usd_per_hr"] = 1500
    b = variant(tmp_path, "b.json", text=json.dumps(doc))
    text = page_of(RESULT, tmp_path, "compare", b)
    page = Page(text)
    assert page.cells[("total", "cost_usd")] == "-1000.00"
    assert page.cells[("total", "cost_at_basis")] == "+87.00"
    assert page.cells[("climb", "cost_at_basis")] == "0.00"
    assert "The runs&#39; prices differ" in text or "The runs' prices differ" in text
    assert "0.3700 $/lb and 2500.00 $/h" in text
    # Both runs are of mission_compute.inp: named by it, told apart by their
    # result files' folders, never by the file names alone.
    a_name, b_name = f"A: mission_compute ({RESULT.parent.name})", f"B: mission_compute ({tmp_path.name})"
    assert f"<h2>{b_name} against {a_name}</h2>" in text
    assert "quorvel.json</td>" in text  # the result files still named, in their own column
    # Labels given, one per run.
    text = page_of(RESULT, tmp_path, "compare", b, "--label", "CI 67", "--label", "CI 41")
    assert "<h2>B: CI 41 against A: CI 67</h2>" in text
    r = run_tool("compare", RESULT, b, "--label", "only one", "-o", tmp_path / "x.html")
    assert r.returncode == 2 and "1 labels for 2 runs" in r.stderr
