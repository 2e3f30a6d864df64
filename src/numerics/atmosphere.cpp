#include "numerics/atmosphere.h"

#include <cmath>

namespace quorvel::extra {

namespace {

// Below 90 km: layers of constant gradient in geopotential altitude (km').
struct Layer {
    float ht;   // base geopotential altitude, km'
    float th;   // base temperature, K
    float thd;  // temperature gradient, K per km'
    float ph;   // base pressure, N/m^2
};

constexpr Layer kLayers[8] = {
    {0.0f, 288.15f, -6.5f, 101325.0f},
    {11.0f, 216.65f, 0.0f, 22632.064f},
    {20.0f, 216.65f, 1.0f, 5474.8887f},
    {32.0f, 228.65f, 2.8f, 868.0187f},
    {47.0f, 270.65f, 0.0f, 110.906296f},
    {52.0f, 270.65f, -2.0f, 59.00094f},
    {61.0f, 252.65f, -4.0f, 18.210072f},
    {79.0f, 180.65f, 0.0f, 1.0377116f},
};

// 90 to 700 km: segments in geometric altitude Z (km) with linear
// molecular-scale temperature, quadratic molecular weight and a fitted
// pressure law.
struct Segment {
    float zt;          // base geometric altitude, km
    float tz, tzd;     // molecular-scale temperature at the base (K) and gradient (K/km)
    float wa, wb, wc;  // molecular weight wa + (wb + wc Z) Z
    float a, b;        // geopotential altitude Z / (a + b Z)
    float hz;          // base geopotential altitude, km'
    float d1, d2, d3;  // pressure exponent d2 ln(1 + d3 zeta) + d1 zeta
    float pz;          // base pressure, N/m^2
};

constexpr Segment kSegments[13] = {
    {90.0f, 180.65f, 3.0f, 21.998808f, 0.15479092f, -0.00085994956f, 0.99999917f, 0.00015734766f, 88.743355f, 0.0017834764f, -11.281753f, 0.016920783f, 0.16438012f},
    {100.0f, 210.65f, 5.0f, 15.798995f, 0.2787872f, -0.001479931f, 0.999999f, 0.00015734952f, 98.45098f, 0.0010654122f, -6.7098913f, 0.024329051f, 0.030075034f},
    {110.0f, 260.65f, 10.0f, 31.044527f, 0.0015957013f, -0.0002199696f, 0.99999875f, 0.0001573514f, 108.12858f, 0.0005305561f, -3.3278396f, 0.0395451f, 0.007354527f},
    {120.0f, 360.65f, 20.0f, 40.387676f, -0.15412343f, 0.00042886013f, 0.99999833f, 0.00015735513f, 117.77628f, 0.00026454352f, -1.6546388f, 0.057409044f, 0.0025216928f},
    {150.0f, 960.65f, 15.0f, 29.538574f, -0.009468768f, -5.3322092e-05f, 0.99999774f, 0.00015735887f, 146.5414f, 0.00035360997f, -2.2171667f, 0.016199136f, 0.0005061789f},
    {160.0f, 1110.65f, 10.0f, 32.26897f, -0.043598715f, 5.3333995e-05f, 0.99999744f, 0.00015736074f, 156.0709f, 0.0005334878f, -3.364315f, 0.009301485f, 0.00036943532f},
    {170.0f, 1210.65f, 7.0f, 27.789444f, 0.009101601f, -0.00010166693f, 0.99999696f, 0.00015736355f, 165.57118f, 0.00076836493f, -4.8850055f, 0.0059339236f, 0.0002792646f},
    {190.0f, 1350.65f, 5.0f, 32.16667f, -0.036974464f, 1.9585867e-05f, 0.99999595f, 0.00015736916f, 184.48465f, 0.0010889831f, -7.0083027f, 0.003764517f, 0.00016852497f},
    {230.0f, 1550.65f, 4.0f, 30.241634f, -0.020235026f, -1.6804213e-05f, 0.99999356f, 0.00015737943f, 221.96687f, 0.0013783559f, -8.981016f, 0.0026065966f, 6.960537e-05f},
    {300.0f, 1830.65f, 3.3f, 34.561172f, -0.049031943f, 3.1190648e-05f, 0.9999888f, 0.00015739532f, 286.47626f, 0.0016975137f, -11.23553f, 0.0018120459f, 1.8838777e-05f},
    {400.0f, 2160.65f, 2.6f, 36.099503f, -0.056723606f, 4.0805226e-05f, 0.9999813f, 0.000157414f, 376.3124f, 0.0022189664f, -15.122423f, 0.0011923023f, 4.030432e-06f},
    {500.0f, 2420.65f, 1.7f, 38.19567f, -0.06510827f, 4.9189894e-05f, 0.999972f, 0.0001574327f, 463.5261f, 0.0037023998f, -27.52041f, 0.0006473606f, 1.0956963e-06f},
    {600.0f, 2590.65f, 1.1f, 18.258074f, 0.0013503901f, -6.1923242e-06f, 0.9999607f, 0.0001574514f, 548.23004f, 0.0067578186f, -59.31126f, 0.0003362756f, 3.4502614e-07f},
};

constexpr float kSeaLevelMolecularWeight = 28.9644f;
constexpr float kInverseEarthRadius = 0.00015733831f;  // per km, geopotential conversion below 90 km
constexpr float kHydrostatic = 34.163195f;             // g0 M0 / R*, K per km'
constexpr float kDensityFactor = 6.75944794e-6f;       // (N/m^2 per K) to slug/ft^3
constexpr float kPressureFactor = 0.020885434f;        // N/m^2 to lb/ft^2
constexpr float kSoundSquaredPerKelvin = 4325.73899f;  // ft^2/s^2 per K
constexpr float kSoundHeldAltitude = 300000.0f;        // ft
constexpr float kSoundHeld = 894.5005f;                // ft/s, the formula's value at 300000 ft
constexpr float kLowestKm = -5.0f;
constexpr float kUpperKm = 90.0f;
constexpr float kHighestKm = 700.0f;

// The troposphere's path below relies on both.
static_assert(kLayers[0].ht == 0.0f && kLayers[0].thd != 0.0f);

// The layer holding geopotential altitude hgp (km', at or above the second
// layer's base): the highest whose base is at or below it, found from below,
// since a flight above the troposphere is nearly always in the second.
int32_t layer_of(float hgp) {
    int32_t i = 1;
    while (i < 7 && kLayers[i + 1].ht <= hgp) ++i;
    return i;
}

// The segment holding geometric altitude z (km) the same way; a NaN
// altitude, below no base, takes the first segment.
int32_t segment_of(float z) {
    for (int32_t i = 12; i >= 1; --i) {
        if (kSegments[i].zt <= z) return i;
    }
    return 0;
}

// The four values from the pressure p (N/m^2), the molecular weight mw and
// the molecular-scale temperature tm (K).
void fill(float h, float p, float mw, float tm, Arr1<float, 4>& atm) {
    atm(1) = p * kDensityFactor / tm;
    atm(2) = p * kPressureFactor;
    atm(3) = mw * tm / kSeaLevelMolecularWeight;
    atm(4) = h >= kSoundHeldAltitude ? kSoundHeld : std::sqrt(tm * kSoundSquaredPerKelvin);
}

// Above the troposphere (z_km clamped): the other layers below 90 km, the
// segments above. Kept out of line so that the troposphere's path stays
// short.
[[gnu::noinline]] void above_troposphere(float h, float z_km, Arr1<float, 4>& atm) {
    float tm = 0.0f;  // molecular-scale temperature, K
    float mw = kSeaLevelMolecularWeight;
    float e = 0.0f;   // pressure exponent
    float pb = 0.0f;  // base pressure, N/m^2
    if (z_km <= kUpperKm) {
        const float hgp = z_km / (1.0f + kInverseEarthRadius * z_km);
        const Layer& ly = kLayers[layer_of(hgp)];
        tm = ly.th + ly.thd * (hgp - ly.ht);
        if (ly.thd != 0.0f) {
            e = -(kHydrostatic * std::log(tm / ly.th)) / ly.thd;
        } else {
            e = -(hgp - ly.ht) * kHydrostatic / tm;
        }
        pb = ly.ph;
    } else {
        const Segment& sg = kSegments[segment_of(z_km)];
        mw = sg.wa + (sg.wb + sg.wc * z_km) * z_km;
        tm = sg.tz + sg.tzd * (z_km - sg.zt);
        const float zeta = z_km / (sg.a + sg.b * z_km) - sg.hz;
        e = sg.d2 * std::log(1.0f + sg.d3 * zeta) + sg.d1 * zeta;
        pb = sg.pz;
    }
    fill(h, pb * std::exp(e), mw, tm, atm);
}

}  // namespace

void at62(float h, Arr1<float, 4>& atm) {
    const float h_m = h * 0.3048f;
    float z_km = h_m / 1000.0f;
    if (z_km < kLowestKm) z_km = kLowestKm;
    if (z_km > kHighestKm) z_km = kHighestKm;

    if (z_km <= kUpperKm) {
        const float hgp = z_km / (1.0f + kInverseEarthRadius * z_km);
        if (hgp < kLayers[1].ht) {
            // The troposphere, where nearly every altitude of a flight lies:
            // the first layer's constants written out (its base is zero).
            constexpr Layer ly = kLayers[0];
            const float tm = ly.th + ly.thd * hgp;
            const float e = -(kHydrostatic * std::log(tm / ly.th)) / ly.thd;
            fill(h, ly.ph * std::exp(e), kSeaLevelMolecularWeight, tm, atm);
            return;
        }
    }
    above_troposphere(h, z_km, atm);
}

}  // namespace quorvel::extra
