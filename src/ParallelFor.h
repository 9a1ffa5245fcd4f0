// Internal to the library (not installed, not exported): the parallel loop of the library's own
// units over the pool of QZCThreads.h (kQZC::ParallelBlocks), with the thread count's rules.
#ifndef QZC_PARALLEL_FOR_H
#define QZC_PARALLEL_FOR_H

#include <cstddef>
#include <functional>

namespace kQZC::detail {

// The number of threads a call asking for `requested` runs on: requested itself when it is
// 1 or more (at most 1024); for 0, kQZC::SetThreads' value when one is set, else the whole
// number in the environment variable QZC_NUM_THREADS (1 to 1024; anything else throws
// std::invalid_argument), else the hardware's thread count (at least 1). Those two are read
// once, and again after SetThreads. A negative request throws std::invalid_argument. Reads the
// environment with getenv: a program that changes the environment from another thread at the
// same time serialises that itself.
unsigned ThreadCount(int requested);

// ParallelFor(count, threads, fn, grain): kQZC::ParallelBlocks(count, threads, grain, ...) with
// fn(begin, end) on each block (QZCThreads.h: the caller's thread is one of the threads, 1 or a
// nested call runs everything on it in order; an exception of fn is rethrown on the caller's
// thread once every block begun has ended).
void ParallelFor(std::size_t count, int threads,
                 const std::function<void(std::size_t begin, std::size_t end)>& fn,
                 std::size_t grain = 1024);

}  // namespace kQZC::detail

#endif
