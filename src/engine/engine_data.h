// Engine data input (module engine): reads the engine data file (unit 9)
// into block boeing, echoing every section on the report when iprint != 0.
//
// cpmep1: reads the whole file (ten table sections, then nine TSFC pages) in
// its fixed layout; a missing or unreadable record raises ReadError.
// eprio: reads one section. Header form (ihead != 0): one title line (two
// when ititle != 0) and one record of icol values into xvec(1..icol). Body
// form: irow records, each the row value into xvec(i) and icol values into
// table(i, 1..icol). Every record is read with the layout rdfmt and, when
// iprint != 0, echoed on the report with the layout prfmt.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "state/state.h"
#include "io/array.h"

namespace quorvel::engine {

// One item of a record layout: `count` numeric fields of `width` columns with
// `decimals` (implied decimals when reading, printed decimals when echoing),
// or `count` blanks, or a fixed text.
struct LayoutItem {
    enum Kind { Number, Blanks, Text };
    Kind kind;
    int32_t count;
    int32_t width;
    int32_t decimals;
    std::string_view text;

    static constexpr LayoutItem num(int32_t count, int32_t width, int32_t decimals) {
        return {Number, count, width, decimals, {}};
    }
    static constexpr LayoutItem blanks(int32_t count) { return {Blanks, count, 0, 0, {}}; }
    static constexpr LayoutItem txt(std::string_view text) { return {Text, 1, 0, 0, text}; }
};
using Layout = std::span<const LayoutItem>;

void cpmep1(State& st, int32_t iprint);

void eprio(State& st, View1<float> xvec, View2<float> table, int32_t icol, int32_t irow, Layout rdfmt, Layout prfmt,
           int32_t iprint, int32_t ihead, int32_t ititle);

}  // namespace quorvel::engine
