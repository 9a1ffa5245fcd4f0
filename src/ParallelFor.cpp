#include "ParallelFor.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "QZCThreads.h"

namespace kQZC::detail {

namespace {

constexpr long kMaxThreads = 1024;

// SetThreads' value; 0 while none is set.
std::atomic<int> gDefaultThreads{0};

// The automatic count (QZC_NUM_THREADS, else the hardware's), read once: positive, the count;
// 0, not read yet (or SetThreads was called since); -1, QZC_NUM_THREADS holds something other
// than a count, gEnvError says what. glibc reads /sys/devices/system/cpu/online on every
// hardware_concurrency() call, which would cost a small batch many times its work.
std::atomic<int> gAutomatic{0};
std::mutex gAutomaticMutex;  // guards reading the environment and gEnvError
std::string gEnvError;

// A count as decimal text (snprintf: std::to_string would export a template's static table).
std::string Decimal(long n) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", n);
  return text;
}

// The text of a value in a message: at most 40 characters, control characters as '?'.
std::string Quoted(const char* text) {
  std::string out = "'";
  std::size_t k = 0;
  for (; text[k] != '\0' && k < 40; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  if (text[k] != '\0') out += "...";
  return out + "'";
}

// QZC_NUM_THREADS: 0 when it is unset or empty, the count when it is a whole number from 1 to
// kMaxThreads (a leading '+' allowed, as qzc's --threads takes it), else -1 with the message.
int EnvThreads(std::string* error) {
  const char* text = std::getenv("QZC_NUM_THREADS");
  if (text == nullptr || *text == '\0') return 0;
  const char* digit = text[0] == '+' ? text + 1 : text;
  long n = *digit == '\0' ? -1 : 0;
  for (; *digit != '\0' && n >= 0; ++digit)
    n = (*digit >= '0' && *digit <= '9' && n <= kMaxThreads) ? 10 * n + (*digit - '0') : -1;
  if (n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
  *error = "QZC_NUM_THREADS " + Quoted(text) + " is not a whole number from 1 to " +
           Decimal(kMaxThreads);
  return -1;
}

// The automatic count, reading it when it is not known yet.
unsigned AutomaticThreads() {
  const int known = gAutomatic.load(std::memory_order_acquire);
  if (known > 0) return static_cast<unsigned>(known);
  std::lock_guard<std::mutex> lock(gAutomaticMutex);
  int count = gAutomatic.load(std::memory_order_relaxed);
  if (count == 0) {
    count = EnvThreads(&gEnvError);
    if (count == 0)
      count = static_cast<int>(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1,
                                                    static_cast<unsigned>(kMaxThreads)));
    gAutomatic.store(count, std::memory_order_release);
  }
  if (count < 0) throw std::invalid_argument(gEnvError);
  return static_cast<unsigned>(count);
}

// One call of the loop: its blocks, handed out by `next`, and the helpers working on it.
struct Job {
  std::size_t count = 0, grain = 1, blocks = 0;
  void (*fn)(void*, std::size_t, std::size_t) = nullptr;
  void* context = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex failMutex;
  std::exception_ptr first;  // the first exception of fn, under failMutex
  unsigned wanted = 0;       // helpers it may take (threads - 1); under the pool's mutex
  unsigned joined = 0;       // helpers that took it
  unsigned running = 0;      // helpers still in it
  Job* nextJob = nullptr;    // the pool's list of open jobs
};

// Set on the pool's threads and on a caller while it works on its own blocks: a parallel call
// made there runs inline.
thread_local bool tInBlock = false;

// The pool: workers started once and kept for the life of the process, taking blocks of the
// open jobs. Never destroyed (its threads wait on a condition at exit, which ends them), so that
// no static destructor joins threads that a library unload or exit() may find in any state.
class Pool {
 public:
  void Run(Job& job, unsigned threads) {
    job.wanted = threads - 1;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      Grow(threads - 1);
      job.nextJob = open_;
      open_ = &job;
    }
    work_.notify_all();
    Blocks(job);
    std::unique_lock<std::mutex> lock(mutex_);
    // Every block has been handed out (or the job failed): no helper may join it now.
    for (Job** p = &open_; *p != nullptr; p = &(*p)->nextJob) {
      if (*p == &job) {
        *p = job.nextJob;
        break;
      }
    }
    done_.wait(lock, [&] { return job.running == 0; });
  }

 private:
  // Starts workers until there are `n` (as many as the system allows).
  void Grow(unsigned n) {
    while (workers_ < n) {
      try {
        std::thread(&Pool::Work, this).detach();
      } catch (...) {
        return;  // a thread that cannot start leaves its share to the others
      }
      ++workers_;
    }
  }

  // The blocks of `job` until none is left, on the calling thread.
  static void Blocks(Job& job) {
    const bool outer = tInBlock;
    tInBlock = true;
    try {
      while (!job.failed.load(std::memory_order_relaxed)) {
        const std::size_t block = job.next.fetch_add(1, std::memory_order_relaxed);
        if (block >= job.blocks) break;
        const std::size_t begin = block * job.grain;
        job.fn(job.context, begin, begin + std::min(job.grain, job.count - begin));
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(job.failMutex);
      if (!job.first) job.first = std::current_exception();
      job.failed.store(true, std::memory_order_relaxed);
    }
    tInBlock = outer;
  }

  // An open job that still has blocks and room for a helper, or nullptr.
  Job* Open() const {
    for (Job* j = open_; j != nullptr; j = j->nextJob)
      if (j->joined < j->wanted && j->next.load(std::memory_order_relaxed) < j->blocks &&
          !j->failed.load(std::memory_order_relaxed))
        return j;
    return nullptr;
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Job* job = nullptr;
      work_.wait(lock, [&] { return (job = Open()) != nullptr; });
      ++job->joined;
      ++job->running;
      lock.unlock();
      Blocks(*job);
      lock.lock();
      if (--job->running == 0) done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_, done_;
  Job* open_ = nullptr;
  unsigned workers_ = 0;
};

std::atomic<Pool*> gPool{nullptr};
std::mutex gPoolMade;

// A fork()ed child has none of the parent's threads: it makes a pool of its own when it needs
// one (the parent's is left as it was, its mutex perhaps held by a thread that is not there).
void ForgetPoolInChild() { gPool.store(nullptr); }

Pool& ThePool() {
  if (Pool* pool = gPool.load(std::memory_order_acquire)) return *pool;
  std::lock_guard<std::mutex> lock(gPoolMade);
  if (Pool* pool = gPool.load(std::memory_order_acquire)) return *pool;
  static const bool registered = pthread_atfork(nullptr, nullptr, ForgetPoolInChild) == 0;
  (void)registered;
  Pool* pool = new Pool;
  gPool.store(pool, std::memory_order_release);
  return *pool;
}

}  // namespace

unsigned ThreadCount(int requested) {
  if (requested < 0) throw std::invalid_argument("thread count must be 0 (automatic) or positive");
  if (requested > 0) return static_cast<unsigned>(std::min<long>(requested, kMaxThreads));
  if (const int set = gDefaultThreads.load(std::memory_order_relaxed); set > 0)
    return static_cast<unsigned>(set);
  return AutomaticThreads();
}

void ParallelFor(std::size_t count, int threads,
                 const std::function<void(std::size_t begin, std::size_t end)>& fn,
                 std::size_t grain) {
  kQZC::ParallelBlocks(
      count, threads, grain,
      [](void* context, std::size_t begin, std::size_t end) {
    (*static_cast<const std::function<void(std::size_t, std::size_t)>*>(context))(begin, end);
      },
      const_cast<void*>(static_cast<const void*>(&fn)));
}

}  // namespace kQZC::detail

namespace kQZC {

void SetThreads(int threads) {
  if (threads < 0) throw std::invalid_argument("thread count must be 0 (automatic) or positive");
  if (threads > detail::kMaxThreads)
    throw std::invalid_argument("thread count " + detail::Decimal(threads) + " is over " +
                                detail::Decimal(detail::kMaxThreads) + ", the most the pool runs");
  // The environment and the hardware are read again when the automatic count is next needed.
  {
    std::lock_guard<std::mutex> lock(detail::gAutomaticMutex);
    detail::gAutomatic.store(0, std::memory_order_release);
  }
  detail::gDefaultThreads.store(threads, std::memory_order_relaxed);
}

int Threads() { return static_cast<int>(detail::ThreadCount(0)); }

void ParallelBlocks(std::size_t count, int threads, std::size_t grain,
                    void (*fn)(void* context, std::size_t begin, std::size_t end), void* context) {
  const unsigned wanted = detail::ThreadCount(threads);  // a negative count throws, even for 0
  if (count == 0) return;
  if (grain == 0) grain = 1;
  const std::size_t blocks = count / grain + (count % grain != 0);
  const std::size_t workers = std::min<std::size_t>(wanted, blocks);
  if (workers <= 1 || detail::tInBlock) {
    for (std::size_t begin = 0; begin < count; begin += grain)
      fn(context, begin, begin + std::min(grain, count - begin));
    return;
  }
  detail::Job job;
  job.count = count;
  job.grain = grain;
  job.blocks = blocks;
  job.fn = fn;
  job.context = context;
  detail::ThePool().Run(job, static_cast<unsigned>(workers));
  if (job.first) std::rethrow_exception(job.first);
}

}  // namespace kQZC
