#include "numerics/atmosphere.h"

#include <gtest/gtest.h>

namespace quorvel::extra {
namespace {

Arr1<float, 4> atm_at(float h_ft) {
    Arr1<float, 4> atm;
    at62(h_ft, atm);
    return atm;
}

TEST(At62, SeaLevel) {
    const auto a = atm_at(0.0f);
    EXPECT_NEAR(a(1), 0.0023769f, 5e-8f);
    EXPECT_NEAR(a(2), 2116.22f, 0.01f);
    EXPECT_NEAR(a(3), 288.15f, 1e-4f);
    EXPECT_NEAR(a(4), 1116.45f, 0.01f);
}

TEST(At62, Tropopause) {
    // Still in the first layer just below H = 11 km' (Z = 11.019 km).
    const auto below = atm_at(36089.0f);
    EXPECT_NEAR(below(3), 216.77f, 0.01f);
    EXPECT_GT(below(3), 216.65f);
    // At and above it, isothermal at 216.65 K up to H = 20 km'.
    for (float h : {36152.0f, 50000.0f, 65000.0f}) {
        const auto a = atm_at(h);
        EXPECT_NEAR(a(3), 216.65f, 1e-4f) << h;
        EXPECT_NEAR(a(4), 968.08f, 0.01f) << h;
    }
    // Pressure keeps falling through the isothermal layer.
    EXPECT_GT(atm_at(36152.0f)(2), atm_at(50000.0f)(2));
}

TEST(At62, HundredThousandFeet) {
    const auto a = atm_at(100000.0f);
    EXPECT_NEAR(a(3), 226.98f, 0.01f);
    EXPECT_NEAR(a(2), 23.27f, 0.01f);
    EXPECT_NEAR(a(4), 990.90f, 0.01f);
    // Gas law: density = p / (R T) with the report's factors.
    EXPECT_NEAR(a(1), a(2) / 0.020885434f * 6.75944794e-6f / a(3), 1e-9f);
}

TEST(At62, ClampedBelowMinusFiveKilometres) {
    const auto low = atm_at(-16405.0f);
    const auto lower = atm_at(-1.0e6f);
    EXPECT_EQ(low, lower);
    EXPECT_NEAR(low(3), 320.68f, 0.01f);
    EXPECT_NEAR(low(2), 3712.6f, 0.1f);
    // Just above the clamp the values still change.
    EXPECT_LT(atm_at(-16000.0f)(3), low(3));
}

TEST(At62, ClampedAboveSevenHundredKilometres) {
    const auto high = atm_at(2.4e6f);
    EXPECT_EQ(high, atm_at(1.0e8f));
    // Segment 13 at Z = 700: T_M = 2700.65 K, M = 16.1691, T = M T_M / 28.9644.
    EXPECT_NEAR(high(3), 1507.61f, 0.05f);
    EXPECT_NEAR(high(2), 2.48909e-9f, 2.5e-12f);
    EXPECT_EQ(high(4), 894.50049f);
}

TEST(At62, LowerAndUpperFormsMeetAtNinetyKilometres) {
    // 295275 ft is just below 90 km, 295276 ft just above.
    const auto lo = atm_at(295275.0f);
    const auto hi = atm_at(295276.0f);
    const float p90 = 0.16438012f * 0.020885434f;
    EXPECT_NEAR(lo(2), p90, p90 * 1e-3f);
    EXPECT_NEAR(hi(2), p90, p90 * 1e-3f);
    EXPECT_NEAR(lo(3), 180.65f, 0.01f);
    EXPECT_NEAR(hi(3), 180.65f, 0.01f);
}

TEST(At62, SpeedOfSoundHeldFromThreeHundredThousandFeet) {
    // The formula's value just below the hold agrees with the held value.
    EXPECT_NEAR(atm_at(299999.0f)(4), 894.5005f, 0.01f);
    const auto a = atm_at(300000.0f);
    const auto b = atm_at(1.0e6f);
    EXPECT_EQ(a(4), 894.50049f);
    EXPECT_EQ(b(4), 894.50049f);
    EXPECT_GT(a(1), b(1));
    EXPECT_GT(a(2), b(2));
    EXPECT_NE(a(3), b(3));
}

TEST(At62, ProfileIsMonotoneInPressure) {
    float prev = atm_at(-20000.0f)(2);
    for (float h = -15000.0f; h <= 2.3e6f; h += 5000.0f) {
        const float p = atm_at(h)(2);
        EXPECT_LT(p, prev) << h;
        prev = p;
    }
}

}  // namespace
}  // namespace quorvel::extra
