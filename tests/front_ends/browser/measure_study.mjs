// Measures the page's study mode in Debian's chromium (docs/performance.md,
// "The study mode in the page"): the time from opening #study to its first
// view, and the cost of one redraw at the canvas's size (the view drawn in
// the WebAssembly, its pixels handed to the canvas), bare, with every
// overlay, and with every overlay and an experiment (no-sort,no-cull in the
// solid part, glenz-fill in the glenz part), over steps of one frame each
// (Right, 277 times: from frame 100 the solid part and the glenz part; the
// experiments from 60 and 420, within their part).
//   node measure_study.mjs PAGE.html CHROMIUM [WIDTHxHEIGHT [SCALE]]
// (the page's size in CSS pixels, 1280x1024 unless given; SCALE device
// pixels to a CSS pixel, 1 unless given).
import { dirname } from "node:path";
import { chromium } from "playwright-core";
import { serve } from "./server.mjs";

const [pagePath, executablePath] = process.argv.slice(2);
const [width, height] = (process.argv[4] ?? "1280x1024").split("x").map(Number);
const scale = Number(process.argv[5] ?? 1);
const STEPS = 277;

const server = await serve(dirname(pagePath));
const browser = await chromium.launch({
  executablePath,
  args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Each case: its name, its settings, the frame its steps start from.
const CASES = [["bare", "", 100], ["every overlay", "&overlay=all", 100],
               ["every overlay, no-sort,no-cull", "&overlay=all&experiment=no-sort,no-cull", 60],
               ["every overlay, glenz-fill", "&overlay=all&experiment=glenz-fill", 420]];
for (const [name, overlay, from] of CASES) {
  const opens = [];
  let figures = null;
  for (let run = 0; run < 5; ++run) {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
    const page = await context.newPage();
    await page.goto(`${server.origin}/#study&frame=${from}${overlay}`);
    await page.waitForFunction(() => window.kalvorinPage?.state().study?.draws > 0);
    opens.push(await page.evaluate(() => performance.now()));
    // Steps of one frame, each drawn as the key comes (in the page, so that
    // no round trip to the driver is counted).
    const measured = await page.evaluate((steps) => {
      const stage = document.getElementById("stage");
      const before = window.kalvorinPage.state().study;
      const begun = performance.now();
      for (let i = 0; i < steps; ++i) stage.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowRight" }));
      const wall = performance.now() - begun;
      const after = window.kalvorinPage.state().study;
      return { draws: after.draws - before.draws, drawMs: after.drawMs - before.drawMs,
               putMs: after.putMs - before.putMs, wall, canvas: after.canvas, position: after.position };
    }, STEPS);
    if (measured.draws !== STEPS || measured.position !== from + STEPS) throw new Error(JSON.stringify(measured));
    if (figures === null || measured.wall < figures.wall) figures = measured;
    await context.close();
  }
  const per = (ms) => (ms / figures.draws).toFixed(2);
  console.log(`${name}, canvas ${figures.canvas.join("x")}: per redraw ` +
              `the view ${per(figures.drawMs)} ms, handing it to the canvas ${per(figures.putMs)} ms, ` +
              `the step in all ${per(figures.wall)} ms (best of 5 runs of ${STEPS} steps); ` +
              `opening #study to the first view: median ${median(opens).toFixed(0)} ms`);
}
await browser.close();
await server.close();
