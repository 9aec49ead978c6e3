// Blocked application of K stored rotation sweeps: equal to K successive
// single-sweep applications (up to rounding on the long-vector paths,
// bitwise on the short ones), across the partition edges (one block with
// n <= K and K < n <= 2K, n = 2K + 1, middle blocks) on both sides, both
// directions and both precisions; the letters that make it do nothing; and
// the right-side window kernels against their formulas bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "blas1/level1_entry.h"
#include "lapack/rotations/multi_sweep.h"
#include "lapack/svd/svd.h"
#include "support/guard_pages.h"

namespace test_multi_sweep {

namespace {

template <class T>
void multi(const char* side, const char* pivot, const char* dir, int64_t m, int64_t n, int64_t k,
           const T* rot, int64_t ldrot, T* a, int64_t lda, T* work) {
  int64_t lwork = 0, info = 0;
  if constexpr (sizeof(T) == 8)
    qvn::dbdsqr_core_entry(side, pivot, dir, &m, &n, &k, rot, &ldrot, a, &lda, work, &lwork, &info);
  else
    qvn::sbdsqr_core_entry(side, pivot, dir, &m, &n, &k, rot, &ldrot, a, &lda, work, &lwork, &info);
}

// K sweeps of random rotations (a few exact identities among them), rows
// 1 .. lines-1 used, LDROT = lines + 2.
template <class T>
std::vector<T> sweeps(int64_t lines, int64_t k, int64_t ldrot, std::mt19937& g) {
  std::uniform_real_distribution<double> ang(-3.1, 3.1);
  std::vector<T> r(static_cast<size_t>(ldrot * 2 * k), T(0));
  for (int64_t i = 0; i < k; ++i)
    for (int64_t j = 0; j < lines - 1; ++j) {
      const double t = ang(g);
      const bool id = (i + 3 * j) % 7 == 0;
      r[j + 2 * i * ldrot] = id ? T(1) : T(std::cos(t));
      r[j + (2 * i + 1) * ldrot] = id ? T(0) : T(std::sin(t));
    }
  return r;
}

// The sweeps one after another, each rotation on whole lines, in the
// working precision with separate roundings.
template <class T>
void sequential(bool left, bool fwd, int64_t m, int64_t n, int64_t k, const T* rot, int64_t ldrot,
                T* a, int64_t lda) {
  const int64_t lines = left ? m : n, len = left ? n : m;
  for (int64_t i = 0; i < k; ++i)
    for (int64_t t = 0; t < lines - 1; ++t) {
      const int64_t j = fwd ? t : lines - 2 - t;
      const T c = rot[j + 2 * i * ldrot], s = rot[j + (2 * i + 1) * ldrot];
      for (int64_t r = 0; r < len; ++r) {
        T& x = left ? a[j + r * lda] : a[r + j * lda];
        T& y = left ? a[j + 1 + r * lda] : a[r + (j + 1) * lda];
        const T x0 = x, y0 = y;
        x = c * x0 + s * y0;
        y = c * y0 - s * x0;
      }
    }
}

struct shape {
  int64_t k, lines;
};
const shape k_shapes[] = {{1, 1}, {1, 5}, {2, 2}, {2, 4}, {2, 5}, {3, 14},
                          {4, 3}, {4, 6}, {4, 9}, {4, 30}, {6, 40}};

template <class T>
void agree_with_sequential() {
  const T eps = sizeof(T) == 8 ? T(2.3e-16) : T(1.2e-7);
  std::mt19937 g(7);
  std::uniform_real_distribution<double> val(-1, 1);
  for (const char side : {'L', 'R'})
    for (const char dir : {'F', 'B'})
      for (const shape sh : k_shapes)
        for (int64_t len : {32, 33, 45}) {  // the crossover is 32
          const bool left = side == 'L';
          const int64_t m = left ? sh.lines : len, n = left ? len : sh.lines, lda = m + 3;
          const int64_t ldrot = sh.lines + 2;
          const std::vector<T> rot = sweeps<T>(sh.lines, sh.k, ldrot, g);
          std::vector<T> a(static_cast<size_t>(lda * n));
          for (T& x : a) x = T(val(g));
          std::vector<T> want = a;
          std::vector<T> work(static_cast<size_t>(4 * sh.k * sh.k + sh.k * len), T(-5));
          const char sd[2] = {side, 0}, dr[2] = {dir, 0};
          multi<T>(sd, "V", dr, m, n, sh.k, rot.data(), ldrot, a.data(), lda, work.data());
          sequential<T>(left, dir == 'F', m, n, sh.k, rot.data(), ldrot, want.data(), lda);
          T worst = 0;
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < lda; ++i) {
              const T diff = std::fabs(a[i + j * lda] - want[i + j * lda]);
              worst = std::max(worst, i < m ? diff : (diff != 0 ? T(1e9) : T(0)));
            }
          EXPECT_LE(worst, T(8 * sh.k + 8) * eps)
              << side << dir << " K=" << sh.k << " lines=" << sh.lines << " len=" << len
              << " elem " << sizeof(T);
        }
}

TEST(MultiSweep, EqualsSuccessiveSweepsAcrossPartitions) {
  agree_with_sequential<double>();
  agree_with_sequential<float>();
}

// Short vectors: right side is exactly the level-1 rotations in sweep order
// (the grouping only reorders rotations on disjoint columns), left side
// exactly K xLASR calls.
TEST(MultiSweep, ShortPathsBitwise) {
  std::mt19937 g(11);
  std::uniform_real_distribution<double> val(-1, 1);
  for (const char dir : {'F', 'B'})
    for (const shape sh : k_shapes) {
      const int64_t len = 20, ldrot = sh.lines + 2;
      const std::vector<double> rot = sweeps<double>(sh.lines, sh.k, ldrot, g);
      const char dr[2] = {dir, 0};
      {  // right: len rows, lines columns
        const int64_t lda = len + 1;
        std::vector<double> a(static_cast<size_t>(lda * sh.lines));
        for (double& x : a) x = val(g);
        std::vector<double> want = a;
        multi<double>("R", "V", dr, len, sh.lines, sh.k, rot.data(), ldrot, a.data(), lda, nullptr);
        for (int64_t i = 0; i < sh.k; ++i)
          for (int64_t t = 0; t < sh.lines - 1; ++t) {
            const int64_t j = dir == 'F' ? t : sh.lines - 2 - t;
            const int64_t one = 1;
            qvn::drot_dispatch(&len, &want[j * lda], &one, &want[(j + 1) * lda], &one,
                               &rot[j + 2 * i * ldrot], &rot[j + (2 * i + 1) * ldrot]);
          }
        EXPECT_EQ(std::memcmp(a.data(), want.data(), a.size() * sizeof(double)), 0)
            << "R" << dir << " K=" << sh.k << " lines=" << sh.lines;
      }
      {  // left: lines rows, len columns
        const int64_t lda = sh.lines + 1;
        std::vector<double> a(static_cast<size_t>(lda * len));
        for (double& x : a) x = val(g);
        std::vector<double> want = a;
        multi<double>("L", "V", dr, sh.lines, len, sh.k, rot.data(), ldrot, a.data(), lda, nullptr);
        for (int64_t i = 0; i < sh.k; ++i)
          qvn::DLASR("L", "V", dr, &sh.lines, &len, &rot[2 * i * ldrot], &rot[(2 * i + 1) * ldrot],
                     want.data(), &lda);
        EXPECT_EQ(std::memcmp(a.data(), want.data(), a.size() * sizeof(double)), 0)
            << "L" << dir << " K=" << sh.k << " lines=" << sh.lines;
      }
    }
}

// Only exact upper-case "V" with "F" or "B" does anything ("l" counts as the
// right side); stored identities leave A bit for bit, the long paths too.
TEST(MultiSweep, LettersAndIdentities) {
  const int64_t k = 3, lines = 10, len = 40, ldrot = lines;
  std::vector<double> rot(static_cast<size_t>(ldrot * 2 * k));
  for (int64_t i = 0; i < ldrot * 2 * k; ++i) rot[i] = (i / ldrot) % 2 ? 0.6 : 0.8;
  std::vector<double> work(static_cast<size_t>(4 * k * k + k * len));
  struct letters {
    const char *side, *pivot, *dir;
    bool changes;
  };
  for (const letters& l : {letters{"R", "T", "F", false}, letters{"R", "B", "B", false},
                           letters{"R", "v", "F", false}, letters{"R", "V", "f", false},
                           letters{"L", "V", "b", false}, letters{"L", "T", "F", false},
                           letters{"l", "V", "F", true}, letters{"R", "V", "B", true}}) {
    std::vector<double> a(static_cast<size_t>(len * len));
    for (size_t i = 0; i < a.size(); ++i) a[i] = std::sin(double(i));
    const std::vector<double> a0 = a;
    const bool left = l.side[0] == 'L';
    multi<double>(l.side, l.pivot, l.dir, left ? lines : len, left ? len : lines, k, rot.data(),
                  ldrot, a.data(), len, work.data());
    EXPECT_EQ(a != a0, l.changes) << l.side << l.pivot << l.dir;
  }
  for (int64_t i = 0; i < ldrot * 2 * k; ++i) rot[i] = (i / ldrot) % 2 ? 0.0 : 1.0;
  for (const char* side : {"L", "R"})
    for (const char* dir : {"F", "B"}) {
      std::vector<double> a(static_cast<size_t>(len * len));
      for (size_t i = 0; i < a.size(); ++i) a[i] = std::sin(double(i));
      const std::vector<double> a0 = a;
      const bool left = side[0] == 'L';
      multi<double>(side, "V", dir, left ? lines : len, left ? len : lines, k, rot.data(), ldrot,
                    a.data(), len, work.data());
      EXPECT_EQ(std::memcmp(a.data(), a0.data(), a.size() * sizeof(double)), 0) << side << dir;
    }
}

// ---- window kernels -----------------------------------------------------------------------

// The step's four new values, written from the formulas for each direction.
template <class T>
void ref_step(bool fwd, T ca, T sa, T cb, T sb, T cg, T sg, T cd, T sd, T* x) {
  const T x1 = x[0], x2 = x[1], x3 = x[2], x4 = x[3];
  if (fwd) {
    x[0] = cg * x1 + (sg * ca) * x2 + (sg * sa) * x3;
    x[1] = -(sg * cd) * x1 + (cd * (ca * cg) + sd * (-(cb * sa))) * x2 +
           (cd * (sa * cg) + sd * (ca * cb)) * x3 + (sd * sb) * x4;
    x[2] = (sg * sd) * x1 + ((-(cb * sa)) * cd - (ca * cg) * sd) * x2 +
           ((ca * cb) * cd - (sa * cg) * sd) * x3 + (sb * cd) * x4;
    x[3] = (sa * sb) * x2 + (-(ca * sb)) * x3 + cb * x4;
  } else {
    x[0] = cb * x1 + (ca * sb) * x2 + (sb * sa) * x3;
    x[1] = -(sb * cd) * x1 + (cd * (cb * ca) + sd * (-(sa * cg))) * x2 +
           (cd * (cb * sa) + sd * (ca * cg)) * x3 + (sd * sg) * x4;
    x[2] = (sb * sd) * x1 + ((-(sa * cg)) * cd - (cb * ca) * sd) * x2 +
           ((ca * cg) * cd - (cb * sa) * sd) * x3 + (sg * cd) * x4;
    x[3] = (sa * sg) * x2 + (-(ca * sg)) * x3 + cg * x4;
  }
}

template <class T>
void ref_window(bool fwd, int64_t m, int64_t k, const T* rot, int64_t ldr, T* a, int64_t lda) {
  auto c = [&](int64_t i, int64_t p) { return rot[(p - 1) + (2 * i - 2) * ldr]; };
  auto s = [&](int64_t i, int64_t p) { return rot[(p - 1) + (2 * i - 1) * ldr]; };
  for (int64_t p = 1; p <= k / 2; ++p)
    for (int64_t q = 1; q <= k / 2; ++q) {
      const int64_t sa = 2 * p - 1, sb = 2 * p;
      const int64_t e = fwd ? k - 2 * p + 2 * q - 1 : k + 2 * p - 2 * q - 1;
      T al[2] = {c(sa, e + 1), s(sa, e + 1)}, de[2] = {c(sb, e + 1), s(sb, e + 1)};
      T be[2], ga[2];
      if (fwd) {
        be[0] = c(sa, e + 2), be[1] = s(sa, e + 2), ga[0] = c(sb, e), ga[1] = s(sb, e);
      } else {
        be[0] = c(sa, e), be[1] = s(sa, e), ga[0] = c(sb, e + 2), ga[1] = s(sb, e + 2);
      }
      for (int64_t r = 0; r < m; ++r) {
        T x[4];
        for (int t = 0; t < 4; ++t) x[t] = a[r + (e - 1 + t) * lda];
        ref_step<T>(fwd, al[0], al[1], be[0], be[1], ga[0], ga[1], de[0], de[1], x);
        for (int t = 0; t < 4; ++t) a[r + (e - 1 + t) * lda] = x[t];
      }
    }
}

template <class T>
void window(const char* side, const char* pivot, const char* dir, int64_t m, int64_t k,
            const T* rot, int64_t ldr, T* a, int64_t lda) {
  if constexpr (sizeof(T) == 8)
    qvn::dlasr_multi_window_r(side, pivot, dir, &m, &m, &k, rot, &ldr, a, &lda);
  else
    qvn::slasr_multi_window_r(side, pivot, dir, &m, &m, &k, rot, &ldr, a, &lda);
}

// Bitwise against the formulas for every row count around the vector width
// and every start misalignment; up to rounding against the middle block's
// rotations applied one by one.
template <class T>
void window_cases() {
  const T eps = sizeof(T) == 8 ? T(2.3e-16) : T(1.2e-7);
  std::mt19937 g(5);
  std::uniform_real_distribution<double> val(-1, 1), ang(-3, 3);
  for (const char dir : {'F', 'B'})
    for (int64_t k : {2, 4})
      for (int64_t m : {1, 2, 3, 4, 5, 6, 9})
        for (int64_t lead : {0, 1, 2, 3}) {
          const int64_t ldr = 2 * k, lda = m + 1;
          std::vector<T> rot(static_cast<size_t>(ldr * 2 * k));
          for (int64_t i = 0; i < k; ++i)
            for (int64_t j = 0; j < ldr; ++j) {
              const double t = ang(g);
              rot[j + 2 * i * ldr] = T(std::cos(t));
              rot[j + (2 * i + 1) * ldr] = T(std::sin(t));
            }
          std::vector<T> store(static_cast<size_t>(lead + lda * 2 * k));
          for (T& x : store) x = T(val(g));
          T* a = store.data() + lead;
          std::vector<T> want = store;
          const char dr[2] = {dir, 0};
          window<T>("R", "V", dr, m, k, rot.data(), ldr, a, lda);
          ref_window<T>(dir == 'F', m, k, rot.data(), ldr, want.data() + lead, lda);
          EXPECT_EQ(std::memcmp(store.data(), want.data(), store.size() * sizeof(T)), 0)
              << dir << " k=" << k << " m=" << m << " lead=" << lead << " elem " << sizeof(T);
        }
  // One by one: sweep i at positions K+1-i .. 2K-i ("F") or K+i-1 .. i ("B").
  for (const char dir : {'F', 'B'}) {
    const int64_t k = 4, m = 7, ldr = 2 * k, lda = m;
    std::vector<T> rot(static_cast<size_t>(ldr * 2 * k));
    for (int64_t i = 0; i < k; ++i)
      for (int64_t j = 0; j < ldr; ++j) {
        const double t = ang(g);
        rot[j + 2 * i * ldr] = T(std::cos(t));
        rot[j + (2 * i + 1) * ldr] = T(std::sin(t));
      }
    std::vector<T> a(static_cast<size_t>(lda * 2 * k));
    for (T& x : a) x = T(val(g));
    std::vector<T> want = a;
    const char dr[2] = {dir, 0};
    window<T>("R", "V", dr, m, k, rot.data(), ldr, a.data(), lda);
    for (int64_t i = 1; i <= k; ++i) {
      const int64_t lo = dir == 'F' ? k + 1 - i : i, hi = dir == 'F' ? 2 * k - i : k + i - 1;
      for (int64_t t = 0; t <= hi - lo; ++t) {
        const int64_t p = dir == 'F' ? lo + t : hi - t;
        const T c = rot[(p - 1) + (2 * i - 2) * ldr], s = rot[(p - 1) + (2 * i - 1) * ldr];
        for (int64_t r = 0; r < m; ++r) {
          T& x = want[r + (p - 1) * lda];
          T& y = want[r + p * lda];
          const T x0 = x, y0 = y;
          x = c * x0 + s * y0;
          y = c * y0 - s * x0;
        }
      }
    }
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], want[i], 32 * eps) << dir << i;
  }
}

TEST(MultiSweep, WindowKernelsMatchTheirFormulas) {
  window_cases<double>();
  window_cases<float>();
}

TEST(MultiSweep, WindowKernelLettersAndSmallK) {
  std::vector<double> rot(16, 0.6), a(32, 1.5);
  struct letters {
    const char *side, *pivot, *dir;
    int64_t k;
  };
  for (const letters& l : {letters{"L", "V", "F", 2}, letters{"R", "T", "F", 2},
                           letters{"R", "V", "X", 2}, letters{"r", "V", "F", 2},
                           letters{"R", "V", "F", 1}}) {
    std::vector<double> b = a;
    window<double>(l.side, l.pivot, l.dir, 4, l.k, rot.data(), 4, b.data(), 4);
    EXPECT_EQ(b, a) << l.side << l.pivot << l.dir << l.k;
  }
}

// Operands of exactly their documented sizes flush against no-access
// pages, at both ends: the window's row tails and lead rows, the long paths'
// work area and the rotation store read nothing outside.
template <class T>
void guarded_cases() {
  for (const bool at_end : {true, false}) {
    {  // window kernel: M by 2K, ROT 2K-1 rows by 2K columns
      const int64_t k = 4, m = sizeof(T) == 8 ? 5 : 7, ldr = 2 * k - 1;
      qvn_test::guarded_array<T> a(static_cast<size_t>(m * 2 * k), at_end);
      qvn_test::guarded_array<T> rot(static_cast<size_t>(ldr * 2 * k), at_end);
      ASSERT_NE(a.g.map, nullptr);
      ASSERT_NE(rot.g.map, nullptr);
      for (int64_t i = 0; i < m * 2 * k; ++i) a.data[i] = T(i % 5) - T(2);
      for (int64_t i = 0; i < ldr * 2 * k; ++i) rot.data[i] = (i / ldr) % 2 ? T(0.6) : T(0.8);
      for (const char* dir : {"F", "B"}) window<T>("R", "V", dir, m, k, rot.data, ldr, a.data, m);
    }
    for (const char* side : {"L", "R"}) {  // long path: A, ROT (n-1 rows), WORK exact
      const int64_t k = 3, lines = 14, len = 37;
      const bool left = side[0] == 'L';
      const int64_t m = left ? lines : len, n = left ? len : lines;
      qvn_test::guarded_array<T> a(static_cast<size_t>(m * n), at_end);
      qvn_test::guarded_array<T> rot(static_cast<size_t>((lines - 1) * 2 * k), at_end);
      qvn_test::guarded_array<T> work(static_cast<size_t>(4 * k * k + k * len), at_end);
      ASSERT_NE(work.g.map, nullptr);
      for (int64_t i = 0; i < m * n; ++i) a.data[i] = T(i % 7);
      for (int64_t i = 0; i < (lines - 1) * 2 * k; ++i)
        rot.data[i] = (i / (lines - 1)) % 2 ? T(0.6) : T(0.8);
      for (const char* dir : {"F", "B"})
        multi<T>(side, "V", dir, m, n, k, rot.data, lines - 1, a.data, m, work.data);
    }
  }
}

TEST(MultiSweep, OperandsAgainstGuardPages) {
  guarded_cases<double>();
  guarded_cases<float>();
}

}  // namespace

}  // namespace test_multi_sweep
