// SPDX-License-Identifier: MIT
// The record as the game makes it and as a replay keeps to it: every
// button by its name, the end line kept ready for a signal as the world is
// ticked, and a replay judged at its recorded end, not before.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game.h"
#include "record.h"
#include "session.h"
#include "world_test.h"

namespace {

std::string written;
void ToText(const RecordLine& line) { written.append(line.text, line.size); }

std::string Text(const RecordLine& line) {
  return std::string(line.text, line.size);
}

bool replay_ended = false, replay_matched = false;
void ReplayEnded(bool matches, std::uint64_t) {
  replay_ended = true;
  replay_matched = matches;
}

class Recording : public WorldTest {
 protected:
  void TearDown() override { finish_recording(); }
};

TEST_F(Recording, EveryButtonGoesInByItsNameAndReplaysAsItCame) {
  written.clear();
  fake_glut::set_time(1000);
  const int origin = fake_glut::time();
  start_recording(origin, ToText);
  const auto& cb = fake_glut::callbacks();
  // A drag with each button but the left, which the game ignores, then the
  // wheel's buttons.
  const int buttons[] = {GLUT_MIDDLE_BUTTON, GLUT_RIGHT_BUTTON, 3, 4};
  for (int b : buttons) {
    fake_glut::advance(10);
    cb.mouse(b, GLUT_DOWN, 100, 100);
    fake_glut::advance(10);
    cb.motion(300, 200);
    fake_glut::advance(10);
    cb.mouse(b, GLUT_UP, 300, 200);
  }
  EXPECT_TRUE(world_settled()) << "no button but the left shoots";
  const Table rest = table_of(ball, ball2, origin);
  fake_glut::advance(10);
  finish_recording();
  const std::string head = written.substr(0, written.find("\n10 "));
  EXPECT_EQ(written.substr(head.size() + 1),
            "10 press middle 100 400\n"
            "20 motion 300 300\n"
            "30 release middle 300 300\n"
            "40 press right 100 400\n"
            "50 motion 300 300\n"
            "60 release right 300 300\n"
            "70 press 3 100 400\n"
            "80 motion 300 300\n"
            "90 release 3 300 300\n"
            "100 press 4 100 400\n"
            "110 motion 300 300\n"
            "120 release 4 300 300\n" +
                Text(end_line(120, digest(rest))));

  // Replayed, each button is the one that came: no drag, no shot.
  Record record;
  RecordError error;
  ASSERT_TRUE(parse_record(written, table_rules, record, error)) << error.what;
  ASSERT_EQ(record.inputs.size(), 12u);
  for (std::size_t i = 0; i < 12; i += 3) {
    EXPECT_EQ(record.inputs[i].button, buttons[i / 3]) << i;
    EXPECT_EQ(record.inputs[i + 2].button, buttons[i / 3]) << i + 2;
  }
  reset_world();
  fake_glut::set_time(50000);
  replay_ended = replay_matched = false;
  start_replay(record, fake_glut::time(), ReplayEnded);
  for (int round = 0; round < 1000 && !replay_ended; ++round) {
    fake_glut::advance(1);
    fake_glut::run_due_timers();
    if (cb.idle != nullptr) cb.idle();
    // No left press: no aim line, no shot.
    const bool drag = mouse_down.x() != 0.0f || mouse_down.y() != 0.0f;
    EXPECT_FALSE(drag || ball.active()) << "a drag or a shot at " << round;
    if (drag || ball.active()) break;
  }
  EXPECT_TRUE(replay_ended && replay_matched);
}

TEST_F(Recording, TheEndLineForASignalFollowsTheTicksNotTheLastInput) {
  written.clear();
  fake_glut::set_time(100);
  const int origin = fake_glut::time();
  start_recording(origin, ToText);
  EXPECT_EQ(Text(recording_end_line()),
            Text(end_line(0, digest(table_of(ball, ball2, origin)))));
  const auto& cb = fake_glut::callbacks();
  fake_glut::set_time(150);
  cb.mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 125, 375);
  fake_glut::set_time(180);
  cb.mouse(GLUT_LEFT_BUTTON, GLUT_UP, 60, 375);  // a shot to the right
  ASSERT_TRUE(ball.active());
  EXPECT_EQ(Text(recording_end_line()),
            Text(end_line(80, digest(table_of(ball, ball2, origin)))));
  // The balls roll on with no input: each idle call's end line is the last
  // millisecond ticked and the world there.
  for (int ms = 181; ms <= 700; ms += 7) {
    fake_glut::set_time(static_cast<std::uint32_t>(ms));
    ASSERT_NE(cb.idle, nullptr);
    cb.idle();
    ASSERT_EQ(ticked_ms, ms);
    ASSERT_EQ(Text(recording_end_line()),
              Text(end_line(static_cast<std::uint32_t>(ms - origin),
                            digest(table_of(ball, ball2, origin)))))
        << "at " << ms;
  }
  EXPECT_TRUE(ball.active() || ball2.active());
}

TEST_F(Recording, AReplayIsJudgedAtItsRecordedEndNotAtItsLastInput) {
  // A shot at 20 ms, then nothing until the end, long after the balls rest.
  const Table opening = table_of(ball, ball2, 0);
  Record record;
  RecordError error;
  ASSERT_TRUE(parse_record(Text(header_line()) +
                               Text(ball_line(opening.cue, true)) +
                               Text(ball_line(opening.object, false)) +
                               "10 press left 125 125\n"
                               "20 release left 100 100\n"
                               "end 30000 0000000000000000\n",
                           table_rules, record, error))
      << error.what;
  fake_glut::set_time(5000);
  const int origin = fake_glut::time();
  replay_ended = false;
  start_replay(record, origin, ReplayEnded);
  const auto& cb = fake_glut::callbacks();
  // Rounds of the main loop 3 ms apart, the replay's timer when it sleeps.
  while (!replay_ended) {
    if (cb.idle == nullptr) {
      ASSERT_GT(fake_glut::timers_waiting(), 0u) << "the replay stopped";
      fake_glut::set_time(
          static_cast<std::uint32_t>(fake_glut::next_timer_due()));
    } else {
      fake_glut::advance(3);
    }
    const int reading = fake_glut::time();
    fake_glut::run_due_timers();
    if (cb.idle != nullptr) cb.idle();
    const int since = reading - origin;
    if (replay_ended) {
      EXPECT_GE(since, 30000) << "ended before its end";
      break;
    }
    // Never ticked past the clock: the end is not run early.
    ASSERT_LE(ticked_ms - origin, since) << "at " << since << " ms";
    ASSERT_LE(since, 40000) << "the replay never ends";
  }
}

}  // namespace
