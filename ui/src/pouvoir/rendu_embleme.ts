// An emblem whose picture is an SVG data URL is shown as the server draws it: its bytes decoded
// here, posted, the PNG shown from an object URL. A screen of a dozen emblems redrawn asks for
// each once: the drawings are kept page-wide by data URL, the oldest let go past a bound (each
// object URL released once no emblem shows it any more).
import type { ErreurApi } from '../api/client';
import { rendre_svg } from '../api/rendus';

export type RenduEmbleme = { ok: true; url: string } | { ok: false; erreur: ErreurApi };

// Drawings kept; one more comes in, the oldest goes.
export const RENDUS_GARDES = 64;

const PREFIXE = /^data:/i;

// The bytes of a text where %XX stands for a byte; null when an escape is malformed.
function octets_pourcent(t: string): Uint8Array<ArrayBuffer> | null {
  const brut = new TextEncoder().encode(t);
  const sortie = new Uint8Array(brut.length);
  let n = 0;
  const hexa = (c: number) => (c >= 48 && c <= 57 ? c - 48 : c >= 65 && c <= 70 ? c - 55 : c >= 97 && c <= 102 ? c - 87 : -1);
  for (let i = 0; i < brut.length; i++) {
    if (brut[i] !== 0x25) {
      sortie[n++] = brut[i];
      continue;
    }
    const a = hexa(brut[i + 1] ?? 0);
    const b = hexa(brut[i + 2] ?? 0);
    if (a < 0 || b < 0) return null;
    sortie[n++] = a * 16 + b;
    i += 2;
  }
  return sortie.slice(0, n);
}

// A data URL's media type and data, read as the server reads it: tabs and line breaks dropped,
// escapes in its header decoded, blanks and letter case aside. Null for another address.
function lire_donnees(adresse: string): { genre: string; base64: boolean; donnees: string } | null {
  if (!PREFIXE.test(adresse)) return null;
  const a = adresse.replace(/[\t\n\r]/g, '');
  const virgule = a.indexOf(',');
  if (virgule < 0) return null;
  const brut = a.slice('data:'.length, virgule);
  const decode = octets_pourcent(brut);
  const parties = (decode ? new TextDecoder().decode(decode) : brut).split(';');
  return {
    genre: parties[0].trim().toLowerCase(),
    base64: parties.length > 1 && parties[parties.length - 1].trim().toLowerCase() === 'base64',
    donnees: a.slice(virgule + 1),
  };
}

// Whether an emblem's picture is an SVG, which only the server draws.
export const est_svg_donnees = (adresse: string) => lire_donnees(adresse)?.genre === 'image/svg+xml';

// The bytes of an SVG data URL; null when they cannot be decoded (or it is no SVG).
export function svg_de_donnees(adresse: string): Uint8Array<ArrayBuffer> | null {
  const d = lire_donnees(adresse);
  if (d?.genre !== 'image/svg+xml') return null;
  if (!d.base64) return octets_pourcent(d.donnees);
  try {
    return Uint8Array.from(atob(d.donnees.replace(/\s/g, '')), (c) => c.charCodeAt(0));
  } catch {
    return null;
  }
}

interface Entree {
  promesse: Promise<RenduEmbleme>;
  fait: RenduEmbleme | null;
  // Emblems showing it now.
  tenants: number;
  // Out of the kept ones: released once nobody shows it.
  sortie: boolean;
}

const gardes = new Map<string, Entree>();

function liberer(e: Entree) {
  if (e.sortie && e.tenants === 0 && e.fait?.ok) URL.revokeObjectURL(e.fait.url);
}

function sortir(cle: string, e: Entree) {
  if (gardes.get(cle) === e) gardes.delete(cle);
  e.sortie = true;
  liberer(e);
}

// Kept: the same bytes would meet it again.
const DURABLES = new Set(['refuse', 'image_non_dessinee', 'trop_grand']);

// The drawing of an SVG data URL (one that cannot be decoded is refused), held until `rendre` is called (once, when it is no longer
// shown). A failure the same bytes would meet again is kept too; another (no answer) is not.
export function prendre_rendu(adresse: string): { promesse: Promise<RenduEmbleme>; rendre: () => void } {
  let e = gardes.get(adresse);
  if (e) {
    gardes.delete(adresse);
    gardes.set(adresse, e);
  } else {
    const octets = svg_de_donnees(adresse);
    const illisible: RenduEmbleme = { ok: false, erreur: { code: 'refuse', message: '' } };
    const entree: Entree = { promesse: Promise.resolve(illisible), fait: illisible, tenants: 0, sortie: false };
    if (octets) {
      entree.promesse = rendre_svg(new Blob([octets], { type: 'image/svg+xml' })).then((r): RenduEmbleme => {
        const fait: RenduEmbleme = r.ok ? { ok: true, url: URL.createObjectURL(r.valeur) } : { ok: false, erreur: r.erreur };
        entree.fait = fait;
        if (!r.ok && !DURABLES.has(r.erreur.code)) sortir(adresse, entree);
        liberer(entree);
        return fait;
      });
    }
    e = entree;
    gardes.set(adresse, e);
    for (const [cle, vieille] of gardes) {
      if (gardes.size <= RENDUS_GARDES) break;
      sortir(cle, vieille);
    }
  }
  const prise = e;
  prise.tenants++;
  let rendu = false;
  return {
    promesse: prise.promesse,
    rendre: () => {
      if (rendu) return;
      rendu = true;
      prise.tenants--;
      liberer(prise);
    },
  };
}
