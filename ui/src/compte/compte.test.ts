import { createRoot, createSignal } from 'solid-js';
import { describe, expect, it, vi } from 'vitest';
import type { EtatCompte } from '../api/compte';
import type { EtatGoogle } from '../api/google';
import { conseil_google, demander_cle_google, google_a_relire, statut_google, vue_google } from './google';
import { etat_indicateur } from './indicateur';
import { image_qr } from './cle';
import { charger_langue, traduire } from '../traduction';
import { message_code, taille_lisible } from './textes';
import { RELECTURE_GOOGLE_MS, suivre_fin_de_run, suivre_google } from './suivi_synchro';

const compte = (plus: Partial<EtatCompte> = {}): EtatCompte => ({
  adresse: 'https://nuage.exemple',
  connecte: true,
  email: 'a@b.fr',
  cle_presente: true,
  connexion_en_attente: false,
  lien_connexion: null,
  derniere_synchro: 1,
  en_cours: false,
  erreur: null,
  credits: 3,
  agent_en_ligne: true,
  images_a_remplacer: [],
  adresse_refusee: null,
  ...plus,
});

const google = (plus: Partial<EtatGoogle> = {}): EtatGoogle => ({
  configure: true,
  connecte: true,
  email: 'a@b.fr',
  connexion_en_attente: false,
  lien_connexion: null,
  statut: 'a_jour',
  derniere_synchro: null,
  conflits: 0,
  appareils: [],
  espace_octets: null,
  erreur: null,
  accueil: false,
  rappel: false,
  images_a_remplacer: [],
  adresse_refusee: null,
  ...plus,
});

describe('etat_indicateur', () => {
  it.each<[string, EtatCompte | undefined, ReturnType<typeof etat_indicateur>]>([
    ['not read', undefined, null],
    ['no service', compte({ adresse: '', connecte: false }), null],
    ['signed out', compte({ connecte: false }), 'offre'],
    ['waiting in the browser', compte({ connecte: false, connexion_en_attente: true }), 'offre'],
    ['signed in', compte(), 'a_jour'],
    ['a run, even after an error', compte({ en_cours: true, erreur: 'serveur' }), 'en_cours'],
    ['offline', compte({ erreur: 'hors_ligne' }), 'hors_ligne'],
    ['a key to type', compte({ erreur: 'cle_absente' }), 'erreur'],
    ['a refused second run is no fault', compte({ erreur: 'deja_en_cours' }), 'a_jour'],
  ])('%s', (_cas, e, attendu) => {
    expect(etat_indicateur(e)).toBe(attendu);
  });
});

describe('Google state', () => {
  it.each<[string, EtatGoogle, string]>([
    ['not configured', google({ configure: false, connecte: false }), 'non_configure'],
    ['signed out', google({ connecte: false }), 'deconnecte'],
    ['signed in without a client id stays signed in', google({ configure: false }), 'connecte'],
    ['an address refused here turns it off, signed in or not', google({ adresse_refusee: 'ZARN_GOOGLE_API_ADRESSE' }), 'coupe'],
    ['off before anything else', google({ connecte: false, adresse_refusee: 'ZARN_GOOGLE_JETON_ADRESSE' }), 'coupe'],
  ])('view: %s', (_cas, e, attendu) => {
    expect(vue_google(e)).toBe(attendu);
  });

  it.each<[string, EtatGoogle, 'accueil' | 'rappel' | null]>([
    ['welcome first', google({ connecte: false, accueil: true, rappel: false }), 'accueil'],
    ['then the reminder', google({ connecte: false, accueil: false, rappel: true }), 'rappel'],
    ['neither once both are seen', google({ connecte: false }), null],
    ['never while signed in', google({ accueil: true }), null],
    ['never without a client id', google({ configure: false, connecte: false, accueil: true }), null],
  ])('hint: %s', (_cas, e, attendu) => {
    expect(conseil_google(e)).toBe(attendu);
  });

  it.each<[string | null, boolean]>([
    ['cle_absente', true],
    ['cle_differente', true],
    ['cle_invalide', true],
    ['phrase_invalide', true],
    ['effacement_sans_cle', true],
    ['effacement_incertain', false],
    ['hors_ligne', false],
    ['session_expiree', false],
    [null, false],
  ])('asks for the twelve words after %s: %s', (erreur, attendu) => {
    expect(demander_cle_google(google({ erreur }))).toBe(attendu);
    expect(demander_cle_google(google({ erreur, connecte: false }))).toBe(false);
  });

  it.each<[string, EtatGoogle, string | null]>([
    ['up to date after a run', google({ derniere_synchro: 1 }), 'a_jour'],
    ['not up to date before any run', google(), null],
    ['changes waiting before any run', google({ statut: 'en_attente' }), 'en_attente'],
    ['running', google({ statut: 'en_cours' }), 'en_cours'],
    ['nothing while the words are asked for', google({ derniere_synchro: 1, erreur: 'cle_absente' }), null],
    ['a failure other than the key', google({ derniere_synchro: 1, statut: 'hors_ligne', erreur: 'hors_ligne' }), 'hors_ligne'],
  ])('shows the sync state %s', (_, e, attendu) => {
    expect(statut_google(e)).toBe(attendu);
  });

  it('asks the state again only while a sign-in waits or a run goes', () => {
    expect(google_a_relire(undefined)).toBe(false);
    expect(google_a_relire(google())).toBe(false);
    expect(google_a_relire(google({ statut: 'en_cours' }))).toBe(true);
    expect(google_a_relire(google({ connecte: false, statut: 'deconnecte', connexion_en_attente: true }))).toBe(true);
  });
});

describe('texts', () => {
  it.each<[number, string, string]>([
    [0, 'en', '0 byte'],
    [1023, 'en', '1,023 byte'],
    [1536, 'en', '1.5 kB'],
    [10 * 1024 * 1024, 'fr', '10 Mo'],
    [3.25 * 1024 ** 3, 'de', '3,3 GB'],
  ])('%d bytes in %s', (octets, langue, attendu) => {
    expect(taille_lisible(octets, langue).replace(/\s/g, ' ')).toBe(attendu);
  });

  it.each<[string, 'compte' | 'google', string, string]>([
    ["the section's own sentence", 'google', 'hors_ligne', 'google.erreur.hors_ligne'],
    ["a database's code as the server's replies say it", 'google', 'base_occupee', 'erreur.base_occupee'],
    ["a database's code as the server's replies say it", 'compte', 'base_occupee', 'erreur.base_occupee'],
  ])('%s: %s %s', async (_cas, famille, code, cle) => {
    await charger_langue('de');
    const t = (c: string, v?: Record<string, string>) => traduire(c, v, 'de');
    expect(message_code(famille, code, t, 'de')).toBe(traduire(cle, {}, 'de'));
    expect(traduire(cle, {}, 'de')).not.toBe(cle);
  });

  it('names a code this build does not know', async () => {
    await charger_langue('en');
    const t = (c: string, v?: Record<string, string>) => traduire(c, v, 'en');
    expect(message_code('google', 'code_futur', t, 'en')).toContain('code_futur');
  });

  it('keeps the QR drawing as an image address, never as markup', () => {
    const svg = '<svg xmlns="http://www.w3.org/2000/svg"><rect fill="#ffffff"/></svg>';
    const adresse = image_qr(svg);
    expect(adresse.startsWith('data:image/svg+xml;charset=utf-8,')).toBe(true);
    expect(adresse).not.toMatch(/[<>"#]/);
    expect(decodeURIComponent(adresse.slice(adresse.indexOf(',') + 1))).toBe(svg);
  });
});

describe('the projects list following syncs', () => {
  it('is read again each time a run ended, never at the first reading nor for a failed one', async () => {
    const [fin, poser_fin] = createSignal<number | null | undefined>(undefined);
    const relire = vi.fn();
    const arreter = createRoot((arreter) => {
      suivre_fin_de_run(fin, relire);
      return arreter;
    });
    const suite: Array<[number | null | undefined, number]> = [
      // The first reading: the list came with the page.
      [null, 0],
      // The same state read again, then a failed reading: nothing.
      [null, 0],
      [undefined, 0],
      // A first run, then the next one; read again after a failed reading, the same end is no run.
      [1000, 1],
      [undefined, 1],
      [1000, 1],
      [2000, 2],
      // Signed out, then a run after signing in again.
      [null, 2],
      [3000, 3],
    ];
    for (const [valeur, fois] of suite) {
      poser_fin(valeur);
      expect(relire, String(valeur)).toHaveBeenCalledTimes(fois);
    }
    arreter();
  });

  it("reads Google's state after the first screen, then again only while signed in", async () => {
    vi.useFakeTimers();
    try {
      const etats = [google({ derniere_synchro: null }), google({ derniere_synchro: 5 }), google({ connecte: false })];
      const lire = vi.fn(async () => ({ ok: true as const, valeur: etats[Math.min(lire.mock.calls.length - 1, etats.length - 1)] }));
      const [pret, poser_pret] = createSignal(false);
      const { lu, arreter } = createRoot((arreter) => ({ lu: suivre_google(pret, lire), arreter }));
      await vi.advanceTimersByTimeAsync(RELECTURE_GOOGLE_MS);
      expect(lire).not.toHaveBeenCalled();
      poser_pret(true);
      await vi.advanceTimersByTimeAsync(0);
      expect(lire).toHaveBeenCalledTimes(1);
      expect(lu()?.derniere_synchro).toBeNull();
      await vi.advanceTimersByTimeAsync(RELECTURE_GOOGLE_MS);
      expect(lire).toHaveBeenCalledTimes(2);
      expect(lu()?.derniere_synchro).toBe(5);
      // Signed out: no more readings, however long the page stays.
      await vi.advanceTimersByTimeAsync(RELECTURE_GOOGLE_MS);
      expect(lire).toHaveBeenCalledTimes(3);
      await vi.advanceTimersByTimeAsync(10 * RELECTURE_GOOGLE_MS);
      expect(lire).toHaveBeenCalledTimes(3);
      arreter();
    } finally {
      vi.useRealTimers();
    }
  });
});
