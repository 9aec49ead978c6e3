// ILAENV: the tuning query. Answers a blocked LAPACK routine's questions
// (ISPEC 1 block size, 2 minimum block size, 3 crossover point, 4 to 20 the
// generic parameters) by routine name, sizes, CPU type, reproducibility mode
// and cores per package.
//
// Arguments: ISPEC, N1 .. N4 by address (64-bit, only read); NAME, whose
// first seven bytes are read whatever its length says; OPTS, of which only
// the first byte is examined; the two hidden lengths, passed on to IPARMQ.
// INFO: none; an ISPEC outside 1 to 20 gives -1 (unless the sizes are small),
// a name without a rule gets the default of its ISPEC.
#include <cmath>
#include <cstring>

#include "lapack/lapack.h"
#include "runtime/cpu.h"

namespace qvn {

namespace {

enum : int32_t { cpu_def = 0, cpu_mc = 2, cpu_mc3 = 3, cpu_avx = 4, cpu_avx2 = 5, cpu_tkr = 6,
                 cpu_avx512 = 7 };

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The parsed name: seven upper-cased bytes.
struct rname {
  char b[7];
  // The six-letter name s (a name of five letters is followed by NUL or a
  // blank, which matches a NUL of s).
  bool is(const char* s) const {
    for (int k = 0; k < 6; ++k) {
      const char want = s[k];
      if (want == '\0') return b[k] == '\0' || b[k] == ' ';
      if (b[k] != want) return false;
    }
    return true;
  }
  bool is7(const char* s) const { return std::memcmp(b, s, 7) == 0; }
  // One of two names differing only by the precision letter.
  bool is_sd(const char* rest) const {
    return (b[0] == 'S' || b[0] == 'D') && is_rest(rest);
  }
  bool is_rest(const char* rest) const {
    char full[7] = {b[0], 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 6 && rest[k] != '\0'; ++k) full[k + 1] = rest[k];
    return is(full);
  }
};

int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }

// Integer part of 1.6 times min(n1, n2), in single precision as the
// published query computes it.
int64_t svd_crossover(int64_t n1, int64_t n2) {
  const float v = static_cast<float>(min64(n1, n2)) * 1.6f;
  return static_cast<int64_t>(v);
}

// A double converted to a 64-bit integer the way the processor truncates:
// NaN and out-of-range values give the most negative integer.
int64_t trunc_to_i64(double v) {
  if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// ---- ISPEC 1 -------------------------------------------------------------------------------

int64_t getrf_nb(int32_t cpu, int64_t n) {
  if (cpu == cpu_avx2) return n <= 1000 ? 24 : n <= 2000 ? 128 : n <= 2500 ? 160 : 240;
  if (cpu == cpu_tkr || cpu == cpu_avx512)
    return n <= 2000 ? 48 : n <= 4000 ? 96 : n <= 14000 ? 224 : 336;
  if (n <= 8) return 1;
  if (n <= 32) return 8;
  if (n <= 128) return 32;
  if (n <= 256) return 128;
  if (n > 32768) return 32768;
  int64_t p = 256;  // the largest power of two below n
  while (2 * p < n) p *= 2;
  return p;
}

int64_t potrf_nb(int64_t n) {
  static constexpr int64_t bound[] = {128, 450, 700, 900, 1050, 1400, 1800, 2000, 3000};
  static constexpr int64_t nb[] = {128, 24, 32, 56, 96, 128, 192, 256, 384, 512};
  int k = 0;
  while (k < 9 && n > bound[k]) ++k;
  return nb[k];
}

int64_t geqrf_nb(int64_t n) {
  return n <= 300 ? 16 : n <= 350 ? 24 : n <= 800 ? 48 : n <= 1150 ? 64 : n <= 3400 ? 96 : 128;
}

// Row block of the tall-skinny QR (asked on the many-core target only).
int64_t getsqr_mb(int64_t m, int64_t n) {
  if (m <= 5000) return 3 * n < 1 ? 1 : 3 * n;
  if (m <= 10000)
    return n <= 10 ? 150 : n <= 30 ? 900 : n <= 50 ? 750 : n <= 100 ? 1000 : n <= 200 ? 1400
         : n <= 500 ? 1500 : n <= 1000 ? 1000 : 2000;
  if (m <= 50000)
    return n <= 10 ? 400 : n <= 30 ? 300 : n <= 50 ? 1000 : n <= 100 ? 2500 : n <= 200 ? 3000
         : n <= 500 ? 4000 : n <= 1000 ? 4000 : 5000;
  if (m <= 100000)
    return n <= 10 ? 800 : n <= 30 ? 1500 : n <= 50 ? 2800 : n <= 200 ? 5000 : n <= 500 ? 5000
         : n <= 1000 ? 3000 : 6000;
  if (m <= 500000)
    return n <= 10 ? 1300 : n <= 30 ? 300 : n <= 50 ? 1800 : n <= 200 ? 1800 : n <= 500 ? 3000
         : n <= 1000 ? 5000 : 8000;
  if (m <= 2000000)
    return n <= 10 ? 1200 : n <= 30 ? 360 : n <= 50 ? 350 : n <= 100 ? 600 : n <= 200 ? 2600
         : n <= 500 ? 3500 : n <= 1000 ? 6000 : 10000;
  return 10000;
}

int64_t getsqr_nb(int64_t m, int64_t n) {
  if (m <= 5000) return 34;
  if (m <= 10000)
    return n <= 10 ? 36 : n <= 30 ? 12 : n <= 50 ? 16 : n <= 200 ? 10 : n <= 500 ? 8
         : n <= 1000 ? 10 : 12;
  if (m <= 50000) return n <= 50 ? 68 : n <= 100 ? 24 : n <= 500 ? 16 : n <= 1000 ? 16 : 14;
  if (m <= 100000)
    return n <= 50 ? 68 : n <= 100 ? 36 : n <= 200 ? 24 : n <= 500 ? 24 : n <= 1000 ? 36 : 32;
  if (m <= 500000) return n <= 200 ? 68 : n <= 500 ? 48 : n <= 1000 ? 68 : 48;
  if (m <= 2000000) return n <= 100 ? 68 : n <= 200 ? 34 : n <= 1000 ? 68 : 48;
  return 68;
}

int64_t by_area(int64_t m, int64_t n) {
  const int64_t mn = m * n;
  return mn < 256000 ? 32 : mn > 1499999 ? 128 : 64;
}

int64_t orgqr_nb(int64_t m, int64_t n) {
  if (m > 9999) {
    static constexpr int64_t bound[] = {30, 40, 50, 60, 80, 90, 100, 110, 120, 140, 150, 160, 170,
                                        190, 200, 500};
    static constexpr int64_t nb[] = {16, 32, 16, 24, 32, 40, 32, 24, 56, 32, 48, 24, 32, 24, 32,
                                     48, 128};
    int k = 0;
    while (k < 16 && n > bound[k]) ++k;
    return nb[k];
  }
  if (m > 64 && n > 64) return by_area(m, n);
  return 16;
}

int64_t cungqr_nb(const tuning_facts* f, int64_t k) {
  if (f->repro) return 32;
  if (f->cpu_type == cpu_mc3 && f->cores > 8) return k < 4000 ? 32 : k <= 6000 ? 80 : 160;
  if (f->cpu_type == cpu_avx && f->cores == 8)
    return k < 1500 ? 32 : k <= 3500 ? 64 : k <= 10000 ? 96 : k <= 12000 ? 176 : 240;
  return 32;
}

int64_t ormqr_nb(int64_t m, int64_t n) {
  if (m < 65 || n < 65) return 8;
  if (m < 129 || n < 129) return 16;
  const int64_t mn = m * n;
  return mn < 1000000 ? 32 : mn < 35000000 ? 64 : 128;
}

int64_t gesvd_nb(bool dbl, char opt, int64_t m, int64_t n) {
  if (opt == 'A') {
    if (dbl) return m < 7000 ? 64 : m < 16000 ? 80 : 96;
    return m < 8000 ? 64 : m < 11000 ? 80 : m < 18000 ? 96 : 128;
  }
  if (dbl) {
    if (m < n)
      return n <= 4499 ? 24 : n <= 6499 ? 48 : n <= 9499 ? 56 : n <= 12499 ? 64 : n <= 17499 ? 72
           : 96;
    return m <= 4999 ? 24 : m <= 6999 ? 48 : m <= 8999 ? 56 : m <= 11999 ? 72 : m <= 15999 ? 80
         : m <= 17999 ? 84 : 96;
  }
  if (m < n) return n <= 3999 ? 24 : n <= 5999 ? 36 : n <= 8499 ? 48 : n <= 17999 ? 64 : 96;
  return m <= 3999 ? 24 : m <= 5999 ? 32 : m <= 7999 ? 48 : m <= 11999 ? 64 : m <= 15999 ? 88 : 96;
}

int64_t bdsqr_nb(int64_t n, int64_t threads) {
  if (threads == 1)
    return n < 231 ? 6 : n <= 300 ? 56 : n <= 390 ? 80 : n <= 630 ? 120 : n <= 1800 ? 160
         : n <= 5200 ? 200 : 280;
  return n < 211 ? 6 : n <= 330 ? 56 : n <= 560 ? 80 : n <= 1200 ? 120 : n <= 2400 ? 160 : 200;
}

int64_t syrdb_nb(int64_t n, int64_t n2) {
  if (n < 1024) return 40;
  if (n2 >= 5) return n <= 5999 ? 96 : n <= 11999 ? 128 : n <= 19999 ? 192 : 224;
  return n <= 5999 ? 128 : n <= 19999 ? 192 : 224;
}

int64_t block_size(const tuning_facts* f, const rname& nm, bool cplx, char opt, const char* opts,
                   int64_t n1, int64_t n2, int64_t n3, int64_t n4) {
  const char p = nm.b[0];
  if (!cplx) {
    if (nm.is("DGETRF")) return opt == 'S' ? getrf_nb(f->cpu_type, n2) : 1;
    if (nm.is("SPOTRF")) return potrf_nb(n1);
    if (nm.is_sd("GEQRF")) return geqrf_nb(n2);
    if (nm.is_sd("GELQF")) return 32;
    if (nm.is_sd("LAQRF")) return n1 > 350 ? 16 : n2;
    if ((p == 'D' || p == 'S') && std::memcmp(nm.b + 1, "GETSQR", 6) == 0) {
      if (n4 == 1) return getsqr_mb(n1, n2);
      if (n4 == 2) return getsqr_nb(n1, n2);
      return 1;
    }
    if (nm.is_sd("ORGQR") || nm.is_sd("ORGLQ") || nm.is_sd("ORGQL")) {
      int64_t nb = nm.is_sd("ORGQR") ? orgqr_nb(n1, n2) : (n1 > 64 && n2 > 64 ? by_area(n1, n2) : 16);
      if ((nm.is("DORGQR") || nm.is("DORGLQ")) && f->cpu_type == cpu_avx && f->cores == 8 &&
          !f->repro && n3 >= 10000)
        nb = 256;
      return nb;
    }
    if (nm.is_sd("ORMQR") || nm.is_sd("ORMLQ")) return ormqr_nb(n1, n2);
    if (nm.is_sd("GEBRD")) return 16;
    if (nm.is_sd("GESVD")) return gesvd_nb(p == 'D', opts[0], n1, n2);
    if (nm.is_sd("BDSQR")) return bdsqr_nb(n1, n2);
    if (nm.is("SSYTRD")) return n1 < 1400 ? 20 : 24;
    if (nm.is("SSYRDB")) return syrdb_nb(n1, n2);
    if (nm.is_sd("LARFT")) return n2 <= 64 ? 16 : n1 < 15000 ? 32 : 16;
    if (nm.is_rest("SYGST")) return sygst_block_size_for(f->cpu_type, 1, p, opt, n1, n2, n3);
    return 1;
  }
  if (nm.is("CPOTRF")) return potrf_nb(n1);
  // The unitary factor of a Hessenberg reduction lands on the QR rule.
  if (nm.is("CUNGQR") || nm.is("CUNGHR")) return cungqr_nb(f, n3);
  if (nm.is("CUNMQR")) return 32;
  if (nm.is("CGEHRD")) return 32;
  if (nm.is("CLARFT")) return n2 <= 64 ? 16 : n1 < 15000 ? 32 : 16;
  if (nm.is_rest("HEGST")) return sygst_block_size_for(f->cpu_type, 1, p, opt, n1, n2, n3);
  return 1;
}

// ---- ISPEC 3 -------------------------------------------------------------------------------

int64_t crossover(const tuning_facts* f, const rname& nm, bool cplx, char opt, int64_t n1,
                  int64_t n2) {
  if (cplx) {
    if (nm.is("CGEHRD") || nm.is("CUNGQR") || nm.is("CUNGHR")) return 32;
    if (nm.is("CPOTRF")) return 128;
    return 0;
  }
  if (nm.is_sd("GEBRD") || nm.is_sd("ORGQR") || nm.is("DORGLQ") || nm.is("SORGLQ") ||
      nm.is("SORGQL"))
    return 32;
  if (nm.is_sd("GELQF")) {
    if (opt != 'T') return 0;
    if (f->cpu_type < cpu_avx) return 0;
    if (n1 <= 200 && n2 <= 200) return 0;
    const int64_t ratio = trunc_to_i64(static_cast<double>(n1) / static_cast<double>(n2));
    return (ratio < 1 && n2 <= 150000) ? 1 : 0;
  }
  if (nm.is("DGEQRF")) {
    if (n2 <= 8) return 128;
    return (n1 > 4000 || n1 * n2 >= 12501) ? 8 : 128;
  }
  if (nm.is("SGEQRF")) {
    if (n2 <= 8) return 128;
    if (n1 > 4000) return 8;
    return n1 * n2 <= 25000 ? 256 : 8;
  }
  if (nm.is("SPOTRF")) return 128;
  if (nm.is("SSYTRD")) return 250;
  if (nm.is("SSYEV")) return 12000;
  if (nm.is("SLAEH2")) return 1024;
  return 0;
}

}  // namespace

int64_t ilaenv_with(const tuning_facts* facts, const int64_t* ispec, const char* name,
                    const char* opts, const int64_t* n1_, const int64_t* n2_, const int64_t* n3_,
                    const int64_t* n4_, int64_t name_len, int64_t opts_len) {
  const int64_t n1 = *n1_;
  const int64_t n2 = *n2_;
  if (name[0] == 'C' && name[1] == 'P' && name[2] == 'U') return facts->cpu_type;

  const int32_t spec = static_cast<int32_t>(*ispec);
  if (n1 <= 10 && n2 <= 10) {
    switch (spec) {
      case 1: return 1;
      case 2:
      case 5: return 2;
      case 3:
      case 18: return n2 < 0 ? 32 : 22;
      case 4: return 6;
      case 6: return svd_crossover(n1, n2);
      case 8: return 50;
      case 9: return 25;
      case 13:
      case 14:
      case 15:
      case 16: return IPARMQ(ispec, name, opts, n1_, n2_, n3_, n4_, name_len, opts_len);
      default: return 1;
    }
  }

  if (spec < 1 || spec > 20) return -1;
  switch (spec) {
    case 4: return 6;
    case 5: return 2;
    case 6: return svd_crossover(n1, n2);
    case 8: return 50;
    case 9: return 25;
    case 10:
    case 11: return 1;
    case 13:
    case 14:
    case 15:
    case 16: return IPARMQ(ispec, name, opts, n1_, n2_, n3_, n4_, name_len, opts_len);
    default: break;
  }

  rname nm;
  nm.b[0] = upper(name[0]);
  const char p = nm.b[0];
  if (p != 'S' && p != 'D' && p != 'C' && p != 'Z') return 1;
  const bool cplx = p == 'C' || p == 'Z';
  // A name shorter than seven bytes ends at its NUL: nothing past it is read.
  for (int k = 1; k < 7; ++k) nm.b[k] = nm.b[k - 1] == '\0' ? '\0' : upper(name[k]);

  switch (spec) {
    case 19: return facts->cpu_type;
    case 12: return IPARMQ(ispec, name, opts, n1_, n2_, n3_, n4_, name_len, opts_len);
    case 1: return block_size(facts, nm, cplx, opts[0], opts, n1, n2, *n3_, *n4_);
    case 2: return 2;
    case 3: return crossover(facts, nm, cplx, opts[0], n1, n2);
    case 18: return 0;
    default: return 1;  // 7, 17, 20
  }
}

int64_t ILAENV(const int64_t* ispec, const char* name, const char* opts, const int64_t* n1,
               const int64_t* n2, const int64_t* n3, const int64_t* n4, int64_t name_len,
               int64_t opts_len) {
  tuning_facts f;
  f.cpu_type = cpu_type_get();
  f.repro = cbwr_mode_get(1) != 1 ? 1 : 0;
  f.cores = cpu_cores_per_package_get();
  return ilaenv_with(&f, ispec, name, opts, n1, n2, n3, n4, name_len, opts_len);
}

}  // namespace qvn
