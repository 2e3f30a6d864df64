// The final flight as one table along the track, from departure to arrival:
// the climb rows up to the join, the start and end of cruise, the descent
// from its top to its lowest row, and the arrival.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/result.h"

namespace quorvel {

struct TrackPoint {
    const char* segment = "";  // climb, cruise_start, cruise_end, descent, arrival
    float distance = 0;        // NM from departure
    float time = 0;            // s from departure
    float altitude = 0;        // ft
    float mach = 0;
    float kias = 0;            // kt
    float ktas = 0;            // kt
    float ground_speed = 0;    // kt
    float weight = 0;          // lb
    float fuel_used = 0;       // lb from departure
    float fuel_flow = 0;       // lb/hr of the three engines
    float epr = 0;             // engine pressure ratio, the model's power setting; NaN where it has none
                               // (at idle, and at the cruise points, whose table keeps no power setting)
    float path_angle = 0;      // deg, the flight path's climb (+) or descent (-) angle; 0 in cruise
    float wind_along_track = 0;  // kt, ground speed less true airspeed (a tail wind positive)
};

// The numbers of a point, in the order of track_columns after `segment`.
inline constexpr size_t kTrackNumbers = 13;

// The points of the last printed trajectory of r (none when no trajectory
// was printed). The start of cruise carries the CLIMB line's distance, time
// and fuel; the end of cruise and the top of descent (at the join) the
// totals less the DESCEND line's; the descent rows below it the totals less
// the descent table's own values; the arrival the TOTAL line's.
std::vector<TrackPoint> track_points(const RunResult& r);

// The track points with their numbers written once (result_number's
// text, nan or inf for a value that is not finite), for the profile CSV and
// quorvel.json alike.
struct TrackText {
    std::vector<TrackPoint> points;
    std::string numbers;          // every number of every point, one after another
    std::vector<uint32_t> ends;   // the end of each in `numbers`, kTrackNumbers a point

    std::string_view number(size_t point, size_t column) const {
        const size_t k = point * kTrackNumbers + column;
        const uint32_t begin = k == 0 ? 0 : ends[k - 1];
        return std::string_view(numbers).substr(begin, ends[k] - begin);
    }
};
TrackText track_text(const RunResult& r);

// Column names of the profile table, in order.
extern const char* const track_columns[kTrackNumbers + 1];

// The profile table as CSV text: a header line of track_columns, then one
// line per point, every line ending in a newline.
std::string profile_csv(const RunResult& r);
std::string profile_csv(const TrackText& track);

}  // namespace quorvel
