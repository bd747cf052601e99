#!/usr/bin/env python3
"""The library view's module against the program that loads it.

The module holds the view's own code and takes everything else of ours from the program, which
exports its symbols. Two things can go wrong silently at build time and show only when a user
opens the library page:
- the module needs a symbol that neither the program nor a library the module names defines
  (the program's static link left the object out): loading it fails;
- the module defines again what the program defines (it was linked with the program's libraries):
  two copies of our globals, each with its own state.

Usage: viewmodule_symbols.py PLAYER MODULE. Exits 77 (skipped) without nm or ldd.
"""

import shutil
import subprocess
import sys

# Symbols every shared object defines for itself.
LINKER_SYMBOLS = {"__bss_start", "_edata", "_end", "_init", "_fini"}


def dynamic_symbols(path, defined):
    flag = "--defined-only" if defined else "--undefined-only"
    out = subprocess.run(["nm", "-D", flag, path], check=True, capture_output=True, text=True)
    symbols = {}
    for line in out.stdout.splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        kind, name = fields[-2], fields[-1]
        symbols[name.split("@")[0]] = kind
    return symbols


def needed_libraries(path):
    out = subprocess.run(["ldd", path], check=True, capture_output=True, text=True)
    libraries = []
    for line in out.stdout.splitlines():
        if "=>" in line:
            target = line.split("=>", 1)[1].split("(")[0].strip()
            if target.startswith("/"):
                libraries.append(target)
    return libraries


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    if not shutil.which("nm") or not shutil.which("ldd"):
        print("nm or ldd is missing: skipped")
        return 77
    player, module = sys.argv[1], sys.argv[2]

    program = dynamic_symbols(player, defined=True)
    provided = set(program)
    for library in needed_libraries(module):
        provided |= set(dynamic_symbols(library, defined=True))

    needed = {name for name, kind in dynamic_symbols(module, defined=False).items() if kind == "U"}
    missing = sorted(needed - provided)

    # Strong definitions only: inline functions and template instances (W, V, u) are merged by
    # the dynamic linker and may stand in both.
    strong = {name for name, kind in dynamic_symbols(module, defined=True).items()
              if kind in "TDBR" and name not in LINKER_SYMBOLS}
    twice = sorted(strong & {name for name, kind in program.items() if kind in "TDBR"})

    for name in missing:
        print(f"needed by the module, defined nowhere: {name}")
    for name in twice:
        print(f"defined by both the module and the program: {name}")
    print(f"{len(needed)} symbols needed, {len(strong)} defined by the module; "
          f"{len(missing)} missing, {len(twice)} defined twice")
    return 1 if missing or twice else 0


if __name__ == "__main__":
    sys.exit(main())
