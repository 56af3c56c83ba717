// SPDX-License-Identifier: MIT
// The desktop window's title during a replay: what it says, and that it
// follows the replay tenth by tenth at its speed, drawing no frame at rest.

#include "replay_title.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "session.h"
#include "table_test.h"
#include "world_test.h"

namespace {

// Checks the title's text for given names and times, then the titles a running replay sets. The
// second test moves a fake GLUT clock 1 ms a turn, runs due timers and the idle callback by hand,
// and collects the glutSetWindowTitle calls. It takes its expected text from replay_title, so the
// literal strings here anchor both. Times are cut, not rounded: 3250 ms reads 3.2.
TEST(ReplayTitle, SaysWhichFileAndHowFarInTenthsOfASecond) {
  const struct {
    const char* name;
    std::uint32_t at, length;
    const char* title;
  } kCases[] = {
      {"game.rec", 3250, 8399, "Tumbrix: replay of game.rec, 3.2 of 8.3 s"},
      {"/home/me/records/game.rec", 0, 0,
       "Tumbrix: replay of game.rec, 0.0 of 0.0 s"},
      {"dir/", 99, 100, "Tumbrix: replay of , 0.0 of 0.1 s"},
      {"a\nb\x7f.rec", 600000, 600000,
       "Tumbrix: replay of a\\x0ab\\x7f.rec, 600.0 of 600.0 s"},
      {"t\xc3\xa4gli.rec", 4294967295u, 4294967295u,
       "Tumbrix: replay of t\xc3\xa4gli.rec, 4294967.2 of 4294967.2 s"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(replay_title(c.name, c.at, c.length), c.title) << c.name;
  // The 77 characters kept and the three dots make 80.
  EXPECT_EQ(replay_title(std::string(100, 'x').c_str(), 0, 100),
            "Tumbrix: replay of " + std::string(77, 'x') + "..., 0.0 of 0.1 s")
      << "a long name cut short";
}

void Ignore(bool, std::uint64_t) {}

class ReplayTitleTest : public WorldTest {};

TEST_F(ReplayTitleTest, FollowsTheReplayTenthByTenthAtItsSpeed) {
  // A shot at 100 ms that rolls, then the table at rest until the end.
  Record record;
  record.table = table_of(ball, ball2, 0);
  record.inputs = {Input(100, InputKind::press, 250, 250),
                   Input(120, InputKind::release, 240, 245)};
  record.has_end = true;
  record.end_ms = 1500;
  // Speeds count in quarters: 4 is normal, 8 double, 1 a quarter.
  for (int speed : {4, 8, 1}) {
    SCOPED_TRACE(testing::Message() << speed << "/4x");
    reset_world();
    start_replay(record, fake_glut::time(), Ignore);
    set_replay_speed(speed);
    show_replay_in_title("/tmp/x/short.rec");
    std::vector<std::string> titles;
    // Stays -1 until a rest is seen, which the check after the loop relies on.
    long rest_frames = -1;
    // At quarter speed 1500 ms take about 6000 turns, so the limit of 10000 only ends a replay
    // that hangs.
    for (int i = 0; i < 10000 && replaying() && replay_time_ms() < 1500; ++i) {
      fake_glut::advance(1);
      fake_glut::run_due_timers();
      if (fake_glut::callbacks().idle != nullptr) fake_glut::callbacks().idle();
      for (const fake_glut::Call& c :
           fake_glut::named(fake_glut::calls(), "glutSetWindowTitle")) {
        titles.push_back(c.text);
        // A title comes when its tenth does, not before.
        const std::uint32_t t = replay_time_ms();
        EXPECT_EQ(c.text, replay_title("short.rec", t, 1500)) << t;
      }
      // The balls also rest before the shot at 100 ms; the 500 ms bound keeps that rest out.
      if (world_settled() && replay_time_ms() > 500 &&
          replay_time_ms() < 1500) {
        if (rest_frames < 0) rest_frames = fake_glut::redisplays();
        EXPECT_EQ(fake_glut::redisplays(), rest_frames) << "no frame at rest";
      }
      // Otherwise the next turn would collect the same titles again.
      fake_glut::clear_calls();
    }
    // One title per tenth from 0.0 to 1.5, both ends counted: 1500 / 100 + 1.
    ASSERT_EQ(titles.size(), 16u);
    for (std::size_t k = 0; k < titles.size(); ++k)
      EXPECT_EQ(
          titles[k],
          replay_title("short.rec", static_cast<std::uint32_t>(k) * 100, 1500));
    EXPECT_GE(rest_frames, 0) << "the balls came to rest before the end";
    EXPECT_EQ(fake_glut::timers_waiting(), 0u) << "none after the end's title";
  }
}

}  // namespace
