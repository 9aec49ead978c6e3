// Operands, calls and checks shared by the tests of the two AMD SGEMM paths.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "blas3/d/amd/dgemm_amd_util.h"  // buffer-cache and failure-injection helpers
#include "blas3/s/amd/sgemm_amd.h"
#include "blas3/s/amd/sgemm_amd_ref.h"
#include "runtime/mem.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace samd_test {

using amd_test::asks_no_buffer;
using amd_test::no_buffers;
using amd_test::requested_size;

using gemm_fn = qvn::gemm_sig<float>*;
using beta_fn = qvn::sgemm_beta_sig*;

const float nan_f = std::numeric_limits<float>::quiet_NaN();
const float inf_f = std::numeric_limits<float>::infinity();

// Full-width mantissas over several binades and both signs: products and
// sums of such values change their last bits with the order of operations.
inline void fill(float* v, int64_t len, uint32_t seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::uniform_int_distribution<int> e(-5, 5);
  for (int64_t i = 0; i < len; ++i) v[i] = std::ldexp(u(g), e(g));
}

inline bool same_bits(const float* a, const float* b, int64_t len) {
  return std::memcmp(a, b, static_cast<size_t>(len) * sizeof(float)) == 0;
}
inline bool same_bits(float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; }
inline int64_t first_diff(const float* x, const float* y, int64_t len) {
  for (int64_t i = 0; i < len; ++i)
    if (!same_bits(x[i], y[i])) return i;
  return -1;
}

// Storage whose first element lies `shift` floats past a 64-byte boundary,
// filled from `seed` unless it is 0.
struct fbuf {
  std::vector<float> raw;
  float* p;
  int64_t len;
  explicit fbuf(int64_t n, int64_t shift = 0, uint32_t seed = 0)
      : raw(static_cast<size_t>(n + shift + 32)), len(n) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(raw.data());
    p = reinterpret_cast<float*>((v + 63) & ~uintptr_t{63}) + shift;
    if (seed) fill(p, n, seed);
  }
  fbuf(const fbuf& o, int64_t shift) : fbuf(o.len, shift) {
    if (len > 0) std::memcpy(p, o.p, static_cast<size_t>(len) * sizeof(float));
  }
  fbuf(const fbuf&) = delete;
  fbuf& operator=(const fbuf&) = delete;
  void set(float v) { std::fill(p, p + len, v); }
};

// An array whose last element ends exactly at a page with no access.
struct guarded : qvn_test::guarded_array<float> {
  explicit guarded(int64_t count) : guarded_array(static_cast<size_t>(count), true), p(data) {}
  float* p;
};

inline bool is_n(char t) { return (t & ~0x20) == 'N'; }

// One GEMM problem with its operands; op(A) is m by k, op(B) k by n.
struct problem {
  char ta, tb;
  int64_t m, n, k;
  float alpha, beta;
  int64_t lda, ldb, ldc;
  fbuf a, b, c;
  problem(char ta_, char tb_, int64_t m_, int64_t n_, int64_t k_, float al, float be,
          uint32_t seed, int64_t pad = 3, int64_t shift = 1)
      : ta(ta_), tb(tb_), m(m_), n(n_), k(k_), alpha(al), beta(be),
        lda(std::max<int64_t>((is_n(ta_) ? m_ : k_) + pad, 1)),
        ldb(std::max<int64_t>((is_n(tb_) ? k_ : n_) + pad, 1)), ldc(m_ + pad),
        a(lda * (is_n(ta_) ? k_ : m_), shift, seed + 1),
        b(ldb * (is_n(tb_) ? n_ : k_), shift, seed + 2), c(ldc * n_, shift, seed + 3) {}
  float op_a(int64_t i, int64_t p) const { return is_n(ta) ? a.p[i + p * lda] : a.p[p + i * lda]; }
  float op_b(int64_t p, int64_t j) const { return is_n(tb) ? b.p[p + j * ldb] : b.p[j + p * ldb]; }
  void run(gemm_fn f, float* out) const {
    const char t1[2] = {ta, 0}, t2[2] = {tb, 0};
    f(t1, t2, &m, &n, &k, &alpha, a.p, &lda, b.p, &ldb, &beta, out, &ldc);
  }
  std::vector<float> c_copy() const { return std::vector<float>(c.p, c.p + c.len); }
};

// The beta step every AMD driver promises: +0 for a zero beta (C not read),
// else one rounded product per element; rows past m untouched.
inline void beta_step(const problem& q, float* c) {
  if (q.beta == 1.0f) return;
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.m; ++i) {
      float& e = c[i + j * q.ldc];
      e = q.beta == 0.0f ? 0.0f : q.beta * e;
    }
}

// C against alpha*op(A)*op(B) + beta*C0 in long double, with a bound of a
// few units per term.
inline void expect_accurate(const problem& q, const float* got) {
  const long double eps = std::numeric_limits<float>::epsilon();
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.m; ++i) {
      long double s = 0, mag = 0;
      for (int64_t p = 0; p < q.k; ++p) {
        const long double t = (long double)q.op_a(i, p) * q.op_b(p, j);
        s += t;
        mag += std::fabs(t);
      }
      const long double c0 = q.beta == 0.0f ? 0.0L : (long double)q.beta * q.c.p[i + j * q.ldc];
      const long double want = (long double)q.alpha * s + c0;
      const long double bound =
          (q.k + 4) * eps * (std::fabs((long double)q.alpha) * mag + std::fabs(c0)) + 1e-30L;
      ASSERT_LE(std::fabs(got[i + j * q.ldc] - want), bound) << "C(" << i << ", " << j << ")";
    }
}

// ---- the unpacked SGEMM of the roads, as a recording fixture ---------------------------

// What the last call of a fixture received, and how often each road's was
// called.
struct unpacked_log {
  int def_calls = 0, cbwr_calls = 0;
  char ta = 0, tb = 0;
  int64_t m = 0, n = 0, k = 0;
  float alpha = 0, beta = 0;
  const float *a = nullptr, *b = nullptr;
  float* c = nullptr;
};
inline unpacked_log& unpacked_calls() {
  static unpacked_log l;
  return l;
}

// A plain product in a fixed order: per element the K products summed in
// ascending order, then C := alpha*sum + beta*C (C not read when beta is 0).
inline void plain_product(QVN_GEMM_PARAMS(float)) {
  const bool an = is_n(*transa), bn = is_n(*transb);
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      float s = 0.0f;
      for (int64_t p = 0; p < *k; ++p)
        s = s + (an ? a[i + p * *lda] : a[p + i * *lda]) * (bn ? b[p + j * *ldb] : b[j + p * *ldb]);
      float& e = c[i + j * *ldc];
      e = *beta == 0.0f ? *alpha * s : *alpha * s + *beta * e;
    }
}
inline void record(QVN_GEMM_PARAMS(float)) {
  unpacked_log& l = unpacked_calls();
  l.ta = *transa, l.tb = *transb, l.m = *m, l.n = *n, l.k = *k;
  l.alpha = *alpha, l.beta = *beta, l.a = a, l.b = b, l.c = c;
  (void)lda, (void)ldb, (void)ldc;
}
inline void fixture_def(QVN_GEMM_PARAMS(float)) {
  ++unpacked_calls().def_calls;
  record(QVN_GEMM_FWD);
  plain_product(QVN_GEMM_FWD);
}
inline void fixture_cbwr(QVN_GEMM_PARAMS(float)) {
  ++unpacked_calls().cbwr_calls;
  record(QVN_GEMM_FWD);
  plain_product(QVN_GEMM_FWD);
}

// Installs the fixtures as the roads' unpacked SGEMM for one test and clears
// the log.
struct with_fixtures {
  with_fixtures() {
    unpacked_calls() = unpacked_log{};
    qvn::sgemm_amd_unpacked_def.store(&fixture_def);
    qvn::sgemm_amd_unpacked_cbwr.store(&fixture_cbwr);
  }
  ~with_fixtures() {
    qvn::sgemm_amd_unpacked_def.store(nullptr);
    qvn::sgemm_amd_unpacked_cbwr.store(nullptr);
  }
};

// One row of a block-size table.
struct block_row {
  int64_t m, n, k, mb, nb, kb;
};

}  // namespace samd_test
