// The AMD roads of the classic SGEMM drivers: null until the AMD drivers are
// linked in (sgemm.h).
#include "blas3/s/sgemm.h"

namespace qvn {

sgemm_amd_road_set sgemm_amd_roads = {{nullptr}, {nullptr}, {nullptr}};

}  // namespace qvn
