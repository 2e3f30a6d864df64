// Physical constants and conversion factors shared by the models, with units.
#pragma once

namespace quorvel {

inline constexpr float kG = 32.2f;                // gravity, ft/s^2
inline constexpr float kTwoG = 64.4f;             // 2g, ft/s^2, of the kinetic-energy height v^2 / 2g
inline constexpr float kFtPerKnot = 1.68781f;     // ft/s per knot
inline constexpr float kDegPerRad = 57.296f;      // degrees per radian, of flight-path and attack angles
inline constexpr float kWingArea = 1560.0f;       // wing reference area, ft^2
inline constexpr float kGasConstant = 3092.4f;    // density = p / (3092.4 * T), slug/ft^3 from lb/ft^2 and K
inline constexpr float kSoundFactor = 65.76f;     // speed of sound = 65.76 * sqrt(T), ft/s
inline constexpr float kFtPerNm = 6080.0f;        // ft per nautical mile where a cost per distance is formed
inline constexpr float kSecPerHour = 3600.0f;
inline constexpr float kKnotsPerFtPerSec = 0.59210527f; // 3600 / 6080: knots per ft/s with a 6080-ft nautical mile
inline constexpr float kRhoSeaLevel = 0.0023769f; // sea-level standard density, slug/ft^3
inline constexpr float kPressureSeaLevel = 2116.2f; // lb/ft^2, for the pressure ratio delta

}  // namespace quorvel
