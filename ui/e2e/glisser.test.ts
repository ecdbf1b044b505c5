// Every list that moves things by dragging, against the real zarn: a drag cancelled (the drag
// ending without a drop, or Escape) followed by a file from the desktop dropped on a target moves
// nothing and sends nothing; a real drop afterwards sends exactly one write.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, deposer, expect, ouvrir, test, type Serveur } from './harnais';
import { api, creer_projet } from './projet';

interface Monde {
  arcs: Array<{ id: number; chapitres: Array<{ id: number; titre: string }> }>;
  etoiles: Array<{ cle: string; chapitre_id: number | null }>;
}

interface Liste {
  nom: string;
  // Sets the list up through the API: its screen, the dragged element, the target, and what the
  // server holds of the list (read again after each gesture).
  preparer: (
    page: Page,
    zarn: Serveur,
    m: string,
  ) => Promise<{ ecran: string; source: string; cible: string; lire: () => Promise<unknown> }>;
  // The list's writes, by path.
  ecriture: RegExp;
}

const monde = (page: Page, zarn: Serveur, m: string) => api(page, zarn).get<Monde>(`/mangas/${m}/monde`);

// An arc with two chapters.
async function arc_et_chapitres(page: Page, zarn: Serveur, m: string) {
  const a = api(page, zarn);
  const w = await a.post<Monde>(`/mangas/${m}/monde/arcs`, { titre: 'Arc 1' });
  const arc = w.arcs[0].id;
  for (const titre of ['Le départ', 'La forêt']) await a.post(`/mangas/${m}/monde/chapitres`, { arc_id: arc, titre });
  return { arc, chapitres: (await monde(page, zarn, m)).arcs[0].chapitres.map((c) => c.id) };
}

const LISTES: Liste[] = [
  {
    nom: 'pouvoir',
    ecriture: /\/pouvoir\/libre$/,
    preparer: async (page, zarn, m) => {
      const a = api(page, zarn);
      const s = await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' });
      await a.post(`/mangas/${m}/pouvoir/libre`, { op: 'creer_rubrique', systeme_id: s.id, parent_id: null, nom: 'Écoles' });
      await a.post(`/mangas/${m}/pouvoir/libre`, { op: 'creer_fiche', systeme_id: s.id, rubrique_id: null, nom: 'Souffle du dragon' });
      return {
        ecran: `#/m/${m}/pouvoir/${s.id}`,
        source: '#pv-arbre .pv-fiche',
        cible: '#pv-arbre .pv-rubrique',
        lire: async () => (await a.get<{ fiches: Array<{ nom: string; rubrique_id: number | null }> }>(`/mangas/${m}/pouvoir`)).fiches,
      };
    },
  },
  {
    nom: 'scenes',
    ecriture: /\/scenes\/sommaire\/\d+\/deplacer\//,
    preparer: async (page, zarn, m) => {
      const a = api(page, zarn);
      const ids: number[] = [];
      for (const titre of ['Le dojo', 'La lame', 'Le pont']) ids.push((await a.post<{ id: number }>(`/mangas/${m}/scenes`, { titre })).id);
      return {
        ecran: `#/m/${m}/histoire/scenes`,
        source: `.sc-carte[data-scene="${ids[1]}"]`,
        cible: `.sc-carte[data-scene="${ids[0]}"]`,
        lire: async () => (await a.get<Array<{ titre: string }>>(`/mangas/${m}/scenes/sommaire`)).map((s) => s.titre),
      };
    },
  },
  {
    nom: 'plan',
    ecriture: /\/monde\/deplacer$/,
    preparer: async (page, zarn, m) => {
      const { chapitres } = await arc_et_chapitres(page, zarn, m);
      return {
        ecran: `#/m/${m}/histoire/plan`,
        source: `[data-ligne="chapitre-${chapitres[1]}"] .hi-poignee`,
        cible: `[data-ligne="chapitre-${chapitres[0]}"]`,
        lire: async () => (await monde(page, zarn, m)).arcs.map((x) => x.chapitres.map((c) => c.titre)),
      };
    },
  },
  {
    nom: 'niveau',
    ecriture: /\/idees\/\d+\/place$/,
    preparer: async (page, zarn, m) => {
      const { arc } = await arc_et_chapitres(page, zarn, m);
      const a = api(page, zarn);
      await a.post(`/mangas/${m}/niveau/arc/${arc}/idees`, { texte: 'Un corbeau suit Kiri.', fiche_id: null });
      const page_arc = await a.get<{ idees: Array<{ idee: { id: number } }> }>(`/mangas/${m}/niveau/arc/${arc}`);
      const idee = page_arc.idees[0].idee.id;
      return {
        ecran: `#/m/${m}/histoire/arc/${arc}`,
        source: '.hi-idee',
        cible: '.hi-cibles li:first-child',
        lire: () => a.get(`/mangas/${m}/idees/${idee}/place`),
      };
    },
  },
  {
    nom: 'etoiles',
    ecriture: /\/monde\/etoiles$/,
    preparer: async (page, zarn, m) => {
      const { chapitres } = await arc_et_chapitres(page, zarn, m);
      return {
        ecran: `#/m/${m}/histoire/etoiles`,
        source: '.hi-etape:nth-child(2)',
        cible: `.hi-cibles li[data-chapitre="${chapitres[0]}"]`,
        lire: async () => (await monde(page, zarn, m)).etoiles,
      };
    },
  },
];

// Drag events sent to one element, sharing one payload; `fichier` puts a file from the desktop in it.
async function glisser(page: Page, selecteur: string, evenements: string[], fichier = false): Promise<void> {
  await page.evaluate(
    ([sel, types, avec_fichier]) => {
      const el = document.querySelector(sel as string);
      if (!el) throw new Error(`introuvable : ${sel as string}`);
      const donnees = new DataTransfer();
      if (avec_fichier) donnees.items.add(new File(['planche'], 'planche.png', { type: 'image/png' }));
      for (const type of types as string[])
        el.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: donnees }));
    },
    [selecteur, evenements, fichier] as const,
  );
}

describe('dragging in lists', () => {
  for (const liste of LISTES) {
    test(`${liste.nom}: a cancelled drag then a file dropped move nothing; a drop moves once`, async ({ page, zarn }) => {
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      const l = await liste.preparer(page, zarn, m);
      const ecrites: string[] = [];
      page.on('request', (q) => {
        if (q.method() === 'POST' && liste.ecriture.test(new URL(q.url()).pathname)) ecrites.push(q.url());
      });
      await ouvrir(page, zarn, l.ecran);
      await page.locator(l.source).first().waitFor();
      await page.locator(l.cible).first().waitFor();
      const avant = await l.lire();

      for (const annuler of ['dragend', 'Escape']) {
        // The author starts dragging, then gives up: the drag ends with no drop, or Escape.
        await glisser(page, l.source, annuler === 'dragend' ? ['dragstart', 'dragend'] : ['dragstart']);
        if (annuler === 'Escape') await page.keyboard.press('Escape');
        // A file from the desktop, dropped on a target of the list.
        await glisser(page, l.cible, ['dragenter', 'dragover', 'drop'], true);
      }
      // A drag in flight from another list or tab (its data type is not this list's) is refused too.
      await glisser(page, l.cible, ['dragenter', 'dragover', 'drop']);
      expect(await l.lire()).toEqual(avant);
      expect(ecrites).toEqual([]);

      // The list still takes its own drops: one drop, one write.
      await deposer(page, l.source, l.cible);
      await expect.poll(() => ecrites.length).toBe(1);
      await expect.poll(() => l.lire()).not.toEqual(avant);
      await capturer(page, 'glisser', liste.nom);
      // A write sent by a cancelled gesture would have gone before this one.
      expect(ecrites).toHaveLength(1);
    });
  }
});
