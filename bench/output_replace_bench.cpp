// What replacing a run's five previous outputs costs on this file system, by
// way of doing it: each iteration writes five files of a run's sizes (report
// 60 kB, log 20 kB, quorvel.json 40 kB, profile CSV 4 kB, cruise table 8 kB)
// over the previous ones,
//   Truncate:      opening each existing file with truncation (as the
//                  program does for the report and the log),
//   TempAndRename: writing each to a new file beside it and renaming it over
//                  the old one (so that a killed run leaves the old file or
//                  the whole new one, never a part),
//   ... AndLock:   the same with an exclusive flock on a lock file beside the
//                  outputs for the duration, as a run that keeps a second run
//                  out of its folder would.
// The ratio of the times is the cost of the safer replacement.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/work_folder.h"

namespace {

struct Output {
    const char* name;
    size_t bytes;
};
constexpr Output kOutputs[] = {{"r.out", 60000}, {"r.log", 20000}, {"r.json", 40000}, {"r.csv", 4000}, {"r.table", 8000}};

void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void put_truncating(const Output& o, const std::string& text) {
    const int fd = ::open(o.name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    write_all(fd, text);
    ::close(fd);
}

void put_renaming(const Output& o, const std::string& text) {
    const std::string tmp = std::string(o.name) + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    write_all(fd, text);
    ::close(fd);
    ::rename(tmp.c_str(), o.name);
}

template <bool Rename, bool Lock>
void BM_ReplaceFiveOutputs(benchmark::State& state) {
    quorvel::bench::enter_work_folder();
    std::vector<std::string> texts;
    for (const Output& o : kOutputs) texts.emplace_back(o.bytes, 'x');
    for (size_t k = 0; k < std::size(kOutputs); ++k) put_truncating(kOutputs[k], texts[k]);
    for (auto _ : state) {
        int lock = -1;
        if (Lock) {
            lock = ::open("r.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ::flock(lock, LOCK_EX);
        }
        for (size_t k = 0; k < std::size(kOutputs); ++k) {
            if (Rename) {
                put_renaming(kOutputs[k], texts[k]);
            } else {
                put_truncating(kOutputs[k], texts[k]);
            }
        }
        if (Lock) ::close(lock);
    }
}

BENCHMARK(BM_ReplaceFiveOutputs<false, false>)->Name("BM_ReplaceFiveOutputs/Truncate")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceFiveOutputs<true, false>)->Name("BM_ReplaceFiveOutputs/TempAndRename")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceFiveOutputs<false, true>)->Name("BM_ReplaceFiveOutputs/TruncateAndLock")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceFiveOutputs<true, true>)->Name("BM_ReplaceFiveOutputs/TempAndRenameAndLock")->Unit(benchmark::kMicrosecond);

}  // namespace
