/*
 * Reads the cruise table file into the state's cruise table and summary, and holds the fixed-width
 * record writers and report lines that go with it. Records are wrapped over lines of equal fields,
 * and the reader and writers share the same widths, so a change to one side must be made to both.
 * Each weight owns one column of rows, counted from 1, and its row count must agree with the
 * filled rows, which is why rows are added through the append and insert helpers. Contents that do
 * not fit or do not agree end the read with an error naming the record.
 */
#include "cruise/cruise_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "io/stop.h"
#include "numerics/constants.h"
#include "numerics/search.h"
#include "wind/wind.h"

namespace quorvel {

namespace {

// A full line holds 8 fields of 15 columns, 120 in all. The 14 values of an altitude record
// therefore take two lines, of 8 and 6 fields.
constexpr int32_t kValuesPerLine = 8;
constexpr int32_t kRealWidth = 15;
constexpr int32_t kRealDigits = 7;
constexpr int32_t kCountWidth = 4;

// An altitude record: altitude, the two KIAS bounds, five values per
// criterion and the fuel flow at the criterion-1 speed.
constexpr int32_t kAltitudeValues = 14;
constexpr int32_t kDistanceOptimumValues = 8;
constexpr int32_t kTimeOptimumValues = 6;
constexpr int32_t kSummaryValues = 8;
// Altitude below which an altitude record is the end-of-altitudes record.
constexpr float kEndAltitude = -10.0f;

constexpr const char* kHeading1 =
    "   ALT   MN DRAG  MAX         ****  MINIMUM COST/DISTANCE  ****       **** MINIMUM FUEL/TIME   ****";
constexpr const char* kHeading2 =
    "   FT      SPEED  SPEED          SPEED           PWR SETG FUEL              SPEED        PWR SETG  FUEL";
constexpr const char* kHeading3Optimiser =
    "            KIAS  KIAS      KIAS  KTAS   MACH     EPR     $/NM      KIAS   KTAS   MACH    EPR      #/HR";
constexpr const char* kHeading3Reader =
    "            KIAS  KIAS      KIAS  KTAS   MACH      EPR    $/NM      KIAS   KTAS   MACH     EPR     #/HR";

// The last guard before a write past the end of a column. The file reader tests for room itself
// before it adds a row, so that a file that is too long is reported as a read error with its
// record instead of stopping here.
[[noreturn]] void table_full(State& st, int32_t iw) {
    st.units.report.blank();
    st.units.report.line(Line()
                             .A(" CRUISE TABLE OF WEIGHT NO.")
                             .I(3, iw)
                             .A(" WOULD EXCEED ")
                             .I(2, kMaxCruiseRows)
                             .A(" ROWS: RUN STOPPED"));
    throw OrderlyStop{0};
}

// A table file whose contents disagree with themselves or with the size of
// the table is unreadable like one with a bad field: a read error naming the
// record.
[[noreturn]] void bad_table_file(const InChannel& in, int32_t record, const std::string& what) {
    // The two zero columns and the empty text stand for the whole record, as no single field is at
    // fault.
    throw ReadError(in.name(), record, 0, 0, "", what);
}

// The writer ends every line of the file, so a last line without its line
// end that is shorter than its fields is a file cut inside that record (a
// blank field would read as 0 and pass for a value).
void refuse_cut(const InChannel& in, const Record& r, size_t width) {
    if (r.ended() || r.line().size() >= width) return;
    // Finds the field in which the line breaks off. With 50 characters of an expected 120, 50 / 15
    // * 15 = 45, so the error names columns 46 to 60 and quotes the text from column 46 on. The
    // minimum keeps the last column inside the expected width.
    const size_t first = r.line().size() / kRealWidth * kRealWidth;
    const size_t last = std::min(width, first + kRealWidth);
    throw ReadError(in.name(), r.number(), static_cast<int32_t>(first + 1), static_cast<int32_t>(last),
                    r.line().substr(first), "the file ends inside this record: it is cut short");
}

}  // namespace

// Writes the values in lines of up to eight, the last one shorter if need be. When no text is
// wanted the formatting is skipped but each line is still counted, so 14 values count as two lines
// either way.
void write_table_record(OutChannel& out, std::span<const float> values) {
    const size_t n = values.size();
    if (!out.text_wanted()) {
        for (size_t first = 0; first < n; first += kValuesPerLine) out.count_line();
        return;
    }
    for (size_t first = 0; first < n; first += kValuesPerLine) {
        Line l;
        const size_t last = std::min(n, first + kValuesPerLine);
        for (size_t i = first; i < last; ++i) l.E(kRealWidth, kRealDigits, values[i]);
        out.line(l);
    }
}

void write_table_record(OutChannel& out, std::initializer_list<float> values) {
    write_table_record(out, std::span<const float>(values.begin(), values.size()));
}

void write_table_count(OutChannel& out, int32_t n) { out.line(Line().I(kCountWidth, n)); }

// Fills `values` from as many lines as they need and returns the number of the first of them, for
// use in error messages. If `typed` is given, it also receives the fields as decimals, either all
// of them or none, so the caller tells success by its size.
int32_t read_table_record(InChannel& in, std::span<float> values, std::vector<FieldDecimal>* typed) {
    const size_t n = values.size();
    int32_t record = 0;
    for (size_t first = 0; first < n; first += kValuesPerLine) {
        Record r = in.next();
        if (record == 0) record = r.number();
        const size_t last = std::min(n, first + kValuesPerLine);
        // The width expected is that of this line's own fields: the second line of a 14-value
        // record needs 6 * 15 = 90 columns, not 120.
        refuse_cut(in, r, (last - first) * kRealWidth);
        for (size_t i = first; i < last; ++i) {
            // Noted before the field is read, because the decimal parse below takes the same
            // columns again.
            const int32_t column = r.column();
            values[i] = r.real(kRealWidth, kRealDigits);
            if (typed == nullptr) continue;
            FieldDecimal d;
            if (!parse_real_decimal(r.columns(column, kRealWidth), kRealDigits, d)) {
                // One field without a decimal form drops the whole list. Clearing the pointer
                // stops further collecting, while the remaining real values are still read.
                typed->clear();
                typed = nullptr;
                continue;
            }
            typed->push_back(d);
        }
    }
    return record;
}

int32_t read_table_count(InChannel& in) {
    Record r = in.next();
    // A count cut short could still read as a smaller number, so an unfinished line under four
    // characters is refused.
    if (!r.ended() && r.line().size() < static_cast<size_t>(kCountWidth))
        throw ReadError(in.name(), r.number(), 1, kCountWidth, r.line(),
                        "the file ends inside this record: it is cut short");
    return r.integer(kCountWidth);
}

// Adds a row after the last filled one. The caller must have set the weight's row count to 0
// before its first row.
void append_cruise_row(State& st, int32_t iw, float h, float ff, float lam, float e) {
    auto& t = st.vtrcru;
    if (t.ncru(iw) >= kMaxCruiseRows) table_full(st, iw);
    const int32_t j = ++t.ncru(iw);
    t.hcru(j, iw) = h;
    t.ffcru(j, iw) = ff;
    t.lamcru(j, iw) = lam;
    t.ecru(j, iw) = e;
}

// Puts a row at position `ins` and moves the later ones down. `ins` must lie between 1 and the row
// count + 1; the latter moves nothing and simply appends.
void insert_cruise_row(State& st, int32_t iw, int32_t ins, float h, float ff, float lam, float e) {
    auto& t = st.vtrcru;
    const int32_t n = t.ncru(iw);
    if (n >= kMaxCruiseRows) table_full(st, iw);
    // Runs from the last row upwards so that no row is overwritten before it is copied. With 3
    // rows and ins = 2, row 3 goes to 4, then row 2 to 3, and row 2 is free.
    for (int32_t j = n; j >= ins; --j) {
        t.hcru(j + 1, iw) = t.hcru(j, iw);
        t.ffcru(j + 1, iw) = t.ffcru(j, iw);
        t.lamcru(j + 1, iw) = t.lamcru(j, iw);
        t.ecru(j + 1, iw) = t.ecru(j, iw);
    }
    t.hcru(ins, iw) = h;
    t.ffcru(ins, iw) = ff;
    t.lamcru(ins, iw) = lam;
    t.ecru(ins, iw) = e;
    t.ncru(iw) = n + 1;
}

Line cost_line(const State& st) {
    return Line()
        .A("FUEL COST($/#)")
        .F(9, 4, st.cost.fuel_cost)
        .X(2)
        .A("TIME COST($/HR)= ")
        .F(7, 2, st.cost.time_cost)
        .X(2)
        .A("TEMP VAR (DEG K) =")
        .F(7, 2, st.cost.temp_dev);
}

Line altitude_line(const State& st, float h, float kias_md, float kias_max, float e) {
    // Skips the costly formatting when the report keeps no text; the caller passes the empty line
    // on all the same.
    if (!st.units.report.text_wanted()) return Line();
    const auto& io = st.io;
    return Line()
        .X(1)
        .F(7, 0, h)
        .F(7, 0, kias_md)
        .F(7, 0, kias_max)
        .X(2)
        .F(7, 0, io.kiasc(1))
        .F(7, 0, io.ktasc(1))
        .F(7, 3, io.machc(1))
        .X(2)
        .F(8, 3, io.eprc(1))
        .F(7, 2, io.fvalc(1))
        .X(2)
        .F(7, 0, io.kiasc(2))
        .F(7, 0, io.ktasc(2))
        .F(7, 3, io.machc(2))
        .X(2)
        .F(8, 3, io.eprc(2))
        .F(7, 0, io.fvalc(2))
        .F(10, 0, e);
}

void write_altitude_heading(State& st, bool reader) {
    st.units.report.line(kHeading1);
    st.units.report.line(kHeading2);
    st.units.report.line(reader ? kHeading3Reader : kHeading3Optimiser);
}

// The column order differs from that of the file's summary records, which hold the energy second
// and the altitude fourth, so the two must not be matched by position.
Line summary_line(const blocks::io& io, int32_t i) {
    return Line()
        .F(10, 0, io.cwt(i))
        .F(10, 0, io.opth(i))
        .F(10, 2, io.ktas(i))
        .F(10, 4, io.optm(i))
        .F(9, 4, io.epr(i))
        .F(10, 3, io.cstnm(i))
        .F(10, 2, io.fuelfl(i))
        .F(10, 0, io.opte(i));
}

// Copies the summary and each weight's table rows into the result, replacing what was there.
// `skip_row` names a summary row that has no table column of its own; 0 skips none, as rows count
// from 1.
void keep_cruise_weights(State& st, int32_t skip_row) {
    const auto& io = st.io;
    const auto& t = st.vtrcru;
    auto& weights = st.result.cruise_table.weights;
    weights.clear();
    const int32_t rows = std::min(io.nwt, io.cwt.size());
    int32_t iw = 0;
    for (int32_t i = 1; i <= rows; ++i) {
        if (i == skip_row) continue;
        // Counts table columns apart from summary rows. With skip_row = 3, summary row 4 is paired
        // with column 3; using `i` for both would attach the wrong rows from there on.
        ++iw;
        CruiseWeightResult w{io.cwt(i), io.opth(i), io.optm(i), io.ktas(i), io.epr(i), io.cstnm(i), io.fuelfl(i),
                             io.opte(i), {}};
        // A summary row beyond the last table column is still kept, but with no altitude rows.
        if (iw <= kMaxCruiseWeights) {
            const int32_t n = std::min(t.ncru(iw), kMaxCruiseRows);
            for (int32_t j = 1; j <= n; ++j)
                w.rows.push_back({t.hcru(j, iw), t.ffcru(j, iw), t.lamcru(j, iw), t.ecru(j, iw)});
        }
        weights.push_back(std::move(w));
    }
}

// Takes the file strictly in sequence: the costs and heading; for each weight its altitude
// records, an end record and two optimum records; a negative weight; then the weight count, the
// slope pairs and the summary. A nonzero `itrace` adds the tables of each weight to the report and
// changes nothing that is stored.
void read_cruise_table(State& st, int32_t itrace) {
    auto& rep = st.units.report;
    auto& log = st.units.log;
    auto& in = st.units.table_in;
    auto& io = st.io;
    auto& t = st.vtrcru;

    log.line(Free().a("reading from 8 in crutbl 1"));
    std::array<float, 4> header{};
    std::vector<FieldDecimal> typed;
    read_table_record(in, header, &typed);
    st.cost.fuel_cost = header[0];
    st.cost.time_cost = header[1];
    st.cost.temp_dev = header[2];
    st.windy.heading = header[3];
    {
        InputsResult& in_r = st.result.inputs;
        in_r.has_costs = true;
        in_r.fuel_cost = header[0];
        in_r.time_cost = header[1];
        in_r.temp_dev = header[2];
        in_r.heading = header[3];
        // The typed decimals are used only when all four header fields gave one, since otherwise
        // the list comes back empty.
        in_r.has_typed_costs = typed.size() == header.size();
        if (in_r.has_typed_costs) {
            in_r.fuel_cost_typed = typed[0];
            in_r.time_cost_typed = typed[1];
        }
    }

    if (st.windy.wind_flag == 0) {
        rep.line(Free().a("No wind run"));
        st.windy.wind_speed = 0.0f;
    } else {
        windin(st);
        rep.blank();
        rep.line(Line().A("Aircraf heading = ").F(10, 0, st.windy.heading).X(2).A("deg"));
    }
    rep.blank();
    rep.line(cost_line(st));

    int32_t iw = 0;
    for (;;) {
        log.line(Free().a("reading from 8 in crutbl 85"));
        std::array<float, 1> weight{};
        const int32_t weight_record = read_table_record(in, weight);
        st.cost.weight = weight[0];
        // Tested before the room check, so that a file holding exactly the greatest number of
        // weights can still reach its end record. A weight of zero does not end the list.
        if (st.cost.weight < 0.0f) break;
        if (iw >= kMaxCruiseWeights) {
            bad_table_file(in, weight_record,
                           "more than " + std::to_string(kMaxCruiseWeights) +
                               " weights, the most the cruise table holds");
        }
        ++iw;
        t.wcru(iw) = st.cost.weight;
        if (itrace != 0) {
            rep.blank();
            rep.line(Line().A("Aircraft cruise wt = ").F(10, 0, st.cost.weight).X(2).A("#S"));
            rep.blank();
            write_altitude_heading(st, true);
        }

        // Starts the column afresh, whatever an earlier table left in it.
        t.ncru(iw) = 0;
        for (;;) {
            log.line(Free().a("reading from 8 in crutbl 390"));
            std::array<float, kAltitudeValues> v{};
            const int32_t altitude_record = read_table_record(in, v);
            const float h = v[0];
            const float kias_md = v[1];
            const float kias_max = v[2];
            for (int32_t k = 1; k <= 2; ++k) {
                // The first criterion's five values start at index 3 and the second's at 8; index
                // 13 is then the fuel flow.
                const size_t o = 3 + 5 * static_cast<size_t>(k - 1);
                io.kiasc(k) = v[o];
                io.ktasc(k) = v[o + 1];
                io.machc(k) = v[o + 2];
                io.eprc(k) = v[o + 3];
                io.fvalc(k) = v[o + 4];
            }
            st.cost.cruise_fuel_flow = v[13];
            // The end record has the full length of an altitude record, so it is read whole and
            // told apart by its altitude alone.
            if (h < kEndAltitude) break;
            const float vt = io.ktasc(1) * kFtPerKnot;
            // Energy height: altitude plus speed squared over twice gravity, with the speed in
            // ft/s. At 450 kt, about 760 ft/s, the speed adds roughly 9,000 ft. `wlefhv` inverts
            // this formula to get the true airspeed back, so both must use the same constants.
            const float e = h + vt * vt / kTwoG;
            if (itrace != 0) rep.line(altitude_line(st, h, kias_md, kias_max, e));
            if (t.ncru(iw) >= kMaxCruiseRows) {
                bad_table_file(in, altitude_record,
                               "weight " + std::to_string(iw) + " has more altitude rows than the " +
                                   std::to_string(kMaxCruiseRows) + " the cruise table holds");
            }
            append_cruise_row(st, iw, h, st.cost.cruise_fuel_flow, io.fvalc(1), e);
        }

        log.line(Free().a("reading from 8 in crutbl 401"));
        // The Mach number and the two speeds at indexes 1 to 3 serve the trace only; altitude,
        // cost, energy and fuel flow make up the row inserted below.
        std::array<float, kDistanceOptimumValues> d{};
        const int32_t optimum_record = read_table_record(in, d);
        io.hopt(1) = d[0];
        io.fbest(1) = d[4];
        st.cost.epr = d[5];
        const float eopt = d[6];
        const float ffopt = d[7];
        if (itrace != 0) {
            rep.blank();
            rep.line("MINIMIZING FUEL/DISTANCE:");
            rep.blank();
            rep.line(Line()
                         .A(" OPT ALT= ")
                         .F(7, 0, io.hopt(1))
                         .X(1)
                         .A("FT, OPT SPEED = ")
                         .F(7, 4, d[1])
                         .A("MACH,")
                         .F(7, 0, d[2])
                         .A(" KIAS, ")
                         .F(7, 0, d[3])
                         .A("KTAS, MIN (FDOT/V) =")
                         .F(7, 3, io.fbest(1))
                         .A(" $/NM, CRUISE POWER SETG = ")
                         .F(7, 4, st.cost.epr)
                         .A(" EPR"));
            rep.line(Line().A(" OPTIMUM CRUISE ENERGY = ").F(8, 0, eopt).X(2).A("FT"));
        }

        // The optimum row goes in altitude order; an optimum outside the
        // altitudes of the table (reported by the search) goes to the end
        // it lies beyond, which guards against inserting it mid-table at the
        // index a failed search leaves.
        const int32_t n = t.ncru(iw);
        float frac = 0.0f;
        int32_t l = 0;
        int32_t ierr = 0;
        extra::serch1(st.units.report, t.hcru.col(iw), io.hopt(1), n, frac, l, ierr);
        // The new row goes just after the one the search found. An optimum of 34,500 ft between
        // row 3 at 33,000 and row 4 at 35,000 gives l = 3 and ins = 4, and the old row 4 becomes
        // row 5.
        int32_t ins = l + 1;
        // With 12 rows, a failed search gives 1 for an optimum below the first altitude and 13
        // otherwise. A weight without altitude rows gets its optimum as row 1.
        if (ierr != 0) ins = (n >= 1 && io.hopt(1) < t.hcru(1, iw)) ? 1 : n + 1;
        // The optimum needs a row of its own, so a weight whose altitudes alone fill the column is
        // refused, although the altitude loop accepted it.
        if (n >= kMaxCruiseRows) {
            bad_table_file(in, optimum_record,
                           "the optimum row of weight " + std::to_string(iw) + " does not fit: its " +
                               std::to_string(n) + " altitude rows fill the " + std::to_string(kMaxCruiseRows) +
                               " rows the cruise table holds");
        }
        insert_cruise_row(st, iw, ins, io.hopt(1), ffopt, io.fbest(1), eopt);

        log.line(Free().a("reading from 8 in crutbl 400"));
        std::array<float, kTimeOptimumValues> m{};
        read_table_record(in, m);
        // This optimum gets no row in the table. Its values replace those of the weight before, so
        // after the loop only the last weight's remain.
        io.hopt(2) = m[0];
        io.fbest(2) = m[4];
        st.cost.epr = m[5];
        if (itrace != 0) {
            rep.blank();
            rep.line("MINIMIZING FUEL/TIME:");
            rep.blank();
            rep.line(Line()
                         .A("OPT ALT= ")
                         .F(7, 0, io.hopt(2))
                         .A(" FT, OPT SPEED = ")
                         .F(7, 4, m[1])
                         .A(" MACH,")
                         .F(7, 0, m[2])
                         .A(" KIAS, ")
                         .F(7, 0, m[3])
                         .A("KTAS, MIN (FDOT) = ")
                         .F(7, 0, io.fbest(2))
                         .A("#/HR, CRUISE POWER SETG =")
                         .F(7, 4, st.cost.epr)
                         .A(" EPR"));
        }
    }

    log.line(Free().a("reading from 8 in crutbl 402"));
    const int32_t nwt = read_table_count(in);
    // The loops below index by this count. Its match with the weights read, already held to the
    // table's limit, keeps them inside the arrays.
    if (nwt != iw) {
        bad_table_file(in, in.records_read(),
                       "the weight count " + std::to_string(nwt) + " does not match the " + std::to_string(iw) +
                           " weights the file holds");
    }
    // Reached when the first weight record is already negative and the count is 0, which agree
    // with each other.
    if (nwt < 1) bad_table_file(in, in.records_read(), "the file holds no weights");
    io.nwt = nwt;

    Arr1<float, 2 * kMaxCruiseWeights> slopes;
    read_table_record(in, std::span<float>(slopes.data(), 2 * static_cast<size_t>(nwt)));
    // The slopes come as one run of A, B pairs: weight 3 takes values 5 and 6. Only the pairs of
    // the weights present are read, not the full array.
    for (int32_t i = 1; i <= nwt; ++i) {
        t.abcru(1, i) = slopes(2 * i - 1);
        t.abcru(2, i) = slopes(2 * i);
    }

    for (int32_t i = 1; i <= nwt; ++i) {
        log.line(Free().a("reading from 8 in crutbl 197"));
        std::array<float, kSummaryValues> s{};
        read_table_record(in, s);
        io.cwt(i) = s[0];
        io.opte(i) = s[1];
        io.optm(i) = s[2];
        io.opth(i) = s[3];
        io.epr(i) = s[4];
        io.cstnm(i) = s[5];
        io.ktas(i) = s[6];
        io.fuelfl(i) = s[7];
    }
    // Must follow the summary loop, whose rows it copies. At this point summary row and table
    // column have the same number, so no row is skipped.
    keep_cruise_weights(st, 0);

    rep.blank();
    rep.line(" D(LAMBDA)/DE = A E + B IN $/NM**2");
    rep.line(" CRUISE WT        A              B");
    // Printed for every weight whether or not the trace is on.
    for (int32_t i = 1; i <= nwt; ++i) {
        rep.blank();
        rep.line(Line().F(10, 0, io.cwt(i)).E(15, 7, t.abcru(1, i)).E(15, 7, t.abcru(2, i)));
    }
}

}  // namespace quorvel
