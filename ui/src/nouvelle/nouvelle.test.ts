import { afterEach, describe, expect, it, vi } from 'vitest';
import { attendre, bouton, faux_serveur, monter } from '../api/faux_serveur';
import { oublier_langue } from '../langue';

describe('new-project path', () => {
  let fin = () => {};
  afterEach(() => {
    fin();
    vi.unstubAllGlobals();
    localStorage.clear();
    oublier_langue();
  });

  const carte = (hote: HTMLElement, cle: string) => hote.querySelector<HTMLButtonElement>(`[data-cle="${cle}"]`)!;

  it('keeps at most two tones, survives a reload and creates the project in one call', async () => {
    localStorage.setItem('zarn-langue', 'fr');
    const serveur = faux_serveur();
    let page = await monter('#/nouvelle');
    fin = page.fin;
    await attendre(() => page.hote.querySelector('[data-cle]') !== null);
    carte(page.hote, 'shojo').click();
    bouton(page.hote, 'Suivant').click();
    for (const t of ['leger', 'emouvant', 'sombre']) carte(page.hote, t).click();
    expect(page.hote.querySelector('.compte-tons')?.textContent).toBe('2 tons choisis');
    expect(carte(page.hote, 'sombre').getAttribute('aria-pressed')).toBe('false');
    carte(page.hote, 'leger').click();
    expect(page.hote.querySelector('.compte-tons')?.textContent).toBe('1 ton choisi');
    bouton(page.hote, 'Suivant').click();

    // A closed window: the page starts again from the stored draft.
    fin();
    page = await monter('#/nouvelle');
    fin = page.fin;
    await attendre(() => page.hote.querySelector('[data-cle]') !== null);
    expect(page.hote.textContent).toContain('Question 3 sur 5');
    bouton(page.hote, '← Question précédente').click();
    expect(carte(page.hote, 'emouvant').getAttribute('aria-pressed')).toBe('true');
    for (let i = 0; i < 4; i++) bouton(page.hote, 'Suivant').click();
    const titre = page.hote.querySelector<HTMLInputElement>('#parcours-titre')!;
    titre.value = '<i>Deux lunes</i>';
    titre.dispatchEvent(new Event('input', { bubbles: true }));
    bouton(page.hote, 'Suivant').click();
    expect(page.hote.querySelector('.couverture-titre')?.textContent).toBe('<i>Deux lunes</i>');
    expect(page.hote.querySelector('.couverture i')).toBeNull();
    bouton(page.hote, "C'est parti").click();

    await attendre(() => page.hote.textContent!.includes('Ton manga est créé. À toi de jouer.'));
    const creations = serveur.appels.filter((a) => a.methode === 'POST');
    expect(creations).toEqual([
      {
        methode: 'POST',
        adresse: '/api/mangas/nouveau',
        langue: 'fr',
        corps: { titre: '<i>Deux lunes</i>', profil: { genre: 'shojo', tons: ['emouvant'], monde: null, theme: null, heros: null } },
      },
    ]);
    expect(localStorage.getItem('zarn-nouvelle-brouillon')).toBeNull();
    expect(localStorage.getItem('zarn-dernier-manga')).toBe('1');
    // The new project opens on its dashboard.
    expect(location.hash).toBe('#/m/1');
  });

  it('keeps the answers and shows the error when the creation fails', async () => {
    localStorage.setItem('zarn-langue', 'de');
    vi.stubGlobal('fetch', async () => new Response('<html>502</html>', { status: 502 }));
    const page = await monter('#/nouvelle');
    fin = page.fin;
    await attendre(() => page.hote.querySelector('[data-cle]') !== null);
    carte(page.hote, 'kodomo').click();
    for (let i = 0; i < 6; i++) bouton(page.hote, 'Weiter').click();
    bouton(page.hote, "Los geht's").click();
    await attendre(() => page.hote.querySelector('[role="alert"]') !== null);
    expect(page.hote.querySelector('[role="alert"]')?.textContent).toBe(
      'Zarn antwortet gerade nicht. Nichts ist verloren, versuch es gleich noch einmal.',
    );
    expect(JSON.parse(localStorage.getItem('zarn-nouvelle-brouillon')!).reponses.genre).toBe('kodomo');
    expect(location.hash).toBe('#/nouvelle');
  });
});
