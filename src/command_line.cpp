// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cstring>

namespace {

const char kSynopsis[] =
    "usage: tumbrix [-display DISPLAY] [-geometry WxH+X+Y] [-iconic] "
    "[-direct] [-sync] [-gldebug]\n";

const char kUsage[] =
    "       tumbrix -h | --help | --version\n"
    "Drag with the left mouse button to aim, release to shoot; q quits.\n"
    "The window may be resized: the table stays square, in its middle.\n"
    "  -display DISPLAY  open the window on that X display, not $DISPLAY\n"
    "  -geometry WxH+X+Y open the window W by H pixels, its top left at X, Y\n"
    "                    (default 500x500+0+0; either part may be left out)\n"
    "  -iconic           start iconified (under a window manager)\n"
    "  -direct           insist on direct rendering\n"
    "  -sync             make X calls synchronously\n"
    "  -gldebug          print any OpenGL error after each frame\n"
    "  -h, --help        print this and exit\n"
    "  --version         print the version and exit\n"
    "The manual: man 6 tumbrix\n";

}  // namespace

int answer_help_or_version(int argc, char** argv, std::FILE* out) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 ||
        std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kSynopsis, out);
      std::fputs(kUsage, out);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs("tumbrix " TUMBRIX_VERSION "\n", out);
      return 0;
    }
  }
  return -1;
}

int refuse_left_over(int argc, char** argv, std::FILE* err) {
  if (argc < 2) return -1;
  std::fprintf(err, "tumbrix: %s '%s'\n",
               argv[1][0] == '-' ? "unknown option" : "unexpected argument",
               argv[1]);
  std::fputs(kSynopsis, err);
  return 2;
}
