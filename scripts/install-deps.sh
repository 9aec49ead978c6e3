#!/usr/bin/env bash
# Installs what the build and the tests need, when missing (Debian packages).
#
#   scripts/install-deps.sh [PACKAGE...]               the build tools and what
#                                                      the tests need, plus the
#                                                      packages named
#   scripts/install-deps.sh --build-only [PACKAGE...]  the build tools only: the
#                                                      library and the demo
#                                                      need nothing else
set -euo pipefail
# ccache is a build tool here: a build that fills the cache lets a later
# build of the tests (scripts/test.sh) reuse the library's objects.
build_tools=(cmake ninja-build g++ ccache)
# libgtest-dev: the test framework. liblapack3 and libblas3: the reference
# LAPACK that a test compares the LAPACK exports with (opened at run time by
# path, never linked). pkg-config: the install test builds a program through
# the installed .pc file.
test_tools=(libgtest-dev liblapack3 libblas3 pkg-config)
wanted=("${build_tools[@]}")
if [[ ${1:-} == --build-only ]]; then
  shift
else
  wanted+=("${test_tools[@]}")
fi
need=()
for pkg in "${wanted[@]}" "$@"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if ((${#need[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
