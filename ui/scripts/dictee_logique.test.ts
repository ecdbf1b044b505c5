import { describe, expect, it } from 'vitest';
import {
  action_erreur,
  choisir_moteur,
  code_cloud,
  code_micro,
  duree,
  inserer,
  joindre_final,
  lire_reglages,
  partie_libre,
  wav_pcm16,
  zone_vivante,
  type Connaissance,
  type Moteur,
} from './dictee_logique';

const pret = { manque: null, plateforme: 'linux' };
const sans_langue = { manque: 'langue_absente', plateforme: 'linux' };

describe('engine choice', () => {
  it.each<[Moteur, Connaissance, ReturnType<typeof choisir_moteur>]>([
    ['integre', { cloud: true, integre: pret }, { moteur: 'integre', note: '' }],
    ['integre', { cloud: true, integre: sans_langue }, { moteur: 'voxtral', note: 'repli_voxtral' }],
    ['integre', { cloud: false, integre: sans_langue }, { moteur: 'integre', note: '' }],
    ['integre', { cloud: true, integre: null }, { moteur: 'voxtral', note: 'repli_voxtral' }],
    ['integre', { cloud: false, integre: null }, { erreur: 'moteur_absent' }],
    ['integre', { cloud: null, integre: null }, { erreur: 'moteur_absent' }],
    ['voxtral', { cloud: true, integre: pret }, { moteur: 'voxtral', note: '' }],
    ['voxtral', { cloud: false, integre: sans_langue }, { moteur: 'integre', note: 'repli_integre' }],
    ['voxtral', { cloud: false, integre: null }, { erreur: 'sans_cle' }],
  ])('preference %s with %j gives %j', (preference, connu, attendu) => {
    expect(choisir_moteur(preference, connu)).toEqual(attendu);
  });
});

describe('settings', () => {
  const avec = (o: Record<string, string>, lang = '') => lire_reglages((c) => o[c] ?? null, lang);
  it('defaults and ranges', () => {
    expect(avec({})).toEqual({ moteur: 'integre', arret: true, silence: 4, max: 5, libre: false, voix: false, langue: 'fr' });
    expect(avec({ 'zarn-dictee-silence': '31', 'zarn-dictee-max': '0' })).toMatchObject({ silence: 4, max: 5 });
    expect(avec({ 'zarn-dictee-silence': '30', 'zarn-dictee-max': '10' })).toMatchObject({ silence: 30, max: 10 });
    expect(avec({ 'zarn-dictee-silence': '2.5', 'zarn-dictee-arret': '0' })).toMatchObject({ silence: 4, arret: false });
    expect(avec({ 'zarn-dictee-moteur': 'voxtral', 'zarn-dictee-libre': '1', 'zarn-voix': '1' })).toMatchObject({
      moteur: 'voxtral',
      libre: true,
      voix: true,
    });
  });
  it.each([
    [{ 'zarn-langue': 'de-AT' }, 'en', 'de'],
    [{}, 'es-ES', 'es'],
    [{}, '', 'fr'],
  ])('language from %j and lang %s is %s', (o, lang, langue) => {
    expect(avec(o, lang).langue).toBe(langue);
  });
});

describe('live writing of the built-in engine', () => {
  it.each([
    ['Il pleut.', '', 'bonjour', 'Bonjour'],
    ['Il pleut', '', 'bonjour', 'bonjour'],
    ['', '', 'bonjour', 'Bonjour'],
    ['Il pleut\n', '', 'été', 'Été'],
    ['Oui ', 'il pleut', ', et il vente', 'il pleut, et il vente'],
    ['', 'Il pleut.', 'demain', 'Il pleut. Demain'],
    ['', 'Il pleut', 'demain…', 'Il pleut demain…'],
    ['', 'Il pleut ', 'demain', 'Il pleut demain'],
    ['x', 'a', '   ', 'a'],
  ])('before %j, fixed %j, final %j gives %j', (avant, fixe, texte, attendu) => {
    expect(joindre_final(avant, fixe, texte)).toBe(attendu);
  });

  it.each([
    ['Il pleut.', '', 'Bonjour', '', ' Bonjour'],
    ['Il pleut. ', '', 'Bonjour', '', 'Bonjour'],
    ['', 'la suite', 'Bonjour', '', 'Bonjour '],
    ['a', ' b', 'Fixe', 'hypo', ' Fixe hypo'],
    ['a', '', '', '', ''],
    ['', '', '', 'en cours', 'en cours'],
  ])('zone between %j and %j for %j + %j is %j', (avant, apres, fixe, hypothese, zone) => {
    expect(zone_vivante(avant, apres, fixe, hypothese).texte).toBe(zone);
  });

  it('says where the hypothesis starts', () => {
    const z = zone_vivante('Il pleut.', '', 'Oui', 'non');
    expect(z.texte.slice(z.debut_hypothese)).toBe('non');
    expect(z.texte.slice(z.debut_corps)).toBe('Oui non');
  });
});

describe('cloud results', () => {
  it.each([
    ['', 0, 0, 'Bonjour', 'Bonjour', 7],
    ['Il pleut', 8, 8, 'bonjour', 'Il pleut bonjour', 16],
    ['ab', 1, 1, 'X', 'a X b', 3],
    ['a b', 1, 2, 'X', 'a X b', 3],
    ['abc', 99, 120, 'X', 'abc X', 5],
    ['abc', -4, 1, 'X', 'X bc', 1],
  ])('%j with [%d, %d) replaced by %j gives %j, caret at %d', (valeur, debut, fin, texte, attendu, curseur) => {
    expect(inserer(valeur, debut, fin, texte)).toEqual({ valeur: attendu, curseur });
  });

  it.each([
    [200, 'sans_cle', 'sans_cle'],
    [503, 'adresse_refusee', 'adresse_refusee'],
    [401, 'cle_refusee', 'cle_refusee'],
    [429, 'quota', 'quota'],
    [502, 'hors_ligne', 'hors_ligne'],
    [422, 'vide', 'rien'],
    [422, 'trop_court', 'rien'],
    [413, undefined, 'lent'],
    [502, 'autre', 'echec'],
    [500, undefined, 'echec'],
  ])('status %d with code %s shows %s', (statut, code, attendu) => {
    expect(code_cloud(statut, code)).toBe(attendu);
  });

  it.each([
    ['NotFoundError', 'micro_absent'],
    ['OverconstrainedError', 'micro_absent'],
    ['NotReadableError', 'micro_occupe'],
    ['AbortError', 'micro_occupe'],
    ['NotAllowedError', 'micro_refuse'],
    ['', 'micro_refuse'],
  ])('microphone error %s is %s', (nom, code) => {
    expect(code_micro(nom)).toBe(code);
  });

  it('writes a 16 kHz mono 16-bit WAV, samples clamped', () => {
    const w = new DataView(wav_pcm16(new Float32Array([0, 1, -1, 2, -2, 0.5])));
    const ascii = (o: number, n: number) => String.fromCharCode(...Array.from({ length: n }, (_, i) => w.getUint8(o + i)));
    expect(w.byteLength).toBe(44 + 12);
    expect([ascii(0, 4), w.getUint32(4, true), ascii(8, 8), w.getUint32(16, true)]).toEqual(['RIFF', 48, 'WAVEfmt ', 16]);
    expect([w.getUint16(20, true), w.getUint16(22, true), w.getUint32(24, true), w.getUint32(28, true)]).toEqual([1, 1, 16000, 32000]);
    expect([w.getUint16(32, true), w.getUint16(34, true), ascii(36, 4), w.getUint32(40, true)]).toEqual([2, 16, 'data', 12]);
    expect(Array.from({ length: 6 }, (_, i) => w.getInt16(44 + 2 * i, true))).toEqual([0, 32767, -32768, 32767, -32768, 16383]);
  });

  it.each([
    [0, '0:00'],
    [59_999, '0:59'],
    [300_000, '5:00'],
  ])('%d ms reads %s', (ms, t) => expect(duree(ms)).toBe(t));
});

describe('error actions', () => {
  const linux = { manque: null, plateforme: 'linux' };
  const windows = { manque: null, plateforme: 'windows' };
  it.each<[string, Parameters<typeof action_erreur>[1], string]>([
    ['sans_cle', { integre: null, source: '', cible: true }, 'ouvrir_reglages'],
    ['adresse_refusee', { integre: linux, source: 'voxtral', cible: true }, 'ouvrir_reglages'],
    ['moteur_absent', { integre: null, source: '', cible: false }, 'ouvrir_reglages'],
    ['cle_refusee', { integre: linux, source: 'voxtral', cible: true }, 'ouvrir_reglages'],
    ['langue_absente', { integre: windows, source: 'integre', cible: true }, 'ouvrir_langue'],
    ['langue_absente', { integre: linux, source: 'integre', cible: true }, ''],
    ['micro_refuse', { integre: windows, source: 'integre', cible: true }, 'ouvrir_micro'],
    ['micro_refuse', { integre: windows, source: 'voxtral', cible: true }, ''],
    ['rien', { integre: linux, source: 'integre', cible: true }, 'reessayer'],
    ['quota', { integre: null, source: 'voxtral', cible: true }, 'reessayer'],
    ['rien', { integre: null, source: 'voxtral', cible: false }, ''],
  ])('%s with %j offers %j', (code, o, action) => {
    expect(action_erreur(code, o)).toBe(action);
  });
});

describe("the microphone's room on a field", () => {
  const champ = { top: 100, bottom: 300, left: 0, right: 400 };
  it.each<[string, Array<typeof champ>, typeof champ]>([
    ['nothing over it', [], champ],
    ['something beside it', [{ top: 0, bottom: 90, left: 0, right: 400 }], champ],
    // The agent's sheet over the field's lower part, as on a phone: the part above it.
    ['a sheet over its lower part', [{ top: 220, bottom: 800, left: 0, right: 400 }], { top: 100, bottom: 220, left: 0, right: 400 }],
    // A side panel over its right: the part before it.
    ['a panel over its right', [{ top: 0, bottom: 800, left: 300, right: 700 }], { top: 100, bottom: 300, left: 0, right: 300 }],
    // The corner's buttons in its lower right corner: the larger of the parts around them.
    ['buttons in its corner', [{ top: 250, bottom: 320, left: 200, right: 420 }], { top: 100, bottom: 250, left: 0, right: 400 }],
    ['tall buttons in its corner', [{ top: 150, bottom: 320, left: 300, right: 420 }], { top: 100, bottom: 300, left: 0, right: 300 }],
    [
      'two parts one after the other',
      [
        { top: 220, bottom: 800, left: 0, right: 400 },
        { top: 0, bottom: 800, left: 300, right: 700 },
      ],
      { top: 100, bottom: 220, left: 0, right: 300 },
    ],
    ['covered whole', [{ top: 0, bottom: 800, left: 0, right: 800 }], { top: 100, bottom: 100, left: 0, right: 400 }],
  ])('%s', (_nom, dessus, attendu) => {
    const r = partie_libre(champ, dessus);
    expect(r).toEqual(attendu);
  });
});
