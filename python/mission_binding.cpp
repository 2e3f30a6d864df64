// quorvel._core's missions: mission::Mission for the pure-Python
// quorvel.Mission, with a mission's faults as _core.MissionError (a
// ValueError naming the file, line, key and value) and a general input's
// read errors as _core.ReadFault.
#include "python/mission_binding.h"

#include <pybind11/stl.h>

#include <string>
#include <string_view>

#include "io/reader.h"
#include "mission/decimal.h"
#include "mission/fields.h"
#include "mission/mission.h"

namespace py = pybind11;

namespace quorvel::python {

namespace {

using mission::KeyKind;
using mission::KeySpec;
using mission::Mission;

// A Python value as a mission value; bool before int, since a Python bool
// is an int.
mission::Value value_of(const std::string& key, const py::handle& v) {
    if (py::isinstance<py::bool_>(v)) return v.cast<bool>();
    // An integer is cast to 64 bits and nothing is rounded: 9223372036854775807 passes, while one
    // more makes the cast throw. That cast error is turned into a ValueError naming the key, since
    // pybind11's own message would not say which setting was at fault.
    if (py::isinstance<py::int_>(v)) {
        try {
            return v.cast<int64_t>();
        } catch (const py::cast_error&) {
            throw py::value_error(key + ": the integer " + std::string(py::str(v)) + " is too large for its field");
        }
    }
    if (py::isinstance<py::float_>(v)) return v.cast<double>();
    if (py::isinstance<py::str>(v)) return v.cast<std::string>();
    // None ends up here too, so a key cannot be cleared by setting it to None; without() is the
    // way to drop one.
    throw py::value_error(key + ": a value of type " + std::string(py::str(v.get_type().attr("__name__"))) +
                          " where a number, a boolean or a string is wanted");
}

// The value of a decimal as Python reads its text: an int without a
// fractional part, else a float.
py::object number(const mission::Decimal& d) {
    // With a scale of 0 the mantissa is the whole value, so a mantissa of 35000 comes back as the
    // int 35000.
    if (d.scale == 0) return py::int_(d.mantissa);
    return py::float_(mission::decimal_value(d));
}

// A copy of m without the key `drop`: every other key it was given set
// again, in the key table's order.
Mission without(const Mission& m, std::string_view drop) {
    // Starts from an empty mission and replays what m holds through set(), leaving m untouched.
    // The name is copied by hand because it is not set through the key table. A `drop` that
    // matches no key gives back all the replayed keys.
    Mission out;
    out.set_name(m.name());
    for (const KeySpec& k : mission::key_table()) {
        if (drop == k.key) continue;
        switch (k.kind) {
            case KeyKind::field:
                // A field that was not given is skipped, so it stays not given in the copy as
                // well.
                if (const auto& g = m.given(k.field)) {
                    // An integer field is handed over as an integer, not a double. Only the
                    // mantissa is passed, which is the whole value only while the scale is 0.
                    if (k.integer)
                        out.set(k.key, g->mantissa);
                    else
                        out.set(k.key, mission::decimal_value(*g));
                }
                break;
            case KeyKind::cost_index:
                if (m.cost_index()) out.set(k.key, mission::decimal_value(*m.cost_index()));
                break;
            case KeyKind::bracketed:
                // Just the true state is replayed; false is left to whatever a new Mission holds.
                // The strict flag below follows the same rule.
                if (m.bracketed()) out.set(k.key, true);
                break;
            case KeyKind::iteration:
                // This replays the text as given, not the resolved choice name that the
                // `iteration` property and value() return.
                if (!m.iteration().empty()) out.set(k.key, m.iteration());
                break;
            case KeyKind::refine:
                // Refine has two spellings for set(): the boolean true for the percentage mode and
                // the text "wide". Any other mode sets nothing. The explicit std::string matters
                // because the language lets a bare literal, a pointer, convert to bool.
                if (m.refine() == Mission::Refine::percentage) out.set(k.key, true);
                if (m.refine() == Mission::Refine::wide) out.set(k.key, std::string("wide"));
                break;
            case KeyKind::strict:
                if (m.strict()) out.set(k.key, true);
                break;
            case KeyKind::file:
                if (!m.file(k.key).empty()) out.set(k.key, m.file(k.key));
                break;
        }
    }
    return out;
}

}  // namespace

void bind_missions(py::module_& m) {
    // Both exception types are static because the translator below is a lambda without captures
    // that pybind11 keeps and calls long after this function has returned.
    static py::exception<mission::MissionError> mission_error(m, "MissionError", PyExc_ValueError);
    // Its base is Exception, so Python code with `except ValueError` catches a MissionError but
    // not a ReadFault.
    static py::exception<ReadError> read_fault(m, "ReadFault", PyExc_Exception);
    // pybind11 tries translators from the newest to the oldest. An exception that neither catch
    // clause takes leaves this lambda again and goes on to the next translator, so do not add a
    // catch-all here.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const mission::MissionError& e) {
            const auto type = py::reinterpret_borrow<py::object>(mission_error.ptr());
            // The message is the only constructor argument, so str() of the error is the plain
            // text; the details are attached as attributes afterwards.
            py::object err = type(e.what());
            err.attr("file") = e.file();
            err.attr("line") = e.line();
            err.attr("key") = e.key();
            err.attr("found") = e.found();
            err.attr("reason") = e.reason();
            // Passing a ready instance makes Python raise that very object, with its attributes.
            // Python takes its own reference, so `err` may be released at the end of the block.
            PyErr_SetObject(mission_error.ptr(), err.ptr());
        } catch (const ReadError& e) {
            const auto type = py::reinterpret_borrow<py::object>(read_fault.ptr());
            // Unlike MissionError, the details travel as six positional arguments. Python reads
            // them from `args` by position, so their order is part of the interface.
            py::object err = type(e.message(), e.file(), e.record(), e.col_first(), e.col_last(), e.found());
            PyErr_SetObject(read_fault.ptr(), err.ptr());
        }
    });

    py::class_<Mission>(m, "MissionCore")
        .def(py::init<>())
        .def("copy", [](const Mission& x) { return Mission(x); })
        .def("set", [](Mission& x, const std::string& key, const py::handle& v) { x.set(key, value_of(key, v)); })
        .def("without", &without)
        .def_property("name", &Mission::name, &Mission::set_name)
        .def("to_toml", [](const Mission& x) { return mission::to_toml(x); })
        .def("to_general_input", [](const Mission& x) { return mission::to_general_input(x); })
        .def_property_readonly("bracketed", &Mission::bracketed)
        .def_property_readonly("iteration",
                               [](const Mission& x) { return std::string(iteration_choice_name(x.iteration_choice())); })
        .def_property_readonly("strict", &Mission::strict)
        .def_property_readonly("cost_index_text",
                               [](const Mission& x) -> py::object {
                                   if (!x.cost_index()) return py::none();
                                   return py::str(mission::decimal_text(*x.cost_index()));
                               })
        .def("has_key", [](const Mission&, const std::string& key) { return mission::find_key(key) != nullptr; })
        .def("value",
             [](const Mission& x, const std::string& key) -> py::object {
                 const KeySpec* k = mission::find_key(key);
                 // An AttributeError is what Python's attribute lookup expects, so a __getattr__
                 // that forwards to this call keeps hasattr() and getattr() with a default
                 // working.
                 if (k == nullptr) throw py::attribute_error(key);
                 switch (k->kind) {
                     case KeyKind::field: {
                         const auto v = x.value(k->field);
                         return v ? number(*v) : py::none();
                     }
                     case KeyKind::cost_index: return x.cost_index() ? number(*x.cost_index()) : py::none();
                     case KeyKind::bracketed: return py::bool_(x.bracketed());
                     case KeyKind::iteration: return py::str(iteration_choice_name(x.iteration_choice()));
                     case KeyKind::refine:
                         // The results use the same forms set() accepts: "wide" as text, otherwise
                         // True for the percentage mode and False for the rest.
                         if (x.refine() == Mission::Refine::wide) return py::str("wide");
                         return py::bool_(x.refine() == Mission::Refine::percentage);
                     case KeyKind::strict: return py::bool_(x.strict());
                     case KeyKind::file: return py::str(x.file(k->key));
                 }
                 // Each kind in the switch has returned by now; this covers a kind value outside
                 // those cases.
                 return py::none();
             })
        .def("given_files",
             [](const Mission& x) {
                 // The files the mission names, resolved against its folder.
                 const mission::MissionFiles f = mission::files_of(x);
                 py::dict d;
                 // The test is on the name held by the mission, but the path handed out is the
                 // resolved one. A file not named has no entry in the dict, whereas `files` below
                 // fills in all three.
                 if (!x.file("wind").empty()) d["wind"] = f.wind;
                 if (!x.file("cruise_table").empty()) d["table"] = f.cruise_table;
                 if (!x.file("engine").empty()) d["engine"] = f.engine;
                 return d;
             })
        .def("run_table",
             [](const Mission& x, const std::string& out_dir) {
                 // The cruise table file of a run with its outputs in out_dir.
                 const mission::RunTable t = mission::run_table_of(x, out_dir);
                 return py::make_tuple(t.path, t.in_output_folder);
             })
        .def("files", [](const Mission& x) {
            // Every file of the mission, the defaults of those not named.
            const mission::MissionFiles f = mission::files_of(x);
            py::dict d;
            d["wind"] = f.wind;
            d["table"] = f.cruise_table;
            d["engine"] = f.engine;
            return d;
        });

    m.def("read_mission", &mission::read_mission, py::arg("path"));
    m.def("mission_of_general",
          [](const std::string& text, const std::string& name) { return mission::mission_of_general(text, name); },
          py::arg("text"), py::arg("name"));
    m.def("mission_keys", [] {
        py::list keys;
        // The tuple order is table, key, unit, meaning, and Python callers unpack it by position.
        // The kind and the integer flag are not passed on.
        for (const KeySpec& k : mission::key_table()) keys.append(py::make_tuple(k.table, k.key, k.unit, k.meaning));
        return keys;
    });
}

}  // namespace quorvel::python
