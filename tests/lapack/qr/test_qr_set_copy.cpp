// Matrix set and copy: which elements each UPLO letter reaches, the
// diagonal rule of the whole-matrix set, bit-exact moves, and that nothing
// outside the selected part (or beyond M rows) is written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "lapack/qr/qr.h"

namespace test_qr_set_copy {

namespace {

// 'a' ALPHA, 'b' BETA, '.' untouched, per element of a 4 by 3 (M by N) set
// or copy inside a 5 by 3 array; rows listed top to bottom.
struct set_case {
  const char* uplo;
  int64_t m, n;
  const char* want;  // 5 rows of 3 characters (row-major for readability)
};

TEST(QrSetCopy, SetReachesTheSelectedPart) {
  const set_case cases[] = {
      {"U", 4, 3, "baa" ".ba" "..b" "..." "..."},
      {"u", 2, 3, "baa" ".ba" "..." "..." "..."},
      {"L", 4, 3, "b.." "ab." "aab" "aaa" "..."},
      {"l", 2, 3, "b.." "ab." "..." "..." "..."},  // M <= N: column M only its diagonal
      {"A", 4, 3, "baa" "aba" "aab" "aaa" "..."},
      {" ", 4, 3, "baa" "aba" "aab" "aaa" "..."},
      {"U", 4, 1, "b.." "..." "..." "..." "..."},
      {"A", 0, 3, "..." "..." "..." "..." "..."},
      {"L", 4, -1, "..." "..." "..." "..." "..."},
  };
  for (const set_case& c : cases) {
    std::vector<double> a(15, 9.0);
    const int64_t lda = 5;
    const double alpha = 1, beta = 2;
    qvn::DLASET(c.uplo, &c.m, &c.n, &alpha, &beta, a.data(), &lda);
    std::vector<float> f(15, 9.0f);
    const float fa = 1, fb = 2;
    qvn::slaset_entry(c.uplo, &c.m, &c.n, &fa, &fb, f.data(), &lda);
    std::vector<float> z(30, 9.0f);
    const float za[2] = {1, -1}, zb[2] = {2, -2};
    qvn::CLASET(c.uplo, &c.m, &c.n, za, zb, z.data(), &lda);
    for (int64_t i = 0; i < 5; ++i)
      for (int64_t j = 0; j < 3; ++j) {
        const char w = c.want[i * 3 + j];
        const double v = w == 'a' ? 1 : w == 'b' ? 2 : 9;
        EXPECT_EQ(a[i + j * lda], v) << c.uplo << " " << c.m << "x" << c.n << " (" << i << "," << j << ")";
        EXPECT_EQ(f[i + j * lda], static_cast<float>(v));
        EXPECT_EQ(z[2 * (i + j * lda)], static_cast<float>(v));
        EXPECT_EQ(z[2 * (i + j * lda) + 1], w == '.' ? 9.0f : -static_cast<float>(v));
      }
  }
}

TEST(QrSetCopy, WholeSetKeepsAlphaOnAnEqualDiagonal) {
  const int64_t m = 3, n = 3;
  std::vector<double> a(9, 5);
  const double pz = 0.0, nz = -0.0, nan = std::numeric_limits<double>::quiet_NaN();
  qvn::DLASET("A", &m, &n, &pz, &nz, a.data(), &m);
  for (double x : a) EXPECT_FALSE(std::signbit(x));  // +0 stays on the diagonal
  qvn::DLASET("U", &m, &n, &pz, &nz, a.data(), &m);
  EXPECT_TRUE(std::signbit(a[0]));  // a triangle always writes its diagonal
  qvn::DLASET("A", &m, &n, &nan, &nan, a.data(), &m);
  for (double x : a) EXPECT_TRUE(std::isnan(x));
  // Complex: equal only when both parts are.
  std::vector<float> z(18, 5);
  const float al[2] = {1, 0}, be[2] = {1, 3};
  qvn::claset_entry("A", &m, &n, al, be, z.data(), &m);
  EXPECT_EQ(z[1], 3.0f);
  EXPECT_EQ(z[3], 0.0f);
}

TEST(QrSetCopy, CopyReachesTheSelectedPart) {
  struct copy_case {
    const char* uplo;
    int64_t m, n;
    const char* want;  // 'c' copied, '.' untouched; 4 rows by 5 columns
  };
  const copy_case cases[] = {
      {"U", 3, 5, "ccccc" ".cccc" "..ccc" "....."},  // columns past M copy all M rows
      {"L", 3, 5, "c...." "cc..." "ccc.." "....."},  // columns past M copy nothing
      {"x", 3, 5, "ccccc" "ccccc" "ccccc" "....."},
      {"U", 0, 5, "....." "....." "....." "....."},
  };
  for (const copy_case& c : cases) {
    const int64_t lda = 4, ldb = 4;
    std::vector<double> a(20), b(20, -1);
    for (int i = 0; i < 20; ++i) a[static_cast<size_t>(i)] = i + 0.5;
    a[0] = -0.0;
    qvn::DLACPY(c.uplo, &c.m, &c.n, a.data(), &lda, b.data(), &ldb);
    std::vector<float> fa(a.begin(), a.end()), fb(20, -1);
    qvn::slacpy_entry(c.uplo, &c.m, &c.n, fa.data(), &lda, fb.data(), &ldb);
    std::vector<float> za(40), zb(40, -1);
    for (int i = 0; i < 40; ++i) za[static_cast<size_t>(i)] = i + 0.25f;
    qvn::clacpy_entry(c.uplo, &c.m, &c.n, za.data(), &lda, zb.data(), &ldb);
    for (int64_t i = 0; i < 4; ++i)
      for (int64_t j = 0; j < 5; ++j) {
        const bool copied = c.want[i * 5 + j] == 'c';
        const int64_t e = i + j * lda;
        EXPECT_EQ(std::memcmp(&b[e], copied ? &a[e] : &b[e], 8), 0);
        EXPECT_EQ(b[e] == -1.0, !copied) << c.uplo << " (" << i << "," << j << ")";
        EXPECT_EQ(fb[e] == -1.0f, !copied);
        EXPECT_EQ(zb[2 * e + 1], copied ? za[2 * e + 1] : -1.0f);
      }
    if (c.m > 0) {
      EXPECT_TRUE(std::signbit(b[0]));
    }
  }
}

}  // namespace

}  // namespace test_qr_set_copy
