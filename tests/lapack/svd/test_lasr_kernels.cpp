// The left-side rotation-sequence kernels, every member of every target this
// processor runs: bit for bit against a scalar program of the rounding each
// column must receive, for every column count from 1 to 70 (every mix of
// passes, masked passes, groups, pairs and single columns), with rows below
// M and the arrays C and S left alone; early returns that touch nothing;
// identity rotations next to infinities and signed zeros; operands flush
// against guard pages; and the dispatchers' choice per CPU-type code.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lapack/rotations/rotations.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/sanitized.h"
#include "support/targets.h"

namespace test_lasr_kernels {

using namespace qvn;
using qvn_test::target;

namespace {

// ---- the reference programs, one per rounding pattern --------------------
enum rounding { SEP, PC, PS, PD };

template <class T>
T ref_x(rounding r, T c, T s, T x, T y) {
  switch (r) {
    case SEP: {
      const T a = c * x, b = s * y;
      return a + b;
    }
    case PS:
      return std::fma(s, y, static_cast<T>(c * x));
    default:
      return std::fma(c, x, static_cast<T>(s * y));  // PC, PD
  }
}
template <class T>
T ref_y(rounding r, T c, T s, T x, T y) {
  switch (r) {
    case SEP: {
      const T a = c * y, b = s * x;
      return a - b;
    }
    case PD:
      return std::fma(-s, x, static_cast<T>(c * y));
    default:
      return std::fma(c, y, -static_cast<T>(s * x));  // PC, PS
  }
}

enum pivot { V, TOP, BOT };

// One column through the whole sequence, rotation after rotation.
template <class T>
void ref_column(rounding r, pivot pv, bool fwd, int64_t m, const T* c, const T* s, T* col) {
  for (int64_t i = 0; i < m - 1; ++i) {
    const int64_t k = fwd ? i : m - 2 - i;
    const int64_t p = pv == TOP ? 0 : k, q = pv == BOT ? m - 1 : k + 1;
    const T x = col[p], y = col[q];
    col[q] = ref_y(r, c[k], s[k], x, y);
    col[p] = ref_x(r, c[k], s[k], x, y);
  }
}

// ---- which rounding each column receives ---------------------------------
// How a member splits the columns: passes of `lanes` groups of four
// (0: none), a masked pass for at least `mask_min` leftover groups (0:
// never), scalar groups otherwise; then the n mod 4 tail.
enum tail_form {
  T_SINGLES,     // each tail column alone, scalar
  T_PAIR,        // pair then single, both scalar
  T_VPAIR,       // pair in two vector lanes, then a scalar single
  T_MASK_ALL,    // the tail columns as lanes of one masked pass
  T_PAIR_MSING,  // scalar pair, the odd column in a masked pass
  T_MPAIR_MSING  // pair and odd column in masked passes
};
struct layout {
  int lanes, mask_min;
  tail_form tail;
  rounding vec, group, scal;  // passes, scalar groups, scalar tail units
};

rounding column_rounding(const layout& l, int64_t n, int64_t j) {
  const int64_t g = n / 4;
  if (j < 4 * g) {
    const int64_t full = l.lanes ? g / l.lanes * l.lanes : 0;
    if (j < 4 * full) return l.vec;
    if (l.mask_min && g - full >= l.mask_min) return l.vec;
    return l.group;
  }
  const int64_t r = n - 4 * g, t = j - 4 * g;
  const bool in_pair = r >= 2 && t < 2;
  switch (l.tail) {
    case T_SINGLES:
    case T_PAIR:
      return l.scal;
    case T_VPAIR:
      return in_pair ? l.vec : l.scal;
    case T_MASK_ALL:
    case T_MPAIR_MSING:
      return l.vec;
    case T_PAIR_MSING:
      return in_pair ? l.scal : l.vec;
  }
  return l.scal;
}

struct member {
  target t;
  const char* name;
  dlasr_l_fn* d;
  slasr_l_fn* s;
  pivot pv;
  bool fwd;
  layout lay;
};

// The layouts, member by member.
constexpr layout sse_dv{2, 0, T_VPAIR, SEP, SEP, SEP}, sse_dtb{2, 0, T_PAIR, SEP, SEP, SEP};
constexpr layout sse_sv{0, 0, T_SINGLES, SEP, SEP, SEP}, sse_stb{0, 0, T_PAIR, SEP, SEP, SEP};
constexpr layout mc3_sv{4, 0, T_SINGLES, SEP, SEP, SEP}, mc3_stb{4, 0, T_PAIR, SEP, SEP, SEP};
constexpr layout avx_dv{4, 0, T_SINGLES, SEP, SEP, SEP}, avx_dtb{4, 0, T_PAIR, SEP, SEP, SEP};
constexpr layout avx_sv{8, 0, T_SINGLES, SEP, SEP, SEP}, avx_stb{8, 0, T_PAIR, SEP, SEP, SEP};
constexpr layout a2_dv{2, 0, T_VPAIR, PC, PC, PC}, a2_dt{2, 0, T_PAIR, PC, PC, PC},
    a2_db{2, 0, T_PAIR, PC, PS, PS};
constexpr layout a2_svf{8, 0, T_SINGLES, PC, PD, PD}, a2_svb{8, 0, T_SINGLES, PC, PS, PS},
    a2_st{8, 0, T_PAIR, PC, PC, PC}, a2_sb{8, 0, T_PAIR, PC, PS, PS};
constexpr layout a5_dv{0, 0, T_VPAIR, PC, PC, PC}, a5_dt{0, 0, T_PAIR, PC, PC, PC},
    a5_db{0, 0, T_PAIR, PS, PS, PS};
constexpr layout a5_sv{0, 0, T_MASK_ALL, PC, PS, PS}, a5_st{0, 0, T_PAIR_MSING, PC, PC, PC},
    a5_sb{0, 0, T_PAIR_MSING, PC, PS, PS};
constexpr layout tk_dv{8, 5, T_MASK_ALL, PC, PC, PC}, tk_dt{8, 5, T_PAIR_MSING, PC, PC, PC},
    tk_db{8, 5, T_PAIR_MSING, PC, PS, PS};
constexpr layout tk_sv{16, 8, T_MASK_ALL, PC, PS, PS}, tk_st{16, 8, T_MPAIR_MSING, PC, PC, PC},
    tk_sb{16, 8, T_MPAIR_MSING, PC, PS, PS};

#define D_(t, k) t::dlasr_l_##k##_##t, nullptr
#define S_(t, k) nullptr, t::slasr_l_##k##_##t
#define ROWS_D(t, lv, lt, lb)                                    \
  {target::t, "dlasr_l_vf_" #t, D_(t, vf), V, true, lv},         \
      {target::t, "dlasr_l_vb_" #t, D_(t, vb), V, false, lv},    \
      {target::t, "dlasr_l_tf_" #t, D_(t, tf), TOP, true, lt},   \
      {target::t, "dlasr_l_tb_" #t, D_(t, tb), TOP, false, lt},  \
      {target::t, "dlasr_l_bf_" #t, D_(t, bf), BOT, true, lb}, { \
    target::t, "dlasr_l_bb_" #t, D_(t, bb), BOT, false, lb       \
  }
#define ROWS_S(t, lvf, lvb, lt, lb)                              \
  {target::t, "slasr_l_vf_" #t, S_(t, vf), V, true, lvf},        \
      {target::t, "slasr_l_vb_" #t, S_(t, vb), V, false, lvb},   \
      {target::t, "slasr_l_tf_" #t, S_(t, tf), TOP, true, lt},   \
      {target::t, "slasr_l_tb_" #t, S_(t, tb), TOP, false, lt},  \
      {target::t, "slasr_l_bf_" #t, S_(t, bf), BOT, true, lb}, { \
    target::t, "slasr_l_bb_" #t, S_(t, bb), BOT, false, lb       \
  }

const member k_members[] = {
    ROWS_D(def, sse_dv, sse_dtb, sse_dtb),   ROWS_S(def, sse_sv, sse_sv, sse_stb, sse_stb),
    ROWS_D(mc, sse_dv, sse_dtb, sse_dtb),    ROWS_S(mc, sse_sv, sse_sv, sse_stb, sse_stb),
    ROWS_D(mc3, sse_dv, sse_dtb, sse_dtb),   ROWS_S(mc3, mc3_sv, mc3_sv, mc3_stb, mc3_stb),
    ROWS_D(avx, avx_dv, avx_dtb, avx_dtb),   ROWS_S(avx, avx_sv, avx_sv, avx_stb, avx_stb),
    ROWS_D(avx2, a2_dv, a2_dt, a2_db),       ROWS_S(avx2, a2_svf, a2_svb, a2_st, a2_sb),
    ROWS_D(avx512, a5_dv, a5_dt, a5_db),     ROWS_S(avx512, a5_sv, a5_sv, a5_st, a5_sb),
    ROWS_D(avx512_tkr, tk_dv, tk_dt, tk_db), ROWS_S(avx512_tkr, tk_sv, tk_sv, tk_st, tk_sb),
};

// Full-mantissa values whose products round differently fused and unfused;
// c and s are not a true cosine-sine pair (nothing may assume one).
uint64_t g_seed = 88172645463325252ull;
double next_value() {
  g_seed ^= g_seed << 13, g_seed ^= g_seed >> 7, g_seed ^= g_seed << 17;
  return static_cast<double>(g_seed >> 11) * 0x1p-53 * 2.0 - 1.0;
}

template <class T>
void call(const member& mb, int64_t m, int64_t n, const T* c, const T* s, T* a, int64_t lda) {
  if constexpr (sizeof(T) == 8)
    mb.d(&m, &n, c, s, a, &lda);
  else
    mb.s(&m, &n, c, s, a, &lda);
}

template <class T>
bool has(const member& mb) {
  return sizeof(T) == 8 ? mb.d != nullptr : mb.s != nullptr;
}

// Every column count 1 .. 70 at a few row counts, with three padding rows
// below M that must keep their bits.
template <class T>
void check_bits(const member& mb) {
  const int64_t pad = 3;
  for (int64_t m : {2, 3, 7}) {
    std::vector<T> c(m - 1), s(m - 1);
    for (int64_t k = 0; k < m - 1; ++k)
      c[k] = static_cast<T>(next_value()), s[k] = static_cast<T>(next_value());
    const std::vector<T> c0 = c, s0 = s;
    for (int64_t n = 1; n <= 70; ++n) {
      const int64_t lda = m + pad;
      std::vector<T> a(lda * n), want;
      for (T& v : a) v = static_cast<T>(next_value() * 4.0);
      want = a;
      for (int64_t j = 0; j < n; ++j)
        ref_column(column_rounding(mb.lay, n, j), mb.pv, mb.fwd, m, c.data(), s.data(),
                   &want[j * lda]);
      call<T>(mb, m, n, c.data(), s.data(), a.data(), lda);
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < lda; ++i) {
          const T g = a[j * lda + i], w = want[j * lda + i];
          if (std::memcmp(&g, &w, sizeof g) != 0) {
            ADD_FAILURE() << mb.name << " m=" << m << " n=" << n << " A(" << i + 1 << "," << j + 1
                          << ") = " << g << ", want " << w << " (pattern "
                          << column_rounding(mb.lay, n, j) << ")";
            return;
          }
        }
    }
    EXPECT_EQ(0, std::memcmp(c.data(), c0.data(), c.size() * sizeof(T))) << mb.name;
    EXPECT_EQ(0, std::memcmp(s.data(), s0.data(), s.size() * sizeof(T))) << mb.name;
  }
}

TEST(LasrKernels, EveryMemberMatchesItsRoundingBitForBit) {
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    if (mb.d) check_bits<double>(mb);
    if (mb.s) check_bits<float>(mb);
  }
}

// The data above must tell the patterns apart, or a member with the wrong
// one would pass.
TEST(LasrKernels, PatternsDifferOnTheTestData) {
  g_seed = 88172645463325252ull;
  for (int prec = 0; prec < 2; ++prec) {
    int differ[4] = {0, 0, 0, 0};
    for (int i = 0; i < 200; ++i) {
      const double c = next_value(), s = next_value(), x = 4 * next_value(), y = 4 * next_value();
      for (int r = 1; r < 4; ++r) {
        if (prec == 0)
          differ[r] += ref_x(SEP, c, s, x, y) != ref_x(rounding(r), c, s, x, y) ||
                       ref_y(SEP, c, s, x, y) != ref_y(rounding(r), c, s, x, y);
        else {
          const float cf = float(c), sf = float(s), xf = float(x), yf = float(y);
          differ[r] += ref_x(SEP, cf, sf, xf, yf) != ref_x(rounding(r), cf, sf, xf, yf) ||
                       ref_y(SEP, cf, sf, xf, yf) != ref_y(rounding(r), cf, sf, xf, yf);
        }
      }
      // S against C differs in x' only, D against C in y' only.
    }
    for (int r = 1; r < 4; ++r) EXPECT_GT(differ[r], 20) << "pattern " << r << " prec " << prec;
  }
}

// M <= 1 or N <= 0: nothing is read or written (null operands would fault).
TEST(LasrKernels, EmptyCallsTouchNothing) {
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    const int64_t cases[][2] = {{1, 5}, {0, 5}, {-3, 5}, {4, 0}, {4, -2}};
    for (const auto& mn : cases) {
      if (mb.d) call<double>(mb, mn[0], mn[1], nullptr, nullptr, nullptr, 4);
      if (mb.s) call<float>(mb, mn[0], mn[1], nullptr, nullptr, nullptr, 4);
    }
  }
}

// Identity rotations are applied, never skipped: an infinity in one row of
// a pair turns the other row into NaN (0 * inf) while it stays infinite, and
// -0 + (+0) gives +0. Two rows, every column of n = 37 (every unit kind).
template <class T>
void check_identity(const member& mb) {
  const int64_t m = 2, n = 37;
  const T inf = std::numeric_limits<T>::infinity();
  const T c[1] = {1}, s[1] = {0};
  for (int form = 0; form < 3; ++form) {
    std::vector<T> a(m * n);
    for (int64_t j = 0; j < n; ++j) {
      if (form == 0) a[2 * j] = T(1.5), a[2 * j + 1] = inf;    // y infinite
      if (form == 1) a[2 * j] = -inf, a[2 * j + 1] = T(2);     // x infinite
      if (form == 2) a[2 * j] = T(-0.0), a[2 * j + 1] = T(0);  // signed zero
    }
    call<T>(mb, m, n, c, s, a.data(), m);
    for (int64_t j = 0; j < n; ++j) {
      const T x = a[2 * j], y = a[2 * j + 1];
      if (form == 0) {
        EXPECT_TRUE(std::isnan(x) && y == inf) << mb.name << " column " << j + 1;
      } else if (form == 1) {
        EXPECT_TRUE(x == -inf && std::isnan(y)) << mb.name << " column " << j + 1;
      } else {
        EXPECT_TRUE(x == 0 && !std::signbit(x) && y == 0 && !std::signbit(y))
            << mb.name << " column " << j + 1;
      }
    }
  }
}

TEST(LasrKernels, IdentityRotationsAreApplied) {
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    if (mb.d) check_identity<double>(mb);
    if (mb.s) check_identity<float>(mb);
  }
}

// Operands flush against guard pages: A (lda = M, the last column ending at
// the page), C and S each ending at a page. A read or write past any of them
// faults.
template <class T>
void check_bounds(const member& mb) {
  const int64_t m = 5;
  for (int64_t n : {1, 2, 3, 5, 7, 20, 23, 33, 35, 52, 70}) {
    qvn_test::guard_pages ga(sizeof(T) * m * n), gc(sizeof(T) * (m - 1)), gs(sizeof(T) * (m - 1));
    ASSERT_TRUE(ga.map && gc.map && gs.map);
    T* a = ga.ending<T>(m * n);
    T* c = gc.ending<T>(m - 1);
    T* s = gs.ending<T>(m - 1);
    for (int64_t i = 0; i < m * n; ++i) a[i] = static_cast<T>(next_value());
    for (int64_t k = 0; k < m - 1; ++k) c[k] = T(0.6), s[k] = T(0.8);
    call<T>(mb, m, n, c, s, a, m);
    // the lower guard: A starting right after it
    T* a2 = ga.starting<T>();
    call<T>(mb, m, n, c, s, a2, m);
  }
}

TEST(LasrKernels, OperandsAgainstGuardPages) {
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
    if (mb.d) check_bounds<double>(mb);
    if (mb.s) check_bounds<float>(mb);
  }
}

// Leading dimensions whose lane offsets no longer fit in 32 bits: the same
// bits as a small one. The matrix is mapped without backing; only the
// touched pages are ever written.
template <class T>
void check_wide_lda(const member& mb, int64_t n, int64_t big) {
  const int64_t m = 4;
  const size_t bytes = sizeof(T) * static_cast<size_t>(big) * static_cast<size_t>(n);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    std::printf("%s with lda %lld left out: the system refused a %zu-byte mapping\n", mb.name,
                static_cast<long long>(big), bytes);
    return;
  }
  T* a = static_cast<T*>(p);
  std::vector<T> small(m * n), c(m - 1), s(m - 1);
  for (int64_t k = 0; k < m - 1; ++k)
    c[k] = static_cast<T>(next_value()), s[k] = static_cast<T>(next_value());
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i)
      small[j * m + i] = a[j * big + i] = static_cast<T>(next_value());
  call<T>(mb, m, n, c.data(), s.data(), small.data(), m);
  call<T>(mb, m, n, c.data(), s.data(), a, big);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i)
      ASSERT_EQ(0, std::memcmp(&small[j * m + i], &a[j * big + i], sizeof(T)))
          << mb.name << " col " << j + 1;
  munmap(p, bytes);
}

TEST(LasrKernels, WideLeadingDimensions) {
  if (qvn_test::sanitized) GTEST_SKIP() << "large sparse mappings are left to the release build";
  const struct {
    const char* name;
    int64_t n, lda;
  } cases[] = {
      {"slasr_l_vf_avx512_tkr", 64, 8947849},  // 16-lane group pass, 64-bit offsets
      {"slasr_l_bb_avx512_tkr", 32, 8947849},  // masked group pass
      {"slasr_l_vb_avx512", 3, 35791395},      // masked tail unit
      {"slasr_l_tf_avx512_tkr", 3, 35791395},  // pair and single passes
      // Lane 7 of a group pass 7 * 32 * lda bytes away: beyond 2^31.
      {"dlasr_l_vf_avx512_tkr", 35, 10000000},
      {"dlasr_l_tb_avx512_tkr", 23, 10000000},
  };
  for (const auto& cs : cases)
    for (const member& mb : k_members) {
      if (std::strcmp(mb.name, cs.name) != 0) continue;
      if (!qvn_test::can_run_case(mb.t, "member", mb.name)) continue;
      if (mb.d) check_wide_lda<double>(mb, cs.n, cs.lda);
      if (mb.s) check_wide_lda<float>(mb, cs.n, cs.lda);
    }
}

// Each CPU-type code reaches its own member through every dispatcher (a
// fresh child per code: the slots are filled once per process).
struct code_case {
  target t;
  const char* level;  // the QVN_DEBUG_CPU_TYPE level
};
const code_case k_codes[] = {{target::def, "0"},   {target::mc, "2"},   {target::mc3, "3"},
                             {target::avx, "4"},   {target::avx2, "5"}, {target::avx512_tkr, "8"},
                             {target::avx512, "7"}};

dlasr_l_fn* const k_ddisp[6] = {dlasr_lvf_dispatch, dlasr_lvb_dispatch, dlasr_ltf_dispatch,
                                dlasr_ltb_dispatch, dlasr_lbf_dispatch, dlasr_lbb_dispatch};
slasr_l_fn* const k_sdisp[6] = {slasr_l_vf_dispatch, slasr_l_vb_dispatch, slasr_l_tf_dispatch,
                                slasr_l_tb_dispatch, slasr_l_bf_dispatch, slasr_l_bb_dispatch};

// The bits of one call per case (n = 37, all unit kinds), as a hash.
template <class T, class F>
uint64_t fingerprint(F* const (&fns)[6]) {
  const int64_t m = 6, n = 37;
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < 6; ++i) {
    g_seed = 12345 + i;
    std::vector<T> a(m * n), c(m - 1), s(m - 1);
    for (T& v : a) v = static_cast<T>(next_value());
    for (int64_t k = 0; k < m - 1; ++k)
      c[k] = static_cast<T>(next_value()), s[k] = static_cast<T>(next_value());
    fns[i](&m, &n, c.data(), s.data(), a.data(), &m);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(a.data());
    for (size_t k = 0; k < a.size() * sizeof(T); ++k) h = (h ^ b[k]) * 1099511628211ull;
  }
  return h;
}

TEST(LasrKernels, EachCpuCodeTakesItsMember) {
  std::vector<std::string> distinct;
  for (const code_case& cc : k_codes) {
    if (!qvn_test::can_run_case(cc.t, "CPU code", cc.level)) continue;
    dlasr_l_fn* dm[6];
    slasr_l_fn* sm[6];
    int nd = 0, ns = 0;
    for (const member& mb : k_members) {
      if (mb.t != cc.t) continue;
      if (mb.d) dm[nd++] = mb.d;
      if (mb.s) sm[ns++] = mb.s;
    }
    ASSERT_EQ(nd, 6);
    ASSERT_EQ(ns, 6);
    const auto run = qvn_test::run_in_child(
        [&] {
          std::printf("%016llx %016llx|%016llx %016llx",
                      static_cast<unsigned long long>(fingerprint<double>(dm)),
                      static_cast<unsigned long long>(fingerprint<float>(sm)),
                      static_cast<unsigned long long>(fingerprint<double>(k_ddisp)),
                      static_cast<unsigned long long>(fingerprint<float>(k_sdisp)));
        },
        {{"QVN_DEBUG_CPU_TYPE", cc.level}});
    ASSERT_EQ(run.exit_code, 0) << cc.level;
    const size_t bar = run.out.find('|');
    ASSERT_NE(bar, std::string::npos);
    EXPECT_EQ(run.out.substr(bar + 1), run.out.substr(0, bar)) << "CPU level " << cc.level;
    if (cc.t == target::def || cc.t == target::avx2 || cc.t == target::avx512 ||
        cc.t == target::avx512_tkr)
      distinct.push_back(run.out.substr(0, bar));
  }
  // The members without fused steps all give the bits of def; the three
  // fused sets differ from it and from each other here, so a slot holding
  // another set's member would show.
  for (size_t i = 0; i < distinct.size(); ++i)
    for (size_t j = i + 1; j < distinct.size(); ++j) EXPECT_NE(distinct[i], distinct[j]);
}

}  // namespace

#undef D_
#undef S_
#undef ROWS_D
#undef ROWS_S

}  // namespace test_lasr_kernels
