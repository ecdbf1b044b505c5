// For the screen tests: a fetch that answers the project routes from memory, and a mounted App.
import { render } from 'solid-js/web';
import { vi } from 'vitest';
import { App } from '../app';
import { creer_zarn, type Zarn } from '../contexte';
import { montrer_coquille } from '../coquille/tardifs';
import { charger_langue } from '../traduction';

export interface MangaFaux {
  id: number;
  titre: string;
  profil: Record<string, unknown> | null;
}

export function faux_serveur(mangas: MangaFaux[] = []) {
  const appels: Array<{ methode: string; adresse: string; corps: unknown; langue: string; jeton?: string }> = [];
  const json = (statut: number, v: unknown) => new Response(JSON.stringify(v), { status: statut });
  vi.stubGlobal('fetch', async (adresse: string, init: RequestInit) => {
    const corps = typeof init.body === 'string' ? JSON.parse(init.body) : (init.body ?? null);
    const methode = init.method ?? 'GET';
    const entetes = init.headers as Record<string, string>;
    appels.push({ methode, adresse, corps, langue: entetes['x-zarn-langue'], jeton: entetes['x-zarn-jeton'] });
    if (adresse === '/api/mangas') return json(200, mangas);
    if (adresse === '/api/mangas/nouveau') {
      const c = corps as { titre: string; profil: Record<string, unknown> };
      const m = { id: mangas.length + 1, titre: c.titre.trim() || 'Mon manga sans titre', profil: { ...c.profil, fini: true } };
      mangas.push(m);
      return json(200, m);
    }
    if (adresse === '/api/fichier-zarn') return json(422, { code: 'zarn_abime', message: 'fichier abîmé' });
    const fichier = /^\/api\/mangas\/(\d+)\/fichier-zarn$/.exec(adresse);
    const exporte = fichier && mangas.find((x) => x.id === Number(fichier[1]));
    if (exporte)
      return new Response(new Uint8Array([0x50, 0x4b, 3, 4]), {
        status: 200,
        headers: { 'content-disposition': `attachment; filename*=UTF-8''${encodeURIComponent(exporte.titre)}.zarn` },
      });
    const profil = /^\/api\/mangas\/(\d+)\/profil$/.exec(adresse);
    const m = profil && mangas.find((x) => x.id === Number(profil[1]));
    if (m && methode === 'GET')
      return json(200, {
        titre: m.titre,
        profil: m.profil ?? { genre: null, tons: [], monde: null, theme: null, heros: null, fini: false },
      });
    return json(404, { code: 'introuvable', message: "Cet élément n'existe pas ou plus." });
  });
  return { mangas, appels };
}

// Starts the page at a fragment, as after a (re)load: the dictionaries first, then the shell.
export async function monter(fragment: string): Promise<{ hote: HTMLElement; z: Zarn; fin: () => void }> {
  history.replaceState(null, '', fragment);
  const z = creer_zarn(location.hash);
  await charger_langue(z.langue());
  const hote = document.createElement('div');
  document.body.append(hote);
  // No first screen is waited for here: the whole shell is drawn at once.
  montrer_coquille();
  const fin = render(() => App({ zarn: z }), hote);
  return {
    hote,
    z,
    fin: () => {
      fin();
      hote.remove();
    },
  };
}

// Polls a condition that some pending promise will make true (a screen module, a reply), for up
// to 20 s: a busy machine can take seconds to load a screen's module.
export const attendre = async (condition: () => boolean) => {
  const limite = Date.now() + 20_000;
  while (!condition() && Date.now() < limite) await new Promise((r) => setTimeout(r, 5));
  if (!condition()) throw new Error('condition jamais remplie');
};

export const bouton = (hote: HTMLElement, texte: string) => {
  const b = [...hote.querySelectorAll('button')].find((x) => x.textContent?.trim() === texte);
  if (!b) throw new Error(`bouton absent : ${texte}`);
  return b;
};
