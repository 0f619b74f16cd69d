#!/usr/bin/env python3
"""Checks how the tracked sources include each other.

Every #include of a tracked header is resolved the way the build resolves it, and the folders
are put on floors: the core (src/), the modules (modules/), the programs and everything else.
The check fails, naming each offending include, when
  - the core or a module includes anything from tools/,
  - the core includes a module,
  - folders include each other in a loop (a folder is the directory of a file; a loop is a
    strongly connected set of two or more folders).
Exits 0 when the layout holds, 1 with one line per finding, 2 on a usage error.
"""

import argparse
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
ROOTS = ["src", "modules", "tests", "tools", "examples"]


def tracked_sources(repo):
    out = subprocess.run(["git", "-C", repo, "ls-files", "*.h", "*.cpp"],
                         check=True, capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if line]


def resolve(name, including, files):
    """The tracked file an include names, or None for a header of Qt or the system."""
    local = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if local in files:
        return local
    for root in ROOTS:
        candidate = os.path.normpath(os.path.join(root, name))
        if candidate in files:
            return candidate
    return None


def floor_findings(source, target):
    if source.startswith(("src/", "modules/")) and target.startswith("tools/"):
        return [f"{source}: includes {target} from tools/"]
    if source.startswith("src/") and target.startswith("modules/"):
        return [f"{source}: the core includes the module header {target}"]
    return []


def folder_loops(edges):
    """The strongly connected sets of two or more folders (Tarjan's algorithm)."""
    index, low, stack, on_stack, loops = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in edges.get(node, ()):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                loops.append(sorted(group))

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return loops


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("repo", nargs="?", default=".", help="the work tree to check")
    args = parser.parse_args()
    files = set(tracked_sources(args.repo))
    findings, edges, examples = [], {}, {}
    for source in sorted(files):
        with open(os.path.join(args.repo, source), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for name in INCLUDE.findall(text):
            target = resolve(name, source, files)
            if target is None:
                continue
            findings += floor_findings(source, target)
            a, b = os.path.dirname(source), os.path.dirname(target)
            if a != b:
                edges.setdefault(a, set()).add(b)
                examples.setdefault((a, b), f"{source} includes {target}")
    for loop in folder_loops(edges):
        links = [examples[(a, b)] for a in loop for b in loop if (a, b) in examples]
        findings.append("folders include each other in a loop: " + ", ".join(loop)
                        + " (" + "; ".join(links) + ")")
    for line in findings:
        print(f"check-layout: {line}", file=sys.stderr)
    if findings:
        return 1
    print(f"check-layout: {len(files)} sources, no include against the floors, no folder loop")
    return 0


if __name__ == "__main__":
    sys.exit(main())
