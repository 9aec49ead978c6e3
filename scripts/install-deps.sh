#!/usr/bin/env bash
# Installs what the build and the tests need, when missing (Debian packages).
set -euo pipefail
need=()
# liblapack3 and libblas3: the reference LAPACK that a test compares the
# LAPACK exports with (opened at run time by path, never linked).
for pkg in cmake ninja-build g++ libgtest-dev liblapack3 libblas3; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
for pkg in "$@"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if ((${#need[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
