import { createRoot, createSignal } from 'solid-js';
import { describe, expect, it } from 'vitest';
import type { Discussion, Fait } from '../api/bible';
import type { CleTexte } from '../api/textes_fixes';
import { avec_ecriture, decrire_ecran, lieu } from '../coquille/lieu';
import { joindre_page } from './ecran_discussions';
import { cle_origine } from './fait';
import { lieu_bible } from './lieu';
import { moment_lisible } from './moment';
import { ordre_propositions } from './propositions';
import { texte_fixe } from './textes_fixes';

const fait = (id: string, o: Partial<Fait> = {}): Fait => ({
  id,
  classe: 'monde',
  genre: 'fait',
  texte: `Fait ${id}`,
  origine: 'agent',
  statut: 'propose',
  source: '',
  aller: null,
  cree_le: '2026-03-01T10:00:00Z',
  ...o,
});
const echange = (id: string): Discussion => ({
  id,
  genre: 'bible',
  ecran: '',
  demande: '',
  reponse: id,
  cree_le: '',
  ecran_cle: null,
  demande_cle: null,
  reponse_cle: null,
});

describe('bible', () => {
  it.each<[string, Pick<Fait, 'origine' | 'statut'>, string]>([
    ['the author writes canon', { origine: 'auteur', statut: 'canon' }, 'bi.origine.auteur'],
    ['the agent, accepted', { origine: 'agent', statut: 'canon' }, 'bi.origine.agent'],
    ['the agent, waiting', { origine: 'agent', statut: 'propose' }, 'bi.origine.attente'],
  ])('source line: %s', (_nom, f, cle) => {
    expect(cle_origine(f)).toBe(cle);
  });

  it('puts the proposals kept for later last, in their order', () => {
    const p = ['1', '2', '3', '4'].map((id) => fait(id));
    expect(ordre_propositions(p, new Set(['3', '1'])).map((f) => f.id)).toEqual(['2', '4', '1', '3']);
    expect(ordre_propositions(p, new Set(['9'])).map((f) => f.id)).toEqual(['1', '2', '3', '4']);
  });

  it('shows an exchange once when a new one shifted the pages', () => {
    expect(joindre_page(['5', '4', '3'].map(echange), ['3', '2', '1'].map(echange)).map((d) => d.id)).toEqual(['5', '4', '3', '2', '1']);
  });

  it.each<[string, CleTexte | null, string]>([
    ['a chapter', { cle: 'trous.ecran', valeur: '3' }, 'Story mode, chapter 3'],
    ['a request', { cle: 'trous.demande', valeur: '' }, 'Look for gaps'],
    ['two names', { cle: 'lien.ecran', valeur: 'Rin → Kaito' }, 'Link Rin → Kaito'],
    ['a key this interface does not know', { cle: 'plus_tard.ecran', valeur: '' }, 'Tel que gardé'],
    ['no key', null, 'Tel que gardé'],
  ])('a kept fixed text in English: %s', (_nom, cle, attendu) => {
    expect(texte_fixe('Tel que gardé', cle, 'en')).toBe(attendu);
  });

  it.each<[string, string, string]>([
    ['an instant', '2026-03-01T10:05:00Z', '1 mars 2026 à 10:05'],
    ['not an instant', 'hier', 'hier'],
    ['an impossible day', '2026-02-31T10:05:00Z', '2026-02-31T10:05:00Z'],
  ])('exchange time: %s', (_nom, instant, attendu) => {
    expect(moment_lisible(instant, 'fr', 'UTC')).toBe(attendu);
  });
});

describe('screen sentence', () => {
  it('describes the bible, with the fact being written', () => {
    const b = { faits: [fait('1', { statut: 'canon' })], proposes: [fait('2'), fait('3')] };
    const phrase = lieu_bible('Kiri', b);
    expect(phrase).toBe("La Bible du manga Kiri : 1 fait(s) établi(s), 2 proposition(s) de l'agent en attente");
    expect(avec_ecriture(phrase, '  ')).toBe(phrase);
    expect(avec_ecriture(phrase, ' La lame dort ')).toBe(`${phrase} Ce que l'auteur est en train d'écrire : La lame dort`);
  });

  it('follows its screen and goes with it', () => {
    const [n, poser] = createSignal(1);
    const fin = createRoot((fin) => {
      decrire_ecran(() => `écran ${n()}`);
      return fin;
    });
    expect(lieu()).toBe('écran 1');
    poser(2);
    expect(lieu()).toBe('écran 2');
    fin();
    expect(lieu()).toBe('');
  });
});
