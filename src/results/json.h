// quorvel.json: the run's status and structured result as one JSON object,
// its keys in a fixed order.
#pragma once

#include <string>

#include "results/profile.h"
#include "state/result.h"

namespace quorvel {

inline constexpr int result_schema_version = 2;

// The text of quorvel.json, written member by member, indented, ending in a
// newline: every single-precision value as the shortest decimal that reads
// back as that float (result_number), the cost index (computed in double)
// as the shortest that reads back as that double, a non-finite number as
// null; strings escaped with any invalid UTF-8 replaced, so that writing
// never fails on a file name or a text read from an input. The track points
// of the profile are given with their numbers already written, as the
// profile CSV writes them. The Python module's document is this text read
// as JSON.
std::string result_json_text(const RunResult& r, const TrackText& track);
std::string result_json_text(const RunResult& r);

}  // namespace quorvel
