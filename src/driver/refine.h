// The refinement of a run's flight after its cost iteration (--refine,
// [options] refine = true): further final passes, each filling the trip
// with cruise, whose climb and descent are flown at cost percentages from 0
// to the larger of 1 and the iteration's own, searched by
// search_percentage (trajectory/refine.h); the cheapest at the mission's
// own prices, the iteration's flight among them, becomes the run's flight.
//
// With refine = "wide" (RefineMode::wide) the run also weighs flights
// planned at other time costs: for each planning time cost of a coarse grid
// (0 to 8,000 $/hr by 500) and of a fine one around the best so far (by 50,
// 450 on each side), the run of the same general input with that time cost
// in its field, refined over its own cost percentage at its own prices;
// each priced at the mission's own. A run that reads its cruise table back
// has no table to plan another time cost with, and weighs the percentage
// flights only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "driver/cruise_seed.h"
#include "driver/run.h"
#include "io/stop.h"
#include "state/state.h"

namespace quorvel {

// The cruise tables of the planning time costs, each computed once: by the
// run itself, or shared by the runs of a sweep (RunRequest::planning_seeds).
// Safe to use from several threads.
class PlanningSeeds {
public:
    // The seed of `key` (the general input's records 1 to 3 and what the
    // seed keeps), made by `make` the first time; a null one (the planning
    // run stopped before its table was whole) is kept too.
    std::shared_ptr<const CruiseSeed> get(const std::string& key,
                                          const std::function<std::shared_ptr<const CruiseSeed>()>& make);

private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const CruiseSeed>> seeds_;
};

// Called when the cost iteration has ended by `ending`, its flight in
// st.result.trajectory. A run whose flight is not one of the trip (a stop,
// a flight that misses the range) or has no cruise (a trip flown by a climb
// and a descent alone) is left as it is, st.result.refinement saying why. Otherwise flies the candidates with the report diverted,
// writes the section of the refinement on the report and, when a flight of
// the search is cheaper, its profiles and trajectory summary after it;
// leaves the State as the chosen flight left it and the chosen flight in
// st.result.trajectory (with the iteration count of the iteration's own).
// A flight that stops is caught here and is no candidate.
// req: the run's request, whose inputs the planning runs of "wide" read.
void refine_flight(State& st, RunState& rs, const RunRequest& req, const OrderlyStop& ending);

}  // namespace quorvel
