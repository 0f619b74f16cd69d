#!/usr/bin/env python3
"""scripts/check-layout.py against small work trees made for each case."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check-layout.py")


def run_on(files):
    """Runs the check on a git work tree holding `files` (path: text); (exit code, output)."""
    with tempfile.TemporaryDirectory() as tree:
        for path, text in files.items():
            full = os.path.join(tree, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        subprocess.run(["git", "init", "-q", tree], check=True)
        subprocess.run(["git", "-C", tree, "add", "."], check=True)
        done = subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayoutTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("floors kept", {
                "src/util/a.h": "#include <QString>\n",
                "src/datamodel/b.cpp": '#include "util/a.h"\n',
                "modules/sql/c.cpp": '#include "datamodel/b.h"\n#include <sql/d.h>\n',
                "modules/sql/d.h": "",
                "tools/t/main.cpp": '#include "sql/d.h"\n#include "util/a.h"\n',
            }, 0, ["no include against the floors, no folder loop"]),
            ("module includes a tool header", {
                "tools/compat/compat.h": "",
                "modules/sql/c.cpp": '#include "compat/compat.h"\n',
            }, 1, ["modules/sql/c.cpp: includes tools/compat/compat.h from tools/"]),
            ("core includes a module header", {
                "modules/sql/d.h": "",
                "src/util/a.cpp": "#include <sql/d.h>\n",
            }, 1, ["src/util/a.cpp: the core includes the module header modules/sql/d.h"]),
            ("two folders in a loop", {
                "src/util/a.h": '#include "datamodel/b.h"\n',
                "src/datamodel/b.h": '#include "util/a.h"\n',
            }, 1, ["folders include each other in a loop: src/datamodel, src/util"]),
            ("a loop through three folders", {
                "src/a/x.h": '#include "b/y.h"\n',
                "src/b/y.h": '#include "c/z.h"\n',
                "src/c/z.h": '#include "a/x.h"\n',
            }, 1, ["loop: src/a, src/b, src/c"]),
        ]
        for name, files, code, texts in cases:
            with self.subTest(name):
                rc, output = run_on(files)
                self.assertEqual(rc, code, output)
                for text in texts:
                    self.assertIn(text, output)


if __name__ == "__main__":
    unittest.main()
