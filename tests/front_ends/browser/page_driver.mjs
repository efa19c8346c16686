// What the page's test files share: the environment run.sh sets up, the
// tests' time limits, the browser (Debian's chromium, driven by
// playwright-core) and the page's server for a file's tests, and the page
// opened from either, with its console's errors and its requests collected.
import { after, before } from "node:test";
import assert from "node:assert/strict";
import { dirname } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { serve } from "./server.mjs";

export const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (run the tests through run.sh)`);
  return value;
};
export const pagePath = env("KALVORIN_PAGE");

// How long a test may take before it fails: a fault that leaves it waiting
// for something that never comes fails it in seconds, not never. A test
// takes 1-6 s (pacing: 13 s) on a 2-core machine.
export const TIMEOUT = { timeout: 30_000 };
export const PACING_TIMEOUT = { timeout: 60_000 };
// How long one of playwright's own waits (a navigation, an event) may take.
const WAIT_MS = 10_000;

let browser, server;
const fileUrl = pathToFileURL(pagePath).href;

// The browser and the server, started before the calling file's tests and
// stopped after them.
export function useBrowser() {
  before(async () => {
    server = await serve(dirname(pagePath));
    browser = await chromium.launch({
      executablePath: env("KALVORIN_CHROMIUM"),
      // playwright adds --no-sandbox itself, and a fresh profile.
      args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync"],
    });
  }, TIMEOUT);

  after(async () => {
    await browser?.close();
    await server?.close();
  }, TIMEOUT);
}

// The browser itself, for a test that opens something other than the page.
export const theBrowser = () => browser;

// Opens the page; collects the console's errors and every request. `init`
// runs in the page before its own script.
export async function open(where, { query = "", touch = false, viewport = { width: 960, height: 760 }, scale = 1,
                                   init = null } = {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: scale, hasTouch: touch,
                                             acceptDownloads: true });
  context.setDefaultTimeout(WAIT_MS);
  if (init !== null) await context.addInitScript(init);
  const page = await context.newPage();
  const errors = [], requests = [];
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  page.on("pageerror", (error) => errors.push(error.message));
  context.on("request", (request) => requests.push(request.url()));
  const url = (where === "http" ? `${server.origin}/` : fileUrl) + query;
  await page.goto(url);
  const done = async () => {
    await context.close();
    assert.deepEqual(errors, [], "the console showed errors");
    const asked = query.split("#")[0];  // (the address's hash is not asked for)
    const own = where === "http" ? [`${server.origin}/`, `${server.origin}/${asked}`] : [fileUrl, fileUrl + asked];
    assert.deepEqual(requests.filter((r) => !own.includes(r)), [], "the page asked for more than its own file");
  };
  return { page, done };
}

export const state = (page) => page.evaluate(() => window.kalvorinPage.state());

export async function until(page, what, check, seconds = 10) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const s = await state(page);
    if (check(s)) return s;
    if (Date.now() > deadline) assert.fail(`${what}: the page never got there (${JSON.stringify(s)})`);
    await page.waitForTimeout(20);
  }
}

// Once the page has drawn `frames` animation frames more: what an input
// handled before would change is drawn by then (a count of the page's own
// frames, not a time).
export const framesLater = (page, frames = 3) =>
  page.evaluate((n) => new Promise((resolve) => {
    const next = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
    next(n);
  }), frames);

export const ended = (page) => until(page, "the end", (s) => s.state === "ended");
