// Per-target namespaces. Every file compiled with a CPU target's flags puts
// all it defines, and every header-defined template or inline function it
// instantiates, inside qvn::<target>, so that no symbol is shared between
// objects compiled for different instruction sets (the linker would keep one
// copy of it, possibly one that the running processor cannot execute).
#pragma once

#ifndef QVN_CPU_TARGET
#error "target_ns.h is only for files compiled for a CPU target"
#endif

#define QVN_TARGET_NS_BEGIN \
  namespace qvn {           \
  namespace QVN_CPU_TARGET {
#define QVN_TARGET_NS_END \
  }                       \
  }
