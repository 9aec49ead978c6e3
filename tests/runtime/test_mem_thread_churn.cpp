// A long-running process that runs each piece of work on a new thread:
// threads are started and joined one after another, each calling a level-3
// routine and a LAPACK driver through the real shared library (so its own
// thread-exit hook runs). Whatever the library kept of a thread after its end
// would add up with the number of threads; resident memory must level off.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "support/sanitized.h"
#include "qvn_custom_lumora.h"
#include "runtime/mem.h"
#include "support/child.h"
#include "support/targets.h"
#include "test_paths.h"

namespace test_mem_thread_churn {

namespace {

using dgemm_fn = decltype(&::cblas_dgemm);
using sgetrf_fn = decltype(&::sgetrf_);

// The smallest shapes that still take work buffers from the cache on every
// CPU type (smaller products run the direct kernels, which need none).
constexpr int k_m = 200, k_n = 200, k_k = 2, k_lu = 32;

// The entries to call and the operands, shared by the threads, which run one
// at a time.
struct churn_calls {
  dgemm_fn dgemm;
  sgetrf_fn sgetrf;
  std::vector<double> a = std::vector<double>(k_m * k_k, 0.5);
  std::vector<double> b = std::vector<double>(k_k * k_n, 0.25);
  std::vector<double> c = std::vector<double>(k_m * k_n);
  std::vector<float> lu = std::vector<float>(k_lu * k_lu);
  std::vector<int> ipiv = std::vector<int>(k_lu);
};

int gemm_call(churn_calls& w) {
  w.dgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, k_m, k_n, k_k, 1.0, w.a.data(), k_m,
          w.b.data(), k_k, 0.0, w.c.data(), k_m);
  return w.c[k_m * k_n - 1] == 0.5 * 0.25 * k_k ? 0 : 1;
}

int lu_call(churn_calls& w) {
  for (int i = 0; i < k_lu * k_lu; ++i) w.lu[i] = static_cast<float>((i * 37) % 11) / 11.0f;
  for (int i = 0; i < k_lu; ++i) w.lu[i * k_lu + i] += 2.0f * k_lu;
  int n = k_lu, info = -1;
  w.sgetrf(&n, &n, w.lu.data(), &n, w.ipiv.data(), &info);
  return info == 0 ? 0 : 1;
}

void* churn_thread(void* arg) {
  churn_calls& w = *static_cast<churn_calls*>(arg);
  int bad = gemm_call(w) + lu_call(w);
  return reinterpret_cast<void*>(static_cast<intptr_t>(bad));
}

long resident_kib() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs threads up to `total` (counting on from `done`); returns the number
// of calls with a wrong result.
int run_threads(churn_calls* c, int done, int total) {
  int bad = 0;
  for (int i = done; i < total; ++i) {
    pthread_t t;
    if (pthread_create(&t, nullptr, churn_thread, c) != 0) return bad + 1;
    void* r = nullptr;
    pthread_join(t, &r);
    bad += static_cast<int>(reinterpret_cast<intptr_t>(r));
  }
  return bad;
}

const qvn_test::process_variant k_codes[] = {qvn_test::k_process_variants[0],
                                             qvn_test::k_process_variants[5]};

// The workload is what the churn test means it to be: both calls take their
// work buffers from the per-thread cache (this process's own copy of the
// library, same CPU type).
TEST(MemThreadChurn, BothCallsUseTheBufferCache) {
  for (const qvn_test::process_variant& v : k_codes) {
    if (!qvn_test::can_run_case(v.needs, "CPU type", v.name)) continue;
    auto r = qvn_test::run_in_child(
        [] {
          churn_calls c;
          c.dgemm = &::cblas_dgemm;
          c.sgetrf = &::sgetrf_;
          std::thread([&] {
            qvn::mem_cache_view view;
            int bad = gemm_call(c);
            std::printf("gemm %d\n", qvn::mem_cache_view_get(0, &view) && view.count > 0 ? 1 : 0);
            qvn::mem_buffer_release_thread();  // every entry free: the count drops to 0
            bad += lu_call(c);
            std::printf("lu %d\n", qvn::mem_cache_view_get(0, &view) && view.count > 0 ? 1 : 0);
            std::printf("bad %d\n", bad);
          }).join();
        },
        {{"QVN_DEBUG_CPU_TYPE", v.code}});
    EXPECT_EQ(r.exit_code, 0) << v.name;
    EXPECT_EQ(r.out, "gemm 1\nlu 1\nbad 0\n") << v.name;
  }
}

// 10,000 threads may leave no more behind than 100: far less than keeping
// each ended thread's registry slot and cache record costs (over 4 MiB).
TEST(MemThreadChurn, ResidentMemoryStaysFlat) {
#if defined(__SANITIZE_THREAD__)
  const bool sanitizer = true;
#else
  const bool sanitizer = qvn_test::sanitized;
#endif
  if (sanitizer)
    GTEST_SKIP() << "the sanitizer's allocator holds freed memory back, so resident memory "
                    "tells nothing about the library here";
  constexpr int k_warm = 100, k_total = 10000;
  constexpr long k_allowed_kib = 1024;
  for (const qvn_test::process_variant& v : k_codes) {
    if (!qvn_test::can_run_case(v.needs, "CPU type", v.name)) continue;
    auto r = qvn_test::run_in_child(
        [] {
          void* lib = dlopen(QVN_SHARED_LIB_PATH, RTLD_NOW | RTLD_LOCAL);
          churn_calls c;
          c.dgemm = nullptr;
          c.sgetrf = nullptr;
          if (lib) {
            c.dgemm = reinterpret_cast<dgemm_fn>(dlsym(lib, "cblas_dgemm"));
            c.sgetrf = reinterpret_cast<sgetrf_fn>(dlsym(lib, "sgetrf_"));
          }
          if (!c.dgemm || !c.sgetrf) {
            std::printf("cannot load the library: %s\n", lib ? "entries missing" : dlerror());
            return;
          }
          int bad = run_threads(&c, 0, k_warm);
          const long warm = resident_kib();
          bad += run_threads(&c, k_warm, k_total);
          const long grown = resident_kib() - warm;
          std::printf("bad %d\n%s\n", bad, grown <= k_allowed_kib ? "flat" : "grew");
          std::fprintf(stderr, "resident after %d threads %ld KiB, after %d %+ld KiB\n", k_warm, warm,
                       k_total, grown);
        },
        {{"QVN_DEBUG_CPU_TYPE", v.code}});
    EXPECT_EQ(r.exit_code, 0) << v.name;
    EXPECT_EQ(r.out, "bad 0\nflat\n") << v.name;
  }
}

}  // namespace

}  // namespace test_mem_thread_churn
