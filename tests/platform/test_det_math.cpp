// The simulation's own maths (platform/det_math.h): close to the C library's everywhere the
// game goes, right at the special values, pinned to the same bits on every build, and the
// only maths the simulation's sources call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>

#include "platform/bits.h"
#include "platform/det_math.h"
#include "platform/replay.h"

namespace det = engine::det;
namespace fs = std::filesystem;

namespace {

// Maps a float to an integer so that neighbouring floats become neighbouring integers. Float bits
// are sign and magnitude, so a negative float loses its sign bit and is negated: the smallest
// positive float gives 1, the smallest negative one -1, and both zeros give 0.
int64_t orderedBits(float f) {
    const auto i = engine::bitCast<int32_t>(f);
    return i < 0 ? -int64_t{i & 0x7fffffff} : int64_t{i};
}
// The distance in steps between representable floats: 1.0f and the next float up are 1 apart. The
// 64-bit type matters, since two large floats of opposite sign lie further apart than 32 bits can
// count. A NaN also has an ordered value, so a caller has to keep NaN out of the samples.
int64_t ulpsApart(float a, float b) { return std::llabs(orderedBits(a) - orderedBits(b)); }

// Evenly spread samples of [lo, hi].
template <class F>
void sweep(double lo, double hi, int n, F f) {
    // Makes n + 1 calls, both ends included: (-30, 30, 300) gives 301 samples 0.2 apart. The
    // product is formed in double before the division; i / n on its own would be an integer
    // division.
    for (int i = 0; i <= n; ++i) f(lo + (hi - lo) * i / n);
}

// The two pointer types also choose the overloads: from the same function names the table takes
// the float form of ours and the double form of the library's.
struct Unary {
    const char* name;
    float (*ours)(float);
    double (*libm)(double);  // the C library's double form, rounded to float: the reference
    double lo, hi;
};

// The float forms are the correctly rounded float nearly always (the C library's own float
// forms miss it for up to 7 % of these inputs), and never a unit in the last place away.
TEST(DetMath, FloatFormsAreCorrectlyRoundedNearlyAlways) {
    // Each range stays where the float result is finite and meaningful. tan stops at 1.5, short of
    // its pole near 1.5708; exp ends at 88, where the result is about 1.7e38 and still fits a
    // float; exp2 runs from the smallest normal float to 2^127. The extra rows for sin and log
    // cover results close to zero, where a small absolute error is many units in the last place.
    const Unary cases[] = {
        {"sin", det::sin, ::sin, -2000, 2000},     {"sin small", det::sin, ::sin, -1e-3, 1e-3},
        {"cos", det::cos, ::cos, -2000, 2000},     {"tan", det::tan, ::tan, -1.5, 1.5},
        {"asin", det::asin, ::asin, -1, 1},        {"acos", det::acos, ::acos, -1, 1},
        {"atan", det::atan, ::atan, -50, 50},      {"exp", det::exp, ::exp, -87, 88},
        {"exp2", det::exp2, ::exp2, -126, 127},    {"log", det::log, ::log, 1e-30, 1e30},
        {"log near 1", det::log, ::log, 0.9, 1.1}, {"log2", det::log2, ::log2, 1e-3, 1e4},
    };
    for (const Unary& c : cases) {
        int64_t worst = 0;
        int differ = 0, n = 0;
        sweep(c.lo, c.hi, 20000, [&](double x) {
            // Narrow first, then give both functions the same float. If the library got x itself,
            // the rounding of the input would be counted as an error of the result.
            const float f = static_cast<float>(x);
            const int64_t u = ulpsApart(c.ours(f), static_cast<float>(c.libm(f)));
            worst = std::max(worst, u);
            differ += u != 0;
            ++n;
        });
        EXPECT_LE(worst, 1) << c.name;
        // With n = 20001 the integer division allows 20 samples to differ, each by no more than
        // the one unit checked above.
        EXPECT_LE(differ, n / 1000) << c.name << ": " << differ << " of " << n << " differ";
    }
    // A grid of 301 by 301 points that includes both axes and the origin, so all four quadrants
    // and the borders between them are compared. Only the worst distance is kept here, not how
    // many points differ.
    int64_t worst = 0;
    sweep(-30, 30, 300, [&](double y) {
        sweep(-30, 30, 300, [&](double x) {
            const float fy = static_cast<float>(y), fx = static_cast<float>(x);
            worst = std::max(worst, ulpsApart(det::atan2(fy, fx), static_cast<float>(::atan2(fy, fx))));
        });
    });
    EXPECT_LE(worst, 1) << "atan2";
    // The bases stay positive, because a negative base with a fractional exponent has no real
    // result. The corners leave the normal float range: 0.01 to the power -20 is 1e40, which
    // becomes infinity as a float, and orderedBits puts infinity one step above the largest finite
    // float, so equal infinities are 0 apart.
    sweep(0.01, 4, 200, [&](double x) {
        sweep(-20, 20, 200, [&](double y) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            worst = std::max(worst, ulpsApart(det::pow(fx, fy), static_cast<float>(::pow(fx, fy))));
        });
    });
    EXPECT_LE(worst, 1) << "pow";
}

TEST(DetMath, DoubleFormsAreWithinAFewUnitsInTheLastPlace) {
    struct Case {
        const char* name;
        double (*ours)(double);
        double (*libm)(double);
        double lo, hi;
    };
    const Case cases[] = {
        {"sin", det::sin, ::sin, -1e5, 1e5}, {"cos", det::cos, ::cos, -1e5, 1e5}, {"atan", det::atan, ::atan, -1e3, 1e3},
        {"asin", det::asin, ::asin, -1, 1},   {"exp", det::exp, ::exp, -700, 700},  {"log", det::log, ::log, 1e-300, 1e300},
    };
    for (const Case& c : cases)
        sweep(c.lo, c.hi, 20000, [&](double x) {
            const double want = c.libm(x);
            // The tolerance is absolute up to a magnitude of 1 and relative beyond it. For
            // exp(700), about 1e304, it grows to about 8e288, while a sine is held to 8e-16,
            // between three and four times the double's epsilon.
            EXPECT_NEAR(c.ours(x), want, 8e-16 * std::max(1.0, std::fabs(want))) << c.name << "(" << x << ")";
        });
    // The second side is tied to x, so one sweep covers both signs and unequal lengths. The
    // longest result is about 1250, where 1e-12 is only a few units in the last place.
    sweep(-1e3, 1e3, 400, [&](double x) { EXPECT_NEAR(det::hypot(x, 0.75 * x + 3), ::hypot(x, 0.75 * x + 3), 1e-12); });
}

TEST(DetMath, SpecialValues) {
    const double inf = std::numeric_limits<double>::infinity(), pi = 3.14159265358979323846;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        double got, want;
    };
    // The results are computed while the table is built, and the loop below only compares them.
    // The hypot row needs scaling inside the function: 3e300 squared overflows a double although
    // the answer, 5e300, fits.
    const Case cases[] = {
        {"atan2(+0, +0)", det::atan2(0.0, 0.0), 0.0},         {"atan2(+0, -0)", det::atan2(0.0, -0.0), pi},
        {"atan2(-0, -1)", det::atan2(-0.0, -1.0), -pi},       {"atan2(1, 0)", det::atan2(1.0, 0.0), pi / 2},
        {"atan2(-1, 0)", det::atan2(-1.0, 0.0), -pi / 2},     {"atan2(inf, -inf)", det::atan2(inf, -inf), 3 * pi / 4},
        {"atan2(-2, inf)", det::atan2(-2.0, inf), -0.0},      {"atan2(1, -inf)", det::atan2(1.0, -inf), pi},
        {"atan(inf)", det::atan(inf), pi / 2},                {"asin(1)", det::asin(1.0), pi / 2},
        {"acos(1)", det::acos(1.0), 0.0},                     {"acos(-1)", det::acos(-1.0), pi},
        {"exp(0)", det::exp(0.0), 1.0},                       {"exp(1000)", det::exp(1000.0), inf},
        {"exp(-1000)", det::exp(-1000.0), 0.0},               {"exp2(10)", det::exp2(10.0), 1024.0},
        {"exp2(-1074)", det::exp2(-1074.0), 0x1p-1074},       {"log(1)", det::log(1.0), 0.0},
        {"log(0)", det::log(0.0), -inf},                      {"log2(0.25)", det::log2(0.25), -2.0},
        {"log2(2^-1074)", det::log2(0x1p-1074), -1074.0},     {"pow(2, 10)", det::pow(2.0, 10.0), 1024.0},
        {"pow(-2, 3)", det::pow(-2.0, 3.0), -8.0},            {"pow(-0, -1)", det::pow(-0.0, -1.0), -inf},
        {"pow(0.5, inf)", det::pow(0.5, inf), 0.0},           {"pow(1, nan)", det::pow(1.0, nan), 1.0},
        {"pow(nan, 0)", det::pow(nan, 0.0), 1.0},             {"sin(-0)", det::sin(-0.0), -0.0},
        {"tan(-0)", det::tan(-0.0), -0.0},
        {"hypot(3e300, 4e300)", det::hypot(3e300, 4e300), 5e300},
    };
    for (const Case& c : cases) {
        // An infinite result has to match exactly. The scaled tolerance would itself be infinite
        // here and would let a finite result pass.
        if (std::isinf(c.want)) EXPECT_EQ(c.got, c.want) << c.what;
        else EXPECT_NEAR(c.got, c.want, 1e-15 * std::max(1.0, std::fabs(c.want))) << c.what;
        // 0.0 and -0.0 compare equal, so the check above cannot tell them apart. The sign is
        // looked at separately, for instance for atan2(-2, inf), which must be -0.
        if (c.want == 0) {
            EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.what << ": the zero's sign";
        }
    }
    // Arguments outside a function's domain, and NaN passed in, must come out as NaN. The two pow
    // rows in the table above, with 1 as base and 0 as exponent, are the cases where a NaN
    // argument still gives a number.
    for (double v : {det::sin(inf), det::cos(-inf), det::asin(1.5), det::acos(-2.0), det::log(-1.0), det::pow(-2.0, 0.5),
                       det::atan2(nan, 1.0), det::exp(nan)})
        EXPECT_TRUE(std::isnan(v));
}

// The bits themselves, over inputs like the game's: a change here changes every replay, so
// it must be deliberate (and every build must print the same digest).
TEST(DetMath, TheBitsArePinned) {
    std::string bits;
    // Appends the four raw bytes of the float, so even a change in the last bit or in the sign of
    // a zero alters the digest.
    auto add = [&bits](float f) { bits.append(reinterpret_cast<const char*>(&f), sizeof f); };
    sweep(-720, 720, 1000, [&](double d) {
        // Degrees become radians in float arithmetic, giving 1001 angles between about -12.57 and
        // 12.57. The order of the calls below is part of the digest, as are these constants.
        const float x = static_cast<float>(d) * 0.0174532924f;
        add(det::sin(x));
        add(det::cos(x));
        add(det::atan2(x, 1.5f - x));
        // x * 0.1f reaches about 1.26 at the ends, outside asin's domain, so it is clamped to keep
        // NaN out of the digest. The 0.5f added for log2 below likewise keeps its argument above
        // zero.
        add(det::asin(std::clamp(x * 0.1f, -1.0f, 1.0f)));
        add(det::pow(0.135f, x * 0.01f));
        add(det::exp2(x));
        add(det::log2(std::fabs(x) + 0.5f));
    });
    EXPECT_EQ(engine::fnv1a(bits), 1587713247156381244ULL);
}

// Simulation code calls det:: only. The renderer, the effects, art, sound and the front ends
// draw or play and never feed the world, so they keep the fast C library.
TEST(DetMath, SimulationSourcesCallNoCLibraryMaths) {
    const fs::path src = fs::path(VORSILT_SOURCE_DIR) / "src";
    // Prefixes of the path relative to src. The dot after det_math admits its header and its
    // source but no longer name that merely starts the same way.
    const std::vector<std::string> allowed = {
        "platform/det_math.", "platform/gles/", "platform/desktop/", "platform/web/", "platform/art.cpp",
        "platform/render_model.cpp", "platform/effects.cpp", "platform/audio.cpp", "platform/synth.cpp",
        "platform/flash_meter.cpp",
    };
    // The first group refuses a letter, digit, underscore, dot, colon or '>' before the name, so
    // det::sin(, rng.exp( and p->log( do not match, while sin(, ::sin( and std::sinf( do. The
    // later groups hold the qualifier, the name and the f or l suffix, which the loop below reads
    // by number.
    const std::regex call(
        R"((^|[^\w.:>])(std::|::)?(sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|exp|exp2|expm1|log|log2|log10|log1p|pow|hypot|cbrt|erf|erfc|tgamma|lgamma)([fl]?)\s*\()");
    const std::regex comment(R"(//.*$)");
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        const std::string rel = fs::relative(e.path(), src).generic_string();
        if (!e.is_regular_file() || !(rel.ends_with(".cpp") || rel.ends_with(".h"))) continue;
        bool skip = false;
        for (const auto& a : allowed) skip = skip || rel.starts_with(a);
        if (skip) continue;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
            line = std::regex_replace(line, comment, "");
            for (std::sregex_iterator m(line.begin(), line.end(), call), end; m != end; ++m) {
                // A bare log(...) is a logger as often as not; the qualified and float forms are not.
                if ((*m)[2].length() == 0 && (*m)[3] == "log" && (*m)[4].length() == 0) continue;
                found.push_back(rel + ":" + std::to_string(n) + ": " + line);
            }
        }
    }
    EXPECT_TRUE(found.empty()) << "the C library's maths in simulation code (use engine::det::, platform/det_math.h):\n"
                               << [&] {
                                      // Builds the list only when the expectation fails, since the
                                      // streamed operands are not evaluated otherwise.
                                      std::string all;
                                      for (const auto& f : found) all += "  " + f + "\n";
                                      return all;
                                  }();
}

}  // namespace
