// QVN_L1_MEMBER(scopy) names the member of the target being compiled
// (scopy_avx2 in a file compiled for avx2), so one text can define the
// members of several targets.
#pragma once

#include "runtime/target_ns.h"

#define QVN_L1_CAT2(a, b) a##_##b
#define QVN_L1_CAT(a, b) QVN_L1_CAT2(a, b)
#define QVN_L1_MEMBER(name) QVN_L1_CAT(name, QVN_CPU_TARGET)
