// SPDX-License-Identifier: MIT
#include "window_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world_fixture.h"

namespace {

using fake_glut::Call;

// The swap-interval requests among the recorded calls.
std::vector<Call> Requests() {
  std::vector<Call> found;
  // Searching backwards from position 0 can match only at the start of the name, so this is a
  // prefix test that takes in both the EXT and the MESA call, in recorded order.
  for (const Call& c : fake_glut::calls())
    if (c.name.rfind("glXSwapInterval", 0) == 0) found.push_back(c);
  return found;
}

using WindowSystem = WorldTest;

// The third row lists MESA before EXT and still expects the EXT call, so preference, not position
// in the string, decides. The "_tear" and "XGLX_" rows hold a supported name inside a longer one,
// which must not count as a match.
TEST_F(WindowSystem, AsksForIntervalZeroThroughTheFirstListedExtension) {
  struct Case {
    const char* extensions;
    const char* call;  // null: nothing is asked
    std::vector<double> args;
  };
  const Case cases[] = {
      {"GLX_EXT_swap_control", "glXSwapIntervalEXT", {0x2a, 0}},
      {"GLX_MESA_swap_control", "glXSwapIntervalMESA", {0}},
      {"GLX_ARB_create_context GLX_MESA_swap_control GLX_EXT_swap_control",
       "glXSwapIntervalEXT",
       {0x2a, 0}},
      {"GLX_EXT_swap_control_tear GLX_MESA_swap_control",
       "glXSwapIntervalMESA",
       {0}},
      {"GLX_SGI_swap_control", nullptr, {}},
      {"GLX_EXT_swap_control_tear XGLX_MESA_swap_control", nullptr, {}},
      {"", nullptr, {}},
      {nullptr, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extensions ? c.extensions : "(no list)");
    // Resetting comes first in each row: it restores the default extension list, which would
    // overwrite the row's own, and clears the calls of the row before, so that the count below is
    // this row's alone.
    reset_world();
    fake_glut::set_glx_extensions(c.extensions);
    request_unsynced_swaps();
    const std::vector<Call> asked = Requests();
    // Rows with a null call leave here, before the name is compared with a null pointer.
    if (c.call == nullptr) {
      EXPECT_TRUE(asked.empty()) << "nothing is asked";
      continue;
    }
    ASSERT_EQ(asked.size(), 1u) << "asked once";
    EXPECT_EQ(asked[0].name, c.call);
    EXPECT_EQ(asked[0].args, c.args);
    EXPECT_EQ(asked[0].text, "") << "on the current display";
  }
}

TEST_F(WindowSystem, QueriesTheWindowsScreen) {
  request_unsynced_swaps();
  const auto& calls = fake_glut::calls();
  // Stops the test before the indexing below if fewer than two calls were recorded.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "XGetWindowAttributes");
  EXPECT_EQ(calls[0].args, (std::vector<double>{0x2a}));
  EXPECT_EQ(calls[1].name, "glXQueryExtensionsString");
  EXPECT_EQ(calls[1].args, (std::vector<double>{0}));
}

TEST_F(WindowSystem, NamesTheWindowsClassForTheDesktopEntry) {
  set_window_class();
  const auto& calls = fake_glut::calls();
  const Call* hint = nullptr;
  for (const Call& c : calls)
    if (c.name == "XSetClassHint") hint = &c;
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->args, (std::vector<double>{0x2a}));
  EXPECT_EQ(hint->text, "tumbrix/Tumbrix");
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().name, "XFlush") << "sent before the first frame";
}

// The window class and a window manager: the window is withdrawn, the class
// set once no window manager holds the window, and the window mapped again,
// so that the window manager reads the class when it takes the window on.
class WindowClass : public WorldTest {
 protected:
  // reset_world() does not call set_window_manager(), so the last row's setting is undone here
  // rather than carried into later tests.
  void TearDown() override { fake_glut::set_window_manager(false, {}); }
};

TEST_F(WindowClass, IsSetWhileTheWindowIsWithdrawnThenTheWindowIsMapped) {
  constexpr long kNone = fake_glut::kNoWmState;
  // These are the WM_STATE values that ICCCM defines; 2 is not among them.
  constexpr long kWithdrawn = 0, kNormal = 1, kIconic = 3;
  struct Case {
    const char* window_manager;
    bool ran;
    // The last row has one state but expects several reads, so it relies on the final entry
    // answering the later reads too.
    std::vector<long> states;  // WM_STATE, read after read
    int reads;                 // how often it is read; -1: many, then it stops
  };
  const Case cases[] = {
      {"none has run (no WM_STATE atom)", false, {}, 0},
      {"one ran, but holds nothing", true, {}, 1},
      {"lets go at once", true, {kNone}, 1},
      {"says Withdrawn on the third read",
       true,
       {kNormal, kNormal, kWithdrawn},
       3},
      {"held it iconic, deletes WM_STATE on the second read",
       true,
       {kIconic, kNone},
       2},
      {"never lets go", true, {kNormal}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window_manager);
    reset_world();
    fake_glut::set_window_manager(c.ran, c.states);
    set_window_class();
    std::vector<std::string> names;
    // Starting at -1 makes the comparison after the loop fail if the class is never set, since
    // reads cannot be negative.
    int reads = 0, reads_before_class = -1;
    for (const Call& call : fake_glut::calls()) {
      EXPECT_EQ(call.text.find("another display"), std::string::npos)
          << call.name << " on the current display";
      // Property reads are counted but kept out of names, so one expected sequence fits each row
      // whether it polls zero, three or many times.
      if (call.name == "XGetWindowProperty") {
        ++reads;
        EXPECT_EQ(call.args[0], 0x2a) << "the window's own WM_STATE";
        continue;
      }
      names.push_back(call.name);
      if (call.name == "XWithdrawWindow") {
        EXPECT_EQ(call.args, (std::vector<double>{0x2a, 0}))
            << "from the window's own screen";
      } else if (call.name == "XInternAtom") {
        EXPECT_EQ(call.text, "WM_STATE");
        EXPECT_EQ(call.args, (std::vector<double>{1})) << "only if it exists";
      } else if (call.name == "XSetClassHint") {
        EXPECT_EQ(call.text, "tumbrix/Tumbrix");
        EXPECT_EQ(call.args, (std::vector<double>{0x2a}));
        reads_before_class = reads;
      } else if (call.name == "XMapWindow") {
        EXPECT_EQ(call.args, (std::vector<double>{0x2a}));
      }
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "XGetWindowAttributes", "XWithdrawWindow", "XInternAtom",
                  "XSetClassHint", "XMapWindow", "XFlush"}));
    // Equal counts mean that no read followed XSetClassHint: in the row that says Withdrawn on the
    // third read, both are 3.
    EXPECT_EQ(reads_before_class, reads)
        << "the class is set once the wait is over";
    // The exact number of polls before giving up is left open; more than one is enough.
    if (c.reads < 0) {
      EXPECT_GT(reads, 1) << "waits a while, then maps the window anyway";
    } else {
      EXPECT_EQ(reads, c.reads);
    }
  }
}

TEST_F(WindowSystem, WithoutACurrentContextNothingIsAskedOrSet) {
  struct Case {
    bool display, drawable;
  };
  // The three ways of lacking a display, a drawable or both; the fourth combination is the default
  // that reset_world() sets, hence the override after it.
  for (const Case& c :
       {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "display " << c.display << ", drawable " << c.drawable);
    reset_world();
    fake_glut::set_current_context(c.display, c.drawable);
    request_unsynced_swaps();
    set_window_class();
    // Both functions record into the same list, so one check covers them together.
    EXPECT_TRUE(fake_glut::calls().empty()) << "no GLX or Xlib call";
  }
}

}  // namespace
