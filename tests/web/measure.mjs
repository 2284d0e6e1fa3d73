// Measures the web build for the README (not a test): what a phone downloads, the time to
// the first drawn frame, frame times of a running level in a 540x960 page, and the module's
// memory over a 20-run autopilot session.
//
//   node tests/web/measure.mjs [--runs N] [--level L] [--memory-only]     after `make wasm`
//   node tests/web/measure.mjs --calls
//
// --calls measures only the GL work of a frame in a 360x640 page at twice the pixels (a
// phone's): the draw calls and all the WebGL calls of each animation frame, and the frame
// rate, on the first, 6th and last levels, the endless scroller and the open shop.
// --level L starts the session at stored level L: from the last level of the catalogue on,
// every run plays that same level, so the memory of one run can be compared with the next.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { launch, openGame, serve, summary, waitFor, webDir } from "./support.mjs";

const option = (name) => (process.argv.includes(name) ? process.argv[process.argv.indexOf(name) + 1] : undefined);
const runs = Number(option("--runs")) || 20;
const level = option("--level");
const memoryOnly = process.argv.includes("--memory-only");
const callsOnly = process.argv.includes("--calls");
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const percentile = (v, p) => [...v].sort((a, b) => a - b)[Math.max(0, Math.ceil((p / 100) * v.length) - 1)];
const kB = (n) => (n / 1000).toFixed(1) + " kB";

// 1. The download: every file of the page, raw and gzipped.
let raw = 0, gz = 0;
for (const name of readdirSync(webDir).sort()) {
  const path = join(webDir, name);
  if (!statSync(path).isFile()) continue;
  const bytes = readFileSync(path), packed = gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length;
  gz += packed;
  console.log(`${name.padEnd(22)} ${kB(bytes.length).padStart(10)} ${kB(packed).padStart(10)} gzip`);
}
console.log(`${"all".padEnd(22)} ${kB(raw).padStart(10)} ${kB(gz).padStart(10)} gzip`);

const server = await serve();
const browser = await launch();

// Counts the WebGL calls of every animation frame: each method of the WebGL 2 context is
// wrapped, and each requestAnimationFrame callback reads and resets the counts.
function countCalls() {
  const proto = WebGL2RenderingContext.prototype;
  const counts = { calls: 0, draws: 0 };
  const draws = new Set(["drawArrays", "drawElements", "drawArraysInstanced", "drawElementsInstanced", "drawRangeElements"]);
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (typeof d.value !== "function" || name === "constructor") continue;
    const f = d.value, draw = draws.has(name);
    proto[name] = function (...args) {
      ++counts.calls;
      if (draw) ++counts.draws;
      return f.apply(this, args);
    };
  }
  const frames = [];
  window.__glFrames = frames;
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((t) => {
    counts.calls = counts.draws = 0;
    callback(t);
    if (counts.calls > 0) frames.push({ t, calls: counts.calls, draws: counts.draws });
  });
}

if (callsOnly) {
  const cases = [
    { what: "level 1", level: 0 },
    { what: "level 6", level: 5 },
    { what: "level 20", level: 19 },
    { what: "endless", params: { mode: "endless" } },
    { what: "shop open", shop: true },
  ];
  const rows = [];
  for (const c of cases) {
    const context = await browser.newContext({ viewport: { width: 360, height: 640 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true });
    await context.addInitScript(countCalls);
    if (c.level !== undefined)
      await context.addInitScript((l) => {
        if (localStorage.getItem("squashdash.level") === null) localStorage.setItem("squashdash.level", l);
      }, String(c.level));
    const page = await openGame(context, server.url, c.shop ? { seed: 3 } : { seed: 3, autoplay: 1, ...(c.params || {}) });
    if (c.shop) {
      const at = await page.evaluate(() => window.squashdash.where("BtnShop"));
      await page.touchscreen.tap(at.x, at.y);
      await waitFor(page, (s) => s.panels.Shop, { what: "the shop" });
      await page.waitForTimeout(1000);
    } else if (c.params?.mode === "endless") {
      await waitFor(page, (s) => s.blocksPassed > 0, { timeout: 60000, what: "endless blocks" });
    } else {
      await waitFor(page, (s) => !s.menuOpen && s.position[2] > 2, { timeout: 60000, what: "the run" });
    }
    const start = await page.evaluate(() => window.__glFrames.length);
    await page.waitForTimeout(6000);
    const frames = (await page.evaluate(() => window.__glFrames)).slice(start);
    const draws = frames.map((f) => f.draws), calls = frames.map((f) => f.calls);
    const mean = (v) => v.reduce((a, b) => a + b, 0) / v.length;
    const seconds = (frames[frames.length - 1].t - frames[0].t) / 1000;
    const intervals = frames.slice(1).map((f, i) => f.t - frames[i].t);
    rows.push({ case: c.what, frames: frames.length, fps: ((frames.length - 1) / seconds).toFixed(1),
                "draws mean": mean(draws).toFixed(1), "draws max": Math.max(...draws),
                "calls mean": mean(calls).toFixed(0), "calls max": Math.max(...calls),
                "frame p99 ms": percentile(intervals, 99).toFixed(1) });
    await context.close();
  }
  console.table(rows);
  await browser.close();
  server.stop();
  process.exit(0);
}
const page540 = () => browser.newContext({ viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true });

if (!memoryOnly) {
// 2. Navigation to the first drawn frame, five fresh visits and five with the service
// worker's cache warm.
{
  const cold = [], warm = [];
  for (let i = 0; i < 5; ++i) {
    const context = await page540();
    const page = await openGame(context, server.url);
    cold.push((await summary(page)).perf.firstFrameMs);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await page.reload();
    await page.evaluate(() => window.squashdash.ready);
    await waitFor(page, (s) => s.frames >= 2);
    warm.push((await summary(page)).perf.firstFrameMs);
    await context.close();
  }
  console.log("first frame, fresh visit: median %d ms (%s)", median(cold), cold.map(Math.round).join(", "));
  console.log("first frame, cached:      median %d ms (%s)", median(warm), warm.map(Math.round).join(", "));
}

// 3. Frame times of a running level in the 540x960 page: the game's own work per frame
// (input, the engine's frame, drawing commands, the mixer) and the time between the
// browser's animation frames (what the player sees, SwiftShader's drawing included).
{
  const context = await page540();
  const page = await openGame(context, server.url, { seed: 3, autoplay: 1 });
  await waitFor(page, (s) => !s.menuOpen && s.position[2] > 2, { what: "the run" });
  const intervals = await page.evaluate(() => new Promise((done) => {
    const stamps = [];
    const step = (t) => {
      stamps.push(t);
      if (t - stamps[0] < 8000) requestAnimationFrame(step);
      else done(stamps.slice(1).map((s, i) => s - stamps[i]));
    };
    requestAnimationFrame(step);
  }));
  const s = await summary(page);
  console.log("game's work per frame: p50 %s ms, p99 %s ms (%d frames)", s.perf.frameMsP50, s.perf.frameMsP99, s.frames);
  console.log("animation frames:      p50 %s ms, p99 %s ms (%d frames)",
              percentile(intervals, 50).toFixed(1), percentile(intervals, 99).toFixed(1), intervals.length);
  await context.close();
}

}

// 4. Memory: the fixed heap, and what is allocated in it after the first run and after the
// last of `runs` autoplayed runs (a small page, fixed frames: the same work, quicker).
{
  const context = await browser.newContext({ viewport: { width: 180, height: 320 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
  if (level !== undefined)
    await context.addInitScript((l) => {
      if (localStorage.getItem("squashdash.level") === null) localStorage.setItem("squashdash.level", l);
    }, level);
  const page = await openGame(context, server.url, { seed: 3, dt: "0.033333335", autoplay: 1, runs });
  const heap = () => page.evaluate(() => [Module.HEAP8.length, Module._squash_heap_in_use(), Module._squash_heap_taken()]);
  const [total, start] = await heap();
  const used = [];
  for (let r = 1; r <= runs; ++r) {
    await waitFor(page, (s) => s.runs.filter((x) => x.outcome !== "running").length >= r,
                  { timeout: 600000, what: "run " + r });
    used.push((await heap())[1]);
  }
  const [after, , taken] = await heap();
  console.log("module memory: %s MB fixed (%s MB after %d runs); in use at start %s, after run 1 %s, after run %d %s, most %s",
              (total / 1048576).toFixed(0), (after / 1048576).toFixed(0), runs, kB(start), kB(used[0]), runs,
              kB(used[used.length - 1]), kB(Math.max(...used)));
  console.log("the most the allocator took from the heap: %s", kB(taken));
  console.log("in use after each run: " + used.map((u) => (u / 1000).toFixed(0)).join(" ") + " kB");
  await context.close();
}

await browser.close();
server.stop();
