#!/usr/bin/env bash
# Builds and runs every test suite: release (with the ISA-floor tests, label
# isa-floor, which run under qemu-user), then a short fixed-seed run of the
# fuzzing harness over every export (fuzz: clang's libFuzzer, linking the
# release build's kernel objects), then ThreadSanitizer over the 16-thread
# test of tests/robust (tsan: the target-independent code instrumented, where
# all shared state lives, linked with the release build's kernel objects),
# then AddressSanitizer + UndefinedBehaviorSanitizer, then the Windows DLL's
# suite under wine (after release, whose results the DLL must reproduce bit
# for bit). Pass preset names to run only those.
#
# Every phase (configure, build, test) of every preset prints its wall and
# CPU time, the compiler cache's hits, and ctest's slowest tests, so that
# growth shows in every log. A run longer than the budget (40 minutes on two
# cores, scaled by the cores this machine has) prints a warning; it never
# fails for that.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
((${#presets[@]})) || presets=(release fuzz tsan asan windows)
extra=(ccache)
for p in "${presets[@]}"; do
  case $p in
    windows) extra+=(g++-mingw-w64-x86-64-posix wine64) ;;
    release | debug) extra+=(qemu-user) ;;
    fuzz) extra+=(clang libclang-rt-dev) ;;
  esac
done
scripts/install-deps.sh "${extra[@]}"
jobs=$(nproc)
budget_minutes=40

# Wall seconds and CPU seconds (this shell's children) of one command.
declare -a summary=()
run_phase() {
  local label=$1
  shift
  local t0 c0 t1 c1
  t0=$(date +%s.%N)
  c0=$(cpu_seconds)
  local rc=0
  "$@" || rc=$?
  t1=$(date +%s.%N)
  c1=$(cpu_seconds)
  local line
  line=$(awk -v l="$label" -v a="$t0" -v b="$t1" -v c="$c0" -v d="$c1" \
    'BEGIN { printf "%-22s wall %7.1f s   cpu %8.1f s", l, b - a, d - c }')
  echo "--- $line"
  summary+=("$line")
  return "$rc"
}
# User + system time of finished children, in seconds.
cpu_seconds() {
  local ticks
  ticks=$(getconf CLK_TCK)
  # Fields 16 and 17 of /proc/self/stat: cutime and cstime of the subshell's
  # parent (this script), read through $$.
  awk -v t="$ticks" '{ printf "%.2f", ($16 + $17) / t }' "/proc/$$/stat"
}

# ctest output: keep it, and list the slowest tests.
run_ctest() {
  local p=$1 log=build/$1/ctest.log
  local rc=0
  ctest --preset "$p" -j "$jobs" 2>&1 | tee "$log" || rc=$?
  echo "--- slowest tests of $p:"
  grep -E 'Test +#[0-9]+: ' "$log" | sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/' |
    sort -rn | head -10 | awk '{ printf "      %7.2f s  %s\n", $1, $2 }'
  return "$rc"
}

configure() { cmake --preset "$1" >/dev/null; }
# The fuzz, tsan and asan presets link the release build's per-target kernel
# objects: they are built first when the release preset has not run.
build() {
  if [[ $1 == fuzz || $1 == tsan || $1 == asan ]]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$jobs" --target qvn_kernels
  fi
  cmake --build --preset "$1" -j "$jobs"
}

start=$(date +%s)
command -v ccache >/dev/null && ccache -z >/dev/null

# The phase table and the budget line, also when a phase fails.
report() {
  local total=$(($(date +%s) - start))
  echo "=== phases"
  printf '%s\n' "${summary[@]}"
  local scaled=$((total * jobs / 2))
  printf 'total wall %d min %02d s on %d cores (%d min scaled to 2 cores)\n' \
    $((total / 60)) $((total % 60)) "$jobs" $((scaled / 60))
  if ((scaled > budget_minutes * 60)); then
    echo "WARNING: this run took longer than the budget of $budget_minutes minutes on 2 cores" \
      "($((scaled / 60)) min scaled): CI's limit is 90 minutes on a machine that may have only 2 cores."
  fi
}
trap report EXIT
for p in "${presets[@]}"; do
  echo "=== preset $p ==="
  run_phase "$p configure" configure "$p"
  run_phase "$p build" build "$p"
  if command -v ccache >/dev/null; then
    echo "--- compiler cache so far: $(ccache -s | grep -E '^ *Hits:' | head -1 | sed 's/^ *//')"
  fi
  echo "--- where $p's build time went (ninja's log; cache hits cost next to nothing):"
  scripts/build-cost "build/$p" --top 5 | sed 's/^/    /' || true
  run_phase "$p test" run_ctest "$p"
done

