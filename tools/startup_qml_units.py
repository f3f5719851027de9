# gdb script of tools/startup-order.sh: appends to the file OUT (set before this script is read,
# `python OUT = "..."`) the symbol of each compiled QML unit the launcher looks up, once, in the
# order of the first lookup. The units are the ones qmlcachegen compiled into the executable; the
# module's registry hands them out by resource path.
import gdb

seen = set()


class Returned(gdb.FinishBreakpoint):
    def stop(self):
        unit = int(gdb.parse_and_eval("$rax"))
        if unit:
            data = int(gdb.parse_and_eval(f"*(unsigned long *) {unit}"))
            symbol = gdb.execute(f"info symbol {data}", to_string=True).split()[0]
            if symbol not in seen:
                seen.add(symbol)
                with open(OUT, "a", encoding="utf-8") as out:  # noqa: F821 (set by the caller)
                    out.write(symbol + "\n")
        return False

    def out_of_scope(self):
        pass


class Lookup(gdb.Breakpoint):
    def stop(self):
        Returned(gdb.newest_frame(), internal=True)
        return False


gdb.execute("set print asm-demangle off")
gdb.execute("set print demangle off")
Lookup("_ZN12_GLOBAL__N_18Registry16lookupCachedUnitERK4QUrl")
