// In-place square transpose and transposed block exchange: bit-exact moves
// at the base-case, tile and 4 by 4 block edges, with the rows beyond the
// order (LDA > M) untouched.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "lapack/svd/bdsqr.h"

namespace test_transpose_rec {

namespace {

template <class T>
void tr(const char* op, int64_t m, int64_t n, T* a, int64_t lda, T* b, int64_t ldb) {
  if constexpr (sizeof(T) == 8)
    qvn::dtranspose_rec(op, &m, &n, a, &lda, b, &ldb);
  else
    qvn::stranspose_rec(op, &m, &n, a, &lda, b, &ldb);
}

// Distinct values per position, signed zeros and a NaN payload included, so
// any misplaced element shows bitwise.
template <class T>
std::vector<T> fill(int64_t rows, int64_t cols) {
  std::vector<T> a(static_cast<size_t>(rows * cols));
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<T>(i) + T(0.25);
  if (a.size() > 3) {
    a[1] = -T(0);
    uint64_t bits = sizeof(T) == 8 ? 0x7ff8000000001234ULL : 0x7fc01234ULL;
    std::memcpy(&a[2], &bits, sizeof(T));
  }
  return a;
}

template <class T>
bool same_bits(const T& x, const T& y) {
  return std::memcmp(&x, &y, sizeof(T)) == 0;
}

template <class T>
void square_cases() {
  for (int64_t m : {0, 1, 2, 3, 4, 5, 7, 127, 128, 129, 132, 300}) {
    const int64_t lda = m + 3;
    const std::vector<T> orig = fill<T>(lda, m > 0 ? m : 1);
    std::vector<T> a = orig;
    tr<T>("T", m, -7, a.data(), lda, nullptr, 0);
    bool ok = true;
    for (int64_t j = 0; j < m; ++j)
      for (int64_t i = 0; i < lda; ++i) {
        const T& want = i < m ? orig[j + i * lda] : orig[i + j * lda];
        ok = ok && same_bits(a[i + j * lda], want);
      }
    EXPECT_TRUE(ok) << "order " << m << " elem " << sizeof(T);
    tr<T>("T", m, 0, a.data(), lda, nullptr, 0);
    EXPECT_EQ(std::memcmp(a.data(), orig.data(), orig.size() * sizeof(T)), 0) << "twice " << m;
  }
}

TEST(TransposeRec, SquareInPlaceAcrossTileEdges) {
  square_cases<double>();
  square_cases<float>();
}

template <class T>
void exchange_cases() {
  struct shape {
    int64_t m, n;
  };
  for (const shape s : {shape{1, 1}, shape{5, 7}, shape{8, 4}, shape{4, 9}, shape{128, 1}}) {
    const int64_t lda = s.m + 2, ldb = s.n + 1;
    const std::vector<T> a0 = fill<T>(lda, s.n);
    std::vector<T> b0 = fill<T>(ldb, s.m);
    for (T& x : b0) x = -x;
    std::vector<T> a = a0, b = b0;
    tr<T>("E", s.m, s.n, a.data(), lda, b.data(), ldb);
    bool ok = true;
    for (int64_t j = 0; j < s.n; ++j)
      for (int64_t i = 0; i < lda; ++i)
        ok = ok && same_bits(a[i + j * lda], i < s.m ? b0[j + i * ldb] : a0[i + j * lda]);
    for (int64_t i = 0; i < s.m; ++i)
      for (int64_t j = 0; j < ldb; ++j)
        ok = ok && same_bits(b[j + i * ldb], j < s.n ? a0[i + j * lda] : b0[j + i * ldb]);
    EXPECT_TRUE(ok) << s.m << " x " << s.n;
  }
}

TEST(TransposeRec, TransposedExchangeOfTwoBlocks) {
  exchange_cases<double>();
  exchange_cases<float>();
}

// The letter is compared exactly: lower case and other letters do nothing.
TEST(TransposeRec, OtherLettersDoNothing) {
  for (const char* op : {"t", "e", "X"}) {
    std::vector<double> a = fill<double>(6, 6), b = a;
    const std::vector<double> a0 = a;
    tr<double>(op, 6, 6, a.data(), 6, b.data(), 6);
    EXPECT_EQ(std::memcmp(a.data(), a0.data(), a.size() * sizeof(double)), 0) << op;
    EXPECT_EQ(std::memcmp(b.data(), a0.data(), b.size() * sizeof(double)), 0) << op;
  }
}

}  // namespace

}  // namespace test_transpose_rec
