#!/usr/bin/env python3
"""Breakdown by mapping of two idle processes kept by bench/footprint.sh (FOOTPRINT_SMAPS_DIR).

    footprint_smaps.py SUBJECT.smaps FLOOR.smaps [--top N]
    footprint_smaps.py DIR [--top N]

With two files: the resident memory of SUBJECT beside FLOOR's, grouped by mapping kind, and the
difference. With a folder: every <scenario>_<backend>.smaps in it against floor_<backend>.smaps.

Kinds: the brk heap; anonymous mappings by what they are (malloc arenas of other threads, each
with its reserved tail; thread stacks, each behind its guard page; blocks mapped alone by
malloc, by size class); the main stack; each shared library's private dirty pages (its data and
relocations) and its clean pages; the executable; Qt's QML disk cache files; fonts; shared
memory (the X backing store of the software backend, MIT-SHM); other files. Rss, Pss and private
dirty in KiB.
"""

import argparse
import re
import sys
from collections import defaultdict
from pathlib import Path

HEADER = re.compile(r"^([0-9a-f]+)-([0-9a-f]+) (\S{4}) \S+ \S+ \d+\s*(.*)$")
FONT_SUFFIXES = (".ttf", ".otf", ".ttc", ".pfb", ".pcf", ".pcf.gz", ".woff", ".woff2")
ARENA_BYTES = 64 * 1024 * 1024


def read_maps(path):
    maps = []
    current = None
    for line in Path(path).read_text(encoding="utf-8", errors="replace").splitlines():
        m = HEADER.match(line)
        if m:
            current = {
                "start": int(m.group(1), 16),
                "end": int(m.group(2), 16),
                "perms": m.group(3),
                "name": m.group(4).strip(),
            }
            maps.append(current)
            continue
        if current is None or ":" not in line:
            continue
        key, _, rest = line.partition(":")
        fields = rest.split()
        if fields and fields[0].isdigit():
            current[key] = int(fields[0])
    return maps


def size_class(kib):
    for limit, label in ((256, "< 256 KiB"), (1024, "256 KiB - 1 MiB"), (4096, "1 - 4 MiB"),
                         (16384, "4 - 16 MiB")):
        if kib < limit:
            return label
    return ">= 16 MiB"


def classify(maps):
    """Yields (kind, mapping) for every mapping."""
    for i, m in enumerate(maps):
        name = m["name"]
        size = (m["end"] - m["start"]) // 1024
        prev = maps[i - 1] if i > 0 else None
        nxt = maps[i + 1] if i + 1 < len(maps) else None
        if name == "[heap]":
            yield "heap (brk: main arena)", m
        elif name == "[stack]":
            yield "stack (main thread)", m
        elif name.startswith("["):
            yield "kernel " + name, m
        elif name == "":
            if m["perms"] == "---p":
                yield "anon: reserved (no access)", m
                continue
            # A thread stack: rw-p right above a one-page (or larger) guard of the same mapping.
            guard_below = (prev is not None and prev["name"] == "" and prev["perms"] == "---p"
                           and prev["end"] == m["start"])
            # A malloc arena of another thread: a 64 MiB-aligned start with the rest of its
            # 64 MiB reserved right after it.
            aligned = m["start"] % ARENA_BYTES == 0
            reserved_after = (nxt is not None and nxt["name"] == "" and nxt["perms"] == "---p"
                              and nxt["start"] == m["end"])
            if aligned and (reserved_after or size == ARENA_BYTES // 1024):
                yield "anon: malloc arena (other threads)", m
            elif guard_below and size in range(64, 16 * 1024 + 1):
                yield "anon: thread stack", m
            else:
                yield "anon: other, " + size_class(size), m
        elif name.startswith("/SYSV") or name.startswith("/dev/shm") or "memfd:" in name:
            yield "shared memory (SysV/memfd: X backing store, ...)", m
        elif name.endswith(".qmlc") or "/qmlcache/" in name:
            yield "QML disk cache", m
        elif name.lower().endswith(FONT_SUFFIXES) or "/fonts/" in name:
            yield "fonts", m
        elif ".so" in Path(name).name:
            dirty = m.get("Private_Dirty", 0) > 0 or "w" in m["perms"]
            lib = Path(name.replace(" (deleted)", "")).name
            yield ("so dirty: " if dirty else "so clean: ") + lib, m
        elif name.endswith("/halvolauncher") or name.endswith("/minimal_window"):
            part = {"r-xp": "code", "rw-p": "data"}.get(m["perms"], "read-only")
            yield f"executable, {part}", m
        else:
            yield "file: " + Path(name).name, m


def totals(maps):
    out = defaultdict(lambda: defaultdict(int))
    for kind, m in classify(maps):
        for key in ("Rss", "Pss", "Private_Dirty", "Anonymous"):
            out[kind][key] += m.get(key, 0)
        out[kind]["count"] += 1
    return out


def group(kind):
    """The coarse group of a kind, for the summary."""
    if kind.startswith("so dirty: "):
        return "shared libraries, private dirty"
    if kind.startswith("so clean: "):
        return "shared libraries, clean"
    if kind.startswith("anon: other"):
        return "anon: other (malloc's own mappings, Qt's images, ...)"
    if kind.startswith("file: "):
        return "other files"
    if kind.startswith("executable"):
        return "executable"
    return kind


def compare(subject_path, floor_path, top):
    subject = totals(read_maps(subject_path))
    floor = totals(read_maps(floor_path))
    print(f"== {Path(subject_path).name} against {Path(floor_path).name} (KiB)")
    fmt = "{:<58} {:>8} {:>8} {:>8} {:>8} {:>6}"
    print(fmt.format("group", "Rss", "floor", "diff", "PrivDty", "maps"))
    groups_s, groups_f = defaultdict(lambda: defaultdict(int)), defaultdict(lambda: defaultdict(int))
    for src, dst in ((subject, groups_s), (floor, groups_f)):
        for kind, t in src.items():
            for key, v in t.items():
                dst[group(kind)][key] += v
    names = sorted(set(groups_s) | set(groups_f),
                   key=lambda g: -(groups_s[g]["Rss"] - groups_f[g]["Rss"]))
    for g in names:
        s, f = groups_s[g], groups_f[g]
        if s["Rss"] == 0 and f["Rss"] == 0:
            continue
        print(fmt.format(g[:58], s["Rss"], f["Rss"], s["Rss"] - f["Rss"], s["Private_Dirty"],
                         s["count"]))
    total_s = sum(t["Rss"] for t in subject.values())
    total_f = sum(t["Rss"] for t in floor.values())
    print(fmt.format("total", total_s, total_f, total_s - total_f, "", ""))
    print(f"-- the {top} kinds that grew most")
    kinds = sorted(set(subject) | set(floor),
                   key=lambda k: -(subject[k]["Rss"] - floor[k]["Rss"]))
    for k in kinds[:top]:
        s, f = subject[k], floor[k]
        print(fmt.format(k[:58], s["Rss"], f["Rss"], s["Rss"] - f["Rss"], s["Private_Dirty"],
                         s["count"]))
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("paths", nargs="+")
    parser.add_argument("--top", type=int, default=25)
    args = parser.parse_args()
    if len(args.paths) == 2:
        compare(args.paths[0], args.paths[1], args.top)
        return 0
    if len(args.paths) != 1 or not Path(args.paths[0]).is_dir():
        parser.error("give two smaps files or one folder")
    folder = Path(args.paths[0])
    found = False
    for path in sorted(folder.glob("*.smaps")):
        stem = path.stem
        if stem.startswith(("floor_", "reference_")):
            continue
        backend = stem.rsplit("_", 1)[-1]
        floor = folder / f"floor_{backend}.smaps"
        if floor.exists():
            compare(path, floor, args.top)
            found = True
    if not found:
        print(f"footprint_smaps: no launcher and floor pair in {folder}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
