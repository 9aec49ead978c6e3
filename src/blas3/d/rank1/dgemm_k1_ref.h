// Moved: the rank-1 reference programs of every real precision.
#include "blas3/framework/rank1_ref.h"
