// SPDX-License-Identifier: MIT
// The session's side of a table: the world's rules, and the world's balls as
// a table and back, their stamps counted from an origin.

#include "session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "table_test.h"
#include "world_test.h"

namespace {

TEST(TableRules, AreTheWorldsBoxRadiusAndDeceleration) {
  for (const TableRules& rules : {table_rules, GameRules()}) {
    EXPECT_EQ(std::memcmp(&rules.box(), &bb, sizeof bb), 0);
    EXPECT_EQ(Bits(rules.radius()), Bits(ball.radius()));
    EXPECT_EQ(Bits(rules.radius()), Bits(ball2.radius()));
    EXPECT_EQ(Bits(rules.deceleration()), Bits(static_cast<float>(-acc_f)));
  }
}

class TableOfBalls : public WorldTest {};

TEST_F(TableOfBalls, CountsStampsFromTheOriginAcrossTheWrap) {
  for (std::uint32_t origin : {0u, 1000u, 0x7ffffff0u, 0xfffffff0u}) {
    const int o = static_cast<int>(origin);
    const Table t = MovingTable();
    set_table(t, o, ball, ball2);
    EXPECT_EQ(ball.step_stamp(), static_cast<int>(origin));
    EXPECT_EQ(ball.velocity_stamp(), static_cast<int>(origin - 120u));
    const Table back = table_of(ball, ball2, o);
    EXPECT_EQ(format_record(Record{back, {}, false, 0, 0}),
              format_record(Record{t, {}, false, 0, 0}));
    EXPECT_EQ(digest(back), digest(t));
  }
}

}  // namespace
