import { Blob as BlobNode } from 'node:buffer';
import { describe, expect, it, vi } from 'vitest';
import { genre_raster } from '../api/rendus';
import { balise_racine, CADRE_DEFAUT, DEBUT_LU, taille_image, taille_svg } from './import_carte';

const NS = 'xmlns="http://www.w3.org/2000/svg"';
// The file as the browser gives it (jsdom's Blob cannot be read).
const fichier = (parties: string[]) => new BlobNode(parties) as unknown as Blob;

describe("an SVG's size read from its root start tag", () => {
  it.each([
    ['pixels', `<svg ${NS} width="1600" height="1200">`, [1600, 1200]],
    ['units named px', `<svg ${NS} width="800px" height="600.5px">`, [800, 600.5]],
    ['inches', `<svg ${NS} width="2in" height="1in">`, [192, 96]],
    ['centimetres', `<svg ${NS} width="2.54cm" height="5.08cm">`, [96, 192]],
    ['millimetres', `<svg ${NS} width="254mm" height="25.4mm">`, [960, 96]],
    ['points', `<svg ${NS} width="72pt" height="36pt">`, [96, 48]],
    ['picas', `<svg ${NS} width="6pc" height="3pc">`, [96, 48]],
    ['exponent and spaces', `<svg ${NS} width=" 1.2e3 " height='9E2'>`, [1200, 900]],
    ['width only, view box aspect', `<svg ${NS} width="400" viewBox="0 0 200 100">`, [400, 200]],
    ['height only, view box aspect', `<svg ${NS} height="50mm" viewBox="-10 -10 300,100">`, [(50 * 96 * 3) / 25.4, (50 * 96) / 25.4]],
    ['view box only', `<svg ${NS} viewBox="0 0 320 240">`, [320, 240]],
    ['relative sizes fall to the view box', `<svg ${NS} width="100%" height="2em" viewBox="0 0 30 20">`, [30, 20]],
    ['width only, no view box: default aspect', `<svg ${NS} width="500">`, [500, 350]],
    ['nothing said', `<svg ${NS}>`, CADRE_DEFAUT],
    ['zero and negative sizes ignored', `<svg ${NS} width="0" height="-5" viewBox="0 0 0 10">`, CADRE_DEFAUT],
    ['unknown unit', `<svg ${NS} width="3furlongs" height="2" viewBox="0 0 4 1">`, [8, 2]],
    ['a prefixed root', `<s:svg xmlns:s="http://www.w3.org/2000/svg" width="64" height="32">`, [64, 32]],
    ['self-closing root', `<svg ${NS} width="10" height="20"/>`, [10, 20]],
    ['a ">" inside a value', `<svg ${NS} data-x="a>b" width="70" height="80">`, [70, 80]],
    ['character references', `<svg ${NS} width="&#49;00" height="2&#48;">`, [100, 20]],
    ['an undeclared entity', `<svg ${NS} width="&w;" height="20">`, CADRE_DEFAUT],
    ['not a tag at all', `hello`, CADRE_DEFAUT],
    ['a tag cut short', `<svg ${NS} width="10" height="2`, CADRE_DEFAUT],
  ])('%s', (_, texte, attendu) => {
    const [l, h] = taille_svg(texte + '<rect width="5" height="5"/></svg>');
    expect(l).toBeCloseTo(attendu[0], 6);
    expect(h).toBeCloseTo(attendu[1], 6);
  });

  it('skips what comes before the root: declaration, comments, instructions, document type', () => {
    const debut =
      '\uFEFF<?xml version="1.0"?>\n<!-- <svg width="1" height="1"> -->' +
      '<?xml-stylesheet href="a.css"?>' +
      '<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "x.dtd" [<!ENTITY e "<svg width=\'2\'>">]>\n';
    expect(balise_racine(`${debut}<svg ${NS} width="30" height="40"><g/></svg>`)).toBe(`<svg ${NS} width="30" height="40">`);
    expect(taille_svg(`${debut}<svg ${NS} width="30" height="40"><g/></svg>`)).toEqual([30, 40]);
    expect(balise_racine('<!-- never closed <svg width="3">')).toBeNull();
  });
});

describe('taille_image', () => {
  it('reads an SVG from its first bytes only, never decoding it, and keeps the sizes within bounds', async () => {
    const decode = vi.fn();
    vi.stubGlobal(
      'Image',
      class {
        decode = decode;
      },
    );
    try {
      // The root tag at the start of a file far larger than what is read.
      const grand = fichier([`<svg ${NS} width="90000" height="2">`, ' '.repeat(3 * DEBUT_LU), '</svg>']);
      expect(await taille_image(grand)).toEqual([40000, 10]);
      // A root tag past the bytes read: the default frame.
      const tardif = fichier([`<!--${'x'.repeat(DEBUT_LU)}-->`, `<svg ${NS} width="20" height="20"/>`]);
      expect(await taille_image(tardif)).toEqual(CADRE_DEFAUT);
      expect(decode).not.toHaveBeenCalled();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it.each([
    ['PNG', [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0], 'image/png'],
    ['JPEG', [0xff, 0xd8, 0xff, 0xe0], 'image/jpeg'],
    [
      'WebP',
      [...'RIFF']
        .map((c) => c.charCodeAt(0))
        .concat(
          [4, 0, 0, 0],
          [...'WEBPV'].map((c) => c.charCodeAt(0)),
        ),
      'image/webp',
    ],
    [
      'WebP too short',
      [...'RIFF']
        .map((c) => c.charCodeAt(0))
        .concat(
          [4, 0, 0, 0],
          [...'WEBP'].map((c) => c.charCodeAt(0)),
        ),
      null,
    ],
    ['SVG text', [...'<svg'].map((c) => c.charCodeAt(0)), null],
  ])('knows a raster by its bytes: %s', (_, octets, genre) => {
    expect(genre_raster(new Uint8Array(octets))).toBe(genre);
  });
});
