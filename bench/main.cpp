// qvn_bench: GFLOP/s of the library's exports per CPU-type code, side by side
// with a peer BLAS library called the same way in the same process (vsMul,
// which no peer library has, beside a loop compiled here: vml_rows.h).
//
// The parent process finds both libraries, decides which CPU-type codes this
// processor can run, and starts one child per routine, shape and code with
// QVN_DEBUG_CPU_TYPE set: the library fixes its code once per process, so
// every code needs a fresh one. Each child times both libraries call by call
// and reports on a pipe; the parent prints the table. A benchmark, not a
// test: nothing here judges the timings; only a failed child or a result
// outside the check's tolerance makes the exit status non-zero.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bench.h"
#include "lapack_rows.h"
#include "vml_rows.h"

#ifndef QVN_BENCH_DEFAULT_LIB
#define QVN_BENCH_DEFAULT_LIB "libqvn_custom_lumora.so"
#endif

namespace qvn_bench {
namespace {

// ---- CPU-type codes ------------------------------------------------------------
struct code_info {
  int code;
  const char* name;
};
constexpr code_info k_codes[] = {{0, "def"}, {1, "alias"},      {2, "mc"},        {3, "mc3"},
                                 {4, "avx"}, {5, "avx2"},       {6, "avx2-manycore"},  {7, "avx512"},
                                 {8, "avx512_tkr"}};
// Level 1 is an alias that no dispatcher takes and level 6 runs the avx2
// code: neither adds a measurement unless asked for.
constexpr int k_default_codes[] = {0, 2, 3, 4, 5, 7, 8};

const char* code_name(int code) {
  for (const code_info& c : k_codes)
    if (c.code == code) return c.name;
  return "?";
}

// Empty when this processor has every instruction set the code's target is
// compiled for; otherwise what it lacks.
std::string code_lacks(int code, const cpu_isa& c) {
  std::string miss;
  auto need = [&](bool have, const char* what) {
    if (!have) miss += miss.empty() ? what : std::string(", ") + what;
  };
  need(c.sse2, "SSE2");
  if (code >= 2) need(c.ssse3, "SSSE3");
  if (code >= 3) {
    need(c.sse42, "SSE4.2");
    need(c.popcnt, "POPCNT");
  }
  if (code >= 4) need(c.avx && c.os_ymm, "AVX");
  if (code >= 5) {
    need(c.avx2, "AVX2");
    need(c.fma, "FMA");
    need(c.bmi1, "BMI1");
    need(c.bmi2, "BMI2");
  }
  if (code == 7) {
    need(c.avx512f && c.os_zmm, "AVX-512F");
    need(c.avx512dq, "AVX-512DQ");
    need(c.avx512bw, "AVX-512BW");
    need(c.avx512vl, "AVX-512VL");
  }
  if (code == 8) {
    need(c.avx512f && c.os_zmm, "AVX-512F");
    need(c.avx512cd, "AVX-512CD");
  }
  return miss;
}

// ---- shapes ----------------------------------------------------------------------
const char* const k_full_shapes[] = {"64",   "128",  "256",          "512",
                                     "1024", "2048", "4096",         "4096x64x4096",
                                     "64x4096x4096", "2000x2000x128"};
const char* const k_quick_shapes[] = {"64", "256", "1024", "2000x2000x128"};

// "N" is N x N x N; otherwise "MxNxK".
bool parse_shape(const std::string& text, shape* s) {
  long long v[3];
  char tail;
  const int got = std::sscanf(text.c_str(), "%lldx%lldx%lld%c", &v[0], &v[1], &v[2], &tail);
  if (got == 1) {
    v[1] = v[2] = v[0];
  } else if (got != 3) {
    return false;
  }
  for (long long x : v)
    if (x < 1 || x > 100000) return false;
  *s = {v[0], v[1], v[2]};
  return true;
}

std::string shape_text(const shape& s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lldx%lldx%lld", (long long)s.m, (long long)s.n,
                (long long)s.k);
  return buf;
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t comma = text.find(',', at);
    const size_t end = comma == std::string::npos ? text.size() : comma;
    if (end > at) out.push_back(text.substr(at, end - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// ---- peer ------------------------------------------------------------------------
// Tried in order when no --peer is given: OpenBLAS (Debian's alternatives
// link first, then its three builds), BLIS, then whatever provides the
// system's libblas.so.3.
const char* const k_peer_candidates[] = {
    "libopenblas.so.0",
    "/usr/lib/x86_64-linux-gnu/openblas-pthread/libopenblas.so.0",
    "/usr/lib/x86_64-linux-gnu/openblas-openmp/libopenblas.so.0",
    "/usr/lib/x86_64-linux-gnu/openblas-serial/libopenblas.so.0",
    "libblis.so.4",
    "libblas.so.3",
};

struct options {
  bool quick = false;
  long long max_n = 4096;
  bool max_n_given = false;  // the vsmul lengths are limited only when asked
  std::string codes, shapes, routine_list = "dgemm,sgemm";
  double budget = -1;
  int max_reps = 200;
  bool max_reps_given = false;  // the vsmul rows' samples are short: only when asked
  std::string lib = QVN_BENCH_DEFAULT_LIB;
  std::string peer;
  bool no_peer = false;
  std::string trans = "NN";
  std::string beta = "general";
  std::string peer_class;  // the LAPACK rows' OPENBLAS_CORETYPE; empty: per code
};

// CBLAS transposition code of N, T or C (0 for anything else).
int trans_code(char c) {
  return c == 'N' ? 111 : c == 'T' ? 112 : c == 'C' ? 113 : 0;
}

bool parse_beta(const std::string& text, beta_kind* b) {
  if (text == "general") *b = beta_general;
  else if (text == "0") *b = beta_zero;
  else if (text == "1") *b = beta_one;
  else return false;
  return true;
}

void usage(FILE* f) {
  std::fprintf(f,
               "usage: qvn_bench [options]\n"
               "  --quick           a short run: a few small shapes, a short budget\n"
               "  --max-n N         leave out shapes with a dimension above N (default 4096;\n"
               "                    vsmul lengths only when given)\n"
               "  --codes LIST      CPU-type codes to run, e.g. 0,5 (default: 0,2,3,4,5,7,8,\n"
               "                    those this processor can run)\n"
               "  --shapes LIST     e.g. 512,4096x64x4096 (N means NxNxN; MxNxK otherwise);\n"
               "                    for vsmul a length N, or N:inplace for r = a\n"
               "  --routines LIST   dgemm, sgemm, zgemm, cgemm, the LAPACK rows dgetrf,\n"
               "                    sgetrf, cgetrf, sgesv, cgesv, sposv, cposv, ssyev_n,\n"
               "                    ssyev_v, dgesvd_n, sgesvd_n, dgesvd_v, sgesvd_v,\n"
               "                    cgeev_n, cgeev_v (orders 100, 500, 2000 unless\n"
               "                    --shapes); lapack for those fifteen; vsmul (lengths\n"
               "                    1000 to 10^6 and 10^6 in place unless --shapes,\n"
               "                    beside a compiled loop); all (default dgemm,sgemm)\n"
               "  --budget SECONDS  timing budget per shape and code (default 1, quick 0.2)\n"
               "  --max-reps N      at most N timed calls per library (default 200; the\n"
               "                    vsmul rows' short samples: only when given)\n"
               "  --trans XY        op(A) and op(B): N, T or C each (default NN)\n"
               "  --beta B          general (default), 0 or 1\n"
               "  --lib PATH        our library (default: the one this build made)\n"
               "  --peer PATH       the peer BLAS library (default: searched for)\n"
               "  --no-peer         time our library alone\n"
               "  --peer-class NAME the peer's OPENBLAS_CORETYPE for the LAPACK rows (default:\n"
               "                    the class of each CPU code, whatever the environment says)\n");
}

bool parse_args(int argc, char** argv, options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--quick") {
      o->quick = true;
    } else if (a == "--no-peer") {
      o->no_peer = true;
    } else if (a == "--help" || a == "-h") {
      usage(stdout);
      std::exit(0);
    } else if (a == "--max-n" && value(&v)) {
      o->max_n = std::atoll(v.c_str());
      o->max_n_given = true;
      if (o->max_n < 1) return false;
    } else if (a == "--codes" && value(&v)) {
      o->codes = v;
    } else if (a == "--shapes" && value(&v)) {
      o->shapes = v;
    } else if (a == "--routines" && value(&v)) {
      o->routine_list = v;
    } else if (a == "--budget" && value(&v)) {
      o->budget = std::atof(v.c_str());
      if (!(o->budget >= 0)) return false;
    } else if (a == "--max-reps" && value(&v)) {
      o->max_reps = std::atoi(v.c_str());
      o->max_reps_given = true;
      if (o->max_reps < 1) return false;
    } else if (a == "--trans" && value(&v)) {
      if (v.size() != 2 || !trans_code(v[0]) || !trans_code(v[1])) return false;
      o->trans = v;
    } else if (a == "--beta" && value(&v)) {
      beta_kind b;
      if (!parse_beta(v, &b)) return false;
      o->beta = v;
    } else if (a == "--lib" && value(&v)) {
      o->lib = v;
    } else if (a == "--peer-class" && value(&v)) {
      o->peer_class = v;
    } else if (a == "--peer" && value(&v)) {
      o->peer = v;
    } else {
      std::fprintf(stderr, "qvn_bench: bad argument '%s'\n", a.c_str());
      return false;
    }
  }
  return true;
}

// Any row's routine: GEMM, LAPACK or vector math.
const routine* find_bench_routine(const std::string& name) {
  if (const routine* r = find_any_routine(name)) return r;
  for (const routine& r : vml_routines())
    if (name == r.name) return &r;
  return nullptr;
}

// ---- child -------------------------------------------------------------------------
// qvn_bench --child FD ROUTINE SHAPE OURS PEER BUDGET MAX_REPS TRANS BETA
// ("-" for an absent library; for vsmul, PEER names the compiled loop's class)
int child_main(int argc, char** argv) {
  if (argc != 11) return 2;
  const int fd = std::atoi(argv[2]);
  const routine* r = find_bench_routine(argv[3]);
  if (!r) return 2;
  const bool vml_row = is_vml_routine(r);
  shape s;
  if (!(vml_row ? parse_vml_shape(argv[4], &s) : parse_shape(argv[4], &s))) return 2;
  void* ours = nullptr;
  void* peer = nullptr;
  library ours_lib, peer_lib;
  if (std::strcmp(argv[5], "-") != 0) {
    ours_lib = lib_load(argv[5]);
    ours = lib_sym(ours_lib, r->symbol);
    if (!ours) return 3;
  }
  if (vml_row) {
    if (std::strcmp(argv[6], "-") != 0 && !(peer = vml_loop_of_class(argv[6]))) return 3;
  } else if (std::strcmp(argv[6], "-") != 0) {
    peer_lib = lib_load(argv[6]);
    peer = lib_sym(peer_lib, r->symbol);
    if (!peer) return 3;
  }
  timing_plan plan{std::atof(argv[7]), std::atoi(argv[8]), trans_code(argv[9][0]),
                   trans_code(argv[9][1]), beta_general};
  if (!plan.transa || !plan.transb || !parse_beta(argv[10], &plan.beta)) return 2;
  child_report(fd, format_outcome(r->run(s, ours, peer, plan)));
  return 0;
}

// ---- parent --------------------------------------------------------------------------
std::string fmt_gflops(double g) {
  if (g < 0) return "-";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", g);
  return buf;
}

// "ok", or what went wrong, with the measure against its tolerance.
std::string check_text(const outcome& o, bool* bad) {
  std::string out;
  char buf[96];
  auto add = [&](const char* what, double v, double tol) {
    if (v < 0 || v <= tol) return;
    std::snprintf(buf, sizeof buf, "%s%s %.1e > %.1e", out.empty() ? "" : "; ", what, v, tol);
    out += buf;
    *bad = true;
  };
  add("ours off", o.ours_ref, o.tol_ref);
  add("peer off", o.peer_ref, o.tol_ref);
  add("disagree", o.agree, o.tol_agree);
  return out.empty() ? "ok" : out;
}

int parent_main(const options& opt) {
  // The peer runs on one thread: our library is sequential. A value the
  // user set stays.
  env_default("OPENBLAS_NUM_THREADS", "1");
  env_default("OMP_NUM_THREADS", "1");
  env_default("BLIS_NUM_THREADS", "1");

  // Routines.
  std::vector<const routine*> chosen;
  if (opt.routine_list == "all") {
    for (const routine& r : routines()) chosen.push_back(&r);
    for (const routine& r : lapack_routines()) chosen.push_back(&r);
    for (const routine& r : vml_routines()) chosen.push_back(&r);
  } else if (opt.routine_list == "lapack") {
    for (const routine& r : lapack_routines()) chosen.push_back(&r);
  } else {
    for (const std::string& name : split(opt.routine_list)) {
      const routine* r = find_bench_routine(name);
      if (!r) {
        std::fprintf(stderr, "qvn_bench: unknown routine '%s'\n", name.c_str());
        return 2;
      }
      chosen.push_back(r);
    }
  }

  bool any_gemm = false, any_lapack = false, any_vml = false;
  for (const routine* r : chosen) {
    any_lapack |= is_lapack_routine(r);
    any_vml |= is_vml_routine(r);
    any_gemm |= !is_lapack_routine(r) && !is_vml_routine(r);
  }

  // Shapes.
  std::vector<shape> shapes;
  std::vector<std::string> shape_words;
  if (!opt.shapes.empty()) {
    shape_words = split(opt.shapes);
  } else if (opt.quick) {
    shape_words.assign(std::begin(k_quick_shapes), std::end(k_quick_shapes));
  } else {
    shape_words.assign(std::begin(k_full_shapes), std::end(k_full_shapes));
  }
  // The LAPACK rows take square orders of their own unless --shapes names
  // some (then the first number of each is the order).
  std::vector<shape> lapack_shapes;
  const std::vector<std::string> lapack_words =
      !opt.shapes.empty() ? shape_words : opt.quick ? k_lapack_quick_shapes : k_lapack_shapes;
  for (int pass = 0; pass < 2; ++pass) {
    if (!(pass == 0 ? any_gemm : any_lapack)) continue;
    for (const std::string& w : pass == 0 ? shape_words : lapack_words) {
      shape s;
      if (!parse_shape(w, &s)) {
        // A word only the vsmul rows take (a long vector, in place) is theirs.
        if (any_vml && parse_vml_shape(w, &s)) continue;
        std::fprintf(stderr, "qvn_bench: bad shape '%s' (N or MxNxK)\n", w.c_str());
        return 2;
      }
      if (pass == 1) s.n = s.k = s.m;
      if (s.m <= opt.max_n && s.n <= opt.max_n && s.k <= opt.max_n)
        (pass == 0 ? shapes : lapack_shapes).push_back(s);
    }
  }
  // The vsmul rows take vector lengths of their own unless --shapes names
  // some; --max-n limits them only when given (its default is a matrix
  // order, far below a vector that leaves the caches).
  std::vector<shape> vml_shapes;
  if (any_vml)
    for (const std::string& w : !opt.shapes.empty() ? shape_words
                                : opt.quick         ? k_vml_quick_shapes
                                                    : k_vml_shapes) {
      shape s;
      if (!parse_vml_shape(w, &s)) {
        std::fprintf(stderr, "qvn_bench: bad vsmul length '%s' (N or N:inplace)\n", w.c_str());
        return 2;
      }
      if (!opt.max_n_given || s.m <= opt.max_n) vml_shapes.push_back(s);
    }
  if (shapes.empty() && lapack_shapes.empty() && vml_shapes.empty()) {
    std::fprintf(stderr, "qvn_bench: no shape within --max-n %lld\n", opt.max_n);
    return 2;
  }

  // Codes.
  const cpu_isa isa = cpu_detect();
  std::vector<int> wanted;
  if (opt.codes.empty() || opt.codes == "all") {
    wanted.assign(std::begin(k_default_codes), std::end(k_default_codes));
  } else {
    for (const std::string& w : split(opt.codes)) {
      char* end = nullptr;
      const long c = std::strtol(w.c_str(), &end, 10);
      if (*end || c < 0 || c > 8) {
        std::fprintf(stderr, "qvn_bench: bad CPU-type code '%s' (0-8)\n", w.c_str());
        return 2;
      }
      wanted.push_back(int(c));
    }
  }
  std::vector<int> codes;
  std::string skipped;
  for (int c : wanted) {
    const std::string lacks = code_lacks(c, isa);
    if (lacks.empty()) {
      codes.push_back(c);
    } else {
      char buf[160];
      std::snprintf(buf, sizeof buf, "\n         %d %s skipped: this processor lacks %s", c,
                    code_name(c), lacks.c_str());
      skipped += buf;
    }
  }

  const double budget = opt.budget >= 0 ? opt.budget : (opt.quick ? 0.2 : 1.0);
  // The LAPACK rows compare with the peer's kernels of the same class as the
  // code: the environment's OPENBLAS_CORETYPE (often set machine-wide) is
  // replaced for them, unless --peer-class names one.
  const char* const env_class = env_value("OPENBLAS_CORETYPE");
  const std::string gemm_class = env_class ? env_class : "";

  // Libraries.
  const library ours = lib_load(opt.lib);
  library peer;
  std::string peer_note;
  if (opt.no_peer) {
    peer_note = "skipped (--no-peer)";
  } else if (!opt.peer.empty()) {
    peer = lib_load(opt.peer);
    if (!peer.handle) peer_note = "skipped: cannot load " + opt.peer + ": " + peer.error;
  } else {
    for (const char* cand : k_peer_candidates) {
      peer = lib_load(cand);
      if (peer.handle && lib_sym(peer, "cblas_dgemm")) break;
      peer = library();
    }
    if (!peer.handle)
      peer_note =
          "skipped: no peer BLAS found (install libopenblas0-pthread, or name one with --peer)";
  }

  if (any_gemm || any_lapack)
    std::printf("qvn_bench: column-major, op(A) op(B) = %c %c, alpha neither 0 nor 1, beta %s;\n"
                "           best of up to %d calls per library within %.2f s per shape and code,\n"
                "           the two libraries called alternately\n",
                opt.trans[0], opt.trans[1], opt.beta.c_str(), opt.max_reps, budget);
  else
    std::printf("qvn_bench: %.2f s per length and code, ours and the peer called alternately\n",
                budget);
  if (ours.handle)
    std::printf("  ours:  %s\n", opt.lib.c_str());
  else
    std::printf("  ours:  cannot load %s: %s\n", opt.lib.c_str(), ours.error.c_str());
  if (peer.handle) {
    void* any = nullptr;
    for (const routine* r : chosen)
      if ((any = lib_sym(peer, r->symbol))) break;
    const std::string file = lib_file_of(any);
    std::printf("  peer:  %s%s%s\n", peer.path.c_str(), file.empty() || file == peer.path ? "" : " -> ",
                file == peer.path ? "" : file.c_str());
    using config_fn = char* (*)();
    if (auto cfg = reinterpret_cast<config_fn>(lib_sym(peer, "openblas_get_config")))
      std::printf("         %s", cfg());
    if (auto core = reinterpret_cast<config_fn>(lib_sym(peer, "openblas_get_corename")))
      std::printf(", kernels for %s", core());
    std::printf("\n         OPENBLAS_NUM_THREADS=%s", env_value("OPENBLAS_NUM_THREADS"));
    if (const char* ct = env_value("OPENBLAS_CORETYPE")) std::printf(" OPENBLAS_CORETYPE=%s", ct);
    std::printf("\n");
  } else {
    std::printf("  peer:  %s\n", peer_note.c_str());
  }
  std::printf("  codes:");
  for (int c : codes) std::printf(" %d %s%s", c, code_name(c), c == codes.back() ? "" : ",");
  if (codes.empty()) std::printf(" none");
  std::printf("%s\n", skipped.c_str());
  if (any_lapack && peer.handle) {
    std::printf("  LAPACK rows: the peer's OPENBLAS_CORETYPE");
    if (!opt.peer_class.empty()) {
      std::printf(" %s for every code\n", opt.peer_class.c_str());
    } else {
      std::printf(" per code:");
      for (int c : codes)
        if (const char* cls = peer_class_of_code(c))
          std::printf(" %d %s%s", c, cls, c == codes.back() ? "" : ",");
      std::printf("\n");
    }
  }
  if (any_gemm || any_lapack)
    std::printf("  check: sampled entries of each result against a long-double reference;\n"
                "         every entry of ours against the peer's\n");
  if (any_vml) {
    std::printf("  vsmul: r[i] = a[i] * b[i], in 10^9 elements per second (12 bytes move per\n"
                "         element), best of samples of min(1000, 10^6/n) calls within the budget%s;\n"
                "         the peer is no library but a plain loop compiled in this program for\n"
                "         each code's instruction sets%s; vsMul picks its kernel apart from\n"
                "         the CPU-type code (the generic one on a processor of another vendor),\n"
                "         so QVN_VML_CPU_COLUMN forces the code's kernel:",
                opt.max_reps_given ? " or --max-reps" : "", opt.no_peer ? " (skipped: --no-peer)" : "");
    for (int c : codes)
      std::printf(" %d->%d%s", c, vml_column_of_code(c), c == codes.back() ? "" : ",");
    std::printf("\n         check: every element of ours against the loop and the exact product,\n"
                "         bitwise (any NaN for a NaN), on operands with denormals, infinities\n"
                "         and NaNs, and on the timed results\n");
    if (const char* mode = env_value("QVN_VML_DEFAULT_MODE"))
      std::printf("         QVN_VML_DEFAULT_MODE=%s from the environment\n", mode);
  }

  // The rows force the vsMul column per code; the user's value comes back
  // afterwards.
  const char* const user_column_env = env_value("QVN_VML_CPU_COLUMN");
  const bool user_column_set = user_column_env != nullptr;
  const std::string user_column = user_column_set ? user_column_env : "";

  bool failed = false;
  int header = -1;  // the table heading printed last: 0 GFLOP/s, 1 vsmul
  for (const routine* r : chosen) {
    const bool vml_row = is_vml_routine(r);
    const bool ours_has = lib_sym(ours, r->symbol) != nullptr;
    // The vsmul rows' peer is the loop compiled here.
    const bool peer_has = vml_row ? !opt.no_peer : lib_sym(peer, r->symbol) != nullptr;
    if (ours.handle && !ours_has)
      std::printf("\n%s: our library does not export %s yet%s\n", r->name, r->symbol,
                  peer_has ? ": the peer alone is timed" : "");
    if (peer.handle && !peer_has && !vml_row)
      std::printf("\n%s: the peer does not export %s\n", r->name, r->symbol);
    if (!ours_has && !peer_has) {
      std::printf("%s: nothing to time\n", r->name);
      continue;
    }
    if ((ours_has || vml_row) && codes.empty()) {
      std::printf("%s: no CPU-type code to run\n", r->name);
      continue;
    }
    const bool lapack_row = is_lapack_routine(r);
    const std::vector<shape>& row_shapes = vml_row ? vml_shapes : lapack_row ? lapack_shapes : shapes;
    if (row_shapes.empty()) {
      std::printf("\n%s: no %s within --max-n %lld\n", r->name, vml_row ? "length" : "shape",
                  opt.max_n);
      continue;
    }
    if (header != (vml_row ? 1 : 0)) {
      header = vml_row ? 1 : 0;
      if (vml_row)
        std::printf("\n%-7s %-15s %-16s %10s %10s %9s %5s  %s\n", "routine", "length", "CPU code",
                    "ours Gel/s", "loop Gel/s", "ours/loop", "reps", "check");
      else
        std::printf("\n%-7s %-15s %-16s %10s %10s %9s %5s  %s\n", "routine", "shape MxNxK",
                    "CPU code", "ours GF/s", "peer GF/s", "ours/peer", "reps", "check");
    }
    // Without our entry the code does not matter: one run per shape (the
    // vsmul loop still follows the code).
    std::vector<int> run_codes = ours_has || vml_row ? codes : std::vector<int>{-1};
    char budget_text[32], reps_text[16];
    std::snprintf(budget_text, sizeof budget_text, "%.17g", budget);
    // A vsmul sample lasts a fraction of a millisecond: a few hundred would
    // end a row long before its budget, so the budget alone ends it unless
    // --max-reps says otherwise.
    std::snprintf(reps_text, sizeof reps_text, "%d",
                  vml_row && !opt.max_reps_given ? 1000000000 : opt.max_reps);
    for (const shape& s : row_shapes) {
      const std::string shape_word = vml_row ? vml_shape_text(s) : shape_text(s);
      for (int c : run_codes) {
        // The peer of the same class as the code (a value the user set stays).
        const char* cls = !lapack_row                ? (env_class ? gemm_class.c_str() : nullptr)
                          : !opt.peer_class.empty() ? opt.peer_class.c_str()
                          : c >= 0                  ? peer_class_of_code(c)
                                                    : nullptr;
        if (cls)
          setenv("OPENBLAS_CORETYPE", cls, 1);
        else
          unsetenv("OPENBLAS_CORETYPE");
        if (vml_row) setenv("QVN_VML_CPU_COLUMN", std::to_string(vml_column_of_code(c)).c_str(), 1);
        const std::string peer_arg = !peer_has ? std::string("-")
                                     : vml_row ? std::string(vml_loop_class_of_code(c))
                                               : peer.path;
        const std::vector<std::string> args = {
            "qvn_bench", "--child",  "{fd}",      r->name,   shape_word,
            ours_has ? opt.lib : std::string("-"), peer_arg, budget_text, reps_text,
            opt.trans,   opt.beta};
        int status = 0;
        const std::string line =
            run_child(args, c >= 0 ? "QVN_DEBUG_CPU_TYPE" : nullptr, std::to_string(c), &status);
        char code_text[32];
        if (c >= 0)
          std::snprintf(code_text, sizeof code_text, "%d %s", c, code_name(c));
        else
          std::snprintf(code_text, sizeof code_text, "-");
        outcome o;
        if (status != 0 || !parse_outcome(line, &o)) {
          std::printf("%-7s %-15s %-16s child %s %d\n", r->name, shape_word.c_str(), code_text,
                      status < 0 ? "killed by signal" : "exited with", status < 0 ? -status : status);
          failed = true;
          continue;
        }
        char ratio[32] = "-";
        if (o.ours_gflops > 0 && o.peer_gflops > 0)
          std::snprintf(ratio, sizeof ratio, "%.2f", o.ours_gflops / o.peer_gflops);
        bool bad = false;
        const std::string check = vml_row ? vml_check_text(o, &bad) : check_text(o, &bad);
        failed |= bad;
        std::printf("%-7s %-15s %-16s %10s %10s %9s %5d  %s\n", r->name, shape_word.c_str(),
                    code_text, fmt_gflops(o.ours_gflops).c_str(), fmt_gflops(o.peer_gflops).c_str(),
                    ratio, o.reps, check.c_str());
        std::fflush(stdout);
      }
    }
    if (vml_row) {
      if (user_column_set)
        setenv("QVN_VML_CPU_COLUMN", user_column.c_str(), 1);
      else
        unsetenv("QVN_VML_CPU_COLUMN");
    }
  }
  return failed ? 1 : 0;
}

}  // namespace
}  // namespace qvn_bench

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return qvn_bench::child_main(argc, argv);
  qvn_bench::options opt;
  if (!qvn_bench::parse_args(argc, argv, &opt)) {
    qvn_bench::usage(stderr);
    return 2;
  }
  return qvn_bench::parent_main(opt);
}
