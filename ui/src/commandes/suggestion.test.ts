import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

import {
  classerCommandes,
  contientMot,
  ecranDepuisRoute,
  motsPhrase,
  normaliserCommande,
  objetDePhrase,
  suggererCommandes,
  type VocabulaireCommandes,
} from './suggestion';

// The same cases the server's tests run, and the catalogue its build exports.
// Vitest runs from ui/, whatever the test environment makes of module URLs.
const racine = resolve(process.cwd(), '..');
const binaire = process.env.ZARN_BINAIRE_DIR ?? resolve(racine, 'build');

interface Vecteurs {
  normaliser_commande: { texte: string; attendu: string }[];
  contient_mot: { mot: string; texte: string; attendu: boolean }[];
  ecran_depuis_route: { route: string; attendu: number | null }[];
  suggestion: {
    cas: string;
    phrase: string;
    route: string;
    limite: number;
    attendu: { nom: string; score: number }[];
  }[];
}

const vecteurs: Vecteurs = JSON.parse(readFileSync(resolve(racine, 'types/tests/vecteurs_suggestion.json'), 'utf8'));
const vocabulaire: VocabulaireCommandes = JSON.parse(readFileSync(`${binaire}/vocabulaire/commandes.json`, 'utf8'));

describe('forme des commandes', () => {
  it.each(vecteurs.normaliser_commande)('normalise $texte', ({ texte, attendu }) => {
    expect(normaliserCommande(texte)).toBe(attendu);
  });

  it.each(vecteurs.contient_mot)('contientMot($mot, $texte)', ({ mot, texte, attendu }) => {
    expect(contientMot(mot, texte)).toBe(attendu);
  });

  it.each(vecteurs.ecran_depuis_route)('écran de $route', ({ route, attendu }) => {
    expect(ecranDepuisRoute(route)).toBe(attendu);
  });
});

describe('suggestion', () => {
  it('lit le catalogue complet', () => {
    expect(vocabulaire.commandes).toHaveLength(323);
    expect(vocabulaire.commandes[0].nom).toBe('creer_partie');
    expect(vocabulaire.commandes[322].nom).toBe('reglage_texte_normal');
  });

  it.each(vecteurs.suggestion)('$cas', ({ phrase, route, limite, attendu }) => {
    const noms = suggererCommandes(vocabulaire, phrase, route, limite).map((c) => c.nom);
    expect(noms).toEqual(attendu.map((a) => a.nom));
    const classes = classerCommandes(vocabulaire, phrase, route)
      .slice(0, attendu.length)
      .map((c) => ({ nom: c.commande.nom, score: c.score }));
    expect(classes).toEqual(attendu);
  });

  it("trouve l'objet de la phrase, premier de la table en cas de doublon", () => {
    expect(objetDePhrase(vocabulaire, motsPhrase(vocabulaire, 'lieu'))).toBe(7);
    expect(objetDePhrase(vocabulaire, motsPhrase(vocabulaire, 'rubrique'))).toBe(15);
    expect(objetDePhrase(vocabulaire, motsPhrase(vocabulaire, 'kai kaito'))).toBeNull();
  });
});
