#include "numerics/minimise.h"

#include "io/format.h"

namespace quorvel::extra {

namespace {

// Distance of the interior points from the interval ends at step k, as a
// fraction of the initial interval: Fibonacci ratios 55/144 .. 1/144, the
// last slightly below the one before so that the last two points differ.
constexpr float kMinfFraction[10] = {
    0.38194f, 0.23611f, 0.145833f, 0.09028f, 0.055555f,
    0.034722f, 0.020833f, 0.013889f, 0.0069444f, 0.006944f,
};

// 21/55 .. 1/55, the last entry repeated.
constexpr float kMinf2Fraction[8] = {
    0.3818182f, 0.2363636f, 0.1454545f, 0.09090909f,
    0.05454545f, 0.03636361f, 0.01818182f, 0.01818182f,
};

struct Search {
    float xa, xb, x1, x2, fx1, fx2;
};

void trace_line(OutChannel& report, const Search& s, float dex) {
    report.line(Line()
                             .F(10, 2, s.xa)
                             .F(10, 2, s.x1)
                             .F(10, 2, s.x2)
                             .F(10, 2, s.xb)
                             .X(5)
                             .F(10, 4, dex)
                             .F(15, 4, s.fx1)
                             .F(15, 4, s.fx2));
}

// One reduction with step dex: keeps the part holding the smaller value
// (ties keep the left part) and evaluates the one new interior point.
void reduce(Search& s, float dex, Objective f) {
    if (s.fx1 > s.fx2) {
        s.xa = s.x1;
        s.x1 = s.x2;
        s.fx1 = s.fx2;
        s.x2 = s.xb - dex;
        s.fx2 = f(s.x2);
    } else {
        s.xb = s.x2;
        s.x2 = s.x1;
        s.fx2 = s.fx1;
        s.x1 = s.xa + dex;
        s.fx1 = f(s.x1);
    }
}

}  // namespace

float minf(OutChannel& report, float a, float b, Objective f, float& xopt, int32_t itrace) {
    constexpr int32_t kSteps = 10;
    Search s{};
    s.xa = a;
    s.xb = b;
    // The interval length enters each step unrounded; only the steps are
    // stored in single precision (minf2 rounds the length first).
    const double d = static_cast<double>(s.xb) - static_cast<double>(s.xa);
    float dex[kSteps];
    for (int32_t k = 0; k < kSteps; ++k) dex[k] = static_cast<float>(static_cast<double>(kMinfFraction[k]) * d);
    if (itrace != 0) report.line(Free().a("XA, X1, X2, XB        DEX(I),    FX1, FX2"));
    s.x1 = s.xa + dex[0];
    s.x2 = s.xb - dex[0];
    s.fx1 = f(s.x1);
    s.fx2 = f(s.x2);
    for (int32_t i = 2; i <= kSteps; ++i) {
        if (itrace != 0) trace_line(report, s, dex[i - 2]);
        reduce(s, dex[i - 1], f);
    }
    if (itrace != 0) trace_line(report, s, dex[kSteps - 1]);
    xopt = (s.x1 + s.x2) * 0.5f;
    return f(xopt);
}

float minf2(OutChannel& report, float a, float b, Objective f, float& xopt, int32_t itrace) {
    constexpr int32_t kSteps = 8;
    Search s{};
    s.xa = a;
    s.xb = b;
    const float d = s.xb - s.xa;
    float dex[kSteps];
    for (int32_t k = 0; k < kSteps; ++k) dex[k] = kMinf2Fraction[k] * d;
    s.x1 = s.xa + dex[0];
    s.x2 = s.xb - dex[0];
    s.fx1 = f(s.x1);
    s.fx2 = f(s.x2);
    if (itrace != 0) {
        report.blank();
        report.line("XA, X1, X2, XB        DEX(I),       FX1, FX2");
    }
    for (int32_t i = 2; i <= kSteps; ++i) {
        if (itrace != 0) {
            report.blank();
            trace_line(report, s, dex[i - 2]);
        }
        reduce(s, dex[i - 1], f);
    }
    // The closing line shows the step before the last one.
    if (itrace != 0) {
        report.blank();
        trace_line(report, s, dex[6]);
    }
    xopt = (s.x1 + s.x2) * 0.5f;
    return f(xopt);
}

}  // namespace quorvel::extra
