import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { EtatMiseAJour } from '../api/maj';
import { charger_langue, traduire } from '../traduction';
import { texte_progres } from './actions';
import { ESSAIS_AU_DEPART, INTERVALLE_ESSAI_MS, INTERVALLE_JOUR_MS, planifier_verifications, version_a_annoncer } from './verifications';

describe('automatic update checks', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // The answers in turn, the last one repeated; the times (ms from the start) of the checks sent.
  function suivre(reponses: Array<boolean | null>) {
    const envois: number[] = [];
    let i = 0;
    const depart = Date.now();
    const arreter = planifier_verifications(async () => {
      const r = reponses[Math.min(i++, reponses.length - 1)];
      if (r !== null) envois.push(Date.now() - depart);
      return r;
    });
    return { envois, arreter };
  }

  it('checks at once, then every 20 s while the checks fail, fifteen times at most, then once a day', async () => {
    const { envois, arreter } = suivre([false]);
    await vi.advanceTimersByTimeAsync(INTERVALLE_ESSAI_MS * 20);
    expect(envois).toEqual(Array.from({ length: ESSAIS_AU_DEPART }, (_, n) => n * INTERVALLE_ESSAI_MS));
    await vi.advanceTimersByTimeAsync(INTERVALLE_JOUR_MS);
    expect(envois).toHaveLength(ESSAIS_AU_DEPART + 1);
    expect(envois.at(-1)).toBe((ESSAIS_AU_DEPART - 1) * INTERVALLE_ESSAI_MS + INTERVALLE_JOUR_MS);
    arreter();
  });

  it('stops the 20 s retries after the first check that succeeds', async () => {
    const { envois, arreter } = suivre([false, false, true, false]);
    await vi.advanceTimersByTimeAsync(INTERVALLE_JOUR_MS - 1);
    expect(envois).toEqual([0, INTERVALLE_ESSAI_MS, 2 * INTERVALLE_ESSAI_MS]);
    await vi.advanceTimersByTimeAsync(2 * INTERVALLE_ESSAI_MS + 1);
    // A failed daily check does not bring the 20 s retries back.
    await vi.advanceTimersByTimeAsync(INTERVALLE_ESSAI_MS * 5);
    expect(envois).toEqual([0, INTERVALLE_ESSAI_MS, 2 * INTERVALLE_ESSAI_MS, 2 * INTERVALLE_ESSAI_MS + INTERVALLE_JOUR_MS]);
    arreter();
  });

  it('sends nothing while the checks are off, and starts counting when they come back on', async () => {
    const { envois, arreter } = suivre([null, null, null, false]);
    await vi.advanceTimersByTimeAsync(INTERVALLE_ESSAI_MS * 2);
    expect(envois).toEqual([]);
    await vi.advanceTimersByTimeAsync(INTERVALLE_ESSAI_MS * 20);
    expect(envois).toHaveLength(ESSAIS_AU_DEPART);
    expect(envois[0]).toBe(3 * INTERVALLE_ESSAI_MS);
    arreter();
  });

  it('sends nothing more once stopped, even when a check was on its way', async () => {
    let fin: (r: boolean) => void = () => {};
    let envois = 0;
    const arreter = planifier_verifications(() => {
      envois += 1;
      return new Promise<boolean>((ok) => (fin = ok));
    });
    arreter();
    fin(false);
    await vi.advanceTimersByTimeAsync(INTERVALLE_JOUR_MS * 2);
    expect(envois).toBe(1);
  });
});

describe('version_a_annoncer', () => {
  const etat = (nouvelle: string | null, echec = false): EtatMiseAJour => ({
    actuelle: '0.1.6',
    configuree: true,
    nouvelle: nouvelle === null ? null : { version: nouvelle, lien: 'https://exemple.org/zarn', notes: null },
    echec,
    installable: false,
    prete: false,
    paquet: null,
    passage_release: false,
    adresse_refusee: null,
  });
  it.each([
    ['a newer version', etat('0.2.0'), null, '0.2.0'],
    ['the version put off', etat('0.2.0'), '0.2.0', null],
    ['a later version than the one put off', etat('0.3.0'), '0.2.0', '0.3.0'],
    ['no newer version', etat(null), null, null],
    ['a failed check', etat('0.2.0', true), null, null],
    ['no check yet', null, null, null],
  ])('%s', (_, e, ignoree, attendu) => {
    expect(version_a_annoncer(e, ignoree)?.version ?? null).toBe(attendu);
  });
});

describe('texte_progres', () => {
  it.each([
    [{ recu: 3 * 1024 * 1024 + 200 * 1024, total: 41 * 1024 * 1024 }, 'fr', 'Téléchargement… 3,2 / 41 Mo'],
    [{ recu: 512 * 1024, total: null }, 'fr', 'Téléchargement… 0,5 Mo'],
    [{ recu: 1536 * 1024, total: null }, 'de', 'Wird heruntergeladen… 1,5 MB'],
    [{ recu: 0, total: 1024 * 1024 }, 'fr', 'Téléchargement… 0 / 1 Mo'],
  ] as const)('%o in %s', async (i, langue, attendu) => {
    await charger_langue(langue);
    expect(texte_progres(i, (cle, v) => traduire(cle, v, langue), langue)).toBe(attendu);
  });
});
