// Measures several browser tests take on the rendered page: WCAG contrast of rendered colours,
// the background an element shows on, axe-core's WCAG 2.1 A and AA violations, the controls a
// floating button or panel covers once brought into view, the words a row cuts, the words
// broken across two lines, and the project bar's marks.
import { createRequire } from 'node:module';
import type { Page } from 'playwright-core';

const axe_source: string = (createRequire(import.meta.url)('axe-core') as { source: string }).source;

// WCAG contrast of two CSS colours as the browser renders them (any syntax, oklch included).
export const contraste = (page: Page, a: string, b: string) =>
  page.evaluate(
    ([x, y]) => {
      const toile = document.createElement('canvas').getContext('2d', { willReadFrequently: true })!;
      const rvb = (c: string) => {
        toile.clearRect(0, 0, 1, 1);
        toile.fillStyle = c;
        toile.fillRect(0, 0, 1, 1);
        return [...toile.getImageData(0, 0, 1, 1).data.slice(0, 3)];
      };
      const lum = (c: string) => {
        const [r, g, v] = rvb(c).map((n) => {
          const s = n / 255;
          return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * v;
      };
      const [l1, l2] = [lum(x), lum(y)].sort((p, q) => q - p);
      return (l1 + 0.05) / (l2 + 0.05);
    },
    [a, b],
  );

export const fond_de = (page: Page, selecteur: string) =>
  page.evaluate((s) => {
    for (let e: Element | null = document.querySelector(s); e; e = e.parentElement) {
      const c = getComputedStyle(e).backgroundColor;
      if (c !== 'rgba(0, 0, 0, 0)' && c !== 'transparent') return c;
    }
    return getComputedStyle(document.documentElement).backgroundColor;
  }, selecteur);

interface Violation {
  regle: string;
  noeuds: string[];
}

export async function axe(page: Page): Promise<Violation[]> {
  const deja = await page.evaluate(() => 'axe' in window);
  if (!deja) await page.evaluate(axe_source);
  return page.evaluate(async () => {
    // The rhythm effect's layers cover the whole page, transparent and never taking a press: axe
    // would find every colour undeterminable behind them and so report none. They are set aside
    // while it reads the page as the author does.
    const rythme = document.querySelector<HTMLElement>('.rythme');
    const affichage = rythme?.style.display ?? '';
    if (rythme) rythme.style.display = 'none';
    // Colours are measured as they end: a screen or list still coming in is partly transparent.
    await Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity)
        .map((a) => a.finished.catch(() => undefined)),
    );
    const r = await (
      window as unknown as {
        axe: {
          run: (
            c: unknown,
            o: unknown,
          ) => Promise<{ violations: Array<{ id: string; nodes: Array<{ target: unknown[]; failureSummary?: string }> }> }>;
        };
      }
    ).axe
      .run(document, { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] }, resultTypes: ['violations'] })
      .finally(() => {
        if (rythme) rythme.style.display = affichage;
      });
    return r.violations.map((v) => ({
      regle: v.id,
      noeuds: v.nodes.map((n) => `${n.target.join(' ')} ${n.failureSummary?.split('\n').slice(1).join(' ') ?? ''}`.trim()),
    }));
  });
}

// The controls (labels included) inside `dans` (the screen, or a corner panel) that a floating
// element covers (the corner's buttons, the music pill, the embedded player, the open corner
// panel) once each is brought into view as a focus or a tap brings it: the browser's own
// scrolling, which keeps clear of the page's scroll padding. A control at the page's end, one the
// page scrolls only under the corner, or one an open panel hides for good is reported. Covered
// means that the page's topmost element at a point of the control's shown box (a grid of points)
// belongs to a floating element: what a tap there would hit. A control scrolled out of its box (a
// panel's thread) is not shown, so nothing covers it; one taller than the part of the view above
// the page's scroll padding (a long text, a tall card) shows its top there, and that part must be
// free. Every scroll position is put back. A size just set reaches the band the page reserves
// (measured by an observer) at a later frame: a caller that has just set one polls.
export const sous_le_coin = (page: Page, dans = 'main') =>
  page.evaluate((portee) => {
    // What floats at the bottom of the view carries this mark (src/coquille/reserve.ts).
    const FLOTTANTS = '[data-flottant]';
    const defilables = [document.scrollingElement ?? document.documentElement];
    for (const e of document.querySelectorAll<HTMLElement>('body *')) {
      const o = getComputedStyle(e);
      if ((o.overflowY !== 'visible' && e.scrollHeight > e.clientHeight) || (o.overflowX !== 'visible' && e.scrollWidth > e.clientWidth))
        defilables.push(e);
    }
    const positions = defilables.map((e) => [e.scrollLeft, e.scrollTop] as const);
    const controles = document.querySelectorAll<HTMLElement>(
      ['a[href]', 'button', 'input', 'select', 'label', 'textarea', 'summary', '[tabindex]:not([tabindex="-1"])']
        .map((c) => `${portee} ${c}`)
        .join(', '),
    );
    // The part of the control its scrolling boxes and the view let show.
    const montre = (c: HTMLElement) => {
      const r = c.getBoundingClientRect();
      let [haut, bas, gauche, droite] = [
        Math.max(r.top, 0),
        Math.min(r.bottom, innerHeight),
        Math.max(r.left, 0),
        Math.min(r.right, innerWidth),
      ];
      for (let e = c.parentElement; e && e !== document.body; e = e.parentElement) {
        if (getComputedStyle(e).overflow === 'visible') continue;
        const b = e.getBoundingClientRect();
        [haut, bas, gauche, droite] = [Math.max(haut, b.top), Math.min(bas, b.bottom), Math.max(gauche, b.left), Math.min(droite, b.right)];
      }
      return { top: haut, bottom: bas, left: gauche, right: droite, width: droite - gauche, height: bas - haut };
    };
    // The floating element over the point, if the topmost element there is one of its own.
    const flottant_sur = (c: HTMLElement, x: number, y: number) => {
      const dessus = document.elementFromPoint(x, y)?.closest<HTMLElement>(FLOTTANTS);
      return dessus && !dessus.contains(c) ? { dessus, x: Math.round(x), y: Math.round(y) } : null;
    };
    const couverts: string[] = [];
    // The line above which a control brought into view stops.
    const fond = innerHeight - (parseFloat(getComputedStyle(document.documentElement).scrollPaddingBottom) || 0);
    for (const c of controles) {
      // Laid out but not shown (inside a closed <details>, hidden): nothing to cover.
      if (!c.checkVisibility({ visibilityProperty: true, contentVisibilityAuto: true })) continue;
      const grand = c.getBoundingClientRect().height > fond;
      c.scrollIntoView({ block: 'nearest', inline: 'nearest', behavior: 'instant' });
      const r = montre(c);
      if (grand) [r.bottom, r.height] = [Math.min(r.bottom, fond), Math.min(r.bottom, fond) - r.top];
      // Scrolling stops on whole pixels: the points keep a pixel inside the box.
      if (r.width <= 2 || r.height <= 2) continue;
      let sous: ReturnType<typeof flottant_sur> = null;
      for (let i = 0; i <= 4 && !sous; i++)
        for (let j = 0; j <= 2 && !sous; j++)
          sous = flottant_sur(c, r.left + 1 + ((r.width - 2) * i) / 4, r.top + 1 + ((r.height - 2) * j) / 2);
      if (sous) {
        const nom = c.getAttribute('aria-label') ?? c.getAttribute('name') ?? c.textContent ?? '';
        couverts.push(
          `${c.tagName.toLowerCase()}.${c.className} dans ${c.parentElement?.className ?? ''} « ${nom.trim().slice(0, 40)} » sous ${sous.dessus.className || sous.dessus.id} en ${sous.x},${sous.y}`,
        );
      }
    }
    defilables.forEach((e, i) => e.scrollTo({ left: positions[i][0], top: positions[i][1], behavior: 'instant' }));
    return couverts;
  }, dans);

// The Tab walk's measure, set up once in the page (again after a reload): every control the focus
// stops on is measured when the focus leaves it, at the next Tab, as the author sees it then and
// without scrolling anything: the share of its box that a floating part covers (the topmost element
// there belongs to a part marked data-flottant that does not hold the control), or that the view or
// a scrolling box around it does not show. A control taller than the part of the view above the
// band the page reserves is measured on its first part of that height. Sampled on a grid of 8 x 5
// points; a control shown 2 px or less (kept for screen readers) is left out. `partir()` starts a
// walk from the page's first control; the walk ends when the focus comes back to it, leaves the
// page or stays where it is.
export const installer_releve = (page: Page) =>
  page.evaluate(() => {
    const etat = { mesures: 0, couverts: [] as string[], premier: null as Element | null, dernier: null as Element | null, fini: false };
    const part_cachee = (c: HTMLElement): number | null => {
      const r = c.getBoundingClientRect();
      if (r.width <= 2 || r.height <= 2 || !c.checkVisibility({ visibilityProperty: true })) return null;
      const fond = innerHeight - (parseFloat(getComputedStyle(document.documentElement).scrollPaddingBottom) || 0);
      const bas = r.height > fond ? r.top + fond : r.bottom;
      let [haut, bas_vu, gauche, droite] = [0, innerHeight, 0, innerWidth];
      for (let e = c.parentElement; e && e !== document.body; e = e.parentElement) {
        const o = getComputedStyle(e);
        if (o.overflowX === 'visible' && o.overflowY === 'visible') continue;
        const b = e.getBoundingClientRect();
        [haut, bas_vu, gauche, droite] = [
          Math.max(haut, b.top),
          Math.min(bas_vu, b.bottom),
          Math.max(gauche, b.left),
          Math.min(droite, b.right),
        ];
      }
      let caches = 0;
      let points = 0;
      for (let i = 0; i < 8; i++)
        for (let j = 0; j < 5; j++) {
          const x = r.left + ((i + 0.5) * r.width) / 8;
          const y = r.top + ((j + 0.5) * (bas - r.top)) / 5;
          points++;
          if (x < gauche || x >= droite || y < haut || y >= bas_vu) {
            caches++;
            continue;
          }
          const dessus = document.elementFromPoint(x, y)?.closest('[data-flottant]');
          if (dessus && !dessus.contains(c)) caches++;
        }
      return caches / points;
    };
    document.addEventListener(
      'keydown',
      (e) => {
        if (e.key !== 'Tab' || etat.fini) return;
        const c = document.activeElement;
        if (!(c instanceof HTMLElement) || c === document.body) return;
        // The focus did not move at the last Tab: there was nothing after it. The dictation button
        // floats over its own field, above everything; only its round shape fills its box.
        if (c === etat.dernier) {
          etat.fini = true;
          return;
        }
        etat.dernier = c;
        if (c.classList.contains('dictee-micro')) return;
        etat.mesures++;
        const part = part_cachee(c);
        if (part === null || part <= 0.1) return;
        const nom = (c.getAttribute('aria-label') ?? c.getAttribute('name') ?? c.textContent ?? '').trim().slice(0, 40);
        const dessus = [...document.querySelectorAll('[data-flottant]')].map((f) => f.className).join(', ');
        etat.couverts.push(
          `${c.tagName.toLowerCase()}.${c.className} « ${nom} » caché à ${Math.round(part * 100)} % (flottants : ${dessus})`,
        );
      },
      true,
    );
    document.addEventListener('focusin', (e) => {
      if (etat.mesures > 0 && e.target === etat.premier) etat.fini = true;
    });
    document.addEventListener('focusout', (e) => {
      // Out of the page (past its last control).
      if (etat.mesures > 0 && e.relatedTarget === null) etat.fini = true;
    });
    Object.assign(window, {
      releve: {
        partir: () => {
          Object.assign(etat, { mesures: 0, couverts: [], dernier: null, fini: false });
          etat.premier = document.querySelector('a[href], button, input, select, textarea, [tabindex]:not([tabindex="-1"])');
          (etat.premier as HTMLElement | null)?.focus();
        },
        etat: () => ({ fini: etat.fini, mesures: etat.mesures, couverts: etat.couverts }),
      },
    });
  });

// One walk over the page's controls with Tab from its first one (see `installer_releve`): how
// many were measured, and those a floating part or the view hides more than 10 % of. The keys go
// to the browser in runs, each run sent at once (the page takes them one after the other, in
// order), the end read between runs.
export async function tabuler(page: Page, max = 1500): Promise<{ mesures: number; couverts: string[] }> {
  type Releve = { partir: () => void; etat: () => { fini: boolean; mesures: number; couverts: string[] } };
  const cdp = await page.context().newCDPSession(page);
  const touche = { key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9, nativeVirtualKeyCode: 9 };
  try {
    await page.evaluate(() => (window as unknown as { releve: Releve }).releve.partir());
    for (let n = 0; n < max; n += 25) {
      const envois: Array<Promise<unknown>> = [];
      for (let k = 0; k < 25; k++)
        for (const type of ['rawKeyDown', 'keyUp'] as const) envois.push(cdp.send('Input.dispatchKeyEvent', { type, ...touche }));
      await Promise.all(envois);
      const e = await page.evaluate(() => (window as unknown as { releve: Releve }).releve.etat());
      if (e.fini) return e;
    }
  } finally {
    await cdp.detach();
  }
  throw new Error(`la tabulation n'est pas revenue au début en ${max} touches`);
}

// The visible words under `selecteur` that their box cuts: a label narrower than its text, or a
// text spread over more than one line. Text kept for screen readers only (a box of 1 px) is left.
export const mots_coupes = (page: Page, selecteur: string) =>
  page.evaluate((s) => {
    const fautes: string[] = [];
    for (const racine of document.querySelectorAll<HTMLElement>(s)) {
      const marche = document.createTreeWalker(racine, NodeFilter.SHOW_TEXT);
      for (let n = marche.nextNode(); n; n = marche.nextNode()) {
        const texte = n.textContent?.trim() ?? '';
        const boite = n.parentElement!;
        if (texte === '' || boite.getClientRects().length === 0 || boite.getBoundingClientRect().width <= 1) continue;
        if (boite.scrollWidth > boite.clientWidth && boite.clientWidth > 0)
          fautes.push(`« ${texte} » : ${boite.scrollWidth} px dans ${boite.clientWidth} px`);
        const plage = document.createRange();
        plage.selectNodeContents(n);
        const lignes = new Set([...plage.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
        if (lignes.size > 1) fautes.push(`« ${texte} » sur ${lignes.size} lignes`);
      }
    }
    return fautes;
  }, selecteur);

// The words under `selecteur` that a line break cuts in two ("Ausgewäh|lt", "Ouvri|r"): a run of
// letters, digits and apostrophes whose characters lie on more than one line, though the word
// is narrower than the box searched, so that only a squeezed box broke it. A break at a hyphen or
// a space is a line's own; a word wider than the box (a name without spaces) has to break, and
// scripts that break between any two characters (Chinese, Japanese, Korean, Thai) are left, as is
// text kept for screen readers only (a box of 1 px).
export const mots_casses = (page: Page, selecteur: string) =>
  page.evaluate((s) => {
    const fautes: string[] = [];
    const mot = /(?:(?![\p{sc=Han}\p{sc=Hiragana}\p{sc=Katakana}\p{sc=Hangul}\p{sc=Thai}])[\p{L}\p{N}\p{M}'’])+/gu;
    for (const racine of document.querySelectorAll<HTMLElement>(s)) {
      const largeur = racine.clientWidth;
      const marche = document.createTreeWalker(racine, NodeFilter.SHOW_TEXT);
      for (let n = marche.nextNode(); n; n = marche.nextNode()) {
        const boite = n.parentElement!;
        if (boite.getClientRects().length === 0 || boite.getBoundingClientRect().width <= 1) continue;
        for (const m of (n.textContent ?? '').matchAll(mot)) {
          const plage = document.createRange();
          plage.setStart(n, m.index);
          plage.setEnd(n, m.index + m[0].length);
          const morceaux = [...plage.getClientRects()].filter((r) => r.width > 0);
          const lignes = new Set(morceaux.map((r) => Math.round(r.top)));
          const entier = morceaux.reduce((l, r) => l + r.width, 0);
          if (lignes.size > 1 && entier <= largeur) fautes.push(`« ${m[0]} » dans ${boite.tagName.toLowerCase()}.${boite.className}`);
        }
      }
    }
    return fautes;
  }, selecteur);

// The French punctuation signs under `selecteur` that a line break left at the start of a line
// (": suite", "? »"): the sign sits on another line than the character before it, which is no
// line end of the text itself. Each as the sign and the words before it.
export const signes_en_debut_de_ligne = (page: Page, selecteur: string) =>
  page.evaluate((s) => {
    const fautes: string[] = [];
    const ligne = (n: Node, i: number) => {
      const plage = document.createRange();
      plage.setStart(n, i);
      plage.setEnd(n, i + 1);
      const r = [...plage.getClientRects()].find((x) => x.width > 0 || x.height > 0);
      return r ? Math.round(r.top) : null;
    };
    for (const racine of document.querySelectorAll<HTMLElement>(s)) {
      const marche = document.createTreeWalker(racine, NodeFilter.SHOW_TEXT);
      for (let n = marche.nextNode(); n; n = marche.nextNode()) {
        const texte = n.textContent ?? '';
        if (n.parentElement!.getClientRects().length === 0) continue;
        for (const m of texte.matchAll(/[:;!?»]/g)) {
          // The character before the sign, blanks included: a break falls on a blank.
          const avant = m.index - 1;
          if (avant < 0 || texte[avant] === '\n') continue;
          const a = ligne(n, avant);
          const b = ligne(n, m.index);
          if (a !== null && b !== null && b > a) fautes.push(`« ${texte.slice(Math.max(0, avant - 20), m.index + 1)} »`);
        }
      }
    }
    return fautes;
  }, selecteur);

// The short marks of the project bar shown more than once.
export const marques_en_double = (page: Page) =>
  page.evaluate(() => {
    const marques = [...document.querySelectorAll('.barre-projet .barre-initiale')].map((e) => e.textContent ?? '');
    return marques.filter((m, i) => marques.indexOf(m) !== i);
  });

// The page in `theme` without reloading it, once the colours have moved to the theme's.
export async function poser_theme(page: Page, theme: string): Promise<void> {
  await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
  await page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a instanceof CSSTransition)
        .map((a) => a.finished),
    ),
  );
}
