#!/usr/bin/env python3
"""The memory measuring script: it files each mapping of a process under the right kind
(one smaps fixture holding one mapping of every kind), and refuses bad arguments with a
one-line message and a non-zero exit, before it starts anything."""

import os
import subprocess
import sys
import types
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "measure_memory")


def load_script():
    """The script as a module (it has no .py name to import it by)."""
    module = types.ModuleType("measure_memory")
    module.__file__ = SCRIPT
    with open(SCRIPT, encoding="utf-8") as f:
        exec(compile(f.read(), SCRIPT, "exec"), module.__dict__)
    return module


def mapping(start, end, perms, path, anonymous_kb):
    """One mapping as /proc/PID/smaps shows it (the fields the script does not read left out
    but for one, to show it skips them)."""
    return (f"{start:x}-{end:x} {perms} 00000000 00:00 0                  {path}\n"
            f"Size:             {(end - start) // 1024} kB\n"
            f"Anonymous:        {anonymous_kb} kB\n")


MB = 1 << 20
ARENA = 0x7f0000000000  # 64 MB aligned, as glibc places a thread's arena
STACK = 0x7f2000001000  # not 64 MB aligned, as a thread's stack is not
# (start, end, perms, path, Anonymous kB, the kind it is filed under)
CASES = [
    (0x55d000000000, 0x55d000000000 + 30 * MB, "rw-p", "[heap]", 20000, "main heap ([heap])"),
    (0x7ffc00000000, 0x7ffc00000000 + 132 * 1024, "rw-p", "[stack]", 100,
     "main thread's stack"),
    (0x7f1000000000, 0x7f1000000000 + 2 * MB, "rw-p", "/usr/lib/x86_64-linux-gnu/libLLVM.so",
     3000, "libraries' written pages"),
    (0x7f1100000000, 0x7f1100000000 + MB, "rw-p", "/lib/a b.so", 10,
     "libraries' written pages"),
    (ARENA, ARENA + 5 * MB, "rw-p", "", 4000, "other threads' malloc arenas"),
    (STACK, STACK + 8 * MB, "rw-p", "", 40, "threads' stacks"),
    (0x7f3000001000, 0x7f3000001000 + 256 * 1024, "r-xp", "", 200,
     "executable anonymous (compiled shaders)"),
    (0x7f4000001000, 0x7f4000001000 + 7 * MB, "rw-p", "", 7000,
     "anonymous mappings of 1 MB or more"),
    (0x7f5000001000, 0x7f5000001000 + 512 * 1024, "rw-p", "", 300,
     "anonymous mappings under 1 MB"),
    (0x7f6000001000, 0x7f6000001000 + 64 * 1024, "rw-p", "[anon:glibc]", 12,
     "other [anon:glibc]"),
    (0x7f7000001000, 0x7f7000001000 + 4 * MB, "rw-p", "", 0, None),  # nothing resident
]


class ClassifyTest(unittest.TestCase):
    def test_every_mapping_is_filed_under_its_kind(self):
        script = load_script()
        smaps = "".join(mapping(*case[:5]) for case in CASES)
        expected = {}
        for case in CASES:
            if case[5]:
                expected[case[5]] = expected.get(case[5], 0) + case[4]
        self.assertEqual(script.classify(smaps, [STACK + 8 * MB - 4096]), expected)

    def test_a_mapping_without_a_thread_stack_pointer_is_not_a_stack(self):
        script = load_script()
        smaps = mapping(STACK, STACK + 8 * MB, "rw-p", "", 40)
        self.assertEqual(script.classify(smaps, []), {"anonymous mappings of 1 MB or more": 40})


class ArgumentsTest(unittest.TestCase):
    def test_bad_arguments_are_refused_in_one_line(self):
        cases = [
            (["nosuchgame"], "no program named nosuchgame"),
            (["--runs", "0", "squashdash"], "--runs and --seconds must be positive"),
            (["--seconds", "-1", "squashdash"], "--runs and --seconds must be positive"),
            (["--env", "LP_NUM_THREADS", "squashdash"], "--env wants NAME=VALUE"),
            (["--env", "=4", "squashdash"], "--env wants NAME=VALUE"),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                done = subprocess.run([sys.executable, SCRIPT] + args, capture_output=True,
                                      text=True, timeout=60)
                self.assertNotEqual(done.returncode, 0)
                self.assertEqual(done.stdout, "")
                lines = done.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertIn(words, lines[0])
                self.assertTrue(lines[0].startswith("measure_memory: "), lines[0])


if __name__ == "__main__":
    unittest.main()
