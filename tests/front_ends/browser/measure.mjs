// Measures the web page in Debian's chromium (docs/performance.md, "The web
// page"): its size, the time from the start of loading to the title's
// first picture, the program's and the conversion's work per refresh, and
// the processor time of the browser's processes while a part runs.
//   node measure.mjs PAGE.html CHROMIUM [SECONDS [WIDTHxHEIGHT [title]]]
// (the page's size, 1280x1024 unless given; with "title", the title waits
// for a key meanwhile instead of the solid part running).
import { readFileSync } from "node:fs";
import { dirname } from "node:path";
import { gzipSync } from "node:zlib";
import { chromium } from "playwright-core";
import { serve } from "./server.mjs";

const [pagePath, executablePath, secondsArgument] = process.argv.slice(2);
const seconds = Number(secondsArgument ?? 20);
const [width, height] = (process.argv[5] ?? "1280x1024").split("x").map(Number);
const atTitle = process.argv[6] === "title";
const REFRESH_MS = 359200 / 25175;
const bytes = readFileSync(pagePath);
console.log(`page: ${bytes.length} bytes, ${gzipSync(bytes, { level: 9 }).length} gzipped`);

const server = await serve(dirname(pagePath));
const browser = await chromium.launch({
  executablePath,
  args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
});
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Load to the title's first picture, as performance.now() counts from the
// start of the navigation, over fresh loads.
const loads = [];
for (let i = 0; i < 15; ++i) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${server.origin}/`);
  await page.waitForFunction(() => window.kalvorinPage?.state().firstTitleMs !== null);
  loads.push(await page.evaluate(() => window.kalvorinPage.state().firstTitleMs));
  await context.close();
}
console.log(`load to the title's first picture: median ${median(loads).toFixed(1)} ms ` +
            `(${Math.min(...loads).toFixed(1)}-${Math.max(...loads).toFixed(1)} ms, ${loads.length} loads)`);

// A part running for `seconds`: the page's own figures, and the processor
// time of every process of the browser.
const context = await browser.newContext({ viewport: { width, height } });
const page = await context.newPage();
await page.goto(`${server.origin}/`);
await page.waitForFunction(() => window.kalvorinPage?.state().firstTitleMs !== null);
if (!atTitle) await page.keyboard.press("Enter");
await page.waitForTimeout(1000);
const cdp = await browser.newBrowserCDPSession();
const cpu = async () => {
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  return Object.fromEntries(processInfo.map((p) => [`${p.type} ${p.id}`, p.cpuTime]));
};
// The renderer's main thread: all its tasks, and the script among them.
const pageCdp = await context.newCDPSession(page);
await pageCdp.send("Performance.enable");
const mainThread = async () => Object.fromEntries((await pageCdp.send("Performance.getMetrics")).metrics
  .filter((m) => ["TaskDuration", "ScriptDuration", "LayoutDuration"].includes(m.name)).map((m) => [m.name, m.value]));
const threadBefore = await mainThread();
const before = await page.evaluate(() => ({ ...window.kalvorinPage.state(), now: performance.now() }));
const cpuBefore = await cpu();
await page.waitForTimeout(seconds * 1000);
const after = await page.evaluate(() => ({ ...window.kalvorinPage.state(), now: performance.now() }));
const cpuAfter = await cpu();
const threadAfter = await mainThread();
const wall = (after.now - before.now) / 1000;
const refreshes = (after.now - before.now) / REFRESH_MS;
const per = (key) => ((after[key] - before[key]) / refreshes).toFixed(3);
console.log(`${width}x${height}, ${atTitle ? "the title" : "the solid part"}: over ${wall.toFixed(1)} s (${Math.round(refreshes)} refreshes, ` +
            `${after.framesWritten - before.framesWritten} frames written): per refresh, the program ` +
            `${per("programMs")} ms, the pixels ${per("pictureMs")} ms, handing them to the canvas ${per("canvasMs")} ms`);
const share = (key) => (100 * (threadAfter[key] - threadBefore[key]) / wall).toFixed(1);
console.log(`  the renderer's main thread: tasks ${share("TaskDuration")} % of the time, script ${share("ScriptDuration")} %`);
for (const [name, time] of Object.entries(cpuAfter)) {
  const used = time - (cpuBefore[name] ?? 0);
  console.log(`  ${name}: ${used.toFixed(2)} s of processor time, ${(100 * used / wall).toFixed(1)} % of a core`);
}
await browser.close();
await server.close();
