#!/usr/bin/env python3
"""Prints, one per line, the core sources the fuzz harnesses reach: each header a harness includes,
directly or through another, brings the sources that implement it (those that share its name, and
the sources of its folder that include it), and their includes in turn."""
import os
import re
import sys

root = os.path.abspath(sys.argv[1])
harnesses = sys.argv[2:]
src = os.path.join(root, "src")
include_line = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return include_line.findall(file.read())


def resolve(name, including):
    for base in (os.path.dirname(including), src):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return candidate
    return None


implementers = {}
for folder, _, files in os.walk(os.path.join(src, "core")):
    for name in files:
        if not name.endswith(".cpp"):
            continue
        path = os.path.join(folder, name)
        # A source implements its own header and the headers of its folder it includes: a class
        # is often split over several sources beside its header.
        own = [os.path.splitext(path)[0] + ".h"]
        own += [h for h in (resolve(n, path) for n in includes(path)) if h and os.path.dirname(h) == folder]
        for header in own:
            if header:
                implementers.setdefault(header, set()).add(path)

reached, pending = set(), [os.path.abspath(h) for h in harnesses]
while pending:
    path = pending.pop()
    if path in reached:
        continue
    reached.add(path)
    pending.extend(implementers.get(path, ()))
    for name in includes(path):
        found = resolve(name, path)
        if found:
            pending.append(found)

for path in sorted(reached):
    if path.endswith(".cpp") and path.startswith(os.path.join(src, "core") + os.sep):
        print(path)
