// The AMD family-10h roads of the classic CGEMM drivers (cgemm.h).
#include "blas3/c/amd/cgemm_amd.h"
#include "blas3/c/cgemm.h"

namespace qvn {

cgemm_amd_road_set cgemm_amd_roads = {{&def::cgemm_amd_fam10h_def},
                                      {&cbwr::cgemm_amd_fam10h_cbwr}};

}  // namespace qvn
