// The blocked TRSV walk shared by the STRSV and CTRSV variants: the calls it
// makes, through recording stand-ins for the diagonal-block kernels and for
// GEMV, read as tables (blocks, counts, panels, and which address form each
// run of x is handed on in).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "blas2/trsv/trsv.h"

namespace test_trsv_driver {

namespace {

// What the current call is made on, to turn addresses back into indices.
struct walk {
  const float* a;
  int64_t lda, n, incx, elem;
  const int64_t *lda_p, *incx_p;
  const char* trans_p;
  const float* x;
  std::vector<std::string> log;
};
walk W;

std::string elem_index(const float* p) {
  const int64_t off = (p - W.x) / W.elem, kx = W.incx > 0 ? 0 : (1 - W.n) * W.incx;
  return std::to_string((off - kx) / W.incx + 1);
}
std::string a_index(const float* p) {
  const int64_t off = (p - W.a) / W.elem;
  return "A(" + std::to_string(off % W.lda + 1) + "," + std::to_string(off / W.lda + 1) + ")";
}

const char* kOps = "ntc";
template <int Op, int Up, int Un>
void rec_kernel(const int64_t* nb, const float* a, const int64_t* lda, float* x,
                const int64_t* incx) {
  std::ostringstream o;
  o << "K " << kOps[Op] << (Up ? " upper" : " lower") << (Un ? " unit" : " nonunit") << " nb "
    << *nb << " " << a_index(a) << " x " << elem_index(x);
  if (lda != W.lda_p || incx != W.incx_p) o << " (not the driver's own lda/incx)";
  W.log.push_back(o.str());
}

void rec_gemv(const char* trans, const int64_t* m, const int64_t* n, const float* alpha,
              const float* a, const int64_t* lda, const float* x, const int64_t* incx,
              const float* beta, float* y, const int64_t* incy) {
  std::ostringstream o;
  o << "G " << *trans << " m " << *m << " n " << *n << " " << a_index(a) << " X "
    << elem_index(x) << " Y " << elem_index(y);
  if (trans != W.trans_p) o << " (trans copied)";
  if (lda != W.lda_p || incx != W.incx_p || incy != W.incx_p) o << " (not the driver's own lda/incx)";
  if (alpha[0] != -1.0f || beta[0] != 1.0f || (W.elem == 2 && (alpha[1] != 0.0f || beta[1] != 0.0f)))
    o << " (alpha/beta not -1/1)";
  W.log.push_back(o.str());
}

template <int Op>
constexpr qvn::trsv_diag_fn ks[2][2] = {{&rec_kernel<Op, 0, 0>, &rec_kernel<Op, 0, 1>},
                                        {&rec_kernel<Op, 1, 0>, &rec_kernel<Op, 1, 1>}};

qvn::trsv_family family(int elem) {
  qvn::trsv_family f{};
  for (int up = 0; up < 2; ++up)
    for (int un = 0; un < 2; ++un) {
      f.k[0][up][un] = ks<0>[up][un];
      f.k[1][up][un] = ks<1>[up][un];
      f.k[2][up][un] = ks<2>[up][un];
    }
  f.gemv = &rec_gemv;
  f.elem = elem;
  return f;
}

std::vector<std::string> calls(int elem, char uplo, char trans, char diag, int64_t n,
                               int64_t incx) {
  // Only addresses are formed: the stand-ins read nothing.
  static float a_store[2 * 75 * 80];
  static float x_store[2 * 2 * 80];
  W = walk{};
  W.a = a_store;
  W.x = x_store;
  W.lda = 75;
  W.n = n;
  W.incx = incx;
  W.elem = elem;
  W.lda_p = &W.lda;
  W.incx_p = &W.incx;
  W.trans_p = &trans;
  const qvn::trsv_family f = family(elem);
  qvn::trsv_blocked(f, &uplo, &trans, &diag, &W.n, W.a, &W.lda, const_cast<float*>(W.x),
                    &W.incx);
  return W.log;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

struct walk_case {
  char uplo, trans, diag;
  int64_t n, incx;
  std::vector<std::string> want;
};

// n = 70: two full blocks and a short block of 6 at the far end.
const walk_case kWorked[] = {
    {'U', 'N', 'N', 70, 1,
     {"K n upper nonunit nb 32 A(39,39) x 39", "G N m 38 n 32 A(1,39) X 39 Y 1",
      "K n upper nonunit nb 32 A(7,7) x 7", "G N m 6 n 32 A(1,7) X 7 Y 1",
      "K n upper nonunit nb 6 A(1,1) x 1"}},
    {'U', 'N', 'N', 70, -2,
     {"K n upper nonunit nb 32 A(39,39) x 39", "G N m 38 n 32 A(1,39) X 70 Y 38",
      "K n upper nonunit nb 32 A(7,7) x 7", "G N m 6 n 32 A(1,7) X 38 Y 6",
      "K n upper nonunit nb 6 A(1,1) x 1"}},
    {'L', 'N', 'U', 70, 1,
     {"K n lower unit nb 32 A(1,1) x 1", "G N m 38 n 32 A(33,1) X 1 Y 33",
      "K n lower unit nb 32 A(33,33) x 33", "G N m 6 n 32 A(65,33) X 33 Y 65",
      "K n lower unit nb 6 A(65,65) x 65"}},
    {'L', 'N', 'U', 70, -2,
     {"K n lower unit nb 32 A(1,1) x 1", "G N m 38 n 32 A(33,1) X 32 Y 70",
      "K n lower unit nb 32 A(33,33) x 33", "G N m 6 n 32 A(65,33) X 64 Y 70",
      "K n lower unit nb 6 A(65,65) x 65"}},
    {'U', 'T', 'N', 70, 1,
     {"K t upper nonunit nb 32 A(1,1) x 1", "G T m 32 n 32 A(1,33) X 1 Y 33",
      "K t upper nonunit nb 32 A(33,33) x 33", "G T m 64 n 6 A(1,65) X 1 Y 65",
      "K t upper nonunit nb 6 A(65,65) x 65"}},
    {'U', 'T', 'N', 70, -2,
     {"K t upper nonunit nb 32 A(1,1) x 32", "G T m 32 n 32 A(1,33) X 32 Y 64",
      "K t upper nonunit nb 32 A(33,33) x 64", "G T m 64 n 6 A(1,65) X 64 Y 70",
      "K t upper nonunit nb 6 A(65,65) x 70"}},
    {'L', 'T', 'U', 70, 1,
     {"K t lower unit nb 32 A(39,39) x 39", "G T m 32 n 32 A(39,7) X 39 Y 7",
      "K t lower unit nb 32 A(7,7) x 7", "G T m 64 n 6 A(7,1) X 7 Y 1",
      "K t lower unit nb 6 A(1,1) x 1"}},
    {'L', 'T', 'U', 70, -2,
     {"K t lower unit nb 32 A(39,39) x 39", "G T m 32 n 32 A(39,7) X 70 Y 38",
      "K t lower unit nb 32 A(7,7) x 7", "G T m 64 n 6 A(7,1) X 70 Y 6",
      "K t lower unit nb 6 A(1,1) x 1"}},
};

// Sizes at the block boundaries.
const walk_case kEdges[] = {
    {'U', 'N', 'N', 0, 1, {}},
    {'L', 'T', 'N', -3, 1, {}},
    {'L', 'N', 'N', 31, 1, {"K n lower nonunit nb 31 A(1,1) x 1"}},
    {'U', 'T', 'U', 1, -1, {"K t upper unit nb 1 A(1,1) x 1"}},
    {'U', 'N', 'N', 32, 1, {"K n upper nonunit nb 32 A(1,1) x 1", "G N m 0 n 32 A(1,1) X 1 Y 1"}},
    {'U', 'T', 'N', 32, 1, {"K t upper nonunit nb 32 A(1,1) x 1"}},
    {'L', 'N', 'N', 64, 1,
     {"K n lower nonunit nb 32 A(1,1) x 1", "G N m 32 n 32 A(33,1) X 1 Y 33",
      "K n lower nonunit nb 32 A(33,33) x 33", "G N m 0 n 32 A(65,33) X 33 Y 65"}},
    {'U', 'N', 'N', 33, 1,
     {"K n upper nonunit nb 32 A(2,2) x 2", "G N m 1 n 32 A(1,2) X 2 Y 1",
      "K n upper nonunit nb 1 A(1,1) x 1"}},
    {'U', 'T', 'N', 33, 1,
     {"K t upper nonunit nb 32 A(1,1) x 1", "G T m 32 n 1 A(1,33) X 1 Y 33",
      "K t upper nonunit nb 1 A(33,33) x 33"}},
};

TEST(TrsvDriver, CallsOfTheBlockedWalk) {
  std::vector<walk_case> all(std::begin(kWorked), std::end(kWorked));
  all.insert(all.end(), std::begin(kEdges), std::end(kEdges));
  for (const walk_case& c : all)
    for (int elem : {1, 2})
      EXPECT_EQ(joined(calls(elem, c.uplo, c.trans, c.diag, c.n, c.incx)), joined(c.want))
          << c.uplo << c.trans << c.diag << " n " << c.n << " incx " << c.incx << " elem "
          << elem;
}

// Lower-case options give the same calls; trans C or c makes the calls of T
// with the C kernels (the real families hold T kernels there) and hands
// GEMV the caller's own character.
TEST(TrsvDriver, OptionCharacters) {
  for (const walk_case& c : kWorked) {
    const auto upper = calls(2, c.uplo, c.trans, c.diag, c.n, c.incx);
    const auto lower = calls(2, static_cast<char>(c.uplo + 32), static_cast<char>(c.trans + 32),
                             static_cast<char>(c.diag + 32), c.n, c.incx);
    ASSERT_EQ(upper.size(), lower.size());
    for (size_t i = 0; i < upper.size(); ++i) {
      std::string u = upper[i];
      if (u[0] == 'G') u[2] = static_cast<char>(u[2] + 32);  // GEMV sees the caller's letter
      EXPECT_EQ(lower[i], u);
    }
    if (c.trans != 'T') continue;
    for (char conj : {'C', 'c'}) {
      const auto cc = calls(2, c.uplo, conj, c.diag, c.n, c.incx);
      ASSERT_EQ(cc.size(), upper.size());
      for (size_t i = 0; i < cc.size(); ++i) {
        std::string u = upper[i];
        u[2] = u[0] == 'G' ? conj : 'c';
        EXPECT_EQ(cc[i], u);
      }
    }
  }
}

}  // namespace

}  // namespace test_trsv_driver
