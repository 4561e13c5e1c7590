#!/usr/bin/env python3
"""The developers' documents against the sources: every name of the code
that DEVELOPING.md, docs/design.md, src/README.md and the folders' READMEs write in
backticks (an identifier, or a file), and every file the README names, still
exists, so that a renamed function or a moved file cannot leave them behind.

    developer_docs_test.py [SOURCE_DIR]
"""

import pathlib
import re
import sys
import unittest

ROOT = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])

# A name of the code, A::b and f() included; and a file, by its ending.
IDENTIFIER = re.compile(r"^[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*(?:\(\))?$")
FILE = re.compile(r"^[\w./-]+\.(?:h|cpp|inc|py|sh|cmake|md|txt|svg|in)$")
# Names of other projects that the documents use: Google Benchmark's CMake
# variable for its version.
OTHERS = {"GIT_VERSION"}
# Files that a build makes, which the documents name: the Windows package's
# text files and manual page, and whatever lies in a build's folder.
MADE = {"README.txt", "LICENSE.txt", "MANUAL.txt"}
SOURCE_SUFFIXES = {".h", ".cpp", ".inc", ".py", ".sh", ".cmake", ".txt"}


def code_words():
    text = [(ROOT / "CMakeLists.txt").read_text(encoding="utf-8"), (ROOT / ".ci" / "run").read_text(encoding="utf-8")]
    for folder in ("src", "tests", "bench", "scripts", "cmake"):
        text += [p.read_text(encoding="utf-8", errors="replace") for p in sorted((ROOT / folder).rglob("*"))
                 if p.is_file() and p.suffix in SOURCE_SUFFIXES]
    return set(re.findall(r"[A-Za-z_]\w*", "\n".join(text)))


def names(document):
    return {t.strip() for t in re.findall(r"`([^`\n]+)`", document.read_text(encoding="utf-8"))}


def sources():
    """The files of the sources, relative to ROOT: not those of a build."""
    return [p.relative_to(ROOT) for p in ROOT.rglob("*")
            if p.is_file() and not any(part.startswith(("build", ".git")) for part in p.relative_to(ROOT).parts)]


def file_exists(name, document, files):
    if name in MADE or name.startswith("build"):
        return True
    if "/" not in name:  # a file named within its folder's text: anywhere in the sources
        return any(f.name == name for f in files)
    return any((base / name).exists() for base in (ROOT, ROOT / "src", ROOT / "tests", document.parent))


class DeveloperDocuments(unittest.TestCase):
    def setUp(self):
        self.documents = [ROOT / "DEVELOPING.md", ROOT / "docs" / "design.md", ROOT / "src" / "README.md"] + sorted(
            (ROOT / "src").glob("*/README.md"))

    def test_every_name_is_in_the_code(self):
        words = code_words()
        for document in self.documents:
            missing = sorted(n for n in names(document) if IDENTIFIER.match(n) and n not in OTHERS and
                             not all(part in words for part in n.replace("()", "").split("::")))
            self.assertEqual(missing, [], f"{document.relative_to(ROOT)} names what the code no longer has")

    def test_every_file_exists(self):
        files = sources()
        for document in self.documents + [ROOT / "README.md"]:
            missing = sorted(n for n in names(document) if FILE.match(n) and not file_exists(n, document, files))
            self.assertEqual(missing, [], f"{document.relative_to(ROOT)} names files that are not there")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
