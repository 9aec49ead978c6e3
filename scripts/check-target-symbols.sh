#!/usr/bin/env bash
# Fails when a weak or COMDAT symbol (an inline function or template instance)
# is defined by objects compiled for two different CPU targets: the linker
# keeps one copy, so code of one target could run another target's
# instructions. Arguments: the library's object files (CMake may pass them
# as one ';'-separated argument).
set -euo pipefail
NM=${NM:-nm}
target_of="$(dirname "${BASH_SOURCE[0]}")/target_of.awk"

objs=()
for a in "$@"; do
  IFS=';' read -r -a parts <<<"$a"
  # Object files only: a target's list also names its precompiled header.
  for o in "${parts[@]}"; do [[ $o == *.o || $o == *.obj ]] && objs+=("$o"); done
done
((${#objs[@]})) || { echo "no object files given"; exit 2; }

# One nm run over every object; -A prefixes each line with its file. A file
# belongs to a target when its object library, its folder or the end of its
# name says so (scripts/target_of.awk).
leaks=$("$NM" -A --defined-only "${objs[@]}" | awk -f "$target_of" -f <(printf '%s' '
  $2 ~ /^[WVu]$/ {
    file = $1; sub(/:[^:]*$/, "", file)
    t = target_of(file, "base")
    key = $3 SUBSEP t
    if (!(key in seen)) { seen[key] = 1; n[$3]++; s[$3] = s[$3] " " t }
  }
  END { for (k in n) if (n[k] > 1) print k ":" s[k] }') | sort)
if [[ -n $leaks ]]; then
  echo "weak symbols defined by objects of different CPU targets:"
  echo "$leaks" | head -50
  echo "$(echo "$leaks" | wc -l) symbol(s) leak across targets"
  exit 1
fi
echo "no weak symbol is shared between CPU targets (${#objs[@]} objects checked)"
