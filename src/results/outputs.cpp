#include "results/outputs.h"

#include <string>

#include "results/json.h"
#include "results/profile.h"

namespace quorvel {

namespace {

// OutChannel::line ends the text with a newline of its own.
void put(OutChannel& ch, std::string text) {
    if (!ch.is_open()) return;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    ch.line(text);
}

}  // namespace

void write_result_files(State& st, int status) {
    st.result.exit_status = status;
    // The track's numbers are written once, for both files.
    const TrackText track = track_text(st.result);
    put(st.units.json, result_json_text(st.result, track));
    put(st.units.profile, profile_csv(track));
}

}  // namespace quorvel
