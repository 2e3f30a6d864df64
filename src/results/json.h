// quorvel.json: the run's status and structured result as one JSON object,
// its keys in a fixed order (nlohmann::ordered_json).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "results/profile.h"
#include "state/result.h"

namespace quorvel {

inline constexpr int result_schema_version = 2;

// The text of quorvel.json, written member by member: the same text as
// json_text(result_json(r)), without the tree. The track points of the
// profile are given with their numbers already written, as the profile CSV
// writes them.
std::string result_json_text(const RunResult& r, const TrackText& track);
std::string result_json_text(const RunResult& r);

// The result of a run as a JSON value: every single-precision value as the
// double it widens to, the cost index (computed in double) as that double.
nlohmann::ordered_json result_json(const RunResult& r);

// v as indented text ending in a newline: every floating-point number by
// result_number (a non-finite one as null), the number under a key that
// holds a value computed in double (cost_index) as that double, any other
// that narrows to a float exactly as that float, so that it is the shortest
// decimal that reads back as the run's single-precision value; strings
// escaped with any invalid UTF-8 replaced, so that writing never fails on a
// file name or a text read from an input.
std::string json_text(const nlohmann::ordered_json& v);

// Whether the member named `key` holds a value the run computes in double
// (written in its shortest double form); every other number of the tree is
// a single-precision value widened to double.
bool json_holds_double(std::string_view key);

}  // namespace quorvel
