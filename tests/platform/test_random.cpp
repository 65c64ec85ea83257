// The seeded generator's ranges: whole numbers exclude the top, reals include both ends.
#include <gtest/gtest.h>

#include "platform/random.h"

using engine::Random;

TEST(Random, WholeNumbersStayBelowTheUpperBoundAndReachTheLowerOne) {
    Random r(7);
    bool sawMin = false, sawTop = false;
    // With 100 possible values, an even spread gives each about 200 hits in 20000 draws, so
    // missing 0 or 99 points to a wrong range rather than bad luck.
    for (int i = 0; i < 20000; ++i) {
        int v = r.range(0, 100);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 100);
        sawMin |= v == 0;
        sawTop |= v == 99;
    }
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawTop);
    EXPECT_EQ(r.range(5, 5), 5);  // empty range: the lower bound
    EXPECT_EQ(r.range(5, 2), 5);
    for (int i = 0; i < 1000; ++i) {
        int v = r.range(-3, -1);
        ASSERT_TRUE(v == -3 || v == -2);
    }
}

TEST(Random, RealsIncludeBothEnds) {
    Random r(1);
    // Start at the opposite ends, so the first draw replaces both.
    float lo = 1, hi = 0;
    for (int i = 0; i < 2000000; ++i) {
        float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Evenly spread draws put about 20 of the two million within 1e-5 of each end; this checks
    // closeness, not that exactly 0 or 1 came up.
    EXPECT_LT(lo, 1e-5f);
    EXPECT_GT(hi, 1.0f - 1e-5f);
    for (int i = 0; i < 10000; ++i) {
        float v = r.range(0.1f, 100.0f);
        ASSERT_GE(v, 0.1f);
        ASSERT_LE(v, 100.0f);
        ASSERT_LE(r.insideUnitSphere().sqrLength(), 1.0f);
        ASSERT_LE(r.insideUnitCircle().sqrLength(), 1.0f);
    }
}

TEST(Random, SameSeedSameSequence) {
    Random a(123), b(123), c(124);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        uint32_t x = a.next();
        EXPECT_EQ(x, b.next());
        // |= doesn't short-circuit, so c keeps drawing in step with a and b after the first
        // difference.
        differs |= x != c.next();
    }
    EXPECT_TRUE(differs);
}
