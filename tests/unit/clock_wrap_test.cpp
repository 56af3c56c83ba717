// SPDX-License-Identifier: MIT
// The clock's arithmetic across its wrap: the span between two readings,
// signed and unsigned, and the reading a span after another, at 0, at 2^31
// ms (where the int turns negative) and at 2^32 ms (where it comes back to
// 0).

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "clock.h"

namespace {

struct Wrap {
  int from;
  int to;
  std::uint32_t span;
  std::int32_t offset;
};

const Wrap kWraps[] = {
    {0, 0, 0u, 0},
    {0, 1, 1u, 1},
    {1, 0, 0xffffffffu, -1},
    {1000, 1120, 120u, 120},
    {1120, 1000, 0xffffff88u, -120},
    // At 2^31 ms the int turns negative.
    {INT_MAX, INT_MIN, 1u, 1},
    {INT_MAX - 5, INT_MIN + 10, 16u, 16},
    {INT_MIN + 10, INT_MAX - 5, 0xfffffff0u, -16},
    // At 2^32 ms it comes back to 0.
    {-1, 0, 1u, 1},
    {-16, 4, 20u, 20},
    {4, -16, 0xffffffecu, -20},
    // Readings 2^31 - 1 ms apart are the farthest the offset tells apart;
    // at 2^31 it comes out the other way round.
    {0, INT_MAX, 0x7fffffffu, INT_MAX},
    {INT_MIN, 0, 0x80000000u, INT_MIN},
    {INT_MIN, INT_MAX, 0xffffffffu, -1},
};

TEST(ClockWrap, SpansBetweenReadingsAreExactAcrossTheWrap) {
  for (const Wrap& w : kWraps) {
    SCOPED_TRACE(testing::Message() << "from " << w.from << " to " << w.to);
    EXPECT_EQ(clock_span(w.from, w.to), w.span);
    EXPECT_EQ(clock_offset(w.from, w.to), w.offset);
  }
}

TEST(ClockWrap, AReadingPlusItsSpanIsTheOtherReading) {
  for (const Wrap& w : kWraps) {
    SCOPED_TRACE(testing::Message() << "from " << w.from << " to " << w.to);
    EXPECT_EQ(clock_after(w.from, w.span), w.to);
    EXPECT_EQ(clock_after(w.to, 0u - w.span), w.from);
  }
}

}  // namespace
