// The blocked driver over the other element types: single precision and
// double complex through a stand-in kernel object whose packers and kernel
// follow the slot contracts, on integer-valued data (every sum exact), so
// the driver's addressing of elements, panels and slivers, its beta per K
// block and its alpha handling must give the exact product for every loop
// strategy that packs its own operands.
#define QVN_CPU_TARGET blockelem
#include "blas3/framework/blocked_driver.h"
#include "blas3/framework/ko_block_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "runtime/mem.h"

namespace test_blocked_elem {

namespace {

using namespace qvn;

template <class E>
using cplx = std::complex<typename E::real>;

// Element e of an array of E (a complex with a zero imaginary part for real E).
template <class E>
cplx<E> get(const typename E::real* p, int64_t e) {
  return E::complex ? cplx<E>(p[2 * e], p[2 * e + 1]) : cplx<E>(p[e], 0);
}
template <class E>
void put(typename E::real* p, int64_t e, cplx<E> v) {
  p[e * E::comps] = v.real();
  if (E::complex) p[2 * e + 1] = v.imag();
}

constexpr int64_t kMr = 2, kNr = 3;  // register block; K unit 1
struct blocks { int64_t mb, nb, kb; };
blocks g_blocks{5, 4, 3};

template <class E>
struct standin {
  using R = typename E::real;
  using obj = l3_kobj<R>;

  static void blocking(const int64_t*, const int64_t*, const int64_t*, obj* o) {
    if (o->mb == 0) o->mb = g_blocks.mb;
    if (o->nb == 0) o->nb = g_blocks.nb;
    if (o->kb == 0) o->kb = g_blocks.kb;
  }
  static int32_t block_clip(int32_t, int32_t, const int64_t* m, const int64_t* n,
                            const int64_t* k, obj* o) {
    const int64_t kc = std::min(*k, o->kb);
    const int64_t mc = l3::round_up(std::min(*m, o->mb), o->mr);
    const int64_t nc = l3::round_up(std::min(*n, o->nb), o->nr);
    o->a_stride = o->mr * kc, o->b_stride = o->nr * kc;
    o->a_bytes = E::width * mc * kc, o->b_bytes = E::width * nc * kc;
    o->kern_bytes = E::width * o->nr * kc;
    return 0;
  }
  static int32_t work_alloc(int32_t request, void** buffer, obj* o) {
    return l3::work_place(request, buffer, o, true);
  }
  // Panels of the register unit laid end to end; element (r, q) of a panel
  // w wide at q*w + r; A scaled by alpha; Conj: conjugated copies.
  template <bool IsA, bool AsStored, bool Conj = false>
  static void pack(const int64_t* ext_p, const int64_t* k_p, const R* src, const int64_t* ld,
                   R* dst, const int64_t*, const R* alpha) {
    const int64_t extent = IsA ? *ext_p : *k_p, k = IsA ? *k_p : *ext_p;
    const int64_t unit = IsA ? kMr : kNr;
    for (int64_t s = 0; s * unit < extent; ++s) {
      const int64_t w = std::min(unit, extent - s * unit);
      for (int64_t q = 0; q < k; ++q)
        for (int64_t r = 0; r < w; ++r) {
          const int64_t e = s * unit + r;
          const int64_t at = IsA ? (AsStored ? e + q * *ld : q + e * *ld)
                                 : (AsStored ? q + e * *ld : e + q * *ld);
          cplx<E> v = get<E>(src, at);
          if (Conj) v = std::conj(v);
          if (IsA) v *= get<E>(alpha, 0);
          put<E>(dst, s * unit * k + q * w + r, v);
        }
    }
  }
  // Sums in increasing K from zero; alpha, when given, multiplies the sum;
  // beta 0 stores, 1 adds, anything else scales C and adds.
  static void kernel(QVN_GEMM_PARAMS(R), R* work, int32_t mode) {
    (void)transa, (void)lda;
    EXPECT_NE(work, nullptr);
    const bool bn = l3::letter_is_n(transb);
    const bool bc = l3::op_of(transb, E::complex) == l3::op_c;
    const int64_t M = *m, N = *n, K = *k;
    for (int64_t j = 0; j < N; ++j)
      for (int64_t i = 0; i < M; ++i) {
        const int64_t sa = i / kMr, wa = std::min(kMr, M - sa * kMr);
        cplx<E> s = 0;
        for (int64_t q = 0; q < K; ++q) {
          const cplx<E> av = get<E>(a, sa * kMr * K + q * wa + (i - sa * kMr));
          cplx<E> bv;
          if (mode == kernel_b_packed) {
            const int64_t sb = j / kNr, wb = std::min(kNr, N - sb * kNr);
            bv = get<E>(b, sb * kNr * K + q * wb + (j - sb * kNr));
          } else {
            bv = get<E>(b, bn ? q + j * *ldb : j + q * *ldb);
            if (bc) bv = std::conj(bv);
          }
          s += av * bv;
        }
        if (alpha) s *= get<E>(alpha, 0);
        const cplx<E> bt = get<E>(beta, 0), cv = get<E>(c, i + j * *ldc);
        put<E>(c, i + j * *ldc,
               l3::is_zero<E>(beta) ? s : l3::is_one<E>(beta) ? cv + s : bt * cv + s);
      }
  }
  static void beta_fx(QVN_GEMM_BETA_PARAMS(R)) {
    for (int64_t j = 0; j < *n; ++j)
      for (int64_t i = 0; i < *m; ++i)
        put<E>(c, i + j * *ldc,
               l3::is_zero<E>(beta) ? cplx<E>(0) : get<E>(beta, 0) * get<E>(c, i + j * *ldc));
  }
  static void nopack_fx(QVN_GEMM_PARAMS(R)) {
    ADD_FAILURE() << "the unpacked road is not expected here";
    (void)transa, (void)transb, (void)m, (void)n, (void)k, (void)alpha, (void)a, (void)lda;
    (void)b, (void)ldb, (void)beta, (void)c, (void)ldc;
  }
  static int32_t no_strategy() { return 0; }

  static void fill(obj* o) {
    l3_kobj_row<R> row{};
    row.mr = kMr, row.nr = kNr, row.kr = 1, row.kern_area_factor = 1;
    row.min_m = row.min_n = row.min_k = 1;
    row.blocking = blocking, row.block_clip = block_clip, row.work_alloc = work_alloc;
    row.pack_a_n = pack<true, true>, row.pack_a_t = pack<true, false>;
    row.pack_a_c = pack<true, false, E::complex>;
    row.pack_b_n = pack<false, true>, row.pack_b_t = pack<false, false>;
    row.pack_b_c = pack<false, false, E::complex>;
    row.kernel = kernel;
    l3_kobj_clear(o);
    l3_kobj_fill(o, row, 0);
  }
};

template <class E>
void run_all(const char* name) {
  using R = typename E::real;
  using S = standin<E>;
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> d(-3, 3);
  const int32_t strategies[] = {strategy_nkm_pack_ab, strategy_nkm_pack_a, strategy_mkn_pack_ab,
                                strategy_nkm_slivers_b};
  const int64_t shapes[][3] = {{1, 1, 1}, {7, 5, 4}, {11, 9, 8}, {4, 13, 7}, {12, 3, 10}};
  const char* letters[][2] = {{"N", "N"}, {"T", "N"}, {"n", "t"}, {"t", "T"},
                              {"C", "N"}, {"N", "c"}, {"c", "C"}, {"T", "C"}};
  // alpha, beta: real parts, imaginary parts (complex only).
  const R scalars[][4] = {{1, 0, 0, 0}, {2, 1, 1, 0}, {-1, 2, 3, -2}, {1, -1, 0, 0}};
  for (int32_t code : strategies)
    for (const auto& sh : shapes)
      for (const auto& lt : letters)
        for (const auto& sc : scalars) {
          const int64_t M = sh[0], N = sh[1], K = sh[2];
          const bool an = l3::letter_is_n(lt[0]), bn = l3::letter_is_n(lt[1]);
          // C conjugates complex data and reads as T for real data.
          const bool ac = l3::op_of(lt[0], E::complex) == l3::op_c;
          const bool bc = l3::op_of(lt[1], E::complex) == l3::op_c;
          auto cj = [](cplx<E> v, bool on) { return on ? std::conj(v) : v; };
          const int64_t lda = (an ? M : K) + 2, ldb = (bn ? K : N) + 1, ldc = M + 3;
          auto rnd = [&](std::vector<R>& v) { for (R& x : v) x = static_cast<R>(d(rng)); };
          std::vector<R> a(static_cast<size_t>(lda * (an ? K : M) * E::comps));
          std::vector<R> b(static_cast<size_t>(ldb * (bn ? N : K) * E::comps));
          std::vector<R> c(static_cast<size_t>(ldc * N * E::comps));
          rnd(a), rnd(b), rnd(c);
          const R alpha[2] = {sc[0], sc[1]}, beta[2] = {sc[2], sc[3]};
          std::vector<R> want = c;
          for (int64_t j = 0; j < N; ++j)
            for (int64_t i = 0; i < M; ++i) {
              cplx<E> s = 0;
              for (int64_t q = 0; q < K; ++q)
                s += cj(get<E>(a.data(), an ? i + q * lda : q + i * lda), ac) *
                     cj(get<E>(b.data(), bn ? q + j * ldb : j + q * ldb), bc);
              const cplx<E> cv = get<E>(want.data(), i + j * ldc);
              put<E>(want.data(), i + j * ldc,
                     get<E>(alpha, 0) * s +
                         (l3::is_zero<E>(beta) ? cplx<E>(0) : get<E>(beta, 0) * cv));
            }
          l3_kobj<R> o;
          S::fill(&o);
          const int32_t r = blockelem::gemm_blocked<E, S::beta_fx, S::nopack_fx, S::no_strategy>(
              lt[0], lt[1], &M, &N, &K, alpha, a.data(), &lda, b.data(), &ldb, beta, c.data(),
              &ldc, code, &o);
          ASSERT_EQ(r, 0);
          for (size_t e = 0; e < c.size(); ++e)
            ASSERT_EQ(c[e], want[e]) << name << " strategy " << code << " " << M << "x" << N
                                     << "x" << K << " " << lt[0] << lt[1] << " alpha " << sc[0]
                                     << "," << sc[1] << " beta " << sc[2] << "," << sc[3]
                                     << " at " << e;
        }
}

TEST(BlockedElem, SingleAndComplexProductsAreExact) {
  run_all<s_elem>("s");
  run_all<z_elem>("z");
  run_all<c_elem>("c");
}

// The block clip sizes its areas in the element width of the precision.
template <class E>
void clip_case(int64_t width) {
  l3_kobj<typename E::real> o{};
  o.mr = 4, o.nr = 3, o.kr = 2, o.kern_area_factor = 2;
  o.mb = 10, o.nb = 7, o.kb = 5;
  const int64_t m = 9, n = 100, k = 3;
  ASSERT_EQ((blockelem::ko_block_clip<E, 64>(work_a_b_kern, clip_to_problem, &m, &n, &k, &o)), 0);
  // Clipped to the problem and raised to the units: 12 x 4 of A, 9 x 4 of B.
  EXPECT_EQ(o.a_bytes, width * 12 * 4 + 64);
  EXPECT_EQ(o.b_bytes, width * 9 * 4 + 64);
  EXPECT_EQ(o.kern_bytes, width * 4 * 3 * 2 + 64);
  EXPECT_EQ(o.a_stride, 16);
  EXPECT_EQ(o.b_stride, 12);
  EXPECT_EQ((blockelem::ko_block_clip<E, 64>(work_a_b, 109, &m, &n, &k, &o)), 1);
}

TEST(BlockClipElem, AreasInTheElementWidth) {
  clip_case<s_elem>(4);
  clip_case<d_elem>(8);
  clip_case<c_elem>(8);
  clip_case<z_elem>(16);
}

}  // namespace

#undef QVN_CPU_TARGET

}  // namespace test_blocked_elem
