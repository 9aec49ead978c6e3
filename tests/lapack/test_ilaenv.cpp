// The tuning query: tables of (processor facts, question, answer) for the
// frame, the block sizes, the crossovers and the Hessenberg-QR and inverse
// block-size functions.
#include <gtest/gtest.h>

#include <cstring>

#include "lapack/lapack.h"
#include "support/guard_pages.h"
#include "runtime/cpu.h"

namespace test_ilaenv {

using namespace qvn;

namespace {

enum : int32_t { DEF = 0, MC = 2, MC3 = 3, AVX = 4, AVX2 = 5, TKR = 6, A512 = 7 };

struct q {
  int32_t cpu;
  int32_t repro;
  int32_t cores;
  int64_t ispec;
  const char* name;  // at least seven readable bytes are passed
  const char* opts;
  int64_t n1, n2, n3, n4;
  int64_t want;
};

int64_t ask(const q& c) {
  tuning_facts f{c.cpu, c.repro, c.cores};
  char name[16] = {0};
  std::strncpy(name, c.name, 15);
  char opts[4] = {0};
  std::strncpy(opts, c.opts, 3);
  return ilaenv_with(&f, &c.ispec, name, opts, &c.n1, &c.n2, &c.n3, &c.n4,
                     static_cast<int64_t>(std::strlen(c.name)), 1);
}

void check(const q* rows, size_t count) {
  for (size_t k = 0; k < count; ++k) {
    const q& c = rows[k];
    EXPECT_EQ(ask(c), c.want) << "row " << k << ": ISPEC " << c.ispec << " " << c.name << " '"
                              << c.opts << "' " << c.n1 << "," << c.n2 << "," << c.n3 << ","
                              << c.n4 << " cpu " << c.cpu;
  }
}

#define CHECK_TABLE(t) check(t, sizeof(t) / sizeof(t[0]))

TEST(TuningQuery, FrameSmallSizesAndGenericAnswers) {
  const q rows[] = {
      // "CPU" exactly, whatever ISPEC and sizes; "cpu" is a complex name.
      {A512, 0, 8, 0, "CPU", " ", 1, 1, 0, 0, A512},
      {AVX2, 0, 8, 99, "CPU", " ", 1000, 1000, 0, 0, AVX2},
      {AVX2, 0, 8, 1, "cpu", " ", 1000, 1000, 0, 0, 1},
      {AVX2, 0, 8, 3, "cpu", " ", 1000, 1000, 0, 0, 0},
      // Small sizes answer by ISPEC alone.
      {AVX2, 0, 8, 1, "DGEQRF", " ", 10, 10, -1, -1, 1},
      {AVX2, 0, 8, 2, "DGEQRF", " ", 10, -5, -1, -1, 2},
      {AVX2, 0, 8, 5, "XXXXXX", " ", 1, 1, -1, -1, 2},
      {AVX2, 0, 8, 3, "DBDSQR", " ", 2, -1, -1, -1, 32},
      {AVX2, 0, 8, 3, "DBDSQR", " ", 2, 0, -1, -1, 22},
      {AVX2, 0, 8, 18, "DBDSQR", " ", 2, -1, -1, -1, 32},
      {AVX2, 0, 8, 4, "DGEQRF", " ", 3, 3, -1, -1, 6},
      {AVX2, 0, 8, 6, "DGESVD", "NN", 7, 3, 0, 0, 4},
      {AVX2, 0, 8, 8, "DGEQRF", " ", 3, 3, -1, -1, 50},
      {AVX2, 0, 8, 9, "DGEQRF", " ", 3, 3, -1, -1, 25},
      {AVX2, 0, 8, 19, "DGEQRF", " ", 5, 5, -1, -1, 1},
      {AVX2, 0, 8, 12, "CLAQR3", "SV", 10, 1, 10, 100, 1},
      {AVX2, 0, 8, 21, "DGEQRF", " ", 5, 5, -1, -1, 1},
      {AVX2, 0, 8, 0, "DGEQRF", " ", 5, 5, -1, -1, 1},
      {AVX2, 0, 8, -4, "DGEQRF", " ", 5, 5, -1, -1, 1},
      // ISPEC 13 goes to the Hessenberg parameters even for small sizes:
      // ILO 5, IHI 5 gives NH 1 and NS 2.
      {AVX2, 0, 8, 13, "CLAQR0", "SV", 5, 5, 5, 100, 2},
      // Large sizes: range check, then the generic answers.
      {AVX2, 0, 8, 21, "DGEQRF", " ", 1000, 5, -1, -1, -1},
      {AVX2, 0, 8, 0, "DGEQRF", " ", 1000, 5, -1, -1, -1},
      {AVX2, 0, 8, 4, "DGEQRF", " ", 1000, 5, -1, -1, 6},
      {AVX2, 0, 8, 5, "DGEQRF", " ", 1000, 5, -1, -1, 2},
      {AVX2, 0, 8, 6, "DGESVD", "NN", 100, 50, 0, 0, 80},
      {AVX2, 0, 8, 8, "DGEQRF", " ", 1000, 5, -1, -1, 50},
      {AVX2, 0, 8, 9, "DGEQRF", " ", 1000, 5, -1, -1, 25},
      {AVX2, 0, 8, 10, "DLASQ2", "N", 1000, 2, 3, 4, 1},
      {AVX2, 0, 8, 11, "DLASQ2", "N", 1000, 2, 3, 4, 1},
      {AVX2, 0, 8, 15, "CHSEQR", "SV", 300, 1, 200, 100, 26},
      {AVX2, 0, 8, 12, "CLAQR3", "SV", 11, 1, 11, 100, 75},
      {AVX2, 0, 8, 12, "ZUNKNO", "SV", 11, 1, 11, 100, 75},
      {AVX2, 0, 8, 19, "DGEQRF", " ", 1000, 5, -1, -1, AVX2},
      {TKR, 0, 8, 19, "sgeqrf", " ", 1000, 5, -1, -1, TKR},
      // A first letter outside S, D, C, Z gets 1 for every named ISPEC.
      {AVX2, 0, 8, 1, "XGEQRF", " ", 1000, 500, -1, -1, 1},
      {AVX2, 0, 8, 2, "XGEQRF", " ", 1000, 500, -1, -1, 1},
      {AVX2, 0, 8, 3, "XGEQRF", " ", 1000, 500, -1, -1, 1},
      {AVX2, 0, 8, 19, "XGEQRF", " ", 1000, 500, -1, -1, 1},
      // Defaults of a valid name without a rule.
      {AVX2, 0, 8, 1, "DFOOBA", " ", 1000, 500, -1, -1, 1},
      {AVX2, 0, 8, 2, "DFOOBA", " ", 1000, 500, -1, -1, 2},
      {AVX2, 0, 8, 3, "DFOOBA", " ", 1000, 500, -1, -1, 0},
      {AVX2, 0, 8, 7, "DFOOBA", " ", 1000, 500, -1, -1, 1},
      {AVX2, 0, 8, 17, "DFOOBA", " ", 1000, 500, -1, -1, 1},
      {AVX2, 0, 8, 18, "DFOOBA", " ", 1000, 500, -1, -1, 0},
      {AVX2, 0, 8, 20, "DFOOBA", " ", 1000, 500, -1, -1, 1},
      {AVX2, 0, 8, 1, "CTREVC", "RB", 1000, -1, -1, -1, 1},
  };
  CHECK_TABLE(rows);
}

TEST(TuningQuery, BlockSizesLuCholeskyQr) {
  const q rows[] = {
      {AVX, 0, 8, 1, "DGETRF", "S", 1000, 300, -1, -1, 256},
      {AVX2, 0, 8, 1, "DGETRF", "S", 1000, 300, -1, -1, 24},
      {A512, 0, 8, 1, "DGETRF", "S", 1000, 300, -1, -1, 48},
      {DEF, 0, 8, 1, "DGETRF", "S", 20, 8, -1, -1, 1},
      {DEF, 0, 8, 1, "DGETRF", "S", 20, 9, -1, -1, 8},
      {MC, 0, 8, 1, "DGETRF", "S", 20, 33, -1, -1, 32},
      {MC3, 0, 8, 1, "DGETRF", "S", 20, 256, -1, -1, 128},
      {DEF, 0, 8, 1, "DGETRF", "S", 20, 257, -1, -1, 256},
      {DEF, 0, 8, 1, "DGETRF", "S", 20, 512, -1, -1, 256},
      {DEF, 0, 8, 1, "DGETRF", "S", 20, 513, -1, -1, 512},
      {DEF, 0, 8, 1, "DGETRF", "S", 20, 32768, -1, -1, 16384},
      {DEF, 0, 8, 1, "DGETRF", "S", 20, 32769, -1, -1, 32768},
      {AVX2, 0, 8, 1, "DGETRF", "S", 20, 2001, -1, -1, 160},
      {AVX2, 0, 8, 1, "DGETRF", "S", 20, 2501, -1, -1, 240},
      {TKR, 0, 8, 1, "DGETRF", "S", 20, 14000, -1, -1, 224},
      {TKR, 0, 8, 1, "DGETRF", "S", 20, 14001, -1, -1, 336},
      {AVX2, 0, 8, 1, "SGETRF", "S", 1000, 300, -1, -1, 1},
      {AVX2, 0, 8, 1, "SPOTRF", "U", 128, -1, -1, -1, 128},
      {AVX2, 0, 8, 1, "SPOTRF", "U", 129, -1, -1, -1, 24},
      {AVX2, 0, 8, 1, "cpotrf", "L", 1050, -1, -1, -1, 96},
      {AVX2, 0, 8, 1, "CPOTRF", "L", 3000, -1, -1, -1, 384},
      {AVX2, 0, 8, 1, "CPOTRF", "L", 3001, -1, -1, -1, 512},
      {AVX2, 0, 8, 1, "DGEQRF", " ", 20, 300, -1, -1, 16},
      {AVX2, 0, 8, 1, "SGEQRF", " ", 20, 301, -1, -1, 24},
      {AVX2, 0, 8, 1, "DGEQRF", " ", 20, 1151, -1, -1, 96},
      {AVX2, 0, 8, 1, "DGEQRF", " ", 20, 3401, -1, -1, 128},
      {AVX2, 0, 8, 1, "SGELQF", " ", 200, 300, -1, -1, 32},
      {AVX2, 0, 8, 1, "DLAQRF", " ", 100, 0, -1, -1, 0},
      {AVX2, 0, 8, 1, "DLAQRF", " ", 350, 40, -1, -1, 40},
      {AVX2, 0, 8, 1, "SLAQRF", " ", 351, 40, -1, -1, 16},
      // Tall-skinny row and column blocks.
      {TKR, 0, 8, 1, "DGETSQR", " ", 4000, 20, 1, 1, 60},
      {TKR, 0, 8, 1, "DGETSQR", " ", 4000, 20, 1, 2, 34},
      {TKR, 0, 8, 1, "SGETSQR", " ", 8000, 150, 1, 1, 1400},
      {TKR, 0, 8, 1, "SGETSQR", " ", 8000, 150, 1, 2, 10},
      {TKR, 0, 8, 1, "DGETSQR", " ", 60000, 40, 1, 1, 2800},
      {TKR, 0, 8, 1, "DGETSQR", " ", 60000, 40, 1, 2, 68},
      {TKR, 0, 8, 1, "DGETSQR", " ", 600000, 5000, 1, 1, 10000},
      {TKR, 0, 8, 1, "DGETSQR", " ", 600000, 150, 1, 2, 34},
      {TKR, 0, 8, 1, "DGETSQR", " ", 2000001, 150, 1, 1, 10000},
      {TKR, 0, 8, 1, "DGETSQR", " ", 2000001, 150, 1, 2, 68},
      {TKR, 0, 8, 1, "DGETSQR", " ", 200000, 20, 1, 1, 300},
      {TKR, 0, 8, 1, "DGETSQR", " ", 200000, 300, 1, 2, 48},
  };
  CHECK_TABLE(rows);
}

TEST(TuningQuery, BlockSizesOrthogonalFactorsAndReductions) {
  const q rows[] = {
      {AVX2, 0, 8, 1, "DORGQR", " ", 20000, 115, 115, -1, 56},
      {AVX2, 0, 8, 1, "DORGQR", " ", 9999, 115, 115, -1, 64},
      {AVX2, 0, 8, 1, "SORGQR", " ", 20000, 30, 30, -1, 16},
      {AVX2, 0, 8, 1, "SORGQR", " ", 20000, 85, 30, -1, 40},
      {AVX2, 0, 8, 1, "SORGQR", " ", 20000, 501, 30, -1, 128},
      {AVX2, 0, 8, 1, "DORGQR", " ", 64, 1000, 30, -1, 16},
      {AVX2, 0, 8, 1, "DORGQR", " ", 65, 65, 30, -1, 32},
      {AVX2, 0, 8, 1, "DORGQR", " ", 1500, 1000, 30, -1, 128},
      {AVX2, 0, 8, 1, "DORGLQ", " ", 20000, 115, 115, -1, 128},
      {AVX2, 0, 8, 1, "SORGQL", " ", 300, 65, 30, -1, 32},
      {AVX2, 0, 8, 1, "SORGLQ", " ", 64, 500, 30, -1, 16},
      // avx with 8 cores and repro off: K >= 10000 gives 256 for D only.
      {AVX, 0, 8, 1, "DORGQR", " ", 20000, 10000, 10000, -1, 256},
      {AVX, 0, 8, 1, "DORGLQ", " ", 20000, 10000, 10000, -1, 256},
      {AVX, 0, 8, 1, "SORGQR", " ", 20000, 10000, 10000, -1, 128},
      {AVX, 1, 8, 1, "DORGQR", " ", 20000, 10000, 10000, -1, 128},
      {AVX, 0, 4, 1, "DORGQR", " ", 20000, 10000, 10000, -1, 128},
      {AVX, 0, 8, 1, "DORGQR", " ", 20000, 10000, 9999, -1, 128},
      {AVX2, 0, 8, 1, "CUNGQR", " ", 500, 500, 5000, -1, 32},
      {MC3, 0, 12, 1, "CUNGQR", " ", 500, 500, 3999, -1, 32},
      {MC3, 0, 12, 1, "CUNGQR", " ", 500, 500, 4000, -1, 80},
      {MC3, 0, 12, 1, "CUNGQR", " ", 500, 500, 6001, -1, 160},
      {MC3, 1, 12, 1, "CUNGQR", " ", 500, 500, 6001, -1, 32},
      {MC3, 0, 8, 1, "CUNGQR", " ", 500, 500, 6001, -1, 32},
      {AVX, 0, 8, 1, "CUNGQR", " ", 500, 500, 1500, -1, 64},
      {AVX, 0, 8, 1, "CUNGQR", " ", 500, 500, 3501, -1, 96},
      {AVX, 0, 8, 1, "CUNGHR", " ", 500, 500, 10001, -1, 176},
      {AVX, 0, 8, 1, "CUNGQR", " ", 500, 500, 12001, -1, 240},
      {AVX2, 0, 8, 1, "DORMQR", "LN", 128, 1000, 64, -1, 16},
      {AVX2, 0, 8, 1, "DORMQR", "LN", 1000, 1000, 64, -1, 64},
      {AVX2, 0, 8, 1, "SORMLQ", "RT", 64, 1000, 64, -1, 8},
      {AVX2, 0, 8, 1, "SORMQR", "RT", 999, 1000, 64, -1, 32},
      {AVX2, 0, 8, 1, "DORMLQ", "RT", 7000, 5000, 64, -1, 128},
      {AVX2, 0, 8, 1, "CUNMQR", "LC", 7000, 5000, 64, -1, 32},
      {AVX2, 0, 8, 1, "CGEHRD", " ", 500, 1, 500, -1, 32},
      {AVX2, 0, 8, 1, "DGEBRD", " ", 500, 400, -1, -1, 16},
      {AVX2, 0, 8, 1, "SGESVD", "", 3000, 5000, 0, 0, 36},
      {AVX2, 0, 8, 1, "SGESVD", "", 5000, 3000, 0, 0, 32},
      {AVX2, 0, 8, 1, "DGESVD", "", 100, 4500, 0, 0, 48},
      {AVX2, 0, 8, 1, "DGESVD", "", 16000, 400, 0, 0, 84},
      {AVX2, 0, 8, 1, "DGESVD", "", 18000, 400, 0, 0, 96},
      {AVX2, 0, 8, 1, "DGESVD", "A", 16000, 400, 0, 0, 96},
      {AVX2, 0, 8, 1, "SGESVD", "A", 17999, 400, 0, 0, 96},
      {AVX2, 0, 8, 1, "DBDSQR", " ", 5201, 1, -1, -1, 280},
      {AVX2, 0, 8, 1, "DBDSQR", " ", 230, 1, -1, -1, 6},
      {AVX2, 0, 8, 1, "SBDSQR", " ", 231, 1, -1, -1, 56},
      {AVX2, 0, 8, 1, "SBDSQR", " ", 2401, 2, -1, -1, 200},
      {AVX2, 0, 8, 1, "SBDSQR", " ", 211, 4, -1, -1, 56},
      {AVX2, 0, 8, 1, "SSYTRD", "U", 1399, -1, -1, -1, 20},
      {AVX2, 0, 8, 1, "SSYTRD", "U", 1400, -1, -1, -1, 24},
      {AVX2, 0, 8, 1, "SSYRDB", "L", 1023, 1, -1, -1, 40},
      {AVX2, 0, 8, 1, "SSYRDB", "L", 1024, 1, -1, -1, 128},
      {AVX2, 0, 8, 1, "SSYRDB", "L", 20000, 1, -1, -1, 224},
      {AVX2, 0, 8, 1, "SSYRDB", "L", 1024, 5, -1, -1, 96},
      {AVX2, 0, 8, 1, "DLARFT", " ", 100, 64, -1, -1, 16},
      {AVX2, 0, 8, 1, "SLARFT", " ", 14999, 65, -1, -1, 32},
      {AVX2, 0, 8, 1, "CLARFT", " ", 15000, 65, -1, -1, 16},
      // The generalized-problem reductions go to their own block-size table.
      {DEF, 0, 8, 1, "DSYGST", "L", 5000, 1, 1, -1, 128},
      {AVX2, 0, 8, 1, "DSYGST", "L", 999, 1, 1, -1, 64},
      {AVX2, 0, 8, 1, "DSYGST", "L", 5000, 1, 1, -1, 256},
      {AVX2, 0, 8, 1, "ZHEGST", "L", 31000, 1, 1, -1, 640},
  };
  CHECK_TABLE(rows);
}

TEST(TuningQuery, MinimumBlocksAndCrossovers) {
  const q rows[] = {
      {AVX2, 0, 8, 2, "DORMQR", "LN", 1000, 1000, 64, -1, 2},
      {AVX2, 0, 8, 2, "SSYTRD", "U", 1000, -1, -1, -1, 2},
      {AVX2, 0, 8, 3, "CGEHRD", " ", 500, 1, 500, -1, 32},
      {AVX2, 0, 8, 3, "SORGQL", " ", 500, 100, 50, -1, 32},
      {AVX2, 0, 8, 3, "DGELQF", " ", 100, 300, -1, -1, 0},
      {AVX2, 0, 8, 3, "SGELQF", "T", 100, 300, -1, -1, 1},
      {MC3, 0, 8, 3, "SGELQF", "T", 100, 300, -1, -1, 0},
      {AVX2, 0, 8, 3, "SGELQF", "T", 300, 100, -1, -1, 0},
      {AVX2, 0, 8, 3, "SGELQF", "T", 200, 200, -1, -1, 0},
      {AVX2, 0, 8, 3, "SGELQF", "T", 100, 150001, -1, -1, 0},
      {AVX, 0, 8, 3, "DGELQF", "T", 100, 150000, -1, -1, 1},
      {AVX2, 0, 8, 3, "SGELQF", "T", 300, 0, -1, -1, 1},
      {AVX2, 0, 8, 3, "DGEQRF", " ", 1388, 9, -1, -1, 128},
      {AVX2, 0, 8, 3, "DGEQRF", " ", 1389, 9, -1, -1, 8},
      {AVX2, 0, 8, 3, "DGEQRF", " ", 5000, 8, -1, -1, 128},
      {AVX2, 0, 8, 3, "DGEQRF", " ", 4001, 1, -1, -1, 128},
      {AVX2, 0, 8, 3, "SGEQRF", " ", 2500, 10, -1, -1, 256},
      {AVX2, 0, 8, 3, "SGEQRF", " ", 2501, 10, -1, -1, 8},
      {AVX2, 0, 8, 3, "SGEQRF", " ", 5000, 4, -1, -1, 128},
      {AVX2, 0, 8, 3, "SGEQRF", " ", 4001, 9, -1, -1, 8},
      {AVX2, 0, 8, 3, "CPOTRF", "U", 10, -1, -1, -1, 32},
      {AVX2, 0, 8, 3, "CPOTRF", "U", 11, -1, -1, -1, 128},
      {AVX2, 0, 8, 3, "SPOTRF", "L", 5000, -1, -1, -1, 128},
      {AVX2, 0, 8, 3, "SSYTRD", "L", 5000, -1, -1, -1, 250},
      {AVX2, 0, 8, 3, "SSYEV\0", "L", 10, 1, -1, -1, 22},
      {AVX2, 0, 8, 3, "SSYEV\0", "L", 11, 1, -1, -1, 12000},
      {AVX2, 0, 8, 3, "SLAEH2", " ", 11, 1, -1, -1, 1024},
      {AVX2, 0, 8, 3, "DSTEQR", " ", 100, -1, -1, -1, 0},
  };
  CHECK_TABLE(rows);
}

TEST(TuningQuery, HessenbergParameters) {
  struct row {
    int64_t ispec, ilo, ihi, want;
  };
  const row rows[] = {
      {15, 1, 200, 26}, {15, 1, 160, 20}, {13, 1, 500, 54}, {13, 1, 501, 81},
      {13, 1, 6000, 384}, {15, 1, 150, 20}, {15, 1, 589, 64}, {16, 1, 100, 0},
      {16, 1, 600, 2}, {17, 1, 600, -1}, {12, 1, 600, 75}, {14, 1, 600, 14},
      {15, 1, 29, 2}, {15, 1, 59, 4}, {15, 1, 149, 10}, {15, 1, 3000, 128},
      {15, 1, 2999, 64}, {15, 11, 10, 2}, {13, 101, 600, 54},
  };
  for (const row& r : rows) {
    const int64_t n = 1000, lwork = 1;
    EXPECT_EQ(IPARMQ(&r.ispec, "CHSEQR", "SV", &n, &r.ilo, &r.ihi, &lwork, 6, 2), r.want)
        << r.ispec << " " << r.ilo << ".." << r.ihi;
  }
}

TEST(TuningQuery, InverseAndGeneralizedBlockSizes) {
  struct row {
    int32_t cpu;
    int64_t ispec;
    char first;
    int64_t n, threads, want;
  };
  const row rows[] = {
      {AVX2, 1, 'D', 999, 1, 64},    {AVX2, 1, 'D', 1000, 1, 224},  {AVX2, 1, 'd', 7501, 1, 672},
      {AVX2, 1, 'S', 3500, 1, 384},  {AVX2, 1, 'C', 7500, 1, 576},  {DEF, 1, 'D', 7501, 1, 64},
      {AVX2, 1, 'D', 2500, 16, 64},  {AVX2, 1, 'D', 2501, 16, 384}, {AVX2, 1, 'Z', 1500, 20, 384},
      {AVX2, 1, 'Z', 3501, 24, 896}, {AVX2, 1, 'Z', 5000, 25, 320}, {AVX2, 1, 'Z', 8001, 64, 640},
      {AVX2, 2, 'D', 5000, 1, 2},    {AVX2, 1, 'X', 5000, 1, 1},    {AVX2, 2, 'X', 5000, 1, 1},
      {AVX2, 4, 'D', 5000, 1, 1},    {AVX2, 5, 'D', 5000, 1, 1},    {AVX2, 6, 'D', 5000, 1, AVX2},
      {AVX2, 7, 'D', 5000, 1, -1},   {AVX2, 0, 'D', 5000, 1, -1},
  };
  for (const row& r : rows)
    EXPECT_EQ(trtri_block_size_for(r.cpu, r.ispec, r.first, r.n, r.threads), r.want)
        << r.cpu << " " << r.ispec << r.first << " " << r.n << " t" << r.threads;
  EXPECT_EQ(trtri_block_size_for(AVX2, 3, 'D', 5000, 1), thread_count_get());

  // Generalized reductions: the tuned double lower-triangle ITYPE 1 rows.
  struct grow {
    int64_t n1, threads, want;
  };
  const grow grows[] = {{1000, 40, 128}, {1001, 40, 320}, {12000, 64, 320}, {12001, 40, 640},
                        {3000, 1, 128},  {3001, 1, 256},  {7001, 11, 320},  {30001, 1, 640}};
  for (const grow& g : grows)
    EXPECT_EQ(sygst_block_size_for(AVX2, 1, 'D', 'L', g.n1, 1, g.threads), g.want)
        << g.n1 << " t" << g.threads;
  EXPECT_EQ(sygst_block_size_for(AVX2, 1, 'Z', 'L', 999, 1, 1), 64);
  EXPECT_EQ(sygst_block_size_for(DEF, 1, 'S', 'U', 5000, 2, 1), 128);
  for (int64_t n1 = 1000; n1 < 50000; n1 += 777)
    for (int64_t t : {1, 13, 20, 35, 50})
      for (char p : {'S', 'D', 'C', 'Z'})
        for (char o : {'L', 'U'}) {
          const int64_t nb = sygst_block_size_for(A512, 1, p, o, n1, 2, t);
          EXPECT_GE(nb, 64);
          EXPECT_LE(nb, 640);
        }
}

TEST(TuningQuery, RunningProcessorAnswersCpuQueries) {
  const int64_t one = 1, big = 1000, m1 = -1, ispec19 = 19;
  EXPECT_EQ(ILAENV(&one, "CPU    ", " ", &one, &one, &one, &one, 3, 1), cpu_type_get());
  EXPECT_EQ(ILAENV(&ispec19, "DGEQRF ", " ", &big, &big, &m1, &m1, 6, 1), cpu_type_get());
  const int64_t three = 3, n2 = 9, m = 1389;
  EXPECT_EQ(ILAENV(&three, "DGEQRF ", " ", &m, &n2, &m1, &m1, 6, 1), 8);
}

}  // namespace

// A name shorter than seven bytes is read up to its NUL only: a short name
// ending right at a guard page answers as the same name anywhere else.
TEST(TuningQuery, ShortNameEndsAtItsNul) {
  const qvn_test::guarded_array<char> name(6, true);
  std::memcpy(name.data, "SSYEV", 6);
  const int64_t three = 3, n = 11, one = 1, none = -1;
  EXPECT_EQ(qvn::ILAENV(&three, name.data, "L", &n, &one, &none, &none, 5, 1),
            qvn::ILAENV(&three, "SSYEV  ", "L", &n, &one, &none, &none, 7, 1));
}

#undef CHECK_TABLE

}  // namespace test_ilaenv
