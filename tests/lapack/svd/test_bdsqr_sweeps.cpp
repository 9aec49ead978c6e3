// The four implicit QR sweeps: the stored sequences, applied to identity
// vectors in the order the iteration uses, must undo the change of the
// bidiagonal (U'*B'*VT' = B), which pins the sequence roles, the backward
// order and the negated sines of the sweeps from the bottom; the store
// layout with a negative stride; and the trivial block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lapack/svd/bdsqr.h"

namespace test_bdsqr_sweeps {

namespace {

enum class sweep { shift_down, shift_up, zero_down, zero_up };
const char* name(sweep s) {
  switch (s) {
    case sweep::shift_down: return "shift_down";
    case sweep::shift_up: return "shift_up";
    case sweep::zero_down: return "zero_down";
    default: return "zero_up";
  }
}

template <class T>
void run(sweep s, int64_t n, T* d, T* e, T shift, T* cs, int64_t ldcs, int64_t stride) {
  const int64_t down = n - 1;
  if constexpr (sizeof(T) == 8) {
    switch (s) {
      case sweep::shift_down: qvn::dbdsqr_sweep_shift_down(&down, d, e, &shift, cs, &ldcs, &stride); break;
      case sweep::shift_up: qvn::dbdsqr_sweep_shift_up(&n, d, e, &shift, cs, &ldcs, &stride); break;
      case sweep::zero_down: qvn::dbdsqr_sweep_zero_down(&down, d, e, cs, &ldcs, &stride); break;
      case sweep::zero_up: qvn::dbdsqr_sweep_zero_up(&n, d, e, cs, &ldcs, &stride); break;
    }
  } else {
    switch (s) {
      case sweep::shift_down: qvn::sbdsqr_sweep_shift_down(&down, d, e, &shift, cs, &ldcs, &stride); break;
      case sweep::shift_up: qvn::sbdsqr_sweep_shift_up(&n, d, e, &shift, cs, &ldcs, &stride); break;
      case sweep::zero_down: qvn::sbdsqr_sweep_zero_down(&down, d, e, cs, &ldcs, &stride); break;
      case sweep::zero_up: qvn::sbdsqr_sweep_zero_up(&n, d, e, cs, &ldcs, &stride); break;
    }
  }
}

using mat = std::vector<long double>;  // n by n, column-major

// Rotation j (0-based) mixing rows (left) or columns (right) j and j+1 with
// x' = c*x + s*y, y' = c*y - s*x, the rotations taken forward or backward.
void apply(mat& a, int64_t n, bool rows, bool forward, const std::vector<long double>& c,
           const std::vector<long double>& s) {
  for (int64_t t = 0; t < n - 1; ++t) {
    const int64_t j = forward ? t : n - 2 - t;
    for (int64_t k = 0; k < n; ++k) {
      long double& x = rows ? a[j + k * n] : a[k + j * n];
      long double& y = rows ? a[j + 1 + k * n] : a[k + (j + 1) * n];
      const long double x0 = x, y0 = y;
      x = c[j] * x0 + s[j] * y0;
      y = c[j] * y0 - s[j] * x0;
    }
  }
}

template <class T>
void invariant_cases() {
  const T eps = sizeof(T) == 8 ? T(1.1e-16) : T(6e-8);
  for (sweep s : {sweep::shift_down, sweep::shift_up, sweep::zero_down, sweep::zero_up}) {
    for (int64_t n : {2, 3, 7}) {
      std::vector<T> d(n), e(n - 1);
      for (int64_t i = 0; i < n; ++i) d[i] = T(1.5) + T(0.37) * T(i) * (i % 2 ? -1 : 1);
      for (int64_t i = 0; i < n - 1; ++i) e[i] = T(0.8) - T(0.11) * T(i);
      mat b0(n * n, 0.0L);
      for (int64_t i = 0; i < n; ++i) b0[i + i * n] = d[i];
      for (int64_t i = 0; i < n - 1; ++i) b0[i + (i + 1) * n] = e[i];
      const int64_t ld = n - 1;
      std::vector<T> cs(4 * ld, T(99));
      run<T>(s, n, d.data(), e.data(), T(0.3), cs.data(), ld, 1);
      std::vector<long double> c1(cs.begin(), cs.begin() + ld), s1(cs.begin() + ld, cs.begin() + 2 * ld),
          c2(cs.begin() + 2 * ld, cs.begin() + 3 * ld), s2(cs.begin() + 3 * ld, cs.end());
      for (int64_t j = 0; j < ld; ++j) {
        EXPECT_NEAR(double(c1[j] * c1[j] + s1[j] * s1[j]), 1.0, 8 * eps);
        EXPECT_NEAR(double(c2[j] * c2[j] + s2[j] * s2[j]), 1.0, 8 * eps);
      }
      const bool down = s == sweep::shift_down || s == sweep::zero_down;
      mat u(n * n, 0.0L), vt(n * n, 0.0L);
      for (int64_t i = 0; i < n; ++i) u[i + i * n] = vt[i + i * n] = 1.0L;
      // From the top: first sequence to the rows of VT, second to the columns of
      // U, forward. From the bottom: first to U, second to VT, backward.
      apply(vt, n, true, down, down ? c1 : c2, down ? s1 : s2);
      apply(u, n, false, down, down ? c2 : c1, down ? s2 : s1);
      // U * B' * VT must give B back.
      long double worst = 0;
      for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j < n; ++j) {
          long double acc = 0;
          for (int64_t k = 0; k < n; ++k) {
            long double bk = 0;  // (B' * VT)(k, j)
            bk += d[k] * vt[k + j * n];
            if (k + 1 < n) bk += e[k] * vt[k + 1 + j * n];
            acc += u[i + k * n] * bk;
          }
          worst = std::max(worst, std::fabs(acc - b0[i + j * n]));
        }
      EXPECT_LT(double(worst), 40 * eps * 3) << name(s) << " n=" << n << " elem " << sizeof(T);
    }
  }
}

TEST(BdsqrSweeps, StoredSequencesReproduceTheSweep) {
  invariant_cases<double>();
  invariant_cases<float>();
}

// Second sequence 2*LDCS*STRIDE entries from CS, before it for a negative
// stride; nothing else written.
TEST(BdsqrSweeps, StoreLayoutWithNegativeStride) {
  const int64_t n = 4, ldcs = 6, stride = -2;
  std::vector<double> buf(64, 42.0);
  double* cs = buf.data() + 40;
  std::vector<double> d = {3, 2, 1.5, 1}, e = {0.5, 0.25, 0.125};
  run<double>(sweep::zero_down, n, d.data(), e.data(), 0.0, cs, ldcs, stride);
  std::vector<bool> written(64, false);
  for (int64_t j = 0; j < n - 1; ++j)
    for (int64_t off : {j, ldcs + j, 2 * ldcs * stride + j, 2 * ldcs * stride + ldcs + j})
      written[40 + off] = true;
  for (int i = 0; i < 64; ++i) EXPECT_EQ(buf[i] != 42.0, written[i]) << i;
}

// Off-diagonal all zero: d unchanged, every stored rotation the identity,
// the sweeps from the bottom storing negated (negative zero) sines.
TEST(BdsqrSweeps, ZeroShiftOnDiagonalBlock) {
  for (sweep s : {sweep::zero_down, sweep::zero_up}) {
    std::vector<double> d = {2, -3, 5}, e = {0, 0};
    std::vector<double> cs(8, 7.0);
    run<double>(s, 3, d.data(), e.data(), 0.0, cs.data(), 2, 1);
    EXPECT_EQ(d, (std::vector<double>{2, -3, 5})) << name(s);
    for (int j = 0; j < 2; ++j)
      for (int q = 0; q < 2; ++q) {
        EXPECT_EQ(cs[4 * q + j], 1.0);
        EXPECT_EQ(cs[4 * q + 2 + j], 0.0);
        EXPECT_EQ(std::signbit(cs[4 * q + 2 + j]), s == sweep::zero_up) << name(s);
      }
  }
}

}  // namespace

}  // namespace test_bdsqr_sweeps
