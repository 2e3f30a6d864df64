// Cruise table file (unit 8): the record layout shared by its writer (the
// cruise optimiser) and its reader, the report lines both print, and the
// reading of the whole file back into the shared state.
//
// Layout: real values in exponent form 0.ddddddd E+xx right-justified in 15
// columns, eight to a line; a record of more than eight values continues on
// the next line, its last line holding the remainder. The single integer
// record (the weight count) is right-justified in 4 columns. Every record
// starts on a new line; a blank field reads as 0.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "io/reader.h"
#include "state/state.h"

namespace quorvel {

// Marker that ends the altitudes of a weight and the weights of the file.
inline constexpr float kEndData = -1.0e6f;

// Largest number of weights and of rows per weight the cruise table holds.
inline constexpr int32_t kMaxCruiseWeights = 10;
inline constexpr int32_t kMaxCruiseRows = 50;

// Writes one real record of values.size() values to out.
void write_table_record(OutChannel& out, std::span<const float> values);
void write_table_record(OutChannel& out, std::initializer_list<float> values);
// Writes the integer record n (4 columns).
void write_table_count(OutChannel& out, int32_t n);

// Reads one real record of values.size() values from in; returns the record
// number of its first line. ReadError when a line is missing, a field is not
// a number, or the file ends inside the record (a last line without line end
// shorter than its fields: the file is cut).
int32_t read_table_record(InChannel& in, std::span<float> values, std::vector<FieldDecimal>* typed = nullptr);
// Reads the integer record (the same errors).
int32_t read_table_count(InChannel& in);

// Appends row (h ft, fuel flow lb/hr, cost $/NM, energy ft) to the table of
// weight iw; inserts such a row as row ins, moving rows ins.. up by one.
// A table that would pass kMaxCruiseRows rows is reported and ends the run
// (OrderlyStop).
void append_cruise_row(State& st, int32_t iw, float h, float ff, float lam, float e);
void insert_cruise_row(State& st, int32_t iw, int32_t ins, float h, float ff, float lam, float e);

// Report lines shared by the optimiser and the reader.
// "FUEL COST($/#)..." line of the costs and the temperature deviation (the
// climb heading prints it too, followed by lambda).
Line cost_line(const State& st);
// Altitude line of the cruise table: altitude h (ft), minimum-drag and
// maximum-speed KIAS, the per-criterion values io.kiasc .. io.fvalc, energy e
// (ft). A line of the report: empty when the report keeps no text (a sweep
// case's, which counts its lines only), as nobody reads it there.
Line altitude_line(const State& st, float h, float kias_md, float kias_max, float e);
// The three heading lines of the altitude table; the reader's last line sets
// its units a little differently from the optimiser's.
void write_altitude_heading(State& st, bool reader);
// Cruise summary line of weight row i: weight, optimum altitude, KTAS,
// optimum Mach, EPR, cost, fuel flow and optimum energy.
Line summary_line(const blocks::io& io, int32_t i);

// Keeps the cruise summary rows 1..io.nwt, leaving out row skip_row (the
// inserted start-of-cruise row; 0 for none), as the tabulated weights of the
// run's result, each with the altitude rows of its cruise table.
void keep_cruise_weights(State& st, int32_t skip_row);

// Reads the cruise table file (st.units.table_in) from its start: costs and
// heading, every weight's rows (with the optimum row inserted in altitude
// order), the weight count, the slopes and the summary, into vtrcru, io and
// cost; reads the wind profile in a wind run. Prints the costs, the slope
// table and, with itrace nonzero, the table as it reads it. A ReadError
// naming the record ends the reading when a record is missing, unreadable or
// cut short, when the file holds more than ten weights or a weight more rows
// (its optimum row included) than fifty, and when the weight count disagrees
// with the weights held or is 0.
void read_cruise_table(State& st, int32_t itrace);

}  // namespace quorvel
