// The page's settings as its user meets them, in chromium: ?heap=N is the
// command line's --heap=N. A value the command line refuses is refused with
// the command line's own line, shown under the picture where the exit code
// would be, and nothing runs; a good one runs with that heap. A parameter
// that is no setting of the page is refused the same way. Besides what
// page_driver.mjs reads, run.sh sets
//   KALVORIN_BINARY     the native kalvorin, whose refusals the page's must be
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { TIMEOUT, env, framesLater, open, state, until, useBrowser } from "./page_driver.mjs";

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

// The page refuses the settings of `address`: `line` under the picture, no
// exit code, no report, nothing run, keys and taps doing nothing.
async function refusedWith(address, line) {
  // (An address longer than the test's server takes is opened from disk.)
  const { page, done } = await open(address.length > 8000 ? "file" : "http", { query: address });
  const refused = await until(page, "the refusal", (s) => s.state === "refused");
  assert.equal(refused.status, line);
  assert.equal(refused.exitCode, null);
  assert.equal(refused.report, "");
  assert.ok(await page.isHidden("#again"), "a refused page offers to run again");
  await page.keyboard.press("Enter");
  await page.click("#screen");
  await framesLater(page);
  const later = await state(page);
  assert.equal(later.state, "refused");
  assert.equal(later.framesWritten, 0);
  assert.equal(later.status, line);
  await done();
}

describe("the page's ?heap", () => {
  // Not a number, above 640 KiB, negative, empty, not ASCII, given twice,
  // 10,000 digits (more than the page's memory held at first).
  for (const values of [["abc"], ["700000"], ["-1"], [""], ["\u00e9"], ["1000", "1000"], ["9".repeat(10_000)], ["9".repeat(100_000)]]) {
    const named = values[0].length > 20 ? `?heap=<${values[0].length} digits>` : query(values);
    test(`${named}: the command line's refusal, and no run`, TIMEOUT, async () => {
      const expected = commandLineRefusal(values);
      if (values[0] === "abc") assert.equal(expected, "--heap takes a number of bytes from 0 to 655360, not 'abc'");
      await refusedWith(query(values), expected);
    });
  }

  // 640 KiB, the most the command line takes: the demo runs.
  test("?heap=655360: the demo runs", TIMEOUT, async () => {
    const { page, done } = await open("http", { query: "?heap=655360" });
    await until(page, "the title", (s) => s.state === "waiting for a key" && s.width === 720);
    await page.keyboard.press("Enter");
    await until(page, "the solid part", (s) => s.width === 320 && s.framesWritten >= 10);
    await done();
  });
});

describe("the page's other settings", () => {
  // As the command line refuses an option it does not know, the page refuses
  // a parameter that is none of its settings: one of the command line's own
  // options that mean nothing to the page (a key script, a window's option),
  // a name that is no option at all, beside a good ?heap or not.
  for (const [address, line] of [["?keys=0:Enter", "unknown setting 'keys'"],
                                 ["?scale=0", "unknown setting 'scale'"],
                                 ["?heap=1000&utm_source=x", "unknown setting 'utm_source'"],
                                 ["?frame=3", "unknown setting 'frame'"]]) {
    test(`${address}: ${line}, and no run`, TIMEOUT, async () => refusedWith(address, line));
  }
});
