// Copy and swap members of every target: exact moves of every element, the
// sequential order for zero increments, no byte touched outside the vectors.
#include "blas1/level1.h"
#include "blas1/ref/stream_ref.h"
#include "l1_util.h"

namespace test_copy_swap {

namespace {

using namespace l1t;
namespace ref = qvn::ref;

template <int N>
struct unit {
  unsigned char b[N];
};

// A member behind a uniform call: (n, x, incx, y, incy) on raw bytes; esz is
// the byte size of one element (a complex element counts as one).
using mover = void (*)(const int64_t*, void*, const int64_t*, void*, const int64_t*);
struct move_case {
  const char* name;
  target t;
  mover fn;
  int esz;
  bool swap;
};
void PrintTo(const move_case& c, std::ostream* os) { *os << c.name; }

#define QVN_COPY(fn, E) [](const int64_t* n, void* x, const int64_t* ix, void* y, const int64_t* iy) { \
    fn(n, static_cast<const E*>(x), ix, static_cast<E*>(y), iy); }
#define QVN_SWAP(fn, E) [](const int64_t* n, void* x, const int64_t* ix, void* y, const int64_t* iy) { \
    fn(n, static_cast<E*>(x), ix, static_cast<E*>(y), iy); }
#define QVN_MOVES(t)                                                                       \
  {"scopy_" #t, target::t, QVN_COPY(qvn::t::scopy_##t, float), 4, false},                  \
      {"dcopy_" #t, target::t, QVN_COPY(qvn::t::dcopy_##t, double), 8, false},             \
      {"ccopy_" #t, target::t, QVN_COPY(qvn::t::ccopy_##t, float), 8, false},              \
      {"zcopy_" #t, target::t, QVN_COPY(qvn::t::zcopy_##t, double), 16, false},            \
      {"sswap_" #t, target::t, QVN_SWAP(qvn::t::sswap_##t, float), 4, true},               \
      {"dswap_" #t, target::t, QVN_SWAP(qvn::t::dswap_##t, double), 8, true},              \
      {"cswap_" #t, target::t, QVN_SWAP(qvn::t::cswap_##t, float), 8, true}

const move_case kMoves[] = {QVN_MOVES(def), QVN_MOVES(cbwr), QVN_MOVES(mc), QVN_MOVES(mc3),
                            QVN_MOVES(avx), QVN_MOVES(avx2), QVN_MOVES(avx512),
                            QVN_MOVES(avx512_tkr)};
#undef QVN_MOVES
#undef QVN_SWAP
#undef QVN_COPY

// The expected outcome, by the sequential walk.
void expect_move(const move_case& c, int64_t n, unsigned char* x, int64_t ix, unsigned char* y,
                 int64_t iy) {
  switch (c.esz) {
    case 4:
      return c.swap ? ref::swap(n, (unit<4>*)x, ix, (unit<4>*)y, iy)
                    : ref::copy(n, (const unit<4>*)x, ix, (unit<4>*)y, iy);
    case 8:
      return c.swap ? ref::swap(n, (unit<8>*)x, ix, (unit<8>*)y, iy)
                    : ref::copy(n, (const unit<8>*)x, ix, (unit<8>*)y, iy);
    default:
      return c.swap ? ref::swap(n, (unit<16>*)x, ix, (unit<16>*)y, iy)
                    : ref::copy(n, (const unit<16>*)x, ix, (unit<16>*)y, iy);
  }
}

// Random floats with signalling NaNs, negative zeros and denormals among
// them: a move must carry every bit.
void fill_bits(unsigned char* p, size_t bytes, std::mt19937& g) {
  const uint32_t specials[] = {0x7f800001u, 0x80000000u, 0x00000001u, 0x7fa00000u, 0xff800000u};
  for (size_t i = 0; i + 4 <= bytes; i += 4) {
    uint32_t v = g();
    if (v % 7 == 0) v = specials[(v >> 8) % 5];
    std::memcpy(p + i, &v, 4);
  }
}

class Moves : public testing::TestWithParam<move_case> {};

TEST_P(Moves, MatchSequentialWalk) {
  const move_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  std::mt19937 g(31);
  for (int64_t n : lengths())
    for (stride_pair s : stride_pairs()) {
      const bool unit_inc = (s.x == 1 && s.y == 1) || (s.x == -1 && s.y == -1);
      for (offset_pair o : unit_inc ? offsets_unit() : offsets_strided()) {
        const size_t bx = span(n, s.x) * c.esz, by = span(n, s.y) * c.esz;
        placed px(bx, o.x), py(by, o.y);
        fill_bits(px.as<unsigned char>(), bx, g);
        fill_bits(py.as<unsigned char>(), by, g);
        std::vector<unsigned char> ex(px.as<unsigned char>(), px.as<unsigned char>() + bx);
        std::vector<unsigned char> ey(py.as<unsigned char>(), py.as<unsigned char>() + by);
        expect_move(c, n, ex.data(), s.x, ey.data(), s.y);
        c.fn(&n, px.as<void>(), &s.x, py.as<void>(), &s.y);
        ASSERT_TRUE(bx == 0 || std::memcmp(ex.data(), px.as<void>(), bx) == 0)
            << where(n, s.x, s.y, o.x, o.y);
        ASSERT_TRUE(by == 0 || std::memcmp(ey.data(), py.as<void>(), by) == 0)
            << where(n, s.x, s.y, o.x, o.y);
        ASSERT_TRUE(px.surroundings_intact() && py.surroundings_intact())
            << where(n, s.x, s.y, o.x, o.y);
      }
    }
}

TEST_P(Moves, EdgeCases) {
  const move_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  const int64_t one = 1;
  for (int64_t n : {0, -1, -9}) c.fn(&n, nullptr, &one, nullptr, &one);  // touches nothing
  // A vector with itself, same increment: a swap leaves it as it was.
  if (c.swap) {
    std::mt19937 g(8);
    for (int64_t n : {1, 7, 33, 100})
      for (int64_t inc : {1, -1, 2}) {
        std::vector<unsigned char> v(span(n, inc) * c.esz);
        fill_bits(v.data(), v.size(), g);
        const std::vector<unsigned char> before = v;
        c.fn(&n, v.data(), &inc, v.data(), &inc);
        EXPECT_EQ(before, v) << "n=" << n << " inc=" << inc;
      }
  }
}

TEST_P(Moves, GuardPages) {
  const move_case& c = GetParam();
  QVN_REQUIRE_TARGET(c.t);
  guard_slot gx, gy;
  ASSERT_TRUE(gx.g.base && gy.g.base);
  std::mt19937 g(41);
  for (int64_t n : guard_lengths())
    for (bool at_end : {true, false})
      for (int64_t inc : {1, -1}) {
        const size_t bytes = n * c.esz;
        unsigned char* x = gx.place<unsigned char>(bytes, at_end);
        unsigned char* y = gy.place<unsigned char>(bytes, at_end);
        fill_bits(x, bytes, g);
        fill_bits(y, bytes, g);
        std::vector<unsigned char> ex(x, x + bytes), ey(y, y + bytes);
        expect_move(c, n, ex.data(), inc, ey.data(), inc);
        c.fn(&n, x, &inc, y, &inc);
        ASSERT_TRUE(bytes == 0 || (std::memcmp(ex.data(), x, bytes) == 0 &&
                                   std::memcmp(ey.data(), y, bytes) == 0))
            << "n=" << n;
        ASSERT_TRUE(gx.intact() && gy.intact()) << "n=" << n << " at_end=" << at_end;
      }
}

INSTANTIATE_TEST_SUITE_P(Members, Moves, testing::ValuesIn(kMoves), case_name<move_case>);

}  // namespace

}  // namespace test_copy_swap
