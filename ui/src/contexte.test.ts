import { createRoot } from 'solid-js';
import { afterEach, describe, expect, it } from 'vitest';
import { monter } from './api/faux_serveur';
import { creer_zarn, fichier_depuis_adresse } from './contexte';
import { oublier_langue, type LangueInterface } from './langue';
import { creer_routeur } from './routeur';

describe('fichier_depuis_adresse', () => {
  it.each([
    ['#/ouvrir-zarn?f=%2Fhome%2Fa%2Fmon%20manga.zarn', '/home/a/mon manga.zarn'],
    ['#/ouvrir-zarn?f=', null],
    ['#/ouvrir-zarn?f=%E0%A4%A', null],
    ['#/ouvrir-zarn', null],
    ['#/m/3', null],
    ['', null],
  ])('%s gives %s', (hash, attendu) => {
    expect(fichier_depuis_adresse(hash)).toBe(attendu);
  });
});

describe('App', () => {
  let fin: (() => void) | undefined;
  afterEach(() => {
    fin?.();
    localStorage.clear();
    oublier_langue();
    for (const a of ['data-theme', 'data-palette', 'data-taille', 'data-calme']) document.documentElement.removeAttribute(a);
  });

  it('applies the stored settings to the root element and writes changes back', async () => {
    localStorage.setItem('zarn-theme', 'clair');
    localStorage.setItem('zarn-palette', 'jade');
    localStorage.setItem('zarn-calme', 'oui');
    localStorage.setItem('zarn-taille', 'grande');
    localStorage.setItem('zarn-langue', 'it');
    const { z, hote, fin: f } = await monter('');
    fin = f;
    const racine = document.documentElement;
    expect(racine.getAttribute('data-theme')).toBe('clair');
    expect(racine.getAttribute('data-palette')).toBe('jade');
    expect(racine.getAttribute('data-taille')).toBe('grande');
    expect(racine.getAttribute('data-calme')).toBe('');
    expect(hote.textContent).toContain('Vai al contenuto');

    z.reglages.calme[1](false);
    z.reglages.taille[1]('normale');
    z.reglages.palette[1]('ciel');
    expect(racine.hasAttribute('data-calme')).toBe(false);
    expect(racine.hasAttribute('data-taille')).toBe(false);
    expect(racine.getAttribute('data-palette')).toBe('ciel');
    expect(localStorage.getItem('zarn-calme')).toBe('non');
    expect(localStorage.getItem('zarn-palette')).toBe('ciel');

    await z.choisir_langue('es');
    expect(hote.textContent).toContain('Ir al contenido');
    expect(racine.lang).toBe('es');
  });

  it('tells the music script about the settings, volume over 100', async () => {
    const appels: unknown[] = [];
    window.zarnMusique = { regler: (o) => appels.push(o) };
    localStorage.setItem('zarn-musique', 'oui');
    localStorage.setItem('zarn-musique-piste', '2');
    const { z, fin: f } = await monter('');
    fin = f;
    expect(appels.at(-1)).toEqual({ actif: true, piste: 2, volume: 0.5 });
    z.reglages.musique_source[1]('lien');
    expect(appels.at(-1)).toEqual({ actif: false, piste: 2, volume: 0.5 });
    delete window.zarnMusique;
  });
});

// A language choice is kept before its texts arrive; of two choices on their way, the author's
// latest wins whatever order their texts come in; texts that fail leave the shown language kept.
describe('choosing a language', () => {
  afterEach(() => {
    localStorage.clear();
    oublier_langue();
  });

  it('keeps the choice first, and lets the latest one win', async () => {
    localStorage.setItem('zarn-langue', 'fr');
    const attentes = new Map<LangueInterface, { ok: () => void; echec: () => void }>();
    const charger = (l: LangueInterface) =>
      new Promise<void>((ok, echec) => attentes.set(l, { ok, echec: () => echec(new Error(`${l} absent`)) }));
    await createRoot(async (fin) => {
      const z = creer_zarn('', creer_routeur(), charger);
      const de = z.choisir_langue('de');
      // A reload now opens in German.
      expect(localStorage.getItem('zarn-langue')).toBe('de');
      expect(z.langue()).toBe('fr');
      const it_ = z.choisir_langue('it');
      expect(localStorage.getItem('zarn-langue')).toBe('it');
      attentes.get('it')!.ok();
      await it_;
      expect(z.langue()).toBe('it');
      // German's texts come last: the page stays in Italian.
      attentes.get('de')!.ok();
      await de;
      expect(z.langue()).toBe('it');
      expect(localStorage.getItem('zarn-langue')).toBe('it');
      // Texts that fail: the shown language stays, and so does the stored one.
      const pt = z.choisir_langue('pt');
      expect(localStorage.getItem('zarn-langue')).toBe('pt');
      attentes.get('pt')!.echec();
      await expect(pt).rejects.toThrow('pt absent');
      expect(z.langue()).toBe('it');
      expect(localStorage.getItem('zarn-langue')).toBe('it');
      // An earlier choice that fails after a later one says nothing and undoes nothing.
      const es = z.choisir_langue('es');
      const en = z.choisir_langue('en');
      attentes.get('es')!.echec();
      await expect(es).resolves.toBeUndefined();
      expect(localStorage.getItem('zarn-langue')).toBe('en');
      attentes.get('en')!.ok();
      await en;
      expect(z.langue()).toBe('en');
      fin();
    });
  });
});
