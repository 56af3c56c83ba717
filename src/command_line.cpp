// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cstring>

namespace {

// Handles the arguments in passes that share one convention: -1 means carry on, anything else is
// the exit status. The help pass only reads argv, while the session pass compacts it in place, so
// that the last pass can refuse whatever remains after the program name. Each refusal prints one
// line and then kSynopsis, which is why that text is kept apart from kUsage.
const char kSynopsis[] =
    "usage: tumbrix [--record FILE | --replay FILE] [-display DISPLAY] "
    "[-geometry WxH+X+Y] [-iconic] [-direct] [-sync] [-gldebug]\n";

const char kUsage[] =
    "       tumbrix -h | --help | --version\n"
    "Drag with the left mouse button to aim, release to shoot; q quits.\n"
    "The window may be resized: the table stays square, in its middle.\n"
    "  --record FILE     write the game to FILE as it is played\n"
    "  --replay FILE     play the game FILE holds in real time, then exit:\n"
    "                    status 0 when it ends as recorded, 1 when not\n"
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
  // Values are not told from options here: --record --help prints the usage too.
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

// The pointers put in out point into argv's own strings, so those must outlive it. After a return
// of 2, argv may be partly compacted with argc unchanged.
int take_session_options(int& argc, char** argv, SessionOptions& out,
                         std::FILE* err) {
  static const char* const kNames[] = {"--record", "--replay"};
  // Runs parallel to kNames, so 1 - which is the other option's slot.
  const char** slots[] = {&out.record, &out.replay};
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    int which = -1;
    const char* value = nullptr;
    for (int k = 0; k < 2; ++k) {
      const std::size_t n = std::strlen(kNames[k]);
      // A prefix match alone is not enough: --recorder passes here but has neither an end nor '='
      // next, so it is kept as an ordinary argument.
      if (std::strncmp(argv[i], kNames[k], n) != 0) continue;
      if (argv[i][n] == '\0') {
        which = k;
        value = i + 1 < argc ? argv[++i] : nullptr;
      } else if (argv[i][n] == '=') {
        which = k;
        value = argv[i] + n + 1;
      }
    }
    if (which < 0) {
      // GLUT's options that take a value keep it.
      const bool valued = std::strcmp(argv[i], "-display") == 0 ||
                          std::strcmp(argv[i], "-geometry") == 0;
      // kept never passes i, so compacting in place overwrites no argument still to be read.
      argv[kept++] = argv[i];
      if (valued && i + 1 < argc) argv[kept++] = argv[++i];
      continue;
    }
    const bool empty = value == nullptr || value[0] == '\0';
    if (empty || *slots[which] != nullptr) {
      std::fprintf(err, "tumbrix: %s %s\n", kNames[which],
                   empty ? "needs a FILE" : "is given twice");
      std::fputs(kSynopsis, err);
      return 2;
    }
    if (*slots[1 - which] != nullptr) {
      std::fputs("tumbrix: --record and --replay cannot go together\n", err);
      std::fputs(kSynopsis, err);
      return 2;
    }
    *slots[which] = value;
  }
  // Restores the null that ends argv: tumbrix --record f -iconic goes from argc 4 to 2, with
  // argv[2] null.
  argv[kept] = nullptr;
  argc = kept;
  return -1;
}

int refuse_left_over(int argc, char** argv, std::FILE* err) {
  // argv[0] is the program's name, so a count below 2 leaves nothing to refuse.
  if (argc < 2) return -1;
  std::fprintf(err, "tumbrix: %s '%s'\n",
               argv[1][0] == '-' ? "unknown option" : "unexpected argument",
               argv[1]);
  std::fputs(kSynopsis, err);
  return 2;
}
