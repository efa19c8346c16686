"use strict";
// The page's study mode (#study, or the Study button) shows the default run
// frame by frame: its timeline is recorded in a WebAssembly instance of its
// own (the live run is ended: the machine is one global), and the view of
// the place on it is drawn for the canvas at its device-pixel size whenever
// it changes. While it plays, each animation frame ticks it by the
// refreshes passed (kalvorin_study_tick). The address follows the view,
// #study&frame=412&overlay=faces,order&step=3&pixel=10,20&experiment=no-cull,
// and the view the address: a hash changed while the page is open (edited,
// or the browser's Back) moves the view there. The guided lesson (#lesson,
// #lesson&chapter=3) is the same study set up chapter by chapter; its
// address is the chapter's, and Previous and Next (Shift+Tab, Tab) go from
// one to the other.
// Page.js makes it once, and while it is on hands it the keys, the presses
// and the layout.
const kalvorinPageStudy = (page, recorder) => {
  const { stage, canvas, context, statusLine, report, againButton, screenshotButton, recordButton, Run, Ended } = page;
  const studyButton = document.getElementById("study");
  const chapterButtons = [...document.querySelectorAll("[data-chapter]")];
  const studyBar = document.getElementById("study-bar");
  const scrub = document.getElementById("scrub");
  const playButton = document.getElementById("play");
  const keysButton = document.getElementById("keys");
  const overlayButtons = [...studyBar.querySelectorAll("[data-overlay]")];
  const experimentChoice = document.getElementById("experiment");
  const {
    page_study_input_bytes: STUDY_INPUT,  // the bytes kalvorin_study_input holds
    study_experiment_names: EXPERIMENTS,   // bit i of the experiments is the i-th
    lesson_chapter_count: LESSON_CHAPTERS,
    study_view_min_width: VIEW_MIN_WIDTH, study_view_min_height: VIEW_MIN_HEIGHT, study_view_max_side: VIEW_MAX_SIDE,
  } = kalvorinConstants;
  const HASH_WHILE_PLAYING = 1000;  // ms: how often the address follows a view that plays

  class Study {
    constructor(module) {
      this.output = "";
      const waits = () => { throw new Error("the study's run asked to wait"); };
      this.instance = page.instantiate(module, this, waits, () => {});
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

    // The player's state and the view last drawn (kalvorin_study_state says what).
    state() { return JSON.parse(this.text(this.exports.kalvorin_study_state())); }

    // A study key by its name in the shared key table, or by the character
    // it types (`repeat`: held); what it asks of the page (-1: no such key,
    // or a repeat it does not take; 1: copy the view's text, 2: leave).
    key(name, repeat = false) {
      const answer = this.exports.kalvorin_study_key(this.input(name), repeat ? 1 : 0);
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

    // The lesson's address's settings ("chapter=3"); null when they are good,
    // else why not.
    lesson(text) {
      if (/[^\x21-\x7e]/.test(text)) return "a character that is not printable ASCII";
      const refusal = this.exports.kalvorin_study_lesson(this.input(text));
      this.dirty = true;
      return refusal === 0 ? null : this.text(refusal);
    }

    // The frame drawn with the experiments (their bits); null when they are
    // made, else why not.
    experiment(bits) {
      const refusal = this.exports.kalvorin_study_experiment(bits);
      this.dirty = true;
      return refusal === 0 ? null : this.text(refusal);
    }

    // The sets of experiments that can be made together, as bits, one at a
    // time first.
    experimentSets() {
      const sets = [];
      for (let bits = 1; bits < 1 << EXPERIMENTS.length; ++bits)
        if (this.text(this.exports.kalvorin_study_experiment_conflict(bits)) === "") sets.push(bits);
      const count = (bits) => bits.toString(2).replace(/0/g, "").length;
      return sets.sort((a, b) => count(a) - count(b) || a - b);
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
      // The text as large on the screen as at one device pixel a CSS pixel.
      const textScale = Math.max(1, Math.round(window.devicePixelRatio || 1));
      const pixels = this.exports.kalvorin_study_draw(canvas.width, canvas.height, textScale);
      const drawn = performance.now();
      const { view } = this.state();
      const { width, height } = view;
      context.putImageData(new ImageData(new Uint8ClampedArray(this.memory(), pixels, width * height * 4), width,
                                         height), 0, 0);
      this.drawMs += drawn - begun;
      this.putMs += performance.now() - drawn;
      ++this.draws;
      this.view = view;
    }

    viewText() {
      if (this.view === null) return "";
      return new TextDecoder().decode(new Uint8Array(this.memory(), this.view.text, this.view.length));
    }

    // The address of the view: #study&frame=N&overlay=...&step=K&pixel=X,Y&experiment=...,
    // or in the lesson #lesson&chapter=N.
    hash() {
      const s = this.state();
      return s.chapter > 0 ? `#lesson&chapter=${s.chapter}` : `#study&${s.address}`;
    }
  }

  let study = null;
  let studyRequested = false;

  // What the page's address opens, { lesson, text } (the lesson or the
  // study mode, and the settings after "#study&" or "#lesson&"), else null.
  function studyAddress() {
    const hash = location.hash;
    const mode = ["study", "lesson"].find((name) => hash === `#${name}` || hash.startsWith(`#${name}&`));
    if (mode === undefined) return null;
    let text = hash.slice(mode.length + 2);
    try {
      text = decodeURIComponent(text);
    } catch {
      // left as it is: refused as it stands
    }
    return { lesson: mode === "lesson", text };
  }

  // The address's settings, read by the lesson or the study; null when good, else why not.
  function readAddress(address) {
    return address.lesson ? study.lesson(address.text) : study.settings(address.text);
  }

  // The experiments' choice: none, then each set that can be made.
  function fillExperimentChoice() {
    const names = (bits) => EXPERIMENTS.filter((_, i) => ((bits >> i) & 1) === 1).join(",");
    const none = new Option("no experiment", "0");
    experimentChoice.replaceChildren(none, ...study.experimentSets().map((bits) => new Option(names(bits), String(bits))));
  }

  // The refusal of the address's study settings, in one line above the status line.
  function refuseAddress(refusal, outcome) {
    report.textContent = `the address's study settings are refused (${refusal}): ${outcome}`;
    report.hidden = false;
  }

  function enterStudy(address) {
    if (page.module() === null || study !== null) return;
    page.endRun();
    report.hidden = true;
    againButton.hidden = true;
    let made;
    try {
      made = new Study(page.module());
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
    fillExperimentChoice();
    const refusal = address === null || (address.text === "" && !address.lesson) ? null : readAddress(address);
    if (refusal !== null) {
      refuseAddress(refusal, address.lesson ? "the lesson opens at its first chapter" : "the study opens at its defaults");
      if (address.lesson) study.lesson("");
    }
    history.replaceState(null, "", study.hash());
    page.layout();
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
    page.start();
    page.layout();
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
    statusLine.textContent = s.status;
    scrub.min = s.title ? -1 : 0;
    scrub.max = Math.max(0, s.frames - 1);
    scrub.value = s.position;
    playButton.textContent = s.playing ? "Pause" : "Play";
    for (const button of overlayButtons)
      button.setAttribute("aria-pressed", String(((s.overlays >> Number(button.dataset.overlay)) & 1) === 1));
    keysButton.setAttribute("aria-pressed", String(s.keys));
    for (const button of chapterButtons) {
      button.hidden = s.chapter === 0;
      button.disabled = s.chapter === (button.dataset.chapter === "next" ? LESSON_CHAPTERS : 1);
    }
    experimentChoice.value = String(s.experiments);
    const time = performance.now();
    if (!s.playing || now || time - study.hashAt >= HASH_WHILE_PLAYING) {
      const hash = study.hash();
      if (location.hash !== hash) history.replaceState(null, "", hash);
      study.hashAt = time;
    }
    study.wasPlaying = s.playing;
  }

  // A study key (by its name in the shared table) from the keyboard or a button.
  function studyKey(name, repeat = false) {
    const answer = study.key(name, repeat);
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

  // A key event by the name the study's keys know it by (the shared table's,
  // or the character it types), or null.
  const STUDY_NAMED = { ArrowLeft: "Left", ArrowRight: "Right", ArrowUp: "Up", ArrowDown: "Down", PageDown: "PgDn",
                        PageUp: "PgUp", Home: "Home", End: "End", Escape: "Esc", "=": "+" };
  function studyKeyOf(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return null;
    // A letter with Shift by that name (Shift+J: the frame before where a face flips).
    if (event.shiftKey && /^[a-zA-Z]$/.test(event.key)) return "Shift+" + event.key.toUpperCase();
    // Tab is the lesson's; in the study mode it moves the focus, as in any page.
    if (event.key === "Tab") return study.state().chapter > 0 ? (event.shiftKey ? "Shift+Tab" : "Tab") : null;
    if (!Object.hasOwn(STUDY_NAMED, event.key)) return event.key.length === 1 ? event.key : null;
    return (event.shiftKey && event.key.startsWith("Arrow") ? "Shift+" : "") + STUDY_NAMED[event.key];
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
    const width = Math.min(VIEW_MAX_SIDE, Math.max(VIEW_MIN_WIDTH, Math.round(stage.clientWidth * ratio)));
    const height = Math.min(VIEW_MAX_SIDE, Math.max(VIEW_MIN_HEIGHT, Math.round(stage.clientHeight * ratio)));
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
  experimentChoice.addEventListener("change", () => {
    if (study === null) return;
    const refusal = study.experiment(Number(experimentChoice.value));
    if (refusal !== null) statusLine.textContent = refusal;
    showStudy(true);
    stage.focus();
  });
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
  // The address changed while the page is open (edited, or Back): the view
  // follows it, or the demo runs again where it no longer says study. A
  // refused one leaves the view as it was, and the address with it.
  window.addEventListener("hashchange", () => {
    const address = studyAddress();
    if (study === null && address !== null) enterStudy(address);
    else if (study !== null && address === null) leaveStudy();
    if (study === null || address === null || location.hash === study.hash()) return;
    const refusal = readAddress(address);
    report.hidden = true;
    if (refusal !== null) refuseAddress(refusal, "the view stays as it was");
    showStudy(true);
  });

  return Object.freeze({
    active: () => study !== null,
    address: studyAddress,
    enter: enterStudy,
    layout: layoutStudy,
    // A key pressed on the page while the study is on.
    keydown(event) {
      if (event.isComposing) return;
      const name = studyKeyOf(event);
      if (name !== null && studyKey(name, event.repeat) >= 0) event.preventDefault();
    },
    // A tap or a click on the picture while the study is on.
    press(event) {
      study.pointer(...canvasPoint(event), 1);
      showStudy(true);
    },
    // What the page's tests read of the study (null when it is not on).
    state: () => study === null ? null : {
      ...study.state(), draws: study.draws, drawMs: study.drawMs, putMs: study.putMs,
      canvas: [canvas.width, canvas.height], picture: study.view?.picture ?? null, exact: study.view?.exact ?? null,
      grid: study.view?.grid ?? null, panels: study.view?.panels ?? null, curves: study.view?.curves ?? null,
      copied: study.copied, hash: location.hash,
    },
  });
};
