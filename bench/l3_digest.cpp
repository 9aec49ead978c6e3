// Digest of the double-precision level-3 roads of the avx2, avx512 and
// avx512_tkr targets: runs DGEMM (through the export), DTRSM and DTRMM
// (through their dispatchers), DSYMM, DSYRK, DSYR2K and DGEMMT (through the
// target's kernel-set set-up and blocked drivers, and through its unpacked
// members) over shapes that cross every road threshold, and prints one
// 64-bit hash of all outputs per routine.
//
// A refactoring of the framework that must keep the double bits runs this
// before and after, once per CPU-type code (the code is read once per
// process):
//
//   for c in 5 6 7 8; do QVN_DEBUG_CPU_TYPE=$c build/release/bench/qvn_l3_digest; done
//
// Not a test and not built by default (`--target qvn_l3_digest`).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "blas3/d/dtrxm.h"
#include "blas3/framework/kset/dl3_unpacked_sym.h"
#include "blas3/framework/dl3x_members.h"
#include "blas3/framework/l3_kernel_set.h"
#include "qvn_custom_lumora.h"
#include "runtime/cpu.h"

namespace {

using qvn::l3_matrix;

struct digest {
  uint64_t h = 1469598103934665603ull;
  uint64_t calls = 0;
  void add(const double* x, size_t n) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(x);
    for (size_t i = 0; i < n * sizeof(double); ++i) {
      h ^= p[i];
      h *= 1099511628211ull;
    }
  }
};

// Deterministic values in [lo, hi) with full mantissas.
struct lcg {
  uint64_t s;
  explicit lcg(uint64_t seed) : s(seed * 6364136223846793005ull + 1442695040888963407ull) {}
  double next(double lo, double hi) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    const double u = static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
    return lo + (hi - lo) * u;
  }
};
void fill(std::vector<double>& v, uint64_t seed, double lo = -1, double hi = 1) {
  lcg g(seed);
  for (double& x : v) x = g.next(lo, hi);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct scalars {
  double alpha, beta;
};

// ---- DGEMM through the export ---------------------------------------------------------------
void run_gemm(digest& d, CBLAS_LAYOUT layout, CBLAS_TRANSPOSE ta, CBLAS_TRANSPOSE tb, int m,
              int n, int k, scalars s, uint64_t seed) {
  const bool col = layout == CblasColMajor;
  const bool at = ta != CblasNoTrans, bt = tb != CblasNoTrans;
  // Stored shapes (column-major view): op(A) m x k, op(B) k x n.
  const int ar = col ? (at ? k : m) : (at ? m : k), ac = col ? (at ? m : k) : (at ? k : m);
  const int br = col ? (bt ? n : k) : (bt ? k : n), bc = col ? (bt ? k : n) : (bt ? n : k);
  const int cr = col ? m : n, cc = col ? n : m;
  const int lda = (ar > 0 ? ar : 1) + 3, ldb = (br > 0 ? br : 1) + 1, ldc = (cr > 0 ? cr : 1) + 2;
  std::vector<double> a(static_cast<size_t>(lda) * (ac > 0 ? ac : 1));
  std::vector<double> b(static_cast<size_t>(ldb) * (bc > 0 ? bc : 1));
  std::vector<double> c(static_cast<size_t>(ldc) * (cc > 0 ? cc : 1));
  fill(a, seed);
  fill(b, seed + 1);
  fill(c, seed + 2);
  if (s.beta == 0.0) c[0] = kNaN;  // must vanish
  cblas_dgemm(layout, ta, tb, m, n, k, s.alpha, a.data(), lda, b.data(), ldb, s.beta, c.data(),
              ldc);
  d.add(c.data(), c.size());
  ++d.calls;
}

void gemm_all(digest& d) {
  struct shape {
    int m, n, k;
    bool big;
  };
  const shape shapes[] = {
      // tiny and the avx2 fixed and small roads
      {1, 1, 1, false}, {2, 3, 1, false}, {3, 2, 4, false}, {5, 7, 3, false}, {6, 6, 6, false},
      {6, 5, 6, false}, {6, 9, 6, false}, {9, 9, 9, false}, {12, 12, 12, false},
      {12, 7, 12, false}, {4, 4, 0, false}, {40, 40, 6, false}, {41, 39, 5, false},
      // skinny (n 2..7), the many-core skinny NN limits
      {40, 2, 30, false}, {300, 2, 50, false}, {600, 2, 60, false}, {600, 2, 150, false},
      {100, 3, 40, false}, {100, 5, 20, false}, {100, 7, 33, false}, {64, 4, 10, false},
      {64, 6, 100, false},
      // direct-road thresholds
      {50, 40, 60, false}, {100, 150, 70, false}, {191, 300, 50, false}, {150, 95, 100, false},
      {47, 300, 200, false}, {40, 30, 500, false}, {70, 70, 129, false}, {55, 200, 60, false},
      {71, 100, 150, false}, {120, 8, 64, false}, {200, 3, 3, false}, {90, 11, 100, false},
      {101, 10, 20, false},
      // packed road below the set's minimums (unpacked kernel)
      {300, 5, 100, false}, {300, 20, 100, false}, {260, 3, 200, false},
      // blocked: several row, depth and column blocks
      {300, 260, 400, true}, {250, 200, 900, true}, {200, 520, 100, true}, {400, 193, 300, true},
  };
  const scalars small_sc[] = {{1, 0}, {1, 1}, {-1.5, 0.5}, {0, 0}, {0, 2}, {2, kNaN}, {-1, -1}};
  const scalars big_sc[] = {{1, 0}, {-1.5, 0.5}, {0.75, 1}};
  const CBLAS_TRANSPOSE tr[] = {CblasNoTrans, CblasTrans, CblasConjTrans};
  uint64_t seed = 1;
  for (const shape& sh : shapes)
    for (CBLAS_TRANSPOSE ta : tr)
      for (CBLAS_TRANSPOSE tb : tr) {
        if (sh.big && (ta == CblasConjTrans || tb == CblasConjTrans)) continue;
        if (sh.big) {
          for (const scalars& s : big_sc)
            run_gemm(d, CblasColMajor, ta, tb, sh.m, sh.n, sh.k, s, seed++);
        } else {
          for (const scalars& s : small_sc)
            run_gemm(d, CblasColMajor, ta, tb, sh.m, sh.n, sh.k, s, seed++);
          run_gemm(d, CblasRowMajor, ta, tb, sh.m, sh.n, sh.k, {0.5, 0.25}, seed++);
        }
      }
}

// ---- DTRSM and DTRMM through the dispatchers ------------------------------------------------
// A well-conditioned triangle: diagonal in [1.5, 2.5), off-diagonal small.
std::vector<double> triangle(int64_t ord, int64_t lda, uint64_t seed) {
  std::vector<double> a(static_cast<size_t>(lda * ord));
  fill(a, seed, -1, 1);
  const double off = 1.0 / static_cast<double>(ord + 1);
  for (int64_t j = 0; j < ord; ++j)
    for (int64_t i = 0; i < lda; ++i) {
      double& e = a[i + j * lda];
      if (i == j) e = 2.0 + 0.5 * e;
      else e *= off;
    }
  return a;
}

void trxm_all(digest& dsm, digest& dmm) {
  struct shape {
    int64_t m, n;
  };
  const shape shapes[] = {{1, 1},   {5, 3},   {10, 7},   {7, 10},   {12, 40},  {13, 9},
                          {16, 33}, {40, 17}, {88, 20},  {90, 90},  {92, 5},   {200, 64},
                          {64, 200}, {300, 250}, {530, 100}, {100, 530}, {11, 300}, {300, 11}};
  const char* sides[] = {"L", "R"};
  const char* uplos[] = {"U", "L"};
  const char* trans[] = {"N", "T", "C"};
  const char* diags[] = {"N", "U"};
  const double alphas[] = {1.0, -0.75, 0.0};
  uint64_t seed = 1000;
  for (const shape& sh : shapes)
    for (const char* side : sides)
      for (const char* uplo : uplos)
        for (const char* ta : trans)
          for (const char* dg : diags)
            for (double alpha : alphas) {
              const int64_t ord = *side == 'L' ? sh.m : sh.n;
              const int64_t lda = ord + 1, ldb = sh.m + 2;
              const std::vector<double> a = triangle(ord, lda, seed);
              std::vector<double> b(static_cast<size_t>(ldb * sh.n));
              fill(b, seed + 1);
              std::vector<double> b2 = b;
              qvn::dtrsm_dispatch(side, uplo, ta, dg, &sh.m, &sh.n, &alpha, a.data(), &lda,
                                  b.data(), &ldb, 1, 1, 1, 1);
              dsm.add(b.data(), b.size());
              ++dsm.calls;
              qvn::dtrmm_dispatch(side, uplo, ta, dg, &sh.m, &sh.n, &alpha, a.data(), &lda,
                                  b2.data(), &ldb, 1, 1, 1, 1);
              dmm.add(b2.data(), b2.size());
              ++dmm.calls;
              ++seed;
            }
  // A subnormal diagonal entry (the solvers' safe path) in a blocked-size triangle.
  for (const char* side : sides)
    for (const char* uplo : uplos)
      for (const char* ta : trans) {
        const int64_t m = 150, n = 140, ord = *side == 'L' ? m : n, lda = ord, ldb = m;
        std::vector<double> a = triangle(ord, lda, seed);
        a[(ord / 2) * (lda + 1)] = 3e-310;
        std::vector<double> b(static_cast<size_t>(ldb * n));
        fill(b, seed + 1);
        const double alpha = 1.0;
        qvn::dtrsm_dispatch(side, uplo, ta, "N", &m, &n, &alpha, a.data(), &lda, b.data(), &ldb,
                            1, 1, 1, 1);
        dsm.add(b.data(), b.size());
        ++dsm.calls;
        ++seed;
      }
}

// ---- DSYMM, DSYRK, DSYR2K, DGEMMT through the target's set-up and unpacked members --------
struct target_fns {
  const char* name;
  void (*params_init)(qvn::l3_params*);
  void (*setup)(const qvn::dl3_problem*, const l3_matrix*, const l3_matrix*, const l3_matrix*,
                const qvn::l3_params*, qvn::dl3_kernel_set*);
  qvn::dsymm_nopack_sig* symm;
  qvn::dsyrk_nopack_sig* syrk;
  qvn::dsyr2k_nopack_sig* syr2k;
  qvn::dgemmt_nopack_sig* gemmt;
};

target_fns target_of_code(int32_t code) {
  using namespace qvn;
  switch (code) {
    case 5:
      return {"avx2", avx2::dl3_params_init_avx2, avx2::dl3_setup_avx2, avx2::dsymm_nopack_avx2,
              avx2::dsyrk_nopack_avx2, avx2::dsyr2k_nopack_avx2, avx2::dgemmt_nopack_avx2};
    case 7:
      return {"avx512", avx512::dl3_params_init_avx512, avx512::dl3_setup_avx512,
              avx512::dsymm_nopack_avx512, avx512::dsyrk_nopack_avx512,
              avx512::dsyr2k_nopack_avx512, avx512::dgemmt_nopack_avx512};
    default:
      return {"avx512_tkr", avx512_tkr::dl3_params_init_avx512_tkr,
              avx512_tkr::dl3_setup_avx512_tkr, avx512_tkr::dsymm_nopack_avx512_tkr,
              avx512_tkr::dsyrk_nopack_avx512_tkr, avx512_tkr::dsyr2k_nopack_avx512_tkr,
              avx512_tkr::dgemmt_nopack_avx512_tkr};
  }
}

void symm_all(const target_fns& t, digest& blocked, digest& unpacked) {
  struct shape {
    int64_t m, n;
  };
  const shape shapes[] = {{5, 7}, {71, 45}, {400, 23}, {23, 400}, {300, 260}, {1, 9}};
  const scalars sc[] = {{1.5, 0.5}, {-1, 0}, {2, 1}, {0, 0}, {0, 3}};
  const char* sides[] = {"L", "R"};
  const char* uplos[] = {"U", "L"};
  uint64_t seed = 5000;
  for (const shape& sh : shapes)
    for (const char* side : sides)
      for (const char* uplo : uplos)
        for (const scalars& s : sc) {
          const bool left = *side == 'L';
          const int64_t ord = left ? sh.m : sh.n, lda = ord + 2, ldb = sh.m + 1, ldc = sh.m + 3;
          std::vector<double> a(static_cast<size_t>(lda * ord)), b(static_cast<size_t>(ldb * sh.n)),
              c(static_cast<size_t>(ldc * sh.n));
          fill(a, seed);
          fill(b, seed + 1);
          fill(c, seed + 2);
          if (s.beta == 0.0) c[0] = kNaN;
          std::vector<double> c2 = c;
          qvn::dl3_problem p;
          qvn::l3_problem_fill<qvn::d_elem>(&p, qvn::l3_op_symm, side, uplo, nullptr, nullptr,
                                            nullptr, &s.alpha, &s.beta);
          l3_matrix A = qvn::l3_operand(a.data(), ord, ord, lda, 8, nullptr);
          A.flags |= *uplo == 'U' ? qvn::l3_flag_upper : qvn::l3_flag_lower;
          l3_matrix B = qvn::l3_operand(b.data(), sh.m, sh.n, ldb, 8, nullptr);
          l3_matrix C = qvn::l3_operand(c.data(), sh.m, sh.n, ldc, 8, nullptr);
          qvn::dl3_kernel_set set;
          t.params_init(&set.params);
          t.setup(&p, &A, &B, &C, &set.params, &set);
          set.driver(&p, &A, &B, &C, nullptr, &set);
          blocked.add(c.data(), c.size());
          ++blocked.calls;
          t.symm(side, uplo, &sh.m, &sh.n, &s.alpha, a.data(), &lda, b.data(), &ldb, &s.beta,
                 c2.data(), &ldc);
          unpacked.add(c2.data(), c2.size());
          ++unpacked.calls;
          ++seed;
        }
}

// op 3 (SYRK: B = op(A)^T), 5 (SYR2K: two products) and 9 (GEMMT: op(A) op(B)).
void syrk_all(const target_fns& t, digest* blocked, digest* unpacked) {
  struct shape {
    int64_t n, k;
  };
  const shape shapes[] = {{5, 3}, {60, 30}, {45, 20}, {200, 150}, {300, 500}, {1, 4}, {33, 1}};
  const scalars sc[] = {{1.5, 0.5}, {-1, 0}, {2, 1}, {0, 0}, {0, 3}};
  const char* uplos[] = {"U", "L"};
  const char* trans[] = {"N", "T"};
  uint64_t seed = 9000;
  for (const shape& sh : shapes)
    for (const char* uplo : uplos)
      for (const char* ta : trans)
        for (const char* tb : trans)
          for (const scalars& s : sc)
            for (int which = 0; which < 3; ++which) {
              // SYRK and SYR2K take one trans letter: transb is its opposite.
              if (which < 2 && *tb == *ta) continue;
              const int32_t op =
                  which == 0 ? qvn::l3_op_syrk : which == 1 ? qvn::l3_op_syr2k : qvn::l3_op_gemmt;
              const int64_t n = sh.n, k = sh.k;
              const bool an = *ta == 'N', bn = *tb == 'N';
              const int64_t lda = (an ? n : k) + 1, ldb = (bn ? k : n) + 2, ldc = n + 3;
              std::vector<double> a(static_cast<size_t>(lda * (an ? k : n)));
              std::vector<double> b(static_cast<size_t>(ldb * (bn ? n : k)));
              std::vector<double> c(static_cast<size_t>(ldc * n));
              fill(a, seed);
              fill(c, seed + 2);
              if (s.beta == 0.0) c[0] = kNaN;
              std::vector<double> c2 = c;
              // SYRK: B is A read through the other letter.
              std::vector<double> bsyr2k(static_cast<size_t>(lda * (an ? k : n)));
              fill(bsyr2k, seed + 1);
              fill(b, seed + 3);
              const double* bp = which == 0 ? a.data() : which == 1 ? bsyr2k.data() : b.data();
              const int64_t bld = which == 2 ? ldb : lda;
              auto product = [&](const double* x, const double* y, double beta) {
                qvn::dl3_problem p;
                qvn::l3_problem_fill<qvn::d_elem>(&p, op, nullptr, uplo, nullptr, ta, tb,
                                                  &s.alpha, &beta);
                l3_matrix A = qvn::l3_operand(const_cast<double*>(x), n, k, lda, 8, ta);
                l3_matrix B = qvn::l3_operand(const_cast<double*>(y), k, n, bld, 8, tb);
                l3_matrix C = qvn::l3_operand(c.data(), n, n, ldc, 8, nullptr);
                C.flags |= *uplo == 'U' ? qvn::l3_flag_upper : qvn::l3_flag_lower;
                qvn::dl3_kernel_set set;
                t.params_init(&set.params);
                t.setup(&p, &A, &B, &C, &set.params, &set);
                const int64_t off = 0;
                const int64_t st = set.syrk_driver(&p, &A, &B, &C, &off, nullptr, &set);
                if (st != 0) std::printf("syrk driver status %lld\n", static_cast<long long>(st));
              };
              product(a.data(), bp, s.beta);
              if (which == 1) product(bp, a.data(), 1.0);
              blocked[which].add(c.data(), c.size());
              ++blocked[which].calls;
              if (which == 0)
                t.syrk(uplo, ta, &n, &k, &s.alpha, a.data(), &lda, &s.beta, c2.data(), &ldc);
              else if (which == 1)
                t.syr2k(uplo, ta, &n, &k, &s.alpha, a.data(), &lda, bsyr2k.data(), &lda, &s.beta,
                        c2.data(), &ldc);
              else
                t.gemmt(uplo, ta, tb, &n, &k, &s.alpha, a.data(), &lda, b.data(), &ldb, &s.beta,
                        c2.data(), &ldc);
              unpacked[which].add(c2.data(), c2.size());
              ++unpacked[which].calls;
              ++seed;
            }
}

void print(const char* name, const digest& d) {
  std::printf("%-16s %016llx  (%llu calls)\n", name, static_cast<unsigned long long>(d.h),
              static_cast<unsigned long long>(d.calls));
}

}  // namespace

int main() {
  const int32_t code = qvn::cpu_type_get();
  const target_fns t = target_of_code(code);
  std::printf("cpu type code %d, set-up of %s\n", code, t.name);
  digest gemm, trsm, trmm, symm_b, symm_u, syr_b[3], syr_u[3];
  gemm_all(gemm);
  trxm_all(trsm, trmm);
  symm_all(t, symm_b, symm_u);
  syrk_all(t, syr_b, syr_u);
  print("dgemm", gemm);
  print("dtrsm", trsm);
  print("dtrmm", trmm);
  print("dsymm_blocked", symm_b);
  print("dsymm_unpacked", symm_u);
  print("dsyrk_blocked", syr_b[0]);
  print("dsyrk_unpacked", syr_u[0]);
  print("dsyr2k_blocked", syr_b[1]);
  print("dsyr2k_unpacked", syr_u[1]);
  print("dgemmt_blocked", syr_b[2]);
  print("dgemmt_unpacked", syr_u[2]);
  return 0;
}
