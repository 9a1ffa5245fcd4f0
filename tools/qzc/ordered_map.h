// The ordered parallel map of the tool's streaming commands (qzc showers, qzc local, qzc
// exposure): work items filled in order on the calling thread, worked on by a set of worker
// threads in any order, and handed back to the calling thread in the order they were filled.
//
// Contract:
//   - The map owns a fixed ring of Slots() items, made once and reused: so the memory of a run
//     is at most that many items whatever the thread count, the input's length or its rows'.
//     Items are opaque to it: what one holds and what the work does is the caller's.
//   - Every item goes the same road, on one thread as on many: Open (a free item, filled by the
//     caller), Submit (numbered and queued), the work on one of Workers() threads (1 thread is
//     one worker), then `emit` on the calling thread, strictly in submission order, exactly once
//     for each item submitted. Open, Submit and Drain are called from one thread only, and that
//     thread is the one that runs `emit`.
//   - Open waits, emitting the oldest first, while every slot is in flight; Submit emits the
//     items already done without waiting; Drain waits for and emits every item submitted.
//   - An exception thrown by the work is kept with its item and rethrown on the calling thread
//     in the item's place, in place of its `emit`. An exception thrown by `emit` leaves the
//     map as it is: later items are neither emitted nor lost track of. The destructor stops the
//     workers (an item queued and not begun is left unworked) and joins them.
//   - Submit throws std::system_error when not one worker thread can be started.
// Build the tests' executable with QZC_PIPELINE_DELAYS defined and each hand-off sleeps a
// random few microseconds, so that the stress test meets every interleaving it can; otherwise
// the hand-offs cost nothing.
#ifndef QZC_TOOLS_ORDERED_MAP_H
#define QZC_TOOLS_ORDERED_MAP_H

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#ifdef QZC_PIPELINE_DELAYS
#include <chrono>
#include <random>
#endif

namespace qzc {

// The most items in flight (being filled, queued, worked on or waiting to be emitted) of any
// map, whatever its thread count.
constexpr std::size_t kMaxInFlight = 32;

// A hand-off between the threads of a map: where the tests' build sleeps.
inline void HandOff() {
#ifdef QZC_PIPELINE_DELAYS
  thread_local std::minstd_rand random(static_cast<unsigned>(
      std::hash<std::thread::id>()(std::this_thread::get_id()) ^
      static_cast<std::size_t>(std::chrono::steady_clock::now().time_since_epoch().count())));
  const unsigned draw = static_cast<unsigned>(random() % 8);
  if (draw < 3) std::this_thread::sleep_for(std::chrono::microseconds(draw * draw * 60));
#endif
}

template <typename Item>
class OrderedMap {
 public:
  using Work = std::function<void(Item&)>;
  using Emit = std::function<void(Item&)>;

  // OrderedMap(threads, make, work, emit): `threads` workers (at least 1, at most one less than
  // kMaxInFlight) and a ring of twice as many slots and two more (at most kMaxInFlight): room
  // for the block being filled, and for the blocks done behind one that is slow to finish
  // (its thread preempted, say) while the other workers go on. Each item is made by make();
  // work(item) runs on a worker, emit(item) on the calling thread. The workers start at the
  // first Submit.
  OrderedMap(int threads, const std::function<std::unique_ptr<Item>()>& make, Work work, Emit emit)
      : workers_(std::clamp<std::size_t>(threads > 0 ? static_cast<std::size_t>(threads) : 1, 1,
                                         kMaxInFlight - 1)),
        work_(std::move(work)), emit_(std::move(emit)) {
    slots_.resize(std::min(2 * workers_ + 2, kMaxInFlight));
    for (Slot& slot : slots_) slot.item = make();
  }
  OrderedMap(const OrderedMap&) = delete;
  OrderedMap& operator=(const OrderedMap&) = delete;

  ~OrderedMap() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  std::size_t Workers() const { return workers_; }
  std::size_t Slots() const { return slots_.size(); }

  // The item to fill next: the same one until it is submitted.
  Item& Open() {
    while (submitted_ - emitted_ == slots_.size()) EmitOldest(true);
    HandOff();
    return *Ring(submitted_).item;
  }

  // Queues the item Open gave for the work, then emits those done.
  void Submit() {
    if (threads_.empty()) Start();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      Ring(submitted_).done = false;
      ++submitted_;
    }
    HandOff();
    queued_.notify_one();
    while (emitted_ < submitted_ && EmitOldest(false)) {
    }
  }

  // Every item submitted worked on and emitted.
  void Drain() {
    while (emitted_ < submitted_) EmitOldest(true);
  }

 private:
  struct Slot {
    std::unique_ptr<Item> item;
    bool done = false;         // under mutex_
    std::exception_ptr error;  // what the work threw
  };

  Slot& Ring(std::uint64_t sequence) { return slots_[sequence % slots_.size()]; }

  // The workers; where the system gives fewer threads (a limit on them or on memory) the map
  // goes on with those it has, and throws std::system_error only when it has none.
  void Start() {
    threads_.reserve(workers_);
    for (std::size_t k = 0; k < workers_; ++k) {
      try {
        threads_.emplace_back([this] { Worker(); });
      } catch (const std::system_error&) {
        if (threads_.empty()) throw;
        return;
      }
    }
  }

  // Emits the oldest item in flight, waiting for it or not; false when it is not done.
  bool EmitOldest(bool wait) {
    Slot& slot = Ring(emitted_);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!slot.done && !wait) return false;
      finished_.wait(lock, [&] { return slot.done; });
    }
    HandOff();
    ++emitted_;
    if (slot.error) std::rethrow_exception(std::exchange(slot.error, nullptr));
    emit_(*slot.item);
    return true;
  }

  void Worker() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      queued_.wait(lock, [&] { return taken_ < submitted_ || stopping_; });
      if (stopping_) return;
      Slot& slot = Ring(taken_++);
      lock.unlock();
      HandOff();
      try {
        work_(*slot.item);
      } catch (...) {
        slot.error = std::current_exception();
      }
      HandOff();
      lock.lock();
      slot.done = true;
      finished_.notify_one();
    }
  }

  const std::size_t workers_;
  const Work work_;
  const Emit emit_;
  std::vector<Slot> slots_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable queued_, finished_;
  // Items [emitted_, submitted_) are in flight, [emitted_, taken_) taken by a worker.
  std::uint64_t submitted_ = 0;  // written under mutex_ by the calling thread
  std::uint64_t taken_ = 0;      // under mutex_
  std::uint64_t emitted_ = 0;    // the calling thread's
  bool stopping_ = false;        // under mutex_
};

// The block being filled of a map whose items are blocks of rows (a `rows` vector and Reset()):
// Open gives it, emptied by Reset when first opened; Close hands it to the map unless it holds
// no row; Drain closes it and waits for every block to be emitted.
template <typename Block>
class BlockFiller {
 public:
  explicit BlockFiller(OrderedMap<Block>* map) : map_(map) {}
  Block* Open() {
    if (open_ == nullptr) {
      open_ = &map_->Open();
      open_->Reset();
    }
    return open_;
  }
  void Close() {
    if (open_ == nullptr || open_->rows.empty()) return;
    open_ = nullptr;
    map_->Submit();
  }
  void Drain() {
    Close();
    map_->Drain();
  }

 private:
  OrderedMap<Block>* map_;
  Block* open_ = nullptr;
};

}  // namespace qzc

#endif
