#!/usr/bin/env python3
"""Lists the loops of an object file (backward branches over at least MIN
instructions) with their size, floating-point multiplies and adds, stack
accesses and register-to-register vector copies: a spilled accumulator shows
as stack accesses in a loop full of multiplies and adds.

    bench/hot_loops.py build/release/CMakeFiles/qvn_objects.dir/src/<file>.o [MIN]
"""
import re
import subprocess
import sys


def functions(obj):
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-C", obj],
                         capture_output=True, text=True, check=True).stdout
    name, body = None, []
    for line in out.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if m:
            if name:
                yield name, body
            name, body = m.group(1), []
            continue
        m = re.match(r"^\s+([0-9a-f]+):\s+(.*)$", line)
        if m and name:
            body.append((int(m.group(1), 16), m.group(2)))
    if name:
        yield name, body


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    least = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    print(" insns  fp  stack  copies  function @ loop start")
    for name, body in functions(sys.argv[1]):
        where = {a: i for i, (a, _) in enumerate(body)}
        for i, (a, text) in enumerate(body):
            m = re.match(r"^j\w+\s+([0-9a-f]+)", text)
            if not m:
                continue
            target = int(m.group(1), 16)
            if target >= a or target not in where:
                continue
            loop = [t for _, t in body[where[target]:i + 1]]
            if len(loop) < least:
                continue
            stack = sum(1 for t in loop if "rsp" in t and not t.startswith("lea"))
            copies = sum(1 for t in loop if re.match(r"v?mov\w*\s+%[xyz]mm\d+,%[xyz]mm\d+$", t))
            fp = sum(1 for t in loop if re.match(r"v?(mul|add|fmadd\w*)[ps]d\b", t))
            print(f"{len(loop):6d} {fp:3d} {stack:6d} {copies:7d}  {name[:100]} @{target:x}")


if __name__ == "__main__":
    main()
