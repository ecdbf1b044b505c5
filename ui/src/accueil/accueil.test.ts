import { afterEach, describe, expect, it, vi } from 'vitest';
import { attendre, faux_serveur, monter } from '../api/faux_serveur';
import { oublier_langue } from '../langue';

describe('home', () => {
  let fin = () => {};
  afterEach(() => {
    fin();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    localStorage.clear();
    oublier_langue();
  });

  it('shows the last opened project first, exports one with the session, titles as text', async () => {
    localStorage.setItem('zarn-langue', 'it');
    localStorage.setItem('zarn-dernier-manga', '+2');
    localStorage.setItem('zarn-jeton', 'jeton-de-session');
    const telecharges: string[] = [];
    const clic = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      telecharges.push(`${this.download} ${this.href}`);
    });
    URL.createObjectURL = () => 'blob:essai';
    URL.revokeObjectURL = () => {};
    const serveur = faux_serveur([
      { id: 1, titre: 'Primo', profil: null },
      { id: 2, titre: '<b>Secondo</b>', profil: { genre: 'josei', tons: [], monde: 'futur', theme: null, heros: null, fini: true } },
    ]);
    const page = await monter('#/');
    fin = page.fin;
    await attendre(() => page.hote.querySelector('.carte-projet') !== null);
    const titres = [...page.hote.querySelectorAll('.carte-projet-titre')].map((e) => e.textContent);
    expect(titres).toEqual(['<b>Secondo</b>', 'Primo']);
    expect(page.hote.querySelector('.carte-projet b')).toBeNull();
    expect(page.hote.textContent).toContain('Aperto per ultimo');
    expect(page.hote.querySelector('.carte-projet-profil')?.textContent).toBe('Josei · Futuro');
    const menu = page.hote.querySelector<HTMLButtonElement>('[aria-label="Opzioni del progetto <b>Secondo</b>"]')!;
    menu.click();
    const bouton = [...page.hote.querySelectorAll<HTMLButtonElement>('.carte-projet-options button')].find(
      (b) => b.textContent === 'Esporta in .zarn',
    )!;
    bouton.click();
    await attendre(() => telecharges.length > 0);
    expect(telecharges).toEqual(['<b>Secondo</b>.zarn blob:essai']);
    clic.mockRestore();
    expect(serveur.appels.find((a) => a.adresse === '/api/mangas/2/fichier-zarn')?.jeton).toBe('jeton-de-session');
    // The menu closes once the file is handed over.
    await attendre(() => page.hote.querySelector('.carte-projet-options') === null);
    // Opening a project remembers it.
    const carte = page.hote.querySelectorAll<HTMLAnchorElement>('.carte-projet-lien')[1];
    carte.addEventListener('click', (e) => e.preventDefault());
    carte.click();
    expect(localStorage.getItem('zarn-dernier-manga')).toBe('1');
  });

  it('shows the first-run card without projects, and the damaged-file text for a bad .zarn', async () => {
    localStorage.setItem('zarn-langue', 'fr');
    const serveur = faux_serveur();
    const page = await monter('#/');
    fin = page.fin;
    await attendre(() => page.hote.textContent!.includes('Ton co-scénariste pour écrire ton manga.'));
    const choix = page.hote.querySelector<HTMLInputElement>('input[type="file"]')!;
    Object.defineProperty(choix, 'files', { value: [new File(['x'], 'faux.zarn')], configurable: true });
    choix.dispatchEvent(new Event('change'));
    await attendre(() => page.hote.querySelector('[role="alert"]') !== null);
    expect(page.hote.querySelector('[role="alert"]')?.textContent).toBe(
      "Ce fichier .zarn est abîmé ou n'en est pas un. Rien n'a été changé.",
    );
    expect(serveur.appels.find((a) => a.adresse === '/api/fichier-zarn')?.corps).toBeInstanceOf(File);
  });
});
