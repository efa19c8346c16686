"use strict";
// The page's screenshots as the window writes them: an 8-bit indexed PNG
// (colour type 3, one palette entry for each colour the picture shows, in
// the order they first appear), the rows unfiltered and compressed by the
// browser's own zlib (CompressionStream "deflate"). A mode 13h picture has at
// most 256 colours and the text screen 16, so every picture the page shows
// fits; one with more is written as the canvas writes it (RGB).
const kalvorinPng = (() => {
  const CRC_TABLE = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    CRC_TABLE[n] = c >>> 0;
  }
  function crc32(bytes) {
    let c = 0xffffffff;
    for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }
  // A chunk: its length, its type and body, and the CRC of those two.
  function chunk(type, body) {
    const out = new Uint8Array(12 + body.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, body.length);
    for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
    out.set(body, 8);
    view.setUint32(8 + body.length, crc32(out.subarray(4, 8 + body.length)));
    return out;
  }
  async function zlib(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate"));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // The RGBA pixels as an indexed PNG; null where they have more than 256
  // colours.
  async function indexed(rgba, width, height) {
    const indexOf = new Map();
    const palette = [];
    const rows = new Uint8Array((width + 1) * height);  // each row: filter 0, then its indices
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const at = 4 * (y * width + x);
        const rgb = (rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2];
        let index = indexOf.get(rgb);
        if (index === undefined) {
          if (palette.length === 256) return null;
          index = palette.length;
          indexOf.set(rgb, index);
          palette.push(rgb);
        }
        rows[y * (width + 1) + 1 + x] = index;
      }
    }
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header[8] = 8;  // bits a sample
    header[9] = 3;  // indexed colour
    const colours = new Uint8Array(3 * palette.length);
    palette.forEach((rgb, i) => colours.set([rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff], 3 * i));
    const signature = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    return new Blob([signature, chunk("IHDR", header), chunk("PLTE", colours), chunk("IDAT", await zlib(rows)),
                     chunk("IEND", new Uint8Array(0))], { type: "image/png" });
  }

  return Object.freeze({ indexed });
})();
