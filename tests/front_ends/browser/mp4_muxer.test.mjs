// The page's MP4 muxer (mp4_muxer.js) on its own, in node: its pictures
// (4 times enlarged, I420) against BT.601's numbers, and a known H.264
// stream (frame k flat grey of luma 32 + 16 k, encoded by the checker with
// libavcodec) muxed with uneven durations, then read back by libavformat and
// decoded by libavcodec (kalvorin_mp4_check). run.sh sets up:
//   KALVORIN_MUXER      src/front_ends/browser/mp4_muxer.js
//   KALVORIN_MP4_CHECK  the checker (built with the host build)
//   KALVORIN_OUT        a folder for the files
import { before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { crc32 } from "node:zlib";

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (run the tests through run.sh)`);
  return value;
};
const checker = env("KALVORIN_MP4_CHECK");
const dir = join(env("KALVORIN_OUT"), "muxer");
const mp4 = new Function(`${readFileSync(env("KALVORIN_MUXER"), "utf8")}\nreturn kalvorinMp4;`)();

const TIMEOUT = { timeout: 30_000 };
const WIDTH = 64, HEIGHT = 48, COUNT = 10;

const check = (...args) => JSON.parse(execFileSync(checker, args, { encoding: "utf8", timeout: 20_000 }));

let stream;  // { avcC, samples: [Uint8Array], keys: [boolean] }
before(() => {
  mkdirSync(dir, { recursive: true });
  const made = check("encode", dir, String(WIDTH), String(HEIGHT), String(COUNT));
  stream = {
    avcC: readFileSync(join(dir, "avcC.bin")),
    samples: Array.from({ length: COUNT }, (_, k) => readFileSync(join(dir, `sample-${k}.bin`))),
    keys: made.keys,
  };
  // The stream has both kinds of sample, so that the key list is tested.
  assert.ok(made.keys.includes(true) && made.keys.includes(false), `keys ${made.keys}`);
}, TIMEOUT);

const gcd = (a, b) => b === 0 ? a : gcd(b, a % b);

// The track header's display size (16.16), read from the file by hand: in
// version 0, 76 bytes after the version, and the last 8 bytes of the box.
function trackSize(file) {
  const at = file.indexOf("tkhd", 0, "latin1");
  assert.ok(at > 0, "no tkhd");
  const size = file.readUInt32BE(at - 4);
  return [file.readUInt32BE(at - 4 + size - 8) / 65536, file.readUInt32BE(at - 4 + size - 4) / 65536];
}

// The file's boxes as a tree, read by hand: each { type, at, size, children }.
// The sample entry (avc1) has 78 bytes of its own before its boxes, stsd and
// dref 8 (version, flags, entry count).
const CONTAINERS = { moov: 0, trak: 0, mdia: 0, minf: 0, dinf: 0, stbl: 0, stsd: 8, dref: 8, avc1: 78 };
function boxes(file, from = 0, to = file.length) {
  const list = [];
  for (let at = from; at < to;) {
    let size = file.readUInt32BE(at), header = 8;
    const type = file.toString("latin1", at + 4, at + 8);
    if (size === 1) {
      size = Number(file.readBigUInt64BE(at + 8));
      header = 16;
    }
    assert.ok(size >= header && at + size <= to, `${type} at ${at}: size ${size} runs past its parent`);
    const box = { type, at, size, body: at + header };
    if (type in CONTAINERS) box.children = boxes(file, at + header + CONTAINERS[type], at + size);
    list.push(box);
    at += size;
  }
  return list;
}
const find = (list, path) => {
  const [first, ...rest] = path.split("/");
  const box = list.find((b) => b.type === first);
  assert.ok(box, `no ${first}`);
  return rest.length === 0 ? box : find(box.children, rest.join("/"));
};

// The boxes of fixed size (version 0) as ISO/IEC 14496-12 lays them out,
// with one entry where they have a list, and the key list's numbers (from 1).
function expectBoxes(file, keys, large) {
  const top = boxes(file);
  assert.deepEqual(top.map((b) => b.type), ["ftyp", "moov", "mdat"]);
  assert.equal(top[2].at + top[2].size, file.length, "mdat does not end the file");
  const sizes = { "moov/mvhd": 108, "moov/trak/tkhd": 92, "moov/trak/mdia/mdhd": 32, "moov/trak/mdia/minf/vmhd": 20,
                  "moov/trak/mdia/minf/dinf/dref": 28, "moov/trak/mdia/minf/stbl/stsd/avc1/pasp": 16,
                  "moov/trak/mdia/minf/stbl/stsd/avc1/colr": 19, "moov/trak/mdia/minf/stbl/stsc": 28,
                  [`moov/trak/mdia/minf/stbl/${large ? "co64" : "stco"}`]: large ? 24 : 20,
                  "moov/trak/mdia/minf/stbl/stsz": 20 + 4 * keys.length };
  for (const [path, size] of Object.entries(sizes)) assert.equal(find(top, path).size, size, path);
  const stbl = find(top, "moov/trak/mdia/minf/stbl");
  const stss = stbl.children.find((b) => b.type === "stss");
  if (keys.every((k) => k)) {
    assert.equal(stss, undefined, "a key list where every sample is key");
  } else {
    const count = file.readUInt32BE(stss.body + 4);
    const listed = Array.from({ length: count }, (_, i) => file.readUInt32BE(stss.body + 8 + 4 * i));
    assert.deepEqual(listed, keys.flatMap((k, i) => (k ? [i + 1] : [])), "the key list");
  }
}

// Each case: the track's timescale, the refresh steps between the samples
// (the last one's is its own duration), the pixels' shape, the colours,
// which samples are marked key (the encoder's, or every one), the 64-bit
// forms.
const cases = [
  { name: "the page's timescale, uneven steps", timescale: 125875, unit: 1796, steps: [1, 1, 3, 1, 1, 2, 1, 5, 1, 1],
    sar: [5, 6], colour: { primaries: 1, transfer: 1, matrix: 1, fullRange: false }, names: ["bt709", "tv"],
    keys: "encoder", largeFile: false },
  { name: "64-bit offsets and mdat size", timescale: 125875, unit: 1796, steps: [2, 1, 1, 1, 7, 1, 1, 1, 1, 3],
    sar: [5, 6], colour: { primaries: 1, transfer: 1, matrix: 1, fullRange: false }, names: ["bt709", "tv"],
    keys: "encoder", largeFile: true },
  { name: "another timescale, shape and colours; every sample key", timescale: 90000, unit: 1500,
    steps: [1, 2, 1, 2, 1, 2, 1, 2, 1, 4], sar: [8, 9],
    colour: { primaries: 6, transfer: 6, matrix: 6, fullRange: true },
    names: ["smpte170m", "pc"], keys: "all", largeFile: false },
];

// BT.601 at limited range, from its documented constants (Kr 0.299, Kb
// 0.114; luma 16-235, chroma 16-240), in the usual 8-bit integer form:
// within 1 of the exact value. (The headless share copy's colours.)
const bt601 = (r, g, b) => [
  16 + ((66 * r + 129 * g + 25 * b + 128) >> 8),
  128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8),
  128 + ((112 * r - 94 * g - 18 * b + 128) >> 8),
];

describe("the recording's pictures", () => {
  // The colours whose BT.601 values are documented: black, white, the
  // primaries, at limited range.
  test("the primaries, black and white take BT.601's values", TIMEOUT, () => {
    const cases = [
      { rgb: [0, 0, 0], yuv: [16, 128, 128] },
      { rgb: [255, 255, 255], yuv: [235, 128, 128] },
      { rgb: [255, 0, 0], yuv: [81, 90, 240] },
      { rgb: [0, 255, 0], yuv: [145, 54, 34] },
      { rgb: [0, 0, 255], yuv: [41, 240, 110] },
    ];
    for (const c of cases) {
      const out = new Uint8Array(24);
      mp4.toI420x4(Uint8Array.from([...c.rgb, 255]), 1, 1, out);
      assert.deepEqual([out[0], out[16], out[20]], c.yuv, `RGB ${c.rgb}`);
      assert.ok(out.subarray(0, 16).every((v) => v === c.yuv[0]), `RGB ${c.rgb}: the 4x4 luma block`);
      assert.ok(out.subarray(16, 20).every((v) => v === c.yuv[1]) && out.subarray(20).every((v) => v === c.yuv[2]));
    }
  });

  // Every pixel of a 320x200 picture of random colours: output pixel (x, y)
  // is source pixel (x / 4, y / 4) (nearest neighbour), each chroma sample
  // that of the source pixel its 2x2 block lies in.
  test("a picture enlarged 4 times by nearest neighbour, as I420", TIMEOUT, () => {
    const width = 320, height = 200, w = 4 * width, h = 4 * height;
    const rgba = new Uint8Array(width * height * 4);
    let seed = 12345;
    for (let i = 0; i < rgba.length; ++i) rgba[i] = (seed = (seed * 1103515245 + 12345) % 2 ** 31) >> 16 & 255;
    const out = new Uint8Array(w * h * 3 / 2).fill(7);
    mp4.toI420x4(rgba, width, height, out);
    let wrong = 0;
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        const at = ((y >> 2) * width + (x >> 2)) * 4;
        const [luma, u, v] = bt601(rgba[at], rgba[at + 1], rgba[at + 2]);
        if (Math.abs(out[y * w + x] - luma) > 1) ++wrong;
        if (x % 2 === 0 && y % 2 === 0) {
          const c = (y / 2) * (w / 2) + x / 2;
          if (Math.abs(out[w * h + c] - u) > 1 || Math.abs(out[w * h * 5 / 4 + c] - v) > 1) ++wrong;
        }
      }
    }
    assert.equal(wrong, 0, `${wrong} samples are not their source pixel's`);
  });
});

describe("the MP4 muxer, read back by libavformat and libavcodec", () => {
  for (const c of cases) {
    test(c.name, TIMEOUT, () => {
      const durations = c.steps.map((s) => s * c.unit);
      const keys = c.keys === "all" ? stream.samples.map(() => true) : stream.keys;
      const samples = stream.samples.map((data, i) => ({ data, duration: durations[i], key: keys[i] }));
      const track = { width: WIDTH, height: HEIGHT, displayWidth: 80.5, displayHeight: 60.25,
                      sar: c.sar, colour: c.colour, avcC: stream.avcC, timescale: c.timescale };
      const file = Buffer.concat(mp4.mux(track, samples, { largeFile: c.largeFile }));
      const path = join(dir, `case-${cases.indexOf(c)}.mp4`);
      writeFileSync(path, file);
      const info = check("info", path);

      assert.equal(info.timescale, c.timescale);
      assert.equal(info.nb_frames, COUNT);
      const total = durations.reduce((a, b) => a + b);
      assert.equal(info.duration, total, "the track's duration");
      assert.equal(`${info.width}x${info.height}`, `${WIDTH}x${HEIGHT}`);
      assert.equal(info.sar, `${c.sar[0]}:${c.sar[1]}`);
      const g = gcd(WIDTH * c.sar[0], HEIGHT * c.sar[1]);
      assert.equal(info.display_aspect, `${WIDTH * c.sar[0] / g}:${HEIGHT * c.sar[1] / g}`);
      assert.deepEqual(trackSize(file), [80.5, 60.25]);
      assert.equal(info.movie_duration_us, Math.round(total * 1e6 / c.timescale), "the movie's duration");
      expectBoxes(file, keys, c.largeFile);

      // The sample table: each sample's time, place, size and kind.
      assert.equal(info.index.length, COUNT);
      let time = 0, pos = info.index[0].pos;
      info.index.forEach((e, i) => {
        assert.equal(e.time, time, `sample ${i}'s time in the table`);
        assert.equal(e.pos, pos, `sample ${i}'s place in the table`);
        assert.equal(e.size, stream.samples[i].length, `sample ${i}'s size in the table`);
        assert.equal(e.key, keys[i], `sample ${i}'s key flag in the table`);
        time += durations[i];
        pos += e.size;
      });

      // Each sample where the table says, whole, with its time.
      assert.equal(info.packets.length, COUNT);
      let pts = 0;
      info.packets.forEach((p, i) => {
        const data = stream.samples[i];
        assert.equal(p.pts, pts, `sample ${i}'s time`);
        assert.equal(p.dts, pts, `sample ${i}'s decoding time`);
        assert.equal(p.duration, durations[i], `sample ${i}'s duration`);
        assert.equal(p.size, data.length, `sample ${i}'s size`);
        assert.equal(p.crc, crc32(data), `sample ${i}'s bytes as read`);
        assert.ok(file.subarray(p.pos, p.pos + p.size).equals(data), `sample ${i} is not at ${p.pos}`);
        pts += durations[i];
      });

      // Decoded in order, each its own picture, the colours as the box says.
      assert.equal(info.decode_errors, 0);
      assert.equal(info.frames.length, COUNT);
      info.frames.forEach((f, k) => {
        assert.equal(f.pts, info.packets[k].pts);
        assert.ok(Math.abs(f.mean_luma - (32 + 16 * k)) < 2, `frame ${k}'s mean luma is ${f.mean_luma}`);
      });
      assert.equal(info.colour.matrix, c.names[0]);
      assert.equal(info.colour.primaries, c.names[0] === "bt709" ? "bt709" : "smpte170m");
      assert.equal(info.colour.range, c.names[1]);
    });
  }

  // The encoder's SPS made to say the level, the pixels' shape and the
  // colours (the page's encoder takes neither shape nor colours for its SPS,
  // nor always its level): read back from the file and by the decoder, the
  // rest of the SPS as it was, every frame decoded as before.
  test("the SPS made to say the level, the pixels' shape and the colours", TIMEOUT, () => {
    const samples = stream.samples.map((data, i) => ({ data, duration: 1796, key: stream.keys[i] }));
    const track = (avcC) => ({ width: WIDTH, height: HEIGHT, displayWidth: WIDTH, displayHeight: HEIGHT, sar: [5, 6],
                               colour: { primaries: 1, transfer: 13, matrix: 6, fullRange: false }, avcC,
                               timescale: 125875 });
    const read = (avcC, name) => {
      const path = join(dir, name);
      writeFileSync(path, Buffer.concat(mp4.mux(track(avcC), samples)));
      return check("info", path);
    };
    const before = read(stream.avcC, "sps-before.mp4");
    assert.ok(before.sps.level < 42, `the test stream's level is ${before.sps.level}`);
    for (const c of [
      { level: 42, colour: { primaries: 1, transfer: 13, matrix: 6, fullRange: false }, sar: [5, 6], range: false },
      { level: 9, colour: { primaries: 9, transfer: 16, matrix: 9, fullRange: true }, sar: [64, 33], range: true },
    ]) {
      const avcC = mp4.avcCWith(stream.avcC, { level: c.level, sar: c.sar, colour: c.colour });
      const after = read(avcC, `sps-${c.level}.mp4`);
      const level = Math.max(c.level, before.sps.level);
      assert.equal(after.level, level, "the avcC record's level");
      assert.equal(after.sps.level, level, "the SPS's level");
      assert.equal(after.profile, before.profile);
      assert.deepEqual(after.sps.vui, { ...before.sps.vui, aspect_ratio_idc: 255, sar: `${c.sar[0]}:${c.sar[1]}`,
                                        full_range: c.range, primaries: c.colour.primaries,
                                        transfer: c.colour.transfer, matrix: c.colour.matrix });
      assert.equal(after.sps.vui.complete, true);
      assert.equal(after.decoder_sar, `${c.sar[0]}:${c.sar[1]}`, "the decoder's view of the pixels' shape");
      assert.equal(after.decode_errors, 0);
      assert.deepEqual(after.frames.map((f) => f.mean_luma), before.frames.map((f) => f.mean_luma));
    }
  });

  test("no sample, no file", TIMEOUT, () => {
    assert.throws(() => mp4.mux({ width: 2, height: 2, displayWidth: 2, displayHeight: 2, sar: [1, 1], timescale: 1,
                                  colour: { primaries: 1, transfer: 1, matrix: 1, fullRange: false },
                                  avcC: stream.avcC }, []));
  });
});
