// The same game, bit for bit: the node build of the headless game prints the native
// binary's summary, text for text, for the same seed and input. A run recorded on one
// replays as the same run on the other.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { nativeBinary, nodeBuild, run, runNative, runNode, tempDir } from "./support.mjs";

// Both programs with fresh data dirs of their own; both summaries' text.
function both(args, extra = {}) {
  const t = tempDir();
  try {
    const native = runNative([...args, "--summary", "--data-dir", join(t.dir, "native"), ...(extra.native || [])]);
    const node = runNode([...args, "--summary", "--data-dir", join(t.dir, "node"), ...(extra.node || [])]);
    assert.equal(native.code, 0, native.err);
    assert.equal(node.code, 0, node.err);
    return { native: native.out, node: node.out, dir: t.dir, remove: t.remove };
  } catch (e) {
    t.remove();
    throw e;
  }
}

test("the autopilot plays the same runs on every seed", () => {
  for (const seed of [1, 2, 3, 4, 5, 8, 13, 21]) {
    const r = both(["--headless", "--seed", String(seed), "--autoplay", "--runs", "3"]);
    r.remove();
    assert.equal(r.node, r.native, "seed " + seed);
    const s = JSON.parse(r.native);
    assert.equal(s.runs.length, 3, "three runs were played on seed " + seed);
  }
});

test("a soak with random taps, the endless scroller and other screens stay the same", () => {
  const cases = [
    ["--headless", "--seed", "9", "--soak", "--runs", "11"],
    ["--headless", "--seed", "4", "--mode", "endless", "--autoplay", "--frames", "1500"],
    ["--headless", "--seed", "6", "--autoplay", "--screen", "720x1280", "--dt", "0.025"],
    ["--headless", "--seed", "7", "--play", "--frames", "700", "--platform", "android"],
  ];
  for (const args of cases) {
    const r = both(args);
    r.remove();
    assert.equal(r.node, r.native, args.join(" "));
  }
});

// The hash of the scene's state, bit for bit the same floats in both programs: the values
// that tests/app/state_hash_test.cpp pins.
test("both programs end an autopilot run in the same pinned state", () => {
  const cases = [
    [["--seed", "1", "--autoplay", "--frames", "600"], "8b89be6552dc3a07"],
    [["--seed", "4", "--mode", "endless", "--autoplay", "--frames", "600"], "fa0565c8e2435d71"],
  ];
  for (const [args, hash] of cases) {
    const r = both(["--headless", "--hash", ...args]);
    r.remove();
    assert.equal(r.node, r.native, args.join(" "));
    assert.equal(JSON.parse(r.node).stateHash, hash, args.join(" "));
  }
});

// A drag recorded in one program and replayed in the other: the shape, the position and
// everything else come out the same.
test("a recorded drag replays as the same run", () => {
  const t = tempDir();
  try {
    const recording = join(t.dir, "drag.jsonl");
    const recorded = runNative(["--headless", "--seed", "3", "--autoplay", "--frames", "500",
                                "--record", recording, "--data-dir", join(t.dir, "rec"), "--summary"]);
    assert.equal(recorded.code, 0, recorded.err);
    const lines = readFileSync(recording, "utf8").trim().split("\n");
    assert.ok(lines.filter((l) => l.includes('"move"')).length > 5, "the autopilot dragged");
    // A hand-made drag on top: down, up by 300 pixels over 30 frames, a pause, up.
    const hand = [{ frame: 200, pointer: "down", x: 300, y: 500 }];
    for (let i = 1; i <= 30; ++i) hand.push({ frame: 200 + i, pointer: "move", x: 300, y: 500 + 10 * i });
    hand.push({ frame: 260, pointer: "up", x: 300, y: 800 });
    const script = join(t.dir, "hand.jsonl");
    writeFileSync(script, [...lines, ...hand.map((e) => JSON.stringify(e))].join("\n") + "\n");
    for (const input of [recording, script]) {
      const r = both(["--headless", "--seed", "3", "--frames", "500", "--input", input]);
      r.remove();
      assert.equal(r.node, r.native, input);
    }
    const replay = JSON.parse(both(["--headless", "--seed", "3", "--frames", "500", "--input", recording]).native);
    assert.equal(replay.sizeY, JSON.parse(recorded.out).sizeY, "the replay ends in the recorded shape");
  } finally {
    t.remove();
  }
});

test("the node build refuses what the native binary refuses, with the same words", () => {
  const t = tempDir();
  try {
    writeFileSync(join(t.dir, "levels.json"), '{"Levels": [');
    writeFileSync(join(t.dir, "bad.jsonl"), '{"frame": 0, "tap": "BtnPlay"}\n');
    // A frame beyond 32 bits, which a build with a 64-bit long once took and the other not.
    writeFileSync(join(t.dir, "far.jsonl"), '{"frame": 3000000000, "tap": "BtnPlay"}\n');
    // Named pipes that nothing writes or reads: an open that waited would never return.
    execFileSync("mkfifo", [join(t.dir, "fifo.jsonl"), join(t.dir, "record.fifo")]);
    mkdirSync(join(t.dir, "piped"));
    execFileSync("mkfifo", [join(t.dir, "piped", "levels.json")]);
    symlinkSync(join(t.dir, "fifo.jsonl"), join(t.dir, "link.jsonl"));
    const cases = [
      ["--headless", "--seed", "x"], ["--headless", "--assets", t.dir],
      ["--headless", "--input", join(t.dir, "bad.jsonl")], ["--headless", "--dt", "+1"],
      ["--headless", "--runs", "2147483648"], ["--headless", "--frames", "9223372036854775808"],
      ["--headless", "--frames", "2147483648"], ["--headless", "--input", join(t.dir, "far.jsonl")],
      // The largest number of frames is taken by both: the missing script is what stops them.
      ["--headless", "--frames", "2147483647", "--input", join(t.dir, "none.jsonl")],
      ["--headless", "--input", join(t.dir, "fifo.jsonl")], ["--headless", "--input", join(t.dir, "link.jsonl")],
      ["--headless", "--frames", "3", "--record", join(t.dir, "record.fifo")],
      ["--headless", "--assets", join(t.dir, "piped")],
    ];
    const timeout = 60000;
    for (const args of cases) {
      const native = run(nativeBinary, [...args, "--data-dir", join(t.dir, "n")], { timeout });
      const node = run(process.execPath, [nodeBuild, ...args, "--data-dir", join(t.dir, "w")], { timeout });
      assert.equal(native.code, 2, args.join(" ") + ": " + native.err);
      assert.equal(node.code, native.code, args.join(" "));
      assert.equal(node.err, native.err, args.join(" "));
    }
    const windowed = runNode(["--seed", "1", "--data-dir", join(t.dir, "w")]);
    assert.equal(windowed.code, 2);
    assert.match(windowed.err, /has no window; pass --headless/);
  } finally {
    t.remove();
  }
});

// The shortest delta a run may step, given by the flag or by a recording's header, is taken
// by both programs, and plays the same run.
test("the shortest delta plays the same run from a flag or a header", () => {
  const t = tempDir();
  try {
    const recording = join(t.dir, "short.jsonl");
    writeFileSync(recording, JSON.stringify({ recording: "squashdash", version: 1, seed: 3, dt: 0.001,
                                              screen: [1080, 1920], platform: "desktop", play: true }) +
                             '\n{"frame": 400, "end": true}\n');
    for (const args of [["--headless", "--seed", "3", "--play", "--dt", "0.001", "--frames", "400"],
                        ["--headless", "--input", recording]]) {
      const r = both(args);
      r.remove();
      assert.equal(r.node, r.native, args.join(" "));
      assert.equal(JSON.parse(r.native).frames, 400, args.join(" "));
    }
  } finally {
    t.remove();
  }
});

// The node build keeps its store in a file of its own: the next process goes on from it,
// and a file that is not a store is moved aside, never overwritten.
test("the node build's store carries on and keeps a broken file", () => {
  const t = tempDir();
  try {
    const data = join(t.dir, "data");
    const first = runNode(["--headless", "--seed", "3", "--autoplay", "--summary", "--data-dir", data]);
    assert.equal(first.code, 0, first.err);
    const second = runNode(["--headless", "--frames", "3", "--summary", "--data-dir", data]);
    assert.deepEqual(JSON.parse(second.out).store, JSON.parse(first.out).store);
    assert.equal(JSON.parse(second.out).level, 1);
    writeFileSync(join(data, "settings.json"), "not a store");
    const third = runNode(["--headless", "--frames", "3", "--summary", "--data-dir", data]);
    assert.equal(third.code, 0);
    assert.match(third.err, /is corrupt \(not a settings file\); moved it to .*settings\.json\.corrupt-1/);
    assert.equal(readFileSync(join(data, "settings.json.corrupt-1"), "utf8"), "not a store");
  } finally {
    t.remove();
  }
});

// The track of the day is the date's alone: both programs play the same track for a day,
// and a run's link, and the race against it, come out the same text in both.
test("a day's track, a run's link and a race against it are the same in both", () => {
  for (const date of ["2027-01-02", "2031-12-31"]) {
    const r = both(["--headless", "--daily", date, "--autoplay", "--hash", "--share"]);
    r.remove();
    assert.equal(r.node, r.native, date);
    const [link, summary] = r.native.trim().split("\n");
    assert.match(link, /#race=[A-Za-z0-9_-]+$/);
    assert.equal(JSON.parse(summary).daily.date, date);
    const raced = both(["--headless", "--race", link, "--autoplay", "--hash"]);
    raced.remove();
    assert.equal(raced.node, raced.native, "the race of " + date);
    assert.equal(JSON.parse(raced.native).race.winner, "tie");
  }
});
