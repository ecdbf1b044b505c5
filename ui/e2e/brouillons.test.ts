// Drafts in the real interface: a text typed and left unsent, the author goes to the dashboard
// inside the studio and comes back; the field shows the text again with its mark. Each field keeps
// its draft under a name of its own on its page, the same at every visit.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test, type Serveur } from './harnais';
import { api, creer_projet } from './projet';

interface Champ {
  nom: string;
  // What the screen needs, made through the API; its address after the project's.
  preparer?: (page: Page, zarn: Serveur, m: string) => Promise<string>;
  adresse?: string;
  // What the author does on the screen before the field shows (a dialog opened), and to leave
  // it before going elsewhere (the dialog closed).
  ouvrir?: (page: Page) => Promise<void>;
  fermer?: (page: Page) => Promise<void>;
  libelle: string;
  // The name the draft is kept under, after the page's address.
  cle: string;
}

const CHAMPS: Champ[] = [
  { nom: "la boîte à idées de l'atelier", adresse: 'atelier', libelle: "Ton idée, telle qu'elle vient", cle: 'boite-idee' },
  {
    nom: '« + Idée » sur les scènes',
    adresse: 'histoire/scenes',
    ouvrir: (page) => page.getByRole('button', { name: '+ Idée' }).click(),
    fermer: (page) => page.keyboard.press('Escape'),
    libelle: "Ton idée, telle qu'elle vient",
    cle: 'boite-idee-plus',
  },
  { nom: 'le titre d’une nouvelle scène', adresse: 'histoire/scenes', libelle: 'Titre de la scène', cle: 'scene-nouvelle-titre' },
  { nom: 'un fait de la bible', adresse: 'bible', libelle: 'Le fait', cle: 'fait-texte' },
  { nom: 'un événement de la chronologie', adresse: 'univers/chronologie', libelle: "Que s'est-il passé ?", cle: 'evenement-titre' },
  {
    nom: 'une rubrique de pouvoir',
    preparer: async (page, zarn, m) => {
      const s = await api(page, zarn).post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' });
      return `pouvoir/${s.id}`;
    },
    libelle: 'Nouvelle rubrique',
    cle: 'rubrique-nouvelle-dans-racine',
  },
];

const brouillons = (page: Page) =>
  page.evaluate(() =>
    Object.fromEntries(
      Object.keys(localStorage)
        .filter((k) => k.startsWith('zarn-brouillon:'))
        .map((k) => [k, localStorage.getItem(k)]),
    ),
  );

describe('drafts', () => {
  for (const [i, c] of CHAMPS.entries()) {
    test(`${c.nom}: the draft comes back after the dashboard`, async ({ page, zarn }) => {
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      const adresse = `#/m/${m}/${c.preparer ? await c.preparer(page, zarn, m) : c.adresse}`;
      const texte = 'Un corbeau suit Kiri depuis le col.';
      await ouvrir(page, zarn, adresse);
      await c.ouvrir?.(page);
      const champ = page.getByRole('textbox', { name: c.libelle, exact: true });
      await champ.click();
      await page.keyboard.type(texte);
      // Under the page's address and the field's name, then the name of the tab that typed it.
      const onglet = await page.evaluate(() => sessionStorage.getItem('zarn-onglet'));
      await expect.poll(() => brouillons(page)).toEqual({ [`zarn-brouillon:${adresse}|${c.cle}|@${onglet}`]: texte });

      // To the dashboard and back, inside the studio: the screen is drawn afresh both times.
      await c.fermer?.(page);
      await page.locator(`a[href="#/m/${m}"]`).first().click();
      await page.getByRole('heading', { name: 'Le Sabre de Kiri', level: 1 }).waitFor();
      await expect(champ.count()).resolves.toBe(0);
      await page.goBack();
      await c.ouvrir?.(page);
      // Found by its draft's name: a label around the field takes the mark into the field's name.
      const revenu = page.locator(`[data-brouillon="${c.cle}"]`);
      await expect.poll(() => revenu.inputValue()).toBe(texte);
      await page.getByRole('status').filter({ hasText: 'Brouillon gardé' }).waitFor();
      if (i === 0) await capturer(page, 'brouillons', 'revenu');
    });
  }
});
