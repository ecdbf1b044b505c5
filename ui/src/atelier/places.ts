// The places an idea of the box can be filed at, and how each one reads.
import type { Atelier, Place } from '../api/atelier';
import { cle_titre } from '../campagne/catalogue';
import { ETAPES } from './progres';

type T = (cle: string, valeurs?: Record<string, string | number>) => string;

export interface Lieux {
  atelier: Atelier;
  scenes: ReadonlyArray<{ id: string; titre: string }>;
}

export function libelle_place(p: Place, l: Lieux, t: T): string {
  const nom_de = (liste: ReadonlyArray<readonly [string, string]>, id: string) => liste.find(([x]) => x === id)?.[1] ?? '?';
  switch (p.vers) {
    case 'etape':
      return t('at.place.etape', { nom: ETAPES.includes(p.cible) ? t(cle_titre(p.cible)) : p.cible });
    case 'personnage':
      return t('at.place.fiche', {
        nom: nom_de(
          l.atelier.coeurs.map((k) => [k.fiche_id, k.nom] as const),
          p.cible,
        ),
      });
    case 'fiche':
      return t('at.place.fiche', { nom: nom_de(l.atelier.fiches, p.cible) });
    case 'scene':
      return t('at.place.scene', {
        titre: nom_de(
          l.scenes.map((s) => [s.id, s.titre] as const),
          p.cible,
        ),
      });
    case 'monde':
      return t('at.place.monde');
    case 'symbole':
      return t('at.place.symboles');
  }
}

// Every place of the project, in the picker's order: steps, characters, scenes, world sheets,
// then the world and the symbols.
export function places_possibles(l: Lieux): Place[] {
  return [
    ...ETAPES.map((cible): Place => ({ vers: 'etape', cible })),
    ...l.atelier.coeurs.map((k): Place => ({ vers: 'personnage', cible: k.fiche_id })),
    ...l.scenes.map((s): Place => ({ vers: 'scene', cible: s.id })),
    ...l.atelier.fiches.map(([id]): Place => ({ vers: 'fiche', cible: id })),
    { vers: 'monde' },
    { vers: 'symbole' },
  ];
}

// A place as one option value of the picker, and back.
export const cle_place = (p: Place): string => ('cible' in p ? `${p.vers}:${p.cible}` : p.vers);
export const place_de_cle = (cle: string, l: Lieux): Place | undefined => places_possibles(l).find((p) => cle_place(p) === cle);
