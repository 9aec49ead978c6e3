// Reference programs of the def and reproducible STRSM / STRMM kernels:
// each performs, one scalar operation at a time, the sequence of roundings
// the kernel's arithmetic is defined by (partial sums by position, lane
// patterns, the order partial sums meet, the group formulas). The def-road
// forms take the terms up to a 16-byte boundary singly, with the boundary
// read from the real address of the reference element.
#pragma once

#include <cstdint>
#include <vector>

namespace strxm_ref {

// Terms taken singly before a 16-byte boundary; -1: address not float-aligned.
inline int64_t singles_before_boundary(const float* p) {
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  if (a % 4) return -1;
  return a % 16 == 0 ? 0 : static_cast<int64_t>((16 - a % 16) / 4);
}

// ---- STRSM, side left, triangle of at most 64 ------------------------------------
inline void trsm_left(bool upper, bool trans, bool nonunit, bool def, int64_t m, int64_t n,
                      const float* T, int64_t ldt, float* B, int64_t ldb) {
  const bool from_bottom = upper != trans;
  auto op = [&](int64_t i, int64_t k) { return trans ? T[k + i * ldt] : T[i + k * ldt]; };
  std::vector<float> rc(m > 0 ? m : 1);
  if (nonunit)
    for (int64_t i = 0; i < m; ++i) rc[i] = 1.0f / T[i + i * ldt];
  struct grp { int64_t i; int g; };
  std::vector<grp> gs;
  const int64_t m4 = m / 4 * 4, rest = m - m4;
  if (from_bottom) {
    for (int64_t i = m - 4; i >= rest; i -= 4) gs.push_back({i, 4});
    if (rest >= 2) gs.push_back({rest - 2, 2});
    if (m % 2) gs.push_back({0, 1});
  } else {
    for (int64_t i = 0; i < m4; i += 4) gs.push_back({i, 4});
    if (rest >= 2) gs.push_back({m4, 2});
    if (m % 2) gs.push_back({m - 1, 1});
  }
  for (int64_t j = 0; j < n; ++j) {
    float* x = B + j * ldb;
    for (const grp& G : gs) {
      const int64_t i = G.i;
      const int g = G.g;
      std::vector<int64_t> solved;
      if (from_bottom)
        for (int64_t k = i + g; k < m; ++k) solved.push_back(k);
      else
        for (int64_t k = 0; k < i; ++k) solved.push_back(k);
      const int64_t c = static_cast<int64_t>(solved.size());
      float s[4] = {0, 0, 0, 0};
      for (int p = 0; p < g; ++p) {
        auto term = [&](int64_t e) { return op(i + p, solved[e]) * x[solved[e]]; };
        float acc = 0.0f;
        if (!trans) {
          if (g == 4) {
            for (int64_t e = 0; e < c; ++e) acc = acc + term(e);
          } else if (g == 2) {
            float even = 0.0f, odd = 0.0f;
            for (int64_t e = 0; e < c; ++e) {
              if (e % 2 == 0) even = even + term(e);
              else odd = odd + term(e);
            }
            acc = even + odd;
          } else {
            float t[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            const int64_t c8 = c / 8 * 8;
            for (int64_t e = 0; e < c8; ++e) t[e % 8] = t[e % 8] + term(e);
            acc = t[0];
            for (int q = 1; q < 8; ++q) acc = acc + t[q];
            for (int64_t e = c - 1; e >= c8; --e) acc = acc + term(e);
          }
        } else {
          const int64_t W = g == 4 ? 4 : 8;
          bool lanes = g == 4 ? c >= 4 : c >= 8;
          int64_t pre = 0;
          if (lanes && def) {
            pre = singles_before_boundary(&T[solved[0] + (i + g - 1) * ldt]);
            if (pre < 0 || c < pre + W) lanes = false;
          }
          if (!lanes) {
            for (int64_t e = 0; e < c; ++e) acc = acc + term(e);
          } else {
            float head = 0.0f;
            for (int64_t e = 0; e < pre; ++e) head = head + term(e);
            const int64_t nv = (c - pre) / W * W;
            float lo[4] = {head, 0, 0, 0}, hi[4] = {0, 0, 0, 0};
            const bool two = g != 4 && p == 0;  // the lower row of a pair, or a single row
            for (int64_t e = 0; e < nv; ++e) {
              if (two && e % 8 >= 4) hi[e % 4] = hi[e % 4] + term(pre + e);
              else lo[e % 4] = lo[e % 4] + term(pre + e);
            }
            if (two)
              for (int q = 0; q < 4; ++q) lo[q] = lo[q] + hi[q];
            acc = (lo[0] + lo[2]) + (lo[1] + lo[3]);
            for (int64_t e = pre + nv; e < c; ++e) acc = acc + term(e);
          }
        }
        s[p] = acc;
      }
      // The group formulas; a(p, q) = op(T)(i+p, i+q), b the values before.
      auto a = [&](int p, int q) { return op(i + p, i + q); };
      float b[4], v[4];
      for (int p = 0; p < g; ++p) b[p] = x[i + p];
      auto R = [&](int p) { return rc[i + p]; };
      if (g == 4 && from_bottom) {
        if (nonunit) {
          v[3] = (b[3] - s[3]) * R(3);
          v[2] = ((b[2] - a(2, 3) * v[3]) - s[2]) * R(2);
          v[1] = ((b[1] - a(1, 2) * v[2]) - (a(1, 3) * v[3] + s[1])) * R(1);
          v[0] = ((b[0] - a(0, 1) * v[1]) - (a(0, 2) * v[2] + (a(0, 3) * v[3] + s[0]))) * R(0);
        } else {
          v[3] = b[3] - s[3];
          v[2] = b[2] - (a(2, 3) * v[3] + s[2]);
          v[1] = b[1] - (a(1, 2) * v[2] + (a(1, 3) * v[3] + s[1]));
          v[0] = b[0] - (a(0, 1) * v[1] + (a(0, 2) * v[2] + (a(0, 3) * v[3] + s[0])));
        }
      } else if (g == 4) {
        if (nonunit) {
          v[0] = (b[0] - s[0]) * R(0);
          v[1] = (b[1] - (a(1, 0) * v[0] + s[1])) * R(1);
          v[2] = (b[2] - (a(2, 1) * v[1] + (a(2, 0) * v[0] + s[2]))) * R(2);
          v[3] = ((b[3] - a(3, 2) * v[2]) - (a(3, 1) * v[1] + (a(3, 0) * v[0] + s[3]))) * R(3);
        } else {
          v[0] = b[0] - s[0];
          v[1] = b[1] - (a(1, 0) * v[0] + s[1]);
          v[2] = b[2] - (a(2, 1) * v[1] + (a(2, 0) * v[0] + s[2]));
          v[3] = b[3] - (a(3, 2) * v[2] + (a(3, 1) * v[1] + (a(3, 0) * v[0] + s[3])));
        }
      } else if (g == 2 && from_bottom) {
        v[1] = nonunit ? (b[1] - s[1]) * R(1) : b[1] - s[1];
        v[0] = nonunit ? ((b[0] - a(0, 1) * v[1]) - s[0]) * R(0) : b[0] - (a(0, 1) * v[1] + s[0]);
      } else if (g == 2) {
        v[0] = nonunit ? (b[0] - s[0]) * R(0) : b[0] - s[0];
        v[1] = nonunit ? ((b[1] - a(1, 0) * v[0]) - s[1]) * R(1) : b[1] - (a(1, 0) * v[0] + s[1]);
      } else {
        v[0] = nonunit ? (b[0] - s[0]) * R(0) : b[0] - s[0];
      }
      for (int p = 0; p < g; ++p) x[i + p] = v[p];
    }
  }
}

// ---- STRSM, side right: whole columns -----------------------------------------------
inline void trsm_right(bool upper, bool trans, bool nonunit, int64_t m, int64_t n,
                       const float* A, int64_t lda, float* B, int64_t ldb) {
  auto el = [&](int64_t i, int64_t j) -> float& { return B[i + j * ldb]; };
  auto at = [&](int64_t i, int64_t j) { return A[i + j * lda]; };
  auto upd = [&](int64_t j, float c, int64_t k) {
    for (int64_t i = 0; i < m; ++i) el(i, j) = el(i, j) - c * el(i, k);
  };
  auto div = [&](int64_t j) {
    const float r = 1.0f / at(j, j);
    for (int64_t i = 0; i < m; ++i) el(i, j) = el(i, j) * r;
  };
  if (!trans && upper) {
    for (int64_t j = 0; j < n; ++j) {
      for (int64_t k = 0; k < j; ++k) upd(j, at(k, j), k);
      if (nonunit) div(j);
    }
  } else if (!trans) {
    for (int64_t j = n - 1; j >= 0; --j) {
      for (int64_t k = j + 1; k < n; ++k) upd(j, at(k, j), k);
      if (nonunit) div(j);
    }
  } else if (upper) {
    for (int64_t k = n - 1; k >= 0; --k) {
      if (nonunit) div(k);
      for (int64_t j = 0; j < k; ++j) upd(j, at(j, k), k);
    }
  } else {
    for (int64_t k = 0; k < n; ++k) {
      if (nonunit) div(k);
      for (int64_t j = k + 1; j < n; ++j) upd(j, at(j, k), k);
    }
  }
}

// ---- STRSM with plain loops -----------------------------------------------------------
// t minus the terms by the eight-lane rule; def: singles up to the 16-byte
// boundary of first (the B element of term 0).
template <class Term>
float minus_terms(float t, int64_t c, bool def, const float* first, Term term) {
  int64_t pre = 0;
  if (def) {
    pre = singles_before_boundary(first);
    if (pre < 0 || c < 8 || c < pre + 8) {
      for (int64_t e = 0; e < c; ++e) t = t - term(e);
      return t;
    }
  } else if (c < 8) {
    for (int64_t e = 0; e < c; ++e) t = t - term(e);
    return t;
  }
  for (int64_t e = 0; e < pre; ++e) t = t - term(e);
  const int64_t c2 = c - pre, c8 = c2 / 8 * 8;
  float S[8] = {t, 0, 0, 0, 0, 0, 0, 0};
  for (int64_t e = 0; e < c8; ++e) S[e % 8] = S[e % 8] - term(pre + e);
  t = ((S[0] + S[4]) + (S[2] + S[6])) + ((S[1] + S[5]) + (S[3] + S[7]));
  for (int64_t e = pre + c8; e < c; ++e) t = t - term(e);
  return t;
}

inline void trsm_plain(bool left, bool upper, bool trans, bool nonunit, bool def, int64_t m,
                       int64_t n, float alpha, const float* A, int64_t lda, float* B, int64_t ldb) {
  if (m == 0 || n == 0) return;
  auto el = [&](int64_t i, int64_t j) -> float& { return B[i + j * ldb]; };
  auto at = [&](int64_t i, int64_t j) { return A[i + j * lda]; };
  if (alpha == 0.0f) {
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) el(i, j) = 0.0f;
    return;
  }
  auto scale_col = [&](int64_t j) {
    if (alpha != 1.0f)
      for (int64_t i = 0; i < m; ++i) el(i, j) = el(i, j) * alpha;
  };
  if (left) {
    for (int64_t j = 0; j < n; ++j) {
      if (!trans && upper) {
        scale_col(j);
        for (int64_t k = m - 1; k >= 0; --k) {
          if (nonunit) el(k, j) = el(k, j) / at(k, k);
          for (int64_t i = 0; i < k; ++i) el(i, j) = el(i, j) - el(k, j) * at(i, k);
        }
      } else if (!trans) {
        scale_col(j);
        for (int64_t k = 0; k < m; ++k) {
          if (nonunit) el(k, j) = el(k, j) / at(k, k);
          for (int64_t i = k + 1; i < m; ++i) el(i, j) = el(i, j) - el(k, j) * at(i, k);
        }
      } else if (upper) {
        for (int64_t i = 0; i < m; ++i) {
          float t = minus_terms(alpha * el(i, j), i, def, &el(0, j),
                                [&](int64_t e) { return at(e, i) * el(e, j); });
          if (nonunit) t = t / at(i, i);
          el(i, j) = t;
        }
      } else {
        for (int64_t i = m - 1; i >= 0; --i) {
          const int64_t k0 = i + 1;
          float t = minus_terms(alpha * el(i, j), m - k0, def, &B[k0 + j * ldb],
                                [&](int64_t e) { return at(k0 + e, i) * el(k0 + e, j); });
          if (nonunit) t = t / at(i, i);
          el(i, j) = t;
        }
      }
    }
    return;
  }
  auto upd = [&](int64_t j, float c, int64_t k) {
    for (int64_t i = 0; i < m; ++i) el(i, j) = el(i, j) - c * el(i, k);
  };
  auto div = [&](int64_t j) {
    for (int64_t i = 0; i < m; ++i) el(i, j) = el(i, j) / at(j, j);
  };
  if (!trans && upper) {
    for (int64_t j = 0; j < n; ++j) {
      scale_col(j);
      for (int64_t k = 0; k < j; ++k) upd(j, at(k, j), k);
      if (nonunit) div(j);
    }
  } else if (!trans) {
    for (int64_t j = n - 1; j >= 0; --j) {
      scale_col(j);
      for (int64_t k = j + 1; k < n; ++k) upd(j, at(k, j), k);
      if (nonunit) div(j);
    }
  } else if (upper) {
    for (int64_t k = n - 1; k >= 0; --k) {
      if (nonunit) div(k);
      for (int64_t j = 0; j < k; ++j) upd(j, at(j, k), k);
      scale_col(k);
    }
  } else {
    for (int64_t k = 0; k < n; ++k) {
      if (nonunit) div(k);
      for (int64_t j = k + 1; j < n; ++j) upd(j, at(j, k), k);
      scale_col(k);
    }
  }
}

// ---- STRMM, side left: row pairs, head plus a four-lane dot ----------------------
enum class lkind { upper_n, lower_n, upper_t, lower_t };

inline void trmm_left(lkind kind, bool def, bool unit, int64_t m, int64_t n, float alpha,
                      const float* A, int64_t lda, float* B, int64_t ldb) {
  if (n == 0) return;
  auto el = [&](int64_t i, int64_t j) -> float& { return B[i + j * ldb]; };
  auto at = [&](int64_t i, int64_t j) { return A[i + j * lda]; };
  if (alpha != 1.0f)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < m; ++i) el(i, j) = el(i, j) * alpha;
  const bool downward = kind == lkind::upper_n || kind == lkind::lower_t;
  std::vector<int64_t> pairs;
  if (downward)
    for (int64_t r = 0; r + 1 < m; r += 2) pairs.push_back(r);
  else
    for (int64_t r = m - 2; r >= 0; r -= 2) pairs.push_back(r);
  const int64_t paired_cols = n / 2 * 2;
  for (int64_t r : pairs) {
    const int64_t k0 = downward ? r + 2 : 0, len = downward ? m - r - 2 : r;
    auto coef = [&](int row, int64_t k) {
      return (kind == lkind::upper_n || kind == lkind::lower_n) ? at(r + row, k) : at(k, r + row);
    };
    std::vector<float> out(2 * n);
    for (int64_t c = 0; c < n; ++c) {
      const float b0 = el(r, c), b1 = el(r + 1, c);
      float h[2];
      switch (kind) {
        case lkind::upper_n:
          h[0] = unit ? b0 + at(r, r + 1) * b1 : at(r, r) * b0 + at(r, r + 1) * b1;
          h[1] = unit ? b1 : at(r + 1, r + 1) * b1;
          break;
        case lkind::lower_n:
          h[0] = unit ? b0 : at(r, r) * b0;
          h[1] = unit ? at(r + 1, r) * b0 + b1 : at(r + 1, r) * b0 + at(r + 1, r + 1) * b1;
          break;
        case lkind::upper_t:
          h[0] = unit ? b0 : at(r, r) * b0;
          h[1] = unit ? at(r, r + 1) * b0 + b1 : at(r + 1, r + 1) * b1 + at(r, r + 1) * b0;
          break;
        case lkind::lower_t:
          h[0] = unit ? b0 + at(r + 1, r) * b1 : at(r, r) * b0 + at(r + 1, r) * b1;
          h[1] = unit ? b1 : at(r + 1, r + 1) * b1;
          break;
      }
      // Singles before the lanes on the def road.
      int64_t pre = 0;
      if (def) {
        const int64_t last_col = c < paired_cols ? (c | 1) : n - 1;
        if (kind == lkind::upper_n) pre = r % 4 == 0 ? 2 : 0;
        if (kind == lkind::upper_t) pre = singles_before_boundary(&B[0 + last_col * ldb]);
        if (kind == lkind::lower_t) pre = singles_before_boundary(&B[r + 2 + last_col * ldb]);
      }
      for (int row = 0; row < 2; ++row) {
        auto term = [&](int64_t e) { return coef(row, k0 + e) * el(k0 + e, c); };
        float s = h[row];
        if (len < 4 || pre < 0 || len < pre + 4) {
          for (int64_t e = 0; e < len; ++e) s = s + term(e);
        } else {
          for (int64_t e = 0; e < pre; ++e) s = s + term(e);
          float l[4] = {s, 0, 0, 0};
          const int64_t nv = (len - pre) / 4 * 4;
          for (int64_t e = 0; e < nv; ++e) l[e % 4] = l[e % 4] + term(pre + e);
          s = (l[0] + l[2]) + (l[1] + l[3]);
          for (int64_t e = pre + nv; e < len; ++e) s = s + term(e);
        }
        out[2 * c + row] = s;
      }
    }
    for (int64_t c = 0; c < n; ++c) {
      el(r, c) = out[2 * c];
      el(r + 1, c) = out[2 * c + 1];
    }
  }
  if (m % 2 && !unit) {
    const int64_t l = downward ? m - 1 : 0;
    for (int64_t c = 0; c < n; ++c) el(l, c) = at(l, l) * el(l, c);
  }
}

// ---- STRMM, side right ------------------------------------------------------------------
inline void trmm_right(bool upper, bool trans, bool unit, int64_t m, int64_t n, float alpha,
                       const float* A, int64_t lda, float* B, int64_t ldb) {
  auto el = [&](int64_t i, int64_t j) -> float& { return B[i + j * ldb]; };
  auto at = [&](int64_t i, int64_t j) { return A[i + j * lda]; };
  auto temp = [&](int64_t j) { return unit ? alpha : alpha * at(j, j); };
  auto mul = [&](int64_t j, float t) {
    for (int64_t i = 0; i < m; ++i) el(i, j) = t * el(i, j);
  };
  auto add = [&](int64_t j, float c, int64_t k) {
    for (int64_t i = 0; i < m; ++i) el(i, j) = el(i, j) + c * el(i, k);
  };
  if (!trans && upper) {
    for (int64_t j = n - 1; j >= 0; --j) {
      mul(j, temp(j));
      for (int64_t k = 0; k < j; ++k) add(j, alpha * at(k, j), k);
    }
  } else if (!trans) {
    for (int64_t j = 0; j < n; ++j) {
      mul(j, temp(j));
      for (int64_t k = j + 1; k < n; ++k) add(j, alpha * at(k, j), k);
    }
  } else if (upper) {
    for (int64_t k = 0; k < n; ++k) {
      for (int64_t j = 0; j < k; ++j) add(j, alpha * at(j, k), k);
      if (temp(k) != 1.0f) mul(k, temp(k));
    }
  } else {
    for (int64_t k = n - 1; k >= 0; --k) {
      for (int64_t j = k + 1; j < n; ++j) add(j, alpha * at(j, k), k);
      if (temp(k) != 1.0f) mul(k, temp(k));
    }
  }
}

}  // namespace strxm_ref
