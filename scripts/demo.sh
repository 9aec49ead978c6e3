#!/usr/bin/env bash
# Installs what is missing, builds the library (release preset) and runs the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target qvn_demo qvn_custom_lumora
QVN_VERBOSE=1 ./build/release/qvn_demo ./build/release/libqvn_custom_lumora.so
