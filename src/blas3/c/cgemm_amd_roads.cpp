// The AMD family-10h roads of the classic CGEMM drivers (cgemm.h): empty
// until the family-10h driver is linked in, which leaves such processors on
// the classic path.
#include "blas3/c/cgemm.h"

namespace qvn {

cgemm_amd_road_set cgemm_amd_roads = {{nullptr}, {nullptr}};

}  // namespace qvn
