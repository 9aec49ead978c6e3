// Runtime services: everything other modules may call of subsystem 1.
#pragma once

#include "runtime/core.h"
#include "runtime/cpu.h"
#include "runtime/mem.h"
