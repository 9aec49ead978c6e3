#!/usr/bin/env python3
"""Runs the gtest cases of one source file of a test program, in one process.

  run_file_cases.py PROGRAM --file tests/x/test_y.cpp [--shard I N]
  run_file_cases.py PROGRAM --others tests/x/test_a.cpp tests/x/test_b.cpp ...

A test program holds the cases of every test file of its folder. Where a
process per case costs too much (the sanitizer build), each file's cases run
together in one process, in their order in the file, as they did when every
file was a program of its own; cases placed first in a file to meet a fresh
process (first-call state) still do. --shard splits a long file's cases
round-robin over N processes. --others runs the cases whose source is none of
the files listed (cases defined in a header). The program's exit status is
returned; a file with no case is an error.
"""
import json
import os
import subprocess
import sys
import tempfile


def cases(program):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "list.json")
        subprocess.run([program, "--gtest_list_tests", f"--gtest_output=json:{out}"],
                       stdout=subprocess.DEVNULL, check=True)
        with open(out) as f:
            doc = json.load(f)
    for suite in doc.get("testsuites", []):
        for case in suite.get("testsuite", []):
            yield suite["name"] + "." + case["name"], os.path.normpath(case.get("file", ""))


def same_file(path, rel):
    # The compiler saw the file as ../../tests/..., ./tests/... or absolute.
    return path == rel or path.endswith(os.sep + rel)


def main(argv):
    program, mode, rest = argv[0], argv[1], argv[2:]
    if mode == "--file":
        rel = os.path.normpath(rest[0])
        shard, count = 0, 1
        if len(rest) > 1:
            if rest[1] != "--shard" or len(rest) != 4:
                print(f"usage: {sys.argv[0]} PROGRAM --file FILE [--shard I N]")
                return 2
            shard, count = int(rest[2]), int(rest[3])
        names = [n for n, f in cases(program) if same_file(f, rel)]
        if not names:
            print(f"no gtest case of {rel} in {program}")
            return 1
        names = names[shard::count]
    else:
        rels = [os.path.normpath(r) for r in rest]
        names = [n for n, f in cases(program) if not any(same_file(f, r) for r in rels)]
        if not names:
            print("every case belongs to one of the program's files")
            return 0
    sys.stdout.flush()
    return subprocess.run([program, "--gtest_filter=" + ":".join(names)]).returncode


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
