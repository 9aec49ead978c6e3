// The blocking of the def and reproducible STRSM / STRMM levels, with
// recording stand-ins below the level under test: which blocks and chunks
// are visited in which order, the A and B parts each call gets, and the
// SGEMM updates (letters, sizes, operands) that follow. Results cannot show
// these: another chunk width gives the same accuracy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blas3/framework/level3.h"
#include "blas3/s/strxm_sweep.h"

namespace test_strxm_sweeps {

namespace {

std::vector<std::string> g_calls;
const float* g_a;
const float* g_b;
int64_t g_lda, g_ldb;

std::string at(const float* p) {
  // (row, column) of p in A or B, whichever it lies in.
  const bool in_b = p >= g_b && p < g_b + 4000000;
  const int64_t off = in_b ? p - g_b : p - g_a, ld = in_b ? g_ldb : g_lda;
  return std::string(in_b ? "B" : "A") + std::to_string(off % ld) + "," + std::to_string(off / ld);
}

void level(const char* name, const int64_t* m, const int64_t* n, const float* alpha,
           const float* a, float* b) {
  g_calls.push_back(std::string(name) + " " + std::to_string(*m) + "x" + std::to_string(*n) +
                    " " + at(a) + " " + at(b) + " alpha " + std::to_string(*alpha).substr(0, 4));
}

struct rec_twin {
  static void gemm(QVN_GEMM_PARAMS(float)) {
    g_calls.push_back(std::string("G ") + transa + " " + transb + " " + std::to_string(*m) +
                      "x" + std::to_string(*n) + "x" + std::to_string(*k) + " " + at(a) + " " +
                      at(b) + " " + at(c) + " alpha " + std::to_string(*alpha).substr(0, 4));
    (void)lda, (void)ldb, (void)beta, (void)ldc;
  }
#define QVN_REC(fn, label)                                                         \
  static void fn(QVN_STRXM_ARGS) {                                                 \
    (void)side, (void)uplo, (void)transa, (void)diag, (void)lda, (void)ldb;        \
    (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;              \
    level(label, m, n, alpha, a, b);                                               \
  }
  QVN_REC(trsm_blocked_r, "blocked")
  QVN_REC(trsm_diag_r, "diag")
  QVN_REC(kernel_r, "kernel")
  QVN_REC(trmm_blocked_r, "blocked")
  QVN_REC(trmm_diag_r, "diag")
#undef QVN_REC
  static void left_kernel(const char*, const int64_t* m, const int64_t* n, const float* alpha,
                          const float* a, const int64_t*, float* b, const int64_t*, int64_t) {
    level("kernel", m, n, alpha, a, b);
  }
  static constexpr qvn::strxm_sig* trsm_blocked = &trsm_blocked_r;
  static constexpr qvn::strxm_sig* trsm_diag_driver = &trsm_diag_r;
  static constexpr qvn::strxm_sig* trsm_left_upper_n = &kernel_r;
  static constexpr qvn::strxm_sig* trsm_left_lower_n = &kernel_r;
  static constexpr qvn::strxm_sig* trsm_left_t = &kernel_r;
  static constexpr qvn::strxm_sig* trsm_right = &kernel_r;
  static constexpr qvn::strxm_sig* trmm_blocked = &trmm_blocked_r;
  static constexpr qvn::strxm_sig* trmm_diag_driver = &trmm_diag_r;
  static constexpr qvn::strmm_left_kernel_sig* trmm_left_upper_n = &left_kernel;
  static constexpr qvn::strmm_left_kernel_sig* trmm_left_lower_n = &left_kernel;
  static constexpr qvn::strmm_left_kernel_sig* trmm_left_upper_t = &left_kernel;
  static constexpr qvn::strmm_left_kernel_sig* trmm_left_lower_t = &left_kernel;
  static constexpr qvn::strxm_sig* trmm_right = &kernel_r;
  static int32_t any_subnormal(const int64_t*, const float*, const int64_t*) { return 0; }
  static void unblocked_r(QVN_STRXM_ARGS) {
    (void)side, (void)uplo, (void)transa, (void)diag, (void)m, (void)n, (void)alpha, (void)a;
    (void)lda, (void)b, (void)ldb, (void)side_len, (void)uplo_len, (void)transa_len, (void)diag_len;
    g_calls.push_back("unblocked");
  }
  static constexpr qvn::strxm_sig* trsm_unblocked = &unblocked_r;
};

std::vector<std::string> run(qvn::strxm_sig* f, const char* side, const char* uplo,
                             const char* trans, int64_t m, int64_t n, float alpha = 1.0f) {
  static std::vector<float> a(1000 * 1000, 1.0f), b(4000000, 1.0f);
  g_calls.clear();
  g_a = a.data(), g_b = b.data();
  g_lda = 1000, g_ldb = m + 3;  // room below B, so one-past rows print as rows
  f(side, uplo, trans, "N", &m, &n, &alpha, a.data(), &g_lda, b.data(), &g_ldb, 1, 1, 1, 1);
  return g_calls;
}

using list = std::vector<std::string>;

TEST(StrxmSweeps, TrsmVariantLeftUpperBottomBlockFirst) {
  // M = 257: the block of rows 1..256 first, then row 0; N = 1025: chunks
  // of 1024 and 1; alpha applied before (the stand-ins see 1.0).
  const list want = {
      "diag 256x1024 A1,1 B1,0 alpha 1.00", "G Nranpose N 1x1024x256 A0,1 B1,0 B0,0 alpha -1.0",
      "diag 256x1 A1,1 B1,1024 alpha 1.00", "G Nranpose N 1x1x256 A0,1 B1,1024 B0,1024 alpha -1.0",
      "diag 1x1024 A0,0 B0,0 alpha 1.00",   "G Nranpose N 0x1024x1 A0,0 B0,0 B0,0 alpha -1.0",
      "diag 1x1 A0,0 B0,1024 alpha 1.00",   "G Nranpose N 0x1x1 A0,0 B0,1024 B0,1024 alpha -1.0"};
  EXPECT_EQ(run(qvn::strxm_sweep::trsm_variant<rec_twin>, "L", "U", "N", 257, 1025, 2.0f), want);
}

TEST(StrxmSweeps, TrsmVariantLeftLowerTopDownWideChunks) {
  const list want = {
      "diag 256x300 A0,0 B0,0 alpha 1.00", "G Nranpose N 1x300x256 A256,0 B0,0 B256,0 alpha -1.0",
      "diag 1x300 A256,256 B256,0 alpha 1.00", "G Nranpose N 0x300x1 A257,256 B256,0 B257,0 alpha -1.0"};
  EXPECT_EQ(run(qvn::strxm_sweep::trsm_variant<rec_twin>, "L", "L", "N", 257, 300), want);
}

TEST(StrxmSweeps, TrsmLevelsSideRight) {
  // Variant: blocks of 256 to the middle level; middle: 128 columns, T
  // upper from the right; inner: blocks of 64 with row chunks of 256.
  const list variant = {"blocked 10x256 A0,0 B0,0 alpha 1.00",
                        "G N N 10x44x256 B0,0 A0,256 B0,256 alpha -1.0",
                        "blocked 10x44 A256,256 B0,256 alpha 1.00",
                        "G N N 10x0x44 B0,256 A256,300 B0,300 alpha -1.0"};
  EXPECT_EQ(run(qvn::strxm_sweep::trsm_variant<rec_twin>, "R", "U", "N", 10, 300), variant);
  const list middle = {"diag 10x128 A72,72 B0,72 alpha 1.00",
                       "G No transpose Transpose 10x72x128 B0,72 A0,72 B0,0 alpha -1.0",
                       "diag 10x72 A0,0 B0,0 alpha 1.00",
                       "G No transpose Transpose 10x0x72 B0,0 A0,0 B0,0 alpha -1.0"};
  EXPECT_EQ(run(qvn::strxm_sweep::trsm_blocked<rec_twin>, "R", "U", "T", 10, 200), middle);
  const list inner = {"kernel 256x64 A0,0 B0,0 alpha 1.00",
                      "G No transpose Transpose 256x6x64 B0,0 A64,0 B0,64 alpha -1.0",
                      "kernel 44x64 A0,0 B256,0 alpha 1.00",
                      "G No transpose Transpose 44x6x64 B256,0 A64,0 B256,64 alpha -1.0",
                      "kernel 256x6 A64,64 B0,64 alpha 1.00",
                      "G No transpose Transpose 256x0x6 B0,64 A70,64 B0,70 alpha -1.0",
                      "kernel 44x6 A64,64 B256,64 alpha 1.00",
                      "G No transpose Transpose 44x0x6 B256,64 A70,64 B256,70 alpha -1.0"};
  EXPECT_EQ(run(qvn::strxm_sweep::trsm_diag_driver<rec_twin>, "R", "L", "T", 300, 70), inner);
}

TEST(StrxmSweeps, TrmmVariantChunksOutsideBlocks) {
  // R, L, T with N = 300, M = 600: row chunks of 512 and 88, column blocks
  // ending at 300 and 44; alpha handed on; the K = 0 update still made.
  const list want = {
      "blocked 512x256 A44,44 B0,44 alpha 0.50", "G No transpose Transpose 512x256x44 B0,0 A44,0 B0,44 alpha 0.50",
      "blocked 512x44 A0,0 B0,0 alpha 0.50",     "G No transpose Transpose 512x44x0 B0,0 A0,0 B0,0 alpha 0.50",
      "blocked 88x256 A44,44 B512,44 alpha 0.50", "G No transpose Transpose 88x256x44 B512,0 A44,0 B512,44 alpha 0.50",
      "blocked 88x44 A0,0 B512,0 alpha 0.50",    "G No transpose Transpose 88x44x0 B512,0 A0,0 B512,0 alpha 0.50"};
  EXPECT_EQ(run(qvn::strxm_sweep::trmm_variant<rec_twin>, "R", "L", "T", 600, 300, 0.5f), want);
  // Side left, upper: the update with K = 0 is left out.
  const list up = {"blocked 300x7 A0,0 B0,0 alpha 1.00"};
  EXPECT_EQ(run(qvn::strxm_sweep::trmm_variant<rec_twin>, "L", "U", "N", 300, 7), up);
}

TEST(StrxmSweeps, TrmmLevels) {
  // Block driver, L, U, N, m = 300: rows 0..255 then 256..299.
  const list block = {"diag 256x5 A0,0 B0,0 alpha 1.00",
                      "G No transpose No transpose 256x5x44 A0,256 B256,0 B0,0 alpha 1.00",
                      "diag 44x5 A256,256 B256,0 alpha 1.00"};
  EXPECT_EQ(run(qvn::strxm_sweep::trmm_blocked<rec_twin>, "L", "U", "N", 300, 5), block);
  // Block driver, L, L, N, m = 300: rows 44..299 first, then 0..43.
  const list lower = {"diag 256x5 A44,44 B44,0 alpha 1.00",
                      "G No transpose No transpose 256x5x44 A44,0 B0,0 B44,0 alpha 1.00",
                      "diag 44x5 A0,0 B0,0 alpha 1.00"};
  EXPECT_EQ(run(qvn::strxm_sweep::trmm_blocked<rec_twin>, "L", "L", "N", 300, 5), lower);
  // Diagonal-block driver, R, U, N, n = 20: per 64-row chunk the column
  // blocks 12..19, 4..11, 0..3.
  list diag;
  for (int r : {0, 64}) {
    const std::string rows = r ? "6" : "64", br = "B" + std::to_string(r);
    diag.push_back("kernel " + rows + "x8 A12,12 " + br + ",12 alpha 1.00");
    diag.push_back("G No transpose No transpose " + rows + "x8x12 " + br + ",0 A0,12 " + br + ",12 alpha 1.00");
    diag.push_back("kernel " + rows + "x8 A4,4 " + br + ",4 alpha 1.00");
    diag.push_back("G No transpose No transpose " + rows + "x8x4 " + br + ",0 A0,4 " + br + ",4 alpha 1.00");
    diag.push_back("kernel " + rows + "x4 A0,0 " + br + ",0 alpha 1.00");
  }
  EXPECT_EQ(run(qvn::strxm_sweep::trmm_diag_driver<rec_twin>, "R", "U", "N", 70, 20), diag);
}

}  // namespace

}  // namespace test_strxm_sweeps
