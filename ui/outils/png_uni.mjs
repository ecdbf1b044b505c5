import { once } from 'node:events';
import { createDeflate } from 'node:zlib';

// A PNG of n x n black pixels, its rows compressed one by one: a few bytes a row however large
// it is, and all of it decoded by a browser that draws it (the pictures that weigh little and
// cost much, measured and tested).
export async function png_uni(n) {
  const crc = (b) => {
    let c = ~0;
    for (const x of b) {
      c ^= x;
      for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  };
  const bloc = (type, donnees) => {
    const t = Buffer.concat([Buffer.from(type), donnees]);
    const l = Buffer.alloc(4);
    l.writeUInt32BE(donnees.length);
    const c = Buffer.alloc(4);
    c.writeUInt32BE(crc(t));
    return Buffer.concat([l, t, c]);
  };
  const entete = Buffer.alloc(13);
  entete.writeUInt32BE(n, 0);
  entete.writeUInt32BE(n, 4);
  entete[8] = 8;
  const compression = createDeflate({ level: 9 });
  const morceaux = [];
  compression.on('data', (m) => morceaux.push(m));
  const fin = once(compression, 'end');
  const ligne = Buffer.alloc(n + 1);
  for (let y = 0; y < n; y++) if (!compression.write(ligne)) await once(compression, 'drain');
  compression.end();
  await fin;
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    bloc('IHDR', entete),
    bloc('IDAT', Buffer.concat(morceaux)),
    bloc('IEND', Buffer.alloc(0)),
  ]);
}
