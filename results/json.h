// quorvel.json: the run's status and structured result as one JSON object,
// its keys in a fixed order (nlohmann::ordered_json).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "results/profile.h"
#include "state/result.h"

namespace quorvel {

inline constexpr int result_schema_version = 1;

// The text of quorvel.json, written member by member: the same text as
// json_text(result_json(r)), without the tree. The track points of the
// profile are given with their numbers already written, as the profile CSV
// writes them.
std::string result_json_text(const RunResult& r, const TrackText& track);
std::string result_json_text(const RunResult& r);

// The result of a run as a JSON value (numbers as the widened doubles).
nlohmann::ordered_json result_json(const RunResult& r);

// v as indented text ending in a newline: every floating-point number by
// result_number (a non-finite one as null), strings escaped with any
// invalid UTF-8 replaced, so that writing never fails on a file name or a
// text read from an input.
std::string json_text(const nlohmann::ordered_json& v);

}  // namespace quorvel
