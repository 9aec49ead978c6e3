// The pack and the solve kernels of the mc DTRSM leaves: the pack holds
// exactly the documented pairs for every side/uplo/trans/diag and order,
// reads nothing outside its triangle and writes nothing past its size; the
// kernels equal the reference solves bit for bit (values whose sums round
// differently in other orders; aligned and unaligned B; any strip stride),
// are accurate against a long-double residual, honour the unit forms and
// signed zeros, and stay inside their operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/d/mc/dtrsm_mc.h"
#include "blas3/d/mc/dtrsm_ref_mc.h"
#include "support/arrays.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_dtrsm_kernels_mc {

using qvn_test::aligned_doubles;
using qvn_test::target;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

int64_t pack_doubles(int64_t n) {
  const int64_t nb = (n + 3) / 4;
  return (128 * nb * nb + 32 * nb) / 8;
}

// A triangle of order n in an lda x n array at a phase: wide-mantissa
// entries in the stored triangle, diagonal of magnitude 2..4 (so the
// solves stay well conditioned), NaN in the other triangle.
struct tri {
  aligned_doubles s;
  int64_t n, lda;
  tri(int64_t n_, int64_t lda_, bool upper, int64_t phase = 0, uint32_t seed = 1)
      : s(lda_ * (n_ > 0 ? n_ : 1), phase), n(n_), lda(lda_) {
    qvn_test::fill_wide(s.p, s.len, seed, -4, -1);
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < lda; ++i) {
        double& v = s.p[i + j * lda];
        if (i == j) v = (v < 0 ? -2.0 : 2.0) + v;
        else if (i >= n || (upper ? i > j : i < j)) v = kNaN;
      }
  }
  double* a() const { return s.p; }
};

struct opts {
  const char *side, *uplo, *trans, *diag;
};

void pack(const opts& o, int64_t n, const double* a, int64_t lda, double* buf) {
  qvn::mc::dtrsm_pack_diag_inv_mc(o.side, o.uplo, o.trans, o.diag, &n, a, &lda, buf);
}

bool up(const char* c) { return *c == 'U' || *c == 'u'; }
bool nt(const char* c) { return *c == 'N' || *c == 'n'; }

// ---- pack ------------------------------------------------------------------------------

TEST(DtrsmPackMc, EveryCaseHoldsTheDocumentedPairs) {
  QVN_REQUIRE_TARGET(target::mc);
  const char* sides[] = {"R", "l"};
  const char* uplos[] = {"U", "L", "u"};
  const char* transs[] = {"N", "T", "C", "t"};
  const char* diags[] = {"N", "U", "u"};
  for (const char* side : sides)
    for (const char* uplo : uplos)
      for (const char* trans : transs)
        for (const char* diag : diags)
          for (int64_t n : {1, 3, 4, 5, 8, 13, 32})
            for (int64_t lda_extra : {0, 1})
              for (int64_t phase : {0, 1}) {
                SCOPED_TRACE(::testing::Message() << side << uplo << trans << diag << " n=" << n
                                                  << " lda+" << lda_extra << " phase " << phase);
                tri t(n, n + lda_extra, up(uplo), phase, uint32_t(n));
                if (up(diag))
                  for (int64_t i = 0; i < n; ++i) t.a()[i + i * t.lda] = kNaN;
                const int64_t size = pack_doubles(n);
                aligned_doubles buf(size + 8);
                for (int64_t i = 0; i < buf.len; ++i) buf.p[i] = -77.0;
                pack({side, uplo, trans, diag}, n, t.a(), t.lda, buf.p);
                const std::vector<double> want = qvn::ref::dtrsm_pack_mc(
                    *side == 'l', up(uplo), nt(trans), up(diag), n, t.a(), t.lda);
                ASSERT_EQ(int64_t(want.size()) * 2, size);
                for (size_t e = 0; e < want.size(); ++e) {
                  ASSERT_TRUE(qvn_test::same_bits(buf.p[2 * e], want[e])) << "pair " << e;
                  ASSERT_TRUE(qvn_test::same_bits(buf.p[2 * e + 1], want[e])) << "pair " << e;
                }
                for (int64_t i = size; i < buf.len; ++i) ASSERT_EQ(buf.p[i], -77.0);
              }
}

// The three worked layouts, written out entry by entry.
TEST(DtrsmPackMc, WorkedExamples) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int c = 0; c < 3; ++c) {
    const int64_t n = c == 2 ? 5 : 8;
    const bool upper = c != 1;
    tri t(n, n, upper, 0, 9);
    auto a = [&](int64_t i, int64_t j) { return t.a()[i + j * n]; };
    std::vector<double> want;
    if (c == 0) {  // R, U, N
      want = {1 / a(0, 0), a(0, 1), a(0, 2), a(0, 3), 1 / a(1, 1), a(1, 2), a(1, 3),
              1 / a(2, 2), a(2, 3), 1 / a(3, 3)};
      for (int64_t k = 0; k < 4; ++k)
        for (int64_t j = 4; j < 8; ++j) want.push_back(a(k, j));
      for (double v : {1 / a(4, 4), a(4, 5), a(4, 6), a(4, 7), 1 / a(5, 5), a(5, 6), a(5, 7),
                       1 / a(6, 6), a(6, 7), 1 / a(7, 7)})
        want.push_back(v);
    } else if (c == 1) {  // R, L, N: backward
      want = {1 / a(7, 7), a(7, 6), a(7, 5), a(7, 4), 1 / a(6, 6), a(6, 5), a(6, 4),
              1 / a(5, 5), a(5, 4), 1 / a(4, 4)};
      for (int64_t k = 7; k >= 4; --k)
        for (int64_t j = 3; j >= 0; --j) want.push_back(a(k, j));
      for (double v : {1 / a(3, 3), a(3, 2), a(3, 1), a(3, 0), 1 / a(2, 2), a(2, 1), a(2, 0),
                       1 / a(1, 1), a(1, 0), 1 / a(0, 0)})
        want.push_back(v);
    } else {  // n = 5, R, U, N
      want = {1 / a(0, 0), a(0, 1), a(0, 2), a(0, 3), 1 / a(1, 1), a(1, 2), a(1, 3),
              1 / a(2, 2), a(2, 3), 1 / a(3, 3)};
      for (int64_t k = 0; k < 4; ++k)
        for (double v : {a(k, 4), 0.0, 0.0, 0.0}) want.push_back(v);
      want.push_back(1 / a(4, 4));
      for (int i = 0; i < 9; ++i) want.push_back(0.0);
    }
    aligned_doubles buf(pack_doubles(n));
    pack({"R", upper ? "U" : "L", "N", "N"}, n, t.a(), n, buf.p);
    ASSERT_EQ(int64_t(want.size()) * 2, buf.len) << c;
    for (size_t e = 0; e < want.size(); ++e)
      EXPECT_TRUE(qvn_test::same_bits(buf.p[2 * e], want[e]) &&
                  qvn_test::same_bits(buf.p[2 * e + 1], want[e]))
          << "example " << c << " pair " << e;
  }
}

TEST(DtrsmPackMc, SizesZerosAndSides) {
  QVN_REQUIRE_TARGET(target::mc);
  // 160, 576 and 8448 bytes; the last diagonal block of order 32 at 8288.
  EXPECT_EQ(pack_doubles(1) * 8, 160);
  EXPECT_EQ(pack_doubles(8) * 8, 576);
  EXPECT_EQ(pack_doubles(32) * 8, 8448);
  tri t(32, 32, true);
  aligned_doubles buf(pack_doubles(32));
  pack({"R", "U", "N", "N"}, 32, t.a(), 32, buf.p);
  EXPECT_EQ(buf.p[8288 / 8], 1.0 / t.a()[28 + 28 * 32]);
  EXPECT_EQ(buf.p[8288 / 8 - 2], t.a()[27 + 31 * 32]);

  // A non-unit -0.0 on the diagonal gives -inf twice.
  t.a()[0] = -0.0;
  pack({"R", "U", "N", "N"}, 32, t.a(), 32, buf.p);
  EXPECT_TRUE(std::isinf(buf.p[0]) && buf.p[0] < 0 && buf.p[1] == buf.p[0]);

  // n <= 0 writes nothing.
  for (int64_t n : {0, -3}) {
    aligned_doubles b(4);
    for (int64_t i = 0; i < 4; ++i) b.p[i] = 5.0;
    pack({"R", "U", "N", "N"}, n, static_cast<const double*>(qvn_test::no_access_page()), 1, b.p);
    for (int64_t i = 0; i < 4; ++i) EXPECT_EQ(b.p[i], 5.0);
  }

  // The left side packs as the right side with the other trans letter.
  for (const char* uplo : {"U", "L"})
    for (int tr = 0; tr < 2; ++tr) {
      tri a(13, 15, up(uplo), 1, 4);
      aligned_doubles l(pack_doubles(13)), r(pack_doubles(13));
      pack({"L", uplo, tr ? "T" : "N", "N"}, 13, a.a(), 15, l.p);
      pack({"R", uplo, tr ? "N" : "T", "N"}, 13, a.a(), 15, r.p);
      EXPECT_TRUE(qvn_test::same_bits(l.p, r.p, l.len)) << uplo << tr;
    }
}

// Bounds of the pack: A (lda = n) and the buffer flush against a guard page
// at their end, then at their start.
TEST(DtrsmPackMc, StaysInsideItsOperands) {
  QVN_REQUIRE_TARGET(target::mc);
  for (bool at_end : {true, false})
    for (const char* side : {"R", "L"})
      for (const char* uplo : {"U", "L"})
        for (const char* trans : {"N", "T"})
          for (const char* diag : {"N", "U"})
            for (int64_t n : {1, 6, 9}) {
              tri t(n, n, up(uplo), 0, 3);
              qvn_test::guarded_array<double> a(size_t(n * n), at_end),
                  buf(size_t(pack_doubles(n)), at_end);
              std::memcpy(a.data, t.a(), size_t(n * n) * sizeof(double));
              pack({side, uplo, trans, diag}, n, a.data, n, buf.data);
              const std::vector<double> want =
                  qvn::ref::dtrsm_pack_mc(*side == 'L', up(uplo), nt(trans), up(diag), n, a.data, n);
              for (size_t e = 0; e < want.size(); ++e)
                ASSERT_TRUE(qvn_test::same_bits(buf.data[2 * e], want[e]) &&
                            qvn_test::same_bits(buf.data[2 * e + 1], want[e]))
                    << side << uplo << trans << diag << " n=" << n << " pair " << e;
            }
}

// ---- kernels ---------------------------------------------------------------------------

struct kcase {
  bool upper, notrans, unit;
};

const kcase k_cases[] = {{true, true, false},  {true, false, false}, {false, true, false},
                         {false, false, false}, {true, true, true},  {false, false, true},
                         {true, false, true},   {false, true, true}};

// Right side: pack, kernel, compare the kernel's rows with the reference
// and every other element of B's buffer with its old value.
::testing::AssertionResult right_matches(const kcase& kc, int64_t m, int64_t n, int64_t ldb_extra,
                                         int64_t b_phase, int64_t stride_extra,
                                         bool check_work = false) {
  const int64_t m4 = m / 4 * 4, ldb = m + ldb_extra;
  tri t(n, n + 1, kc.upper, 0, uint32_t(n * 3 + 1));
  aligned_doubles pk(pack_doubles(n > 0 ? n : 1));
  const char* uplo = kc.upper ? "U" : "L";
  const char* trans = kc.notrans ? "N" : "T";
  pack({"R", uplo, trans, kc.unit ? "U" : "N"}, n, t.a(), t.lda, pk.p);
  aligned_doubles b(ldb * (n > 0 ? n : 1) + 2, b_phase);
  qvn_test::fill_wide(b.p, b.len, uint32_t(m * 7 + n), -20, 20);
  std::vector<double> want(b.p, b.p + b.len);
  qvn::ref::dtrsm_right_mc(kc.upper, kc.notrans, kc.unit, m4, n, t.a(), t.lda, want.data(), ldb);
  const int64_t stride = 4 * n + stride_extra, strips = m4 / 4;
  aligned_doubles work((strips > 0 ? strips - 1 : 0) * stride + 4 * n + 2);
  const bool fwd = kc.upper == kc.notrans;
  double* start = fwd ? b.p : b.p + ldb * (n - 1) + m4 - 2;
  const int64_t flag = kc.unit ? 0 : 1;
  (fwd ? qvn::mc::dtrsm_kernel_right_upper_mc : qvn::mc::dtrsm_kernel_right_lower_mc)(
      &m, &n, pk.p, work.p, &stride, start, &ldb, &flag);
  const int64_t d = qvn_test::first_diff(b.p, want.data(), b.len);
  if (d >= 0)
    return ::testing::AssertionFailure()
           << "upper " << kc.upper << " notrans " << kc.notrans << " unit " << kc.unit
           << " m=" << m << " n=" << n << " ldb+" << ldb_extra << " phase " << b_phase
           << " stride+" << stride_extra << ": element " << d << " (row " << d % ldb << ")";
  if (check_work)
    for (int64_t s = 0; s < strips; ++s)
      for (int64_t c = 0; c < n; ++c)
        for (int64_t r = 0; r < 4; ++r) {
          // Forward: rows i..i+3; backward: pairs (i+2, i+3), (i, i+1), strips bottom-up.
          const int64_t top = fwd ? 4 * s : m4 - 4 - 4 * s;
          const int64_t row = fwd ? top + r : top + (r + 2) % 4;
          const int64_t colb = fwd ? c : n - 1 - c;
          if (!qvn_test::same_bits(work.p[s * stride + 4 * c + r], want[size_t(row + colb * ldb)]))
            return ::testing::AssertionFailure() << "work area, strip " << s << " column " << c;
        }
  return ::testing::AssertionSuccess();
}

TEST(DtrsmKernelRightMc, EqualsTheReferenceBitForBit) {
  QVN_REQUIRE_TARGET(target::mc);
  for (const kcase& kc : k_cases)
    for (int64_t n : {0, 1, 2, 3, 4, 5, 7, 8, 13, 32, 33, 36})
      for (int64_t m : {4, 7, 12})
        for (int64_t ldb_extra : {0, 1})
          for (int64_t phase : {0, 1})
            EXPECT_TRUE(right_matches(kc, m, n, ldb_extra, phase, 0, n > 0));
}

// Any even strip stride gives the same B, 0 included.
TEST(DtrsmKernelRightMc, StripStrideChangesNothing) {
  QVN_REQUIRE_TARGET(target::mc);
  for (const kcase& kc : k_cases)
    for (int64_t n : {5, 13}) {
      EXPECT_TRUE(right_matches(kc, 12, n, 2, 0, -4 * n));
      EXPECT_TRUE(right_matches(kc, 12, n, 2, 0, 6));
    }
}

// Left side: the leaf's M rows with the kernel's Mb rows at the bottom
// (upper op(A), solved upward) or top (lower op(A)), N columns of which
// the first 4*floor(N/4) are solved.
::testing::AssertionResult left_matches(const kcase& kc, int64_t mb, int64_t n, int64_t ldb_extra,
                                        int64_t b_phase, int64_t stride_extra,
                                        bool check_work = false) {
  const int64_t n4 = n / 4 * 4, extra = 2, m = mb + extra, ldb = m + ldb_extra;
  tri t(mb, mb + 3, kc.upper, 0, uint32_t(mb + 5));
  aligned_doubles pk(pack_doubles(mb));
  const char* uplo = kc.upper ? "U" : "L";
  pack({"L", uplo, kc.notrans ? "N" : "T", kc.unit ? "U" : "N"}, mb, t.a(), t.lda, pk.p);
  aligned_doubles b(ldb * n + 1, b_phase);
  qvn_test::fill_wide(b.p, b.len, uint32_t(mb * 3 + n), -20, 20);
  std::vector<double> want(b.p, b.p + b.len);
  const bool op_upper = kc.upper == kc.notrans;
  // The kernel's rows: rows extra..m-1 when op(A) is upper, 0..mb-1 otherwise.
  const int64_t first = op_upper ? extra : 0;
  qvn::ref::dtrsm_left_mc(kc.upper, kc.notrans, kc.unit, mb, n4, t.a(), t.lda,
                          want.data() + first, ldb);
  const int64_t stride = 4 * mb + stride_extra, strips = n4 / 4;
  aligned_doubles work((strips > 0 ? strips - 1 : 0) * stride + 4 * mb + 2);
  double* start = op_upper ? b.p + m - 1 : b.p;
  const int64_t flag = kc.unit ? 2 : 1;
  (op_upper ? qvn::mc::dtrsm_kernel_left_upper_mc : qvn::mc::dtrsm_kernel_left_lower_mc)(
      &mb, &n, pk.p, work.p, &stride, start, &ldb, &flag);
  const int64_t d = qvn_test::first_diff(b.p, want.data(), b.len);
  if (d >= 0)
    return ::testing::AssertionFailure()
           << "upper " << kc.upper << " notrans " << kc.notrans << " unit " << kc.unit
           << " mb=" << mb << " n=" << n << " ldb+" << ldb_extra << " phase " << b_phase
           << " stride+" << stride_extra << ": element " << d << " (row " << d % ldb
           << ", column " << d / ldb << ")";
  if (check_work)
    for (int64_t s = 0; s < strips; ++s)
      for (int64_t k = 0; k < mb; ++k)
        for (int64_t c = 0; c < 4; ++c) {
          const int64_t row = op_upper ? m - 1 - k : k;
          if (!qvn_test::same_bits(work.p[s * stride + 4 * k + c],
                                   want[size_t(row + (4 * s + c) * ldb)]))
            return ::testing::AssertionFailure() << "work area, strip " << s << " row " << k;
        }
  return ::testing::AssertionSuccess();
}

TEST(DtrsmKernelLeftMc, EqualsTheReferenceBitForBit) {
  QVN_REQUIRE_TARGET(target::mc);
  for (const kcase& kc : k_cases)
    for (int64_t mb : {4, 8, 12, 32, 68})
      for (int64_t n : {3, 4, 7, 12})
        for (int64_t ldb_extra : {0, 1})
          for (int64_t phase : {0, 1})
            EXPECT_TRUE(left_matches(kc, mb, n, ldb_extra, phase, 0, true));
}

TEST(DtrsmKernelLeftMc, StripStrideChangesNothing) {
  QVN_REQUIRE_TARGET(target::mc);
  for (const kcase& kc : k_cases) {
    EXPECT_TRUE(left_matches(kc, 12, 12, 1, 1, -48));
    EXPECT_TRUE(left_matches(kc, 12, 12, 1, 1, 10));
  }
}

// Accuracy: the solved rows satisfy X*op(A) = B (right) and op(A)*X = B
// (left) to a small multiple of the working precision, in long double.
TEST(DtrsmKernelsMc, ResidualAgainstLongDouble) {
  QVN_REQUIRE_TARGET(target::mc);
  const double eps = std::numeric_limits<double>::epsilon();
  for (const kcase& kc : k_cases)
    for (bool right : {true, false}) {
      const int64_t order = 29, other = 8, ld = order + 3;
      tri t(order, order, kc.upper, 0, 77);
      auto opa = [&](int64_t i, int64_t j) -> long double {
        if (i == j && kc.unit) return 1;
        const bool in = kc.upper == kc.notrans ? i <= j : i >= j;
        if (!in) return 0;
        return kc.notrans ? t.a()[i + j * order] : t.a()[j + i * order];
      };
      const int64_t mb = right ? other : 28;  // the left kernel takes a multiple of four
      aligned_doubles pk(pack_doubles(order));
      pack({right ? "R" : "L", kc.upper ? "U" : "L", kc.notrans ? "N" : "T",
            kc.unit ? "U" : "N"},
           right ? order : mb, t.a(), order, pk.p);
      const int64_t rows = right ? other : mb, cols = right ? order : other;
      aligned_doubles b(ld * cols);
      qvn_test::fill_wide(b.p, b.len, 3, -1, 1);
      std::vector<double> b0(b.p, b.p + b.len);
      aligned_doubles work(4 * order * 4);
      const int64_t stride = 0, flag = kc.unit ? 0 : 1;
      const bool fwd = right ? kc.upper == kc.notrans : kc.upper != kc.notrans;
      if (right)
        (fwd ? qvn::mc::dtrsm_kernel_right_upper_mc : qvn::mc::dtrsm_kernel_right_lower_mc)(
            &rows, &cols, pk.p, work.p, &stride, fwd ? b.p : b.p + ld * (cols - 1) + rows - 2,
            &ld, &flag);
      else
        (fwd ? qvn::mc::dtrsm_kernel_left_lower_mc : qvn::mc::dtrsm_kernel_left_upper_mc)(
            &rows, &cols, pk.p, work.p, &stride, fwd ? b.p : b.p + rows - 1, &ld, &flag);
      for (int64_t i = 0; i < rows; ++i)
        for (int64_t j = 0; j < cols; ++j) {
          long double s = 0, mag = 0;
          const int64_t len = right ? order : rows;
          for (int64_t k = 0; k < len; ++k) {
            const long double p = right ? (long double)b.p[i + k * ld] * opa(k, j)
                                        : opa(i, k) * (long double)b.p[k + j * ld];
            s += p;
            mag += std::fabs(p);
          }
          EXPECT_LE(std::fabs(s - b0[size_t(i + j * ld)]), 4 * order * eps * mag)
              << (right ? "right" : "left") << " upper " << kc.upper << " notrans "
              << kc.notrans << " unit " << kc.unit << " (" << i << "," << j << ")";
        }
    }
}

// Unit forms: a flag other than 1 multiplies by nothing, whatever the
// reciprocal slots hold (NaN here); signed zeros follow b - (+0.0).
TEST(DtrsmKernelsMc, UnitFlagsAndSignedZeros) {
  QVN_REQUIRE_TARGET(target::mc);
  for (int64_t flag : {0, 2, -1}) {
    const int64_t n = 6, m = 4, ld = 4, stride = 24;
    tri t(n, n, true, 0, 8);
    for (int64_t i = 0; i < n; ++i) t.a()[i + i * n] = kNaN;
    aligned_doubles pk(pack_doubles(n)), work(4 * n), b(ld * n);
    pack({"R", "U", "N", "N"}, n, t.a(), n, pk.p);  // NaN reciprocals
    qvn_test::fill_wide(b.p, b.len, 2);
    std::vector<double> want(b.p, b.p + b.len);
    qvn::ref::dtrsm_right_mc(true, true, true, m, n, t.a(), n, want.data(), ld);
    qvn::mc::dtrsm_kernel_right_upper_mc(&m, &n, pk.p, work.p, &stride, b.p, &ld, &flag);
    EXPECT_TRUE(qvn_test::same_bits(b.p, want.data(), b.len)) << flag;
  }
  // Unit, order 2, t(0,1) = 1, b = -0.0 in both columns: both stay -0.0
  // (-0.0 - (+0.0), and +0.0 + 1*(-0.0) = +0.0).
  {
    const int64_t n = 2, m = 4, ld = 4, stride = 8, flag = 0;
    aligned_doubles a(4), pk(pack_doubles(2)), work(8), b(8);
    a.p[0] = a.p[3] = 1.0, a.p[2] = 1.0, a.p[1] = kNaN;
    pack({"R", "U", "N", "U"}, n, a.p, 2, pk.p);
    for (int64_t i = 0; i < 8; ++i) b.p[i] = -0.0;
    qvn::mc::dtrsm_kernel_right_upper_mc(&m, &n, pk.p, work.p, &stride, b.p, &ld, &flag);
    for (int64_t i = 0; i < 8; ++i) EXPECT_TRUE(b.p[i] == 0.0 && std::signbit(b.p[i])) << i;
    const int64_t mb = 4, cols = 2 * 2;
    aligned_doubles a4(16), pk4(pack_doubles(4)), w4(16), b4(16);
    for (int64_t i = 0; i < 16; ++i) a4.p[i] = (i % 5 == 0) ? kNaN : 1.0;
    pack({"L", "L", "N", "U"}, 4, a4.p, 4, pk4.p);
    for (int64_t i = 0; i < 16; ++i) b4.p[i] = -0.0;
    qvn::mc::dtrsm_kernel_left_lower_mc(&mb, &cols, pk4.p, w4.p, &stride, b4.p, &mb, &flag);
    for (int64_t i = 0; i < 16; ++i) EXPECT_TRUE(b4.p[i] == 0.0 && std::signbit(b4.p[i])) << i;
  }
  // Nothing to do: fewer than four rows (right) or columns (left).
  {
    const int64_t three = 3, eight = 8, stride = 0, flag = 1;
    const double* no = static_cast<const double*>(qvn_test::no_access_page());
    double* nob = const_cast<double*>(no);
    qvn::mc::dtrsm_kernel_right_upper_mc(&three, &eight, no, nob, &stride, nob, &eight, &flag);
    qvn::mc::dtrsm_kernel_right_lower_mc(&eight, &stride, no, nob, &stride, nob, &eight, &flag);
    qvn::mc::dtrsm_kernel_left_lower_mc(&eight, &three, no, nob, &stride, nob, &eight, &flag);
    qvn::mc::dtrsm_kernel_left_upper_mc(&eight, &three, no, nob, &stride, nob, &eight, &flag);
  }
}

// Bounds: B, the pack and the work area each flush against a guard page at
// their end, then at their start, with ldb equal to the rows solved.
TEST(DtrsmKernelsMc, StayInsideTheirOperands) {
  QVN_REQUIRE_TARGET(target::mc);
  for (bool at_end : {true, false})
    for (const kcase& kc : k_cases)
      for (int64_t order : {5, 8, 11}) {
        tri t(order, order, kc.upper, 0, 6);
        const int64_t other = 8, stride = 4 * order, flag = kc.unit ? 0 : 1;
        for (bool right : {true, false}) {
          const int64_t tri_order = right ? order : order / 4 * 4;
          const bool fwd = right ? kc.upper == kc.notrans : kc.upper != kc.notrans;
          // The left triangle is the leading (lower op) or trailing (upper op) block.
          const int64_t s = right || fwd ? 0 : order - tri_order;
          const double* a = t.a() + s + s * order;
          qvn_test::guarded_array<double> pk(size_t(pack_doubles(tri_order)), at_end);
          pack({right ? "R" : "L", kc.upper ? "U" : "L", kc.notrans ? "N" : "T",
                kc.unit ? "U" : "N"},
               tri_order, a, order, pk.data);
          const int64_t rows = right ? other : tri_order, cols = right ? order : other;
          qvn_test::guarded_array<double> b(size_t(rows * cols), at_end);
          qvn_test::guarded_array<double> w(size_t(stride * 2), at_end);
          qvn_test::fill_wide(b.data, rows * cols, 9);
          std::vector<double> want(b.data, b.data + rows * cols);
          if (right) {
            qvn::ref::dtrsm_right_mc(kc.upper, kc.notrans, kc.unit, rows, cols, t.a(), order,
                                     want.data(), rows);
            (fwd ? qvn::mc::dtrsm_kernel_right_upper_mc : qvn::mc::dtrsm_kernel_right_lower_mc)(
                &rows, &cols, pk.data, w.data, &stride,
                fwd ? b.data : b.data + rows * (cols - 1) + rows - 2, &rows, &flag);
          } else {
            qvn::ref::dtrsm_left_mc(kc.upper, kc.notrans, kc.unit, rows, cols, a, order,
                                    want.data(), rows);
            (fwd ? qvn::mc::dtrsm_kernel_left_lower_mc : qvn::mc::dtrsm_kernel_left_upper_mc)(
                &rows, &cols, pk.data, w.data, &stride, fwd ? b.data : b.data + rows - 1, &rows,
                &flag);
          }
          EXPECT_TRUE(qvn_test::same_bits(b.data, want.data(), rows * cols))
              << (right ? "right" : "left") << " order " << order << " at_end " << at_end;
        }
      }
}

}  // namespace

}  // namespace test_dtrsm_kernels_mc
