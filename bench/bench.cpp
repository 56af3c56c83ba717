// SPDX-License-Identifier: MIT
// Benchmarks of the real game against real freeglut and Mesa. The game's own
// main opens the window as usual; this file supplies glutMainLoop, which
// takes over from there and measures instead of dispatching events.
//
//   scripts/bench.sh [google benchmark flags]
//
// Each benchmark runs 7 times and the ratios are taken between medians; a
// later --benchmark_repetitions=N overrides that.
//
// It reports, from one run: the clock read, a tick with both balls moving
// and one with both at rest, an idle call that finds the clock where the
// last one left it and one that finds it 16 ms on (16 ticks to make up), a
// frame and a bare frame (clear and swap), and the heap allocations made
// during ticks, idle calls and frames; then the ratios. Last, the game in
// GLUT's own main loop while a ball moves, on a display that holds swaps to
// a 60 Hz refresh and on one whose swaps never wait (the X server's own):
// its frames a second and the processor time it takes, as a share of a
// core.

#include <GL/freeglut.h>  // glutMainLoopEvent, to map the window
#include <GL/glx.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ball.h"
#include "color.h"
#include "game.h"
#include "geom2.h"
#include "hosted_main.h"

// ---- Allocation counting -------------------------------------------------
// malloc and its kin are interposed here and passed on to glibc. Every call
// is counted while counting is on; calls made directly from code of this
// executable (the game's, through operator new as well) are counted apart.

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
extern char __executable_start;
extern char etext;
}

namespace {
std::atomic<bool> counting{false};
std::atomic<long> all_allocations{0};
std::atomic<long> own_allocations{0};

inline void Count(const void* caller) {
  if (!counting.load(std::memory_order_relaxed)) return;
  all_allocations.fetch_add(1, std::memory_order_relaxed);
  const char* c = static_cast<const char*>(caller);
  if (c >= &__executable_start && c < &etext)
    own_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
  Count(__builtin_return_address(0));
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  Count(__builtin_return_address(0));
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  Count(__builtin_return_address(0));
  return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
  Count(__builtin_return_address(0));
  return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
  Count(__builtin_return_address(0));
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
  Count(__builtin_return_address(0));
  *out = __libc_memalign(align, n);
  return *out ? 0 : ENOMEM;
}
void free(void* p) { __libc_free(p); }
}

void* operator new(size_t n) {
  Count(__builtin_return_address(0));
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  Count(__builtin_return_address(0));
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }

// ---- The display ------------------------------------------------------------
// glXSwapBuffers, which GLUT's swap calls, is interposed as well: it counts
// the swaps and, while hold_swaps is set, waits after each for the next
// boundary of a 60 Hz refresh on the steady clock, as a driver that holds
// swaps to the display's refresh does.

namespace {
bool hold_swaps = false;
long swaps = 0;
}  // namespace

extern "C" void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
  static const auto real = reinterpret_cast<void (*)(Display*, GLXDrawable)>(
      dlsym(RTLD_NEXT, "glXSwapBuffers"));
  real(dpy, drawable);
  ++swaps;
  if (!hold_swaps) return;
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1000000000 / 60);
  const auto since = Clock::now().time_since_epoch();
  std::this_thread::sleep_until(
      Clock::time_point((since / period + 1) * period));
}

// ---- The clock --------------------------------------------------------------
// GLUT's clock, as the game reads it, is interposed here too: the benchmarks
// of the idle callback set the reading it returns. GLUT's own clock is read
// all the same, so that the call costs what it costs in the game.

namespace {
bool clock_set = false;
std::uint32_t set_reading = 0;
}  // namespace

extern "C" int glutGet(GLenum query) {
  static const auto real =
      reinterpret_cast<int (*)(GLenum)>(dlsym(RTLD_NEXT, "glutGet"));
  const int value = real(query);
  if (clock_set && query == GLUT_ELAPSED_TIME)
    return static_cast<int>(set_reading);
  return value;
}

namespace {

// Sets the clock's reading to GLUT's own, and holds it there until moved.
void SetClock() {
  clock_set = false;
  set_reading = static_cast<std::uint32_t>(glutGet(GLUT_ELAPSED_TIME));
  clock_set = true;
}

// ---- World set-ups --------------------------------------------------------

// Both balls moving on parallel lines 100 units apart, never touching.
void StartBothMoving() {
  ball = Ball(point2(-50, -50), color(1, 1, 1));
  ball2 = Ball(point2(50, 50), color(1, 0, 0));
  ball.set_velocity(vec2(0.05f, 0.0f));
  ball2.set_velocity(vec2(-0.05f, 0.0f));
}

void StartBothAtRest() {
  ball = Ball(point2(-50, -50), color(1, 1, 1));
  ball2 = Ball(point2(), color(1, 0, 0));
}

// ---- Benchmarks -----------------------------------------------------------

void BM_ClockRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(glutGet(GLUT_ELAPSED_TIME));
}
BENCHMARK(BM_ClockRead);

// One tick, as the idle callback runs it for each millisecond, of a world in
// which both balls move; the clock is GLUT's, so each tick's motion steps
// span the little time since the last.
void BM_TickMoving(benchmark::State& state) {
  long moving = 0, ticks = 0;
  StartBothMoving();
  for (auto _ : state) {
    // Restarted long before the balls could stop (they slide 250 ms).
    if ((++ticks & 1023) == 0) StartBothMoving();
    tick();
    moving += ball.active() && ball2.active();
  }
  state.counters["both_moving"] =
      benchmark::Counter(static_cast<double>(moving) / ticks);
}
BENCHMARK(BM_TickMoving);

void BM_TickAtRest(benchmark::State& state) {
  StartBothAtRest();
  for (auto _ : state) tick();
}
BENCHMARK(BM_TickAtRest);

// The idle callback while both balls move, called again before the clock
// has moved: it reads the clock and finds no millisecond to tick.
void BM_IdleClockStill(benchmark::State& state) {
  SetClock();
  StartBothMoving();
  ticked_ms = static_cast<int>(set_reading);
  for (auto _ : state) idle();
  clock_set = false;
}
BENCHMARK(BM_IdleClockStill);

// The idle callback while both balls move, 16 ms after the last: it ticks
// each of the 16 milliseconds, as a display with a 60 Hz refresh has it.
void BM_IdleClockMoved16(benchmark::State& state) {
  long moving = 0, calls = 0;
  SetClock();
  StartBothMoving();
  ticked_ms = static_cast<int>(set_reading);
  for (auto _ : state) {
    // Restarted before the balls could stop (they slide 250 ms).
    if (++calls % 12 == 0) StartBothMoving();
    set_reading += 16;
    idle();
    moving += ball.active() && ball2.active();
  }
  clock_set = false;
  state.counters["both_moving"] =
      benchmark::Counter(static_cast<double>(moving) / calls);
}
BENCHMARK(BM_IdleClockMoved16);

void BM_Frame(benchmark::State& state) {
  StartBothAtRest();
  mouse_down = point2();
  for (auto _ : state) display();
}
BENCHMARK(BM_Frame)->MinTime(0.5);

void BM_BareFrame(benchmark::State& state) {
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
  }
}
BENCHMARK(BM_BareFrame)->MinTime(0.5);

// A frame and a bare frame in turn, so that a drift of the machine or of the
// X server weighs on both alike; the ratio of their sums is the figure.
void BM_FrameAgainstBare(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  StartBothAtRest();
  mouse_down = point2();
  Clock::duration frame{}, bare{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    display();
    const auto t1 = Clock::now();
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
    const auto t2 = Clock::now();
    frame += t1 - t0;
    bare += t2 - t1;
  }
  state.counters["ratio"] = std::chrono::duration<double>(frame).count() /
                            std::chrono::duration<double>(bare).count();
}
BENCHMARK(BM_FrameAgainstBare)->MinTime(0.5);

// Keeps the time per iteration of every benchmark, for the ratios.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(OO_Tabular) {}
  // Keeps the median of repeated runs, or the one run.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const bool median =
          r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (median || (r.run_type == Run::RT_Iteration && r.repetitions <= 1)) {
        ns[r.run_name.function_name] = r.GetAdjustedRealTime();
        const auto ratio = r.counters.find("ratio");
        if (ratio != r.counters.end())
          ratios[r.run_name.function_name] = ratio->second.value;
      }
    }
  }
  std::map<std::string, double> ns;
  std::map<std::string, double> ratios;
};

struct Allocations {
  long all, own;
};
template <typename F>
Allocations CountDuring(long times, F f) {
  all_allocations = 0;
  own_allocations = 0;
  counting = true;
  for (long i = 0; i < times; ++i) f();
  counting = false;
  return {all_allocations.load(), own_allocations.load()};
}

// ---- The game in GLUT's main loop -----------------------------------------

double ProcessCpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Motion {
  double frames_per_second, core_share;
};

// Both balls moving: they slide for about four seconds, off the walls and
// into each other.
void StartAShot() {
  catch_up();
  ball = Ball(point2(-50, -50), color(1, 1, 1));
  ball2 = Ball(point2(30, 20), color(1, 0, 0));
  ball.set_velocity(vec2(0.8f, 0.1f));
  ball2.set_velocity(vec2(-0.1f, 0.8f));
  glutIdleFunc(idle);
}

// What one stretch of the main loop came to, and where the next begins.
Motion measured[2];
long swaps_at = 0;
double cpu_at = 0;
std::chrono::steady_clock::time_point wall_at;

// Ends the stretch under way: its frames and processor time.
Motion EndStretch() {
  const auto now = std::chrono::steady_clock::now();
  const double wall = std::chrono::duration<double>(now - wall_at).count();
  const double cpu = ProcessCpuSeconds();
  if (!ball.active() && !ball2.active())
    std::fprintf(stderr, "bench: the balls came to rest early\n");
  const Motion m{static_cast<double>(swaps - swaps_at) / wall,
                 (cpu - cpu_at) / wall};
  swaps_at = swaps;
  cpu_at = cpu;
  wall_at = now;
  return m;
}

// Runs GLUT's own main loop (which returns only once, so both stretches are
// in one run) for `seconds` on a display that holds swaps, then as long on
// one whose swaps never wait, a fresh shot moving in each.
void WhileABallMoves(unsigned ms) {
  static const auto real_main_loop =
      reinterpret_cast<void (*)()>(dlsym(RTLD_NEXT, "glutMainLoop"));
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  hold_swaps = true;
  StartAShot();
  EndStretch();
  glutTimerFunc(
      ms,
      [](int) {
        measured[0] = EndStretch();
        hold_swaps = false;
        StartAShot();
      },
      0);
  glutTimerFunc(
      2 * ms,
      [](int) {
        measured[1] = EndStretch();
        glutLeaveMainLoop();
      },
      0);
  real_main_loop();
}

// The benchmark's command line, as main received it.
std::vector<std::string> command_line;

void PrintUsage() {
  std::printf(
      "usage: scripts/bench.sh [google benchmark flags]\n"
      "Measures the game's clock read, ticks, idle calls and frames against "
      "the\nreal GLUT and GL, then the heap allocations of ticks, idle calls "
      "and frames,\nand prints the ratios. Each benchmark runs 7 times unless "
      "--benchmark_repetitions=N says\notherwise.\n\n");
  benchmark::PrintDefaultHelp();
}

}  // namespace

// Answers --help before the game opens a window, then starts the game with
// its program name alone; the arguments are the benchmark's.
int main(int argc, char** argv) {
  command_line.assign(argv, argv + argc);
  for (const std::string& a : command_line)
    if (a == "--help") {
      PrintUsage();
      return 0;
    }
  char* game_argv[] = {argv[0], nullptr};
  return tumbrix_main(1, game_argv);
}

// Takes over from the game's main once its window is open.
extern "C" void glutMainLoop() {
  for (int i = 0; i < 20; ++i) glutMainLoopEvent();  // map and first frame

  // The machine may be shared: by default every benchmark is repeated and
  // the ratios are taken between medians.
  std::vector<std::string> args = command_line;
  args.insert(args.begin() + 1, {"--benchmark_repetitions=7",
                                 "--benchmark_display_aggregates_only=true"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  int argc = static_cast<int>(argv.size());
  benchmark::Initialize(&argc, argv.data(), PrintUsage);
  if (benchmark::ReportUnrecognizedArguments(argc, argv.data())) std::exit(2);

  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Allocations, after warming up the frame path.
  for (int i = 0; i < 50; ++i) display();
  StartBothMoving();
  const Allocations moving = CountDuring(100000, [] { tick(); });
  StartBothAtRest();
  const Allocations resting = CountDuring(100000, [] { tick(); });
  SetClock();
  StartBothMoving();
  ticked_ms = static_cast<int>(set_reading);
  const Allocations idling = CountDuring(1200, [] {
    static long calls = 0;
    if (++calls % 12 == 0) StartBothMoving();
    set_reading += 16;
    idle();
  });
  clock_set = false;
  const Allocations frames = CountDuring(500, [] { display(); });
  // The counter itself: one allocation made here must count as our own.
  const Allocations probe = CountDuring(1, [] {
    int* p = new int(1);
    benchmark::DoNotOptimize(p);
    delete p;
  });

  auto ns = [&](const char* name) { return reporter.ns[name]; };
  const double clock2 = 2 * ns("BM_ClockRead");
  std::printf("\nratios (target)\n");
  std::printf("  moving tick / two clock reads  %.2f  (<= 1.6)\n",
              ns("BM_TickMoving") / clock2);
  std::printf("  resting tick / two clock reads %.2f\n",
              ns("BM_TickAtRest") / clock2);
  std::printf("  idle call, clock still / clock read  %.2f\n",
              ns("BM_IdleClockStill") / ns("BM_ClockRead"));
  std::printf("  idle call, 16 ms owed / 16 moving ticks  %.2f\n",
              ns("BM_IdleClockMoved16") / (16 * ns("BM_TickMoving")));
  std::printf("  frame / bare frame, in turn    %.3f  (<= 1.1)\n",
              reporter.ratios["BM_FrameAgainstBare"]);
  std::printf("  frame / bare frame, apart      %.3f\n",
              ns("BM_Frame") / ns("BM_BareFrame"));
  std::printf("allocations\n");
  std::printf("  100000 moving ticks:  %ld (%ld by the game)\n", moving.all,
              moving.own);
  std::printf("  100000 resting ticks: %ld (%ld by the game)\n", resting.all,
              resting.own);
  std::printf("  1200 idle calls of 16 ms: %ld (%ld by the game)\n", idling.all,
              idling.own);
  std::printf("  500 frames:           %ld (%ld by the game)\n", frames.all,
              frames.own);
  std::printf("  counter check:        %ld (%ld own), expected 1 (1 own)\n",
              probe.all, probe.own);

  WhileABallMoves(2000);
  const Motion held = measured[0], unheld = measured[1];
  std::printf("while a ball moves, 2 s in GLUT's main loop\n");
  std::printf(
      "  a display that holds swaps to 60 Hz:  %.1f frames a second, "
      "%.1f %% of a core\n",
      held.frames_per_second, 100 * held.core_share);
  std::printf(
      "  a display whose swaps never wait:     %.1f frames a second, "
      "%.1f %% of a core\n",
      unheld.frames_per_second, 100 * unheld.core_share);
  std::printf("  processor time, never waits / holds swaps  %.2f\n",
              unheld.core_share / held.core_share);
  std::exit(0);
}
