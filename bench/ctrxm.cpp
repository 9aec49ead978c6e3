// Times CTRSM and CTRMM per CPU target (def, the reproducible mode, mc,
// mc3, avx), straight through the internal library, beside a peer's
// cblas_ctrsm / cblas_ctrmm (loaded with dlopen; left out when absent), and
// prints GFLOP/s (4 m^2 n flop for side L, 4 m n^2 for side R) and the ratio
// to the peer.
//
//   qvn_bench_ctrxm [--shapes 256,1024] [--reps N] [--peer LIB]
//                   [--routines ctrsm,ctrmm] [--targets def,mc,...]
//
// Square B (m = n), non-unit diagonal, four cases: side L lower op N, side L
// upper op C, side R upper op N, side R lower op C. Pin it to one core
// (taskset -c N), set the peer to one thread (OPENBLAS_NUM_THREADS=1) and to
// the class of the target compared (OPENBLAS_CORETYPE). Each figure is the
// best of N calls. Not a test: it only checks that every member agrees with
// the peer (or the first member) to a rounding bound and exits 1 when one
// does not.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "blas3/c/ctrmm.h"
#include "blas3/c/ctrsm.h"
#include "list_args.h"

namespace {

using cblas_ctrxm_fn = void (*)(int, int, int, int, int, int, int, const void*, const void*, int,
                                void*, int);

struct member {
  const char* target;
  bool runs;
  qvn::ctrsm_sig* trsm;
  qvn::ctrmm_sig* trmm;
};

struct kase {
  char side, uplo, trans;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> shapes = {256, 1024};
  int reps = 3;
  std::string peer_path = "libopenblas.so.0";
  std::vector<std::string> routines, targets;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shapes" && i + 1 < argc) {
      shapes.clear();
      for (const std::string& v : qvn_bench::split_list(argv[++i])) shapes.push_back(std::stoll(v));
    } else if (a == "--reps" && i + 1 < argc) {
      reps = std::atoi(argv[++i]);
    } else if (a == "--peer" && i + 1 < argc) {
      peer_path = argv[++i];
    } else if (a == "--routines" && i + 1 < argc) {
      routines = qvn_bench::split_list(argv[++i]);
    } else if (a == "--targets" && i + 1 < argc) {
      targets = qvn_bench::split_list(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--shapes N,...] [--reps N] [--peer LIB] [--routines LIST] "
                   "[--targets LIST]\n",
                   argv[0]);
      return 2;
    }
  }
  void* h = dlopen(peer_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto peer_trsm =
      reinterpret_cast<cblas_ctrxm_fn>(h ? dlsym(h, "cblas_ctrsm") : nullptr);
  const auto peer_trmm =
      reinterpret_cast<cblas_ctrxm_fn>(h ? dlsym(h, "cblas_ctrmm") : nullptr);
  if (!h) std::printf("peer %s not found: timed alone\n", peer_path.c_str());

  const member members[] = {
      {"def", true, &qvn::def::ctrsm_def, &qvn::def::ctrmm_def},
      {"cbwr", true, &qvn::cbwr::ctrsm_cbwr, &qvn::cbwr::ctrmm_cbwr},
      {"mc", __builtin_cpu_supports("ssse3") != 0, &qvn::mc::ctrsm_mc, &qvn::mc::ctrmm_mc},
      {"mc3", __builtin_cpu_supports("sse4.2") != 0, &qvn::mc3::ctrsm_mc3, &qvn::mc3::ctrmm_mc3},
      {"avx", __builtin_cpu_supports("avx") != 0, &qvn::avx::ctrsm_avx, &qvn::avx::ctrmm_avx},
  };
  const kase cases[] = {{'L', 'L', 'N'}, {'L', 'U', 'C'}, {'R', 'U', 'N'}, {'R', 'L', 'C'}};

  int status = 0;
  for (const char* routine : {"ctrsm", "ctrmm"}) {
    if (!qvn_bench::wanted(routines, routine)) continue;
    const bool solve = std::string(routine) == "ctrsm";
    const cblas_ctrxm_fn peer = solve ? peer_trsm : peer_trmm;
    for (const kase& cs : cases)
      for (int64_t n : shapes) {
        const int64_t m = n;
        const int64_t na = cs.side == 'L' ? m : n;
        std::vector<float> a(2 * na * na), b0(2 * m * n), b(2 * m * n), first;
        uint32_t s = 11;
        auto rnd = [&] { return (s = s * 1664525u + 1013904223u) / 4294967296.0f - 0.5f; };
        for (float& v : a) v = rnd();
        // A dominant diagonal keeps the solves well conditioned.
        for (int64_t i = 0; i < na; ++i) a[2 * (i + i * na)] += static_cast<float>(na);
        for (float& v : b0) v = rnd();
        const float alpha[2] = {0.75f, 0.25f};
        const char sd[2] = {cs.side, 0}, ul[2] = {cs.uplo, 0}, tr[2] = {cs.trans, 0},
                   dg[2] = {'N', 0};
        const double flop = 4.0 * m * n * na;
        auto best = [&](const std::function<void()>& call) {
          double t = 1e30;
          for (int rep = 0; rep < reps; ++rep) {
            b = b0;
            const auto t0 = std::chrono::steady_clock::now();
            call();
            t = std::min(
                t, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
          }
          return t;
        };
        auto check = [&](const char* who) {
          if (first.empty()) {
            first = b;
            return;
          }
          float scale = 0.0f;
          for (float v : first) scale = std::max(scale, std::fabs(v));
          const float tol = 1e-6f * static_cast<float>(na) * (1.0f + scale);
          for (size_t i = 0; i < b.size(); ++i)
            if (!(std::fabs(b[i] - first[i]) <= tol)) {
              std::printf("\n%s disagrees at %zu (%g vs %g)\n", who, i, b[i], first[i]);
              status = 1;
              return;
            }
        };
        std::printf("%s %c%c%c n %5lld", routine, cs.side, cs.uplo, cs.trans,
                    static_cast<long long>(n));
        double tp = 0.0;
        if (peer) {
          tp = best([&] {
            peer(102, cs.side == 'L' ? 141 : 142, cs.uplo == 'U' ? 121 : 122,
                 cs.trans == 'N' ? 111 : 113, 131, static_cast<int>(m), static_cast<int>(n), alpha,
                 a.data(), static_cast<int>(na), b.data(), static_cast<int>(m));
          });
          check("peer");
          std::printf("  peer %6.2f", flop / tp * 1e-9);
        }
        for (const member& mb : members) {
          if (!mb.runs || !qvn_bench::wanted(targets, mb.target)) continue;
          qvn::ctrsm_sig* fn = solve ? mb.trsm : mb.trmm;
          const double t = best(
              [&] { fn(sd, ul, tr, dg, &m, &n, alpha, a.data(), &na, b.data(), &m, 1, 1, 1, 1); });
          check(mb.target);
          std::printf("  %s %6.2f", mb.target, flop / t * 1e-9);
          if (peer) std::printf(" (%.2fx)", tp / t);
        }
        std::printf("   GFLOP/s\n");
        std::fflush(stdout);
      }
  }
  return status;
}
