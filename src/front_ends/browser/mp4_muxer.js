"use strict";
// The page's recordings as MP4 files (the ISO base media file format): one
// H.264 video track, its samples as the encoder gave them (NAL units with
// 4-byte lengths) and its decoder configuration record (avcC) as it gave it.
// The whole file is known when it is written, so the index (moov) comes
// before the samples (mdat), and a player can start before it has read all
// of it. The samples are one chunk. Offsets past 4 GiB take the 64-bit forms
// (co64, a 64-bit mdat size), durations past 32 bits version 1 of the
// headers. The recorder (page_recording.js) and the tests call
// kalvorinMp4.mux, and before it kalvorinMp4.toI420x4 for each picture the
// encoder is given.
const kalvorinMp4 = (() => {
  const U32 = 2 ** 32;

  // --- The pictures ------------------------------------------------------------------------

  // An RGBA picture of width x height enlarged 4 times by repeating each
  // pixel as a 4x4 block (nearest neighbour, by construction: output pixel
  // (x, y) is source pixel (x >> 2, y >> 2)), as I420 (4:2:0) in BT.601's
  // matrix at limited range (luma 16-235, chroma 16-240), as the headless
  // share copy is (libswscale's conversion of a palette): `out`'s 24 x width
  // x height bytes, the planes Y, U, V one after the other. Each 2x2 block of
  // the chroma planes lies inside one source pixel, so the 4:2:0 sampling
  // loses none of the picture's colours. (`out` is a Uint8Array at an
  // offset that is a multiple of 4.)
  const KR = 0.299, KB = 0.114, KG = 1 - KR - KB;
  function toI420x4(rgba, width, height, out) {
    const w = 4 * width, lumaSize = w * 4 * height, chromaWidth = 2 * width;
    const luma32 = new Uint32Array(out.buffer, out.byteOffset, lumaSize / 4);
    const u16 = new Uint16Array(out.buffer, out.byteOffset + lumaSize, lumaSize / 8);
    const v16 = new Uint16Array(out.buffer, out.byteOffset + lumaSize * 5 / 4, lumaSize / 8);
    for (let y = 0; y < height; ++y) {
      for (let x = 0, at = y * width * 4; x < width; ++x, at += 4) {
        const r = rgba[at] / 255, g = rgba[at + 1] / 255, b = rgba[at + 2] / 255;
        const e = KR * r + KG * g + KB * b;
        luma32[y * w + x] = Math.round(16 + 219 * e) * 0x01010101;
        u16[y * chromaWidth + x] = Math.round(128 + 224 * (b - e) / (2 - 2 * KB)) * 0x0101;
        v16[y * chromaWidth + x] = Math.round(128 + 224 * (r - e) / (2 - 2 * KR)) * 0x0101;
      }
      // The row's three copies below it; the chroma row's one.
      const row = 4 * y * w;
      for (let k = 1; k < 4; ++k) out.copyWithin(row + k * w, row, row + w);
      for (const plane of [lumaSize, lumaSize * 5 / 4]) {
        const chromaRow = plane + 2 * y * chromaWidth;
        out.copyWithin(chromaRow + chromaWidth, chromaRow, chromaRow + chromaWidth);
      }
    }
  }

  // --- The sequence parameter set ----------------------------------------------------------

  // The bits of a NAL unit's payload (emulation prevention bytes taken out).
  class BitReader {
    constructor(bytes) { this.bytes = bytes; this.at = 0; }
    bit() {
      if (this.at >= this.bytes.length * 8) throw new Error("the H.264 SPS ends early");
      const b = (this.bytes[this.at >> 3] >> (7 - (this.at & 7))) & 1;
      ++this.at;
      return b;
    }
    bits(n) { let v = 0; for (let i = 0; i < n; ++i) v = v * 2 + this.bit(); return v; }
    ue() {
      let zeros = 0;
      while (this.bit() === 0) if (++zeros > 31) throw new Error("the H.264 SPS has a bad number");
      return 2 ** zeros - 1 + this.bits(zeros);
    }
    se() { this.ue(); }
  }
  class BitWriter {
    constructor() { this.bytes = []; this.count = 0; this.byte = 0; }
    bit(b) {
      this.byte = (this.byte << 1) | b;
      if (++this.count === 8) { this.bytes.push(this.byte); this.count = 0; this.byte = 0; }
    }
    bits(n, v) { for (let i = n - 1; i >= 0; --i) this.bit(Math.floor(v / 2 ** i) % 2); }
    ue(v) {
      let length = 0;
      while (2 ** (length + 1) <= v + 1) ++length;
      this.bits(length, 0);
      this.bits(length + 1, v + 1);
    }
  }
  const HIGH_PROFILES = [100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135];

  // A NAL unit's payload without its emulation prevention bytes, and back.
  function unescape(nal) {
    const out = [];
    for (let i = 0; i < nal.length; ++i) {
      if (nal[i] === 3 && out.length >= 2 && out[out.length - 1] === 0 && out[out.length - 2] === 0) continue;
      out.push(nal[i]);
    }
    return out;
  }
  function escape(rbsp) {
    const out = [];
    for (const b of rbsp) {
      if (b <= 3 && out.length >= 2 && out[out.length - 1] === 0 && out[out.length - 2] === 0) out.push(3);
      out.push(b);
    }
    return Uint8Array.from(out);
  }

  // An SPS (its NAL unit, header byte first) with its level at least
  // `level`, and in its VUI the pixels' shape `sar` [h, v] and the video
  // signal `colour` (as for colr below): what an encoder that takes neither
  // cannot say. The rest of the VUI (colour samples' place, timing,
  // buffering, reordering) is kept bit for bit.
  function spsWith(nal, { level, sar, colour }) {
    const rbsp = unescape(nal);
    const r = new BitReader(rbsp);
    r.bits(8);  // the NAL header
    const profile = r.bits(8);
    r.bits(16);  // constraint flags, level
    r.ue();
    if (HIGH_PROFILES.includes(profile)) {
      const chroma = r.ue();
      if (chroma === 3) r.bit();
      r.ue();
      r.ue();
      r.bit();
      if (r.bit()) {
        for (let i = 0; i < (chroma === 3 ? 12 : 8); ++i) {
          if (!r.bit()) continue;
          for (let j = 0, last = 8, next = 8; j < (i < 6 ? 16 : 64); ++j) {
            if (next !== 0) {
              const k = r.ue();
              next = (last + (k % 2 ? (k + 1) / 2 : -k / 2) + 256) % 256;
            }
            if (next !== 0) last = next;
          }
        }
      }
    }
    r.ue();
    const pocType = r.ue();
    if (pocType === 0) r.ue();
    else if (pocType === 1) {
      r.bit();
      r.se();
      r.se();
      for (let n = r.ue(); n > 0; --n) r.se();
    }
    r.ue();
    r.bit();
    r.ue();
    r.ue();
    if (!r.bit()) r.bit();
    r.bit();
    if (r.bit()) { r.ue(); r.ue(); r.ue(); r.ue(); }
    const vuiFlagAt = r.at;
    // The end of the payload: the stop bit, the last one set.
    let end = rbsp.length * 8 - 1;
    while (end >= 0 && ((rbsp[end >> 3] >> (7 - (end & 7))) & 1) === 0) --end;
    let overscan = [0], restFrom = end;
    if (r.bit()) {
      if (r.bit()) r.bits(r.bits(8) === 255 ? 32 : 0);
      overscan = r.bit() ? [1, r.bit()] : [0];
      if (r.bit()) {
        r.bits(4);  // video_format, video_full_range_flag
        if (r.bit()) r.bits(24);  // the colour description
      }
      restFrom = r.at;
    }
    const w = new BitWriter();
    const bitAt = (i) => (rbsp[i >> 3] >> (7 - (i & 7))) & 1;
    for (let i = 0; i < vuiFlagAt; ++i) w.bit(i >= 24 && i < 32 ? 0 : bitAt(i));
    w.bit(1);  // vui_parameters_present_flag
    w.bit(1);
    w.bits(8, 255);  // Extended_SAR
    w.bits(16, sar[0]);
    w.bits(16, sar[1]);
    for (const b of overscan) w.bit(b);
    w.bit(1);
    w.bits(3, 5);  // video_format: unspecified
    w.bit(colour.fullRange ? 1 : 0);
    w.bit(1);
    w.bits(8, colour.primaries);
    w.bits(8, colour.transfer);
    w.bits(8, colour.matrix);
    if (restFrom === end) {
      for (let i = 0; i < 5; ++i) w.bit(0);  // no colour place, timing, HRD, picture structure, restrictions
    } else {
      for (let i = restFrom; i < end; ++i) w.bit(bitAt(i));
    }
    w.bit(1);  // rbsp_stop_one_bit
    while (w.count !== 0) w.bit(0);
    const out = w.bytes;
    out[3] = Math.max(rbsp[3], level);
    return escape(out);
  }

  // A decoder configuration record (avcC) whose SPSs say what spsWith
  // writes, its own profile and level bytes as the first SPS's.
  function avcCWith(record, settings) {
    if (record.length < 7 || record[0] !== 1) throw new Error("the H.264 configuration is not an avcC record");
    const parts = [record.subarray(0, 6)];
    let at = 6, first = null;
    for (let n = record[5] & 0x1f; n > 0; --n) {
      const length = (record[at] << 8) | record[at + 1];
      const sps = spsWith(record.subarray(at + 2, at + 2 + length), settings);
      first ??= sps;
      parts.push(Uint8Array.of(sps.length >> 8, sps.length & 0xff), sps);
      at += 2 + length;
    }
    parts.push(record.subarray(at));
    const out = new Uint8Array(parts.reduce((sum, p) => sum + p.length, 0));
    let to = 0;
    for (const p of parts) { out.set(p, to); to += p.length; }
    if (first !== null) out.set(first.subarray(1, 4), 1);
    return out;
  }

  // --- The file ----------------------------------------------------------------------------

  // A box: its size, its type and its contents (numbers are written as
  // unsigned big-endian integers of the width named).
  class Writer {
    constructor() { this.parts = []; this.size = 0; }
    bytes(b) { this.parts.push(b); this.size += b.length; return this; }
    uint(width, value) {
      const b = new Uint8Array(width);
      for (let i = width - 1; i >= 0; --i) {
        b[i] = value % 256;
        value = Math.floor(value / 256);
      }
      return this.bytes(b);
    }
    u8(v) { return this.uint(1, v); }
    u16(v) { return this.uint(2, v); }
    u32(v) { return this.uint(4, v); }
    u64(v) { return this.uint(8, v); }
    text(s) { return this.bytes(Uint8Array.from(s, (c) => c.charCodeAt(0))); }
    zeros(n) { return this.bytes(new Uint8Array(n)); }
    done() {
      const out = new Uint8Array(this.size);
      let at = 0;
      for (const p of this.parts) { out.set(p, at); at += p.length; }
      return out;
    }
  }

  function box(type, ...contents) {
    const w = new Writer();
    const size = 8 + contents.reduce((sum, c) => sum + c.length, 0);
    w.u32(size).text(type);
    for (const c of contents) w.bytes(c);
    return w.done();
  }
  // A full box: a version and 24 bits of flags before the contents.
  const fullBox = (type, version, flags, fill) => {
    const w = new Writer().u8(version).uint(3, flags);
    fill(w);
    return box(type, w.done());
  };

  // The unity matrix of mvhd and tkhd (16.16, 16.16, 2.30).
  const matrix = (w) => { for (const v of [0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000]) w.u32(v); };

  // The creation and modification times (none) and a duration, in the
  // header's version's width: version 1 when they need more than 32 bits.
  const times = (w, version) => version === 1 ? w.u64(0).u64(0) : w.u32(0).u32(0);
  const span = (w, version, duration) => version === 1 ? w.u64(duration) : w.u32(duration);

  // track: { width, height: the coded size; displayWidth, displayHeight: as
  //          shown (the track header's size); sar: [h, v], the pixels'
  //          shape (pasp); colour: { primaries, transfer, matrix, fullRange }
  //          as ISO/IEC 23091-2 numbers them (colr nclx); avcC: the decoder
  //          configuration record; timescale: units a second }
  // samples: [{ data: Uint8Array, duration (in the timescale), key }], in
  //          decoding order, which is presentation order (no reordering)
  // largeFile: the 64-bit offsets and mdat size even for a small file
  // Returns the file as parts, for a Blob or to join.
  function mux(track, samples, { largeFile = false } = {}) {
    if (samples.length === 0) throw new Error("an MP4 file needs a sample");
    const total = samples.reduce((sum, s) => sum + s.duration, 0);
    const payload = samples.reduce((sum, s) => sum + s.data.length, 0);
    const version = total >= U32 ? 1 : 0;

    const ftyp = box("ftyp", new Writer().text("isom").u32(0x200).text("isomiso2avc1mp41").done());

    const mvhd = fullBox("mvhd", version, 0, (w) => {
      times(w, version);
      w.u32(track.timescale);
      span(w, version, total);
      w.u32(0x10000).u16(0x100).zeros(10);  // rate 1.0, volume 1.0
      matrix(w);
      w.zeros(24).u32(2);  // pre_defined; next_track_ID
    });
    const tkhd = fullBox("tkhd", version, 3, (w) => {  // enabled, in the movie
      times(w, version);
      w.u32(1).u32(0);  // track_ID, reserved
      span(w, version, total);
      w.zeros(8).u16(0).u16(0).u16(0).u16(0);  // reserved, layer, alternate_group, volume, reserved
      matrix(w);
      w.u32(Math.round(track.displayWidth * 0x10000)).u32(Math.round(track.displayHeight * 0x10000));
    });
    const mdhd = fullBox("mdhd", version, 0, (w) => {
      times(w, version);
      w.u32(track.timescale);
      span(w, version, total);
      w.u16(0x55c4).u16(0);  // "und", packed as three 5-bit letters
    });
    const hdlr = fullBox("hdlr", 0, 0, (w) => w.u32(0).text("vide").zeros(12).text("Kalvorin\0"));
    const vmhd = fullBox("vmhd", 0, 1, (w) => w.zeros(8));
    const dinf = box("dinf", fullBox("dref", 0, 0, (w) => w.u32(1).bytes(fullBox("url ", 0, 1, () => {}))));

    const c = track.colour;
    const avc1 = box("avc1", new Writer()
      .zeros(6).u16(1)            // reserved, data_reference_index
      .zeros(16)                  // pre_defined, reserved
      .u16(track.width).u16(track.height)
      .u32(0x480000).u32(0x480000)  // 72 dpi
      .u32(0).u16(1)              // reserved, frame_count
      .zeros(32)                  // compressorname
      .u16(0x18).u16(0xffff)      // depth, pre_defined
      .bytes(box("avcC", track.avcC))
      .bytes(box("colr", new Writer().text("nclx").u16(c.primaries).u16(c.transfer).u16(c.matrix)
        .u8(c.fullRange ? 0x80 : 0).done()))
      .bytes(box("pasp", new Writer().u32(track.sar[0]).u32(track.sar[1]).done()))
      .done());
    const stsd = fullBox("stsd", 0, 0, (w) => w.u32(1).bytes(avc1));

    // The durations, run-length coded.
    const runs = [];
    for (const s of samples) {
      if (runs.length > 0 && runs[runs.length - 1][1] === s.duration) ++runs[runs.length - 1][0];
      else runs.push([1, s.duration]);
    }
    const stts = fullBox("stts", 0, 0, (w) => {
      w.u32(runs.length);
      for (const [count, duration] of runs) w.u32(count).u32(duration);
    });
    // The key frames, numbered from 1; none listed when every sample is one.
    const keys = [];
    samples.forEach((s, i) => { if (s.key) keys.push(i + 1); });
    const stss = keys.length === samples.length ? null : fullBox("stss", 0, 0, (w) => {
      w.u32(keys.length);
      for (const k of keys) w.u32(k);
    });
    const stsc = fullBox("stsc", 0, 0, (w) => w.u32(1).u32(1).u32(samples.length).u32(1));
    const stsz = fullBox("stsz", 0, 0, (w) => {
      w.u32(0).u32(samples.length);
      for (const s of samples) w.u32(s.data.length);
    });

    // The index with the samples' offset in the file, which follows the
    // index's own size: found with a stand-in offset of the same width.
    const moovWith = (large, offset) => {
      const chunks = large ? fullBox("co64", 0, 0, (w) => w.u32(1).u64(offset))
                           : fullBox("stco", 0, 0, (w) => w.u32(1).u32(offset));
      const stbl = box("stbl", stsd, stts, ...(stss ? [stss] : []), stsc, stsz, chunks);
      const minf = box("minf", vmhd, dinf, stbl);
      return box("moov", mvhd, box("trak", tkhd, box("mdia", mdhd, hdlr, minf)));
    };
    let large = largeFile;
    let headerSize = large ? 16 : 8;
    let offset = ftyp.length + moovWith(large, 0).length + headerSize;
    if (!large && offset + payload >= U32) {
      large = true;
      headerSize = 16;
      offset = ftyp.length + moovWith(large, 0).length + headerSize;
    }
    const moov = moovWith(large, offset);
    const mdat = large ? new Writer().u32(1).text("mdat").u64(headerSize + payload).done()
                       : new Writer().u32(headerSize + payload).text("mdat").done();
    return [ftyp, moov, mdat, ...samples.map((s) => s.data)];
  }

  return Object.freeze({ toI420x4, avcCWith, mux });
})();
