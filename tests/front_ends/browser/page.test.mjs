// The web page as its user meets it: Debian's chromium driven by
// playwright-core, the page served from 127.0.0.1 and opened from disk.
// run.sh sets up what this reads from the environment:
//   KALVORIN_PAGE       the page (build/web/index.html)
//   KALVORIN_FRAMES     the headless run's frames, frame-NNNNN.png
//   KALVORIN_FONT       the console font, default8x16.psf.gz
//   KALVORIN_TITLE      tests/support/expected_title.h, the title's lines
//   KALVORIN_CHROMIUM   the browser
//   KALVORIN_OUT        where failing pictures are kept
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { gunzipSync } from "node:zlib";
import { readPng } from "./png.mjs";
import { PACING_TIMEOUT, TIMEOUT, ended, env, open, state, until, useBrowser } from "./page_driver.mjs";

const framesDir = env("KALVORIN_FRAMES");
const out = env("KALVORIN_OUT");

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

  test("Alt+S and the button save the picture as a PNG of the mode's size", TIMEOUT, async () => {
    const { page, done } = await open("http");
    await atTitle(page);
    for (const [press, size] of [["key", "720x400"], ["button", "320x200"]]) {
      if (size === "320x200") {
        await page.keyboard.press("Enter");
        await inGraphics(page, 3);
      }
      const [download] = await Promise.all([
        page.waitForEvent("download"),
        press === "key" ? page.keyboard.press("Alt+KeyS") : page.click("#screenshot"),
      ]);
      assert.match(download.suggestedFilename(), /^kalvorin-[0-9]+\.png$/);
      const png = readPng(readFileSync(await download.path()));
      assert.equal(`${png.width}x${png.height}`, size);
      if (size === "720x400") {
        const counts = titles.map((t) => differing(png.rgba, t));
        assert.equal(Math.min(...counts), 0, "the title's screenshot is not the title");
      }
    }
    assert.equal((await state(page)).state, "sleeping", "a screenshot ended the part");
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
  // from the page's timers on a small machine.
  test("pacing: 700 +- 2 frames in 10 s, none more than two refreshes after the last", PACING_TIMEOUT, async () => {
    const { page, done } = await open("http", { viewport: { width: 640, height: 540 } });
    await atTitle(page);
    await page.keyboard.press("Enter");
    await inGraphics(page, 10);
    const start = await page.evaluate(() => performance.now());
    await page.waitForTimeout(10500);
    const times = (await page.evaluate(() => window.kalvorinPage.frameTimes())).filter((t) => t >= start);
    const inTen = times.filter((t) => t < start + 10000).length;
    const intervals = times.slice(1).map((t, i) => t - times[i]);
    const longest = Math.max(...intervals);
    console.log(`pacing: ${inTen} frames in 10 s; intervals ${Math.min(...intervals).toFixed(2)}-${longest.toFixed(2)} ms`);
    assert.ok(Math.abs(inTen - 700) <= 2, `${inTen} frames in 10 s`);
    assert.ok(longest <= 2 * REFRESH_MS, `an interval of ${longest.toFixed(2)} ms`);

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
