#!/usr/bin/env python3
"""Checks the arrows between the engine's parts (doc/architecture.md).

Each part is a folder engine/<part>/. A file may include files of its own
part and of the parts below it, never of a part above it or of a peer.
Files that lie directly in engine/ belong to no part and are listed, not
judged. Exit status 1 when an include goes up or sideways, or when a part
is met that the order does not name.
"""

import pathlib
import re
import sys

# Lowest first; parts on one level are peers.
ORDER = [
    ["base"],
    ["io"],
    ["cfb", "signatures"],
    ["search"],
    ["vba", "excel"],
    ["word"],
    ["check"],
    ["containers"],
]
LEVEL = {part: level for level, parts in enumerate(ORDER) for part in parts}
INCLUDE = re.compile(r'^\s*#\s*include\s+"engine/([^"]+)"', re.MULTILINE)


def part_of(relative: pathlib.PurePosixPath):
    """The part of a path below engine/, or None for a file at its top."""
    return relative.parts[0] if len(relative.parts) > 1 else None


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    engine = root / "engine"
    failures = []
    loose = []
    for path in sorted(engine.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        source = pathlib.PurePosixPath(path.relative_to(engine).as_posix())
        part = part_of(source)
        if part is None:
            loose.append(str(source))
            continue
        if part not in LEVEL:
            failures.append(f"engine/{source}: part '{part}' is not in the order")
            continue
        for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            other = part_of(pathlib.PurePosixPath(target))
            if other is None or other == part:
                continue
            if other not in LEVEL:
                failures.append(f"engine/{source}: includes part '{other}', which is not in the order")
            elif LEVEL[other] >= LEVEL[part]:
                way = "sideways" if LEVEL[other] == LEVEL[part] else "up"
                failures.append(f"engine/{source} -> engine/{target}: {part} -> {other} goes {way}")
    for name in loose:
        print(f"engine/{name}: in no part")
    for failure in failures:
        print(failure)
    if not failures:
        print("engine parts: every include goes down")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
