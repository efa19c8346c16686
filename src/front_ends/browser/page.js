"use strict";
// The page's front end. The program and the emulated PC run as WebAssembly
// (page.cpp); this script gives them the clock (performance.now()), wakes
// them when they sleep, hands them the keys, draws their screen into the
// canvas on each animation frame and shows how the program ended (or, when
// the page's settings are refused, why it did not run). The recordings
// (page_recording.js), the study mode (page_study.js) and the constants it
// shares with the C++ (kalvorinConstants, written by the build from its
// headers) are put before it.
(() => {
  // The WebAssembly, gzip-compressed (as small as zopfli makes it), then base64.
  const wasmBase64 = "@WASM_BASE64@";

  // The page's settings: the parameters of its address's query, every one
  // handed to the WebAssembly, whose options say which are settings (?heap=N
  // is --heap=N, the conventional memory the program may take, 600 KiB when
  // not given) and refuse any other ("unknown setting 'keys'"). They are
  // read as the command line's are, and refused as it refuses them: a bad
  // one is said under the picture and nothing runs, as a bad command line
  // runs nothing.
  const addressParameters = [...new URLSearchParams(location.search)];

  // What kalvorin_key says it did with a key, and the modifier bits it takes.
  const {
    page_key_typed: KEY_TYPED, page_key_break: KEY_BREAK, page_key_fullscreen: KEY_FULLSCREEN,
    page_key_screenshot: KEY_SCREENSHOT, page_key_paused: KEY_PAUSED, page_key_resumed: KEY_RESUMED,
    page_key_record: KEY_RECORD, page_shift: SHIFT, page_ctrl: CTRL, page_alt: ALT, page_caps_lock: CAPS_LOCK,
    page_num_lock: NUM_LOCK, page_key_code_bytes: KEY_CODE_BYTES,
  } = kalvorinConstants;
  // The sizes of the modes kalvorin_update_picture names (1, 2).
  const MODE_SIZES = [null, [320, 200], [720, 400]];
  const FRAME_TIMES = 8192;
  // What the line under the picture says while the demo runs, and while the
  // Pause key holds it.
  const RUNNING_STATUS = "running: any key or a tap moves on, Pause pauses, Ctrl+Pause breaks";
  const PAUSED_STATUS = "paused: any key carries on, Ctrl+Pause breaks";  // the times of this many frames are kept

  const stage = document.getElementById("stage");
  const canvas = document.getElementById("screen");
  const statusLine = document.getElementById("status");
  const report = document.getElementById("report");
  const againButton = document.getElementById("again");
  const screenshotButton = document.getElementById("screenshot");
  const fullscreenButton = document.getElementById("fullscreen");
  const recordButton = document.getElementById("record");
  const context = canvas.getContext("2d", { alpha: false });
  // The picture at the mode's own size, enlarged from here into the canvas.
  const source = document.createElement("canvas");
  source.width = 720;
  source.height = 400;
  const sourceContext = source.getContext("2d", { alpha: false });

  class Ended {
    constructor(code) { this.code = code; }
  }

  // An instance of the WebAssembly for `self` (a run, or the study's): its
  // standard output goes to self.output, its end throws Ended.
  function instantiate(module, self, sleep, frameWritten) {
    return new WebAssembly.Instance(module, {
      kalvorin: { now: () => performance.now(), sleep, frame_written: frameWritten,
                  ended: (code) => { throw new Ended(code); } },
      wasi_snapshot_preview1: {
        fd_write: (fd, iovs, count, written) => Run.prototype.write.call(self, fd, iovs, count, written),
        fd_close: () => 8,        // EBADF: no file is open
        fd_fdstat_get: () => 8,
        fd_seek: () => 70,        // ESPIPE
        proc_exit: (code) => { throw new Ended(code); },
      },
    });
  }

  // One run of the program, from power-on to its exit code.
  class Run {
    constructor(module) {
      this.state = "running";  // "sleeping", "waiting for a key", "ended"; "refused": not run
      this.started = false;
      this.rewinding = false;
      this.wakeAt = 0;
      this.waitsForKey = false;
      this.timer = 0;
      this.output = "";  // standard output, as the program printed it
      this.exitCode = null;
      this.frames = 0;
      this.programMs = 0;  // the time spent running the program, in all
      this.frameTimes = new Float64Array(FRAME_TIMES);
      this.frameRefreshes = new Float64Array(FRAME_TIMES);  // the emulated refresh each was written in
      // The frames written in each stretch of one palette: the solid part's
      // and the glenz part's.
      this.framesPerPalette = [];
      this.dacGeneration = -1;
      this.instance = instantiate(module, this, (untilMs, untilKey) => this.sleep(untilMs, untilKey),
                                  (dacGeneration, refresh) => this.frameWritten(dacGeneration, refresh));
      this.exports = this.instance.exports;
      this.exports._initialize();
      this.asyncifyData = this.exports.kalvorin_asyncify_data();
      this.heapBytes = 0;
    }

    // Reads the page's settings; null when they are good, else the line
    // that refuses them.
    parseSettings() {
      const encoder = new TextEncoder();
      for (const [name, value] of addressParameters) {
        const nameBytes = encoder.encode(name), valueBytes = encoder.encode(value);
        // The call may grow the memory, which detaches the buffer taken
        // before it: the buffer is taken after each call, never kept.
        const at = this.exports.kalvorin_add_setting(nameBytes.length, valueBytes.length);
        const buffer = new Uint8Array(this.memory(), at, nameBytes.length + valueBytes.length);
        buffer.set(nameBytes);
        buffer.set(valueBytes, nameBytes.length);
      }
      const refusal = this.exports.kalvorin_read_settings();
      if (refusal !== 0) {
        const memory = new Uint8Array(this.memory());
        return new TextDecoder().decode(memory.subarray(refusal, memory.indexOf(0, refusal)));
      }
      this.heapBytes = this.exports.kalvorin_heap_bytes();
      return null;
    }

    // Settings that are refused: nothing runs, and the line says why.
    refuse(line) {
      this.state = "refused";
      statusLine.textContent = line;
    }

    memory() { return this.exports.memory.buffer; }

    frameWritten(dacGeneration, refresh) {
      this.frameRefreshes[this.frames % FRAME_TIMES] = refresh;
      this.frameTimes[this.frames++ % FRAME_TIMES] = performance.now();
      if (dacGeneration !== this.dacGeneration) this.framesPerPalette.push(0);
      this.dacGeneration = dacGeneration;
      ++this.framesPerPalette[this.framesPerPalette.length - 1];
      if (recorder.takesFrames()) recorder.frame(this, refresh);
    }

    // The program's standard output (the run-time error report).
    write(fd, iovs, count, written) {
      const view = new DataView(this.memory());
      let total = 0;
      for (let i = 0; i < count; ++i) {
        const base = view.getUint32(iovs + 8 * i, true);
        const length = view.getUint32(iovs + 8 * i + 4, true);
        if (fd === 1 || fd === 2) this.output += String.fromCharCode(...new Uint8Array(this.memory(), base, length));
        total += length;
      }
      view.setUint32(written, total, true);
      return 0;
    }

    // The program wants to wait: its call stack is put aside (asyncify's
    // unwind) and kalvorin_run returns to step(). When step() calls it
    // again to rewind, the stack is rebuilt up to here and the wait is over.
    sleep(untilMs, untilKey) {
      if (this.rewinding) {
        this.rewinding = false;
        this.exports.asyncify_stop_rewind();
        return;
      }
      this.wakeAt = untilMs;
      this.waitsForKey = untilKey !== 0;
      this.exports.asyncify_start_unwind(this.asyncifyData);
    }

    // Runs the program until it sleeps again or ends.
    step() {
      if (this.state === "ended" || this.state === "refused" || this.state === "running" && this.started) return;
      if (this.started) {
        this.exports.asyncify_start_rewind(this.asyncifyData);
        this.rewinding = true;
      }
      this.started = true;
      this.state = "running";
      const begun = performance.now();
      try {
        this.exports.kalvorin_run(this.heapBytes);
        this.programMs += performance.now() - begun;
      } catch (error) {
        if (!(error instanceof Ended)) {
          this.state = "ended";
          statusLine.textContent = `the emulated PC stopped: ${error.message}`;
          recorder.stop();
          throw error;
        }
        this.end(error.code);
        requestDraw();
        return;
      }
      this.exports.asyncify_stop_unwind();
      requestDraw();
      if (this.waitsForKey) {
        this.state = "waiting for a key";
      } else {
        this.state = "sleeping";
        // Timers have whole milliseconds: rounded up, a wake is never early
        // by a fraction (which would only wake the program to sleep again).
        const delay = Math.max(0, Math.ceil(this.wakeAt - performance.now()));
        this.timer = setTimeout(() => { this.timer = 0; wakeChannel.port2.postMessage(0); }, delay);
      }
    }

    // A wake from the timer, through a message: a timer set from a message's
    // task is not one nested in timers, which browsers make wait 4 ms at least.
    wake() {
      if (this.state === "sleeping" && this.timer === 0) this.step();
    }

    // A key pressed on the page; what kalvorin_key did with it.
    key(code, modifiers) {
      if (this.state === "refused") return 0;
      if (code.length === 0 || code.length > KEY_CODE_BYTES || !/^[A-Za-z0-9]+$/.test(code)) return 0;
      const at = this.exports.kalvorin_key_code();
      const buffer = new Uint8Array(this.memory(), at, code.length);
      for (let i = 0; i < code.length; ++i) buffer[i] = code.charCodeAt(i);
      const action = this.exports.kalvorin_key(code.length, modifiers);
      if (action === KEY_PAUSED) statusLine.textContent = PAUSED_STATUS;
      if (action === KEY_RESUMED || action === KEY_BREAK) statusLine.textContent = RUNNING_STATUS;
      if ((action === KEY_TYPED || action === KEY_BREAK || action === KEY_RESUMED) &&
          this.state === "waiting for a key") this.step();
      return action;
    }

    end(code) {
      this.state = "ended";
      this.exitCode = code;
      const printed = this.output.replace(/[\r\n]+$/, "");
      report.textContent = printed;
      report.hidden = printed === "";
      statusLine.textContent = `ended with exit code ${code}`;
      againButton.hidden = false;
      recorder.stop();
    }

    stop() {
      if (this.timer !== 0) clearTimeout(this.timer);
      this.timer = 0;
      this.state = "ended";
      recorder.stop();
    }
  }

  const wakeChannel = new MessageChannel();
  wakeChannel.port1.onmessage = () => { if (run !== null) run.wake(); };

  let module = null;
  let run = null;
  let shownFrames = 0;
  let firstTitleMs = null;  // when the title first reached the canvas
  let pictureMs = 0;  // the time spent bringing the pixels up to date, in all
  let canvasMs = 0;   // and handing them to the canvas

  function start() {
    if (run !== null) run.stop();
    run = new Run(module);
    pictureMode = 0;
    pictureNew = false;
    report.hidden = true;
    againButton.hidden = true;
    const refusal = run.parseSettings();
    if (refusal !== null) {
      run.refuse(refusal);
      return;
    }
    statusLine.textContent = RUNNING_STATUS;
    run.step();
    updatePicture();
  }

  // --- The picture ---------------------------------------------------------------------

  // The machine's pixels brought up to date with its screen (on each
  // animation frame, and while recording as each frame is written): the
  // mode they are in, and whether the canvas has yet to get them.
  let pictureMode = 0;
  let pictureNew = false;
  function lookAtScreen() {
    const begun = performance.now();
    const mode = run.exports.kalvorin_update_picture();
    pictureMs += performance.now() - begun;
    if (mode !== 0) {
      pictureMode = mode;
      pictureNew = true;
    }
  }

  // Brings the picture up to date with the machine's screen.
  function updatePicture() {
    if (run === null || run.state === "refused") return;
    lookAtScreen();
    const converted = performance.now();
    if (!pictureNew) return;
    pictureNew = false;
    const [width, height] = MODE_SIZES[pictureMode];
    if (source.width !== width || source.height !== height) {
      source.width = width;
      source.height = height;
      layout();
    }
    const at = run.exports.kalvorin_pixels();
    const pixels = new Uint8ClampedArray(run.memory(), at, width * height * 4);
    sourceContext.putImageData(new ImageData(pixels, width, height), 0, 0);
    shownFrames = run.exports.kalvorin_shown_frames();
    paint();
    canvasMs += performance.now() - converted;
    if (firstTitleMs === null && pictureMode === 2 && run.state === "waiting for a key") {
      firstTitleMs = performance.now();
    }
  }

  // The picture enlarged by whole factors with nearest-neighbour sampling
  // into the canvas, which the browser then shows at the picture's size
  // with smooth sampling (none when the factors reach it exactly).
  function paint() {
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, canvas.width, canvas.height);
  }

  // The picture at 4:3, as large as the stage allows, centred in black.
  function layout() {
    if (studyMode.active()) {
      studyMode.layout();
      return;
    }
    if (run === null) return;
    const ratio = window.devicePixelRatio || 1;
    const boxWidth = Math.max(1, Math.round(stage.clientWidth * ratio));
    const boxHeight = Math.max(1, Math.round(stage.clientHeight * ratio));
    const at = run.exports.kalvorin_layout(boxWidth, boxHeight, source.width, source.height);
    const place = new Int32Array(run.memory(), at, 6);
    const [x, y, width, height, across, down] = place;
    if (canvas.width !== source.width * across || canvas.height !== source.height * down) {
      canvas.width = source.width * across;
      canvas.height = source.height * down;
    }
    canvas.style.left = `${x / ratio}px`;
    canvas.style.top = `${y / ratio}px`;
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
    paint();
  }

  // Each animation frame shows the newest picture while the program runs.
  // While it waits for a key (or has ended) only the cursor's blink can
  // change the screen: the next look is when it turns.
  let drawRequested = false;
  let blinkTimer = 0;
  function requestDraw() {
    if (drawRequested) return;
    drawRequested = true;
    requestAnimationFrame(animate);
  }
  function animate() {
    drawRequested = false;
    updatePicture();
    if (run === null) return;
    if (run.state === "sleeping" || run.state === "running") {
      requestDraw();
    } else if (blinkTimer === 0) {
      const delay = Math.max(0, Math.ceil(run.exports.kalvorin_next_blink_ms() - performance.now()));
      blinkTimer = setTimeout(() => { blinkTimer = 0; requestDraw(); }, delay);
    }
  }

  // What the recordings and the study mode are given of the page (the run,
  // the study and the picture's mode through functions: they change).
  const page = Object.freeze({
    stage, canvas, context, source, statusLine, report, againButton, screenshotButton, recordButton,
    modeSizes: MODE_SIZES, Run, Ended, instantiate,
    module: () => module,
    pictureMode: () => pictureMode,
    lookAtScreen, updatePicture, layout, start,
    // The run ended and let go: the study mode takes the machine.
    endRun: () => {
      if (run !== null) run.stop();
      run = null;
    },
    inStudy: () => studyMode.active(),
  });
  const { recorder, saveScreenshot, toggleFullscreen } = kalvorinPageRecording(page);
  const studyMode = kalvorinPageStudy(page, recorder);

  // --- Input -------------------------------------------------------------------------------

  stage.addEventListener("keydown", (event) => {
    if (studyMode.active()) {
      studyMode.keydown(event);
      return;
    }
    // Cmd's combinations are the browser's; a key still being composed by
    // an input method is not one yet.
    if (run === null || event.metaKey || event.isComposing) return;
    const modifiers = (event.shiftKey ? SHIFT : 0) | (event.ctrlKey ? CTRL : 0) | (event.altKey ? ALT : 0) |
                      (event.getModifierState("CapsLock") ? CAPS_LOCK : 0) |
                      (event.getModifierState("NumLock") ? NUM_LOCK : 0);
    const action = run.key(event.code, modifiers);
    if (action === KEY_FULLSCREEN && !event.repeat) toggleFullscreen();
    if (action === KEY_SCREENSHOT && !event.repeat) saveScreenshot();
    if (action === KEY_RECORD && !event.repeat) recorder.toggle();
    // The page's own use of the keys the demo takes (Tab, Backspace, F1-F10,
    // the cursor keys, Space's scrolling): not while the demo has the focus.
    // The browser's Ctrl combinations stay the browser's too (the demo
    // still gets the key); Ctrl+Pause is the demo's alone.
    if (action !== 0 && (!event.ctrlKey || action === KEY_BREAK)) event.preventDefault();
  });

  // A tap or a click on the picture is Space, so that a phone can leave the
  // title and each part.
  canvas.addEventListener("pointerdown", (event) => {
    if (!event.isPrimary || event.button !== 0) return;
    event.preventDefault();
    stage.focus();
    if (studyMode.active()) {
      studyMode.press(event);
    } else if (run !== null) {
      run.key("Space", 0);
    }
  });

  againButton.addEventListener("click", () => { start(); stage.focus(); });
  screenshotButton.addEventListener("click", () => { saveScreenshot(); stage.focus(); });
  recordButton.addEventListener("click", () => { recorder.toggle(); stage.focus(); });
  fullscreenButton.addEventListener("click", toggleFullscreen);
  document.addEventListener("fullscreenchange", () => { layout(); stage.focus(); });
  new ResizeObserver(layout).observe(stage);
  window.addEventListener("resize", layout);

  // What the page's own tests read: the run's state, the frames' times and
  // the picture as the canvas has it.
  const lastFrames = (kept) => {
    if (run === null) return [];
    const count = Math.min(run.frames, FRAME_TIMES);
    const values = [];
    for (let i = run.frames - count; i < run.frames; ++i) values.push(kept(run)[i % FRAME_TIMES]);
    return values;
  };
  window.kalvorinPage = Object.freeze({
    state: () => ({
      state: studyMode.active() ? "study" : run === null ? "loading" : run.state,
      exitCode: run === null ? null : run.exitCode,
      framesWritten: run === null ? 0 : run.frames,
      framesPerPalette: run === null ? [] : [...run.framesPerPalette],
      status: statusLine.textContent,
      report: report.hidden ? "" : report.textContent,
      shownFrames,
      firstTitleMs,
      width: source.width,
      height: source.height,
      programMs: run === null ? 0 : run.programMs,
      pictureMs,
      canvasMs,
      recorder: recorder.state,
      recorderQueue: recorder.queue.length,
      study: studyMode.state(),
    }),
    // The frames the recording has taken: the program's number of the first
    // one and the refresh each was written in.
    recorded: () => ({ firstFrame: recorder.firstFrame, refreshes: [...recorder.refreshes] }),
    frameTimes: () => lastFrames((r) => r.frameTimes),
    // The emulated refresh each of those frames was written in.
    frameRefreshes: () => lastFrames((r) => r.frameRefreshes),
    // The study's view as the canvas has it.
    studyPicture: () => {
      const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
      let text = "";
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
    },
    picture: () => {
      const data = sourceContext.getImageData(0, 0, source.width, source.height).data;
      let text = "";
      for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
      return { width: source.width, height: source.height, shownFrames, rgba: btoa(text) };
    },
  });

  // --- Start -------------------------------------------------------------------------------

  // The WebAssembly unpacked in memory (nothing is fetched), then compiled.
  async function compileProgram() {
    const text = atob(wasmBase64);
    const packed = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) packed[i] = text.charCodeAt(i);
    if (typeof DecompressionStream !== "function") throw new Error("it has no DecompressionStream to unpack it");
    const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream("gzip"));
    return WebAssembly.compile(await new Response(unpacked).arrayBuffer());
  }
  compileProgram().then((compiled) => {
    module = compiled;
    const settings = studyMode.address();
    if (settings !== null) {
      studyMode.enter(settings);
    } else {
      start();
      layout();
    }
    stage.focus();
    return recorder.probe();
  }, (error) => {
    statusLine.textContent = `this browser cannot run the demo: ${error.message}`;
  });
})();
