// Our own elementary functions (det_math.h says why). Each reduces its argument to a small
// interval with exactly known constants and sums a short series there: Taylor series for
// sine, cosine and the exponential, the arctangent's after halving its argument, the
// inverse hyperbolic tangent's for the logarithm. Only IEEE basic operations, sqrt, floor
// and fmod (all exact or correctly rounded everywhere) are used.
#include "platform/det_math.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/bits.h"

// -ffast-math lets the compiler reorder and contract the sums below, so each build would
// round them its own way.
#if defined(__FAST_MATH__)
#error "the simulation's maths must not be compiled with -ffast-math"
#endif

namespace engine::det {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// pi/2 in three parts: the first two hold 33 significant bits each, so n * part is exact
// for the quadrant counts below 2^20 that reduce() meets.
constexpr double kPio2Part1 = 0x1.921fb544p+0;
constexpr double kPio2Part2 = 0x1.0b4611a6p-34;
constexpr double kPio2Part3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kPio2 = 0x1.921fb54442d18p+0, kPio2Low = 0x1.1a62633145c07p-54;
constexpr double kPi = 0x1.921fb54442d18p+1, kPiLow = 0x1.1a62633145c07p-53;
constexpr double kPio4 = 0x1.921fb54442d18p-1;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;
// ln 2 with 32 significant bits and the rest, so n * kLn2High is exact for any exponent.
constexpr double kLn2High = 0x1.62e42ffp-1, kLn2Low = -0x1.718432a1b0e26p-35;
constexpr double kLn2 = 0x1.62e42fefa39efp-1, kInvLn2 = 0x1.71547652b82fep+0;
constexpr double kSqrtHalf = 0x1.6a09e667f3bcdp-1;

bool isNaN(double x) { return x != x; }

// x * 2^n with one rounding where the result is a normal number.
double scale(double x, int n) {
    auto power = [](int e) {  // 2^e for e in [-1022, 1023]
        return bitCast<double>(static_cast<uint64_t>(e + 1023) << 52);
    };
    if (n > 1023) {
        x *= power(1023);
        n -= 1023;
        if (n > 1023) n = 1023;
    } else if (n < -1022) {
        x *= power(-1022 + 53);  // stays normal, so only the last product rounds
        n += 1022 - 53;
        if (n < -1022) n = -1022;
    }
    return x * power(n);
}

// c[0] + z * (c[1] + z * (... + z * c[N-1])), innermost first: the kernels' series, each
// operation rounded in the written order on every machine.
template <std::size_t N>
double polynomial(double z, const double (&c)[N]) {
    double p = c[N - 1];
    for (std::size_t i = N - 1; i-- > 0;) p = c[i] + z * p;
    return p;
}

// x = r + n * pi/2 with |r| <= pi/4 (a hair more at the ends); `quadrant` = n mod 4.
double reduce(double x, int& quadrant) {
    // Beyond a million radians (which no run reaches) the angle is first taken modulo a
    // double's 2 pi: exact, so still the same on every machine, if no longer the true sine.
    if (std::fabs(x) > 1e6) x = std::fmod(x, kTwoPi);
    const double n = std::floor(x * kTwoOverPi + 0.5);
    quadrant = static_cast<int>(n - 4.0 * std::floor(n * 0.25));
    return ((x - n * kPio2Part1) - n * kPio2Part2) - n * kPio2Part3;
}

// sin r and cos r for |r| <= pi/4 + a little: the Taylor series to the r^21 and r^20
// terms, whose first omitted terms are below 1e-22.
double sinKernel(double r) {
    const double z = r * r;
    static constexpr double kTerms[] = {
        -0x1.5555555555555p-3, 0x1.1111111111111p-7, -0x1.a01a01a01a01ap-13,
        0x1.71de3a556c734p-19, -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
        -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49, -0x1.2f49b46814157p-57,
        0x1.71b8ef6dcf572p-66};
    const double p = polynomial(z, kTerms);
    return r + r * z * p;
}

double cosKernel(double r) {
    const double z = r * r;
    static constexpr double kTerms[] = {
        0x1.5555555555555p-5, -0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-16,
        -0x1.27e4fb7789f5cp-22, 0x1.1eed8eff8d898p-29, -0x1.93974a8c07c9dp-37,
        0x1.ae7f3e733b81fp-45, -0x1.6827863b97d97p-53, 0x1.e542ba4020225p-62};
    const double p = polynomial(z, kTerms);
    const double half = 0.5 * z, w = 1.0 - half;
    // 1 - z/2 rounds; carry what it lost into the small terms.
    return w + (((1.0 - w) - half) + z * z * p);
}

// atan x for 0 <= x <= 1: three halvings, atan x = 2 atan(x / (1 + sqrt(1 + x^2))), bring x
// below tan(pi/32) ~ 0.0985, where the series to x^21 leaves less than 1e-22.
double atanKernel(double x) {
    for (int i = 0; i < 3; ++i) x = x / (1.0 + std::sqrt(1.0 + x * x));
    const double z = x * x;
    static constexpr double kTerms[] = {
        -0x1.5555555555555p-2, 0x1.999999999999ap-3, -0x1.2492492492492p-3,
        0x1.c71c71c71c71cp-4, -0x1.745d1745d1746p-4, 0x1.3b13b13b13b14p-4,
        -0x1.1111111111111p-4, 0x1.e1e1e1e1e1e1ep-5, -0x1.af286bca1af28p-5,
        0x1.8618618618618p-5};
    const double p = polynomial(z, kTerms);
    return 8.0 * (x + x * z * p);
}

// e^r for |r| <= 0.35: the Taylor series to r^16 (the next term is below 1e-23).
double expKernel(double r) {
    static constexpr double kTerms[] = {
        0x1.0000000000000p-1, 0x1.5555555555555p-3, 0x1.5555555555555p-5,
        0x1.1111111111111p-7, 0x1.6c16c16c16c17p-10, 0x1.a01a01a01a01ap-13,
        0x1.a01a01a01a01ap-16, 0x1.71de3a556c734p-19, 0x1.27e4fb7789f5cp-22,
        0x1.ae64567f544e4p-26, 0x1.1eed8eff8d898p-29, 0x1.6124613a86d09p-33,
        0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-41, 0x1.ae7f3e733b81fp-45};
    const double p = polynomial(r, kTerms);
    return 1.0 + (r + r * r * p);
}

// x = m * 2^e with sqrt(1/2) <= m < sqrt(2), for finite x > 0.
double split(double x, int& e) {
    double m = std::frexp(x, &e);  // exact
    if (m < kSqrtHalf) {
        m *= 2.0;
        --e;
    }
    return m;
}

// ln m for sqrt(1/2) <= m < sqrt(2): 2 atanh s with s = (m - 1) / (m + 1), |s| <= 0.172,
// summed to s^23.
double logKernel(double m) {
    const double f = m - 1.0;  // exact
    const double s = f / (2.0 + f), z = s * s;
    static constexpr double kTerms[] = {
        0x1.5555555555555p-2, 0x1.999999999999ap-3, 0x1.2492492492492p-3,
        0x1.c71c71c71c71cp-4, 0x1.745d1745d1746p-4, 0x1.3b13b13b13b14p-4,
        0x1.1111111111111p-4, 0x1.e1e1e1e1e1e1ep-5, 0x1.af286bca1af28p-5,
        0x1.8618618618618p-5, 0x1.642c8590b2164p-5};
    const double p = polynomial(z, kTerms);
    return 2.0 * s + 2.0 * s * z * p;
}

}  // namespace

double sin(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (x == 0) return x;  // keeps the sign of a zero
    int q;
    const double r = reduce(x, q);
    switch (q) {
        case 0: return sinKernel(r);
        case 1: return cosKernel(r);
        case 2: return -sinKernel(r);
        default: return -cosKernel(r);
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return kNaN;
    int q;
    const double r = reduce(x, q);
    switch (q) {
        case 0: return cosKernel(r);
        case 1: return -sinKernel(r);
        case 2: return -cosKernel(r);
        default: return sinKernel(r);
    }
}

double tan(double x) {
    if (!std::isfinite(x)) return kNaN;
    if (x == 0) return x;
    int q;
    const double r = reduce(x, q);
    const double s = sinKernel(r), c = cosKernel(r);
    return (q & 1) ? -c / s : s / c;
}

double atan(double x) {
    if (isNaN(x)) return x;
    const double a = std::fabs(x);
    const double t = a <= 1.0 ? atanKernel(a) : (kPio2 - atanKernel(1.0 / a)) + kPio2Low;
    return x < 0 ? -t : (x == 0 ? x : t);  // keeps the sign of a zero
}

double atan2(double y, double x) {
    if (isNaN(x) || isNaN(y)) return kNaN;
    const bool negY = std::signbit(y), negX = std::signbit(x);
    double a;  // the angle for |y|, |x|
    if (y == 0) {
        a = negX ? kPi : 0.0;
    } else if (x == 0) {
        a = kPio2;
    } else if (std::isinf(x)) {
        if (std::isinf(y)) a = negX ? 3.0 * kPio4 : kPio4;
        else a = negX ? kPi : 0.0;
    } else if (std::isinf(y)) {
        a = kPio2;
    } else {
        const double ay = std::fabs(y), ax = std::fabs(x);
        a = ay <= ax ? atanKernel(ay / ax) : (kPio2 - atanKernel(ax / ay)) + kPio2Low;
        if (negX) a = (kPi - a) + kPiLow;
    }
    return negY ? -a : a;
}

double asin(double x) {
    if (isNaN(x) || std::fabs(x) > 1.0) return kNaN;
    return atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double acos(double x) {
    if (isNaN(x) || std::fabs(x) > 1.0) return kNaN;
    return atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double exp(double x) {
    if (isNaN(x)) return x;
    if (x > 710.0) return kInf;
    if (x < -746.0) return 0.0;
    const double n = std::floor(x * kInvLn2 + 0.5);
    const double r = (x - n * kLn2High) - n * kLn2Low;
    return scale(expKernel(r), static_cast<int>(n));
}

double exp2(double x) {
    if (isNaN(x)) return x;
    if (x > 1025.0) return kInf;
    if (x < -1076.0) return 0.0;
    const double n = std::floor(x + 0.5);
    const double f = x - n;  // exact: |x| is far below 2^52 here
    return scale(expKernel(f * kLn2), static_cast<int>(n));
}

double log(double x) {
    if (isNaN(x) || x < 0) return kNaN;
    if (x == 0) return -kInf;
    if (std::isinf(x)) return x;
    int e;
    const double m = split(x, e);
    return e * kLn2High + (logKernel(m) + e * kLn2Low);
}

double log2(double x) {
    if (isNaN(x) || x < 0) return kNaN;
    if (x == 0) return -kInf;
    if (std::isinf(x)) return x;
    int e;
    const double m = split(x, e);
    return e + logKernel(m) * kInvLn2;  // a power of two gives its exponent exactly
}

double pow(double x, double y) {
    if (y == 0 || x == 1) return 1.0;
    if (isNaN(x) || isNaN(y)) return kNaN;
    const bool yWhole = std::floor(y) == y;
    // Odd whole y keeps the sign of a negative x; beyond 2^53 every double is even.
    const bool yOdd = yWhole && std::fabs(y) < 0x1p53 && std::fmod(y, 2.0) != 0;
    if (std::isinf(y)) {
        const double a = std::fabs(x);
        if (a == 1) return 1.0;
        return (a < 1) == (y > 0) ? 0.0 : kInf;
    }
    if (x == 0 || std::isinf(x)) {
        // 0^y and inf^y: zero or infinity, signed for a negative base and odd y.
        const bool big = (x == 0) == (y < 0);
        const double m = big ? kInf : 0.0;
        return std::signbit(x) && yOdd ? -m : m;
    }
    if (x < 0) {
        if (!yWhole) return kNaN;
        const double m = exp2(y * log2(-x));
        return yOdd ? -m : m;
    }
    return exp2(y * log2(x));
}

double hypot(double x, double y) {
    if (std::isinf(x) || std::isinf(y)) return kInf;
    x = std::fabs(x);
    y = std::fabs(y);
    const double big = x > y ? x : y;
    if (!(big > 0)) return isNaN(x) || isNaN(y) ? kNaN : 0.0;
    // Scaled by a power of two near the larger, so the squares neither overflow nor vanish.
    int e;
    std::frexp(big, &e);
    const double xs = scale(x, -e), ys = scale(y, -e);
    return scale(std::sqrt(xs * xs + ys * ys), e);
}

}  // namespace engine::det
