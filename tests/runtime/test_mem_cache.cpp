// The per-thread buffer cache and the thread registry. Scenarios run in
// threads of their own, so each starts with an empty cache; those that need
// a fresh registry (thread numbers, generation) run in a child process.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/core.h"
#include "runtime/mem.h"
#include "runtime/platform/platform.h"
#include "support/child.h"

namespace test_mem_cache {

namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;

template <class F>
void in_thread(F f) {
  std::thread t(f);
  t.join();
}

qvn::mem_cache_view view(int32_t number = 0) {
  qvn::mem_cache_view v;
  EXPECT_TRUE(qvn::mem_cache_view_get(number, &v));
  return v;
}

int entry_of(const qvn::mem_cache_view& v, const void* p) {
  for (int i = 0; i < v.count; ++i)
    if (v.aligned[i] == reinterpret_cast<uintptr_t>(p)) return i;
  return -1;
}

// A block of qvn_malloc: its header describes it.
bool is_block(const void* p, uint64_t size, int32_t alignment) {
  qvn::mem_block_header h;
  std::memcpy(&h, static_cast<const char*>(p) - sizeof h, sizeof h);
  return h.alignment == alignment && h.total == size + alignment + 24 &&
         h.raw + 24 <= reinterpret_cast<uintptr_t>(p);
}

// Runs fn in a child process and expects it to finish with every check held.
template <class F>
void in_child(F fn, const qvn_test::env_list& env = {}) {
  qvn_test::child_result r = qvn_test::run_in_child(
      [&] {
        fn();
        std::printf("%s", testing::Test::HasFailure() ? "\nchild failed" : "\nchild held");
      },
      env);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("\nchild held"), std::string::npos) << r.out;
}

TEST(MemCache, RepeatedRequestGetsTheSameBuffer) {
  in_thread([] {
    void* p = qvn::mem_buffer_alloc(MiB, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    std::memset(p, 1, MiB);
    qvn::mem_buffer_free(p);
    void* q = qvn::mem_buffer_alloc(MiB, 64);
    EXPECT_EQ(q, p);
    // A smaller request at a larger alignment is served by the same buffer,
    // which keeps its capacity.
    qvn::mem_buffer_free(q);
    void* r = qvn::mem_buffer_alloc(1000, 4096);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 4096, 0u);
    qvn::mem_cache_view v = view();
    EXPECT_EQ(v.count, 1);
    EXPECT_EQ(v.capacity[0], MiB + 64);
    EXPECT_EQ(v.requested[0], 1000u);
    std::memset(r, 2, 1000);
    qvn::mem_buffer_free(r);
    qvn::mem_buffer_release_thread();
  });
}

TEST(MemCache, SmallestLargerFreeBufferIsTakenFirstSmallerIsReplaced) {
  in_thread([] {
    void* b[5];
    for (int i = 0; i < 5; ++i) b[i] = qvn::mem_buffer_alloc((i + 1) * MiB, 64);
    for (void* p : b) qvn::mem_buffer_free(p);
    void* mid = qvn::mem_buffer_alloc(5 * MiB / 2, 64);
    EXPECT_EQ(mid, b[2]);  // the 3 MiB buffer
    void* big = qvn::mem_buffer_alloc(6 * MiB, 64);
    qvn::mem_cache_view v = view();
    EXPECT_EQ(v.count, 5);
    EXPECT_EQ(entry_of(v, big), 0);  // replaced the 1 MiB one
    EXPECT_EQ(v.capacity[0], 6 * MiB + 64);
    EXPECT_EQ(v.in_use[0], 1u);
    std::memset(big, 3, 6 * MiB);
    qvn::mem_buffer_free(big);
    qvn::mem_buffer_free(mid);
    qvn::mem_buffer_release_thread();
  });
}

TEST(MemCache, RequestsBeyondTheCacheGoToBlocks) {
  in_thread([] {
    void* b[5];
    for (void*& p : b) p = qvn::mem_buffer_alloc(1000, 64);
    // All five in use: the sixth is a block, and freeing it frees the block.
    void* sixth = qvn::mem_buffer_alloc(1000, 64);
    qvn::mem_cache_view v = view();
    EXPECT_EQ(v.count, 5);
    EXPECT_EQ(entry_of(v, sixth), -1);
    EXPECT_TRUE(is_block(sixth, 1000, 64));
    qvn::mem_buffer_free(sixth);
    for (void* p : b) qvn::mem_buffer_free(p);

    // 128 MiB may be cached; one byte more never is.
    void* over = qvn::mem_buffer_alloc(134217729, 64);
    EXPECT_TRUE(is_block(over, 134217729, 64));
    EXPECT_EQ(entry_of(view(), over), -1);
    void* at = qvn::mem_buffer_alloc(134217728, 64);
    EXPECT_GE(entry_of(view(), at), 0);
    qvn::mem_buffer_free(over);
    qvn::mem_buffer_free(at);
    qvn::mem_buffer_release_thread();
  });
}

// An owner thread takes a buffer (on_owner sees it first) and hands it out;
// free_it gives it back from another thread; the owner then finds the entry
// free and gets the same buffer for the same request.
template <class Owner, class Freer>
void give_back_from_elsewhere(uint64_t size, Owner on_owner, Freer free_it) {
  std::mutex m;
  std::condition_variable cv;
  void* shared = nullptr;
  bool freed = false;
  std::thread owner([&] {
    void* p = qvn::mem_buffer_alloc(size, 64);
    on_owner(p);
    {
      std::lock_guard<std::mutex> g(m);
      shared = p;
    }
    cv.notify_all();
    {
      std::unique_lock<std::mutex> lk(m);
      cv.wait(lk, [&] { return freed; });
    }
    qvn::mem_cache_view v = view();
    int e = entry_of(v, p);
    EXPECT_GE(e, 0);
    if (e >= 0) {
      EXPECT_EQ(v.in_use[e], 0u);
    }
    EXPECT_EQ(qvn::mem_buffer_alloc(size, 64), p);
    qvn::mem_buffer_free(p);
    qvn::mem_buffer_release_thread();
  });
  {
    std::unique_lock<std::mutex> lk(m);
    cv.wait(lk, [&] { return shared != nullptr; });
  }
  free_it(shared);
  {
    std::lock_guard<std::mutex> g(m);
    freed = true;
  }
  cv.notify_all();
  owner.join();
}

TEST(MemCache, BufferFreedByAnotherThreadReturnsToItsOwner) {
  give_back_from_elsewhere(
      MiB, [](void*) {},
      [](void* p) {
        in_thread([p] {
          qvn::mem_buffer_free(p);
          // Not taken into the freeing thread's own cache.
          EXPECT_EQ(entry_of(view(), p), -1);
        });
      });
}

// One thread's share of the buffer trading below: ROUNDS times it takes a
// buffer, puts it in the shared POOL and frees the oldest one there, mostly
// another thread's.
void trade_buffers(std::mutex& m, std::vector<void*>& pool, int id, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    void* p = qvn::mem_buffer_alloc(256 + 64 * ((i + id) % 5), 64);
    EXPECT_NE(p, nullptr);
    if (p) std::memset(p, id, 256);
    void* other = nullptr;
    {
      std::lock_guard<std::mutex> g(m);
      pool.push_back(p);
      if (pool.size() > 3) {
        other = pool.front();
        pool.erase(pool.begin());
      }
    }
    qvn::mem_buffer_free(other);
  }
}

// Threads that free each other's buffers all the time: no deadlock, and
// every buffer ends up free in its owner's cache.
TEST(MemCache, CrossThreadFreesUnderLoad) {
  constexpr int k_threads = 4, k_rounds = 2000;
  std::mutex m;
  std::vector<void*> pool;
  std::atomic<int> done{0};
  auto worker = [&](int id) {
    trade_buffers(m, pool, id, k_rounds);
    ++done;
    while (done.load() < k_threads) std::this_thread::yield();
    qvn::mem_buffer_release_thread();
  };
  std::vector<std::thread> ts;
  for (int i = 0; i < k_threads; ++i) ts.emplace_back(worker, i);
  for (auto& t : ts) t.join();
  for (void* p : pool) qvn::mem_buffer_free(p);
}

TEST(MemCache, ReleasingAThreadKeepsWhatIsInUse) {
  in_thread([] {
    void* kept = qvn::mem_buffer_alloc(MiB, 64);
    void* loose = qvn::mem_buffer_alloc(2 * MiB, 64);
    qvn::mem_buffer_free(loose);
    qvn::mem_buffer_release_thread();
    qvn::mem_cache_view v = view();
    EXPECT_EQ(v.count, 2);  // something is in use: the count stays
    EXPECT_EQ(entry_of(v, kept), 0);
    EXPECT_EQ(v.raw[1], 0u);
    EXPECT_EQ(v.capacity[1], 0u);
    qvn::mem_buffer_free(kept);
    qvn::mem_buffer_release_thread();
    EXPECT_EQ(view().count, 0);
    void* again = qvn::mem_buffer_alloc(1000, 64);
    EXPECT_EQ(entry_of(view(), again), 0);
    qvn::mem_buffer_free(again);
    qvn::mem_buffer_release_thread();
  });
}

TEST(MemCache, ReleasingAllStartsANewGenerationOnlyWhenEverythingIsFree) {
  in_child([] {
    void* p = qvn::mem_buffer_alloc(1000, 64);
    qvn::mem_cache_view v = view();
    EXPECT_EQ(v.number, 1);
    EXPECT_EQ(v.generation, 0);
    qvn::mem_buffer_release_all();  // p is in use: nothing changes
    v = view();
    EXPECT_EQ(v.generation, 0);
    EXPECT_EQ(v.counter, 1);
    std::memset(p, 1, 1000);
    qvn::mem_buffer_free(p);
    qvn::mem_buffer_release_all();
    int32_t number = 0, generation = 0;
    qvn::mem_thread_tag_get(&number, &generation);
    EXPECT_EQ(number, 1);  // stale now
    qvn::mem_cache_view stale;
    EXPECT_FALSE(qvn::mem_cache_view_get(0, &stale));
    void* q = qvn::mem_buffer_alloc(1000, 64);
    v = view();
    EXPECT_EQ(v.generation, 1);
    EXPECT_EQ(v.number, 1);  // numbering starts again
    EXPECT_EQ(v.counter, 1);
    EXPECT_EQ(entry_of(v, q), 0);
    qvn::mem_buffer_free(q);
    qvn::mem_buffer_release_all();
  });
}

TEST(MemCache, EndingThreadFreesItsFreeBuffers) {
  in_child([] {
    qvn::plat_thread_detach_hook_set(&qvn::mem_buffer_release_thread);
    int32_t number = 0;
    void* handed = nullptr;
    in_thread([&] {
      handed = qvn::mem_buffer_alloc(MiB, 64);
      qvn::mem_buffer_free(qvn::mem_buffer_alloc(2 * MiB, 64));
      int32_t generation = 0;
      qvn::mem_thread_tag_get(&number, &generation);
    });
    // The free buffer went with the thread; the one it handed out stays.
    qvn::mem_cache_view v = view(number);
    EXPECT_EQ(v.count, 2);
    EXPECT_EQ(entry_of(v, handed), 0);
    EXPECT_EQ(v.in_use[0], 1u);
    EXPECT_EQ(v.raw[1], 0u);
    qvn::mem_buffer_free(handed);
    EXPECT_EQ(view(number).in_use[0], 0u);
    qvn::mem_buffer_release_all();
    int32_t n = 0, g = 0;
    qvn::mem_buffer_free(qvn::mem_buffer_alloc(10, 64));
    qvn::mem_thread_tag_get(&n, &g);
    EXPECT_EQ(g, 1);  // everything was free: a new generation began
  });
}

int32_t no_op(void*) { return 0; }

// The thread-local slot's clean-up goes on the library's at-exit stack once,
// however many calls and threads use the cache (the stack holds 32 entries
// and a full stack ends the process); running the stack frees the slot, and
// the cache makes a new one on its next use.
TEST(MemCache, ThreadSlotCleanUpIsRegisteredOnce) {
  in_child([] {
    for (int i = 0; i < 40; ++i) qvn::mem_buffer_free(qvn::mem_buffer_alloc(100, 64));
    for (int i = 0; i < 8; ++i)
      in_thread([] { qvn::mem_buffer_free(qvn::mem_buffer_alloc(100, 64)); });
    for (int i = 0; i < 31; ++i) qvn::atexit_register(&no_op, nullptr);
    qvn::mem_buffer_release_all();
    qvn::atexit_run_all();
    int32_t number = -1, generation = -1;
    qvn::mem_thread_tag_get(&number, &generation);
    EXPECT_EQ(number, 0);  // the slot and the value in it are gone
    void* p = qvn::mem_buffer_alloc(100, 64);
    EXPECT_EQ(entry_of(view(), p), 0);
    qvn::mem_buffer_free(p);
  });
}

TEST(MemCache, SlotPositions) {
  struct row {
    int64_t index;
    int32_t bucket;
    int64_t position;
  } rows[] = {
      {0, -1, 0},        {1023, -1, 1023},   {1024, 0, 0},         {2047, 0, 1023},
      {2048, 1, 0},      {4095, 1, 2047},    {4096, 2, 0},         {(int64_t{1} << 31) - 2, 20, (int64_t{1} << 30) - 2},
      {int64_t{1} << 62, 52, 0},
  };
  for (const row& r : rows) {
    int32_t bucket = 99;
    int64_t position = -1;
    qvn::mem_registry_slot_position(r.index, &bucket, &position);
    EXPECT_EQ(bucket, r.bucket) << "index " << r.index;
    EXPECT_EQ(position, r.position) << "index " << r.index;
  }
}

// Thread 1025 gets its slot in bucket 0 and takes the shared lock word, and
// a buffer it hands out still comes back to it. (Later buckets follow the
// same arithmetic, checked above; starting thousands of threads is slow
// under the sanitizers.)
TEST(MemCache, ThreadsBeyondTheFlatTableUseTheBuckets) {
  in_child([] {
    for (int n = 1; n <= 1024; ++n)
      in_thread([] { qvn::mem_buffer_free(qvn::mem_buffer_alloc(64, 64)); });
    give_back_from_elsewhere(
        4096,
        [](void*) {
          qvn::mem_cache_view v = view();
          EXPECT_EQ(v.number, 1025);
          int32_t bucket = 0;
          int64_t position = 0;
          qvn::mem_registry_slot_position(v.number - 1, &bucket, &position);
          EXPECT_EQ(bucket, 0);
          EXPECT_EQ(position, 0);
        },
        [](void* p) { qvn::mem_buffer_free(p); });
    qvn::mem_buffer_release_all();
  });
}

TEST(MemCache, DisabledFastMemoryManagementUsesBlocks) {
  in_child(
      [] {
        void* p = qvn::mem_buffer_alloc(1000, 64);
        EXPECT_TRUE(is_block(p, 1000, 64));
        int32_t number = -1, generation = -1;
        qvn::mem_thread_tag_get(&number, &generation);
        EXPECT_EQ(number, 0);  // the cache was never entered
        qvn::mem_buffer_free(p);
      },
      {{"QVN_DISABLE_FAST_MM", "0"}});
  in_child(
      [] {
        void* p = qvn::mem_buffer_alloc(1000, 64);
        EXPECT_EQ(entry_of(view(), p), 0);
        qvn::mem_buffer_free(p);
      },
      {{"QVN_DISABLE_FAST_MM", ""}});
}

TEST(MemCache, FailuresFallBackOrReturnNull) {
  in_child([] {
    // No registry table can be made: the request becomes a block.
    qvn::mem_test_raw_fail_once(0);
    void* a = qvn::mem_buffer_alloc(1000, 64);
    EXPECT_TRUE(is_block(a, 1000, 64));
    qvn::mem_buffer_free(a);
    in_thread([] {
      // No record can be made: a block as well.
      qvn::mem_test_raw_fail_once(0);
      void* b = qvn::mem_buffer_alloc(1000, 64);
      EXPECT_TRUE(is_block(b, 1000, 64));
      qvn::mem_buffer_free(b);
      // A new entry's buffer cannot be made: null, and nothing is counted.
      void* c = qvn::mem_buffer_alloc(1000, 64);
      qvn::mem_test_raw_fail_once(0);
      EXPECT_EQ(qvn::mem_buffer_alloc(2000, 64), nullptr);
      EXPECT_EQ(view().count, 1);
      qvn::mem_buffer_free(c);
      // The replacement of a smaller buffer fails: null; the entry stays
      // counted and in use without a buffer until the thread is released.
      void* d[5];
      for (int i = 0; i < 5; ++i) d[i] = qvn::mem_buffer_alloc(1000 + i, 64);
      for (void* p : d) qvn::mem_buffer_free(p);
      qvn::mem_test_raw_fail_once(0);
      EXPECT_EQ(qvn::mem_buffer_alloc(MiB, 64), nullptr);
      qvn::mem_cache_view v = view();
      EXPECT_EQ(v.count, 5);
      EXPECT_EQ(v.in_use[0], 1u);
      EXPECT_EQ(v.raw[0], 0u);
      qvn::mem_buffer_release_thread();
      EXPECT_EQ(view().count, 0);
      // Injected request failures: the cache gives null at once.
      qvn::mem_test_fail_after(1);
      void* e = qvn::mem_buffer_alloc(1000, 64);
      EXPECT_NE(e, nullptr);
      EXPECT_EQ(qvn::mem_buffer_alloc(1000, 64), nullptr);
      qvn::mem_test_fail_after(-1);
      qvn::mem_buffer_free(e);
      qvn::mem_buffer_release_thread();
    });
    qvn::mem_buffer_release_all();
  });
}

// ---- threads that end --------------------------------------------------------------
// With the library's thread-detach step installed, as the shared library's
// thread-exit hook runs it.
void end_step_install() { qvn::plat_thread_detach_hook_set(&qvn::on_thread_detach_mem); }

// Starts a thread that takes a buffer of `size` and gives it back, and
// returns its thread number once it has ended.
int32_t ended_thread_number(uint64_t size = MiB) {
  int32_t number = 0;
  in_thread([&] {
    qvn::mem_buffer_free(qvn::mem_buffer_alloc(size, 64));
    int32_t generation = 0;
    qvn::mem_thread_tag_get(&number, &generation);
  });
  return number;
}

bool has_record(int32_t number) {
  qvn::mem_cache_view v;
  return qvn::mem_cache_view_get(number, &v);
}

TEST(MemCacheThreadEnd, AnEndedThreadsNumberGoesToTheNextNewThread) {
  in_child([] {
    end_step_install();
    qvn::mem_buffer_free(qvn::mem_buffer_alloc(100, 64));  // the main thread is number 1
    const int32_t first = ended_thread_number();
    EXPECT_EQ(first, 2);
    EXPECT_FALSE(has_record(first));  // record and buffers went with the thread
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ended_thread_number(), first);
    EXPECT_EQ(view().counter, 2);  // the registry did not grow
    // Threads alive at the same time still have numbers of their own.
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    std::vector<int32_t> numbers(3);
    std::vector<std::thread> ts;
    for (int i = 0; i < 3; ++i)
      ts.emplace_back([&, i] {
        void* p = qvn::mem_buffer_alloc(1000, 64);
        int32_t generation = 0;
        qvn::mem_thread_tag_get(&numbers[i], &generation);
        std::unique_lock<std::mutex> lk(m);
        ++started;
        cv.notify_all();
        cv.wait(lk, [&] { return started == 3; });
        lk.unlock();
        qvn::mem_buffer_free(p);
      });
    for (auto& t : ts) t.join();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(view().counter, 4);
    for (int32_t n : numbers) EXPECT_FALSE(has_record(n)) << n;
    // Shutdown still sees everything free and starts a new generation.
    qvn::mem_buffer_release_all();
    EXPECT_EQ(ended_thread_number(), 1);
    int32_t n = 0, g = 0;
    qvn::mem_buffer_free(qvn::mem_buffer_alloc(10, 64));
    qvn::mem_thread_tag_get(&n, &g);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(n, 1);  // the main thread took the number the ended thread gave back
  });
}

// A thread that ends while another thread holds one of its buffers keeps its
// record (the free buffer goes) and its number until that buffer comes
// back; then both are given back. Numbers with a lock word of their own and
// numbers above 1024, which share word 0, take different paths.
TEST(MemCacheThreadEnd, ABufferInUseKeepsTheRecordUntilItComesBack) {
  for (const bool beyond_flat : {false, true}) {
    SCOPED_TRACE(beyond_flat ? "number above 1024" : "number with a word of its own");
    in_child([beyond_flat] {
      // Without the end step (which a program linked with the library's
      // objects may have installed), these threads keep numbers 2 to 1024.
      qvn::plat_thread_detach_hook_set(nullptr);
      qvn::mem_buffer_free(qvn::mem_buffer_alloc(100, 64));  // the main thread's number
      if (beyond_flat)
        for (int n = 2; n <= 1024; ++n) ended_thread_number(64);
      end_step_install();
      void* handed = nullptr;
      int32_t owner = 0;
      in_thread([&] {
        handed = qvn::mem_buffer_alloc(MiB, 64);
        qvn::mem_buffer_free(qvn::mem_buffer_alloc(2 * MiB, 64));
        int32_t generation = 0;
        qvn::mem_thread_tag_get(&owner, &generation);
      });
      EXPECT_EQ(owner, beyond_flat ? 1025 : 2);
      qvn::mem_cache_view v = view(owner);
      EXPECT_EQ(entry_of(v, handed), 0);
      EXPECT_EQ(v.in_use[0], 1u);
      EXPECT_EQ(v.raw[1], 0u);  // the free buffer went at once
      const int32_t other = ended_thread_number();
      EXPECT_NE(other, owner);  // the owner's number is not free yet
      std::memset(handed, 1, MiB);
      qvn::mem_buffer_free(handed);
      EXPECT_FALSE(has_record(owner));
      EXPECT_EQ(ended_thread_number(), owner);  // free again, taken first
      EXPECT_EQ(ended_thread_number(), owner);
    });
  }
}

// Threads start, take buffers, free each other's and end while others are
// still at work, some of them while another thread holds their buffers.
// Afterwards the registry has grown only to the threads alive at one time,
// no record is left, and shutdown finds everything free.
TEST(MemCacheThreadEnd, ThreadsEndingUnderLoadLeaveNothing) {
  in_child([] {
    end_step_install();
    constexpr int k_threads = 64, k_alive = 4, k_rounds = 200;
    std::mutex m;
    std::vector<void*> pool;
    auto worker = [&](int id) {
      trade_buffers(m, pool, id, k_rounds);
    };
    std::vector<std::thread> ts;
    for (int started = 0; started < k_threads; ++started) {
      if (ts.size() == k_alive) {
        ts.front().join();
        ts.erase(ts.begin());
      }
      ts.emplace_back(worker, started);
    }
    for (auto& t : ts) t.join();
    for (void* p : pool) qvn::mem_buffer_free(p);
    qvn::mem_cache_view v = view();  // the main thread's
    // Besides the main thread, at most k_alive threads ran at once, and at
    // most four more had ended with a buffer still in the pool.
    EXPECT_LE(v.counter, 1 + k_alive + 4);
    for (int32_t n = 1; n <= v.counter; ++n) {
      if (n != v.number) {
        EXPECT_FALSE(has_record(n)) << n;
      }
    }
    qvn::mem_buffer_release_all();
    int32_t n = 0, g = 0;
    qvn::mem_buffer_free(qvn::mem_buffer_alloc(10, 64));
    qvn::mem_thread_tag_get(&n, &g);
    EXPECT_EQ(g, 1);
  });
}

}  // namespace

}  // namespace test_mem_cache
