#!/usr/bin/env python3
"""Which sections of an executable an idle process keeps mapped (bench/footprint.sh).

    footprint_pages.py PAGES EXECUTABLE

PAGES is what footprint_probe writes with FOOTPRINT_PAGES set: each mapping of the executable
("start end file_offset perms") and a line of one '1' (mapped) or '0' per page of it. Prints, per
section of the executable's file (its section headers), its size and how much of it is mapped, in
KiB, and the 64 KiB blocks of the file it is mapped in (the kernel maps the cached pages around a
faulting page in blocks of that size, fault-around); sections under 64 KiB are summed in one
line.
"""

import struct
import sys
from collections import defaultdict
from pathlib import Path

PAGE = 4096
BLOCK = 64 * 1024


def sections(path):
    """(name, file offset, size) of every section that occupies bytes of the file."""
    data = Path(path).read_bytes()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise SystemExit(f"footprint_pages: {path} is not a 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names_offset = headers[shstrndx][4]
    out = []
    for name, kind, _flags, _addr, offset, size, *_ in headers:
        if kind == 8 or size == 0:  # SHT_NOBITS: nothing in the file
            continue
        end = data.index(b"\0", names_offset + name)
        out.append((data[names_offset + name:end].decode(), offset, size))
    return out


def read_pages(path):
    """(file offset, perms) of every mapped page of the executable."""
    lines = Path(path).read_text(encoding="utf-8").splitlines()
    pages = []
    for header, present in zip(lines[0::2], lines[1::2]):
        _start, _end, offset, perms = header.split()
        base = int(offset, 16)
        pages += [(base + i * PAGE, perms) for i, bit in enumerate(present) if bit == "1"]
    return pages


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    pages = read_pages(sys.argv[1])
    secs = sections(sys.argv[2])
    mapped = defaultdict(int)
    blocks = defaultdict(set)
    for offset, _perms in pages:
        for name, start, size in secs:
            lo, hi = max(offset, start), min(offset + PAGE, start + size)
            if lo < hi:
                mapped[name] += hi - lo
                blocks[name].add(offset // BLOCK)
    fmt = "{:<22} {:>9} {:>9} {:>7}"
    print(fmt.format("section", "size", "mapped", "blocks"))
    small_size = small_mapped = 0
    for name, _start, size in secs:
        if size < BLOCK:
            small_size += size
            small_mapped += mapped[name]
            continue
        print(fmt.format(name[:22], size // 1024, mapped[name] // 1024, len(blocks[name])))
    print(fmt.format("smaller sections", small_size // 1024, small_mapped // 1024, ""))
    print(fmt.format("total", sum(s for _, _, s in secs) // 1024, len(pages) * PAGE // 1024, ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
