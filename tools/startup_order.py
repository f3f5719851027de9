#!/usr/bin/env python3
"""Linker script that lays out first what a start-up used (tools/startup-order.sh).

    startup_order.py EXECUTABLE --functions PROFILE... [--qml-units LIST...]

Each PROFILE is a callgrind dump (--demangle=no) of one run of EXECUTABLE; the functions of
EXECUTABLE that it shows were run. Each LIST names, one a line, the data symbols of the compiled
QML units one run looked up (tools/startup_qml_units.py). Prints to standard output a GNU ld
script that puts the functions' sections (compiled with -ffunction-sections) into one output
section ahead of .text, and their jump tables and string literals, the read-only data start-up
reads from everywhere (SHARED_RODATA) and the units' sections (-fdata-sections) into one ahead
of .rodata: those of the first run, then those only the next ones used, the functions in their
order in EXECUTABLE (callers and callees of one file stay side by side), the units in the order
of their first lookup; the other type names and units go into one more section, ahead of that
one. A name the next link no longer has matches nothing.
"""

import argparse
import fnmatch
import re
import subprocess
import sys
from pathlib import Path

NAME = re.compile(r"^(c?(?:ob|fn))=(?:\((\d+)\))?\s*(.*)$")
SYMBOL = re.compile(r"^[A-Za-z0-9_.$]+$")
# callgrind's name for the object of code that no loaded file's ".text" section holds.
UNKNOWN = "???"
# Read-only data that start-up reads wherever its readers lie, small beside the rest: each
# object's string literals and constants that GCC keeps in one section per object rather than
# one per function, moc's tables (the QML type registration reads them all), the type names that
# the io services are looked up by and that QML's casts of our models compare, and the resource
# trees that every resource lookup walks.
SHARED_RODATA = [
    ".rodata.str*",
    ".rodata.cst*",
    ".rodata.*qt_meta_data_*",
    ".rodata.*qt_meta_stringdata_*",
    ".rodata._ZN9QtPrivate16QMetaTypeForType*4nameE",
    ".rodata._ZTSN5boost4asio*",
    ".rodata._ZTSN13halvolauncher2ui*",
    ".rodata._ZL18qt_resource_struct",
    ".rodata._ZL16qt_resource_name",
]


def executed(profile, executable, defined):
    """The names of the functions of EXECUTABLE that PROFILE ran. DEFINED holds the names of the
    functions EXECUTABLE defines."""
    target = Path(executable).resolve()
    names = {"ob": {}, "fn": {}}
    current_ob = None
    found = set()
    with open(profile, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            m = NAME.match(line)
            if not m:
                continue
            key, ident, text = m.groups()
            kind = key.lstrip("c")
            if ident is not None and text:
                names[kind][ident] = text
            value = text if ident is None else names[kind].get(ident, text)
            if key == "ob":
                current_ob = value
            elif key == "fn" and current_ob is not None:
                name = re.sub(r"'\d+$", "", value)
                if current_ob == UNKNOWN:
                    # Valgrind names the object of an address only inside a file's ".text"
                    # section: the functions an earlier order laid out ahead of it (in
                    # ".text.ordered") come under "???", with their own names.
                    if name in defined:
                        found.add(name)
                elif Path(current_ob).resolve() == target:
                    found.add(name)
    # Leaves out what has no symbol ("0x..."), valgrind's own labels ("(below main)").
    return {n for n in found if SYMBOL.match(n) and not n.startswith("0x")}


def addresses(executable):
    out = {}
    listing = subprocess.run(["nm", "--defined-only", executable], check=True,
                             capture_output=True, text=True).stdout
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwW":
            out.setdefault(parts[2], int(parts[0], 16))
    return out


def bulky_data(executable):
    """The data symbols of EXECUTABLE that are large in sum and that start-up reads only a few of:
    the type names (RTTI) and the compiled QML units."""
    listing = subprocess.run(["nm", "--defined-only", executable], check=True,
                             capture_output=True, text=True).stdout
    out = []
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "rRvV" and (
                parts[2].startswith("_ZTS") or parts[2].startswith("_ZN21QmlCacheGeneratedCode")):
            out.append(parts[2])
    return sorted(set(out))


def section_names(name):
    """The input sections a function of this symbol name lives in."""
    out = [".text." + name]
    if name.endswith(".cold"):
        out.append(".text.unlikely." + name[: -len(".cold")])
    if name == "main" or name.startswith("_GLOBAL__sub_I_"):
        out.append(".text.startup." + name)
    # A complete constructor or destructor is often an alias of the base one, which holds the
    # section, and the profile names one of the two (C1E, or C1I for a constructor template).
    for a, b in (("C1", "C2"), ("C2", "C1"), ("D1", "D2"), ("D2", "D1")):
        other = re.sub(a + "([EI])", b + r"\1", name)
        if other != name:
            out.append(".text." + other)
    return out


def print_section(output, before, sections):
    print(f"  {output} :")
    print("  {")
    for section in sections:
        print(f"    *({section})")
    print("  }")
    return f"INSERT BEFORE {before};"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[1])
    parser.add_argument("executable")
    parser.add_argument("--functions", nargs="+", required=True, metavar="PROFILE")
    parser.add_argument("--qml-units", nargs="*", default=[], metavar="LIST")
    args = parser.parse_args()
    where = addresses(args.executable)
    seen = set()
    order = []
    for profile in args.functions:
        fresh = executed(profile, args.executable, where) - seen
        if not fresh:
            print(f"startup_order: {profile} ran no function of {args.executable}",
                  file=sys.stderr)
        order += sorted(fresh, key=lambda n: (where.get(n, 1 << 64), n))
        seen |= fresh
    functions = []
    for name in order:
        functions += [s for s in section_names(name) if s not in functions]
    # A function's jump tables and, for some functions, its string literals lie in sections named
    # after its own section (the base constructor's, say, when the profile names the complete one).
    rodata = []
    for section in functions:
        own = section[len(".text."):]
        if not own.startswith(("unlikely.", "startup.")):
            rodata += [f".rodata.{own}", f".rodata.{own}.str*"]
    rodata += SHARED_RODATA
    first_unit = len(rodata)
    for listed in args.qml_units:
        for line in Path(listed).read_text(encoding="utf-8").splitlines():
            section = ".rodata." + line.strip()
            if line.strip() and section not in rodata:
                rodata.append(section)
    print("/* What the launcher uses from its start until it is idle, signed out and then signed in,")
    print("   ahead of the rest: the functions it runs before the other code, their jump tables and")
    print("   string literals, the read-only data it reads from everywhere and the compiled QML units")
    print("   it reads before the other read-only data, the type names and units it does not read")
    print("   out of the way. The pages a start-up touches stay resident.")
    print("   Written by tools/startup-order.sh; the release link of the launcher reads it. */")
    # Each output section is a script of its own: INSERT places the statements before it.
    print("SECTIONS")
    print("{")
    insert = print_section(".text.ordered", ".text", functions)
    print("}")
    print(insert)
    # The type names and QML units that start-up does not read go ahead of the ordered data, out
    # of the way: what is left in .rodata after it (the resources and the literals, tables and
    # constants of the other functions) is small, so the few pieces of it start-up reads lie
    # close together.
    cold = [f".rodata.{symbol}" for symbol in bulky_data(args.executable)]
    cold = [c for c in cold if not any(fnmatch.fnmatchcase(c, r) for r in rodata)]
    print("SECTIONS")
    print("{")
    print_section(".rodata.cold", ".rodata", cold)
    insert = print_section(".rodata.ordered", ".rodata", rodata)
    print("}")
    print(insert)
    units = len(rodata) - first_unit
    print(f"startup_order: {len(order)} functions in {len(functions)} sections, "
          f"{units} QML units", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
