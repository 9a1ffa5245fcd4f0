/// @file
/// QZCThreads: the library's threads, and the loop its batch calls split their arrays with
/// (@ref library).

/** @addtogroup library
@details
### Threads (QZCThreads.h)
The library keeps one pool of worker threads for the process, started the first time a call
needs them and reused by every later call (no thread is started per call). The batch calls
(showers2sky, sky2local; QZCBatch.h), the exposure, the scrambling and the ICRS road's nodes
split large arrays over it in contiguous blocks; every element is computed as on one thread,
so results are bit for bit the same whatever the number of threads.

How many threads a call uses: its own argument (TBatchOptions::threads,
TExposureOptions::threads, the threads argument of scramble) when positive, else the process
default of SetThreads, else the whole number from 1 to 1024 in the environment variable
QZC_NUM_THREADS, else the hardware's thread count. 1 runs on the caller's thread alone. The
environment and the hardware's count are read once, when a call first needs them, and again
only after SetThreads: a call costs no system call to learn its count. A QZC_NUM_THREADS that
holds anything else (0, a negative number, text, more than 1024) is refused, not ignored: every
call that would take its count from it throws std::invalid_argument saying so. An array that
fits in one block runs on the caller's thread without touching the pool.

Thread safety: every function here may be called from several threads at once. A call made
from inside a block of the pool (a nested parallel call) runs on its own thread, in order,
without waiting for the pool, so nesting never deadlocks. Calls from several threads of the
caller share the pool; each also works on its own blocks, so none waits on another's. After
fork() the child starts a pool of its own when it first needs one.
*/

#ifndef QZC_QZCTHREADS_H
#define QZC_QZCTHREADS_H

#include <cstddef>
#include <type_traits>
#include <utility>

#include "QZCExport.h"

/// @addtogroup library
/// @{

namespace kQZC {

/// Sets the process-wide default number of threads of the library's parallel calls.
/// Every call reads QZC_NUM_THREADS and the hardware's thread count again when the automatic
/// count is next needed.
/// @param[in] threads 0: automatic again (QZC_NUM_THREADS, else the hardware's thread count);
///   1: no threads beyond the caller's; n > 1: n threads, the caller's among them (at most 1024)
/// @throws std::invalid_argument for a negative count or one over 1024 (the default is left as
///   it was)
QZC_EXPORT void SetThreads(int threads);

/// The number of threads a call that leaves its count at 0 runs on now.
/// @return SetThreads' value when one was set, else QZC_NUM_THREADS when it is set and not empty
///   (a whole number from 1 to 1024, a leading '+' allowed), else the hardware's thread count
///   (at least 1, at most 1024)
/// @throws std::invalid_argument when the count would come from a QZC_NUM_THREADS holding
///   anything else, with the message "QZC_NUM_THREADS '...' is not a whole number from 1 to 1024"
QZC_EXPORT int Threads();

/// The pool's loop: fn(context, begin, end) over consecutive blocks of `grain` indices (the last
/// fewer) that cover [0, count) exactly once, on up to `threads` threads (0: Threads()), the
/// caller's among them. Blocks are handed out one at a time so uneven ones balance; no more
/// threads work than there are blocks, and one block, one thread or a nested call runs on the
/// caller's thread in order. fn must be safe to call from several threads at once on disjoint
/// blocks. An exception thrown by fn stops the hand-out of further blocks; the first is rethrown
/// on the caller's thread once every block begun has ended.
/// @param[in] count number of indices
/// @param[in] threads thread count as above; negative: std::invalid_argument (as is 0 with a
///   QZC_NUM_THREADS that Threads() refuses, whatever the count)
/// @param[in] grain indices per block (0 is taken as 1)
/// @param[in] fn the block's work
/// @param[in] context passed to fn unchanged
QZC_EXPORT void ParallelBlocks(std::size_t count, int threads, std::size_t grain,
                               void (*fn)(void* context, std::size_t begin, std::size_t end),
                               void* context);

/// ParallelBlocks for a callable: fn(begin, end) on each block. Header-only.
/// @param[in] count number of indices
/// @param[in] threads thread count (0: Threads())
/// @param[in] grain indices per block
/// @param[in] fn callable as fn(std::size_t begin, std::size_t end)
template <typename F>
void ParallelFor(std::size_t count, int threads, std::size_t grain, F&& fn) {
  using Fn = std::remove_reference_t<F>;
  ParallelBlocks(
      count, threads, grain,
      [](void* context, std::size_t begin, std::size_t end) {
    (*static_cast<Fn*>(context))(begin, end);
      },
      const_cast<void*>(static_cast<const void*>(&fn)));
}

}  // namespace kQZC

/// @}

#endif
