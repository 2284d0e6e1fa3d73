// The game in a real browser: Debian's Chromium, headless, WebGL 2 through SwiftShader, in a
// phone-sized context with touch, played through real touches and the page's hook.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import {
  ANDROID_UA, colours, drag, launch, openGame, phone, runNative, screenshot, serve, summary,
  tap, tempDir, waitFor, where, withoutDevice,
} from "./support.mjs";

let server, browser;
before(async () => {
  server = await serve();
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// Fixed frames, so that a run in the page can be replayed exactly headless.
const DT = "0.016666668";
// SwiftShader draws every pixel on the CPU: the tests that play whole runs use a small
// phone so that they take seconds, not minutes.
const SMALL = { viewport: { width: 180, height: 320 }, scale: 1 };
// A phone at a device pixel ratio of 2, for what needs no more.
const PHONE = { scale: 2 };

async function withPhone(options, body) {
  const context = await phone(browser, options);
  try {
    await body(context);
  } finally {
    await context.close();
  }
}

test("the menu is drawn, sharp, at the phone's pixel ratio", () => withPhone({}, async (context) => {
  const page = await openGame(context, server.url);
  const s = await summary(page);
  assert.equal(s.menuOpen, true);
  assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [1080, 1920]);
  await page.waitForTimeout(300);
  const shot = await screenshot(page, "menu");
  assert.ok(colours(shot) > 50, "the menu is drawn, not one colour");
  assert.ok(s.perf.firstFrameMs > 0);
  assert.deepEqual(page.errors, []);
}));

// A finger taps PLAY and drags: the page's shape is the one the same input gives headless
// on the same screen, and so is everything else the summary shows. A second finger on the
// screen changes nothing.
test("a touch drag shapes the runner exactly as the same drag does headless", () => withPhone({ scale: 2 }, async (context) => {
  const page = await openGame(context, server.url, { seed: 3, dt: DT, record: 1 });
  await tap(page, "BtnPlay");
  const started = await waitFor(page, (s) => !s.menuOpen && s.position[2] > 2, { what: "the run" });
  assert.equal(started.sizeY, 1);
  const x = 180, y = 420;  // CSS pixels: 360, 840 of the canvas, where PLAY was tapped too
  const up = Array.from({ length: 12 }, (_, i) => ({ x, y: y - 8 * i }));
  await drag(page, up, { others: [{ x: 60, y: 600, id: 7 }] });
  await page.waitForTimeout(100);
  const [text, recording] = await page.evaluate(() => [window.squashdash.summary(), window.squashdash.recording()]);
  const s = JSON.parse(text);
  assert.ok(s.sizeY > 1.2, "dragging up stretched the runner: " + s.sizeY);
  const lines = recording.trim().split("\n").map((line) => JSON.parse(line));
  assert.equal(lines[0].recording, "squashdash", "the recording starts with its header");
  assert.deepEqual([lines[0].seed, lines[0].platform], [3, "web"]);
  for (const line of lines.filter((l) => l.pointer))
    assert.equal(line.x, 360, "canvas pixels, and only the first finger: " + JSON.stringify(line));

  const t = tempDir();
  try {
    writeFileSync(join(t.dir, "page.jsonl"), recording);
    // The seed, the delta, the platform and the canvas's size come from the recording.
    const headless = runNative(["--headless", "--frames", String(s.frames), "--input",
                                join(t.dir, "page.jsonl"), "--data-dir", join(t.dir, "data"), "--summary"]);
    assert.equal(headless.code, 0, headless.err);
    assert.equal(headless.err, "", "nothing on the command line overrides the recording");
    const h = JSON.parse(headless.out);
    assert.equal(s.sizeY, h.sizeY);
    assert.equal(s.sizeZ, h.sizeZ);
    assert.deepEqual(withoutDevice(s), h);
  } finally {
    t.remove();
  }
}));

test("the autopilot finishes the level and the finish panel is on screen", () => withPhone(SMALL, async (context) => {
  await context.addInitScript(() => {
    window.vibrated = [];
    navigator.vibrate = (ms) => (window.vibrated.push(ms), true);
  });
  const dt = "0.033333335";
  const page = await openGame(context, server.url, { seed: 3, dt, autoplay: 1 });
  const s = await waitFor(page, (s) => s.runs?.[0]?.outcome !== "running" && s.panels.Star2,
                          { timeout: 90000, what: "the finish" });
  assert.equal(s.runs[0].outcome, "finish");
  assert.equal(s.store.level, 1);
  assert.ok(colours(await screenshot(page, "finish")) > 50);
  const t = tempDir();
  const headless = runNative(["--headless", "--seed", "3", "--dt", dt, "--screen", "180x320",
                              "--autoplay", "--summary", "--data-dir", t.dir]);
  t.remove();
  assert.deepEqual(s.runs, JSON.parse(headless.out).runs, "the run headless on the same screen");
  const vibrated = await page.evaluate(() => window.vibrated);
  assert.equal(vibrated.length, s.vibrations, "every vibration reached navigator.vibrate");
  assert.ok(vibrated.every((ms) => ms === 50));
}));

// The whole game by touch: a finished level goes on to the next, the shop turns its pages,
// the pause button pauses, the endless scroller starts.
test("the whole game plays by touch: next level, shop, pause, endless", () => withPhone(SMALL, async (context) => {
  const page = await openGame(context, server.url, { seed: 3, dt: "0.033333335", autoplay: 1 });
  await waitFor(page, (s) => s.runs?.[0]?.outcome === "finish" && s.panels.Star2, { timeout: 90000, what: "the finish" });
  await tap(page, "BtnNext");
  // The reward is counted in, the scene restarts on the next level (and the autopilot plays
  // it at once).
  let s = await waitFor(page, (s) => s.runs.length >= 2, { timeout: 30000, what: "level 1" });
  assert.equal(s.runs[1].level, 1);
  assert.equal(s.store.level, 1);
  const wallet = s.store.gem;
  await page.goto(server.url + "?seed=3");
  await page.evaluate(() => window.squashdash.ready);
  await waitFor(page, (s) => s.frames > 2 && s.wallet === wallet, { what: "the stored wallet" });
  await tap(page, "BtnShop");
  s = await waitFor(page, (s) => s.panels.Shop, { what: "the shop" });
  await tap(page, "BtnNextPage");
  await waitFor(page, (s) => s.shop.page !== 0, { what: "another page of the shop" });
  await tap(page, "BtnBuy");  // 9 gems do not buy a body: nothing happens
  await page.waitForTimeout(200);
  assert.equal((await summary(page)).wallet, wallet);
  await tap(page, "BtnShopClose");
  await tap(page, "BtnPlay");
  await waitFor(page, (s) => !s.menuOpen && s.position[2] > 2, { what: "a run of level 1" });
  await tap(page, "BtnPause");
  await waitFor(page, (s) => s.paused && s.panels.PanelPause, { what: "the pause panel" });
  await tap(page, "BtnResume");
  await waitFor(page, (s) => !s.paused, { what: "the run going on" });
  await page.goto(server.url);
  await page.evaluate(() => window.squashdash.ready);
  await waitFor(page, (s) => s.frames > 2);
  await tap(page, "BtnEndless");
  await waitFor(page, (s) => s.blocksPassed !== undefined, { timeout: 30000, what: "the endless scene" });
  await tap(page, "BtnEndlessPlay");
  await waitFor(page, (s) => s.blocksPassed > 0 || s.outcome !== "running", { timeout: 30000, what: "endless blocks" });
  assert.deepEqual(page.errors, []);
}));

test("sound switched off stays off after a reload", () => withPhone(PHONE, async (context) => {
  const page = await openGame(context, server.url);
  assert.equal((await summary(page)).sound, true);
  await tap(page, "BtnSettings");
  await waitFor(page, (s) => s.panels.PanelSettings, { what: "the settings panel" });
  await tap(page, "ToggleSound");
  let s = await waitFor(page, (s) => !s.sound, { what: "sound off" });
  assert.equal(s.store.disablesound, 1);
  assert.equal(await page.evaluate(() => localStorage.getItem("squashdash.disablesound")), "1");
  await page.reload();
  await page.evaluate(() => window.squashdash.ready);
  s = await waitFor(page, (s) => s.frames > 2);
  assert.equal(s.sound, false);
  assert.equal(s.haptic, true);
}));

test("the store keeps integers and strings apart and skips a broken value", () => withPhone({}, async (context) => {
  await context.addInitScript(() => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    localStorage.setItem("squashdash.gem", "250");
    localStorage.setItem("squashdash.level", "{broken");
    localStorage.setItem("squashdash.body", '"body1"');
    localStorage.setItem("squashdash.highscore", '"7,3"');
    localStorage.setItem("other.site", "left alone");
  });
  const page = await openGame(context, server.url);
  const s = await summary(page);
  assert.equal(s.wallet, 250);
  assert.equal(s.store.level, 0, "the broken level reads as missing and starts at 0");
  assert.equal(s.store.highscore, "7,3");
  assert.equal(await page.evaluate(() => localStorage.getItem("other.site")), "left alone");
}));

// Two tabs of one browser share the store: the second waits while the first plays, then
// starts with the first one's progress, so neither tab's finish is written over.
test("a second tab waits for the first and loses none of its finishes", () => withPhone(SMALL, async (context) => {
  const params = { seed: 3, dt: "0.033333335", autoplay: 1 };
  const first = await openGame(context, server.url, params);
  const second = await context.newPage();
  second.errors = [];
  second.on("pageerror", (e) => second.errors.push(e.message));
  await second.goto(server.url + "?" + new URLSearchParams(params));
  await second.waitForSelector("#elsewhere:not(.hidden)");
  assert.match(await second.textContent("#elsewhere"), /open in another tab/);
  assert.equal(await second.evaluate(() => window.squashdash.elsewhere), true);
  assert.equal(await second.evaluate(() => window.squashdash.summary()), "", "the second tab's game has not started");
  await first.bringToFront();  // a tab behind another gets no animation frames
  const finished = await waitFor(first, (s) => s.runs?.[0]?.outcome === "finish" && s.panels.Star2,
                                 { timeout: 90000, what: "the first tab's finish" });
  assert.equal(finished.store.level, 1);
  await first.close();
  await second.bringToFront();
  await second.evaluate(() => window.squashdash.ready);
  assert.equal(await second.isVisible("#elsewhere"), false);
  const s = await waitFor(second, (s) => s.runs?.[0]?.outcome === "finish",
                          { timeout: 90000, what: "the second tab's finish" });
  assert.equal(s.runs[0].level, 1, "the second tab went on from the first one's finish");
  assert.equal(s.store.level, 2, "both finishes are kept");
  assert.equal(await second.evaluate(() => localStorage.getItem("squashdash.level")), "2");
  assert.deepEqual(second.errors, []);
}));

// What another page of the site may have left in localStorage: an item nested far deeper
// than a stack holds, one of 3 MB, a thousand more. Each is set aside; the game plays with
// the rest.
test("hostile stored items are set aside and the rest kept", () => withPhone({}, async (context) => {
  await context.addInitScript(() => {
    if (sessionStorage.getItem("seeded")) return;
    sessionStorage.setItem("seeded", "1");
    localStorage.setItem("squashdash.gem", "250");
    localStorage.setItem("squashdash.deep", "[".repeat(200000) + "]".repeat(200000));
    localStorage.setItem("squashdash.open", "{".repeat(200000));
    localStorage.setItem("squashdash.large", JSON.stringify("x".repeat(3 << 20)));
  });
  const page = await openGame(context, server.url);
  const s = await summary(page);
  assert.equal(s.wallet, 250);
  assert.deepEqual(Object.keys(s.store).filter((k) => ["deep", "open", "large"].includes(k)), []);
  assert.deepEqual(page.errors, []);
}));

test("a browser that refuses localStorage still plays, and says so once", () => withPhone(SMALL, async (context) => {
  await context.addInitScript(() => {
    window.refusals = 0;
    Storage.prototype.setItem = () => {
      ++window.refusals;
      throw new DOMException("full", "QuotaExceededError");
    };
  });
  const page = await openGame(context, server.url);
  await page.waitForSelector("#notice:not(.hidden)");
  assert.match(await page.textContent("#notice"), /progress lasts until it is closed/);
  await tap(page, "BtnSettings");
  await waitFor(page, (s) => s.panels.PanelSettings, { what: "the settings panel" });
  await tap(page, "ToggleSound");
  const s = await waitFor(page, (s) => !s.sound, { what: "sound off" });
  assert.equal(s.store.disablesound, 1, "the game goes on with its settings in memory");
  assert.ok(await page.evaluate(() => window.refusals) >= 2, "every write was tried");
  assert.equal(await page.$$eval("#notice", (n) => n.length), 1);
}));

test("Android's back button closes the settings panel", () => withPhone({ ...PHONE, userAgent: ANDROID_UA }, async (context) => {
  const page = await openGame(context, server.url);
  await tap(page, "BtnSettings");
  await waitFor(page, (s) => s.panels.PanelSettings, { what: "the settings panel" });
  const entries = await page.evaluate(() => history.length);
  await page.evaluate(() => history.back());
  await waitFor(page, (s) => !s.panels.PanelSettings, { what: "the back button" });
  assert.equal(page.url().startsWith(server.url), true, "the page stayed");
  assert.deepEqual(await page.evaluate(() => [history.state, history.length]), [{ squashdash: true }, entries],
                   "the game took the press and keeps its entry");
  // Nothing left to close: this press is not the game's, and the next leaves the page.
  await page.evaluate(() => history.back());
  await page.waitForFunction(() => history.state === null);
  assert.equal((await summary(page)).panels.PanelSettings, false);
}));

// During a run the back button is the pause button, and on the pause panel it is Resume: a
// run is never left by back, and the page keeps its entry all the while.
test("Android's back button pauses a run and the next press resumes it", () => withPhone({ ...SMALL, userAgent: ANDROID_UA }, async (context) => {
  const page = await openGame(context, server.url, { seed: 3 });
  await tap(page, "BtnPlay");  // the first touch: the page puts up its history entry
  await waitFor(page, (s) => !s.menuOpen && s.position[2] > 2, { what: "the run" });
  const entries = await page.evaluate(() => history.length);
  const kept = () => page.evaluate(() => [history.state, history.length]);
  await page.evaluate(() => history.back());
  const paused = await waitFor(page, (s) => s.paused && s.panels.PanelPause, { what: "the pause panel" });
  assert.deepEqual(await kept(), [{ squashdash: true }, entries], "the game took the press");
  await page.waitForTimeout(600);
  const waited = await summary(page);
  assert.deepEqual([waited.paused, waited.position, waited.lives], [true, paused.position, paused.lives],
                   "the run waits on the pause panel");
  await page.evaluate(() => history.back());
  await waitFor(page, (s) => !s.paused && !s.panels.PanelPause && s.position[2] > paused.position[2],
                { what: "the run going on" });
  assert.ok(page.url().startsWith(server.url), "the page stayed");
  assert.deepEqual(await kept(), [{ squashdash: true }, entries], "and keeps its entry");
  assert.deepEqual(page.errors, []);
}));

// On a desktop browser: the mouse plays, the page keeps no history entry of its own, and
// neither the back button nor Escape (the back key) closes a panel off Android.
test("elsewhere the mouse plays, and back and Escape leave the panel open", async () => {
  const context = await browser.newContext({ viewport: { width: 360, height: 640 } });
  try {
    const page = await openGame(context, server.url);
    const before = await page.evaluate(() => history.length);
    const at = await where(page, "BtnSettings");
    await page.mouse.click(at.x, at.y);
    await waitFor(page, (s) => s.panels.PanelSettings, { what: "the settings panel" });
    assert.equal(await page.evaluate(() => history.length), before, "no history entry of the game's");
    await page.keyboard.press("Escape");
    await page.waitForTimeout(300);
    assert.equal((await summary(page)).panels.PanelSettings, true);
  } finally {
    await context.close();
  }
});

// A hidden tab gets no animation frames; the pause is pressed at once, and the runner
// stands where it was until the player resumes.
// The run steps fixed deltas, so the autopilot plays it as it would on any machine at any
// load (a loaded machine's long frames would have it meet walls, and a slow motion refuses
// the pause until it ends).
test("leaving the tab during a run pauses it through the pause menu", () => withPhone(SMALL, async (context) => {
  const page = await openGame(context, server.url, { seed: 3, autoplay: 1, dt: "0.0166667" });
  await waitFor(page, (s) => !s.menuOpen && s.position[2] > 5, { what: "the run" });
  const hide = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await hide(true);
  const away = await summary(page);
  assert.equal(away.paused, true, "paused as the page went");
  await page.waitForTimeout(800);
  await hide(false);
  const back = await waitFor(page, (s) => s.panels.PanelPause, { what: "the pause panel" });
  assert.equal(back.paused, true);
  assert.deepEqual(back.position, away.position, "the runner did not move on");
  await tap(page, "BtnResume");
  await waitFor(page, (s) => !s.paused && s.position[2] > away.position[2], { what: "the run going on" });
}));

// Held sideways, the page asks to be turned upright and holds the game behind it: a run is
// paused through the pause menu, no frame runs (so no life can go), and upright again the
// run waits on the pause panel for the player's Resume. Without input the runner would
// meet a wall within the seconds it is held sideways.
test("held sideways, a run is paused and waits with every life", () => withPhone(SMALL, async (context) => {
  const page = await openGame(context, server.url, { seed: 3, play: 1 });
  const on = await waitFor(page, (s) => !s.menuOpen && s.position[2] > 2, { what: "the run" });
  const overlay = () => page.evaluate(() => getComputedStyle(document.getElementById("rotate")).display);
  await page.setViewportSize({ width: 320, height: 180 });
  assert.equal(await overlay(), "flex", "the page asks to be turned upright");
  const away = await waitFor(page, (s) => s.paused, { what: "the pause" });
  await page.waitForTimeout(4000);
  const held = await summary(page);
  assert.deepEqual([held.frames, held.position, held.lives], [away.frames, away.position, on.lives],
                   "no frame ran while sideways");
  await page.setViewportSize({ width: 180, height: 320 });
  assert.equal(await overlay(), "none");
  const back = await waitFor(page, (s) => s.panels.PanelPause, { what: "the pause panel" });
  await page.waitForTimeout(600);
  const waited = await summary(page);
  assert.deepEqual([back.paused, waited.paused, waited.position, waited.lives],
                   [true, true, away.position, on.lives], "the run waits for the player");
  await tap(page, "BtnResume");
  await waitFor(page, (s) => !s.paused && s.position[2] > away.position[2], { what: "the run going on" });
  assert.deepEqual(page.errors, []);
}));

test("a lost WebGL context comes back without a reload", () => withPhone(PHONE, async (context) => {
  const page = await openGame(context, server.url);
  await page.evaluate(() => {
    window.lose = canvas.getContext("webgl2").getExtension("WEBGL_lose_context");
    window.lose.loseContext();
  });
  const lost = await summary(page);
  await page.waitForTimeout(300);
  assert.ok((await summary(page)).frames > lost.frames, "the game runs on while the context is lost");
  await page.evaluate(() => window.lose.restoreContext());
  await page.waitForFunction(() => window.squashdash.renderers() === 2);
  await page.waitForTimeout(300);
  assert.ok(colours(await screenshot(page, "restored")) > 50, "drawing again");
  await tap(page, "BtnPlay");
  await waitFor(page, (s) => !s.menuOpen, { what: "a tap after the restore" });
  assert.deepEqual(page.errors, []);
}));

// SwiftShader draws on the CPU, which the page learns from the driver's name: the world goes
// without samples and at fewer pixels than the screen's, as under llvmpipe, and again once a
// lost context is back (its extensions went with it).
test("in SwiftShader the world is drawn as on a software driver, also after a lost context", () => withPhone(PHONE, async (context) => {
  await context.addInitScript(() => {
    const proto = WebGL2RenderingContext.prototype;
    const multisample = proto.renderbufferStorageMultisample, storage = proto.texStorage2D;
    window.worldBuffers = [];
    proto.renderbufferStorageMultisample = function (target, samples, format, width, height) {
      if (samples > 1) window.worldBuffers.push({ samples, width, height });
      return multisample.apply(this, arguments);
    };
    proto.texStorage2D = function (target, levels, format, width, height) {
      window.worldBuffers.push({ samples: 1, width, height });
      return storage.apply(this, arguments);
    };
  });
  const page = await openGame(context, server.url);
  await waitFor(page, (s) => s.frames >= 5, { what: "a few frames" });
  const width = await page.evaluate(() => canvas.width);
  const check = async (when) => {
    const made = await page.evaluate(() => window.worldBuffers.splice(0));
    assert.ok(made.length > 0, `a world buffer is made ${when}`);
    for (const b of made) {
      assert.equal(b.samples, 1, `no samples ${when}`);
      assert.ok(b.width < width, `fewer pixels than the screen's ${when}: ${b.width} of ${width}`);
    }
  };
  await check("at the start");
  await page.evaluate(() => {
    window.lose = canvas.getContext("webgl2").getExtension("WEBGL_lose_context");
    window.lose.loseContext();
  });
  await page.waitForTimeout(200);
  await page.evaluate(() => window.lose.restoreContext());
  await page.waitForFunction(() => window.squashdash.renderers() === 2);
  const frames = (await summary(page)).frames;
  await waitFor(page, (s) => s.frames >= frames + 5, { what: "frames after the restore" });
  await check("after the restore");
  assert.deepEqual(page.errors, []);
}));

// Headless Chromium starts audio running; a phone's browser starts it suspended and lets
// it run only from a gesture. The context here behaves as a phone's.
test("audio starts on the first touch", () => withPhone(PHONE, async (context) => {
  await context.addInitScript(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        super.suspend();
      }
      resume() {
        return navigator.userActivation.isActive ? super.resume() : Promise.reject(new Error("no gesture"));
      }
    };
  });
  const page = await openGame(context, server.url);
  await page.waitForFunction(() => window.squashdash.audioState() === "suspended");
  await tap(page, "BtnSettings");
  await page.waitForFunction(() => window.squashdash.audioState() === "running");
}));

test("the page says what is missing without WebGL 2, and asks for portrait", async () => {
  await withPhone({}, async (context) => {
    await context.addInitScript(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === "webgl2" ? null : get.call(this, kind, ...rest);
      };
    });
    const page = await context.newPage();
    await page.goto(server.url);
    await page.waitForSelector("#message:not(.hidden)");
    assert.match(await page.textContent("#message"), /WebGL 2/);
  });
  // Opened sideways: the game waits behind the request from its first frame, and starts
  // once the phone is upright.
  await withPhone({ viewport: { width: 640, height: 360 } }, async (context) => {
    const page = await context.newPage();
    await page.goto(server.url);
    await page.evaluate(() => window.squashdash.ready);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById("rotate")).display), "flex");
    await page.waitForTimeout(500);
    assert.equal((await summary(page)).frames, 0, "held while sideways");
    await page.setViewportSize({ width: 360, height: 640 });
    await waitFor(page, (s) => s.frames >= 2, { what: "the menu's frames" });
    await tap(page, "BtnPlay");
    await waitFor(page, (s) => !s.menuOpen, { what: "a run after turning upright" });
  });
});

// Installed on the home screen, the game starts and plays in airplane mode.
test("the service worker keeps the game playable offline", () => withPhone(SMALL, async (context) => {
  const page = await openGame(context, server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  const manifest = await (await page.request.get(server.url + "manifest.webmanifest")).json();
  assert.equal(manifest.display, "fullscreen");
  assert.equal(manifest.orientation, "portrait");
  assert.deepEqual(manifest.icons.map((i) => i.sizes), ["192x192", "512x512"]);
  await context.setOffline(true);
  await page.goto(server.url + "?seed=5&autoplay=1");
  await page.evaluate(() => window.squashdash.ready);
  await waitFor(page, (s) => !s.menuOpen && s.position[2] > 2, { what: "an offline run" });
  assert.ok(colours(await screenshot(page, "offline")) > 50);
}));

// A run shared as a link and raced on another page: the finish card's Share button copies the
// link (desktop Chromium has no Web Share API), a new page opened at it shows the challenge,
// the race is run, and the result card says who won.
test("a level shared from the page is raced from its link, and the result card shows", () => withPhone(SMALL, async (context) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
  const dt = "0.033333335";
  const sender = await openGame(context, server.url, { seed: 3, dt, autoplay: 1 });
  await waitFor(sender, (s) => s.runs?.[0]?.outcome === "finish", { timeout: 90000, what: "the finish" });
  await sender.waitForSelector("#share:not(.hidden)");
  await sender.click("#share");
  await sender.waitForSelector("#notice:not(.hidden)");
  assert.match(await sender.textContent("#notice"), /copied to the clipboard/);
  const link = await sender.evaluate(() => navigator.clipboard.readText());
  assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/#race=[A-Za-z0-9_-]+$/);
  await sender.close();

  // The friend's page: the link with the autopilot as the finger, on the same frame delta.
  const at = link.indexOf("#");
  const friend = await context.newPage();
  await friend.goto(link.slice(0, at) + "?" + new URLSearchParams({ dt, autoplay: 1 }) + link.slice(at));
  await friend.evaluate(() => window.squashdash.ready);
  await friend.waitForSelector("#challenge:not(.hidden)");
  assert.match(await friend.textContent("#challenge-text"), /scored \d+ on level 1 and reached the finish/);
  await friend.click("#race");
  await friend.waitForSelector("#result:not(.hidden)", { timeout: 90000 });
  assert.equal(await friend.textContent("#result-title"), "A tie!");
  const rows = await friend.$$eval("#result-table tr", (trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent)));
  const s = await summary(friend);
  assert.deepEqual(rows.map((r) => r[0]), ["", "Score", "Distance", "Time", "Outcome"]);
  assert.deepEqual(rows[1], ["Score", String(s.race.player.score), String(s.race.ghost.score)]);
  assert.deepEqual(rows[4], ["Outcome", "finish", "finish"]);
  assert.equal(await friend.textContent("#result-margin"), "By +0 points, +0.0 m, +0.0 s");
  assert.equal(s.race.winner, "tie");
  assert.equal(s.level, 0, "the sender's level, though this browser's stored level is 1");
  await screenshot(friend, "race-result");
  await friend.close();

  // Without the autopilot the run waits on the menu until Race is pressed: Race starts it,
  // and the friend's ghost runs beside it.
  const racer = await context.newPage();
  await racer.goto(link.slice(0, at) + "?" + new URLSearchParams({ dt }) + link.slice(at));
  await racer.evaluate(() => window.squashdash.ready);
  await racer.waitForSelector("#challenge:not(.hidden)");
  await racer.waitForTimeout(500);
  assert.equal((await summary(racer)).race.ghost.time, 0, "nothing runs before Race");
  await racer.click("#race");
  await waitFor(racer, (r) => r.race?.player?.time > 1 && r.race?.ghost?.time > 1, { timeout: 30000, what: "the race under way" });
}));
