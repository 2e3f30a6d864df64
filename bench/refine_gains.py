#!/usr/bin/python3
"""What the refinement gains, and what beats it: for the main and the wind
example at 1,000, 1,500 and 2,500 NM with time costs 0 to 6,000 $/hr by
250, the refined sweep (--refine, and --refine=wide) against the same sweep
without it, and against the time-cost family: the flights without
refinement planned at 0 to 8,000 $/hr by 10 for the same trip (distance
within 5 NM), each priced at the case's own prices (fuel lb x fuel cost +
time h x time cost, as the trajectory summary prices its costs).

    bench/refine_gains.py [PROGRAM] [--wide]

Prints, by example: the cases with a result, the gains over the flight
without refinement (median, least, largest, cases dearer than it), the
mean and largest number of flights the refinement flew, and every case a
flight of the family beats by more than 0.05 %.
"""
import csv
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(ROOT, "examples")
RANGES = (1000, 1500, 2500)


def sweep(program, mission, out, *args):
    subprocess.run([program, "sweep", "--mission", mission, *args, "-o", out], cwd=EXAMPLES,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(out) as f:
        return list(csv.DictReader(f))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    program = os.path.abspath(args[0] if args else os.path.join(ROOT, "build", "quorvel"))
    modes = ["--refine"] + (["--refine=wide"] if "--wide" in sys.argv else [])
    with tempfile.TemporaryDirectory() as work:
        cases = os.path.join(work, "cases.csv")
        with open(cases, "w") as f:
            f.write("range_nm,time_cost_usd_per_hr\n")
            for r in RANGES:
                for t in range(0, 6001, 250):
                    f.write(f"{r},{t}\n")
        print("| example | mode | cases with a result | median gain | least | largest | dearer than unrefined "
              "| mean flights | most | beaten by the family > 0.05 % |")
        print("|---|---|---|---|---|---|---|---|---|---|")
        beaten_all = []
        for example in ("mission_compute", "mission_wind"):
            plain = {r["case"]: r for r in sweep(program, f"{example}.toml", os.path.join(work, "p.csv"), "--cases", cases)}
            family = [r for r in sweep(program, f"{example}.toml", os.path.join(work, "f.csv"),
                                       "--range", "1000:2500:500", "--time-cost", "0:8000:10")
                      if r["range_met"] == "true"]
            for mode in modes:
                refined = sweep(program, f"{example}.toml", os.path.join(work, "r.csv"), "--cases", cases, mode)
                gains, flights, dearer, beaten = [], [], 0, []
                for r in refined:
                    if r["range_met"] != "true":
                        continue
                    p = plain[r["case"]]
                    mine, theirs = float(r["cost_usd"]), float(p["cost_usd"])
                    gains.append(100 * (theirs - mine) / theirs)
                    flights.append(int(r["refine_flights"]))
                    dearer += mine > theirs
                    rng, tc, fc = float(r["range_nm"]), float(r["time_cost_usd_per_hr"]), float(r["fuel_cost_usd_per_lb"])
                    best = min((float(x["fuel_lb"]) * fc + float(x["time_s"]) / 3600 * tc, x["time_cost_usd_per_hr"])
                               for x in family if abs(float(x["distance_nm"]) - rng) <= 5)
                    by = 100 * (mine - best[0]) / mine
                    if by > 0.05:
                        beaten.append((example, mode, r["range_nm"], r["time_cost_usd_per_hr"], f"{by:.3f} %", best[1]))
                print(f"| {example.removeprefix('mission_')} | {mode} | {len(gains)} | {statistics.median(gains):.3f} % "
                      f"| {min(gains):.3f} % | {max(gains):.3f} % | {dearer} | {statistics.mean(flights):.2f} "
                      f"| {max(flights)} | {len(beaten)} |")
                beaten_all += beaten
        for b in beaten_all:
            print("beaten:", *b)


if __name__ == "__main__":
    main()
