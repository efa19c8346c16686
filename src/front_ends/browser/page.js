"use strict";
// The page's front end. The program and the emulated PC run as WebAssembly
// (page.cpp); this script gives them the clock (performance.now()), wakes
// them when they sleep, hands them the keys, draws their screen into the
// canvas on each animation frame, records the frames as an MP4 video where
// the browser can encode H.264 (mp4_muxer.js, put before this script) and
// shows how the program ended (or, when the page's settings are refused, why
// it did not run).
(() => {
  // The WebAssembly, gzip-compressed (as small as zopfli makes it), then base64.
  const wasmBase64 = "@WASM_BASE64@";

  // The page's settings: ?heap=N is --heap=N, the conventional memory the
  // program may take (600 KiB when not given). They are read as the command
  // line's are, and refused as it refuses them: a bad one is said under the
  // picture and nothing runs, as a bad command line runs nothing.
  const heapValues = new URLSearchParams(location.search).getAll("heap");

  // What kalvorin_key says it did with a key.
  const KEY_TYPED = 1, KEY_BREAK = 2, KEY_FULLSCREEN = 3, KEY_SCREENSHOT = 4, KEY_PAUSED = 5, KEY_RESUMED = 6,
        KEY_RECORD = 7;
  // The modifier bits of page_keys.h.
  const SHIFT = 1, CTRL = 2, ALT = 4, CAPS_LOCK = 8, NUM_LOCK = 16;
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
      // The frames written in each stretch of one palette: the solid part's
      // and the glenz part's.
      this.framesPerPalette = [];
      this.dacGeneration = -1;
      this.instance = new WebAssembly.Instance(module, {
        kalvorin: {
          now: () => performance.now(),
          sleep: (untilMs, untilKey) => this.sleep(untilMs, untilKey),
          frame_written: (dacGeneration, refresh) => this.frameWritten(dacGeneration, refresh),
          ended: (code) => { throw new Ended(code); },
        },
        wasi_snapshot_preview1: {
          fd_write: (fd, iovs, count, written) => this.write(fd, iovs, count, written),
          fd_close: () => 8,        // EBADF: no file is open
          fd_fdstat_get: () => 8,
          fd_seek: () => 70,        // ESPIPE
          proc_exit: (code) => { throw new Ended(code); },
        },
      });
      this.exports = this.instance.exports;
      this.exports._initialize();
      this.asyncifyData = this.exports.kalvorin_asyncify_data();
      this.heapBytes = 0;
    }

    // Reads the page's settings; null when they are good, else the line
    // that refuses them.
    parseSettings() {
      const encoder = new TextEncoder();
      for (const value of heapValues) {
        const bytes = encoder.encode(value);
        new Uint8Array(this.memory(), this.exports.kalvorin_add_heap_value(bytes.length), bytes.length).set(bytes);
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
      if (code.length === 0 || code.length > 32 || !/^[A-Za-z0-9]+$/.test(code)) return 0;
      const buffer = new Uint8Array(this.memory(), this.exports.kalvorin_key_code(), code.length);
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
  let screenshots = 0;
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
    const pixels = new Uint8ClampedArray(run.memory(), run.exports.kalvorin_pixels(), width * height * 4);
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
    if (study !== null) {
      layoutStudy();
      return;
    }
    if (run === null) return;
    const ratio = window.devicePixelRatio || 1;
    const boxWidth = Math.max(1, Math.round(stage.clientWidth * ratio));
    const boxHeight = Math.max(1, Math.round(stage.clientHeight * ratio));
    const place = new Int32Array(run.memory(),
                                 run.exports.kalvorin_layout(boxWidth, boxHeight, source.width, source.height), 6);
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

  // --- Screenshots, recordings and full screen -------------------------------------------

  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function saveScreenshot() {
    updatePicture();
    source.toBlob((blob) => {
      if (blob !== null) download(blob, `kalvorin-${++screenshots}.png`);
    }, "image/png");
  }

  // A recording: every frame the program writes from the first one after
  // it starts (at the title: the solid part's first) until it stops (the
  // button or Alt+R again, or the program's end). Each frame is timed by the
  // refresh the emulated time was in when it was written, so a frame lasts
  // as many refreshes as it stayed: in the track's timescale, 125,875 a
  // second, a refresh (359,200 dots of 25.175 MHz) is 1796 exactly. The
  // 320x200 frames are enlarged 4 times (kalvorinMp4.toI420x4) to 1280x800,
  // whose pixels are shown 5:6 (pasp): the picture at 4:3, 1280x960.
  //
  // A frame is copied as it is written (256,000 bytes of RGBA), not when the
  // page next draws, so none is missed however often the tab draws. It waits
  // in a queue, and a task of its own hands the encoder a few at a time: the
  // program never waits for the encoder. Where the encoder falls behind,
  // the frames wait, none dropped, 256,000 bytes each (18 MB for each second
  // behind). The encoded samples are kept until the file is written.
  const TIMESCALE = 125875, REFRESH_UNITS = 1796;
  const RECORD_WIDTH = 1280, RECORD_HEIGHT = 800;
  const KEY_FRAME_EVERY = 140;  // frames: a key frame each 2 s, for a player to seek to
  const ENCODER_QUEUE = 3;      // frames handed to the encoder ahead of its output
  // H.264 at level 4.2 (1280x800 at 70 frames a second): High, Main or
  // Constrained Baseline, the first the browser encodes. The bit rate leaves
  // no error to be seen in the colours (the page's tests decode a recording
  // and compare it with the frames written).
  const RECORD_CODECS = ["avc1.64002a", "avc1.4d002a", "avc1.42e02a"];
  const RECORD_BITRATE = 24_000_000;
  const BT709 = { primaries: "bt709", transfer: "bt709", matrix: "bt709", fullRange: false };
  const RECORD_LABELS = { off: "Record", armed: "Stop recording", recording: "Stop recording", saving: "Saving…" };

  const pumpChannel = new MessageChannel();
  const recorder = {
    // "probing" (asking the browser), "unavailable" (no button), "off",
    // "armed" (for the next frame), "recording", "saving"
    state: "probing",
    config: null,     // the encoder's configuration, which the browser takes
    recordings: 0,
    picture: null,    // a frame enlarged, as I420, for the encoder
    // The recording on now:
    encoder: null,
    queue: [],        // frames waiting for the encoder: { rgba, refresh }
    refreshes: [],    // the refresh of each frame taken
    firstFrame: -1,   // the program's number (from 0) of the first frame taken
    given: 0,         // frames handed to the encoder
    byTimestamp: new Map(),  // a frame's timestamp (microseconds) to its refresh
    samples: [],      // the encoder's output: { data, key, refresh }
    description: null,  // its decoder configuration record (avcC)
    failure: null,
    drained: null,    // called when the queue is empty (or the encoder failed)

    takesFrames() { return this.state === "armed" || this.state === "recording"; },

    // Finds the first codec the browser encodes; where there is no
    // VideoEncoder, or no H.264 in it, the Record button stays hidden.
    async probe() {
      this.state = "unavailable";
      if (typeof VideoEncoder !== "function" || typeof VideoFrame !== "function") return;
      for (const codec of RECORD_CODECS) {
        const config = { codec, width: RECORD_WIDTH, height: RECORD_HEIGHT, bitrate: RECORD_BITRATE,
                         bitrateMode: "variable", framerate: TIMESCALE / REFRESH_UNITS, latencyMode: "quality",
                         avc: { format: "avc" } };
        try {
          if ((await VideoEncoder.isConfigSupported(config)).supported) {
            this.config = config;
            this.state = "off";
            this.show();
            return;
          }
        } catch (error) {
          // a configuration this browser does not know: the next one
        }
      }
    },

    show() {
      recordButton.hidden = study !== null || !(this.state in RECORD_LABELS);
      recordButton.disabled = this.state === "saving";
      recordButton.textContent = RECORD_LABELS[this.state] ?? "Record";
      recordButton.setAttribute("aria-pressed", String(this.takesFrames()));
    },

    toggle() {
      if (this.state === "off") this.begin();
      else if (this.takesFrames()) this.stop();
    },

    begin() {
      Object.assign(this, { queue: [], refreshes: [], firstFrame: -1, given: 0, byTimestamp: new Map(), samples: [],
                            description: null, failure: null });
      this.picture ??= new Uint8Array(RECORD_WIDTH * RECORD_HEIGHT * 3 / 2);
      this.encoder = new VideoEncoder({
        output: (chunk, metadata) => this.output(chunk, metadata),
        error: (error) => {  // the recording stops; with no file to save, it says why
          this.failure = error;
          this.drained?.();
          if (this.state === "armed") statusLine.textContent = `the recording could not be made: ${error.message}`;
          this.stop();
        },
      });
      this.encoder.addEventListener("dequeue", () => this.pump());
      try {
        this.encoder.configure(this.config);
      } catch (error) {
        statusLine.textContent = `the recording could not be made: ${error.message}`;
        this.encoder = null;
        return;
      }
      this.state = "armed";
      this.show();
    },

    // Frame `writer.frames - 1` of the program has just been written, in refresh `refresh`.
    frame(writer, refresh) {
      lookAtScreen();
      if (pictureMode !== 1) return;  // (frames are written in the graphics mode only)
      const [width, height] = MODE_SIZES[1];
      const rgba = new Uint8Array(writer.memory(), writer.exports.kalvorin_pixels(), width * height * 4).slice();
      if (this.state === "armed") {
        this.state = "recording";
        this.firstFrame = writer.frames - 1;
      }
      this.refreshes.push(refresh);
      this.queue.push({ rgba, refresh });
      pumpChannel.port2.postMessage(0);
    },

    // Hands the encoder the frames waiting, a few ahead of its output.
    pump() {
      if (this.encoder === null || this.failure !== null) return;
      while (this.queue.length > 0 && this.encoder.encodeQueueSize < ENCODER_QUEUE) {
        const { rgba, refresh } = this.queue.shift();
        kalvorinMp4.toI420x4(rgba, ...MODE_SIZES[1], this.picture);
        const timestamp = Math.round((refresh - this.refreshes[0]) * REFRESH_UNITS * 1e6 / TIMESCALE);
        this.byTimestamp.set(timestamp, refresh);
        const frame = new VideoFrame(this.picture, { format: "I420", codedWidth: RECORD_WIDTH,
                                                     codedHeight: RECORD_HEIGHT, timestamp, colorSpace: BT709 });
        this.encoder.encode(frame, { keyFrame: this.given++ % KEY_FRAME_EVERY === 0 });
        frame.close();
      }
      if (this.queue.length === 0) this.drained?.();
    },

    output(chunk, metadata) {
      const description = metadata?.decoderConfig?.description;
      if (description && this.description === null) {
        this.description = ArrayBuffer.isView(description)
          ? new Uint8Array(description.buffer, description.byteOffset, description.byteLength).slice()
          : new Uint8Array(description).slice();
      }
      const data = new Uint8Array(chunk.byteLength);
      chunk.copyTo(data);
      this.samples.push({ data, key: chunk.type === "key", refresh: this.byTimestamp.get(chunk.timestamp) });
      this.pump();
    },

    // Stops taking frames; the file is saved once the encoder has them all.
    stop() {
      if (!this.takesFrames()) return;
      if (this.state === "armed") {  // no frame came: nothing to save
        if (this.encoder.state !== "closed") this.encoder.close();
        this.encoder = null;
        this.state = "off";
        this.show();
        return;
      }
      this.state = "saving";
      this.show();
      this.save().catch((error) => {
        statusLine.textContent = `the recording could not be made: ${error.message}`;
      }).finally(() => {
        if (this.encoder.state !== "closed") this.encoder.close();
        Object.assign(this, { encoder: null, queue: [], samples: [], byTimestamp: new Map(), state: "off" });
        this.show();
      });
    },

    async save() {
      if (this.queue.length > 0) {
        await new Promise((resolve) => {
          this.drained = resolve;
          this.pump();
        });
        this.drained = null;
      }
      if (this.failure === null) await this.encoder.flush();
      if (this.failure !== null) throw this.failure;
      // Each sample lasts until the next one's refresh, the last one a refresh.
      const samples = this.samples.map((s, i) => {
        const next = i + 1 < this.samples.length ? this.samples[i + 1].refresh : s.refresh + 1;
        return { data: s.data, key: s.key, duration: (next - s.refresh) * REFRESH_UNITS };
      });
      if (samples.length !== this.refreshes.length || !samples.every((s) => s.duration > 0))
        throw new Error("the encoder did not give back each frame once, in order");
      if (this.description === null) throw new Error("the encoder gave no H.264 configuration");
      const parts = kalvorinMp4.mux({
        width: RECORD_WIDTH, height: RECORD_HEIGHT, displayWidth: RECORD_WIDTH, displayHeight: RECORD_HEIGHT * 6 / 5,
        sar: [5, 6], colour: { primaries: 1, transfer: 1, matrix: 1, fullRange: false },  // BT.709, limited range
        avcC: this.description, timescale: TIMESCALE,
      }, samples);
      download(new Blob(parts, { type: "video/mp4" }), `kalvorin-${++this.recordings}.mp4`);
    },
  };
  pumpChannel.port1.onmessage = () => recorder.pump();

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {}).finally(() => stage.focus());
    }
    stage.focus();
  }

  // --- The study mode ------------------------------------------------------------------------

  // The study mode (#study, or the Study button) shows the default run frame
  // by frame: its timeline is recorded in a WebAssembly instance of its own
  // (the live run is ended: the machine is one global), and the view of the
  // place on it is drawn for the canvas at its device-pixel size whenever it
  // changes. While it plays, each animation frame ticks it by the refreshes
  // passed (kalvorin_study_tick). The address follows the view:
  // #study&frame=412&overlay=faces,order&step=3&pixel=10,20.
  const studyButton = document.getElementById("study");
  const studyBar = document.getElementById("study-bar");
  const scrub = document.getElementById("scrub");
  const playButton = document.getElementById("play");
  const keysButton = document.getElementById("keys");
  const overlayButtons = [...studyBar.querySelectorAll("[data-overlay]")];
  const OVERLAY_NAMES = ["faces", "order", "corners", "sort", "palette", "pixel", "numbers"];
  const STUDY_INPUT = 256;       // the bytes kalvorin_study_input holds
  const HASH_WHILE_PLAYING = 1000;  // ms: how often the address follows a view that plays
  const STAY_BUCKETS = 33;

  class Study {
    constructor(module) {
      this.output = "";
      const waits = () => { throw new Error("the study's run asked to wait"); };
      this.instance = new WebAssembly.Instance(module, {
        kalvorin: {
          now: () => performance.now(),
          sleep: waits,
          frame_written: () => {},
          ended: (code) => { throw new Ended(code); },
        },
        wasi_snapshot_preview1: {
          fd_write: (fd, iovs, count, written) => Run.prototype.write.call(this, fd, iovs, count, written),
          fd_close: () => 8,
          fd_fdstat_get: () => 8,
          fd_seek: () => 70,
          proc_exit: (code) => { throw new Ended(code); },
        },
      });
      this.exports = this.instance.exports;
      this.exports._initialize();
      this.refusal = Run.prototype.parseSettings.call(this);
      if (this.refusal !== null) return;
      try {
        this.exports.kalvorin_study_record(this.heapBytes);
      } catch (error) {
        if (!(error instanceof Ended)) throw error;
      }
      this.exports.kalvorin_study_open();
      this.dirty = true;
      this.draws = 0;
      this.drawMs = 0;  // the views drawn, in all
      this.putMs = 0;   // and handed to the canvas
      this.view = null;
      this.copied = null;
      this.hashAt = 0;
    }

    memory() { return this.exports.memory.buffer; }

    text(at) {
      const memory = new Uint8Array(this.memory());
      return new TextDecoder().decode(memory.subarray(at, memory.indexOf(0, at)));
    }

    // Writes `text` (ASCII) where kalvorin_study_input says; its length.
    input(text) {
      const length = Math.min(text.length, STUDY_INPUT + 1);
      if (length > STUDY_INPUT) return length;
      const buffer = new Uint8Array(this.memory(), this.exports.kalvorin_study_input(), length);
      for (let i = 0; i < length; ++i) buffer[i] = text.charCodeAt(i) & 0x7f;
      return length;
    }

    state() {
      const s = new Int32Array(this.memory(), this.exports.kalvorin_study_state(), 16);
      return { position: s[0], playing: s[1] === 1, overlays: s[2], step: s[3], pixel: [s[4], s[5]],
               speed: [s[6], s[7]], keys: s[8] === 1, frames: s[9], title: s[10] === 1, ticks: s[11],
               framesPlayed: s[12], lit: s[13], exitCode: s[14] };
    }

    stays() { return [...new Uint32Array(this.memory(), this.exports.kalvorin_study_stays(), STAY_BUCKETS)]; }

    // A study key by its name in the shared key table; what it asks of the
    // page (-1: no such key, 1: copy the view's text, 2: leave).
    key(name, digit = 0) {
      const answer = this.exports.kalvorin_study_key(this.input(name), digit);
      if (answer >= 0) this.dirty = true;
      return answer;
    }

    // The address's settings; null when they are good, else why not.
    settings(text) {
      if (/[^\x21-\x7e]/.test(text)) return "a character that is not printable ASCII";
      const refusal = this.exports.kalvorin_study_settings(this.input(text));
      this.dirty = true;
      return refusal === 0 ? null : this.text(refusal);
    }

    jump(position) {
      this.exports.kalvorin_study_jump(position);
      this.dirty = true;
    }

    pointer(x, y, press) {
      if (this.view === null) return;
      if (this.exports.kalvorin_study_pointer(x, y, press) !== 0) this.dirty = true;
    }

    draw() {
      const begun = performance.now();
      const pixels = this.exports.kalvorin_study_draw(canvas.width, canvas.height);
      const drawn = performance.now();
      const info = new Int32Array(this.memory(), this.exports.kalvorin_study_view_info(), 14);
      const [width, height, x, y, w, h, exact, text, length, grid, gx, gy, gw, gh] = info;
      context.putImageData(new ImageData(new Uint8ClampedArray(this.memory(), pixels, width * height * 4), width,
                                         height), 0, 0);
      this.drawMs += drawn - begun;
      this.putMs += performance.now() - drawn;
      ++this.draws;
      this.view = { width, height, picture: [x, y, w, h], exact: exact === 1, text, length,
                    grid: grid === 1 ? [gx, gy, gw, gh] : null };
    }

    viewText() {
      if (this.view === null) return "";
      return new TextDecoder().decode(new Uint8Array(this.memory(), this.view.text, this.view.length));
    }

    // The address of the view: #study&frame=N&overlay=...&step=K&pixel=X,Y.
    hash() {
      const s = this.state();
      let hash = `#study&frame=${s.position < 0 ? "title" : s.position}`;
      const overlays = OVERLAY_NAMES.filter((name, i) => (s.overlays >> i) & 1);
      if (overlays.length > 0) hash += `&overlay=${overlays.join(",")}`;
      if (s.step >= 0) hash += `&step=${s.step}`;
      if (s.pixel[0] !== 160 || s.pixel[1] !== 100) hash += `&pixel=${s.pixel[0]},${s.pixel[1]}`;
      return hash;
    }
  }

  let study = null;
  let studyRequested = false;

  // The settings in the page's address when it opens the study mode, else null.
  function studyAddress() {
    const hash = location.hash;
    if (hash !== "#study" && !hash.startsWith("#study&")) return null;
    let text = hash.slice(7);
    try {
      text = decodeURIComponent(text);
    } catch {
      // left as it is: refused as it stands
    }
    return text;
  }

  function enterStudy(settings) {
    if (module === null || study !== null) return;
    if (run !== null) run.stop();
    run = null;
    report.hidden = true;
    againButton.hidden = true;
    let made;
    try {
      made = new Study(module);
    } catch (error) {
      statusLine.textContent = `the study could not be made: ${error.message}`;
      againButton.hidden = false;
      return;
    }
    // Where there is nothing to study, the line says why and Run again
    // starts the demo.
    if (made.refusal !== null) {
      statusLine.textContent = made.refusal;
      return;
    }
    const s = made.state();
    if (s.frames === 0 && !s.title) {
      statusLine.textContent = `the run presented no frame (it ended with exit code ${s.exitCode}): nothing to study`;
      againButton.hidden = false;
      return;
    }
    study = made;
    for (const button of [screenshotButton, recordButton, studyButton]) button.hidden = true;
    studyBar.hidden = false;
    const refusal = settings === null || settings === "" ? null : study.settings(settings);
    if (refusal !== null) {
      report.textContent = `the address's study settings are refused (${refusal}): the study opens at its defaults`;
      report.hidden = false;
    }
    history.replaceState(null, "", study.hash());
    layout();
    showStudy(true);
    stage.focus();
  }

  function leaveStudy() {
    if (study === null) return;
    study = null;
    studyBar.hidden = true;
    screenshotButton.hidden = false;
    studyButton.hidden = false;
    recorder.show();
    history.replaceState(null, "", location.href.replace(/#.*$/, ""));
    start();
    layout();
    stage.focus();
  }

  function requestStudyFrame() {
    if (studyRequested) return;
    studyRequested = true;
    requestAnimationFrame(studyFrame);
  }

  function studyFrame() {
    studyRequested = false;
    if (study === null) return;
    if (study.exports.kalvorin_study_tick() !== 0) study.dirty = true;
    showStudy(false);
  }

  // Draws the view when it changed, and brings the line, the bar and the
  // address up to date (`now`: the address too while playing).
  function showStudy(now) {
    const wasDirty = study.dirty;
    if (study.dirty) {
      study.dirty = false;
      study.draw();
    }
    const s = study.state();
    if (s.playing) requestStudyFrame();
    if (!wasDirty && !now && s.playing === study.wasPlaying) return;
    statusLine.textContent = study.text(study.exports.kalvorin_study_status());
    scrub.min = s.title ? -1 : 0;
    scrub.max = Math.max(0, s.frames - 1);
    scrub.value = s.position;
    playButton.textContent = s.playing ? "Pause" : "Play";
    for (const button of overlayButtons)
      button.setAttribute("aria-pressed", String(((s.overlays >> Number(button.dataset.overlay)) & 1) === 1));
    keysButton.setAttribute("aria-pressed", String(s.keys));
    const time = performance.now();
    if (!s.playing || now || time - study.hashAt >= HASH_WHILE_PLAYING) {
      const hash = study.hash();
      if (location.hash !== hash) history.replaceState(null, "", hash);
      study.hashAt = time;
    }
    study.wasPlaying = s.playing;
  }

  // A study key (by its name in the shared table) from the keyboard or a button.
  function studyKey(name, digit = 0) {
    const answer = study.key(name, digit);
    if (answer === 1) copyStudyText();
    if (answer === 2) {
      leaveStudy();
      return answer;
    }
    if (answer >= 0) showStudy(true);
    return answer;
  }

  function copyStudyText() {
    showStudy(true);
    const text = study.viewText();
    study.copied = text;
    report.textContent = text;
    report.hidden = false;
    if (navigator.clipboard?.writeText) navigator.clipboard.writeText(text).catch(() => {});
  }

  // A key event as the shared table names the key: [name, digit], or null.
  const STUDY_ARROWS = { ArrowLeft: "Left", ArrowRight: "Right", ArrowUp: "Up", ArrowDown: "Down" };
  const STUDY_NAMED = { " ": "Space", PageDown: "PgDn", PageUp: "PgUp", Home: "Home", End: "End", Escape: "Esc",
                        "+": "+", "=": "+", "-": "-", "]": "]", "[": "[", "?": "?" };
  function studyKeyOf(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return null;
    if (event.key in STUDY_ARROWS) return [(event.shiftKey ? "Shift+" : "") + STUDY_ARROWS[event.key], 0];
    if (event.repeat) return null;  // only the arrows repeat
    if (Object.hasOwn(STUDY_NAMED, event.key)) return [STUDY_NAMED[event.key], 0];
    if (/^[1-8]$/.test(event.key)) return ["1-8", Number(event.key)];
    if (/^[fovrpxnc]$/i.test(event.key)) return [event.key.toUpperCase(), 0];
    return null;
  }

  // The pointer's place in the canvas's pixels.
  function canvasPoint(event) {
    const box = canvas.getBoundingClientRect();
    return [Math.floor((event.clientX - box.left) * canvas.width / box.width),
            Math.floor((event.clientY - box.top) * canvas.height / box.height)];
  }

  // The canvas fills the stage at its device-pixel size: the view lays out
  // the picture itself.
  function layoutStudy() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.min(4096, Math.max(320, Math.round(stage.clientWidth * ratio)));
    const height = Math.min(4096, Math.max(240, Math.round(stage.clientHeight * ratio)));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      study.dirty = true;
    }
    canvas.style.left = "0px";
    canvas.style.top = "0px";
    canvas.style.width = `${width / ratio}px`;
    canvas.style.height = `${height / ratio}px`;
    if (study.dirty) requestStudyFrame();
  }

  studyButton.addEventListener("click", () => enterStudy(null));
  for (const button of studyBar.querySelectorAll("[data-key]")) {
    button.addEventListener("click", () => {
      if (study !== null) studyKey(button.dataset.key);
      if (study !== null) stage.focus();
    });
  }
  scrub.addEventListener("input", () => {
    if (study === null) return;
    if (study.state().playing) study.key("Space");
    study.jump(Number(scrub.value));
    showStudy(true);
  });
  canvas.addEventListener("pointermove", (event) => {
    if (study === null) return;
    study.pointer(...canvasPoint(event), 0);
    if (study.dirty) requestStudyFrame();
  });
  canvas.addEventListener("pointerleave", () => {
    if (study === null) return;
    study.pointer(-1, -1, 0);
    if (study.dirty) requestStudyFrame();
  });
  window.addEventListener("hashchange", () => {
    const settings = studyAddress();
    if (study === null && settings !== null) enterStudy(settings);
    else if (study !== null && settings === null) leaveStudy();
  });

  // --- Input -------------------------------------------------------------------------------

  stage.addEventListener("keydown", (event) => {
    if (study !== null) {
      if (event.isComposing) return;
      const key = studyKeyOf(event);
      if (key !== null && studyKey(...key) >= 0) event.preventDefault();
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
    if (study !== null) {
      study.pointer(...canvasPoint(event), 1);
      showStudy(true);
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
  window.kalvorinPage = Object.freeze({
    state: () => ({
      state: study !== null ? "study" : run === null ? "loading" : run.state,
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
      study: study === null ? null : {
        ...study.state(), stays: study.stays(), draws: study.draws, drawMs: study.drawMs, putMs: study.putMs,
        canvas: [canvas.width, canvas.height], picture: study.view?.picture ?? null, exact: study.view?.exact ?? null,
        grid: study.view?.grid ?? null,
        copied: study.copied, hash: location.hash,
      },
    }),
    // The frames the recording has taken: the program's number of the first
    // one and the refresh each was written in.
    recorded: () => ({ firstFrame: recorder.firstFrame, refreshes: [...recorder.refreshes] }),
    frameTimes: () => {
      if (run === null) return [];
      const count = Math.min(run.frames, FRAME_TIMES);
      const times = [];
      for (let i = run.frames - count; i < run.frames; ++i) times.push(run.frameTimes[i % FRAME_TIMES]);
      return times;
    },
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
    const settings = studyAddress();
    if (settings !== null) {
      enterStudy(settings);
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
