// Measures the headless share copy as players show it (docs/recording.md,
// "The shape"): every frame's PSNR against the frame the headless run dumps,
// enlarged 4 times, as Debian's chromium plays the file in a <video>
// (share_copy.mjs) and, where ffmpeg is installed, as its default conversion
// to RGB makes it (ffmpeg -i FILE -pix_fmt rgb24). Prints the worst frame,
// the median and the time each took.
//   node measure_share.mjs SHARE.mp4 FRAMES_DIR CHROMIUM [FRAMES]
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { readPng } from "./png.mjs";
import { openShareCopy, playAndMeasure, seekAndMeasure } from "./share_copy.mjs";

const [mp4, framesDir, executablePath, countArgument] = process.argv.slice(2);
const count = Number(countArgument ?? 720);

function summary(name, psnr, seconds) {
  const values = Object.entries(psnr).map(([n, v]) => [Number(n), v]).sort((a, b) => a[1] - b[1]);
  const median = values[Math.floor(values.length / 2)][1];
  console.log(`${name}: ${values.length} frames, worst ${values[0][1].toFixed(2)} dB (frame ${values[0][0]}),` +
              ` median ${median.toFixed(2)} dB, best ${values[values.length - 1][1].toFixed(2)} dB; ${seconds.toFixed(1)} s`);
}

// --- chromium ---
{
  const started = Date.now();
  const browser = await chromium.launch({
    executablePath,
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"],
  });
  const { page, close } = await openShareCopy(browser, mp4, framesDir, count);
  const psnr = await playAndMeasure(page, 0.25);
  const played = Object.keys(psnr).length;
  for (let n = 0; n < count; ++n) {
    if (n in psnr) continue;
    const shown = await seekAndMeasure(page, n);
    if (shown?.n !== n) throw new Error(`a seek to frame ${n} showed frame ${shown?.n}`);
    psnr[n] = shown.psnr;
  }
  console.log(`chromium ${browser.version()}: ${played} frames measured as played at a quarter speed, the rest by seeking`);
  summary("chromium <video> through a canvas", psnr, (Date.now() - started) / 1000);
  await close();
  await browser.close();
}

// --- ffmpeg ---
let ffmpeg = null;
try {
  ffmpeg = execFileSync("ffmpeg", ["-version"], { encoding: "utf8" }).split("\n")[0];
} catch {
  console.log("ffmpeg: not installed, not measured");
}
// ffmpeg's default conversion, and one that interpolates the colour
// samples across the pixels (bilinear, full chroma), as GPU players do.
const conversions = [["ffmpeg -pix_fmt rgb24 (its default conversion)", []],
                     ["ffmpeg -sws_flags bilinear+full_chroma_int+accurate_rnd (colour samples interpolated)",
                      ["-sws_flags", "bilinear+full_chroma_int+accurate_rnd"]]];
for (const [name, flags] of ffmpeg === null ? [] : conversions) {
  const started = Date.now();
  const frameBytes = 1280 * 800 * 3;
  const child = spawn("ffmpeg", ["-v", "error", "-i", mp4, ...flags, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                      { stdio: ["ignore", "pipe", "inherit"] });
  const psnr = {};
  let pending = Buffer.alloc(0), n = 0;
  for await (const chunk of child.stdout) {
    pending = Buffer.concat([pending, chunk]);
    while (pending.length >= frameBytes) {
      const shown = pending.subarray(0, frameBytes);
      const want = readPng(readFileSync(join(framesDir, `frame-${String(n).padStart(5, "0")}.png`))).rgba;
      let squares = 0;
      for (let y = 0; y < 800; ++y)
        for (let x = 0; x < 1280; ++x)
          for (let c = 0; c < 3; ++c) {
            const e = shown[(y * 1280 + x) * 3 + c] - want[((y >> 2) * 320 + (x >> 2)) * 4 + c];
            squares += e * e;
          }
      psnr[n++] = squares === 0 ? Infinity : 10 * Math.log10(255 * 255 * frameBytes / squares);
      pending = pending.subarray(frameBytes);
    }
  }
  summary(name, psnr, (Date.now() - started) / 1000);
}
if (ffmpeg !== null) console.log(ffmpeg);
