#include "results/profile.h"

#include <algorithm>
#include <limits>

#include "results/number.h"

namespace quorvel {

const char* const track_columns[kTrackNumbers + 1] = {
    "segment",         "distance_nm", "time_s",       "altitude_ft",      "mach",
    "kias",            "ktas",        "ground_speed_kt", "weight_lb",     "fuel_used_lb",
    "fuel_flow_lb_per_hr", "epr",     "path_angle_deg", "wind_along_track_kt"};

namespace {

// A profile value at the join, interpolated as the assembly does: the row's
// own value at fraction 0, so a join at the last row never reads past it.
float at_join(const std::vector<ProfileRowResult>& rows, const JoinResult& j, float ProfileRowResult::*field) {
    const size_t l = static_cast<size_t>(j.row);
    const float lo = rows[l - 1].*field;
    if (j.fraction == 0.0f || l >= rows.size()) return lo;
    return lo + (rows[l].*field - lo) * j.fraction;
}

}  // namespace

std::vector<TrackPoint> track_points(const RunResult& r) {
    std::vector<TrackPoint> out;
    if (!r.has_trajectory) return out;
    const TrajectoryResult& t = r.trajectory;
    const float w0 = t.takeoff_weight;
    const float none = std::numeric_limits<float>::quiet_NaN();
    // A profile row's engine and path: its fuel flow, its power setting (none
    // at idle), its path angle and the wind along the track.
    const auto engine_of = [none](TrackPoint& q, const ProfileRowResult& p) {
        q.fuel_flow = p.fuel_flow;
        q.epr = p.idle ? none : p.epr;
        q.path_angle = p.path_angle;
        q.wind_along_track = p.ground_speed - p.ktas;
        return q;
    };

    const auto& up = t.climb_rows;
    const size_t climb_last = std::min(up.size(), static_cast<size_t>(std::max(t.climb_join.row, 0)));
    for (size_t i = 0; i < climb_last; ++i) {
        const ProfileRowResult& p = up[i];
        TrackPoint q{"climb", p.distance, p.time, p.altitude, p.mach, p.kias, p.ktas, p.ground_speed, w0 - p.fuel,
                     p.fuel};
        out.push_back(engine_of(q, p));
    }

    // The cruise points: the cruise table's fuel flow at their weight and
    // cost; level, as the cruise is flown by energy; no power setting kept.
    const CruisePointResult& cs = t.cruise_start;
    out.push_back({"cruise_start", t.climb.distance, t.climb.time, cs.altitude, cs.mach, cs.kias, cs.ktas,
                   cs.ground_speed, cs.weight, t.climb.fuel, cs.fuel_flow, none, 0.0f, cs.ground_speed - cs.ktas});
    // The end of cruise is where the descent begins: the totals less the
    // DESCEND line's values. That is the start of cruise plus the CRUISE line
    // up to float rounding (the sums are formed in another order), so it is
    // held at the start of cruise where a cruise of no length would put it a
    // unit of the last place before it.
    const CruisePointResult& ce = t.cruise_end;
    out.push_back({"cruise_end", std::max(t.climb.distance, t.total.distance - t.descent.distance),
                   std::max(t.climb.time, t.total.time - t.descent.time), ce.altitude, ce.mach, ce.kias, ce.ktas,
                   ce.ground_speed, ce.weight, std::max(t.climb.fuel, t.total.fuel - t.descent.fuel), ce.fuel_flow,
                   none, 0.0f, ce.ground_speed - ce.ktas});

    const auto& dn = t.descent_rows;
    if (!dn.empty() && t.descent_join.row >= 1 && static_cast<size_t>(t.descent_join.row) <= dn.size()) {
        const JoinResult& j = t.descent_join;
        const float fuel = t.total.fuel - t.descent.fuel;
        // The top of descent, interpolated at the join; its power setting is
        // the rows' when both are powered, none when either is at idle.
        const ProfileRowResult& lo = dn[static_cast<size_t>(j.row - 1)];
        const ProfileRowResult& hi = static_cast<size_t>(j.row) < dn.size() ? dn[static_cast<size_t>(j.row)] : lo;
        const bool idle = lo.idle || (j.fraction != 0.0f && hi.idle);
        TrackPoint top{"descent", t.total.distance - t.descent.distance, t.total.time - t.descent.time,
                       at_join(dn, j, &ProfileRowResult::altitude), at_join(dn, j, &ProfileRowResult::mach),
                       at_join(dn, j, &ProfileRowResult::kias), at_join(dn, j, &ProfileRowResult::ktas),
                       at_join(dn, j, &ProfileRowResult::ground_speed), w0 - fuel, fuel,
                       at_join(dn, j, &ProfileRowResult::fuel_flow), idle ? none : at_join(dn, j, &ProfileRowResult::epr),
                       at_join(dn, j, &ProfileRowResult::path_angle), 0.0f};
        top.wind_along_track = top.ground_speed - top.ktas;
        out.push_back(top);
        // The rows below the join, from the top down; a join at a row's own
        // energy (fraction 0) is that row, already written as the top.
        const int32_t first = j.fraction == 0.0f ? j.row - 1 : j.row;
        for (int32_t i = first; i >= 1; --i) {
            const ProfileRowResult& p = dn[static_cast<size_t>(i - 1)];
            const float f = t.total.fuel - p.fuel;
            TrackPoint q{"descent", t.total.distance - p.distance, t.total.time - p.time, p.altitude, p.mach,
                         p.kias, p.ktas, p.ground_speed, w0 - f, f};
            out.push_back(engine_of(q, p));
        }
    }

    TrackPoint last = out.back();
    last.segment = "arrival";
    last.distance = t.total.distance;
    last.time = t.total.time;
    last.weight = t.landing_weight;
    last.fuel_used = t.total.fuel;
    out.push_back(last);
    return out;
}

TrackText track_text(const RunResult& r) {
    TrackText t;
    t.points = track_points(r);
    t.numbers.reserve(t.points.size() * kTrackNumbers * 20);
    t.ends.reserve(t.points.size() * kTrackNumbers);
    for (const TrackPoint& p : t.points) {
        for (float v : {p.distance, p.time, p.altitude, p.mach, p.kias, p.ktas, p.ground_speed, p.weight,
                        p.fuel_used, p.fuel_flow, p.epr, p.path_angle, p.wind_along_track}) {
            append_result_number(t.numbers, v);
            t.ends.push_back(static_cast<uint32_t>(t.numbers.size()));
        }
    }
    return t;
}

std::string profile_csv(const TrackText& track) {
    std::string text;
    // The header and the numbers with their commas and segment names.
    text.reserve(100 + track.numbers.size() + track.points.size() * 24);
    for (size_t c = 0; c <= kTrackNumbers; ++c) {
        if (c > 0) text += ',';
        text += track_columns[c];
    }
    text += '\n';
    for (size_t i = 0; i < track.points.size(); ++i) {
        text += track.points[i].segment;
        for (size_t c = 0; c < kTrackNumbers; ++c) {
            text += ',';
            text += track.number(i, c);
        }
        text += '\n';
    }
    return text;
}

std::string profile_csv(const RunResult& r) { return profile_csv(track_text(r)); }

}  // namespace quorvel
