import { describe, expect, it } from 'vitest';
import { creer_routeur, type Fenetre } from './routeur';

// A window whose fragment assignments are recorded like history entries.
function fenetre(depart: string) {
  const entrees = [depart];
  let ecouteur = () => {};
  const f: Fenetre & { entrees: string[]; naviguer: (h: string) => void } = {
    entrees,
    location: {
      get hash() {
        return entrees[entrees.length - 1];
      },
      set hash(h: string) {
        entrees.push(h);
      },
    },
    history: { replaceState: (_d, _u, url) => void (entrees[entrees.length - 1] = url ?? '') },
    addEventListener: (_t, g) => void (ecouteur = g),
    naviguer(h) {
      entrees.push(h);
      ecouteur();
    },
  };
  return f;
}

describe('routeur', () => {
  it('reads the start fragment and follows hash changes', () => {
    const f = fenetre('#/m/+07/profil');
    const r = creer_routeur(f);
    expect(r.route()).toEqual({ nom: 'Profil', m: '7' });
    f.naviguer('#/nouvelle');
    expect(r.route()).toEqual({ nom: 'Nouvelle' });
    f.naviguer('#/n_importe_quoi');
    expect(r.route()).toEqual({ nom: 'Accueil' });
  });

  it('writes a new entry, but leaves a fragment that already reads as the route', () => {
    // The older address of the sounds section stays as the author typed it.
    const f = fenetre('#/sons');
    const r = creer_routeur(f);
    r.aller({ nom: 'Reglages', section: 'sons' });
    expect(f.entrees).toEqual(['#/sons']);
    r.aller({ nom: 'Reglages' });
    r.aller({ nom: 'Manga', m: '3' });
    r.aller({ nom: 'Profil', m: '3' });
    expect(f.entrees).toEqual(['#/sons', '#/reglages', '#/m/3', '#/m/3/profil']);
  });

  it('replaces the entry when asked', () => {
    const f = fenetre('#/nouvelle');
    const r = creer_routeur(f);
    r.remplacer({ nom: 'Profil', m: '12' });
    expect(f.entrees).toEqual(['#/m/12/profil']);
    expect(r.route()).toEqual({ nom: 'Profil', m: '12' });
  });
});
