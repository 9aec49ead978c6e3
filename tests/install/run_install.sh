#!/usr/bin/env bash
# What a user does with the library: install it to a prefix, move the prefix
# elsewhere, then build and run a small C program through pkg-config, through
# plain -I/-L/-l flags and through a CMake project's find_package, and call
# it from Python's ctypes. Nothing may still point at the first prefix.
#
#   run_install.sh CMAKE BUILD_DIR WORK_DIR C_COMPILER GENERATOR MAKE_PROGRAM
#
# Exit status 77 (a skip) when pkg-config or python3 is missing, after the
# other parts ran; scripts/install-deps.sh installs pkg-config.
set -euo pipefail
cmake=$1 build=$2 work=$3 cc=$4 generator=$5 make_program=$6
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAILED: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
first=$work/first prefix=$work/moved
"$cmake" --install "$build" --prefix "$first" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
mv "$first" "$prefix"
if grep -rl -- "$first" "$prefix"; then fail "the files above still name the prefix $first"; fi

pc=$(find "$prefix" -name qvn_custom_lumora.pc)
[[ -n $pc ]] || fail "no qvn_custom_lumora.pc installed"
libdir=$(dirname "$(dirname "$pc")")
incdir=$prefix/include
[[ -f $incdir/qvn_custom_lumora.h && -e $libdir/libqvn_custom_lumora.so ]] || fail "header or library missing"
missing=()

# Plain flags.
"$cc" "$here/app.c" -I"$incdir" -L"$libdir" -lqvn_custom_lumora -Wl,-rpath,"$libdir" -o "$work/app_plain"
"$work/app_plain" || fail "the program built with -I/-L/-l"

# pkg-config, with only the moved prefix on its path.
if command -v pkg-config >/dev/null; then
  export PKG_CONFIG_PATH=$libdir/pkgconfig
  flags=$(pkg-config --cflags --libs qvn_custom_lumora)
  pc_libdir=$(pkg-config --variable=libdir qvn_custom_lumora)
  echo "pkg-config --cflags --libs: $flags"
  [[ $flags == *"$prefix"* && $flags != *"$first"* ]] || fail "pkg-config flags do not name the moved prefix"
  # shellcheck disable=SC2086
  "$cc" "$here/app.c" $flags -Wl,-rpath,"$pc_libdir" -o "$work/app_pkgconfig"
  "$work/app_pkgconfig" || fail "the program built through pkg-config"
else
  missing+=(pkg-config)
fi

# A CMake project finding the package under the moved prefix.
"$cmake" -S "$here/consumer" -B "$work/consumer" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" >"$work/consumer.log" 2>&1 ||
  fail "configuring the find_package project: $(cat "$work/consumer.log")"
"$cmake" --build "$work/consumer" >>"$work/consumer.log" 2>&1 ||
  fail "building the find_package project: $(cat "$work/consumer.log")"
"$work/consumer/app" || fail "the program built through find_package"

# Python, the README's lines as they stand.
if command -v python3 >/dev/null; then
  out=$(LD_LIBRARY_PATH=$libdir python3 "$here/sdot.py")
  echo "python3 sdot.py: $out"
  [[ $out == 14.0 ]] || fail "ctypes call gave '$out'"
else
  missing+=(python3)
fi

if ((${#missing[@]})); then
  echo "NOT RUN: ${missing[*]} not installed"
  exit 77
fi
echo "installed to $first, moved to $prefix: plain, pkg-config, find_package and ctypes builds all run"
