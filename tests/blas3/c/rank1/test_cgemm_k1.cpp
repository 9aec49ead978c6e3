// The single-complex rank-1 (K = 1) members: each equals the scalar
// reference of its rounding form, with the operand orders its row steps fix,
// bit for bit (NaN payloads included, on data where the orders round
// differently); conjugation by the letters; strided x; the alpha and beta
// cases; no access past row M-1 of C or element M-1 of x; and the
// dispatcher's choice per processor type.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <atomic>
#include <cfenv>
#include <complex>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "blas3/c/rank1/cgemm_k1.h"
#include "blas3/c/rank1/cgemm_k1_ref.h"
#include "support/child.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace qvn {
extern std::atomic<decltype(&def::cgemm_k1_def)> cgemm_k1_slot;
}

namespace test_cgemm_k1 {

namespace {

using qvn::ref::cprod_form;
using qvn::ref::k1c_case;
using qvn_test::target;
constexpr int SF = qvn::ref::k1c_scalar_first, BF = qvn::ref::k1c_beta_first,
              PF = qvn::ref::k1c_product_first;

// Which form bits the row step of row i uses, as each member's design states
// it (cx, cy: x and y conjugated; col: address of C(0, j)).
using form_fn = int (*)(bool cx, bool cy, int64_t i, int64_t m, k1c_case k, bool strided,
                        const float* col);

// Rows in the blocks of eight and the pairs of a peeled column (def, mc):
// the beta-one sum adds C second there, first in the rows done alone.
int peeled_forms(bool, bool, int64_t i, int64_t m, k1c_case k, bool, const float* col) {
  if (k != k1c_case::update) return 0;
  const uintptr_t a = reinterpret_cast<uintptr_t>(col);
  const int64_t p = a % 16 == 8 ? 1 : 0;
  if (m < 8 || a % 8 != 0 || m < p + 8) return 0;
  const int64_t end = m - ((m - p) & 1);
  return i >= p && i < end ? PF : 0;
}
int c_first_forms(bool, bool, int64_t, int64_t, k1c_case, bool, const float*) { return 0; }
// avx: only the pairs after the blocks of eight add C second.
int avx_forms(bool, bool, int64_t i, int64_t m, k1c_case k, bool, const float*) {
  const int64_t b = m - m % 8, pairs_end = b + (m % 8) / 2 * 2;
  return k == k1c_case::update && i >= b && i < pairs_end ? PF : 0;
}
int avx2_forms(bool cx, bool cy, int64_t i, int64_t m, k1c_case k, bool strided, const float*) {
  if (k == k1c_case::scale) return BF;
  const int64_t blk = !strided && k == k1c_case::update && !cx ? 4 : 8;
  if (i < m - m % blk) return SF | BF | PF;
  if (!strided) return 0;
  return SF | (cx && cy ? BF : 0);
}
int avx512_forms(bool cx, bool cy, int64_t i, int64_t m, k1c_case k, bool strided, const float*) {
  if (k == k1c_case::scale || !strided) return 0;
  if (k == k1c_case::general) return i < m - m % 8 ? SF | BF : SF | (cx && cy ? BF : 0);
  if (!cx) return 0;
  if (k == k1c_case::store) return i < m - m % 4 ? 0 : SF;
  return SF;
}

struct member {
  const char* name;
  target tgt;
  cprod_form form;
  form_fn forms;
  qvn::gemm_k1_sig<float>* fn;
};

const member k_members[] = {
    {"def", target::def, cprod_form::sep_neg, peeled_forms, &qvn::def::cgemm_k1_def},
    {"cbwr", target::cbwr, cprod_form::sep_neg, c_first_forms, &qvn::cbwr::cgemm_k1_cbwr},
    {"mc", target::mc, cprod_form::sep, peeled_forms, &qvn::mc::cgemm_k1_mc},
    {"mc3", target::mc3, cprod_form::sep, c_first_forms, &qvn::mc3::cgemm_k1_mc3},
    {"avx", target::avx, cprod_form::sep, avx_forms, &qvn::avx::cgemm_k1_avx},
    {"avx2", target::avx2, cprod_form::fused, avx2_forms, &qvn::avx2::cgemm_k1_avx2},
    {"avx512", target::avx512, cprod_form::fused, avx512_forms, &qvn::avx512::cgemm_k1_avx512},
    {"avx512_tkr", target::avx512_tkr, cprod_form::fused, c_first_forms,
     &qvn::avx512_tkr::cgemm_k1_avx512_tkr},
};

void PrintTo(const member& m, std::ostream* os) { *os << m.name; }

void reference(const member& mb, const char* ta, const char* tb, int64_t m, int64_t n,
               const float* alpha, const float* x, int64_t incx, const float* y, int64_t incy,
               const float* beta, float* c, int64_t ldc, form_fn forms = nullptr) {
  auto conj = [](const char* l) { return !(*l == 'N' || *l == 'n' || *l == 'T' || *l == 't'); };
  const bool cx = conj(ta), cy = conj(tb);
  const form_fn f = forms ? forms : mb.forms;
  qvn::ref::cgemm_k1_ref(
      mb.form,
      [&](int64_t i, int64_t mm, k1c_case k, bool strided, const float* col) {
        return f(cx, cy, i, mm, k, strided, col);
      },
      cx, cy, m, n, alpha, x, incx, y, incy, beta, c, ldc);
}

// Values over several binades with full mantissas: a product rounded before
// a fused step and one kept exact inside it give different sums in most
// elements, so every operand order shows.
std::vector<float> spread(size_t count, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<float> u(1, 2);
  std::uniform_int_distribution<int> e(-4, 4);
  std::vector<float> v(count);
  for (float& d : v) d = std::ldexp(u(rng), e(rng)) * (rng() & 1 ? -1.0f : 1.0f);
  return v;
}

constexpr float kSentinel = -1234.5f;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
float from_bits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
// Equal bits; two NaNs must carry the same payload (the sign a NaN picks up
// inside a product is not part of any member's design).
std::string hex(float f) {
  char t[16];
  std::snprintf(t, sizeof t, "0x%08x", unsigned(bits(f)));
  return t;
}
bool same(float a, float b) {
  if (std::isnan(a) && std::isnan(b)) return (bits(a) & 0x7FFFFFFF) == (bits(b) & 0x7FFFFFFF);
  return bits(a) == bits(b);
}

struct scase {
  const char* ta;
  const char* tb;
  float alpha[2];
  float beta[2];
};

enum class cfill { random, dirty, nan };

// Runs one case on the member and its reference on identical copies of C
// (rows M..ldc-1 hold a sentinel) placed `shift` floats past a 16-byte
// boundary, and compares every float of the buffer.
::testing::AssertionResult same_as_reference(const member& mb, const scase& s, int64_t m,
                                             int64_t n, int64_t incx, int64_t ldc_extra,
                                             int shift, cfill fill = cfill::random,
                                             const float* xin = nullptr) {
  // Every size below is a count of elements; a shape that makes one
  // negative would wrap to a huge allocation and copy.
  if (m < 1 || n < 1 || incx < 1 || ldc_extra < 0)
    return ::testing::AssertionFailure()
           << "no such shape: m=" << m << " n=" << n << " incx=" << incx << " ldc+" << ldc_extra;
  const int64_t ldc = m + ldc_extra, incy = 2;
  std::vector<float> x = spread(size_t(2 * ((m - 1) * incx + 1)), 7 + m);
  if (xin) x.assign(xin, xin + x.size());
  const std::vector<float> y = spread(size_t(2 * ((n - 1) * incy + 1)), 11 + n);
  std::vector<float> c0 = spread(size_t(2 * ldc * n), 13 + m * n);
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < ldc; ++i) {
      float* e = &c0[size_t(2 * (i + j * ldc))];
      if (i >= m) {
        e[0] = e[1] = kSentinel;
      } else if (fill == cfill::nan) {
        e[0] = e[1] = from_bits(0x7FC01234);
      } else if (fill == cfill::dirty && (i + j) % 3 == 0) {
        e[0] = kNaN;
        e[1] = std::numeric_limits<float>::infinity();
      }
    }
  std::vector<float> raw(c0.size() + 8);
  uintptr_t base = reinterpret_cast<uintptr_t>(raw.data());
  float* cp = raw.data() + (16 - base % 16) % 16 / 4 + shift;
  std::memcpy(cp, c0.data(), c0.size() * 4);
  std::vector<float> want(c0);
  // The reference sees C at the member's address (the peeling members' row
  // steps depend on it) and works on a copy.
  std::vector<float> ref_raw(raw);
  float* rp = ref_raw.data() + (cp - raw.data());
  reference(mb, s.ta, s.tb, m, n, s.alpha, x.data(), incx, y.data(), incy, s.beta, rp, ldc);
  (void)want;
  std::vector<float> want_at(rp, rp + c0.size());
  auto shape = [&]() {
    auto r = ::testing::AssertionFailure();
    r << mb.name << " " << s.ta << s.tb << " m=" << m << " n=" << n << " incx=" << incx
      << " ldc=" << ldc << " shift=" << shift << " alpha=(" << s.alpha[0] << "," << s.alpha[1]
      << ") beta=(" << s.beta[0] << "," << s.beta[1] << ")";
    return r;
  };
  // Translate the reference's column addresses: it ran at rp, so a peeling
  // member's decisions (made at cp) match only when rp and cp agree mod 16.
  if ((reinterpret_cast<uintptr_t>(rp) - reinterpret_cast<uintptr_t>(cp)) % 16 != 0)
    return shape() << ": reference buffer misplaced";
  mb.fn(s.ta, s.tb, &m, &n, s.alpha, x.data(), &incx, y.data(), &incy, s.beta, cp, &ldc);
  for (size_t e = 0; e < c0.size(); ++e)
    if (!same(cp[e], want_at[e]))
      return shape() << ": float " << e << " (row " << int64_t(e / 2) % ldc << ", col "
                     << int64_t(e / 2) / ldc << ") is " << cp[e] << " [" << hex(cp[e]) << "], reference " << want_at[e]
                     << " [" << hex(want_at[e]) << "]";
  return ::testing::AssertionSuccess();
}

const char* const k_letters[][2] = {{"N", "N"}, {"C", "N"}, {"N", "C"}, {"c", "c"}, {"T", "t"}, {"n", "C"}};
const float k_betas[][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.75f, -1.3125f}};
const int64_t k_rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 24, 31, 32, 33, 65};

class Members : public ::testing::TestWithParam<member> {};

// Every nest (letters x beta form x unit or strided x) over the block and
// mask boundaries, with C at 0, 4 and 8 bytes past a 16-byte boundary and
// ldc equal to M or odd beyond it.
TEST_P(Members, EqualTheirReferenceBitForBit) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (const auto& l : k_letters)
    for (const auto& b : k_betas) {
      const scase s{l[0], l[1], {1.125f, -0.6875f}, {b[0], b[1]}};
      for (int64_t m : k_rows)
        for (int64_t incx : {1, 2})
          for (int shift : {0, 1, 2})
            for (int64_t extra : {0, 1}) {
              ASSERT_TRUE(same_as_reference(mb, s, m, 3, incx, extra, shift));
            }
    }
}

// Alpha zero: C scaled, zeroed (NaN and infinity cleared) or left alone, and
// neither x nor y is read (both null).
TEST_P(Members, AlphaZeroReadsNeitherVector) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  const float alphas[][2] = {{0.0f, 0.0f}, {-0.0f, 0.0f}};
  const float betas[][2] = {{0.0f, -0.0f}, {-0.0f, 0.0f}, {1.0f, -0.0f}, {2.0f, 0.0f}, {0.0f, 1.0f}, {0.75f, -1.3125f}};
  for (const auto& a : alphas)
    for (const auto& b : betas)
      for (int64_t m : {1, 2, 3, 7, 8, 9, 17, 33})
        for (int shift : {0, 1, 2}) {
          const int64_t n = 2, ldc = m + 1, one = 1;
          std::vector<float> c(size_t(2 * ldc * n) + 4), want;
          for (size_t e = 0; e < c.size(); ++e) c[e] = e % 5 == 0 ? kNaN : float(e) * 0.375f - 3.0f;
          want = c;
          float* cp = c.data() + shift;
          reference(mb, "N", "N", m, n, a, nullptr, 1, nullptr, 1, b, want.data() + shift, ldc);
          mb.fn("N", "C", &m, &n, a, nullptr, &one, nullptr, &one, b, cp, &ldc);
          for (size_t e = 0; e < c.size(); ++e)
            ASSERT_TRUE(same(c[e], want[e])) << mb.name << " m=" << m << " beta=(" << b[0] << ","
                                             << b[1] << ") float " << e;
        }
}

// M or N of zero or below: nothing is read (every pointer but the sizes is
// null) and nothing written.
TEST_P(Members, EmptySizesReadNothing) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (int64_t m : {0, -1, 3})
    for (int64_t n : {0, -2, 3}) {
      if (m > 0 && n > 0) continue;
      mb.fn("N", "N", &m, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

// Beta zero never reads C: NaN and infinity in it do not show; scalars
// with a NaN part or a negative zero fall in the right class.
TEST_P(Members, SpecialScalarsAndDirtyC) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  const scase cases[] = {
      {"N", "N", {1.5f, 0.25f}, {0.0f, -0.0f}},   {"C", "N", {1.5f, 0.25f}, {-0.0f, -0.0f}},
      {"N", "N", {kNaN, 0.0f}, {1.0f, 0.0f}},     {"N", "C", {0.5f, -2.0f}, {1.0f, -0.0f}},
      {"N", "N", {0.5f, -2.0f}, {1.0f, kNaN}},    {"C", "C", {0.5f, -2.0f}, {kNaN, 0.0f}},
      {"N", "N", {-0.0f, 1.0f}, {0.0f, 1.0f}},
  };
  for (const scase& s : cases)
    for (int64_t m : {1, 5, 8, 9, 16, 17, 31})
      for (int64_t incx : {1, 3})
        for (int shift : {0, 2}) {
          ASSERT_TRUE(same_as_reference(mb, s, m, 2, incx, 1, shift, cfill::dirty));
        }
}

// Beta one with NaN in C and in x (other payloads): each row step keeps the
// NaN of its sum's first operand.
TEST_P(Members, NaNOfTheFirstTermSurvives) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  std::vector<float> xn(2 * 70);
  for (float& v : xn) v = from_bits(0x7FC05678);
  for (const auto& l : k_letters) {
    const scase s{l[0], l[1], {1.125f, -0.6875f}, {1.0f, 0.0f}};
    for (int64_t m : {1, 2, 7, 8, 9, 10, 11, 17, 33})
      for (int64_t incx : {1, 2})
        for (int shift : {0, 1, 2}) {
          ASSERT_TRUE(same_as_reference(mb, s, m, 3, incx, 1, shift, cfill::nan, xn.data()));
        }
  }
}

// Operands flush against inaccessible pages: x ends at a guard, and each
// column of C ends at its own, for every remainder of the blocks.
TEST_P(Members, StayWithinXAndTheRowsOfC) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  for (int64_t m : {1, 2, 3, 5, 7, 9, 13, 15, 17, 23, 31, 33})
    for (int64_t incx : {1, 3})
      for (const auto& b : k_betas)
        for (const char* ta : {"N", "C"}) {
          const int64_t n = 2, incy = 1;
          const size_t nx = size_t(2 * ((m - 1) * incx + 1));
          qvn_test::guard_pages gx(nx * 4), gc0(size_t(2 * m) * 4), gc1(size_t(2 * m) * 4);
          ASSERT_NE(gx.map, nullptr);
          ASSERT_NE(gc0.map, nullptr);
          ASSERT_NE(gc1.map, nullptr);
          auto ending = [](qvn_test::guard_pages& g, size_t floats) {
            return reinterpret_cast<float*>(g.map + g.page + g.span) - floats;
          };
          float* x = ending(gx, nx);
          const std::vector<float> xs = spread(nx, 3);
          std::memcpy(x, xs.data(), nx * 4);
          float* c0 = ending(gc0, size_t(2 * m));
          float* c1 = ending(gc1, size_t(2 * m));
          const std::vector<float> cs = spread(size_t(4 * m), 5);
          std::memcpy(c0, cs.data(), size_t(2 * m) * 4);
          std::memcpy(c1, cs.data() + 2 * m, size_t(2 * m) * 4);
          // ldc spans the gap between the two mappings (in complex elements).
          const ptrdiff_t gap = c1 - c0;
          if (gap % 2 != 0) continue;
          const int64_t ldc = gap / 2;
          const float y[4] = {2.0f, -1.0f, 0.5f, 0.25f}, alpha[2] = {1.5f, 0.5f};
          mb.fn(ta, "N", &m, &n, alpha, x, &incx, y, &incy, b, c0, &ldc);
          // Column 1 against the reference on copies (C at the same
          // alignment, so the peeling members take the same steps).
          std::vector<float> want_raw(size_t(2 * m) + 4);
          const uintptr_t mis = reinterpret_cast<uintptr_t>(c1) % 16,
                          wb = reinterpret_cast<uintptr_t>(want_raw.data());
          float* want = want_raw.data() + ((mis + 16 - wb % 16) % 16) / 4;
          std::memcpy(want, cs.data() + 2 * m, size_t(2 * m) * 4);
          const int64_t one_col = 1;
          reference(mb, ta, "N", m, one_col, alpha, x, incx, y + 2, incy, b, want, m);
          for (int64_t e = 0; e < 2 * m; ++e)
            ASSERT_TRUE(same(c1[e], want[e])) << mb.name << " m=" << m << " incx=" << incx
                                              << " float " << e;
        }
}

// A strided x with an increment beyond 2^28 complex elements (a byte stride
// that does not fit in 32 bits): every element is read from its own
// address. Only the few touched pages of the reserved span are backed.
TEST_P(Members, IncrementBeyondThirtyTwoBitByteOffsets) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  const int64_t incx = (int64_t(1) << 28) + 3;
  for (int64_t m : {5, 17}) {
    const size_t bytes = size_t((m - 1) * incx + 1) * 8;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) GTEST_SKIP() << "cannot reserve " << bytes << " bytes of address space";
    float* x = static_cast<float*>(p);
    for (int64_t i = 0; i < m; ++i) x[2 * i * incx] = float(i + 1), x[2 * i * incx + 1] = -0.5f * float(i);
    const float y[4] = {1.0f, 0.25f, 2.0f, -1.0f}, alpha[2] = {1, 0}, beta[2] = {0.5f, 0.5f};
    std::vector<float> c(size_t(m * 4), 0.75f), want(c);
    const int64_t n = 2, incy = 1;
    mb.fn("N", "N", &m, &n, alpha, x, &incx, y, &incy, beta, c.data(), &m);
    reference(mb, "N", "N", m, n, alpha, x, incx, y, incy, beta, want.data(), m);
    munmap(p, bytes);
    for (size_t e = 0; e < c.size(); ++e) ASSERT_TRUE(same(c[e], want[e])) << "m=" << m << " float " << e;
  }
}

// Accuracy against long double: each element within a few units of
// rounding of alpha*x'_i*y'_j + beta*C(i, j), conjugation included.
TEST_P(Members, CloseToTheExactUpdate) {
  const member& mb = GetParam();
  QVN_REQUIRE_TARGET(mb.tgt);
  using cl = std::complex<long double>;
  for (const auto& l : k_letters)
    for (const auto& b : k_betas)
      for (int64_t incx : {1, 2}) {
        const int64_t m = 37, n = 4, incy = 3, ldc = m + 2;
        const std::vector<float> x = spread(size_t(2 * ((m - 1) * incx + 1)), 21),
                                 y = spread(size_t(2 * ((n - 1) * incy + 1)), 22);
        std::vector<float> c = spread(size_t(2 * ldc * n), 23);
        const std::vector<float> c0(c);
        const float alpha[2] = {1.125f, -0.6875f};
        mb.fn(l[0], l[1], &m, &n, alpha, x.data(), &incx, y.data(), &incy, b, c.data(), &ldc);
        const bool cx = !(*l[0] == 'N' || *l[0] == 'n' || *l[0] == 'T' || *l[0] == 't');
        const bool cy = !(*l[1] == 'N' || *l[1] == 'n' || *l[1] == 'T' || *l[1] == 't');
        for (int64_t j = 0; j < n; ++j)
          for (int64_t i = 0; i < m; ++i) {
            cl xi(x[size_t(2 * i * incx)], x[size_t(2 * i * incx + 1)]);
            cl yj(y[size_t(2 * j * incy)], y[size_t(2 * j * incy + 1)]);
            if (cx) xi = std::conj(xi);
            if (cy) yj = std::conj(yj);
            const size_t e = size_t(2 * (i + j * ldc));
            const cl a(alpha[0], alpha[1]), be(b[0], b[1]), old(c0[e], c0[e + 1]);
            const cl exact = (b[0] == 0 && b[1] == 0) ? a * xi * yj : a * xi * yj + be * old;
            const long double scale =
                std::abs(a) * std::abs(xi) * std::abs(yj) + std::abs(be) * std::abs(old);
            const long double err = std::abs(cl(c[e], c[e + 1]) - exact);
            ASSERT_LE(err, 8 * std::ldexp(1.0L, -24) * scale)
                << mb.name << " " << l[0] << l[1] << " row " << i << " col " << j;
          }
      }
}

INSTANTIATE_TEST_SUITE_P(CgemmK1, Members, ::testing::ValuesIn(k_members),
                         [](const ::testing::TestParamInfo<member>& i) {
                           return std::string(i.param.name);
                         });

// The test data has power: on it the fused forms with either operand first
// differ, so a member that took the wrong order in any step would fail.
TEST(CgemmK1Reference, OperandOrdersDifferOnTheTestData) {
  const member& avx2 = k_members[5];
  for (k1c_case k : {k1c_case::store, k1c_case::update, k1c_case::general}) {
    const float beta[2][2] = {{0, 0}, {1, 0}};
    const float* b = k == k1c_case::store ? beta[0] : k == k1c_case::update ? beta[1] : k_betas[2];
    const int64_t m = 33, n = 4, incx = 1, incy = 2;
    const std::vector<float> x = spread(2 * m, 7 + m), y = spread(2 * (2 * n - 1), 11 + n);
    const std::vector<float> c0 = spread(size_t(2 * m * n), 13 + m * n);
    std::vector<float> a(c0), s(c0);
    const float alpha[2] = {1.125f, -0.6875f};
    reference(avx2, "N", "N", m, n, alpha, x.data(), incx, y.data(), incy, b, a.data(), m,
              [](bool, bool, int64_t, int64_t, k1c_case, bool, const float*) { return 0; });
    reference(avx2, "N", "N", m, n, alpha, x.data(), incx, y.data(), incy, b, s.data(), m,
              [](bool, bool, int64_t, int64_t, k1c_case, bool, const float*) { return SF | BF; });
    int differ = 0;
    for (size_t e = 0; e < a.size(); ++e) differ += bits(a[e]) != bits(s[e]);
    EXPECT_GT(differ, int(a.size()) / 16) << "case " << int(k);
  }
}

// A worked example: with a fused product, a block row (t o x') and a single
// row (x' o t) of equal inputs round the imaginary part apart; the unfused
// avx member rounds both the same.
TEST(CgemmK1Worked, FusedOrderShowsUnfusedDoesNot) {
  const float e = std::ldexp(1.0f, -12);
  const int64_t m = 9, n = 1, one = 1;
  const float alpha[2] = {1, 0}, beta[2] = {0, 0}, y[2] = {1, 1 + e};
  std::vector<float> x(2 * m);
  for (int64_t i = 0; i < m; ++i) x[size_t(2 * i)] = 1 + e, x[size_t(2 * i + 1)] = -1;
  const float re = 2 + std::ldexp(1.0f, -11), im = std::ldexp(1.0f, -11);
  if (qvn_test::can_run_case(target::avx2, "member", "avx2")) {
    std::vector<float> c(2 * m, 7.0f);
    qvn::avx2::cgemm_k1_avx2("N", "N", &m, &n, alpha, x.data(), &one, y, &one, beta, c.data(), &m);
    for (int64_t i = 0; i < 8; ++i) {
      EXPECT_EQ(c[size_t(2 * i)], re);
      EXPECT_EQ(c[size_t(2 * i + 1)], im);
    }
    EXPECT_EQ(c[16], re);
    EXPECT_EQ(c[17], im + std::ldexp(1.0f, -24));
  }
  if (qvn_test::can_run_case(target::avx, "member", "avx")) {
    std::vector<float> c(2 * m, 7.0f);
    qvn::avx::cgemm_k1_avx("N", "N", &m, &n, alpha, x.data(), &one, y, &one, beta, c.data(), &m);
    for (int64_t i = 0; i < m; ++i) {
      EXPECT_EQ(c[size_t(2 * i)], re);
      EXPECT_EQ(c[size_t(2 * i + 1)], im);
    }
  }
}

// Rounding upward, the SSE2 members (which multiply by the sign-flipped
// imaginary part) and the add-subtract members round the real part of a
// product apart; each keeps its own form on every nest.
TEST(CgemmK1Rounding, DirectedModeKeepsEachMembersForm) {
  std::fesetround(FE_UPWARD);
  for (const member& mb : k_members) {
    if (!qvn_test::can_run_case(mb.tgt, "member", mb.name)) continue;
    for (const auto& l : k_letters)
      for (const auto& b : k_betas) {
        const scase s{l[0], l[1], {1.125f, -0.6875f}, {b[0], b[1]}};
        for (int64_t m : {1, 2, 3, 8, 9, 17, 33})
          for (int64_t incx : {1, 2})
            EXPECT_TRUE(same_as_reference(mb, s, m, 2, incx, 1, 0));
      }
  }
  // The two unfused forms do differ here.
  const member a = k_members[1], b = {"sep", target::def, cprod_form::sep, c_first_forms, nullptr};
  const int64_t m = 9, n = 2;
  const std::vector<float> x = spread(2 * m, 1), y = spread(4, 2);
  std::vector<float> ca = spread(size_t(2 * m * n), 3), cb(ca);
  const float alpha[2] = {1.125f, -0.6875f}, beta[2] = {0.75f, -1.3125f};
  reference(a, "N", "N", m, n, alpha, x.data(), 1, y.data(), 1, beta, ca.data(), m);
  reference(b, "N", "N", m, n, alpha, x.data(), 1, y.data(), 1, beta, cb.data(), m);
  std::fesetround(FE_TONEAREST);
  EXPECT_NE(ca, cb);
}

TEST(CgemmK1Dispatch, EachCpuTypeGetsItsMember) {
  struct pick {
    const char* level;
    const char* cbwr;
    const member* want;
  };
  const pick picks[] = {{"0", nullptr, &k_members[0]},      {"0", "COMPATIBLE", &k_members[1]},
                        {"2", nullptr, &k_members[2]},      {"2", "COMPATIBLE", &k_members[1]},
                        {"3", nullptr, &k_members[3]},      {"3", "COMPATIBLE", &k_members[3]},
                        {"4", nullptr, &k_members[4]},      {"5", nullptr, &k_members[5]},
                        {"7", nullptr, &k_members[6]},      {"8", nullptr, &k_members[7]}};
  for (const pick& p : picks) {
    if (!qvn_test::can_run_case(p.want->tgt, "level", p.level)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.level}};
    if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          // transa C: x is conjugated; x at stride 2.
          const int64_t m = 2, n = 2, incx = 2, incy = 1, ldc = 3;
          const float x[6] = {1, 1, 9, 9, 2, -1}, y[4] = {1, 0, 0, 1}, alpha[2] = {1, 0},
                      beta[2] = {0, 0};
          float c[12];
          for (float& v : c) v = 5;
          qvn::cgemm_k1_call("C", "N", &m, &n, alpha, x, &incx, y, &incy, beta, c, &ldc);
          // Column 0: conj(x) = (1,-1), (2,1); column 1: i*conj(x) = (1,1), (-1,2).
          const float want[12] = {1, -1, 2, 1, 5, 5, 1, 1, -1, 2, 5, 5};
          const bool right = qvn::cgemm_k1_slot.load() == p.want->fn &&
                             std::memcmp(c, want, sizeof c) == 0;
          std::exit(right ? 0 : 3);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "level " << p.level << " cbwr " << (p.cbwr ? p.cbwr : "-")
                              << r.out;
  }
}

TEST(CgemmK1Dispatch, UnsupportedCpuEndsTheProcess) {
  const auto r = qvn_test::run_in_child(
      [] {
        const int64_t m = 2, one = 1;
        const float v[4] = {1, 0, 1, 0}, s[2] = {1, 0};
        float c[4] = {};
        qvn::cgemm_k1_dispatch("N", "N", &m, &m, s, v, &one, v, &one, s, c, &m);
      },
      {{"QVN_DEBUG_CPU_TYPE", "1"}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("CPU 1 is not supported."), std::string::npos) << r.out;
}

}  // namespace

}  // namespace test_cgemm_k1
