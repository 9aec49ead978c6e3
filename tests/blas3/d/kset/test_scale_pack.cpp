// Scaling and B packing of the avx2, avx512 and avx512_tkr kernel sets:
// the zero factor clears without reading, every other factor multiplies
// (NaN included); packed panels hold exactly the layout, written from both
// storage forms, by pieces of depth, and nothing past k*n doubles; operands
// flush against guard pages.
#include <cmath>
#include <cstring>
#include <limits>

#include "kset_test_util.h"

namespace test_scale_pack {

namespace {

using namespace kset_test;
using qvn_test::same_bits;

struct scaler {
  const char* name;
  target t;
  qvn::dl3_scale_sig* fn;
};
const scaler scalers[] = {
    {"avx2", target::avx2, qvn::avx2::dl3_scale_avx2},
    {"avx512", target::avx512, qvn::avx512::dl3_scale_avx512},
    {"avx512_tkr", target::avx512_tkr, qvn::avx512_tkr::dl3_scale_avx512_tkr},
};

// Blocks of every row tail around the vector widths, inside a larger array
// with NaN and infinities in the block: the zero factors give +0.0 there,
// the others the plain product; rows m..ld-1 keep their bits.
TEST(KsetScale, ZeroClearsOtherFactorsMultiply) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double factors[] = {0.0, -0.0, 2.5, -1.0, 1.0, nan};
  for (const scaler& sc : scalers) {
    if (!qvn_test::can_run_case(sc.t, "scale", sc.name)) continue;
    uint32_t seed = 1;
    for (int64_t m : {0, 1, 3, 4, 5, 7, 8, 9, 12, 13, 15, 16, 17, 31, 32, 33})
      for (int64_t n : {0, 1, 3, 4, 5, 7})
        for (double s : factors) {
          const int64_t ld = m + 3;
          std::vector<double> c = filled(ld * n + 2, seed++);
          if (m > 0 && n > 0) c[1] = inf, c[1 + (m - 1) + (n - 1) * ld] = nan;
          std::vector<double> want = c;
          for (int64_t j = 0; j < n; ++j)
            for (int64_t i = 0; i < m; ++i) {
              double& w = want[1 + i + j * ld];
              w = s == 0.0 ? 0.0 : s * w;
            }
          sc.fn(&m, &n, &s, c.data() + 1, &ld);
          ASSERT_TRUE(same_bits(c.data(), want.data(), static_cast<int64_t>(c.size())))
              << sc.name << " m=" << m << " n=" << n << " s=" << s;
        }
  }
}

// The block flush against guard pages at either end: the masked row tails
// read and write nothing past the block.
TEST(KsetScale, StaysInsideGuardPages) {
  for (const scaler& sc : scalers) {
    if (!qvn_test::can_run_case(sc.t, "scale", sc.name)) continue;
    for (int64_t m : {1, 5, 13, 17})
      for (int at_end = 0; at_end < 2; ++at_end)
        for (double s : {0.0, 3.0}) {
          int64_t n = 3;
          qvn_test::guarded_array<double> c(m * n, at_end);
          qvn_test::fill_wide(c.data, m * n, 7);
          std::vector<double> want(c.data, c.data + m * n);
          for (double& w : want) w = s == 0.0 ? 0.0 : s * w;
          sc.fn(&m, &n, &s, c.data, &m);
          ASSERT_TRUE(same_bits(c.data, want.data(), m * n)) << sc.name << " m=" << m;
        }
  }
}

struct packer {
  const char* name;
  target t;
  int64_t nr;
  qvn::dl3_pack_b_sig* n_form;  // null where the set has none of its own
  qvn::dl3_pack_b_sig* t_form;
};
const packer packers[] = {
    {"avx2", target::avx2, 4, qvn::avx2::dl3_pack_b_n_avx2, qvn::avx2::dl3_pack_b_t_avx2},
    {"avx512", target::avx512, 8, nullptr, qvn::avx512::dl3_pack_b_t_avx512},
    {"avx512_tkr", target::avx512_tkr, 28, qvn::avx512_tkr::dl3_pack_b_n_avx512_tkr,
     qvn::avx512_tkr::dl3_pack_b_t_avx512_tkr},
};

void run_t(const packer& pk, int64_t k, int64_t n, const double* src, int64_t ld, double s,
           double* dst) {
  pk.t_form(&k, &n, src, &ld, &s, dst);
}

// Both storage forms of one op(B), with leading dimensions above the block,
// give the layout exactly (s*value, one rounding), into storage that ends
// right at a guard page: nothing past k*n doubles is written, and the
// source, also flush against a guard, is read only inside the block.
TEST(KsetPackB, BothFormsWriteTheLayout) {
  for (const packer& pk : packers) {
    if (!qvn_test::can_run_case(pk.t, "pack", pk.name)) continue;
    uint32_t seed = 50;
    std::vector<int64_t> ns = {1, 2,         3,     4,         5,
                               7, pk.nr - 1, pk.nr, pk.nr + 1, 2 * pk.nr + pk.nr - 1};
    for (int64_t n : ns)
      for (int64_t k : {1, 3, 4, 7, 8, 13, 30})
        for (double s : {1.0, -1.0, 0.7}) {
          const int64_t ldn = k + 2, ldt = n + 1;
          std::vector<double> op = filled(k * n, seed++);  // op(B)(p, j) at p + j*k
          std::vector<double> want(k * n);
          pack_lines(n, k, pk.nr, want.data(),
                     [&](int64_t j, int64_t p) { return s * op[p + j * k]; });
          // Sources flush against guard pages: the last element of the
          // block is the last readable double.
          qvn_test::guarded_array<double> bn(ldn * (n - 1) + k, true), bt(ldt * (k - 1) + n, true);
          for (int64_t j = 0; j < n; ++j)
            for (int64_t p = 0; p < k; ++p)
              bn.data[p + j * ldn] = bt.data[j + p * ldt] = op[p + j * k];
          qvn_test::guarded_array<double> dst(k * n, true);
          if (pk.n_form) {
            int64_t kk = k, nn = n;
            pk.n_form(&kk, &nn, bn.data, &ldn, &s, dst.data);
            ASSERT_TRUE(same_bits(dst.data, want.data(), k * n))
                << pk.name << " N n=" << n << " k=" << k;
          }
          std::memset(dst.data, 0, sizeof(double) * k * n);
          run_t(pk, k, n, bt.data, ldt, s, dst.data);
          ASSERT_TRUE(same_bits(dst.data, want.data(), k * n))
              << pk.name << " T n=" << n << " k=" << k;
        }
  }
}

// A sliver written in two depth pieces (the triangle and symmetric slots do
// this) equals one call over the whole depth; k = 0 or n = 0 writes nothing.
TEST(KsetPackB, PiecesOfDepthAndEmptyBlocks) {
  for (const packer& pk : packers) {
    if (!qvn_test::can_run_case(pk.t, "pack", pk.name)) continue;
    std::vector<int64_t> widths = {pk.nr};
    for (int64_t g = 16; g >= 1; g /= 2)
      if (g < pk.nr) widths.push_back(g);
    for (int64_t w : widths) {
      const int64_t k = 11, k1 = 4;
      const std::vector<double> src = filled(k * w, 9);  // T form, ld = w
      std::vector<double> whole(k * w), pieces(k * w);
      run_t(pk, k, w, src.data(), w, 1.5, whole.data());
      run_t(pk, k1, w, src.data(), w, 1.5, pieces.data());
      run_t(pk, k - k1, w, src.data() + k1 * w, w, 1.5, pieces.data() + k1 * w);
      ASSERT_TRUE(same_bits(whole.data(), pieces.data(), k * w)) << pk.name << " w=" << w;
    }
    const double* none = static_cast<const double*>(qvn_test::no_access_page());
    double* locked = const_cast<double*>(none);
    run_t(pk, 0, 5, none, 5, 1.0, locked);
    run_t(pk, 5, 0, none, 5, 1.0, locked);
    if (pk.n_form) {
      int64_t z = 0, five = 5;
      const double s = 1.0;
      pk.n_form(&z, &five, none, &five, &s, locked);
      pk.n_form(&five, &z, none, &five, &s, locked);
    }
  }
}

}  // namespace

}  // namespace test_scale_pack
