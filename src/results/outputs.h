// The result files of a run: quorvel.json and quorvel_profile.csv, written
// at its end into the channels the run opened for them.
#pragma once

#include "state/state.h"

namespace quorvel {

// Writes the texts of both files into st.units.json and st.units.profile
// (a channel that is not open is passed over). The run's RunRequest::on_end.
void write_result_files(State& st, int status);

}  // namespace quorvel
