#!/usr/bin/env python3
"""Checks that the sources keep their layers: every folder of src/ has a
layer, a file includes only its own folder and the folders of lower layers,
and two folders of one layer never include each other.

    python3 scripts/check_layers.py [SOURCE_DIR]

Prints each include that breaks the rule, with its file and line, and exits
with status 1 where there is one; with status 0 and no output otherwise.
"""

import pathlib
import re
import sys

# Lowest first. Folders on one line share a layer and are independent of
# each other. src/README.md draws the same table.
LAYERS = [
    ["ground"],
    ["extended"],
    ["step_model"],
    ["blocks", "plateaus"],
    ["series"],
    ["console"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".cpp", ".inc"}


def layer_of(folder):
    for level, folders in enumerate(LAYERS):
        if folder in folders:
            return level
    return None


def check(source_dir):
    faults = []
    for path in sorted(source_dir.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        relative = path.relative_to(source_dir)
        if len(relative.parts) < 2:
            faults.append(f"{relative}: a source outside the layers' folders")
            continue
        folder = relative.parts[0]
        own = layer_of(folder)
        if own is None:
            faults.append(f"{relative}: the folder {folder}/ has no layer in scripts/check_layers.py")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            target_folder = target.split("/")[0]
            if "/" not in target:
                # Every include names its folder, so that a reader sees the
                # layer at the include.
                faults.append(f"{relative}:{number}: \"{target}\" does not name its folder")
                continue
            if not (source_dir / target).is_file():
                faults.append(f"{relative}:{number}: \"{target}\" is no file of {source_dir.name}/")
                continue
            theirs = layer_of(target_folder)
            if theirs is None:
                faults.append(f"{relative}:{number}: \"{target}\" lies in a folder with no layer")
            elif theirs > own:
                faults.append(f"{relative}:{number}: {folder}/ includes the higher layer's \"{target}\"")
            elif theirs == own and target_folder != folder:
                faults.append(f"{relative}:{number}: {folder}/ includes \"{target}\" of its own layer")
    return faults


def main():
    source_dir = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent / "src")
    faults = check(source_dir.resolve())
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
