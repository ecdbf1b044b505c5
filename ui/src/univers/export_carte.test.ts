import { describe, expect, it } from 'vitest';
import type { CarteMonde } from '../api/univers';
import { svg_carte } from './export_carte';

const periode = { de: null, a: null };
const carte: CarteMonde = {
  largeur: 400,
  hauteur: 300,
  fond: null,
  image: null,
  style: null,
  traits: [],
  zones: [],
  chemins: [],
  reperes: [{ nom: 'Tour <script>alert(1)</script> & "cie"', fiche_id: null, x: 10, y: 10, symbole: 'tour', periode }],
  etiquettes: [{ texte: "L'île d'<Or>", x: 50, y: 50, taille: 2, angle: 0, courbe: 0, periode }],
  brouillard: [],
  notes: [{ texte: 'Le trésor est sous le pont', x: 30, y: 30 }],
  echelle: null,
  caches: [],
  propositions: [],
  terrains: [],
  tampons: [],
};

describe('SVG export', () => {
  it.each([
    [false, false],
    [true, true],
  ])('with notes asked: %s, the secret note is in the file: %s', (avec_notes, present) => {
    expect(svg_carte(carte, { avec_notes }).includes('Le trésor est sous le pont')).toBe(present);
  });

  it('writes names and labels as escaped text', () => {
    const s = svg_carte(carte, { avec_notes: false });
    expect(s).not.toContain('<script>');
    expect(s).toContain('Tour &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;cie&quot;');
    expect(s).toContain('L&apos;île d&apos;&lt;Or&gt;');
    const doc = new DOMParser().parseFromString(s, 'image/svg+xml');
    expect(doc.querySelector('parsererror')).toBeNull();
  });

  it('leaves hidden layers out', () => {
    const s = svg_carte({ ...carte, caches: ['reperes', 'notes'] }, { avec_notes: true });
    expect(s).not.toContain('Tour');
    expect(s).not.toContain('trésor');
  });
});
