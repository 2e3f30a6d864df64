// quorvel.json: the run's status and structured result as one JSON object,
// its keys in a fixed order. The file is written straight from the result
// (result_json_text); the same object as a tree (nlohmann::ordered_json) is
// there for code that works on the values, and its text is the same bytes.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "state/result.h"

namespace quorvel {

inline constexpr int result_schema_version = 1;

// The result of a run as a JSON value (numbers as the widened doubles).
nlohmann::ordered_json result_json(const RunResult& r);

// v as indented text ending in a newline: every floating-point number by
// result_number (a non-finite one as null), strings escaped with any
// invalid UTF-8 replaced, so that writing never fails on a file name or a
// text read from an input.
std::string json_text(const nlohmann::ordered_json& v);

// The text of quorvel.json: json_text(result_json(r)), written without
// building the tree.
std::string result_json_text(const RunResult& r);

}  // namespace quorvel
