// The page's glue around the game's WebAssembly module (squashdash.js, squashdash.wasm).
//
// It turns the URL's parameters into the game's flags (?seed=3&autoplay=1), loads the module
// with a progress bar, and hands the module what only a page has: the first finger or the
// mouse as the pointer, the phone's back button (a history entry of our own on Android),
// Web Audio (unlocked by the first touch or click), the page going out of sight or held
// sideways, the service worker that keeps the game playable offline. The game itself is
// all C++.
//
// window.squashdash is the page's hook for tests and tools:
//   summary()      the summary JSON text, exactly as the --summary flag prints it
//   where(name)    the centre of a node of the interface where a tap reaches it, in CSS
//                  pixels; null while it is hidden or covered
//   recording()    the input recorded so far (with ?record=1), one JSON object a line
//   renderers()    renderers made (one more after each lost and restored WebGL context)
//   audioState()   "running", "suspended", ... or "none" without Web Audio
//   elsewhere      true while the game is open in another tab and this one waits for it
//   shareLink()    the link of the run played so far (what the Share button sends)
//   ready          a promise settled once the game runs its frames
(function () {
  "use strict";

  var canvas = document.getElementById("canvas");
  var loading = document.getElementById("loading");
  var fill = document.getElementById("fill");
  var params = new URLSearchParams(location.search);
  var android = /Android/i.test(navigator.userAgent);

  // The URL parameters the game takes, as its own flags; any other parameter is left alone.
  var VALUE_FLAGS = ["seed", "dt", "frames", "runs", "mode", "platform", "world-scale", "daily"];
  var SWITCHES = ["autoplay", "play", "soak"];
  var INPUT_FILE = "/input.jsonl", RECORD_FILE = "/record.jsonl";

  function flags() {
    var args = [];
    VALUE_FLAGS.forEach(function (name) {
      if (params.has(name)) args.push("--" + name, params.get(name));
    });
    SWITCHES.forEach(function (name) {
      var value = params.get(name);
      if (value !== null && value !== "0" && value !== "false") args.push("--" + name);
    });
    if (!params.has("platform")) args.push("--platform", android ? "android" : "web");
    if (params.has("input")) args.push("--input", INPUT_FILE);
    if (params.has("record")) args.push("--record", RECORD_FILE);
    // A friend's run to race rides in the fragment, which no server ever sees.
    if (location.hash.indexOf("#race=") === 0) args.push("--race", location.hash);
    return args;
  }

  function fail(text) {
    loading.classList.add("hidden");
    document.getElementById("message-text").textContent = text;
    document.getElementById("message").classList.remove("hidden");
    rejectReady(new Error(text));
  }

  var noticeTimer = 0;
  function notice(text) {
    var box = document.getElementById("notice");
    box.textContent = text;
    box.classList.remove("hidden");
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { box.classList.add("hidden"); }, 6000);
  }

  var resolveReady, rejectReady;
  var hook = window.squashdash = {
    ready: new Promise(function (resolve, reject) { resolveReady = resolve; rejectReady = reject; }),
    summary: function () { return text("squash_summary"); },
    where: function (name) {
      var xy = text("squash_where", name).split(",").map(Number);
      if (xy.length !== 2) return null;
      var r = canvas.getBoundingClientRect();
      return { x: r.left + xy[0] * r.width / canvas.width, y: r.top + xy[1] * r.height / canvas.height };
    },
    recording: function () {
      call("squash_flush_recording");
      try { return Module.FS.readFile(RECORD_FILE, { encoding: "utf8" }); } catch (e) { return ""; }
    },
    renderers: function () { return call("squash_renderers_made") || 0; },
    elsewhere: false,
    audioState: function () { return audio ? audio.state : "none"; },
    shareLink: function () { return text("squash_share_link", pageAddress()); },
    notice: function (line) { notice(line); },
    // What the module asks of the page (through Module.squashdash).
    audio: null,
    fail: fail,
    started: function () {
      loading.classList.add("hidden");
      // Opened sideways or out of sight: the game is held from its first frame.
      if (away) call("squash_page_hidden");
      resolveReady();
    },
  };
  hook.ready.catch(function () {});

  // An exported function of the module, once it runs (0 before).
  function call(name) {
    var f = window.Module && Module["_" + name];
    return f && Module.calledRun ? f.apply(null, Array.prototype.slice.call(arguments, 1)) : 0;
  }
  // An exported function that returns text; "" before the module runs.
  function text(name, arg) {
    if (!window.Module || !Module.calledRun) return "";
    return arg === undefined ? Module.ccall(name, "string", [], [])
                             : Module.ccall(name, "string", ["string"], [arg]);
  }

  // --- Sound ------------------------------------------------------------------------------
  // The game's mixer fills a Web Audio processor; browsers start audio suspended until the
  // page is touched or clicked, so the first gesture resumes it.
  var audio = null, gestured = false;
  (function startAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio = new Context();
    } catch (e) {
      return;
    }
    var processor = audio.createScriptProcessor(2048, 0, 1);
    processor.onaudioprocess = function (e) {
      var out = e.outputBuffer.getChannelData(0);
      var ptr = call("squash_audio_mix", out.length);
      if (ptr) out.set(Module.HEAPF32.subarray(ptr >> 2, (ptr >> 2) + out.length));
      else out.fill(0);
    };
    processor.connect(audio.destination);
    hook.audio = audio;
  })();

  function unlock() {
    gestured = true;
    if (audio && audio.state !== "running" && !away) audio.resume().catch(function () {});
    if (android) keepBackEntry();
  }
  ["touchend", "mouseup", "keydown"].forEach(function (type) {
    window.addEventListener(type, unlock, true);
  });

  // --- The pointer --------------------------------------------------------------------------
  // Canvas pixels from the top left; the first finger drives the pointer, other fingers
  // change nothing, the mouse works while no finger is down.
  var finger = null, mouseDown = false, last = [0, 0];
  function at(clientX, clientY) {
    var r = canvas.getBoundingClientRect();
    // Whole pixels: finer than a finger can aim, and a whole number is what a shared link
    // carries most cheaply.
    last = [Math.round((clientX - r.left) * canvas.width / r.width),
            Math.round((clientY - r.top) * canvas.height / r.height)];
    return last;
  }
  function pointer(kind, xy) { call("squash_pointer", kind, xy[0], xy[1]); }
  function touchOf(list) {
    for (var i = 0; i < list.length; ++i) if (list[i].identifier === finger) return list[i];
    return null;
  }
  var opts = { passive: false };
  canvas.addEventListener("touchstart", function (e) {
    e.preventDefault();
    if (finger !== null || mouseDown) return;
    var t = e.changedTouches[0];
    finger = t.identifier;
    pointer(0, at(t.clientX, t.clientY));
  }, opts);
  canvas.addEventListener("touchmove", function (e) {
    e.preventDefault();
    var t = touchOf(e.changedTouches);
    if (t) pointer(1, at(t.clientX, t.clientY));
  }, opts);
  function touchEnd(e) {
    e.preventDefault();
    var t = touchOf(e.changedTouches);
    if (!t) return;
    finger = null;
    pointer(2, at(t.clientX, t.clientY));
  }
  canvas.addEventListener("touchend", touchEnd, opts);
  canvas.addEventListener("touchcancel", touchEnd, opts);
  canvas.addEventListener("mousedown", function (e) {
    if (e.button !== 0 || finger !== null) return;
    mouseDown = true;
    pointer(0, at(e.clientX, e.clientY));
  });
  window.addEventListener("mousemove", function (e) {
    if (mouseDown) pointer(1, at(e.clientX, e.clientY));
  });
  window.addEventListener("mouseup", function (e) {
    if (e.button !== 0 || !mouseDown) return;
    mouseDown = false;
    pointer(2, at(e.clientX, e.clientY));
  });
  ["gesturestart", "dblclick", "contextmenu"].forEach(function (type) {
    canvas.addEventListener(type, function (e) { e.preventDefault(); });
  });

  // --- The back key -------------------------------------------------------------------------
  // Escape everywhere; on Android the phone's back button too: the page keeps one history
  // entry of its own, and going back from it is the back key. During a run the press pauses
  // it, and on the pause panel it resumes the run, so a run is never left by back. When the
  // game has neither a run nor a panel to close, the entry is not put back, so the next
  // press leaves the page.
  window.addEventListener("keydown", function (e) {
    if (e.key === "Escape" && !e.repeat) call("squash_back_key", 1);
  });
  window.addEventListener("keyup", function (e) {
    if (e.key === "Escape") call("squash_back_key", 0);
  });
  function keepBackEntry() {
    if (!history.state || !history.state.squashdash) history.pushState({ squashdash: true }, "");
  }
  window.addEventListener("popstate", function () {
    if (android && call("squash_back_button")) keepBackEntry();
  });

  // --- Leaving the page, or turning the phone -------------------------------------------
  // Out of sight, or held sideways (index.html shows "turn upright" over the game then, by
  // the same media query as here), the game is away: the finger is let go, a run is paused
  // through the pause menu, the frames are held and the sound is suspended. Back in sight
  // and upright, the game goes on from where it was: a paused run waits for the player's
  // Resume.
  var SIDEWAYS = "(orientation: landscape) and (pointer: coarse) and (max-height: 600px)";
  var sideways = window.matchMedia ? window.matchMedia(SIDEWAYS) : { matches: false };
  var away = false;
  function checkAway() {
    var now = document.hidden || sideways.matches;
    if (now === away) return;
    away = now;
    if (away) {
      if (finger !== null || mouseDown) {
        finger = null;
        mouseDown = false;
        pointer(2, last);
      }
      call("squash_page_hidden");
      if (audio && audio.state === "running") audio.suspend().catch(function () {});
    } else {
      call("squash_page_shown");
      if (audio && gestured) audio.resume().catch(function () {});
    }
  }
  document.addEventListener("visibilitychange", checkAway);
  if (sideways.addEventListener) sideways.addEventListener("change", checkAway);
  else if (sideways.addListener) sideways.addListener(checkAway);
  window.addEventListener("resize", checkAway);
  checkAway();

  // --- Sharing, races and the track of the day ------------------------------------------
  // The cards are the page's own, over the canvas: Share on the finish and game-over panels,
  // the challenge card of a friend's link, the race's result, and Daily on the menu.
  function pageAddress() { return location.origin + location.pathname; }
  function show(id, on) { document.getElementById(id).classList.toggle("hidden", !on); }
  function localDate() {
    var d = new Date();
    function two(n) { return (n < 10 ? "0" : "") + n; }
    return d.getFullYear() + "-" + two(d.getMonth() + 1) + "-" + two(d.getDate());
  }
  function share() {
    var link = hook.shareLink();
    if (!link) return notice("This run cannot be shared.");
    if (navigator.share) {
      navigator.share({ title: "Squash Dash", text: "Race my run in Squash Dash!", url: link })
        .catch(function () {});
    } else if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(function () {
        notice("Link copied to the clipboard: send it to a friend to race your run.");
      }, function () { notice("Copy this link to race: " + link); });
    } else {
      notice("Copy this link to race: " + link);
    }
  }
  // The result card is the game's own (the window shows the same): a heading, a small table
  // of the two runs and the margin.
  function showResult(card) {
    document.getElementById("result-title").textContent = card.title;
    var table = document.getElementById("result-table");
    table.textContent = "";
    card.rows.forEach(function (row, r) {
      var tr = document.createElement("tr");
      row.forEach(function (cell) {
        var td = document.createElement(r === 0 ? "th" : "td");
        td.textContent = cell;
        tr.appendChild(td);
      });
      table.appendChild(tr);
    });
    document.getElementById("result-margin").textContent = card.margin;
    show("result", true);
  }
  var raceShown = false, resultShown = false, resultClosed = false;
  function watch() {
    var parts = text("squash_run_state").split(","), state = parts[0], first = parts[1] === "1";
    var ended = state === "finish" || state === "gameover" || state === "fall";
    // Every run of a visit starts from a seed of its own, so any ended run can be shared.
    show("share", ended && !(first && raceShown && !resultClosed));
    show("daily", state === "menu" && !params.has("daily") && !raceShown);
    if (ended && first && raceShown && !resultShown) {
      var card = text("squash_result_card");
      if (card) {
        resultShown = true;
        show("share", false);
        showResult(JSON.parse(card));
      }
    }
  }
  function startCards() {
    var card = text("squash_race_card");
    if (card) {
      var c = JSON.parse(card);
      raceShown = true;
      document.getElementById("challenge-text").textContent =
        "A friend scored " + c.score + " on level " + c.level + (c.daily ? " (the track of " + c.daily + ")" : "") +
        (c.outcome === "finish" ? " and reached the finish" : "") + (c.body ? ", running as " + c.body : "") +
        ". Run the same track beside their ghost.";
      show("challenge", true);
    }
    // Race closes the card and starts the run through the game's play button, with the
    // friend's ghost beside it.
    document.getElementById("race").addEventListener("click", function () {
      show("challenge", false);
      // (The autopilot may have started it already.)
      if (text("squash_run_state").split(",")[0] !== "menu") return;
      Module.ccall("squash_tap", null, ["string"], ["BtnPlay"]);
    });
    document.getElementById("share").addEventListener("click", share);
    document.getElementById("share-back").addEventListener("click", share);
    document.getElementById("result-close").addEventListener("click", function () {
      resultClosed = true;
      show("result", false);
    });
    document.getElementById("daily").addEventListener("click", function () {
      location.href = pageAddress() + "?daily=" + localDate();
    });
    // Every animation frame, after the game's own: a card or button over the canvas follows
    // the frame that opened or closed a panel of the game, so it never takes a tap meant for
    // the game.
    (function follow() {
      watch();
      requestAnimationFrame(follow);
    })();
  }
  hook.ready.then(startCards, function () {});

  // --- Starting ---------------------------------------------------------------------------
  function hasWebGL2() {
    try {
      return !!document.createElement("canvas").getContext("webgl2");
    } catch (e) {
      return false;
    }
  }

  // Fetches the module's code with the progress bar and compiles it as it arrives.
  function instantiate(imports, receive) {
    fetch("squashdash.wasm").then(function (response) {
      if (!response.ok) throw new Error("squashdash.wasm: HTTP " + response.status);
      var total = Number(response.headers.get("Content-Length")) || 0, seen = 0;
      var reader = response.body.getReader();
      var counted = new ReadableStream({
        pull: function (controller) {
          return reader.read().then(function (part) {
            if (part.done) return controller.close();
            seen += part.value.byteLength;
            if (total) fill.style.width = Math.min(100, 100 * seen / total) + "%";
            controller.enqueue(part.value);
          });
        },
      });
      var body = new Response(counted, { headers: { "Content-Type": "application/wasm" } });
      return WebAssembly.instantiateStreaming(body, imports);
    }).then(function (result) {
      fill.style.width = "100%";
      receive(result.instance, result.module);
    }).catch(function (e) {
      fail("The game could not be loaded (" + e.message + "). Check the connection and reload.");
    });
    return {};
  }

  function start(inputText) {
    window.Module = {
      canvas: canvas,
      arguments: flags(),
      squashdash: hook,
      instantiateWasm: instantiate,
      storageRefused: function () {
        notice("This browser keeps nothing for this page (private browsing?): your progress lasts until it is closed.");
      },
      preRun: [function () {
        if (inputText !== null) Module.FS.writeFile(INPUT_FILE, inputText);
      }],
      printErr: function (text) { console.warn(text); },
      onAbort: function (what) { fail("The game stopped: " + what); },
    };
    var script = document.createElement("script");
    script.src = "squashdash.js";
    script.onerror = function () { fail("The game could not be loaded. Check the connection and reload."); };
    document.body.appendChild(script);
  }

  // --- One tab at a time -------------------------------------------------------------------
  // Two tabs of the game are two copies of it on one store: each keeps its progress in memory
  // and would write it over the other's. The Web Locks API gives the store to one tab at a
  // time, and the browser lets it go when that tab closes, crashes or is discarded. A second
  // tab says that the game is open elsewhere and starts by itself, with the progress made
  // there, the moment the store is free. (The storage event would only tell a tab after the
  // other had written; a lock keeps the second copy from starting at all.) Without the API
  // (an origin that is not secure, an old browser) the page starts as it is.
  var STORE_LOCK = "squashdash-store";
  function withStore(begin) {
    if (!navigator.locks || !navigator.locks.request) return begin();
    function hold() {
      document.getElementById("elsewhere").classList.add("hidden");
      hook.elsewhere = false;
      begin();
      return new Promise(function () {});  // held for the life of the page
    }
    navigator.locks.request(STORE_LOCK, { ifAvailable: true }, function (lock) {
      if (lock) return hold();
      hook.elsewhere = true;
      loading.classList.add("hidden");
      document.getElementById("elsewhere").classList.remove("hidden");
      navigator.locks.request(STORE_LOCK, function () {
        loading.classList.remove("hidden");
        return hold();
      });
    }).catch(function () { begin(); });
  }

  if (!hasWebGL2()) {
    fail("Squash Dash draws with WebGL 2, which this browser does not offer or has switched off. " +
         "An up-to-date Chrome, Firefox, Edge or Safari has it.");
    return;
  }
  if ("serviceWorker" in navigator && window.isSecureContext) {
    navigator.serviceWorker.register("sw.js").catch(function () {});
  }
  // ?input=FILE replays a recorded input file of this site.
  var input = params.get("input");
  if (input === null) {
    withStore(function () { start(null); });
  } else {
    var url = new URL(input, location.href);
    if (url.origin !== location.origin) {
      fail("The input file must come from this site: " + input);
      return;
    }
    fetch(url).then(function (r) {
      if (!r.ok) throw new Error("HTTP " + r.status);
      return r.text();
    }).then(function (text) {
      withStore(function () { start(text); });
    }, function (e) { fail("Cannot read the input file " + input + ": " + e.message); });
  }
})();
