// The web page as its user meets it: Debian's chromium driven by
// playwright-core, the page served from 127.0.0.1 and opened from disk.
// run.sh sets up what this reads from the environment:
//   KALVORIN_PAGE       the page (build/web/index.html)
//   KALVORIN_FRAMES     the headless run's frames, frame-NNNNN.png
//   KALVORIN_FONT       the console font, default8x16.psf.gz
//   KALVORIN_TITLE      tests/support/expected_title.h, the title's lines
//   KALVORIN_CHROMIUM   the browser
//   KALVORIN_OUT        where failing pictures (and the recordings) are kept
//   KALVORIN_MP4_CHECK  the recordings' reader and decoder (mp4_check.cpp)
//   KALVORIN_SHARE      the headless run's share copy (--record FILE.mp4)
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";
import { readPng } from "./png.mjs";
import { PACING_TIMEOUT, TIMEOUT, ended, env, open, state, theBrowser, until, useBrowser } from "./page_driver.mjs";
import { openShareCopy, playAndMeasure } from "./share_copy.mjs";

const framesDir = env("KALVORIN_FRAMES");
const out = env("KALVORIN_OUT");
const mp4Check = env("KALVORIN_MP4_CHECK");

const REFRESH_MS = 359200 / 25175;  // 800 dots a line, 449 lines, 25.175 MHz: 14.268 ms

// --- What the pictures must be ---------------------------------------------------------------

// The title's twenty lines, as the shared test header has them.
const titleLines = [...readFileSync(env("KALVORIN_TITLE"), "utf8")
  .split("expected_title_lines[20] = {")[1].split("};")[0].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]);
assert.equal(titleLines.length, 20);

// The font's 256 glyphs of 16 rows (PSF1: 36h 04h, mode, height 16).
const font = (() => {
  const psf = gunzipSync(readFileSync(env("KALVORIN_FONT")));
  assert.ok(psf[0] === 0x36 && psf[1] === 0x04 && psf[3] === 16, "the font is not a PSF1 8x16 font");
  return psf.subarray(4, 4 + 256 * 16);
})();

// The title screen as RGBA: 80x25 cells of 9x16, light grey (AAh: the DAC's
// 42) on black; the ninth column repeats the eighth for C0h-DFh; the cursor
// (when on) on scan lines 13 and 14 of the cell under the last line.
function titleScreen(cursorOn) {
  const rgba = Buffer.alloc(720 * 400 * 4);
  for (let row = 0; row < 25; ++row) {
    const line = row < 20 ? titleLines[row] : "";
    for (let column = 0; column < 80; ++column) {
      const c = column < line.length ? line.charCodeAt(column) : 0x20;
      for (let y = 0; y < 16; ++y) {
        let bits = font[c * 16 + y];
        if (cursorOn && row === 20 && column === 0 && (y === 13 || y === 14)) bits = 0xff;
        for (let x = 0; x < 9; ++x) {
          const set = x < 8 ? (bits >> (7 - x)) & 1 : c >= 0xc0 && c <= 0xdf ? bits & 1 : 0;
          const at = ((row * 16 + y) * 720 + column * 9 + x) * 4;
          rgba.fill(set ? 0xaa : 0, at, at + 3);
          rgba[at + 3] = 255;
        }
      }
    }
  }
  return rgba;
}
const titles = [titleScreen(true), titleScreen(false)];

const frame = (n) => readPng(readFileSync(join(framesDir, `frame-${String(n).padStart(5, "0")}.png`)));

function differing(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i += 4)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) ++count;
  return count;
}

// Keeps a picture that did not match, beside what was expected, as raw RGBA.
function keep(name, picture, expected) {
  writeFileSync(join(out, `${name}-actual.rgba`), picture);
  writeFileSync(join(out, `${name}-expected.rgba`), expected);
}

// --- The browser ---------------------------------------------------------------------------------

useBrowser();

const atTitle = (page) => until(page, "the title waits for a key",
                                (s) => s.state === "waiting for a key" && s.width === 720 && s.firstTitleMs !== null);
const inGraphics = (page, frames) => until(page, `${frames} frames shown`,
                                           (s) => s.width === 320 && s.shownFrames >= frames);

async function picture(page) {
  const p = await page.evaluate(() => window.kalvorinPage.picture());
  return { ...p, rgba: Buffer.from(p.rgba, "base64") };
}

async function expectTitle(page, name) {
  const shot = await picture(page);
  assert.equal(`${shot.width}x${shot.height}`, "720x400");
  const counts = titles.map((t) => differing(shot.rgba, t));
  if (Math.min(...counts) !== 0) keep(name, shot.rgba, titles[counts[0] <= counts[1] ? 0 : 1]);
  assert.equal(Math.min(...counts), 0, `${Math.min(...counts)} pixels differ from the font's rendering of the title`);
}

// The picture is frame n of the page's run (n = frames written - 1). The
// angles step once a frame from 0 in both parts, and the headless run's
// glenz part begins at its frame 360: so a solid frame n is the headless
// run's frame n, a glenz frame n its frame 360 + n mod 360.
async function expectFrame(page, part, name) {
  const shot = await picture(page);
  assert.equal(`${shot.width}x${shot.height}`, "320x200");
  const n = shot.shownFrames - 1;
  const index = part === "solid" ? n : 360 + (n % 360);
  assert.ok(part !== "solid" || n < 360, "the solid part ran past the headless run's");
  const expected = frame(index).rgba;
  const count = differing(shot.rgba, expected);
  if (count !== 0) keep(name, shot.rgba, expected);
  assert.equal(count, 0, `the ${part} picture (frame ${n}) differs from headless frame ${index} in ${count} pixels`);
}

// --- The tests -------------------------------------------------------------------------------------

for (const where of ["http", "file"]) {
  describe(`the page (${where})`, () => {
    test("title, solid part, glenz part; Enter, Space, Space end it with exit code 0", TIMEOUT, async () => {
      const { page, done } = await open(where);
      // Its policy lets it fetch nothing, and run only its own script.
      const policy = await page.getAttribute('meta[http-equiv="Content-Security-Policy"]', "content");
      assert.match(policy, /^default-src 'none'; script-src 'sha256-[A-Za-z0-9+/=]+' 'wasm-unsafe-eval';/);
      await atTitle(page);
      await expectTitle(page, `${where}-title`);
      await page.keyboard.press("Enter");
      await inGraphics(page, 20);
      await expectFrame(page, "solid", `${where}-solid`);
      await page.waitForTimeout(100);
      await expectFrame(page, "solid", `${where}-solid-later`);
      const solid = (await state(page)).framesWritten;
      await page.keyboard.press("Space");
      await inGraphics(page, solid + 20);
      await expectFrame(page, "glenz", `${where}-glenz`);
      await page.keyboard.press("Space");
      const end = await ended(page);
      assert.equal(end.exitCode, 0);
      assert.equal(end.status, "ended with exit code 0");
      assert.equal(end.report, "");
      assert.equal(end.framesPerPalette.length, 2, "not one stretch of frames per part");
      await done();
    });

    test("Ctrl+Pause at the title and in a part ends it with exit code 255", TIMEOUT, async () => {
      const { page, done } = await open(where);
      await atTitle(page);
      await page.keyboard.press("Control+Pause");
      assert.equal((await ended(page)).status, "ended with exit code 255");
      await page.click("#again");
      await atTitle(page);
      assert.equal(await page.evaluate(() => document.activeElement.id), "stage", "Run again left the focus");
      await expectTitle(page, `${where}-title-again`);
      await page.keyboard.press("Enter");
      await inGraphics(page, 5);
      await page.keyboard.press("Control+Pause");
      const end = await ended(page);
      assert.equal(end.exitCode, 255);
      assert.equal(end.status, "ended with exit code 255");
      await done();
    });

    test("F1 at the title: one solid frame, as headless, then the glenz part", TIMEOUT, async () => {
      const { page, done } = await open(where);
      await atTitle(page);
      await page.keyboard.press("F1");
      await inGraphics(page, 10);
      await expectFrame(page, "glenz", `${where}-after-f1`);
      assert.equal((await state(page)).framesPerPalette[0], 1);
      await done();
    });
  });
}

describe("the page", () => {
  test("Pause holds the demo: the picture stands, the next key carries on and goes nowhere", TIMEOUT, async () => {
    const { page, done } = await open("http");
    await atTitle(page);
    await page.keyboard.press("Enter");
    await inGraphics(page, 10);
    await page.keyboard.press("Pause");
    assert.match((await state(page)).status, /^paused/);
    await page.waitForTimeout(100);  // the frame the program was on reaches the screen
    const before = await picture(page);
    const written = (await state(page)).framesWritten;
    await page.waitForTimeout(500);
    const after = await picture(page);
    assert.equal(after.shownFrames, before.shownFrames, "frames were written while held");
    assert.equal(differing(before.rgba, after.rgba), 0, "the picture changed while held");
    // Pause again changes nothing; a shift key is no keystroke.
    await page.keyboard.press("Pause");
    await page.keyboard.press("Shift");
    await page.waitForTimeout(100);
    assert.equal((await state(page)).framesWritten, written);
    // The next key ends the hold and is typed nowhere: the part goes on.
    await page.keyboard.press("Space");
    await inGraphics(page, before.shownFrames + 10);
    assert.match((await state(page)).status, /^running/);
    await expectFrame(page, "solid", "after-pause");
    assert.equal((await state(page)).framesPerPalette.length, 1, "the key that ended the hold ended the part");
    // The clock stood still: no rush of frames to catch up after the hold.
    const resumed = await state(page);
    await page.waitForTimeout(1000);
    const later = await state(page);
    assert.ok(later.framesWritten - resumed.framesWritten <= 75, "the frames raced to catch up after the hold");
    // Ctrl+Break while held ends the program.
    await page.keyboard.press("Pause");
    await page.keyboard.press("Control+Pause");
    assert.equal((await ended(page)).exitCode, 255);
    await done();
  });

  // The program's clock stands still while held: the frame written after a
  // hold of seconds comes, in the program's time, about a refresh after the
  // one before it, not the hold's length later. The hold is measured from the
  // moment the page says it is paused to the key that ends it (the hold
  // itself is longer); the frames' refreshes are the program's own time.
  test("Pause stops the program's clock: the hold is not in the frames' time", TIMEOUT, async () => {
    const { page, done } = await open("http");
    await atTitle(page);
    await page.keyboard.press("Enter");
    await inGraphics(page, 10);
    await page.keyboard.press("Pause");
    const held = await until(page, "paused", (s) => /^paused/.test(s.status));
    const heldFrom = Date.now();
    // The hold under test: the page stays paused until 3 s have gone by.
    const stillHeld = await until(page, "a hold of 3 s",
                                  (s) => !/^paused/.test(s.status) || Date.now() - heldFrom >= 3000);
    assert.match(stillHeld.status, /^paused/, "the hold ended by itself");
    const heldMs = Date.now() - heldFrom;
    await page.keyboard.press("KeyA");
    await until(page, "10 frames after the hold", (s) => s.framesWritten >= held.framesWritten + 10);
    const refreshes = await page.evaluate(() => window.kalvorinPage.frameRefreshes());
    assert.ok(refreshes.length >= held.framesWritten + 10);
    const steps = refreshes.slice(1).map((r, i) => r - refreshes[i]);
    assert.ok(steps.every((d) => d >= 1), "two frames in one refresh");
    const longest = Math.max(...steps);
    const heldRefreshes = heldMs / REFRESH_MS;
    console.log(`the page's Pause: held ${heldMs} ms (${heldRefreshes.toFixed(0)} refreshes); frames at most ` +
                `${longest} refreshes apart`);
    assert.ok(longest * 2 < heldRefreshes,
              `two frames ${longest} refreshes apart across a hold of ${heldRefreshes.toFixed(0)}: the clock ran`);
    await done();
  });

  // The keys that are no keystroke of their own: the shift keys, the lock
  // keys and the system keys, each on both sides where a keyboard has two.
  test("while Pause holds the demo, no shift or lock key ends the hold", TIMEOUT, async () => {
    const { page, done } = await open("http");
    await atTitle(page);
    await page.keyboard.press("Enter");
    await inGraphics(page, 10);
    await page.keyboard.press("Pause");
    await page.waitForTimeout(100);  // the frame the program was on reaches the screen
    const held = await state(page);
    assert.match(held.status, /^paused/);
    for (const key of ["ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft", "AltRight", "MetaLeft",
                       "MetaRight", "CapsLock", "NumLock", "ScrollLock"]) {
      await page.keyboard.press(key);
      const s = await state(page);
      assert.match(s.status, /^paused/, `${key} ended the hold`);
      assert.equal(s.framesWritten, held.framesWritten, `frames were written after ${key}`);
    }
    await page.waitForTimeout(300);
    assert.equal((await state(page)).framesWritten, held.framesWritten, "frames were written while held");
    // Only a keystroke ends it, and goes nowhere: the part goes on.
    await page.keyboard.press("KeyA");
    await inGraphics(page, held.shownFrames + 5);
    const s = await state(page);
    assert.match(s.status, /^running/);
    assert.equal(s.framesPerPalette.length, 1, "the key that ended the hold ended the part");
    await done();
  });

  // Ctrl+Num Lock is Pause, as on the 84-key keyboard; with Alt it is not.
  test("Ctrl+Num Lock holds the demo, Ctrl+Alt+Num Lock does nothing", TIMEOUT, async () => {
    const { page, done } = await open("http");
    await atTitle(page);
    await page.keyboard.press("Control+Alt+NumLock");
    await page.waitForTimeout(100);
    let s = await state(page);
    assert.equal(s.state, "waiting for a key", "Ctrl+Alt+Num Lock moved the title on");
    assert.match(s.status, /^running/, "Ctrl+Alt+Num Lock paused the title");
    await page.keyboard.press("Enter");
    await inGraphics(page, 5);
    await page.keyboard.press("Control+Alt+NumLock");
    const before = (await state(page)).framesWritten;
    await page.waitForTimeout(300);
    s = await state(page);
    assert.match(s.status, /^running/, "Ctrl+Alt+Num Lock paused the part");
    assert.ok(s.framesWritten >= before + 10, `${s.framesWritten - before} frames in 300 ms after Ctrl+Alt+Num Lock`);
    assert.equal(s.framesPerPalette.length, 1, "Ctrl+Alt+Num Lock ended the part");
    await page.keyboard.press("Control+NumLock");
    await page.waitForTimeout(100);
    const held = await state(page);
    assert.match(held.status, /^paused/, "Ctrl+Num Lock did not pause");
    // Nor is it a keystroke that ends the hold.
    await page.keyboard.press("Control+Alt+NumLock");
    await page.waitForTimeout(300);
    s = await state(page);
    assert.match(s.status, /^paused/, "Ctrl+Alt+Num Lock ended the hold");
    assert.equal(s.framesWritten, held.framesWritten, "frames were written while held");
    await page.keyboard.press("Space");
    await inGraphics(page, held.shownFrames + 5);
    assert.equal((await state(page)).framesPerPalette.length, 1, "the key that ended the hold ended the part");
    await done();
  });

  // Each step: the keys pressed, whether the page keeps their default action
  // from the browser, and where the demo is after them. The browser's Ctrl
  // (and Cmd) combinations stay the browser's; the demo still gets the Ctrl
  // ones; Ctrl-Break is the demo's alone.
  test("Ctrl combinations: the browser keeps its own, the demo still gets them, Ctrl-Break is the demo's", TIMEOUT,
       async () => {
    const titleWaits = (s) => s.state === "waiting for a key" && s.width === 720;
    const steps = [
      { keys: "Meta+KeyC", prevented: false, then: "the title", check: titleWaits },  // the demo never sees it
      { keys: "Control+KeyC", prevented: false, then: "the solid part",
        check: (s) => s.width === 320 && s.framesPerPalette.length === 1 },
      { keys: "Control+Enter", prevented: false, then: "the glenz part",
        check: (s) => s.framesPerPalette.length === 2 && s.state !== "ended" },
      { keys: "Control+ArrowLeft", prevented: false, then: "the end", check: (s) => s.exitCode === 0 },
      { keys: "again" },
      { keys: "Control+ScrollLock", prevented: true, then: "Ctrl-Break at the title", check: (s) => s.exitCode === 255 },
      { keys: "again" },
      { keys: "Enter", prevented: true, then: "the solid part", check: (s) => s.width === 320 && s.shownFrames >= 3 },
      { keys: "Control+Pause", prevented: true, then: "Ctrl-Break in a part", check: (s) => s.exitCode === 255 },
    ];
    const { page, done } = await open("http");
    await atTitle(page);
    await page.evaluate(() => {
      window.keydowns = [];
      window.addEventListener("keydown", (e) => window.keydowns.push([e.code, e.defaultPrevented]));
    });
    for (const step of steps) {
      if (step.keys === "again") {
        await page.click("#again");
        await atTitle(page);
        continue;
      }
      await page.keyboard.press(step.keys);
      // The last key of the combination is the one that acts.
      const keydowns = await page.evaluate(() => window.keydowns);
      const [code, prevented] = keydowns[keydowns.length - 1];
      assert.equal(code, step.keys.split("+").pop());
      assert.equal(prevented, step.prevented, `${step.keys}: the default action ${prevented ? "was" : "was not"} prevented`);
      if (step.then === "the title") await page.waitForTimeout(100);  // time to move on, were it to
      await until(page, `${step.keys}: ${step.then}`, step.check);
    }
    await done();
  });

  test("a tap on a touch screen ends the title", TIMEOUT, async () => {
    const { page, done } = await open("http", { touch: true, viewport: { width: 390, height: 844 } });
    await atTitle(page);
    await page.tap("#screen");
    await inGraphics(page, 3);
    await done();
  });

  test("the picture is 4:3, centred in black, at any shape of the page", TIMEOUT, async () => {
    for (const viewport of [{ width: 960, height: 760 }, { width: 390, height: 844 }, { width: 1600, height: 500 }]) {
      const { page, done } = await open("http", { viewport });
      await atTitle(page);
      const box = await page.evaluate(() => {
        const r = (e) => e.getBoundingClientRect();
        const c = r(document.getElementById("screen")), s = r(document.getElementById("stage"));
        return { c: { x: c.x, y: c.y, w: c.width, h: c.height }, s: { x: s.x, y: s.y, w: s.width, h: s.height } };
      });
      const { c, s } = box;
      assert.ok(Math.abs(c.w / c.h - 4 / 3) < 0.01, `the picture is ${c.w}x${c.h}, not 4:3`);
      assert.ok(Math.abs(c.w - s.w) < 1 || Math.abs(c.h - s.h) < 1, "the picture does not fill the page's width or height");
      assert.ok(Math.abs(c.x - s.x - (s.w - c.w) / 2) < 1 && Math.abs(c.y - s.y - (s.h - c.h) / 2) < 1, "not centred");
      await done();
    }
  });

  test("full screen keeps 4:3 and gives the keys back to the demo", TIMEOUT, async () => {
    const { page, done } = await open("http");
    await atTitle(page);
    await page.click("#fullscreen");
    await page.waitForFunction(() => document.fullscreenElement?.id === "stage");
    await page.waitForTimeout(200);
    const r = await page.evaluate(() => {
      const c = document.getElementById("screen").getBoundingClientRect();
      return { w: c.width, h: c.height, focus: document.activeElement.id };
    });
    assert.equal(r.focus, "stage");
    assert.ok(Math.abs(r.w / r.h - 4 / 3) < 0.01, `full screen, the picture is ${r.w}x${r.h}`);
    await page.keyboard.press("Enter");
    await inGraphics(page, 3);
    await done();
  });

  test("the keys the demo takes are not the page's; F12 still is", TIMEOUT, async () => {
    const { page, done } = await open("http");
    await atTitle(page);
    await page.evaluate(() => {
      window.prevented = [];
      window.addEventListener("keydown", (e) => window.prevented.push([e.code, e.defaultPrevented]));
    });
    // F5 would reload the page, Tab move the focus away.
    for (const key of ["F5", "Tab", "Backspace", "ArrowDown", "Space", "F10", "F12"]) await page.keyboard.press(key);
    const prevented = Object.fromEntries(await page.evaluate(() => window.prevented));
    assert.deepEqual(prevented, { F5: true, Tab: true, Backspace: true, ArrowDown: true, Space: true, F10: true,
                                  F12: false });
    assert.equal(await page.evaluate(() => document.activeElement.id), "stage");
    // F5 ended the title, Tab the solid part, Backspace the glenz part.
    assert.equal((await ended(page)).exitCode, 0);
    await done();
  });

  // As the window writes them: 8-bit indexed PNGs named kalvorin-0001.png,
  // kalvorin-0002.png, ..., the numbers going on after a reload.
  test("Alt+S and the button save the picture as an indexed PNG of the mode's size, numbered as the window's",
       TIMEOUT, async () => {
    const { page, done } = await open("http");
    await atTitle(page);
    const shots = [["key", "720x400", "kalvorin-0001.png"], ["button", "320x200", "kalvorin-0002.png"],
                   ["reload", "720x400", "kalvorin-0003.png"]];
    for (const [press, size, name] of shots) {
      if (press === "button") {
        await page.keyboard.press("Enter");
        await inGraphics(page, 3);
      }
      if (press === "reload") {
        await page.reload();
        await atTitle(page);
      }
      const [download] = await Promise.all([
        page.waitForEvent("download"),
        press === "button" ? page.click("#screenshot") : page.keyboard.press("Alt+KeyS"),
      ]);
      assert.equal(download.suggestedFilename(), name);
      const bytes = readFileSync(await download.path());
      // IHDR's bit depth and colour type: 8 bits, indexed (3).
      assert.deepEqual([bytes[24], bytes[25]], [8, 3], `${name} is no 8-bit indexed PNG`);
      const png = readPng(bytes);
      assert.equal(`${png.width}x${png.height}`, size);
      if (size === "720x400") {
        const counts = titles.map((t) => differing(png.rgba, t));
        assert.equal(Math.min(...counts), 0, "the title's screenshot is not the title");
      }
      if (press === "button") {
        assert.equal((await state(page)).state, "sleeping", "a screenshot ended the part");
      }
    }
    await done();
  });

  test("a heap too small: run-time error 203, its report shown as printed", TIMEOUT, async () => {
    const { page, done } = await open("http", { query: "?heap=1000" });
    await atTitle(page);
    await page.keyboard.press("Enter");
    const end = await ended(page);
    assert.equal(end.exitCode, 203);
    assert.equal(end.status, "ended with exit code 203");
    assert.equal(end.report, "Runtime error 203 at 0000:0A2F.");
    await done();
  });

  // The clock's pacing, at a modest size of page: without a graphics
  // processor, drawing a large canvas 60 times a second takes the processor
  // from the page's timers on a small machine. However late the page's
  // timers fire (a loaded machine), the emulated clock keeps to the real one
  // at 70.086 Hz: the refreshes the frames are written in go on as the real
  // time between them says, within two (a refresh the page was too late for
  // is skipped, not made up for), and no two frames share a refresh. How
  // evenly the frames come is measured by measure.mjs, not here.
  test("pacing: the frames' refreshes keep to the real clock, one frame at most in each", PACING_TIMEOUT, async () => {
    const { page, done } = await open("http", { viewport: { width: 640, height: 540 } });
    await atTitle(page);
    await page.keyboard.press("Enter");
    await inGraphics(page, 10);
    const start = await page.evaluate(() => performance.now());
    await page.waitForTimeout(10500);
    const written = await page.evaluate(() => ({ times: window.kalvorinPage.frameTimes(), refreshes: window.kalvorinPage.frameRefreshes() }));
    const kept = written.times.map((t, i) => [t, written.refreshes[i]]).filter(([t]) => t >= start && t < start + 10000);
    const times = kept.map(([t]) => t), refreshes = kept.map(([, r]) => r);
    assert.ok(times.length >= 2, `${times.length} frames in 10 s`);
    const real = (times[times.length - 1] - times[0]) / REFRESH_MS;
    const went = refreshes[refreshes.length - 1] - refreshes[0];
    const intervals = times.slice(1).map((t, i) => t - times[i]);
    console.log(`pacing: ${times.length} frames in 10 s, over ${went} refreshes (${real.toFixed(1)} by the real clock); ` +
                `intervals ${Math.min(...intervals).toFixed(2)}-${Math.max(...intervals).toFixed(2)} ms`);
    assert.ok(real >= 350, `the frames written cover only ${(real * REFRESH_MS / 1000).toFixed(2)} s of 10`);
    assert.ok(Math.abs(went - real) <= 2, `${went} refreshes went by while the real clock says ${real.toFixed(1)}`);
    const shared = refreshes.slice(1).filter((r, i) => r <= refreshes[i]).length;
    assert.equal(shared, 0, "frames written in the same refresh as the one before, or an earlier one");

    // A stall of a second (a busy page, a hidden tab) resumes from now: the
    // frames it missed are not made up for in a rush.
    const resumed = await page.evaluate(() => {
      const stop = performance.now() + 1000;
      while (performance.now() < stop);
      return performance.now();
    });
    await page.waitForTimeout(500);
    const after = (await page.evaluate(() => window.kalvorinPage.frameTimes())).filter((t) => t >= resumed);
    const soon = after.filter((t) => t < resumed + 300).length;
    assert.ok(soon <= Math.ceil(300 / REFRESH_MS) + 2, `${soon} frames in the 300 ms after a stall`);
    await done();
  });
});

// --- Recordings ------------------------------------------------------------------------------------

// A refresh is 359,200 dots of the 25.175 MHz dot clock: in a timescale of
// 125,875 a second, 1796 units exactly.
const TIMESCALE = 125875;
const REFRESH_UNITS = 359200 * TIMESCALE / 25_175_000;
assert.equal(REFRESH_UNITS, 1796);
const RECORDING_TIMEOUT = { timeout: 60_000 };

// Whether this browser encodes H.264 at 1280x800, asked on its own (not as
// the page asks): where it does not, the page must hide its Record button.
async function encodesH264(page) {
  return page.evaluate(async () => {
    if (typeof VideoEncoder !== "function" || typeof VideoFrame !== "function") return false;
    for (const codec of ["avc1.64002a", "avc1.4d002a", "avc1.42e02a", "avc1.640028", "avc1.42001f"]) {
      try {
        const config = { codec, width: 1280, height: 800, bitrate: 8e6, framerate: 70, avc: { format: "avc" } };
        if ((await VideoEncoder.isConfigSupported(config)).supported) return true;
      } catch {
        // not this one
      }
    }
    return false;
  });
}

// Where this browser encodes no H.264 the page shows no Record button (the
// first recording test checks that), and a test of the recording itself is
// skipped, saying why: true when `t` was skipped (the page closed).
const NO_H264 = "this chromium encodes no H.264 at 1280x800: the recording itself cannot be tested";
async function skippedWithoutH264(t, page, done) {
  if (await encodesH264(page)) return false;
  await done();
  t.skip(NO_H264);
  return true;
}

const probed = (page) => until(page, "the page has asked the browser for an encoder", (s) => s.recorder !== "probing");
const recordButton = (page) => page.evaluate(() => {
  const b = document.getElementById("record");
  return { hidden: b.hidden, text: b.textContent, disabled: b.disabled };
});
const recorded = (page) => page.evaluate(() => window.kalvorinPage.recorded());
const saved = (page) => until(page, "the recording saved", (s) => s.recorder === "off");

// The file `act` has the page save, kept as `name`; its suggested name.
async function saveRecording(page, name, act) {
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: 30_000 }), act()]);
  mkdirSync(join(out, "recordings"), { recursive: true });
  const path = join(out, "recordings", name);
  await download.saveAs(path);
  return { path, suggested: download.suggestedFilename() };
}

// The file read back by the checker, with its decoded frames `frames`
// (numbers in the file) as RGB.
function readBack(path, frames = []) {
  const args = ["info", path];
  for (const f of frames) args.push(String(f), `${path}-${f}.rgb`);
  const info = JSON.parse(execFileSync(mp4Check, args, { encoding: "utf8", timeout: 30_000, maxBuffer: 1 << 26 }));
  return { info, rgb: Object.fromEntries(frames.map((f) => [f, readFileSync(`${path}-${f}.rgb`)])) };
}

// A decoded 1280x800 RGB frame against a headless frame enlarged 4 times:
// the PSNR over the three channels, and the share of pixels none of whose
// channels is more than 3 off.
function compare(rgb, headless) {
  let squares = 0, close = 0;
  for (let y = 0; y < 800; ++y) {
    for (let x = 0; x < 1280; ++x) {
      const at = (y * 1280 + x) * 3, from = ((y >> 2) * 320 + (x >> 2)) * 4;
      let worst = 0;
      for (let c = 0; c < 3; ++c) {
        const e = rgb[at + c] - headless[from + c];
        squares += e * e;
        worst = Math.max(worst, Math.abs(e));
      }
      if (worst <= 3) ++close;
    }
  }
  const mse = squares / (1280 * 800 * 3);
  return { psnr: mse === 0 ? Infinity : 10 * Math.log10(255 * 255 / mse), close: close / (1280 * 800) };
}

// The headless frame that frame n of a run is (as expectFrame explains).
const headlessIndex = (n, solidFrames) => n < solidFrames ? n : 360 + (n % 360);

// Of the headless frames n - 1, n and n + 1, the one a decoded frame is nearest.
function nearest(rgb, n, solidFrames) {
  const scores = [n - 1, n, n + 1].filter((k) => k >= 0)
    .map((k) => [k, compare(rgb, frame(headlessIndex(k, solidFrames)).rgba).psnr]);
  return scores.reduce((a, b) => (b[1] > a[1] ? b : a))[0];
}

// H.264's levels (ITU-T H.264 table A-1): the macroblocks a second each
// allows at most.
const LEVEL_MACROBLOCKS_A_SECOND = { 40: 245760, 41: 245760, 42: 522240, 50: 589824, 51: 983040, 52: 2073600 };

// What the headless share copy says of its colours, in its SPS and its colr
// box: what the page's recordings must say the same way.
const headlessColours = (() => {
  let said = null;
  return () => {
    said ??= JSON.parse(execFileSync(mp4Check, ["info", env("KALVORIN_SHARE")], { encoding: "utf8",
                                                                                 maxBuffer: 1 << 26 }));
    return said;
  };
})();
const signal = (vui) => ({ full_range: vui?.full_range, primaries: vui?.primaries, transfer: vui?.transfer,
                           matrix: vui?.matrix });

// What the container says of the timing, the shape and the colours: a
// sample for each frame taken; the first lasting one refresh (as the
// headless run's, whose key comes at a refresh's start), each after it from
// its refresh to the next frame's, the last one refresh; 1280x800 shown 4:3,
// its pixels 5:6 in the SPS too; a level that allows 1280x800 at the
// refresh's rate; the colours as the headless share copy has them (BT.601's
// matrix at limited range, BT.709's primaries, sRGB's transfer), said the
// same way in the SPS and the colr box.
function expectFile(info, refreshes) {
  assert.equal(info.timescale, TIMESCALE, "the track's timescale");
  assert.equal(info.packets.length, refreshes.length, "not one sample for each frame taken");
  assert.equal(info.frames.length, refreshes.length, "not one decoded picture for each frame taken");
  assert.equal(info.decode_errors, 0);
  const at = (i) => (i === 0 ? 0 : refreshes[i] - refreshes[1] + 1);
  info.packets.forEach((p, i) => {
    const next = i + 1 < refreshes.length ? at(i + 1) : at(i) + 1;
    assert.equal(p.pts, at(i) * REFRESH_UNITS, `frame ${i}'s time`);
    assert.equal(p.duration, (next - at(i)) * REFRESH_UNITS, `frame ${i}'s duration`);
  });
  assert.equal(info.packets[0].duration, REFRESH_UNITS, "the first frame's duration");
  assert.equal(info.duration, (at(refreshes.length - 1) + 1) * REFRESH_UNITS);
  assert.ok(info.packets[0].key, "the first frame is no key frame");
  assert.equal(`${info.width}x${info.height}`, "1280x800");
  assert.equal(info.sar, "5:6");
  assert.equal(info.display_aspect, "4:3");
  assert.equal(info.sps.vui?.sar, "5:6", "the SPS's sample aspect ratio");
  assert.equal(info.decoder_sar, "5:6", "the decoder's sample aspect ratio");
  assert.equal(info.sps.macroblocks, 4000);
  assert.equal(info.level, info.sps.level, "the avcC record's level is not its SPS's");
  assert.ok(info.sps.macroblocks * TIMESCALE / REFRESH_UNITS <= (LEVEL_MACROBLOCKS_A_SECOND[info.sps.level] ?? 0),
            `level ${info.sps.level} does not allow 1280x800 at 70 frames a second`);
  assert.deepEqual(signal(info.sps.vui), { full_range: false, primaries: 1, transfer: 13, matrix: 6 }, "the SPS's colours");
  assert.deepEqual(info.container_colour, { matrix: 6, range: "tv", primaries: 1, transfer: 13 }, "the colr box");
  const headless = headlessColours();
  assert.deepEqual(signal(info.sps.vui), signal(headless.sps.vui), "the SPS's colours are not the headless file's");
  assert.deepEqual(info.container_colour, headless.container_colour, "the colr box is not the headless file's");
  assert.deepEqual(info.colour, headless.colour, "the decoder's view of the colours is not the headless file's");
}

describe("recordings", () => {
  // The headless share copy played in a <video> as it comes, each frame
  // chromium presents read back through a canvas against the frame the
  // headless run dumps enlarged 4 times. Required: every frame shown at
  // 50 dB or better (measured: 53.5 dB at worst, as the colour samples
  // repeated over their 2x2 pixels give), and most frames shown, from both
  // parts (a player that drops or repeats frames is not what the file asks).
  test("the headless share copy as chromium plays it: every frame shown within 50 dB", RECORDING_TIMEOUT, async () => {
    const { page, close } = await openShareCopy(theBrowser(), env("KALVORIN_SHARE"), framesDir, 720);
    try {
      const psnr = await playAndMeasure(page, 1);
      const shown = Object.keys(psnr).map(Number);
      const worst = Math.min(...Object.values(psnr));
      console.log(`share copy in chromium: ${shown.length} frames shown, worst ${worst.toFixed(2)} dB`);
      assert.ok(shown.length >= 360, `only ${shown.length} of the 720 frames were shown`);
      assert.ok(shown.some((n) => n < 360) && shown.some((n) => n >= 360), "the frames shown are not from both parts");
      for (const n of shown) assert.ok(psnr[n] >= 50, `frame ${n}: ${psnr[n].toFixed(2)} dB`);
    } finally {
      await close();
    }
  });

  // Each case: what the page finds in place of WebCodecs, and so whether
  // the Record button shows. Where it is hidden, Alt+R does nothing either.
  test("the Record button shows where the browser encodes H.264, and only there", TIMEOUT, async () => {
    const cases = [
      { name: "the browser as it is", init: null },
      { name: "no VideoEncoder", init: "delete window.VideoEncoder" },
      { name: "no VideoFrame", init: "delete window.VideoFrame" },
      { name: "no H.264",
        init: "if (window.VideoEncoder) VideoEncoder.isConfigSupported = async (c) => ({ supported: false })" },
      { name: "an encoder that throws when asked",
        init: "if (window.VideoEncoder) VideoEncoder.isConfigSupported = () => Promise.reject(new TypeError('no'))" },
    ];
    for (const c of cases) {
      const { page, done } = await open("http", { init: c.init });
      await atTitle(page);
      const expected = c.init === null ? await encodesH264(page) : false;
      const s = await probed(page);
      assert.equal(s.recorder, expected ? "off" : "unavailable", c.name);
      const button = await recordButton(page);
      assert.equal(button.hidden, !expected, `${c.name}: the button's hidden is ${button.hidden}`);
      if (!expected) {
        let downloads = 0;
        page.on("download", () => ++downloads);
        await page.keyboard.press("Alt+KeyR");
        await page.keyboard.press("Enter");
        await inGraphics(page, 10);
        await page.keyboard.press("Alt+KeyR");
        await page.waitForTimeout(300);
        const later = await state(page);
        assert.equal(later.recorder, "unavailable", c.name);
        assert.equal(later.framesPerPalette.length, 1, `${c.name}: Alt+R moved the demo on`);
        assert.equal(downloads, 0, c.name);
      }
      await done();
    }
  });

  test("Alt+R at the title records from the solid part's first frame to the program's end", RECORDING_TIMEOUT,
       async (t) => {
    const { page, done } = await open("http");
    await atTitle(page);
    if (await skippedWithoutH264(t, page, done)) return;
    await probed(page);
    await page.keyboard.press("Alt+KeyR");
    await page.waitForTimeout(100);
    let s = await state(page);
    assert.equal(s.recorder, "armed");
    assert.equal(s.state, "waiting for a key", "Alt+R moved the title on");
    assert.equal((await recordButton(page)).text, "Stop recording");
    await page.keyboard.press("Enter");
    await inGraphics(page, 150);
    await page.keyboard.press("Space");
    await until(page, "40 glenz frames", (t) => t.framesPerPalette.length === 2 && t.framesPerPalette[1] >= 40);
    const { path, suggested } = await saveRecording(page, "whole-run.mp4", () => page.keyboard.press("Space"));
    s = await saved(page);
    assert.equal(s.exitCode, 0);
    assert.match(suggested, /^kalvorin-[0-9]+\.mp4$/);
    assert.equal((await recordButton(page)).text, "Record");

    // Every frame the program wrote, in the refresh it was written in; the
    // solid part at a frame a refresh, as the pacing test has it.
    const { firstFrame, refreshes } = await recorded(page);
    assert.equal(firstFrame, 0);
    assert.equal(refreshes.length, s.framesWritten, "a frame written was not taken");
    const steps = refreshes.slice(1).map((r, i) => r - refreshes[i]);
    assert.ok(steps.every((d) => d >= 1), "two frames in one refresh");
    assert.ok(steps.filter((d) => d === 1).length >= 0.9 * steps.length, `steps ${steps}`);

    // The middle of each part against the frame written, enlarged 4 times.
    const [solid, glenz] = s.framesPerPalette;
    const middles = [Math.floor(solid / 2), solid + Math.floor(glenz / 2)];
    const { info, rgb } = readBack(path, middles);
    expectFile(info, refreshes);
    for (const n of middles) {
      const expected = frame(headlessIndex(n, solid)).rgba;
      const { psnr, close } = compare(rgb[n], expected);
      console.log(`recordings: frame ${n}: PSNR ${psnr.toFixed(2)} dB, ${(100 * close).toFixed(3)}% within 3/255`);
      assert.ok(psnr >= 45, `frame ${n}: PSNR ${psnr.toFixed(2)} dB`);
      assert.ok(close >= 0.99, `frame ${n}: ${(100 * close).toFixed(3)}% of the pixels within 3/255`);
    }
    await done();
  });

  // The key at the title comes at any moment of a refresh; where it comes
  // late the program's first frame waits a refresh more for the next
  // retrace. Headless, the key comes at a refresh's start and the first
  // frame lasts one refresh: so it must in the page's file, wherever the
  // key came. Tried at moments spread over a few refreshes until one such
  // late start is seen (most are).
  test("a recording's first frame lasts one refresh, wherever in a refresh the key came", RECORDING_TIMEOUT,
       async (t) => {
    let late = 0;
    for (let i = 0; i < 10 && late === 0; ++i) {
      const { page, done } = await open("http");
      await atTitle(page);
      if (i === 0 && await skippedWithoutH264(t, page, done)) return;
      await probed(page);
      await page.keyboard.press("Alt+KeyR");
      await page.waitForTimeout(i * REFRESH_MS * 0.37);
      await page.keyboard.press("Enter");
      await inGraphics(page, 10);
      const { path } = await saveRecording(page, `first-frame-${i}.mp4`, () => page.keyboard.press("Alt+KeyR"));
      await saved(page);
      const { refreshes } = await recorded(page);
      if (refreshes[1] - refreshes[0] >= 2) ++late;
      const { info } = readBack(path);
      assert.equal(info.packets[0].duration, REFRESH_UNITS, `try ${i}: the first frame's duration`);
      expectFile(info, refreshes);
      await done();
    }
    assert.ok(late > 0, "in 10 tries the first frame never waited a refresh more: the case is not tested");
  });

  // Started and stopped in a part by the button, then again by Alt+R: each
  // file holds the frames from the first written after its start to the
  // last before its stop, and the demo goes on through it all.
  test("the button and Alt+R start and stop recordings in a part; the demo goes on", RECORDING_TIMEOUT, async (t) => {
    const { page, done } = await open("http");
    await atTitle(page);
    if (await skippedWithoutH264(t, page, done)) return;
    await probed(page);
    await page.keyboard.press("Enter");
    await inGraphics(page, 10);
    const files = [];
    for (const [how, name] of [["button", "in-part-1.mp4"], ["key", "in-part-2.mp4"]]) {
      const press = how === "button" ? () => page.click("#record") : () => page.keyboard.press("Alt+KeyR");
      await press();
      await until(page, "recording", (t) => t.recorder === "recording");
      const begun = (await state(page)).framesWritten;
      await inGraphics(page, begun + 40);
      const { path, suggested } = await saveRecording(page, name, press);
      const s = await saved(page);
      assert.equal(s.state === "sleeping" || s.state === "running", true, `${how}: the demo stopped (${s.state})`);
      assert.equal(s.framesPerPalette.length, 1, `${how}: the recording moved the demo on`);
      assert.equal(await page.evaluate(() => document.activeElement.id), "stage", `${how}: the focus left the demo`);
      files.push({ path, suggested, ...(await recorded(page)) });
    }
    assert.deepEqual(files.map((f) => f.suggested), ["kalvorin-1.mp4", "kalvorin-2.mp4"]);
    assert.ok(files[1].firstFrame > files[0].firstFrame + files[0].refreshes.length - 1, "the recordings overlap");
    for (const f of files) {
      const last = f.refreshes.length - 1;
      const { info, rgb } = readBack(f.path, [0, last]);
      expectFile(info, f.refreshes);
      assert.ok(f.refreshes.length >= 40);
      // The first frame is the one written first after the start, the last
      // the one written last before the stop (all of them the solid part's).
      const [first, final] = [f.firstFrame, f.firstFrame + last];
      assert.ok(final < 360, "the solid part ran past the headless run's");
      assert.equal(nearest(rgb[0], first, Infinity), first, "the first frame is not the one taken first");
      assert.equal(nearest(rgb[last], final, Infinity), final, "the last frame is not the one taken last");
    }
    await done();
  });

  // An encoder that takes no frame for a second and a half: the frames wait
  // for it, and none is dropped.
  test("frames wait for a slow encoder; none is dropped", RECORDING_TIMEOUT, async (t) => {
    const init = `if (window.VideoEncoder) {
      const size = Object.getOwnPropertyDescriptor(VideoEncoder.prototype, "encodeQueueSize");
      window.stallEncoderUntil = Infinity;
      Object.defineProperty(VideoEncoder.prototype, "encodeQueueSize", {
        get() { return performance.now() < window.stallEncoderUntil ? 1e9 : size.get.call(this); },
      });
    }`;
    const { page, done } = await open("http", { init });
    await atTitle(page);
    if (await skippedWithoutH264(t, page, done)) return;
    await probed(page);
    await page.keyboard.press("Enter");
    await inGraphics(page, 10);
    await page.evaluate(() => { window.stallEncoderUntil = performance.now() + 1500; });
    await page.keyboard.press("Alt+KeyR");
    await page.waitForTimeout(1200);
    const stalled = await state(page);
    assert.ok(stalled.recorderQueue >= 60, `${stalled.recorderQueue} frames waiting after 1.2 s`);
    await page.waitForTimeout(1300);
    const { path } = await saveRecording(page, "slow-encoder.mp4", () => page.keyboard.press("Alt+KeyR"));
    await saved(page);
    const { refreshes } = await recorded(page);
    assert.ok(refreshes.length >= 150, `${refreshes.length} frames in 2.5 s`);
    expectFile(readBack(path).info, refreshes);
    await done();
  });

  // An encoder the browser said it took, which then fails: the recording
  // stops and says why, and the demo goes on.
  test("an encoder that fails: the recording stops and says so; the demo goes on", TIMEOUT, async (t) => {
    const init = `if (window.VideoEncoder) {
      const configure = VideoEncoder.prototype.configure;
      VideoEncoder.prototype.configure = function (config) { configure.call(this, { ...config, codec: "avc1.ff00ff" }); };
    }`;
    const { page, done } = await open("http", { init });
    await atTitle(page);
    if (await skippedWithoutH264(t, page, done)) return;
    await probed(page);
    let downloads = 0;
    page.on("download", () => ++downloads);
    await page.keyboard.press("Enter");
    await inGraphics(page, 10);
    await page.keyboard.press("Alt+KeyR");
    const s = await until(page, "the recording given up", (t) => t.recorder === "off");
    assert.match(s.status, /^the recording could not be made: /);
    assert.equal((await recordButton(page)).text, "Record");
    await inGraphics(page, s.shownFrames + 20);
    assert.equal((await state(page)).framesPerPalette.length, 1);
    assert.equal(downloads, 0);
    await done();
  });

  test("armed at the title and broken before a frame: no file", TIMEOUT, async (t) => {
    const { page, done } = await open("http");
    await atTitle(page);
    if (await skippedWithoutH264(t, page, done)) return;
    await probed(page);
    let downloads = 0;
    page.on("download", () => ++downloads);
    await page.keyboard.press("Alt+KeyR");
    assert.equal((await state(page)).recorder, "armed");
    await page.keyboard.press("Control+Pause");
    assert.equal((await ended(page)).exitCode, 255);
    await page.waitForTimeout(500);
    assert.equal((await state(page)).recorder, "off");
    assert.equal(downloads, 0);
    await done();
  });
});
