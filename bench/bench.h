// The benchmark program: times the library's exports per CPU-type code and,
// call by call in the same process, the same calls into a peer BLAS library.
// Both libraries are loaded at run time and called through the same function
// pointer types, so neither gets an advantage from how it is linked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qvn_bench {

// ---- operating-system services (os.cpp) -------------------------------------
// A loaded library: null handle when it could not be loaded.
struct library {
  void* handle = nullptr;
  std::string path;   // as asked for
  std::string error;  // why loading failed
};

library lib_load(const std::string& path);
void* lib_sym(const library& lib, const char* name);
// The file a loaded symbol lives in, with links resolved (empty if unknown).
std::string lib_file_of(void* symbol);

double now_seconds();
void* aligned_bytes(size_t bytes);
void aligned_free(void* p);

// An aligned array of count elements for the timed operands; running out of
// memory ends the program.
template <class T>
struct buffer {
  T* p = nullptr;
  size_t n = 0;
  explicit buffer(size_t count) : p(static_cast<T*>(aligned_bytes(count * sizeof(T)))), n(count) {
    if (!p) {
      std::fprintf(stderr, "qvn_bench: out of memory (%zu bytes)\n", count * sizeof(T));
      std::exit(2);
    }
  }
  ~buffer() { aligned_free(p); }
  buffer(const buffer&) = delete;
  buffer& operator=(const buffer&) = delete;
};
// Sets an environment variable unless it is already set.
void env_default(const char* name, const char* value);
const char* env_value(const char* name);

// Runs this program again with the given arguments and one more environment
// variable (skipped when name is null), and returns what the child wrote on
// its result channel (its descriptor number replaces "{fd}" in the
// arguments). The child's standard output and error stay the parent's.
// exit_status is the exit code, or -signal when a signal ended the child.
std::string run_child(const std::vector<std::string>& args, const char* env_name,
                      const std::string& env_val, int* exit_status);
// Writes a line on the result channel opened by the parent.
void child_report(int fd, const std::string& line);

// ---- processor (os.cpp) -------------------------------------------------------
struct cpu_isa {
  bool sse2, ssse3, sse42, popcnt, avx, avx2, fma, bmi1, bmi2;
  bool avx512f, avx512dq, avx512bw, avx512vl, avx512cd;
  bool os_ymm, os_zmm;  // the operating system saves the wider registers
};
cpu_isa cpu_detect();

// ---- routines -------------------------------------------------------------------
struct shape {
  int64_t m, n, k;
  bool in_place = false;  // the vsmul rows: r is a
};

enum beta_kind { beta_general, beta_zero, beta_one };

struct timing_plan {
  double budget;  // seconds per shape and code, both libraries together
  int max_reps;
  int transa, transb;  // CBLAS codes: 111 no, 112 transposed, 113 conjugate-transposed
  beta_kind beta;
};

// What one child reports for one routine, shape and code.
struct outcome {
  double ours_gflops = -1;  // < 0: not timed
  double peer_gflops = -1;
  int reps = 0;
  // Worst relative deviations seen by the checks (< 0: not checked).
  double ours_ref = -1, peer_ref = -1, agree = -1;
  double tol_ref = 0, tol_agree = 0;
};

// A routine the benchmark can time: its export name and how to run it.
// ours and peer are the loaded entries (either may be null).
struct routine {
  const char* name;    // as given to --routines
  const char* symbol;  // the export
  outcome (*run)(const shape& s, void* ours, void* peer, const timing_plan& plan);
  double (*flops)(const shape& s);
};

const std::vector<routine>& routines();
const routine* find_routine(const std::string& name);

std::string format_outcome(const outcome& o);
bool parse_outcome(const std::string& line, outcome* o);

}  // namespace qvn_bench
