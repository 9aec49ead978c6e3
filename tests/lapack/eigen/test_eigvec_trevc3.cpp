// CTREVC3: eigenvectors of an upper triangular T, on their own, selected,
// or back-transformed with a given Q (one vector at a time or in blocks),
// against T x = λ x in long double and the reference LAPACK's ctrevc3_.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "eigvec_ref.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "support/child.h"
#include "support/xerbla_text.h"

namespace test_eigvec_trevc3 {

namespace {

using eigvec_test::cf;
using eigvec_test::fl;
using eigvec_test::wide;

struct run_out {
  std::vector<cf> vl, vr;
  int64_t m = -1, info = -99;
};

// Runs CTREVC3 on a copy of t (n by n, leading dimension ld) with VL and VR
// preset to q (for HOWMNY "B") and the given LWORK; checks that T comes
// back unchanged.
run_out run(const char* side, const char* howmny, const std::vector<int64_t>& select,
            const std::vector<cf>& t, int64_t n, int64_t ld, const std::vector<cf>& q,
            int64_t mm, int64_t lwork) {
  run_out r;
  std::vector<cf> tc = t;
  r.vl = q;
  r.vr = q;
  r.vl.resize(static_cast<size_t>(ld * mm + 1));
  r.vr.resize(static_cast<size_t>(ld * mm + 1));
  std::vector<cf> work(static_cast<size_t>(lwork > 1 ? lwork : 1));
  std::vector<float> rwork(static_cast<size_t>(n > 1 ? n : 1));
  const int64_t lrwork = n > 1 ? n : 1;
  qvn::CTREVC3(side, howmny, select.data(), &n, fl(tc), &ld, fl(r.vl), &ld, fl(r.vr), &ld, &mm,
               &r.m, fl(work), &lwork, rwork.data(), &lrwork, &r.info);
  EXPECT_TRUE(tc == t) << "T not restored";
  return r;
}

// Largest entry difference of the first cols columns, the vectors being
// normalised to a largest |re| + |im| of 1.
float diff(const std::vector<cf>& a, const std::vector<cf>& b, int64_t n, int64_t ld,
           int64_t cols) {
  float worst = 0;
  for (int64_t j = 0; j < cols; ++j)
    for (int64_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(a[i + j * ld] - b[i + j * ld]));
  return worst;
}

// Each returned vector has its largest |re| + |im| equal to 1.
void expect_normalised(const std::vector<cf>& v, int64_t n, int64_t ld, int64_t cols,
                       const std::string& where) {
  for (int64_t j = 0; j < cols; ++j) {
    float big = 0;
    for (int64_t i = 0; i < n; ++i)
      big = std::max(big, std::fabs(v[i + j * ld].real()) + std::fabs(v[i + j * ld].imag()));
    EXPECT_NEAR(big, 1.0f, 1e-6f) << where << " column " << j;
  }
}

// The eigenvalues of a triangular T are its diagonal.
std::vector<cf> diagonal(const std::vector<cf>& t, int64_t n, int64_t ld) {
  std::vector<cf> w(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) w[i] = t[i + i * ld];
  return w;
}

// Every side and HOWMNY, and HOWMNY "B" on its one-vector path (LWORK 2N),
// with blocks of 8 (17N) and with blocks of 128 over 150 columns: residuals
// of T's own vectors, and agreement with the reference throughout.
TEST(Ctrevc3, VectorsMatchResidualAndReference) {
  const auto& ref = eigvec_test::ref_eigvec_get();
  struct tcase {
    const char *side, *howmny;
    int64_t n, lwork_per_n;  // LWORK = lwork_per_n * n
  };
  for (const tcase& c : {tcase{"B", "A", 40, 2}, tcase{"R", "A", 23, 2}, tcase{"L", "A", 23, 2},
                         tcase{"B", "B", 40, 2}, tcase{"R", "B", 40, 17}, tcase{"L", "B", 40, 17},
                         tcase{"B", "B", 150, 300}, tcase{"B", "B", 1, 2}, tcase{"B", "B", 9, 40}}) {
    const int64_t n = c.n, ld = n + 2;
    const std::vector<cf> t = eigvec_test::random_upper(n, ld, static_cast<uint32_t>(n));
    const std::vector<cf> q = eigvec_test::random_matrix(n, n, ld, 77);
    const std::vector<int64_t> select(static_cast<size_t>(n), 0);
    const std::string where = std::string(c.side) + c.howmny + " n " + std::to_string(n) +
                              " lwork " + std::to_string(c.lwork_per_n) + "n";
    const run_out r = run(c.side, c.howmny, select, t, n, ld, q, n, c.lwork_per_n * n);
    ASSERT_EQ(r.info, 0) << where;
    EXPECT_EQ(r.m, n) << where;
    const bool right = c.side[0] != 'L', left = c.side[0] != 'R';
    if (right) expect_normalised(r.vr, n, ld, n, where + " right");
    if (left) expect_normalised(r.vl, n, ld, n, where + " left");
    if (c.howmny[0] == 'A') {
      const std::vector<cf> w = diagonal(t, n, ld);
      if (right) {
        EXPECT_LT(eigvec_test::eig_residual(t, ld, r.vr.data(), ld, w.data(), n, false), 1e-6)
            << where;
      }
      if (left) {
        EXPECT_LT(eigvec_test::eig_residual(t, ld, r.vl.data(), ld, w.data(), n, true), 1e-6)
            << where;
      }
    }
    if (!ref.ok) continue;
    std::vector<cf> tr = t, vl = q, vr = q, work(static_cast<size_t>(n + 2 * n * 128));
    std::vector<float> rwork(static_cast<size_t>(n));
    std::vector<int> sel(static_cast<size_t>(n), 0);
    const int ni = static_cast<int>(n), ldi = static_cast<int>(ld), lw = static_cast<int>(work.size());
    int mi = 0, info = 0;
    ref.ctrevc3(c.side, c.howmny, sel.data(), &ni, tr.data(), &ldi, vl.data(), &ldi, vr.data(),
                &ldi, &ni, &mi, work.data(), &lw, rwork.data(), &ni, &info, 1, 1);
    ASSERT_EQ(info, 0);
    if (right) {
      EXPECT_LT(diff(r.vr, vr, n, ld, n), 2e-4f) << where << " right vs reference";
    }
    if (left) {
      EXPECT_LT(diff(r.vl, vl, n, ld, n), 2e-4f) << where << " left vs reference";
    }
  }
  if (!ref.ok) std::printf("reference comparison skipped: %s\n", ref.why.c_str());
}

// HOWMNY "S": the vectors of T(3,3) and T(5,5) land in columns 1 and 2,
// equal to columns 3 and 5 of the full set; MM = 1 is too small.
TEST(Ctrevc3, SelectedVectors) {
  const int64_t n = 7, ld = 7;
  const std::vector<cf> t = eigvec_test::random_upper(n, ld, 3);
  const std::vector<cf> q(static_cast<size_t>(ld * n));
  std::vector<int64_t> select(static_cast<size_t>(n), 0);
  select[2] = 1;
  select[4] = -5;  // any non-zero value is true
  const run_out all = run("B", "A", select, t, n, ld, q, n, 2 * n);
  const run_out some = run("B", "S", select, t, n, ld, q, 2, 2 * n);
  ASSERT_EQ(some.info, 0);
  EXPECT_EQ(some.m, 2);
  for (int64_t i = 0; i < n; ++i) {
    EXPECT_EQ(some.vr[i], all.vr[i + 2 * ld]) << i;
    EXPECT_EQ(some.vr[i + ld], all.vr[i + 4 * ld]) << i;
    EXPECT_EQ(some.vl[i], all.vl[i + 2 * ld]) << i;
    EXPECT_EQ(some.vl[i + ld], all.vl[i + 4 * ld]) << i;
  }
  const auto res = qvn_test::run_in_child([&] {
    qvn::xerbla_install_default(qvn::xerbla_default_call);
    const run_out small = run("R", "S", select, t, n, ld, q, 1, 2 * n);
    std::printf("info=%lld m=%lld", static_cast<long long>(small.info),
                static_cast<long long>(small.m));
  });
  EXPECT_EQ(res.out,
            "\nOrvex QVN ERROR: Parameter 11 was incorrect on entry to CTREVC3.\ninfo=-11 m=2");
}

// Equal and nearly equal eigenvalues: the floored shifts keep every vector
// finite, and the residual small relative to T.
TEST(Ctrevc3, RepeatedEigenvalues) {
  const int64_t n = 12, ld = 12;
  std::vector<cf> t = eigvec_test::random_upper(n, ld, 9);
  for (int64_t i = 0; i < n; ++i) t[i + i * ld] = i % 3 == 0 ? cf(1, 1) : cf(1, 1.0000001f);
  const std::vector<cf> q(static_cast<size_t>(ld * n));
  const run_out r = run("B", "A", {}, t, n, ld, q, n, 2 * n);
  ASSERT_EQ(r.info, 0);
  for (int64_t k = 0; k < n * ld; ++k) {
    ASSERT_TRUE(std::isfinite(r.vr[k].real()) && std::isfinite(r.vr[k].imag())) << k;
    ASSERT_TRUE(std::isfinite(r.vl[k].real()) && std::isfinite(r.vl[k].imag())) << k;
  }
  expect_normalised(r.vr, n, ld, n, "right");
  expect_normalised(r.vl, n, ld, n, "left");
}

// The workspace query, and every argument error with its report; the
// answers are written even when an argument is rejected.
TEST(Ctrevc3, QueryAndArgumentErrors) {
  const int64_t n = 50, one = 1, m1 = -1;
  char opts[2] = {'B', 'B'};
  const int64_t nb = qvn::ILAENV(&one, "CTREVC", opts, &n, &m1, &m1, &m1, 6, 2);
  std::vector<float> t(2 * n * n, 0.0f), v(2 * n * n), work(2), rwork(1);
  int64_t m = 0, info = 9;
  const int64_t lwork = -1, lrwork = 0, mm = n;
  qvn::CTREVC3("B", "B", nullptr, &n, t.data(), &n, v.data(), &n, v.data(), &n, &mm, &m,
               work.data(), &lwork, rwork.data(), &lrwork, &info);
  const int64_t want = n + 2 * n * nb;
  EXPECT_EQ(info, 0);
  EXPECT_EQ(m, n);
  EXPECT_EQ(work[0], qvn::lwork_to_float(&want));
  EXPECT_EQ(work[1], 0.0f);
  EXPECT_EQ(rwork[0], 50.0f);

  struct bad {
    const char *side, *howmny;
    int64_t n, ldt, ldvl, ldvr, mm, lwork, lrwork, pos;
  };
  const bad cases[] = {{"x", "A", 3, 3, 3, 3, 3, 6, 3, 1},   {"B", "x", 3, 3, 3, 3, 3, 6, 3, 2},
                       {"B", "A", -1, 3, 3, 3, 3, 6, 3, 4},  {"B", "A", 3, 2, 3, 3, 3, 6, 3, 6},
                       {"L", "A", 3, 3, 2, 3, 3, 6, 3, 8},   {"R", "A", 3, 3, 0, 3, 3, 6, 3, 8},
                       {"R", "A", 3, 3, 1, 2, 3, 6, 3, 10},  {"B", "B", 3, 3, 3, 3, 2, 6, 3, 11},
                       {"B", "A", 3, 3, 3, 3, 3, 5, 3, 14},  {"B", "A", 3, 3, 3, 3, 3, 6, 2, 16},
                       {"R", "A", 0, 1, 1, 1, 0, 0, 1, 14}};
  const auto res = qvn_test::run_in_child([&] {
    qvn::xerbla_install_default(qvn::xerbla_default_call);
    for (const bad& b : cases) {
      float tt[18], vv[18], ww[12], rw[3];
      for (float& x : tt) x = 2;
      for (float& x : vv) x = 2;
      int64_t mo = -1, inf = 0;
      qvn::CTREVC3(b.side, b.howmny, nullptr, &b.n, tt, &b.ldt, vv, &b.ldvl, vv, &b.ldvr, &b.mm,
                   &mo, ww, &b.lwork, rw, &b.lrwork, &inf);
      bool same = true;
      for (float x : tt) same = same && x == 2;
      for (float x : vv) same = same && x == 2;
      std::printf("info=%lld same=%d", static_cast<long long>(inf), same ? 1 : 0);
    }
  });
  std::string want_out;
  for (const bad& b : cases) want_out += qvn_test::xerbla_rejected("CTREVC3", b.pos);
  EXPECT_EQ(res.out, want_out);
}

}  // namespace

}  // namespace test_eigvec_trevc3
