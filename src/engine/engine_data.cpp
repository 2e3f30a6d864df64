/*
 * Fills the engine tables of st.boeing from the engine channel, which is read strictly forward, so
 * the calls must follow the order of the sections in the file. cpmep1 drives the load: it calls
 * eprio for each table section, usually a header call for the column values and then a body call
 * for the rows, and reads the TSFC pages itself. Constant layouts describe the columns of each
 * record, one for reading and one for the echo on the report. Both functions first drop what
 * evaluations kept from the former tables.
 */
#include "engine/engine_data.h"

#include <stdexcept>
#include <string>

#include "io/format.h"

namespace quorvel::engine {

namespace {

using L = LayoutItem;

// Read layouts: every numeric field of the engine data file is 7 columns.
constexpr int32_t kField = 7;
constexpr LayoutItem kReadMach[] = {L::num(10, kField, 3)};
constexpr LayoutItem kReadIdle[] = {L::num(11, kField, 2)};
constexpr LayoutItem kReadLimitAlt[] = {L::num(5, kField, 0)};
constexpr LayoutItem kReadLimit[] = {L::num(6, kField, 3)};
constexpr LayoutItem kReadThrustHead[] = {L::num(10, kField, 2)};
// Body layouts count the row value too: here one EPR with 2 implied decimals, then ten thrusts
// with none, 11 fields for icol = 10.
constexpr LayoutItem kReadThrust[] = {L::num(1, kField, 2), L::num(10, kField, 0)};
constexpr LayoutItem kReadDcl[] = {L::num(11, kField, 5)};

// Echo layouts of the ten sections.
constexpr LayoutItem kEchoMach[] = {L::txt(" ALT/MACHNO    "), L::num(10, 10, 3)};
constexpr LayoutItem kEchoIdle[] = {L::num(1, 11, 0), L::blanks(5), L::num(10, 10, 0)};
constexpr LayoutItem kEchoLimitAlt[] = {L::blanks(11), L::num(5, 10, 0)};
constexpr LayoutItem kEchoLimit[] = {L::num(6, 10, 3)};
// The 18-character label and a 7-column first field end at column 25, as do the 15 and 10 of
// kEchoMach; the other values follow every 10 columns.
constexpr LayoutItem kEchoThrustHead[] = {L::txt(" EPR/ FN/DELTA(AM)"), L::num(1, 7, 3), L::num(9, 10, 3)};
constexpr LayoutItem kEchoThrust[] = {L::num(1, 11, 2), L::blanks(5), L::num(10, 10, 0)};
constexpr LayoutItem kEchoDclHead[] = {L::txt(" DELTA CL/MACHNO"), L::num(1, 6, 3), L::num(9, 10, 3)};
constexpr LayoutItem kEchoDcl[] = {L::num(11, 10, 5)};

// TSFC chart: 9 pages, each a header record (altitude, 8 Mach numbers) and
// 30 rows (thrust, 8 TSFC values).
constexpr int32_t kPages = 9;
constexpr int32_t kRows = 30;
constexpr int32_t kMachs = 8;

constexpr int32_t kTitle = 80;

// Reads n values from one record in the order the layout gives its numeric
// fields.
template <size_t N>
void read_values(Record& r, Layout layout, int32_t n, float (&out)[N]) {
    // k runs on across the items, so with kReadThrust and n = 11 the first item fills out[0] and
    // the second out[1] to out[10]. Fields beyond n stay unread.
    int32_t k = 0;
    for (const LayoutItem& item : layout) {
        if (item.kind == LayoutItem::Blanks) {
            r.skip(item.count);
            continue;
        }
        if (item.kind != LayoutItem::Number) continue;
        for (int32_t c = 0; c < item.count && k < n; ++c) out[k++] = r.real(item.width, item.decimals);
        if (k == n) return;
    }
    // Reached only when the layout is too short for n, a mistake in the calling code and not in
    // the data file.
    throw std::logic_error("record layout holds fewer than " + std::to_string(n) + " fields");
}

// Echo of n values in a layout; the line ends at the first numeric field
// left without a value.
template <size_t N>
Line echo_line(Layout layout, int32_t n, const float (&v)[N]) {
    Line line;
    int32_t k = 0;
    for (const LayoutItem& item : layout) {
        switch (item.kind) {
        case LayoutItem::Text: line.A(item.text); break;
        case LayoutItem::Blanks: line.X(item.count); break;
        case LayoutItem::Number:
            for (int32_t c = 0; c < item.count; ++c) {
                // Blanks or text placed before this field are already in the line. A layout with
                // too few fields raises no error here, unlike read_values: the values left over
                // are not printed.
                if (k == n) return line;
                line.F(item.width, item.decimals, v[k++]);
            }
            break;
        }
    }
    return line;
}

}  // namespace

void eprio(State& st, View1<float> xvec, View2<float> table, int32_t icol, int32_t irow, Layout rdfmt, Layout prfmt,
           int32_t iprint, int32_t ihead, int32_t ititle) {
    // Conditions evaluated with the table being replaced are no longer valid.
    st.engepr_cache.clear();
    // Makes the next evaluation through a memo bind it to the new tables before searching it.
    st.memo_engine_bound = false;
    st.table_hints.reset();
    st.units.report.line(Free().a("entering eprio"));
    st.units.log.line(Free().a("entering eprio, icol, irow =").i(icol).i(irow));
    st.units.log.line(Free().a("in eprio, print codes=").i(iprint).i(ihead).i(ititle));

    constexpr int32_t kMaxValues = 32;
    // A body record holds the row value besides its icol values, so icol may be at most 31.
    if (icol < 0 || icol + 1 > kMaxValues) throw std::logic_error("eprio: too many values per record");
    float v[kMaxValues] = {};

    if (ihead != 0) {
        std::string first;
        // Title records are read even when nothing is echoed; otherwise the next read would take a
        // title for numbers.
        if (ititle != 0) first = st.units.engine.next().text(kTitle);
        const std::string second = st.units.engine.next().text(kTitle);
        if (iprint != 0) {
            if (ititle != 0) st.units.report.line(Free().a(first));
            st.units.report.line(Free().a(second));
        }
        // The header form uses neither irow nor table, which is why cpmep1 can pass a 1 by 1
        // scratch array.
        Record r = st.units.engine.next();
        read_values(r, rdfmt, icol, v);
        for (int32_t k = 1; k <= icol; ++k) xvec(k) = v[k - 1];
        if (iprint != 0) st.units.report.line(echo_line(prfmt, icol, v));
        return;
    }

    for (int32_t i = 1; i <= irow; ++i) {
        Record r = st.units.engine.next();
        read_values(r, rdfmt, icol + 1, v);
        // v[0] is the row value, so table column k comes from v[k] here, whereas the header form
        // takes xvec(k) from v[k - 1].
        xvec(i) = v[0];
        for (int32_t k = 1; k <= icol; ++k) table(i, k) = v[k];
        if (iprint != 0) st.units.report.line(echo_line(prfmt, icol + 1, v));
    }
}

void cpmep1(State& st, int32_t iprint) {
    st.units.log.line(Free().a("Entering cpmep1, iprint=").i(iprint));
    auto& b = st.boeing;
    Arr2<float, 1, 1> scratch;
    // Conditions evaluated with the tables being replaced are no longer valid.
    st.engepr_cache.clear();
    st.memo_engine_bound = false;
    st.table_hints.reset();

    eprio(st, b.mach, scratch, 10, 1, kReadMach, kEchoMach, iprint, 1, 1);
    eprio(st, b.alt_idle_thr, b.idle_thr, 10, 10, kReadIdle, kEchoIdle, iprint, 0, 0);
    eprio(st, b.mach_ff, scratch, 10, 1, kReadMach, kEchoMach, iprint, 1, 0);
    eprio(st, b.alt_idle_ff, b.idle_ff, 10, 10, kReadIdle, kEchoIdle, iprint, 0, 0);
    // The columns of this table are 5 altitudes and its rows 13 temperatures, the sizes
    // engine_performance.cpp uses to look up the maximum EPR.
    eprio(st, b.eprlim_alt, scratch, 5, 1, kReadLimitAlt, kEchoLimitAlt, iprint, 1, 1);
    eprio(st, b.eprlim_tt, b.eprlim, 5, 13, kReadLimit, kEchoLimit, iprint, 0, 0);
    eprio(st, b.mach_fn, scratch, 10, 1, kReadThrustHead, kEchoThrustHead, iprint, 1, 0);
    eprio(st, b.epr, b.thrust_corr, 10, 14, kReadThrust, kEchoThrust, iprint, 0, 0);
    eprio(st, b.dcl_mach, scratch, 10, 1, kReadMach, kEchoDclHead, iprint, 1, 1);
    eprio(st, b.dcl_x, b.dcl, 10, 21, kReadDcl, kEchoDcl, iprint, 0, 0);

    // A page takes 31 records, a header and 30 rows, so the nine pages take 279. The fuel look-up
    // treats page 9 as the highest altitude.
    for (int32_t p = 1; p <= kPages; ++p) {
        Record head = st.units.engine.next();
        b.tsfc_alt(p) = head.real(kField, 0);
        // Each page keeps its own Mach numbers, and its own thrusts below, so pages need not share
        // a grid.
        for (int32_t m = 1; m <= kMachs; ++m) b.tsfc_mach(m, p) = head.real(kField, 4);
        if (iprint != 0) {
            st.units.report.line("1CHART NO. 27273A");
            st.units.report.blank();
            st.units.report.line(" WEIGHTED AVERAGE TSFC TABLE");
            st.units.report.line(Line().A(" PAGE ").I(1, p).X(5).A("ALT = ").F(7, 0, b.tsfc_alt(p)));
            st.units.report.blank();
            Line machs;
            machs.A(" THRUST/MACHNO").F(9, 5, b.tsfc_mach(1, p));
            for (int32_t m = 2; m <= kMachs; ++m) machs.F(10, 4, b.tsfc_mach(m, p));
            st.units.report.line(machs);
        }
        // All 30 rows are read on every page, although the look-up uses only 28 or 29 on the last
        // three; stopping early would put the next page's header out of step.
        for (int32_t r = 1; r <= kRows; ++r) {
            Record row = st.units.engine.next();
            b.tsfc_thr(r, p) = row.real(kField, 0);
            for (int32_t m = 1; m <= kMachs; ++m) b.tsfc(r, m, p) = row.real(kField, 4);
            if (iprint != 0) {
                Line echo;
                echo.F(7, 0, b.tsfc_thr(r, p)).X(4);
                for (int32_t m = 1; m <= kMachs; ++m) echo.F(10, 4, b.tsfc(r, m, p));
                st.units.report.line(echo);
            }
        }
    }
}

}  // namespace quorvel::engine
