// The double-precision scaled transpose-copy above the kernels: the letters
// of every target's front (either case, unknown letters write nothing),
// the line view of row- and column-major data, the variants' empty, small
// and large roads, and the dispatchers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lapack/qr/transpose/mat_transpose.h"
#include "support/child.h"
#include "support/targets.h"

namespace test_transpose_copy {

using namespace qvn;
using qvn_test::target;

namespace {

struct member {
  target t;
  const char* name;
  dmat_copy_fn* variant;
  dmat_copy_front_fn* front;
  smat_copy_fn* svariant;
  smat_copy_front_fn* sfront;
};
#define QVN_MEMBER(t) \
  {target::t, #t, t::dmat_copy_##t, t::dmat_copy_front_##t, t::smat_copy_##t, t::smat_copy_front_##t}
const member members[] = {QVN_MEMBER(avx512), QVN_MEMBER(avx512_tkr), QVN_MEMBER(avx2),
                          QVN_MEMBER(avx),    QVN_MEMBER(mc3),        QVN_MEMBER(mc),
                          QVN_MEMBER(def)};
#undef QVN_MEMBER

const double sentinel = -777.25;

// A(i, j) of a rows x cols matrix in the given ordering.
double& at(std::vector<double>& m, char ordering, uint64_t ld, uint64_t i, uint64_t j) {
  return ordering == 'R' || ordering == 'r' ? m[i * ld + j] : m[j * ld + i];
}

// What B must hold: alpha*op(A) in A's ordering, the gaps as they were.
std::vector<double> expected(char ordering, char trans, uint64_t rows, uint64_t cols, double alpha,
                             std::vector<double> a, uint64_t lda, size_t bsize, uint64_t ldb) {
  std::vector<double> b(bsize, sentinel);
  const char t = static_cast<char>(trans & ~0x20);
  const char o = static_cast<char>(ordering & ~0x20);
  if ((t != 'N' && t != 'T' && t != 'C' && t != 'R') || (o != 'R' && o != 'C')) return b;
  const bool tr = t == 'T' || t == 'C';
  for (uint64_t i = 0; i < rows; ++i)
    for (uint64_t j = 0; j < cols; ++j) {
      const double v = alpha * at(a, o, lda, i, j);
      if (tr)
        at(b, o, ldb, j, i) = v;
      else
        at(b, o, ldb, i, j) = v;
    }
  return b;
}

// First in this file, and every call in a child: the slots are
// once-per-process state that the variants' large road fills in this process.
TEST(TransposeCopy, DispatchersReachAFrontOrEndOnAnUnknownCpu) {
  const auto good = qvn_test::run_in_child([] {
    std::vector<double> a(64 * 65), b(65 * 64, sentinel);
    for (size_t i = 0; i < a.size(); ++i) a[i] = double(i);
    dmat_copy_dispatch('R', 'T', 64, 65, 1.0, a.data(), 65, b.data(), 64, 1, 1);
    const bool t = b[3 * 64 + 2] == a[2 * 65 + 3];
    dmat_copy_front_entry('R', 'N', 2, 2, 2.0, a.data(), 65, 1, b.data(), 64, 1);
    std::vector<float> as(64 * 129), bs(129 * 64, 0.0f);
    for (size_t i = 0; i < as.size(); ++i) as[i] = float(i);
    smat_copy_dispatch('R', 'T', 64, 129, 1.0f, as.data(), 129, bs.data(), 64, 1, 1);
    const bool st = bs[3 * 64 + 2] == as[2 * 129 + 3];
    std::printf("%d%d%d", t, b[64 + 1] == 2.0 * a[65 + 1], st);
  });
  EXPECT_EQ(good.exit_code, 0);
  EXPECT_EQ(good.out, "111");
  for (int which = 0; which < 4; ++which) {
    const auto bad = qvn_test::run_in_child(
        [&] {
          if (which == 0)
            dmat_copy_dispatch('R', 'T', 1, 1, 1.0, nullptr, 1, nullptr, 1, 1, 1);
          else if (which == 1)
            dmat_copy_front_dispatch('R', 'T', 1, 1, 1.0, nullptr, 1, 1, nullptr, 1, 1);
          else if (which == 2)
            smat_copy_dispatch('R', 'T', 1, 1, 1.0f, nullptr, 1, nullptr, 1, 1, 1);
          else
            smat_copy_front_dispatch('R', 'T', 1, 1, 1.0f, nullptr, 1, 1, nullptr, 1, 1);
          std::printf("returned");
        },
        {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.out, "Orvex QVN ERROR: CPU 1 is not supported.\n");
  }
}

struct letter_case {
  char ordering, trans;
};

TEST(TransposeCopy, FrontsFollowTheLetters) {
  const letter_case letters[] = {{'R', 'N'}, {'R', 'T'}, {'C', 'C'}, {'C', 'R'}, {'c', 't'},
                                 {'r', 'c'}, {'c', 'n'}, {'r', 'r'}, {'X', 'T'}, {'C', 'X'}};
  // A 3 x 5 with lda 4 (column-major: the fourth element of each column is
  // a gap that must never be read; it holds a NaN that would show in B).
  const uint64_t rows = 3, cols = 5;
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "transpose-copy front", mb.name)) continue;
    for (const letter_case& l : letters) {
      const bool row_major = l.ordering == 'R' || l.ordering == 'r';
      const uint64_t lda = row_major ? 7 : 4;
      const char t = static_cast<char>(l.trans & ~0x20);
      const bool tr = t == 'T' || t == 'C';
      const uint64_t ldb = (row_major != tr) ? 5 + 1 : 3 + 2;
      std::vector<double> a(40, std::numeric_limits<double>::quiet_NaN());
      for (uint64_t i = 0; i < rows; ++i)
        for (uint64_t j = 0; j < cols; ++j) at(a, l.ordering, lda, i, j) = double(1 + i + 10 * j);
      std::vector<double> b(40, sentinel);
      mb.front(l.ordering, l.trans, rows, cols, -2.0, a.data(), lda, 1, b.data(), ldb, 1);
      const auto want = expected(l.ordering, l.trans, rows, cols, -2.0, a, lda, b.size(), ldb);
      for (size_t i = 0; i < b.size(); ++i)
        ASSERT_EQ(std::memcmp(&b[i], &want[i], 8), 0)
            << mb.name << " " << l.ordering << l.trans << " element " << i << ": " << b[i];
      // The single front on the same values (exact in single precision).
      std::vector<float> as(a.begin(), a.end()), bs(40, float(sentinel));
      mb.sfront(l.ordering, l.trans, rows, cols, -2.0f, as.data(), lda, 1, bs.data(), ldb, 1);
      for (size_t i = 0; i < bs.size(); ++i)
        ASSERT_EQ(bs[i], float(want[i])) << mb.name << " single " << l.ordering << l.trans << " " << i;
    }
  }
}

// Empty matrices write nothing; small (to the own front) and large (through
// the front dispatcher) roads give the same B.
TEST(TransposeCopy, VariantsEmptySmallAndLarge) {
  struct size_case {
    uint64_t rows, cols;
  };
  const size_case sizes[] = {{0, 7},    {7, 0},     {64, 64},  {64, 65}, {16, 300},
                             {17, 300}, {64, 128}, {64, 129}, {5, 3}};
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "transpose-copy variant", mb.name)) continue;
    for (const size_case& s : sizes)
      for (char trans : {'T', 'N'}) {
        const uint64_t lda = s.rows + 3, ldb = (trans == 'T' ? s.cols : s.rows) + 1;
        std::vector<double> a(lda * (s.cols + 1) + 1);
        for (size_t i = 0; i < a.size(); ++i) a[i] = double(i % 1009) - 300.5;
        const size_t bsize = ldb * (trans == 'T' ? s.rows : s.cols) + 8;
        std::vector<double> b(bsize, sentinel);
        mb.variant('C', trans, s.rows, s.cols, 1.5, a.data(), lda, b.data(), ldb, 1, 1);
        const auto want = expected('C', trans, s.rows, s.cols, 1.5, a, lda, bsize, ldb);
        ASSERT_EQ(std::memcmp(b.data(), want.data(), bsize * 8), 0)
            << mb.name << " " << s.rows << "x" << s.cols << " " << trans;
        std::vector<float> as(a.begin(), a.end()), bs(bsize, float(sentinel));
        mb.svariant('C', trans, s.rows, s.cols, 1.5f, as.data(), lda, bs.data(), ldb, 1, 1);
        for (size_t i = 0; i < bsize; ++i)
          ASSERT_EQ(bs[i], float(want[i])) << mb.name << " single " << s.rows << "x" << s.cols;
      }
  }
}

}  // namespace

}  // namespace test_transpose_copy
