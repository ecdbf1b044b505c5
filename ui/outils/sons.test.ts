// @vitest-environment node
// The committed interface sounds: the twenty named files, each an Ogg Vorbis stream at 44.1 kHz.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { GESTES } from '../src/sons';

const dossier = join(__dirname, '..', 'public', 'sons');

const FAMILLES: Record<string, string[]> = {
  bascule: ['goutte', 'net', 'verre'],
  erreur: ['descente', 'douce', 'sourde'],
  idee: ['monte', 'ronde'],
  impact: ['crochet', 'poing-lourd', 'poing-sec'],
  pop: ['bulle', 'goutte', 'pince'],
  reussite: ['brillant', 'carillon', 'eclat'],
  tick: ['interrupteur', 'sec', 'souris'],
};
const NOMS = Object.entries(FAMILLES).flatMap(([f, v]) => v.map((x) => `${f}-${x}`));

interface Entete {
  canaux: number;
  frequence: number;
  echantillons: bigint; // granule position of the last page
}

// Reads the Vorbis identification header from the first Ogg page, and the sample count from the
// granule position of the last page.
function lire_ogg(o: Buffer): Entete {
  expect(o.subarray(0, 4).toString('latin1')).toBe('OggS');
  expect(o[4]).toBe(0); // stream structure version
  expect(o[5] & 0x02).toBe(0x02); // beginning of stream
  const segments = o[26];
  const paquet = o.subarray(27 + segments);
  expect(paquet[0]).toBe(1); // identification header
  expect(paquet.subarray(1, 7).toString('latin1')).toBe('vorbis');
  expect(paquet.readUInt32LE(7)).toBe(0); // Vorbis version
  const derniere = o.lastIndexOf(Buffer.from('OggS'));
  expect(o[derniere + 5] & 0x04).toBe(0x04); // end of stream
  return { canaux: paquet[11], frequence: paquet.readUInt32LE(12), echantillons: o.readBigUInt64LE(derniere + 6) };
}

describe('interface sounds', () => {
  it('are exactly the twenty named files', () => {
    expect(NOMS).toHaveLength(20);
    expect(readdirSync(dossier).sort()).toEqual(NOMS.map((n) => n + '.ogg').sort());
  });

  it.each(NOMS)('%s is a short mono Ogg Vorbis stream at 44100 Hz', (nom) => {
    const e = lire_ogg(readFileSync(join(dossier, nom + '.ogg')));
    expect(e.frequence).toBe(44100);
    expect(e.canaux).toBe(1);
    // Interface sounds: a few milliseconds to under a second.
    const secondes = Number(e.echantillons) / e.frequence;
    expect(secondes).toBeGreaterThan(0.01);
    expect(secondes).toBeLessThan(1);
  });

  it('cover every file the sound engine asks for', () => {
    const demandes = new Set(GESTES.flatMap((g) => g.choix.map((c) => c.fichier).filter((f): f is string => f !== null)));
    expect([...demandes].sort()).toEqual([...NOMS].sort());
  });
});
