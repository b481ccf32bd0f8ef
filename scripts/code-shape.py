#!/usr/bin/env python3
"""Prints the shape of the project's C++ code: the longest functions, the
files over 400 lines, and the includes between folders (which folder's files
include which folder's headers, and how often). Run it from anywhere:
    python3 scripts/code-shape.py [--top N] [--root CHECKOUT]
The function figures are of the shipped code (tests, fuzz targets and
benchmarks left out); the file sizes and includes cover everything.
Functions are found as the project writes them: a definition that starts at
the first column and ends at the first closing brace there."""
import argparse
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_FOLDERS = ("lexstore", "lexsetup", "tools", "tests", "fuzz", "bench")
EXTENSIONS = (".h", ".cpp")
SIGNATURE = re.compile(r"^[A-Za-z_][^;]*\(")
NOT_FUNCTIONS = ("namespace", "class", "struct", "enum", "using", "template", "typedef", "extern", "static_assert")
INCLUDE = re.compile(r'^#include "([^"]+)"')


def is_shipped(path):
    return path.split(os.sep)[0] not in ("tests", "fuzz", "bench") and os.sep + "tests" + os.sep not in path


def source_files():
    for top in SOURCE_FOLDERS:
        for folder, folders, files in os.walk(os.path.join(ROOT, top)):
            folders[:] = sorted(f for f in folders if f != "corpus")
            for name in sorted(files):
                if name.endswith(EXTENSIONS):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def functions(path, lines):
    """(length, where) of each definition: a line at the first column with
    an opening parenthesis whose signature (on up to five lines) ends in an
    opening brace, up to the next closing brace at the first column."""
    number = 0
    while number < len(lines):
        line = lines[number]
        if SIGNATURE.match(line) and not line.startswith(NOT_FUNCTIONS) and not line.rstrip().endswith("}"):
            end = number
            while end < min(number + 5, len(lines)) and not lines[end].rstrip().endswith("{"):
                if lines[end].rstrip().endswith(";"):
                    break
                end += 1
            if end < len(lines) and lines[end].rstrip().endswith("{"):
                close = end + 1
                while close < len(lines) and not lines[close].startswith("}"):
                    close += 1
                yield close - number + 1, "%s:%d %s" % (path, number + 1, line.strip()[:70])
                number = close
        number += 1


def module(path):
    """The folder a file belongs to, its tests counted with it."""
    parts = os.path.dirname(path).split(os.sep)
    if "tests" in parts[1:]:
        parts = parts[: parts.index("tests", 1)]
    return "/".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--top", type=int, default=15, help="how many of the longest functions (15)")
    parser.add_argument("--root", help="the checkout to measure (this one)")
    arguments = parser.parse_args()
    top = arguments.top
    global ROOT
    if arguments.root:
        ROOT = os.path.abspath(arguments.root)

    files = list(source_files())
    by_name = collections.defaultdict(list)
    for path in files:
        by_name[os.path.basename(path)].append(path)

    lengths, long_files = [], []
    edges = collections.Counter()
    unresolved = 0
    for path in files:
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        if len(lines) > 400:
            long_files.append((len(lines), path))
        if is_shipped(path):
            lengths.extend(functions(path, lines))
        for line in lines:
            match = INCLUDE.match(line)
            if not match:
                continue
            written = match.group(1)
            here = os.path.normpath(os.path.join(os.path.dirname(path), written))
            candidates = [here] if here in files else [p for p in by_name[os.path.basename(written)] if p.endswith(written)]
            if len(candidates) != 1:
                unresolved += 1
                continue
            if module(candidates[0]) != module(path):
                edges[(module(path), module(candidates[0]))] += 1

    lengths.sort(reverse=True)
    sizes = sorted(n for n, _ in lengths)
    print("functions: %d; median %d lines, 90th percentile %d" %
          (len(sizes), sizes[len(sizes) // 2], sizes[int(len(sizes) * 0.9)]))
    print("\nthe %d longest shipped functions:" % top)
    for n, where in lengths[:top]:
        print("  %4d  %s" % (n, where))
    print("\nfiles over 400 lines:")
    for n, path in sorted(long_files, reverse=True):
        print("  %4d  %s" % (n, path))
    print("\nincludes between folders (from -> to: count):")
    for (source, target), count in sorted(edges.items()):
        print("  %s -> %s: %d" % (source, target, count))
    if unresolved:
        print("\n(%d includes name a header outside the tree or one of several of that name)" % unresolved)
    return 0


if __name__ == "__main__":
    sys.exit(main())
