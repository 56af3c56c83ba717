// SPDX-License-Identifier: MIT
#ifndef TUMBRIX_TESTS_TOOL_ARGS_H
#define TUMBRIX_TESTS_TOOL_ARGS_H

// The command line of a test tool, read one argument at a time:
//
//   ToolArgs args("soak", usage, argc, argv);
//   while (args.next()) {
//     if (args.is("--ticks")) ticks = args.value(1L, 1000000L);
//     else args.unknown();
//   }
//
// --help prints the usage to stdout and exits 0. An unknown option, an
// option without its value, or a value that is not a number in its range
// prints one line naming it and the usage to stderr, and exits 2.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

class ToolArgs {
 public:
  ToolArgs(const char* tool, const char* usage, int argc, char** argv)
      : tool_(tool), usage_(usage), argc_(argc), argv_(argv) {}

  /// Moves to the next argument; returns false after the last. Answers
  /// --help itself.
  bool next() {
    if (++i_ >= argc_) return false;
    if (std::strcmp(argv_[i_], "--help") == 0) {
      std::fputs(usage_, stdout);
      std::exit(0);
    }
    return true;
  }

  /// The argument at hand.
  const char* arg() const { return argv_[i_]; }
  /// Whether the argument at hand is option.
  bool is(const char* option) const { return std::strcmp(arg(), option) == 0; }
  /// Whether the argument at hand looks like an option (starts with '-').
  bool is_option() const { return arg()[0] == '-'; }

  /// The option's value, the next argument, as text.
  const char* text() {
    if (i_ + 1 >= argc_) fail(std::string(arg()) + " needs a value");
    return argv_[++i_];
  }

  /// The option's value, the next argument, as a whole decimal number of
  /// type T from min to max.
  template <typename T>
  T value(T min, T max) {
    const char* option = arg();
    const char* v = text();
    T n;
    if (!whole(v, min, max, &n))
      fail(std::string(option) + " wants a whole number from " +
           std::to_string(min) + " to " + std::to_string(max) + ", not '" + v +
           "'");
    return n;
  }

  /// The argument at hand as a decimal number from min to max.
  double number(double min, double max) const {
    const char* v = arg();
    errno = 0;
    char* end = nullptr;
    const double n = std::strtod(v, &end);
    if (!starts_like_a_number(v) || *end != '\0' || errno != 0 ||
        !std::isfinite(n) || n < min || n > max) {
      char range[64];
      std::snprintf(range, sizeof range, " from %g to %g", min, max);
      fail(std::string("'") + v + "' is not a number" + range);
    }
    return n;
  }

  /// Refuses the argument at hand as an unknown option or argument.
  [[noreturn]] void unknown() const {
    fail(std::string(is_option() ? "unknown option " : "unexpected argument ") +
         arg());
  }

  /// Prints "<tool>: <message>" and the usage to stderr and exits 2.
  [[noreturn]] void fail(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\n%s", tool_, message.c_str(), usage_);
    std::exit(2);
  }

 private:
  // A digit, or a sign and a digit, first: strtod and strtoull would skip
  // white space, and strtoull would take "-1" as its largest value.
  static bool starts_like_a_number(const char* v) {
    const char* d = (*v == '-' || *v == '+') ? v + 1 : v;
    return *d >= '0' && *d <= '9';
  }

  template <typename T>
  static bool whole(const char* v, T min, T max, T* out) {
    static_assert(std::is_integral<T>::value, "a whole number");
    if (!starts_like_a_number(v)) return false;
    if (std::is_unsigned<T>::value && *v == '-') return false;
    errno = 0;
    char* end = nullptr;
    if (std::is_signed<T>::value) {
      const long long n = std::strtoll(v, &end, 10);
      if (*end != '\0' || errno != 0 || n < static_cast<long long>(min) ||
          n > static_cast<long long>(max))
        return false;
      *out = static_cast<T>(n);
    } else {
      const unsigned long long n = std::strtoull(v, &end, 10);
      if (*end != '\0' || errno != 0 ||
          n < static_cast<unsigned long long>(min) ||
          n > static_cast<unsigned long long>(max))
        return false;
      *out = static_cast<T>(n);
    }
    return true;
  }

  const char* tool_;
  const char* usage_;
  int argc_;
  char** argv_;
  int i_ = 0;
};

#endif  // TUMBRIX_TESTS_TOOL_ARGS_H
