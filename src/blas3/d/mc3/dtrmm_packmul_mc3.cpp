// Panel-packed triangle multiply of the mc3 target: X := U*X for the packed
// upper triangle U (order M, a multiple of 4 up to 64) and every whole
// group of four columns of X, no scaling. X is B walked down from its first
// row (_n) or up from its last (_t, where U holds op(A) reversed).
//
// Each group is first copied into the broadcast buffer, every value
// duplicated into a pair, so every operand of the panel loop is an aligned
// load and every value read is the one B held when the group began. Result
// rows 4p and 4p+2 start from their diagonal term, rows 4p+1 and 4p+3 from
// +0.0; the terms follow in increasing column, each product rounded before
// it is added.
#include "blas3/d/mc3/dtrmm_mc3.h"
#include "simd/simd.h"

QVN_TARGET_NS_BEGIN

namespace {

using simd::f64x2;

template <int Step>
void packmul(int64_t M, int64_t N, const double* packed, double* buf, double* b, int64_t ldb,
             bool unit) {
  if (N < 4) return;
  for (int64_t j0 = 0; j0 + 4 <= N; j0 += 4) {
    double* x0 = b + j0 * ldb;
    for (int64_t r = 0; r < M; ++r)
      for (int64_t j = 0; j < 4; ++j)
        simd::store(buf + 8 * r + 2 * j, simd::broadcast<f64x2>(x0[Step * r + j * ldb]));
    auto bc = [buf](int64_t r, int64_t j) { return simd::load<f64x2>(buf + 8 * r + 2 * j); };
    const double* tp = packed;
    for (int64_t p = 0; p < M / 4; ++p) {
      const int64_t r = 4 * p;
      f64x2 r01[4], r23[4];
      const f64x2 u1 = simd::load<f64x2>(tp + 2), u2 = simd::load<f64x2>(tp + 4),
                  u4 = simd::load<f64x2>(tp + 8), u5 = simd::load<f64x2>(tp + 10);
      for (int64_t j = 0; j < 4; ++j) {
        const double xa = buf[8 * r + 2 * j], xc = buf[8 * (r + 2) + 2 * j];
        r01[j] = simd::broadcast_pair<f64x2>(unit ? xa : tp[0] * xa, 0.0);
        r23[j] = simd::broadcast_pair<f64x2>(unit ? xc : tp[6] * xc, 0.0);
        r01[j] = simd::add(r01[j], simd::mul(u1, bc(r + 1, j)));
        r01[j] = simd::add(r01[j], simd::mul(u2, bc(r + 2, j)));
        r01[j] = simd::add(r01[j], simd::mul(u4, bc(r + 3, j)));
        r23[j] = simd::add(r23[j], simd::mul(u5, bc(r + 3, j)));
      }
      tp += 12;
      for (int64_t k = r + 4; k < M; ++k, tp += 4) {
        const f64x2 ua = simd::load<f64x2>(tp), ub = simd::load<f64x2>(tp + 2);
        for (int64_t j = 0; j < 4; ++j) {
          const f64x2 x = bc(k, j);
          r01[j] = simd::add(r01[j], simd::mul(ua, x));
          r23[j] = simd::add(r23[j], simd::mul(ub, x));
        }
      }
      for (int64_t j = 0; j < 4; ++j) {
        double v[4];
        simd::to_lanes(v, r01[j]);
        simd::to_lanes(v + 2, r23[j]);
        double* col = x0 + j * ldb;
        for (int64_t i = 0; i < 4; ++i) col[Step * (r + i)] = v[i];
      }
    }
  }
}

}  // namespace

void dtrmm_packmul_n_mc3(const int64_t* h, const int64_t* p, const double* packed, double* bcast,
                         double* b, const int64_t* ldb, const int64_t* unit) {
  packmul<1>(*h, *p, packed, bcast, b, *ldb, *unit != 0);
}

void dtrmm_packmul_t_mc3(const int64_t* h, const int64_t* p, const double* packed, double* bcast,
                         double* b, const int64_t* ldb, const int64_t* unit) {
  packmul<-1>(*h, *p, packed, bcast, b, *ldb, *unit != 0);
}

QVN_TARGET_NS_END
