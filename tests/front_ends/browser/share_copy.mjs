// The headless share copy (kalvorin --headless --record FILE.mp4) as a
// browser shows it: the file played in a <video>, each frame the browser
// presents drawn into a canvas and read back, against the frame the
// headless run dumps (frame-NNNNN.png) enlarged 4 times. What chromium does
// with the 4:2:0 colour samples (its own upsampling, its own YUV to RGB) is
// in the figure, which is the point: a player's view, not the encoder's.
// page.test.mjs tests a floor for it; measure_share.mjs measures every frame.
import { mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "./server.mjs";

export const SHARE_TIMESCALE = 125875, SHARE_REFRESH_UNITS = 1796;

// Serves the file and the frames (symbolic links in a folder of its own)
// and opens a page that plays the one and holds the other as RGB; returns
// the page and what closes it all.
export async function openShareCopy(browser, mp4Path, framesDir, frameCount) {
  const root = mkdtempSync(join(tmpdir(), "kalvorin-share-"));
  symlinkSync(mp4Path, join(root, "share.mp4"));
  symlinkSync(framesDir, join(root, "frames"));
  writeFileSync(join(root, "index.html"), "<!DOCTYPE html><title>share copy</title><body></body>");
  const server = await serve(root);
  const context = await browser.newContext({ viewport: { width: 400, height: 300 } });
  const page = await context.newPage();
  await page.goto(`${server.origin}/`);
  await page.evaluate(async ([count, timescale, units]) => {
    const video = document.createElement("video");
    video.muted = true;
    video.src = URL.createObjectURL(await (await fetch("/share.mp4")).blob());
    document.body.append(video);
    await new Promise((resolve, reject) => {
      video.onloadeddata = resolve;
      video.onerror = () => reject(new Error(`the video did not load: ${video.error?.message}`));
    });
    const small = new OffscreenCanvas(320, 200).getContext("2d", { willReadFrequently: true });
    const expected = [];
    for (let n = 0; n < count; ++n) {
      const png = await (await fetch(`/frames/frame-${String(n).padStart(5, "0")}.png`)).blob();
      const bitmap = await createImageBitmap(png, { colorSpaceConversion: "none", premultiplyAlpha: "none" });
      small.drawImage(bitmap, 0, 0);
      expected.push(small.getImageData(0, 0, 320, 200).data);
    }
    // The video's own size is as shown (1280x960, its pixels 5:6); its
    // pictures are drawn at their 1280x800.
    const big = new OffscreenCanvas(1280, 800).getContext("2d", { willReadFrequently: true });
    // The frame the video shows now, taken from it (its own time stamp says
    // which it is, however late this runs), and its PSNR over the three
    // channels against that headless frame enlarged 4 times (pixel (x, y)
    // is (x >> 2, y >> 2)); null for a time that is no frame's.
    const measure = () => {
      const taken = new VideoFrame(video);
      const n = Math.round(taken.timestamp * 1e-6 * timescale / units);
      big.drawImage(taken, 0, 0, 1280, 800);
      taken.close();
      if (!(n >= 0 && n < count)) return null;
      const shown = big.getImageData(0, 0, 1280, 800).data, want = expected[n];
      let squares = 0;
      for (let y = 0; y < 800; ++y) {
        for (let x = 0, at = y * 1280 * 4, from = (y >> 2) * 320 * 4; x < 1280; ++x, at += 4) {
          const w = from + (x >> 2) * 4;
          const r = shown[at] - want[w], g = shown[at + 1] - want[w + 1], b = shown[at + 2] - want[w + 2];
          squares += r * r + g * g + b * b;
        }
      }
      return { n, psnr: squares === 0 ? Infinity : 10 * Math.log10(255 * 255 * 1280 * 800 * 3 / squares) };
    };
    window.kalvorinShare = { video, measure, count, size: [video.videoWidth, video.videoHeight] };
  }, [frameCount, SHARE_TIMESCALE, SHARE_REFRESH_UNITS]);
  const close = async () => {
    await context.close();
    await server.close();
    rmSync(root, { recursive: true, force: true });
  };
  return { page, close };
}

// Plays the file at `rate` and measures each frame the browser presents
// (requestVideoFrameCallback), as { frame number: PSNR }; frames it skips
// are not in it.
export function playAndMeasure(page, rate) {
  return page.evaluate((rate) => new Promise((resolve, reject) => {
    const { video, measure } = window.kalvorinShare;
    const psnr = {};
    const onFrame = () => {
      const m = measure();
      if (m !== null && !(m.n in psnr)) psnr[m.n] = m.psnr;
      if (!video.ended) video.requestVideoFrameCallback(onFrame);
    };
    video.requestVideoFrameCallback(onFrame);
    video.onended = () => setTimeout(() => resolve(psnr), 100);
    video.currentTime = 0;
    video.playbackRate = rate;
    video.play().catch(reject);
  }), rate);
}

// Shows frame n alone (a seek to its middle) and measures it: { n, psnr },
// n the frame shown.
export function seekAndMeasure(page, n) {
  return page.evaluate(([n, timescale, units]) => new Promise((resolve) => {
    const { video, measure } = window.kalvorinShare;
    video.pause();
    video.requestVideoFrameCallback(() => resolve(measure()));
    video.currentTime = (n + 0.5) * units / timescale;
  }), [n, SHARE_TIMESCALE, SHARE_REFRESH_UNITS]);
}
