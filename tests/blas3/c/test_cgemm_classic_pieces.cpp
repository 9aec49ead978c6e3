// The pieces of the classic CGEMM driver, def and cbwr names: the six
// packs (bytes against the reference layout, every source placement, the
// zero padding of the depth, conjugation by the sign bit), the scaling and
// zeroing of C, and the four inner kernels (bitwise against their reference
// program for every depth, C aligned or not, beta zero never reading C).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "blas3/c/cgemm.h"
#include "cgemm_classic_ref.h"
#include "cgemm_test_util.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_cgemm_classic_pieces {

namespace {

using namespace cgemm_test;
using pack_a_fn = void(QVN_CGEMM_PACK_A_ARGS);
using pack_b_fn = void(QVN_CGEMM_PACK_B_ARGS);
using kernel_fn = void(QVN_CGEMM_KERNEL_ARGS);

struct twin {
  const char* name;
  qvn_test::target isa;
  pack_a_fn *pa_n, *pa_t, *pa_c;
  pack_b_fn *pb_n, *pb_t, *pb_c;
  kernel_fn *k_beta, *k_beta0, *k_beta1, *k_plain;
  qvn::cgemm_beta_sig *beta, *amd_beta;
  void (*zero)(QVN_CGEMM_ZERO_ARGS);
};
const twin twins[] = {
    {"cbwr", qvn_test::target::cbwr, qvn::cbwr::cgemm_pack_a_n_cbwr, qvn::cbwr::cgemm_pack_a_t_cbwr,
     qvn::cbwr::cgemm_pack_a_c_cbwr, qvn::cbwr::cgemm_pack_b_n_cbwr, qvn::cbwr::cgemm_pack_b_t_cbwr,
     qvn::cbwr::cgemm_pack_b_c_cbwr, qvn::cbwr::cgemm_kernel_beta_cbwr, qvn::cbwr::cgemm_kernel_beta0_cbwr,
     qvn::cbwr::cgemm_kernel_beta1_cbwr, qvn::cbwr::cgemm_kernel_cbwr, qvn::cbwr::cgemm_beta_cbwr,
     qvn::cbwr::cgemm_amd_beta_cbwr, qvn::cbwr::cgemm_zero_cbwr},
    {"def", qvn_test::target::def, qvn::def::cgemm_pack_a_n_def, qvn::def::cgemm_pack_a_t_def,
     qvn::def::cgemm_pack_a_c_def, qvn::def::cgemm_pack_b_n_def, qvn::def::cgemm_pack_b_t_def,
     qvn::def::cgemm_pack_b_c_def, qvn::def::cgemm_kernel_beta_def, qvn::def::cgemm_kernel_beta0_def,
     qvn::def::cgemm_kernel_beta1_def, qvn::def::cgemm_kernel_def, qvn::def::cgemm_beta_def,
     qvn::def::cgemm_amd_beta_def, qvn::def::cgemm_zero_def},
};

class Pieces : public testing::TestWithParam<twin> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(GetParam().isa); }
};

// A page-aligned destination (as the driver's areas are), pre-filled with
// a marker so that what is not written shows.
struct panel {
  std::vector<float> store;
  float* p;
  explicit panel(size_t floats) : store(floats + 1024, -777.0f) {
    p = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(store.data()) + 4095) & ~uintptr_t{4095});
  }
};

TEST_P(Pieces, PacksMatchTheLayout) {
  const twin& tw = GetParam();
  const float alpha[2] = {-0.75f, 1.5f};
  for (char l : {'N', 'T', 'C'}) {
    pack_a_fn* pa = l == 'N' ? tw.pa_n : l == 'T' ? tw.pa_t : tw.pa_c;
    pack_b_fn* pb = l == 'N' ? tw.pb_n : l == 'T' ? tw.pb_t : tw.pb_c;
    for (int64_t kc : {1, 2, 5, 8, 63, 64})
      for (int64_t mn : {3, 4, 9, 16})
        for (int sh : {0, 1, 2}) {
          const int64_t ld = (l == 'N' ? mn : kc) + 3, cols = l == 'N' ? kc : mn;
          const placed src(spread(size_t(2 * ld * cols), uint64_t(kc * 7 + mn)), sh);
          const int64_t kr = (kc + 3) / 4 * 4;
          const size_t floats = size_t(8 * kr * (mn / 4) + 8);
          panel got(floats), want(floats);
          pa(&mn, &kc, src.p, &ld, got.p, alpha);
          cgemm_ref::pack_a(l, mn, kc, src.p, ld, want.p, alpha);
          ASSERT_EQ(std::memcmp(got.p, want.p, floats * 4), 0) << "A " << l << " kc " << kc << " m " << mn;
          // B: the same source read as op(B) of kc x mn.
          const int64_t ldb = (l == 'N' ? kc : mn) + 3, bcols = l == 'N' ? mn : kc;
          const placed bsrc(spread(size_t(2 * ldb * bcols), uint64_t(kc + mn * 5)), sh);
          panel gotb(floats), wantb(floats);
          pb(&kc, &mn, bsrc.p, &ldb, gotb.p);
          cgemm_ref::pack_b(l, kc, mn, bsrc.p, ldb, wantb.p);
          ASSERT_EQ(std::memcmp(gotb.p, wantb.p, floats * 4), 0) << "B " << l << " kc " << kc << " n " << mn;
        }
  }
}

// Conjugation flips the sign bit only: +0 becomes -0, a NaN keeps its
// payload; alpha (1, 0) still multiplies, so an infinite part gives NaN.
TEST_P(Pieces, PackEdgeValues) {
  const twin& tw = GetParam();
  const float nan_p = [] {
    uint32_t u = 0x7fc12345u;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }();
  std::vector<float> src(2 * 4 * 4, 1.0f);
  src[1] = 0.0f, src[3] = nan_p;
  const int64_t kc = 1, n = 4, ld = 4;
  panel got(64);
  tw.pb_c(&kc, &n, src.data(), &ld, got.p);
  uint32_t u0, u1;
  std::memcpy(&u0, got.p + 1, 4);
  std::memcpy(&u1, got.p + 3, 4);
  EXPECT_EQ(u0, 0x80000000u);
  EXPECT_EQ(u1, 0xffc12345u);
  // Rows 1..3 of the group are zero padding.
  for (int e = 8; e < 32; ++e) EXPECT_EQ(got.p[e], 0.0f);
  const float one[2] = {1.0f, 0.0f};
  std::vector<float> a(2 * 4 * 4, 2.0f);
  a[0] = std::numeric_limits<float>::infinity();
  const int64_t m = 4, lda = 4;
  tw.pa_n(&m, &kc, a.data(), &lda, got.p, one);
  EXPECT_EQ(got.p[0], std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(got.p[4]));  // 0*inf in the imaginary part
  // Fewer than four rows or columns: nothing written.
  panel untouched(64);
  const int64_t three = 3;
  tw.pa_n(&three, &kc, a.data(), &lda, untouched.p, one);
  tw.pb_n(&kc, &three, src.data(), &ld, untouched.p);
  for (int e = 0; e < 64; ++e) EXPECT_EQ(untouched.p[e], -777.0f);
}

TEST_P(Pieces, ScalingAndZeroing) {
  const twin& tw = GetParam();
  const float betas[][2] = {{0.0f, 1.0f}, {-1.5f, 0.25f}, {0.0f, -0.0f}, {1.0f, 0.0f}};
  for (const auto& beta : betas)
    for (int64_t m : {1, 2, 3, 5, 8})
      for (int sh : {0, 1, 2}) {
        const int64_t n = 3, ldc = m + 2;
        const placed c0(spread(size_t(2 * ldc * n), uint64_t(m)), sh);
        placed c(c0.values(size_t(2 * ldc * n)), sh), z(c0.values(size_t(2 * ldc * n)), sh),
            am(c0.values(size_t(2 * ldc * n)), sh);
        c.p[0] = std::nanf("");
        am.p[0] = std::nanf("");
        z.p[0] = std::nanf("");
        tw.beta(&m, &n, beta, c.p, &ldc);
        tw.zero(&m, &n, z.p, &ldc);
        tw.amd_beta(&m, &n, beta, am.p, &ldc);
        const bool bz = beta[0] == 0 && beta[1] == 0;
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < ldc; ++i) {
            const float* o = c0.p + 2 * (i + j * ldc);
            const size_t e = size_t(2 * (i + j * ldc));
            if (i >= m) {
              EXPECT_EQ(std::memcmp(c.p + e, o, 8), 0);
              EXPECT_EQ(std::memcmp(z.p + e, o, 8), 0);
              EXPECT_EQ(std::memcmp(am.p + e, o, 8), 0);
              continue;
            }
            if (e == 0) {
              EXPECT_TRUE(std::isnan(c.p[0]));
              EXPECT_EQ(z.p[0], 0.0f);
              if (bz) { EXPECT_EQ(am.p[0], 0.0f); }
              continue;
            }
            const qvn::cxref::cx<float> w = qvn::cxref::mul<qvn::cxref::form::sep_neg, float>({beta[0], beta[1]}, {o[0], o[1]});
            EXPECT_EQ(std::memcmp(c.p + e, &w, 8), 0) << i << "," << j;
            const float zz[2] = {0.0f, 0.0f};
            EXPECT_EQ(std::memcmp(z.p + e, zz, 8), 0);
            EXPECT_EQ(std::memcmp(am.p + e, bz ? static_cast<const void*>(zz) : &w, 8), 0);
          }
      }
}

// The kernels on panels from the packs: every depth 4..64 for the first-
// chunk kernels, 64 for the later-chunk kernel, C 16-byte aligned with an
// even ldc or not (same bits), NaN in C gone with the beta-zero kernel.
TEST_P(Pieces, KernelsEqualTheReferenceProgram) {
  const twin& tw = GetParam();
  const float alpha[2] = {0.625f, -1.25f}, beta[2] = {-0.5f, 0.75f};
  const int64_t full = 64;
  alignas(16) float beta8[8] = {beta[0], beta[0], beta[0], beta[0], beta[1], beta[1], beta[1], beta[1]};
  panel bexp(2048);
  for (int64_t kc : {1, 4, 7, 16, 33, 64})
    for (int64_t m : {4, 12})
      for (int64_t n : {4, 8})
        for (int64_t ldc_extra : {0, 1})
          for (int sh : {0, 2}) {
            const int64_t kr = (kc + 3) / 4 * 4;
            const problem p("N", "N", m, n, kc);
            panel pa(size_t(8 * kr * m / 4 + 16)), pb(size_t(8 * kr * n / 4 + 16));
            tw.pa_n(&m, &kc, p.a.data(), &p.lda, pa.p, alpha);
            tw.pb_n(&kc, &n, p.b.data(), &p.ldb, pb.p);
            const int64_t ldc = m + 2 + ldc_extra;
            const std::vector<float> c0 = spread(size_t(2 * ldc * n), uint64_t(kc));
            struct form_case {
              kernel_fn* fn;
              cgemm_ref::kernel_form f;
            } forms[] = {{tw.k_beta, cgemm_ref::form_beta},
                         {tw.k_beta0, cgemm_ref::form_beta0},
                         {tw.k_beta1, cgemm_ref::form_beta1},
                         {tw.k_plain, cgemm_ref::form_plain}};
            for (const form_case& fc : forms) {
              if (fc.f == cgemm_ref::form_plain && kr != 64) continue;
              placed c(c0, sh), want(c0, sh);
              if (fc.f == cgemm_ref::form_beta0)
                for (int64_t e = 0; e < 2 * ldc * n; e += 3) c.p[e] = want.p[e] = std::nanf("");
              const int64_t kr_arg = fc.f == cgemm_ref::form_plain ? 5 : kr;  // not read by the plain kernel
              fc.fn(&m, &n, &kr_arg, pa.p, pb.p, &full, c.p, &ldc, bexp.p, beta8);
              cgemm_ref::kernel(fc.f, m, n, kr, pa.p, pb.p, want.p, ldc, {beta[0], beta[1]});
              ASSERT_TRUE(same_bits(c.p, want.p, size_t(2 * ldc * n), ldc,
                                    "form " + std::to_string(int(fc.f)) + " kc " + std::to_string(kc) + " m " +
                                        std::to_string(m) + " n " + std::to_string(n)));
            }
          }
}

// Sources of the packs, C of the kernels and of the scaling routines flush
// against a guard page with tight leading dimensions: nothing outside them
// is touched.
TEST_P(Pieces, StayInsideTheirOperands) {
  const twin& tw = GetParam();
  const float alpha[2] = {1.0f, 0.5f};
  alignas(16) float beta8[8] = {0.5f, 0.5f, 0.5f, 0.5f, -1.0f, -1.0f, -1.0f, -1.0f};
  panel bexp(2048);
  const int64_t kc = 7, mn = 8, full = 64, kr = 8;
  for (bool at_end : {true, false})
    for (char l : {'N', 'T', 'C'}) {
      pack_a_fn* pa = l == 'N' ? tw.pa_n : l == 'T' ? tw.pa_t : tw.pa_c;
      pack_b_fn* pb = l == 'N' ? tw.pb_n : l == 'T' ? tw.pb_t : tw.pb_c;
      const int64_t lda = l == 'N' ? mn : kc, ldb = l == 'N' ? kc : mn;
      qvn_test::guarded_array<float> src(size_t(2 * mn * kc), at_end);
      const std::vector<float> v = spread(size_t(2 * mn * kc), 5);
      std::copy(v.begin(), v.end(), src.data);
      panel got(size_t(8 * kr * mn / 4)), want(size_t(8 * kr * mn / 4));
      pa(&mn, &kc, src.data, &lda, got.p, alpha);
      cgemm_ref::pack_a(l, mn, kc, src.data, lda, want.p, alpha);
      EXPECT_EQ(std::memcmp(got.p, want.p, size_t(8 * kr * mn / 4) * 4), 0);
      pb(&kc, &mn, src.data, &ldb, got.p);
      cgemm_ref::pack_b(l, kc, mn, src.data, ldb, want.p);
      EXPECT_EQ(std::memcmp(got.p, want.p, size_t(8 * kr * mn / 4) * 4), 0);
      // The kernels and the scaling on an 8 x 8 C with ldc 8.
      qvn_test::guarded_array<float> c(size_t(2 * mn * mn), at_end);
      for (kernel_fn* k : {tw.k_beta, tw.k_beta0, tw.k_beta1}) k(&mn, &mn, &kr, want.p, want.p, &full, c.data, &mn, bexp.p, beta8);
      tw.beta(&mn, &mn, beta8 + 3, c.data, &mn);
      tw.zero(&mn, &mn, c.data, &mn);
      tw.amd_beta(&mn, &mn, beta8 + 3, c.data, &mn);
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, Pieces, testing::ValuesIn(twins),
                         [](const testing::TestParamInfo<twin>& i) { return std::string(i.param.name); });

}  // namespace

}  // namespace test_cgemm_classic_pieces
