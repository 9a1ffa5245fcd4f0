// The library's pool of threads (QZCThreads.h) and the batch calls split over it: the same bits
// on 1, 2, 3 and 8 threads on both roads (contiguous, strided and broadcast columns), every
// index exactly once, nested calls and calls from several threads of the caller without
// deadlock, exceptions, the thread count's rules, and threads started once.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QZCBatch.h"
#include "QZCThreads.h"
#include "SplitMix64.h"

namespace {

constexpr int kThreadCounts[] = {1, 2, 3, 8};

// Uniform numbers in [0, 1) from the project's generator.
struct Uniform {
  qzc::SplitMix64 generator;
  double operator()() { return generator.Unit(); }
};

// Showers over four years, cores within 10 km, some NaN and some beyond the horizon. Enough for
// several blocks of kQZC::kBatchGrain and a short last one.
struct Showers {
  std::size_t n = 5 * kQZC::kBatchGrain + 77;
  std::vector<std::uint32_t> gps;
  std::vector<double> u, v, x, y, covUU, covVV, covUV, dut1;
  Showers() {
    Uniform r{qzc::SplitMix64(2024)};
    for (std::size_t i = 0; i < n; ++i) {
      gps.push_back(static_cast<std::uint32_t>(1.23e9 + 1.26e8 * r()));
      const double s = std::sqrt(r()) * 0.9, a = 6.283185307179586 * r();
      u.push_back(i % 997 == 5 ? std::nan("") : s * std::cos(a) * (i % 1009 == 3 ? 2 : 1));
      v.push_back(s * std::sin(a));
      x.push_back(2e4 * r() - 1e4);
      y.push_back(2e4 * r() - 1e4);
      covUU.push_back(1e-4 * r());
      covVV.push_back(1e-4 * r());
      covUV.push_back(1e-6 * (r() - 0.5));
      dut1.push_back(0.8 * r() - 0.4);
    }
  }
};

// The ten outputs of showers2sky, with the columns' steps as given.
std::vector<double> Sky(const Showers& s, TSkyFrame frame, int threads, bool strided,
                        std::size_t n) {
  std::vector<double> out(10 * n, -1.0);
  TShowerColumns in;
  in.count = n;
  // Strided: every second element of the data (n of them), the core broadcast (step 0).
  const std::ptrdiff_t step = strided ? 2 : 1;
  in.gps = {s.gps.data(), step};
  in.u = {s.u.data(), step};
  in.v = {s.v.data(), step};
  in.x = {s.x.data(), strided ? 0 : 1};
  in.y = {s.y.data(), strided ? 0 : 1};
  in.covUU = {s.covUU.data(), step};
  in.covVV = {s.covVV.data(), step};
  in.covUV = {s.covUV.data(), step};
  if (strided) in.dut1 = {s.dut1.data(), 1};
  TShowerSkyColumns sky;
  sky.zenith = &out[0 * n];
  sky.azimuth = &out[1 * n];
  sky.ra = &out[2 * n];
  sky.dec = &out[3 * n];
  sky.l = &out[4 * n];
  sky.b = &out[5 * n];
  sky.dzenith = &out[6 * n];
  sky.dazimuth = &out[7 * n];
  sky.sgl = &out[8 * n];
  sky.sgb = &out[9 * n];
  TBatchOptions options;
  options.frame = frame;
  options.threads = threads;
  showers2sky(in, sky, options);
  return out;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(BatchThreads, ShowersTheSameBitsOnAnyThreadCount) {
  const Showers s;
  for (const TSkyFrame frame : {TSkyFrame::kICRS, TSkyFrame::kOfDate}) {
    for (const bool strided : {false, true}) {
      const std::size_t n = strided ? s.n / 2 : s.n;
      const std::vector<double> one = Sky(s, frame, 1, strided, n);
      for (const int threads : kThreadCounts) {
        EXPECT_TRUE(SameBits(Sky(s, frame, threads, strided, n), one))
            << "frame " << static_cast<int>(frame) << " strided " << strided << " threads "
            << threads;
      }
    }
  }
}

TEST(BatchThreads, LocalTheSameBitsOnAnyThreadCount) {
  const Showers s;
  std::vector<double> gps(s.n), ra(s.n), dec(s.n);
  Uniform r{qzc::SplitMix64(7)};
  for (std::size_t i = 0; i < s.n; ++i) {
    gps[i] = s.gps[i] + r();
    ra[i] = 360 * r();
    dec[i] = std::asin(2 * r() - 1) * 57.29577951308232;
  }
  for (const TSkyFrame frame : {TSkyFrame::kICRS, TSkyFrame::kOfDate}) {
    if (frame == TSkyFrame::kOfDate)
      for (double& g : gps) g = std::floor(g);
    for (const bool strided : {false, true}) {
      const std::size_t n = strided ? s.n / 2 : s.n;
      const auto run = [&](int threads) {
        std::vector<double> out(4 * n, -1.0);
        TSkyColumns in;
        in.count = n;
        in.gps = {gps.data(), strided ? 2 : 1};
        in.ra = {ra.data(), strided ? 2 : 1};
        in.dec = {dec.data(), strided ? 2 : 1};
        in.x = {s.x.data(), strided ? 0 : 1};
        in.y = {s.y.data(), strided ? 0 : 1};
        if (strided && frame == TSkyFrame::kICRS) in.xp = {s.dut1.data(), 1};
        TBatchOptions options;
        options.frame = frame;
        options.threads = threads;
        sky2local(in, {&out[0], &out[n], &out[2 * n], &out[3 * n]}, options);
        return out;
      };
      const std::vector<double> one = run(1);
      for (const int threads : kThreadCounts)
        EXPECT_TRUE(SameBits(run(threads), one)) << "strided " << strided << " threads " << threads;
    }
  }
}

TEST(BatchThreads, NegativeThreadCountIsRefused) {
  TBatchOptions options;
  options.threads = -1;
  EXPECT_THROW(showers2sky(TShowerColumns(), TShowerSkyColumns(), options), std::invalid_argument);
  EXPECT_THROW(sky2local(TSkyColumns(), TLocalColumns(), options), std::invalid_argument);
  EXPECT_THROW(kQZC::SetThreads(-2), std::invalid_argument);
  EXPECT_THROW(kQZC::ParallelFor(10, -1, 1, [](std::size_t, std::size_t) {}),
               std::invalid_argument);
}

// Every index once, in blocks of the grain (the last shorter), on any count and grain.
TEST(Pool, EveryIndexExactlyOnceInBlocksOfTheGrain) {
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}, std::size_t{100003}}) {
    for (const std::size_t grain :
         {std::size_t{0}, std::size_t{1}, std::size_t{64}, std::size_t{5000}}) {
      for (const int threads : kThreadCounts) {
        std::vector<std::atomic<int>> seen(count);
        std::atomic<bool> badBlock{false};
        const std::size_t g = grain == 0 ? 1 : grain;
        kQZC::ParallelFor(count, threads, grain, [&](std::size_t begin, std::size_t end) {
          if (begin % g != 0 || end <= begin || (end - begin != g && end != count)) badBlock = true;
          for (std::size_t i = begin; i < end; ++i) seen[i].fetch_add(1);
        });
        EXPECT_FALSE(badBlock) << count << " " << grain << " " << threads;
        std::size_t wrong = 0;
        for (const auto& k : seen) wrong += k.load() != 1;
        EXPECT_EQ(wrong, 0u) << count << " " << grain << " " << threads;
      }
    }
  }
}

// A parallel call inside a block runs inline on that block's thread; callers on several threads
// at once, each nesting, all finish with every index done.
TEST(Pool, NestedCallsAndConcurrentCallersDoNotDeadlock) {
  constexpr std::size_t kOuter = 64, kInner = 4096;
  const auto job = [&](std::vector<std::atomic<int>>& seen) {
    kQZC::ParallelFor(kOuter, 8, 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t o = begin; o < end; ++o) {
        const std::thread::id self = std::this_thread::get_id();
        std::atomic<bool> moved{false};
        kQZC::ParallelFor(kInner, 8, 16, [&](std::size_t b, std::size_t e) {
          if (std::this_thread::get_id() != self) moved = true;
          for (std::size_t i = b; i < e; ++i) seen[o * kInner + i].fetch_add(1);
        });
        EXPECT_FALSE(moved) << "a nested call left its thread";
      }
    });
  };
  std::vector<std::vector<std::atomic<int>>> seen(6);
  for (auto& s : seen) s = std::vector<std::atomic<int>>(kOuter * kInner);
  std::vector<std::thread> callers;
  for (auto& s : seen) callers.emplace_back([&job, &s] { job(s); });
  for (auto& t : callers) t.join();
  for (const auto& s : seen) {
    std::size_t wrong = 0;
    for (const auto& k : s) wrong += k.load() != 1;
    EXPECT_EQ(wrong, 0u);
  }
}

// The first exception reaches the caller once every block begun has ended, and the pool runs
// the next call in full. How many blocks ran before the hand-out stopped depends on the threads'
// timing and is not asserted, except on one thread, where the blocks run in order and none after
// the failing one.
TEST(Pool, FirstExceptionReachesTheCallerAndThePoolGoesOn) {
  for (const int threads : kThreadCounts) {
    std::atomic<int> begun{0}, ended{0}, after{0};
    try {
      kQZC::ParallelFor(1000, threads, 1, [&](std::size_t begin, std::size_t) {
        ++begun;
        if (begin > 10) ++after;
        if (begin == 10) {
          ++ended;
          throw std::runtime_error("block 10");
        }
        ++ended;
      });
      ADD_FAILURE() << "no exception on " << threads << " threads";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "block 10") << threads;
      EXPECT_EQ(ended.load(), begun.load()) << "rethrown while blocks ran, threads " << threads;
    }
    if (threads == 1) {
      EXPECT_EQ(after.load(), 0);
    }
    std::atomic<std::size_t> sum{0};
    kQZC::ParallelFor(1000, threads, 10, [&](std::size_t b, std::size_t e) { sum += e - b; });
    EXPECT_EQ(sum.load(), 1000u) << threads;
  }
}

// Threads in the process, from /proc/self/task.
std::size_t TaskCount() {
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return 0;
  std::size_t n = 0;
  while (const dirent* entry = readdir(dir)) n += entry->d_name[0] != '.';
  closedir(dir);
  return n;
}

// The pool's threads are started once: a hundred calls later the process has no more threads
// than after the first, and no call ran on more threads than it asked for.
TEST(Pool, ThreadsAreStartedOnceAndReused) {
  if (TaskCount() == 0) GTEST_SKIP() << "no /proc/self/task";
  const auto call = [](int threads) {
    std::atomic<int> inside{0}, most{0};
    kQZC::ParallelFor(64, threads, 1, [&](std::size_t, std::size_t) {
      const int now = ++inside;
      int seen = most.load();
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      --inside;
    });
    return most.load();
  };
  EXPECT_LE(call(8), 8);
  const std::size_t after = TaskCount();
  for (int k = 0; k < 100; ++k) EXPECT_LE(call(1 + k % 8), 1 + k % 8);
  EXPECT_EQ(TaskCount(), after);
}

// QZC_NUM_THREADS for the length of a test, put back as it was at the end.
class ThreadEnvironment : public testing::Test {
 protected:
  void SetUp() override {
    const char* saved = std::getenv("QZC_NUM_THREADS");
    had_ = saved != nullptr;
    if (had_) saved_ = saved;
  }
  void TearDown() override {
    if (had_)
      setenv("QZC_NUM_THREADS", saved_.c_str(), 1);
    else
      unsetenv("QZC_NUM_THREADS");
    kQZC::SetThreads(0);
  }
  // QZC_NUM_THREADS set to `value` (nullptr: unset) and read anew.
  static void Use(const char* value) {
    if (value)
      setenv("QZC_NUM_THREADS", value, 1);
    else
      unsetenv("QZC_NUM_THREADS");
    kQZC::SetThreads(0);
  }

 private:
  bool had_ = false;
  std::string saved_;
};

int Hardware() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

// The default of a count of 0: SetThreads, else QZC_NUM_THREADS, else the hardware's.
TEST_F(ThreadEnvironment, DefaultThreadCount) {
  Use(nullptr);
  EXPECT_EQ(kQZC::Threads(), Hardware());
  Use("");  // empty: as if unset
  EXPECT_EQ(kQZC::Threads(), Hardware());
  for (const auto& [text, count] : {std::pair{"3", 3}, {"+7", 7}, {"1024", 1024}, {"0002", 2}}) {
    Use(text);
    EXPECT_EQ(kQZC::Threads(), count) << text;
  }
  kQZC::SetThreads(5);
  EXPECT_EQ(kQZC::Threads(), 5);
  kQZC::SetThreads(1024);
  EXPECT_EQ(kQZC::Threads(), 1024);
  Use(nullptr);
  EXPECT_EQ(kQZC::Threads(), Hardware());
}

// A count over the pool's limit is an error, not silently 1024, and leaves the default alone.
TEST_F(ThreadEnvironment, SetThreadsOverTheLimitIsRefused) {
  kQZC::SetThreads(3);
  for (const int wrong : {1025, 100000, 1 << 30}) {
    try {
      kQZC::SetThreads(wrong);
      ADD_FAILURE() << wrong << " taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(std::to_string(wrong) + " is over 1024"),
                std::string::npos)
          << e.what();
    }
    EXPECT_EQ(kQZC::Threads(), 3) << wrong;
  }
}

// The environment is read once: a change takes effect at the next SetThreads, not at the next
// call (glibc reads /sys for the hardware's count at every call; the library reads it with the
// environment).
TEST_F(ThreadEnvironment, TheCountIsReadOnceAndAgainAtSetThreads) {
  Use("3");
  EXPECT_EQ(kQZC::Threads(), 3);
  setenv("QZC_NUM_THREADS", "6", 1);
  EXPECT_EQ(kQZC::Threads(), 3);
  setenv("QZC_NUM_THREADS", "abc", 1);
  EXPECT_EQ(kQZC::Threads(), 3);
  kQZC::SetThreads(0);
  EXPECT_THROW(kQZC::Threads(), std::invalid_argument);
  setenv("QZC_NUM_THREADS", "6", 1);
  kQZC::SetThreads(2);
  EXPECT_EQ(kQZC::Threads(), 2);
  kQZC::SetThreads(0);
  EXPECT_EQ(kQZC::Threads(), 6);
}

// A QZC_NUM_THREADS that is not a count from 1 to 1024 is refused with the message qzc gives for
// its --threads, by Threads() and by every call that would take its count from it, large or
// small; a call with a count of its own, or after SetThreads, runs.
TEST_F(ThreadEnvironment, WrongEnvironmentIsRefused) {
  const Showers s;
  for (const auto& [text, shown] : {std::pair{"0", "'0'"},
                                    {"-2", "'-2'"},
                                    {"abc", "'abc'"},
                                    {"4x", "'4x'"},
                                    {"1025", "'1025'"},
                                    {"99999999999999999999", "'99999999999999999999'"},
                                    {" 4", "' 4'"},
                                    {"+", "'+'"},
                                    {"2\n", "'2?'"}}) {
    Use(text);
    const std::string message =
        std::string("QZC_NUM_THREADS ") + shown + " is not a whole number from 1 to 1024";
    try {
      kQZC::Threads();
      ADD_FAILURE() << text << " taken";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), message);
    }
    for (const std::size_t n : {std::size_t{1}, s.n}) {
      EXPECT_THROW(Sky(s, TSkyFrame::kOfDate, 0, false, n), std::invalid_argument) << text << n;
      EXPECT_NO_THROW(Sky(s, TSkyFrame::kOfDate, 2, false, n)) << text << n;
    }
    EXPECT_THROW(kQZC::ParallelFor(10, 0, 1, [](std::size_t, std::size_t) {}),
                 std::invalid_argument);
    kQZC::SetThreads(2);
    EXPECT_EQ(kQZC::Threads(), 2) << text;
  }
}

}  // namespace
