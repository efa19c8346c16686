"use strict";
// The page's screenshots, its MP4 recordings where the browser can encode
// H.264 (mp4_muxer.js writes the file) and its full screen; page.js makes
// them once.
const kalvorinPageRecording = (page) => {
  const { stage, source, statusLine, recordButton } = page;
  // The frames' size (they are written in the graphics mode, 1, only).
  const FRAME_SIZE = page.modeSizes[1];
  let screenshots = 0;
  const SCREENSHOT_KEY = "kalvorin.nextScreenshot";

  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  // As the window names its screenshots, kalvorin-0001.png, ...: the page
  // cannot see the downloads folder, so the next number is kept in the
  // browser's storage for this page (in memory where it has none), and a
  // reload goes on from there.
  function nextScreenshotName() {
    let next = screenshots + 1;
    try {
      next = Math.max(next, Number(localStorage.getItem(SCREENSHOT_KEY)) || 1);
      localStorage.setItem(SCREENSHOT_KEY, String(next + 1));
    } catch {
      // No storage (a private window may refuse it): this page's own count.
    }
    screenshots = next;
    return `kalvorin-${String(next).padStart(4, "0")}.png`;
  }

  function saveScreenshot() {
    page.updatePicture();
    const name = nextScreenshotName();
    const pixels = source.getContext("2d").getImageData(0, 0, source.width, source.height).data;
    kalvorinPng.indexed(pixels, source.width, source.height).then((blob) => {
      if (blob !== null) download(blob, name);
      else source.toBlob((rgb) => { if (rgb !== null) download(rgb, name); }, "image/png");
    });
  }

  // A recording: every frame the program writes from the first one after
  // it starts (at the title: the solid part's first) until it stops (the
  // button or Alt+R again, or the program's end). Each frame is timed by the
  // refresh the emulated time was in when it was written, so a frame lasts
  // as many refreshes as it stayed: in the track's timescale, 125,875 a
  // second, a refresh (359,200 dots of 25.175 MHz) is 1796 exactly. The
  // The first frame lasts one refresh, as in the headless run, whose key
  // comes at a refresh's start: the page's key comes at any moment of one,
  // and where it comes late the program's first frame waits a refresh more
  // for the next retrace; the frames after it are timed from the second.
  // The 320x200 frames are enlarged 4 times (kalvorinMp4.toI420x4) to 1280x800,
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
  // The colours as the headless share copy has them: BT.601's matrix at
  // limited range (toI420x4), a screen's sRGB colours (BT.709's primaries,
  // sRGB's transfer), said the same way in the VideoFrames, the SPS's VUI
  // and the colr box (as ISO/IEC 23091-2 numbers them: 1, 13, 6).
  const COLOUR_SPACE = { primaries: "bt709", transfer: "iec61966-2-1", matrix: "smpte170m", fullRange: false };
  const COLOUR = { primaries: 1, transfer: 13, matrix: 6, fullRange: false };
  // H.264's level for 1280x800 at 70 frames a second: 4.2 (4,000
  // macroblocks a frame, 280,000 a second: above 4.1's 245,760).
  const RECORD_LEVEL = 42;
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
    queue: [],        // frames waiting for the encoder: { rgba, index }
    refreshes: [],    // the refresh of each frame taken
    firstFrame: -1,   // the program's number (from 0) of the first frame taken
    given: 0,         // frames handed to the encoder
    byTimestamp: new Map(),  // a frame's timestamp (microseconds) to its time (at)
    samples: [],      // the encoder's output: { data, key, at }
    description: null,  // its decoder configuration record (avcC)
    failure: null,
    drained: null,    // called when the queue is empty (or the encoder failed)

    takesFrames() { return this.state === "armed" || this.state === "recording"; },

    // The time of frame `index` taken, in refreshes from the first's.
    timeOf(index) { return index === 0 ? 0 : this.refreshes[index] - this.refreshes[1] + 1; },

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
      recordButton.hidden = page.inStudy() || !(this.state in RECORD_LABELS);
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
      page.lookAtScreen();
      if (page.pictureMode() !== 1) return;  // (frames are written in the graphics mode only)
      const [width, height] = FRAME_SIZE;
      const rgba = new Uint8Array(writer.memory(), writer.exports.kalvorin_pixels(), width * height * 4).slice();
      if (this.state === "armed") {
        this.state = "recording";
        this.firstFrame = writer.frames - 1;
      }
      this.queue.push({ rgba, index: this.refreshes.length });
      this.refreshes.push(refresh);
      pumpChannel.port2.postMessage(0);
    },

    // Hands the encoder the frames waiting, a few ahead of its output.
    pump() {
      if (this.encoder === null || this.failure !== null) return;
      while (this.queue.length > 0 && this.encoder.encodeQueueSize < ENCODER_QUEUE) {
        const { rgba, index } = this.queue.shift();
        kalvorinMp4.toI420x4(rgba, ...FRAME_SIZE, this.picture);
        const at = this.timeOf(index);
        const timestamp = Math.round(at * REFRESH_UNITS * 1e6 / TIMESCALE);
        this.byTimestamp.set(timestamp, at);
        const frame = new VideoFrame(this.picture, { format: "I420", codedWidth: RECORD_WIDTH,
                                                     codedHeight: RECORD_HEIGHT, timestamp,
                                                     colorSpace: COLOUR_SPACE });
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
      this.samples.push({ data, key: chunk.type === "key", at: this.byTimestamp.get(chunk.timestamp) });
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
      // Each sample lasts until the next one's time, the last one a refresh.
      const samples = this.samples.map((s, i) => {
        const next = i + 1 < this.samples.length ? this.samples[i + 1].at : s.at + 1;
        return { data: s.data, key: s.key, duration: (next - s.at) * REFRESH_UNITS };
      });
      if (samples.length !== this.refreshes.length || !samples.every((s) => s.duration > 0))
        throw new Error("the encoder did not give back each frame once, in order");
      if (this.description === null) throw new Error("the encoder gave no H.264 configuration");
      const parts = kalvorinMp4.mux({
        width: RECORD_WIDTH, height: RECORD_HEIGHT, displayWidth: RECORD_WIDTH, displayHeight: RECORD_HEIGHT * 6 / 5,
        sar: [5, 6], colour: COLOUR, timescale: TIMESCALE,
        // The encoder is told neither the pixels' shape nor always the
        // level asked for in the codec's name: its SPS is made to say them.
        avcC: kalvorinMp4.avcCWith(this.description, { level: RECORD_LEVEL, sar: [5, 6], colour: COLOUR }),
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

  return Object.freeze({ recorder, saveScreenshot, toggleFullscreen });
};
