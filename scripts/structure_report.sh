#!/usr/bin/env bash
# Figures of the source tree's shape, to set side by side before and after a restructuring:
#   (a) per folder under SRC_DIR (every sub-folder too): its files and lines, its own and
#       with its sub-folders';
#   (b) the project's include graph: for every file, the longest chain of #include "x/y.h" of
#       the project's own headers; the longest of all with its length in levels (one level
#       per #include followed), the deepest files, and any project include that names no file;
#   (c) every function definition over 40 lines (file, function, lines), longest first.
#
#   scripts/structure_report.sh [SRC_DIR]      (default: the src folder beside this script)
#
# An include names its room by its first folder: "run/...", "rules/...", "database/...",
# "statements/..." and "claim/..." are under SRC_DIR/generation, "core/...", "settings/...",
# "runlog/...", "app/...", "command/..." and "devsupport/..." under SRC_DIR itself, and the
# rest of the path follows the folders below the room ("run/batch/BatchWalk.h" is
# SRC_DIR/generation/run/batch/BatchWalk.h).
#
# Functions are found by the shape clang-format gives this code (.clang-format): a definition
# is a head that ends with "{" on its last line, at the top level of a file or of a class body,
# and its body ends at the first "}" at the head's own indentation. Control statements,
# classes, structs, enums, namespaces, initialisers and lambdas are not functions, and nothing
# inside a function body (a lambda, a local class) is counted apart from it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
src=${1:-$root/src}
[ -d "$src" ] || { echo "no folder $src" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }
exec python3 - "$src" <<'PYTHON'
import os
import re
import sys

src = os.path.abspath(sys.argv[1])
GENERATION_ROOMS = {"run", "rules", "database", "statements", "claim"}
TOP_ROOMS = {"core", "settings", "runlog", "app", "command", "devsupport"}
SOURCE_ENDINGS = (".cpp", ".h")
LONG_FUNCTION = 40


def rel(path):
    return os.path.relpath(path, os.path.dirname(src))


def read_lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


files = []
for folder, subfolders, names in os.walk(src):
    subfolders.sort()
    for name in sorted(names):
        files.append(os.path.join(folder, name))
lines_of = {}
for path in files:
    with open(path, "rb") as f:
        lines_of[path] = f.read().count(b"\n")

# (a) folders
print("== (a) files and lines per folder (own, then with sub-folders)")
print("%-48s %6s %8s %6s %8s" % ("folder", "files", "lines", "files", "lines"))
folders = sorted({os.path.dirname(p) for p in files} | {src})
all_folders = set()
for folder in folders:
    f = folder
    while True:
        all_folders.add(f)
        if f == src:
            break
        f = os.path.dirname(f)
for folder in sorted(all_folders):
    own = [p for p in files if os.path.dirname(p) == folder]
    deep = [p for p in files if p == folder or p.startswith(folder + os.sep)]
    print("%-48s %6d %8d %6d %8d" % (rel(folder), len(own), sum(lines_of[p] for p in own), len(deep),
                                     sum(lines_of[p] for p in deep)))

# (b) include graph
sources = [p for p in files if p.endswith(SOURCE_ENDINGS)]
include_re = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def resolve(including, name):
    parts = name.split("/")
    if len(parts) > 1 and parts[0] in GENERATION_ROOMS:
        return os.path.join(src, "generation", *parts)
    if len(parts) > 1 and parts[0] in TOP_ROOMS:
        return os.path.join(src, *parts)
    beside = os.path.join(os.path.dirname(including), *parts)
    if os.path.isfile(beside):
        return beside
    return None


edges = {}
unresolved = []
for path in sources:
    targets = []
    for number, line in enumerate(read_lines(path), 1):
        m = include_re.match(line)
        if not m:
            continue
        target = resolve(path, m.group(1))
        if target is None:
            continue  # a header from outside the project (bench, a generated file)
        if not os.path.isfile(target):
            unresolved.append("%s:%d: \"%s\"" % (rel(path), number, m.group(1)))
            continue
        targets.append(os.path.abspath(target))
    edges[path] = targets

# Longest chain from each file; a cycle (headers behind #pragma once may form one) is cut
# where it would come back to a file already on the chain.
best = {}


def longest(path, on_chain):
    if path in best:
        return best[path]
    chain = [path]
    for target in edges.get(path, []):
        if target in on_chain:
            continue
        sub = longest(target, on_chain | {target})
        if len(sub) + 1 > len(chain):
            chain = [path] + sub
    best[path] = chain
    return chain


sys.setrecursionlimit(10000)
for path in sources:
    longest(path, {path})
print()
print("== (b) project includes: the longest chain (levels = #include steps)")
ranked = sorted(sources, key=lambda p: (-(len(best[p]) - 1), rel(p)))
if ranked:
    top = best[ranked[0]]
    print("longest: %d levels" % (len(top) - 1))
    for depth, path in enumerate(top):
        print("  %s%s" % ("  " * depth, rel(path)))
    print("deepest files (levels, file):")
    for path in ranked[:20]:
        print("  %3d  %s" % (len(best[path]) - 1, rel(path)))
    print("files by levels (levels: files):",
          ", ".join("%d: %d" % (k, sum(1 for p in sources if len(best[p]) - 1 == k))
                    for k in sorted({len(best[p]) - 1 for p in sources})))
print("includes of the project that name no file: %d" % len(unresolved))
for line in unresolved:
    print("  " + line)

# (c) long functions
NOT_FUNCTIONS = re.compile(r"^(\}|if|else|for|while|switch|do|try|catch|return|case|default|namespace|class|struct|"
                           r"enum|union|extern|using|typedef|template\s*<[^>]*>\s*(class|struct))\b|^\}")
# ") const noexcept override -> T : m_a(a), m_b(b) {": the end of a definition's head.
HEAD_END = re.compile(r"\)\s*(const|noexcept|override|final|\s)*(->\s*[^{]+)?(:.+)?\{$")
LAMBDA = re.compile(r"\[[^\[\]]*\]\s*(\(|\{|mutable)")
ACCESS = re.compile(r"^((public|private|protected)(\s+\w+)?|signals|Q_SIGNALS)\s*:$")


def head_of(lines, last):
    """The head whose last line is lines[last] (ending with "{"): its first line and its text."""
    first = last
    while first > 0:
        above = lines[first - 1].strip()
        if (not above or above.startswith(("#", "//", "/*", "*")) or above.endswith((";", "{", "}"))
                or ACCESS.match(above) or re.match(r"^Q_[A-Z_]+$", above)):
            break
        first -= 1
    return first, " ".join(l.strip() for l in lines[first:last + 1])


def function_name(head):
    # The name is what stands right before the parameter list's "(".
    m = re.search(r"(operator\s*(\(\)|[^\s(]+)|~?[A-Za-z_][\w:<>,~]*)\s*\(", head)
    return m.group(1).replace(" ", "") if m else None


def is_function_head(head):
    if NOT_FUNCTIONS.match(head) or "(" not in head:
        return False
    before = head[:head.index("(")]
    if "=" in before and "operator" not in before:
        return False  # an initialiser: x = f(...) {
    if LAMBDA.search(head):
        return False
    return bool(HEAD_END.search(head)) and function_name(head) is not None


long_functions = []
for path in sources:
    lines = read_lines(path)
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.rstrip().endswith("{") and not line.lstrip().startswith(("//", "#")):
            first, head = head_of(lines, i)
            if is_function_head(head):
                indent = re.match(r"^\s*", lines[first]).group(0)
                end = i + 1
                while end < len(lines) and not lines[end].startswith(indent + "}"):
                    end += 1
                count = end - first + 1
                if count > LONG_FUNCTION:
                    long_functions.append((count, rel(path), first + 1, function_name(head)))
                i = end + 1
                continue
        i += 1
print()
print("== (c) function definitions over %d lines, longest first (%d)" % (LONG_FUNCTION, len(long_functions)))
print("%6s  %s" % ("lines", "function (file:line)"))
for count, path, number, name in sorted(long_functions, key=lambda t: (-t[0], t[1], t[2])):
    print("%6d  %s (%s:%d)" % (count, name, path, number))
PYTHON
