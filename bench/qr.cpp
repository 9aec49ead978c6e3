// Times the QR factorisation (through the dgeqrf/sgeqrf fronts, so the small
// road below order 21 and the blocked core above), the forming of Q (DORGQR)
// beside the peer's dgeqrf_/sgeqrf_/dorgqr_ (loaded with dlopen; left out
// when absent), once per CPU-type code.
//
//   qvn_bench_qr [--codes 0,2,3,4,5,7,8] [--budget S] [--rows dgeqrf,sgeqrf,dorgqr,small]
//                [--peer libopenblas.so.0]
//
// The library fixes its code once per process, so the program runs itself
// once per code with QVN_DEBUG_CPU_TYPE set, and with the peer's
// OPENBLAS_CORETYPE set to the processor class of the same instruction sets
// and OPENBLAS_NUM_THREADS=1. Pin it to one core (taskset -c N). Each figure
// is the best call within the budget (the matrix restored outside the timed
// region); the tiny shapes time batches of 64 fresh copies. The check column
// is the largest difference of |R| (or Q) between the two libraries relative
// to the largest entry. Not a test: it asserts nothing about timings.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lapack/qr/org_orm.h"
#include "lapack/qr/qr.h"
#include "list_args.h"

namespace {

const char* code_name(int c) {
  static const char* const names[] = {"def", "alias", "mc", "mc3", "avx", "avx2", "avx2-manycore",
                                      "avx512", "avx512_tkr"};
  return c >= 0 && c <= 8 ? names[c] : "?";
}

// The peer's kernel class for the instruction sets of each code's target.
const char* peer_class(int c) {
  switch (c) {
    case 0: return "Prescott";
    case 2: return "Core2";
    case 3: return "Nehalem";
    case 4: return "Sandybridge";
    case 5:
    case 6:
    case 8: return "Haswell";
    case 7: return "SkylakeX";
    default: return nullptr;
  }
}

template <class T>
using peer_geqrf = void (*)(const int*, const int*, T*, const int*, T*, T*, const int*, int*);
using peer_orgqr = void (*)(const int*, const int*, const int*, double*, const int*,
                            const double*, double*, const int*, int*);

double g_budget = 0.5;

// Best seconds per call: restore() runs untimed before every timed call; a
// call is repeated until the budget is spent (at least three times).
double best_of(const std::function<void()>& restore, const std::function<void()>& call,
               int per_call = 1) {
  double best = 1e30, spent = 0;
  for (int r = 0; r < 3 || spent < g_budget; ++r) {
    restore();
    const auto t0 = std::chrono::steady_clock::now();
    call();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    best = std::min(best, s / per_call);
    spent += s;
    if (r > 100000) break;
  }
  return best;
}

double geqrf_flops(double m, double n) {
  const double k = std::min(m, n);
  return 2 * m * n * k - (m + n) * k * k + 2.0 / 3.0 * k * k * k;
}

template <class T>
double max_abs_diff(const std::vector<T>& a, const std::vector<T>& b, int64_t m, int64_t n,
                    int64_t ld, bool upper_abs) {
  double d = 0, big = 0;
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < (upper_abs ? std::min(j + 1, m) : m); ++i) {
      const double x = a[i + j * ld], y = b[i + j * ld];
      d = std::max(d, upper_abs ? std::fabs(std::fabs(x) - std::fabs(y)) : std::fabs(x - y));
      big = std::max(big, std::fabs(y));
    }
  return big > 0 ? d / big : d;
}

void print_row(const char* routine, const std::string& shape, int code, double ours, double peer,
               double flops, double check) {
  char pr[32] = "-", ratio[32] = "-", ck[32] = "-";
  if (peer > 0) {
    std::snprintf(pr, sizeof pr, "%.3f", flops / peer * 1e-9);
    std::snprintf(ratio, sizeof ratio, "%.2f", peer / ours);
    std::snprintf(ck, sizeof ck, "%.1e", check);
  }
  std::printf("%-7s %-10s %-14s %10.3f %10s %11.3g %11.3g %9s  %s\n", routine, shape.c_str(),
              (std::to_string(code) + " " + code_name(code)).c_str(), flops / ours * 1e-9, pr,
              ours * 1e6, peer > 0 ? peer * 1e6 : 0.0, ratio, ck);
  std::fflush(stdout);
}

// One geqrf row (square or tall); small shapes are batched.
template <class T>
void geqrf_row(const char* name, void (*ours_fn)(const int64_t*, const int64_t*, T*, const int64_t*, T*,
                                                  T*, const int64_t*, int64_t*),
               peer_geqrf<T> peer, int64_t m, int64_t n, int code) {
  const int batch = std::max<int64_t>(m, n) <= 20 ? 64 : 1;
  const int64_t sz = m * n, k = std::min(m, n);
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-1, 1);
  std::vector<T> pool(static_cast<size_t>(sz * batch)), a(pool.size()), ap(pool.size());
  for (T& v : pool) v = static_cast<T>(u(g));
  std::vector<T> tau(static_cast<size_t>(k * batch)), taup(tau.size());
  int64_t info = 0, q = -1;
  T wq = 0;
  ours_fn(&m, &n, a.data(), &m, tau.data(), &wq, &q, &info);
  int64_t lwork = std::max<int64_t>(static_cast<int64_t>(wq), std::max<int64_t>(1, n) * 64);
  std::vector<T> work(static_cast<size_t>(lwork));
  const auto restore = [&] { std::memcpy(a.data(), pool.data(), pool.size() * sizeof(T)); };
  const double ours = best_of(restore, [&] {
    for (int b = 0; b < batch; ++b)
      ours_fn(&m, &n, a.data() + b * sz, &m, tau.data() + b * k, work.data(), &lwork, &info);
  }, batch);
  double pt = 0, check = 0;
  if (peer) {
    const int mi = static_cast<int>(m), ni = static_cast<int>(n), lw = static_cast<int>(lwork);
    int inf = 0;
    const auto restore_p = [&] { std::memcpy(ap.data(), pool.data(), pool.size() * sizeof(T)); };
    pt = best_of(restore_p, [&] {
      for (int b = 0; b < batch; ++b)
        peer(&mi, &ni, ap.data() + b * sz, &mi, taup.data() + b * k, work.data(), &lw, &inf);
    }, batch);
    check = max_abs_diff(a, ap, m, n, m, true);
  }
  print_row(name, std::to_string(m) + "x" + std::to_string(n), code, ours, pt, geqrf_flops(m, n),
            check);
}

void orgqr_row(peer_geqrf<double> pgeqrf, peer_orgqr porg, int64_t n, int code) {
  std::mt19937 g(11);
  std::uniform_real_distribution<double> u(-1, 1);
  const size_t sz = static_cast<size_t>(n * n);
  std::vector<double> f(sz), a(sz), ap(sz), tau(static_cast<size_t>(n));
  for (double& v : f) v = u(g);
  int64_t lwork = n * 64, info = 0;
  std::vector<double> work(static_cast<size_t>(lwork));
  // Both libraries form Q from the same reflectors (ours), so Q agrees.
  qvn::dgeqrf_front(&n, &n, f.data(), &n, tau.data(), work.data(), &lwork, &info);
  const double ours = best_of([&] { std::memcpy(a.data(), f.data(), sz * sizeof(double)); },
                              [&] { qvn::DORGQR(&n, &n, &n, a.data(), &n, tau.data(), work.data(),
                                                &lwork, &info); });
  double pt = 0, check = 0;
  if (porg && pgeqrf) {
    const int ni = static_cast<int>(n), lw = static_cast<int>(lwork);
    int inf = 0;
    pt = best_of([&] { std::memcpy(ap.data(), f.data(), sz * sizeof(double)); },
                 [&] { porg(&ni, &ni, &ni, ap.data(), &ni, tau.data(), work.data(), &lw, &inf); });
    check = max_abs_diff(a, ap, n, n, n, false);
  }
  const double k = static_cast<double>(n);
  print_row("dorgqr", std::to_string(n) + "x" + std::to_string(n), code, ours, pt,
            4.0 / 3.0 * k * k * k, check);
}

int child(int code, const std::string& peer_lib, const std::vector<std::string>& rows) {
  void* h = dlopen(peer_lib.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto pd = h ? reinterpret_cast<peer_geqrf<double>>(dlsym(h, "dgeqrf_")) : nullptr;
  auto ps = h ? reinterpret_cast<peer_geqrf<float>>(dlsym(h, "sgeqrf_")) : nullptr;
  auto po = h ? reinterpret_cast<peer_orgqr>(dlsym(h, "dorgqr_")) : nullptr;
  const int64_t big[][2] = {{100, 100}, {500, 500}, {2000, 2000}, {2000, 100}};
  if (qvn_bench::wanted(rows, "dgeqrf"))
    for (const auto& s : big) geqrf_row<double>("dgeqrf", qvn::dgeqrf_front, pd, s[0], s[1], code);
  if (qvn_bench::wanted(rows, "sgeqrf"))
    for (const auto& s : big) geqrf_row<float>("sgeqrf", qvn::sgeqrf_front, ps, s[0], s[1], code);
  if (qvn_bench::wanted(rows, "dorgqr")) orgqr_row(pd, po, 500, code);
  if (qvn_bench::wanted(rows, "small"))
    for (int64_t n : {8, 20}) {
      geqrf_row<double>("dgeqrf", qvn::dgeqrf_front, pd, n, n, code);
      geqrf_row<float>("sgeqrf", qvn::sgeqrf_front, ps, n, n, code);
    }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> codes = {"0", "2", "3", "4", "5", "7", "8"}, rows;
  std::string peer_lib = "libopenblas.so.0";
  int child_code = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    if (k == "--codes") codes = qvn_bench::split_list(argv[i + 1]);
    if (k == "--rows") rows = qvn_bench::split_list(argv[i + 1]);
    if (k == "--budget") g_budget = std::atof(argv[i + 1]);
    if (k == "--peer") peer_lib = argv[i + 1];
    if (k == "--child") child_code = std::atoi(argv[i + 1]);
  }
  if (child_code >= 0) return child(child_code, peer_lib, rows);

  std::printf("QR rows: best call within %.2f s; GF/s; times in microseconds; ratio = peer time / "
              "ours (above 1: ours faster)\n", g_budget);
  std::printf("%-7s %-10s %-14s %10s %10s %11s %11s %9s  %s\n", "routine", "shape", "CPU code",
              "ours GF/s", "peer GF/s", "ours us", "peer us", "ratio", "check");
  std::fflush(stdout);
  int failed = 0;
  for (const std::string& c : codes) {
    const int code = std::atoi(c.c_str());
    std::vector<std::string> args(argv, argv + argc);
    args.push_back("--child");
    args.push_back(c);
    std::vector<char*> cargs;
    for (std::string& s : args) cargs.push_back(s.data());
    cargs.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QVN_DEBUG_CPU_TYPE", c.c_str(), 1);
      setenv("OPENBLAS_NUM_THREADS", "1", 1);
      if (const char* cls = peer_class(code)) setenv("OPENBLAS_CORETYPE", cls, 1);
      execv("/proc/self/exe", cargs.data());
      _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
      std::printf("code %d: child ended with status %d\n", code, st);
      failed = 1;
    }
  }
  return failed;
}
