// The double-precision framework of the avx2, avx512 and avx512_tkr targets
// over fixture kernel sets: the set-ups and blocking callbacks (records and
// codes, the slots of every operation), the work-record set-ups and
// allocation, the unpacked slot, the blocked and direct GEMM drivers
// (recording stand-ins whose expected calls read as tables), the DGEMM
// variants end to end against a long-double reference on every road with
// the unpacked fallback when no work buffer can be had, the DTRSM and DTRMM
// variants and blocked drivers in all sixteen cases (triangle packs and
// diagonal fixes element by element, the subnormal-diagonal safe path),
// DSYMM through the GEMM driver and the SYRK-type drivers, and the front of
// the avx2 recursive DTRSM. The stand-ins: scalar scale, B packer, micro-,
// TRSM, TRMM and diagonal kernels that read the sliver layout; the targets'
// own A packers, unpacked, skinny and fixed-size kernels; the direct
// tables' unpacked entries.
#define QVN_CPU_TARGET dl3xtest
#include "blas3/framework/l3x_gemm.h"
#include "blas3/framework/l3x_trxm_variant.h"
#include "blas3/framework/l3x_symm.h"
#include "blas3/framework/l3x_syrk.h"
#include "blas3/framework/l3x_trmm.h"
#include "blas3/framework/l3x_trsm.h"
#include "blas3/framework/l3x_variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/dl3x_ref.h"
#include "runtime/mem.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace {

namespace l3x = qvn::dl3xtest::l3x;
using qvn::l3_matrix;
using qvn::l3_params;
using qvn::dl3_kernel_set;
using qvn::dl3_problem;
using qvn_test::target;

// ---- the recording world ----------------------------------------------------------------------
std::vector<std::string> g_log;
bool g_record = false;
const char* g_regions_name[8];
const void* g_regions_base[8];
size_t g_regions_bytes[8];
int g_regions = 0;

void region(const char* name, const void* base, size_t bytes) {
  g_regions_name[g_regions] = name;
  g_regions_base[g_regions] = base;
  g_regions_bytes[g_regions++] = bytes;
}
std::string where(const void* p) {
  for (int r = 0; r < g_regions; ++r) {
    const auto* b = static_cast<const char*>(g_regions_base[r]);
    const auto* q = static_cast<const char*>(p);
    if (q >= b && q < b + g_regions_bytes[r])
      return std::string(g_regions_name[r]) + "+" + std::to_string((q - b) / 8);
  }
  return "?";
}
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void logf(const char* fmt, ...) {
  if (!g_record) return;
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  g_log.push_back(buf);
}
void start_log() {
  g_log.clear();
  g_regions = 0;
  g_record = true;
}

// ---- sliver layout --------------------------------------------------------------------------------
// Index of line i at depth p in a panel of w_total lines and depth k cut
// into slivers of `full`, then powers of two below it.
int64_t panel_index(int64_t i, int64_t p, int64_t k, int64_t w_total, int64_t full) {
  int64_t j0 = 0;
  int64_t w = full;
  while (true) {
    if (w_total - j0 >= w && i < j0 + w) return j0 * k + p * w + (i - j0);
    if (w_total - j0 >= w) {
      j0 += w;
      if (w != full) w /= 2;
      continue;
    }
    w = w == full ? [&] { int64_t q = 1; while (q * 2 < full) q *= 2; return q; }() : w / 2;
    if (w == 0) return -1;
  }
}

// ---- fixture kernels -----------------------------------------------------------------------------
void fx_scale(const int64_t* m, const int64_t* n, const double* f, double* c, const int64_t* ld) {
  logf("scale %lldx%lld f=%g c=%s", (long long)*m, (long long)*n, *f, where(c).c_str());
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) c[i + j * *ld] = *f == 0 ? 0.0 : *f * c[i + j * *ld];
}

template <int NR, bool Cross>
void fx_pack_b(const int64_t* k, const int64_t* n, const double* src, const int64_t* ld,
               const double* f, double* dst) {
  logf("pack_b %s k=%lld n=%lld src=%s dst=%s", Cross ? "n" : "t", (long long)*k, (long long)*n,
       where(src).c_str(), where(dst).c_str());
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t p = 0; p < *k; ++p)
      dst[panel_index(j, p, *k, *n, NR)] = *f * (Cross ? src[p + j * *ld] : src[j + p * *ld]);
}

// A packs that log and then run the target's own packer.
template <qvn::l3_kernel_sigs<double>::pack* Real, bool T>
void fx_pack_a(const int64_t* k, const int64_t* n, const double* src, const int64_t* ld,
               const double* f, double* dst) {
  logf("pack_a %s k=%lld n=%lld src=%s dst=%s f=%g", T ? "t" : "n", (long long)*k, (long long)*n,
       where(src).c_str(), where(dst).c_str(), *f);
  Real(k, n, src, ld, f, dst);
}

template <int MR, int NR, bool Store>
void fx_kernel(const int64_t* m, const int64_t* n, const int64_t* k, const double*,
               const double* a, const double* b, double* c, int64_t ldc) {
  logf("kernel%s %lldx%lld k=%lld a=%s b=%s c=%s", Store ? "0" : "", (long long)*m,
       (long long)*n, (long long)*k, where(a).c_str(), where(b).c_str(), where(c).c_str());
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      double s = 0;
      for (int64_t p = 0; p < *k; ++p)
        s += a[panel_index(i, p, *k, *m, MR)] * b[panel_index(j, p, *k, *n, NR)];
      double& e = c[i + j * ldc];
      e = Store ? s : e + s;
    }
}

void fx_gemm_nopack(QVN_DGEMM_ARGS);
void fx_direct(int64_t m, int64_t n, int64_t k, const double* alpha, const double* a, int64_t lda,
               const double* b, int64_t ldb, const double* beta, double* c, int64_t ldc);

// ---- fixture policies -------------------------------------------------------------------------------
#define FX_KERNELS(t, MR, NR, nopack, pack_b_cross)                                            \
  {fx_scale,                                                                                   \
   fx_pack_a<qvn::t::dl3_pack_a_n_##t, false>,                                                 \
   fx_pack_a<qvn::t::dl3_pack_a_t_##t, true>,                                                  \
   fx_pack_b<NR, true>,                                                                        \
   fx_pack_b<NR, false>,                                                                       \
   fx_kernel<MR, NR, false>,                                                                   \
   fx_kernel<MR, NR, true>,                                                                    \
   {}, {}, {}, {},                                                                             \
   nopack,                                                                                     \
   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,                              \
   l3x::direct_fallback_tables<qvn::t::dgemm_nopack_##t>()}

struct fx_avx512 : l3x::dl3x_consts_avx512 {
  using E = qvn::d_elem;
  static constexpr target tgt = target::avx512;
  static constexpr qvn::l3_target_kernels<qvn::d_elem> kernels =
      FX_KERNELS(avx512, 24, 8, qvn::avx512::dgemm_nopack_avx512, true);
  static constexpr qvn::dgemm_road_fn road = qvn::dgemm_road_avx512;
  static constexpr bool reads_mxcsr = false;
  static constexpr qvn::dgemm_skinny_sig* skinny_nn = qvn::avx512::dgemm_skinny_nn_avx512;
  static constexpr qvn::dgemm_skinny_sig* skinny_tn = qvn::avx512::dgemm_skinny_tn_avx512;
  static constexpr qvn::gemm_sig<double>* m6k6 = nullptr;
  static constexpr qvn::gemm_sig<double>* m6k6_beta0 = nullptr;
};
struct fx_avx512_tkr : l3x::dl3x_consts_avx512_tkr {
  using E = qvn::d_elem;
  static constexpr target tgt = target::avx512_tkr;
  static constexpr qvn::l3_target_kernels<qvn::d_elem> kernels =
      FX_KERNELS(avx512_tkr, 8, 28, qvn::avx512_tkr::dgemm_nopack_avx512_tkr, true);
  static constexpr qvn::dgemm_road_fn road = qvn::dgemm_road_avx512_tkr;
  static constexpr bool reads_mxcsr = false;
  static constexpr qvn::dgemm_skinny_sig* skinny_nn = qvn::avx512_tkr::dgemm_skinny_nn_avx512_tkr;
  static constexpr qvn::dgemm_skinny_sig* skinny_tn = qvn::avx512_tkr::dgemm_skinny_tn_avx512_tkr;
  static constexpr qvn::gemm_sig<double>* m6k6 = nullptr;
  static constexpr qvn::gemm_sig<double>* m6k6_beta0 = nullptr;
};
struct fx_avx2 : l3x::dl3x_consts_avx2 {
  using E = qvn::d_elem;
  static constexpr target tgt = target::avx2;
  static constexpr qvn::l3_target_kernels<qvn::d_elem> kernels =
      FX_KERNELS(avx2, 12, 4, qvn::avx2::dgemm_nopack_avx2, true);
  static constexpr qvn::dgemm_road_fn road = qvn::dgemm_road_avx2;
  static constexpr bool reads_mxcsr = true;
  static constexpr qvn::dgemm_skinny_sig* skinny_nn = nullptr;
  static constexpr qvn::dgemm_skinny_sig* skinny_tn = nullptr;
  static constexpr qvn::gemm_sig<double>* m6k6 = qvn::avx2::dgemm_m6k6_nn_avx2;
  static constexpr qvn::gemm_sig<double>* m6k6_beta0 = qvn::avx2::dgemm_m6k6_nn_beta0_avx2;
};

// A recording set: small register block (2 x 2), recording unpacked GEMM
// and direct kernels, for the call-sequence tables.
struct fx_rec_consts : l3x::dl3x_consts_avx512 {
  static constexpr int64_t m_r = 2, n_r = 2;
};
struct fx_rec : fx_rec_consts {
  using E = qvn::d_elem;
  static constexpr qvn::l3_target_kernels<qvn::d_elem> kernels = [] {
    qvn::l3_target_kernels<qvn::d_elem> k{};
    k.scale = fx_scale;
    k.pack_a_n = fx_pack_b<2, false>;  // A as given: lines along the columns
    k.pack_a_t = fx_pack_b<2, true>;
    k.pack_b_n = fx_pack_b<2, true>;
    k.pack_b_t = fx_pack_b<2, false>;
    k.kernel = fx_kernel<2, 2, false>;
    k.kernel_beta0 = fx_kernel<2, 2, true>;
    k.gemm_nopack = fx_gemm_nopack;
    for (int i = 0; i < 16; ++i)
      for (int b = 0; b < 3; ++b) k.direct.k[i][b][0] = fx_direct;
    return k;
  }();
};

void fx_gemm_nopack(QVN_DGEMM_ARGS) {
  (void)lda, (void)ldb, (void)ldc;  // the log places each operand by its address alone
  logf("nopack %s%s %lldx%lldx%lld alpha=%g beta=%g a=%s b=%s c=%s", transa, transb,
       (long long)*m, (long long)*n, (long long)*k, *alpha, *beta, where(a).c_str(),
       where(b).c_str(), where(c).c_str());
}
void fx_direct(int64_t m, int64_t n, int64_t k, const double*, const double* a, int64_t,
               const double* b, int64_t, const double*, double* c, int64_t) {
  logf("direct %lldx%lldx%lld a=%s b=%s c=%s", (long long)m, (long long)n, (long long)k,
       where(a).c_str(), where(b).c_str(), where(c).c_str());
}

// ---- set-ups and blocking callbacks ------------------------------------------------------------------
template <class P>
void check_setup(const char* name, int64_t pm, int64_t pn, int64_t pk, int64_t dm, int64_t dn) {
  SCOPED_TRACE(name);
  double a[4], b[4], c[4];
  const double one = 1;
  struct letters { const char *ta, *tb; bool at, bt; };
  for (const letters& l : {letters{"N", "N", false, false}, letters{"C", "t", true, true},
                           letters{"T", "n", true, false}}) {
    dl3_problem p;
    qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_gemm, nullptr, nullptr, nullptr, l.ta, l.tb,
                                      &one, &one);
    l3_matrix A = qvn::l3_operand(a, 2, 2, 2, 8, l.ta), B = qvn::l3_operand(b, 2, 2, 2, 8, l.tb);
    l3_matrix C = qvn::l3_operand(c, 2, 2, 2, 8, nullptr);
    for (uint32_t mode : {0u, 4u, 16u}) {
      dl3_kernel_set s{};
      l3x::params_init<P>(&s.params);
      EXPECT_EQ(s.params.mode, 0u);
      EXPECT_EQ(s.params.blocking, &l3x::blocking<P>);
      s.params.mode = mode;
      l3x::setup<P>(&p, &A, &B, &C, &s.params, &s);
      const bool direct = mode == 16;
      EXPECT_EQ(s.params.mode, mode == 0 ? 2u : mode);
      EXPECT_EQ(s.params.k_unroll, direct ? 4u : 2u);
      EXPECT_EQ(s.params.loop_order, 4u);
      EXPECT_EQ(s.params.m_r, direct ? dm : P::m_r);
      EXPECT_EQ(s.params.n_r, direct ? dn : P::n_r);
      EXPECT_EQ(s.params.k_r, 1);
      if (!direct) {
        EXPECT_EQ(s.params.m_r_padded, pm);
        EXPECT_EQ(s.params.n_r_padded, pn);
      }
      EXPECT_EQ(s.params.k_r_padded, pk);
      EXPECT_EQ(s.min_m, P::min_m);
      EXPECT_EQ(s.min_n, P::min_n);
      EXPECT_EQ(s.size3, 4);
      EXPECT_STREQ(s.name, "DGEMM");
      EXPECT_EQ(s.scale, &l3x::cb_scale<P>);
      EXPECT_EQ(s.nopack, &l3x::cb_nopack<P>);
      EXPECT_EQ(s.kernel, &l3x::cb_kernel<P>);
      EXPECT_EQ(s.diag_fix, nullptr);
      EXPECT_EQ(s.tri_kernel, nullptr);
      if (direct) {
        EXPECT_EQ(s.driver, &l3x::gemm_direct<P>);
        EXPECT_EQ(s.pack_a, nullptr);
      } else {
        EXPECT_EQ(s.driver, mode == 4 ? &l3x::gemm_blocked_alt<P> : &l3x::gemm_blocked<P>);
        const auto pa_t = &l3x::cb_pack_a<P, true>, pa_n = &l3x::cb_pack_a<P, false>;
        const auto pb_t = &l3x::cb_pack_b<P, true>, pb_n = &l3x::cb_pack_b<P, false>;
        EXPECT_EQ(s.pack_a, l.at ? pa_t : pa_n);
        EXPECT_EQ(s.pack_b, l.bt ? pb_t : pb_n);
      }
      // The callback settled the block: run again it changes nothing.
      l3_params again = s.params;
      EXPECT_EQ(l3x::blocking<P>(&again, &A, &B, &C), 1);
    }
  }
  // The first run on a fresh direct-mode template changes the block.
  l3_params q;
  l3x::params_init<P>(&q);
  q.mode = 16;
  EXPECT_EQ(l3x::blocking<P>(&q, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(l3x::blocking<P>(&q, nullptr, nullptr, nullptr), 1);
}

TEST(Dl3xSetup, ParamsAndGemmSlots) {
  check_setup<fx_avx512>("avx512", 24, 8, 8, 8, 6);
  check_setup<fx_avx512_tkr>("avx512_tkr", 8, 32, 8, 24, 8);
  check_setup<fx_avx2>("avx2", 16, 8, 8, 8, 6);
}

TEST(Dl3xSetup, SyrkTypeSlots) {
  double a[4], b[4], c[4];
  const double one = 1;
  struct row { int32_t op; const char* uplo; uint32_t mode; const char* name; };
  const row rows[] = {{qvn::l3_op_syrk, "L", 0, "DSYRK"}, {qvn::l3_op_syr2k, "U", 0, "DSYR2K"},
                      {qvn::l3_op_gemmt, "U", 4, "DGEMMT"}, {qvn::l3_op_gemmt, "l", 0, "DGEMMT"}};
  for (const row& r : rows) {
    dl3_problem p;
    qvn::l3_problem_fill<qvn::d_elem>(&p, r.op, nullptr, r.uplo, nullptr, "N", "T", &one, &one);
    l3_matrix A = qvn::l3_operand(a, 2, 2, 2, 8, "N"), B = qvn::l3_operand(b, 2, 2, 2, 8, "T");
    l3_matrix C = qvn::l3_operand(c, 2, 2, 2, 8, nullptr);
    dl3_kernel_set s{};
    l3x::params_init<fx_avx512>(&s.params);
    s.params.mode = r.mode;
    l3x::setup<fx_avx512>(&p, &A, &B, &C, &s.params, &s);
    EXPECT_STREQ(s.name, r.name);
    const bool upper = (r.uplo[0] & ~0x20) == 'U';
    const auto ku = &l3x::syrk_cb_kernel<fx_avx512, true>, kl = &l3x::syrk_cb_kernel<fx_avx512, false>;
    EXPECT_EQ(s.kernel, upper ? ku : kl) << r.name;
    EXPECT_EQ(s.tri_scale, &l3x::syrk_scale_tri<fx_avx512>);
    const auto d_alt = &l3x::syrk_blocked_alt<fx_avx512>, d_main = &l3x::syrk_blocked<fx_avx512>;
    EXPECT_EQ(s.syrk_driver, r.mode == 4 ? d_alt : d_main) << r.name;
    const auto g_alt = &l3x::gemm_blocked_alt<fx_avx512>, g_main = &l3x::gemm_blocked<fx_avx512>;
    EXPECT_EQ(s.driver, r.mode == 4 ? g_alt : g_main) << r.name;
    const auto pb_t = &l3x::cb_pack_b<fx_avx512, true>;
    EXPECT_EQ(s.pack_b, pb_t);
  }
}

// The TRSM slots by side and the triangle of op(A).
TEST(Dl3xSetup, TrsmSlots) {
  using P = fx_avx512;
  double a[4], b[4];
  const double one = 1;
  struct row { const char *side, *uplo, *trans, *diag; bool left, upper, unit; };
  const row rows[] = {
      {"L", "L", "T", "N", true, true, false},  {"L", "U", "N", "U", true, true, true},
      {"l", "l", "n", "n", true, false, false}, {"L", "U", "C", "N", true, false, false},
      {"R", "U", "C", "N", false, false, false}, {"R", "U", "N", "U", false, true, true},
      {"X", "L", "N", "N", false, false, false},
  };
  for (const row& r : rows) {
    dl3_problem p;
    qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_trsm, r.side, r.uplo, r.diag, r.trans,
                                      nullptr, &one, nullptr);
    l3_matrix A = l3x::triangle_operand(a, 2, 2, r.uplo, r.diag, r.trans);
    l3_matrix B = qvn::l3_operand(b, 2, 2, 2, 8, nullptr);
    dl3_kernel_set s{};
    l3x::params_init<P>(&s.params);
    l3x::setup<P>(&p, &A, &B, nullptr, &s.params, &s);
    const std::string what = std::string(r.side) + r.uplo + r.trans + r.diag;
    EXPECT_STREQ(s.name, "DTRSM") << what;
    const auto drv = r.left ? (r.upper ? &l3x::trsm_blocked_left<P, true> : &l3x::trsm_blocked_left<P, false>)
                            : (r.upper ? &l3x::trsm_blocked_right<P, true> : &l3x::trsm_blocked_right<P, false>);
    EXPECT_EQ(s.driver, drv) << what;
    const auto fix = r.left ? (r.unit ? &l3x::trsm_diag_fix<P, true, true> : &l3x::trsm_diag_fix<P, true, false>)
                            : (r.unit ? &l3x::trsm_diag_fix<P, false, true> : &l3x::trsm_diag_fix<P, false, false>);
    EXPECT_EQ(s.diag_fix, fix) << what;
    const int32_t shape = (r.left ? 0 : 2) + (r.upper ? 0 : 1);
    const auto kern = shape == 0 ? &l3x::trsm_cb_kernel<P, 0> : shape == 1 ? &l3x::trsm_cb_kernel<P, 1>
                    : shape == 2 ? &l3x::trsm_cb_kernel<P, 2> : &l3x::trsm_cb_kernel<P, 3>;
    EXPECT_EQ(s.tri_kernel, kern) << what;
    const auto from_l = &l3x::trsm_pack_from_diag<P, true>, to_l = &l3x::trsm_pack_to_diag<P, true>;
    const auto from_r = &l3x::trsm_pack_from_diag<P, false>, to_r = &l3x::trsm_pack_to_diag<P, false>;
    const auto plain_b = &l3x::cb_pack_b<P, false>, plain_a = &l3x::cb_pack_a<P, false>;
    if (r.left) {
      EXPECT_EQ(s.pack_a, r.upper ? from_l : to_l) << what;
      EXPECT_EQ(s.pack_b, plain_b) << what;
    } else {
      EXPECT_EQ(s.pack_b, r.upper ? to_r : from_r) << what;
      EXPECT_EQ(s.pack_a, plain_a) << what;
    }
  }
}

// ---- work records -----------------------------------------------------------------------------------
TEST(Dl3xWork, BlockSetups) {
  struct row { int which; int64_t m, k, n; int64_t mb, nb, kb; };
  // which: 0 avx512, 1 avx512_tkr, 2 avx2
  const row rows[] = {
      {0, 1, 1, 1, 24, 8, 128},          {0, 100, 384, 100, 120, 104, 384},
      {0, 100, 385, 100, 120, 104, 192}, {0, 100, 767, 100, 120, 104, 383},
      {0, 10000, 768, 1000, 4992, 192, 384}, {0, 10, 47, 1000, 24, 24, 128},
      {0, 10, 48, 1000, 24, 192, 128},   {1, 10000, 336, 1000, 4992, 112, 336},
      {1, 1, 337, 1, 8, 28, 168},        {1, 1, 672, 1, 8, 28, 336},
      {1, 10, 47, 1000, 16, 28, 128},    {1, 10, 48, 1000, 16, 112, 128},
      {2, 10000, 256, 1000, 5004, 192, 256}, {2, 1, 257, 1, 12, 4, 128},
      {2, 1, 383, 1, 12, 4, 191},        {2, 1, 384, 1, 12, 4, 192},
      {2, 10, 47, 1000, 12, 24, 128},    {2, 1, 0, 1, 12, 4, 128},
  };
  for (const row& r : rows) {
    l3_matrix x{}, y{};
    x.rows = r.m;
    x.cols = r.k;
    x.elem_size = 8;
    y.rows = r.k;
    y.cols = r.n;
    y.elem_size = 8;
    l3_params p;
    qvn::l3_work w;
    if (r.which == 0) l3x::params_init<fx_avx512>(&p), l3x::block_setup<fx_avx512>(&x, &y, &p, &w);
    if (r.which == 1)
      l3x::params_init<fx_avx512_tkr>(&p), l3x::block_setup<fx_avx512_tkr>(&x, &y, &p, &w);
    if (r.which == 2) l3x::params_init<fx_avx2>(&p), l3x::block_setup<fx_avx2>(&x, &y, &p, &w);
    const std::string what = std::to_string(r.which) + " m=" + std::to_string(r.m) +
                             " k=" + std::to_string(r.k) + " n=" + std::to_string(r.n);
    EXPECT_EQ(w.mb, r.mb) << what;
    EXPECT_EQ(w.nb, r.nb) << what;
    EXPECT_EQ(w.kb, r.kb) << what;
    EXPECT_EQ(w.buffer, nullptr);
    EXPECT_EQ(w.kind, qvn::l3_work_ab);
    EXPECT_EQ(w.count, 1);
    EXPECT_EQ(w.packed_a.flags, qvn::l3_flag_packed);
    EXPECT_EQ(w.packed_a.panel_width, p.m_r);
    EXPECT_EQ(w.packed_b.panel_width, p.n_r);
    EXPECT_EQ(w.packed_a.ld, p.m_r * r.kb);
    EXPECT_EQ(w.packed_b.ld, p.n_r * r.kb);
    EXPECT_EQ(w.packed_a.rows, r.kb);
    EXPECT_EQ(w.packed_a.cols, r.mb);
    EXPECT_EQ(w.packed_b.cols, r.nb);
    EXPECT_EQ(w.packed_a.elem_addr, &qvn::l3_packed_addr);
  }
}

TEST(Dl3xWork, TrsmSetupAndPlacement) {
  l3_params p;
  qvn::l3_work w;
  l3_matrix a{}, b{};
  a.elem_size = b.elem_size = 8;
  // Left side, order 100: depth 128 rounded up to 24 = 144.
  a.rows = a.cols = 100;
  b.rows = 100;
  b.cols = 1000;
  l3x::params_init<fx_avx512>(&p);
  l3x::trsm_block_setup<fx_avx512>(0, &a, &b, &p, &w);
  EXPECT_EQ(w.kb, 144);
  // Right side, order 30, M large: depth 128, column block min(30, 128) -> 32.
  a.rows = a.cols = 30;
  b.rows = 5000;
  b.cols = 30;
  l3x::trsm_block_setup<fx_avx512>(1, &b, &a, &p, &w);
  EXPECT_EQ(w.kb, 128);
  EXPECT_EQ(w.nb, 32);
  EXPECT_EQ(w.mb, 4992);

  // Placement inside the buffer, and release.
  struct tgt { const char* name; void (*run)(qvn::l3_work*); int64_t ao, bo; uint64_t ab, bb; };
  auto run512 = [](qvn::l3_work* ww) {
    l3_params q;
    l3_matrix x{}, y{};
    x.rows = 100, x.cols = 50, y.rows = 50, y.cols = 70, x.elem_size = y.elem_size = 8;
    l3x::params_init<fx_avx512>(&q);
    l3x::block_setup<fx_avx512>(&x, &y, &q, ww);
  };
  auto run_tkr = [](qvn::l3_work* ww) {
    l3_params q;
    l3_matrix x{}, y{};
    x.rows = 100, x.cols = 50, y.rows = 50, y.cols = 70, x.elem_size = y.elem_size = 8;
    l3x::params_init<fx_avx512_tkr>(&q);
    l3x::block_setup<fx_avx512_tkr>(&x, &y, &q, ww);
  };
  const tgt tgts[] = {{"avx512", run512, 1664, 768, 2u << 20, 4096},
                      {"avx512_tkr", run_tkr, 128, 128, 4096, 2u << 20}};
  for (const tgt& t : tgts) {
    qvn::l3_work ww;
    t.run(&ww);
    ASSERT_EQ(ww.alloc(&ww), 0);
    ASSERT_NE(ww.buffer, nullptr) << t.name;
    const auto a_at = reinterpret_cast<uintptr_t>(ww.packed_a.base);
    const auto b_at = reinterpret_cast<uintptr_t>(ww.packed_b.base);
    EXPECT_EQ(a_at % t.ab, static_cast<uint64_t>(t.ao)) << t.name;
    EXPECT_EQ(b_at % t.bb, static_cast<uint64_t>(t.bo)) << t.name;
    // The two areas do not overlap and lie inside the request.
    const uintptr_t a_end = a_at + ww.mb * ww.kb * 8, b_end = b_at + ww.nb * ww.kb * 8;
    EXPECT_TRUE(a_end <= b_at || b_end <= a_at) << t.name;
    ww.release(&ww);
    EXPECT_EQ(ww.buffer, nullptr);
  }
}

// ---- unpacked slot -------------------------------------------------------------------------------
TEST(Dl3xSlots, UnpackedSlotArguments) {
  alignas(64) static double arena[64];
  start_log();
  region("A", arena, 16 * 8);
  region("B", arena + 16, 16 * 8);
  region("C", arena + 32, 16 * 8);
  dl3_problem p;
  const double alpha = 3, beta = 0.5;
  qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_gemm, nullptr, nullptr, nullptr, "T", "n",
                                    &alpha, &beta);
  l3_matrix A = qvn::l3_operand(arena, 4, 3, 5, 8, "T");
  l3_matrix B = qvn::l3_operand(arena + 16, 3, 2, 6, 8, "N");
  l3_matrix C = qvn::l3_operand(arena + 32, 4, 2, 7, 8, nullptr);
  l3x::cb_nopack<fx_rec>(&p, &A, &B, &C);
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_EQ(g_log[0], "nopack Tn 4x2x3 alpha=3 beta=0.5 a=A+0 b=B+0 c=C+0");
  g_record = false;
}

// ---- blocked driver: the loop nest as a table of calls -------------------------------------------------
struct rec_world {
  alignas(64) double a[400], b[400], c[400];
  alignas(64) double panel_a[400], panel_b[400];
};
rec_world g_w;
int32_t rec_alloc(qvn::l3_work* w) {
  logf("alloc");
  w->buffer = g_w.panel_a;
  w->packed_a.base = g_w.panel_a;
  w->packed_b.base = g_w.panel_b;
  return 0;
}
int32_t rec_alloc_fails(qvn::l3_work* w) {
  logf("alloc fails");
  w->buffer = nullptr;
  return 0;
}
void rec_release(qvn::l3_work*) { logf("release"); }

std::vector<std::string> run_blocked(const char* ta, int64_t m, int64_t n, int64_t k,
                                     double beta, int64_t mb, int64_t nb, int64_t kb,
                                     bool fail = false, uint32_t loop_order = 0) {
  start_log();
  region("A", g_w.a, sizeof g_w.a);
  region("B", g_w.b, sizeof g_w.b);
  region("C", g_w.c, sizeof g_w.c);
  region("PA", g_w.panel_a, sizeof g_w.panel_a);
  region("PB", g_w.panel_b, sizeof g_w.panel_b);
  dl3_problem p;
  const double alpha = 2;
  qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_gemm, nullptr, nullptr, nullptr, ta, "N",
                                    &alpha, &beta);
  const bool at = ta[0] != 'N';
  l3_matrix A = qvn::l3_operand(g_w.a, m, k, at ? k : m, 8, ta);
  l3_matrix B = qvn::l3_operand(g_w.b, k, n, k, 8, "N");
  l3_matrix C = qvn::l3_operand(g_w.c, m, n, m, 8, nullptr);
  dl3_kernel_set s{};
  l3x::params_init<fx_rec>(&s.params);
  l3x::setup<fx_rec>(&p, &A, &B, &C, &s.params, &s);
  qvn::l3_work w;
  l3x::block_setup<fx_rec>(&A, &B, &s.params, &w);
  w.mb = mb, w.nb = nb, w.kb = kb;
  w.alloc = fail ? rec_alloc_fails : rec_alloc;
  w.release = rec_release;
  if (loop_order != 0) s.params.loop_order = loop_order;
  s.driver(&p, &A, &B, &C, &w, &s);
  g_record = false;
  return g_log;
}

TEST(Dl3xBlocked, LoopNest) {
  // M 5 in row blocks of 4 (slivers 2, 2, then 1), N 3 in column blocks of
  // 2, K 3 in depth blocks of 2; beta 0: the first depth block stores.
  const std::vector<std::string> want = {
      "alloc",
      "pack_b n k=2 n=2 src=B+0 dst=PB+0",
      "pack_b t k=2 n=2 src=A+0 dst=PA+0", "kernel0 2x2 k=2 a=PA+0 b=PB+0 c=C+0",
      "pack_b t k=2 n=2 src=A+2 dst=PA+4", "kernel0 2x2 k=2 a=PA+4 b=PB+0 c=C+2",
      "pack_b n k=2 n=1 src=B+6 dst=PB+0", "kernel0 4x1 k=2 a=PA+0 b=PB+0 c=C+10",
      "pack_b n k=1 n=2 src=B+2 dst=PB+0",
      "pack_b t k=1 n=2 src=A+10 dst=PA+0", "kernel 2x2 k=1 a=PA+0 b=PB+0 c=C+0",
      "pack_b t k=1 n=2 src=A+12 dst=PA+2", "kernel 2x2 k=1 a=PA+2 b=PB+0 c=C+2",
      "pack_b n k=1 n=1 src=B+8 dst=PB+0", "kernel 4x1 k=1 a=PA+0 b=PB+0 c=C+10",
      "pack_b n k=2 n=2 src=B+0 dst=PB+0",
      "pack_b t k=2 n=1 src=A+4 dst=PA+0", "kernel0 1x2 k=2 a=PA+0 b=PB+0 c=C+4",
      "pack_b n k=2 n=1 src=B+6 dst=PB+0", "kernel0 1x1 k=2 a=PA+0 b=PB+0 c=C+14",
      "pack_b n k=1 n=2 src=B+2 dst=PB+0",
      "pack_b t k=1 n=1 src=A+14 dst=PA+0", "kernel 1x2 k=1 a=PA+0 b=PB+0 c=C+4",
      "pack_b n k=1 n=1 src=B+8 dst=PB+0", "kernel 1x1 k=1 a=PA+0 b=PB+0 c=C+14",
      "release",
  };
  const std::vector<std::string> got = run_blocked("N", 5, 3, 3, 0.0, 4, 2, 2);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "call " << i;
}

TEST(Dl3xBlocked, SingleColumnBlockAndScalars) {
  // N within one column block: every A sliver at the start of packed A.
  // beta 2 scales C once first, then the first depth block adds.
  const std::vector<std::string> want = {
      "scale 3x2 f=2 c=C+0",
      "alloc",
      "pack_b n k=1 n=2 src=B+0 dst=PB+0",
      "pack_b n k=1 n=2 src=A+0 dst=PA+0", "kernel 2x2 k=1 a=PA+0 b=PB+0 c=C+0",
      "pack_b n k=1 n=1 src=A+2 dst=PA+0", "kernel 1x2 k=1 a=PA+0 b=PB+0 c=C+2",
      "release",
  };
  EXPECT_EQ(run_blocked("T", 3, 2, 1, 2.0, 4, 4, 4), want);
  // K = 0: only beta.
  EXPECT_EQ(run_blocked("N", 3, 2, 0, 2.0, 4, 4, 4),
            std::vector<std::string>{"scale 3x2 f=2 c=C+0"});
  EXPECT_EQ(run_blocked("N", 3, 2, 0, 1.0, 4, 4, 4), std::vector<std::string>{});
  // No buffer: the unpacked slot gets the call with beta already applied.
  EXPECT_EQ(run_blocked("N", 3, 2, 2, 2.0, 4, 4, 4, true),
            (std::vector<std::string>{"scale 3x2 f=2 c=C+0", "alloc fails",
                                      "nopack NN 3x2x2 alpha=2 beta=1 a=A+0 b=B+0 c=C+0"}));
  EXPECT_EQ(run_blocked("N", 3, 2, 2, 0.0, 4, 4, 4, true),
            (std::vector<std::string>{"alloc fails",
                                      "nopack NN 3x2x2 alpha=2 beta=0 a=A+0 b=B+0 c=C+0"}));
}

TEST(Dl3xBlocked, OtherLoopOrders) {
  // The shape of LoopNest. Order 32: the same calls with the depth blocks
  // outermost (a row block's slivers are packed in the first column block
  // of each depth block).
  const std::vector<std::string> order32 = {
      "alloc",
      "pack_b n k=2 n=2 src=B+0 dst=PB+0",
      "pack_b t k=2 n=2 src=A+0 dst=PA+0", "kernel0 2x2 k=2 a=PA+0 b=PB+0 c=C+0",
      "pack_b t k=2 n=2 src=A+2 dst=PA+4", "kernel0 2x2 k=2 a=PA+4 b=PB+0 c=C+2",
      "pack_b n k=2 n=1 src=B+6 dst=PB+0", "kernel0 4x1 k=2 a=PA+0 b=PB+0 c=C+10",
      "pack_b n k=2 n=2 src=B+0 dst=PB+0",
      "pack_b t k=2 n=1 src=A+4 dst=PA+0", "kernel0 1x2 k=2 a=PA+0 b=PB+0 c=C+4",
      "pack_b n k=2 n=1 src=B+6 dst=PB+0", "kernel0 1x1 k=2 a=PA+0 b=PB+0 c=C+14",
      "pack_b n k=1 n=2 src=B+2 dst=PB+0",
      "pack_b t k=1 n=2 src=A+10 dst=PA+0", "kernel 2x2 k=1 a=PA+0 b=PB+0 c=C+0",
      "pack_b t k=1 n=2 src=A+12 dst=PA+2", "kernel 2x2 k=1 a=PA+2 b=PB+0 c=C+2",
      "pack_b n k=1 n=1 src=B+8 dst=PB+0", "kernel 4x1 k=1 a=PA+0 b=PB+0 c=C+10",
      "pack_b n k=1 n=2 src=B+2 dst=PB+0",
      "pack_b t k=1 n=1 src=A+14 dst=PA+0", "kernel 1x2 k=1 a=PA+0 b=PB+0 c=C+4",
      "pack_b n k=1 n=1 src=B+8 dst=PB+0", "kernel 1x1 k=1 a=PA+0 b=PB+0 c=C+14",
      "release",
  };
  EXPECT_EQ(run_blocked("N", 5, 3, 3, 0.0, 4, 2, 2, false, 32), order32);
  // Order 128: depth blocks outermost, each row block packed whole into the
  // start of packed A, then one kernel call per column block.
  const std::vector<std::string> order128 = {
      "alloc",
      "pack_b t k=2 n=4 src=A+0 dst=PA+0",
      "pack_b n k=2 n=2 src=B+0 dst=PB+0", "kernel0 4x2 k=2 a=PA+0 b=PB+0 c=C+0",
      "pack_b n k=2 n=1 src=B+6 dst=PB+0", "kernel0 4x1 k=2 a=PA+0 b=PB+0 c=C+10",
      "pack_b t k=2 n=1 src=A+4 dst=PA+0",
      "pack_b n k=2 n=2 src=B+0 dst=PB+0", "kernel0 1x2 k=2 a=PA+0 b=PB+0 c=C+4",
      "pack_b n k=2 n=1 src=B+6 dst=PB+0", "kernel0 1x1 k=2 a=PA+0 b=PB+0 c=C+14",
      "pack_b t k=1 n=4 src=A+10 dst=PA+0",
      "pack_b n k=1 n=2 src=B+2 dst=PB+0", "kernel 4x2 k=1 a=PA+0 b=PB+0 c=C+0",
      "pack_b n k=1 n=1 src=B+8 dst=PB+0", "kernel 4x1 k=1 a=PA+0 b=PB+0 c=C+10",
      "pack_b t k=1 n=1 src=A+14 dst=PA+0",
      "pack_b n k=1 n=2 src=B+2 dst=PB+0", "kernel 1x2 k=1 a=PA+0 b=PB+0 c=C+4",
      "pack_b n k=1 n=1 src=B+8 dst=PB+0", "kernel 1x1 k=1 a=PA+0 b=PB+0 c=C+14",
      "release",
  };
  EXPECT_EQ(run_blocked("N", 5, 3, 3, 0.0, 4, 2, 2, false, 128), order128);
  // Any other order runs no block loop: C keeps the beta scaling alone.
  EXPECT_EQ(run_blocked("N", 5, 3, 3, 2.0, 4, 2, 2, false, 8),
            (std::vector<std::string>{"scale 5x3 f=2 c=C+0", "alloc", "release"}));
}

// A target with a second kernel set: its own register block and kernels.
struct fx_two : fx_rec {
  struct set1;
};
struct fx_two::set1 : fx_two {
  static constexpr int64_t m_r = 4, n_r = 6;
};

TEST(Dl3xSetup, SecondKernelSet) {
  double a[4], b[4], c[4];
  const double one = 1;
  struct row {
    bool second;     // the record asks for set 1
    int64_t m_r, n_r;
    bool set1_slots;
  };
  for (const row& r : {row{false, 2, 2, false}, row{true, 4, 6, true}}) {
    dl3_problem p;
    qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_gemm, nullptr, nullptr, nullptr, "N", "T",
                                      &one, &one);
    l3_matrix A = qvn::l3_operand(a, 2, 2, 2, 8, "N");
    l3_matrix B = qvn::l3_operand(b, 2, 2, 2, 8, "T");
    l3_matrix C = qvn::l3_operand(c, 2, 2, 2, 8, nullptr);
    dl3_kernel_set s{};
    l3x::params_init<fx_two>(&s.params);
    if (r.second) s.params.set_variant = qvn::l3_set_second;
    l3x::setup<fx_two>(&p, &A, &B, &C, &s.params, &s);
    EXPECT_EQ(s.params.m_r, r.m_r);
    EXPECT_EQ(s.params.n_r, r.n_r);
    const auto d1 = &l3x::gemm_blocked<fx_two::set1>, d0 = &l3x::gemm_blocked<fx_two>;
    const auto k1 = &l3x::cb_kernel<fx_two::set1>, k0 = &l3x::cb_kernel<fx_two>;
    const auto b1 = &l3x::cb_pack_b<fx_two::set1, qvn::l3_pack_t>;
    const auto b0 = &l3x::cb_pack_b<fx_two, qvn::l3_pack_t>;
    EXPECT_EQ(s.driver, r.set1_slots ? d1 : d0);
    EXPECT_EQ(s.kernel, r.set1_slots ? k1 : k0);
    EXPECT_EQ(s.pack_b, r.set1_slots ? b1 : b0);
  }
  // A target without a second set ignores the request.
  dl3_problem p;
  qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_gemm, nullptr, nullptr, nullptr, "N", "N",
                                    &one, &one);
  l3_matrix A = qvn::l3_operand(a, 2, 2, 2, 8, "N");
  l3_matrix C = qvn::l3_operand(c, 2, 2, 2, 8, nullptr);
  dl3_kernel_set s{};
  l3x::params_init<fx_rec>(&s.params);
  s.params.set_variant = qvn::l3_set_second;
  l3x::setup<fx_rec>(&p, &A, &A, &C, &s.params, &s);
  EXPECT_EQ(s.params.m_r, 2);
  EXPECT_EQ(s.driver, &l3x::gemm_blocked<fx_rec>);
}

// ---- direct driver: the block splits -----------------------------------------------------------------
std::vector<std::string> run_direct(const char* ta, const char* tb, int64_t m, int64_t n,
                                    int64_t k, double alpha, double beta) {
  start_log();
  static char arena[1 << 16];
  region("A", arena, sizeof arena);
  dl3_problem p;
  qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_gemm, nullptr, nullptr, nullptr, ta, tb,
                                    &alpha, &beta);
  // Fake leading dimensions of 0 and 1 keep every block address small.
  l3_matrix A = qvn::l3_operand(arena, m, k, 0, 8, ta);
  l3_matrix B = qvn::l3_operand(arena, k, n, 0, 8, tb);
  l3_matrix C = qvn::l3_operand(arena, m, n, 0, 8, nullptr);
  dl3_kernel_set s{};
  l3x::gemm_direct<fx_rec>(&p, &A, &B, &C, nullptr, &s);
  g_record = false;
  return g_log;
}

TEST(Dl3xDirect, Splits) {
  // avx512 constants, op(A) = N: rows 8064 -> 4032 + 4032, 8063 -> 4032 +
  // 4031, 6048 whole; depth 1000 -> 384, 308, 308; columns 100 -> 50 + 50.
  auto sizes = [](const std::vector<std::string>& log) {
    std::string s;
    for (const std::string& l : log) s += l.substr(7, l.find(' ', 7) - 7) + ";";
    return s;
  };
  EXPECT_EQ(sizes(run_direct("N", "N", 8064, 96, 1, 1, 1)), "4032x96x1;4032x96x1;");
  EXPECT_EQ(sizes(run_direct("N", "N", 8063, 96, 1, 1, 1)), "4032x96x1;4031x96x1;");
  EXPECT_EQ(sizes(run_direct("N", "N", 6048, 96, 1, 1, 1)), "6048x96x1;");
  EXPECT_EQ(sizes(run_direct("N", "N", 8, 100, 1, 1, 1)), "8x50x1;8x50x1;");
  EXPECT_EQ(sizes(run_direct("N", "T", 8, 8, 1000, 1, 1)), "8x8x384;8x8x308;8x8x308;");
  // op(A) transposed: depth 192 blocks, columns up to 768.
  EXPECT_EQ(sizes(run_direct("T", "N", 8, 500, 500, 1, 1)), "8x500x192;8x500x154;8x500x154;");
  EXPECT_EQ(sizes(run_direct("C", "C", 8, 700, 1, 1, 1)), "8x350x1;8x350x1;");
  // K = 0 or alpha 0: no kernel, C only scaled (here with ld 0).
  EXPECT_TRUE(run_direct("N", "N", 8, 8, 0, 1, 1).empty());
  EXPECT_TRUE(run_direct("N", "N", 8, 8, 5, 0, 1).empty());
}

// The kernel of each block: first depth block by beta class, later ones
// from the beta-one table; "C" takes the "T" kernels.
TEST(Dl3xDirect, KernelChoice) {
  // The beta of each entry is covered end to end by the variant tests
  // below (the fallback entries apply their table's beta); the index rule
  // and the table's shape are checked here.
  EXPECT_EQ(l3x::direct_code("N"), 0);
  EXPECT_EQ(l3x::direct_code("t"), 1);
  EXPECT_EQ(l3x::direct_code("c"), 3);
  constexpr auto t = l3x::direct_fallback_tables<qvn::avx2::dgemm_nopack_avx2>();
  for (int i : {2, 6, 8, 9, 10, 11, 14})
    for (int bc = 0; bc < 3; ++bc) EXPECT_EQ(t.k[i][bc][0], nullptr) << i;
  EXPECT_EQ(t.k[3][0][0], t.k[1][0][0]);
  EXPECT_EQ(t.k[15][2][0], t.k[5][2][0]);
  EXPECT_EQ(t.k[12][1][0], t.k[4][1][0]);
  EXPECT_NE(t.k[0][1][0], t.k[0][2][0]);
}

// ---- the variants end to end ----------------------------------------------------------------------------
template <class P>
void run_variant(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, double alpha,
                 double beta, uint32_t seed) {
  const bool ap = ta[0] == 'N' || ta[0] == 'n', bp = tb[0] == 'N' || tb[0] == 'n';
  const int64_t lda = (ap ? m : k) + 1, ldb = (bp ? k : n) + 2, ldc = m + 3;
  std::vector<double> a(static_cast<size_t>(lda * (ap ? k : m) + 1));
  std::vector<double> b(static_cast<size_t>(ldb * (bp ? n : k) + 1));
  std::vector<double> c(static_cast<size_t>(ldc * n));
  qvn_test::fill_wide(a.data(), a.size(), seed, -2, 2);
  qvn_test::fill_wide(b.data(), b.size(), seed + 1, -2, 2);
  qvn_test::fill_wide(c.data(), c.size(), seed + 2, -2, 2);
  std::vector<long double> want(c.begin(), c.end());
  dl3x_ref::gemm_long(ta, tb, m, n, k, alpha, a.data(), lda, b.data(), ldb, beta, want.data(),
                      ldc);
  l3x::dgemm_variant<P>(ta, tb, &m, &n, &k, &alpha, a.data(), &lda, b.data(), &ldb, &beta,
                        c.data(), &ldc);
  // |error| below a few units of K * 2^-53 of the magnitudes (inputs up to 4).
  const double tol = (k + 4) * 16.0 * 16.0 * std::ldexp(1.0, -50) * (std::fabs(alpha) + 1) +
                     std::fabs(beta) * std::ldexp(1.0, -48);
  int bad = 0;
  for (int64_t j = 0; j < n && bad < 3; ++j)
    for (int64_t i = 0; i < m && bad < 3; ++i) {
      const long double d = c[i + j * ldc] - want[i + j * ldc];
      if (!(std::fabs(static_cast<double>(d)) <= tol)) {
        ++bad;
        ADD_FAILURE() << P::name << " " << ta << tb << " m=" << m << " n=" << n << " k=" << k
                      << " alpha=" << alpha << " beta=" << beta << " at (" << i << "," << j
                      << "): " << c[i + j * ldc] << " vs " << static_cast<double>(want[i + j * ldc]);
      }
    }
}

template <class P>
void sweep(const std::vector<int64_t>& ms, const std::vector<int64_t>& ns,
           const std::vector<int64_t>& ks) {
  if (!qvn_test::can_run_case(P::tgt, "variant", P::name)) return;
  const char* pairs[][2] = {{"N", "N"}, {"N", "T"}, {"T", "N"}, {"T", "T"}, {"c", "N"}, {"n", "C"}};
  uint32_t seed = 7;
  for (auto& pr : pairs)
    for (int64_t m : ms)
      for (int64_t n : ns)
        for (int64_t k : ks) {
          run_variant<P>(pr[0], pr[1], m, n, k, 1.5, m % 3 == 0 ? 0.0 : -0.5, seed++);
        }
}

// Sizes on both sides of each target's thresholds: skinny shapes, direct,
// unpacked (below the set's minimums) and blocked (several depth blocks).
TEST(Dl3xVariant, Avx512AllRoads) {
  sweep<fx_avx512>({1, 7, 33, 191, 200}, {2, 3, 5, 9, 200}, {1, 5, 385});
}
TEST(Dl3xVariant, Avx512TkrAllRoads) {
  sweep<fx_avx512_tkr>({1, 47, 95, 120, 501}, {2, 7, 8, 27, 100}, {1, 40, 99, 337});
}
TEST(Dl3xVariant, Avx2AllRoads) {
  sweep<fx_avx2>({1, 6, 12, 55, 71, 101}, {1, 3, 4, 57, 80}, {2, 6, 12, 129, 257});
}

TEST(Dl3xVariant, ScalarsAndEmpty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double alpha : {0.0, 1.0, -2.0})
    for (double beta : {0.0, 1.0, 3.0}) {
      if (qvn_test::can_run(target::avx512)) {
        run_variant<fx_avx512>("N", "N", 300, 250, 20, alpha, beta, 3);
        run_variant<fx_avx512>("T", "T", 40, 40, 20, alpha, beta, 4);
      }
      if (qvn_test::can_run(target::avx2)) run_variant<fx_avx2>("N", "N", 12, 30, 12, alpha, beta, 5);
    }
  if (!qvn_test::can_run_case(target::avx512, "variant", "avx512")) return;
  // alpha 0, beta 0: NaNs in C vanish (packed road scales to zero).
  const int64_t m = 300, n = 250, k = 4, ld = 300;
  std::vector<double> a(ld * ld, 1.0), b(ld * ld, 1.0), c(ld * n, nan);
  const double zero = 0;
  l3x::dgemm_variant<fx_avx512>("N", "N", &m, &n, &k, &zero, a.data(), &ld, b.data(), &ld, &zero,
                                c.data(), &ld);
  for (double v : c) ASSERT_EQ(v, 0.0);
  // M = 0: nothing touched.
  const int64_t none = 0;
  l3x::dgemm_variant<fx_avx512>("N", "N", &none, &n, &k, &zero, nullptr, &ld, nullptr, &ld, &zero,
                                nullptr, &ld);
}

// No work buffer: the blocked road computes through the unpacked slot, with
// C scaled by beta exactly once.
TEST(Dl3xVariant, NoBufferFallsBackToUnpacked) {
  if (!qvn_test::can_run_case(target::avx512, "variant", "avx512")) return;
  for (double beta : {0.0, 2.0}) {
    qvn::mem_test_fail_after(0);
    run_variant<fx_avx512>("T", "N", 250, 220, 300, 1.25, beta, 9);
    qvn::mem_test_fail_after(-1);
  }
  // And the same product with memory: identical tolerance, different road.
  run_variant<fx_avx512>("T", "N", 250, 220, 300, 1.25, 2.0, 9);
}

}  // namespace

// ---- the DTRSM and DTRMM variants --------------------------------------------------------------------
namespace tri {

void rec_trxm(const char* what, const char* side, const char* uplo, const char* transa,
              const char* diag, const int64_t* m, const int64_t* n, const double* alpha) {
  logf("%s %s%s%s%s %lldx%lld alpha=%g", what, side, uplo, transa, diag, (long long)*m,
       (long long)*n, *alpha);
}
void trsm_nopack(const char* s, const char* u, const char* t, const char* d, const int64_t* m,
                 const int64_t* n, const double* al, const double*, const int64_t*, double*,
                 const int64_t*) {
  rec_trxm("trsm_nopack", s, u, t, d, m, n, al);
}
void trmm_nopack(const char* s, const char* u, const char* t, const char* d, const int64_t* m,
                 const int64_t* n, const double* al, const double*, const int64_t*, double*,
                 const int64_t*) {
  rec_trxm("trmm_nopack", s, u, t, d, m, n, al);
}
void shortcut(const char* s, const char* u, const char* t, const char* d, const int64_t* m,
              const int64_t* n, const double* al, const double*, const int64_t*, double*,
              const int64_t*) {
  rec_trxm("recursive", s, u, t, d, m, n, al);
}
void small(const char* s, const char* u, const char* t, const char* d, const int64_t* m,
           const int64_t* n, const double* al, int64_t, const double*, int64_t, double*) {
  rec_trxm("small", s, u, t, d, m, n, al);
}

struct policy : fx_rec_consts {
  using E = qvn::d_elem;
  static constexpr qvn::l3_target_kernels<qvn::d_elem> kernels = [] {
    qvn::l3_target_kernels<qvn::d_elem> k = fx_rec::kernels;
    k.trsm_nopack = trsm_nopack;
    k.trmm_nopack = trmm_nopack;
    return k;
  }();
  static constexpr qvn::dtrxm11_sig* trsm_shortcut = shortcut;
  static constexpr qvn::dtrmm_small_sig* trmm_small = small;
};

std::vector<std::string> run(bool trsm, const char* side, const char* uplo, const char* transa,
                             const char* diag, int64_t m, int64_t n, double alpha, double* b,
                             const double* a = nullptr) {
  start_log();
  const int64_t ld = m > 0 ? m : 1;
  if (!a) a = static_cast<const double*>(qvn_test::no_access_page());
  if (trsm)
    l3x::trxm_variant<policy, true>(side, uplo, transa, diag, &m, &n, &alpha, a, &ld, b, &ld);
  else
    l3x::trxm_variant<policy, false>(side, uplo, transa, diag, &m, &n, &alpha, a, &ld, b, &ld);
  g_record = false;
  return g_log;
}

}  // namespace tri

TEST(Dl3xTrxmVariant, RoadsAndAlpha) {
  std::vector<double> b(200 * 200, std::numeric_limits<double>::quiet_NaN());
  using V = std::vector<std::string>;
  // Empty: nothing, whatever alpha.
  EXPECT_EQ(tri::run(true, "L", "U", "N", "N", 0, 5, 0.0, b.data()), V{});
  EXPECT_EQ(tri::run(false, "R", "U", "N", "N", 5, 0, 0.0, b.data()), V{});
  // DTRSM: orders up to 12 and multiples of 4 up to 88 take the shortcut.
  for (int64_t order : {1, 12, 16, 20, 88})
    EXPECT_EQ(tri::run(true, "l", "U", "N", "N", order, 3, 2.0, b.data()),
              V{"recursive lUNN " + std::to_string(order) + "x3 alpha=2"});
  // alpha 0 on the blocked road: B cleared, A not read, no solve.
  for (int64_t order : {13, 90, 92})
    EXPECT_EQ(tri::run(true, "R", "L", "T", "U", 3, order, 0.0, b.data()),
              V{"scale 3x" + std::to_string(order) + " f=0 c=?"});
  EXPECT_EQ(tri::run(true, "L", "U", "N", "N", 13, 2, 0.0, b.data()),
            V{"scale 13x2 f=0 c=?"});
  for (int i = 0; i < 26; ++i) EXPECT_EQ(b[i], 0.0);
  // DTRMM: side L with M <= 10, side R with N <= 10 take the small path; a
  // side letter other than L or R never does.
  EXPECT_EQ(tri::run(false, "L", "U", "N", "N", 10, 50, 3.0, b.data()),
            V{"small LUNN 10x50 alpha=3"});
  EXPECT_EQ(tri::run(false, "L", "U", "N", "N", 11, 5, 0.0, b.data()),
            (V{"scale 11x5 f=0 c=?"}));
  EXPECT_EQ(tri::run(false, "r", "U", "N", "N", 50, 10, 1.0, b.data()),
            V{"small rUNN 50x10 alpha=1"});
  EXPECT_EQ(tri::run(false, "X", "U", "N", "N", 5, 5, 0.0, b.data()),
            V{"scale 5x5 f=0 c=?"});
}

// The records the variant builds and the set-up's choices.
TEST(Dl3xTrxmVariant, TriangleRecords) {
  double a[4];
  struct row { const char *uplo, *diag, *trans; uint32_t flags; bool transposed; };
  const row rows[] = {{"U", "N", "N", 0x10 | 0x20 | 0x1, false},
                      {"l", "u", "t", 0x8 | 0x40 | 0x2, true},
                      {"L", "N", "C", 0x8 | 0x20 | 0x4, true},
                      {"U", "U", "x", 0x10 | 0x40, true}};
  for (const row& r : rows) {
    const l3_matrix d = l3x::triangle_operand(a, 7, 9, r.uplo, r.diag, r.trans);
    EXPECT_EQ(d.flags, r.flags) << r.uplo << r.diag << r.trans;
    EXPECT_EQ(d.rows, 7);
    EXPECT_EQ(d.cols, 7);
    EXPECT_EQ(d.elem_addr, r.transposed ? &qvn::l3_elem_addr_t : &qvn::l3_elem_addr_n);
  }
}

// ---- blocked DTRSM over fixture kernels -----------------------------------------------------------------
namespace trsm_fx {

// The TRSM kernel contract in scalar form: solve the block of C against
// the packed triangle (negated off-diagonal entries, reciprocal diagonal),
// reading the solved positions on the far side of s from the packed
// operand of the solution and storing every solved value there too.
template <int MR, int NR, int Shape>
int64_t kernel(const int64_t* m_, const int64_t* n_, const int64_t* k_, const double*, double* a,
               double* b, double* c, int64_t ldc, int64_t s) {
  const int64_t m = *m_, n = *n_, k = *k_;
  auto A = [&](int64_t i, int64_t p) -> double& { return a[panel_index(i, p, k, m, MR)]; };
  auto B = [&](int64_t p, int64_t j) -> double& { return b[panel_index(j, p, k, n, NR)]; };
  if (Shape == qvn::l3_tri_left_lower || Shape == qvn::l3_tri_left_upper) {
    const bool up = Shape == qvn::l3_tri_left_upper;
    const int64_t base = up ? k - s - m : s;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t t = 0; t < m; ++t) {
        const int64_t r = up ? m - 1 - t : t, q = base + r;
        double x = c[r + j * ldc];
        if (up)
          for (int64_t p = q + 1; p < k; ++p) x += A(r, p) * B(p, j);
        else
          for (int64_t p = 0; p < q; ++p) x += A(r, p) * B(p, j);
        x *= A(r, q);
        c[r + j * ldc] = x;
        B(q, j) = x;
      }
  } else {
    const bool up = Shape == qvn::l3_tri_right_upper;
    const int64_t base = up ? s : k - s - n;
    for (int64_t i = 0; i < m; ++i)
      for (int64_t t = 0; t < n; ++t) {
        const int64_t cc = up ? t : n - 1 - t, q = base + cc;
        double x = c[i + cc * ldc];
        if (up)
          for (int64_t p = 0; p < q; ++p) x += A(i, p) * B(p, cc);
        else
          for (int64_t p = q + 1; p < k; ++p) x += A(i, p) * B(p, cc);
        x *= B(q, cc);
        c[i + cc * ldc] = x;
        A(i, q) = x;
      }
  }
  return 0;
}

int g_safe_calls = 0, g_nopack_calls = 0;
void solve(const char* side, const char* uplo, const char* transa, const char* diag,
           const int64_t* m, const int64_t* n, const double* alpha, const double* a,
           const int64_t* lda, double* b, const int64_t* ldb) {
  std::vector<long double> x(static_cast<size_t>(*ldb * *n));
  for (size_t i = 0; i < x.size(); ++i) x[i] = b[i];
  dl3x_ref::trsm_long(*side, *uplo, *transa, *diag, *m, *n, *alpha, a, *lda, x.data(), *ldb);
  for (size_t i = 0; i < x.size(); ++i) b[i] = static_cast<double>(x[i]);
}
void safe(const char* s, const char* u, const char* t, const char* d, const int64_t* m,
          const int64_t* n, const double* al, const double* a, const int64_t* lda, double* b,
          const int64_t* ldb) {
  ++g_safe_calls;
  solve(s, u, t, d, m, n, al, a, lda, b, ldb);
}
void nopack(const char* s, const char* u, const char* t, const char* d, const int64_t* m,
            const int64_t* n, const double* al, const double* a, const int64_t* lda, double* b,
            const int64_t* ldb) {
  ++g_nopack_calls;
  solve(s, u, t, d, m, n, al, a, lda, b, ldb);
}

template <class Base, int MR, int NR>
struct policy : Base {
  static constexpr qvn::l3_target_kernels<qvn::d_elem> kernels = [] {
    qvn::l3_target_kernels<qvn::d_elem> k = Base::kernels;
    k.trsm_kernel[0] = kernel<MR, NR, 0>;
    k.trsm_kernel[1] = kernel<MR, NR, 1>;
    k.trsm_kernel[2] = kernel<MR, NR, 2>;
    k.trsm_kernel[3] = kernel<MR, NR, 3>;
    k.trsm_nopack = nopack;
    k.trsm_safe = safe;
    return k;
  }();
  static constexpr qvn::dtrxm11_sig* trsm_shortcut = nullptr;
  static constexpr qvn::dtrmm_small_sig* trmm_small = nullptr;
};
using p512 = policy<fx_avx512, 24, 8>;
using ptkr = policy<fx_avx512_tkr, 8, 28>;
using p2 = policy<fx_avx2, 12, 4>;

// One solve through the variant (blocks from the set-up), or straight
// through the set's driver with a caller's work record of small blocks.
template <class P>
void run(const char* side, const char* uplo, const char* trans, const char* diag, int64_t m,
         int64_t n, double alpha, int64_t kb_mult, int64_t mb_mult, int64_t nb_mult,
         uint32_t seed, bool subnormal = false) {
  const bool left = (*side & ~0x20) == 'L';
  const int64_t ord = left ? m : n, lda = ord + 1, ldb = m + 2;
  std::vector<double> a(static_cast<size_t>(lda * ord));
  std::vector<double> b(static_cast<size_t>(ldb * n));
  qvn_test::fill_wide(a.data(), a.size(), seed, -3, 0);
  for (int64_t i = 0; i < ord; ++i) {
    for (int64_t j = 0; j < ord; ++j) a[i + j * lda] /= static_cast<double>(ord);
    a[i + i * lda] = (i % 2 ? -1.0 : 1.0) * (1.5 + a[i + i * lda]);
  }
  if (subnormal) a[(ord - 1) * (lda + 1)] = 1e-310;
  qvn_test::fill_wide(b.data(), b.size(), seed + 1, -2, 2);
  std::vector<long double> want(b.begin(), b.end());
  dl3x_ref::trsm_long(*side, *uplo, *trans, *diag, m, n, alpha, a.data(), lda, want.data(), ldb);
  if (kb_mult == 0) {
    l3x::trxm_variant<P, true>(side, uplo, trans, diag, &m, &n, &alpha, a.data(), &lda, b.data(),
                               &ldb);
  } else {
    dl3_problem p;
    qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_trsm, side, uplo, diag, trans, nullptr,
                                      &alpha, nullptr);
    l3_matrix A = l3x::triangle_operand(a.data(), ord, lda, uplo, diag, trans);
    l3_matrix B = qvn::l3_operand(b.data(), m, n, ldb, 8, nullptr);
    dl3_kernel_set s;
    l3x::params_init<P>(&s.params);
    l3x::setup<P>(&p, &A, &B, nullptr, &s.params, &s);
    qvn::l3_work w;
    if (left) l3x::trsm_block_setup<P>(0, &A, &B, &s.params, &w);
    else l3x::trsm_block_setup<P>(1, &B, &A, &s.params, &w);
    const int64_t h = left ? s.params.m_r : s.params.n_r;
    w.kb = kb_mult * h;
    w.mb = mb_mult * s.params.m_r;
    w.nb = nb_mult * s.params.n_r;
    // Areas as large as the whole problem needs.
    w.packed_a.rows = w.kb;
    s.driver(&p, &A, &B, nullptr, &w, &s);
  }
  int bad = 0;
  for (int64_t j = 0; j < n && bad < 3; ++j)
    for (int64_t i = 0; i < m && bad < 3; ++i) {
      const double e = static_cast<double>(want[i + j * ldb]);
      if (b[i + j * ldb] != e && !(std::fabs(b[i + j * ldb] - e) <= 1e-11 * (1 + std::fabs(e)))) {
        ++bad;
        ADD_FAILURE() << P::name << " " << side << uplo << trans << diag << " m=" << m
                      << " n=" << n << " blocks " << kb_mult << "/" << mb_mult << "/" << nb_mult
                      << " at (" << i << "," << j << "): " << b[i + j * ldb] << " vs " << e;
      }
    }
}

template <class P>
void all_cases(int64_t m, int64_t n, int64_t kbm, int64_t mbm, int64_t nbm, double alpha) {
  uint32_t seed = 50;
  for (const char* side : {"L", "R"})
    for (const char* uplo : {"U", "L"})
      for (const char* trans : {"N", "T", "c"})
        for (const char* diag : {"N", "U"})
          run<P>(side, uplo, trans, diag, m, n, alpha, kbm, mbm, nbm, seed++);
}

}  // namespace trsm_fx

TEST(Dl3xTrsm, AllCasesThroughTheVariant) {
  if (qvn_test::can_run_case(target::avx512, "DTRSM", "avx512")) {
    trsm_fx::all_cases<trsm_fx::p512>(150, 40, 0, 0, 0, 1.0);
    trsm_fx::all_cases<trsm_fx::p512>(23, 300, 0, 0, 0, -2.0);
  }
  if (qvn_test::can_run_case(target::avx512_tkr, "DTRSM", "avx512_tkr"))
    trsm_fx::all_cases<trsm_fx::ptkr>(61, 150, 0, 0, 0, 0.5);
  if (qvn_test::can_run_case(target::avx2, "DTRSM", "avx2"))
    trsm_fx::all_cases<trsm_fx::p2>(131, 45, 0, 0, 0, 1.0);
}

// Small blocks from a caller's record: several triangle blocks, row groups
// and column blocks, with remainders at every level.
TEST(Dl3xTrsm, AllCasesSmallBlocks) {
  if (qvn_test::can_run_case(target::avx512, "DTRSM", "avx512")) {
    trsm_fx::all_cases<trsm_fx::p512>(77, 29, 1, 2, 1, 1.0);
    trsm_fx::all_cases<trsm_fx::p512>(50, 50, 2, 1, 2, 3.0);
  }
  if (qvn_test::can_run_case(target::avx512_tkr, "DTRSM", "avx512_tkr"))
    trsm_fx::all_cases<trsm_fx::ptkr>(45, 70, 2, 3, 1, 1.0);
  if (qvn_test::can_run_case(target::avx2, "DTRSM", "avx2"))
    trsm_fx::all_cases<trsm_fx::p2>(41, 19, 2, 1, 3, 1.0);
}

// A subnormal diagonal entry of a non-unit triangle sends the whole call to
// the safe path; a unit triangle ignores its stored diagonal; no buffer
// sends it to the unpacked slot.
TEST(Dl3xTrsm, SafePathAndNoBuffer) {
  if (!qvn_test::can_run_case(target::avx512, "DTRSM", "avx512")) return;
  trsm_fx::g_safe_calls = trsm_fx::g_nopack_calls = 0;
  trsm_fx::run<trsm_fx::p512>("L", "U", "N", "N", 30, 5, 1.0, 0, 0, 0, 1, true);
  EXPECT_EQ(trsm_fx::g_safe_calls, 1);
  trsm_fx::run<trsm_fx::p512>("R", "L", "T", "U", 5, 30, 1.0, 0, 0, 0, 2, true);
  EXPECT_EQ(trsm_fx::g_safe_calls, 1);
  qvn::mem_test_fail_after(0);
  trsm_fx::run<trsm_fx::p512>("L", "L", "N", "N", 30, 5, 2.0, 0, 0, 0, 3);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(trsm_fx::g_nopack_calls, 1);
  EXPECT_EQ(trsm_fx::g_safe_calls, 1);
}

// ---- blocked DTRMM over fixture kernels -------------------------------------------------------------------
namespace trmm_fx {

// The TRMM kernel contract in scalar form: store the triangular product,
// reading only the packed positions on op(A)'s side of the diagonal.
template <int MR, int NR, int Shape>
void kernel(const int64_t* m_, const int64_t* n_, const int64_t* k_, const double*,
            const double* a, const double* b, double* c, int64_t ldc, int64_t d) {
  const int64_t m = *m_, n = *n_, k = *k_;
  auto A = [&](int64_t i, int64_t p) { return a[panel_index(i, p, k, m, MR)]; };
  auto B = [&](int64_t p, int64_t j) { return b[panel_index(j, p, k, n, NR)]; };
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double sum = 0;
      for (int64_t p = 0; p < k; ++p) {
        bool use;
        if (Shape == qvn::l3_tri_left_upper) use = p >= d + i;
        else if (Shape == qvn::l3_tri_left_lower) use = p <= d + i;
        else if (Shape == qvn::l3_tri_right_upper) use = p <= d + j;
        else use = p >= d + j;
        if (use) sum += static_cast<long double>(A(i, p)) * B(p, j);
      }
      c[i + j * ldc] = static_cast<double>(sum);
    }
}

int g_nopack_calls = 0;
void nopack(const char* side, const char* uplo, const char* transa, const char* diag,
            const int64_t* m, const int64_t* n, const double* alpha, const double* a,
            const int64_t* lda, double* b, const int64_t* ldb);

template <class Base, int MR, int NR>
struct policy : Base {
  static constexpr qvn::l3_target_kernels<qvn::d_elem> kernels = [] {
    qvn::l3_target_kernels<qvn::d_elem> k = Base::kernels;
    for (int s = 0; s < 4; ++s) k.trmm_kernel[s] = nullptr;
    k.trmm_kernel[0] = kernel<MR, NR, 0>;
    k.trmm_kernel[1] = kernel<MR, NR, 1>;
    k.trmm_kernel[2] = kernel<MR, NR, 2>;
    k.trmm_kernel[3] = kernel<MR, NR, 3>;
    k.trmm_nopack = nopack;
    return k;
  }();
  static constexpr qvn::dtrxm11_sig* trsm_shortcut = nullptr;
  static constexpr qvn::dtrmm_small_sig* trmm_small = nullptr;
};
using p512 = policy<fx_avx512, 24, 8>;
using ptkr = policy<fx_avx512_tkr, 8, 28>;
using p2 = policy<fx_avx2, 12, 4>;

// Long-double reference: B := alpha*op(A)*B or alpha*B*op(A).
void ref(char side, char uplo, char trans, char diag, int64_t m, int64_t n, double alpha,
         const double* a, int64_t lda, const double* b, int64_t ldb, std::vector<long double>& out) {
  const bool left = (side & ~0x20) == 'L', upper = (uplo & ~0x20) == 'U';
  const bool tr = (trans & ~0x20) != 'N', unit = (diag & ~0x20) == 'U';
  auto op = [&](int64_t i, int64_t j) -> long double {
    const int64_t r = tr ? j : i, c = tr ? i : j;
    if (upper ? r > c : r < c) return 0;
    if (r == c && unit) return 1;
    return a[r + c * lda];
  };
  out.assign(static_cast<size_t>(ldb * n), 0);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0;
      if (left)
        for (int64_t p = 0; p < m; ++p) s += op(i, p) * b[p + j * ldb];
      else
        for (int64_t p = 0; p < n; ++p) s += b[i + p * ldb] * op(p, j);
      out[i + j * ldb] = alpha * s;
    }
}
void nopack(const char* side, const char* uplo, const char* transa, const char* diag,
            const int64_t* m, const int64_t* n, const double* alpha, const double* a,
            const int64_t* lda, double* b, const int64_t* ldb) {
  ++g_nopack_calls;
  std::vector<long double> out;
  ref(*side, *uplo, *transa, *diag, *m, *n, *alpha, a, *lda, b, *ldb, out);
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) b[i + j * *ldb] = static_cast<double>(out[i + j * *ldb]);
}

template <class P>
void run(const char* side, const char* uplo, const char* trans, const char* diag, int64_t m,
         int64_t n, double alpha, int64_t kb_mult, int64_t mb_mult, int64_t nb_mult,
         uint32_t seed) {
  const bool left = (*side & ~0x20) == 'L';
  const int64_t ord = left ? m : n, lda = ord + 1, ldb = m + 2;
  std::vector<double> a(static_cast<size_t>(lda * ord));
  std::vector<double> b(static_cast<size_t>(ldb * n));
  qvn_test::fill_wide(a.data(), a.size(), seed, -2, 1);
  qvn_test::fill_wide(b.data(), b.size(), seed + 1, -2, 2);
  // A unit triangle's stored diagonal is never used.
  if ((*diag & ~0x20) == 'U')
    for (int64_t i = 0; i < ord; ++i) a[i * (lda + 1)] = std::numeric_limits<double>::quiet_NaN();
  std::vector<long double> want;
  ref(*side, *uplo, *trans, *diag, m, n, alpha, a.data(), lda, b.data(), ldb, want);
  if (kb_mult == 0) {
    l3x::trxm_variant<P, false>(side, uplo, trans, diag, &m, &n, &alpha, a.data(), &lda,
                                b.data(), &ldb);
  } else {
    dl3_problem p;
    qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_trmm, side, uplo, diag, trans, nullptr,
                                      &alpha, nullptr);
    l3_matrix A = l3x::triangle_operand(a.data(), ord, lda, uplo, diag, trans);
    l3_matrix B = qvn::l3_operand(b.data(), m, n, ldb, 8, nullptr);
    dl3_kernel_set s;
    l3x::params_init<P>(&s.params);
    l3x::setup<P>(&p, &A, &B, nullptr, &s.params, &s);
    qvn::l3_work w;
    if (left) l3x::block_setup<P>(&A, &B, &s.params, &w);
    else l3x::block_setup<P>(&B, &A, &s.params, &w);
    w.kb = kb_mult * (left ? s.params.m_r : s.params.n_r);
    w.mb = mb_mult * s.params.m_r;
    w.nb = nb_mult * s.params.n_r;
    s.driver(&p, &A, &B, nullptr, &w, &s);
  }
  int bad = 0;
  for (int64_t j = 0; j < n && bad < 3; ++j)
    for (int64_t i = 0; i < m && bad < 3; ++i) {
      const double e = static_cast<double>(want[i + j * ldb]);
      if (!(std::fabs(b[i + j * ldb] - e) <= 1e-12 * (ord + 1) * (1 + std::fabs(e)))) {
        ++bad;
        ADD_FAILURE() << P::name << " " << side << uplo << trans << diag << " m=" << m
                      << " n=" << n << " blocks " << kb_mult << "/" << mb_mult << "/" << nb_mult
                      << " at (" << i << "," << j << "): " << b[i + j * ldb] << " vs " << e;
      }
    }
}

template <class P>
void all_cases(int64_t m, int64_t n, int64_t kbm, int64_t mbm, int64_t nbm, double alpha) {
  uint32_t seed = 80;
  for (const char* side : {"L", "R"})
    for (const char* uplo : {"U", "L"})
      for (const char* trans : {"N", "T", "c"})
        for (const char* diag : {"N", "U"})
          run<P>(side, uplo, trans, diag, m, n, alpha, kbm, mbm, nbm, seed++);
}

}  // namespace trmm_fx

TEST(Dl3xTrmm, AllCasesThroughTheVariant) {
  if (qvn_test::can_run_case(target::avx512, "DTRMM", "avx512")) {
    trmm_fx::all_cases<trmm_fx::p512>(150, 40, 0, 0, 0, 1.0);
    trmm_fx::all_cases<trmm_fx::p512>(23, 300, 0, 0, 0, -2.0);
  }
  if (qvn_test::can_run_case(target::avx512_tkr, "DTRMM", "avx512_tkr"))
    trmm_fx::all_cases<trmm_fx::ptkr>(61, 150, 0, 0, 0, 0.5);
  if (qvn_test::can_run_case(target::avx2, "DTRMM", "avx2"))
    trmm_fx::all_cases<trmm_fx::p2>(131, 45, 0, 0, 0, 1.0);
}

TEST(Dl3xTrmm, AllCasesSmallBlocks) {
  if (qvn_test::can_run_case(target::avx512, "DTRMM", "avx512")) {
    trmm_fx::all_cases<trmm_fx::p512>(77, 29, 1, 2, 1, 1.0);
    trmm_fx::all_cases<trmm_fx::p512>(50, 50, 2, 1, 2, 3.0);
  }
  if (qvn_test::can_run_case(target::avx512_tkr, "DTRMM", "avx512_tkr"))
    trmm_fx::all_cases<trmm_fx::ptkr>(45, 70, 2, 3, 1, 1.0);
  if (qvn_test::can_run_case(target::avx2, "DTRMM", "avx2"))
    trmm_fx::all_cases<trmm_fx::p2>(41, 19, 2, 1, 3, 1.0);
}

TEST(Dl3xTrmm, NoBuffer) {
  if (!qvn_test::can_run_case(target::avx512, "DTRMM", "avx512")) return;
  trmm_fx::g_nopack_calls = 0;
  qvn::mem_test_fail_after(0);
  trmm_fx::run<trmm_fx::p512>("R", "U", "T", "N", 30, 40, 2.0, 0, 0, 0, 3);
  qvn::mem_test_fail_after(-1);
  EXPECT_EQ(trmm_fx::g_nopack_calls, 1);
}

// ---- triangle packs and diagonal fixes, element by element ----------------------------------------------
namespace tri_pack {
using P = fx_avx512;  // h = 24 for side L (the target's A packers), 8 for side R
constexpr double kUntouched = -777.0;
}  // namespace tri_pack

TEST(Dl3xTrsmSlots, DiagFix) {
  if (!qvn_test::can_run_case(target::avx512, "TRSM slots", "avx512")) return;
  // 23 lines (slivers 16, 4, 2, 1), K = 20, d = 0: lines 0..19 get their
  // diagonal; line 16 starts the second sliver, its diagonal at 16*K + 4*16.
  std::vector<double> pk(23 * 20, 2.0);
  l3_matrix d{};
  d.base = pk.data();
  d.rows = 20;
  d.cols = 23;
  int64_t off = 0;
  l3x::trsm_diag_fix<tri_pack::P, true, false>(&d, &off);
  EXPECT_EQ(pk[16 * 20 + 4 * 16], -0.5);
  EXPECT_EQ(pk[0], -0.5);
  EXPECT_EQ(pk[15 * 16 + 15], -0.5);
  int fixed = 0;
  for (double v : pk) fixed += v == -0.5;
  EXPECT_EQ(fixed, 20);
  // d <= -c or d >= K: nothing.
  std::vector<double> keep = pk;
  off = -23;
  l3x::trsm_diag_fix<tri_pack::P, true, true>(&d, &off);
  off = 20;
  l3x::trsm_diag_fix<tri_pack::P, true, true>(&d, &off);
  EXPECT_EQ(pk, keep);
  // 48 lines with d = -24: the first sliver skipped, line 24 + j of the
  // second gets its diagonal at position j.
  std::vector<double> p2(48 * 30, 0.0);
  d.base = p2.data();
  d.rows = 30;
  d.cols = 48;
  off = -24;
  l3x::trsm_diag_fix<tri_pack::P, true, true>(&d, &off);
  for (int64_t j = 0; j < 24; ++j) EXPECT_EQ(p2[24 * 30 + j * 24 + j], 1.0) << j;
  int ones = 0;
  for (double v : p2) ones += v == 1.0;
  EXPECT_EQ(ones, 24);
}

TEST(Dl3xTrsmSlots, TrianglePacks) {
  if (!qvn_test::can_run_case(target::avx512, "TRSM slots", "avx512")) return;
  const int64_t k = 24, lines = 72, ld = 100;
  std::vector<double> src(static_cast<size_t>(ld * ld));
  qvn_test::fill_wide(src.data(), src.size(), 91);
  const double f = -1.0;
  // Upper-left form, d = -24, 72 lines of A stored N over K = 48: lines
  // 0..23 in full, each later sliver from its first diagonal position on
  // (lines 48..71 from position 24).
  {
    const int64_t kk = 48;
    l3_matrix s = qvn::l3_operand(src.data(), lines, kk, ld, 8, "N");
    std::vector<double> out(static_cast<size_t>(lines * kk), tri_pack::kUntouched);
    l3_matrix d{};
    d.base = out.data();
    int64_t off = -24;
    l3x::trsm_pack_from_diag<tri_pack::P, true>(&s, &d, &f, &off);
    EXPECT_EQ(d.rows, kk);
    EXPECT_EQ(d.cols, lines);
    for (int64_t i = 0; i < lines; ++i)
      for (int64_t p = 0; p < kk; ++p) {
        const double v = out[panel_index(i, p, kk, lines, 24)];
        const bool written = i < 48 || p >= 24;
        if (written) EXPECT_EQ(v, -src[i + p * ld]) << i << "," << p;
        else EXPECT_EQ(v, tri_pack::kUntouched) << i << "," << p;
      }
  }
  // Lower-left form, d = 0, K = 24, 48 lines stored T: lines 24..47 lie
  // after the block (in full), lines 0..23 packed up to their diagonal.
  {
    l3_matrix s = qvn::l3_operand(src.data(), 48, k, ld, 8, "T");
    std::vector<double> out(static_cast<size_t>(48 * k), tri_pack::kUntouched);
    l3_matrix d{};
    d.base = out.data();
    int64_t off = 0;
    l3x::trsm_pack_to_diag<tri_pack::P, true>(&s, &d, &f, &off);
    for (int64_t i = 0; i < 48; ++i)
      for (int64_t p = 0; p < k; ++p) {
        const double v = out[panel_index(i, p, k, 48, 24)];
        const bool written = i >= 24 || p <= 23;
        if (written) EXPECT_EQ(v, -src[p + i * ld]) << i << "," << p;
        else EXPECT_EQ(v, tri_pack::kUntouched) << i << "," << p;
      }
  }
  // A block whose order is no multiple of the sliver: the last sliver stops
  // at the block's end (nothing written past K positions of the panel).
  {
    const int64_t kk = 10, nl = 12;
    l3_matrix s = qvn::l3_operand(src.data(), nl, kk, ld, 8, "N");
    std::vector<double> out(static_cast<size_t>(nl * kk + 8), tri_pack::kUntouched);
    l3_matrix d{};
    d.base = out.data();
    int64_t off = 0;
    l3x::trsm_pack_to_diag<tri_pack::P, true>(&s, &d, &f, &off);
    for (size_t i = nl * kk; i < out.size(); ++i) EXPECT_EQ(out[i], tri_pack::kUntouched) << i;
  }
}

// ---- the recursive DTRSM front of the avx2 target ---------------------------------------------------------
#include "blas3/framework/l3x_trsm_recursive.h"

namespace rec_fx {
std::vector<std::string> g;
void scale(const int64_t* m, const int64_t* n, const double* f, double*, const int64_t*) {
  g.push_back("scale " + std::to_string(*m) + "x" + std::to_string(*n) + " f=" + std::to_string(*f));
}
void diag_solve(QVN_DTRXM11_ARGS) {
  (void)side, (void)uplo, (void)transa, (void)diag, (void)a, (void)lda, (void)b, (void)ldb;
  g.push_back("diag_solve " + std::to_string(*m) + "x" + std::to_string(*n) +
              " alpha=" + std::to_string(*alpha));
}
void solver(const char* which, const char* up, const char* isn, const char* ist, const int64_t* m,
            const int64_t* n, const double* alpha, int64_t start, const int64_t* count,
            qvn::dtrsm_rec_level* lv) {
  char buf[256];
  const auto tri = reinterpret_cast<uintptr_t>(lv[0].tri_area);
  const auto pan = reinterpret_cast<uintptr_t>(lv[0].panel_area);
  std::snprintf(buf, sizeof buf,
                "%s flags=%d%d%d %lldx%lld alpha=%g start=%lld count=%lld "
                "L0=%lld/%lld/%lld L1=%lld/%lld/%lld same=%d tri%%2M=%llu panel%%4K=%llu",
                which, *up, *isn, *ist, (long long)*m, (long long)*n, *alpha, (long long)start,
                (long long)*count, (long long)lv[0].m_block, (long long)lv[0].n_block,
                (long long)lv[0].transposed, (long long)lv[1].m_block, (long long)lv[1].n_block,
                (long long)lv[1].transposed,
                lv[0].tri_area == lv[1].tri_area && lv[0].panel_area == lv[1].panel_area,
                (unsigned long long)(tri % (2u << 20)), (unsigned long long)(pan % 4096));
  g.push_back(buf);
}
void left(const char* up, const char* isn, const char* ist, const char*, const int64_t* m,
          const int64_t* n, const double* alpha, const double*, const int64_t*, double*,
          const int64_t*, int64_t start, const int64_t* count, qvn::dtrsm_rec_level* lv, void*) {
  solver("left", up, isn, ist, m, n, alpha, start, count, lv);
}
void right(const char* up, const char* isn, const char* ist, const char*, const int64_t* m,
           const int64_t* n, const double* alpha, const double*, const int64_t*, double*,
           const int64_t*, int64_t start, const int64_t* count, qvn::dtrsm_rec_level* lv, void*) {
  solver("right", up, isn, ist, m, n, alpha, start, count, lv);
}
struct callees {
  static constexpr qvn::l3_kernel_sigs<double>::scale* scale = rec_fx::scale;
  static constexpr qvn::dtrxm11_sig* diag_solve = rec_fx::diag_solve;
  static constexpr qvn::dtrsm_rec_solver_sig* left = rec_fx::left;
  static constexpr qvn::dtrsm_rec_solver_sig* right = rec_fx::right;
};
std::vector<std::string> run(const char* side, const char* uplo, const char* trans, int64_t m,
                             int64_t n, double alpha) {
  g.clear();
  const int64_t ld = 1;
  double b = 0;
  l3x::dtrsm_recursive_front<callees>(side, uplo, trans, "N", &m, &n, &alpha, nullptr, &ld, &b,
                                      &ld);
  return g;
}
}  // namespace rec_fx

TEST(Dl3xTrsmRecursive, LevelsBufferAndAlpha) {
  using V = std::vector<std::string>;
  EXPECT_EQ(rec_fx::run("L", "U", "N", 0, 5, 0.0), V{});
  EXPECT_EQ(rec_fx::run("L", "U", "N", 5, 5, 0.0), V{"scale 5x5 f=0.000000"});
  const std::string placed = " same=1 tri%2M=1664 panel%4K=768";
  struct row { const char *side, *uplo, *trans; int64_t m, n; const char* want; };
  const row rows[] = {
      {"L", "U", "N", 255, 3, "left flags=110 255x3 alpha=1 start=0 count=1 L0=256/512/0 L1=256/512/0"},
      {"l", "l", "t", 256, 3, "left flags=001 256x3 alpha=1 start=0 count=1 L0=128/512/1 L1=128/512/1"},
      {"L", "U", "C", 4095, 3, "left flags=100 4095x3 alpha=1 start=0 count=1 L0=128/512/1 L1=128/512/1"},
      {"L", "U", "N", 4096, 3, "left flags=110 4096x3 alpha=1 start=0 count=1 L0=512/512/0 L1=128/512/0"},
      {"R", "U", "N", 3, 255, "right flags=110 3x255 alpha=1 start=0 count=1 L0=512/256/1 L1=512/256/1"},
      {"R", "U", "T", 3, 600, "right flags=101 3x600 alpha=1 start=0 count=1 L0=512/128/0 L1=512/32/0"},
      {"R", "U", "N", 199, 2048, "right flags=110 199x2048 alpha=1 start=0 count=1 L0=512/128/1 L1=512/32/1"},
      {"R", "U", "N", 200, 2048, "right flags=110 200x2048 alpha=1 start=0 count=1 L0=512/512/1 L1=512/128/1"},
  };
  for (const row& r : rows)
    EXPECT_EQ(rec_fx::run(r.side, r.uplo, r.trans, r.m, r.n, 1.0), V{r.want + placed}) << r.want;
  // alpha applied once before the recursion; the solver gets 1.
  EXPECT_EQ(rec_fx::run("L", "U", "N", 7, 3, 2.5),
            (V{"scale 7x3 f=2.500000",
               "left flags=110 7x3 alpha=1 start=0 count=1 L0=256/512/0 L1=256/512/0" + placed}));
  // No buffer: the unblocked solver with the caller's alpha, B not scaled.
  qvn::mem_test_fail_after(0);
  EXPECT_EQ(rec_fx::run("R", "L", "N", 7, 3, 2.5), V{"diag_solve 7x3 alpha=2.500000"});
  qvn::mem_test_fail_after(-1);
  // Buffer sizes: u = 32 gives h = 24; 128 gives 72; 256 gives 132.
  EXPECT_EQ(l3x::rec_tri_depth(32), 24);
  EXPECT_EQ(l3x::rec_tri_depth(128), 72);
  EXPECT_EQ(l3x::rec_tri_depth(256), 132);
  EXPECT_EQ(l3x::rec_buffer_bytes(32), 8u * 32 * 24 + 1024u * 32 + (4u << 20) + 10624);
}

// The header-writing allocation: the areas past the header at the next
// 2 MiB boundary beyond 8 KiB plus the target's offset, and the header words.
TEST(Dl3xWork, HeaderWritingAllocation) {
  l3_params p;
  l3x::params_init<fx_avx512>(&p);
  p.work_kind = qvn::l3_work_header;
  p.mode = qvn::l3_mode_packed_a;  // kind 2: the B panel only
  l3_matrix x{}, y{};
  x.rows = 100, x.cols = 50, y.rows = 50, y.cols = 70, x.elem_size = y.elem_size = 8;
  qvn::l3_work w;
  l3x::block_setup<fx_avx512>(&x, &y, &p, &w);
  EXPECT_EQ(w.kind, qvn::l3_work_b);
  EXPECT_EQ(w.alloc, &l3x::work_size<fx_avx512>);
  EXPECT_EQ(w.attach, &l3x::work_attach<fx_avx512>);
  ASSERT_EQ(w.alloc(&w), 0);
  ASSERT_NE(w.buffer, nullptr);
  EXPECT_EQ(w.header, w.buffer);
  EXPECT_EQ(w.packed_a.base, nullptr);
  const auto* h = static_cast<const int64_t*>(w.buffer);
  const auto* b = static_cast<const char*>(w.packed_b.base);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % (2u << 20), 768u);
  EXPECT_GE(b, static_cast<const char*>(w.buffer) + 8192);
  EXPECT_EQ(h[0], (b - static_cast<const char*>(w.buffer)) / 8);
  EXPECT_EQ(h[1], w.mb);
  EXPECT_EQ(h[2], w.nb);
  EXPECT_EQ(h[3], w.kb);
  EXPECT_EQ(h[10], 1);
  EXPECT_EQ(h[11], -1);
  EXPECT_EQ(h[20], 2);
  w.release(&w);
  // Kind 3 has no header form: no buffer, so a driver takes its unpacked path.
  p.mode = 0;
  l3x::block_setup<fx_avx512>(&x, &y, &p, &w);
  EXPECT_EQ(w.alloc(&w), 0);
  EXPECT_EQ(w.buffer, nullptr);
  // Kinds it does not know: 1, buffer untouched.
  w.kind = 9;
  EXPECT_EQ(w.alloc(&w), 1);
  EXPECT_EQ(w.buffer, nullptr);
}


// ---- DSYMM through the blocked GEMM driver -------------------------------------------------------------
template <class P>
void run_symm(const char* side, const char* uplo, int64_t m, int64_t n, double alpha,
              double beta, uint32_t seed) {
  const bool left = (*side & ~0x20) == 'L', upper = (*uplo & ~0x20) == 'U';
  const int64_t ord = left ? m : n, lda = ord + 2, ldb = m + 1, ldc = m + 3;
  std::vector<double> a(static_cast<size_t>(lda * ord)), b(static_cast<size_t>(ldb * n)),
      c(static_cast<size_t>(ldc * n));
  qvn_test::fill_wide(a.data(), a.size(), seed, -2, 1);
  qvn_test::fill_wide(b.data(), b.size(), seed + 1, -2, 1);
  qvn_test::fill_wide(c.data(), c.size(), seed + 2, -2, 1);
  auto sym = [&](int64_t i, int64_t j) -> long double {
    const bool stored = upper ? i <= j : i >= j;
    return stored ? a[i + j * lda] : a[j + i * lda];
  };
  std::vector<long double> want(c.begin(), c.end());
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      long double s = 0;
      if (left) for (int64_t p = 0; p < m; ++p) s += sym(i, p) * b[p + j * ldb];
      else for (int64_t p = 0; p < n; ++p) s += b[i + p * ldb] * sym(p, j);
      want[i + j * ldc] = alpha * s + (beta == 0 ? 0 : beta * want[i + j * ldc]);
    }
  // The other triangle is never read.
  for (int64_t j = 0; j < ord; ++j)
    for (int64_t i = 0; i < ord; ++i)
      if (upper ? i > j : i < j) a[i + j * lda] = std::numeric_limits<double>::quiet_NaN();
  dl3_problem p;
  qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_symm, side, uplo, nullptr, nullptr, nullptr,
                                    &alpha, &beta);
  l3_matrix A = l3x::triangle_operand(a.data(), ord, lda, uplo, nullptr, nullptr);
  l3_matrix B = qvn::l3_operand(b.data(), m, n, ldb, 8, nullptr);
  l3_matrix C = qvn::l3_operand(c.data(), m, n, ldc, 8, nullptr);
  dl3_kernel_set s;
  l3x::params_init<P>(&s.params);
  l3x::setup<P>(&p, &A, &B, &C, &s.params, &s);
  EXPECT_STREQ(s.name, "DSYMM");
  EXPECT_EQ(s.driver, &l3x::gemm_blocked<P>);
  const auto sa_u = &l3x::symm_pack_a<P, true>, sa_l = &l3x::symm_pack_a<P, false>;
  const auto sb_u = &l3x::symm_pack_b<P, true>, sb_l = &l3x::symm_pack_b<P, false>;
  if (left) EXPECT_EQ(s.pack_a, upper ? sa_u : sa_l);
  else EXPECT_EQ(s.pack_b, upper ? sb_u : sb_l);
  s.driver(&p, &A, &B, &C, nullptr, &s);
  int bad = 0;
  for (int64_t j = 0; j < n && bad < 3; ++j)
    for (int64_t i = 0; i < m && bad < 3; ++i) {
      const double e = static_cast<double>(want[i + j * ldc]);
      if (!(std::fabs(c[i + j * ldc] - e) <= 1e-12 * (ord + 1) * (1 + std::fabs(e)))) {
        ++bad;
        ADD_FAILURE() << P::name << " " << side << uplo << " m=" << m << " n=" << n << " at ("
                      << i << "," << j << "): " << c[i + j * ldc] << " vs " << e;
      }
    }
}

TEST(Dl3xSymm, BothSidesAndTriangles) {
  for (const char* side : {"L", "R"})
    for (const char* uplo : {"U", "l"}) {
      if (qvn_test::can_run_case(target::avx512, "DSYMM", "avx512")) {
        run_symm<fx_avx512>(side, uplo, 71, 45, 1.5, 0.5, 3);
        run_symm<fx_avx512>(side, uplo, 400, 23, -1.0, 0.0, 4);  // several depth blocks
        run_symm<fx_avx512>(side, uplo, 23, 400, 2.0, 1.0, 5);
      }
      if (qvn_test::can_run_case(target::avx512_tkr, "DSYMM", "avx512_tkr"))
        run_symm<fx_avx512_tkr>(side, uplo, 61, 90, 1.0, 2.0, 6);
      if (qvn_test::can_run_case(target::avx2, "DSYMM", "avx2"))
        run_symm<fx_avx2>(side, uplo, 300, 37, 1.0, 0.0, 7);
    }
}


// ---- SYRK-type driver over fixture diagonal kernels ------------------------------------------------------
namespace syrk_fx {
template <int MR, int NR, bool Upper, bool Store>
void diag(const int64_t* m_, const int64_t* n_, const int64_t* k_, const double* a, const double* b,
          double* c, const int64_t* ldc, const int64_t* o) {
  const int64_t m = *m_, n = *n_, k = *k_;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const int64_t t = i - j + *o;
      if (Upper ? t > 0 : t < 0) continue;
      double s = 0;
      for (int64_t p = 0; p < k; ++p)
        s += a[panel_index(i, p, k, m, MR)] * b[panel_index(j, p, k, n, NR)];
      double& e = c[i + j * *ldc];
      e = Store ? s : e + s;
    }
}
template <class Base, int MR, int NR>
struct policy : Base {
  static constexpr qvn::l3_target_kernels<qvn::d_elem> kernels = [] {
    qvn::l3_target_kernels<qvn::d_elem> k = Base::kernels;
    k.syrk_diag[0] = diag<MR, NR, true, false>;
    k.syrk_diag[1] = diag<MR, NR, false, false>;
    k.syrk_diag_beta0[0] = diag<MR, NR, true, true>;
    k.syrk_diag_beta0[1] = diag<MR, NR, false, true>;
    return k;
  }();
};

template <class P>
int64_t run(const char* uplo, const char* ta, const char* tb, int64_t m, int64_t n, int64_t k,
            int64_t off, double alpha, double beta, int64_t kbm, int64_t mbm, int64_t nbm,
            bool fail = false, double* beta_after = nullptr) {
  const bool ap = ta[0] == 'N', bp = tb[0] == 'N', upper = (uplo[0] & ~0x20) == 'U';
  const int64_t lda = (ap ? m : k) + 1, ldb = (bp ? k : n) + 1, ldc = m + 2;
  std::vector<double> a(static_cast<size_t>(lda * (ap ? k : m) + 1)),
      b(static_cast<size_t>(ldb * (bp ? n : k) + 1)), c(static_cast<size_t>(ldc * n));
  qvn_test::fill_wide(a.data(), a.size(), 41, -1, 1);
  qvn_test::fill_wide(b.data(), b.size(), 42, -1, 1);
  qvn_test::fill_wide(c.data(), c.size(), 43, -1, 1);
  auto in_tri = [&](int64_t i, int64_t j) {
    const int64_t t = i - j + off;
    return upper ? t <= 0 : t >= 0;
  };
  // NaN in the triangle with beta 0 must vanish; the other triangle keeps
  // its values.
  if (beta == 0.0 && in_tri(0, n - 1)) c[(n - 1) * ldc] = std::numeric_limits<double>::quiet_NaN();
  std::vector<long double> want(c.begin(), c.end());
  dl3x_ref::gemm_long(ta, tb, m, n, k, alpha, a.data(), lda, b.data(), ldb, beta, want.data(), ldc);
  const std::vector<double> c0 = c;
  dl3_problem p;
  qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_syrk, nullptr, uplo, nullptr, ta, tb, &alpha,
                                    &beta);
  l3_matrix A = qvn::l3_operand(a.data(), m, k, lda, 8, ta);
  l3_matrix B = qvn::l3_operand(b.data(), k, n, ldb, 8, tb);
  l3_matrix C = qvn::l3_operand(c.data(), m, n, ldc, 8, nullptr);
  if (upper) C.flags |= qvn::l3_flag_upper;
  else C.flags |= qvn::l3_flag_lower;
  dl3_kernel_set s;
  l3x::params_init<P>(&s.params);
  l3x::setup<P>(&p, &A, &B, &C, &s.params, &s);
  qvn::l3_work w;
  qvn::l3_work* wp = nullptr;
  if (kbm > 0) {
    l3x::block_setup<P>(&A, &B, &s.params, &w);
    w.kb = kbm;
    w.mb = mbm * s.params.m_r;
    w.nb = nbm * s.params.n_r;
    wp = &w;
  }
  if (fail) qvn::mem_test_fail_after(0);
  const int64_t st = s.syrk_driver(&p, &A, &B, &C, &off, wp, &s);
  if (fail) qvn::mem_test_fail_after(-1);
  if (beta_after) *beta_after = p.beta[0];
  if (st != 0) return st;
  int bad = 0;
  for (int64_t j = 0; j < n && bad < 3; ++j)
    for (int64_t i = 0; i < m && bad < 3; ++i) {
      const double e = in_tri(i, j) ? static_cast<double>(want[i + j * ldc]) : c0[i + j * ldc];
      const double g = c[i + j * ldc];
      if (!(g == e || std::fabs(g - e) <= 1e-12 * (k + 1))) {
        ++bad;
        ADD_FAILURE() << P::name << " " << uplo << ta << tb << " m=" << m << " n=" << n
                      << " k=" << k << " off=" << off << " beta=" << beta << " at (" << i << ","
                      << j << "): " << g << " vs " << e;
      }
    }
  return st;
}
}  // namespace syrk_fx

TEST(Dl3xSyrk, TriangleOnly) {
  using P512 = syrk_fx::policy<fx_avx512, 24, 8>;
  using P2 = syrk_fx::policy<fx_avx2, 12, 4>;
  using Ptkr = syrk_fx::policy<fx_avx512_tkr, 8, 28>;
  if (!qvn_test::can_run_case(target::avx512, "SYRK-type driver", "avx512")) return;
  for (const char* uplo : {"U", "L"})
    for (int64_t off : {0, 1, -2})
      for (double beta : {0.0, 1.0, 2.5}) {
        syrk_fx::run<P512>(uplo, "N", "T", 60, 60, 30, off, 1.5, beta, 0, 0, 0);
        syrk_fx::run<P512>(uplo, "T", "N", 70, 50, 41, off, -1.0, beta, 16, 1, 2);  // small blocks
        syrk_fx::run<P512>(uplo, "N", "N", 3, 3, 2, off, 0.0, beta, 0, 0, 0);       // alpha 0
        if (qvn_test::can_run(target::avx2)) syrk_fx::run<P2>(uplo, "N", "T", 45, 45, 20, off, 1.0, beta, 7, 2, 3);
        if (qvn_test::can_run(target::avx512_tkr)) syrk_fx::run<Ptkr>(uplo, "T", "T", 40, 60, 9, off, 2.0, beta, 0, 0, 0);
      }
  // No buffer: status 2, and beta reads 1 once the triangle carries beta 3.
  double after = 0;
  EXPECT_EQ(syrk_fx::run<P512>("U", "N", "T", 20, 20, 5, 0, 1.0, 3.0, 0, 0, 0, true, &after), 2);
  EXPECT_EQ(after, 1.0);
  EXPECT_EQ(syrk_fx::run<P512>("U", "N", "T", 20, 20, 5, 0, 1.0, 0.0, 0, 0, 0, true, &after), 2);
  EXPECT_EQ(after, 0.0);
}
