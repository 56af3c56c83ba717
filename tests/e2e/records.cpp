// SPDX-License-Identifier: MIT
// Records and replays: a game recorded as it is played replays to the same
// last frame, loaded or with a drag meanwhile, its replay's title says how
// far it has come, a record a millisecond late does not match, and a record
// is complete however the game ends, never destroying the player's file.

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "check.h"
#include "scenarios.h"
#include "x_display.h"

namespace e2e {
namespace {

std::string ReadText(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    text.append(buffer, n);
  std::fclose(f);
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    const size_t eol = text.find('\n', p);
    if (eol == std::string::npos) break;
    lines.push_back(text.substr(p, eol - p));
    p = eol + 1;
  }
  return lines;
}

// The record's text with every input line from the n-th on (and the end) a
// millisecond later.
std::string LaterFrom(const std::string& text, size_t n) {
  std::string out;
  size_t input = 0;
  for (const std::string& line : Lines(text)) {
    const bool timed = !line.empty() && line[0] >= '0' && line[0] <= '9';
    const bool end = line.compare(0, 4, "end ") == 0;
    if ((timed && input++ >= n) || end) {
      const size_t at = end ? 4 : 0;
      const size_t space = line.find(' ', at);
      const unsigned long ms = std::stoul(line.substr(at, space - at));
      out += line.substr(0, at) + std::to_string(ms + 1) + line.substr(space);
    } else {
      out += line;
    }
    out += '\n';
  }
  return out;
}

// The folder path is in.
std::string Dir(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

bool WriteText(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

// The discs of the last frame a game swapped on the synced display, as text.
std::string LastDiscs(const std::string& frame_path) {
  const std::string text = ReadText(frame_path);
  const size_t at = text.find('\n');
  return at == std::string::npos ? "" : text.substr(at + 1);
}

// What a player's file holds before a game is recorded into it.
const char kPlayersOwn[] =
    "the player's own, kept until a record replaces it\n";

// The names in the folder dir, "." and ".." left out, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Ends a record into rec, a file the player had, with the way out given and
// checks that rec held what it did until then and is complete after: its
// last line the end line, and nothing left beside it.
bool CompleteAfter(const char* how, const std::function<void(Game&)>& end,
                   const std::string& rec) {
  WriteText(rec, kPlayersOwn);
  const std::vector<std::string> before = Names(Dir(rec));
  Game g;
  if (!Start(g, how, {}, {"--record", rec})) return false;
  PressAndDrag(kCentre, kCentre, kCentre - 60, kCentre + 40);
  Button(false);
  Sleep(300);  // the balls still move
  const bool kept = ReadText(rec) == kPlayersOwn;
  end(g);
  const bool gone = WaitExit(g, 20) != -2 && !Alive(g);
  Kill(g);
  const std::string text = ReadText(rec);
  const std::vector<std::string> lines = Lines(text);
  const bool complete = gone && lines.size() >= 6 &&
                        lines.back().compare(0, 4, "end ") == 0 &&
                        text.back() == '\n' && Names(Dir(rec)) == before;
  Check(kept && complete,
        std::string("a record ended by ") + how +
            " leaves the player's file as it was while it plays, then puts "
            "the complete record in its place, nothing beside it");
  return kept && complete;
}

// A game killed outright leaves the player's file as it was, and its
// unfinished record beside it (rec.XXXXXX), the table and the inputs so far.
void KilledOutright(const std::string& rec) {
  WriteText(rec, kPlayersOwn);
  const std::string dir = Dir(rec), name = rec.substr(dir.size() + 1);
  Game g;
  if (!Start(g, "SIGKILL", {}, {"--record", rec})) return;
  PressAndDrag(kCentre, kCentre, kCentre - 60, kCentre + 40);
  Button(false);
  Sleep(300);
  Kill(g);
  std::string partial;
  for (const std::string& n : Names(dir))
    if (n.size() == name.size() + 7 &&
        n.compare(0, name.size() + 1, name + ".") == 0)
      partial = dir + "/" + n;
  const std::vector<std::string> lines = Lines(ReadText(partial));
  Check(ReadText(rec) == kPlayersOwn && !partial.empty() && lines.size() >= 5 &&
            lines[0] == "tumbrix-record 1" &&
            lines[3].find(" press left ") != std::string::npos,
        Fmt("a game killed outright leaves the player's file as it was and "
            "the unfinished record beside it (%g lines)",
            lines.size()));
  if (!partial.empty()) std::remove(partial.c_str());
}

// A record whose writes fail once the game has started (the file may grow no
// more) says so at once in one line, the game goes on, q ends it with status
// 1, and the player's file is as it was.
void WritesThatFail(const std::string& rec, const std::string& err) {
  WriteText(rec, kPlayersOwn);
  const std::vector<std::string> before = Names(Dir(rec));
  // The first line and the table (about 220 bytes) fit, the drag does not.
  struct rlimit was;
  getrlimit(RLIMIT_FSIZE, &was);
  struct rlimit small = was;
  small.rlim_cur = 300;
  setrlimit(RLIMIT_FSIZE, &small);
  Game g = Launch({}, {"--record", rec}, err);
  setrlimit(RLIMIT_FSIZE, &was);
  if (!g.win) {
    Kill(g);
    return Check(false, "the game starts for a record that cannot grow");
  }
  PressAndDrag(kCentre, kCentre, kCentre - 60, kCentre + 40);
  Button(false);
  const std::string want =
      "tumbrix: " + rec + ": cannot write the record: File too large\n";
  const bool said = WaitFor([&] { return ReadText(err) == want; }, 20);
  const bool alive = Alive(g);
  Focus(g);
  Key(XK_q, false);
  const int status = WaitExit(g, 20);
  Kill(g);
  Check(said && alive && status == 1 && ReadText(err) == want &&
            ReadText(rec) == kPlayersOwn && Names(Dir(rec)) == before,
        Fmt("a record that cannot be written is said at once in one line, "
            "the game goes on, q ends it with status %g (1), the player's "
            "file as it was",
            status) +
            ": " + ReadText(err));
}

// Runs the replay of rec, with Launch's env and its standard error into err
// (empty: the driver's), until it exits by itself; returns its status (-1
// when it did not end).
int Replay(const std::vector<std::string>& env, const std::string& rec,
           const std::function<void()>& meanwhile,
           const std::string& err = {}) {
  Game g;
  if (!Start(g, "the replay", env, {"--replay", rec}, err)) return -1;
  if (meanwhile) meanwhile();
  const int status = WaitExit(g, 120);
  Kill(g);
  return status;
}

}  // namespace

// A game recorded as it is played (two drags, the second into moving balls,
// and a click), then replayed: it ends with status 0 and the same last
// frame, also with a drag across the window during the replay; with its
// later inputs a millisecond late it does not match (status 1, one line).
// A record is complete however the game ends.
void RecordAndReplay(const char* lib) {
  const std::string d = TempDir("tumbrix-record");
  if (d.empty()) return Check(false, "a folder for the records");
  const std::string rec = d + "/game.rec", late = d + "/late.rec",
                    played = d + "/played.frame",
                    replayed = d + "/replayed.frame", err = d + "/err.txt";
  // The games' settings: on the display stand-in, which writes the last
  // frame it swapped to frame.
  std::vector<std::string> env;
  const auto on_display = [&](const std::string& frame) {
    env = {std::string("LD_PRELOAD=") + lib, "SYNCED_DISPLAY_FRAME=" + frame};
  };

  on_display(played);
  Game g;
  if (Start(g, "the recorded game", env, {"--record", rec})) {
    PressAndDrag(kCentre, kCentre, kCentre - 50, kCentre + 50);
    Button(false);  // (0.2, 0.2), into the object ball
    Sleep(400);
    PressAndDrag(300, 300, 380, 330);
    Button(false);  // into the balls while they move
    Sleep(300);
    Button(true);  // a click: the cue ball stops
    Sleep(40);
    Button(false);
    Image rest;
    Check(WaitStill(g.win, rest, 60), "the recorded game comes to rest");
    CheckQuit(g, " and completes the record");
  }
  const std::string text = ReadText(rec);
  // E2E_KEEP_RECORD=FILE keeps a copy of the game played (so the desktop's
  // games of tests/records were made).
  if (const char* keep = std::getenv("E2E_KEEP_RECORD")) WriteText(keep, text);
  const std::vector<std::string> lines = Lines(text);
  size_t releases = 0, motions = 0;
  for (const std::string& line : lines) {
    releases += line.find(" release left ") != std::string::npos;
    motions += line.find(" motion ") != std::string::npos;
  }
  Check(lines.size() > 3 && lines[0] == "tumbrix-record 1" && releases == 3 &&
            motions >= 10 && lines.back().compare(0, 4, "end ") == 0,
        Fmt("the record holds the table, three releases (%g), the drags' "
            "motions (%g) and the end",
            releases, motions));

  size_t table_bytes = 0;
  for (size_t i = 0; i < lines.size() && i < 3; ++i)
    table_bytes += lines[i].size() + 1;
  Note(
      Fmt("the record: %g bytes in %g lines, %g of them the header and the "
          "table, %g the end line",
          text.size(), lines.size(), table_bytes,
          lines.empty() ? 0 : lines.back().size() + 1));
  on_display(replayed);
  Check(Replay(env, rec, nullptr) == 0,
        "the replay ends by itself with status 0: it ends as recorded");
  const std::string want = LastDiscs(played);
  Check(!want.empty() && LastDiscs(replayed) == want,
        "the replay's last frame is the recorded game's, vertex for vertex");

  std::remove(replayed.c_str());
  {
    const Load load(true);
    Check(Replay(env, rec, nullptr) == 0 && LastDiscs(replayed) == want,
          Fmt("beside %g busy processes the replay ends as recorded, with "
              "the same last frame",
              load.size()));
  }
  std::remove(replayed.c_str());
  Check(Replay(env, rec,
               [] {
                 PressAndDrag(100, 100, 450, 420);
                 Sleep(200);
                 Button(false);
               }) == 0 &&
            LastDiscs(replayed) == want,
        "a drag across the window during the replay changes nothing");

  // The title says that it is a replay, of which file, and how far it has
  // come: its time moves on to the record's length.
  Game titled;
  if (Start(titled, "the replay's title", env, {"--replay", rec})) {
    const std::string end_line = lines.empty() ? "" : lines.back();
    const unsigned long end_ms = std::stoul("0" + end_line.substr(4));
    char whole[32];
    std::snprintf(whole, sizeof whole, " of %lu.%lu s", end_ms / 1000,
                  end_ms / 100 % 10);
    const std::string head = "Tumbrix: replay of game.rec, ";
    std::string first, seen;
    const auto shows = [&](const std::string& t) {
      return t.compare(0, head.size(), head) == 0 && t.size() > head.size() &&
             t.compare(t.size() - std::strlen(whole), std::string::npos,
                       whole) == 0;
    };
    WaitFor(
        [&] {
          return shows(first = WindowTitle(titled.win)) || !Alive(titled);
        },
        10);
    WaitFor(
        [&] {
          seen = WindowTitle(titled.win);
          return (shows(seen) && seen != first) || !Alive(titled);
        },
        10);
    Check(
        shows(first) && shows(seen) && seen != first,
        "the replay's title says which file it is and how far it has come: '" +
            first + "', then '" + seen + "'");
    CheckQuit(titled, " during a replay");
  }
  Game q;
  if (Start(q, "the replay ended with q", env, {"--replay", rec}))
    CheckQuit(q, " during a replay");

  // From the second drag's press on, every input a millisecond late.
  size_t second_press = 0, input = 0;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    if (line.find(" press left ") != std::string::npos && second_press == 0 &&
        input > 0)
      second_press = input;
    ++input;
  }
  WriteText(late, LaterFrom(text, second_press));
  const int late_status = Replay(env, late, nullptr, err);
  const std::vector<std::string> said = Lines(ReadText(err));
  Check(second_press > 0 && late_status == 1 && said.size() == 1 &&
            said[0].find("does not end as recorded") != std::string::npos,
        Fmt("with its later inputs a millisecond late the record does not "
            "match: status %g, %g line(s)",
            late_status, said.size()) +
            (said.empty() ? "" : ": " + said[0]));

  const std::string cut = d + "/cut.rec";
  const std::pair<const char*, std::function<void(Game&)>> ways[] = {
      {"q",
       [](Game& game) {
         Focus(game);
         Key(XK_q, false);
       }},
      {"SIGTERM", [](Game& game) { kill(game.pid, SIGTERM); }},
      {"SIGINT", [](Game& game) { kill(game.pid, SIGINT); }},
      {"closing the window",
       [](Game& game) {
         XEvent e{};
         e.xclient.type = ClientMessage;
         e.xclient.window = game.win;
         e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
         e.xclient.format = 32;
         e.xclient.data.l[0] =
             static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
         e.xclient.data.l[1] = CurrentTime;
         XSendEvent(dpy, game.win, False, NoEventMask, &e);
         XFlush(dpy);
       }},
      {"a lost display connection",
       [](Game& game) {
         XKillClient(dpy, game.win);
         XFlush(dpy);
       }},
  };
  for (const auto& way : ways) {
    if (!CompleteAfter(way.first, way.second, cut)) continue;
    Check(Replay({}, cut, nullptr) == 0,
          std::string("the record ended by ") + way.first +
              ", the balls still moving, replays with status 0");
  }
  KilledOutright(cut);
  WritesThatFail(cut, err);
  for (const std::string& f : {rec, late, played, replayed, err, cut})
    std::remove(f.c_str());
  rmdir(d.c_str());
}

}  // namespace e2e
