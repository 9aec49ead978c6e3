// The panels of the dense-to-band reduction: the fused panel (with its
// buffer) and the unblocked ones (QR: the band SVD's slarfg_panel_uplo, QL:
// slarfg_panel_ql) all return V and W = V*T with H = I - W*V^T orthogonal
// and H^T*A0 the triangular factor; short panels (M <= NB) get zero
// columns; the unblocked QL panel runs on several threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lapack/eigen/symmetric/sym2.h"
#include "lapack/svd/band.h"
#include "runtime/cpu.h"

namespace test_sym2_panels {

namespace {

constexpr float k_eps = 5.96046448e-8f;

struct panel_out {
  std::vector<float> a, tau, v, w;
};

std::vector<float> random_panel(int64_t m, int64_t nb, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> a(static_cast<size_t>(m * nb));
  for (float& x : a) x = u(gen);
  return a;
}

// road 0: fused, 1: unblocked.
panel_out factor(bool ql, int road, const std::vector<float>& a0, int64_t m, int64_t nb) {
  panel_out r;
  r.a = a0;
  r.tau.assign(static_cast<size_t>(nb), -5.0f);
  r.v.assign(static_cast<size_t>(m * nb), 9.0f);
  r.w.assign(static_cast<size_t>(m * nb), 9.0f);
  if (road == 0) {
    const int64_t p = std::max<int64_t>(1, qvn::thread_count_get());
    std::vector<float> buf(static_cast<size_t>(nb * (nb + p)));
    qvn::spanel_factor_copy_unit(ql ? "U" : "L", &m, &nb, r.a.data(), &m, r.tau.data(),
                                 r.v.data(), &m, r.w.data(), &m, buf.data());
  } else if (ql) {
    qvn::slarfg_panel_ql(&m, &nb, r.a.data(), &m, r.tau.data(), r.v.data(), &m, r.w.data(), &m);
  } else {
    qvn::slarfg_panel_uplo("L", &m, &nb, r.a.data(), &m, r.tau.data(), r.v.data(), &m,
                           r.w.data(), &m);
  }
  return r;
}

// Checks H = I - W*V^T: orthogonal, and H^T*A0 equals the factor left in
// the panel (R on and above the diagonal for QR, L on and below row M-NB+c
// for QL) with zeros where the reflectors were.
void check_factorisation(bool ql, const panel_out& r, const std::vector<float>& a0, int64_t m,
                         int64_t nb) {
  std::vector<long double> h(static_cast<size_t>(m * m));
  for (int64_t j = 0; j < m; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = i == j ? 1 : 0;
      for (int64_t c = 0; c < nb; ++c) s -= (long double)r.w[i + c * m] * r.v[j + c * m];
      h[i + j * m] = s;
    }
  long double orth = 0;
  for (int64_t j = 0; j < m; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = i == j ? -1 : 0;
      for (int64_t k = 0; k < m; ++k) s += h[k + i * m] * h[k + j * m];
      orth = std::max(orth, std::fabs(s));
    }
  EXPECT_LE(orth, 20.0L * m * k_eps);
  long double worst = 0;
  for (int64_t c = 0; c < nb; ++c)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0;
      for (int64_t k = 0; k < m; ++k) s += h[k + i * m] * a0[k + c * m];
      const int64_t unit = ql ? m - nb + c : c;
      const bool kept = ql ? i >= unit : i <= unit;
      const long double want = kept ? (long double)r.a[i + c * m] : 0.0L;
      worst = std::max(worst, std::fabs(s - want));
    }
  EXPECT_LE(worst, 20.0L * m * k_eps);
}

TEST(Sym2Panels, BothRoadsFactorThePanel) {
  const int64_t shapes[][2] = {{30, 4}, {9, 8}, {50, 1}};
  for (bool ql : {false, true})
    for (const auto& s : shapes)
      for (int road : {0, 1}) {
        const int64_t m = s[0], nb = s[1];
        SCOPED_TRACE(std::string(ql ? "QL" : "QR") + (road ? " unblocked" : " fused") + " m " +
                     std::to_string(m) + " nb " + std::to_string(nb));
        const auto a0 = random_panel(m, nb, 17 + static_cast<uint32_t>(m));
        const panel_out r = factor(ql, road, a0, m, nb);
        check_factorisation(ql, r, a0, m, nb);
        // V: unit entry on each reflector's leading row, zeros beyond its rows.
        for (int64_t c = 0; c < nb; ++c) {
          const int64_t unit = ql ? m - nb + c : c;
          EXPECT_EQ(r.v[unit + c * m], 1.0f);
          for (int64_t i = 0; i < m; ++i)
            if (ql ? i > unit : i < unit) {
              EXPECT_EQ(r.v[i + c * m], 0.0f) << i << "," << c;
            }
        }
      }
}

// A panel no taller than it is wide: the columns whose reflector would
// have order 1 get zero columns in V and W and keep their TAU, and the
// rest still factors the panel.
TEST(Sym2Panels, ShortPanelGivesZeroColumns) {
  const int64_t m = 3, nb = 5;
  for (bool ql : {false, true}) {
    SCOPED_TRACE(ql ? "QL" : "QR");
    const auto a0 = random_panel(m, nb, 4);
    const panel_out r = factor(ql, 1, a0, m, nb);
    for (int64_t k = m - 1; k < nb; ++k) {
      const int64_t c = ql ? nb - 1 - k : k;
      EXPECT_EQ(r.tau[c], -5.0f) << c;
      for (int64_t i = 0; i < m; ++i) {
        EXPECT_EQ(r.v[i + c * m], 0.0f);
        EXPECT_EQ(r.w[i + c * m], 0.0f);
      }
    }
    // H^T*A0 is the upper (QR) or lower (QL) trapezoidal factor.
    for (int64_t c = 0; c < nb; ++c)
      for (int64_t i = 0; i < m; ++i) {
        long double s = a0[i + c * m];
        for (int64_t q = 0; q < nb; ++q) {
          long double vta = 0;
          for (int64_t k = 0; k < m; ++k) vta += (long double)r.w[k + q * m] * a0[k + c * m];
          s -= r.v[i + q * m] * vta;
        }
        const bool kept = ql ? i >= m - nb + c : i <= c;
        EXPECT_NEAR((double)s, kept ? (double)r.a[i + c * m] : 0.0, 1e-5) << i << "," << c;
      }
  }
}

// The unblocked QL panel keeps its intermediate values in storage of the
// call: panels factored on several threads at once equal serial runs bit
// for bit.
TEST(Sym2Panels, QlPanelRunsOnSeveralThreads) {
  const int64_t m = 120, nb = 16;
  constexpr int kThreads = 4;
  std::vector<std::vector<float>> inputs, serial;
  for (int t = 0; t < kThreads; ++t) {
    inputs.push_back(random_panel(m, nb, 200 + t));
    serial.push_back(factor(true, 1, inputs.back(), m, nb).w);
  }
  std::vector<std::vector<float>> parallel(kThreads);
  std::vector<std::thread> pool;
  for (int t = 0; t < kThreads; ++t)
    pool.emplace_back([&, t] {
      for (int rep = 0; rep < 20; ++rep) {
        const panel_out r = factor(true, 1, inputs[t], m, nb);
        if (rep == 0 || r.w != parallel[t]) parallel[t] = r.w;
        if (r.w != serial[t]) {
          parallel[t] = r.w;
          break;
        }
      }
    });
  for (auto& th : pool) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(parallel[t], serial[t]) << t;
}

}  // namespace

}  // namespace test_sym2_panels
