#!/usr/bin/env python3
"""Where a running process's resident memory goes, from /proc/PID/smaps.

    bench/smaps.py PID [--all] [--anon]

Prints resident kilobytes by kind: the heap (brk and the anonymous arenas of malloc's
threads), anonymous mappings by size class (pictures of a screen or larger are listed one by
one), X shared memory, other shared memory, each shared library (the largest first; --all
lists every one), the program itself, stacks and the rest; then the total, which matches
VmRSS. --anon also lists every anonymous mapping of 1 MB or more with its size, resident
and huge-page kilobytes. Private dirty and swapped memory are shown beside resident memory where they differ.
"""
import collections
import os
import re
import sys

HEADER = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ (\d+)\s*(.*)$")
MB = 1024


def mappings(pid):
    current = None
    with open(f"/proc/{pid}/smaps") as smaps:
        for line in smaps:
            match = HEADER.match(line)
            if match:
                if current:
                    yield current
                start, end, perms, inode, name = match.groups()
                current = {"size": (int(end, 16) - int(start, 16)) // 1024, "perms": perms,
                           "inode": int(inode), "name": name.strip(), "Rss": 0,
                           "Private_Dirty": 0, "Swap": 0, "AnonHugePages": 0}
                continue
            key, _, value = line.partition(":")
            if current is not None and key in current and key not in ("size", "perms", "inode", "name"):
                current[key] = int(value.split()[0])
    if current:
        yield current


def kind(mapping, program):
    name = mapping["name"]
    if name == "[heap]":
        return "heap (brk)"
    if name.startswith("[stack"):
        return "stacks"
    if name.startswith("/SYSV"):
        return "X shared memory (SysV)"
    if name.startswith("/dev/shm") or name.startswith("/memfd:"):
        return "shared memory (" + name.split()[0].split("/")[-1][:24] + ")"
    if name.startswith("["):
        return "kernel " + name
    if name:
        if name == program:
            return "the program"
        return "lib " + name.split("/")[-1].split(" ")[0]
    # Anonymous: malloc arenas of other threads are 64 MB reservations; pictures have their
    # own mappings of a few MB.
    size = mapping["size"]
    if size >= 7 * MB:
        return f"anon >= 7 MB ({size // MB} MB mappings)"
    if size >= 1 * MB:
        return "anon 1-7 MB"
    return "anon < 1 MB"


def main():
    pid = sys.argv[1]
    show_all = "--all" in sys.argv
    show_anon = "--anon" in sys.argv
    try:
        program = os.path.realpath(f"/proc/{pid}/exe")
    except OSError:
        program = ""
    totals = collections.defaultdict(lambda: [0, 0, 0, 0])
    large = []
    for mapping in mappings(pid):
        if not mapping["name"] and mapping["size"] >= MB:
            large.append(mapping)
        row = totals[kind(mapping, program)]
        row[0] += mapping["Rss"]
        row[1] += mapping["Private_Dirty"]
        row[2] += mapping["Swap"]
        row[3] += 1
    libs = {k: v for k, v in totals.items() if k.startswith("lib ")}
    other = {k: v for k, v in totals.items() if not k.startswith("lib ")}
    total = sum(v[0] for v in totals.values())
    print(f"{'kind':44} {'RSS kB':>9} {'dirty kB':>9} {'swap kB':>8} {'maps':>5}")
    for name, row in sorted(other.items(), key=lambda item: -item[1][0]):
        if row[0] or row[2]:
            print(f"{name:44} {row[0]:9} {row[1]:9} {row[2]:8} {row[3]:5}")
    lib_total = [sum(v[i] for v in libs.values()) for i in range(4)]
    print(f"{'shared libraries (all)':44} {lib_total[0]:9} {lib_total[1]:9} {lib_total[2]:8} {lib_total[3]:5}")
    shown = sorted(libs.items(), key=lambda item: -item[1][0])
    for name, row in shown if show_all else shown[:12]:
        print(f"  {name[4:]:42} {row[0]:9} {row[1]:9} {row[2]:8} {row[3]:5}")
    print(f"{'total':44} {total:9}")
    if show_anon:
        print(f"{'anonymous mapping kB':>22} {'RSS kB':>9} {'huge kB':>9}")
        for mapping in large:
            print(f"{mapping['size']:22} {mapping['Rss']:9} {mapping['AnonHugePages']:9}")


if __name__ == "__main__":
    main()
