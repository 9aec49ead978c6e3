// The multishift QR sweep CLAQR5 and its first-column helper CLAQR1: the
// sweep against the reference LAPACK's claqr5_ with the same shifts and the
// same window (entries equal to rounding up to the unimodular column scaling
// that any two sweeps may differ by), the similarity H0 = Z*H*Z^H, with and
// without accumulated updates (KACC22 = 0, 1, 2), and the cases that must
// leave everything untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "../lapack_reference.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"

namespace test_eigsweep_laqr5 {

using namespace qvn;

namespace {

using cld = std::complex<long double>;

struct ref_fns {
  using laqr5_fn = void (*)(const int*, const int*, const int*, const int*, const int*, const int*,
                            const int*, float*, float*, const int*, const int*, const int*, float*,
                            const int*, float*, const int*, float*, const int*, const int*, float*,
                            const int*, const int*, float*, const int*);
  using laqr1_fn = void (*)(const int*, const float*, const int*, const float*, const float*,
                            float*);
  laqr5_fn laqr5 = nullptr;
  laqr1_fn laqr1 = nullptr;
  std::string why;
};

const ref_fns& ref() {
  static const ref_fns r = [] {
    ref_fns f;
    qvn_test::ref_lookup look;
    f.laqr5 = look.fn<ref_fns::laqr5_fn>("claqr5_");
    f.laqr1 = look.fn<ref_fns::laqr1_fn>("claqr1_");
    f.why = look.why();
    return f;
  }();
  return r;
}

// A complex upper Hessenberg matrix (entries below the subdiagonal 0) with
// entries in [-1, 1)^2, and the identity.
std::vector<float> hessenberg(int64_t n, int64_t ld, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> h(2 * ld * n, 0.0f);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i <= std::min(j + 1, n - 1); ++i) {
      h[2 * (i + j * ld)] = u(gen);
      h[2 * (i + j * ld) + 1] = u(gen);
    }
  return h;
}
std::vector<float> identity(int64_t n) {
  std::vector<float> z(2 * n * n, 0.0f);
  for (int64_t i = 0; i < n; ++i) z[2 * (i + i * n)] = 1.0f;
  return z;
}

struct sweep_case {
  int64_t n, ktop, kbot, nshfts, kacc22;
  bool wantt, wantz;
  int64_t iloz, ihiz;  // 0, 0: all rows
  int64_t nh_nv;       // block size of the far-from-diagonal products
};

struct sweep_run {
  std::vector<float> h, z, s;
};

// Workspace big enough for this sweep and for the reference's own layout.
struct work {
  int64_t ldv, ldu, ldwv, ldwh, nv, nh;
  std::vector<float> v, u, wv, wh;
  work(int64_t nshfts, int64_t blk) {
    const int64_t w = 6 * std::max<int64_t>(1, nshfts / 2) + 2 * nshfts;
    ldv = 3, ldu = w, ldwh = w, nv = blk, nh = blk, ldwv = blk;
    v.assign(2 * 3 * std::max<int64_t>(1, nshfts), 0.0f);
    u.assign(2 * w * w, 0.0f), wv.assign(2 * blk * w, 0.0f), wh.assign(2 * w * blk, 0.0f);
  }
};

sweep_run shifts_and_inputs(const sweep_case& c, uint32_t seed) {
  sweep_run r{hessenberg(c.n, c.n, seed), identity(c.n), {}};
  // The block is split off from its neighbours, as the drivers call it.
  auto clear = [&](int64_t i, int64_t j) {  // 1-based
    r.h[2 * ((i - 1) + (j - 1) * c.n)] = r.h[2 * ((i - 1) + (j - 1) * c.n) + 1] = 0;
  };
  if (c.ktop > 1 && c.ktop <= c.n) clear(c.ktop, c.ktop - 1);
  if (c.kbot >= 1 && c.kbot < c.n) clear(c.kbot + 1, c.kbot);
  std::mt19937 gen(seed + 1);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  r.s.resize(2 * std::max<int64_t>(1, c.nshfts));
  for (float& e : r.s) e = u(gen);
  return r;
}

void run_ours(const sweep_case& c, sweep_run& r) {
  work w(c.nshfts, c.nh_nv);
  const int64_t wantt = c.wantt, wantz = c.wantz, iloz = c.iloz ? c.iloz : 1,
                ihiz = c.ihiz ? c.ihiz : c.n;
  CLAQR5(&wantt, &wantz, &c.kacc22, &c.n, &c.ktop, &c.kbot, &c.nshfts, r.s.data(), r.h.data(),
         &c.n, &iloz, &ihiz, r.z.data(), &c.n, w.v.data(), &w.ldv, w.u.data(), &w.ldu, &w.nv,
         w.wv.data(), &w.ldwv, &w.nh, w.wh.data(), &w.ldwh);
}

void run_ref(const sweep_case& c, sweep_run& r) {
  work w(c.nshfts, c.nh_nv);
  const int wantt = c.wantt, wantz = c.wantz, kacc = static_cast<int>(c.kacc22),
            n = static_cast<int>(c.n), ktop = static_cast<int>(c.ktop),
            kbot = static_cast<int>(c.kbot), ns = static_cast<int>(c.nshfts),
            iloz = static_cast<int>(c.iloz ? c.iloz : 1),
            ihiz = static_cast<int>(c.ihiz ? c.ihiz : c.n), ldv = static_cast<int>(w.ldv),
            ldu = static_cast<int>(w.ldu), nv = static_cast<int>(w.nv),
            ldwv = static_cast<int>(w.ldwv), nh = static_cast<int>(w.nh),
            ldwh = static_cast<int>(w.ldwh);
  ref().laqr5(&wantt, &wantz, &kacc, &n, &ktop, &kbot, &ns, r.s.data(), r.h.data(), &n, &iloz,
              &ihiz, r.z.data(), &n, w.v.data(), &ldv, w.u.data(), &ldu, &nv, w.wv.data(), &ldwv,
              &nh, w.wh.data(), &ldwh);
}

float mag(const std::vector<float>& a, int64_t k) { return std::hypot(a[2 * k], a[2 * k + 1]); }

const sweep_case k_cases[] = {
    // n, ktop, kbot, nshfts, kacc22, wantt, wantz, iloz, ihiz, nh_nv
    {30, 1, 30, 2, 0, true, true, 0, 0, 7},
    {30, 1, 30, 6, 0, true, true, 0, 0, 7},
    {40, 4, 35, 8, 1, true, true, 0, 0, 5},
    {40, 4, 35, 8, 2, true, true, 0, 0, 5},
    {64, 1, 64, 12, 1, true, true, 0, 0, 9},
    {64, 1, 64, 12, 2, true, true, 0, 0, 9},    // 2 by 2 block structure in the middle steps
    {64, 2, 61, 10, 2, true, true, 0, 0, 64},   // one block of products
    {25, 3, 20, 4, 2, false, true, 3, 20, 4},   // active block only
    {25, 3, 20, 4, 0, false, false, 0, 0, 4},
    {12, 5, 6, 2, 0, true, true, 0, 0, 4},      // order 2: the 2 by 2 bulge alone
    {12, 5, 6, 2, 1, true, true, 0, 0, 4},
    {12, 5, 7, 4, 2, true, true, 0, 0, 4},      // order 3
    {20, 1, 20, 5, 1, true, true, 0, 0, 6},     // odd shift count
    {33, 2, 31, 6, 7, true, true, 0, 0, 8},     // unknown KACC22 acts as 0
};

// Entries of our sweep against the reference's, as magnitudes (two sweeps
// with the same first column agree up to a unimodular scaling of the
// columns of Z), and the similarity H0 = Z*H*Z^H for the full Schur form.
TEST(EigsweepLaqr5, AgreesWithTheReferenceAndIsASimilarity) {
  if (!ref().laqr5) GTEST_SKIP() << ref().why;
  uint32_t seed = 100;
  for (const sweep_case& c : k_cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " ktop=" << c.ktop << " kbot=" << c.kbot
                                    << " nshfts=" << c.nshfts << " kacc22=" << c.kacc22
                                    << " wantt=" << c.wantt);
    const sweep_run in = shifts_and_inputs(c, ++seed);
    sweep_run ours = in, theirs = in;
    run_ours(c, ours);
    run_ref(c, theirs);
    long double norm = 0;
    for (int64_t k = 0; k < c.n * c.n; ++k) norm += mag(in.h, k) * mag(in.h, k);
    norm = std::sqrt(norm);
    const float tol = static_cast<float>(2e-5L * norm);
    const int64_t n = c.n;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        const int64_t k = i + j * n;
        const bool inside =
            i + 1 >= c.ktop && i + 1 <= c.kbot && j + 1 >= c.ktop && j + 1 <= c.kbot;
        if (!c.wantt && !inside) {
          // Outside the active block nothing changes without the Schur form.
          EXPECT_TRUE(ours.h[2 * k] == in.h[2 * k] && ours.h[2 * k + 1] == in.h[2 * k + 1])
              << i << "," << j;
          continue;
        }
        if (i > j + 1) {
          EXPECT_TRUE(ours.h[2 * k] == 0 && ours.h[2 * k + 1] == 0) << "fill at " << i << "," << j;
        }
        EXPECT_NEAR(mag(ours.h, k), mag(theirs.h, k), tol) << "H " << i << "," << j;
        if (c.wantz) {
          EXPECT_NEAR(mag(ours.z, k), mag(theirs.z, k), 1e-4f) << "Z " << i << "," << j;
        }
      }
    if (!c.wantt || !c.wantz) continue;
    // ||H0 - Z H Z^H||_F / ||H0||_F
    long double res = 0;
    auto at = [n](const std::vector<float>& a, int64_t i, int64_t j) {
      return cld(a[2 * (i + j * n)], a[2 * (i + j * n) + 1]);
    };
    std::vector<cld> zh(n * n);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        cld t = 0;
        for (int64_t k = 0; k < n; ++k) t += at(ours.z, i, k) * at(ours.h, k, j);
        zh[i + j * n] = t;
      }
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) {
        cld t = 0;
        for (int64_t k = 0; k < n; ++k) t += zh[i + k * n] * std::conj(at(ours.z, j, k));
        res += std::norm(at(in.h, i, j) - t);
      }
    EXPECT_LT(std::sqrt(res) / norm, 20 * n * 0x1p-24L);
  }
}

// The accumulated-update paths give the same sweep as the bulge-by-bulge
// one, to rounding.
TEST(EigsweepLaqr5, AccumulationChoicesAgree) {
  sweep_case c{48, 2, 46, 10, 0, true, true, 0, 0, 6};
  const sweep_run in = shifts_and_inputs(c, 7);
  sweep_run base = in;
  run_ours(c, base);
  for (int64_t kacc : {1, 2}) {
    c.kacc22 = kacc;
    sweep_run r = in;
    run_ours(c, r);
    float worst = 0;
    for (size_t k = 0; k < r.h.size(); ++k) worst = std::max(worst, std::fabs(r.h[k] - base.h[k]));
    for (size_t k = 0; k < r.z.size(); ++k) worst = std::max(worst, std::fabs(r.z[k] - base.z[k]));
    EXPECT_LT(worst, 1e-4f) << "kacc22=" << kacc;
  }
}

// Nothing is touched with fewer than two shifts, an empty or single-row
// block, or (for Z) IHIZ < ILOZ; an odd last shift is never read.
TEST(EigsweepLaqr5, UntouchedCasesAndIgnoredLastShift) {
  const sweep_case quiet[] = {
      {10, 1, 10, 0, 0, true, true, 0, 0, 4},
      {10, 1, 10, 1, 1, true, true, 0, 0, 4},
      {10, 4, 4, 4, 2, true, true, 0, 0, 4},
      {10, 6, 3, 4, 0, true, true, 0, 0, 4},
  };
  for (const sweep_case& c : quiet) {
    const sweep_run in = shifts_and_inputs(c, 3);
    sweep_run r = in;
    run_ours(c, r);
    EXPECT_TRUE(r.h == in.h && r.z == in.z) << "nshfts=" << c.nshfts << " ktop=" << c.ktop;
  }
  for (int64_t kacc : {0, 1}) {
    sweep_case c{16, 1, 16, 4, kacc, true, true, 5, 4, 4};  // IHIZ < ILOZ
    const sweep_run in = shifts_and_inputs(c, 9);
    sweep_run r = in;
    run_ours(c, r);
    EXPECT_TRUE(r.z == in.z) << "kacc22=" << kacc;
    EXPECT_FALSE(r.h == in.h);
  }
  sweep_case odd{18, 1, 18, 5, 0, true, true, 0, 0, 4}, even = odd;
  even.nshfts = 4;
  sweep_run a = shifts_and_inputs(odd, 21), b = a;
  a.s[8] = a.s[9] = std::nanf("");
  run_ours(odd, a);
  run_ours(even, b);
  EXPECT_TRUE(a.h == b.h && a.z == b.z);
}

// Negligible subdiagonal entries met by the chase are set exactly to zero,
// also where the two diagonal entries beside one are zero (the neighbours
// then set the scale), at the same places as in the reference; the sweep
// stays a similarity meanwhile (checked through the reference's entries).
TEST(EigsweepLaqr5, VigilantDeflation) {
  if (!ref().laqr5) GTEST_SKIP() << ref().why;
  for (bool zero_diagonal : {false, true}) {
    for (int64_t kacc : {0, 2}) {
      sweep_case c{30, 1, 30, 6, kacc, true, true, 0, 0, 5};
      sweep_run in = shifts_and_inputs(c, 77);
      auto put = [&](int64_t i, int64_t j, float re) {  // 1-based
        in.h[2 * ((i - 1) + (j - 1) * c.n)] = re;
        in.h[2 * ((i - 1) + (j - 1) * c.n) + 1] = 0;
      };
      for (int64_t k : {10, 20, 27}) {
        put(k + 1, k, 1e-30f);
        if (zero_diagonal) put(k, k, 0), put(k + 1, k + 1, 0);
      }
      sweep_run ours = in, theirs = in;
      run_ours(c, ours);
      run_ref(c, theirs);
      int zeros = 0;
      for (int64_t j = 0; j + 1 < c.n; ++j) {
        const int64_t k = j + 1 + j * c.n;
        const bool oz = ours.h[2 * k] == 0 && ours.h[2 * k + 1] == 0;
        const bool tz = theirs.h[2 * k] == 0 && theirs.h[2 * k + 1] == 0;
        EXPECT_EQ(oz, tz) << "subdiagonal " << j + 1 << " zero_diagonal=" << zero_diagonal
                          << " kacc22=" << kacc;
        zeros += oz;
      }
      EXPECT_GT(zeros, 0);
      for (float e : ours.h) EXPECT_TRUE(std::isfinite(e));
    }
  }
}

// A zero at H(KTOP+2, KTOP+1) gives the introduced bulge a zero third
// component, so the next chase step meets a collapsed bulge and tries the
// reflector its shifts give: the same outcome as the reference's.
TEST(EigsweepLaqr5, CollapsedBulge) {
  if (!ref().laqr5) GTEST_SKIP() << ref().why;
  for (int64_t kacc : {0, 1}) {
    for (uint32_t seed : {31u, 32u, 33u}) {
      sweep_case c{16, 2, 16, 2, kacc, true, true, 0, 0, 4};
      sweep_run in = shifts_and_inputs(c, seed);
      const int64_t k = (c.ktop + 1) + c.ktop * c.n;  // (KTOP+2, KTOP+1), 0-based
      in.h[2 * k] = in.h[2 * k + 1] = 0;
      sweep_run ours = in, theirs = in;
      run_ours(c, ours);
      run_ref(c, theirs);
      for (int64_t e = 0; e < c.n * c.n; ++e) {
        EXPECT_NEAR(mag(ours.h, e), mag(theirs.h, e), 1e-4f) << "H entry " << e << " seed " << seed;
        EXPECT_NEAR(mag(ours.z, e), mag(theirs.z, e), 1e-4f) << "Z entry " << e << " seed " << seed;
      }
    }
  }
}

// CLAQR1 against the reference (to rounding), its zero vector, and the
// orders it leaves alone.
TEST(EigsweepLaqr5, FirstColumn) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(-2.0f, 2.0f);
  for (int64_t n : {2, 3}) {
    for (int rep = 0; rep < 4; ++rep) {
      float h[18], s1[2], s2[2], v[6] = {}, w[6] = {};
      for (float& e : h) e = u(gen);
      for (float* p : {s1, s2}) p[0] = u(gen), p[1] = u(gen);
      const int64_t ld = 3;
      CLAQR1(&n, h, &ld, s1, s2, v);
      if (ref().laqr1) {
        const int ni = static_cast<int>(n), ldi = 3;
        ref().laqr1(&ni, h, &ldi, s1, s2, w);
        for (int i = 0; i < 2 * n; ++i) EXPECT_NEAR(v[i], w[i], 1e-5f * (1 + std::fabs(w[i])));
      }
    }
    // H(1,1) = S2 and the rest of the first column zero: the zero vector.
    float h[18] = {}, s1[2] = {0.5f, 1}, s2[2] = {0.25f, -1}, v[6];
    for (float& e : v) e = 9;
    h[0] = 0.25f, h[1] = -1, h[6] = 3, h[8] = 2;
    const int64_t ld = 3;
    CLAQR1(&n, h, &ld, s1, s2, v);
    for (int i = 0; i < 2 * n; ++i) EXPECT_EQ(v[i], 0.0f);
  }
  for (int64_t n : {1, 4}) {
    float h[32] = {1, 2, 3}, s[2] = {1, 1}, v[8];
    for (float& e : v) e = 9;
    const int64_t ld = 4;
    CLAQR1(&n, h, &ld, s, s, v);
    for (float e : v) EXPECT_EQ(e, 9.0f);
  }
}

}  // namespace

}  // namespace test_eigsweep_laqr5
