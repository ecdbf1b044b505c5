// Manuscripts written by the browser tests of the import: DOCX and EPUB as small ZIP archives
// (stored entries), a plain text of a given size, and a PDF protected by a password (encrypted by
// qpdf, which the test packages install).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const TABLE_CRC = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

function crc32(octets: Buffer): number {
  let c = 0xffffffff;
  for (const o of octets) c = TABLE_CRC[(c ^ o) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// A ZIP archive of stored entries, in the given order.
export function zip(entrees: Array<[string, string]>): Buffer {
  const locales: Buffer[] = [];
  const centrales: Buffer[] = [];
  let decalage = 0;
  for (const [nom, contenu] of entrees) {
    const n = Buffer.from(nom, 'utf8');
    const d = Buffer.from(contenu, 'utf8');
    const crc = crc32(d);
    const l = Buffer.alloc(30);
    l.writeUInt32LE(0x04034b50, 0);
    l.writeUInt16LE(20, 4);
    l.writeUInt16LE(0x0800, 6); // names in UTF-8
    l.writeUInt32LE(crc, 14);
    l.writeUInt32LE(d.length, 18);
    l.writeUInt32LE(d.length, 22);
    l.writeUInt16LE(n.length, 26);
    locales.push(l, n, d);
    const c = Buffer.alloc(46);
    c.writeUInt32LE(0x02014b50, 0);
    c.writeUInt16LE(20, 4);
    c.writeUInt16LE(20, 6);
    c.writeUInt16LE(0x0800, 8);
    c.writeUInt32LE(crc, 16);
    c.writeUInt32LE(d.length, 20);
    c.writeUInt32LE(d.length, 24);
    c.writeUInt16LE(n.length, 28);
    c.writeUInt32LE(decalage, 42);
    centrales.push(c, n);
    decalage += 30 + n.length + d.length;
  }
  const centre = Buffer.concat(centrales);
  const fin = Buffer.alloc(22);
  fin.writeUInt32LE(0x06054b50, 0);
  fin.writeUInt16LE(entrees.length, 8);
  fin.writeUInt16LE(entrees.length, 10);
  fin.writeUInt32LE(centre.length, 12);
  fin.writeUInt32LE(decalage, 16);
  return Buffer.concat([...locales, centre, fin]);
}

const xml = (t: string) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

export interface Chapitre {
  titre: string;
  paragraphes: string[];
}

export function docx(chapitres: Chapitre[]): Buffer {
  let corps = '';
  for (const c of chapitres) {
    corps += `<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>${xml(c.titre)}</w:t></w:r></w:p>`;
    for (const p of c.paragraphes) corps += `<w:p><w:r><w:t xml:space="preserve">${xml(p)}</w:t></w:r></w:p>`;
  }
  return zip([
    [
      '[Content_Types].xml',
      '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">' +
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>' +
        '<Default Extension="xml" ContentType="application/xml"/>' +
        '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>',
    ],
    [
      '_rels/.rels',
      '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>',
    ],
    [
      'word/document.xml',
      '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>' +
        corps +
        '</w:body></w:document>',
    ],
  ]);
}

export function epub(chapitres: Chapitre[]): Buffer {
  const entrees: Array<[string, string]> = [
    ['mimetype', 'application/epub+zip'],
    [
      'META-INF/container.xml',
      '<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">' +
        '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/></rootfiles></container>',
    ],
  ];
  let manifeste = '';
  let spine = '';
  chapitres.forEach((c, i) => {
    const id = `c${i + 1}`;
    manifeste += `<item id="${id}" href="${id}.xhtml" media-type="application/xhtml+xml"/>`;
    spine += `<itemref idref="${id}"/>`;
    entrees.push([
      `OEBPS/${id}.xhtml`,
      `<?xml version="1.0" encoding="UTF-8"?><html xmlns="http://www.w3.org/1999/xhtml"><head><title>${id}</title></head><body>\n` +
        `<h1>${xml(c.titre)}</h1>\n` +
        c.paragraphes.map((p) => `<p>${xml(p)}</p>\n`).join('') +
        '</body></html>',
    ]);
  });
  entrees.push([
    'OEBPS/content.opf',
    '<?xml version="1.0" encoding="UTF-8"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">' +
      '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:identifier id="id">essai</dc:identifier><dc:title>Essai</dc:title>' +
      `<dc:language>fr</dc:language></metadata><manifest>${manifeste}</manifest><spine>${spine}</spine></package>`,
  ]);
  return zip(entrees);
}

// A one-page PDF with an exact cross-reference table.
function pdf(texte: string): Buffer {
  const objets = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>',
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
  ];
  const flux = `BT /F1 12 Tf 72 720 Td (${texte}) Tj ET`;
  objets.push(`<< /Length ${flux.length} >>\nstream\n${flux}\nendstream`);
  let s = '%PDF-1.4\n';
  const positions: number[] = [];
  objets.forEach((o, i) => {
    positions.push(s.length);
    s += `${i + 1} 0 obj\n${o}\nendobj\n`;
  });
  const xref = s.length;
  s += `xref\n0 ${objets.length + 1}\n0000000000 65535 f \n`;
  for (const p of positions) s += `${String(p).padStart(10, '0')} 00000 n \n`;
  s += `trailer\n<< /Size ${objets.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(s, 'latin1');
}

// The same PDF locked by a user password, encrypted by qpdf.
export function pdf_protege(): Buffer {
  const dossier = mkdtempSync(join(tmpdir(), 'zarn-pdf-'));
  try {
    const clair = join(dossier, 'clair.pdf');
    const chiffre = join(dossier, 'chiffre.pdf');
    writeFileSync(clair, pdf('Le secret de Kiri'));
    execFileSync('qpdf', ['--encrypt', 'secret', 'proprietaire', '256', '--', clair, chiffre]);
    return readFileSync(chiffre);
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
}

// A plain-text novel of about `mots` words, in chapters of about 2,000 words.
export function roman_txt(mots: number): Buffer {
  const phrase =
    'Aiko marchait vers la Forêt de Valmire avec Ren, son frère. « Attends-moi ! » cria Ren. Kenji attendait au village de Kosa. ';
  const par_phrase = phrase.split(' ').length - 1;
  let s = '';
  let n = 0;
  for (let c = 1; n < mots; c++) {
    s += `# Chapitre ${c}\n\n`;
    for (let k = 0; k < 2000 / par_phrase && n < mots; k++, n += par_phrase) s += phrase + (k % 5 === 4 ? '\n\n' : '');
    s += '\n\n';
  }
  return Buffer.from(s, 'utf8');
}
