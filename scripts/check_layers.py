#!/usr/bin/env python3
"""Checks the layering of app/ against the table written by cmake/ParlavoxArea.cmake.

Fails when the table has a cycle, when a folder of app/ is missing from it or has no
README.md, or when a file of app/<area>/ includes a folder its area may not use.

usage: check_layers.py <layer table> <app folder>
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"(?:app/)?([A-Za-z_]+)/[^"]*"', re.M)
OUTSIDE_APP = {"engine", "runner"}  # top folders of the repository an include may name


def read_table(path):
    table = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        area, _, deps = line.partition(":")
        table[area.strip()] = set(deps.split())
    return table


def find_cycle(table):
    state = {}

    def visit(area, path):
        if state.get(area) == "done":
            return None
        if state.get(area) == "open":
            return path[path.index(area):] + [area]
        state[area] = "open"
        for dep in sorted(table.get(area, ())):
            cycle = visit(dep, path + [area])
            if cycle:
                return cycle
        state[area] = "done"
        return None

    for area in sorted(table):
        cycle = visit(area, [])
        if cycle:
            return cycle
    return None


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    table = read_table(sys.argv[1])
    app = pathlib.Path(sys.argv[2])
    errors = []

    cycle = find_cycle(table)
    if cycle:
        errors.append("the layer table has a cycle: " + " -> ".join(cycle))

    folders = sorted(p.name for p in app.iterdir() if p.is_dir())
    for folder in folders:
        if folder not in table:
            errors.append(f"app/{folder}/ is not declared in app/CMakeLists.txt")
        elif not (app / folder / "README.md").is_file():
            errors.append(f"app/{folder}/ has no README.md")

    for folder in folders:
        allowed = table.get(folder, set()) | {folder}
        for source in sorted((app / folder).rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            text = source.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                if target not in table and target not in OUTSIDE_APP:
                    continue  # a library's own folder ("QCoro/...", "unicode/...")
                if target not in allowed:
                    line = text.count("\n", 0, match.start()) + 1
                    errors.append(f"{source}:{line}: {folder} may not include {target}/ "
                                  f"(allowed: {', '.join(sorted(allowed))})")

    for error in errors:
        print(error)
    if not errors:
        print(f"{len(folders)} folders of app/ follow the layer table")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
