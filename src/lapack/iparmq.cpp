// IPARMQ: parameters of the multishift Hessenberg QR (ISPEC 12 to 16).
// trtri_block_size_query: block size of the triangular inversions.
// sygst_block_size_query: block size of the reduction of a symmetric-definite
//   generalized eigenproblem to standard form.
//
// Arguments: the tuning query's list (ISPEC, NAME, OPTS, N1 .. N4 by address,
// then the two string lengths, never read). IPARMQ reads ISPEC, ILO and IHI;
// the other two read ISPEC as a 32-bit value and the first letter of NAME.
// INFO: none; an ISPEC a function does not answer gives -1.
#include <cmath>

#include "lapack/lapack.h"
#include "runtime/cpu.h"

namespace qvn {

namespace {

// Recommended number of shifts for an active block of nh rows.
int64_t shift_count(int64_t nh) {
  int64_t ns;
  if (nh < 30) {
    ns = 2;
  } else if (nh < 60) {
    ns = 4;
  } else if (nh < 150) {
    ns = 10;
  } else if (nh < 590) {
    // The logarithm stays unrounded: nh / log2(nh) is truncated only once.
    const double q = static_cast<double>(nh) / (std::log(static_cast<double>(nh)) /
                                                0.6931471805599453);
    ns = double_to_int_trunc(&q);
    if (ns < 10) ns = 10;
  } else if (nh < 3000) {
    ns = 64;
  } else if (nh < 6000) {
    ns = 128;
  } else {
    ns = 256;
  }
  ns -= ns % 2;
  return ns < 2 ? 2 : ns;
}

bool valid_letter(char c) {
  const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return u == 'S' || u == 'D' || u == 'C' || u == 'Z';
}

// The frame both block-size functions share; size() is the ISPEC 1 answer.
template <class Size>
int64_t block_frame(int32_t cpu_type, int32_t ispec, char first, Size size) {
  if (ispec == 1 || ispec == 2) {
    if (!valid_letter(first)) return 1;
    return ispec == 2 ? 2 : size();
  }
  if (ispec == 4 || ispec == 5) return 1;
  if (ispec == 3) return thread_count_get();
  if (ispec == 6) return cpu_type;
  return -1;
}

int64_t trtri_nb(int32_t cpu_type, int64_t n, int64_t threads) {
  if (n < 1000 || cpu_type == 0) return 64;
  if (threads <= 15) return n <= 2000 ? 224 : n <= 3500 ? 384 : n <= 7500 ? 576 : 672;
  if (threads == 16) return n <= 2500 ? 64 : n <= 3500 ? 384 : n <= 7500 ? 576 : 672;
  if (threads <= 24) return n <= 1500 ? 384 : n <= 3500 ? 512 : 896;
  return n <= 5000 ? 320 : n <= 8000 ? 480 : 640;
}

// One row of the SYGST table: up to five order bounds and the block sizes
// below each and above the last.
struct sygst_row {
  int nbounds;
  int64_t bound[5];
  int64_t nb[6];
};

// By thread band: below 12, 12-15, 16-31, 32-39, 40 and more.
constexpr sygst_row k_sygst_band[5] = {
    {3, {3000, 7000, 30000}, {128, 256, 320, 640}},
    {3, {2000, 6000, 20000}, {128, 256, 320, 640}},
    {3, {2000, 6000, 20000}, {128, 256, 384, 640}},
    {2, {1500, 10000}, {128, 320, 640}},
    {2, {1000, 12000}, {128, 320, 640}},
};
// Indexed by ITYPE 1 or not, precision class (double or single), lower
// triangle or not, thread band. The tuned rows are those of the double
// lower-triangle ITYPE 1 case; the other cases use them as well until they
// are tuned on their own.
constexpr const sygst_row* k_sygst[2][2][2][5] = {
#define QVN_SYGST_BANDS \
  { &k_sygst_band[0], &k_sygst_band[1], &k_sygst_band[2], &k_sygst_band[3], &k_sygst_band[4] }
#define QVN_SYGST_UPLO {QVN_SYGST_BANDS, QVN_SYGST_BANDS}
#define QVN_SYGST_PREC {QVN_SYGST_UPLO, QVN_SYGST_UPLO}
    QVN_SYGST_PREC, QVN_SYGST_PREC,
#undef QVN_SYGST_PREC
#undef QVN_SYGST_UPLO
#undef QVN_SYGST_BANDS
};

int64_t sygst_nb(int32_t cpu_type, char first, char opt, int64_t n1, int64_t n2, int64_t n3) {
  if (n1 < 1000) return 64;
  if (cpu_type == 0) return 128;
  const char u = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 32) : first;
  const int itype1 = n2 == 1 ? 1 : 0;
  const int dbl = (u == 'D' || u == 'Z') ? 1 : 0;
  const int lower = opt == 'L' ? 1 : 0;
  const int band = n3 < 12 ? 0 : n3 < 16 ? 1 : n3 < 32 ? 2 : n3 < 40 ? 3 : 4;
  const sygst_row* r = k_sygst[itype1][dbl][lower][band];
  for (int k = 0; k < r->nbounds; ++k)
    if (n1 <= r->bound[k]) return r->nb[k];
  return r->nb[r->nbounds];
}

}  // namespace

int64_t IPARMQ(const int64_t* ispec, const char*, const char*, const int64_t*, const int64_t* ilo,
               const int64_t* ihi, const int64_t*, int64_t, int64_t) {
  const int64_t spec = *ispec;
  const int64_t nh = *ihi - *ilo + 1;
  int64_t ns = 0;
  if (spec == 13 || spec == 15 || spec == 16) ns = shift_count(nh);
  switch (spec) {
    case 12: return 75;
    case 13: return nh <= 500 ? ns : 3 * ns / 2;
    case 14: return 14;
    case 15: return ns;
    case 16: return ns >= 14 ? 2 : 0;
    default: return -1;
  }
}

int64_t trtri_block_size_for(int32_t cpu_type, int64_t ispec, char first, int64_t n,
                             int64_t threads) {
  return block_frame(cpu_type, static_cast<int32_t>(ispec), first,
                     [&] { return trtri_nb(cpu_type, n, threads); });
}

int64_t trtri_block_size_query(const int64_t* ispec, const char* name, const char*,
                               const int64_t* n, const int64_t* threads, const int64_t*,
                               const int64_t*, int64_t, int64_t) {
  return trtri_block_size_for(cpu_type_get(), *ispec, name[0], *n, *threads);
}

int64_t sygst_block_size_for(int32_t cpu_type, int64_t ispec, char first, char opt, int64_t n1,
                             int64_t n2, int64_t n3) {
  return block_frame(cpu_type, static_cast<int32_t>(ispec), first,
                     [&] { return sygst_nb(cpu_type, first, opt, n1, n2, n3); });
}

int64_t sygst_block_size_query(const int64_t* ispec, const char* name, const char* opts,
                               const int64_t* n1, const int64_t* n2, const int64_t* n3,
                               const int64_t*, int64_t, int64_t) {
  return sygst_block_size_for(cpu_type_get(), *ispec, name[0], opts[0], *n1, *n2, *n3);
}

}  // namespace qvn
