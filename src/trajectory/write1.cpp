#include "trajectory/write1.h"

#include "io/format.h"
#include "numerics/constants.h"
#include "numerics/paging.h"

namespace quorvel {

SegmentResult write1(State& st, float fuel, float time, float dist, std::string_view label) {
    const float cost = fuel * st.cost.fuel_cost + time * st.cost.time_cost / kSecPerHour;
    const float cost_per_nm = dist != 0.0f ? cost / dist : 0.0f;

    int32_t ih = 0, im = 0, is = 0;
    extra::iclock(time, ih, im, is);

    // The label is cut at its last non-blank character, so the numbers
    // follow it directly.
    const size_t end = label.find_last_not_of(' ');
    const std::string_view name = end == std::string_view::npos ? std::string_view() : label.substr(0, end + 1);

    st.units.report.blank();
    // A report that keeps only its count of lines is not given the text.
    if (!st.units.report.text_wanted()) {
        st.units.report.count_line();
        return {fuel, time, dist, cost, cost_per_nm};
    }
    st.units.report.line(Line()
                             .X(1)
                             .A(name)
                             .F(10, 2, fuel)
                             .F(10, 2, dist)
                             .X(4)
                             .I(2, ih)
                             .A(":")
                             .I(2, im)
                             .A(":")
                             .I(2, is)
                             .F(10, 2, cost)
                             .F(10, 2, cost_per_nm));
    return {fuel, time, dist, cost, cost_per_nm};
}

}  // namespace quorvel
