// Test support for the web build: the game's programs, a server of the page on a free port
// of 127.0.0.1, Debian's Chromium driven by playwright-core in a phone-sized context with
// touch, and the page's summary hook.
import { spawn, spawnSync, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";
import { createInterface } from "node:readline";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const nativeBinary = resolve(root, process.env.SQUASH_NATIVE || "build/checked/app/squashdash");
export const nodeBuild = resolve(root, process.env.SQUASH_NODE || "build/wasm/app/squashdash.js");
export const webDir = resolve(root, process.env.SQUASH_WEB || "build/web");
/// Screenshots the tests keep, beside the build they looked at.
export const shotsDir = join(webDir, "..", "web-shots");

/// Runs a program; its exit code, stdout and stderr.
export function run(program, args, options = {}) {
  const r = spawnSync(program, args, { encoding: "utf8", maxBuffer: 64 << 20, ...options });
  if (r.error) throw r.error;
  return { code: r.status, out: r.stdout, err: r.stderr };
}

/// The native game and its node build, with the same arguments.
export function runNative(args) { return run(nativeBinary, args); }
export function runNode(args, options = {}) { return run(process.execPath, [nodeBuild, ...args], options); }

/// A fresh directory, removed by the returned function.
export function tempDir() {
  const dir = mkdtempSync(join(tmpdir(), "squashdash-web-"));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/// Serves the page on a free port of 127.0.0.1 (scripts/serve_web); stop() ends the server.
export async function serve() {
  const server = spawn(join(root, "scripts/serve_web"), ["--host", "127.0.0.1", "--port", "0", webDir], {
    stdio: ["ignore", "pipe", "inherit"],
    env: { ...process.env, SQUASH_SERVE_QUIET: "1" },
  });
  const lines = createInterface({ input: server.stdout });
  const first = await new Promise((ok, fail) => {
    lines.once("line", ok);
    server.once("exit", (code) => fail(new Error("scripts/serve_web ended with " + code)));
  });
  const url = first.match(/http:\/\/127\.0\.0\.1:\d+\//)[0];
  return { url, stop: () => server.kill() };
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", "command -v " + name], { encoding: "utf8" }).trim();
    } catch {}
  }
  throw new Error("no chromium on PATH (scripts/bootstrap installs Debian's); or set CHROMIUM");
}

/// Debian's Chromium, headless, drawing WebGL 2 with SwiftShader. Audio starts suspended
/// until a gesture, as on a phone.
export async function launch() {
  const { chromium } = await import("playwright-core");
  return chromium.launch({
    executablePath: findChromium(),
    headless: true,
    args: [
      "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
      "--autoplay-policy=user-gesture-required",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--disable-quic", "--no-first-run",
    ],
  });
}

export const ANDROID_UA =
  "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36";
export const IPHONE_UA =
  "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.0 Mobile/15E148 Safari/604.1";

/// A phone: 360x640 CSS pixels at a device pixel ratio of 3 (a 1080x1920 canvas), touch.
export function phone(browser, { userAgent = IPHONE_UA, viewport = { width: 360, height: 640 }, scale = 3 } = {}) {
  return browser.newContext({ viewport, deviceScaleFactor: scale, hasTouch: true, isMobile: true, userAgent });
}

/// Opens the game with URL parameters and waits until it runs its frames.
export async function openGame(context, url, params = {}) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(url + (Object.keys(params).length ? "?" + new URLSearchParams(params) : ""));
  await page.evaluate(() => window.squashdash.ready);
  await waitFor(page, (s) => s.frames >= 2);
  return page;
}

/// The page's summary, parsed.
export async function summary(page) {
  return JSON.parse(await page.evaluate(() => window.squashdash.summary()));
}

/// Waits until `test(summary)` holds; the last summary.
export async function waitFor(page, test, { timeout = 30000, what = "the game" } = {}) {
  const end = Date.now() + timeout;
  let s;
  for (;;) {
    s = await summary(page);
    if (test(s)) return s;
    if (Date.now() > end) throw new Error("timed out waiting for " + what + "; last summary: " + JSON.stringify(s).slice(0, 600));
    await page.waitForTimeout(50);
  }
}

/// Where a node of the interface can be tapped, in CSS pixels of the page; waits while it
/// is hidden or covered (a panel still opening or closing over it).
export async function where(page, name, { timeout = 15000 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const at = await page.evaluate((n) => window.squashdash.where(n), name);
    if (at) return at;
    if (Date.now() > end) throw new Error(name + " is not on the screen to tap");
    await page.waitForTimeout(50);
  }
}

/// A real tap of a finger on a node of the interface.
export async function tap(page, name) {
  const at = await where(page, name);
  await page.touchscreen.tap(at.x, at.y);
}

/// Trusted touch events through the DevTools protocol: a finger pressed at `points[0]`,
/// moved through the rest, one move per animation frame, and lifted.
export async function drag(page, points, { id = 1, others = [] } = {}) {
  const cdp = await page.context().newCDPSession(page);
  const touch = (p) => ({ x: p.x, y: p.y, id });
  const send = (type, touchPoints) => cdp.send("Input.dispatchTouchEvent", { type, touchPoints });
  await send("touchStart", [touch(points[0]), ...others]);
  for (const p of points.slice(1)) {
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => ok())));
    await send("touchMove", [touch(p), ...others]);
  }
  await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => ok())));
  await send("touchEnd", []);
  await cdp.detach();
}

/// Keeps a screenshot of the page under the build folder; the PNG's bytes.
export async function screenshot(page, name) {
  mkdirSync(shotsDir, { recursive: true });
  return page.screenshot({ path: join(shotsDir, name + ".png") });
}

/// How many different colours a PNG holds (1 for a blank screen).
export function colours(png) {
  const { pixels } = decodePng(png);
  const seen = new Set();
  for (let i = 0; i < pixels.length; i += 4 * 7) seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
  return seen.size;
}

/// Decodes an 8-bit RGB or RGBA PNG without interlacing (what Chromium writes).
export function decodePng(png) {
  let pos = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (pos < png.length) {
    const length = png.readUInt32BE(pos);
    const kind = png.toString("latin1", pos + 4, pos + 8);
    const data = png.subarray(pos + 8, pos + 8 + length);
    if (kind === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0) throw new Error("unsupported PNG");
      type = data[9];
    } else if (kind === "IDAT") idat.push(data);
    pos += 12 + length;
  }
  const channels = type === 6 ? 4 : type === 2 ? 3 : 0;
  if (!channels) throw new Error("unsupported PNG colour type " + type);
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = new Uint8Array(width * height * 4);
  let prev = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const cur = new Uint8Array(stride);
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? cur[x - channels] : 0, b = prev[x], c = x >= channels ? prev[x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      cur[x] = (line[x] + pred) & 255;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 4; ++k) out[(y * width + x) * 4 + k] = k < channels ? cur[x * channels + k] : 255;
    prev = cur;
  }
  return { width, height, pixels: out };
}

/// The summary without what only a drawing device has (frame times, its own counters).
export function withoutDevice(s) {
  const { perf, vibrationsCounted, soundsMixed, ...rest } = s;
  return rest;
}
