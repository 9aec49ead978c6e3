#!/usr/bin/env bash
# Builds and runs every test suite: release (with the ISA-floor tests, label
# isa-floor, which run under qemu-user), then AddressSanitizer +
# UndefinedBehaviorSanitizer, then the Windows DLL's suite under wine (after
# release, whose results the DLL must reproduce bit for bit). Pass preset
# names to run only those.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
((${#presets[@]})) || presets=(release asan windows)
extra=()
for p in "${presets[@]}"; do
  case $p in
    windows) extra+=(g++-mingw-w64-x86-64-posix wine64) ;;
    release | debug) extra+=(qemu-user) ;;
  esac
done
scripts/install-deps.sh "${extra[@]}"
jobs=$(nproc)
for p in "${presets[@]}"; do
  echo "=== preset $p ==="
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" -j "$jobs"
  ctest --preset "$p" -j "$jobs"
done
