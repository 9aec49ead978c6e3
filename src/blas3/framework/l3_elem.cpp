// The routine names of the level-3 operations per precision, by operation
// code (GEMM, SYMM, HEMM, SYRK, HERK, SYR2K, HER2K, TRMM, TRSM, GEMMT). The
// real precisions name the Hermitian codes after their symmetric twins,
// which they are on real data.
#include "blas3/framework/l3_elem.h"

namespace qvn {

const char* const l3_op_names_s[l3_op_count] = {"SGEMM",  "SSYMM", "SSYMM", "SSYRK", "SSYRK",
                                                "SSYR2K", "SSYR2K", "STRMM", "STRSM", "SGEMMT"};
const char* const l3_op_names_d[l3_op_count] = {"DGEMM",  "DSYMM", "DSYMM", "DSYRK", "DSYRK",
                                                "DSYR2K", "DSYR2K", "DTRMM", "DTRSM", "DGEMMT"};
const char* const l3_op_names_c[l3_op_count] = {"CGEMM",  "CSYMM", "CHEMM", "CSYRK", "CHERK",
                                                "CSYR2K", "CHER2K", "CTRMM", "CTRSM", "CGEMMT"};
const char* const l3_op_names_z[l3_op_count] = {"ZGEMM",  "ZSYMM", "ZHEMM", "ZSYRK", "ZHERK",
                                                "ZSYR2K", "ZHER2K", "ZTRMM", "ZTRSM", "ZGEMMT"};

}  // namespace qvn
