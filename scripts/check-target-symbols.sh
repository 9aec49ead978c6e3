#!/usr/bin/env bash
# Fails when a weak or COMDAT symbol (an inline function or template instance)
# is defined by objects compiled for two different CPU targets: the linker
# keeps one copy, so code of one target could run another target's
# instructions. Arguments: the library's object files.
set -euo pipefail
NM=${NM:-nm}

target_of() {
  local path=$1 dir stem t
  dir=$(basename "$(dirname "$path")")
  stem=$(basename "$path"); stem=${stem%%.*}
  for t in avx512_tkr avx512 avx2 mc3 cbwr avx mc def; do
    if [[ $dir == "$t" || $stem == *_"$t" ]]; then echo "$t"; return; fi
  done
  echo base
}

# CMake may pass the object list as one ';'-separated argument.
objs=()
for a in "$@"; do IFS=';' read -r -a parts <<<"$a"; objs+=("${parts[@]}"); done

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
for obj in "${objs[@]}"; do
  t=$(target_of "$obj")
  # Weak definitions: W/V (and u, unique globals).
  "$NM" --defined-only "$obj" | awk -v t="$t" -v o="$obj" '$2 ~ /^[WVu]$/ {print $3, t, o}' >>"$tmp"
done
# Code of the base (target-independent) objects never carries target flags,
# so only symbols that two different targets define are a leak; a base object
# sharing a weak symbol with a target object is one too.
leaks=$(sort -k1,1 -k2,2 -u "$tmp" | awk '{n[$1]++; s[$1]=s[$1] " " $2} END {for (k in n) if (n[k] > 1) print k ":" s[k]}' | sort)
if [[ -n $leaks ]]; then
  echo "weak symbols defined by objects of different CPU targets:"
  echo "$leaks" | head -50
  echo "$(echo "$leaks" | wc -l) symbol(s) leak across targets"
  exit 1
fi
echo "no weak symbol is shared between CPU targets (${#objs[@]} objects checked)"
