// The AMD roads of the classic SGEMM drivers (sgemm.h): the family-10h and
// FMA4 drivers; tests may put recording stand-ins in their place.
#include "blas3/s/amd/sgemm_amd.h"
#include "blas3/s/sgemm.h"

namespace qvn {

sgemm_amd_road_set sgemm_amd_roads = {
    {&def::sgemm_amd_fam10h_def}, {&cbwr::sgemm_amd_fam10h_cbwr}, {&def::sgemm_amd_fma4_def}};

}  // namespace qvn
