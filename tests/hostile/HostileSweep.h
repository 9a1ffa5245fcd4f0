// The machinery of the hostile-input sweep: hostile values, all-pairs tuples of them, a
// watchdog that bounds the time of every call, the capture of standard output, and the
// collection of failed expectations.
//
// The sweep (test_hostile, tests/hostile/*.cpp, one file per unit of the library) calls every
// public function and method with NaN, the infinities, +-1e300, denormals, -0.0, the int and
// uint32 extremes, ellipsoid rows outside the table, broken zone and date texts, and calendar
// fields far out of range. Every outcome must be the one the headers document (a number in the
// stated range, NaN, outputs left untouched with the console line, std::out_of_range), nothing
// may be written to standard output that the headers do not announce, and every call must
// return within a time bound. The sanitizer build runs it under AddressSanitizer and
// UndefinedBehaviorSanitizer.
#ifndef QZC_TESTS_HOSTILE_SWEEP_H
#define QZC_TESTS_HOSTILE_SWEEP_H

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "StdoutCapture.h"
#include "TestNumbers.h"

namespace qzchostile {

using qzctest::kInf;
using qzctest::kNaN;
using qzctest::Same;
using qzctest::StdoutCapture;

constexpr double kDenormMin = std::numeric_limits<double>::denorm_min();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr std::uint32_t kUint32Max = std::numeric_limits<std::uint32_t>::max();
constexpr double kSentinel = -7777.25;  // written into out-parameters before a call
constexpr int kIntSentinel = -7777;

// Hostile doubles: NaN, the infinities, huge values, denormals and both zeros.
inline std::vector<double> HostileDoubles() {
  return {kNaN, kInf, -kInf, 1e300, -1e300, kDenormMin, -kDenormMin, 1e-310, -0.0, 0.0};
}
// Hostile ints: the extremes and their neighbours, -1, 0, 1.
inline std::vector<double> HostileInts() {
  return {double(kIntMin), double(kIntMin) + 1, -1, 0, 1, double(kIntMax) - 1, double(kIntMax)};
}
// Hostile unsigned 32-bit GPS seconds: 0, the first leap second, and both sides of 2^31.
inline std::vector<double> HostileUint32s() {
  return {0, 1, 46828800, 2147483647.0, 2147483648.0, double(kUint32Max)};
}
// Equinox years: the supported one, the common wrong one, and extremes.
inline std::vector<double> HostileEquinoxes() {
  return {2000, 1950, 0, -1, double(kIntMin), double(kIntMax)};
}
// Ellipsoid rows: the placeholder, real rows, and indices outside 0 to 23.
inline std::vector<double> HostileEllipsoids() {
  return {double(kIntMin), -1, 0, 1, 22, 23, 24, double(kIntMax)};
}

inline std::vector<double> With(std::vector<double> values, std::initializer_list<double> more) {
  values.insert(values.end(), more);
  return values;
}

// What an input slot holds, from tame to NaN: a result that depends on the slot is a number
// in its range for tame input, NaN for NaN or infinite input, and either for huge input (where
// an intermediate may overflow).
enum class Kind { kTame, kHuge, kInfinite, kNaN };

inline Kind KindOf(double x) {
  if (std::isnan(x)) return Kind::kNaN;
  if (std::isinf(x)) return Kind::kInfinite;
  if (std::fabs(x) >= 1e299) return Kind::kHuge;
  return Kind::kTame;
}

using Tuple = std::vector<double>;

inline Kind KindOf(const Tuple& t, std::initializer_list<int> slots) {
  Kind worst = Kind::kTame;
  for (int i : slots) {
    const Kind k = KindOf(t[static_cast<std::size_t>(i)]);
    if (k > worst) worst = k;
  }
  return worst;
}

// One argument of a function: its ordinary value and the hostile values it runs through.
// Ints and unsigned 32-bit values travel as doubles, which hold them exactly.
struct Slot {
  double base;
  std::vector<double> values;
};

// Calls f with the base tuple, with every single slot and every pair of slots through their
// hostile values (all-pairs coverage), and with every slot through its k-th value at once.
template <class F>
void ForTuples(const std::vector<Slot>& slots, F&& f) {
  Tuple base;
  std::size_t longest = 0;
  for (const Slot& s : slots) {
    base.push_back(s.base);
    if (s.values.size() > longest) longest = s.values.size();
  }
  f(static_cast<const Tuple&>(base));
  for (std::size_t i = 0; i < slots.size(); ++i) {
    for (double a : slots[i].values) {
      Tuple t = base;
      t[i] = a;
      f(static_cast<const Tuple&>(t));
      for (std::size_t j = i + 1; j < slots.size(); ++j) {
        for (double b : slots[j].values) {
          Tuple u = t;
          u[j] = b;
          f(static_cast<const Tuple&>(u));
        }
      }
    }
  }
  for (std::size_t k = 0; k < longest; ++k) {
    Tuple t;
    for (const Slot& s : slots)
      t.push_back(s.values.empty() ? s.base : s.values[k % s.values.size()]);
    f(static_cast<const Tuple&>(t));
  }
}

inline int I(double x) { return static_cast<int>(x); }
inline std::uint32_t U32(double x) { return static_cast<std::uint32_t>(x); }

// A text shown with its unprintable bytes escaped, cut after 60 characters.
inline std::string Printable(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < 60; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (text.size() > 60) out += "...(" + std::to_string(text.size()) + " bytes)";
  return out + "\"";
}

inline std::string Describe(const std::string& function, const Tuple& args,
                            const std::string& text) {
  std::ostringstream s;
  s.precision(17);
  s << function << "(";
  for (std::size_t i = 0; i < args.size(); ++i) s << (i ? ", " : "") << args[i];
  if (!text.empty()) s << (args.empty() ? "" : ", ") << text;
  s << ")";
  return s.str();
}

// Aborts the process, naming the call, when one call runs longer than the limit: a hang then
// fails the test at once instead of stalling CI.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::milliseconds limit) : limit_(limit), thread_([this] { Run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void Enter(const std::string& function, const Tuple& args, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    function_ = function;
    args_ = args;
    text_ = text;
    start_ = std::chrono::steady_clock::now();
    busy_ = true;
  }
  void Leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      wake_.wait_for(lock, std::chrono::milliseconds(20));
      if (busy_ && std::chrono::steady_clock::now() - start_ > limit_) {
        std::fprintf(stderr, "hostile sweep: %s has not returned after %lld ms\n",
                     Describe(function_, args_, text_).c_str(),
                     static_cast<long long>(limit_.count()));
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  const std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool busy_ = false;
  std::chrono::steady_clock::time_point start_;
  std::string function_;
  Tuple args_;
  std::string text_;
  std::thread thread_;  // last: starts once the members above exist
};

// Per-call time bound of the sweep: every call here takes microseconds, also under the
// sanitizers.
constexpr std::chrono::milliseconds kCallLimit(5000);

inline Watchdog& TheWatchdog() {
  static Watchdog dog(kCallLimit);
  return dog;
}

// The sweep of one function: each call runs under the watchdog with standard output captured;
// failed expectations are counted and the first few reported in full, naming the call.
class Sweep {
 public:
  explicit Sweep(std::string function) : function_(std::move(function)) {}
  ~Sweep() {
    std::ostringstream report;
    for (const std::string& f : first_) report << "\n  " << f;
    EXPECT_EQ(failures_, 0) << function_ << ": " << failures_ << " failed expectations in "
                            << calls_ << " calls; the first:" << report.str();
    EXPECT_GT(calls_, 0) << function_ << " was never called";
  }
  Sweep(const Sweep&) = delete;
  Sweep& operator=(const Sweep&) = delete;

  // Runs `call` (which may throw; the exception passes on) and returns what it wrote to
  // standard output.
  template <class F>
  std::string Run(const Tuple& args, F&& call, const std::string& text = std::string()) {
    args_ = args;
    text_ = text.empty() ? text : Printable(text);
    ++calls_;
    StdoutCapture capture;
    struct Leave {
      ~Leave() { TheWatchdog().Leave(); }
    } leave;
    TheWatchdog().Enter(function_, args_, text_);
    call();
    return capture.Text();
  }

  // An expectation about the last call; `value` is shown when it fails.
  void Expect(bool ok, const char* what, double value = kNaN) {
    if (ok) return;
    ++failures_;
    if (first_.size() < 12) {
      std::ostringstream s;
      s.precision(17);
      s << Describe(function_, args_, text_) << ": expected " << what << ", got " << value;
      first_.push_back(s.str());
    }
  }

  // A result in [lo, hi] for tame input, NaN for NaN or infinite input, either for huge input.
  void ExpectIn(double value, double lo, double hi, Kind kind, const char* what) {
    const bool inRange = value >= lo && value <= hi;
    switch (kind) {
      case Kind::kTame:
        Expect(inRange, what, value);
        break;
      case Kind::kHuge:
        Expect(inRange || std::isnan(value), what, value);
        break;
      case Kind::kInfinite:
      case Kind::kNaN:
        Expect(std::isnan(value), what, value);
        break;
    }
  }

  // A finite result for tame input, NaN for NaN input, anything for infinite or huge input.
  void ExpectFinite(double value, Kind kind, const char* what) {
    if (kind == Kind::kTame) Expect(std::isfinite(value), what, value);
    if (kind == Kind::kNaN) Expect(std::isnan(value), what, value);
  }

 private:
  std::string function_;
  Tuple args_;
  std::string text_;
  long calls_ = 0;
  long failures_ = 0;
  std::vector<std::string> first_;
};

}  // namespace qzchostile

#endif
