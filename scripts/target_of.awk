# The CPU target an object file was compiled for, from its path: a file
# belongs to a target when its folder or the end of its name says so (the
# longer names are tried first, so avx512_tkr is not taken for avx). A file
# no target claims gets `other`. A batch of one folder's files
# (CMakeFiles/qvn_objects_<target>.dir/unity/qvn_objects_<target>/...) and
# every other object of a target's object library belong to that target.
# Shared by the weak-symbol check (check-target-symbols.sh) and the ISA-floor
# scan (tests/isa_floor), so the two always agree on which object is whose.
function target_of(path, other,   n, parts, dir, stem, i, j, t, ts) {
  n = split(path, parts, "/")
  dir = parts[n - 1]
  stem = parts[n]; sub(/\..*$/, "", stem)
  split("avx512_tkr avx512 avx2 mc3 cbwr avx mc def fma4 fam10h", ts, " ")
  for (j = 1; j < n; j++)
    for (i = 1; i <= 10; i++)
      if (parts[j] == ("qvn_objects_" ts[i]) || parts[j] == ("qvn_objects_" ts[i] ".dir")) return ts[i]
  for (i = 1; i <= 10; i++) {
    t = ts[i]
    if (dir == t || stem ~ ("_" t "$")) return t
  }
  return other
}
