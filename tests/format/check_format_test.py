#!/usr/bin/env python3
"""The format check fails on a file that clang-format would change and names it, passes a
tree that is formatted, and skips what scripts/format_pending lists: each case writes a small
tree of sources with the repository's .clang-format and runs scripts/check_format over it."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
CHECKER = os.path.join(ROOT, "scripts", "check_format")

FORMATTED = "int Add(int a, int b) {\n    return a + b;\n}\n"
UNFORMATTED = "int  Add( int a,int b ){return a+b;}\n"


class CheckFormat(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="check-format-")
        shutil.copy(os.path.join(ROOT, ".clang-format"), self.root)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def check(self):
        return subprocess.run([sys.executable, CHECKER, self.root], capture_output=True,
                              text=True)

    def test_a_formatted_tree_passes(self):
        for folder in ["engine", "game/flow", "app", "platform/sdl", "render", "tests/app",
                       "bench"]:
            self.write(folder + "/a.cpp", FORMATTED)
            self.write(folder + "/a.h", "#pragma once\n\n" + FORMATTED)
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("14 files formatted", r.stdout)

    def test_an_unformatted_file_in_any_folder_fails_by_name(self):
        for folder in ["engine", "game/track", "app", "platform/web", "render", "tests/game",
                       "bench"]:
            with self.subTest(folder=folder):
                self.write("engine/ok.cpp", FORMATTED)
                self.write(folder + "/bad.h", UNFORMATTED)
                r = self.check()
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn("1 of 2 files are not formatted", r.stdout)
                self.assertIn("  " + folder + "/bad.h\n", r.stdout)
                os.remove(os.path.join(self.root, folder, "bad.h"))

    def test_only_the_pending_files_are_skipped(self):
        self.write("engine/late.cpp", UNFORMATTED)
        self.write("game/other.cpp", UNFORMATTED)
        self.write("scripts/format_pending", "# later\nengine/late.cpp\n")
        r = self.check()
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("  game/other.cpp\n", r.stdout)
        self.assertNotIn("late.cpp", r.stdout)
        os.remove(os.path.join(self.root, "game", "other.cpp"))
        r = self.check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("0 files formatted (1 pending)", r.stdout)

    def test_a_missing_clang_format_is_one_line(self):
        self.write("engine/a.cpp", FORMATTED)
        r = subprocess.run([sys.executable, CHECKER, self.root, "--clang-format",
                            "no-such-clang-format"], capture_output=True, text=True)
        self.assertNotEqual(r.returncode, 0)
        self.assertEqual(r.stderr.strip().count("\n"), 0, r.stderr)
        self.assertIn("not found", r.stderr)


if __name__ == "__main__":
    unittest.main()
