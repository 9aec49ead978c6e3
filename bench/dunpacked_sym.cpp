// Times the unpacked DSYRK, DSYR2K, DGEMMT and DSYMM of the avx2, avx512
// and avx512_tkr kernel sets (straight through the internal library) beside
// a plain loop of the same operation and a peer's cblas_dsyrk / dsyr2k /
// dgemmt / dsymm (loaded with dlopen; left out when absent). Prints GFLOP/s.
//
//   qvn_bench_dunpacked_sym [--shapes 8,16,32,64,128,256] [--reps N] [--peer LIB]
//
// Square shapes, k = n (DSYMM: m = n). Pin it to one core (taskset -c N)
// and set the peer to one thread (OPENBLAS_NUM_THREADS=1). Each figure is
// the best of N calls. Not a test.
#include "blas3/framework/kset/dl3_unpacked_sym.h"
#include "list_args.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using syrk_fn = void (*)(int, int, int, int, int, double, const double*, int, double, double*, int);
using syr2k_fn = void (*)(int, int, int, int, int, double, const double*, int, const double*, int,
                          double, double*, int);
using gemmt_fn = void (*)(int, int, int, int, int, int, double, const double*, int, const double*,
                          int, double, double*, int);
using symm_fn = void (*)(int, int, int, int, int, double, const double*, int, const double*, int,
                         double, double*, int);
enum { col_major = 102, no_trans = 111, trans = 112, upper = 121, lower = 122, left = 141,
       right = 142 };

struct member {
  const char* name;
  bool runs;
  qvn::dsyrk_nopack_sig* syrk;
  qvn::dsyr2k_nopack_sig* syr2k;
  qvn::dgemmt_nopack_sig* gemmt;
  qvn::dsymm_nopack_sig* symm;
};

double best_of(int reps, const std::function<void()>& f) {
  double best = 1e30;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, s);
  }
  return best;
}

// The plain loops: the textbook loop orders, one rounding per operation.
void plain_syrk(bool tr, int64_t n, int64_t k, double alpha, const double* a, int64_t lda,
                double beta, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    for (int64_t i = 0; i <= j; ++i) c[i + j * ldc] *= beta;
    if (!tr) {
      for (int64_t l = 0; l < k; ++l) {
        const double t = alpha * a[j + l * lda];
        for (int64_t i = 0; i <= j; ++i) c[i + j * ldc] += t * a[i + l * lda];
      }
    } else {
      for (int64_t i = 0; i <= j; ++i) {
        double s = 0;
        for (int64_t l = 0; l < k; ++l) s += a[l + i * lda] * a[l + j * lda];
        c[i + j * ldc] += alpha * s;
      }
    }
  }
}
void plain_syr2k(bool tr, int64_t n, int64_t k, double alpha, const double* a, int64_t lda,
                 const double* b, int64_t ldb, double beta, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    for (int64_t i = 0; i <= j; ++i) c[i + j * ldc] *= beta;
    if (!tr) {
      for (int64_t l = 0; l < k; ++l) {
        const double t1 = alpha * b[j + l * ldb], t2 = alpha * a[j + l * lda];
        for (int64_t i = 0; i <= j; ++i) c[i + j * ldc] += a[i + l * lda] * t1 + b[i + l * ldb] * t2;
      }
    } else {
      for (int64_t i = 0; i <= j; ++i) {
        double s = 0;
        for (int64_t l = 0; l < k; ++l) s += a[l + i * lda] * b[l + j * ldb] + b[l + i * ldb] * a[l + j * lda];
        c[i + j * ldc] += alpha * s;
      }
    }
  }
}
void plain_gemmt(bool ta, int64_t n, int64_t k, double alpha, const double* a, int64_t lda,
                 const double* b, int64_t ldb, double beta, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    for (int64_t i = 0; i <= j; ++i) c[i + j * ldc] *= beta;
    if (!ta) {
      for (int64_t l = 0; l < k; ++l) {
        const double t = alpha * b[l + j * ldb];
        for (int64_t i = 0; i <= j; ++i) c[i + j * ldc] += t * a[i + l * lda];
      }
    } else {
      for (int64_t i = 0; i <= j; ++i) {
        double s = 0;
        for (int64_t l = 0; l < k; ++l) s += a[l + i * lda] * b[l + j * ldb];
        c[i + j * ldc] += alpha * s;
      }
    }
  }
}
void plain_symm(bool left_side, int64_t m, int64_t n, double alpha, const double* a, int64_t lda,
                const double* b, int64_t ldb, double beta, double* c, int64_t ldc) {
  for (int64_t j = 0; j < n; ++j) {
    if (left_side) {
      for (int64_t i = 0; i < m; ++i) {
        const double t1 = alpha * b[i + j * ldb];
        double t2 = 0;
        for (int64_t q = 0; q < i; ++q) {
          c[q + j * ldc] += t1 * a[q + i * lda];
          t2 += b[q + j * ldb] * a[q + i * lda];
        }
        c[i + j * ldc] = beta * c[i + j * ldc] + t1 * a[i + i * lda] + alpha * t2;
      }
    } else {
      const double t = alpha * a[j + j * lda];
      for (int64_t i = 0; i < m; ++i) c[i + j * ldc] = beta * c[i + j * ldc] + t * b[i + j * ldb];
      for (int64_t q = 0; q < n; ++q) {
        if (q == j) continue;
        const double tq = alpha * (q < j ? a[q + j * lda] : a[j + q * lda]);
        for (int64_t i = 0; i < m; ++i) c[i + j * ldc] += tq * b[i + q * ldb];
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> shapes = {8, 16, 32, 64, 128, 256};
  int reps = 20;
  std::string peer_path = "libopenblas.so.0";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--shapes") {
      shapes.clear();
      for (const std::string& s : qvn_bench::split_list(argv[i + 1])) shapes.push_back(std::atoll(s.c_str()));
    } else if (a == "--reps") {
      reps = std::atoi(argv[i + 1]);
    } else if (a == "--peer") {
      peer_path = argv[i + 1];
    }
  }
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  const bool avx512 = __builtin_cpu_supports("avx512f");
  const bool avx512_dq_bw_vl = avx512 && __builtin_cpu_supports("avx512dq") &&
                               __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  const member members[] = {
      {"avx2", avx2, qvn::avx2::dsyrk_nopack_avx2, qvn::avx2::dsyr2k_nopack_avx2,
       qvn::avx2::dgemmt_nopack_avx2, qvn::avx2::dsymm_nopack_avx2},
      {"avx512", avx512_dq_bw_vl,
       qvn::avx512::dsyrk_nopack_avx512, qvn::avx512::dsyr2k_nopack_avx512,
       qvn::avx512::dgemmt_nopack_avx512, qvn::avx512::dsymm_nopack_avx512},
      {"avx512_tkr", avx512, qvn::avx512_tkr::dsyrk_nopack_avx512_tkr,
       qvn::avx512_tkr::dsyr2k_nopack_avx512_tkr, qvn::avx512_tkr::dgemmt_nopack_avx512_tkr,
       qvn::avx512_tkr::dsymm_nopack_avx512_tkr},
  };
  void* peer = dlopen(peer_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto psym = [&](const char* s) { return peer ? dlsym(peer, s) : nullptr; };
  const auto p_syrk = reinterpret_cast<syrk_fn>(psym("cblas_dsyrk"));
  const auto p_syr2k = reinterpret_cast<syr2k_fn>(psym("cblas_dsyr2k"));
  const auto p_gemmt = reinterpret_cast<gemmt_fn>(psym("cblas_dgemmt"));
  const auto p_symm = reinterpret_cast<symm_fn>(psym("cblas_dsymm"));
  std::printf("GFLOP/s, best of %d calls; upper triangle, alpha 0.7, beta 0.3; peer %s\n", reps,
              peer ? peer_path.c_str() : "(none)");
  std::printf("%-12s %5s %9s %9s %9s %9s %9s\n", "routine", "n", "plain", "avx2", "avx512",
              "avx512_tkr", "peer");
  std::mt19937_64 g(1);
  std::uniform_real_distribution<double> u(-1, 1);
  const char* cases[] = {"dsyrk N", "dsyrk T", "dsyr2k N", "dsyr2k T", "dgemmt NN", "dgemmt TN",
                         "dgemmt TT", "dsymm L", "dsymm R"};
  for (const char* cs : cases) {
    const std::string c_name = cs;
    for (int64_t n : shapes) {
      const int64_t k = n, ld = n;
      std::vector<double> a(n * k), b(n * k), c0(n * n), c(n * n);
      for (double& x : a) x = u(g);
      for (double& x : b) x = u(g);
      for (double& x : c0) x = u(g);
      const double alpha = 0.7, beta = 0.3;
      const bool t1 = c_name.back() != 'N' || c_name == "dgemmt TN";
      double flops = double(n) * double(n + 1) * double(k);
      if (c_name.rfind("dsyr2k", 0) == 0) flops *= 2;
      if (c_name.rfind("dsymm", 0) == 0) flops = 2.0 * n * n * n;
      auto time = [&](const std::function<void()>& f) {
        const double s = best_of(reps, [&] {
          c = c0;
          f();
        });
        return flops / s * 1e-9;
      };
      double plain = 0, peer_g = 0, own[3] = {};
      const char* ta = t1 ? "T" : "N";
      const char* tb = c_name == "dgemmt TT" || c_name == "dgemmt NT" ? "T" : "N";
      if (c_name.rfind("dsyrk", 0) == 0) {
        plain = time([&] { plain_syrk(t1, n, k, alpha, a.data(), ld, beta, c.data(), ld); });
        for (int t = 0; t < 3; ++t)
          if (members[t].runs)
            own[t] = time([&] { members[t].syrk("U", ta, &n, &k, &alpha, a.data(), &ld, &beta, c.data(), &ld); });
        if (p_syrk)
          peer_g = time([&] { p_syrk(col_major, upper, t1 ? trans : no_trans, int(n), int(k), alpha, a.data(), int(ld), beta, c.data(), int(ld)); });
      } else if (c_name.rfind("dsyr2k", 0) == 0) {
        plain = time([&] { plain_syr2k(t1, n, k, alpha, a.data(), ld, b.data(), ld, beta, c.data(), ld); });
        for (int t = 0; t < 3; ++t)
          if (members[t].runs)
            own[t] = time([&] { members[t].syr2k("U", ta, &n, &k, &alpha, a.data(), &ld, b.data(), &ld, &beta, c.data(), &ld); });
        if (p_syr2k)
          peer_g = time([&] { p_syr2k(col_major, upper, t1 ? trans : no_trans, int(n), int(k), alpha, a.data(), int(ld), b.data(), int(ld), beta, c.data(), int(ld)); });
      } else if (c_name.rfind("dgemmt", 0) == 0) {
        const bool tt = *tb == 'T';
        if (!tt) plain = time([&] { plain_gemmt(t1, n, k, alpha, a.data(), ld, b.data(), ld, beta, c.data(), ld); });
        for (int t = 0; t < 3; ++t)
          if (members[t].runs)
            own[t] = time([&] { members[t].gemmt("U", ta, tb, &n, &k, &alpha, a.data(), &ld, b.data(), &ld, &beta, c.data(), &ld); });
        if (p_gemmt)
          peer_g = time([&] { p_gemmt(col_major, upper, t1 ? trans : no_trans, tt ? trans : no_trans, int(n), int(k), alpha, a.data(), int(ld), b.data(), int(ld), beta, c.data(), int(ld)); });
      } else {
        const bool l = c_name.back() == 'L';
        plain = time([&] { plain_symm(l, n, n, alpha, a.data(), ld, b.data(), ld, beta, c.data(), ld); });
        for (int t = 0; t < 3; ++t)
          if (members[t].runs)
            own[t] = time([&] { members[t].symm(l ? "L" : "R", "U", &n, &n, &alpha, a.data(), &ld, b.data(), &ld, &beta, c.data(), &ld); });
        if (p_symm)
          peer_g = time([&] { p_symm(col_major, l ? left : right, upper, int(n), int(n), alpha, a.data(), int(ld), b.data(), int(ld), beta, c.data(), int(ld)); });
      }
      std::printf("%-12s %5lld %9.2f %9.2f %9.2f %9.2f %9.2f\n", cs, static_cast<long long>(n), plain,
                  own[0], own[1], own[2], peer_g);
    }
  }
  return 0;
}
