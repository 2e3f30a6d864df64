// The files the Python package reads itself (a general input it keeps the
// text of, a sweep's cases file, the wind and engine data a sweep's tasks
// carry), opened and read as the command line opens and reads them: without
// blocking, a regular file or a character device only, every line bounded,
// the whole bounded, with the command line's messages. Each function gives
// (text, message, errno): the text as bytes, or None with the message and
// the errno of a file that does not open (0 for one that opens but does not
// read).
#include "python/input_files.h"

#include <cerrno>
#include <string>
#include <unistd.h>

#include "io/channel.h"
#include "io/file.h"
#include "io/reader.h"
#include "io/version.h"
#include "sweep/cases.h"
#include "sweep/sweep.h"

namespace py = pybind11;

namespace quorvel::python {

namespace {

// The longest wind or engine data file a sweep's task carries; the example
// engine data are 23 KB.
constexpr size_t kMaxDataBytes = 16u << 20;

py::tuple fault(const std::string& message, int err) { return py::make_tuple(py::none(), message, err); }

py::tuple text(const std::string& t) { return py::make_tuple(py::bytes(t), std::string(), 0); }

// "cannot open the cases file 'c.csv': No such file or directory", as quorvel sweep says it.
std::string cannot_open(const std::string& role, const std::string& path, int err) {
    return "cannot open the " + role + " '" + shown(path) + "': " +
           (err == EINVAL ? std::string("not a regular file or character device") : system_reason(err));
}

// Reads up to `records` lines (every line, when 0) of at most
// kMaxRecordLength characters, and at most kMaxDataBytes, with their line
// ends; the messages of a run's read error.
py::tuple read_lines(const std::string& path, const std::string& role, int records) {
    const int fd = path.empty() ? -1 : open_input(path, Access::read);
    if (fd < 0) {
        const int err = path.empty() ? ENOENT : errno;
        return fault(cannot_open(role, path, err), err);
    }
    std::string out;
    {
        InFileBuf in(fd);
        std::string line;
        for (int n = 1; records == 0 || n <= records; ++n) {
            const LineRead r = read_line(in, line);
            if (r == LineRead::none) break;
            if (r == LineRead::too_long)
                return fault("read error in file '" + shown(path) + "', record " + std::to_string(n) +
                                 ": record longer than " + std::to_string(kMaxRecordLength) + " characters",
                             0);
            out += line;
            if (r == LineRead::unended) break;
            out += '\n';
            if (out.size() > kMaxDataBytes)
                return fault("read error in file '" + shown(path) + "': longer than " +
                                 std::to_string(kMaxDataBytes) + " bytes",
                             0);
        }
        if (in.error() != 0)
            return fault("read error in file '" + shown(path) + "': cannot read the file: " +
                             system_reason(in.error()),
                         0);
    }
    return text(out);
}

// A stream buffer that keeps every character read through it.
class Kept : public std::streambuf {
public:
    Kept(std::streambuf& in, std::string& kept) : in_(in), kept_(kept) {}

protected:
    int_type underflow() override { return in_.sgetc(); }
    int_type uflow() override {
        const int_type c = in_.sbumpc();
        if (!traits_type::eq_int_type(c, traits_type::eof())) kept_.push_back(traits_type::to_char_type(c));
        return c;
    }

private:
    std::streambuf& in_;
    std::string& kept_;
};

// A cases file as quorvel sweep --cases reads it: its lines and rows
// bounded as there, its faults with its messages; the text read.
py::tuple read_cases(const std::string& path) {
    const int fd = open_input(path, Access::read);
    if (fd < 0) {
        const int err = errno;
        return fault(cannot_open("cases file", path, err), err);
    }
    InFileBuf in(fd);
    std::string kept, error;
    Kept through(in, kept);
    sweep::CaseList list;
    const bool ok = sweep::CaseList::from_csv(through, path, sweep::kMaxCases, list, error);
    if (in.error() != 0) return fault("cannot read the cases file '" + shown(path) + "': " + system_reason(in.error()), 0);
    if (!ok) return fault(error, 0);
    return text(kept);
}

}  // namespace

void bind_input_files(py::module_& m) {
    m.def("read_general", [](const std::string& path) { return read_lines(path, "general input file", 5); },
          py::arg("path"), "The first five records of a general input, as quorvel sweep reads its base");
    m.def("read_data", [](const std::string& path, const std::string& role) { return read_lines(path, role, 0); },
          py::arg("path"), py::arg("role"), "A wind or engine data file whole, its lines and size bounded");
    m.def("read_cases", &read_cases, py::arg("path"), "A cases file, as quorvel sweep --cases reads it");
    m.def("grid_keys", [] {
        py::list keys;
        for (sweep::Input in : sweep::kAllInputs) keys.append(std::string(sweep::column_name(in)));
        return keys;
    });
    m.attr("version") = program_version;
}

}  // namespace quorvel::python
