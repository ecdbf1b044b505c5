// The universe's fixed words as the server stores them: lore kinds with their guided questions
// (the three essential ones first when the sheet asks one at a time), link natures, the twelve
// world-path steps, and the map's landscapes, stamps, layers, symbols, path kinds and tools.
// Texts live in the dictionaries under "uv.<group>.<key>".
import { enumeration } from '../api/enumerations';

export interface QuestionGenre {
  cle: string;
  essentielle: boolean;
}

const q = (cles: string, essentielles: string): QuestionGenre[] =>
  cles.split(' ').map((cle) => ({ cle, essentielle: essentielles.split(' ').includes(cle) }));

// Same order as the server's tables.
export const GENRES_LORE: Record<string, QuestionGenre[]> = {
  region: q('relief climat habitants frontieres ressources danger histoire', 'relief climat habitants'),
  faction: q('but chef allies regle moyens fondation faille', 'but chef regle'),
  peuple: q('signe habitat valeurs blessure corps langue regard', 'signe habitat valeurs'),
  culture: q('politesse fete art tabou famille choc', 'politesse fete art'),
  religion: q('croyance rites serviteurs verite mythe peur fondation', 'croyance rites verite'),
  langue: q('sons noms locuteurs mere mots ecriture', 'sons noms locuteurs'),
  economie: q('ressource qui echange rarete routes crise', 'ressource qui echange'),
  technologie: q('quoi qui prix origine change limite', 'quoi qui prix'),
  magie: q('qui quoi prix abus regard savent', 'qui quoi prix'),
  objet: q('aspect createur pouvoir ou prix histoire', 'aspect pouvoir ou'),
  evenement: q('quoi qui suites recit annee cicatrices', 'quoi qui suites'),
  personnage: q('role origine attache sait naissance mort', 'role origine sait'),
  lieu: q('apparence habitants enjeu evenement sens fondation histoire', 'apparence habitants enjeu'),
};
export const GENRES = Object.keys(GENRES_LORE);

// The server's link natures, then "autre", which it reads any other nature as.
export const NATURES_LIEN = [...enumeration('nature_lien_lore'), 'autre'];

// What a world-path step opens the map with: its import, or one of the editor's tools.
export type OutilEtape = 'importer' | 'region' | 'punaise' | 'chemin';

export interface EtapeMonde {
  cle: string;
  glyphe: string;
  // Where the step's action leads, if anywhere.
  action: { sorte: 'carte'; outil: OutilEtape } | { sorte: 'fiche'; genre: string } | { sorte: 'chronologie' } | null;
}
export const ETAPES_MONDE: EtapeMonde[] = [
  { cle: 'coeur', glyphe: '心', action: null },
  { cle: 'terre', glyphe: '陸', action: { sorte: 'carte', outil: 'importer' } },
  { cle: 'climat', glyphe: '気', action: { sorte: 'carte', outil: 'region' } },
  { cle: 'peuples', glyphe: '民', action: { sorte: 'fiche', genre: 'peuple' } },
  { cle: 'lieux', glyphe: '地', action: { sorte: 'carte', outil: 'punaise' } },
  { cle: 'routes', glyphe: '道', action: { sorte: 'carte', outil: 'chemin' } },
  { cle: 'pouvoir', glyphe: '党', action: { sorte: 'fiche', genre: 'faction' } },
  { cle: 'croyances', glyphe: '神', action: { sorte: 'fiche', genre: 'religion' } },
  { cle: 'richesses', glyphe: '財', action: { sorte: 'fiche', genre: 'economie' } },
  { cle: 'pouvoirs', glyphe: '魔', action: { sorte: 'fiche', genre: 'magie' } },
  { cle: 'histoire', glyphe: '史', action: { sorte: 'chronologie' } },
  { cle: 'secrets', glyphe: '秘', action: null },
];

export const BIOMES = ['aucun', 'plaine', 'foret', 'montagne', 'desert', 'neige', 'marais', 'mer', 'volcan', 'ville'];
export const TAMPONS = ['montagne', 'colline', 'arbre', 'sapin', 'rocher', 'dune', 'roseau', 'vague'];
export const CALQUES = [
  'regions',
  'frontieres',
  'routes',
  'rivieres',
  'reperes',
  'etiquettes',
  'brouillard',
  'notes',
  'encre',
  'terrain',
  'decor',
];
// The layer a path of this kind is drawn on.
export const calque_chemin = (genre: string) => (genre === 'frontiere' ? 'frontieres' : genre === 'riviere' ? 'rivieres' : 'routes');
export const GENRES_CHEMIN = ['route', 'sentier', 'maritime', 'secret', 'riviere', 'frontiere', 'voyage'];
export const SYMBOLES = [
  'interet',
  'capitale',
  'ville',
  'village',
  'chateau',
  'tour',
  'temple',
  'port',
  'montagne',
  'foret',
  'grotte',
  'bataille',
  'danger',
  'tresor',
  'ruine',
  'portail',
  'camp',
  'personnage',
];
// A glyph per landmark symbol, drawn on the map and shown in the picker.
export const GLYPHES_SYMBOLES: Record<string, string> = {
  interet: '★',
  capitale: '♛',
  ville: '■',
  village: '▪',
  chateau: '♜',
  tour: '♖',
  temple: 'Π',
  port: '⚓',
  montagne: '▲',
  foret: '♣',
  grotte: '◒',
  bataille: '⚔',
  danger: '☠',
  tresor: '◆',
  ruine: '⌂',
  portail: '◎',
  camp: 'Λ',
  personnage: '☺',
};

// The twelve tools and their letters.
export const OUTILS = [
  ['choisir', 'v'],
  ['main', 'h'],
  ['punaise', 'p'],
  ['chemin', 'c'],
  ['region', 'r'],
  ['texte', 't'],
  ['note', 'n'],
  ['brouillard', 'b'],
  ['gomme', 'e'],
  ['mesurer', 'm'],
  ['echelle', 'k'],
  ['crayon', 'd'],
  ['terrain', 'g'],
  ['decor', 'x'],
] as const;
export type Outil = (typeof OUTILS)[number][0];
export const lettre_outil = (o: Outil) => OUTILS.find(([n]) => n === o)![1];
export const outil_de_lettre = (l: string): Outil | undefined => OUTILS.find(([, k]) => k === l.toLowerCase())?.[0];

// Eight sheet colours (0 to 7), as the sheet and the map show them.
export const COULEURS_FICHE = ['#d65a4a', '#e39b3a', '#d9c53f', '#5fae5a', '#3fa6b0', '#4a78d0', '#8a5ac8', '#c8569a'];
