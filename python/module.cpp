// quorvel._core: the run and the sweep of the C++ libraries for Python. Each
// run has a State of its own and runs with the interpreter's lock released,
// so runs on Python threads go side by side. The pure-Python package
// (python/quorvel/__init__.py) builds the user's API on these functions.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/run.h"
#include "mission/check.h"
#include "mission/mission.h"
#include "io/stop.h"
#include "results/json.h"
#include "results/number.h"
#include "results/outputs.h"
#include "results/profile.h"
#include "state/result.h"
#include "state/state.h"
#include "sweep/cases.h"
#include "sweep/pool.h"
#include "sweep/sweep.h"

#include "python/input_files.h"
#include "python/mission_binding.h"

namespace py = pybind11;

namespace quorvel::python {

namespace {

using Json = nlohmann::ordered_json;

// What one run leaves for Python: its exit status, its structured result,
// the report and log texts and the messages it gave on standard error.
struct Outcome {
    int exit_status = 0;
    RunResult result;
    std::string report, log, errors;
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A string as json.loads reads the text the result files write for it:
// valid UTF-8 as it is, anything else as the writer replaces it.
py::object string_of(const std::string& s) {
    PyObject* u = PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "strict");
    if (u != nullptr) return py::reinterpret_steal<py::object>(u);
    PyErr_Clear();
    const std::string text = Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    return py::module_::import("json").attr("loads")(text);
}

// A single-precision value as json.loads reads the text the result files
// write for it (result_number): an integer when that text has neither a
// point nor an exponent, else the float that text reads as; a non-finite
// value is written null.
py::object number_of(float x) {
    if (!std::isfinite(x)) return py::none();
    const std::string text = result_number(x);
    if (text.find_first_of(".eE") == std::string::npos)
        return py::reinterpret_steal<py::object>(PyLong_FromString(text.c_str(), nullptr, 10));
    return py::float_(std::strtod(text.c_str(), nullptr));
}

// The text of quorvel.json of the run, made with the interpreter's lock
// released (json.loads of it is the document).
py::str json_text_of(const Outcome& o) {
    std::string text;
    {
        py::gil_scoped_release unlocked;
        text = result_json_text(o.result);
    }
    return py::str(text);
}

// The profile table's columns: the segment names as a list, every other
// column as a float32 array of the run's values.
py::dict profile_of(const RunResult& r) {
    const std::vector<TrackPoint> points = track_points(r);
    const auto n = static_cast<py::ssize_t>(points.size());
    py::dict d;
    py::list segments(points.size());
    for (size_t i = 0; i < points.size(); ++i) segments[i] = py::str(points[i].segment);
    d[track_columns[0]] = segments;
    float TrackPoint::*const fields[] = {&TrackPoint::distance, &TrackPoint::time,         &TrackPoint::altitude,
                                         &TrackPoint::mach,     &TrackPoint::kias,         &TrackPoint::ktas,
                                         &TrackPoint::ground_speed, &TrackPoint::weight, &TrackPoint::fuel_used,
                                         &TrackPoint::fuel_flow, &TrackPoint::epr,  &TrackPoint::path_angle,
                                         &TrackPoint::wind_along_track};
    for (size_t c = 0; c < std::size(fields); ++c) {
        py::array_t<float> a(n);
        float* p = a.mutable_data();
        for (size_t i = 0; i < points.size(); ++i) p[i] = points[i].*fields[c];
        d[track_columns[c + 1]] = a;
    }
    return d;
}

// The segments of the final trajectory as the JSON names them; empty
// without a trajectory.
py::dict totals_of(const RunResult& r) {
    py::dict d;
    if (!r.has_trajectory) return d;
    const TrajectoryResult& t = r.trajectory;
    for (const auto& [name, s] : {std::pair{"climb", &t.climb}, std::pair{"cruise", &t.cruise},
                                  std::pair{"descent", &t.descent}, std::pair{"total", &t.total}}) {
        py::dict seg;
        seg["fuel_lb"] = number_of(s->fuel);
        seg["time_s"] = number_of(s->time);
        seg["distance_nm"] = number_of(s->distance);
        seg["cost_usd"] = number_of(s->cost);
        seg["cost_usd_per_nm"] = number_of(s->cost_per_nm);
        d[name] = seg;
    }
    return d;
}

// The refinement by the number the package passes: 0 none, 1 the cost
// percentage, 2 also the planning time cost.
quorvel::RefineMode refine_mode(int refine) {
    switch (refine) {
        case 0: return quorvel::RefineMode::off;
        case 1: return quorvel::RefineMode::percentage;
        case 2: return quorvel::RefineMode::wide;
    }
    throw py::value_error("refine: False, True or \"wide\"");
}

// The cost iteration a run or a sweep is asked for by name.
IterationChoice iteration_choice_arg(const std::string& iteration) {
    IterationChoice choice = IterationChoice::automatic;
    if (!iteration_choice_of(iteration, choice))
        throw py::value_error("iteration: the cost iteration must be 'fitted', 'bracketed' or 'auto', not '" +
                              iteration + "'");
    return choice;
}

std::unique_ptr<Outcome> run(const std::string& general, const std::optional<std::string>& general_text,
                             const std::string& wind, const std::string& engine,
                             const std::optional<std::string>& table, const std::optional<std::string>& out_dir,
                             const std::string& iteration, const py::object& mission_of_run, bool strict, int refine,
                             const std::string& table_from, const std::string& log_note) {
    const IterationChoice choice = iteration_choice_arg(iteration);
    auto out = std::make_unique<Outcome>();
    // The checker's warnings on the inputs: by key and line for a mission,
    // by record and column for a general input; one that cannot be read is
    // the run's own read error.
    mission::CheckResult check;
    try {
        if (!mission_of_run.is_none() && general_text)
            check = mission::check_mission(mission_of_run.cast<const mission::Mission&>(), *general_text);
        else if (general_text)
            check = mission::check_general_text(*general_text, general);
        else
            check = mission::check_general(general);
    } catch (const std::exception&) {
        check = {};
    }
    if (strict && !check.warnings.empty()) {
        // Nothing run, as quorvel run --strict.
        const size_t n = check.warnings.size();
        out->exit_status = exit_read_error;
        out->result.status = RunStatus::read_error;
        out->result.exit_status = exit_read_error;
        out->result.warnings = mission::warning_results(check);
        out->result.message = "--strict: " + std::to_string(n) + " warning" + (n == 1 ? "" : "s") +
                              " on the inputs make them an error; nothing run";
        return out;
    }
    {
        py::gil_scoped_release unlocked;
        auto st = std::make_unique<State>();
        RunRequest req;
        req.given = true;
        req.general = general;
        req.wind = wind;
        req.engine = engine;
        req.iteration = choice;
        req.refine = refine_mode(refine);
        req.warnings = mission::warning_results(check);
        req.strict = strict;
        req.table_from = table_from;
        req.log_note = log_note;
        if (general_text) req.general_text = &*general_text;
        if (table) {
            req.table = *table;
            req.create_table = true;
        } else {
            req.no_table_file = true;
        }
        std::ostringstream report, log, errors;
        if (out_dir) {
            // The files of the command line's run, in that folder.
            req.out_dir = *out_dir;
            req.on_end = write_result_files;
        } else {
            req.discard_outputs = true;
            req.report_stream = &report;
            req.log_stream = &log;
        }
        req.error_out = &errors;
        std::istringstream no_input;
        out->exit_status = run_program(*st, req, no_input, errors);
        out->result = std::move(st->result);
        if (out_dir) {
            // Read back only what this run wrote: a run that stopped before
            // creating its report leaves an older one in place.
            st->units.out_dir = *out_dir;
            if (st->units.report.lines_written() > 0) out->report = slurp(output_path(st->units, "quorvel.out"));
            if (st->units.log.lines_written() > 0) out->log = slurp(output_path(st->units, "quorvel.log"));
        } else {
            out->report = std::move(report).str();
            out->log = std::move(log).str();
        }
        out->errors = std::move(errors).str();
    }
    return out;
}

// The grids of a sweep by column name: a string is an A:B:STEP grid (or one
// value), a list holds the values themselves, each a decimal text.
std::array<std::vector<sweep::Decimal>, sweep::kInputs> grids_of(const py::dict& grid) {
    std::array<std::vector<sweep::Decimal>, sweep::kInputs> grids;
    for (const auto& [key, value] : grid) {
        const std::string name = py::str(key);
        const std::optional<sweep::Input> in = sweep::input_of_column(name);
        if (!in) throw py::value_error("grid: unknown input '" + name + "'");
        auto& g = grids[static_cast<size_t>(*in)];
        if (py::isinstance<py::str>(value)) {
            std::string why;
            if (!sweep::parse_grid(value.cast<std::string>(), g, why, static_cast<size_t>(sweep::kMaxCases)))
                throw py::value_error("grid " + name + ": " + why);
        } else {
            for (const auto& v : value) {
                const std::string text = py::str(v);
                sweep::Decimal d;
                if (!sweep::parse_decimal(text, d))
                    throw py::value_error("grid " + name + ": '" + text + "' is not a decimal number");
                g.push_back(d);
            }
        }
    }
    if (!grids[static_cast<size_t>(sweep::Input::time_cost)].empty() &&
        !grids[static_cast<size_t>(sweep::Input::cost_index)].empty())
        throw py::value_error("grid: time_cost_usd_per_hr and cost_index both give the time cost; give one of them");
    return grids;
}

// The rows of a sweep (or of shard K/N of it) in case order, as the lines
// of quorvel sweep's CSV without their line ends.
py::list sweep_rows(const std::string& general, const std::string& general_text,
                                    const std::string& wind, const std::optional<std::string>& wind_text,
                                    const std::string& engine, const std::optional<std::string>& engine_text,
                                    const py::dict& grid, const std::optional<std::string>& cases_csv,
                                    const std::string& cases_name, int threads, const std::string& shard_text,
                                    const std::string& iteration, const std::optional<std::string>& base_cost_index, int refine) {
    std::string error;
    const IterationChoice choice = iteration_choice_arg(iteration);
    if (!sweep::check_base_text(general, general_text, error)) throw py::value_error(error);
    sweep::CaseList list;
    if (cases_csv) {
        if (!grid.empty()) throw py::value_error("cases gives the list of cases: it does not go with a grid");
        if (!sweep::CaseList::from_csv(*cases_csv, cases_name, list, error)) throw py::value_error(error);
    } else if (!sweep::CaseList::from_grids(grids_of(grid), sweep::kMaxCases, list, error)) {
        throw py::value_error(error);
    }
    sweep::Shard shard;
    if (!shard_text.empty() && !sweep::parse_shard(shard_text, shard, error)) throw py::value_error(error);
    if (threads < 0) throw py::value_error("threads: the number of threads must be positive");

    std::vector<int64_t> numbers;
    for (int64_t n = 1; n <= list.size(); ++n)
        if (shard.has(n)) numbers.push_back(n);
    sweep::SweepInputs in;
    in.general = general;
    in.wind = wind;
    in.engine = engine;
    in.general_text = general_text;
    in.iteration = choice;
    in.refine = refine_mode(refine);
    if (base_cost_index) {
        sweep::Decimal d;
        if (!sweep::parse_decimal(*base_cost_index, d))
            throw py::value_error("cost_index: '" + *base_cost_index + "' is not a decimal number");
        in.base_cost_index = d;
    }
    if (wind_text) in.wind_text = &*wind_text;
    if (engine_text) in.engine_text = &*engine_text;
    std::vector<std::string> rows;
    rows.reserve(numbers.size());
    // Between cases, at most every 100 ms, the interpreter's signal handlers
    // run (on the main thread): a handler that raises, as Ctrl-C's does,
    // stops the sweep, and the exception goes on with the rows so far in
    // its attribute `rows`.
    struct Interrupted {};
    std::optional<py::error_already_set> raised;
    auto checked = std::chrono::steady_clock::now();
    const auto check_signals = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now - checked < std::chrono::milliseconds(100)) return;
        checked = now;
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0) {
            raised.emplace();
            throw Interrupted{};
        }
    };
    {
        py::gil_scoped_release unlocked;
        try {
            sweep::run_cases(in, list, numbers, threads == 0 ? sweep::default_threads() : threads, std::string(),
                             [&](int64_t, sweep::SweepRow&& row) {
                                 rows.push_back(std::move(row.line));
                                 check_signals();
                             },
                             [&](int64_t) { check_signals(); });
        } catch (const Interrupted&) {
        }
    }
    py::list out(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        PyObject* u = PyUnicode_DecodeUTF8(rows[i].data(), static_cast<Py_ssize_t>(rows[i].size()), "replace");
        if (u == nullptr) throw py::error_already_set();
        out[i] = py::reinterpret_steal<py::object>(u);
    }
    if (raised) {
        raised->value().attr("rows") = out;
        throw *raised;
    }
    return out;
}

}  // namespace

}  // namespace quorvel::python

PYBIND11_MODULE(_core, m) {
    using quorvel::python::Outcome;
    m.doc() = "The quorvel run and sweep (use the quorvel package, not this module)";

    py::class_<Outcome>(m, "Outcome")
        .def_readonly("exit_status", &Outcome::exit_status)
        .def_property_readonly("status", [](const Outcome& o) { return quorvel::status_name(o.result.status); })
        .def_property_readonly("message", [](const Outcome& o) { return quorvel::python::string_of(o.result.message); })
        .def_property_readonly("report", [](const Outcome& o) { return quorvel::python::string_of(o.report); })
        .def_property_readonly("log", [](const Outcome& o) { return quorvel::python::string_of(o.log); })
        .def_property_readonly("errors", [](const Outcome& o) { return quorvel::python::string_of(o.errors); })
        .def_property_readonly("has_trajectory", [](const Outcome& o) { return o.result.has_trajectory; })
        .def_property_readonly("range_nm",
                               [](const Outcome& o) -> py::object {
                                   if (!o.result.inputs.has_mission) return py::none();
                                   return py::float_(static_cast<double>(o.result.inputs.range));
                               })
        .def_property_readonly("distance_nm",
                               [](const Outcome& o) -> py::object {
                                   if (!o.result.has_trajectory) return py::none();
                                   return py::float_(static_cast<double>(o.result.trajectory.total.distance));
                               })
        .def_property_readonly("itable", [](const Outcome& o) { return o.result.inputs.itable; })
        .def_property_readonly("read_error",
                               [](const Outcome& o) -> py::object {
                                   if (!o.result.has_read_error) return py::none();
                                   const quorvel::ReadErrorResult& e = o.result.read_error;
                                   return py::make_tuple(quorvel::python::string_of(e.file), e.record,
                                                         e.first_column, e.last_column,
                                                         quorvel::python::string_of(e.text));
                               })
        .def_property_readonly("unopened_file",
                               [](const Outcome& o) { return quorvel::python::string_of(o.result.unopened_file); })
        .def_property_readonly("range_met",
                               [](const Outcome& o) -> py::object {
                                   if (!o.result.has_trajectory) return py::none();
                                   return py::bool_(o.result.range_met());
                               })
        .def("json_text", &quorvel::python::json_text_of, "the text of quorvel.json")
        .def("profile", [](const Outcome& o) { return quorvel::python::profile_of(o.result); })
        .def("profile_csv", [](const Outcome& o) { return quorvel::profile_csv(o.result); })
        .def("totals", [](const Outcome& o) { return quorvel::python::totals_of(o.result); });

    m.def("run", &quorvel::python::run, py::arg("general"), py::arg("general_text"), py::arg("wind"),
          py::arg("engine"), py::arg("table"), py::arg("out_dir"), py::arg("iteration"), py::arg("mission"),
          py::arg("strict"), py::arg("refine") = 0, py::arg("table_from") = "", py::arg("log_note") = "",
          "One run in its own state, with the interpreter's lock released");
    m.def("sweep_rows", &quorvel::python::sweep_rows, py::arg("general"), py::arg("general_text"), py::arg("wind"),
          py::arg("wind_text"), py::arg("engine"), py::arg("engine_text"), py::arg("grid"), py::arg("cases_csv"),
          py::arg("cases_name"), py::arg("threads"), py::arg("shard"), py::arg("iteration"),
          py::arg("base_cost_index"), py::arg("refine") = 0,
          "The CSV lines of a sweep's rows in case order, with the interpreter's lock released");
    m.def("sweep_header", &quorvel::sweep::csv_header);
    m.def("default_threads", &quorvel::sweep::default_threads);
    quorvel::python::bind_missions(m);
    quorvel::python::bind_input_files(m);
}
