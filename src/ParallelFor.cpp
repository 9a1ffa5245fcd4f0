#include "ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kQZC::detail {

namespace {

constexpr long kMaxThreads = 1024;

// The positive integer QZC_NUM_THREADS holds, or 0 when it is unset or holds anything else.
unsigned EnvThreads() {
  const char* text = std::getenv("QZC_NUM_THREADS");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || n < 1 || n > kMaxThreads) return 0;
  return static_cast<unsigned>(n);
}

}  // namespace

unsigned ThreadCount(int requested) {
  if (requested < 0) throw std::invalid_argument("thread count must be 0 (automatic) or positive");
  if (requested > 0) return static_cast<unsigned>(std::min<long>(requested, kMaxThreads));
  if (const unsigned env = EnvThreads()) return env;
  return std::max(1u, std::thread::hardware_concurrency());
}

void ParallelFor(std::size_t count, int threads,
                 const std::function<void(std::size_t begin, std::size_t end)>& fn,
                 std::size_t grain) {
  if (count == 0) return;
  if (grain == 0) grain = 1;
  const std::size_t blocks = count / grain + (count % grain != 0);
  const std::size_t workers = std::min<std::size_t>(ThreadCount(threads), blocks);
  if (workers <= 1) {
    for (std::size_t begin = 0; begin < count; begin += grain)
      fn(begin, begin + std::min(grain, count - begin));
    return;
  }

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr first;
  std::mutex firstMutex;
  auto work = [&] {
    try {
      while (!failed.load(std::memory_order_relaxed)) {
        const std::size_t block = next.fetch_add(1, std::memory_order_relaxed);
        if (block >= blocks) break;
        const std::size_t begin = block * grain;
        fn(begin, begin + std::min(grain, count - begin));
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(firstMutex);
      if (!first) first = std::current_exception();
      failed.store(true, std::memory_order_relaxed);
    }
  };
  // A plain array: the members of std::vector<std::thread> that an unoptimised build leaves
  // out of line would be exported with the library's interface.
  const std::size_t helpers = workers - 1;
  std::unique_ptr<std::thread[]> pool(new std::thread[helpers]);
  try {
    for (std::size_t t = 0; t < helpers; ++t) pool[t] = std::thread(work);
  } catch (...) {
    // A thread that cannot start leaves its share to the others.
  }
  work();
  for (std::size_t t = 0; t < helpers; ++t)
    if (pool[t].joinable()) pool[t].join();
  if (first) std::rethrow_exception(first);
}

}  // namespace kQZC::detail
