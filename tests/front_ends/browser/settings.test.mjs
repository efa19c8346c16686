// The page's settings as its user meets them, in chromium: ?heap=N is the
// command line's --heap=N. A value the command line refuses is refused with
// the command line's own line, shown under the picture where the exit code
// would be, and nothing runs; a good one runs with that heap. Besides what
// page_driver.mjs reads, run.sh sets
//   KALVORIN_BINARY     the native kalvorin, whose refusals the page's must be
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { TIMEOUT, env, open, state, until, useBrowser } from "./page_driver.mjs";

useBrowser();

// What the command line says of these --heap values: its first line,
// without the program's name, after which it points to --help and exits
// with code 2.
function commandLineRefusal(values) {
  const run = spawnSync(env("KALVORIN_BINARY"), ["--headless", ...values.map((v) => `--heap=${v}`)],
                        { encoding: "utf8", timeout: 10_000, stdio: ["ignore", "pipe", "pipe"] });
  assert.equal(run.status, 2, `kalvorin --heap=${values.join(" --heap=")}: exit code ${run.status}`);
  const lines = run.stderr.split("\n");
  assert.deepEqual(lines.slice(1), ["see 'kalvorin --help'", ""]);
  assert.ok(lines[0].startsWith("kalvorin: "), lines[0]);
  return lines[0].slice("kalvorin: ".length);
}

const query = (values) => "?" + values.map((v) => `heap=${encodeURIComponent(v)}`).join("&");

describe("the page's ?heap", () => {
  // Not a number, above 640 KiB, negative, empty, not ASCII, given twice.
  for (const values of [["abc"], ["700000"], ["-1"], [""], ["\u00e9"], ["1000", "1000"]]) {
    test(`${query(values)}: the command line's refusal, and no run`, TIMEOUT, async () => {
      const expected = commandLineRefusal(values);
      if (values[0] === "abc") assert.equal(expected, "--heap takes a number of bytes from 0 to 655360, not 'abc'");
      const { page, done } = await open("http", { query: query(values) });
      const refused = await until(page, "the refusal", (s) => s.state === "refused");
      assert.equal(refused.status, expected);
      assert.equal(refused.exitCode, null);
      assert.equal(refused.report, "");
      assert.ok(await page.isHidden("#again"), "a refused page offers to run again");
      // Keys and taps do nothing: nothing runs, and the line stays.
      await page.keyboard.press("Enter");
      await page.click("#screen");
      await page.waitForTimeout(300);
      const later = await state(page);
      assert.equal(later.state, "refused");
      assert.equal(later.framesWritten, 0);
      assert.equal(later.status, expected);
      await done();
    });
  }

  // The page hands every parameter of its query to the options, which read
  // the page's own settings among them and leave the others alone: one the
  // command line would refuse (--scale 0, a window's option), one that is no
  // option at all, in any order.
  test("?scale=0&utm_source=x&heap=1000: only ?heap is the page's", TIMEOUT, async () => {
    const { page, done } = await open("http", { query: "?scale=0&utm_source=x&heap=1000" });
    await until(page, "the title", (s) => s.state === "waiting for a key" && s.width === 720);
    await page.keyboard.press("Enter");
    // 1000 bytes are too few: the heap's run-time error, as with ?heap=1000 alone.
    const end = await until(page, "the end", (s) => s.state === "ended");
    assert.equal(end.exitCode, 203);
    await done();
  });

  // 640 KiB, the most the command line takes: the demo runs.
  test("?heap=655360: the demo runs", TIMEOUT, async () => {
    const { page, done } = await open("http", { query: "?heap=655360" });
    await until(page, "the title", (s) => s.state === "waiting for a key" && s.width === 720);
    await page.keyboard.press("Enter");
    await until(page, "the solid part", (s) => s.width === 320 && s.framesWritten >= 10);
    await done();
  });
});
