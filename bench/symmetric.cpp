// Times SSYMM, SSYRK, SSYR2K and CHERK per CPU target (def, the
// reproducible mode, mc, mc3, avx), straight through the internal library,
// beside a peer's cblas_ssymm / cblas_ssyrk / cblas_ssyr2k / cblas_cherk
// (loaded with dlopen; left out when absent), and prints GFLOP/s and the
// ratio to the peer.
//
//   qvn_bench_symmetric [--shapes 256,512,1024] [--k K] [--reps N] [--peer LIB]
//                       [--routines ssymm,ssyrk,ssyr2k,cherk] [--targets def,mc,...]
//                       [--uplo L,U] [--trans N,T]
//
// Every shape is square (n by n with k = n, or k = --k when given); SSYMM
// is side L, m = n. Both triangles and trans N unless --uplo and --trans say
// otherwise (trans T is C for CHERK; SSYMM ignores trans). Pin it to one core (taskset -c
// N), set the peer to one thread (OPENBLAS_NUM_THREADS=1) and to the class
// of the target compared (OPENBLAS_CORETYPE). Each figure is the best of N
// calls. Not a test: it only checks that every member agrees with the peer
// (or the first member) to a rounding bound and exits 1 when one does not.
#include "blas3/symmetric/symmetric.h"
#include "list_args.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using cblas_ssymm_fn = void (*)(int, int, int, int, int, float, const float*, int, const float*,
                                int, float, float*, int);
using cblas_ssyrk_fn = void (*)(int, int, int, int, int, float, const float*, int, float, float*,
                                int);
using cblas_ssyr2k_fn = void (*)(int, int, int, int, int, float, const float*, int, const float*,
                                 int, float, float*, int);
using cblas_cherk_fn = cblas_ssyrk_fn;  // real alpha and beta, complex A and C

struct member {
  const char* target;
  bool runs;
  qvn::ssymm_fn* symm;
  qvn::ssyrk_fn* syrk;
  qvn::ssyr2k_fn* syr2k;
  qvn::cherk_fn* herk;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<int64_t> shapes = {256, 512, 1024};
  int64_t fixed_k = 0;
  int reps = 5;
  std::string peer_path = "libopenblas.so.0";
  std::vector<std::string> routines, targets, uplos = {"L", "U"}, transes = {"N"};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--shapes" && i + 1 < argc) {
      shapes.clear();
      for (const std::string& v : qvn_bench::split_list(argv[++i])) shapes.push_back(std::stoll(v));
    } else if (a == "--k" && i + 1 < argc) {
      fixed_k = std::atoll(argv[++i]);
    } else if (a == "--reps" && i + 1 < argc) {
      reps = std::atoi(argv[++i]);
    } else if (a == "--peer" && i + 1 < argc) {
      peer_path = argv[++i];
    } else if (a == "--routines" && i + 1 < argc) {
      routines = qvn_bench::split_list(argv[++i]);
    } else if (a == "--targets" && i + 1 < argc) {
      targets = qvn_bench::split_list(argv[++i]);
    } else if (a == "--uplo" && i + 1 < argc) {
      uplos = qvn_bench::split_list(argv[++i]);
    } else if (a == "--trans" && i + 1 < argc) {
      transes = qvn_bench::split_list(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--shapes N,...] [--k K] [--reps N] [--peer LIB] "
                   "[--routines LIST] [--targets LIST] [--uplo L,U] [--trans N,T]\n",
                   argv[0]);
      return 2;
    }
  }
  void* h = dlopen(peer_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto peer_sym = [&](const char* name) { return h ? dlsym(h, name) : nullptr; };
  const auto peer_symm = reinterpret_cast<cblas_ssymm_fn>(peer_sym("cblas_ssymm"));
  const auto peer_syrk = reinterpret_cast<cblas_ssyrk_fn>(peer_sym("cblas_ssyrk"));
  const auto peer_syr2k = reinterpret_cast<cblas_ssyr2k_fn>(peer_sym("cblas_ssyr2k"));
  const auto peer_herk = reinterpret_cast<cblas_cherk_fn>(peer_sym("cblas_cherk"));
  if (!h) std::printf("peer %s not found: timed alone\n", peer_path.c_str());

  const member members[] = {
      {"def", true, &qvn::def::ssymm_def, &qvn::def::ssyrk_def, &qvn::def::ssyr2k_def,
       &qvn::def::cherk_def},
      {"cbwr", true, &qvn::cbwr::ssymm_cbwr, &qvn::cbwr::ssyrk_cbwr, &qvn::cbwr::ssyr2k_cbwr,
       &qvn::cbwr::cherk_cbwr},
      {"mc", __builtin_cpu_supports("sse3") != 0, &qvn::mc::ssymm_mc, &qvn::mc::ssyrk_mc,
       &qvn::mc::ssyr2k_mc, &qvn::mc::cherk_mc},
      {"mc3", __builtin_cpu_supports("sse4.2") != 0, &qvn::mc3::ssymm_mc3, &qvn::mc3::ssyrk_mc3,
       &qvn::mc3::ssyr2k_mc3, &qvn::mc3::cherk_mc3},
      {"avx", __builtin_cpu_supports("avx") != 0, &qvn::avx::ssymm_avx, &qvn::avx::ssyrk_avx,
       &qvn::avx::ssyr2k_avx, &qvn::avx::cherk_avx},
  };

  int status = 0;
  for (const char* routine : {"ssymm", "ssyrk", "ssyr2k", "cherk"}) {
    if (!qvn_bench::wanted(routines, routine)) continue;
    const std::string r = routine;
    const bool cplx = r == "cherk";
    for (const std::string& ups : uplos)
      for (const std::string& trs : transes)
      for (int64_t n : shapes) {
        const char up = ups.empty() ? 'L' : ups[0];
        const bool tn = trs.empty() || trs[0] == 'N' || r == "ssymm";
        const int64_t k = fixed_k > 0 ? fixed_k : n;
        const int64_t w = cplx ? 2 : 1;  // floats per element
        // SSYMM: A n by n, B n by n. The rank updates: A (and B) n by k.
        const int64_t acols = r == "ssymm" ? n : k;
        std::vector<float> a(w * n * acols), b(w * n * acols), c0(w * n * n), c(w * n * n),
            first;
        uint32_t s = 7;
        auto rnd = [&] { return (s = s * 1664525u + 1013904223u) / 4294967296.0f - 0.5f; };
        for (float& v : a) v = rnd();
        for (float& v : b) v = rnd();
        for (float& v : c0) v = rnd();
        const float alpha = 0.75f, beta = 0.5f;
        const char ul[2] = {up, 0}, tr[2] = {tn ? 'N' : (cplx ? 'C' : 'T'), 0}, sd[2] = {'L', 0};
        // A is n by k for trans N, k by n otherwise.
        const int64_t lda = r == "ssymm" || tn ? n : k;
        const int li = static_cast<int>(lda), ct = tn ? 111 : (cplx ? 113 : 112);
        const int cu = up == 'U' ? 121 : 122, ni = static_cast<int>(n), ki = static_cast<int>(k);
        double flop = 0.0;
        if (r == "ssymm") flop = 2.0 * n * n * n;
        if (r == "ssyrk") flop = 1.0 * n * (n + 1) * k;
        if (r == "ssyr2k") flop = 2.0 * n * (n + 1) * k;
        if (r == "cherk") flop = 4.0 * n * (n + 1) * k;
        auto best = [&](const std::function<void()>& call) {
          double t = 1e30;
          for (int rep = 0; rep < reps; ++rep) {
            c = c0;
            const auto t0 = std::chrono::steady_clock::now();
            call();
            t = std::min(
                t, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
          }
          return t;
        };
        // Agreement on the stored triangle (entries of the other one are
        // left as they were by every member).
        auto check = [&](const char* who) {
          if (first.empty()) {
            first = c;
            return;
          }
          const float tol = (cplx ? 4e-6f : 2e-6f) * static_cast<float>(k + 8);
          for (size_t i = 0; i < c.size(); ++i)
            if (std::fabs(c[i] - first[i]) > tol * (1.0f + std::fabs(first[i]))) {
              std::printf("\n%s disagrees at %zu (%g vs %g)\n", who, i, c[i], first[i]);
              status = 1;
              return;
            }
        };
        double tp = 0.0;
        std::function<void()> peer_call;
        if (r == "ssymm" && peer_symm)
          peer_call = [&] {
            peer_symm(102, 141, cu, ni, ni, alpha, a.data(), ni, b.data(), ni, beta, c.data(), ni);
          };
        if (r == "ssyrk" && peer_syrk)
          peer_call = [&] {
            peer_syrk(102, cu, ct, ni, ki, alpha, a.data(), li, beta, c.data(), ni);
          };
        if (r == "ssyr2k" && peer_syr2k)
          peer_call = [&] {
            peer_syr2k(102, cu, ct, ni, ki, alpha, a.data(), li, b.data(), li, beta, c.data(), ni);
          };
        if (r == "cherk" && peer_herk)
          peer_call = [&] {
            peer_herk(102, cu, ct, ni, ki, alpha, a.data(), li, beta, c.data(), ni);
          };
        std::printf("%-6s uplo %c trans %c n %5lld k %5lld", routine, up, tr[0], static_cast<long long>(n),
                    static_cast<long long>(k));
        if (peer_call) {
          tp = best(peer_call);
          check("peer");
          std::printf("  peer %6.2f", flop / tp * 1e-9);
        }
        for (const member& m : members) {
          if (!m.runs || !qvn_bench::wanted(targets, m.target)) continue;
          const double t = best([&] {
            if (r == "ssymm")
              m.symm(sd, ul, &n, &n, &alpha, a.data(), &n, b.data(), &n, &beta, c.data(), &n, 1, 1);
            if (r == "ssyrk")
              m.syrk(ul, tr, &n, &k, &alpha, a.data(), &lda, &beta, c.data(), &n, 1, 1);
            if (r == "ssyr2k")
              m.syr2k(ul, tr, &n, &k, &alpha, a.data(), &lda, b.data(), &lda, &beta, c.data(), &n,
                      1, 1);
            if (r == "cherk")
              m.herk(ul, tr, &n, &k, &alpha, a.data(), &lda, &beta, c.data(), &n, 1, 1);
          });
          check(m.target);
          std::printf("  %s %6.2f", m.target, flop / t * 1e-9);
          if (peer_call) std::printf(" (%.2fx)", tp / t);
        }
        std::printf("   GFLOP/s\n");
        std::fflush(stdout);
      }
  }
  return status;
}
