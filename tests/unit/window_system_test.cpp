// SPDX-License-Identifier: MIT
#include "window_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "world_test.h"

namespace {

using fake_glut::Call;
using fake_glut::kWindow;

using WindowSystem = WorldTest;

TEST_F(WindowSystem, NamesTheWindowsClassForTheDesktopEntry) {
  set_window_class();
  const auto& calls = fake_glut::calls();
  const Call* hint = nullptr;
  for (const Call& c : calls)
    if (c.name == "XSetClassHint") hint = &c;
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->args, (std::vector<double>{kWindow}));
  EXPECT_EQ(hint->text, "tumbrix/Tumbrix");
  ASSERT_LT(hint + 1, calls.data() + calls.size());
  EXPECT_EQ(hint[1].name, "XFlush") << "sent at once";
}

// The window class and a window manager: the class is set at once; when a
// window manager runs, the window is withdrawn once the window manager holds
// it and mapped again once it has let go, so that the window manager reads
// the class when it takes the window on anew.
using WindowClass = WorldTest;

TEST_F(WindowClass, IsSetThenAWindowManagerTakesTheWindowOnAnew) {
  using fake_glut::WindowManager;
  constexpr long kNone = fake_glut::kNoWmState;
  constexpr long kNoItems = fake_glut::kWmStateOfNoItems;
  constexpr long kWithdrawn = 0, kNormal = 1, kIconic = 3;
  const std::vector<std::string> kSet = {"XSetClassHint", "XFlush",
                                         "XGetWindowAttributes", "XInternAtom"};
  std::vector<std::string> runs = kSet;
  runs.insert(runs.end(),
              {"XGetSelectionOwner", "XInternAtom", "XWithdrawWindow",
               "XGetWMHints", "XMapWindow", "XFlush"});
  // Each wait reads WM_STATE, then sleeps 10 ms before it reads again; after
  // 100 reads, about a second, it gives up.
  constexpr long kGivesUp = 100;
  struct Case {
    const char* window_manager;
    WindowManager wm;
    std::vector<long> states;  // WM_STATE, read after read
    // How often WM_STATE is read before and after the withdrawal.
    int reads_before, reads_after;
  };
  const Case cases[] = {
      {"none has run", WindowManager::kNeverRan, {}, 0, 0},
      {"one ran, but is gone", WindowManager::kGone, {}, 0, 0},
      {"holds the window, lets go at once",
       WindowManager::kRuns,
       {kNormal, kNone},
       1,
       1},
      {"takes the window on at the third read, says Withdrawn later",
       WindowManager::kRuns,
       {kNone, kNone, kNormal, kNormal, kWithdrawn},
       3,
       2},
      {"holds it iconic, then deletes WM_STATE",
       WindowManager::kRuns,
       {kIconic, kIconic, kNone},
       1,
       2},
      {"never sets WM_STATE", WindowManager::kRuns, {}, kGivesUp, 1},
      {"never lets go", WindowManager::kRuns, {kNormal}, 1, kGivesUp},
      {"WM_STATE cannot be read: never held",
       WindowManager::kRuns,
       {fake_glut::kWmStateReadFails},
       kGivesUp,
       1},
      {"sets a WM_STATE of no items: never held",
       WindowManager::kRuns,
       {kNoItems},
       kGivesUp,
       1},
      {"holds the window, then leaves WM_STATE with no items",
       WindowManager::kRuns,
       {kNormal, kNormal, kNoItems},
       1,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window_manager);
    reset_world();
    fake_glut::set_window_manager(c.wm, c.states);
    set_window_class();
    std::vector<std::string> names;
    int reads = 0, reads_before = 0;
    for (const Call& call : fake_glut::calls()) {
      EXPECT_EQ(call.text.find("another display"), std::string::npos)
          << call.name << " on the current display";
      if (call.name == "XGetWindowProperty") {
        ++reads;
        // The window's own WM_STATE, its first long, left in place.
        const double state = fake_glut::kWmStateAtom;
        EXPECT_EQ(call.args,
                  (std::vector<double>{kWindow, state, 0, 1, 0, state}));
        continue;
      }
      names.push_back(call.name);
      if (call.name == "XSetClassHint") {
        EXPECT_EQ(call.text, "tumbrix/Tumbrix");
        EXPECT_EQ(call.args, (std::vector<double>{kWindow}));
      } else if (call.name == "XInternAtom" && names.size() == 4) {
        EXPECT_EQ(call.text, "WM_S0") << "the window's screen's manager";
        EXPECT_EQ(call.args, (std::vector<double>{1})) << "only if it exists";
      } else if (call.name == "XInternAtom") {
        EXPECT_EQ(call.text, "WM_STATE");
      } else if (call.name == "XWithdrawWindow") {
        EXPECT_EQ(call.args, (std::vector<double>{kWindow, 0}))
            << "from the window's own screen";
        reads_before = reads;
      } else if (call.name == "XMapWindow") {
        EXPECT_EQ(call.args, (std::vector<double>{kWindow}));
        EXPECT_EQ(names.size(), runs.size() - 1) << "after the withdrawal";
      }
    }
    std::vector<std::string> expected = kSet;
    if (c.wm == WindowManager::kGone) expected.push_back("XGetSelectionOwner");
    if (c.wm == WindowManager::kRuns) expected = runs;
    EXPECT_EQ(names, expected);
    const int reads_after = reads - reads_before;
    EXPECT_EQ(reads_before, c.reads_before) << "waiting for it to take hold";
    EXPECT_EQ(reads_after, c.reads_after) << "waiting for it to let go";
    // A sleep after every read that did not end its wait, 10 ms each.
    const long sleeps = (c.reads_before > 0 ? c.reads_before - 1 : 0) +
                        (c.reads_after > 0 ? c.reads_after - 1 : 0) +
                        (c.reads_before == kGivesUp) +
                        (c.reads_after == kGivesUp);
    EXPECT_EQ(fake_glut::sleeps(), sleeps);
    EXPECT_EQ(fake_glut::slept_ns(), sleeps * 10000000LL);
    EXPECT_EQ(fake_glut::unfreed(), 0) << "every reply freed";
  }
}

TEST_F(WindowClass, ComesBackShownWhateverStateItWasAskedToStartIn) {
  // GLUT hands the window over only once it is shown: under -iconic, once the
  // user has restored it. So it is mapped again asking to be shown, and the
  // other hints stay as they were.
  constexpr int kNormal = 1, kIconic = 3;  // ICCCM's NormalState, IconicState
  constexpr double kStateAndInput = 3;     // StateHint | InputHint
  struct Case {
    const char* hints;
    int initial_state;        // -1: no WM_HINTS
    std::vector<double> set;  // XSetWMHints: window, flags, state, input
  };
  const Case cases[] = {
      {"ask to start shown", kNormal, {}},
      {"ask to start iconic", kIconic, {kWindow, kStateAndInput, kNormal, 1}},
      {"none", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hints);
    reset_world();
    fake_glut::set_window_manager(fake_glut::WindowManager::kRuns,
                                  {1, fake_glut::kNoWmState});
    fake_glut::set_initial_state(c.initial_state);
    set_window_class();
    std::vector<double> set;
    bool mapped_after = false;
    for (const Call& call : fake_glut::calls()) {
      if (call.name == "XSetWMHints") set = call.args;
      if (call.name == "XMapWindow") mapped_after = !set.empty();
    }
    EXPECT_EQ(set, c.set);
    if (!c.set.empty()) {
      EXPECT_TRUE(mapped_after) << "set before the map";
    }
    EXPECT_EQ(fake_glut::unfreed(), 0) << "the hints freed";
  }
}

TEST_F(WindowSystem, WithoutACurrentContextNothingIsSet) {
  struct Case {
    bool display, drawable;
  };
  for (const Case& c :
       {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(testing::Message()
                 << "display " << c.display << ", drawable " << c.drawable);
    reset_world();
    fake_glut::set_current_context(c.display, c.drawable);
    set_window_class();
    EXPECT_TRUE(fake_glut::calls().empty()) << "no GLX or Xlib call";
  }
}

}  // namespace
