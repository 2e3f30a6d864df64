// Mission file reader: the input is a mission file's text. A mission that
// reads must stand for a general input whose values come back unchanged
// through every form: read back as a mission, written as a mission file and
// read again. Any other end than a MissionError is a finding.
#include <cstdlib>
#include <string>

#include "io/reader.h"
#include "mission/general_text.h"
#include "mission/mission.h"
#include "tests/fuzz/fuzz_support.h"

using namespace quorvel;
using namespace quorvel::mission;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "fuzz_mission: %s\n", what);
        std::abort();
    }
}

// Every field of two general inputs of the same layout reads as the same value.
bool same_values(const std::string& a, const std::string& b, bool reads_back) {
    const GeneralText ga(a), gb(b);
    for (const KeySpec& k : key_table()) {
        if (k.kind != KeyKind::field || (reads_back && (k.record == 2 || k.record == 3))) continue;
        const int32_t record = reads_back && k.record > 3 ? k.record - 2 : k.record;
        const std::string ta = ga.columns(record, k.first_column, k.width);
        const std::string tb = gb.columns(record, k.first_column, k.width);
        if (k.integer) {
            int32_t x = 0, y = 0;
            if (!parse_int_field(ta, x) || !parse_int_field(tb, y) || x != y) return false;
        } else {
            float x = 0, y = 0;
            if (!parse_real_field(ta, 2, x) || !parse_real_field(tb, 2, y) || x != y) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Mission m;
    std::string general;
    try {
        m = parse_mission(fuzz::bytes(data, size), "fuzz.toml");
        general = to_general_input(m);
    } catch (const MissionError&) {
        return 0;
    }
    (void)files_of(m);
    const Mission back = mission_of_general(general, "fuzz.inp");
    const std::string again = to_general_input(back);
    check(same_values(general, again, m.reads_table_back()), "a general input read back as a mission changed a value");
    check(to_general_input(mission_of_general(again, "again.inp")) == again, "the second round trip changed the text");
    const std::string toml = to_toml(m);
    std::string via_toml;
    try {
        via_toml = to_general_input(parse_mission(toml, "written.toml"));
    } catch (const MissionError& e) {
        fprintf(stderr, "fuzz_mission: the mission file written does not read: %s\n%s\n", e.what(), toml.c_str());
        std::abort();
    }
    check(via_toml == general, "the mission file written stands for another general input");
    return 0;
}
