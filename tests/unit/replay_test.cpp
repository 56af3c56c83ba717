// SPDX-License-Identifier: MIT
// A game recorded as it is played through GLUT's callbacks, then replayed
// through the stand-in at other paces and from other clock readings: the
// replay ends where the live game ended, to the bit, and says so.

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "record.h"
#include "session.h"
#include "shot_link.h"
#include "table_test.h"
#include "world_test.h"

namespace {

std::string written;
void ToText(const RecordLine& line) { written.append(line.text, line.size); }

bool ended = false;
bool ended_matching = false;
std::uint64_t ended_digest = 0;
void Ended(bool matches, std::uint64_t d) {
  ended = true;
  ended_matching = matches;
  ended_digest = d;
}

// How the clock moves between two rounds of GLUT's main loop: by 1 ms, or
// by a jump of 0 to max_jump ms; and how far it moves on by itself at each
// read.
struct Pace {
  const char* name;
  int max_jump;
  int step_per_read;
};
const Pace kPaces[] = {{"a callback every millisecond", 1, 0},
                       {"jumps of up to two seconds", 2000, 0},
                       {"a clock that moves on every read", 1, 1}};

// Clock readings to start from: the game then crosses the int clock's wrap
// (2^31) or the unsigned one's (2^32) a second and a half in.
const std::uint32_t kStarts[] = {0u, 0x80000000u - 1500u, 0u - 1500u};

class Stepper {
 public:
  Stepper(const Pace& pace, std::uint32_t seed) : pace_(pace), random_(seed) {}
  // One round of the main loop: the clock moves on, the timers due run,
  // then the idle callback if one is registered.
  void Step() {
    fake_glut::set_step_per_read(0);
    const int jump = pace_.max_jump == 1 ? 1
                                         : std::uniform_int_distribution<int>(
                                               0, pace_.max_jump)(random_);
    fake_glut::advance(jump);
    fake_glut::set_step_per_read(pace_.step_per_read);
    fake_glut::run_due_timers();
    if (fake_glut::callbacks().idle != nullptr) fake_glut::callbacks().idle();
  }
  // Rounds until the clock has passed ms from now.
  void Pass(int ms) {
    const std::uint32_t until = static_cast<std::uint32_t>(fake_glut::time()) +
                                static_cast<std::uint32_t>(ms);
    while (static_cast<std::int32_t>(
               until - static_cast<std::uint32_t>(fake_glut::time())) > 0)
      Step();
  }

 private:
  Pace pace_;
  std::mt19937 random_;
};

// The live game: two drags, the second while the balls still move, a key
// that does nothing and a click, each through GLUT's callbacks at the pace,
// from the clock reading start; recorded to the end (as at exit) once the
// balls rest.
struct Live {
  std::string text;
  Table end;
};

Live PlayLive(std::uint32_t seed, const Pace& pace, std::uint32_t start) {
  reset_world();
  fake_glut::set_time(start);
  written.clear();
  const int origin = fake_glut::time();
  start_recording(origin, ToText);
  std::mt19937 random(seed);
  const auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  };
  Stepper steps(pace, seed);
  const auto& cb = fake_glut::callbacks();
  for (int shot = 0; shot < 2; ++shot) {
    steps.Pass(pick(0, 400));
    const int x0 = pick(0, 499), y0 = pick(0, 499);
    const int x1 = x0 + pick(-150, 150), y1 = y0 + pick(-150, 150);
    cb.mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x0, y0);
    for (int k = 1; k <= 3; ++k) {
      steps.Pass(pick(5, 60));
      cb.motion(x0 + (x1 - x0) * k / 3, y0 + (y1 - y0) * k / 3);
    }
    cb.mouse(GLUT_LEFT_BUTTON, GLUT_UP, x1, y1);
  }
  steps.Pass(pick(100, 900));
  cb.keyboard('x', 0, 0);
  const int x = pick(0, 499), y = pick(0, 499);
  cb.mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y);
  steps.Pass(pick(0, 50));
  cb.mouse(GLUT_LEFT_BUTTON, GLUT_UP, x, y);
  for (long i = 0; cb.idle != nullptr; ++i) {
    if (i > 10000000) {
      ADD_FAILURE() << "the live game never rests";
      break;
    }
    steps.Step();
  }
  steps.Pass(pick(0, 3000));
  fake_glut::set_step_per_read(0);
  const Table end = table_of(ball, ball2, origin);
  finish_recording();
  return Live{written, end};
}

// The table as text, field by field.
std::string Fields(const Table& t) {
  const RecordLine cue = ball_line(t.cue, true);
  const RecordLine object = ball_line(t.object, false);
  return std::string(cue.text, cue.size) +
         std::string(object.text, object.size);
}

// The world's table as text, its stamps counted from origin.
std::string Fields(int origin) { return Fields(table_of(ball, ball2, origin)); }

// Replays the record from start at the pace until it ends; false when it
// never does.
bool Replay(const Record& record, const Pace& pace, std::uint32_t start,
            std::uint32_t seed, int& origin) {
  reset_world();
  fake_glut::set_time(start);
  ended = false;
  origin = fake_glut::time();
  start_replay(record, origin, Ended);
  Stepper steps(pace, seed);
  for (long i = 0; !ended; ++i) {
    if (fake_glut::callbacks().idle == nullptr &&
        fake_glut::timers_waiting() == 0) {
      ADD_FAILURE() << "the replay stopped: no idle callback and no timer";
      return false;
    }
    if (i > 20000000) {
      ADD_FAILURE() << "the replay never ends";
      return false;
    }
    steps.Step();
  }
  fake_glut::set_step_per_read(0);
  return true;
}

class ReplayTest : public WorldTest {};

TEST_F(ReplayTest, EndsWhereTheLiveGameEndedAtEveryPaceFromEveryStart) {
  for (std::uint32_t seed = 1; seed <= 4; ++seed)
    for (const Pace& live_pace : kPaces) {
      const std::uint32_t live_start = kStarts[seed % 3];
      const Live live = PlayLive(seed, live_pace, live_start);
      Record record;
      RecordError error;
      ASSERT_TRUE(parse_record(live.text, table_rules, record, error))
          << error.line << ": " << error.what << "\n"
          << live.text;
      ASSERT_GE(record.inputs.size(), 12u) << live.text;
      EXPECT_EQ(record.end_digest, digest(live.end));
      for (const Pace& pace : kPaces)
        for (std::uint32_t start : kStarts) {
          SCOPED_TRACE(testing::Message()
                       << "seed " << seed << ", played at " << live_pace.name
                       << " from " << live_start << ", replayed at "
                       << pace.name << " from " << start);
          int origin = 0;
          if (!Replay(record, pace, start, seed * 7 + 1, origin)) return;
          EXPECT_TRUE(ended_matching)
              << std::hex << ended_digest << " " << record.end_digest;
          EXPECT_EQ(Fields(origin), Fields(live.end)) << live.text;
        }
    }
}

TEST_F(ReplayTest, AnInputAMillisecondLateOrAnotherDigestDoesNotMatch) {
  const Live live = PlayLive(9, kPaces[0], 0);
  Record record;
  RecordError error;
  ASSERT_TRUE(parse_record(live.text, table_rules, record, error))
      << error.what;
  int origin = 0;
  ASSERT_TRUE(Replay(record, kPaces[0], 5, 1, origin));
  ASSERT_TRUE(ended_matching);

  Record late = record;
  // The second drag's inputs and every one after it, a millisecond late.
  for (std::size_t i = 5; i < late.inputs.size(); ++i) late.inputs[i].ms += 1;
  ASSERT_TRUE(Replay(late, kPaces[0], 5, 1, origin));
  EXPECT_FALSE(ended_matching);
  EXPECT_NE(ended_digest, record.end_digest);

  Record other = record;
  other.end_digest ^= 1;
  ASSERT_TRUE(Replay(other, kPaces[1], 5, 1, origin));
  EXPECT_FALSE(ended_matching);
  EXPECT_EQ(ended_digest, record.end_digest);
}

TEST_F(ReplayTest, SleepsBetweenInputsAndWakesForEach) {
  Record record;
  record.table = table_of(ball, ball2, 0);
  record.inputs = {Input(1000, InputKind::press, 100, 100),
                   Input(3000, InputKind::release, 100, 100)};
  record.has_end = true;
  record.end_ms = 3000;
  record.end_digest = 0;
  start_replay(record, fake_glut::time(), Ended);
  ended = false;
  ASSERT_NE(fake_glut::callbacks().idle, nullptr);
  fake_glut::callbacks().idle();
  EXPECT_EQ(fake_glut::callbacks().idle, nullptr) << "asleep at rest";
  ASSERT_EQ(fake_glut::timers_waiting(), 1u);
  EXPECT_EQ(fake_glut::next_timer_due(), 1000);
  fake_glut::set_time(999);
  fake_glut::run_due_timers();
  EXPECT_EQ(fake_glut::timers_waiting(), 1u) << "not before its time";
  fake_glut::set_time(1500);  // a timer that comes late
  fake_glut::run_due_timers();
  ASSERT_NE(fake_glut::callbacks().idle, nullptr);
  fake_glut::callbacks().idle();
  EXPECT_TRUE(IsPoint(mouse_down, 100, 100)) << "the press, come due";
  EXPECT_EQ(fake_glut::callbacks().idle, nullptr);
  EXPECT_EQ(fake_glut::next_timer_due(), 3000);
  fake_glut::set_time(3000);
  fake_glut::run_due_timers();
  fake_glut::callbacks().idle();
  EXPECT_FALSE(ended) << "not before the end's frame is drawn";
  ASSERT_NE(fake_glut::callbacks().idle, nullptr);
  fake_glut::callbacks().idle();
  EXPECT_TRUE(ended);
  EXPECT_EQ(fake_glut::callbacks().idle, nullptr);
  EXPECT_TRUE(IsPoint(mouse_down, 0, 0)) << "the release came";
}

Shot watched;
int shots_watched = 0;
void WatchShot(const Shot& shot) {
  watched = shot;
  ++shots_watched;
}

TEST_F(ReplayTest, AShotLinkPlaysItsShotIntoMovingBalls) {
  // A shot taken live into moving balls, as watch_shots sees it at the
  // release, and the same shot from its link.
  place(ball2, point2(0, 0), point2(0, 0), vec2(0.3f, 0.2f),
        vec2(0.3f, 0.2f).normalized() * static_cast<float>(acc_f));
  glutIdleFunc(idle);
  shots_watched = 0;
  watch_shots(WatchShot);
  fake_glut::set_time(700);
  idle();
  fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 300);
  fake_glut::callbacks().motion(200, 250);
  ASSERT_TRUE(ball2.active()) << "the object ball moves at the release";
  Table before = table_of(ball, ball2, 700);
  fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_UP, 200, 250);
  watch_shots(nullptr);
  ASSERT_EQ(shots_watched, 1);
  // The table before the shot, as a link keeps it: no stamps.
  for (TableBall* b : {&before.cue, &before.object}) b->t0 = b->t = 0;
  EXPECT_EQ(Fields(watched.table), Fields(before));
  EXPECT_TRUE(IsPoint(watched.press, 300, 200));
  EXPECT_TRUE(IsPoint(watched.release, 200, 250));
  for (int i = 0; fake_glut::callbacks().idle != nullptr && i < 100000; ++i) {
    fake_glut::advance(1);
    idle();
  }
  // The stamp of the object ball's last velocity change, which no motion
  // reads, is the release's millisecond in the link's replay.
  Table live = table_of(ball, ball2, 700);
  live.object.t0 = 0;
  Shot linked;
  std::string error;
  ASSERT_TRUE(decode_shot(encode_shot(watched), table_rules, linked, error))
      << error;
  int origin = 0;
  ASSERT_TRUE(
      Replay(record_of_shot(linked), kPaces[1], 0xfffffff0u, 3, origin));
  EXPECT_TRUE(ended_matching);
  EXPECT_EQ(Fields(origin), Fields(live));
}

// A signal that comes while an input's line goes out waits until the end
// line that follows the input is in place; one at any other moment finds
// the end line whole.
int deferred_signal = 0;
std::string end_at_signal;
std::string line_during;
void SinkThatSignals(const RecordLine& line) {
  ToText(line);
  const std::string text(line.text, line.size);
  if (text.find(" release ") == std::string::npos) return;
  line_during = text;
  EXPECT_TRUE(recording_defer_signal(15)) << "during the input's line";
}
void Deferred(int sig) {
  deferred_signal = sig;
  const RecordLine& end = recording_end_line();
  end_at_signal.assign(end.text, end.size);
}

TEST_F(ReplayTest, ASignalDuringAnInputsLineWaitsForItsEndLine) {
  written.clear();
  deferred_signal = 0;
  set_deferred_signal_handler(Deferred);
  fake_glut::set_time(100);
  start_recording(fake_glut::time(), SinkThatSignals);
  EXPECT_FALSE(recording_defer_signal(15)) << "at rest, between inputs";
  const RecordLine& before = recording_end_line();
  EXPECT_EQ(std::string(before.text, before.size),
            std::string(end_line(0, digest(table_of(ball, ball2, 100))).text));
  fake_glut::set_time(150);
  fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 250);
  fake_glut::set_time(180);
  fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_UP, 200, 250);
  EXPECT_EQ(line_during, "80 release left 200 250\n");
  EXPECT_EQ(deferred_signal, 15);
  const RecordLine want = end_line(80, digest(table_of(ball, ball2, 100)));
  EXPECT_EQ(end_at_signal, std::string(want.text, want.size))
      << "the end line as of the release, its effects included";
  EXPECT_FALSE(recording_defer_signal(15));
  finish_recording();
  set_deferred_signal_handler(nullptr);
  EXPECT_FALSE(recording());
  EXPECT_EQ(written.substr(written.rfind("80 release")),
            "80 release left 200 250\n" + end_at_signal);
}

}  // namespace
