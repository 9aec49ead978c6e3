// steqr_rot_block_tuning: how many sweeps of plane rotations the tridiagonal
// QL/QR iteration stores before it applies them to the eigenvectors
// together (ISPEC 1), by precision, order, thread count and CPU type, with
// the small answers of the other ISPEC values in the manner of ILAENV.
//
// Arguments (by address): ISPEC, NAME (only its first character is read),
// OPTS, N1 (order), N2 (thread count), N3, N4 and the two lengths (not
// read). Returns the answer; -1 for an ISPEC outside 1 to 6.
#include "lapack/eigen/symmetric/eigsym.h"
#include "runtime/cpu.h"

namespace qvn {
namespace {

struct band_row {
  int64_t min_threads;
  int64_t value[10];
};

// Upper ends (inclusive) of the order ranges; the last column is "above".
constexpr int64_t k_d_bounds[9] = {1000, 1500, 2000, 3000, 4000, 6000, 7500, 8000, 9000};
constexpr band_row k_d_rows[4] = {
    {40, {48, 48, 48, 80, 80, 80, 120, 120, 128, 120}},
    {32, {64, 48, 48, 40, 64, 80, 80, 80, 64, 80}},
    {16, {64, 64, 80, 80, 80, 80, 80, 80, 80, 120}},
    {0, {48, 48, 80, 80, 80, 80, 80, 160, 160, 160}},
};
constexpr int64_t k_s_bounds[9] = {2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
constexpr band_row k_s_rows[4] = {
    {40, {32, 32, 32, 32, 32, 24, 24, 24, 40, 40}},
    {32, {24, 32, 32, 32, 32, 24, 24, 32, 24, 40}},
    {16, {32, 32, 32, 32, 32, 32, 40, 32, 40, 40}},
    {0, {24, 24, 32, 24, 16, 24, 24, 24, 24, 24}},
};

int64_t from_table(const int64_t* bounds, const band_row* rows, int64_t n, int64_t threads) {
  const band_row* row = &rows[3];
  for (int r = 0; r < 4; ++r)
    if (threads >= rows[r].min_threads) {
      row = &rows[r];
      break;
    }
  int col = 0;
  while (col < 9 && n > bounds[col]) ++col;
  return row->value[col];
}

// 0 not a precision letter, 1 single, 2 double.
int precision_of(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c == 'S' || c == 'C') return 1;
  if (c == 'D' || c == 'Z') return 2;
  return 0;
}

}  // namespace

int64_t steqr_rot_block_for(int32_t cpu_type, char first, int64_t n, int64_t threads) {
  const int prec = precision_of(first);
  if (prec == 0) return 1;
  if (n < 1000) return 32;
  if (cpu_type <= 0) return prec == 2 ? 120 : 32;
  return prec == 2 ? from_table(k_d_bounds, k_d_rows, n, threads)
                   : from_table(k_s_bounds, k_s_rows, n, threads);
}

int64_t steqr_rot_block_tuning(const int64_t* ispec, const char* name, const char*,
                               const int64_t* n1, const int64_t* n2, const int64_t*,
                               const int64_t*, int64_t, int64_t) {
  switch (*ispec) {
    case 1:
      if (precision_of(name[0]) == 0) return 1;
      return steqr_rot_block_for(cpu_type_get(), name[0], *n1, *n2);
    case 2:
      return precision_of(name[0]) == 0 ? 1 : 2;
    case 3:
      return thread_count_get();
    case 4:
    case 5:
      return 1;
    case 6:
      return cpu_type_get();
    default:
      return -1;
  }
}

}  // namespace qvn
