#!/usr/bin/env bash
# Installs the build tools when missing, builds the library and the demo (demo
# preset: no tests, no benchmark, so neither a test framework nor a peer
# library is needed) on every core, and runs the demo through the shared
# library with its one-line report of every call.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --build-only
cmake --preset demo >/dev/null
cmake --build --preset demo -j "$(nproc)"
QVN_VERBOSE=1 ./build/demo/qvn_demo ./build/demo/libqvn_custom_lumora.so
