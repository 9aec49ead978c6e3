#!/usr/bin/env bash
# The static half of the ISA floor: disassembles every object of the library
# and fails when one holds an instruction of a higher instruction set than
# its CPU target's (baseline objects count as def). The emulated runs only
# reach what the exports dispatch to today; this also covers members that
# are built but not dispatched yet, and SSE3 in def code, which every
# emulated model has. AVX-512 objects are not scanned (nothing above them is
# emulated or listed here).
#
# The lists name the instructions a compiler emits for these sets (not every
# instruction of each set). Arguments: the object files (CMake may pass them
# as one ';'-separated argument). OBJDUMP overrides the disassembler.
set -euo pipefail
OBJDUMP=${OBJDUMP:-objdump}
target_of="$(dirname "${BASH_SOURCE[0]}")/../../scripts/target_of.awk"

objs=()
for a in "$@"; do
  IFS=';' read -r -a parts <<<"$a"
  # Object files only: a target's list also names its precompiled header.
  for o in "${parts[@]}"; do [[ $o == *.o || $o == *.obj ]] && objs+=("$o"); done
done
((${#objs[@]})) || { echo "no object files given"; exit 2; }

"$OBJDUMP" -d --no-show-raw-insn "${objs[@]}" | awk -v nobj="${#objs[@]}" -f "$target_of" -f <(printf '%s' '
  BEGIN {
    sse3 = "addsubps|addsubpd|haddps|haddpd|hsubps|hsubpd|movddup|movshdup|movsldup|lddqu|fisttp[sl]?"
    ssse3 = "pshufb|palignr|phaddw|phaddd|phaddsw|phsubw|phsubd|phsubsw|pabsb|pabsw|pabsd|pmaddubsw|pmulhrsw|psignb|psignw|psignd"
    sse41 = "pblendvb|pblendw|blendps|blendpd|blendvps|blendvpd|dpps|dppd|ptest|pminsb|pminsd|pmaxsb|pmaxsd|pminuw|pminud|pmaxuw|pmaxud|pmovsx[bwd][wdq]|pmovzx[bwd][wdq]|roundps|roundpd|roundss|roundsd|insertps|extractps|pextrb|pextrd|pextrq|pinsrb|pinsrd|pinsrq|pmulld|pmuldq|packusdw|pcmpeqq|movntdqa|mpsadbw|phminposuw"
    sse42 = "pcmpgtq|pcmpestri|pcmpestrm|pcmpistri|pcmpistrm|crc32[bwlq]?|popcnt[wlq]?"
    vex = "v[a-z0-9]+"
    fma = "vf(n)?m(add|sub|addsub|subadd)[0-9]+[a-z]+"
    avx2 = "vpbroadcast[bwdq]|vperm[dq]|vpermpd|vpermps|vinserti128|vextracti128|vperm2i128|vbroadcasti128|vp?gather[a-z]+|vpmaskmov[dq]|vpsllv[dq]|vpsrlv[dq]|vpsravd|vpblendd"
    bmi = "andn|bextr|blsi|blsr|blsmsk|bzhi|pdep|pext|mulx|rorx|sarx|shlx|shrx|lzcnt[wlq]?"
    above["def"] = "^(" sse3 "|" ssse3 "|" sse41 "|" sse42 "|" vex "|" bmi ")$"
    above["cbwr"] = above["def"]
    above["mc"] = "^(" sse41 "|" sse42 "|" vex "|" bmi ")$"
    above["mc3"] = "^(" vex "|" bmi ")$"
    above["avx"] = "^(" fma "|" avx2 "|vcvtph2ps|vcvtps2ph|" bmi ")$"
    above["avx2"] = "^$"
    # The AMD paths of the def target: AVX with FMA (the FMA4 path) and
    # SSE3 (the family-10h path), each in files of their own.
    above["fma4"] = "^(" avx2 "|vcvtph2ps|vcvtps2ph|" bmi ")$"
    above["fam10h"] = "^(" ssse3 "|" sse41 "|" sse42 "|" vex "|" bmi ")$"
  }
  /^[^ ].*:[ \t]+file format/ { file = $1; sub(/:$/, "", file); t = target_of(file, "def"); next }
  /^[0-9a-f]+ <.*>:$/ { fn = $2; next }
  /^ *[0-9a-f]+:\t/ {
    if (!(t in above)) next
    split($0, f, "\t"); ins = f[2]; split(ins, w, " "); m = w[1]
    bad = (m ~ above[t])
    # avx: integer operations on 256-bit registers, and broadcasts from a
    # register, are AVX2 (AVX has only the permutes and test below).
    if ((t == "avx" || t == "fma4") && m ~ /^vp/ && ins ~ /%ymm/ && m !~ /^(vpermilps|vpermilpd|vperm2f128|vptest)$/) bad = 1
    if ((t == "avx" || t == "fma4") && m ~ /^vbroadcasts[sd]$/ && ins ~ /^[^ ]+ +%xmm/) bad = 1
    # avx2: any EVEX register (zmm, mask registers, xmm/ymm 16-31).
    if (t == "avx2" && ins ~ /%zmm|%k[0-7]|%[xy]mm(1[6-9]|2[0-9]|3[01])/) bad = 1
    if (bad) { key = t " " file " " fn " " m; if (!(key in seen)) { seen[key] = 1; print t ": " file " " fn " " ins; hits++ } }
  }
  END {
    if (hits) { print hits " instruction(s) above their objects'"'"' CPU targets"; exit 1 }
    print "no instruction above its CPU target in " nobj " objects"
  }')
