#!/usr/bin/env python3
"""Checks that the folders of src/ include one another only downwards.

    scripts/check-layers.py [SRC_DIR]

Every library exports all of src/ as its include folder, so the compiler lets any file include
any header; this reads each `#include "folder/..."` line instead and fails, naming the file and
the line, when a folder includes one it may not use. Exit status: 0 when every include keeps to
the layers, 1 when one does not, 2 when the folder cannot be read.
"""

import pathlib
import re
import sys

# What each folder may include besides itself. Folders that are not there yet are simply not
# read; a folder that is there but missing from this table fails, so a new one is placed on
# purpose.
BOTTOM = {"store": set(), "services": set()}
MIDDLE = {
    "find": {"store", "services"},
    "reports": {"store", "services"},
    "browse": {"store", "services"},
    "statistics": {"store", "services"},
    "transfer": {"store"},
}
MAIN_WINDOW = {"main_window": set(BOTTOM) | set(MIDDLE)}
APP = {"app": set(BOTTOM) | set(MIDDLE) | set(MAIN_WINDOW)}
ALLOWED = {**BOTTOM, **MIDDLE, **MAIN_WINDOW, **APP}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".cxx"}


def problems_in(src: pathlib.Path) -> list[str]:
    folders = sorted(p.name for p in src.iterdir() if p.is_dir())
    found = []
    for folder in folders:
        if folder not in ALLOWED:
            found.append(f"{src / folder}: a folder with no place in the layers "
                         "(add it to scripts/check-layers.py)")
    for folder in folders:
        allowed = ALLOWED.get(folder)
        if allowed is None:
            continue
        for path in sorted((src / folder).rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                used = match.group(1)
                # Only our own folders count: a header of another project is not a layer.
                if used == folder or used not in folders:
                    continue
                if used not in allowed:
                    found.append(f"{path}:{number}: {folder}/ includes {used}/, "
                                 f"which {folder}/ may not use ({line.strip()})")
    return found


def main(argv: list[str]) -> int:
    src = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "src"
    if not src.is_dir():
        print(f"check-layers: {src} is not a folder", file=sys.stderr)
        return 2
    found = problems_in(src)
    for problem in found:
        print(problem, file=sys.stderr)
    if found:
        print(f"check-layers: {len(found)} problem(s) with the layers: store, services <- "
              "find, reports, browse, statistics, transfer (the store only) <- main_window <- app",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
