import { afterEach, describe, expect, it, vi } from 'vitest';
import { monter } from '../api/faux_serveur';
import { oublier_langue } from '../langue';

const attendre = () => new Promise((r) => setTimeout(r, 0));

describe('a project file named by the address', () => {
  let fin: (() => void) | undefined;
  afterEach(() => {
    fin?.();
    vi.unstubAllGlobals();
    localStorage.clear();
    oublier_langue();
    history.replaceState(null, '', '#/');
  });

  async function demarrer(chemin: string, images_vides: unknown[] = []) {
    localStorage.setItem('zarn-langue', 'fr');
    const appels: Array<[string, RequestInit]> = [];
    vi.stubGlobal('fetch', async (adresse: string, init: RequestInit) => {
      appels.push([adresse, init]);
      if (adresse === '/api/fichier-zarn/chemin')
        return new Response(JSON.stringify({ manga_id: 4, titre: 'Kiri (copie)', images_vides }), { status: 200 });
      return new Response('[]', { status: 200 });
    });
    const page = await monter('#/ouvrir-zarn?f=' + encodeURIComponent(chemin));
    fin = page.fin;
    const hote = page.hote;
    return { hote, appels: () => appels.filter(([a]) => a.startsWith('/api/fichier-zarn')) };
  }

  const bouton = (hote: HTMLElement, texte: string) => [...hote.querySelectorAll('button')].find((b) => b.textContent?.trim() === texte)!;

  it('is sent only after the author confirms', async () => {
    const { hote, appels } = await demarrer('/home/a/<b>Kiri</b> & co.zarn');
    await attendre();
    expect(hote.querySelector('[role="dialog"] .chemin-fichier')?.textContent).toBe('/home/a/<b>Kiri</b> & co.zarn');
    expect(hote.querySelector('[role="dialog"] b')).toBeNull();
    expect(appels()).toEqual([]);
    bouton(hote, 'Ouvrir').click();
    await attendre();
    expect(appels().map(([a, i]) => [a, i.method, i.body])).toEqual([
      ['/api/fichier-zarn/chemin', 'POST', JSON.stringify({ chemin: '/home/a/<b>Kiri</b> & co.zarn' })],
    ]);
    expect(hote.textContent).toContain("« Kiri (copie) » est ouvert : c'est un nouveau projet, rien n'a été écrasé.");
    expect(hote.querySelector('[role="dialog"]')).toBeNull();
    expect(location.hash).toBe('#/');
  });

  it('stays open to name the pictures that came in empty, each linked to where it is imported again', async () => {
    const { hote } = await demarrer('/tmp/x.zarn', [
      { table: 'lore_image', id: 12, nom: '<b>Éventail</b>' },
      { table: 'lore_image', id: 13, nom: ' ' },
    ]);
    await attendre();
    bouton(hote, 'Ouvrir').click();
    await attendre();
    const liens = [...hote.querySelectorAll<HTMLAnchorElement>('[role="dialog"] .zarn-images-vides a')];
    expect(liens.map((a) => [a.textContent, a.getAttribute('href')])).toEqual([
      ['La carte dessinée « <b>Éventail</b> »', '#/m/4/univers'],
      ['Une carte dessinée sans nom', '#/m/4/univers'],
    ]);
    expect(hote.querySelector('[role="dialog"] .zarn-images-vides b')).toBeNull();
    // Followed, a link closes the dialog on its way (the navigation itself is the browser's).
    liens[0].addEventListener('click', (e) => e.preventDefault());
    liens[0].click();
    await attendre();
    expect(hote.querySelector('[role="dialog"]')).toBeNull();
  });

  it('closes on "Fermer" once the pictures left empty are named', async () => {
    const { hote } = await demarrer('/tmp/x.zarn', [{ table: 'lore_image', id: 12, nom: 'Carte' }]);
    await attendre();
    bouton(hote, 'Ouvrir').click();
    await attendre();
    expect(hote.querySelector('[role="dialog"] .zarn-images-vides')?.textContent).toContain('La carte dessinée « Carte »');
    bouton(hote, 'Fermer').click();
    await attendre();
    expect(hote.querySelector('[role="dialog"]')).toBeNull();
    expect(location.hash).toBe('#/');
  });

  it('is never sent when the author declines', async () => {
    const { hote, appels } = await demarrer('/tmp/x.zarn');
    await attendre();
    bouton(hote, 'Annuler').click();
    await attendre();
    expect(hote.querySelector('[role="dialog"]')).toBeNull();
    expect(appels()).toEqual([]);
    expect(location.hash).toBe('#/');
  });
});
