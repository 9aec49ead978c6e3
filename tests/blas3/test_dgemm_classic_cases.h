// Moved beside the classic tests.
#include "blas3/d/test_dgemm_classic_cases.h"
