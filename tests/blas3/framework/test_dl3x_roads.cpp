// Road choice of the DGEMM variants of the avx512, avx512_tkr and avx2
// targets: each threshold from both sides, the letter rules, the alpha and
// beta rules and the avx2 control-register rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "blas3/framework/dl3x_members.h"

namespace test_dl3x_roads {

namespace {

using qvn::dgemm_road;
constexpr dgemm_road SNN = dgemm_road::skinny_nn, STN = dgemm_road::skinny_tn,
                     FIX = dgemm_road::fixed_m6k6, DIR = dgemm_road::direct,
                     PK = dgemm_road::packed;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kMasked = 0x1F80;

struct row {
  const char *ta, *tb;
  int64_t m, n, k;
  double alpha, beta;
  uint32_t csr;
  dgemm_road want;
};

void check(qvn::dgemm_road_fn fn, const char* name, const row* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const row& r = rows[i];
    EXPECT_EQ(static_cast<int>(fn(r.ta, r.tb, r.m, r.n, r.k, r.alpha, r.beta, r.csr)),
              static_cast<int>(r.want))
        << name << " row " << i << ": " << r.ta << r.tb << " m=" << r.m << " n=" << r.n
        << " k=" << r.k << " alpha=" << r.alpha << " beta=" << r.beta;
  }
}

// alpha = 0 (NaN is not zero) never takes a skinny road: those kernels form
// alpha times the products, so a NaN in A or B would reach C.
TEST(Dl3xRoads, Avx512) {
  const row rows[] = {
      {"T", "N", 100, 2, 50, 1, 1, kMasked, STN},   {"t", "n", 100, 3, 50, 0, 1, kMasked, PK},
      {"T", "N", 100, 4, 50, 1, 1, kMasked, PK},    {"C", "N", 100, 2, 50, 1, 1, kMasked, PK},
      {"T", "N", 100, 2, 0, 1, 1, kMasked, PK},     {"N", "N", 1000, 2, 5, 0, 1, kMasked, PK},
      {"N", "N", 1000, 2, 0, 1, 1, kMasked, DIR},   {"N", "T", 1000, 2, 5, 1, 1, kMasked, DIR},
      {"N", "N", 10, 10, 0, 1, 0, kMasked, DIR},    {"N", "N", 191, 5000, 9, 1, 0, kMasked, DIR},
      {"N", "N", 192, 192, 9, 1, 0, kMasked, PK},   {"N", "N", 5000, 191, 9, 1, 0, kMasked, DIR},
      {"N", "N", 100, 100, 9, 0, 0, kMasked, PK},   {"N", "N", 100, 100, 9, kNaN, 0, kMasked, DIR},
      {"T", "N", 100, 150, 50, 1, 1, kMasked, DIR}, {"T", "N", 150, 100, 200, 1, 1, kMasked, DIR},
      {"T", "N", 150, 100, 150, 1, 1, kMasked, PK}, {"T", "T", 150, 100, 151, 1, 1, kMasked, DIR},
      {"T", "N", 300, 100, 50, 1, 1, 0, PK},
  };
  check(qvn::dgemm_road_avx512, "avx512", rows, sizeof rows / sizeof rows[0]);
}

TEST(Dl3xRoads, Avx512Tkr) {
  const row rows[] = {
      {"T", "N", 5, 2, 1, 1, 1, kMasked, STN},      {"T", "N", 5, 7, 1, 0, 1, kMasked, PK},    {"T", "N", 5, 7, 1, kNaN, 1, kMasked, STN},
      {"T", "N", 5, 8, 1, 1, 1, kMasked, DIR},      {"C", "N", 5, 2, 1, 1, 1, kMasked, DIR},
      {"N", "N", 501, 2, 99, 1, 1, kMasked, SNN},   {"N", "N", 500, 2, 99, 1, 1, kMasked, DIR},
      {"N", "N", 501, 2, 100, 1, 1, kMasked, DIR},  {"N", "N", 501, 2, 99, 0, 1, kMasked, PK},
      {"N", "N", 95, 500, 9, 1, 1, kMasked, DIR},   {"N", "N", 96, 96, 9, 1, 1, kMasked, PK},
      {"N", "T", 500, 95, 9, 1, 1, kMasked, DIR},   {"N", "T", 95, 96, 9, 1, 1, kMasked, PK},
      {"T", "N", 40, 100, 30, 1, 1, kMasked, DIR},  {"T", "N", 40, 100, 41, 1, 1, kMasked, PK},
      {"T", "T", 40, 40, 100, 1, 1, kMasked, DIR},  {"T", "T", 48, 40, 10, 1, 1, kMasked, PK},
      {"N", "N", 10, 10, 9, 0, 1, kMasked, PK},
  };
  check(qvn::dgemm_road_avx512_tkr, "avx512_tkr", rows, sizeof rows / sizeof rows[0]);
}

TEST(Dl3xRoads, Avx2) {
  const uint32_t unmasked_invalid = kMasked & ~0x80u;
  const row rows[] = {
      {"N", "N", 6, 6, 6, 1, 1, unmasked_invalid, PK},  // any exception unmasked: packed
      {"N", "N", 12, 50, 12, 0, 0, kMasked, DIR},       // M = K = 12, beta 0: before alpha
      {"N", "N", 9, 50, 9, 1, -0.0, kMasked, DIR},
      {"N", "N", 9, 50, 9, 0, kNaN, kMasked, PK},       // NaN beta is not zero
      {"N", "N", 10, 50, 10, 0, 0, kMasked, PK},
      {"N", "N", 200, 2, 2, 1, 1, kMasked, DIR},        // r = 1, M > 100, N, K <= 3
      {"N", "N", 200, 2, 4, 1, 1, kMasked, PK},
      {"N", "N", 6, 50, 6, 1, 0, kMasked, FIX},         // r = 5, M <= 100, M = K = 6
      {"N", "T", 6, 50, 6, 1, 0, kMasked, DIR},
      {"N", "N", 100, 11, 128, 1, 1, kMasked, DIR},     // r = 9
      {"N", "N", 30, 30, 6, 1, 1, kMasked, DIR},        // r = 15, small K and sizes
      {"T", "N", 30, 30, 6, 1, 1, kMasked, DIR},        // then rule 4: M < 56
      {"T", "N", 60, 60, 6, 1, 1, kMasked, PK},         // rule 4: M, N >= 56
      {"N", "N", 71, 500, 500, 1, 1, kMasked, DIR},
      {"N", "N", 72, 71, 500, 1, 1, kMasked, DIR},
      {"N", "N", 72, 72, 500, 1, 1, kMasked, PK},
      {"T", "T", 55, 500, 500, 1, 1, kMasked, DIR},
      {"T", "T", 56, 55, 500, 1, 1, kMasked, DIR},
      {"T", "T", 56, 56, 500, 1, 1, kMasked, PK},
      {"N", "N", 6, 6, 6, kNaN, 1, kMasked, FIX},
  };
  check(qvn::dgemm_road_avx2, "avx2", rows, sizeof rows / sizeof rows[0]);
}

}  // namespace

}  // namespace test_dl3x_roads
