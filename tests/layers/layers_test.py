#!/usr/bin/env python3
"""The sources keep their layers (scripts/check_layers.py), and the check
finds each kind of fault in a small tree made for it."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "scripts" / "check_layers.py"


def run_check(source_dir):
    return subprocess.run([sys.executable, str(CHECK), str(source_dir)], capture_output=True, text=True)


class Sources(unittest.TestCase):
    def test_every_include_keeps_the_layers(self):
        result = run_check(ROOT / "src")
        self.assertEqual(result.stdout, "")
        self.assertEqual(result.returncode, 0)


# Files of a tree: path -> text. Every tree below starts from this one, which
# keeps the rule.
SOUND = {
    "ground/platform.h": "#pragma once\n",
    "extended/extended.h": '#include "ground/platform.h"\n',
    "blocks/blocks.h": '#include "extended/extended.h"\n',
    "plateaus/plateaus.h": '#include "ground/platform.h"\n',
    "series/suma.cpp": '#include "blocks/blocks.h"\n#include "plateaus/plateaus.h"\n#include "series/suma.h"\n',
    "series/suma.h": "#pragma once\n",
}


class Faults(unittest.TestCase):
    def check_tree(self, changes):
        files = dict(SOUND)
        files.update(changes)
        with tempfile.TemporaryDirectory() as work:
            source_dir = pathlib.Path(work) / "src"
            for name, text in files.items():
                path = source_dir / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            return run_check(source_dir)

    def test_sound_tree_passes(self):
        result = self.check_tree({})
        self.assertEqual((result.returncode, result.stdout), (0, ""))

    def test_each_fault_is_named_with_its_place(self):
        cases = [
            # A lower layer including a higher one, on its second line.
            ({"extended/extended.h": '#include "ground/platform.h"\n#include "blocks/blocks.h"\n'},
             'extended/extended.h:2: extended/ includes the higher layer\'s "blocks/blocks.h"'),
            # Two folders of one layer.
            ({"plateaus/plateaus.h": '#include "blocks/blocks.h"\n'},
             'plateaus/plateaus.h:1: plateaus/ includes "blocks/blocks.h" of its own layer'),
            # The same with spaces inside the directive.
            ({"ground/platform.h": '  #  include "series/suma.h"\n'},
             'ground/platform.h:1: ground/ includes the higher layer\'s "series/suma.h"'),
            # An include without its folder.
            ({"blocks/blocks.h": '#include "extended.h"\n'}, 'blocks/blocks.h:1: "extended.h" does not name its folder'),
            # A folder the table does not know.
            ({"extras/helper.h": "#pragma once\n"}, "extras/helper.h: the folder extras/ has no layer"),
            # A file straight in src/.
            ({"loose.cpp": "int x;\n"}, "loose.cpp: a source outside the layers' folders"),
            # An include of a file that is not there.
            ({"series/suma.h": '#include "ground/missing.h"\n'}, 'series/suma.h:1: "ground/missing.h" is no file'),
        ]
        for changes, fault in cases:
            with self.subTest(fault=fault):
                result = self.check_tree(changes)
                self.assertEqual(result.returncode, 1)
                self.assertIn(fault, result.stdout)

    def test_system_headers_and_comments_are_not_includes(self):
        result = self.check_tree({"ground/platform.h": '#include <cstdint>\n// #include "series/suma.h"\n'})
        self.assertEqual((result.returncode, result.stdout), (0, ""))


if __name__ == "__main__":
    unittest.main()
