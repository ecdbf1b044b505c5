// Drafts: every editable text field's text is kept in localStorage until it is sent or emptied,
// and put back when the same field shows up again on the same page address. Works beside the
// application, without its help. Secret fields (passwords, keys, recovery phrases) are never kept.

const PREFIXE = 'zarn-brouillon:';
// Raised by the application on an element once the texts of its fields are saved.
export const EVENEMENT_ENREGISTRE = 'zarn-enregistre';
const LIMITE = 400_000;
const TEXTES: Record<string, string> = {
  fr: 'Brouillon gardé',
  en: 'Draft kept',
  es: 'Borrador guardado',
  pt: 'Rascunho guardado',
  de: 'Entwurf gespeichert',
  it: 'Bozza conservata',
};
// Autocomplete tokens that mark a secret: such a field is never kept even without the attribute.
const SECRETS = ['current-password', 'new-password', 'one-time-code', 'cc-number', 'cc-csc'];

type Champ = HTMLInputElement | HTMLTextAreaElement;

interface Memoire {
  base: string;
  tape: boolean;
  pret: boolean;
  signe: HTMLElement | null;
}

export interface Options {
  // Whether an input event comes from the author (tests stand in for trusted events).
  fiable?: (e: Event) => boolean;
}

export function installer(fen: Window & typeof globalThis, options: Options = {}): void {
  const doc = fen.document;
  const fiable = options.fiable ?? ((e: Event) => e.isTrusted);
  const memoires = new WeakMap<Champ, Memoire>();
  const suivis = new Set<Champ>();

  const stockage = (): Storage | null => {
    try {
      return fen.localStorage;
    } catch {
      return null;
    }
  };
  const lire = (cle: string): string | null => {
    try {
      return stockage()?.getItem(cle) ?? null;
    } catch {
      return null;
    }
  };
  const ecrire = (cle: string, v: string): void => {
    try {
      stockage()?.setItem(cle, v);
    } catch {
      // Storage full or blocked: the draft is not kept.
    }
  };
  const effacer = (cle: string): void => {
    try {
      stockage()?.removeItem(cle);
    } catch {
      // Blocked storage: nothing to delete.
    }
  };

  const couper = (r: string): string => {
    const q = r.indexOf('?');
    return q < 0 ? r : r.slice(0, q);
  };
  const route = (): string => couper(fen.location.hash || '#/');

  const est_champ = (n: unknown): n is Champ => n instanceof fen.HTMLTextAreaElement || n instanceof fen.HTMLInputElement;

  const eligible = (el: Element | null): el is Champ => {
    if (!est_champ(el)) return false;
    if (el.readOnly || el.closest('[data-sans-brouillon]')) return false;
    const auto = (el.getAttribute('autocomplete') ?? '').toLowerCase().split(/\s+/);
    if (auto.some((t) => SECRETS.includes(t))) return false;
    if (el instanceof fen.HTMLTextAreaElement) return true;
    return ['text', 'url', 'email', 'tel', ''].includes(el.type);
  };

  const identifiant = (el: Champ): string => {
    for (const a of ['data-brouillon', 'id', 'name', 'aria-label']) {
      const v = el.getAttribute(a);
      if (v) return v;
    }
    const tous = Array.from(doc.querySelectorAll('textarea, input'));
    return `${el.tagName.toLowerCase()}#${tous.indexOf(el)}`;
  };
  const cle = (el: Champ): string => PREFIXE + route() + '|' + identifiant(el);

  const texte_signe = (): string => TEXTES[(doc.documentElement.lang || 'fr').slice(0, 2).toLowerCase()] ?? TEXTES.fr;

  const montrer_signe = (el: Champ, m: Memoire): void => {
    if (m.signe?.isConnected) return;
    const s = doc.createElement('small');
    s.className = 'brouillon-signe';
    s.setAttribute('role', 'status');
    s.textContent = texte_signe();
    el.after(s);
    m.signe = s;
  };
  const retirer_signe = (m: Memoire | undefined): void => {
    m?.signe?.remove();
    if (m) m.signe = null;
  };

  const poser_valeur = (el: Champ, v: string): void => {
    // The native setter, so that a framework wrapping `value` still sees the input event.
    const proto = el instanceof fen.HTMLTextAreaElement ? fen.HTMLTextAreaElement.prototype : fen.HTMLInputElement.prototype;
    const setter = Object.getOwnPropertyDescriptor(proto, 'value')?.set;
    if (setter) setter.call(el, v);
    else el.value = v;
  };

  const restaurer = (el: Champ): void => {
    const m = memoires.get(el);
    if (!m || m.tape || !el.isConnected) return;
    const brouillon = lire(cle(el));
    if (!brouillon || brouillon === el.value) return;
    m.base = el.value;
    poser_valeur(el, brouillon);
    el.dispatchEvent(new fen.Event('input', { bubbles: true }));
    montrer_signe(el, m);
  };

  const suivre = (el: Champ): Memoire | undefined => {
    if (!eligible(el)) return undefined;
    let m = memoires.get(el);
    if (m) return m;
    m = { base: el.value, tape: false, pret: false, signe: null };
    memoires.set(el, m);
    suivis.add(el);
    const mem = m;
    fen.setTimeout(() => restaurer(el), 80);
    fen.setTimeout(() => {
      restaurer(el);
      mem.pret = true;
    }, 700);
    return m;
  };

  const parcourir = (n: Node): void => {
    if (!(n instanceof fen.Element)) return;
    if (est_champ(n)) suivre(n);
    n.querySelectorAll('textarea, input').forEach((c) => est_champ(c) && suivre(c));
  };

  doc.addEventListener(
    'input',
    (e) => {
      const el = e.target as Element | null;
      if (!eligible(el)) return;
      const m = suivre(el);
      if (!m) return;
      const vrai = fiable(e);
      if (vrai) m.tape = true;
      const v = el.value;
      if (v === '' || v === m.base || v.length > LIMITE) {
        effacer(cle(el));
        retirer_signe(m);
      } else if (vrai) {
        ecrire(cle(el), v);
        retirer_signe(m);
      }
    },
    true,
  );

  // A sent form, or a part of the page whose text the application saved, keeps no draft.
  const oublier_dans = (racine: EventTarget | null): void => {
    if (!(racine instanceof fen.Element)) return;
    racine.querySelectorAll('textarea, input').forEach((c) => {
      if (!eligible(c)) return;
      effacer(cle(c));
      retirer_signe(memoires.get(c));
    });
  };
  doc.addEventListener('submit', (e) => oublier_dans(e.target instanceof fen.HTMLFormElement ? e.target : null), true);
  doc.addEventListener(EVENEMENT_ENREGISTRE, (e) => oublier_dans(e.target), true);

  fen.setInterval(() => {
    for (const el of suivis) {
      if (!el.isConnected) {
        suivis.delete(el);
        continue;
      }
      const m = memoires.get(el);
      if (!m || !m.pret || el.value !== '' || doc.activeElement === el) continue;
      const k = cle(el);
      if (lire(k) !== null) effacer(k);
      retirer_signe(m);
    }
  }, 1500);

  new fen.MutationObserver((liste) => {
    for (const r of liste) r.addedNodes.forEach(parcourir);
  }).observe(doc.documentElement, { childList: true, subtree: true });
  if (doc.body) parcourir(doc.body);

  fen.zarnBrouillon = (id: string) => lire(PREFIXE + route() + '|' + id);
  // The draft of one field, under the same identifier the script gives it.
  fen.zarnBrouillonDuChamp = (el: Element) => (eligible(el) ? lire(cle(el)) : null);
  fen.zarnBrouillonOublier = (id: string, ailleurs?: string) => {
    const r = ailleurs !== undefined ? couper(ailleurs) : route();
    effacer(PREFIXE + r + '|' + id);
    if (ailleurs === undefined) {
      const el = doc.getElementById(id);
      if (est_champ(el)) retirer_signe(memoires.get(el));
    }
  };
}

declare global {
  interface Window {
    zarnBrouillon?: (id: string) => string | null;
    zarnBrouillonDuChamp?: (el: Element) => string | null;
    zarnBrouillonOublier?: (id: string, ailleurs?: string) => void;
  }
}
