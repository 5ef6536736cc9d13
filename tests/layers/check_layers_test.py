#!/usr/bin/env python3
"""Runs scripts/check-layers.py on small trees made in a temporary folder.

    check_layers_test.py CHECK_SCRIPT SRC_DIR
"""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(sys.argv[1])
SRC = pathlib.Path(sys.argv[2])


def run_check(files: dict[str, str]) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory() as folder:
        src = pathlib.Path(folder) / "src"
        # browse/ and statistics/ only where a case puts a file in them.
        for name in ("store", "services", "find", "reports", "transfer", "main_window", "app"):
            (src / name).mkdir(parents=True)
        for path, text in files.items():
            (src / path).parent.mkdir(parents=True, exist_ok=True)
            (src / path).write_text(text)
        return subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True,
                              text=True, timeout=20)


class CheckLayers(unittest.TestCase):
    def test_includes_against_the_layers(self):
        # (file, its text, whether the check passes)
        cases = [
            ("find/a.cpp", '#include "store/x.h"\n#include "services/y.h"\n', True),
            ("transfer/a.cpp", '#include "store/x.h"\n', True),
            ("main_window/a.cpp", '#include "reports/x.h"\n#include "transfer/y.h"\n', True),
            ("app/a.cpp", '#include "main_window/x.h"\n#include "store/y.h"\n', True),
            ("browse/a.h", '#include "store/x.h"\n', True),
            ("statistics/a.cpp", '#include "services/x.h"\n', True),
            ("store/a.cpp", '#include "store/x.h"\n#include <QString>\n#include "other/z.h"\n',
             True),
            ("store/a.cpp", '#include "services/x.h"\n', False),
            ("services/a.h", '  #  include "store/x.h"\n', False),
            ("transfer/a.cpp", '#include "services/x.h"\n', False),
            ("find/a.cpp", '#include "reports/x.h"\n', False),
            ("reports/sub/a.cpp", '#include "main_window/x.h"\n', False),
            ("browse/a.cpp", '#include "app/x.h"\n', False),
            ("main_window/a.cpp", '#include "app/x.h"\n', False),
            ("widgets/a.cpp", '#include "store/x.h"\n', False),
        ]
        for path, text, passes in cases:
            with self.subTest(path=path, text=text):
                result = run_check({path: text})
                self.assertEqual(result.returncode, 0 if passes else 1, result.stderr)
                if not passes:
                    self.assertIn(path.split("/")[0], result.stderr)

    def test_the_line_of_a_wrong_include_is_named(self):
        result = run_check({"store/a.cpp": '#include "store/b.h"\n\n#include "services/c.h"\n'})
        self.assertEqual(result.returncode, 1)
        self.assertIn("a.cpp:3: store/ includes services/", result.stderr)

    def test_the_source_tree_keeps_to_the_layers(self):
        result = subprocess.run([sys.executable, str(CHECK), str(SRC)], capture_output=True,
                                text=True, timeout=20)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
