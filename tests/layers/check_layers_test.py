#!/usr/bin/env python3
"""The layer check catches an include planted against the layers, and lets the right ones
through: each case writes a small tree of sources, runs scripts/check_layers over it and
reads its verdict."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check_layers")

# Headers every fixture tree holds, so that quoted includes find a real file.
HEADERS = ["engine/node.h", "game/flow/game_manager.h", "render/renderer.h",
           "platform/backend.h", "app/session.h", "tests/support/game_fixture.h",
           "tests/engine/test_world.h", "game/base/keys.h", "game/track/ground.h",
           "game/scene/game_scene.h"]

# (file, the include line planted in it, the fault's words or None when it is allowed)
CASES = [
    ("engine/scene.cpp", '#include "game/flow/game_manager.h"', "a header of game/"),
    ("engine/scene.h", '#include "render/renderer.h"', "a header of render/"),
    ("engine/input.cpp", "#include <SDL2/SDL.h>", "may not include device headers"),
    ("engine/draw.cpp", "#include <GLES3/gl3.h>", "may not include device headers"),
    ("engine/page.cpp", "  #  include <emscripten/html5.h>", "may not include device headers"),
    ("engine/store.cpp", "#include <sqlite3.h>", None),
    ("engine/math.cpp", '#include "engine/node.h"', None),
    ("engine/ui.cpp", '// #include "game/flow/game_manager.h"', None),
    ("game/flow/a.cpp", '#include "render/renderer.h"', "a header of render/"),
    ("game/flow/b.cpp", '#include "platform/backend.h"', "a header of platform/"),
    ("game/flow/c.cpp", '#include "../../platform/backend.h"', "a header of platform/"),
    ("game/flow/d.cpp", '#include "app/session.h"', "a header of app/"),
    ("game/flow/e.cpp", "#include <sqlite3.h>", "may not include device headers"),
    ("game/flow/f.cpp", "#include <GL/gl.h>", "may not include device headers"),
    ("game/flow/g.cpp", "#include <emscripten.h>", "may not include device headers"),
    ("game/flow/h.cpp", "#include <SDL.h>", "may not include device headers"),
    ("game/flow/i.cpp", '#include "game_manager.h"', None),
    ("game/flow/j.cpp", '#include "engine/node.h"', None),
    ("game/flow/k.cpp", "#include <nlohmann/json.hpp>", None),
    ("render/text.cpp", '#include "game/flow/game_manager.h"', "a header of game/"),
    ("render/text.h", '#include "platform/backend.h"', "a header of platform/"),
    ("render/gl.cpp", "#include <GLES3/gl3.h>", None),
    ("platform/sdl/window.cpp", '#include "app/session.h"', "a header of app/"),
    ("platform/sdl/input.cpp", '#include "game/flow/game_manager.h"', "a header of game/"),
    ("platform/sdl/draw.cpp", '#include "render/renderer.h"', None),
    ("platform/sdl/sdl.cpp", "#include <SDL2/SDL.h>", None),
    ("tests/engine/a_test.cpp", '#include "support/game_fixture.h"', "a header of tests/"),
    ("tests/engine/b_test.cpp", '#include "platform/backend.h"', "a header of platform/"),
    ("tests/engine/c_test.cpp", '#include "tests/engine/test_world.h"', None),
    ("app/session.cpp", '#include "platform/backend.h"', None),
    # Floors inside game/: down is allowed, up is reported unless it is a listed call.
    ("game/flow/l.cpp", '#include "game/track/ground.h"', None),
    ("game/scene/m.cpp", '#include "game/flow/game_manager.h"', None),
    ("game/data/n.cpp", '#include "game/base/keys.h"', None),
    ("game/base/o.h", '#include "game/track/ground.h"', "game/track/ sits above game/base/"),
    ("game/track/p.cpp", '#include "game/flow/game_manager.h"', "game/flow/ sits above game/track/"),
    ("game/track/q.cpp", '#include "../scene/game_scene.h"', "game/scene/ sits above game/track/"),
    ("game/data/r.cpp", '#include "game/scene/game_scene.h"', "game/scene/ sits above game/data/"),
    ("game/player/player_behavior.cpp", '#include "game/flow/game_manager.h"', None),
    ("game/player/player_move.cpp", '#include "game/flow/game_manager.h"',
     "game/flow/ sits above game/player/"),
    ("game/lobby/s.cpp", '#include "game/base/keys.h"', "game/lobby/ has no floor"),
    ("game/track/t.cpp", '#include "game/lobby/hall.h"', "game/lobby/ has no floor"),
    ("tests/game/d_test.cpp", '#include "support/game_fixture.h"', None),
]


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


def check(root):
    r = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


class CheckLayers(unittest.TestCase):
    def test_each_planted_include(self):
        for path, line, fault in CASES:
            with self.subTest(file=path, include=line), tempfile.TemporaryDirectory() as root:
                for header in HEADERS:
                    write(root, header, "#pragma once\n")
                write(root, path, "// A planted file.\n#pragma once\n\n%s\n" % line)
                code, out = check(root)
                if fault is None:
                    self.assertEqual(code, 0, out)
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn("%s:4: includes" % path, out)
                    self.assertIn(fault, out)

    def test_every_fault_is_listed_with_a_count(self):
        with tempfile.TemporaryDirectory() as root:
            for header in HEADERS:
                write(root, header, "#pragma once\n")
            write(root, "engine/a.cpp", '#include "game/flow/game_manager.h"\n#include <SDL.h>\n')
            write(root, "game/b.cpp", '#include "engine/node.h"\n#include "render/renderer.h"\n')
            code, out = check(root)
            self.assertEqual(code, 1, out)
            faults = [l for l in out.splitlines() if ": includes " in l]
            self.assertEqual([f.split(": includes")[0] for f in faults],
                             ["engine/a.cpp:1", "engine/a.cpp:2", "game/b.cpp:2"])
            self.assertIn("3 includes against the layers", out)

    def test_a_listed_call_whose_include_has_gone_is_reported(self):
        with tempfile.TemporaryDirectory() as root:
            for header in HEADERS:
                write(root, header, "#pragma once\n")
            write(root, "game/player/player_behavior.cpp", '#include "game/base/keys.h"\n')
            code, out = check(root)
            self.assertEqual(code, 1, out)
            self.assertIn("game/player/player_behavior.cpp: the listed call (player <-> flow) to "
                          "game/flow/game_manager.h is not an include that runs up any more", out)
            # Put back, the include is let through again and nothing is reported.
            write(root, "game/player/player_behavior.cpp", '#include "game/flow/game_manager.h"\n')
            code, out = check(root)
            self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
