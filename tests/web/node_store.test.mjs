// The node build's settings store keeps the native store's promises: whatever stands at
// settings.json, the game starts (moving aside what it cannot read) or refuses in one line,
// never a crash, an abort or a hang; a store that cannot be written is refused before the
// run; two copies on one data dir never both write it; and a long input script replays in
// the node build's heap as it does natively.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync, readFileSync, readdirSync, existsSync, symlinkSync, lstatSync } from "node:fs";
import { join } from "node:path";
import { nodeBuild, runNative, runNode, tempDir } from "./support.mjs";

const PLAY = ["--headless", "--seed", "3", "--frames", "3", "--summary"];

test("hostile settings files give a fresh store or one line, never an abort", () => {
  const deep = (n) => "[".repeat(n) + "]".repeat(n);
  const cases = [
    // [name, make(path), outcome]: "kept" (level 4 kept), "aside" (moved aside), or exit 2's message
    ["a value nested 8,000 deep", (p) => writeFileSync(p, `{"level": 4, "x": ${deep(8000)}}`), "kept"],
    ["a 5 MB file", (p) => writeFileSync(p, `{"level": 4, "x": "${"a".repeat(5 << 20)}"}`), "aside"],
    ["a 700,000-deep array", (p) => writeFileSync(p, deep(700000)), "aside"],
    ["a million keys", (p) => writeFileSync(p, "{" + Array.from({ length: 1e6 }, (_, i) => `"k${i}":1`).join(",") + "}"), "aside"],
    ["40 MB of spaces", (p) => writeFileSync(p, " ".repeat(40 << 20)), "aside"],
    ["a link to /dev/zero", (p) => symlinkSync("/dev/zero", p), "aside"],
    ["a FIFO", (p) => execFileSync("mkfifo", [p]), /settings\.json: is a FIFO, not a regular file$/],
    ["a directory", (p) => mkdirSync(p), /settings\.json: is a directory$/],
  ];
  for (const [name, make, outcome] of cases) {
    const t = tempDir();
    try {
      const data = join(t.dir, "data");
      mkdirSync(data);
      const store = join(data, "settings.json");
      make(store);
      const r = runNode([...PLAY, "--data-dir", data], { timeout: 60000 });
      if (outcome === "kept") {
        assert.equal(r.code, 0, name + ": " + r.err);
        assert.equal(JSON.parse(r.out).store.level, 4, name);
        assert.match(r.err, /held 1 unreadable setting/, name);
      } else if (outcome === "aside") {
        assert.equal(r.code, 0, name + ": " + r.err);
        assert.match(r.err, /is corrupt \(.*\); moved it to .*settings\.json\.corrupt-1 and started a fresh one/, name);
        assert.equal(JSON.parse(r.out).store.level, 0, name + ": a fresh store");
        assert.ok(lstatSync(join(data, "settings.json.corrupt-1")), name);
      } else {
        assert.equal(r.code, 2, name + ": " + r.err);
        assert.equal(r.err.trim().split("\n").length, 1, name);
        assert.match(r.err.trim(), outcome, name);
      }
    } finally {
      t.remove();
    }
  }
});

// 100,000 settings of some other program's: each of the run's writes writes them all once,
// without reading anything back.
test("a store of 100,000 keys plays a whole run", () => {
  const t = tempDir();
  try {
    const data = join(t.dir, "data");
    mkdirSync(data);
    const keys = Array.from({ length: 100000 }, (_, i) => `"k${i}":${i}`);
    writeFileSync(join(data, "settings.json"), "{" + keys.join(",") + "}");
    const r = runNode(["--headless", "--seed", "3", "--autoplay", "--summary", "--data-dir", data], { timeout: 60000 });
    assert.equal(r.code, 0, r.err);
    assert.equal(JSON.parse(r.out).store.level, 1);
    const kept = JSON.parse(readFileSync(join(data, "settings.json"), "utf8"));
    assert.equal(kept.k99999, 99999, "the other keys are kept");
  } finally {
    t.remove();
  }
});

test("a store that cannot be written is refused at the start, with the reason", () => {
  const t = tempDir();
  try {
    const data = join(t.dir, "data");
    mkdirSync(data);
    symlinkSync("/dev/full", join(data, "settings.json.new"));  // a full disk for every write
    const r = runNode(["--headless", "--seed", "3", "--autoplay", "--summary", "--data-dir", data]);
    assert.equal(r.code, 2, r.err);
    assert.equal(r.out, "", "no run was played");
    assert.match(r.err, /^squashdash: cannot write settings store .*settings\.json: No space left on device\n$/);
    assert.deepEqual(readdirSync(data), [], "no stray file");
  } finally {
    t.remove();
  }
});

function startNode(args) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [nodeBuild, ...args], { stdio: ["ignore", "pipe", "pipe"] });
    let out = "", err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    child.on("close", (code) => resolve({ code, out, err }));
  });
}

// Two copies started together on one data dir: one plays its runs, the other is refused
// and says why; the store then holds every run that was played.
test("two copies on one data dir never both write it", async () => {
  for (let round = 0; round < 3; ++round) {
    const t = tempDir();
    try {
      const data = join(t.dir, "data");
      const args = ["--headless", "--seed", "3", "--autoplay", "--runs", "3", "--summary", "--data-dir", data];
      const both = await Promise.all([startNode(args), startNode(args)]);
      const played = both.filter((r) => r.code === 0);
      const refused = both.filter((r) => r.code !== 0);
      for (const r of refused) {
        assert.equal(r.code, 2, r.err);
        assert.match(r.err, /^squashdash: settings store .*settings\.json is in use by another copy of the game \(one at a time may use a data dir\)\n$/);
      }
      assert.ok(played.length >= 1, both.map((r) => r.err).join(" | "));
      const after = runNode(["--headless", "--frames", "2", "--summary", "--data-dir", data]);
      assert.equal(JSON.parse(after.out).store.level, 3 * played.length, "every run played is kept");
      assert.equal(existsSync(join(data, "settings.json.lock")), false, "the lock went with the copies");
    } finally {
      t.remove();
    }
  }
});

test("a copy killed mid-run leaves a lock that the next copy takes over", () => {
  const t = tempDir();
  try {
    const data = join(t.dir, "data");
    mkdirSync(data);
    symlinkSync("squashdash-99999999-1", join(data, "settings.json.lock"));
    const r = runNode([...PLAY, "--data-dir", data]);
    assert.equal(r.code, 0, r.err);
  } finally {
    t.remove();
  }
});

// The node build's heap is fixed: a long script must not be held in several copies.
test("an 8 MB input script replays in the node build as it does natively", () => {
  const t = tempDir();
  try {
    const lines = [];
    for (let frame = 1, bytes = 0; bytes < 8 << 20; ++frame) {
      const line = JSON.stringify({ frame, pointer: frame === 1 ? "down" : "move", x: 540 + (frame % 7), y: 900 + (frame % 50) });
      lines.push(line);
      bytes += line.length + 1;
    }
    const script = join(t.dir, "long.jsonl");
    writeFileSync(script, lines.join("\n") + "\n");
    const args = ["--headless", "--seed", "3", "--frames", "300", "--input", script, "--summary"];
    const native = runNative([...args, "--data-dir", join(t.dir, "n")]);
    const node = runNode([...args, "--data-dir", join(t.dir, "w")]);
    assert.equal(native.code, 0, native.err);
    assert.equal(node.code, 0, node.err);
    assert.equal(node.out, native.out);
  } finally {
    t.remove();
  }
});
