// Double-precision transpose and copy kernels of every target: each road
// (recursions, single line and column, page-blocked, tiled with 8- and
// 16-line blocks and both strip widths, the 2 x 2 nest) bitwise against a
// plain loop, the destination's gaps untouched, the block-size rules, the
// checked block copy, and nothing read or written past the operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "lapack/qr/transpose/mat_transpose.h"
#include "support/guard_pages.h"
#include "support/targets.h"

namespace test_transpose {

using namespace qvn;
using qvn_test::target;

namespace {

struct member {
  target t;
  const char* name;
  dmat_kernel_fn* transpose;
  dmat_kernel_fn* copy;
  block_copy_fn* block;
  smat_kernel_fn* stranspose;
  smat_kernel_fn* scopy;
};

#define QVN_MEMBER(t)                                                                         \
  {target::t, #t, t::dmat_transpose_kernel_##t, t::dmat_copy_kernel_##t, t::block_copy_##t, \
   t::smat_transpose_##t, t::smat_scale_copy_##t}
const member members[] = {QVN_MEMBER(avx512), QVN_MEMBER(avx512_tkr), QVN_MEMBER(avx2),
                          QVN_MEMBER(avx),    QVN_MEMBER(mc3),        QVN_MEMBER(mc),
                          QVN_MEMBER(def)};
#undef QVN_MEMBER

uint64_t bits(double x) {
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
uint32_t bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}
double from_bits(uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}
const double snan = from_bits(0x7ff4000000000123ull);  // signalling, with a payload
const double sentinel = -777.25;

template <class T>
using T_kernel = void(uint64_t, uint64_t, T, const T*, uint64_t, uint64_t, T*, uint64_t, uint64_t);

struct tcase {
  const char* what;
  uint64_t m, n, lda, inca, ldb, incb;
  double alpha;
  size_t b_offset;  // elements past a 64-byte boundary
};

const double nan_alpha = std::numeric_limits<double>::quiet_NaN();

const tcase cases[] = {
    {"scaled", 13, 11, 15, 1, 14, 1, 2.5, 0},
    {"NaN alpha", 6, 7, 7, 1, 8, 1, nan_alpha, 0},
    {"zero alpha", 5, 9, 9, 1, 6, 1, 0.0, 0},
    {"strided source", 9, 7, 20, 2, 12, 1, 1.0, 0},
    {"strided destination", 7, 9, 9, 1, 30, 3, 1.0, 0},
    {"lda zero", 6, 5, 0, 1, 8, 1, 1.0, 0},
    {"single line", 1, 37, 40, 1, 3, 1, 1.0, 0},
    {"single column", 37, 1, 3, 1, 40, 1, 1.0, 1},
    {"single column aligned", 21, 1, 2, 1, 24, 1, 1.0, 0},
    {"tiled 8-line blocks", 45, 37, 41, 1, 48, 1, 1.0, 0},
    {"tiled, odd ldb (unaligned stores)", 45, 37, 41, 1, 47, 1, 1.0, 0},
    {"B 8 mod 32: 2x2 nest", 45, 37, 41, 1, 48, 1, 1.0, 1},
    {"four lines: 2x2 nest", 4, 19, 19, 1, 8, 1, 1.0, 0},
    {"2x2 nest, wide and odd", 7, 13, 13, 1, 9, 1, 1.0, 1},
    {"16-line blocks", 40, 30, 1449, 1, 1449, 1, 1.0, 0},
    {"512-column strips", 9, 600, 256, 1, 16, 1, 1.0, 0},
    {"2048-column strips", 9, 2100, 2100, 1, 12, 1, 1.0, 0},
    {"paged, wide lines", 70, 20, 1000, 1, 1000, 1, 1.0, 0},
    {"paged, 64-line blocks", 150, 33, 64, 1, 150, 1, 1.0, 1},
    // Single-precision plans: 8-line blocks at a byte product of 2^24,
    // 1024-column chunks over overlapping source lines, 16-line blocks with
    // leftover lines and columns, page-sized blocks (88 / 92 lines), and the
    // cache-alias buffer with 16 and 40 / 46 lines and leftover columns.
    {"single: 8-line blocks, short columns", 21, 13, 2048, 1, 2048, 1, 1.0, 0},
    {"single: 1024-column chunks", 20, 1030, 500, 1, 24, 1, 1.0, 0},
    {"single: 16-line blocks, leftovers", 43, 37, 40, 1, 48, 1, 1.0, 0},
    {"single: page blocks", 100, 30, 600, 1, 10000, 1, 1.0, 0},
    {"single: buffered 16-line blocks", 37, 37, 8192, 1, 1024, 1, 1.0, 0},
    {"single: buffered wide blocks", 50, 20, 8201, 1, 2000, 1, 1.0, 0},
};

template <class T = double>
std::vector<T> source(uint64_t size, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-4.0, 4.0);
  std::vector<T> a(size);
  for (T& x : a) x = static_cast<T>(u(gen));
  // Bit patterns a multiply would change or a careless move would lose.
  if (size > 3) {
    a[0] = T(-0.0);
    if (sizeof(T) == 8) {
      std::memcpy(&a[1], &snan, sizeof(T));
    } else {
      const uint32_t sn = 0x7fa00123u;  // signalling, with a payload
      std::memcpy(&a[1], &sn, sizeof(T));
    }
    a[size - 1] = std::numeric_limits<double>::infinity();
  }
  return a;
}

// B from a plain loop: moves for alpha = 1 (transposes) or a contiguous
// copy, else alpha times each element.
template <class T>
void reference(bool transpose, const tcase& c, const T* a, T* b) {
  const bool contiguous = !transpose && c.inca == 1 && c.incb == 1 && c.n == c.lda &&
                          c.n == c.ldb && c.alpha == 1.0;
  for (uint64_t i = 0; i < c.m; ++i)
    for (uint64_t j = 0; j < c.n; ++j) {
      const T s = a[i * c.lda + j * c.inca];
      T* d = transpose ? b + j * c.ldb + i * c.incb : b + i * c.ldb + j * c.incb;
      if ((transpose && c.alpha == 1.0) || contiguous)
        std::memcpy(d, &s, sizeof s);
      else
        *d = static_cast<T>(c.alpha) * s;
    }
}

uint64_t extent(uint64_t lines, uint64_t ld, uint64_t len, uint64_t inc) {
  return (lines - 1) * ld + (len - 1) * inc + 1;
}

template <class T>
void run_case_t(const char* name, T_kernel<T>* kernel, bool transpose, const tcase& c) {
  const uint64_t asize = extent(c.m, c.lda, c.n, c.inca);
  const uint64_t bsize = transpose ? extent(c.n, c.ldb, c.m, c.incb) : extent(c.m, c.ldb, c.n, c.incb);
  const std::vector<T> a = source<T>(asize, uint32_t(asize + c.m));
  // B inside a 64-byte aligned buffer at the case's offset.
  std::vector<T> got_buf(bsize + 32, T(sentinel)), want(bsize, T(sentinel));
  T* got = got_buf.data();
  while (reinterpret_cast<uintptr_t>(got) % 64) ++got;
  got += c.b_offset;
  kernel(c.m, c.n, static_cast<T>(c.alpha), a.data(), c.lda, c.inca, got, c.ldb, c.incb);
  reference<T>(transpose, c, a.data(), want.data());
  // Moves keep every bit; a product of two NaNs may carry either payload.
  for (uint64_t i = 0; i < bsize; ++i) {
    if (std::isnan(c.alpha) && std::isnan(got[i]) && std::isnan(want[i])) continue;
    ASSERT_EQ(bits(got[i]), bits(want[i]))
        << name << (transpose ? " transpose " : " copy ") << (sizeof(T) == 4 ? "single " : "")
        << c.what << " element " << i;
  }
}

void run_case(const member& mb, bool transpose, const tcase& c) {
  run_case_t<double>(mb.name, transpose ? mb.transpose : mb.copy, transpose, c);
  run_case_t<float>(mb.name, transpose ? mb.stranspose : mb.scopy, transpose, c);
}

TEST(Transpose, EveryRoadMatchesAPlainLoopBitwise) {
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "transpose kernels", mb.name)) continue;
    for (const tcase& c : cases) run_case(mb, true, c);
  }
}

TEST(Transpose, CopyKernel) {
  const tcase copies[] = {
      {"contiguous: the bytes", 7, 9, 9, 1, 9, 1, 1.0, 0},
      {"lda = n + 1: multiplied by one", 7, 9, 10, 1, 9, 1, 1.0, 0},
      {"scaled", 6, 5, 5, 1, 5, 1, -3.0, 0},
      {"strided", 6, 5, 17, 3, 11, 2, 0.5, 1},
      {"zero alpha", 4, 4, 4, 1, 4, 1, 0.0, 0},
  };
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "copy kernels", mb.name)) continue;
    for (const tcase& c : copies) run_case(mb, false, c);
    // The contiguous copy keeps a signalling NaN; the element-wise one quiets it.
    double b[2] = {0, 0};
    const double a[2] = {snan, 1.0};
    mb.copy(1, 2, 1.0, a, 2, 1, b, 2, 1);
    EXPECT_EQ(bits(b[0]), bits(snan)) << mb.name;
    mb.copy(1, 2, 1.0, a, 3, 1, b, 2, 1);
    EXPECT_NE(bits(b[0]), bits(snan)) << mb.name;
    EXPECT_TRUE(std::isnan(b[0])) << mb.name;
  }
}

TEST(Transpose, CheckedBlockCopyCopiesAllOrNothing) {
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "block copy", mb.name)) continue;
    const char src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    char dst[8];
    struct {
      bool null_dst, null_src;
      uint64_t dst_size, count;
      bool copies;
    } const checks[] = {{false, false, 8, 8, true},  {false, false, 8, 5, true},
                        {false, false, 4, 5, false}, {false, false, 0, 0, false},
                        {false, false, 8, 0, false}, {true, false, 8, 8, false},
                        {false, true, 8, 8, false}};
    for (const auto& k : checks) {
      std::memset(dst, 0x55, sizeof dst);
      mb.block(k.null_dst ? nullptr : dst, k.dst_size, k.null_src ? nullptr : src, k.count);
      for (uint64_t i = 0; i < 8; ++i)
        EXPECT_EQ(dst[i], k.copies && i < k.count ? src[i] : 0x55) << mb.name << " " << i;
    }
  }
}

TEST(Transpose, BlockSizeRules) {
  struct page_case {
    uint64_t lda, ldb, h;
  };
  for (const page_case& p : {page_case{100, 100, 48}, page_case{1000, 1000, 54},
                             page_case{512, 512, 8}, page_case{4096, 4096, 8},
                             page_case{64, 64, 64}})
    EXPECT_EQ(mat_transpose_page_block_height(p.lda, p.ldb), p.h) << p.lda << " " << p.ldb;
  struct tile_case {
    uint64_t m, lda, ldb, h;
  };
  const uint64_t just_above = (uint64_t{1} << 32) + (uint64_t{1} << 20);  // ldb*lda*8
  const uint64_t just_below = (uint64_t{1} << 32) - (uint64_t{1} << 20);
  for (const tile_case& t :
       {tile_case{100, 1448, 1448, 8}, tile_case{100, 1449, 1449, 16}, tile_case{64, 2048, 1024, 16},
        tile_case{63, 2048, 1024, 8}, tile_case{100, 16384, 128, 8},
        tile_case{100, just_above / 8 / 256, 256, 8}, tile_case{100, just_below / 8 / 256, 256, 16}})
    EXPECT_EQ(mat_transpose_tile_block_height(t.m, t.lda, t.ldb), t.h) << t.lda << " " << t.ldb;
  EXPECT_EQ(mat_transpose_strip_width(256), 512u);
  EXPECT_EQ(mat_transpose_strip_width(257), 2048u);
}

// Every stage edge of every target's block copy (the 2048-byte chunks, the
// one-of-each blocks, the 16-byte moves, the masked word tail and trailing
// bytes): all count bytes arrive, nothing past them is written.
TEST(Transpose, StagedBlockCopyCountsAtEveryEdge) {
  const uint64_t counts[] = {1,   3,   4,   15,   16,   17,   60,   63,   64,   95,    96,    100,
                             255, 256, 257, 1023, 2047, 2048, 2049, 6000, 6002, 102401, 104000};
  std::vector<unsigned char> src(104000 + 64), dst(104000 + 64);
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<unsigned char>(i * 7 + 1);
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "block copy", mb.name)) continue;
    for (uint64_t n : counts) {
      std::fill(dst.begin(), dst.end(), 0x55);
      // Source and destination on different offsets from a 64-byte boundary.
      mb.block(dst.data() + 3, n, src.data() + 1, n);
      bool ok = dst[0] == 0x55 && dst[1] == 0x55 && dst[2] == 0x55;
      for (uint64_t i = 0; i < n; ++i) ok = ok && dst[3 + i] == src[1 + i];
      for (uint64_t i = 3 + n; i < n + 40 && i < dst.size(); ++i) ok = ok && dst[i] == 0x55;
      EXPECT_TRUE(ok) << mb.name << " count " << n;
    }
  }
}

// Single-precision plans: byte product 4*lda*ldb taken mod 2^32, the page
// rule (rounded to 8 lines on the tiled targets only), the cache-alias
// buffer and the column chunk.
TEST(Transpose, SinglePrecisionPlans) {
  struct plan_case {
    bool tiled;
    uint64_t lda, ldb, nb;
    bool buffered;
    uint64_t chunk;
  };
  const plan_case plans[] = {
      {true, 100, 100, 16, false, 1024},     {true, 2048, 2048, 8, false, 4096},
      {true, 4096, 2048, 40, false, 4096},   {true, 8192, 8192, 40, true, 4096},
      {true, 8192, 1024, 16, true, 4096},    {true, 8192, 500, 16, false, 4096},
      {true, 65536, 16384, 16, false, 4096}, {true, 300, 20000, 184, false, 1024},
      {true, 10, 500000, 4736, false, 1024}, {true, 600, 10000, 88, false, 4096},
      {true, 512, 1, 16, false, 1024},       {true, 513, 1, 16, false, 4096},
      {true, 8201, 2000, 40, true, 4096},    {true, 8194, 2000, 40, false, 4096},
      {false, 600, 10000, 92, false, 0},     {false, 8192, 1024, 16, true, 0},
      {false, 8312, 8192, 46, true, 0},      {false, 100, 100, 176, false, 0},
  };
  for (const plan_case& p : plans) {
    const smat_transpose_plan got =
        p.tiled ? smat_transpose_tile_plan(p.lda, p.ldb) : smat_transpose_page_plan(p.lda, p.ldb);
    EXPECT_EQ(got.nb, p.nb) << p.tiled << " " << p.lda << " " << p.ldb;
    EXPECT_EQ(got.buffered, p.buffered) << p.tiled << " " << p.lda << " " << p.ldb;
    EXPECT_EQ(got.chunk, p.chunk) << p.tiled << " " << p.lda << " " << p.ldb;
  }
}

// Source and destination flush against guard pages on the unit-stride roads.
TEST(Transpose, NothingTouchedPastTheOperands) {
  const tcase flush[] = {{"tiled", 13, 11, 11, 1, 16, 1, 1.0, 0},
                         {"nest", 13, 11, 11, 1, 13, 1, 1.0, 0},
                         {"line", 1, 9, 9, 1, 1, 1, 1.0, 0},
                         {"column", 9, 1, 1, 1, 9, 1, 1.0, 0},
                         {"scaled", 5, 7, 7, 1, 5, 1, 3.0, 0}};
  for (const member& mb : members) {
    if (!qvn_test::can_run_case(mb.t, "transpose kernels", mb.name)) continue;
    for (const tcase& c : flush) {
      const uint64_t asize = extent(c.m, c.lda, c.n, 1), bsize = extent(c.n, c.ldb, c.m, 1);
      qvn_test::guard_pages ga(asize * 8), gb(bsize * 8);
      ASSERT_TRUE(ga.map && gb.map);
      const std::vector<double> a = source(asize, 3);
      double* ae = ga.ending<double>(asize);
      std::memcpy(ae, a.data(), asize * 8);
      mb.transpose(c.m, c.n, c.alpha, ae, c.lda, 1, gb.ending<double>(bsize), c.ldb, 1);
      double* as = ga.starting<double>();
      std::memcpy(as, a.data(), asize * 8);
      mb.transpose(c.m, c.n, c.alpha, as, c.lda, 1, gb.starting<double>(), c.ldb, 1);
      const uint64_t csize = extent(c.m, c.lda, c.n, 1);
      mb.copy(c.m, c.n, c.alpha, ga.ending<double>(csize), c.lda, 1, gb.ending<double>(csize),
              c.lda, 1);
    }
  }
}

}  // namespace

}  // namespace test_transpose
