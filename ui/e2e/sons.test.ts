// The interface sounds against the real zarn: the first sound a fresh page asks for reaches the
// page's audio output, even when its file comes after the gesture that asked for it. What
// reaches the speakers is read on its way there: every audio context the page makes also feeds a
// listener that keeps the loudest sample since the page loaded.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { expect, ouvrir, type Serveur, test } from './harnais';
import { api, creer_projet } from './projet';

async function ecouter(page: Page): Promise<void> {
  await page.addInitScript(() => {
    const w = window as unknown as { pic_sonore: number };
    w.pic_sonore = 0;
    const relier = AudioNode.prototype.connect as (this: AudioNode, ...a: unknown[]) => unknown;
    const ecoutes = new WeakMap<BaseAudioContext, AudioNode>();
    AudioNode.prototype.connect = function (this: AudioNode, ...a: unknown[]) {
      if (a[0] instanceof AudioDestinationNode) {
        let ecoute = ecoutes.get(this.context);
        if (!ecoute) {
          const p = this.context.createScriptProcessor(1024, 2, 2);
          p.onaudioprocess = (e) => {
            for (let c = 0; c < e.inputBuffer.numberOfChannels; c++)
              for (const x of e.inputBuffer.getChannelData(c)) w.pic_sonore = Math.max(w.pic_sonore, Math.abs(x));
          };
          relier.call(p, a[0]);
          ecoutes.set(this.context, p);
          ecoute = p;
        }
        relier.call(this, ecoute);
      }
      return relier.apply(this, a);
    } as typeof AudioNode.prototype.connect;
  });
}

const pic = (page: Page) => page.evaluate(() => (window as unknown as { pic_sonore: number }).pic_sonore);

// The sound files are held until `lacher`: the sound is asked for before they arrive.
async function retenir_sons(page: Page): Promise<() => void> {
  let lacher!: () => void;
  const retenue = new Promise<void>((ok) => (lacher = ok));
  await page.route('**/sons/*.ogg', async (r) => {
    await retenue;
    await r.continue().catch(() => undefined);
  });
  return lacher;
}

interface Projet {
  m: string;
  chapitres: number[];
}

async function preparer(page: Page, s: Serveur): Promise<Projet> {
  const a = api(page, s);
  const m = await creer_projet(page, s, 'Kiri');
  let monde: { arcs: Array<{ chapitres: Array<{ id: number }> }> } = { arcs: [] };
  for (const titre of ['Le départ', 'Le pont']) monde = await a.post(`/mangas/${m}/monde/chapitres`, { arc_id: null, titre });
  const seance = (await a.post<{ seance: { id: number } }>(`/mangas/${m}/seance`, {})).seance.id;
  const ids: number[] = [];
  for (const texte of ['Un corbeau suit Kiri.', 'Le pont cède sous Kiri.'])
    ids.push((await a.post<{ id: number }>(`/mangas/${m}/seance/${seance}/idees`, { texte })).id);
  await a.post(
    `/mangas/${m}/seance/${seance}/rangement`,
    ids.map((idee_id) => ({ idee_id, rangement: { vers: 'reserve' } })),
  );
  return { m, chapitres: monde.arcs.flatMap((x) => x.chapitres.map((c) => c.id)) };
}

// Opens the placement form of an idea of the reserve and chooses a chapter.
async function choisir_chapitre(page: Page, s: Serveur, p: Projet, idee: string, chapitre: string) {
  await ouvrir(page, s, `#/m/${p.m}/idees/reserve`);
  const carte = page.locator('.id-idees li', { hasText: idee });
  await carte.getByRole('button', { name: "Ranger dans l'histoire" }).click();
  await carte.getByRole('combobox', { name: 'Où exactement' }).selectOption({ label: chapitre });
  return carte;
}

// Each gesture, on a freshly loaded page, up to what shows its sound was asked for.
const CAS: Array<[string, (page: Page, s: Serveur, p: Projet, lacher: () => void) => Promise<void>]> = [
  [
    'the first bible fact',
    async (page, s, p, lacher) => {
      await ouvrir(page, s, `#/m/${p.m}/bible`);
      await page.getByLabel('Le fait').fill('Kiri ne sait pas nager.');
      await page.getByRole('button', { name: 'Ajouter à la Bible' }).click();
      await page.locator('.bi-etagere').getByText('Kiri ne sait pas nager.').waitFor();
      lacher();
    },
  ],
  [
    'the first placement',
    async (page, s, p, lacher) => {
      const carte = await choisir_chapitre(page, s, p, 'Un corbeau suit Kiri.', 'Chapitre 1 : Le départ');
      await carte.getByRole('button', { name: 'Ranger', exact: true }).click();
      await carte.getByText("Dans l'histoire : Chapitre 1 : Le départ").waitFor();
      lacher();
    },
  ],
  [
    'the first refusal',
    async (page, s, p, lacher) => {
      const carte = await choisir_chapitre(page, s, p, 'Le pont cède sous Kiri.', 'Chapitre 2 : Le pont');
      // The chapter goes while the form still offers it.
      await api(page, s).post(`/mangas/${p.m}/niveau/chapitre/${p.chapitres[1]}/retirer`, {});
      await carte.getByRole('button', { name: 'Ranger', exact: true }).click();
      await carte.getByRole('alert').waitFor();
      lacher();
    },
  ],
];

describe('interface sounds', () => {
  test('the first sound after a page load plays, its file arriving after the gesture', async ({ page, zarn }) => {
    const p = await preparer(page, zarn);
    await ecouter(page);
    for (const [nom, geste] of CAS) {
      const lacher = await retenir_sons(page);
      await geste(page, zarn, p, lacher);
      await expect.poll(() => pic(page), { message: nom }).toBeGreaterThan(0.01);
      await page.unrouteAll({ behavior: 'ignoreErrors' });
    }
  });
});
