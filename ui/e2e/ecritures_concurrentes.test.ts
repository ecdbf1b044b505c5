// Every route by which a screen writes back a whole record it read earlier, against the real zarn:
// two copies read the record, the newer one saves, then the older one saves over what it read.
// The older write is refused ("change_ailleurs", 409) and nothing the newer one saved is lost; read
// again, the older copy's write goes through; and a write that names no version is refused before
// anything is written.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { expect, test, type Serveur } from './harnais';
import { api, creer_projet } from './projet';

type Rec = Record<string, unknown> & { version: string };
type Api = ReturnType<typeof api>;

interface Prepare {
  // The record as a screen reads it now, its version included.
  lire: () => Promise<Rec>;
  // The route and the body a screen sends with the record read (`r`), changed by `valeur`; the
  // route without the version, where it goes in the address.
  ecrire: (r: Rec, valeur: string) => { chemin: string; corps: unknown; sans_version?: string };
  // What the written value left in the record.
  garde: (r: Rec) => unknown;
}

interface Cas {
  quoi: string;
  preparer: (a: Api, m: string) => Promise<Prepare>;
  // A write that names no version goes through: the screen sends none where it read no record.
  sans_version_admis?: boolean;
}

const sans_version = (corps: unknown) => {
  const { version: _, version_plan: __, ...reste } = corps as Record<string, unknown>;
  return reste;
};

interface Etat {
  vision: Rec;
  systemes: Rec[];
  branches: Rec[];
  techniques: Rec[];
  utilisateurs: Rec[];
  regles: Rec[];
  interactions: Rec[];
}
const pouvoir = async (a: Api, m: string) => a.get<Etat>(`/mangas/${m}/pouvoir`);
const systeme = async (a: Api, m: string, nom = 'Souffle') =>
  (await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom, nature: 'magie' })).id;
const personnage = async (a: Api, m: string, nom: string) =>
  (await a.post<{ id: number }>(`/mangas/${m}/fiches`, { genre: 'personnage', nom })).id;
const element =
  (
    genre: string,
    liste: keyof Etat,
    champ: string,
    creation: Record<string, unknown>,
    valeur_de = (v: string): unknown => v,
  ): Cas['preparer'] =>
  async (a, m) => {
    const s = await systeme(a, m);
    const f = await personnage(a, m, 'Rin');
    await a.post(`/mangas/${m}/pouvoir/elements`, { genre, id: 0, systeme_id: s, fiche_id: f, ...creation });
    return {
      lire: async () => ((await pouvoir(a, m))[liste] as Rec[])[0],
      ecrire: (r, valeur) => ({ chemin: `/mangas/${m}/pouvoir/elements`, corps: { ...r, genre, [champ]: valeur_de(valeur) } }),
      garde: (r) => r[champ],
    };
  };

const CAS: Cas[] = [
  {
    quoi: 'a power system (its guided path, its sheet, its tiers, its emblem)',
    preparer: async (a, m) => {
      const s = await systeme(a, m);
      return {
        lire: async () => (await pouvoir(a, m)).systemes.find((x) => x.id === s)!,
        ecrire: (r, valeur) => ({ chemin: `/mangas/${m}/pouvoir/systemes/${s}`, corps: { ...r, source: valeur } }),
        garde: (r) => r.source,
      };
    },
  },
  {
    quoi: 'the vision of the powers',
    preparer: async (a, m) => ({
      lire: async () => (await pouvoir(a, m)).vision,
      ecrire: (r, valeur) => ({ chemin: `/mangas/${m}/pouvoir/vision`, corps: { ...r, role: valeur } }),
      garde: (r) => r.role,
    }),
  },
  { quoi: 'a branch', preparer: element('branche', 'branches', 'description', { nom: 'Vent', description: '' }) },
  {
    quoi: 'a technique',
    preparer: element('technique', 'techniques', 'cout', { nom: 'Lame', effet: '', cout: '', limite: '', palier: 0 }),
  },
  {
    quoi: 'a user of a system',
    preparer: element('utilisateur', 'utilisateurs', 'palier', { palier: 0, montees: [], techniques: [] }, (v) =>
      v === 'Par un objet' ? 1 : 2,
    ),
  },
  { quoi: 'a rule', preparer: element('regle', 'regles', 'texte', { texte: 'Nul ne vole', sorte: 'loi' }) },
  {
    quoi: 'a pair of the systems matrix',
    preparer: async (a, m) => {
      const [de, vers] = [await systeme(a, m, 'Souffle'), await systeme(a, m, 'Lames')];
      await a.post(`/mangas/${m}/pouvoir/interactions`, { de, vers, nature: 'contre', note: '' });
      return {
        lire: async () => (await pouvoir(a, m)).interactions[0],
        ecrire: (r, valeur) => ({
          chemin: `/mangas/${m}/pouvoir/interactions`,
          corps: { de, vers, nature: r.nature, note: valeur, version: r.version },
        }),
        garde: (r) => r.note,
      };
    },
    sans_version_admis: true,
  },
  {
    quoi: 'a link between two characters',
    preparer: async (a, m) => {
      const [de, vers] = [await personnage(a, m, 'Rin'), await personnage(a, m, 'Kai')];
      await a.post(`/mangas/${m}/relations`, { de, vers, nature: 'sœurs' });
      const lire = async () => (await a.get<{ relations: Rec[] }>(`/mangas/${m}/personnages`)).relations[0];
      return {
        lire,
        ecrire: (r, valeur) => ({
          chemin: `/mangas/${m}/relations/${r.id}`,
          corps: {
            de: Number(r.de),
            vers: Number(r.vers),
            nature: r.nature,
            detail: valeur,
            ton: r.ton,
            debut: r.debut,
            version: r.version,
          },
        }),
        garde: (r) => r.detail,
      };
    },
  },
  {
    quoi: 'what a link becomes at a chapter',
    preparer: async (a, m) => {
      const [de, vers] = [await personnage(a, m, 'Rin'), await personnage(a, m, 'Kai')];
      const carte = await a.post<{ chronologie: Array<{ id: number }> }>(`/mangas/${m}/arcs`, { titre: 'Départ' });
      const arc = carte.chronologie[0].id;
      const avec = await a.post<{ chronologie: Array<{ chapitres: Array<{ id: number }> }> }>(`/mangas/${m}/chapitres`, {
        arc_id: arc,
        titre: 'Le port',
      });
      const chapitre = avec.chronologie[0].chapitres[0].id;
      await a.post(`/mangas/${m}/relations`, { de, vers, nature: 'sœurs' });
      return {
        lire: async () => (await a.get<{ relations: Rec[] }>(`/mangas/${m}/personnages`)).relations[0],
        ecrire: (r, valeur) => ({
          chemin: `/mangas/${m}/relations/${r.id}/etats`,
          corps: { chapitre_id: chapitre, nature: valeur, version: r.version },
        }),
        garde: (r) => (r.etats as Array<{ nature: string }>)[0]?.nature,
      };
    },
  },
  {
    quoi: 'the writing workshop settings',
    preparer: async (a, m) => ({
      lire: async () => (await a.get<{ reglage: Rec }>(`/mangas/${m}/atelier`)).reglage,
      ecrire: (r, valeur) => ({
        chemin: `/mangas/${m}/atelier/page/reglage`,
        corps: { genre: valeur === 'Par un objet' ? 'romance' : 'polar', format: r.format, version: r.version },
      }),
      garde: (r) => r.genre,
    }),
  },
  {
    quoi: "a character's heart in the workshop",
    preparer: async (a, m) => {
      const f = await personnage(a, m, 'Rin');
      return {
        lire: async () => (await a.get<{ coeurs: Rec[] }>(`/mangas/${m}/atelier`)).coeurs.find((k) => Number(k.fiche_id) === f)!,
        ecrire: (r, valeur) => ({ chemin: `/mangas/${m}/atelier/page/coeurs/${f}?jour=2026-12-17`, corps: { ...r, blessure: valeur } }),
        garde: (r) => r.blessure,
      };
    },
  },
  ...(
    [
      ['a place of the drama', 'lieu', 'lieux', { nom: 'Port' }, 'reflet'],
      ['a symbol', 'symbole', 'symboles', { nom: 'Sabre' }, 'debut'],
      ['a revelation', 'revelation', 'revelations', { texte: 'Le père vit' }, 'texte'],
      ['an exchange of a dialogue', 'echange', 'echanges', { titre: 'Rin à Kai' }, 'dit'],
      ["a character's voice", 'voix', 'voix', null, 'maniere'],
    ] as const
  ).map(([quoi, genre, liste, creation, champ]): Cas => ({
    quoi,
    preparer: async (a, m) => {
      await personnage(a, m, 'Rin');
      if (creation) await a.post(`/mangas/${m}/atelier/tovik/${genre}`, creation);
      return {
        lire: async () => (await a.get<Record<string, Rec[]>>(`/mangas/${m}/atelier/tovik`))[liste][0],
        ecrire: (r, valeur) => ({
          chemin: `/mangas/${m}/atelier/tovik/${genre}`,
          corps: { ...r, id: Number(r.id ?? 0), fiche_id: Number(r.fiche_id ?? 0), [champ]: valeur },
        }),
        garde: (r) => r[champ],
      };
    },
  })),
  {
    quoi: "a scene's plan",
    preparer: async (a, m) => {
      const s = (await a.post<{ id: number }>(`/mangas/${m}/scenes`, { titre: 'Le dojo' })).id;
      return {
        // The plan's version is its own ("version_plan"): the text has another.
        lire: async () => {
          const r = (await a.get<Rec[]>(`/mangas/${m}/scenes/sommaire`)).find((x) => x.id === s)!;
          return { ...r, version: r.version_plan as string };
        },
        ecrire: (r, valeur) => {
          const { version, ...plan } = r;
          return { chemin: `/mangas/${m}/scenes/${s}`, corps: { ...plan, texte: '', but: valeur, version_plan: version } };
        },
        garde: (r) => r.but,
      };
    },
  },
  {
    quoi: 'a lore sheet',
    preparer: async (a, m) => {
      const f = (await a.post<{ id: number }>(`/mangas/${m}/univers/fiches`, { genre: 'lieu', nom: 'Port' })).id;
      return {
        lire: async () => (await a.get<{ fiches: Rec[] }>(`/mangas/${m}/univers`)).fiches.find((x) => x.id === f)!,
        ecrire: (r, valeur) => ({ chemin: `/mangas/${m}/univers/fiches/${f}`, corps: { ...r, resume: valeur } }),
        garde: (r) => r.resume,
      };
    },
  },
  {
    // The editor's map is read in one pass by a reader of its own: its version goes in the address.
    quoi: 'the world map',
    preparer: async (a, m) => ({
      lire: async () => (await a.get<{ carte: Rec }>(`/mangas/${m}/univers`)).carte,
      ecrire: (r, valeur) => {
        const { version, ...carte } = r;
        return {
          chemin: `/mangas/${m}/univers/carte?version=${version}`,
          corps: { ...carte, reperes: [{ nom: valeur, x: 10, y: 10 }] },
          sans_version: `/mangas/${m}/univers/carte`,
        };
      },
      garde: (r) => (r.reperes as Array<{ nom: string }>)[0]?.nom,
    }),
  },
  {
    quoi: "the title and summary of an arc's page",
    preparer: async (a, m) => {
      const monde = await a.post<{ chronologie: Array<{ id: number }> }>(`/mangas/${m}/arcs`, { titre: 'Départ' });
      const arc = monde.chronologie[0].id;
      return {
        lire: () => a.get<Rec>(`/mangas/${m}/niveau/arc/${arc}`),
        ecrire: (r, valeur) => ({
          chemin: `/mangas/${m}/niveau/arc/${arc}/changer`,
          corps: { titre: r.titre, resume: valeur, version: r.version },
        }),
        garde: (r) => r.resume,
      };
    },
  },
  {
    quoi: 'the project sheet (title and main ideas)',
    preparer: async (a, m) => ({
      lire: () => a.get<Rec>(`/mangas/${m}/profil`),
      ecrire: (r, valeur) => ({ chemin: `/mangas/${m}/profil`, corps: { titre: valeur, profil: r.profil, version: r.version } }),
      garde: (r) => r.titre,
    }),
  },
];

const poster = async (page: Page, s: Serveur, chemin: string, corps: unknown) => {
  const r = await page.request.post(s.base + '/api' + chemin, { data: corps });
  return { statut: r.status(), texte: await r.text() };
};

describe('writes over a record read earlier', () => {
  test('an older copy never overwrites what a newer one saved, on every route that takes a whole record', async ({ page, zarn }) => {
    const a = api(page, zarn);
    for (const c of CAS) {
      const m = await creer_projet(page, zarn, `Deux onglets : ${c.quoi}`);
      const p = await c.preparer(a, m);
      const lu = await p.lire();
      expect(lu.version, c.quoi).toMatch(/^[0-9a-f]{32}$/);

      const nouveau = p.ecrire(lu, 'Le sang des anciens');
      expect((await poster(page, zarn, nouveau.chemin, nouveau.corps)).statut, c.quoi).toBe(200);
      const garde = p.garde(await p.lire());

      const ancien = p.ecrire(lu, 'Par un objet');
      const refus = await poster(page, zarn, ancien.chemin, ancien.corps);
      expect([refus.statut, (JSON.parse(refus.texte) as { code: string }).code], c.quoi).toEqual([409, 'change_ailleurs']);
      if (!c.sans_version_admis) {
        const sans = await poster(page, zarn, ancien.sans_version ?? ancien.chemin, sans_version(ancien.corps));
        expect([400, 422], `${c.quoi} : sans version`).toContain(sans.statut);
      }
      const apres = await p.lire();
      expect(p.garde(apres), c.quoi).toEqual(garde);

      // Read again, the older copy's write goes over what the newer one saved, knowingly.
      const relu = p.ecrire(apres, 'Par un objet');
      expect((await poster(page, zarn, relu.chemin, relu.corps)).statut, c.quoi).toBe(200);
      expect(p.garde(await p.lire()), c.quoi).not.toEqual(garde);
    }
  });
});
