// The single-complex block reflector that CUNGQR and CUNMQR apply.
#pragma once

#include <cstdint>

namespace qvn {

// C := op(H)*C (SIDE "L") or C*op(H) ("R") with H = I - V*T*V^H (I - V^H*T*V
// for rows); TRANS "N" applies H, any other letter H^H. WORK: LDWORK by K,
// LDWORK >= N (left) or M (right).
void CLARFB(const char* side, const char* trans, const char* direct, const char* storev,
            const int64_t* m, const int64_t* n, const int64_t* k, const float* v,
            const int64_t* ldv, const float* t, const int64_t* ldt, float* c,
            const int64_t* ldc, float* work, const int64_t* ldwork, int64_t side_len = 1,
            int64_t trans_len = 1, int64_t direct_len = 1, int64_t storev_len = 1);

}  // namespace qvn
