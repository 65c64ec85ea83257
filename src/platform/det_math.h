#pragma once
// The simulation's maths: the same bits on every build.
//
// A replay made in the browser must play to the same world natively, and the C libraries
// differ: glibc's and emscripten's sin, atan2, exp or pow can disagree in the last bit, and one
// bit in one angle is enough for a bullet to miss. These are our own, built from +, -, *, /,
// sqrt and floor only (IEEE operations every machine rounds alike), so a build gives the
// same results on every compiler and library that keeps to IEEE arithmetic with no
// contraction into fused multiply-adds (CMakeLists.txt sets -ffp-contract=off).
//
// Everything the world runs (components, physics, tweens, animation, the value types of
// math.h) calls these, never the C library's; tests/platform/test_det_math.cpp holds the
// list of files allowed the fast ones (the renderer, the effects, art, sound).
//
// Accuracy: the double forms are within a few units in the last place (pow to about 1e-13
// relative); the float forms are computed in double and rounded once, so they are nearly
// always the correctly rounded float.
namespace engine::det {

double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);
double exp(double x);
double exp2(double x);
double log(double x);
double log2(double x);
double pow(double x, double y);
double hypot(double x, double y);

inline float sin(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
inline float cos(float x) { return static_cast<float>(cos(static_cast<double>(x))); }
inline float tan(float x) { return static_cast<float>(tan(static_cast<double>(x))); }
inline float asin(float x) { return static_cast<float>(asin(static_cast<double>(x))); }
inline float acos(float x) { return static_cast<float>(acos(static_cast<double>(x))); }
inline float atan(float x) { return static_cast<float>(atan(static_cast<double>(x))); }
inline float atan2(float y, float x) {
    return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float exp(float x) { return static_cast<float>(exp(static_cast<double>(x))); }
inline float exp2(float x) { return static_cast<float>(exp2(static_cast<double>(x))); }
inline float log(float x) { return static_cast<float>(log(static_cast<double>(x))); }
inline float log2(float x) { return static_cast<float>(log2(static_cast<double>(x))); }
inline float pow(float x, float y) { return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y))); }
inline float hypot(float x, float y) {
    return static_cast<float>(hypot(static_cast<double>(x), static_cast<double>(y)));
}

}  // namespace engine::det
