// SPDX-License-Identifier: MIT
// End-to-end driver: runs the real game on the X display in $DISPLAY, plays
// it with real pointer and key events (XTest) and judges its window and its
// pixels. This file holds the command line; the scenarios are in files by
// topic (scenarios.h names them), check.h is the harness, x_display.h the
// X helpers.
//
//   e2e_driver PATH_TO_TUMBRIX
//   e2e_driver --synced SYNCED_DISPLAY_SO TRACE PATH_TO_TUMBRIX
//   e2e_driver --windows SYNCED_DISPLAY_SO TRACE PATH_TO_TUMBRIX
//   e2e_driver --screenshot OUT.ppm PATH_TO_TUMBRIX
//
// Every wait is for a condition with a generous deadline, and no check asks
// for a speed: each holds beside a busy process on every core. The game
// ticks every millisecond however late it comes to it, so where a shot ends
// does not depend on the machine's pace; --synced checks that on a display
// that holds swaps to 60 Hz, idle and loaded, against the trace program's
// run with a tick every millisecond, and what the game uses at rest. The
// files a scenario writes go in the temporary folder (TMPDIR).

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "check.h"
#include "scenarios.h"
#include "x_display.h"

namespace e2e {
namespace {

// Writes the game's first still frame to out as a binary PPM.
int Screenshot(const char* out) {
  Game g = Launch();
  if (!g.win) return 1;
  Image img;
  WaitStill(g.win, img, 30);
  FILE* f = std::fopen(out, "wb");
  if (!f) {
    Kill(g);
    return 1;
  }
  std::fprintf(f, "P6\n%d %d\n255\n", img.width, img.height);
  for (unsigned c : img.px) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(Red(c)),
                                  static_cast<unsigned char>(Green(c)),
                                  static_cast<unsigned char>(Blue(c))};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
  return Quit(g) ? 0 : 1;
}

const char kUsage[] =
    "usage: e2e_driver [--screenshot OUT.ppm | --synced LIB.so TRACE | "
    "--windows LIB.so TRACE] PATH_TO_TUMBRIX\n"
    "Plays the game at PATH_TO_TUMBRIX on the X display in $DISPLAY and\n"
    "prints one line per check; --synced plays it on the synced-display\n"
    "stand-in LIB.so instead, idle and beside a busy process on every core,\n"
    "and on one whose swaps never wait, and compares with the trace program\n"
    "TRACE; --windows plays it in windows of five sizes on LIB.so;\n"
    "--screenshot writes its first frame.\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "e2e_driver: %s\n%s", problem, kUsage);
  return 2;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  for (const std::string& a : args)
    if (a.size() > 1 && a[0] == '-' && a != "--screenshot" && a != "--synced" &&
        a != "--windows")
      return Usage(("unknown option " + a).c_str());
  const bool screenshot = args.size() == 3 && args[0] == "--screenshot";
  const bool synced = args.size() == 4 && args[0] == "--synced";
  const bool windows = args.size() == 4 && args[0] == "--windows";
  if (!(args.size() == 1 || screenshot || synced || windows))
    return Usage("wrong arguments");
  game_path = argv[argc - 1];
  dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "e2e_driver: cannot open the display\n");
    return 1;
  }
  int ev, er, major, minor;
  if (!XTestQueryExtension(dpy, &ev, &er, &major, &minor)) {
    std::fprintf(stderr, "e2e_driver: the display has no XTest\n");
    return 1;
  }
  if (screenshot) return Screenshot(argv[2]);

  if (synced) {
    SyncedDisplay(argv[2], argv[3]);
    RecordAndReplay(argv[2]);
  } else if (windows) {
    WindowSizes(argv[2], argv[3]);
  } else {
    Play();
    Windows();
  }
  return Summary() ? 0 : 1;
}

}  // namespace
}  // namespace e2e

int main(int argc, char** argv) { return e2e::Main(argc, argv); }
