// Packs square RGBA images into a Windows .ico: 32-bit DIBs for the small
// sizes, PNG for 256 px (as Windows itself stores them).

// images: [{ size, rgba: Uint8Array(size*size*4), png: Buffer }]
export function packIco(images) {
  const entries = images.map((im) => (im.size >= 256 ? im.png : dib(im.size, im.rgba)));
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach((im, i) => {
    const e = 6 + 16 * i;
    header.writeUInt8(im.size >= 256 ? 0 : im.size, e);
    header.writeUInt8(im.size >= 256 ? 0 : im.size, e + 1);
    header.writeUInt16LE(1, e + 4); // colour planes
    header.writeUInt16LE(32, e + 6); // bits per pixel
    header.writeUInt32LE(entries[i].length, e + 8);
    header.writeUInt32LE(offset, e + 12);
    offset += entries[i].length;
  });
  return Buffer.concat([header, ...entries]);
}

function dib(size, rgba) {
  const maskRow = Math.ceil(size / 32) * 4;
  const head = Buffer.alloc(40);
  head.writeUInt32LE(40, 0);
  head.writeInt32LE(size, 4);
  head.writeInt32LE(size * 2, 8); // colour rows plus mask rows
  head.writeUInt16LE(1, 12);
  head.writeUInt16LE(32, 14);
  head.writeUInt32LE(size * size * 4 + maskRow * size, 20);
  const pixels = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const src = ((size - 1 - y) * size + x) * 4; // bottom row first
      const dst = (y * size + x) * 4;
      pixels[dst] = rgba[src + 2];
      pixels[dst + 1] = rgba[src + 1];
      pixels[dst + 2] = rgba[src];
      pixels[dst + 3] = rgba[src + 3];
    }
  }
  // The alpha channel decides; the AND mask stays all zero.
  return Buffer.concat([head, pixels, Buffer.alloc(maskRow * size)]);
}
