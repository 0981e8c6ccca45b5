#!/usr/bin/env python3
"""Fails when a quoted #include runs against the layers (no exception list).

Layers, lowest first: base <- langtags <- model <- sources <- shell and the feature folders.
- A folder includes its own files and the folders listed for it below.
- Feature folders (and the shell) reach another feature folder only through that folder's
  public interface: a header at the folder's top level whose name ends in "Interface.h"
  (e.g. "mktools/MkToolsInterface.h"). That interface includes no other header of its own
  folder but interfaces: what it hands out it declares forward.
- Widgets live in a folder's ui/ subtree. A ui file includes what its folder's logic may, plus
  the ui files of those same folders; logic never includes a ui file.
- app/ includes anything. Tests in tests/<folder>/ follow <folder>'s rules and may also use
  tests/common/ and their own test folder; tests/common and tests/programs are not checked.
"""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SRC = ROOT / "src"
TESTS = ROOT / "tests"

FEATURES = ["editors", "settings", "mktools", "disc2mkv", "database"]
BELOW_SHELL = ["sources", "model", "langtags", "base"]
ALLOWED = {
    "base": [],
    "langtags": ["base"],
    "model": ["langtags", "base"],
    "sources": ["model", "langtags", "base"],
    "shell": BELOW_SHELL,
    **{f: ["shell"] + BELOW_SHELL for f in FEATURES},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
GENERATED = re.compile(r"^(moc_.*|ui_.*|.*\.moc)$")  # made by the build


def place(path):
    """(folder, is_ui, rest) of a file under src/."""
    parts = path.relative_to(SRC).parts
    return parts[0], "ui" in parts[1:-1], parts[1:]


def resolve(includer, name, extra_roots):
    for root in [includer.parent, SRC, *extra_roots]:
        candidate = (root / name).resolve()
        if candidate.is_file():
            return candidate
    return None


def is_interface(rest):
    return len(rest) == 1 and rest[0].endswith("Interface.h")


def verdict(folder, ui, target, rest=()):
    """None when a file of `folder` (a ui file when `ui`, at `rest` within it) may include
    `target`, else why not."""
    if folder == "app":
        return None
    tfolder, tui, trest = place(target)
    if folder in FEATURES and is_interface(rest) and tfolder == folder and not is_interface(trest):
        return "an interface includes its folder's internals"
    if tui and not ui:
        return "logic includes a widget file"
    if tfolder == folder:
        return None
    if tfolder in ALLOWED.get(folder, []):
        return None
    if tfolder in FEATURES and (folder in FEATURES or folder == "shell") and is_interface(trest):
        return None
    if tfolder == "app":
        return "nothing includes app/"
    return f"{folder}/ may not include {tfolder}/"


def check(file, folder, ui, extra_roots, own_test_dir=None, rest=()):
    errors = []
    text = file.read_text(encoding="utf-8", errors="replace")
    for name in INCLUDE.findall(text):
        if GENERATED.match(Path(name).name):
            continue
        target = resolve(file, name, extra_roots)
        shown = file.relative_to(ROOT)
        if target is None:
            errors.append(f'{shown}: "{name}" is not a file of the project')
            continue
        if own_test_dir is not None and TESTS in target.parents:
            if target.is_relative_to(TESTS / "common") or target.is_relative_to(own_test_dir):
                continue
            errors.append(f'{shown}: "{name}" is another folder\'s test file')
            continue
        if SRC not in target.parents:
            errors.append(f'{shown}: "{name}" lies outside src/')
            continue
        why = verdict(folder, ui, target, rest)
        if why:
            errors.append(f'{shown}: "{name}": {why}')
    return errors


def main():
    errors = []
    for file in sorted(SRC.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        folder, ui, rest = place(file)
        if folder not in ALLOWED and folder != "app":
            errors.append(f"{file.relative_to(ROOT)}: folder {folder}/ has no layer")
            continue
        errors += check(file, folder, ui, [], rest=rest)
    for file in sorted(TESTS.rglob("*")):
        if file.suffix not in (".h", ".cpp") or not file.is_file():
            continue
        parts = file.relative_to(TESTS).parts
        if parts[0] in ("common", "programs"):
            continue
        folder = parts[0]
        if folder not in ALLOWED and folder != "app":
            errors.append(f"{file.relative_to(ROOT)}: test folder {folder}/ mirrors no source folder")
            continue
        ui = "ui" in parts[1:-1]
        errors += check(file, folder, ui, [TESTS], own_test_dir=TESTS / folder)
    for e in errors:
        print(e, file=sys.stderr)
    if errors:
        print(f"{len(errors)} include(s) against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
