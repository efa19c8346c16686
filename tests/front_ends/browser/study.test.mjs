// The page's study mode in chromium: the address that opens a view and
// follows it, the keys, the buttons and the scrub bar, the pointer, the view
// against the headless run's frames, slow motion counted in refreshes, and
// the way back to the demo. run.sh sets up what this reads from the
// environment (page.test.mjs says what).
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { gunzipSync } from "node:zlib";
import { join } from "node:path";
import { readPng } from "./png.mjs";
import { TIMEOUT, env, open, state, until, useBrowser } from "./page_driver.mjs";

const framesDir = env("KALVORIN_FRAMES");
const out = env("KALVORIN_OUT");
const kalvorin = env("KALVORIN_BINARY");
const frame = (n) => readPng(readFileSync(join(framesDir, `frame-${String(n).padStart(5, "0")}.png`)));

// The default run: the title, then frames 0-359 solid and 360-719 glenz.
const LAST = 719, GLENZ = 360;
const FACES = 1, ORDER = 2, CORNERS = 4, SORT = 8, PALETTE = 16, PIXEL = 32, NUMBERS = 64, TURN = 128, SIDE = 256, CURVES = 512,
  COVERAGE = 1024;

useBrowser();

const study = async (page) => (await state(page)).study;
const inStudy = (page, what, check = () => true) =>
  until(page, what, (s) => s.study !== null && s.study.draws > 0 && check(s.study, s));
const opened = async (query, options = {}) => {
  const { page, done } = await open("http", { query, ...options });
  await inStudy(page, "the study opens");
  return { page, done };
};
const pressed = (page, selector) => page.getAttribute(selector, "aria-pressed");
// The first-open hint goes with the first command: "-" (slower), which
// leaves the view itself as it was, drawn again without the hint.
const HINT = "press ? for the keys";
const pastHint = async (page) => {
  await page.keyboard.press("-");
  await inStudy(page, "the hint gone", (st) => st.panels !== null && !st.panels.some((p) => p[4] === HINT));
};

test("#study&frame=412&overlay=faces,order opens that view; steps follow in the address; a reload opens it again",
     TIMEOUT, async () => {
  const { page, done } = await opened("#study&frame=412&overlay=faces,order");
  let s = await state(page);
  assert.match(s.status, /^glenz {2}frame 412 of 0-719 {2}1x paused/);
  assert.equal(s.study.overlays, FACES | ORDER);
  assert.equal(await pressed(page, "[data-key=F]"), "true");
  assert.equal(await pressed(page, "[data-key=O]"), "true");
  assert.equal(await pressed(page, "[data-key=V]"), "false");
  assert.equal(s.report, "", "a good address is refused");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("o");
  await page.keyboard.press("Shift+ArrowLeft");
  await page.keyboard.press("]");
  s = await state(page);
  assert.equal(s.study.hash, `#study&frame=413&overlay=faces,sort,pixel&step=${s.study.step}&pixel=159,100`);
  assert.ok(s.study.step >= 0);
  await page.reload();
  s = await inStudy(page, "the study opens again", (st) => st.position === 413);
  assert.equal(s.study.overlays, FACES | SORT | PIXEL);
  assert.deepEqual(s.study.pixel, [159, 100]);
  assert.equal(s.study.hash, (await state(page)).study.hash);
  assert.match(s.status, /frame 413 of/);
  await done();
});

test("#study&frame=122&overlay=turn opens the turn overlay; T and its button turn it off and on", TIMEOUT, async () => {
  const { page, done } = await opened("#study&frame=122&overlay=turn");
  let s = await state(page);
  assert.equal(s.study.overlays, TURN);
  assert.equal(s.report, "", "a good address is refused");
  assert.equal(await pressed(page, "[data-key=T]"), "true");
  await page.keyboard.press("t");
  s = await state(page);
  assert.equal(s.study.overlays, 0);
  assert.equal(s.study.hash, "#study&frame=122");
  await page.click("[data-key=T]");
  s = await state(page);
  assert.equal(s.study.overlays, TURN);
  assert.equal(s.study.hash, "#study&frame=122&overlay=turn");
  await done();
});

// The frame the headless view's curves at frame n name as the next (or the
// one before) after the line ending in `section`.
const curvesNamed = (n, section, which) => {
  const text = execFileSync(kalvorin, ["--headless", "--study", "--frame", String(n), "--overlay", "curves",
                                       "--view-text", "-"], { encoding: "utf8" });
  const lines = text.split("\n");
  const from = lines.findIndex((line) => line.endsWith(section));
  const found = lines.slice(from + 1).find((line) => line.startsWith(`  ${which} `));
  assert.ok(from >= 0 && found !== undefined, `frame ${n}'s curves name no ${which} frame after ${section}`);
  return Number(found.trim().split(/[ :]/)[1]);
};

test("#study&frame=100&overlay=side,curves: S, U, J, K (with Shift the frames before), their buttons, a click on " +
     "the curves", TIMEOUT, async () => {
  // A wide page, for both plots to find room beside the picture.
  const { page, done } = await opened("#study&frame=100&overlay=side,curves",
                                      { viewport: { width: 1920, height: 800 } });
  let s = await state(page);
  assert.equal(s.study.overlays, SIDE | CURVES);
  assert.equal(s.report, "", "a good address is refused");
  assert.equal(await pressed(page, "[data-key=S]"), "true");
  assert.equal(await pressed(page, "[data-key=U]"), "true");
  await page.keyboard.press("s");
  s = await state(page);
  assert.equal(s.study.overlays, CURVES);
  assert.equal(s.study.hash, "#study&frame=100&overlay=curves");
  await page.click("[data-key=S]");
  assert.equal((await state(page)).study.overlays, SIDE | CURVES);
  // The keys and the buttons, each from where the one before left the view.
  let at = 100;
  for (const [how, section, which] of [["j", "Shift+J:", "next"], ["Shift+J", "Shift+J:", "before"],
                                      ["[data-key=K]", "Shift+K:", "next"], ["[data-key='Shift+K']", "Shift+K:", "before"],
                                      ["[data-key=J]", "Shift+J:", "next"], ["k", "Shift+K:", "next"]]) {
    const want = curvesNamed(at, section, which);
    if (how.startsWith("[")) await page.click(how);
    else await page.keyboard.press(how);
    s = await inStudy(page, `${how} from frame ${at}: frame ${want}`, (st) => st.position === want);
    at = want;
  }
  // A press on the curves moves to the frame under it: frame 600's column.
  s = await inStudy(page, "the curves drawn", (st) => st.curves !== null);
  const [cx, cy, cw, chh, first, last] = s.study.curves;
  assert.deepEqual([first, last], [0, LAST]);
  const box = await page.locator("#screen").boundingBox();
  const [vw, vh] = s.study.canvas;
  const column = cx + Math.round((600 * (cw - 1)) / LAST);
  await page.mouse.click(box.x + ((column + 0.5) * box.width) / vw, box.y + ((cy + chh / 2) * box.height) / vh);
  s = await inStudy(page, "the click on the curves moves to frame 600", (st) => Math.abs(st.position - 600) <= 1);
  assert.match(s.study.hash, /^#study&frame=(599|600|601)&overlay=side,curves$/);
  await done();
});

test("an address the run does not have: one line says so and the study opens at its defaults", TIMEOUT, async () => {
  for (const [settings, why] of [["frame=720", /frame 720: the run's frames are 0-719/],
                                 ["frame=12x&overlay=faces", /--frame takes/],
                                 ["overlay=faces,shadows", /--overlay takes/],
                                 ["frame=5&step=9999", /step 9999: frame 5's replay has steps 0-\d+/],
                                 ["pixel=320,0", /--pixel takes/],
                                 ["run=now", /'run' is no study setting/],
                                 ["frame=3&frame=4", /frame is given twice/],
                                 ["frame=%C3%A9", /not printable ASCII/],
                                 ["frame=3&experiment=no-sort,nearest-first", /no-sort and nearest-first both replace/],
                                 ["experiment=shadows", /--experiment takes/],
                                 ["frame=400&experiment=glenz-fill,no-cull", /choose glenz-fill alone/],
                                 ["frame=100&program-frame", /--program-frame shows the program's own frame/],
                                 ["experiment=no-cull&program-frame=yes", /--program-frame takes no value/]]) {
    const { page, done } = await opened(`#study&${settings}`);
    const s = await state(page);
    assert.match(s.report, /^the address's study settings are refused \(.*\): the study opens at its defaults$/,
                 settings);
    assert.match(s.report, why, settings);
    assert.equal(s.report.split("\n").length, 1);
    assert.equal(s.study.position, 0, settings);
    assert.equal(s.study.overlays, 0, settings);
    assert.equal(s.study.step, -1, settings);
    assert.deepEqual(s.study.pixel, [160, 100], settings);
    assert.equal(s.study.hash, "#study&frame=0", settings);
    assert.equal(s.study.experiments, 0, settings);
    await done();
  }
});

test("a run that ends before its first frame (?heap=1000: error 203) is studied at its title", TIMEOUT, async () => {
  const { page, done } = await opened("?heap=1000#study");
  for (const key of ["End", "ArrowRight", "Space", "ArrowUp", "PageDown"]) await page.keyboard.press(key);
  const s = await state(page);
  assert.equal(s.status, "title  frames none  1x paused");
  assert.deepEqual([s.study.position, s.study.frames, s.study.exitCode, s.study.playing], [-1, 0, 203, false]);
  assert.equal(s.study.hash, "#study&frame=title");
  await done();
});

// Each key from frame 100 (unless given) and what it leaves: the position,
// or other fields of the study's state. The expected values follow the keys'
// meanings on the default run (parts at 0 and 360, last frame 719).
const KEYS = [
  ["ArrowRight", { position: 101 }],
  ["ArrowLeft", { position: 99 }],
  ["ArrowUp", { position: 110 }],
  ["ArrowDown", { position: 90 }],
  ["PageDown", { position: GLENZ }],
  ["PageUp", { position: 0 }],
  ["PageUp", { position: GLENZ }, 400],
  ["PageUp", { position: 0 }, GLENZ],
  ["Home", { position: -1 }],
  ["End", { position: LAST }],
  ["+", { speed: [2, 1] }],
  ["-", { speed: [1, 2] }],
  ["f", { overlays: FACES }], ["o", { overlays: ORDER }], ["v", { overlays: CORNERS }], ["r", { overlays: SORT }],
  ["p", { overlays: PALETTE }], ["x", { overlays: PIXEL }], ["n", { overlays: NUMBERS }],
  ["t", { overlays: TURN }], ["g", { overlays: COVERAGE }], ["G", { overlays: COVERAGE }],
  ["3", { overlays: NUMBERS }],
  ["Shift+ArrowRight", { pixel: [161, 100], overlays: PIXEL }],
  ["Shift+ArrowUp", { pixel: [160, 99], overlays: PIXEL }],
  ["?", { keys: true }],
  ["Space", { playing: true }],
];

test("the study's keys", TIMEOUT, async () => {
  const { page, done } = await opened("#study&frame=100");
  for (const [key, expected, from = 100] of KEYS) {
    await page.evaluate(() => { location.hash = ""; });  // back to the demo, then the study afresh
    await until(page, "the demo again", (s) => s.study === null);
    await page.evaluate((f) => { location.hash = `#study&frame=${f}`; }, from);
    await inStudy(page, `the study at ${from}`, (st) => st.position === from);
    await page.keyboard.press(key);
    const s = await study(page);
    for (const [field, value] of Object.entries(expected)) assert.deepEqual(s[field], value, `${key} from ${from}: ${field}`);
    if (!("position" in expected) && key !== "Space") assert.equal(s.position, from, `${key} moved`);
  }
  await done();
});

test("held arrows repeat, other keys do not; C copies the view's text and shows it; Esc leaves", TIMEOUT, async () => {
  const { page, done } = await opened("#study&frame=200");
  await page.keyboard.down("ArrowRight");
  await page.keyboard.down("ArrowRight");  // a repeat
  await page.keyboard.down("ArrowRight");
  await page.keyboard.up("ArrowRight");
  await page.keyboard.down("f");
  await page.keyboard.down("f");
  await page.keyboard.up("f");
  let s = await study(page);
  assert.equal(s.position, 203);
  assert.equal(s.overlays, FACES);
  await page.keyboard.press("c");
  s = await state(page);
  assert.ok(s.study.copied.includes("frame 203"), s.study.copied);
  assert.equal(s.report, s.study.copied);
  await page.keyboard.press("Escape");
  s = await until(page, "the demo's title", (st) => st.state === "waiting for a key" && st.width === 720);
  assert.equal(s.study, null);
  assert.equal(await page.evaluate(() => location.hash), "");
  await page.keyboard.press("Enter");
  await until(page, "the demo runs", (st) => st.width === 320 && st.shownFrames > 5);
  await done();
});

test("the buttons and the scrub bar; Leave goes back to the demo", TIMEOUT, async () => {
  const { page, done } = await opened("#study&frame=100");
  for (const [key, check] of [["Right", (s) => s.position === 101], ["Left", (s) => s.position === 100],
                              ["Up", (s) => s.position === 110], ["Down", (s) => s.position === 100],
                              ["PgDn", (s) => s.position === GLENZ], ["PgUp", (s) => s.position === 0],
                              ["End", (s) => s.position === LAST], ["Home", (s) => s.position === -1],
                              ["+", (s) => s.speed[0] === 2], ["-", (s) => s.speed[0] === 1],
                              ["-", (s) => s.speed[1] === 2], ["]", (s) => s.step >= 0 || s.position === -1]]) {
    await page.click(`#study-buttons [data-key="${key}"]`);
    assert.ok(check(await study(page)), `the ${key} button: ${JSON.stringify(await study(page))}`);
  }
  for (const [i, key] of [[0, "F"], [1, "O"], [2, "V"], [3, "R"], [4, "P"], [5, "X"], [6, "N"], [7, "T"], [10, "G"]]) {
    const before = (await study(page)).overlays;
    await page.click(`[data-key="${key}"]`);
    assert.equal((await study(page)).overlays, before ^ (1 << i), `the ${key} button`);
    assert.equal(await pressed(page, `[data-key="${key}"]`), String(((before >> i) & 1) === 0));
  }
  assert.equal(await page.getAttribute("#scrub", "min"), "-1");
  assert.equal(await page.getAttribute("#scrub", "max"), String(LAST));
  for (const to of [500, 0, -1, LAST]) {
    await page.fill("#scrub", String(to));
    const s = await state(page);
    assert.equal(s.study.position, to);
    assert.match(s.status, to < 0 ? /^title/ : new RegExp(`frame ${to} of`));
  }
  await page.click('[data-key="Space"]');
  assert.equal((await study(page)).playing, true, "Play at the last frame plays from frame 0");
  await page.fill("#scrub", "42");
  assert.deepEqual([(await study(page)).position, (await study(page)).playing], [42, false]);
  await page.click('[data-key="Esc"]');
  await until(page, "the demo's title", (st) => st.state === "waiting for a key" && st.study === null);
  await page.click("#study");
  await inStudy(page, "the Study button opens it again", (st) => st.position === 0);
  await done();
});

test("the Study button ends the running demo; the pointer studies the pixel and lights the palette", TIMEOUT,
     async () => {
  // Wide, for the palette's panel to find room beside the cube.
  const { page, done } = await open("http", { viewport: { width: 1600, height: 900 } });
  await until(page, "the title", (s) => s.state === "waiting for a key");
  await page.keyboard.press("Enter");
  await until(page, "the solid part", (s) => s.width === 320 && s.shownFrames > 5);
  await page.click("#study");
  let s = await inStudy(page, "the study opens");
  assert.equal(s.state, "study");
  const written = s.framesWritten;
  await page.waitForTimeout(200);
  assert.equal((await state(page)).framesWritten, written, "the demo ran on");
  // A press on the picture shows the pixel overlay at the frame pixel under
  // it: column (x - left) * 320 / width, row likewise.
  const box = await page.locator("#screen").boundingBox();
  const [left, top, width, height] = s.study.picture;
  const [cw, ch] = s.study.canvas;
  // The page's point of frame pixel fx,fy.
  const at = (fx, fy) => {
    const vx = left + Math.floor(((fx + 0.5) * width) / 320), vy = top + Math.floor(((fy + 0.5) * height) / 200);
    return [box.x + ((vx + 0.5) * box.width) / cw, box.y + ((vy + 0.5) * box.height) / ch];
  };
  // Until the first command, the view names the key that lists the keys.
  assert.ok(s.study.panels.some((p) => p[4] === HINT), JSON.stringify(s.study.panels));
  // The first click pins the pixel under it; the second unpins it, there.
  for (const [fx, fy, pinned] of [[10, 20, true], [300, 150, false]]) {
    await page.mouse.click(...at(fx, fy));
    s = await until(page, `pixel ${fx},${fy}`, (st) => st.study.pixel[0] === fx && st.study.pixel[1] === fy);
    assert.equal(s.study.pinned, pinned);
    assert.equal(s.study.overlays & PIXEL, PIXEL);
  }
  await page.keyboard.press("p");
  s = await inStudy(page, "the palette drawn", (st) => st.grid !== null);
  assert.ok(!s.study.panels.some((p) => p[4] === HINT), "a key leaves the hint shown");
  const grid = s.study.grid;
  const cell = (c) => [grid[0] + ((c % 16 + 0.5) * grid[2]) / 16, grid[1] + ((Math.floor(c / 16) + 0.5) * grid[3]) / 16];
  const pagePoint = ([gx, gy]) => [box.x + (gx * box.width) / cw, box.y + (gy * box.height) / ch];
  // Onto the palette's colours the pointer lights them and leaves the pixel studied.
  for (const colour of [0, 37, 255]) {
    await page.mouse.move(...pagePoint(cell(colour)));
    s = await until(page, `colour ${colour} lit`, (st) => st.study.lit === colour);
    assert.deepEqual(s.study.pixel, [300, 150]);
  }
  await page.mouse.move(box.x - 5, box.y - 5);
  await until(page, "no colour lit", (st) => st.study.lit === -1);
  // Pinned, the pixel stays as the pointer crosses the picture to the
  // colours, and as it leaves the picture.
  await page.mouse.click(...at(160, 100));
  await until(page, "pixel 160,100 pinned", (st) => st.study.pinned && st.study.pixel[0] === 160);
  await page.mouse.move(...pagePoint(cell(37)), { steps: 25 });
  s = await until(page, "colour 37 lit", (st) => st.study.lit === 37);
  assert.deepEqual(s.study.pixel, [160, 100]);
  await page.mouse.move(box.x - 5, box.y - 5, { steps: 10 });
  s = await until(page, "no colour lit", (st) => st.study.lit === -1);
  assert.deepEqual(s.study.pixel, [160, 100]);
  assert.equal(s.study.pinned, true);
  await done();
});

// The view with no overlay is the frame enlarged: each view pixel of the
// picture is the frame pixel it falls in (nearest, no smoothing), here at
// the canvas's device pixels (two to a CSS pixel).
test("with no overlay the view's picture is the exact frame enlarged, in both parts, at device pixels", TIMEOUT,
     async () => {
  for (const n of [37, 359, 360, 650]) {
    const { page, done } = await opened(`#study&frame=${n}`, { scale: 2, viewport: { width: 700, height: 560 } });
    await pastHint(page);
    const s = (await state(page)).study;
    const [cw, ch] = s.canvas;
    const cssWidth = await page.evaluate(() => document.getElementById("stage").clientWidth);
    assert.equal(cw, cssWidth * 2, "the canvas is not at the device's pixels");
    const [x0, y0, w, h] = s.picture;
    assert.ok(Math.abs(w * 3 - h * 4) <= 4 && x0 + w <= cw && y0 + h <= ch, `the picture at ${s.picture}`);
    assert.ok(Math.abs(cw - w - 2 * x0) <= 1 && Math.abs(ch - h - 2 * y0) <= 1, "the picture is not centred");
    const shot = await page.evaluate(() => window.kalvorinPage.studyPicture());
    const rgba = Buffer.from(shot.rgba, "base64");
    const expected = frame(n).rgba;
    let wrong = 0;
    for (let y = y0; y < y0 + h; ++y) {
      for (let x = x0; x < x0 + w; ++x) {
        const at = (y * cw + x) * 4, from = (Math.floor(((y - y0) * 200) / h) * 320 + Math.floor(((x - x0) * 320) / w)) * 4;
        if (rgba[at] !== expected[from] || rgba[at + 1] !== expected[from + 1] || rgba[at + 2] !== expected[from + 2])
          ++wrong;
      }
    }
    if (wrong !== 0) writeFileSync(join(out, `study-${n}-actual.rgba`), rgba);
    assert.equal(wrong, 0, `frame ${n}: ${wrong} pixels differ from the headless frame enlarged`);
    await done();
  }
});

// Each frame of a part lasts one refresh (the live run writes 700 frames in
// 10 s): at 1/4x each one played stays four refreshes, at 1x one.
test("playing at 1/4x: each frame stays four refreshes; at 1x one; the address follows on pause", TIMEOUT,
     async () => {
  for (const [slower, stay] of [[2, 4], [0, 1]]) {
    const { page, done } = await opened("#study&frame=100");
    for (let i = 0; i < slower; ++i) await page.keyboard.press("-");
    await page.keyboard.press("Space");
    await until(page, "ten frames played", (s) => s.study.framesPlayed >= 10);
    await page.keyboard.press("Space");
    const s = await study(page);
    assert.equal(s.playing, false);
    const counted = s.stays.reduce((a, b) => a + b, 0);
    assert.equal(counted, s.framesPlayed);
    assert.equal(s.stays[stay], s.framesPlayed, `stays ${s.stays}`);
    assert.equal(s.position, 100 + s.framesPlayed);
    assert.ok(s.ticks >= stay * s.framesPlayed && s.ticks < stay * (s.framesPlayed + 1), `${s.ticks} ticks`);
    assert.equal(s.hash, `#study&frame=${s.position}`);
    await done();
  }
});

// The canvas's pixels that differ from those of a PNG of the same size.
const differing = (shot, png) => {
  assert.deepEqual([png.width, png.height], [shot.width, shot.height], "the views' sizes");
  const rgba = Buffer.from(shot.rgba, "base64");
  let wrong = 0;
  for (let i = 0; i < rgba.length; i += 4)
    if (rgba[i] !== png.rgba[i] || rgba[i + 1] !== png.rgba[i + 1] || rgba[i + 2] !== png.rgba[i + 2]) ++wrong;
  return wrong;
};
const studyPicture = (page) => page.evaluate(() => window.kalvorinPage.studyPicture());

// The headless view of the same frame, settings and size is the one study
// core's: the page's must be it, pixel for pixel, and its text.
test("&experiment= in the address shows the headless --experiment view and its text; the choice writes the address back",
     TIMEOUT, async () => {
  for (const [settings, args] of [
    ["frame=36&experiment=no-cull", ["--frame", "36", "--experiment", "no-cull"]],
    ["frame=200&overlay=faces&experiment=no-sort,no-cull", ["--frame", "200", "--overlay", "faces", "--experiment",
                                                            "no-sort,no-cull"]],
    ["frame=500&overlay=pixel&pixel=150,90&experiment=glenz-fill", ["--frame", "500", "--overlay", "pixel",
                                                                   "--pixel", "150,90", "--experiment", "glenz-fill"]],
    // The coverage map under the changed pixels' stripes, and its legend.
    ["frame=36&overlay=pixel,coverage&experiment=no-cull", ["--frame", "36", "--overlay", "pixel,coverage",
                                                            "--experiment", "no-cull"]],
  ]) {
    const { page, done } = await opened(`#study&${settings}`);
    await pastHint(page);
    let s = await state(page);
    assert.equal(s.report, "", `${settings} refused`);
    assert.equal(s.study.hash, `#study&${settings}`, "the address written back");
    const [width, height] = s.study.canvas;
    const png = join(out, "experiment-view.png"), text = join(out, "experiment-view.txt");
    execFileSync(kalvorin, ["--headless", "--study", ...args, "--view", png, "--view-text", text,
                            "--view-size", `${width}x${height}`], { timeout: 30_000 });
    const shot = await studyPicture(page);
    const wrong = differing(shot, readPng(readFileSync(png)));
    if (wrong !== 0) writeFileSync(join(out, "experiment-view-actual.rgba"), Buffer.from(shot.rgba, "base64"));
    assert.equal(wrong, 0, `${settings}: ${wrong} pixels differ from the headless view`);
    await page.keyboard.press("c");
    s = await state(page);
    const headless = readFileSync(text, "utf8");
    assert.equal(s.study.copied.trimEnd(), headless.trimEnd(), `${settings}: the view's text`);
    const differ = /^(\d[\d,]*) pixels differ$/m.exec(s.study.copied);
    assert.ok(differ !== null && Number(differ[1].replace(/,/g, "")) > 0, s.study.copied);
    assert.equal(await page.inputValue("#experiment"), String(s.study.experiments));
    await done();
  }

  // The choice: each set it offers is made and written into the address,
  // which opens that view again in a page of its own.
  const { page, done } = await opened("#study&frame=100&overlay=order");
  const offered = await page.$$eval("#experiment option", (options) => options.map((o) => [o.value, o.text]));
  assert.deepEqual(offered.map(([, text]) => text),
                   ["no experiment", "no-sort", "no-cull", "nearest-first", "glenz-fill", "no-sort,no-cull",
                    "no-cull,nearest-first"]);
  for (const [value, name] of offered.slice(1)) {
    await page.selectOption("#experiment", value);
    const s = await study(page);
    assert.equal(s.experiments, Number(value), name);
    assert.equal(s.hash, `#study&frame=100&overlay=order&experiment=${name}`);
    assert.equal(s.position, 100);
  }
  const shot = await studyPicture(page), { hash } = await study(page);
  const again = await opened(hash);
  const reopened = await study(again.page);
  assert.equal(reopened.hash, hash);
  assert.equal((await studyPicture(again.page)).rgba, shot.rgba, "the address does not give the view again");
  await again.done();
  await page.selectOption("#experiment", "0");
  assert.equal((await study(page)).hash, "#study&frame=100&overlay=order");
  await done();
});

test("a changed address moves the view there, Back returns, a bad one is refused in one line", TIMEOUT, async () => {
  const { page, done } = await opened("#study&frame=100");
  const go = (hash) => page.evaluate((h) => { location.hash = h; }, hash);
  await page.keyboard.press("Space");  // followed while playing too: it pauses there
  const to = "#study&frame=200&overlay=faces,sort,pixel&step=2&pixel=10,20&experiment=no-cull";
  await go(to);
  let s = await inStudy(page, "the view at the address", (st) => st.position === 200);
  assert.deepEqual([s.study.overlays, s.study.step, s.study.pixel, s.study.experiments, s.study.playing],
                   [FACES | SORT | PIXEL, 2, [10, 20], 2, false]);
  assert.equal(s.study.hash, to);
  assert.equal(await page.inputValue("#experiment"), "2");
  assert.match(s.status, /frame 200 of/);
  await page.goBack();
  s = await inStudy(page, "Back to frame 100", (st) => st.position >= 100 && st.position !== 200 &&
                                                      st.experiments === 0);
  // Where the address names no overlay, pixel or experiment, the view has none.
  assert.deepEqual([s.study.overlays, s.study.step, s.study.pixel], [0, -1, [160, 100]]);
  assert.equal(s.study.hash, `#study&frame=${s.study.position}`);
  await go("#study&frame=title");
  await inStudy(page, "the title", (st) => st.position === -1 && !st.playing);
  await go("#study&frame=400&overlay=order");
  const before = (await inStudy(page, "frame 400", (st) => st.position === 400)).study;
  for (const [settings, why] of [["frame=5&experiment=no-sort,nearest-first", /no-sort and nearest-first both/],
                                 ["frame=6&experiment=blur", /--experiment takes/],
                                 ["frame=9999", /frame 9999: the run's frames are 0-719/]]) {
    await go(`#study&${settings}`);
    s = await until(page, `${settings} refused`, (st) => st.report !== "" && st.study.hash === before.hash);
    assert.match(s.report, /^the address's study settings are refused \(.*\): the view stays as it was$/, settings);
    assert.match(s.report, why, settings);
    assert.deepEqual([s.study.position, s.study.overlays, s.study.experiments], [400, ORDER, 0], settings);
  }
  await go("#study&frame=401");
  s = await inStudy(page, "a good one after", (st) => st.position === 401);
  assert.equal(s.report, "", "the refusal stays after a good address");
  await go("#nothing");
  await until(page, "the demo again", (st) => st.study === null && st.state === "waiting for a key");
  await done();
});

// The font's glyphs (PSF1 8x16, as page.test.mjs reads it): the rows and
// columns a text's letters set, in font pixels from its top left.
const glyphs = (() => {
  const psf = gunzipSync(readFileSync(env("KALVORIN_FONT")));
  assert.ok(psf[0] === 0x36 && psf[1] === 0x04 && psf[3] === 16, "the font is not a PSF1 8x16 font");
  return psf.subarray(4, 4 + 256 * 16);
})();
const inkOf = (text) => {
  let top = 16, bottom = -1, left = Infinity, right = -1;
  for (let i = 0; i < text.length; ++i)
    for (let y = 0; y < 16; ++y)
      for (let x = 0; x < 8; ++x)
        if ((glyphs[text.charCodeAt(i) * 16 + y] >> (7 - x)) & 1) {
          top = Math.min(top, y); bottom = Math.max(bottom, y);
          left = Math.min(left, i * 8 + x); right = Math.max(right, i * 8 + x);
        }
  return { top, left, height: bottom - top + 1, width: right - left + 1 };
};

// The view's first panel title (the header, at the top left: the view's
// margin of 8 and the panel's pad of 4, times the text's scale), in the
// titles' colour FFE080: its box in canvas pixels (no panel beside it: the
// order overlay's is under it).
const titleBox = (shot) => {
  const rgba = Buffer.from(shot.rgba, "base64");
  const isTitle = (x, y) => {
    const at = (y * shot.width + x) * 4;
    return rgba[at] === 0xff && rgba[at + 1] === 0xe0 && rgba[at + 2] === 0x80;
  };
  const row = (y) => [...Array(shot.width).keys()].filter((x) => isTitle(x, y));
  let top = 0;
  while (top < shot.height && row(top).length === 0) ++top;
  // The title's line: the rows from its first down to the first row of none.
  let bottom = top, left = Infinity, right = -1;
  for (let y = top, xs; y < shot.height && (xs = row(y)).length > 0; ++y) {
    bottom = y;
    left = Math.min(left, xs[0]);
    right = Math.max(right, xs[xs.length - 1]);
  }
  return { x: left, y: top, width: right - left + 1, height: bottom - top + 1 };
};

test("the view's text is the device's pixel ratio times the font: as large on a screen of two device pixels a "
     + "CSS pixel", TIMEOUT, async () => {
  const title = "frame 100: solid part, frames 0-359 of 0-719";
  const ink = inkOf(title);
  const boxes = [];
  for (const ratio of [1, 2]) {
    // A view of 700 CSS pixels across: 700 or 1400 device pixels, below the
    // 1280x960 that would make the text twice as large by the view's size.
    const { page, done } = await opened("#study&frame=100&overlay=order",
                                        { scale: ratio, viewport: { width: 700, height: 560 } });
    await pastHint(page);
    const s = (await state(page)).study;
    assert.ok(s.canvas[0] < 1280 * 2 && s.canvas[1] < 960 * 2, `the canvas ${s.canvas}`);
    const shot = await studyPicture(page);
    const box = titleBox(shot);
    assert.deepEqual(box, { x: (8 + 4 + ink.left) * ratio, y: (8 + 4 + ink.top) * ratio,
                            width: ink.width * ratio, height: ink.height * ratio },
                     `at a ratio of ${ratio} the title's letters are not the font's ${ink.height} rows x ${ratio}`);
    boxes.push({ css: box.height / ratio, canvas: s.canvas });
    await done();
  }
  assert.equal(boxes[0].css, boxes[1].css, "the letters' height in CSS pixels");
  assert.equal(boxes[1].canvas[0], boxes[0].canvas[0] * 2, "the canvas at the device's pixels");
});

test("W writes the program's frame into the address, which opened afresh gives the same view; the step only "
     + "with the replay", TIMEOUT, async () => {
  const start = "#study&frame=100&overlay=faces&experiment=no-sort,no-cull";
  const { page, done } = await opened(start);
  const changed = await studyPicture(page);
  await page.keyboard.press("w");
  let s = await study(page);
  assert.equal(s.hash, `${start}&program-frame`);
  const shot = await studyPicture(page);
  assert.notEqual(shot.rgba, changed.rgba, "W did not change the view");
  await page.keyboard.press("c");
  const text = (await study(page)).copied;
  assert.match(text, /^experiment no-sort,no-cull: the program's frame shown, the changes marked$/m);
  // The address in a page of its own: the same view, pixel for pixel, and text.
  const again = await opened(s.hash);
  await pastHint(again.page);
  const reopened = await study(again.page);
  assert.equal(reopened.hash, s.hash);
  assert.equal((await studyPicture(again.page)).rgba, shot.rgba, "the address does not give the view again");
  await again.page.keyboard.press("c");
  assert.equal((await study(again.page)).copied, text);
  await again.done();
  // The command line reads it the same: the headless view of --program-frame.
  const png = join(out, "program-frame.png");
  execFileSync(kalvorin, ["--headless", "--study", "--frame", "100", "--overlay", "faces", "--experiment",
                          "no-sort,no-cull", "--program-frame", "--view", png,
                          "--view-size", `${shot.width}x${shot.height}`], { timeout: 30_000 });
  assert.equal(differing(shot, readPng(readFileSync(png))), 0, "the headless --program-frame view differs");
  // W again: the changed frame, and the address without it.
  await page.keyboard.press("w");
  assert.equal((await study(page)).hash, start);
  // The replay's step is written while the replay shows, and only then.
  await page.keyboard.press("r");
  await page.keyboard.press("[");
  s = await study(page);
  assert.ok(s.step >= 0);
  assert.equal(s.hash, `#study&frame=100&overlay=faces,sort&step=${s.step}&experiment=no-sort,no-cull`);
  await page.keyboard.press("r");
  assert.equal((await study(page)).hash, start);
  // An experiment chosen in the bar keeps W; none leaves the address without it.
  await page.keyboard.press("w");
  await page.selectOption("#experiment", String(2));
  assert.equal((await study(page)).hash, "#study&frame=100&overlay=faces&experiment=no-cull&program-frame");
  await page.selectOption("#experiment", "0");
  assert.equal((await study(page)).hash, "#study&frame=100&overlay=faces");
  await done();
});

test("#lesson&chapter=3 opens chapter 3 as headless --lesson draws it; Tab and Next go on, Shift+Tab and Previous back, "
     + "each set up again; the study keys still work", TIMEOUT, async () => {
  const { page, done } = await opened("#lesson&chapter=3");
  let s = await state(page);
  assert.equal(s.report, "", "a good address is refused");
  assert.deepEqual([s.study.chapter, s.study.position, s.study.overlays], [3, 100, CORNERS]);
  assert.equal(s.study.hash, "#lesson&chapter=3");
  assert.match(s.status, /^chapter 3 of 8: the projection {2}solid {2}frame 100 of 0-719/);
  assert.ok(await page.isVisible("[data-chapter=next]") && await page.isVisible("[data-chapter=previous]"));
  // The view is headless --lesson's at the same size.
  const [width, height] = s.study.canvas;
  const png = join(out, "lesson-view.png");
  execFileSync(kalvorin, ["--headless", "--lesson", "--chapter", "3", "--view", png, "--view-size", `${width}x${height}`],
               { timeout: 30_000 });
  const wrong = differing(await studyPicture(page), readPng(readFileSync(png)));
  assert.equal(wrong, 0, `${wrong} pixels differ from the headless chapter's view`);
  await page.keyboard.press("c");
  assert.match((await study(page)).copied, /^chapter 3 of 8: the projection\nThe eye stands at z = -200/);

  // Tab: chapter 4 (frame 122, the turn overlay); from there the view is live.
  await page.keyboard.press("Tab");
  s = await state(page);
  assert.deepEqual([s.study.chapter, s.study.position, s.study.overlays], [4, 122, TURN]);
  assert.equal(s.study.hash, "#lesson&chapter=4");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("f");
  s = await state(page);
  assert.deepEqual([s.study.chapter, s.study.position, s.study.overlays], [4, 123, TURN | FACES]);
  assert.match(s.status, /^chapter 4 of 8: the back-face test {2}solid {2}frame 123 of/);
  // Next, then Previous: chapter 4 again as it opens.
  await page.click("[data-chapter=next]");
  s = await state(page);
  assert.deepEqual([s.study.chapter, s.study.position, s.study.overlays, s.study.step], [5, 100, ORDER | SORT, 7]);
  await page.click("[data-chapter=previous]");
  s = await state(page);
  assert.deepEqual([s.study.chapter, s.study.position, s.study.overlays], [4, 122, TURN]);
  await page.keyboard.press("Shift+Tab");
  assert.equal((await study(page)).chapter, 3);
  // The address moves the lesson too, and a #study address leaves it.
  await page.evaluate(() => { location.hash = "#lesson&chapter=8"; });
  s = await inStudy(page, "chapter 8", (st) => st.chapter === 8);
  assert.deepEqual([s.study.position, s.study.overlays, s.study.pixel], [500, PALETTE | PIXEL, [140, 150]]);
  assert.equal(await page.isDisabled("[data-chapter=next]"), true, "Next after the last chapter");
  await page.evaluate(() => { location.hash = "#study&frame=7"; });
  s = await inStudy(page, "the study mode", (st) => st.chapter === 0 && st.position === 7);
  assert.equal(s.study.hash, "#study&frame=7");
  assert.equal(await page.isVisible("[data-chapter=next]"), false);
  await done();

  // A chapter the lesson has not: refused in one line, the lesson opens at chapter 1.
  const refused = await opened("#lesson&chapter=9");
  s = await state(refused.page);
  assert.match(s.report, /^the address's study settings are refused \(--chapter takes a chapter number from 1 to 8, not '9'\): the lesson opens at its first chapter$/);
  assert.deepEqual([s.study.chapter, s.study.position], [1, 100]);
  await refused.done();
});
