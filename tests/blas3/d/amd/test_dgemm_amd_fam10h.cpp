// The family-10h DGEMM path: block sizes, work-area layouts, packed formats
// (zero rows and depths, narrow B panel), the SSE3 kernel against its unfused
// reference, and both drivers against the order of accumulation of their
// packed path (per depth block a running sum from +0, then added to C),
// which no layout, address or twin may change.
//
// All of the path is compiled with SSE3: any processor with the mc target's
// instruction sets runs it, and every test here is skipped on one without.
#include "blas3/d/dgemm_pack_a_alpha.h"
#include "dgemm_amd_util.h"

namespace test_dgemm_amd_fam10h {

namespace {

using namespace amd_test;
namespace fh = qvn::fam10h;

struct twin {
  const char* name;
  gemm_fn driver;
  beta_fn beta;
  gemm_fn nopack;
};
void PrintTo(const twin& t, std::ostream* os) { *os << t.name; }
const twin twins[] = {
    {"cbwr", qvn::cbwr::dgemm_amd_fam10h_cbwr, qvn::cbwr::dgemm_amd_beta_cbwr,
     qvn::cbwr::dgemm_amd_nopack_cbwr},
    {"def", qvn::def::dgemm_amd_fam10h_def, qvn::def::dgemm_amd_beta_def,
     qvn::def::dgemm_amd_nopack_def},
};

int64_t ceil4(int64_t v) { return (v + 3) / 4 * 4; }

void blocking(int64_t m, int64_t n, int64_t k, int64_t* mb, int64_t* nb, int64_t* kb) {
  int64_t mr = 0, nr = 0, kr = 0;
  fh::dgemm_amd_fam10h_blocking_cbwr(&m, &n, &k, mb, nb, kb, &mr, &nr, &kr);
  EXPECT_EQ(mr, 4);
  EXPECT_EQ(nr, 4);
  EXPECT_EQ(kr, 4);
}

TEST(DgemmAmdFam10h, BlockSizes) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  const block_row rows[] = {
      {3, 5, 5, 4, 5, 128},       {2, 1, 100, 4, 4, 128},     {129, 385, 255, 128, 384, 256},
      {7, 9, 256, 8, 9, 256},     {7, 9, 257, 8, 9, 128},     {7, 9, 300, 8, 9, 152},
      {7, 9, 505, 8, 9, 252},     {7, 9, 511, 8, 9, 256},     {7, 9, 512, 8, 9, 256},
      {1000, 1000, 5000, 128, 384, 256},
  };
  expect_block_sizes(rows, blocking, block_row{500, 500, 500, 8, 12, 16});
}

TEST(DgemmAmdFam10h, WorkAreaLayouts) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  using alloc_fn = decltype(&fh::dgemm_amd_fam10h_work_alloc_cbwr);
  auto up = [](uintptr_t p, uintptr_t a) { return (p + a - 1) & ~(a - 1); };
  for (alloc_fn f : {&fh::dgemm_amd_fam10h_work_alloc_cbwr, &fh::dgemm_amd_fam10h_work_alloc_def}) {
    struct row {
      int64_t mb, nb, kb;
    };
    for (const row r : {row{128, 384, 256}, row{4, 5, 128}, row{12, 0, 128}, row{0, 9, 132},
                        row{0, 0, 128}, row{8, 8, 0}}) {
      void* raw = nullptr;
      double mark = 0;
      double *pa = &mark, *pb = &mark, *work = &mark;
      f(&r.mb, &r.nb, &r.kb, &raw, &pa, &pb, &work);
      ASSERT_NE(raw, nullptr);
      const uintptr_t s = reinterpret_cast<uintptr_t>(raw);
      EXPECT_EQ(s % 128, 0u);
      const uintptr_t a0 = up(s, 4096);
      int64_t size;
      uintptr_t want_pa = 0, want_pb = 0, want_work;
      if (r.mb && r.nb && r.kb) {
        size = ((r.mb + r.nb) * 8 + 64) * r.kb + 21760;
        const uintptr_t x = up(a0 + uintptr_t(8 * r.mb * r.kb), 128);
        want_pa = a0;
        want_work = x + 256;
        want_pb = up(x + uintptr_t(64 * r.kb) + 768, 4096);
        // The kernel's area and all of packed B fit before the end.
        EXPECT_GE(want_pb - want_work, uintptr_t(64 * r.kb + 512));
        EXPECT_LE(want_pb + uintptr_t(8 * r.nb * r.kb), s + uintptr_t(size));
      } else if (r.mb && !r.nb) {
        size = (r.mb * 8 + 64) * r.kb + 13056;
        want_pa = a0;
        want_work = up(a0 + uintptr_t(8 * r.mb * r.kb), 128) + 256;
      } else if (!r.mb && r.nb) {
        size = (r.nb * 8 + 64) * r.kb + 13568;
        want_work = up(s, 128) + 256;
        want_pb = up(up(s, 128) + uintptr_t(64 * r.kb) + 768, 4096);
      } else {
        size = 64 * r.kb + 4864;
        want_work = up(s, 128) + 256;
      }
      EXPECT_EQ(requested_size(raw), size) << r.mb << " " << r.nb << " " << r.kb;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(work), want_work);
      if (want_pa)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pa), want_pa);
      else
        EXPECT_EQ(pa, &mark) << "an area the sizes do not make was written";
      if (want_pb)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pb), want_pb);
      else
        EXPECT_EQ(pb, &mark) << "an area the sizes do not make was written";
      qvn::mem_buffer_free_call(raw);
    }
    no_buffers guard(0);
    void* raw = &guard;
    double* work = nullptr;
    double *pa = nullptr, *pb = nullptr;
    const int64_t mb = 4, nb = 5, kb = 128;
    f(&mb, &nb, &kb, &raw, &pa, &pb, &work);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(work, nullptr);
  }
}

// Expected packed A: panel q at q*ldpa, (r, d) at 4d + r; alpha applied
// (copied when Copy1 and alpha is 1); +0 for missing rows and padding.
void check_packed_a(const double* got, int64_t mc, int64_t kc, int64_t ldpa, double alpha,
                    bool copy1, const std::function<double(int64_t, int64_t)>& op_a) {
  const int64_t kp = ceil4(kc);
  for (int64_t q = 0; q < (mc + 3) / 4; ++q)
    for (int64_t d = 0; d < kp; ++d)
      for (int64_t r = 0; r < 4; ++r) {
        const int64_t i = 4 * q + r;
        double want = 0.0;
        if (i < mc && d < kc) want = copy1 && alpha == 1.0 ? op_a(i, d) : alpha * op_a(i, d);
        ASSERT_EQ(std::memcmp(&got[q * ldpa + 4 * d + r], &want, 8), 0)
            << "panel " << q << " depth " << d << " row " << r;
      }
}

TEST(DgemmAmdFam10h, PackedA) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  using pack_fn = decltype(&fh::dgemm_amd_fam10h_pack_a_n_cbwr);
  struct row {
    int64_t mc, kc, ldpa_extra;
    double alpha;
  };
  for (const row r : {row{6, 5, 0, 2.5}, row{3, 8, 4, 1.0}, row{8, 7, 8, -1.0}, row{13, 1, 0, 1.0},
                      row{4, 4, 0, 0.5}}) {
    const int64_t kp = ceil4(r.kc), ldpa = 4 * kp + r.ldpa_extra;
    const int64_t panels = (r.mc + 3) / 4, len = panels * ldpa;
    for (char t : {'N', 'T'}) {
      const int64_t lda = (t == 'N' ? r.mc : r.kc) + 3;
      buf a(lda * (t == 'N' ? r.kc : r.mc), 1, 17);
      auto op_a = [&](int64_t i, int64_t d) { return t == 'N' ? a.p[i + d * lda] : a.p[d + i * lda]; };
      const pack_fn fns[2] = {t == 'N' ? fh::dgemm_amd_fam10h_pack_a_n_cbwr : fh::dgemm_amd_fam10h_pack_a_t_cbwr,
                              t == 'N' ? fh::dgemm_amd_fam10h_pack_a_n_def : fh::dgemm_amd_fam10h_pack_a_t_def};
      for (pack_fn f : fns) {
        buf got(len + 4);
        std::fill(got.p, got.p + len + 4, nan_v);
        f(&r.mc, &r.kc, a.p, &lda, got.p, &ldpa, &r.alpha);
        check_packed_a(got.p, r.mc, r.kc, ldpa, r.alpha, t == 'T', op_a);
        // Nothing in the gap after each panel, nothing past the last one.
        for (int64_t q = 0; q < panels; ++q)
          for (int64_t i = 4 * kp; i < ldpa; ++i) ASSERT_TRUE(std::isnan(got.p[q * ldpa + i]));
        EXPECT_TRUE(std::isnan(got.p[len]));
      }
    }
    // The whole-panel packer: the whole panels only.
    const int64_t lda = r.mc + 1;
    buf a(lda * r.kc, 1, 19);
    for (auto f : {fh::dgemm_amd_fam10h_pack_a_n_alpha_cbwr, fh::dgemm_amd_fam10h_pack_a_n_alpha_def}) {
      buf got(len + 4);
      std::fill(got.p, got.p + len + 4, nan_v);
      f(&r.mc, &r.kc, a.p, &lda, got.p, &ldpa, &r.alpha);
      check_packed_a(got.p, r.mc / 4 * 4, r.kc, ldpa, r.alpha, false,
                     [&](int64_t i, int64_t d) { return a.p[i + d * lda]; });
      if (r.mc % 4) {
        EXPECT_TRUE(std::isnan(got.p[(r.mc / 4) * ldpa]));
      }
    }
  }
  // Empty blocks write nothing.
  double dst[8];
  std::fill(dst, dst + 8, nan_v);
  const double a[4] = {1, 2, 3, 4}, alpha = 2;
  const int64_t zero = 0, four = 4, ld = 4, ldpa = 4;
  for (auto f : {fh::dgemm_amd_fam10h_pack_a_n_cbwr, fh::dgemm_amd_fam10h_pack_a_t_def}) {
    f(&zero, &four, a, &ld, dst, &ldpa, &alpha);
    f(&four, &zero, a, &ld, dst, &ldpa, &alpha);
  }
  for (double d : dst) EXPECT_TRUE(std::isnan(d));
}

TEST(DgemmAmdFam10h, PackedBWithNarrowPanel) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  using pack_fn = decltype(&fh::dgemm_amd_fam10h_pack_b_n_cbwr);
  struct row {
    int64_t kc, nc, ldpb_extra;
  };
  for (const row r : {row{5, 5, 0}, row{3, 7, 4}, row{8, 6, 0}, row{1, 1, 0}, row{9, 8, 8},
                      row{6, 3, 0}}) {
    const int64_t kp = ceil4(r.kc), ldpb = 4 * kp + r.ldpb_extra;
    const int64_t whole = r.nc / 4, w = r.nc % 4, len = whole * ldpb + w * kp;
    for (char t : {'N', 'T'}) {
      const int64_t ldb = (t == 'N' ? r.kc : r.nc) + 2;
      buf b(ldb * (t == 'N' ? r.nc : r.kc), 1, 23);
      const pack_fn fns[2] = {t == 'N' ? fh::dgemm_amd_fam10h_pack_b_n_cbwr : fh::dgemm_amd_fam10h_pack_b_t_cbwr,
                              t == 'N' ? fh::dgemm_amd_fam10h_pack_b_n_def : fh::dgemm_amd_fam10h_pack_b_t_def};
      for (pack_fn f : fns) {
        buf got(len + 4);
        std::fill(got.p, got.p + len + 4, nan_v);
        f(&r.kc, &r.nc, b.p, &ldb, got.p, &ldpb, nullptr);
        for (int64_t j = 0; j < r.nc; ++j) {
          const int64_t width = j / 4 < whole ? 4 : w;
          for (int64_t d = 0; d < kp; ++d) {
            const double want = d < r.kc ? (t == 'N' ? b.p[d + j * ldb] : b.p[j + d * ldb]) : 0.0;
            ASSERT_EQ(std::memcmp(&got.p[(j / 4) * ldpb + width * d + j % 4], &want, 8), 0)
                << t << " column " << j << " depth " << d;
          }
        }
        for (int64_t q = 0; q < whole; ++q)
          for (int64_t i = 4 * kp; i < ldpb; ++i) ASSERT_TRUE(std::isnan(got.p[q * ldpb + i]));
        EXPECT_TRUE(std::isnan(got.p[len])) << "written past the narrow panel";
      }
    }
  }
}

// The kernel against the unfused reference, bit for bit: every row-block
// tail, narrow-panel width and K pass length; C at an odd offset with an odd
// ldc; the gap after each B panel and the rows beyond m hold NaN, which must
// not reach C.
TEST(DgemmAmdFam10h, KernelMatchesUnfusedReference) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  struct row {
    int64_t m, n, kp;
  };
  const row rows[] = {{1, 1, 4},   {2, 2, 4},   {3, 3, 8},    {4, 4, 64},  {5, 5, 96},
                      {6, 6, 100}, {7, 7, 128}, {9, 3, 196},  {16, 9, 256}, {128, 14, 36},
                      {11, 384, 8}};
  bool discriminating = false;
  for (const row& r : rows) {
    const int64_t ldpa = 4 * r.kp, ldpb = 4 * r.kp + 4, ldc = r.m + 3;
    const int64_t panels = (r.m + 3) / 4;
    buf pa(panels * ldpa, 0, 31), pb((r.n / 4 + 1) * ldpb, 0, 32), c(ldc * r.n, 1, 33);
    for (int64_t d = 0; d < r.kp; ++d)
      for (int64_t i = r.m; i < 4 * panels; ++i) pa.p[(i / 4) * ldpa + 4 * d + i % 4] = nan_v;
    for (int64_t q = 0; q < r.n / 4; ++q)
      for (int64_t i = 4 * r.kp; i < ldpb; ++i) pb.p[q * ldpb + i] = nan_v;
    buf work(16 * r.kp, 0);
    buf want(c, 1), direct(c, 1);
    fh::dgemm_amd_fam10h_kernel_cbwr(nullptr, nullptr, &r.m, &r.n, &r.kp, nullptr, pa.p, &ldpa,
                                     pb.p, &ldpb, nullptr, c.p, &ldc, work.p);
    qvn::ref::dgemm_amd_fam10h_kernel(r.m, r.n, r.kp, pa.p, ldpa, pb.p, ldpb, want.p, ldc);
    EXPECT_EQ(first_diff(c.p, want.p, c.len), -1) << r.m << " " << r.n << " " << r.kp;
    // Products added straight into C round differently.
    for (int64_t j = 0; j < r.n; ++j)
      for (int64_t i = 0; i < r.m; ++i) {
        const int64_t width = j / 4 < r.n / 4 ? 4 : r.n % 4;
        for (int64_t d = 0; d < r.kp; ++d)
          direct.p[i + j * ldc] += pa.p[(i / 4) * ldpa + 4 * d + i % 4] * pb.p[(j / 4) * ldpb + width * d + j % 4];
      }
    discriminating |= !same_bits(direct.p, want.p, c.len);
  }
  EXPECT_TRUE(discriminating) << "the inputs do not tell the orders apart";
  // -0.0 in C with only zero products ends as +0.0 (the sum starts at +0).
  const int64_t m = 4, n = 4, kp = 4, ld = 16, ldc = 4;
  alignas(16) double pa[16] = {}, pb[16] = {}, work[8];
  double c[16];
  std::fill(c, c + 16, -0.0);
  fh::dgemm_amd_fam10h_kernel_def(nullptr, nullptr, &m, &n, &kp, nullptr, pa, &ld, pb, &ld, nullptr,
                                  c, &ldc, work);
  for (double v : c) EXPECT_TRUE(v == 0.0 && !std::signbit(v));
}

// The packed path's promised result: per depth block a sum from +0 of
// round(alpha*op(A)) * op(B), added to the beta-scaled C.
void packed_path(const problem& q, double* c, beta_fn beta) {
  if (!(q.beta == 1.0)) beta(&q.m, &q.n, &q.beta, c, &q.ldc);
  int64_t mb = 0, nb = 0, kb = 0;
  blocking(q.m, q.n, q.k, &mb, &nb, &kb);
  for (int64_t j = 0; j < q.n; ++j)
    for (int64_t i = 0; i < q.m; ++i)
      for (int64_t k0 = 0; k0 < q.k; k0 += kb) {
        double s = 0.0;
        for (int64_t p = k0; p < std::min(q.k, k0 + kb); ++p) s = s + (q.alpha * q.op_a(i, p)) * q.op_b(p, j);
        c[i + j * q.ldc] = s + c[i + j * q.ldc];
      }
}

struct shape {
  char ta, tb;
  int64_t m, n, k;
  double alpha, beta;
};

class DgemmAmdFam10hDriver : public testing::TestWithParam<twin> {
 protected:
  void SetUp() override { QVN_REQUIRE_TARGET(qvn_test::target::mc); }
};

TEST_P(DgemmAmdFam10hDriver, PackedPathMatchesItsOrderWhateverTheLayout) {
  const twin& tw = GetParam();
  const shape shapes[] = {
      {'N', 'N', 3, 5, 5, 1.5, 0.5},       // smallest packed problem
      {'N', 'T', 6, 7, 9, -0.75, 0.0},
      {'T', 'N', 13, 6, 257, 2.0, -1.0},   // depth blocks 128, 128, 1
      {'T', 'T', 9, 11, 300, 0.5, 1.0},    // 152 and 148
      {'n', 'c', 5, 9, 512, 1.0, 0.25},    // two of 256
      {'C', 't', 129, 10, 20, -1.0, 2.0},  // row blocks 128 and 1
      {'N', 'N', 7, 385, 6, 1.0, 1.0},     // column blocks 384 and 1
  };
  uint32_t seed = 300;
  for (const shape& s : shapes) {
    const problem q(s.ta, s.tb, s.m, s.n, s.k, s.alpha, s.beta, seed += 10);
    std::vector<double> got = q.c_copy(), want = q.c_copy();
    q.run(tw.driver, got.data());
    packed_path(q, want.data(), tw.beta);
    EXPECT_EQ(first_diff(got.data(), want.data(), q.c.len), -1)
        << s.ta << s.tb << " m " << s.m << " n " << s.n << " k " << s.k;
    expect_accurate(q, got.data());
    // The same values stored the other way round, at other addresses, and
    // through the other twin: the same bits.
    const char ta2 = is_n(s.ta) ? 'T' : 'N', tb2 = is_n(s.tb) ? 't' : 'n';
    problem r(ta2, tb2, s.m, s.n, s.k, s.alpha, s.beta, 1, 2, 0);
    for (int64_t i = 0; i < s.m; ++i)
      for (int64_t p = 0; p < s.k; ++p)
        (is_n(ta2) ? r.a.p[i + p * r.lda] : r.a.p[p + i * r.lda]) = q.op_a(i, p);
    for (int64_t p = 0; p < s.k; ++p)
      for (int64_t j = 0; j < s.n; ++j)
        (is_n(tb2) ? r.b.p[p + j * r.ldb] : r.b.p[j + p * r.ldb]) = q.op_b(p, j);
    for (int64_t j = 0; j < s.n; ++j)
      for (int64_t i = 0; i < s.m; ++i) r.c.p[i + j * r.ldc] = q.c.p[i + j * q.ldc];
    const twin& other = twins[std::strcmp(tw.name, "cbwr") == 0 ? 1 : 0];
    r.run(other.driver, r.c.p);
    for (int64_t j = 0; j < s.n; ++j)
      for (int64_t i = 0; i < s.m; ++i)
        ASSERT_EQ(std::memcmp(&r.c.p[i + j * r.ldc], &got[i + j * q.ldc], 8), 0)
            << "layout or twin changed C(" << i << ", " << j << ")";
  }
}

// Shapes the packed path does not take, and calls without a work area:
// beta scaling, then the unpacked routine over the whole problem.
TEST_P(DgemmAmdFam10hDriver, SmallShapesAndNoWorkAreaGoUnpacked) {
  const twin& tw = GetParam();
  const double one = 1.0;
  const shape shapes[] = {{'N', 'N', 2, 9, 9, 1.5, 0.5},  {'T', 'N', 9, 4, 9, -1.0, 0.0},
                          {'N', 'T', 9, 9, 4, 0.5, 2.0},  {'T', 'T', 9, 9, 0, 0.5, 2.0},
                          {'N', 'N', 11, 7, 6, 1.0, 1.0}};
  uint32_t seed = 500;
  for (const shape& s : shapes) {
    for (bool starve : {false, true}) {
      const bool packed = s.m > 2 && s.n > 4 && s.k > 4;
      if (packed && !starve) continue;
      const problem q(s.ta, s.tb, s.m, s.n, s.k, s.alpha, s.beta, seed += 10);
      std::vector<double> got = q.c_copy(), want = q.c_copy();
      {
        no_buffers guard(starve ? 0 : -1);
        q.run(tw.driver, got.data());
      }
      const char ta[2] = {s.ta, 0}, tb[2] = {s.tb, 0};
      if (!(q.beta == 1.0)) tw.beta(&q.m, &q.n, &q.beta, want.data(), &q.ldc);
      tw.nopack(ta, tb, &q.m, &q.n, &q.k, &q.alpha, q.a.p, &q.lda, q.b.p, &q.ldb, &one,
                want.data(), &q.ldc);
      EXPECT_TRUE(same_bits(got.data(), want.data(), q.c.len))
          << s.m << " " << s.n << " " << s.k << (starve ? " without work area" : "");
    }
  }
}

TEST_P(DgemmAmdFam10hDriver, QuickReturnsAndScalars) {
  const twin& tw = GetParam();
  // m or n not positive: C untouched (beta not applied), nothing allocated.
  for (int64_t mn : {0, -1}) {
    problem q('N', 'N', 5, 6, 7, 1.0, 0.0, 41);
    std::vector<double> got = q.c_copy();
    const int64_t five = 5;
    EXPECT_TRUE(asks_no_buffer([&] {
      tw.driver("N", "N", &mn, &q.n, &q.k, &q.alpha, q.a.p, &q.lda, q.b.p, &q.ldb, &q.beta,
                got.data(), &q.ldc);
      tw.driver("N", "N", &five, &mn, &q.k, &q.alpha, q.a.p, &q.lda, q.b.p, &q.ldb, &q.beta,
                got.data(), &q.ldc);
    }));
    EXPECT_TRUE(same_bits(got.data(), q.c.p, q.c.len));
  }
  // alpha 0, beta 0 over NaN: +0.0 everywhere; A and B never read (they are
  // NaN too and would poison C).
  problem z('T', 'N', 9, 8, 7, 0.0, 0.0, 43);
  std::fill(z.a.p, z.a.p + z.a.len, nan_v);
  std::fill(z.c.p, z.c.p + z.c.len, nan_v);
  std::vector<double> got = z.c_copy();
  EXPECT_TRUE(asks_no_buffer([&] { z.run(tw.driver, got.data()); }));
  for (int64_t j = 0; j < z.n; ++j)
    for (int64_t i = 0; i < z.m; ++i)
      ASSERT_TRUE(got[i + j * z.ldc] == 0.0 && !std::signbit(got[i + j * z.ldc]));
  // A NaN beta scales; a NaN alpha runs the product.
  problem nb('N', 'N', 9, 8, 7, 1.0, nan_v, 44);
  got = nb.c_copy();
  nb.run(tw.driver, got.data());
  for (int64_t j = 0; j < nb.n; ++j)
    for (int64_t i = 0; i < nb.m; ++i) ASSERT_TRUE(std::isnan(got[i + j * nb.ldc]));
  problem na('N', 'N', 9, 8, 7, nan_v, 1.0, 45);
  got = na.c_copy();
  na.run(tw.driver, got.data());
  for (int64_t j = 0; j < na.n; ++j)
    for (int64_t i = 0; i < na.m; ++i) ASSERT_TRUE(std::isnan(got[i + j * na.ldc]));
}

TEST_P(DgemmAmdFam10hDriver, StaysInsideItsOperands) {
  const twin& tw = GetParam();
  for (const shape& s : {shape{'N', 'N', 7, 9, 6, 1.0, 0.5}, shape{'T', 'T', 5, 6, 11, 2.0, 1.0}}) {
    const problem q(s.ta, s.tb, s.m, s.n, s.k, s.alpha, s.beta, 51, 0);
    guarded a(q.a.len), b(q.b.len), c(q.c.len);
    std::memcpy(a.p, q.a.p, size_t(q.a.len) * 8);
    std::memcpy(b.p, q.b.p, size_t(q.b.len) * 8);
    std::memcpy(c.p, q.c.p, size_t(q.c.len) * 8);
    const char ta[2] = {s.ta, 0}, tb[2] = {s.tb, 0};
    tw.driver(ta, tb, &q.m, &q.n, &q.k, &q.alpha, a.p, &q.lda, b.p, &q.ldb, &q.beta, c.p, &q.ldc);
    std::vector<double> want = q.c_copy();
    packed_path(q, want.data(), tw.beta);
    EXPECT_TRUE(same_bits(c.p, want.data(), q.c.len));
  }
}

INSTANTIATE_TEST_SUITE_P(Twins, DgemmAmdFam10hDriver, testing::ValuesIn(twins),
                         [](const testing::TestParamInfo<twin>& i) { return i.param.name; });

}  // namespace

}  // namespace test_dgemm_amd_fam10h
