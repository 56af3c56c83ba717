// SPDX-License-Identifier: MIT
// Frames no faster than the display's refresh: the pacer itself (the idle
// callback that it paces is paced_idle_test.cpp's).

#include "frame_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The readings, one a millisecond from start for ms milliseconds, at which
// a frame asked for at every one of them is taken.
std::vector<int> FramesTaken(FramePacer& p, std::uint32_t start, int ms) {
  std::vector<int> taken;
  for (int i = 0; i < ms; ++i) {
    const int now = static_cast<int>(start + static_cast<std::uint32_t>(i));
    p.want();
    if (p.take(now)) taken.push_back(i);
  }
  return taken;
}

TEST(FramePacer, TakesNoMoreFramesThanTheRefreshInAnySpan) {
  struct Case {
    double hz;
    std::vector<int> first;  // the first frames, in ms from the start
    size_t in_a_second;
  };
  const Case cases[] = {
      // Due a period apart, the period rounded to the microsecond.
      {60, {0, 17, 34, 51, 67}, 60},     // 16.667 ms
      {59.94, {0, 17, 34, 51, 67}, 60},  // 16.683
      {144, {0, 7, 14, 21, 28}, 144},    // 6.944
      {30, {0, 34, 67, 100, 134}, 30},   // 33.333
      {2000, {0, 1, 2, 3, 4}, 1000},     // no more than one a reading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz");
    for (std::uint32_t start : {0u, (1u << 31) - 20, 0u - 20}) {
      SCOPED_TRACE(testing::Message() << "from " << start);
      FramePacer p(c.hz);
      const std::vector<int> taken = FramesTaken(p, start, 10000);
      ASSERT_GE(taken.size(), c.first.size());
      EXPECT_EQ(std::vector<int>(taken.begin(), taken.begin() + 5), c.first);
      // In every window of a second, at most one frame more than the
      // refreshes in it, and over ten seconds the rate itself.
      for (size_t i = 0; i + c.in_a_second + 1 < taken.size(); ++i)
        ASSERT_GE(taken[i + c.in_a_second + 1] - taken[i], 1000)
            << "frames " << i << " to " << i + c.in_a_second + 1;
      EXPECT_NEAR(static_cast<double>(taken.size()),
                  c.hz > 1000 ? 10000 : c.hz * 10, 1);
    }
  }
}

TEST(FramePacer, TakesOnlyFramesAskedForAndNeverTwoAtOnceAfterAGap) {
  FramePacer p(60);
  EXPECT_FALSE(p.take(0)) << "none asked for";
  p.want();
  EXPECT_TRUE(p.wanted());
  EXPECT_TRUE(p.take(0));
  EXPECT_FALSE(p.wanted());
  p.want();
  EXPECT_FALSE(p.take(16));
  EXPECT_TRUE(p.wanted()) << "still asked for";
  EXPECT_TRUE(p.take(17));
  // 500 ms late: one frame, then a fresh schedule from it.
  p.want();
  EXPECT_TRUE(p.take(517));
  p.want();
  EXPECT_FALSE(p.take(517));
  EXPECT_FALSE(p.take(533));
  EXPECT_TRUE(p.take(534));
}

TEST(FramePacer, WaitsTheWholeMillisecondsUntilTheNextFrameIsDue) {
  FramePacer p(60);
  EXPECT_EQ(p.wait(5), 1) << "due at once: ask again in a millisecond";
  p.want();
  ASSERT_TRUE(p.take(100));  // the next due at 116.667
  struct Case {
    int at, wait;
  };
  for (const Case& c : {Case{100, 17}, Case{101, 16}, Case{116, 1},
                        Case{117, 1}, Case{5000, 1}}) {
    EXPECT_EQ(p.wait(c.at), c.wait) << "at " << c.at;
  }
}

TEST(FramePacer, AfterALongRestAFrameIsDueWhereverTheClockHasWrapped) {
  FramePacer p(60);
  p.want();
  ASSERT_TRUE(p.take(1000));
  // Readings that find the due moment far ahead have come round the wrap.
  for (std::uint32_t later : {1u << 31, (1u << 31) + 1000u, 0u - 2u}) {
    FramePacer q = p;
    q.want();
    const int at = static_cast<int>(1000u + later);
    EXPECT_TRUE(q.take(at)) << "at " << at;
    q.want();
    EXPECT_FALSE(q.take(at)) << "one frame, then a fresh schedule";
  }
}

TEST(FramePacer, WithoutARateEveryFrameAskedForIsDue) {
  FramePacer p(0);
  for (int i = 0; i < 3; ++i) {
    p.want();
    EXPECT_TRUE(p.take(7));
  }
  EXPECT_EQ(p.wait(7), 1);
}

}  // namespace
