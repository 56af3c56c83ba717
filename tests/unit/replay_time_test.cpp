// SPDX-License-Identifier: MIT
// A replay's own time: its speeds, pauses and seeks, checked against the
// plain replay at 1x through the stand-in's clock, bit for bit at every
// millisecond; stopping it to play on; and checking a record at full speed
// with no display.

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

int ends_reported = 0;
bool ended_matching = false;
std::uint64_t ended_digest = 0;
void Ended(bool matches, std::uint64_t d) {
  ++ends_reported;
  ended_matching = matches;
  ended_digest = d;
}

// A game from the opening table: a drag into the object ball, a second shot
// into the moving balls, a key that does nothing and a click that stops the
// cue ball while the object ball rolls on; its end six seconds in, the
// digest there the world's (no end line: check_record finds it).
Record Game() {
  Record r;
  r.table = table_of(ball, ball2, 0);
  r.inputs = {Input(100, InputKind::press, 250, 250),
              Input(130, InputKind::motion, 230, 230),
              Input(160, InputKind::motion, 200, 200),
              Input(190, InputKind::release, 200, 200),
              Input(700, InputKind::press, 300, 300),
              Input(720, InputKind::motion, 380, 330),
              Input(740, InputKind::release, 380, 330),
              Input(1200, InputKind::key),
              Input(1500, InputKind::press, 100, 100),
              Input(1530, InputKind::release, 100, 100)};
  std::uint64_t d = 0;
  r.has_end = true;
  r.end_ms = 6000;
  check_record(r, d);
  r.end_digest = d;
  return r;
}

// The stand-in's clock from where a replay starts: a second and a half
// before the unsigned clock wraps, so every replay crosses it.
constexpr std::uint32_t kStart = 0u - 1500u;

// One round of GLUT's main loop, the clock 1 ms on: the timers due, then the
// idle callback if one is registered.
void Step() {
  fake_glut::advance(1);
  fake_glut::run_due_timers();
  if (fake_glut::callbacks().idle != nullptr) fake_glut::callbacks().idle();
}

std::uint64_t Now(int origin) { return digest(table_of(ball, ball2, origin)); }

std::string Fields(int origin) {
  const Table t = table_of(ball, ball2, origin);
  const RecordLine cue = ball_line(t.cue, true);
  const RecordLine object = ball_line(t.object, false);
  return std::string(cue.text, cue.size) +
         std::string(object.text, object.size);
}

// The plain replay at 1x: the world's digest at each of its milliseconds,
// from 0 to its end.
struct Plain {
  std::vector<std::uint64_t> at;
  std::vector<std::string> fields;
};

const Plain& PlainReplay(const Record& record) {
  static Plain plain;
  if (!plain.at.empty()) return plain;
  reset_world();
  fake_glut::set_time(kStart);
  const int origin = fake_glut::time();
  ends_reported = 0;
  start_replay(record, origin, Ended);
  for (int i = 0; ends_reported == 0 && i < 100000; ++i) {
    const auto ms = static_cast<std::uint32_t>(fake_glut::time()) -
                    static_cast<std::uint32_t>(origin);
    if (ms <= record.end_ms && ms == plain.at.size()) {
      plain.at.push_back(Now(origin));
      plain.fields.push_back(Fields(origin));
    }
    Step();
  }
  return plain;
}

// What a run does to the replay as it goes: pauses, by the clock's
// milliseconds since the start (each toggles), and one seek, when the
// replay's time first reaches `when`, to `to`.
struct Pauses {
  const char* name;
  std::vector<int> toggles;
};
struct Seek {
  const char* name;
  std::uint32_t when;
  std::uint32_t to;
};

std::vector<int> Flicker() {
  std::vector<int> t;
  for (int ms = 100; ms < 1400; ms += 37) t.push_back(ms);
  return t;
}

const Pauses kPauses[] = {{"no pause", {}},
                          {"a long pause mid-roll", {250, 900}},
                          {"paused every 37 ms", Flicker()},
                          {"paused from the start a while", {0, 333}}};
const Seek kSeeks[] = {{"no seek", 0, 0},
                       {"forward past the click", 300, 2500},
                       {"back into the first roll", 2000, 450},
                       {"to the end", 800, 0xffffffffu},
                       {"to 0", 1600, 0}};
const int kSpeeds[] = {1, 2, 4, 8, 16};

class ReplayTimeTest : public WorldTest {};

TEST_F(ReplayTimeTest,
       EverySpeedPauseAndSeekShowsThePlainReplayEachMillisecond) {
  const Record record = Game();
  const Plain& plain = PlainReplay(record);
  ASSERT_EQ(plain.at.size(), record.end_ms + 1u);
  ASSERT_NE(plain.at[400], plain.at[300]) << "the balls move";
  for (int speed : kSpeeds)
    for (const Pauses& pauses : kPauses)
      for (const Seek& seek : kSeeks) {
        SCOPED_TRACE(testing::Message() << "at " << speed << "/4x, "
                                        << pauses.name << ", " << seek.name);
        reset_world();
        fake_glut::set_time(kStart);
        const int origin = fake_glut::time();
        ends_reported = 0;
        start_replay(record, origin, Ended);
        ASSERT_TRUE(set_replay_speed(speed));
        EXPECT_EQ(replay_length_ms(), record.end_ms);
        bool sought = seek.when == 0;
        std::size_t toggle = 0;
        int paused_for = 0;
        std::uint64_t held = 0;
        int wall = 0;
        for (; ends_reported == 0 && wall < 40000; ++wall) {
          // A round of the main loop: the clock on, then the control's
          // input (a pause, a seek) between idle calls, then the timers and
          // the idle callback.
          fake_glut::advance(1);
          if (toggle < pauses.toggles.size() &&
              pauses.toggles[toggle] == wall) {
            pause_replay(!replay_paused());
            ++toggle;
            paused_for = 0;
            held = Now(origin);
          }
          if (!sought && replay_time_ms() >= seek.when) {
            sought = true;
            seek_replay(seek.to);
            const std::uint32_t to = std::min(seek.to, record.end_ms);
            ASSERT_EQ(replay_time_ms(), to);
            ASSERT_EQ(Now(origin), plain.at[to])
                << "sought to " << to << ":\n"
                << Fields(origin) << "the plain replay there:\n"
                << plain.fields[to];
            held = Now(origin);
          }
          fake_glut::run_due_timers();
          if (fake_glut::callbacks().idle != nullptr)
            fake_glut::callbacks().idle();
          const std::uint32_t t = replay_time_ms();
          ASSERT_LE(t, record.end_ms);
          ASSERT_EQ(Now(origin), plain.at[t])
              << "at " << t << " ms of the replay:\n"
              << Fields(origin) << "the plain replay there:\n"
              << plain.fields[t];
          if (replay_paused() && ++paused_for > 20) {
            ASSERT_EQ(Now(origin), held) << "the table stands still";
            ASSERT_EQ(fake_glut::callbacks().idle, nullptr) << "nothing runs";
          }
        }
        ASSERT_EQ(ends_reported, 1);
        EXPECT_TRUE(ended_matching);
        EXPECT_EQ(ended_digest, record.end_digest);
        EXPECT_EQ(Fields(origin), plain.fields[record.end_ms]);
        EXPECT_EQ(replay_time_ms(), record.end_ms);
        if (pauses.toggles.empty() && seek.when == 0) {
          // Its 6000 ms take 6000 * 4 / speed of the clock's, and the end's
          // frame one round more.
          const int want = static_cast<int>(record.end_ms) * 4 / speed;
          EXPECT_NEAR(wall, want, 2);
        }
        // At its end the replay stands there: nothing runs, and a timer
        // left from before the end wakes nothing.
        for (int i = 0; i < 50; ++i) Step();
        fake_glut::fire_timers();
        EXPECT_EQ(fake_glut::callbacks().idle, nullptr);
        EXPECT_EQ(fake_glut::timers_waiting(), 0u);
        EXPECT_EQ(ends_reported, 1);
        EXPECT_EQ(Now(origin), plain.at[record.end_ms]);
      }
}

TEST_F(ReplayTimeTest, AReplayThatWaitsDaysAtRestForItsEndReachesIt) {
  // Its end three billion milliseconds (35 days) in: more than the 2^31 ms
  // a signed span of the clock can tell, all of it at rest.
  Record record = Game();
  record.end_ms = 3000000000u;
  std::uint64_t d = 0;
  check_record(record, d);
  record.end_digest = d;
  reset_world();
  fake_glut::set_time(kStart);
  const int origin = fake_glut::time();
  ends_reported = 0;
  start_replay(record, origin, Ended);
  for (int round = 0; ends_reported == 0 && round < 100000; ++round) {
    if (fake_glut::callbacks().idle != nullptr) {
      Step();
    } else {
      ASSERT_GT(fake_glut::timers_waiting(), 0u) << "at round " << round;
      fake_glut::set_time(
          static_cast<std::uint32_t>(fake_glut::next_timer_due()));
      fake_glut::run_due_timers();
    }
  }
  ASSERT_EQ(ends_reported, 1)
      << "the replay stood at " << replay_time_ms() << " ms";
  EXPECT_EQ(replay_time_ms(), record.end_ms);
  EXPECT_TRUE(ended_matching);
  EXPECT_EQ(ended_digest, record.end_digest);
}

TEST_F(ReplayTimeTest, TheReplaysTimeMovesAtItsSpeedFromWhereItStands) {
  const Record record = Game();
  fake_glut::set_time(1000);
  start_replay(record, 1000, Ended);
  EXPECT_EQ(replay_speed(), 4);
  const struct {
    int speed;
    int wall_ms;
    std::uint32_t time_after;
  } kSteps[] = {{4, 100, 100}, {1, 10, 102}, {1, 2, 103},
                {16, 25, 203}, {2, 5, 205},  {8, 50, 305}};
  for (const auto& step : kSteps) {
    ASSERT_TRUE(set_replay_speed(step.speed));
    for (int i = 0; i < step.wall_ms; ++i) Step();
    EXPECT_EQ(replay_time_ms(), step.time_after) << "at " << step.speed;
  }
  for (int wrong : {0, 3, 5, 32, -4}) {
    EXPECT_FALSE(set_replay_speed(wrong)) << wrong;
    EXPECT_EQ(replay_speed(), 8) << wrong;
  }
  pause_replay(true);
  for (int i = 0; i < 100; ++i) Step();
  EXPECT_EQ(replay_time_ms(), 305u);
  seek_replay(90000);
  EXPECT_EQ(replay_time_ms(), record.end_ms) << "past the end: the end";
  EXPECT_TRUE(replay_paused());
  seek_replay(10);
  pause_replay(false);
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(replay_time_ms(), 30u);
}

// A record of the page's kind, made while a replay runs: it goes back with
// a seek, and a stop carries it on, so that it holds the game as played.
std::string written;
void ToText(const RecordLine& line) {
  if (std::string(line.text, line.size) == header_line().text) written.clear();
  written.append(line.text, line.size);
}

TEST_F(ReplayTimeTest, StopPlaysOnFromTheTableAsItStands) {
  const Record record = Game();
  const Plain& plain = PlainReplay(record);
  const struct {
    const char* name;
    int speed;
    std::uint32_t seek_back_to;  // 0: none
  } kCases[] = {
      {"at 1x", 4, 0}, {"at 1/4x", 1, 0}, {"after a seek back", 16, 300}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    reset_world();
    fake_glut::set_time(kStart);
    const int origin = fake_glut::time();
    start_replay(record, origin, Ended);
    start_recording(origin, ToText);
    set_replay_speed(c.speed);
    while (replay_time_ms() < 1000) Step();
    if (c.seek_back_to != 0) {
      seek_replay(c.seek_back_to);
      while (replay_time_ms() < 1000) Step();
    }
    for (int i = 0; i < 500; ++i) Step();  // the wall clock runs ahead
    const std::uint32_t stood = replay_time_ms();
    ASSERT_EQ(Now(origin), plain.at[stood]);
    const Table before =
        table_of(ball, ball2, origin + static_cast<int>(stood));
    stop_replay();
    EXPECT_FALSE(replaying());
    EXPECT_TRUE(IsPoint(mouse_down, 0, 0));
    EXPECT_EQ(ticked_ms, fake_glut::time());
    EXPECT_EQ(fake_glut::callbacks().idle, idle) << "the game's own";
    const Table after = table_of(ball, ball2, fake_glut::time());
    EXPECT_EQ(digest(after), digest(before)) << "the same table, now";
    // The player shoots; the balls roll on from where they were.
    fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_DOWN, 250, 400);
    Step();
    fake_glut::callbacks().mouse(GLUT_LEFT_BUTTON, GLUT_UP, 250, 420);
    for (int i = 0; fake_glut::callbacks().idle != nullptr && i < 100000; ++i)
      Step();
    finish_recording();
    // The page's record replays to the same end: the replay's inputs up to
    // the stop, then the player's.
    Record played;
    RecordError error;
    ASSERT_TRUE(parse_record(written, table_rules, played, error))
        << error.line << ": " << error.what << "\n"
        << written;
    std::uint64_t got = 0;
    EXPECT_TRUE(check_record(played, got)) << written;
    std::size_t taken = 2;
    for (const RecordInput& in : record.inputs) taken += in.ms <= stood;
    EXPECT_EQ(played.inputs.size(), taken) << written;
  }
}

TEST_F(ReplayTimeTest, TheEndIsReportedOnceEachTimeTheReplayComesToIt) {
  const Record record = Game();
  const Plain& plain = PlainReplay(record);
  reset_world();
  fake_glut::set_time(kStart);
  const int origin = fake_glut::time();
  ends_reported = 0;
  start_replay(record, origin, Ended);
  set_replay_speed(16);
  while (replay_time_ms() < record.end_ms) Step();
  // The end's frame is asked for; before the idle call that reports it, a
  // seek takes the replay back: no end is reported there.
  EXPECT_EQ(ends_reported, 0);
  seek_replay(1000);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(ends_reported, 0) << "the end reported after a seek back";
  EXPECT_EQ(Now(origin), plain.at[replay_time_ms()]);
  seek_replay(record.end_ms);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(ends_reported, 1);
  seek_replay(record.end_ms);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(ends_reported, 1) << "a seek to the end it stands at";
  seek_replay(0);
  while (ends_reported < 2 && replay_time_ms() < record.end_ms) Step();
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(ends_reported, 2) << "once more, having come back to it";
  EXPECT_TRUE(ended_matching);
  EXPECT_EQ(Now(origin), plain.at[record.end_ms]);
}

TEST_F(ReplayTimeTest, ACheckPlaysTheRecordWithNoGlutCallAndJudgesIt) {
  const Record record = Game();
  fake_glut::reset();
  std::uint64_t got = 0;
  EXPECT_TRUE(check_record(record, got));
  EXPECT_EQ(got, record.end_digest);
  EXPECT_TRUE(fake_glut::calls().empty()) << fake_glut::calls().front().name;
  EXPECT_EQ(fake_glut::clock_reads(), 0);
  EXPECT_EQ(fake_glut::timers_waiting(), 0u);

  Record late = record;
  late.inputs[4].ms += 1;  // the second shot's press a millisecond late
  EXPECT_TRUE(check_record(late, got)) << "the press alone moves nothing";
  for (std::size_t i = 4; i < late.inputs.size(); ++i) late.inputs[i].ms += 1;
  EXPECT_FALSE(check_record(late, got));
  EXPECT_NE(got, record.end_digest);
  Record other = record;
  other.end_digest ^= 1u << 20;
  EXPECT_FALSE(check_record(other, got));
  EXPECT_EQ(got, record.end_digest);
}

}  // namespace
