// Internal entries of the symmetric and Hermitian level-3 products, the
// complex triangular solve and product, and the stored-sweep rotations:
// where the BLAS rules leave C unchanged they return without reading A, B
// or the scalars' effect (null operands show any read); otherwise C ends
// bit for bit as the dispatcher leaves it, NaN scalars included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "blas3/c/ctrmm.h"
#include "blas3/c/ctrsm.h"
#include "blas3/symmetric/symmetric.h"
#include "lapack/eigen/symmetric/eigsym.h"
#include "lapack/lapack.h"

namespace test_entries_products {

using namespace qvn;

namespace {

const float fnan = std::nanf("");

enum op { SYMM, SYRK, HERK, SYR2K };

struct product_case {
  op which;
  int64_t m, n, k;  // SYMM uses m and n; the rank updates n and k
  float alpha, beta;
  bool quick;  // C must stay as it was without A or B being read
};

// Runs the entry (through_entry) or the dispatcher on 3 by 3 operands.
void run(const product_case& p, bool through_entry, const float* a, const float* b, float* c) {
  const int64_t ld = 3;
  if (p.which == SYMM) {
    (through_entry ? ssymm_entry : ssymm_dispatch)("L", "U", &p.m, &p.n, &p.alpha, a, &ld, b,
                                                   &ld, &p.beta, c, &ld, 1, 1);
  } else if (p.which == SYRK) {
    (through_entry ? ssyrk_entry : ssyrk_dispatch)("U", "N", &p.n, &p.k, &p.alpha, a, &ld,
                                                   &p.beta, c, &ld, 1, 1);
  } else if (p.which == HERK) {
    (through_entry ? cherk_entry : cherk_dispatch)("L", "N", &p.n, &p.k, &p.alpha, a, &ld,
                                                   &p.beta, c, &ld, 1, 1);
  } else {
    (through_entry ? ssyr2k_entry : ssyr2k_dispatch)("L", "N", &p.n, &p.k, &p.alpha, a, &ld, b,
                                                     &ld, &p.beta, c, &ld, 1, 1);
  }
}

TEST(ProductEntries, QuickReturnsAndForwarding) {
  const product_case cases[] = {
      // Empty C: nothing, whatever the scalars.
      {SYMM, 0, 3, 0, fnan, fnan, true},
      {SYMM, 3, -1, 0, 1, 0, true},
      {SYRK, 0, 0, 2, fnan, 0.5f, true},
      {HERK, 0, -2, 2, 1, fnan, true},
      {SYR2K, 0, -1, 2, 1, 0, true},
      // Beta one and nothing added.
      {SYMM, 3, 2, 0, 0, 1, true},
      {SYRK, 0, 3, 0, 2, 1, true},
      {SYRK, 0, 3, 2, 0, 1, true},
      {SYRK, 0, 3, -1, fnan, 1, true},  // no inner dimension: alpha never matters
      {HERK, 0, 3, 0, 1, 1, true},
      {HERK, 0, 2, 3, 0, 1, true},
      {SYR2K, 0, 3, 0, 5, 1, true},
      {SYR2K, 0, 3, 2, 0, 1, true},
      // Past the quick return: beta scales C even with no inner dimension,
      // and a NaN never compares equal, so it reaches the dispatcher.
      {SYMM, 3, 2, 0, 0, 0.5f, false},
      {SYMM, 3, 2, 0, fnan, 1, false},
      {SYMM, 2, 3, 0, 0.75f, 1, false},
      {SYRK, 0, 3, 0, 1, 0.5f, false},
      {SYRK, 0, 3, 2, fnan, 1, false},
      {SYRK, 0, 3, 0, 1, fnan, false},
      {SYRK, 0, 3, 2, -1.5f, 0.25f, false},
      {HERK, 0, 3, 0, 1, 0.5f, false},
      {HERK, 0, 3, 2, fnan, 1, false},
      {HERK, 0, 3, 3, 1.25f, 1, false},
      {SYR2K, 0, 3, 0, 1, 0.5f, false},
      {SYR2K, 0, 2, 3, fnan, 1, false},
      {SYR2K, 0, 3, 2, 0.5f, -1, false},
  };
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(-2, 2);
  std::vector<float> a(18), b(18), c0(18);
  for (float& x : a) x = u(g);
  for (float& x : b) x = u(g);
  for (float& x : c0) x = u(g);
  for (const product_case& p : cases) {
    SCOPED_TRACE(testing::Message() << "op " << p.which << " m " << p.m << " n " << p.n << " k "
                                    << p.k << " alpha " << p.alpha << " beta " << p.beta);
    std::vector<float> got = c0, want = c0;
    if (p.quick) {
      run(p, true, nullptr, nullptr, got.data());
    } else {
      run(p, true, a.data(), b.data(), got.data());
      run(p, false, a.data(), b.data(), want.data());
      EXPECT_NE(std::memcmp(want.data(), c0.data(), 18 * sizeof(float)), 0) << "C not updated";
    }
    EXPECT_EQ(std::memcmp(got.data(), want.data(), 18 * sizeof(float)), 0);
  }
}

TEST(ProductEntries, ComplexTriangularEmptySidesReadNothing) {
  const int64_t zero = 0, neg = -1, two = 2, one = 1;
  const float calpha[2] = {fnan, fnan};
  float bm[4] = {1, 2, 3, 4};
  for (const int64_t* mm : {&zero, &neg, &two})
    for (const int64_t* nn : {&zero, &neg}) {
      ctrsm_entry("L", "U", "N", "N", mm, nn, calpha, nullptr, &one, bm, &one);
      ctrsm_entry("R", "L", "C", "U", nn, mm, calpha, nullptr, &one, bm, &one);
      ctrmm_entry("L", "L", "T", "N", mm, nn, calpha, nullptr, &one, bm, &one);
      ctrmm_entry("R", "U", "N", "U", nn, mm, calpha, nullptr, &one, bm, &one);
    }
  EXPECT_EQ(bm[0] + bm[1] + bm[2] + bm[3], 10.0f);

  // Past the quick return: the same bits as the dispatcher, every option
  // letter reaching it in its place.
  const float a[8] = {2, 1, 0.5f, -1, 9, 9, 3, 0.25f};  // 2 by 2, upper triangle used
  const float alpha[2] = {0.5f, -1};
  for (const char* side : {"L", "R"})
    for (const char* trans : {"N", "C"}) {
      float e[8] = {1, -2, 3, 0.5f, -1, 4, 2, 2}, d[8];
      std::memcpy(d, e, sizeof e);
      ctrsm_entry(side, "U", trans, "N", &two, &two, alpha, a, &two, e, &two);
      ctrsm_dispatch(side, "U", trans, "N", &two, &two, alpha, a, &two, d, &two, 1, 1, 1, 1);
      EXPECT_EQ(std::memcmp(e, d, sizeof e), 0) << "trsm " << side << trans;
      ctrmm_entry(side, "U", trans, "N", &two, &two, alpha, a, &two, e, &two);
      ctrmm_dispatch(side, "U", trans, "N", &two, &two, alpha, a, &two, d, &two, 1, 1, 1, 1);
      EXPECT_EQ(std::memcmp(e, d, sizeof e), 0) << "trmm " << side << trans;
    }
}

// K sweeps of rotations applied one after another to the rows (left side,
// forward): the rotation of row j mixes lines j and j+1.
template <class T>
void sweeps_by_hand(int64_t m, int64_t n, int64_t k, const T* rot, int64_t ldrot, T* a,
                    int64_t lda) {
  for (int64_t i = 0; i < k; ++i)
    for (int64_t j = 0; j + 1 < m; ++j) {
      const T c = rot[j + 2 * i * ldrot], s = rot[j + (2 * i + 1) * ldrot];
      for (int64_t col = 0; col < n; ++col) {
        const T x = a[j + col * lda], y = a[j + 1 + col * lda];
        a[j + 1 + col * lda] = c * y - s * x;
        a[j + col * lda] = s * y + c * x;
      }
    }
}

template <class T, class Fn>
void check_rotation_entry(Fn* entry, double tol) {
  const int64_t m = 7, n = 5, k = 3, ldrot = 8, lda = 9;
  std::mt19937 g(11);
  std::uniform_real_distribution<double> u(-3, 3);
  std::vector<T> rot(ldrot * 2 * k), a(lda * n), want;
  for (int64_t i = 0; i < k; ++i)
    for (int64_t j = 0; j < m - 1; ++j) {
      const double t = u(g);
      rot[j + 2 * i * ldrot] = T(std::cos(t));
      rot[j + (2 * i + 1) * ldrot] = T(std::sin(t));
    }
  for (T& x : a) x = T(u(g));
  want = a;
  sweeps_by_hand(m, n, k, rot.data(), ldrot, want.data(), lda);
  std::vector<T> work(4 * k * k + k * n);
  const int64_t lwork = int64_t(work.size());
  int64_t info = 0;
  entry("L", "V", "F", &m, &n, &k, rot.data(), &ldrot, a.data(), &lda, work.data(), &lwork,
        &info);
  for (int64_t col = 0; col < n; ++col)
    for (int64_t r = 0; r < lda; ++r) {
      const size_t at = size_t(r + col * lda);
      if (r >= m) {
        EXPECT_EQ(a[at], want[at]) << "row " << r << " beyond M written";
      } else {
        EXPECT_NEAR(double(a[at]), double(want[at]), tol) << r << "," << col;
      }
    }
}

TEST(RotationEntries, ApplyTheStoredSweeps) {
  check_rotation_entry<double>(dlasr_multi_entry, 1e-13);
  check_rotation_entry<float>(slasr_multi_entry, 2e-5);
}

}  // namespace

}  // namespace test_entries_products
