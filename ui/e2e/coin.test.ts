// On a phone the floating corner (Commandes, Aide, Agent), the music pill above it and the agent's
// open panel leave what the author uses in view: a field reached with Tab and typed into, a form
// opened on an idea card and its button, and the mission's hand-offs to the agent, one after the
// other while its panel is open; a project-bar link reached with Tab shows whole, and a page
// field's dictation button stays off the open panel. Measured at 390x844 and 360x740 with
// `document.elementFromPoint` over the control's box.
import type { Locator, Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, ETROIT, expect, ouvrir, TELEPHONE, test } from './harnais';
import { api, avec_modele, creer_projet, faux_marche } from './projet';

const TAILLES = [TELEPHONE, ETROIT];

// How the control shows now: wholly inside the view, and the share of its box where the page's
// topmost element is the control itself (or what it holds, or a field's dictation button),
// sampled on a grid.
async function vue_du_controle(l: Locator): Promise<{ dans_la_vue: boolean; libre: number }> {
  return l.evaluate((c) => {
    const r = c.getBoundingClientRect();
    const dans_la_vue = r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
    let libres = 0;
    let points = 0;
    for (let i = 1; i < 8; i++)
      for (let j = 1; j < 4; j++) {
        const x = r.left + (r.width * i) / 8;
        const y = r.top + (r.height * j) / 4;
        if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) {
          points++;
          continue;
        }
        points++;
        const dessus = document.elementFromPoint(x, y);
        // The field's own dictation button sits in its corner.
        if (dessus && (dessus === c || c.contains(dessus) || dessus.closest('.dictee-micro'))) libres++;
      }
    return { dans_la_vue, libre: libres / points };
  });
}

async function en_vue_et_libre(l: Locator, quoi: string): Promise<void> {
  expect(await vue_du_controle(l), quoi).toEqual({ dans_la_vue: true, libre: 1 });
}

// Tab from the field before it into `champ` (other controls may lie between), then types.
async function tabuler_et_taper(page: Page, avant: Locator, champ: Locator, texte: string): Promise<void> {
  await avant.focus();
  await page.evaluate(() => window.scrollTo(0, 0));
  for (let n = 0; n < 12 && !(await champ.evaluate((e) => e === document.activeElement)); n++) await page.keyboard.press('Tab');
  expect(await champ.evaluate((e) => e === document.activeElement), 'le champ a le focus').toBe(true);
  await page.keyboard.press('ControlOrMeta+A');
  await page.keyboard.type(texte);
  expect(await champ.inputValue()).toBe(texte);
}

describe('on a phone, the corner', () => {
  test('leaves the second field of a world step and of the premise in view once reached with Tab', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    for (const taille of TAILLES) {
      await page.setViewportSize(taille);
      const nom = `${taille.width}x${taille.height}`;

      await ouvrir(page, zarn, `#/m/${m}/univers/etape/5`);
      await page.getByRole('heading', { name: 'Les lieux clés', level: 2 }).waitFor();
      const premier = page.getByRole('textbox', { name: 'Où commence ton histoire ?' });
      const second = page.getByRole('textbox', { name: 'Quelle est la capitale, et pourquoi est-elle là (fleuve, port, col) ?' });
      await tabuler_et_taper(page, premier, second, 'Au nord');
      await en_vue_et_libre(second, `lieux clés à ${nom}`);
      await capturer(page, 'coin', `etape-lieux-${nom}`);

      await ouvrir(page, zarn, `#/m/${m}/atelier/premisse`);
      await page.getByRole('heading', { name: 'Prémisse', level: 1 }).waitFor();
      const champs = page.locator('main textarea');
      await champs.nth(1).waitFor();
      await tabuler_et_taper(page, champs.nth(0), champs.nth(1), 'Une forgeronne');
      await en_vue_et_libre(champs.nth(1), `prémisse à ${nom}`);
      await capturer(page, 'coin', `premisse-${nom}`);
    }
  });

  test("leaves a reserve card's placement form and its button in view once opened", async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Kiri');
    await a.post(`/mangas/${m}/monde/chapitres`, { arc_id: null, titre: 'Le départ' });
    const seance = (await a.post<{ seance: { id: number } }>(`/mangas/${m}/seance`, {})).seance.id;
    const ids: number[] = [];
    for (const texte of [
      'Le pont cède sous Kiri.',
      'Un corbeau suit Kiri.',
      'La forge brûle.',
      'Rin perd son sabre.',
      'La pluie tombe.',
      'Un pacte rompu.',
    ])
      ids.push((await a.post<{ id: number }>(`/mangas/${m}/seance/${seance}/idees`, { texte })).id);
    await a.post(
      `/mangas/${m}/seance/${seance}/rangement`,
      ids.map((idee_id) => ({ idee_id, rangement: { vers: 'reserve' } })),
    );

    for (const taille of TAILLES) {
      await page.setViewportSize(taille);
      const nom = `${taille.width}x${taille.height}`;
      await ouvrir(page, zarn, `#/m/${m}/idees/reserve`);
      const carte = page.locator('.id-idees li').filter({ hasText: "Pas encore rangée dans l'histoire." }).last();
      const ouvrir_form = carte.getByRole('button', { name: "Ranger dans l'histoire" });
      await ouvrir_form.waitFor();
      // The button sits just above the corner and the music pill, where an author taps it: the
      // form opens under it, below the fold.
      const sous_le_bouton = await ouvrir_form.evaluate((b) => {
        const plafond = Math.min(
          ...[...document.querySelectorAll('.coin-bouton, .mini-lecteur-pastille')].map((e) => e.getBoundingClientRect().top),
        );
        window.scrollBy({ top: b.getBoundingClientRect().bottom - (plafond - 12), behavior: 'instant' });
        return plafond - b.getBoundingClientRect().bottom;
      });
      expect(sous_le_bouton, `place sous « Ranger dans l'histoire » à ${nom}`).toBeLessThan(24);
      await en_vue_et_libre(ouvrir_form, `« Ranger dans l'histoire » à ${nom}`);
      await ouvrir_form.click();
      const ranger = carte.getByRole('button', { name: 'Ranger', exact: true });
      await ranger.waitFor();
      await expect.poll(() => vue_du_controle(ranger)).toEqual({ dans_la_vue: true, libre: 1 });
      await en_vue_et_libre(carte.getByRole('combobox', { name: 'Où exactement' }), `« Où exactement » à ${nom}`);
      await capturer(page, 'coin', `placement-${nom}`);
      await carte.getByRole('combobox', { name: 'Où exactement' }).selectOption({ label: 'Chapitre 1 : Le départ' });
      await en_vue_et_libre(ranger, `« Ranger » à ${nom}`);
      await ranger.click();
      await page.getByText("Dans l'histoire : Chapitre 1 : Le départ").first().waitFor();
    }
    const places = await Promise.all(ids.map((i) => a.get<unknown>(`/mangas/${m}/idees/${i}/place`)));
    expect(places.filter((p) => p !== null)).toHaveLength(TAILLES.length);
  });

  test("lets the author hand a mission's two requests to the agent one after the other", async ({ navigateur }) => {
    const modele = await faux_marche(() => ({
      choices: [{ message: { role: 'assistant', content: JSON.stringify({ texte: 'Compris.' }) } }],
    }));
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const a = api(page, zarn);
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      const panneau = page.locator('.panneau-agent');
      const envoyes: string[] = [];
      page.on('request', (q) => {
        if (q.method() === 'POST' && new URL(q.url()).pathname === `/api/mangas/${m}/agent`)
          envoyes.push((q.postDataJSON() as { message: string }).message);
      });
      const question = "Pose-moi une question pour avancer sur « L'histoire en une phrase ». N'écris pas à ma place.";
      const piste = 'Une piste pour : « Qui est ton héros, en quelques mots ? » Des questions, pas un texte écrit à ma place.';
      for (const taille of TAILLES) {
        await page.setViewportSize(taille);
        const nom = `${taille.width}x${taille.height}`;
        envoyes.length = 0;
        await a.post(`/mangas/${m}/agent/nouvelle`);
        await ouvrir(page, zarn, `#/m/${m}/histoire/mission/0`);
        await page.getByText('Question 1 sur 3').waitFor();
        const agent = page.locator('.cp-coach-agent');
        for (const [bouton, attendu] of [
          ["Une question de l'agent", question],
          ["Une piste de l'agent", piste],
        ]) {
          // Reached as the author reaches it, the panel open or not: in view and free.
          const b = agent.getByRole('button', { name: bouton, exact: true });
          await b.focus();
          await en_vue_et_libre(b, `« ${bouton} » à ${nom}`);
          const reponse = page.waitForResponse(
            (r) => r.request().method() === 'POST' && new URL(r.url()).pathname === `/api/mangas/${m}/agent`,
          );
          await page.keyboard.press('Enter');
          expect((await reponse).status()).toBe(200);
          await panneau.locator('.bulle-auteur', { hasText: attendu.slice(0, 30) }).waitFor();
        }
        expect(envoyes).toEqual([question, piste]);
        await capturer(page, 'coin', `mission-agent-${nom}`);
      }
    });
  });

  test('scrolls a project-bar link reached with Tab wholly into view, both ways', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    for (const taille of TAILLES) {
      await page.setViewportSize(taille);
      const nom = `${taille.width}x${taille.height}`;
      await ouvrir(page, zarn, `#/m/${m}`);
      const liens = page.locator('.barre-projet a');
      await liens.first().waitFor();
      const n = await liens.count();
      // The bar is wider than the view: some of its links start out of it.
      expect(await page.locator('.barre-projet').evaluate((b) => b.scrollWidth > b.clientWidth), `barre plus large à ${nom}`).toBe(true);
      await page.locator('a.aller-contenu').focus();
      while (!(await liens.first().evaluate((l) => l === document.activeElement))) await page.keyboard.press('Tab');
      const vus: string[] = [];
      for (const [sens, touche] of [
        [1, 'Tab'],
        [-1, 'Shift+Tab'],
      ] as const) {
        for (let i = 0; i < n; i++) {
          const lien = liens.nth(sens === 1 ? i : n - 1 - i);
          if (i > 0) await page.keyboard.press(touche);
          expect(await lien.evaluate((l) => l === document.activeElement), `lien ${i} atteint à ${nom}`).toBe(true);
          const vue = await lien.evaluate((l) => {
            const r = l.getBoundingClientRect();
            const b = l.closest('.barre-projet')!.getBoundingClientRect();
            return r.left >= Math.max(b.left, 0) && r.right <= Math.min(b.right, innerWidth) && r.top >= 0 && r.bottom <= innerHeight;
          });
          vus.push(`${await lien.textContent()} ${vue ? 'entier' : 'coupé'}`);
        }
      }
      expect(
        vus.filter((v) => v.endsWith('coupé')),
        `liens coupés à ${nom}`,
      ).toEqual([]);
      await capturer(page, 'coin', `barre-${nom}`);
    }
  });

  test("keeps a page field's dictation button off the open agent panel", async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await page.setViewportSize(TELEPHONE);
    await ouvrir(page, zarn, `#/m/${m}/bible`);
    await page.getByRole('button', { name: 'Agent', exact: true }).click();
    const panneau = page.locator('#coin-panneau');
    const fermer = panneau.locator('.panneau-fermer');
    await fermer.waitFor();
    const champ = page.getByRole('textbox', { name: 'Le fait' });
    const micro = page.locator('.dictee-micro');
    // Whether the close button is the topmost element at its middle, and where the microphone is:
    // hidden, clear of the panel, or over it.
    const etat = () =>
      page.evaluate(() => {
        const b = document.querySelector('#coin-panneau .panneau-fermer')!.getBoundingClientRect();
        const dessus = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);
        const m = document.querySelector<HTMLElement>('.dictee-micro')!;
        const p = document.querySelector('#coin-panneau')!.getBoundingClientRect();
        const r = m.getBoundingClientRect();
        const sur = r.bottom > p.top && r.top < p.bottom && r.right > p.left && r.left < p.right;
        return { fermer_libre: dessus?.closest('.panneau-fermer') !== null, micro: m.hidden ? 'caché' : sur ? 'sur le panneau' : 'libre' };
      });
    // Reached with Tab from the shelf's choice: scrolled above the panel, its button beside it.
    await page.getByRole('combobox', { name: 'Étagère' }).focus();
    await page.keyboard.press('Tab');
    expect(await champ.evaluate((e) => e === document.activeElement)).toBe(true);
    await micro.waitFor();
    await en_vue_et_libre(champ, '« Le fait » avec le panneau ouvert');
    expect(await etat()).toEqual({ fermer_libre: true, micro: 'libre' });
    // The page scrolled by hand until the field's lower part sits under the panel's head: the
    // button follows the part of the field still shown, or hides.
    const hauteur = await champ.evaluate((c) => c.getBoundingClientRect().height);
    for (const dessous of [20, 60, hauteur - 20]) {
      await champ.evaluate((c, d) => {
        const haut = document.querySelector('#coin-panneau')!.getBoundingClientRect().top;
        window.scrollBy({ top: c.getBoundingClientRect().bottom - haut - d, behavior: 'instant' });
      }, dessous);
      const micro = hauteur - dessous >= 44 ? 'libre' : 'caché';
      await expect.poll(etat, { message: `${dessous} px du champ sous le panneau` }).toEqual({ fermer_libre: true, micro });
    }
    await capturer(page, 'coin', 'bible-panneau-micro');
  });
});
