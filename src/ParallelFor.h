// Internal to the library (not installed, not exported): a small parallel loop over an index
// range, the one place where the library starts threads. Each call starts its workers and
// joins them before it returns; nothing is shared between calls.
#ifndef QZC_PARALLEL_FOR_H
#define QZC_PARALLEL_FOR_H

#include <cstddef>
#include <functional>

namespace kQZC::detail {

// The number of threads a call asking for `requested` runs on: requested itself when it is
// 1 or more (at most 1024); for 0, the positive integer in the environment variable QZC_NUM_THREADS
// when it holds one (at most 1024), else the hardware's thread count (at least 1). A negative
// request throws std::invalid_argument. Reads the environment with getenv: a program that changes
// the environment from another thread at the same time serialises that itself.
unsigned ThreadCount(int requested);

// ParallelFor(count, threads, fn, grain): calls fn(begin, end) over consecutive blocks that
// cover [0, count) exactly once, on ThreadCount(threads) threads (the caller's thread is one
// of them; 1 runs everything on it, in order). Blocks hold `grain` indices (the last fewer)
// and are handed out one at a time, so uneven blocks balance; no more threads start than
// there are blocks. fn must be safe to call from several threads at once on disjoint blocks.
// An exception thrown by fn stops the hand-out of further blocks and the first one is
// rethrown on the caller's thread once every worker has finished.
void ParallelFor(std::size_t count, int threads,
                 const std::function<void(std::size_t begin, std::size_t end)>& fn,
                 std::size_t grain = 1024);

}  // namespace kQZC::detail

#endif
