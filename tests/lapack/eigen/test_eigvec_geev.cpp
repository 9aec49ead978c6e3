// CGEEV: eigenvalues against the reference LAPACK's cgeev_, eigenvector
// residuals ‖AV − VΛ‖ and ‖VᴴA − ΛVᴴ‖ in long double, the normalisation of
// the vectors, the workspace answers and the scaling of tiny and huge
// matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "eigvec_ref.h"
#include "entry/diag.h"
#include "lapack/eigen/nonsymmetric/nonsym.h"
#include "lapack/lapack.h"
#include "qvn_custom_lumora.h"
#include "support/child.h"
#include "support/sanitized.h"

namespace test_eigvec_geev {

namespace {

using eigvec_test::cf;
using eigvec_test::fl;

struct geev_out {
  std::vector<cf> a, w, vl, vr;
  int64_t info = -99;
  float work0 = 0;
};

geev_out geev(const char* jobvl, const char* jobvr, const std::vector<cf>& a, int64_t n,
              int64_t ld, int64_t lwork) {
  geev_out r;
  r.a = a;
  r.w.assign(static_cast<size_t>(n > 0 ? n : 1), cf(9, 9));
  r.vl.assign(static_cast<size_t>(ld * (n > 0 ? n : 1)), cf(9, 9));
  r.vr = r.vl;
  if (lwork < 0) {  // the optimal size
    cf q;
    const int64_t query = -1;
    std::vector<float> rw(static_cast<size_t>(2 * n + 1));
    qvn::CGEEV(jobvl, jobvr, &n, fl(r.a), &ld, fl(r.w), fl(r.vl), &ld, fl(r.vr), &ld,
               reinterpret_cast<float*>(&q), &query, rw.data(), &r.info);
    lwork = static_cast<int64_t>(q.real());
  }
  std::vector<cf> work(static_cast<size_t>(lwork > 1 ? lwork : 1));
  std::vector<float> rwork(static_cast<size_t>(2 * n + 1));
  qvn::CGEEV(jobvl, jobvr, &n, fl(r.a), &ld, fl(r.w), fl(r.vl), &ld, fl(r.vr), &ld, fl(work),
             &lwork, rwork.data(), &r.info);
  r.work0 = work[0].real();
  return r;
}

// Each vector: Euclidean norm 1, its first entry of largest modulus real
// (imaginary part exactly 0) and positive.
void expect_normalised(const std::vector<cf>& v, int64_t n, int64_t ld, const std::string& where) {
  for (int64_t j = 0; j < n; ++j) {
    long double nrm = 0, big = -1;
    int64_t at = 0;
    for (int64_t i = 0; i < n; ++i) {
      const cf x = v[i + j * ld];
      const long double m2 = (long double)x.real() * x.real() + (long double)x.imag() * x.imag();
      nrm += m2;
      if (m2 > big * (1 + 1e-5L)) big = m2, at = i;
    }
    EXPECT_NEAR(std::sqrt(nrm), 1.0L, 1e-5L) << where << " column " << j;
    // Entries within rounding of the largest may be chosen instead.
    const cf top = v[at + j * ld];
    if (top.imag() != 0.0f) {
      bool found = false;
      for (int64_t i = 0; i < n; ++i)
        found = found || (v[i + j * ld].imag() == 0.0f && v[i + j * ld].real() > 0.0f &&
                          std::abs(v[i + j * ld]) >= std::abs(top) * (1 - 1e-5f));
      EXPECT_TRUE(found) << where << " column " << j << " has no real positive largest entry";
    } else {
      EXPECT_GT(top.real(), 0.0f) << where << " column " << j;
    }
  }
}

// Every eigenvalue of ours is close to a distinct one of the reference.
void expect_same_eigenvalues(std::vector<cf> ours, std::vector<cf> ref, float tol,
                             const std::string& where) {
  for (const cf& z : ours) {
    size_t best = 0;
    for (size_t k = 1; k < ref.size(); ++k)
      if (std::abs(ref[k] - z) < std::abs(ref[best] - z)) best = k;
    ASSERT_FALSE(ref.empty()) << where;
    EXPECT_LE(std::abs(ref[best] - z), tol) << where << " eigenvalue " << z;
    ref.erase(ref.begin() + static_cast<long>(best));
  }
}

// Every order of the block and crossover edges, every job pair: residuals,
// normalisation and the eigenvalues of the reference.
TEST(Cgeev, ResidualsAndReferenceEigenvalues) {
  const auto& ref = eigvec_test::ref_eigvec_get();
  for (const int64_t n : {1, 2, 11, 12, 49, 75, 76, 200}) {
    const int64_t ld = n + 1;
    const std::vector<cf> a = eigvec_test::random_matrix(n, n, ld, static_cast<uint32_t>(n + 3));
    float anorm = 0;
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) anorm = std::max(anorm, std::abs(a[i + j * ld]));
    std::vector<cf> wref;
    if (ref.ok) {
      std::vector<cf> ac = a, w(n), dummy(1), work(static_cast<size_t>(4 * n + 64));
      std::vector<float> rw(static_cast<size_t>(2 * n));
      const int ni = static_cast<int>(n), ldi = static_cast<int>(ld), one = 1,
                lw = static_cast<int>(work.size());
      int info = 0;
      ref.cgeev("N", "N", &ni, ac.data(), &ldi, w.data(), dummy.data(), &one, dummy.data(), &one,
                work.data(), &lw, rw.data(), &info, 1, 1);
      ASSERT_EQ(info, 0);
      wref = w;
    }
    for (const char* jobs : {"NN", "VN", "NV", "VV"}) {
      if (n == 200 && jobs[0] != jobs[1]) continue;  // the large order: both ends only
      const char jl[2] = {jobs[0], 0}, jr[2] = {jobs[1], 0};
      const std::string where = std::string(jobs) + " n " + std::to_string(n);
      const geev_out r = geev(jl, jr, a, n, ld, -1);
      ASSERT_EQ(r.info, 0) << where;
      std::vector<cf> w(r.w.begin(), r.w.begin() + n);
      if (ref.ok) expect_same_eigenvalues(w, wref, 2e-4f * anorm * std::sqrt((float)n), where);
      if (jobs[1] == 'V') {
        EXPECT_LT(eigvec_test::eig_residual(a, ld, r.vr.data(), ld, w.data(), n, false), 1e-6)
            << where << " right";
        expect_normalised(r.vr, n, ld, where + " right");
      }
      if (jobs[0] == 'V') {
        EXPECT_LT(eigvec_test::eig_residual(a, ld, r.vl.data(), ld, w.data(), n, true), 1e-6)
            << where << " left";
        expect_normalised(r.vl, n, ld, where + " left");
      }
      // Vectors not asked for are not written.
      if (jobs[0] == 'N') {
        EXPECT_EQ(r.vl[0], cf(9, 9)) << where;
      }
      if (jobs[1] == 'N') {
        EXPECT_EQ(r.vr[0], cf(9, 9)) << where;
      }
    }
  }
  if (!ref.ok) std::printf("reference comparison skipped: %s\n", ref.why.c_str());
}

// The minimum workspace 2N serves as well as the optimal one; lower-case
// letters count like upper-case ones.
TEST(Cgeev, MinimumWorkspaceAndLowerCase) {
  const int64_t n = 49, ld = 49;
  const std::vector<cf> a = eigvec_test::random_matrix(n, n, ld, 4);
  const geev_out r = geev("v", "v", a, n, ld, 2 * n);
  ASSERT_EQ(r.info, 0);
  EXPECT_LT(eigvec_test::eig_residual(a, ld, r.vr.data(), ld, r.w.data(), n, false), 1e-6);
  EXPECT_LT(eigvec_test::eig_residual(a, ld, r.vl.data(), ld, r.w.data(), n, true), 1e-6);
  // WORK(1) answers the optimal size again at the end.
  const geev_out q = geev("V", "V", a, n, ld, -1);
  EXPECT_EQ(r.work0, q.work0);
  EXPECT_GE(r.work0, 2.0f * n);
}

// A matrix of largest modulus 1e-15 or 1e15 is scaled into range and its
// eigenvalues scaled back; a zero matrix is left alone.
TEST(Cgeev, ScalingOfTinyAndHugeMatrices) {
  const int64_t n = 12, ld = 12;
  const std::vector<cf> a = eigvec_test::random_matrix(n, n, ld, 21);
  const geev_out base = geev("N", "V", a, n, ld, -1);
  ASSERT_EQ(base.info, 0);
  for (const float f : {1e-15f, 1e15f}) {
    std::vector<cf> s = a;
    for (cf& x : s) x *= f;
    const geev_out r = geev("N", "V", s, n, ld, -1);
    ASSERT_EQ(r.info, 0) << f;
    std::vector<cf> ws(r.w.begin(), r.w.begin() + n), wb(base.w.begin(), base.w.begin() + n);
    for (cf& x : wb) x *= f;
    expect_same_eigenvalues(ws, wb, 1e-4f * f, "scaled by " + std::to_string(f));
    EXPECT_LT(eigvec_test::eig_residual(s, ld, r.vr.data(), ld, ws.data(), n, false), 1e-6) << f;
  }
  const std::vector<cf> z(static_cast<size_t>(ld * n), cf(0, 0));
  const geev_out r = geev("V", "V", z, n, ld, -1);
  ASSERT_EQ(r.info, 0);
  for (int64_t i = 0; i < n; ++i) EXPECT_EQ(r.w[i], cf(0, 0)) << i;
  expect_normalised(r.vr, n, ld, "zero matrix right");
  expect_normalised(r.vl, n, ld, "zero matrix left");
}

// Workspace queries and the LWORK error, through the export (the entry
// layer checks the other arguments): WORK(1) is the optimal size even when
// LWORK is rejected.
TEST(Cgeev, WorkspaceQueryAndLworkError) {
  const auto res = qvn_test::run_in_child([] {
    struct qcase {
      int n, lwork;
    };
    for (const qcase& c : {qcase{5, -1}, qcase{0, -1}, qcase{0, 0}, qcase{4, 7}, qcase{11, -1}}) {
      float a[2 * 11 * 11] = {}, w[22], v[2], rw[22];
      float work[2] = {-3, -3};
      const int lda = c.n > 1 ? c.n : 1, one = 1;
      int info = 5;
      cgeev_("N", "N", &c.n, a, &lda, w, v, &one, v, &one, work, &c.lwork, rw, &info);
      std::printf("[n=%d lwork=%d info=%d work=%g,%g]", c.n, c.lwork, info, work[0], work[1]);
    }
  });
  const std::string head =
      "[n=5 lwork=-1 info=0 work=165,0][n=0 lwork=-1 info=0 work=1,0]"
      "\nOrvex QVN ERROR: Parameter 12 was incorrect on entry to CGEEV .\n"
      "[n=0 lwork=0 info=-12 work=1,0]"
      "\nOrvex QVN ERROR: Parameter 12 was incorrect on entry to CGEEV .\n"
      "[n=4 lwork=7 info=-12 work=132,0][n=11 lwork=-1 info=0 work=";
  EXPECT_EQ(res.out.substr(0, head.size()), head);
}

}  // namespace

}  // namespace test_eigvec_geev
