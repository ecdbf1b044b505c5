import { describe, expect, it } from 'vitest';
import { lire_autres_reglages, lire_reglages, type Reglages } from './locaux';

function stockage(valeurs: Record<string, string>) {
  return { getItem: (k: string) => (k in valeurs ? valeurs[k] : null) };
}

const DEFAUTS: Reglages = {
  palette: 'ambre',
  theme: 'sombre',
  son: true,
  calme: false,
  taille: 'normale',
  volume: 80,
  sons_choix: [0, 0, 0, 0, 0, 0, 0, 0, 0],
  agent_direct: false,
  musique_source: 'aucune',
  musique_lien: '',
  musique_piste: 0,
  musique_volume: 50,
  rythme: 'doux',
};

describe('lire_reglages', () => {
  it('gives every default with nothing stored, and when storage throws', () => {
    expect(lire_reglages(stockage({}))).toEqual(DEFAUTS);
    expect(lire_reglages(null)).toEqual(DEFAUTS);
    const bloque = {
      getItem: () => {
        throw new Error('SecurityError');
      },
    };
    expect(lire_reglages(bloque)).toEqual(DEFAUTS);
  });

  it.each<[Record<string, string>, Partial<Reglages>]>([
    [{ 'zarn-theme': 'clair' }, { theme: 'clair' }],
    [{ 'zarn-theme': 'Clair' }, { theme: 'sombre' }],
    [{ 'zarn-theme': 'sombre' }, { theme: 'sombre' }],
    [{ 'zarn-palette': 'jade' }, { palette: 'jade' }],
    [{ 'zarn-palette': 'ciel' }, { palette: 'ciel' }],
    [{ 'zarn-palette': 'corail' }, { palette: 'corail' }],
    [{ 'zarn-palette': 'rose' }, { palette: 'ambre' }],
    [{ 'zarn-taille': 'tres-grande' }, { taille: 'tres-grande' }],
    [{ 'zarn-taille': 'grande' }, { taille: 'grande' }],
    [{ 'zarn-taille': 'enorme' }, { taille: 'normale' }],
    [{ 'zarn-calme': 'oui' }, { calme: true }],
    [{ 'zarn-calme': 'Oui' }, { calme: false }],
    [{ 'zarn-son': 'non' }, { son: false }],
    [{ 'zarn-son': 'peut-etre' }, { son: true }],
    [{ 'zarn-volume': '250' }, { volume: 100 }],
    [{ 'zarn-volume': 'fort' }, { volume: 80 }],
    [{ 'zarn-volume': '+40' }, { volume: 40 }],
    [{ 'zarn-volume': '0' }, { volume: 0 }],
    [{ 'zarn-volume': '-5' }, { volume: 80 }],
    [{ 'zarn-volume': '4.5' }, { volume: 80 }],
    [{ 'zarn-volume': '' }, { volume: 80 }],
    [{ 'zarn-volume': '99999999999999999999999' }, { volume: 100 }],
    [{ 'zarn-sons-choix': '2,9,x' }, { sons_choix: [2, 0, 0, 0, 0, 0, 0, 0, 0] }],
    [{ 'zarn-sons-choix': '1,2,1,2,1,2,1,2,1' }, { sons_choix: [1, 2, 1, 2, 1, 2, 1, 0, 1] }],
    [{ 'zarn-sons-choix': '1,1,1,1,1,1,1,1,1,1,1' }, { sons_choix: [1, 1, 1, 1, 1, 1, 1, 1, 1] }],
    [{ 'zarn-agent-direct': 'oui' }, { agent_direct: true }],
    [{ 'zarn-agent-direct': '1' }, { agent_direct: false }],
    [{ 'zarn-musique': 'oui' }, { musique_source: 'zarn' }],
    [{ 'zarn-musique': 'non' }, { musique_source: 'aucune' }],
    [{ 'zarn-musique-source': 'bizarre', 'zarn-musique': 'oui' }, { musique_source: 'zarn' }],
    [{ 'zarn-musique-source': 'lien', 'zarn-musique': 'oui' }, { musique_source: 'lien' }],
    [{ 'zarn-musique-source': 'spotify' }, { musique_source: 'spotify' }],
    [{ 'zarn-musique-lien': 'https://exemple.invalid/x' }, { musique_lien: 'https://exemple.invalid/x' }],
    [{ 'zarn-musique-piste': '7' }, { musique_piste: 4 }],
    [{ 'zarn-musique-piste': '3' }, { musique_piste: 3 }],
    [{ 'zarn-musique-piste': 'deux' }, { musique_piste: 0 }],
    [{ 'zarn-musique-volume': '120' }, { musique_volume: 100 }],
    [{ 'zarn-musique-volume': 'x' }, { musique_volume: 50 }],
    [{ 'zarn-rythme': 'coupe' }, { rythme: 'coupe' }],
    [{ 'zarn-rythme': 'FORT' }, { rythme: 'doux' }],
  ])('%j reads as %j', (valeurs, attendu) => {
    expect(lire_reglages(stockage(valeurs))).toEqual({ ...DEFAUTS, ...attendu });
  });
});

describe('lire_autres_reglages', () => {
  it('applies the defaults and the "only this value" rules', () => {
    expect(lire_autres_reglages(stockage({}))).toEqual({
      barre_ouverte: false,
      dernier_manga: null,
      maj_auto: true,
      maj_canal_visible: false,
      maj_ignoree: null,
      dictee_moteur: 'integre',
      dictee_arret: true,
      dictee_silence: 4,
      dictee_max: 5,
      dictee_libre: false,
      voix: false,
    });
    expect(
      lire_autres_reglages(
        stockage({
          'zarn-barre-ouverte': '1',
          'zarn-dernier-manga': '12',
          'zarn-maj-auto': 'non',
          'zarn-maj-canal-visible': 'oui',
          'zarn-maj-ignoree': '0.2.0',
          'zarn-dictee-moteur': 'voxtral',
          'zarn-dictee-arret': '0',
          'zarn-dictee-silence': '9',
          'zarn-dictee-max': 'x',
          'zarn-dictee-libre': '1',
          'zarn-voix': '1',
        }),
      ),
    ).toEqual({
      barre_ouverte: true,
      dernier_manga: 12,
      maj_auto: false,
      maj_canal_visible: true,
      maj_ignoree: '0.2.0',
      dictee_moteur: 'voxtral',
      dictee_arret: false,
      dictee_silence: 9,
      dictee_max: 5,
      dictee_libre: true,
      voix: true,
    });
  });
});
