// Dispatchers of the rank-1 updates SGER, DGER and CGERC, and the internal
// entries that the LAPACK code calls. The CGERU, ZGERU and ZGERC members have
// no dispatcher: nothing in the library selects them.
#include "blas2/ger/ger.h"
#include "blas2/level2.h"
#include "blas2/level2_complex.h"
#include "runtime/dispatch.h"

namespace qvn {

#define QVN_GER_PARAMS_P(T) (QVN_GER_PARAMS(T))
#define QVN_GER_ARGS_P (QVN_GER_ARGS)

QVN_DISPATCHER(sger, void, QVN_GER_PARAMS_P(float), QVN_GER_ARGS_P)
QVN_DISPATCHER(dger, void, QVN_GER_PARAMS_P(double), QVN_GER_ARGS_P)
QVN_DISPATCHER(cgerc, void, QVN_GER_PARAMS_P(float), QVN_GER_ARGS_P)

void sger_entry(QVN_GER_PARAMS(float)) { sger_dispatch(QVN_GER_ARGS); }
void dger_entry(QVN_GER_PARAMS(double)) { dger_dispatch(QVN_GER_ARGS); }
void cgerc_entry(QVN_GER_PARAMS(float)) { cgerc_dispatch(QVN_GER_ARGS); }

}  // namespace qvn

#undef QVN_GER_PARAMS_P
#undef QVN_GER_ARGS_P
