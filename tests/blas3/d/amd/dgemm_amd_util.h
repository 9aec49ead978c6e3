// Operands, calls and checks shared by the tests of the two AMD DGEMM paths.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "blas2/dgemv.h"
#include "blas3/d/amd/dgemm_amd.h"
#include "blas3/d/amd/dgemm_amd_ref.h"
#include "blas3/d/dgemm.h"
#include "runtime/mem.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace amd_test {

using gemm_fn = qvn::gemm_sig<double>*;
using beta_fn = qvn::dgemm_beta_sig*;
using gemv_fn = void (*)(QVN_DGEMV_ARGS);

const double nan_v = std::numeric_limits<double>::quiet_NaN();

// Values whose products and sums round differently in other orders, fused or
// not: full-width mantissas, exponents over several binades, both signs.
inline void fill(double* v, int64_t len, uint32_t seed) { qvn_test::fill_wide(v, len, seed); }

// Storage whose first element lies `shift` doubles past a 64-byte boundary,
// filled from `seed` unless it is 0.
struct buf : qvn_test::aligned_doubles {
  explicit buf(int64_t n, int64_t shift = 0, uint32_t seed = 0) : aligned_doubles(n, shift) {
    if (seed) fill(p, n, seed);
  }
  buf(const buf& o, int64_t shift) : aligned_doubles(o, shift) {}
};

// An array whose last element ends exactly at a page with no access.
struct guarded : qvn_test::guarded_array<double> {
  explicit guarded(int64_t count) : guarded_array(static_cast<size_t>(count), true), p(data) {}
  double* p;
};

using qvn_test::first_diff;
using qvn_test::same_bits;

inline bool is_n(char t) { return (t & ~0x20) == 'N'; }

// One GEMM problem with its operands; op(A) is m by k, op(B) k by n.
struct problem {
  char ta, tb;
  int64_t m, n, k;
  double alpha, beta;
  int64_t lda, ldb, ldc;
  buf a, b, c;
  problem(char ta_, char tb_, int64_t m_, int64_t n_, int64_t k_, double al, double be,
          uint32_t seed, int64_t pad = 3, int64_t shift = 1)
      : ta(ta_), tb(tb_), m(m_), n(n_), k(k_), alpha(al), beta(be),
        lda((is_n(ta_) ? m_ : k_) + pad), ldb((is_n(tb_) ? k_ : n_) + pad), ldc(m_ + pad),
        a(lda * (is_n(ta_) ? k_ : m_), shift, seed + 1),
        b(ldb * (is_n(tb_) ? n_ : k_), shift, seed + 2), c(ldc * n_, shift, seed + 3) {}
  double op_a(int64_t i, int64_t p) const { return is_n(ta) ? a.p[i + p * lda] : a.p[p + i * lda]; }
  double op_b(int64_t p, int64_t j) const { return is_n(tb) ? b.p[p + j * ldb] : b.p[j + p * ldb]; }
  // Calls f with this problem's arguments on the C array out (ldc layout).
  void run(gemm_fn f, double* out) const {
    const char t1[2] = {ta, 0}, t2[2] = {tb, 0};
    f(t1, t2, &m, &n, &k, &alpha, a.p, &lda, b.p, &ldb, &beta, out, &ldc);
  }
  std::vector<double> c_copy() const { return std::vector<double>(c.p, c.p + c.len); }
};

// Pointer to op(A)(i, p) and op(B)(p, j) as the drivers pass them on.
inline const double* at_a(const problem& q, int64_t i, int64_t p) {
  return is_n(q.ta) ? q.a.p + i + p * q.lda : q.a.p + p + i * q.lda;
}
inline const double* at_b(const problem& q, int64_t p, int64_t j) {
  return is_n(q.tb) ? q.b.p + p + j * q.ldb : q.b.p + j + p * q.ldb;
}

// The bytes the calling thread's buffer cache says were asked for the buffer
// at p; -1 when p is not one of its entries.
inline int64_t requested_size(const void* p) {
  qvn::mem_cache_view v;
  if (!qvn::mem_cache_view_get(0, &v)) return -1;
  for (int i = 0; i < v.count && i < 5; ++i)
    if (v.aligned[i] == reinterpret_cast<uintptr_t>(p) && v.in_use[i]) return int64_t(v.requested[i]);
  return -1;
}

// C against alpha*op(A)*op(B) + beta*C0 in long double, with an error bound
// of a few units per term of the dot product.
inline void expect_accurate(const problem& q, const double* got) {
  const long double eps = std::numeric_limits<double>::epsilon();
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.m; ++i) {
      long double s = 0, mag = 0;
      for (int64_t p = 0; p < q.k; ++p) {
        const long double t = (long double)q.op_a(i, p) * q.op_b(p, j);
        s += t;
        mag += std::fabs(t);
      }
      const long double c0 = q.beta == 0.0 ? 0.0L : (long double)q.beta * q.c.p[i + j * q.ldc];
      const long double want = (long double)q.alpha * s + c0;
      const long double bound =
          (q.k + 4) * eps * (std::fabs((long double)q.alpha) * mag + std::fabs(c0)) + 1e-300L;
      ASSERT_LE(std::fabs(got[i + j * q.ldc] - want), bound) << "C(" << i << ", " << j << ")";
    }
}

// One row of a block-size table: the problem and the blocks it gets.
struct block_row {
  int64_t m, n, k, mb, nb, kb;
};

// Each row through blocking(m, n, k, &mb, &nb, &kb) from zero blocks (the
// path chooses all three); then `given`'s problem with its blocks passed in,
// which stay as the caller gave them.
template <size_t N, class F>
void expect_block_sizes(const block_row (&rows)[N], F blocking, const block_row& given) {
  for (const block_row& r : rows) {
    int64_t mb = 0, nb = 0, kb = 0;
    blocking(r.m, r.n, r.k, &mb, &nb, &kb);
    EXPECT_EQ(mb, r.mb) << r.m << " " << r.n << " " << r.k;
    EXPECT_EQ(nb, r.nb) << r.m << " " << r.n << " " << r.k;
    EXPECT_EQ(kb, r.kb) << r.m << " " << r.n << " " << r.k;
  }
  int64_t mb = given.mb, nb = given.nb, kb = given.kb;
  blocking(given.m, given.n, given.k, &mb, &nb, &kb);
  EXPECT_EQ(mb, given.mb);
  EXPECT_EQ(nb, given.nb);
  EXPECT_EQ(kb, given.kb);
}

// Turns the work-buffer failure injection off when a test ends.
struct no_buffers {
  explicit no_buffers(int64_t successes) { qvn::mem_test_fail_after(successes); }
  ~no_buffers() { qvn::mem_test_fail_after(-1); }
};

// True when f() asks the memory manager for no work buffer: one request is
// allowed to succeed meanwhile, and a probe afterwards must get it.
template <class F>
bool asks_no_buffer(F f) {
  qvn::mem_test_fail_after(1);
  f();
  void* probe = qvn::mem_buffer_alloc(64, 128);
  qvn::mem_test_fail_after(-1);
  if (!probe) return false;
  qvn::mem_buffer_free(probe);
  return true;
}

}  // namespace amd_test
