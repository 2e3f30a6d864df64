#include "wind/wind.h"

#include <cmath>

#include "io/format.h"
#include "numerics/constants.h"
#include "numerics/search.h"

namespace quorvel {

namespace {

constexpr int32_t kLevels = 24;
constexpr int32_t kLevelsRecord1 = 13;
constexpr float kLevelStep = 2000.0f;   // ft between levels
constexpr float kDegPerRadWind = 57.29578f;  // degrees per radian of the wind angle off the heading
constexpr float kDegPerUnit = 10.0f;    // direction field in tens of degrees
constexpr float kFromToToward = 180.0f; // reported direction is where the wind comes from
constexpr float kFullCircle = 360.0f;

}  // namespace

void windin(State& st) {
    auto& td = st.windtd;
    for (int32_t k = 1; k <= kLevels; ++k) td.alt(k) = kLevelStep * static_cast<float>(k - 1);

    Arr1<float, kLevels> direction;  // tens of degrees, from
    Arr1<float, kLevels> knots;
    Record r1 = st.units.wind.next();
    for (int32_t k = 1; k <= kLevelsRecord1; ++k) {
        direction(k) = r1.real(2, 0);
        r1.skip(1);
        knots(k) = r1.real(3, 1);
    }
    Record r2 = st.units.wind.next();
    for (int32_t k = kLevelsRecord1 + 1; k <= kLevels; ++k) {
        direction(k) = r2.real(2, 0);
        r2.skip(1);
        knots(k) = r2.real(3, 1);
    }

    st.units.report.line(Free().a("wind data"));
    st.units.report.line(Free().a("alt(ft),  vw(knots), vw(ft/sec), psiw(deg)"));

    for (int32_t k = 1; k <= kLevels; ++k) {
        float psi = std::fmod(direction(k) * kDegPerUnit + kFromToToward, kFullCircle);
        if (psi < 0.0f) psi += kFullCircle;
        if (psi == 0.0f) psi = 0.0f;  // a multiple of 360 is north, never -0
        td.psiw(k) = psi;
    }

    for (int32_t k = 1; k <= kLevels; ++k) {
        td.vw(k) = knots(k) * kFtPerKnot;
        st.units.report.line(Line().F(10, 0, td.alt(k)).F(10, 2, knots(k)).F(10, 2, td.vw(k)).F(10, 0, td.psiw(k)));
    }
}

float wind(State& st, float h, float heading) {
    const auto& td = st.windtd;
    float f = 0.0f;
    int32_t l = 1;
    int32_t ierr = 0;
    extra::serch1(st.units.report, td.alt, h, kLevels, f, l, ierr);

    float speed = 0.0f;
    float psi = 0.0f;
    if (ierr != 0) {
        // Outside the profile: the nearest level.
        const int32_t k = h < td.alt(1) ? 1 : kLevels;
        speed = td.vw(k);
        psi = td.psiw(k);
    } else {
        speed = td.vw(l) + (td.vw(l + 1) - td.vw(l)) * f;
        // Straight through the numbers, without wrap-around at north.
        psi = td.psiw(l) + (td.psiw(l + 1) - td.psiw(l)) * f;
    }
    return speed * std::cos((heading - psi) / kDegPerRadWind);
}

}  // namespace quorvel
