import { render } from 'solid-js/web';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { App } from '../app';
import { creer_zarn } from '../contexte';
import { oublier_langue } from '../langue';
import { charger_langue } from '../traduction';
import { coquille_entiere, lancer_tardifs } from './tardifs';

// What lancer_tardifs starts besides the shell: not under test here.
vi.mock('./tardifs_dictee', () => ({ demarrer_dictee: vi.fn(async () => {}) }));
vi.mock('../maj/verifications', () => ({ demarrer_maj: vi.fn() }));

describe('the shell before and after the first screen', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    localStorage.clear();
    oublier_langue();
    history.replaceState(null, '', '#/');
  });

  it('draws the corner and the file confirmation, and reads the account and Google, only once the first screen is there', async () => {
    localStorage.setItem('zarn-langue', 'fr');
    const appels: string[] = [];
    vi.stubGlobal('fetch', async (adresse: string) => {
      appels.push(adresse);
      return new Response('[]', { status: 200 });
    });
    history.replaceState(null, '', '#/ouvrir-zarn?f=' + encodeURIComponent('/tmp/k.zarn'));
    const z = creer_zarn(location.hash);
    await charger_langue(z.langue());
    const hote = document.createElement('div');
    document.body.append(hote);
    // The projects list never answers: the first screen is not there yet.
    const fin = render(() => App({ zarn: z, lire_projets: () => new Promise(() => {}) }), hote);
    try {
      await new Promise((ok) => setTimeout(ok, 0));
      expect(hote.querySelector('header.bandeau')).not.toBeNull();
      expect(hote.querySelector('.coin')).toBeNull();
      expect(hote.querySelector('[role="dialog"]')).toBeNull();
      expect(coquille_entiere()).toBe(false);
      expect(appels.filter((a) => a.startsWith('/api/compte') || a.startsWith('/api/google'))).toEqual([]);

      lancer_tardifs();
      await new Promise((ok) => setTimeout(ok, 0));
      expect(coquille_entiere()).toBe(true);
      expect([...hote.querySelectorAll('.coin-bouton')].map((b) => b.textContent)).toEqual(['Aide']);
      expect(hote.querySelector('[role="dialog"] .chemin-fichier')?.textContent).toBe('/tmp/k.zarn');
      await vi.waitFor(() => expect(appels).toContain('/api/compte'));
      await vi.waitFor(() => expect(appels).toContain('/api/google'));
    } finally {
      fin();
      hote.remove();
    }
  });
});
