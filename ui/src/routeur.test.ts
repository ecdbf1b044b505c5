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

  it('asks the guard before leaving, and goes on only once it lets go', () => {
    const f = fenetre('#/importer/4');
    const r = creer_routeur(f);
    const demandes: string[] = [];
    let suite = () => {};
    r.retenir((vers, s) => {
      demandes.push(vers.nom);
      if (vers.nom === 'Importer') return false;
      suite = s;
      return true;
    });
    // A link: the address has moved, the screen stays and its address comes back.
    f.naviguer('#/reglages');
    expect(r.route()).toEqual({ nom: 'Importer', session: 4 });
    expect(f.entrees).toEqual(['#/importer/4', '#/importer/4']);
    // A screen's own way out is held the same way.
    r.aller({ nom: 'Accueil' });
    expect(r.route()).toEqual({ nom: 'Importer', session: 4 });
    // The same screen at another address is the guard's to let through.
    r.remplacer({ nom: 'Importer' });
    expect(r.route()).toEqual({ nom: 'Importer' });
    expect(demandes).toEqual(['Reglages', 'Accueil', 'Importer']);
    // Leaving after all: the guard is lifted, and later ways are not asked about.
    suite();
    expect(r.route()).toEqual({ nom: 'Accueil' });
    r.aller({ nom: 'Reglages' });
    expect(demandes).toHaveLength(3);
    expect(f.entrees.at(-1)).toBe('#/reglages');
  });
});
