// Measures the web build for the README (not a test): what a phone downloads, the time to
// the first drawn frame, frame times of a running level in a 540x960 page, and the module's
// memory over a 20-run autopilot session.
//
//   node tests/web/measure.mjs [--runs N] [--level L] [--memory-only]     after `make wasm`
//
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
