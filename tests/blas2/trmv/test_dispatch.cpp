// The TRMV dispatchers choose the driver of the processor type (the
// reproducible one on def and mc with the mode on), pass every argument
// through, and end the process on an unsupported type; the avx2 and avx
// kernels that read the reproducibility mode themselves hand the whole call
// to their reproducible path when it is on. Each case runs in a
// fresh child: this program computes nothing in its own process, so no
// once-per-process state is settled before the children start.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "blas2/trmv/trmv.h"
#include "runtime/cpu.h"
#include "support/child.h"
#include "trmv_cases.h"

namespace qvn {
extern std::atomic<strmv_fn> strmv_slot;
extern std::atomic<dtrmv_fn> dtrmv_slot;
extern std::atomic<ctrmv_fn> ctrmv_slot;
}  // namespace qvn

namespace test_dispatch {

namespace {

using namespace trmv_test;

// The dispatchers store the driver of the processor type (the reproducible
// one on def and mc with the mode on) and pass every argument through.
TEST(TrmvDispatch, SlotTakesTheDriverOfTheProcessor) {
  struct by_code {
    int32_t code;
    qvn::strmv_fn s;
    qvn::dtrmv_fn d;
    qvn::ctrmv_fn c;
  };
  const by_code drivers[] = {
      {7, qvn::avx512::strmv_avx512, qvn::avx512::dtrmv_avx512, qvn::avx512::ctrmv_avx512},
      {6, qvn::avx512_tkr::strmv_avx512_tkr, qvn::avx512_tkr::dtrmv_avx512_tkr, qvn::avx512_tkr::ctrmv_avx512_tkr},
      {5, qvn::avx2::strmv_avx2, qvn::avx2::dtrmv_avx2, qvn::avx2::ctrmv_avx2},
      {4, qvn::avx::strmv_avx, qvn::avx::dtrmv_avx, qvn::avx::ctrmv_avx},
      {3, qvn::mc3::strmv_mc3, qvn::mc3::dtrmv_mc3, qvn::mc3::ctrmv_mc3},
      {2, qvn::mc::strmv_mc, qvn::mc::dtrmv_mc, qvn::mc::ctrmv_mc},
      {0, qvn::def::strmv_def, qvn::def::dtrmv_def, qvn::def::ctrmv_def},
  };
  struct pick {
    const char* cpu;  // the debugging override's level
    const char* cbwr;
    target needs;
  };
  const pick picks[] = {{"7", nullptr, target::avx512}, {"8", nullptr, target::avx512_tkr},
                        {"5", nullptr, target::avx2},   {"4", nullptr, target::avx},
                        {"3", nullptr, target::mc3},    {"2", nullptr, target::mc},
                        {"0", nullptr, target::def},    {"0", "AUTO", target::def},
                        {"2", "COMPATIBLE", target::mc}, {"4", "AUTO", target::avx}};
  for (const pick& p : picks) {
    if (!qvn_test::can_run_case(p.needs, "code", p.cpu)) continue;
    qvn_test::env_list env = {{"QVN_DEBUG_CPU_TYPE", p.cpu}};
    if (p.cbwr) env.push_back({"QVN_CBWR", p.cbwr});
    const auto r = qvn_test::run_in_child(
        [&] {
          const int64_t n = 37, lda = 37, inc = -1;
          const auto a = values<float>(37 * 37, 71), x0 = values<float>(37, 72);
          const auto ad = values<double>(37 * 37, 73), xd0 = values<double>(37, 74);
          auto x1 = x0, x2 = x0;
          auto y1 = xd0, y2 = xd0;
          qvn::strmv_dispatch("Upper", "Transpose", "Non-unit", &n, a.data(), &lda, x1.data(), &inc, 5, 9, 8);
          qvn::dtrmv_dispatch("L", "N", "U", &n, ad.data(), &lda, y1.data(), &inc, 1, 1, 1);
          const auto ac = values<float>(2 * 37 * 37, 75), zc0 = values<float>(2 * 37, 76);
          auto z1 = zc0, z2 = zc0;
          qvn::ctrmv_dispatch("L", "Conjugate transpose", "N", &n, ac.data(), &lda, z1.data(), &inc, 1, 19, 1);
          const int32_t code = qvn::cpu_type_get();
          const bool repro = (code == 0 || code == 2) && p.cbwr != nullptr;
          qvn::strmv_fn ws = qvn::cbwr::strmv_cbwr;
          qvn::dtrmv_fn wd = qvn::cbwr::dtrmv_cbwr;
          qvn::ctrmv_fn wc = qvn::cbwr::ctrmv_cbwr;
          if (!repro)
            for (const by_code& b : drivers)
              if (b.code == code) ws = b.s, wd = b.d, wc = b.c;
          wc("L", "C", "N", &n, ac.data(), &lda, z2.data(), &inc, 1, 1, 1);
          ws("U", "T", "N", &n, a.data(), &lda, x2.data(), &inc, 1, 1, 1);
          wd("L", "N", "U", &n, ad.data(), &lda, y2.data(), &inc, 1, 1, 1);
          size_t at = 0;
          const int bad = (qvn::strmv_slot.load() != ws) + 2 * (qvn::dtrmv_slot.load() != wd) +
                          4 * !same_bits(x1, x2, &at) + 8 * !same_bits(y1, y2, &at) +
                          16 * (qvn::ctrmv_slot.load() != wc) + 32 * !same_bits(z1, z2, &at);
          std::exit(bad);
        },
        env);
    EXPECT_EQ(r.exit_code, 0) << "level " << p.cpu << " cbwr " << (p.cbwr ? p.cbwr : "-")
                              << " (1, 2, 16: wrong slot; 4, 8, 32: other bits) " << r.out;
  }
}

TEST(TrmvDispatch, UnsupportedCpuEndsTheProcess) {
  for (auto* which : {"s", "d", "c"}) {
    const auto r = qvn_test::run_in_child(
        [&] {
          const int64_t n = 1, inc = 1;
          float a = 1, x = 1;
          double ad = 1, xd = 1;
          float ac[2] = {1, 0}, xc[2] = {1, 0};
          if (*which == 's') qvn::strmv_dispatch("U", "N", "N", &n, &a, &n, &x, &inc, 1, 1, 1);
          else if (*which == 'd') qvn::dtrmv_dispatch("U", "N", "N", &n, &ad, &n, &xd, &inc, 1, 1, 1);
          else qvn::ctrmv_dispatch("U", "N", "N", &n, ac, &n, xc, &inc, 1, 1, 1);
        },
        {{"QVN_DEBUG_CPU_TYPE", "1"}});
    EXPECT_EQ(r.exit_code, 1) << which;
    EXPECT_NE(r.out.find("Orvex QVN ERROR: CPU 1 is not supported."), std::string::npos) << r.out;
  }
}

// Problems on which the ordinary and the reproducible paths round apart:
// x 8 bytes past a 32-byte boundary (the avx2 column-sweep peel) and A 8
// bytes past one (the avx dot peels). Returns 0 when the kernel gave the
// path's bits, 1 when it gave other bits.
template <class T, class K>
int differs_from_path(K kernel, K path, char trans, int64_t n) {
  const int64_t inc = 1, e = trans == 'N' ? 1 : 2;  // scalars per element
  const auto a = values<T>(static_cast<size_t>(e * n * n), 81);
  const auto x0 = values<T>(static_cast<size_t>(e * n), 82);
  std::vector<unsigned char> sa, s1, s2;
  const T* pa = place(sa, a, 8);
  T* x1 = place(s1, x0, 8);
  T* x2 = place(s2, x0, 8);
  const char t[2] = {trans, 0};
  kernel("U", t, "N", &n, pa, &n, x1, &inc, 1, 1, 1);
  path("U", t, "N", &n, pa, &n, x2, &inc, 1, 1, 1);
  size_t at = 0;
  return same_bits(read(x1, x0.size()), read(x2, x0.size()), &at) ? 0 : 1;
}

TEST(TrmvDispatch, KernelsHandTheirCallToTheReproduciblePath) {
  struct row {
    const char* name;
    target t;
    int (*check)();
  };
  const row rows[] = {
      {"dtrmv_unblocked_avx2", target::avx2,
       [] {
         return differs_from_path<double>(&qvn::avx2::dtrmv_unblocked_avx2,
                                          &qvn::avx2::dtrmv_unblocked_cbwr_path_avx2, 'N', 41);
       }},
      {"dtrmv_unblocked_avx", target::avx,
       [] {
         return differs_from_path<double>(&qvn::avx::dtrmv_unblocked_avx, &qvn::avx::dtrmv_unblocked_cbwr_path_avx,
                                          'T', 41);
       }},
      {"ctrmv_unblocked_avx", target::avx,
       [] {
         // Complex elements: T here stands for the transposed row form.
         return differs_from_path<float>(&qvn::avx::ctrmv_unblocked_avx, &qvn::avx::ctrmv_unblocked_cbwr_path_avx,
                                         'T', 41);
       }},
  };
  for (const row& r : rows) {
    if (!qvn_test::can_run_case(r.t, "kernel", r.name)) continue;
    // Mode on: the path's bits. Mode off: the kernel's own, which differ here.
    const auto on = qvn_test::run_in_child([&] { std::exit(r.check()); }, {{"QVN_CBWR", "AUTO"}});
    const auto off = qvn_test::run_in_child([&] { std::exit(r.check()); });
    EXPECT_EQ(on.exit_code, 0) << r.name << " with the mode on";
    EXPECT_EQ(off.exit_code, 1) << r.name << " with the mode off";
  }
}

}  // namespace

}  // namespace test_dispatch
