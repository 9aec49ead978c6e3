// Bounds: every member with vector tails and peels run with its operands
// against PROT_NONE pages, ending exactly at the page after them and starting
// exactly at the page before them, for every length up to past the widest
// block. A read or write of one element beyond either end faults.
#include "blas1/l1b_util.h"
#include "support/guard_pages.h"

namespace test_guard {

namespace {

using qvn_test::target;

// One readable page between two inaccessible ones.
struct guarded : qvn_test::guard_pages {
  guarded() : guard_pages(qvn_test::page_size()) {}
  void clear() const { std::memset(lo(), 0, span); }
};

struct entry {
  const char* name;
  target tgt;
  int esz;  // bytes per element of x and y
  void (*run)(int64_t n, void* x, void* y);
};

#define AXPY(T, ns, name, esz)                                                 \
  {#name, target::ns, esz, [](int64_t n, void* x, void* y) {                   \
     const T a[2] = {T(0.5), T(0.25)};                                         \
     const int64_t one = 1;                                                    \
     qvn::ns::name(&n, a, static_cast<T*>(x), &one, static_cast<T*>(y), &one); \
   }}
#define ROT(T, ns, name, esz)                                                        \
  {#name, target::ns, esz, [](int64_t n, void* x, void* y) {                         \
     const T c = T(0.6), s = T(0.8);                                                 \
     const int64_t one = 1;                                                          \
     qvn::ns::name(&n, static_cast<T*>(x), &one, static_cast<T*>(y), &one, &c, &s); \
   }}
#define ROTM(T, ns, name, esz)                                                      \
  {#name, target::ns, esz, [](int64_t n, void* x, void* y) {                        \
     const T p[5] = {T(-1), T(0.6), T(-0.8), T(0.8), T(0.6)};                       \
     const int64_t one = 1;                                                         \
     qvn::ns::name(&n, static_cast<T*>(x), &one, static_cast<T*>(y), &one, p);      \
   }}
#define CROT(T, ns, name, esz)                                                      \
  {#name, target::ns, esz, [](int64_t n, void* x, void* y) {                        \
     const T c = T(0.6), s[2] = {T(0.8), T(0)};                                     \
     const int64_t one = 1;                                                         \
     qvn::ns::name(&n, static_cast<T*>(x), &one, static_cast<T*>(y), &one, &c, s); \
   }}
#define NRM2(T, ns, name, esz)                                               \
  {#name, target::ns, esz, [](int64_t n, void* x, void*) {                   \
     const int64_t one = 1;                                                  \
     (void)qvn::ns::name(&n, static_cast<const T*>(x), &one);                \
   }}

const entry kMembers[] = {
    AXPY(float, def, saxpy_def, 4),
    AXPY(float, cbwr, saxpy_cbwr, 4),
    AXPY(float, mc, saxpy_mc, 4),
    AXPY(float, mc3, saxpy_mc3, 4),
    AXPY(float, avx, saxpy_avx, 4),
    AXPY(float, avx2, saxpy_avx2, 4),
    AXPY(float, avx512, saxpy_avx512, 4),
    AXPY(float, avx512_tkr, saxpy_avx512_tkr, 4),
    AXPY(double, def, daxpy_def, 8),
    AXPY(double, cbwr, daxpy_cbwr, 8),
    AXPY(double, mc, daxpy_mc, 8),
    AXPY(double, mc3, daxpy_mc3, 8),
    AXPY(double, avx, daxpy_avx, 8),
    AXPY(double, avx2, daxpy_avx2, 8),
    AXPY(double, avx512, daxpy_avx512, 8),
    AXPY(double, avx512_tkr, daxpy_avx512_tkr, 8),
    AXPY(double, avx512_tkr, daxpy_strided_avx512_tkr, 8),
    AXPY(float, def, caxpy_def, 8),
    AXPY(float, cbwr, caxpy_cbwr, 8),
    AXPY(float, mc, caxpy_mc, 8),
    AXPY(float, mc3, caxpy_mc3, 8),
    AXPY(float, avx, caxpy_avx, 8),
    AXPY(float, avx2, caxpy_avx2, 8),
    AXPY(float, avx512, caxpy_avx512, 8),
    AXPY(float, avx512_tkr, caxpy_avx512_tkr, 8),
    AXPY(float, mc, caxpy_kernel_mc, 8),
    AXPY(double, mc, zaxpy_kernel_mc, 16),
    AXPY(double, mc, zaxpy_kernel_mc_sse41, 16),
    AXPY(double, mc3, zaxpy_mc3, 16),
    AXPY(double, avx, zaxpy_avx, 16),
    AXPY(double, avx2, zaxpy_avx2, 16),
    AXPY(double, avx512, zaxpy_avx512, 16),
    AXPY(double, avx512_tkr, zaxpy_avx512_tkr, 16),
    ROT(float, def, srot_def, 4),
    ROT(float, cbwr, srot_cbwr, 4),
    ROT(float, mc, srot_mc, 4),
    ROT(float, mc3, srot_mc3, 4),
    ROT(float, avx, srot_avx, 4),
    ROT(float, avx2, srot_avx2, 4),
    ROT(float, avx512, srot_avx512, 4),
    ROT(float, avx512_tkr, srot_avx512_tkr, 4),
    ROT(double, def, drot_def, 8),
    ROT(double, cbwr, drot_cbwr, 8),
    ROT(double, mc, drot_mc, 8),
    ROT(double, mc3, drot_mc3, 8),
    ROT(double, avx, drot_avx, 8),
    ROT(double, avx2, drot_avx2, 8),
    ROT(double, avx512, drot_avx512, 8),
    ROT(double, avx512_tkr, drot_avx512_tkr, 8),
    ROTM(float, avx2, srotm_avx2, 4),
    ROTM(float, avx512, srotm_avx512, 4),
    ROTM(float, avx512_tkr, srotm_avx512_tkr, 4),
    ROTM(double, avx2, drotm_avx2, 8),
    ROTM(double, avx512, drotm_avx512, 8),
    ROTM(double, avx512_tkr, drotm_avx512_tkr, 8),
    CROT(float, mc, crot_mc, 8),
    CROT(float, mc3, crot_mc3, 8),
    NRM2(double, def, dnrm2_def, 8),
    NRM2(double, cbwr, dnrm2_cbwr, 8),
    NRM2(double, mc, dnrm2_mc, 8),
    NRM2(double, mc3, dnrm2_mc3, 8),
    NRM2(double, avx, dnrm2_avx, 8),
    NRM2(double, avx2, dnrm2_avx2, 8),
    NRM2(double, avx512, dnrm2_avx512, 8),
    NRM2(double, avx512_tkr, dnrm2_avx512_tkr, 8),
    NRM2(float, def, snrm2_def, 4),
    NRM2(float, cbwr, snrm2_cbwr, 4),
    NRM2(float, mc, snrm2_mc, 4),
    NRM2(float, mc3, snrm2_mc3, 4),
    NRM2(float, avx, snrm2_avx, 4),
    NRM2(float, avx2, snrm2_avx2, 4),
    NRM2(float, avx512, snrm2_avx512, 4),
    NRM2(float, avx512_tkr, snrm2_avx512_tkr, 4),
    NRM2(float, def, scnrm2_def, 8),
    NRM2(float, cbwr, scnrm2_cbwr, 8),
    NRM2(float, mc, scnrm2_mc, 8),
    NRM2(float, mc3, scnrm2_mc3, 8),
    NRM2(float, avx, scnrm2_avx, 8),
    NRM2(float, avx2, scnrm2_avx2, 8),
    NRM2(float, avx512, scnrm2_avx512, 8),
    NRM2(float, avx512_tkr, scnrm2_avx512_tkr, 8),
    NRM2(float, def, isamax_def, 4),
    NRM2(float, cbwr, isamax_cbwr, 4),
    NRM2(float, mc, isamax_mc, 4),
    NRM2(float, mc3, isamax_mc3, 4),
    NRM2(float, avx, isamax_avx, 4),
    NRM2(float, avx2, isamax_avx2, 4),
    NRM2(float, avx512, isamax_avx512, 4),
    NRM2(float, avx512_tkr, isamax_avx512_tkr, 4),
    NRM2(float, def, icamax_def, 8),
    NRM2(float, cbwr, icamax_cbwr, 8),
    NRM2(float, mc, icamax_mc, 8),
    NRM2(float, mc3, icamax_mc3, 8),
    NRM2(float, avx, icamax_avx, 8),
    NRM2(float, avx2, icamax_avx2, 8),
    NRM2(float, avx512, icamax_avx512, 8),
    NRM2(float, avx512_tkr, icamax_avx512_tkr, 8),
    NRM2(double, def, idamax_def, 8),
    NRM2(double, cbwr, idamax_cbwr, 8),
    NRM2(double, mc, idamax_mc, 8),
    NRM2(double, mc3, idamax_mc3, 8),
    NRM2(double, avx, idamax_avx, 8),
    NRM2(double, avx2, idamax_avx2, 8),
    NRM2(double, avx512, idamax_avx512, 8),
    NRM2(double, avx512_tkr, idamax_avx512_tkr, 8),
};

class Guard : public ::testing::TestWithParam<entry> {};

TEST_P(Guard, OperandsEndAndStartAtInaccessiblePages) {
  QVN_REQUIRE_TARGET(GetParam().tgt);
  guarded gx, gy;
  ASSERT_TRUE(gx.map && gy.map);
  const entry& m = GetParam();
  for (int64_t n = 1; n <= 80; ++n) {
    gx.clear(), gy.clear();
    m.run(n, gx.hi() - n * m.esz, gy.hi() - n * m.esz);
    m.run(n, gx.lo(), gy.lo());
    // x against the end of its page, y against the start of its page
    m.run(n, gx.hi() - n * m.esz, gy.lo());
  }
}

INSTANTIATE_TEST_SUITE_P(Members, Guard, ::testing::ValuesIn(kMembers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#undef AXPY
#undef ROT
#undef ROTM
#undef CROT
#undef NRM2

}  // namespace test_guard
