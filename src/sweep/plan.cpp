#include "sweep/plan.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace quorvel::sweep {

namespace {

// The cruise table of each case, numbered from 0 in the order of the tables'
// first cases: cases whose records 1 to 3 agree share one; a case whose own
// value cannot be written runs none and is a group of its own. The cases are
// sorted by a hash of those records and each run of equal hashes is split by
// the records' text itself, so that the grouping takes some bytes a case
// however many tables there are. Returns the number of groups.
//
//
// By flight, the groups are those of the cases that agree in every input but
// the trip range (their whole general input but that field): they fly the
// same climbs and descents at the cost percentages they share. By table but
// time cost, those whose records 1 to 3 agree but for the time cost: their
// cruise tables share most of their trims.
enum class Grouping { table, flight, table_but_time_cost };

int32_t group_cases(const GeneralText& base, int64_t cases, const std::function<Case(size_t)>& case_at,
                    std::vector<int32_t>& group_of, Grouping by = Grouping::table) {
    const size_t n = static_cast<size_t>(cases);
    const auto key_of = [&](size_t i, bool& runs) {
        Case c = case_at(i);
        runs = c.error.empty();
        if (!runs) return std::string();
        if (by == Grouping::flight) {
            c.text[static_cast<size_t>(Input::range)].reset();
            return case_general(base, c);
        }
        if (by == Grouping::table_but_time_cost) {
            c.text[static_cast<size_t>(Input::time_cost)].reset();
            c.text[static_cast<size_t>(Input::cost_index)].reset();
        }
        return GeneralText(case_general(base, c)).head(3);
    };
    std::vector<std::pair<uint64_t, uint32_t>> by_hash(n);
    std::vector<uint32_t> first(n);  // each case's group, as its first case
    for (size_t i = 0; i < n; ++i) {
        bool runs = false;
        const std::string key = key_of(i, runs);
        by_hash[i] = {runs ? std::hash<std::string>{}(key) : 0, static_cast<uint32_t>(i)};
        first[i] = static_cast<uint32_t>(i);
    }
    std::sort(by_hash.begin(), by_hash.end());
    for (size_t a = 0; a < n;) {
        size_t b = a + 1;
        while (b < n && by_hash[b].first == by_hash[a].first) ++b;
        if (b - a > 1) {
            std::map<std::string, uint32_t> seen;  // one entry unless hashes collide
            for (size_t k = a; k < b; ++k) {
                const uint32_t i = by_hash[k].second;
                bool runs = false;
                const std::string key = key_of(i, runs);
                if (runs) first[i] = seen.emplace(key, i).first->second;
            }
        }
        a = b;
    }
    std::vector<std::pair<uint64_t, uint32_t>>().swap(by_hash);
    group_of.assign(n, 0);
    int32_t groups = 0;
    for (size_t i = 0; i < n; ++i) group_of[i] = first[i] == i ? groups++ : group_of[first[i]];
    return groups;
}

// The fewest cases of a flight whose engine and atmosphere evaluations are
// worth keeping for one another: the first case of a flight on a thread
// pays for keeping them, and the cases after it gain.
constexpr int64_t kFlightToShare = 4;
// The fewest cases of a flight whose climb and descent profiles are worth
// keeping: a profile kept is handed whole to the second case, and a profile
// flown that no case asks for again costs only its copy (a sweep of 3
// ranges at 25 time costs, one thread: 0.071 s of CPU with them kept,
// 0.098 s without; refined, 0.115 s against 0.196 s; 2 ranges: 0.067 s
// against 0.080 s, refined 0.108 s against 0.146 s).
constexpr int64_t kFlightToKeepProfiles = 2;

// By case: whether its cruise table is one of several that differ only in
// the time cost.
std::vector<bool> tables_sharing_trims(const GeneralText& base, int64_t cases,
                                       const std::function<Case(size_t)>& case_at,
                                       const std::vector<int32_t>& table_of) {
    std::vector<int32_t> group_of;
    const int32_t groups = group_cases(base, cases, case_at, group_of, Grouping::table_but_time_cost);
    std::vector<int32_t> first_table(static_cast<size_t>(groups), -1);
    std::vector<bool> several(static_cast<size_t>(groups), false);
    for (size_t i = 0; i < group_of.size(); ++i) {
        int32_t& t = first_table[static_cast<size_t>(group_of[i])];
        if (t < 0) t = table_of[i];
        else if (t != table_of[i]) several[static_cast<size_t>(group_of[i])] = true;
    }
    std::vector<bool> shares(group_of.size());
    for (size_t i = 0; i < group_of.size(); ++i) shares[i] = several[static_cast<size_t>(group_of[i])];
    return shares;
}

// The order in which the cases start, in chunks (sweep/schedule.h): the
// cases of one cruise table are kept close together, so that a table is let
// go soon after its first case has computed it. The tables are numbered in
// order of their first case and taken `threads` at a time; within such a
// batch (and at most kReorderSpan cases at a time, so that the rows waiting
// to be written in case order stay few) each flight's cases, in case order,
// are cut into chunks of at most `chunk` cases, and the chunks start the
// first of every flight first, then the second of every flight, and so on:
// the batch's tables compute side by side on the threads, and each thread
// goes on with the cases of its flight.
constexpr int64_t kReorderSpan = 4096;

std::vector<std::vector<int64_t>> run_chunks(const std::vector<int32_t>& table_of, int32_t tables,
                                             const std::vector<int32_t>& flight_of, int32_t threads) {
    const int64_t n = static_cast<int64_t>(table_of.size());
    const int32_t window = std::max(threads, 1);
    const int32_t batches = tables / window + 1;
    std::vector<int64_t> count(static_cast<size_t>(batches) + 1, 0);
    for (int32_t t : table_of) ++count[static_cast<size_t>(t / window) + 1];
    for (size_t b = 1; b < count.size(); ++b) count[b] += count[b - 1];
    std::vector<int64_t> order(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        order[static_cast<size_t>(count[static_cast<size_t>(table_of[static_cast<size_t>(i)] / window)]++)] = i;

    // Enough chunks for every thread twice over, of at most 64 cases.
    const int64_t chunk = std::clamp<int64_t>((n + 2 * window - 1) / (2 * window), 1, 64);
    std::vector<std::vector<int64_t>> chunks;
    std::vector<std::vector<int64_t>> flights;  // the cases of each flight of the span, in order
    std::map<int32_t, size_t> flight_at;
    for (int64_t a = 0; a < n;) {
        const int32_t batch = table_of[static_cast<size_t>(order[static_cast<size_t>(a)])] / window;
        int64_t b = a;
        while (b < n && b - a < kReorderSpan &&
               table_of[static_cast<size_t>(order[static_cast<size_t>(b)])] / window == batch)
            ++b;
        flights.clear();
        flight_at.clear();
        for (int64_t k = a; k < b; ++k) {
            const int64_t i = order[static_cast<size_t>(k)];
            const auto [it, added] = flight_at.emplace(flight_of[static_cast<size_t>(i)], flights.size());
            if (added) flights.emplace_back();
            flights[it->second].push_back(i);
        }
        for (size_t start = 0;; start += static_cast<size_t>(chunk)) {
            bool any = false;
            for (const std::vector<int64_t>& f : flights) {
                if (start >= f.size()) continue;
                any = true;
                const size_t end = std::min(f.size(), start + static_cast<size_t>(chunk));
                chunks.emplace_back(f.begin() + static_cast<std::ptrdiff_t>(start),
                                    f.begin() + static_cast<std::ptrdiff_t>(end));
            }
            if (!any) break;
        }
        a = b;
    }
    return chunks;
}

}  // namespace

Plan plan_cases(const GeneralText& base, int64_t cases, const std::function<Case(size_t)>& case_at, int threads,
                SeedCache& seeds) {
    Plan p;
    const int32_t window = std::max(threads, 1);
    p.tables = group_cases(base, cases, case_at, p.table_of);
    for (size_t i = 0; i < static_cast<size_t>(cases); ++i)
        if (case_at(i).error.empty()) seeds.expect(p.table_of[i]);
    std::vector<int32_t> flight_of;
    const int32_t flight_count = group_cases(base, cases, case_at, flight_of, Grouping::flight);
    std::vector<int64_t> flights(static_cast<size_t>(flight_count), 0);  // cases of each flight
    for (int32_t f : flight_of) ++flights[static_cast<size_t>(f)];
    p.shared_flight.resize(flight_of.size());
    p.shared_profiles.resize(flight_of.size());
    for (size_t i = 0; i < flight_of.size(); ++i) {
        p.shared_flight[i] = flights[static_cast<size_t>(flight_of[i])] >= kFlightToShare;
        p.shared_profiles[i] = flights[static_cast<size_t>(flight_of[i])] >= kFlightToKeepProfiles;
    }
    p.shares_trims = tables_sharing_trims(base, cases, case_at, p.table_of);
    p.tables_to_share = p.tables >= 2 * window;
    p.chunks = run_chunks(p.table_of, p.tables, flight_of, window);
    return p;
}

}  // namespace quorvel::sweep
