// Drafts: every editable text field's text is kept in localStorage until it is sent or emptied,
// and put back when the same field shows up again on the same page address. Works beside the
// application, without its help. Secret fields (passwords, keys, recovery phrases) are never kept.
//
// A draft belongs to the tab that typed it: its key ends with the tab's name. Another tab open on
// the same page neither takes it nor forgets it; once its tab is gone (closed, crashed), the next
// tab that shows the field takes it over, so that nothing typed is lost. A key without a tab's
// name (kept by an older build) is one whose tab is gone.
import { onglets_du_navigateur, type Onglets } from './onglets';

const PREFIXE = 'zarn-brouillon:';
// Raised by the application on an element once the texts of its fields are saved.
export const EVENEMENT_ENREGISTRE = 'zarn-enregistre';
const LIMITE = 400_000;
// Between a field's key and the name of the tab that typed its draft.
const ONGLET = '|@';
// A field may say which stored text its own is typed over (a version of it); the draft keeps it
// beside the text, under this prefix, so that the application can tell a draft typed over an
// older text once it comes back.
export const ATTRIBUT_SUR = 'data-brouillon-sur';
const PREFIXE_SUR = 'zarn-brouillon-sur:';
const TEXTES: Record<string, string> = {
  fr: 'Brouillon gardé',
  en: 'Draft kept',
  es: 'Borrador guardado',
  pt: 'Rascunho guardado',
  de: 'Entwurf gespeichert',
  it: 'Bozza conservata',
};
// Autocomplete tokens that mark a secret: such a field is never kept even without the attribute.
export const SECRETS = ['current-password', 'new-password', 'one-time-code', 'cc-number', 'cc-csc'];
// The input types whose text is kept (a textarea always is).
export const TYPES_GARDES = ['text', 'url', 'email', 'tel', ''];
// What names a field on its page, in this order; else its place among the page's fields.
export const NOMS_DE_CHAMP = ['data-brouillon', 'id', 'name', 'aria-label'];

type Champ = HTMLInputElement | HTMLTextAreaElement;

interface Memoire {
  base: string;
  tape: boolean;
  pret: boolean;
  signe: HTMLElement | null;
  // The draft put back in the field, and the stored text it was typed over, until the author types.
  revenu: { texte: string; sur: string | null } | null;
}

export interface Options {
  // Whether an input event comes from the author (tests stand in for trusted events).
  fiable?: (e: Event) => boolean;
  onglets?: Onglets;
}

export function installer(fen: Window & typeof globalThis, options: Options = {}): void {
  const doc = fen.document;
  const fiable = options.fiable ?? ((e: Event) => e.isTrusted);
  const onglets = options.onglets ?? onglets_du_navigateur(fen);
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
  const ecrire = (cle: string, v: string): boolean => {
    try {
      const s = stockage();
      s?.setItem(cle, v);
      return s !== null;
    } catch {
      // Storage full or blocked: the draft is not kept.
      return false;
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
    return TYPES_GARDES.includes(el.type);
  };

  const identifiant = (el: Champ): string => {
    for (const a of NOMS_DE_CHAMP) {
      const v = el.getAttribute(a);
      if (v) return v;
    }
    const tous = Array.from(doc.querySelectorAll('textarea, input'));
    return `${el.tagName.toLowerCase()}#${tous.indexOf(el)}`;
  };
  // A field on a page, whoever typed its draft; then this tab's draft of it.
  const champ_de = (r: string, id: string): string => PREFIXE + r + '|' + id;
  const cle_champ = (el: Champ): string => champ_de(route(), identifiant(el));
  const a_moi = (champ: string): string => champ + ONGLET + onglets.moi();
  const cle = (el: Champ): string => a_moi(cle_champ(el));
  const sur_de = (k: string): string => PREFIXE_SUR + k.slice(PREFIXE.length);

  // The stored text a draft is typed over; none rather than one storage would not take.
  const ecrire_sur = (k: string, sur: string | null): void => {
    if (sur === null || !ecrire(sur_de(k), sur)) effacer(sur_de(k));
  };
  // The text first: a base left beside a text that storage refused would date an older draft.
  const ecrire_brouillon = (k: string, texte: string, sur: string | null): void => {
    if (ecrire(k, texte)) ecrire_sur(k, sur);
  };
  const effacer_brouillon = (k: string): void => {
    effacer(k);
    effacer(sur_de(k));
  };
  // The drafts of a field kept by other tabs (or by an older build), this tab's own left out.
  const autres = (champ: string): string[] => {
    const s = stockage();
    const mienne = a_moi(champ);
    const cles: string[] = [];
    try {
      for (let i = 0; s && i < s.length; i++) {
        const k = s.key(i);
        if (k !== null && k !== mienne && (k === champ || k.startsWith(champ + ONGLET))) cles.push(k);
      }
    } catch {
      // Blocked storage: no draft to take.
    }
    return cles;
  };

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

  // This tab's draft of the field, put back in it.
  const remettre = (el: Champ, m: Memoire, mienne: string): void => {
    if (m.tape || !el.isConnected) return;
    const brouillon = lire(mienne);
    if (!brouillon || brouillon === el.value) return;
    m.base = el.value;
    m.revenu = { texte: brouillon, sur: lire(sur_de(mienne)) };
    poser_valeur(el, brouillon);
    el.dispatchEvent(new fen.Event('input', { bubbles: true }));
    montrer_signe(el, m);
  };

  // A draft of the field whose tab is gone becomes this tab's (one of them, when several tabs
  // left one: the others wait for the field's next showing). Whether it is free is read under a
  // lock shared by the tabs, so that two tabs never both take it.
  const reprendre = (m: Memoire, champ: string, mienne: string): Promise<boolean> => {
    if (autres(champ).length === 0) return Promise.resolve(false);
    return onglets.seul(async () => {
      const ouverts = await onglets.ouverts();
      if (lire(mienne) !== null) return true;
      if (m.tape) return false;
      for (const k of autres(champ)) {
        const tab = k === champ ? null : k.slice(champ.length + ONGLET.length);
        if (tab !== null && ouverts?.has(tab)) continue;
        const texte = lire(k);
        if (!texte) continue;
        ecrire_brouillon(mienne, texte, lire(sur_de(k)));
        if (lire(mienne) !== texte) return false;
        effacer_brouillon(k);
        return true;
      }
      return false;
    });
  };

  // At once with a draft of this tab's (the usual case: a reload, a screen drawn again); after
  // asking the other tabs otherwise (null when done at once).
  const restaurer = (el: Champ): Promise<void> | null => {
    const m = memoires.get(el);
    if (!m || m.tape || !el.isConnected) return null;
    const champ = cle_champ(el);
    if (onglets.etabli() && (lire(a_moi(champ)) !== null || autres(champ).length === 0)) {
      remettre(el, m, a_moi(champ));
      return null;
    }
    return (async () => {
      await onglets.pret;
      if (cle_champ(el) !== champ) return;
      const mienne = a_moi(champ);
      if (lire(mienne) !== null || (await reprendre(m, champ, mienne))) remettre(el, m, mienne);
    })().catch(() => undefined);
  };

  const suivre = (el: Champ): Memoire | undefined => {
    if (!eligible(el)) return undefined;
    let m = memoires.get(el);
    if (m) return m;
    m = { base: el.value, tape: false, pret: false, signe: null, revenu: null };
    memoires.set(el, m);
    suivis.add(el);
    const mem = m;
    fen.setTimeout(() => void restaurer(el), 80);
    fen.setTimeout(() => {
      const fin = restaurer(el);
      if (fin)
        void fin.finally(() => {
          mem.pret = true;
        });
      else mem.pret = true;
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
      if (vrai) {
        m.tape = true;
        m.revenu = null;
      }
      const v = el.value;
      if (v === '' || v === m.base || v.length > LIMITE) {
        effacer_brouillon(cle(el));
        retirer_signe(m);
      } else if (vrai) {
        ecrire_brouillon(cle(el), v, el.getAttribute(ATTRIBUT_SUR));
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
      effacer_brouillon(cle(c));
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
      if (lire(k) !== null) effacer_brouillon(k);
      retirer_signe(m);
    }
  }, 1500);

  // A field whose text is now typed over another stored text (the application saved it, or the
  // author chose to keep it over a text changed elsewhere): the draft that is the field's text
  // follows. One that is not (the field was rewritten since) keeps the older text it was typed over.
  const suivre_sur = (el: Champ): void => {
    if (!memoires.has(el)) return;
    const k = cle(el);
    if (lire(k) === el.value) ecrire_sur(k, el.getAttribute(ATTRIBUT_SUR));
  };

  new fen.MutationObserver((liste) => {
    for (const r of liste) {
      if (r.type === 'attributes') {
        if (eligible(r.target as Element)) suivre_sur(r.target as Champ);
      } else r.addedNodes.forEach(parcourir);
    }
  }).observe(doc.documentElement, { childList: true, subtree: true, attributes: true, attributeFilter: [ATTRIBUT_SUR] });
  if (doc.body) parcourir(doc.body);

  fen.zarnBrouillon = (id: string) => lire(a_moi(champ_de(route(), id)));
  // The draft of one field, under the same identifier the script gives it.
  fen.zarnBrouillonDuChamp = (el: Element) => (eligible(el) ? lire(cle(el)) : null);
  // Whether the field's text is a draft put back and left as it came, and what it was typed over.
  fen.zarnBrouillonRevenu = (el: Element) => {
    const m = est_champ(el) ? memoires.get(el) : undefined;
    return m?.revenu && m.revenu.texte === (el as Champ).value ? { sur: m.revenu.sur } : null;
  };
  fen.zarnBrouillonOublier = (id: string, ailleurs?: string) => {
    const r = ailleurs !== undefined ? couper(ailleurs) : route();
    effacer_brouillon(a_moi(champ_de(r, id)));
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
    zarnBrouillonRevenu?: (el: Element) => { sur: string | null } | null;
    zarnBrouillonOublier?: (id: string, ailleurs?: string) => void;
  }
}
