#!/usr/bin/env python3
"""Adds the instruction lines of assembly texts (qor build --asm FILE) to emitted-lines.txt.

Usage: collect_lines.py TITLE FILE.s [TITLE FILE.s ...]
Lines already in the list are skipped; data, include and xdef lines are left out.
"""
import os
import re
import sys

here = os.path.dirname(os.path.abspath(__file__))
target = os.path.join(here, "emitted-lines.txt")


def instruction_lines(path):
    text = open(path, "rb").read().decode("latin-1")
    for line in text.split("\r\n"):
        if line.startswith("\t") and line[3:6] != "dc.":
            head = re.split(r"[.\t ]", line[1:])[0]
            if head not in ("include", "xdef"):
                yield line


existing = [l for l in open(target).read().split("\n") if l != ""]
have = set(existing)
added = []
args = sys.argv[1:]
for title, path in zip(args[0::2], args[1::2]):
    new = sorted(set(l for l in instruction_lines(path) if l not in have))
    have.update(new)
    if new:
        added += ["# -- " + title] + new
open(target, "w").write("\n".join(existing + added) + "\n")
print(f"{len(added)} lines added")
