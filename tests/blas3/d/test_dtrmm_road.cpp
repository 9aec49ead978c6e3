// DTRMM of the avx, mc3 and mc targets above their kernels: the road each
// shape takes (in-register, recursive, blocked sweep, unblocked), the work
// buffer and level tables, read as tables of recorded calls; then the mc
// blocked sweep end to end with the real kernel object, A-pack slot and
// blocked DGEMM driver, plain loops standing in for the diagonal-block
// routines, against a long-double product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "blas3/d/dgemm.h"
#include "blas3/d/dtrxm_road_trmm.h"
#include "blas3/d/mc/dl3_kobj_mc.h"
#include "blas3/framework/l3_kobj.h"
#include "runtime/mem.h"
#include "support/targets.h"

namespace test_dtrmm_road {

namespace {

std::vector<std::string> g_log;
struct region {
  const char* name;
  const void* base;
  size_t bytes;
};
std::vector<region> g_regions;
const double* g_alpha = nullptr;

std::string where(const void* p) {
  if (p == nullptr) return "null";
  for (const region& r : g_regions) {
    const auto* b = static_cast<const unsigned char*>(r.base);
    const auto* q = static_cast<const unsigned char*>(p);
    if (q >= b && q < b + r.bytes) return std::string(r.name) + "+" + std::to_string((q - b) / 8);
  }
  return "?";
}
std::string I(const int64_t* p) { return std::to_string(*p); }
std::string S(const double* p) {
  if (p == g_alpha) return "alpha";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", *p);
  return buf;
}

alignas(4096) unsigned char g_buf[8 * 1024 * 1024];
bool g_fail = false;
qvn::dtrmm_level g_seen[3];

template <const char* Name>
void rsmall(const char* diag, const int64_t* m, const int64_t* n, const double* alpha,
            const double* a, const int64_t* lda, double* b, const int64_t* ldb) {
  (void)diag, (void)lda, (void)ldb;
  g_log.push_back(std::string(Name) + " " + I(m) + " " + I(n) + " " + S(alpha) + " " + where(a) +
                  " " + where(b));
}
template <const char* Name>
void lsplit(const char* diag, const int64_t* m, const int64_t* n, const double* a,
            const int64_t* lda, double* b, const int64_t* ldb, double* aa, double* ab,
            double* ac) {
  (void)diag, (void)lda, (void)ldb;
  g_log.push_back(std::string(Name) + " " + I(m) + " " + I(n) + " " + where(a) + " " + where(b) +
                  " " + where(aa) + " " + where(ab) + " " + where(ac));
}
template <const char* Name>
void rdiag(const char* diag, const int64_t* m, const int64_t* w, const double* alpha,
           const double* a, const int64_t* lda, double* b, const int64_t* ldb,
           qvn::l3_kobj<double>*) {
  (void)diag, (void)lda, (void)ldb;
  g_log.push_back(std::string(Name) + " " + I(m) + " w" + I(w) + " " + S(alpha) + " " + where(a) +
                  " " + where(b));
}
extern const char kUN[] = "UN", kUT[] = "UT", kLN[] = "LN", kLT[] = "LT";

template <qvn::dtrmm_road_kind K>
struct trmm_rec {
  static constexpr qvn::dtrmm_road_kind kind = K;
  static void beta(const int64_t* m, const int64_t* n, const double* alpha, double* b,
                   const int64_t* ldb) {
    g_log.push_back("beta " + I(m) + " " + I(n) + " " + S(alpha) + " " + where(b) + " " + I(ldb));
  }
  static void small(const char* side, const char*, const char*, const char*, const int64_t* m,
                    const int64_t* n, const double* alpha, int64_t lda, const double* a,
                    int64_t ldb, double* b) {
    g_log.push_back(std::string("small ") + side[0] + " " + I(m) + " " + I(n) + " " + S(alpha) +
                    " " + std::to_string(lda) + " " + where(a) + " " + std::to_string(ldb) + " " +
                    where(b));
  }
  static void unblocked(QVN_DTRXM11_ARGS) {
    (void)uplo, (void)transa, (void)diag, (void)a, (void)lda, (void)ldb;
    g_log.push_back(std::string("unblocked ") + side[0] + " " + I(m) + " " + I(n) + " " +
                    S(alpha) + " " + where(b));
  }
  static void rec(const char* what, QVN_DTRMM_REC_ARGS) {
    (void)diag, (void)a, (void)lda, (void)ldb;
    for (int i = 0; i < 3; ++i) g_seen[i] = table[i];
    g_log.push_back(std::string(what) + " " + char('0' + *upper) + char('0' + *notrans) +
                    char('0' + *tletter) + " " + I(m) + " " + I(n) + " " + S(alpha) + " " +
                    where(b) + " start " + std::to_string(level) + " last " + I(last));
  }
  static void rec_left(QVN_DTRMM_REC_ARGS) {
    rec("recL", upper, notrans, tletter, diag, m, n, alpha, a, lda, b, ldb, level, last, table);
  }
  static void rec_right(QVN_DTRMM_REC_ARGS) {
    rec("recR", upper, notrans, tletter, diag, m, n, alpha, a, lda, b, ldb, level, last, table);
  }
  static constexpr qvn::trmm_right_small_fn* right_small[2][2] = {
      {rsmall<kLN>, rsmall<kLT>}, {rsmall<kUN>, rsmall<kUT>}};
  static constexpr qvn::trmm_left_split_fn* left_split[2][2] = {
      {lsplit<kLN>, lsplit<kLT>}, {lsplit<kUN>, lsplit<kUT>}};
  static constexpr qvn::trmm_right_diag_fn* right_diag[2][2] = {
      {rdiag<kLN>, rdiag<kLT>}, {rdiag<kUN>, rdiag<kUT>}};

  static int32_t clip(int32_t req, int32_t code, const int64_t* mb, const int64_t* nb,
                      const int64_t* kb, qvn::l3_kobj<double>* obj) {
    g_log.push_back("clip " + std::to_string(req) + " " + std::to_string(code) + " " + I(mb) +
                    " " + I(nb) + " " + I(kb));
    obj->a_stride = 4 * 128;
    return 0;
  }
  static int32_t work(int32_t req, void** buffer, qvn::l3_kobj<double>* obj) {
    g_log.push_back("work " + std::to_string(req));
    *buffer = g_fail ? nullptr : g_buf;
    obj->a_pack = reinterpret_cast<double*>(g_buf);
    obj->kern_buf = reinterpret_cast<double*>(g_buf + 4096 * 100);
    obj->b_pack = req == qvn::work_a ? nullptr : reinterpret_cast<double*>(g_buf + 4096 * 200);
    return 0;
  }
  static void pack(const int64_t* m, const int64_t* k, const double* src, const int64_t* ld,
                   double* dst, const int64_t* stride, const double* alpha) {
    g_log.push_back("packA " + I(m) + " " + I(k) + " " + where(src) + " " + I(ld) + " " +
                    where(dst) + " " + I(stride) + " " + S(alpha));
  }
  static void fill(qvn::l3_kobj<double>* obj) {
    obj->block_clip = clip;
    obj->work_alloc = work;
    obj->pack_a_n = pack;
  }
  static void kobj_clear(qvn::l3_kobj<double>* obj) {
    g_log.push_back("clear");
    *obj = qvn::l3_kobj<double>{};
  }
  static void kobj_init(qvn::l3_kobj<double>* obj) {
    g_log.push_back("init");
    fill(obj);
  }
  static void params_row(int32_t row, qvn::l3_kobj<double>* obj) {
    g_log.push_back("row " + std::to_string(row));
    fill(obj);
  }
  static void set_blocks(int64_t mb, int64_t nb, int64_t kb, qvn::l3_kobj<double>* obj) {
    g_log.push_back("blocks " + std::to_string(mb) + " " + std::to_string(nb) + " " +
                    std::to_string(kb));
    obj->mb = mb, obj->nb = nb, obj->kb = kb;
  }
  static int32_t gemm(QVN_DGEMM_ARGS, int32_t strategy, qvn::l3_kobj<double>*) {
    g_log.push_back(std::string("gemm ") + transa[0] + transb[0] + " " + I(m) + " " + I(n) + " " +
                    I(k) + " " + S(alpha) + " " + where(a) + " " + I(lda) + " " + where(b) + " " +
                    I(ldb) + " " + S(beta) + " " + where(c) + " " + I(ldc) + " s" +
                    std::to_string(strategy));
    return 0;
  }
  static void* alloc(uint64_t bytes, int32_t align) {
    g_log.push_back("alloc " + std::to_string(bytes) + " " + std::to_string(align));
    return g_fail ? nullptr : g_buf + 64;  // areas are placed from an unaligned start
  }
  static void free(void* p) { g_log.push_back("free " + where(p)); }
  static void free_call(void* p) { g_log.push_back("free_call " + where(p)); }
  static int32_t alloc_failed(const void* p, const char* who) {
    g_log.push_back(std::string("null? ") + who);
    return p == nullptr;
  }
};
using avx_rec = trmm_rec<qvn::dtrmm_road_kind::avx>;
using mc3_rec = trmm_rec<qvn::dtrmm_road_kind::mc3>;

struct call {
  char side, uplo, trans;
  int64_t m, n;
  double alpha;
};

double g_a[256 * 256], g_b[1200 * 131];
template <void (*Road)(QVN_DTRXM_ARGS)>
std::vector<std::string> run(const call& c) {
  g_regions = {{"A", g_a, sizeof g_a}, {"B", g_b, sizeof g_b}, {"BUF", g_buf, sizeof g_buf}};
  g_log.clear();
  g_alpha = &c.alpha;
  const int64_t lda = 256, ldb = 4 * (c.m > 4 ? 300 : 1);  // ldb: 4, or 1200 for long B
  const char side[2] = {c.side, 0}, uplo[2] = {c.uplo, 0}, trans[2] = {c.trans, 0};
  Road(side, uplo, trans, "N", &c.m, &c.n, &c.alpha, g_a, &lda, g_b, &ldb, 1, 1, 1, 1);
  return g_log;
}

struct seq {
  const char* name;
  std::vector<std::string> (*road)(const call&);
  call c;
  bool fail;
  std::vector<std::string> want;
};

void check(const std::vector<seq>& cases) {
  for (const seq& s : cases) {
    g_fail = s.fail;
    EXPECT_EQ(s.road(s.c), s.want) << s.name;
  }
  g_fail = false;
}

TEST(DtrmmRoads, AvxAndMc3Roads) {
  const auto avx = run<qvn::dtrmm_road<avx_rec>>;
  const auto mc3 = run<qvn::dtrmm_road<mc3_rec>>;
  check({
      {"avx: left m 10 in registers", avx, {'L', 'U', 'N', 10, 3, 2.0}, false,
       {"small L 10 3 alpha 256 A+0 1200 B+0"}},
      {"avx: left m 11, buffer, scaling, recursion at 1.0", avx, {'l', 'U', 'T', 11, 3, 2.0}, false,
       {"alloc 6184960 128", "null? DTRMM", "beta 11 3 alpha B+0 1200",
        "recL 101 11 3 1 B+0 start 0 last 2", "free BUF+8"}},
      {"avx: alpha NaN is not 1: B is scaled by it", avx, {'L', 'U', 'N', 12, 3, std::nan("")}, false,
       {"alloc 6184960 128", "null? DTRMM", "beta 12 3 alpha B+0 1200",
        "recL 110 12 3 1 B+0 start 0 last 2", "free BUF+8"}},
      {"avx: right n 10 in registers", avx, {'R', 'L', 'N', 4, 10, 2.0}, false,
       {"small R 4 10 alpha 256 A+0 4 B+0"}},
      {"avx: right n 11 keeps alpha", avx, {'R', 'L', 'c', 4, 11, 2.0}, false,
       {"alloc 6184960 128", "null? DTRMM", "recR 000 4 11 alpha B+0 start 0 last 2",
        "free BUF+8"}},
      {"avx: no buffer", avx, {'L', 'U', 'N', 64, 3, 2.0}, true,
       {"alloc 6184960 128", "null? DTRMM", "unblocked L 64 3 alpha B+0"}},
      {"avx: alpha 0", avx, {'L', 'U', 'N', 64, 3, 0.0}, false, {"beta 64 3 alpha B+0 1200"}},
      {"mc3: left m 8 in registers", mc3, {'L', 'U', 'N', 8, 3, 2.0}, false,
       {"small L 8 3 alpha 256 A+0 1200 B+0"}},
      {"mc3: left m 9, alpha 1 not applied", mc3, {'L', 'L', 't', 9, 3, 1.0}, false,
       {"clear", "init", "blocks 640 1000 128", "clip 100 108 640 1000 128", "work 100",
        "recL 001 9 3 1 B+0 start 0 last 2", "free_call BUF+0"}},
      {"mc3: right n 1 still takes the buffer", mc3, {'R', 'U', 'T', 4, 1, 2.0}, false,
       {"clear", "init", "blocks 640 1000 128", "clip 100 108 640 1000 128", "work 100",
        "UT 4 1 alpha A+0 B+0", "free_call BUF+0"}},
      {"mc3: right n 9, the recursion", mc3, {'R', 'U', 'N', 4, 9, 2.0}, false,
       {"clear", "init", "blocks 640 1000 128", "clip 100 108 640 1000 128", "work 100",
        "recR 110 4 9 alpha B+0 start 0 last 2", "free_call BUF+0"}},
      {"mc3: no buffer", mc3, {'R', 'U', 'T', 4, 1, 2.0}, true,
       {"clear", "init", "blocks 640 1000 128", "clip 100 108 640 1000 128", "work 100",
        "unblocked R 4 1 alpha B+0"}},
  });
}

TEST(DtrmmRoads, AreasAndLevelTables) {
  // The two areas of the avx buffer, from a start 64 bytes past a page.
  g_fail = false;
  run<qvn::dtrmm_road<avx_rec>>({'L', 'U', 'N', 100, 2, 1.0});
  const auto* first = reinterpret_cast<unsigned char*>(g_seen[0].tri_area);
  const auto* second = reinterpret_cast<unsigned char*>(g_seen[0].second_area);
  EXPECT_EQ(first, g_buf + 4096);
  EXPECT_EQ(second, g_buf + 4096 + 5120000 + 1024000);  // both sums already page multiples
  EXPECT_LE(second + 32768, g_buf + 64 + 6184960);
  struct tab {
    char side, trans;
    int64_t m, n, start;
  };
  const tab cases[] = {{'L', 'N', 63, 1, 0},   {'L', 'N', 64, 1, 2},   {'L', 'T', 127, 1, 2},
                       {'L', 'N', 128, 1, 1},  {'L', 'N', 255, 1, 1},  {'L', 'N', 256, 1, 0},
                       {'R', 'N', 1, 16, 0},   {'R', 'T', 1, 17, 2},   {'R', 'N', 1, 64, 2},
                       {'R', 'N', 1, 65, 1},   {'R', 'N', 1, 256, 1},  {'R', 'N', 1, 257, 0}};
  for (const tab& t : cases) {
    const std::vector<std::string> log = run<qvn::dtrmm_road<mc3_rec>>({t.side, 'U', t.trans, t.m, t.n, 1.0});
    const std::string what = std::string(1, t.side) + t.trans + " m " + std::to_string(t.m) +
                             " n " + std::to_string(t.n);
    ASSERT_GE(log.size(), 2u) << what;
    const std::string& rec = log[log.size() - 2];
    EXPECT_NE(rec.find(" start " + std::to_string(t.start) + " "), std::string::npos)
        << what << ": " << rec;
    const bool left = t.side == 'L';
    const int64_t rows[3] = {256, 128, 64}, cols[3] = {256, 64, 16};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(g_seen[i].row_block, left ? rows[i] : -1) << what;
      EXPECT_EQ(g_seen[i].col_block, left ? 1000 : cols[i]) << what;
      EXPECT_EQ(g_seen[i].trans_view, left ? t.trans != 'N' : t.trans == 'N') << what;
      EXPECT_EQ(g_seen[i].tri_area, left ? reinterpret_cast<double*>(g_buf) : nullptr) << what;
      EXPECT_EQ(g_seen[i].second_area,
                left ? reinterpret_cast<double*>(g_buf + 4096 * 100) : nullptr)
          << what;
    }
  }
}

TEST(DtrmmRoads, Mc) {
  const auto mc = run<qvn::dtrmm_road_mc<trmm_rec<qvn::dtrmm_road_kind::mc3>>>;
  check({
      {"left m 8 in registers", mc, {'L', 'U', 'N', 8, 3, 2.0}, false,
       {"clear", "small L 8 3 alpha 256 A+0 1200 B+0"}},
      {"left m 9: the object's buffer, scaling, the splitter", mc, {'L', 'U', 'N', 9, 3, 2.0}, false,
       {"clear", "init", "blocks 512 1000 128", "clip 100 108 512 1000 128", "work 100",
        "null? DTRMM", "beta 9 3 alpha B+0 1200", "UN 9 3 A+0 B+0 BUF+0 BUF+102400 BUF+51200",
        "free_call BUF+0"}},
      {"left without buffer", mc, {'L', 'L', 'T', 9, 3, 2.0}, true,
       {"clear", "init", "blocks 512 1000 128", "clip 100 108 512 1000 128", "work 100",
        "null? DTRMM", "unblocked L 9 3 alpha B+0"}},
      {"right n 8: row 0, area A only, a small kernel", mc, {'R', 'L', 'T', 4, 8, 2.0}, false,
       {"clear", "row 0", "blocks 512 0 128", "clip 101 107 512 0 128", "work 101", "null? DTRMM",
        "LT 4 8 alpha A+0 B+0", "free_call BUF+0"}},
      {"right n 200 upper N: [72, 199] then [0, 71]", mc, {'R', 'U', 'N', 3, 200, 2.0}, false,
       {"clear", "row 0", "blocks 512 0 128", "clip 101 107 512 0 128", "work 101", "null? DTRMM",
        "UN 3 w128 alpha A+18504 B+288",
        "packA 3 72 B+0 4 BUF+0 512 alpha", "blocks 0 0 0",
        "gemm NN 3 128 72 alpha BUF+0 512 A+18432 256 1 B+288 4 s8",
        "UN 3 w72 alpha A+0 B+0", "free_call BUF+0"}},
      {"right n 200 lower N: [0, 127] then [128, 199]", mc, {'R', 'L', 'N', 3, 200, 2.0}, false,
       {"clear", "row 0", "blocks 512 0 128", "clip 101 107 512 0 128", "work 101", "null? DTRMM",
        "LN 3 w128 alpha A+0 B+0",
        "packA 3 72 B+512 4 BUF+0 512 alpha", "blocks 0 0 0",
        "gemm NN 3 128 72 alpha BUF+0 512 A+128 256 1 B+0 4 s8",
        "LN 3 w72 alpha A+32896 B+512", "free_call BUF+0"}},
      {"right m 1000 upper T: row chunks of 512 and 488", mc, {'R', 'U', 'T', 1000, 130, 2.0}, false,
       {"clear", "row 0", "blocks 512 0 128", "clip 101 107 512 0 128", "work 101", "null? DTRMM",
        "UT 1000 w128 alpha A+0 B+0",
        "packA 512 2 B+153600 1200 BUF+0 512 alpha", "blocks 0 0 0",
        "gemm NT 512 128 2 alpha BUF+0 512 A+32768 256 1 B+0 1200 s8",
        "packA 488 2 B+154112 1200 BUF+0 512 alpha", "blocks 0 0 0",
        "gemm NT 488 128 2 alpha BUF+0 512 A+32768 256 1 B+512 1200 s8",
        "UT 1000 w2 alpha A+32896 B+153600", "free_call BUF+0"}},
      {"right n 300 lower T: from the right, chunks from the right end", mc, {'R', 'L', 'T', 2, 300, 2.0}, false,
       {"clear", "row 0", "blocks 512 0 128", "clip 101 107 512 0 128", "work 101", "null? DTRMM",
        "LT 2 w128 alpha A+44204 B+688",
        "packA 2 128 B+176 4 BUF+0 512 alpha", "blocks 0 0 0",
        "gemm NT 2 128 128 alpha BUF+0 512 A+11436 256 1 B+688 4 s8",
        "LT 2 w128 alpha A+11308 B+176",
        "packA 2 44 B+0 4 BUF+0 512 alpha", "blocks 0 0 0",
        "gemm NT 2 128 44 alpha BUF+0 512 A+172 256 1 B+688 4 s8", "blocks 0 0 0",
        "gemm NT 2 128 44 alpha BUF+0 512 A+44 256 1 B+176 4 s8",
        "LT 2 w44 alpha A+0 B+0", "free_call BUF+0"}},
      {"right without buffer", mc, {'R', 'U', 'N', 3, 200, 2.0}, true,
       {"clear", "row 0", "blocks 512 0 128", "clip 101 107 512 0 128", "work 101", "null? DTRMM",
        "unblocked R 3 200 alpha B+0"}},
      {"alpha 0", mc, {'R', 'U', 'N', 3, 200, -0.0}, false, {"clear", "beta 3 200 alpha B+0 4"}},
      {"empty B", mc, {'R', 'U', 'N', 3, 0, 2.0}, false, {"clear"}},
  });
}

// ---- the mc sweep with the real object and driver ------------------------------------------
// B(:, J) := alpha*B(:, J)*op(A)(J, J) for the w by w diagonal block at a.
void diag_plain(bool up, bool nt, const char* diag, const int64_t* m, const int64_t* w,
                const double* alpha, const double* a, const int64_t* lda, double* b,
                const int64_t* ldb) {
  const int64_t mm = *m, ww = *w, la = *lda, lb = *ldb;
  const bool unit = (*diag & 0xDF) == 'U';
  std::vector<double> row(static_cast<size_t>(ww));
  for (int64_t i = 0; i < mm; ++i) {
    for (int64_t j = 0; j < ww; ++j) {
      double s = 0;
      for (int64_t k = 0; k < ww; ++k) {
        const bool in = k == j || (nt ? (up ? k < j : k > j) : (up ? j < k : j > k));
        if (!in) continue;
        const double opa = k == j && unit ? 1.0 : (nt ? a[k + j * la] : a[j + k * la]);
        s += b[i + k * lb] * opa;
      }
      row[static_cast<size_t>(j)] = *alpha * s;
    }
    for (int64_t j = 0; j < ww; ++j) b[i + j * lb] = row[static_cast<size_t>(j)];
  }
}
template <bool Up, bool Nt>
void rdiag_plain(const char* diag, const int64_t* m, const int64_t* w, const double* alpha,
                 const double* a, const int64_t* lda, double* b, const int64_t* ldb,
                 qvn::l3_kobj<double>*) {
  diag_plain(Up, Nt, diag, m, w, alpha, a, lda, b, ldb);
}
int g_other_roads = 0;
template <bool Up, bool Nt>
void rsmall_none(const char*, const int64_t*, const int64_t*, const double*, const double*,
                 const int64_t*, double*, const int64_t*) {
  ++g_other_roads;
}
template <bool Up, bool Nt>
void lsplit_none(const char*, const int64_t*, const int64_t*, const double*, const int64_t*,
                 double*, const int64_t*, double*, double*, double*) {
  ++g_other_roads;
}

struct mc_real {
  static void beta(const int64_t* m, const int64_t* n, const double* al, double* b,
                   const int64_t* ldb) {
    qvn::mc::dgemm_beta_mc(m, n, al, b, ldb);
  }
  static void small(const char*, const char*, const char*, const char*, const int64_t*,
                    const int64_t*, const double*, int64_t, const double*, int64_t, double*) {
    ++g_other_roads;
  }
  static void unblocked(QVN_DTRXM11_ARGS) {
    (void)side, (void)uplo, (void)transa, (void)diag, (void)m, (void)n, (void)alpha, (void)a,
        (void)lda, (void)b, (void)ldb;
    ++g_other_roads;
  }
  static constexpr qvn::trmm_right_small_fn* right_small[2][2] = {
      {rsmall_none<false, true>, rsmall_none<false, false>},
      {rsmall_none<true, true>, rsmall_none<true, false>}};
  static constexpr qvn::trmm_left_split_fn* left_split[2][2] = {
      {lsplit_none<false, true>, lsplit_none<false, false>},
      {lsplit_none<true, true>, lsplit_none<true, false>}};
  static constexpr qvn::trmm_right_diag_fn* right_diag[2][2] = {
      {rdiag_plain<false, true>, rdiag_plain<false, false>},
      {rdiag_plain<true, true>, rdiag_plain<true, false>}};
  static void kobj_clear(qvn::l3_kobj<double>* obj) { qvn::l3_kobj_clear<double>(obj); }
  static void kobj_init(qvn::l3_kobj<double>* obj) { qvn::mc::dl3_kobj_init_mc(obj); }
  static void params_row(int32_t row, qvn::l3_kobj<double>* obj) {
    qvn::l3_kobj_fill<double>(obj, qvn::mc::dl3_kobj_rows_mc[row], row);
  }
  static void set_blocks(int64_t mb, int64_t nb, int64_t kb, qvn::l3_kobj<double>* obj) {
    qvn::l3_kobj_set_blocks<double>(mb, nb, kb, obj);
  }
  static int32_t gemm(QVN_DGEMM_ARGS, int32_t strategy, qvn::l3_kobj<double>* obj) {
    return qvn::mc::dgemm_blocked_mc(QVN_DGEMM_FWD, strategy, obj);
  }
  static int32_t alloc_failed(const void* p, const char*) { return p == nullptr; }
  static void free_call(void* p) { qvn::mem_buffer_free_call(p); }
};

TEST(DtrmmRoads, McSweepMultipliesWithTheRealDriver) {
  QVN_REQUIRE_TARGET(qvn_test::target::mc);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  struct shape {
    int64_t m, n;
  };
  for (const shape s : {shape{600, 300}, shape{5, 200}, shape{37, 129}}) {
    for (int c = 0; c < 8; ++c) {
      const bool up = c & 1, nt = c & 2, unit = c & 4;
      const int64_t m = s.m, n = s.n, lda = n + 1, ldb = m + 2;
      std::vector<double> a(static_cast<size_t>(lda * n)), b(static_cast<size_t>(ldb * n));
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = 0; i < n; ++i)
          a[i + j * lda] = (up ? i > j : i < j) ? std::nan("") : (i == j && unit) ? std::nan("")
                                                                                   : u(rng);
      for (double& v : b) v = u(rng);
      const std::vector<double> b0 = b;
      const double alpha = -1.75;
      const char uplo[2] = {up ? 'U' : 'l', 0}, trans[2] = {nt ? 'n' : 'T', 0},
                 diag[2] = {unit ? 'u' : 'N', 0};
      g_other_roads = 0;
      qvn::dtrmm_road_mc<mc_real>("R", uplo, trans, diag, &m, &n, &alpha, a.data(), &lda,
                                  b.data(), &ldb, 1, 1, 1, 1);
      const std::string what = std::string(uplo) + trans + diag + " m " + std::to_string(m) +
                               " n " + std::to_string(n);
      EXPECT_EQ(g_other_roads, 0) << what;
      double worst = 0;
      for (int64_t i = 0; i < m; ++i)
        for (int64_t j = 0; j < n; ++j) {
          long double sum = 0, mag = 0;
          for (int64_t k = 0; k < n; ++k) {
            const bool in = k == j || (nt ? (up ? k < j : k > j) : (up ? j < k : j > k));
            if (!in) continue;
            const long double opa =
                k == j && unit ? 1.0L : (long double)(nt ? a[k + j * lda] : a[j + k * lda]);
            sum += (long double)b0[i + k * ldb] * opa;
            mag += fabsl((long double)b0[i + k * ldb] * opa);
          }
          const long double e = fabsl((long double)b[i + j * ldb] - alpha * sum) /
                                (fabsl((long double)alpha) * mag + 1e-300L);
          if (e > worst) worst = static_cast<double>(e);
        }
      EXPECT_LT(worst, 8 * 2.2e-16 * n) << what;
      for (int64_t j = 0; j < n; ++j)
        for (int64_t i = m; i < ldb; ++i) ASSERT_EQ(b[i + j * ldb], b0[i + j * ldb]) << what;
    }
  }
}

}  // namespace

}  // namespace test_dtrmm_road
