// Sixteen threads make the very first calls into the library at once, each
// running every export (and one call with an invalid argument, whose error
// message then races the others'), in a fresh process: CPU detection,
// dispatch, the memory manager's per-thread caches, message printing and,
// in verbose mode, the header and call lines all start under contention.
// Afterwards the same process repeats each thread's calls one after another;
// every result must match its concurrent twin bit for bit, and every printed
// line must come out whole and as often as in the sequential run.
//
// A second run has threads come and go while others work, so that the
// library's thread-exit step runs concurrently with calls.
//
// Built in the tsan preset too, where ThreadSanitizer watches the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <complex>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "qvn_custom_lumora.h"
#include "runtime/core.h"
#include "runtime/platform/platform.h"
#include "support/child.h"

namespace test_threads {

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;

constexpr int k_threads = 16;

template <class T>
std::vector<T> random_vec(size_t n, std::mt19937& g) {
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<T> v(n);
  for (T& e : v) {
    if constexpr (std::is_same<T, cf>::value || std::is_same<T, cd>::value) {
      const float re = u(g);
      e = T(re, u(g));
    } else {
      e = static_cast<T>(u(g));
    }
  }
  return v;
}

// Every output of a workload, as raw bytes in call order.
struct record {
  std::vector<unsigned char> bytes;
  template <class T>
  void add(const T* p, size_t n) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    bytes.insert(bytes.end(), b, b + n * sizeof(T));
  }
  template <class T>
  void add(const std::vector<T>& v) { add(v.data(), v.size()); }
  template <class T>
  void add_value(const T& v) { add(&v, 1); }
};

template <class T>
T conj_of(T v) {
  if constexpr (std::is_arithmetic<T>::value)
    return v;
  else
    return std::conj(v);
}

// A well-conditioned n x n column-major matrix; hermitian when asked, with a
// dominant diagonal (positive definite), else dominant off the diagonal so
// the factorization exchanges rows.
template <class T>
std::vector<T> square(int n, bool hermitian, std::mt19937& g) {
  std::vector<T> a = random_vec<T>(static_cast<size_t>(n) * n, g);
  for (int j = 0; j < n; ++j) {
    if (hermitian) {
      for (int i = 0; i < j; ++i) a[static_cast<size_t>(j + i * n)] = conj_of(a[static_cast<size_t>(i + j * n)]);
      a[static_cast<size_t>(j + j * n)] = T(std::real(a[static_cast<size_t>(j + j * n)]) + 2 * n + 1);
    } else {
      a[static_cast<size_t>((j + 1) % n + j * n)] += T(2 * n + 1);
    }
  }
  return a;
}

// One call with an invalid argument per thread, different exports across
// threads, so several error messages race.
void invalid_call(int which, record& r) {
  int info = 0, m = -1, n = 2, one = 1, zero = 0;
  float f[4] = {};
  cf c[4] = {};
  int ipiv[2] = {};
  switch (which % 5) {
    case 0: sgetrf_(&m, &n, f, &one, ipiv, &info); break;
    case 1: cposv_("X", &n, &one, c, &n, c, &n, &info); break;
    case 2: sgesv_(&m, &one, f, &one, ipiv, f, &one, &info); break;
    case 3: dgetri_(&n, reinterpret_cast<double*>(f), &zero, ipiv, reinterpret_cast<double*>(f), &n, &info); break;
    default: cgetrf_(&n, &n, c, &one, ipiv, &info); break;
  }
  r.add_value(info);
}

// Every export, on inputs drawn from the thread's own seed.
record workload(int t) {
  std::mt19937 g(1000u + static_cast<unsigned>(t));
  record r;
  invalid_call(t, r);

  // Level 1, both increment signs, and vsMul.
  const int n1 = 1000;
  {
    const auto x = random_vec<float>(n1, g);
    std::vector<float> y(2 * n1);
    cblas_scopy(n1, x.data(), 1, y.data(), -2);
    r.add(y);
    r.add_value(cblas_sdot(n1, x.data(), 1, y.data(), -2));
    cblas_sscal(n1, 1.5f, y.data(), 2);
    r.add(y);
    std::vector<double> d(x.begin(), x.end());
    cblas_dscal(n1, -0.75, d.data(), 1);
    r.add(d);
    std::vector<float> prod(n1);
    vsMul(n1, x.data(), y.data(), prod.data());
    r.add(prod);
  }
  {
    const auto x = random_vec<cf>(n1, g);
    std::vector<cf> y(n1);
    cblas_ccopy(n1, x.data(), -1, y.data(), 1);
    r.add(y);
    cf dot;
    cblas_cdotc_sub(n1, x.data(), 1, y.data(), 1, &dot);
    r.add_value(dot);
    cblas_cdotu_sub(n1, x.data(), -1, y.data(), 1, &dot);
    r.add_value(dot);
    const cf alpha(0.5f, -1.25f);
    cblas_cscal(n1, &alpha, y.data(), 1);
    r.add(y);
  }

  // GEMM of every precision, big enough for the blocked paths' buffers.
  const int m = 150, n = 130, k = 170;
  {
    const auto a = random_vec<float>(static_cast<size_t>(m) * k, g), b = random_vec<float>(static_cast<size_t>(k) * n, g);
    auto c = random_vec<float>(static_cast<size_t>(m) * n, g);
    cblas_sgemm(CblasColMajor, CblasNoTrans, CblasNoTrans, m, n, k, 1.25f, a.data(), m, b.data(), k, 0.5f, c.data(), m);
    r.add(c);
  }
  {
    const auto a = random_vec<double>(static_cast<size_t>(m) * k, g), b = random_vec<double>(static_cast<size_t>(k) * n, g);
    auto c = random_vec<double>(static_cast<size_t>(m) * n, g);
    cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, m, n, k, 1.25, a.data(), m, b.data(), n, 0.5, c.data(), n);
    r.add(c);
  }
  {
    const auto a = random_vec<cf>(static_cast<size_t>(m) * k, g), b = random_vec<cf>(static_cast<size_t>(k) * n, g);
    auto c = random_vec<cf>(static_cast<size_t>(m) * n, g);
    const cf alpha(1, 0.5f), beta(0.5f, 0);
    cblas_cgemm(CblasColMajor, CblasConjTrans, CblasNoTrans, m, n, k, &alpha, a.data(), k, b.data(), k, &beta, c.data(), m);
    r.add(c);
  }
  {
    const auto a = random_vec<cd>(static_cast<size_t>(m) * k, g), b = random_vec<cd>(static_cast<size_t>(k) * n, g);
    auto c = random_vec<cd>(static_cast<size_t>(m) * n, g);
    const cd alpha(1, 0.5), beta(0, 0);
    cblas_zgemm(CblasColMajor, CblasNoTrans, CblasTrans, m, n, k, &alpha, a.data(), m, b.data(), n, &beta, c.data(), m);
    r.add(c);
  }

  // LU, inverse (workspace query, then the optimal size), solvers.
  const int nl = 90, nrhs = 5;
  auto lu_inverse = [&](auto tag, auto getrf, auto getri) {
    using T = decltype(tag);
    auto a = square<T>(nl, false, g);
    std::vector<int> ipiv(nl);
    int info = 0, lwork = -1;
    getrf(&nl, &nl, a.data(), &nl, ipiv.data(), &info);
    r.add(a);
    r.add(ipiv);
    r.add_value(info);
    T query{};
    getri(&nl, a.data(), &nl, ipiv.data(), &query, &lwork, &info);
    lwork = std::max(nl, static_cast<int>(std::real(query)));
    std::vector<T> work(static_cast<size_t>(lwork));
    getri(&nl, a.data(), &nl, ipiv.data(), work.data(), &lwork, &info);
    r.add(a);
    r.add_value(info);
  };
  lu_inverse(float{}, sgetrf_, sgetri_);
  lu_inverse(double{}, dgetrf_, dgetri_);
  lu_inverse(cf{}, [](const int* mm, const int* nn, cf* a, const int* lda, int* ipiv, int* info) { cgetrf_(mm, nn, a, lda, ipiv, info); },
             [](const int* nn, cf* a, const int* lda, const int* ipiv, cf* w, const int* lw, int* info) {
               cgetri_(nn, a, lda, ipiv, w, lw, info);
             });
  {
    auto a = square<float>(nl, false, g);
    auto b = random_vec<float>(static_cast<size_t>(nl) * nrhs, g);
    std::vector<int> ipiv(nl);
    int info = 0;
    sgesv_(&nl, &nrhs, a.data(), &nl, ipiv.data(), b.data(), &nl, &info);
    r.add(b);
    r.add(ipiv);
    r.add_value(info);
    auto ca = square<cf>(nl, false, g);
    auto cb = random_vec<cf>(static_cast<size_t>(nl) * nrhs, g);
    cgesv_(&nl, &nrhs, ca.data(), &nl, ipiv.data(), cb.data(), &nl, &info);
    r.add(cb);
    r.add(ipiv);
    r.add_value(info);
    auto pa = square<float>(nl, true, g);
    b = random_vec<float>(static_cast<size_t>(nl) * nrhs, g);
    sposv_("L", &nl, &nrhs, pa.data(), &nl, b.data(), &nl, &info);
    r.add(pa);
    r.add(b);
    r.add_value(info);
    auto cpa = square<cf>(nl, true, g);
    cb = random_vec<cf>(static_cast<size_t>(nl) * nrhs, g);
    cposv_("U", &nl, &nrhs, cpa.data(), &nl, cb.data(), &nl, &info);
    r.add(cpa);
    r.add(cb);
    r.add_value(info);
  }

  // The SVD and eigenvalue drivers, every vector wanted.
  {
    const int ms = 6, ns = 4, lwork = 64;
    int info = 0;
    std::vector<float> a = random_vec<float>(ms * ns, g), s(ns), u(ms * ms), vt(ns * ns), work(lwork), w(ms);
    std::vector<double> da(a.begin(), a.end()), ds(ns), du(ms * ms), dvt(ns * ns), dwork(lwork);
    sgesvd_("A", "A", &ms, &ns, a.data(), &ms, s.data(), u.data(), &ms, vt.data(), &ns, work.data(), &lwork, &info);
    dgesvd_("A", "A", &ms, &ns, da.data(), &ms, ds.data(), du.data(), &ms, dvt.data(), &ns, dwork.data(), &lwork, &info);
    std::vector<float> sa = random_vec<float>(ms * ms, g);
    ssyev_("V", "U", &ms, sa.data(), &ms, w.data(), work.data(), &lwork, &info);
    std::vector<cf> ca = random_vec<cf>(ms * ms, g), cw(ms), vl(ms * ms), vr(ms * ms), cwork(lwork);
    std::vector<float> rwork(2 * ms);
    cgeev_("V", "V", &ms, ca.data(), &ms, cw.data(), vl.data(), &ms, vr.data(), &ms, cwork.data(), &lwork, rwork.data(), &info);
    r.add(s);
    r.add(ds);
    r.add(w);
    r.add(cw);
  }
  return r;
}

// Runs in the fresh child: the concurrent round first, then the sequential
// one; reports differences on standard output between the two rounds'
// printed lines.
void race_then_repeat() {
  std::vector<record> concurrent(k_threads);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < k_threads; ++t)
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (!go.load()) std::this_thread::yield();
      concurrent[static_cast<size_t>(t)] = workload(t);
    });
  while (ready.load() < k_threads) std::this_thread::yield();
  go.store(true);
  for (auto& th : threads) th.join();
  std::fflush(stdout);
  std::printf("=== sequential\n");
  std::fflush(stdout);
  for (int t = 0; t < k_threads; ++t) {
    const record seq = workload(t);
    if (seq.bytes != concurrent[static_cast<size_t>(t)].bytes) {
      size_t at = 0;
      while (at < seq.bytes.size() && at < concurrent[static_cast<size_t>(t)].bytes.size() &&
             seq.bytes[at] == concurrent[static_cast<size_t>(t)].bytes[at])
        ++at;
      std::printf("=== thread %d: concurrent results differ from sequential ones from byte %zu of %zu\n", t, at,
                  seq.bytes.size());
    }
  }
  std::fflush(stdout);
}

// What a printed line is: an error message, a verbose call line (its
// routine's name), the verbose header, or something else (torn or stray).
std::string line_kind(const std::string& l) {
  if (l.rfind("Orvex QVN ERROR: Parameter ", 0) == 0 && l.find(" was incorrect on entry to ") != std::string::npos &&
      l.back() == '.')
    return l;
  if (l.rfind("QVN_VERBOSE Orvex(R) QVN ", 0) == 0 && l.size() > 40 && l.compare(l.size() - 11, 11, " sequential") == 0)
    return "header";
  if (l.rfind("QVN_VERBOSE ", 0) == 0 && l.find('(') != std::string::npos && l.compare(l.size() - 7, 7, " NThr:1") == 0)
    return "call " + l.substr(12, l.find('(') - 12);
  return "";
}

void check_run(bool verbose) {
  qvn_test::env_list env;
  if (verbose) env.push_back({"QVN_VERBOSE", "1"});
  const auto r = qvn_test::run_in_child(race_then_repeat, env);
  ASSERT_EQ(r.signal, 0);
  ASSERT_EQ(r.exit_code, 0);
  // Lines per kind, before and after the marker.
  std::map<std::string, int> counts[2];
  int phase = 0;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line == "=== sequential") {
      phase = 1;
      continue;
    }
    const std::string kind = line_kind(line);
    EXPECT_NE(kind, "") << "stray or torn line: " << line;
    if (!kind.empty()) ++counts[phase][kind];
  }
  if (verbose) {
    EXPECT_EQ(counts[0]["header"], 1) << "the verbose header prints once, before the first call line";
    counts[0].erase("header");
  }
  EXPECT_EQ(counts[0], counts[1]) << "the concurrent round printed other lines than the sequential one";
  int errors = 0;
  for (const auto& e : counts[1])
    if (e.first.rfind("Orvex", 0) == 0) errors += e.second;
  EXPECT_EQ(errors, k_threads);
  if (verbose) {
    EXPECT_GT(counts[1].size(), 20u) << "verbose mode printed few call lines";
  }
}

// Threads that come and go: a new thread starts whenever one of the six at
// work ends, so ending threads give their numbers and cache records back
// while others take them, free buffers and compute. Every result must match
// its workload's sequential twin.
void thread_exit_step() { qvn::dll_main_body(qvn::dll_thread_detach, nullptr); }

void come_and_go() {
  // A program linked with the library's archive has no load step that would
  // install the thread-exit hook.
  qvn::plat_thread_detach_hook_set(thread_exit_step);
  constexpr int k_total = 16, k_alive = 6, k_kinds = 4;
  std::vector<record> results(k_total);
  std::vector<std::thread> alive;
  for (int t = 0; t < k_total; ++t) {
    if (alive.size() == k_alive) {
      alive.front().join();
      alive.erase(alive.begin());
    }
    alive.emplace_back([&results, t] { results[static_cast<size_t>(t)] = workload(t % k_kinds); });
  }
  for (auto& th : alive) th.join();
  for (int kind = 0; kind < k_kinds; ++kind) {
    const record seq = workload(kind);
    for (int t = kind; t < k_total; t += k_kinds)
      if (results[static_cast<size_t>(t)].bytes != seq.bytes) std::printf("=== thread %d differs\n", t);
  }
  std::fflush(stdout);
}

TEST(Threads, FirstCallsRaceAndMatchSequentialResults) { check_run(false); }

TEST(Threads, ThreadsComeAndGoWhileOthersWork) {
  const auto r = qvn_test::run_in_child(come_and_go);
  ASSERT_EQ(r.signal, 0);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out.find("==="), std::string::npos) << r.out;
}

TEST(Threads, FirstCallsRaceInVerboseMode) { check_run(true); }

}  // namespace

}  // namespace test_threads
