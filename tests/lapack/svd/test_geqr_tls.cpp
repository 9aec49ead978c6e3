// The flexible QR (xGEQR, xGEMQR), the thread-local factor data of the SVD
// wrappers and the QR front with automatic offload:
// - the method choice recorded in T (size rules, answered by queries that
//   never touch A) and the argument errors;
// - Q of either method, applied and formed, against the original matrix;
// - the wrapper pairs (factor, then apply or form), queries included: the
//   consumer frees T and clears the slots, RELEASE and TSQR = 0 leave
//   nothing behind, an unpaired factor call loses no block, not even when
//   its thread ends;
// - a slot whose creation keeps failing neither ends the process nor stores
//   anything, and is created by a later store.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "lapack/lapack.h"
#include "lapack/svd/gesvd.h"
#include "runtime/core.h"
#include "runtime/mem.h"
#include "runtime/platform/platform.h"
#include "support/child.h"

namespace test_geqr_tls {

namespace {

using qvn_test::run_in_child;

template <class T>
struct ops;
template <>
struct ops<double> {
  static constexpr auto geqr = qvn::DGEQR;
  static constexpr auto gemqr = qvn::DGEMQR;
  static constexpr auto geqr_tls = qvn::dgesvd_geqr_tls;
  static constexpr auto gemqr_tls = qvn::dgesvd_gemqr_tls;
  static constexpr auto orgqr_tls = qvn::dgesvd_orgqr_tls;
  static constexpr auto offload = qvn::dgeqrf_offload_front;
  static qvn::lazy_tls_slot* t_slot() { return &qvn::dtsqr_t_slot; }
  static constexpr int64_t kind = 1;
};
template <>
struct ops<float> {
  static constexpr auto geqr = qvn::SGEQR;
  static constexpr auto gemqr = qvn::SGEMQR;
  static constexpr auto geqr_tls = qvn::sgesvd_geqr_tls;
  static constexpr auto gemqr_tls = qvn::sgesvd_gemqr_tls;
  static constexpr auto orgqr_tls = qvn::sgesvd_orgqr_tls;
  static constexpr auto offload = qvn::sgeqrf_offload_front;
  static qvn::lazy_tls_slot* t_slot() { return &qvn::stsqr_t_slot; }
  static constexpr int64_t kind = 0;
};

template <class T>
std::vector<T> random_matrix(int64_t m, int64_t n, uint32_t seed) {
  std::vector<T> a(static_cast<size_t>(m * n));
  uint32_t s = seed;
  for (T& x : a) {
    s = s * 1664525u + 1013904223u;
    x = static_cast<T>(static_cast<double>(s >> 8) / 8388608.0 - 1.0);
  }
  return a;
}

// T(1..5) and WORK(1) of a query; A is a single element that must stay.
template <class T>
std::vector<int64_t> geqr_query(int64_t m, int64_t n) {
  T a = T(7), t[5] = {}, w = 0;
  const int64_t lda = std::max<int64_t>(1, m), tsize = -1, lwork = -1;
  int64_t info = 9;
  ops<T>::geqr(&m, &n, &a, &lda, t, &tsize, &w, &lwork, &info);
  EXPECT_EQ(info, 0);
  EXPECT_EQ(a, T(7));
  return {static_cast<int64_t>(t[0]), static_cast<int64_t>(t[1]), static_cast<int64_t>(t[2]),
          static_cast<int64_t>(w)};
}

// A tall shape the tuning lookup sends to the tall-skinny method on this
// processor, or {0, 0} when it sends none of the candidates there.
template <class T>
std::pair<int64_t, int64_t> tall_shape() {
  for (int64_t m : {1000, 3000, 10000, 40000})
    for (int64_t n : {4, 8, 16, 32}) {
      const int64_t kind = ops<T>::kind, tree = 1, param = 3;
      if (qvn::geqr_tuning_lookup(&kind, &tree, &param, &m, &n) > 0) return {m, n};
    }
  return {0, 0};
}

template <class T>
void method_choice() {
  // classic: too few rows, wide, no columns
  for (auto mn : {std::pair<int64_t, int64_t>{199, 10}, {10, 20}, {300, 0}}) {
    const auto q = geqr_query<T>(mn.first, mn.second);
    EXPECT_EQ(q[1], 3) << mn.first << "x" << mn.second;
    EXPECT_EQ(q[0], std::min(mn.first, mn.second) + 5);
    EXPECT_EQ(q[2], mn.second);
  }
  // N > 2500: the ratio rule, not the lookup
  EXPECT_EQ(geqr_query<T>(50 * 2501 - 1, 2501)[1], 3);
  EXPECT_EQ(geqr_query<T>(50 * 2501, 2501)[1], 2);
  const auto tall = tall_shape<T>();
  if (tall.first != 0) {
    const auto q = geqr_query<T>(tall.first, tall.second);
    EXPECT_EQ(q[1], 2);
    EXPECT_GT(q[0], 5);
  }
}

TEST(GeqrTls, MethodChoiceAndSizes) {
  method_choice<double>();
  method_choice<float>();
}

TEST(GeqrTls, ArgumentErrors) {
  auto r = run_in_child([] {
    double a[4] = {}, t[8] = {}, w[64] = {};
    int64_t info = 0;
    auto geqr = [&](int64_t m, int64_t n, int64_t lda, int64_t tsize, int64_t lwork) {
      qvn::DGEQR(&m, &n, a, &lda, t, &tsize, w, &lwork, &info);
      std::printf("%d\n", static_cast<int>(info));
    };
    geqr(-1, 1, 1, 8, 64);
    geqr(2, 2, 1, 8, 64);
    geqr(2, 2, 2, 4, 64);   // TSIZE below the header
    geqr(2, 2, 2, 6, 64);   // below min(M,N) + 5
    geqr(2, 2, 2, 8, 0);    // LWORK below the need
    const int64_t m = 2, n = 2, k = 2, lda = 2, ts = 8, ldc = 1, lw = 64;
    qvn::DGEMQR("X", "N", &m, &n, &k, a, &lda, t, &ts, w, &lda, w, &lw, &info);
    std::printf("%d\n", static_cast<int>(info));
    t[1] = 3;
    qvn::DGEMQR("L", "N", &m, &n, &k, a, &lda, t, &ts, w, &ldc, w, &lw, &info);
    std::printf("%d\n", static_cast<int>(info));
  });
  EXPECT_EQ(r.out,
            "\nOrvex QVN ERROR: Parameter 1 was incorrect on entry to DGEQR .\n-1\n"
            "\nOrvex QVN ERROR: Parameter 4 was incorrect on entry to DGEQR .\n-4\n"
            "\nOrvex QVN ERROR: Parameter 6 was incorrect on entry to DGEQR .\n-6\n"
            "\nOrvex QVN ERROR: Parameter 6 was incorrect on entry to DGEQR .\n-6\n"
            "\nOrvex QVN ERROR: Parameter 8 was incorrect on entry to DGEQR .\n-8\n"
            "\nOrvex QVN ERROR: Parameter 1 was incorrect on entry to DGEMQR.\n-1\n"
            "\nOrvex QVN ERROR: Parameter 11 was incorrect on entry to DGEMQR.\n-11\n");
}

// |A - Q*R| / (|A| eps M) and |Q^T Q - I| / (eps M), Q (M by N) and R from
// the factored A.
template <class T>
std::pair<double, double> quality(int64_t m, int64_t n, const std::vector<T>& a0,
                                  const std::vector<T>& q, const std::vector<T>& af) {
  long double num = 0, den = 0, orth = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = a0[i + j * m];
      den += s * s;
      for (int64_t l = 0; l <= j; ++l)
        s -= static_cast<long double>(q[i + l * m]) * af[l + j * m];
      num += s * s;
    }
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < n; ++i) {
      long double s = i == j ? -1.0L : 0.0L;
      for (int64_t l = 0; l < m; ++l) s += static_cast<long double>(q[l + i * m]) * q[l + j * m];
      orth += s * s;
    }
  const long double eps = std::numeric_limits<T>::epsilon();
  return {static_cast<double>(std::sqrt(num / den) / (eps * m)),
          static_cast<double>(std::sqrt(orth) / (eps * m))};
}

// The wrapper pairs of both methods: factor (query, then with the optimal
// workspace), then form Q in A or apply it to [I; 0]; the slots are empty
// afterwards and every block is back in the cache.
template <class T>
void wrapper_pairs(int64_t m, int64_t n, bool apply) {
  using O = ops<T>;
  SCOPED_TRACE(std::to_string(m) + "x" + std::to_string(n) + (apply ? " apply" : " form"));
  const std::vector<T> a0 = random_matrix<T>(m, n, 11);
  std::vector<T> a = a0, tau(static_cast<size_t>(n)), q(static_cast<size_t>(m * n), T(0));
  const int64_t keep = 0, on = 1, ask = -1;
  int64_t info = 0;
  T w = 0;
  O::geqr_tls(&m, &n, a.data(), &m, tau.data(), &w, &ask, &info, &keep, &on);
  int64_t lw = static_cast<int64_t>(w);
  if (apply)
    O::gemqr_tls("L", "N", &m, &n, &n, a.data(), &m, tau.data(), q.data(), &m, &w, &ask, &info,
                 1, 1);
  else
    O::orgqr_tls(&m, &n, &n, a.data(), &m, tau.data(), &w, &ask, &info);
  EXPECT_EQ(qvn::lazy_tls_slot_load(O::t_slot()), nullptr);
  lw = std::max(lw, static_cast<int64_t>(w));
  std::vector<T> work(static_cast<size_t>(lw));
  O::geqr_tls(&m, &n, a.data(), &m, tau.data(), work.data(), &lw, &info, &keep, &on);
  ASSERT_EQ(info, 0);
  const std::vector<T> af = a;
  if (apply) {
    for (int64_t j = 0; j < n; ++j) q[j + j * m] = 1;
    O::gemqr_tls("L", "N", &m, &n, &n, a.data(), &m, tau.data(), q.data(), &m, work.data(), &lw,
                 &info, 1, 1);
  } else {
    O::orgqr_tls(&m, &n, &n, a.data(), &m, tau.data(), work.data(), &lw, &info);
    q = a;
  }
  ASSERT_EQ(info, 0);
  EXPECT_EQ(qvn::lazy_tls_slot_load(O::t_slot()), nullptr);
  const auto qq = quality<T>(m, n, a0, q, af);
  EXPECT_LT(qq.first, 4.0);
  EXPECT_LT(qq.second, 4.0);
}

// A consumer given less workspace than it asks for still brings back the
// Q of the factorisation it finds in the slots: from T's own scalars for the
// classic method (TAU, never filled on that road, holds NaN here), through
// a work buffer for the tall-skinny one.
template <class T>
void short_workspace(int64_t m, int64_t n, bool apply) {
  using O = ops<T>;
  SCOPED_TRACE(std::to_string(m) + "x" + std::to_string(n) + (apply ? " apply" : " form"));
  const std::vector<T> a0 = random_matrix<T>(m, n, 21);
  std::vector<T> a = a0, tau(static_cast<size_t>(n), std::numeric_limits<T>::quiet_NaN());
  std::vector<T> q(static_cast<size_t>(m * n), T(0));
  const int64_t keep = 0, on = 1;
  int64_t info = 0, lw = 1 << 16, short_lw = n;
  std::vector<T> work(static_cast<size_t>(lw));
  O::geqr_tls(&m, &n, a.data(), &m, tau.data(), work.data(), &lw, &info, &keep, &on);
  ASSERT_EQ(info, 0);
  ASSERT_NE(qvn::lazy_tls_slot_load(O::t_slot()), nullptr);
  const std::vector<T> af = a;
  if (apply) {
    for (int64_t j = 0; j < n; ++j) q[j + j * m] = 1;
    O::gemqr_tls("L", "N", &m, &n, &n, a.data(), &m, tau.data(), q.data(), &m, work.data(),
                 &short_lw, &info, 1, 1);
  } else {
    O::orgqr_tls(&m, &n, &n, a.data(), &m, tau.data(), work.data(), &short_lw, &info);
    q = a;
  }
  EXPECT_EQ(info, 0);
  EXPECT_EQ(qvn::lazy_tls_slot_load(O::t_slot()), nullptr);
  const auto qq = quality<T>(m, n, a0, q, af);
  EXPECT_LT(qq.first, 4.0);
  EXPECT_LT(qq.second, 4.0);
}

TEST(GeqrTls, ConsumersWithShortWorkspace) {
  // 300 by 40 is the classic method on this machine's tuning; a shape the
  // lookup sends to the tall-skinny method follows when there is one.
  std::vector<std::pair<int64_t, int64_t>> shapes = {{300, 40}};
  const auto d = tall_shape<double>();
  if (d.first != 0) shapes.push_back(d);
  for (const auto& sh : shapes)
    for (bool apply : {false, true}) short_workspace<double>(sh.first, sh.second, apply);
}

int in_use_count() {
  qvn::mem_cache_view v{};
  if (!qvn::mem_cache_view_get(0, &v)) return 0;
  int c = 0;
  for (uint64_t u : v.in_use) c += u != 0;
  return c;
}

TEST(GeqrTls, FactorThenApplyOrForm) {
  for (bool apply : {false, true}) {
    wrapper_pairs<double>(60, 7, apply);  // classic
    wrapper_pairs<float>(60, 7, apply);
  }
  const auto d = tall_shape<double>();
  const auto s = tall_shape<float>();
  if (d.first == 0 || s.first == 0) {
    std::printf("[  SKIPPED ] tall-skinny pairs: the tuning lookup takes no candidate shape "
                "to the tall-skinny method on this processor\n");
    return;
  }
  for (bool apply : {false, true}) {
    wrapper_pairs<double>(d.first, d.second, apply);
    wrapper_pairs<float>(s.first, s.second, apply);
  }
  EXPECT_EQ(in_use_count(), 0);
}

// RELEASE and TSQR = 0 keep nothing; the consumer then runs the classic
// routine on TAU. An unpaired factor call's block is freed by the next one.
TEST(GeqrTls, NothingKeptOrLost) {
  const auto d = tall_shape<double>();
  int64_t m = d.first != 0 ? d.first : 60, n = d.first != 0 ? d.second : 7;
  std::vector<double> a = random_matrix<double>(m, n, 3), tau(static_cast<size_t>(n));
  const int64_t zero = 0, one = 1;
  int64_t lw = 1 << 16, info = 0;
  std::vector<double> work(static_cast<size_t>(lw));
  qvn::dgesvd_geqr_tls(&m, &n, a.data(), &m, tau.data(), work.data(), &lw, &info, &one, &one);
  EXPECT_EQ(qvn::lazy_tls_slot_load(&qvn::dtsqr_t_slot), nullptr);
  a = random_matrix<double>(m, n, 3);
  qvn::dgesvd_geqr_tls(&m, &n, a.data(), &m, tau.data(), work.data(), &lw, &info, &zero, &zero);
  EXPECT_EQ(qvn::lazy_tls_slot_load(&qvn::dtsqr_t_slot), nullptr);
  // The classic consumer on TAU forms the Q of that factorisation.
  const std::vector<double> af = a;
  qvn::dgesvd_orgqr_tls(&m, &n, &n, a.data(), &m, tau.data(), work.data(), &lw, &info);
  EXPECT_LT(quality<double>(m, n, random_matrix<double>(m, n, 3), a, af).first, 4.0);
  const int base = in_use_count();
  for (int i = 0; i < 3; ++i) {
    a = random_matrix<double>(m, n, 3);
    qvn::dgesvd_geqr_tls(&m, &n, a.data(), &m, tau.data(), work.data(), &lw, &info, &zero, &one);
  }
  qvn::dgesvd_orgqr_tls(&m, &n, &n, a.data(), &m, tau.data(), work.data(), &lw, &info);
  EXPECT_EQ(in_use_count(), base);
}

// Every store of a slot that cannot be created tries again; none of them
// registers an at-exit callback (40 would overflow the 32-entry stack and
// end the process with code 3), and nothing is kept.
TEST(GeqrTls, FailedSlotCreationIsRetried) {
  auto r = run_in_child([] {
    // Earlier tests of this program may have created the slots.
    for (qvn::lazy_tls_slot* slot : {&qvn::dtsqr_tsize_slot, &qvn::dtsqr_t_slot,
                                     &qvn::stsqr_tsize_slot, &qvn::stsqr_t_slot})
      qvn::lazy_tls_slot_free_at_exit(slot);
    qvn::lazy_tls_test_fail_creations(40);
    int64_t m = 60, n = 7, lw = 4096, info = 0;
    const int64_t keep = 0, on = 1;
    std::vector<double> a, tau(7), work(4096);
    for (int i = 0; i < 20; ++i) {
      a = random_matrix<double>(m, n, 5);
      qvn::dgesvd_geqr_tls(&m, &n, a.data(), &m, tau.data(), work.data(), &lw, &info, &keep,
                           &on);
    }
    std::printf("absent %d\n", (qvn::dtsqr_t_slot.flags.load() & 1) == 0 ? 1 : 0);
    void* mark = &info;
    for (int i = 0; i < 30; ++i) qvn::lazy_tls_slot_store(&qvn::stsqr_t_slot, mark);
    std::printf("created %d value %d\n", static_cast<int>(qvn::stsqr_t_slot.flags.load() & 1),
                qvn::lazy_tls_slot_load(&qvn::stsqr_t_slot) == mark ? 1 : 0);
    qvn::lazy_tls_slot_store(&qvn::stsqr_t_slot, nullptr);
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "absent 1\ncreated 1 value 1\n");
}

// Factor data that an unpaired factor call left in the slots of a thread
// that then ends are freed by its detach step; otherwise they would hold the
// thread's cache record (and thread number) for good.
TEST(GeqrTls, EndingThreadFreesItsFactorData) {
  auto r = run_in_child([] {
    qvn::plat_thread_detach_hook_set([] { qvn::dll_main_body(qvn::dll_thread_detach, nullptr); });
    int32_t number = 0, generation = 0;
    int held = 0;
    std::thread([&] {
      int64_t m = 60, n = 7, lw = 4096, info = 0;
      const int64_t keep = 0, on = 1;
      std::vector<double> a = random_matrix<double>(m, n, 5), tau(7), work(4096);
      qvn::dgesvd_geqr_tls(&m, &n, a.data(), &m, tau.data(), work.data(), &lw, &info, &keep, &on);
      std::vector<float> sa = random_matrix<float>(m, n, 6), stau(7), swork(4096);
      qvn::sgesvd_geqr_tls(&m, &n, sa.data(), &m, stau.data(), swork.data(), &lw, &info, &keep, &on);
      held = (qvn::lazy_tls_slot_load(&qvn::dtsqr_t_slot) != nullptr) +
             (qvn::lazy_tls_slot_load(&qvn::stsqr_t_slot) != nullptr);
      qvn::mem_thread_tag_get(&number, &generation);
    }).join();
    qvn::mem_cache_view v;
    std::printf("held %d, record after the end %s\n", held,
                qvn::mem_cache_view_get(number, &v) ? "kept" : "gone");
  });
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "held 2, record after the end gone\n");
}

}  // namespace

}  // namespace test_geqr_tls
