// The blocked DGEMM driver template over a test-double kernel object: scalar
// pack routines in a simple panel format (K padded to kr with zeros, panels
// laid end to end), a scalar kernel honouring modes 2 and 3, and doubles of
// the beta, unpacked and strategy routines, all counting their calls. Every
// loop strategy's nest, the beta of each K block, the alpha and beta
// shortcuts, the minimum test, the no-buffer paths and unknown codes, with
// results against a long-double reference.
#define QVN_CPU_TARGET kotest
#include "blas3/framework/blocked_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <vector>

#include "runtime/mem.h"

namespace test_dgemm_blocked {

namespace {

using obj_d = qvn::l3_kobj<double>;
const double kNan = std::numeric_limits<double>::quiet_NaN();

// ---- the test double ----------------------------------------------------------

struct config {
  int64_t mr = 3, nr = 2, kr = 1;
  int64_t min_m = 2, min_n = 2, min_k = 2;
  int64_t mb = 7, nb = 5, kb = 4;  // what the blocking slot chooses
  int32_t factor = 2;
  bool blocking_leaves_zero = false;
};

struct pack_rec { bool is_a; int64_t extent, k; double* dst; };
struct kern_rec {
  int64_t m, n, k;
  const double* alpha;
  const double* a;
  const int64_t* lda;
  const double* b;
  double beta;
  double* c;
  double* work;
  int32_t mode;
};

struct record {
  int order = 0;  // event counter
  int blocking = 0, blocking_at = -1, strategy = 0, strategy_at = -1;
  std::vector<int32_t> clips, allocs;
  std::vector<pack_rec> packs;
  std::vector<kern_rec> kernels;
  std::vector<double> betas;  // arguments of the beta routine
  std::vector<double> nopack_betas;
  // The areas placed by work_alloc (null when not requested or no buffer).
  double *a_lo = nullptr, *a_hi = nullptr, *b_lo = nullptr, *b_hi = nullptr;
};

config cfg;
record rec;
int32_t strategy_answer = 2;

int64_t round_up(int64_t x, int64_t u) { return (x + u - 1) / u * u; }
int64_t kpad(int64_t k) { return round_up(k, cfg.kr); }

void blocking(const int64_t*, const int64_t*, const int64_t*, obj_d* o) {
  ++rec.blocking;
  rec.blocking_at = rec.order++;
  if (cfg.blocking_leaves_zero) return;  // a processor that reports no caches
  if (o->mb == 0) o->mb = cfg.mb;
  if (o->nb == 0) o->nb = cfg.nb;
  if (o->kb == 0) o->kb = cfg.kb;
}

int32_t block_clip(int32_t request, int32_t clip, const int64_t* m, const int64_t* n,
                   const int64_t* k, obj_d* o) {
  EXPECT_EQ(clip, qvn::clip_to_problem);
  rec.clips.push_back(request);
  const int64_t kc = kpad(std::min(*k, o->kb));
  const int64_t mc = round_up(std::min(*m, o->mb), o->mr), nc = round_up(std::min(*n, o->nb), o->nr);
  o->a_stride = o->mr * kc, o->b_stride = o->nr * kc;
  o->a_bytes = 8 * mc * kc, o->b_bytes = 8 * nc * kc;
  o->kern_bytes = 8 * o->kern_area_factor * o->nr * kc;
  return 0;
}

int32_t work_alloc(int32_t request, void** buffer, obj_d* o) {
  rec.allocs.push_back(request);
  const bool a = request == 100 || request == 105, b = request == 100 || request == 104;
  const int64_t total = (a ? o->a_bytes : 0) + (b ? o->b_bytes : 0) + o->kern_bytes + 3 * 128;
  *buffer = qvn::mem_buffer_alloc(static_cast<uint64_t>(total), 128);
  o->a_pack = o->b_pack = o->kern_buf = nullptr;
  if (!*buffer) return 0;
  double* p = static_cast<double*>(*buffer);
  if (a) o->a_pack = p, rec.a_lo = p, rec.a_hi = p + o->a_bytes / 8, p += o->a_bytes / 8 + 16;
  if (b) o->b_pack = p, rec.b_lo = p, rec.b_hi = p + o->b_bytes / 8, p += o->b_bytes / 8 + 16;
  o->kern_buf = p;
  return 0;
}

// Panels of `unit` rows (A) or columns (B), the last one narrower, laid end
// to end; element (r, q) of a panel w wide at q*w + r; K padded with zeros.
template <bool IsA, bool AsStored>
void pack(const int64_t* extent_p, const int64_t* k_p, const double* src, const int64_t* ld,
          double* dst, const int64_t*, const double* alpha) {
  // A: (m, k, ...); B: (k, n, ...).
  const int64_t extent = IsA ? *extent_p : *k_p, k = IsA ? *k_p : *extent_p;
  rec.packs.push_back({IsA, extent, k, dst});
  if (rec.packs.size() > 100000) {  // a loop that makes no progress (a zero block)
    ADD_FAILURE() << "the driver is not advancing";
    std::abort();
  }
  EXPECT_EQ(alpha == nullptr, !IsA);
  const int64_t unit = IsA ? cfg.mr : cfg.nr, kp = kpad(k);
  double* lo = IsA ? rec.a_lo : rec.b_lo;
  double* hi = IsA ? rec.a_hi : rec.b_hi;
  if (lo) { EXPECT_TRUE(dst >= lo && dst + extent * kp <= hi) << "packed past the area"; }
  for (int64_t s = 0; s * unit < extent; ++s) {
    const int64_t w = std::min(unit, extent - s * unit);
    double* panel = dst + s * unit * kp;
    for (int64_t q = 0; q < kp; ++q)
      for (int64_t r = 0; r < w; ++r) {
        const int64_t e = s * unit + r;  // row of op(A), or column of op(B)
        double v = 0.0;
        if (q < k) {
          // A: op(A)(e, q); B: op(B)(q, e).
          v = IsA ? (AsStored ? src[e + q * *ld] : src[q + e * *ld])
                  : (AsStored ? src[q + e * *ld] : src[e + q * *ld]);
          if (IsA) v *= *alpha;
        }
        panel[q * w + r] = v;
      }
  }
}

// Sums in increasing K from zero, then stores (beta 0), adds (beta 1) or
// scales and adds; alpha, when given and not 1, multiplies the sum.
void kernel(const char*, const char* transb, const int64_t* m_p, const int64_t* n_p,
            const int64_t* k_p, const double* alpha, const double* a, const int64_t* lda,
            const double* b, const int64_t* ldb, const double* beta, double* c, const int64_t* ldc,
            double* work, int32_t mode) {
  const int64_t m = *m_p, n = *n_p, k = *k_p;
  rec.kernels.push_back({m, n, k, alpha, a, lda, b, *beta, c, work, mode});
  EXPECT_TRUE(mode == 2 || mode == 3);
  EXPECT_NE(work, nullptr);
  const bool bn = (*transb & ~0x20) == 'N';
  const int64_t kp = kpad(k);
  if (mode == 2) { EXPECT_EQ(k % cfg.kr, 0) << "mode 2 takes the padded depth"; }
  for (int64_t j = 0; j < n; ++j)
    for (int64_t i = 0; i < m; ++i) {
      const int64_t sa = i / cfg.mr, wa = std::min(cfg.mr, m - sa * cfg.mr);
      const double* pa = a + sa * cfg.mr * kp;
      double s = 0.0;
      for (int64_t q = 0; q < k; ++q) {
        double bv;
        if (mode == 2) {
          const int64_t sb = j / cfg.nr, wb = std::min(cfg.nr, n - sb * cfg.nr);
          bv = b[sb * cfg.nr * kp + q * wb + (j - sb * cfg.nr)];
        } else {
          bv = bn ? b[q + j * *ldb] : b[j + q * *ldb];
        }
        s += pa[q * wa + (i - sa * cfg.mr)] * bv;
      }
      if (alpha && *alpha != 1.0) s *= *alpha;
      double& cij = c[i + j * *ldc];
      cij = *beta == 0.0 ? s : *beta == 1.0 ? cij + s : *beta * cij + s;
    }
}

void beta_fx(const int64_t* m, const int64_t* n, const double* beta, double* c, const int64_t* ldc) {
  rec.betas.push_back(*beta);
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      double& v = c[i + j * *ldc];
      v = *beta == 0.0 ? 0.0 : v * *beta;
    }
}

void nopack_fx(const char* transa, const char* transb, const int64_t* m, const int64_t* n,
               const int64_t* k, const double* alpha, const double* a, const int64_t* lda,
               const double* b, const int64_t* ldb, const double* beta, double* c,
               const int64_t* ldc) {
  rec.nopack_betas.push_back(*beta);
  const bool an = (*transa & ~0x20) == 'N', bn = (*transb & ~0x20) == 'N';
  for (int64_t j = 0; j < *n; ++j)
    for (int64_t i = 0; i < *m; ++i) {
      double s = 0.0;
      for (int64_t q = 0; q < *k; ++q)
        s += (an ? a[i + q * *lda] : a[q + i * *lda]) * (bn ? b[q + j * *ldb] : b[j + q * *ldb]);
      double& v = c[i + j * *ldc];
      v = *alpha * s + (*beta == 0.0 ? 0.0 : *beta * v);
    }
}

int32_t strategy_fx(const char*, const char*, const int64_t*, const int64_t*, const int64_t*,
                    const double*, const double*, const int64_t*, const double*, const int64_t*,
                    const double*, double*, const int64_t*, obj_d*) {
  ++rec.strategy;
  rec.strategy_at = rec.order++;
  return strategy_answer;
}

template <auto Strategy>
int32_t drive(const char* ta, const char* tb, int64_t m, int64_t n, int64_t k, double alpha,
              const double* a, int64_t lda, const double* b, int64_t ldb, double beta, double* c,
              int64_t ldc, int32_t code, obj_d* o) {
  return qvn::kotest::dgemm_blocked<beta_fx, nopack_fx, Strategy>(
      ta, tb, &m, &n, &k, &alpha, a, &lda, b, &ldb, &beta, c, &ldc, code, o);
}

obj_d make_obj() {
  obj_d o;
  std::memset(static_cast<void*>(&o), 0, sizeof o);
  o.mr = cfg.mr, o.nr = cfg.nr, o.kr = cfg.kr;
  o.min_m = cfg.min_m, o.min_n = cfg.min_n, o.min_k = cfg.min_k;
  o.kern_area_factor = cfg.factor;
  o.blocking = blocking, o.block_clip = block_clip, o.work_alloc = work_alloc;
  o.pack_a_n = pack<true, true>, o.pack_a_t = o.pack_a_c = pack<true, false>;
  o.pack_b_n = pack<false, true>, o.pack_b_t = o.pack_b_c = pack<false, false>;
  o.kernel = kernel;
  return o;
}

// ---- operands and the reference -----------------------------------------------

struct problem {
  char ta, tb;
  int64_t m, n, k;
  double alpha, beta;
  std::vector<double> a, b, c0, c;
  int64_t lda, ldb, ldc;
  bool an() const { return (ta & ~0x20) == 'N'; }
  bool bn() const { return (tb & ~0x20) == 'N'; }
  double opa(int64_t i, int64_t q) const { return an() ? a[i + q * lda] : a[q + i * lda]; }
  double opb(int64_t q, int64_t j) const { return bn() ? b[q + j * ldb] : b[j + q * ldb]; }

  problem(char ta_, char tb_, int64_t m_, int64_t n_, int64_t k_, double alpha_, double beta_,
          uint32_t seed)
      : ta(ta_), tb(tb_), m(m_), n(n_), k(k_), alpha(alpha_), beta(beta_) {
    std::mt19937_64 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    lda = (an() ? m : k) + 1, ldb = (bn() ? k : n) + 2, ldc = m + 1;
    a.resize(static_cast<size_t>(lda * (an() ? std::max<int64_t>(k, 1) : m)));
    b.resize(static_cast<size_t>(ldb * (bn() ? n : std::max<int64_t>(k, 1))));
    for (double& v : a) v = u(g);
    for (double& v : b) v = u(g);
    c0.resize(static_cast<size_t>(ldc * n));
    // With beta 0 the old C must not reach the result: fill it with NaN.
    for (double& v : c0) v = beta == 0.0 ? kNan : u(g);
    c = c0;
  }

  // Every element of C against alpha*op(A)*op(B) + beta*C in long double,
  // within a bound of the rounding of k products and sums; rows past m
  // untouched.
  void check(const char* what) const {
    const double eps = std::numeric_limits<double>::epsilon();
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < ldc; ++i) {
        const double got = c[static_cast<size_t>(i + j * ldc)];
        const double old = c0[static_cast<size_t>(i + j * ldc)];
        if (i >= m) {
          ASSERT_TRUE(std::memcmp(&got, &old, 8) == 0) << what << ": row past m written";
          continue;
        }
        long double s = 0, mag = 0;
        for (int64_t q = 0; q < k; ++q) {
          s += static_cast<long double>(opa(i, q)) * opb(q, j);
          mag += std::fabs(static_cast<long double>(opa(i, q)) * opb(q, j));
        }
        const long double bc = beta == 0.0 ? 0.0L : static_cast<long double>(beta) * old;
        const long double want = static_cast<long double>(alpha) * s + bc;
        if (std::isnan(static_cast<double>(want))) {
          ASSERT_TRUE(std::isnan(got)) << what << " at " << i << "," << j;
          continue;
        }
        const long double tol =
            (k + 3) * eps * (std::fabs(static_cast<long double>(alpha)) * mag + std::fabs(bc)) +
            1e-300;
        ASSERT_LE(std::fabs(got - want), tol) << what << " at " << i << "," << j << ": " << got
                                              << " vs " << static_cast<double>(want);
      }
  }
};

int64_t ceil_div(int64_t x, int64_t y) { return (x + y - 1) / y; }

void reset(const config& c = config{}) {
  cfg = c;
  rec = record{};
  strategy_answer = 2;
}

// The first kernel call that writes an element gets the first-block beta,
// every later one 1.0 (checked element by element over the calls' C blocks).
void check_block_betas(const problem& p, double first_beta, const char* what) {
  std::map<const double*, int> seen;
  for (const kern_rec& r : rec.kernels)
    for (int64_t j = 0; j < r.n; ++j)
      for (int64_t i = 0; i < r.m; ++i) {
        const double* e = r.c + i + j * p.ldc;
        const double want = seen[e]++ == 0 ? first_beta : 1.0;
        ASSERT_EQ(r.beta, want) << what << ": kernel beta at a call touching " << (e - p.c.data());
      }
  ASSERT_EQ(static_cast<int64_t>(seen.size()), p.m * p.n) << what << ": elements not computed";
}

std::string describe(int32_t code, const problem& p, const config& c) {
  char s[200];
  std::snprintf(s, sizeof s, "code %d %c%c m %ld n %ld k %ld beta %g kr %ld blocks %ld,%ld,%ld",
                code, p.ta, p.tb, static_cast<long>(p.m), static_cast<long>(p.n),
                static_cast<long>(p.k), p.beta, static_cast<long>(c.kr), static_cast<long>(c.mb),
                static_cast<long>(c.nb), static_cast<long>(c.kb));
  return s;
}

// ---- the nests that pack in the driver (2, 4, 128, 256) ------------------------

TEST(DgemmBlocked, DriverPackedNests) {
  struct shape { int64_t m, n, k; };
  // Several blocks with remainders in every dimension; one block along N
  // (128's single-N form) or along M (256's single-M form).
  const shape shapes[] = {{17, 12, 11}, {10, 4, 9}, {5, 13, 8}, {8, 9, 13}};
  const char letters[][2] = {{'N', 'N'}, {'t', 'N'}, {'n', 'C'}, {'T', 't'}};
  const double betas[] = {0.0, 1.0, 2.5, kNan};
  for (int32_t code : {2, 4, 128, 256})
    for (int64_t kr : {1, 2})
      for (const shape& s : shapes)
        for (int li = 0; li < 4; ++li)
          for (double beta : betas) {
            config c;
            c.kr = kr;
            reset(c);
            obj_d o = make_obj();
            problem p(letters[li][0], letters[li][1], s.m, s.n, s.k, 1.25, beta,
                      static_cast<uint32_t>(code + s.m * 7 + li));
            const std::string what = describe(code, p, c);
            ASSERT_EQ(drive<strategy_fx>(&p.ta, &p.tb, p.m, p.n, p.k, p.alpha, p.a.data(), p.lda,
                                         p.b.data(), p.ldb, p.beta, p.c.data(), p.ldc, code, &o),
                      0)
                << what;
            p.check(what.c_str());
            ASSERT_EQ(rec.strategy, 0);
            ASSERT_TRUE(rec.nopack_betas.empty()) << what;
            ASSERT_EQ(rec.clips, std::vector<int32_t>{code == 4 ? 105 : 100}) << what;
            ASSERT_EQ(rec.allocs, rec.clips) << what;

            // Which operand is packed how often, in elements of op(X).
            int64_t a_elems = 0, b_elems = 0;
            for (const pack_rec& r : rec.packs) (r.is_a ? a_elems : b_elems) += r.extent * r.k;
            const int64_t nN = ceil_div(s.n, c.nb), nM = ceil_div(s.m, c.mb);
            const int64_t mk = s.m * s.k, nk = s.n * s.k;
            switch (code) {
              case 2: EXPECT_EQ(a_elems, nN * mk) << what; EXPECT_EQ(b_elems, nk) << what; break;
              case 4: EXPECT_EQ(a_elems, nN * mk) << what; EXPECT_EQ(b_elems, 0) << what; break;
              case 128: EXPECT_EQ(a_elems, mk) << what; EXPECT_EQ(b_elems, nM * nk) << what; break;
              case 256: EXPECT_EQ(a_elems, nN * mk) << what; EXPECT_EQ(b_elems, nk) << what; break;
            }
            for (const kern_rec& r : rec.kernels) {
              ASSERT_EQ(r.mode, code == 4 ? 3 : 2) << what;
              ASSERT_EQ(*r.alpha, 1.0) << what;  // alpha went into packed A
              ASSERT_EQ(r.lda, &o.a_stride) << what;
              if (code == 4) { ASSERT_LE(r.k, c.kb) << what; }  // mode 3: the true depth
            }
            // Interleaved slivers: each A pack of 128 (B pack of 256) is one
            // register sliver, except that padded formats pack a first block
            // of several whole.
            if (code == 128 || code == 256) {
              const bool single = code == 128 ? s.n <= c.nb : s.m <= c.mb;
              const int64_t unit = code == 128 ? c.mr : c.nr;
              const int64_t outer = code == 128 ? s.m : s.n, block = code == 128 ? c.mb : c.nb;
              int64_t want = 0;  // per outer and K block: one pack per sliver, or one whole
              for (int64_t x = 0; x < outer; x += block)
                want += single || kr == 1 ? ceil_div(std::min(block, outer - x), unit) : 1;
              want *= ceil_div(s.k, c.kb);
              int64_t got = 0;
              for (const pack_rec& r : rec.packs)
                if (r.is_a == (code == 128)) ++got;
              EXPECT_EQ(got, want) << what;
              if (single)
                for (const pack_rec& r : rec.packs)
                  if (r.is_a == (code == 128)) { EXPECT_EQ(r.dst, code == 128 ? o.a_pack : o.b_pack) << what; }
            }
            const bool first_block_beta = code == 2 || code == 128;
            const bool scaled = first_block_beta ? !(beta == 0.0 || beta == 1.0) : !(beta == 1.0);
            EXPECT_EQ(rec.betas.size(), scaled ? 1u : 0u) << what;
            check_block_betas(p, scaled ? 1.0 : beta, what.c_str());
          }
}

// Code 128's sliver places with several N blocks: row offset times kc
// within the block, so the later N blocks read the whole packed block.
TEST(DgemmBlocked, Code128SliverPlaces) {
  reset();
  obj_d o = make_obj();
  problem p('N', 'N', 7, 12, 6, 1.0, 1.0, 3);  // mb 7: one M block of 3 slivers; kb 4: kc 4 then 2
  ASSERT_EQ(drive<strategy_fx>(&p.ta, &p.tb, p.m, p.n, p.k, p.alpha, p.a.data(), p.lda, p.b.data(),
                               p.ldb, p.beta, p.c.data(), p.ldc, 128, &o),
            0);
  p.check("128 slivers");
  std::vector<int64_t> offsets, rows;
  for (const pack_rec& r : rec.packs)
    if (r.is_a) offsets.push_back(r.dst - o.a_pack), rows.push_back(r.extent);
  EXPECT_EQ(offsets, (std::vector<int64_t>{0, 12, 24, 0, 6, 12}));
  EXPECT_EQ(rows, (std::vector<int64_t>{3, 3, 1, 3, 3, 1}));
  // Per K block: three sliver kernels over the first N block, then the two
  // later N blocks over the whole packed block.
  ASSERT_EQ(rec.kernels.size(), 10u);
  EXPECT_EQ(rec.kernels[3].m, 7);
  EXPECT_EQ(rec.kernels[3].a, o.a_pack);
}

// ---- the nests over an operand the caller packed (8, 16, 32, 64) ---------------

TEST(DgemmBlocked, CallerPackedNests) {
  for (int32_t code : {8, 16, 32, 64})
    for (int64_t kr : {1, 2})
      for (const char* tt : {"NN", "TN", "NT", "tc"})
        for (double beta : {0.0, 1.0, -1.5}) {
          config c;
          c.kr = kr;
          c.kb = 8;  // one K block: callers pass K <= kb
          reset(c);
          obj_d o = make_obj();
          problem p(tt[0], tt[1], 10, 11, 7, code == 64 ? 1.5 : 0.75, beta,
                    static_cast<uint32_t>(code * 3 + kr));
          const std::string what = describe(code, p, c);
          // The caller packs with the object's routines; alpha goes into A
          // except under 64, where the kernel gets it.
          const int64_t kp = kpad(p.k);
          std::vector<double> pa(static_cast<size_t>(round_up(p.m, c.mr) * kp));
          std::vector<double> pb(static_cast<size_t>(round_up(p.n, c.nr) * kp));
          int64_t a_stride = c.mr * kp, b_stride = c.nr * kp;
          const double one = 1.0;
          const double* aa = p.a.data();
          const double* bb = p.b.data();
          int64_t lda = p.lda, ldb = p.ldb;
          if (code != 32) {
            (p.an() ? o.pack_a_n : o.pack_a_t)(&p.m, &p.k, p.a.data(), &p.lda, pa.data(), &a_stride,
                                               code == 64 ? &one : &p.alpha);
            aa = pa.data(), lda = 0;
          }
          if (code == 32 || code == 64) {
            (p.bn() ? o.pack_b_n : o.pack_b_t)(&p.k, &p.n, p.b.data(), &p.ldb, pb.data(), &b_stride,
                                               nullptr);
            bb = pb.data(), ldb = 0;
          }
          rec.packs.clear();
          int64_t m = p.m, n = p.n, k = p.k;
          const int64_t* plda = code == 32 ? &lda : &a_stride;
          const int64_t* pldb = code == 32 || code == 64 ? &b_stride : &ldb;
          ASSERT_EQ((qvn::kotest::dgemm_blocked<beta_fx, nopack_fx, strategy_fx>(
                        &p.ta, &p.tb, &m, &n, &k, &p.alpha, aa, plda, bb, pldb, &p.beta,
                        p.c.data(), &p.ldc, code, &o)),
                    0)
              << what;
          p.check(what.c_str());
          const int32_t request = code == 8 ? 104 : code == 32 ? 105 : 106;
          ASSERT_EQ(rec.clips, std::vector<int32_t>{request}) << what;
          int64_t a_elems = 0, b_elems = 0;
          for (const pack_rec& r : rec.packs) (r.is_a ? a_elems : b_elems) += r.extent * r.k;
          EXPECT_EQ(a_elems, code == 32 ? p.m * p.k : 0) << what;
          EXPECT_EQ(b_elems, code == 8 ? p.n * p.k : 0) << what;
          const size_t calls = code == 64 ? 1 : code == 32 ? ceil_div(p.m, c.mb) : ceil_div(p.n, c.nb);
          ASSERT_EQ(rec.kernels.size(), calls) << what;
          for (const kern_rec& r : rec.kernels) {
            EXPECT_EQ(r.mode, code == 16 ? 3 : 2) << what;
            EXPECT_EQ(r.k, code == 16 ? p.k : kp) << what;
            if (code == 64) EXPECT_EQ(r.alpha, &p.alpha) << what;
            else EXPECT_EQ(r.alpha, nullptr) << what;
            if (code == 8 || code == 16) { EXPECT_EQ(r.m, p.m) << what; }
            if (code == 32) { EXPECT_EQ(r.n, p.n) << what; }
          }
          // 64 leaves beta to the kernel; 8 lets its one K block take 0 or
          // 1; 16 and 32 scale C whenever beta is not 1.
          const bool scaled = code == 64 ? false : code == 8 ? !(beta == 0.0 || beta == 1.0) : beta != 1.0;
          EXPECT_EQ(rec.betas.size(), scaled ? 1u : 0u) << what;
          if (code != 64) check_block_betas(p, scaled ? 1.0 : beta, what.c_str());
          else EXPECT_EQ(rec.kernels[0].beta, beta) << what;
        }
}

// ---- beta, alpha, minimums, codes ----------------------------------------------

TEST(DgemmBlocked, AlphaZeroLeavesBetaTimesCAndNeverReadsAOrB) {
  const double betas[] = {0.0, -0.0, 1.0, 3.0, kNan};
  for (int32_t code : {2, 4, 8, 16, 32, 128, 256})
    for (double beta : betas) {
      reset();
      obj_d o = make_obj();
      problem p('N', 'N', 6, 5, 4, 0.0, beta, 9);
      // A and B null: reading either would crash.
      ASSERT_EQ(drive<strategy_fx>("N", "N", p.m, p.n, p.k, 0.0, nullptr, p.lda, nullptr, p.ldb,
                                   beta, p.c.data(), p.ldc, code, &o),
                0);
      p.check(describe(code, p, cfg).c_str());
      for (int64_t j = 0; j < p.n; ++j)
        if (beta == 0.0) { EXPECT_FALSE(std::signbit(p.c[static_cast<size_t>(j * p.ldc)])); }
      EXPECT_TRUE(rec.packs.empty() && rec.kernels.empty() && rec.clips.empty() && rec.allocs.empty());
      EXPECT_EQ(rec.betas.size(), beta == 1.0 ? 0u : 1u) << code << " " << beta;
      // Where C was not scaled first, the zero fill gets +0.0.
      if (beta == 0.0 && (code == 2 || code == 8 || code == 128)) {
        EXPECT_FALSE(std::signbit(rec.betas.at(0)));
      }
    }
}

TEST(DgemmBlocked, NanAlphaIsNotZero) {
  reset();
  obj_d o = make_obj();
  problem p('N', 'N', 6, 5, 4, kNan, 1.0, 10);
  ASSERT_EQ(drive<strategy_fx>("N", "N", p.m, p.n, p.k, p.alpha, p.a.data(), p.lda, p.b.data(),
                               p.ldb, p.beta, p.c.data(), p.ldc, 2, &o),
            0);
  EXPECT_FALSE(rec.kernels.empty());
  for (int64_t j = 0; j < p.n; ++j) EXPECT_TRUE(std::isnan(p.c[static_cast<size_t>(j * p.ldc)]));
}

TEST(DgemmBlocked, BelowTheMinimumsTheUnpackedRoutineComputes) {
  struct row { int64_t m, n, k; };
  const row small[] = {{1, 6, 6}, {6, 1, 6}, {6, 6, 1}};  // each below one minimum (2)
  for (int32_t code : {2, 4, 128, 256})
    for (const row& s : small)
      for (double beta : {0.0, 1.0, 2.0}) {
        reset();
        obj_d o = make_obj();
        problem p('T', 'N', s.m, s.n, s.k, 1.5, beta, 12);
        ASSERT_EQ(drive<strategy_fx>("T", "N", p.m, p.n, p.k, p.alpha, p.a.data(), p.lda,
                                     p.b.data(), p.ldb, beta, p.c.data(), p.ldc, code, &o),
                  0);
        const std::string what = describe(code, p, cfg);
        p.check(what.c_str());
        const double want = (code == 2 || code == 128) && beta == 0.0 ? 0.0 : 1.0;
        ASSERT_EQ(rec.nopack_betas, std::vector<double>{want}) << what;
        EXPECT_TRUE(rec.clips.empty() && rec.allocs.empty() && rec.kernels.empty()) << what;
      }
  // The caller-packed codes have no minimum test: code 8 with M 1 runs its nest.
  reset();
  obj_d o = make_obj();
  problem p('N', 'N', 1, 4, 3, 1.0, 1.0, 13);
  std::vector<double> pa(static_cast<size_t>(cfg.mr * 3));
  int64_t stride = cfg.mr * 3;
  o.pack_a_n(&p.m, &p.k, p.a.data(), &p.lda, pa.data(), &stride, &p.alpha);
  int64_t m = 1, n = 4, k = 3;
  ASSERT_EQ((qvn::kotest::dgemm_blocked<beta_fx, nopack_fx, strategy_fx>(
                "N", "N", &m, &n, &k, &p.alpha, pa.data(), &stride, p.b.data(), &p.ldb, &p.beta,
                p.c.data(), &p.ldc, 8, &o)),
            0);
  EXPECT_TRUE(rec.nopack_betas.empty());
  p.check("code 8 below the minimums");
}

TEST(DgemmBlocked, UnknownCodesReturnOneWithCUntouched) {
  for (int32_t code : {1, 3, 6, 512, -2}) {
    reset();
    obj_d o = make_obj();
    problem p('N', 'N', 6, 5, 4, 1.0, 0.0, 14);
    ASSERT_EQ(drive<strategy_fx>("N", "N", p.m, p.n, p.k, p.alpha, p.a.data(), p.lda, p.b.data(),
                                 p.ldb, 0.0, p.c.data(), p.ldc, code, &o),
              1)
        << code;
    EXPECT_EQ(std::memcmp(p.c.data(), p.c0.data(), p.c.size() * 8), 0) << code;
    EXPECT_TRUE(rec.betas.empty() && rec.clips.empty() && rec.packs.empty() && rec.kernels.empty());
  }
  // The same for an unknown answer of the strategy function.
  reset();
  strategy_answer = 3;
  obj_d o = make_obj();
  problem p('N', 'N', 6, 5, 4, 1.0, 2.0, 15);
  EXPECT_EQ(drive<strategy_fx>("N", "N", p.m, p.n, p.k, p.alpha, p.a.data(), p.lda, p.b.data(),
                               p.ldb, p.beta, p.c.data(), p.ldc, 0, &o),
            1);
  EXPECT_EQ(std::memcmp(p.c.data(), p.c0.data(), p.c.size() * 8), 0);
}

TEST(DgemmBlocked, EmptyCCallsNothing) {
  for (int64_t mn : {0, -1})
    for (int which = 0; which < 2; ++which) {
      reset();
      obj_d o = make_obj();
      problem p('N', 'N', 4, 4, 4, 1.0, 0.0, 16);
      const int64_t m = which ? 4 : mn, n = which ? mn : 4;
      ASSERT_EQ(drive<strategy_fx>("N", "N", m, n, p.k, p.alpha, p.a.data(), p.lda, p.b.data(),
                                   p.ldb, 0.0, p.c.data(), p.ldc, 2, &o),
                0);
      EXPECT_EQ(std::memcmp(p.c.data(), p.c0.data(), p.c.size() * 8), 0);
      EXPECT_EQ(rec.blocking + rec.strategy, 0);
      EXPECT_TRUE(rec.betas.empty() && rec.clips.empty());
    }
}

TEST(DgemmBlocked, StrategyZeroAsksTheStrategyFunctionAfterBlocking) {
  reset();
  strategy_answer = 4;
  obj_d o = make_obj();
  problem p('N', 'T', 9, 8, 6, 1.0, 1.0, 17);
  ASSERT_EQ(drive<strategy_fx>("N", "T", p.m, p.n, p.k, p.alpha, p.a.data(), p.lda, p.b.data(),
                               p.ldb, p.beta, p.c.data(), p.ldc, 0, &o),
            0);
  p.check("strategy 0 -> 4");
  EXPECT_EQ(rec.strategy, 1);
  EXPECT_LT(rec.blocking_at, rec.strategy_at);
  ASSERT_FALSE(rec.kernels.empty());
  EXPECT_EQ(rec.kernels[0].mode, 3);

  // The library's own strategy functions: one of no arguments (2) and the
  // mc rule (4 for a small packed B panel).
  reset();
  o = make_obj();
  problem q('N', 'N', 9, 8, 6, 1.0, 1.0, 18);
  ASSERT_EQ(drive<qvn::return_two>("N", "N", q.m, q.n, q.k, q.alpha, q.a.data(), q.lda, q.b.data(),
                                   q.ldb, q.beta, q.c.data(), q.ldc, 0, &o),
            0);
  q.check("return_two");
  EXPECT_EQ(rec.clips, std::vector<int32_t>{100});
  reset();
  o = make_obj();
  problem r('N', 'N', 9, 8, 6, 1.0, 1.0, 19);
  ASSERT_EQ(drive<qvn::dgemm_strategy_mc>("N", "N", r.m, r.n, r.k, r.alpha, r.a.data(), r.lda,
                                          r.b.data(), r.ldb, r.beta, r.c.data(), r.ldc, 0, &o),
            0);
  r.check("dgemm_strategy_mc");
  EXPECT_EQ(rec.clips, std::vector<int32_t>{105});
}

// Preset blocks are used as they are; blocking runs only for a zero one.
TEST(DgemmBlocked, PresetBlocks) {
  reset();
  obj_d o = make_obj();
  qvn::l3_kobj_set_blocks(4, 3, 5, &o);
  problem p('N', 'N', 9, 7, 11, 1.0, 1.0, 20);
  ASSERT_EQ(drive<strategy_fx>("N", "N", p.m, p.n, p.k, p.alpha, p.a.data(), p.lda, p.b.data(),
                               p.ldb, p.beta, p.c.data(), p.ldc, 2, &o),
            0);
  p.check("preset");
  EXPECT_EQ(rec.blocking, 0);
  EXPECT_EQ(rec.kernels.size(), static_cast<size_t>(ceil_div(7, 3) * ceil_div(11, 5) * ceil_div(9, 4)));
  reset();
  o = make_obj();
  qvn::l3_kobj_set_blocks(4, 0, 5, &o);
  ASSERT_EQ(drive<strategy_fx>("N", "N", p.m, p.n, p.k, p.alpha, p.a.data(), p.lda, p.b.data(),
                               p.ldb, p.beta, p.c.data(), p.ldc, 2, &o),
            0);
  EXPECT_EQ(rec.blocking, 1);
  EXPECT_EQ(o.mb, 4);
  EXPECT_EQ(o.nb, cfg.nb);
  EXPECT_EQ(o.kb, 5);
}

// A blocking rule that leaves zero blocks (no cache sizes reported): the
// driver raises them to the register units instead of looping for ever.
TEST(DgemmBlocked, ZeroBlocksAreRaisedToTheRegisterUnits) {
  config c;
  c.kr = 2;
  c.blocking_leaves_zero = true;
  for (int32_t code : {2, 4, 128, 256}) {
    reset(c);
    obj_d o = make_obj();
    problem p('N', 'N', 7, 5, 5, 1.0, 0.0, 21);
    ASSERT_EQ(drive<strategy_fx>("N", "N", p.m, p.n, p.k, p.alpha, p.a.data(), p.lda, p.b.data(),
                                 p.ldb, p.beta, p.c.data(), p.ldc, code, &o),
              0);
    p.check("zero blocks");
    EXPECT_EQ(o.mb, c.mr);
    EXPECT_EQ(o.nb, c.nr);
    EXPECT_EQ(o.kb, c.kr);
  }
}

// No K at all is an empty product: C := beta*C, also where the first K
// block would have applied beta 0.
TEST(DgemmBlocked, EmptyDepthScalesC) {
  config c;
  c.min_k = 0;
  for (int32_t code : {2, 4, 8, 128})
    for (double beta : {0.0, 2.0}) {
      reset(c);
      obj_d o = make_obj();
      problem p('N', 'N', 5, 4, 0, 1.0, beta, 22);
      int64_t stride = 0;
      ASSERT_EQ(drive<strategy_fx>("N", "N", p.m, p.n, 0, p.alpha, p.a.data(), code == 8 ? stride : p.lda,
                                   p.b.data(), p.ldb, beta, p.c.data(), p.ldc, code, &o),
                0);
      p.check("K = 0");
      EXPECT_TRUE(rec.kernels.empty());
    }
}

// ---- no work buffer ------------------------------------------------------------

struct fail_next_buffer {
  fail_next_buffer() { qvn::mem_test_fail_after(0); }
  ~fail_next_buffer() { qvn::mem_test_fail_after(-1); }
};

TEST(DgemmBlocked, NoBufferDriverPackedCodesUseTheUnpackedRoutine) {
  for (int32_t code : {2, 4, 128, 256})
    for (double beta : {0.0, 1.0, 2.0}) {
      reset();
      obj_d o = make_obj();
      problem p('N', 'T', 9, 8, 6, 1.25, beta, 23);
      int32_t r;
      {
        fail_next_buffer f;
        r = drive<strategy_fx>("N", "T", p.m, p.n, p.k, p.alpha, p.a.data(), p.lda, p.b.data(),
                               p.ldb, beta, p.c.data(), p.ldc, code, &o);
      }
      const std::string what = describe(code, p, cfg);
      ASSERT_EQ(r, 0) << what;
      p.check(what.c_str());
      const double want = (code == 2 || code == 128) && beta == 0.0 ? 0.0 : 1.0;
      EXPECT_EQ(rec.nopack_betas, std::vector<double>{want}) << what;
      EXPECT_EQ(rec.allocs.size(), 1u);
      EXPECT_TRUE(rec.kernels.empty() && rec.packs.empty()) << what;
    }
}

// The caller-packed codes cannot hand a packed operand to the unpacked
// routine; they compute the product through the object's kernel with the
// other operand packed sliver by sliver into a small area of their own.
TEST(DgemmBlocked, NoBufferCallerPackedCodesStillCompute) {
  for (int32_t code : {8, 16, 32, 64})
    for (int64_t kr : {1, 2})
      for (double beta : {0.0, 1.0, -2.0}) {
        config c;
        c.kr = kr;
        c.kb = 8;
        reset(c);
        obj_d o = make_obj();
        problem p('T', 'N', 10, 9, 7, code == 64 ? 1.0 : 0.5, beta,
                  static_cast<uint32_t>(code + kr));
        const int64_t kp = kpad(p.k);
        std::vector<double> pa(static_cast<size_t>(round_up(p.m, c.mr) * kp));
        std::vector<double> pb(static_cast<size_t>(round_up(p.n, c.nr) * kp));
        int64_t a_stride = c.mr * kp, b_stride = c.nr * kp;
        const double* aa = p.a.data();
        const double* bb = p.b.data();
        const int64_t* plda = &p.lda;
        const int64_t* pldb = &p.ldb;
        if (code != 32) {
          o.pack_a_t(&p.m, &p.k, p.a.data(), &p.lda, pa.data(), &a_stride, &p.alpha);
          aa = pa.data(), plda = &a_stride;
        }
        if (code == 32 || code == 64) {
          o.pack_b_n(&p.k, &p.n, p.b.data(), &p.ldb, pb.data(), &b_stride, nullptr);
          bb = pb.data(), pldb = &b_stride;
        }
        rec.packs.clear();
        int64_t m = p.m, n = p.n, k = p.k;
        int32_t r;
        {
          fail_next_buffer f;
          r = qvn::kotest::dgemm_blocked<beta_fx, nopack_fx, strategy_fx>(
              "T", "N", &m, &n, &k, &p.alpha, aa, plda, bb, pldb, &p.beta, p.c.data(), &p.ldc, code,
              &o);
        }
        const std::string what = describe(code, p, c) + " without a buffer";
        ASSERT_EQ(r, 0) << what;
        p.check(what.c_str());
        EXPECT_TRUE(rec.nopack_betas.empty()) << what;
        ASSERT_FALSE(rec.kernels.empty()) << what;
        for (const kern_rec& kr_ : rec.kernels) {
          EXPECT_EQ(kr_.mode, 2) << what;  // the in-place mode needs the missing work area
          EXPECT_EQ(kr_.k, kp) << what;
        }
        if (code != 64) check_block_betas(p, code == 8 && (beta == 0.0 || beta == 1.0) ? beta : 1.0,
                                          what.c_str());
      }
}

// Only a K block too deep for the small area leaves the product undone.
TEST(DgemmBlocked, NoBufferAndAHugeKBlockReturnsOne) {
  config c;
  c.kb = 6000;
  reset(c);
  obj_d o = make_obj();
  problem p('N', 'N', 3, 2, 6000, 1.0, 1.0, 24);
  std::vector<double> pa(static_cast<size_t>(c.mr * p.k));
  int64_t stride = c.mr * p.k;
  o.pack_a_n(&p.m, &p.k, p.a.data(), &p.lda, pa.data(), &stride, &p.alpha);
  int64_t m = p.m, n = p.n, k = p.k;
  int32_t r;
  {
    fail_next_buffer f;
    r = qvn::kotest::dgemm_blocked<beta_fx, nopack_fx, strategy_fx>(
        "N", "N", &m, &n, &k, &p.alpha, pa.data(), &stride, p.b.data(), &p.ldb, &p.beta,
        p.c.data(), &p.ldc, 8, &o);
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(rec.kernels.empty());
}

}  // namespace

#undef QVN_CPU_TARGET

}  // namespace test_dgemm_blocked
