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

TEST(Pool, FirstExceptionReachesTheCallerAndThePoolGoesOn) {
  for (const int threads : kThreadCounts) {
    std::atomic<int> blocks{0};
    EXPECT_THROW(kQZC::ParallelFor(
                     1000, threads, 1,
                     [&](std::size_t begin, std::size_t) {
      ++blocks;
      if (begin == 10) throw std::runtime_error("block 10");
                     }),
                 std::runtime_error);
    EXPECT_LT(blocks.load(), 1000) << "the hand-out stops after a failure";
    std::atomic<std::size_t> sum{0};
    kQZC::ParallelFor(1000, threads, 10, [&](std::size_t b, std::size_t e) { sum += e - b; });
    EXPECT_EQ(sum.load(), 1000u);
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

// The default of a count of 0: SetThreads, else QZC_NUM_THREADS, else the hardware's.
TEST(Pool, DefaultThreadCount) {
  const char* saved = std::getenv("QZC_NUM_THREADS");
  const std::string keep = saved ? saved : "";
  const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  unsetenv("QZC_NUM_THREADS");
  EXPECT_EQ(kQZC::Threads(), hardware);
  setenv("QZC_NUM_THREADS", "3", 1);
  EXPECT_EQ(kQZC::Threads(), 3);
  for (const char* wrong : {"0", "-2", "abc", "4x", "99999", ""}) {
    setenv("QZC_NUM_THREADS", wrong, 1);
    EXPECT_EQ(kQZC::Threads(), hardware) << wrong;
  }
  kQZC::SetThreads(5);
  EXPECT_EQ(kQZC::Threads(), 5);
  kQZC::SetThreads(100000);
  EXPECT_EQ(kQZC::Threads(), 1024);
  kQZC::SetThreads(0);
  EXPECT_EQ(kQZC::Threads(), hardware);
  if (saved)
    setenv("QZC_NUM_THREADS", keep.c_str(), 1);
  else
    unsetenv("QZC_NUM_THREADS");
}

}  // namespace
