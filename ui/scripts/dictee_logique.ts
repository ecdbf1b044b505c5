// The dictation script's rules that need no page: settings, engine choice, where a result goes in
// a field, and the WAV the cloud path sends. Kept apart so that they are tested as plain
// functions.

export type Moteur = 'integre' | 'voxtral';

export interface Integre {
  manque: string | null; // what the engine lacks (an error code), or nothing when it is ready
  plateforme: string;
}

export interface Connaissance {
  cloud: boolean | null; // unknown until the state was read
  integre: Integre | null; // null: no built-in engine
}

export type Choix = { moteur: Moteur; note: '' | 'repli_integre' | 'repli_voxtral' } | { erreur: string };

export function choisir_moteur(preference: Moteur, c: Connaissance): Choix {
  const cloud = c.cloud === true;
  if (preference === 'voxtral') {
    if (cloud) return { moteur: 'voxtral', note: '' };
    if (c.integre) return { moteur: 'integre', note: 'repli_integre' };
    return { erreur: 'sans_cle' };
  }
  if (c.integre && !c.integre.manque) return { moteur: 'integre', note: '' };
  if (cloud) return { moteur: 'voxtral', note: 'repli_voxtral' };
  if (c.integre) return { moteur: 'integre', note: '' };
  return { erreur: 'moteur_absent' };
}

// Codes after which the built-in engine hands over to the cloud at once (when it wrote nothing).
export const REPLI_VERS_CLOUD = ['langue_absente', 'confidentialite', 'moteur_absent', 'hors_ligne', 'echec'];
// Codes that say what the built-in engine lacks.
export const MANQUES = ['langue_absente', 'confidentialite', 'moteur_absent'];
// Server codes of the cloud path shown as they are; the others are mapped below.
export function code_cloud(statut: number, code: string | undefined): string {
  if (['sans_cle', 'adresse_refusee', 'cle_refusee', 'quota', 'hors_ligne'].includes(code ?? '')) return code!;
  if (code === 'vide' || code === 'trop_court') return 'rien';
  if (statut === 413) return 'lent';
  return 'echec';
}

export interface Reglages {
  moteur: Moteur;
  arret: boolean;
  silence: number; // seconds
  max: number; // minutes
  libre: boolean;
  voix: boolean;
  langue: string;
}

const entier_dans = (v: string | null, bas: number, haut: number, defaut: number): number => {
  if (v === null || !/^[0-9]+$/.test(v)) return defaut;
  const n = Number(v);
  return n >= bas && n <= haut ? n : defaut;
};

export function lire_reglages(lire: (cle: string) => string | null, lang_document: string): Reglages {
  const langue = (lire('zarn-langue') ?? '').slice(0, 2) || lang_document.slice(0, 2) || 'fr';
  return {
    moteur: lire('zarn-dictee-moteur') === 'voxtral' ? 'voxtral' : 'integre',
    arret: (lire('zarn-dictee-arret') ?? '1') === '1',
    silence: entier_dans(lire('zarn-dictee-silence'), 1, 30, 4),
    max: entier_dans(lire('zarn-dictee-max'), 1, 10, 5),
    libre: lire('zarn-dictee-libre') === '1',
    voix: lire('zarn-voix') === '1',
    langue: langue.toLowerCase(),
  };
}

const blanc_fin = /\s$/;
const blanc_debut = /^\s/;

// First letter in upper case (a whole code point).
export function majuscule(t: string): string {
  const [premier, ...reste] = Array.from(t);
  return premier === undefined ? t : premier.toLocaleUpperCase() + reste.join('');
}

// A final phrase added to the fixed text of a built-in dictation. `avant`: the field's text before
// the dictation's zone.
export function joindre_final(avant: string, fixe: string, texte: string): string {
  let t = texte.trim();
  if (t === '') return fixe;
  const precedent = (avant + fixe).replace(/[ \t]+$/, '');
  if (precedent === '' || /[.!?…\n]$/.test(precedent)) t = majuscule(t);
  const espace = fixe !== '' && !blanc_fin.test(fixe) && !/^[,.;:!?…)]/.test(t) ? ' ' : '';
  return fixe + espace + t;
}

export interface Zone {
  texte: string; // what the zone holds now
  debut_corps: number; // offset of the body inside the zone
  debut_hypothese: number; // offset of the hypothesis inside the zone
}

// The zone a built-in dictation writes between `avant` and `apres`: the fixed text, then the
// hypothesis, with the spaces that keep it apart from its neighbours. At the very start or end of
// the field no space is needed.
export function zone_vivante(avant: string, apres: string, fixe: string, hypothese: string): Zone {
  const joint = fixe !== '' && hypothese !== '' && !blanc_fin.test(fixe) ? ' ' : '';
  const corps = fixe + joint + hypothese;
  const tete = corps !== '' && avant !== '' && !blanc_fin.test(avant) ? ' ' : '';
  const queue = corps !== '' && apres !== '' && !blanc_debut.test(apres) ? ' ' : '';
  return {
    texte: tete + corps + queue,
    debut_corps: tete.length,
    debut_hypothese: tete.length + fixe.length + joint.length,
  };
}

export interface Boite {
  top: number;
  bottom: number;
  left: number;
  right: number;
}

// The part of a field's box that the boxes over it leave free: around each box that overlaps it,
// the largest of the parts above, below, before and after that box is kept.
export function partie_libre(champ: Boite, dessus: readonly Boite[]): Boite {
  let r: Boite = { top: champ.top, bottom: champ.bottom, left: champ.left, right: champ.right };
  const aire = (b: Boite) => Math.max(0, b.right - b.left) * Math.max(0, b.bottom - b.top);
  for (const b of dessus) {
    if (b.bottom <= r.top || b.top >= r.bottom || b.right <= r.left || b.left >= r.right) continue;
    const parts: Boite[] = [
      { ...r, bottom: Math.max(r.top, b.top) },
      { ...r, top: Math.min(r.bottom, b.bottom) },
      { ...r, right: Math.max(r.left, b.left) },
      { ...r, left: Math.min(r.right, b.right) },
    ];
    r = parts.reduce((x, y) => (aire(y) > aire(x) ? y : x));
  }
  return r;
}

// A text put in place of [debut, fin) of `valeur`, spaced from its neighbours; the new value and
// the caret after the text.
export function inserer(valeur: string, debut: number, fin: number, texte: string): { valeur: string; curseur: number } {
  const a = Math.max(0, Math.min(debut, valeur.length));
  const b = Math.max(a, Math.min(fin, valeur.length));
  const avant = valeur.slice(0, a);
  const apres = valeur.slice(b);
  const tete = avant !== '' && !blanc_fin.test(avant) ? ' ' : '';
  const queue = apres !== '' && !blanc_debut.test(apres) ? ' ' : '';
  const milieu = tete + texte + queue;
  return { valeur: avant + milieu + apres, curseur: a + tete.length + texte.length };
}

// 16-bit mono PCM in a RIFF/WAVE file.
export function wav_pcm16(echantillons: Float32Array, frequence = 16000): ArrayBuffer {
  const n = echantillons.length;
  const tampon = new ArrayBuffer(44 + 2 * n);
  const v = new DataView(tampon);
  const ascii = (o: number, s: string) => {
    for (let i = 0; i < s.length; i++) v.setUint8(o + i, s.charCodeAt(i));
  };
  ascii(0, 'RIFF');
  v.setUint32(4, 36 + 2 * n, true);
  ascii(8, 'WAVEfmt ');
  v.setUint32(16, 16, true);
  v.setUint16(20, 1, true);
  v.setUint16(22, 1, true);
  v.setUint32(24, frequence, true);
  v.setUint32(28, frequence * 2, true);
  v.setUint16(32, 2, true);
  v.setUint16(34, 16, true);
  ascii(36, 'data');
  v.setUint32(40, 2 * n, true);
  for (let i = 0; i < n; i++) {
    const s = Math.max(-1, Math.min(1, echantillons[i]));
    v.setInt16(44 + 2 * i, s < 0 ? s * 32768 : s * 32767, true);
  }
  return tampon;
}

// Minutes and two-digit seconds.
export function duree(ms: number): string {
  const s = Math.max(0, Math.floor(ms / 1000));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

// The microphone's refusal or failure, by the browser's error name.
export function code_micro(nom: string): string {
  if (nom === 'NotFoundError' || nom === 'OverconstrainedError') return 'micro_absent';
  if (nom === 'NotReadableError' || nom === 'AbortError') return 'micro_occupe';
  return 'micro_refuse';
}

// The action an error banner offers: `reglages` (the dictation settings), a system setting to open
// (only where the engine's platform has such pages), `reessayer`, or none.
export function action_erreur(
  code: string,
  o: { integre: Integre | null; source: Moteur | ''; cible: boolean },
): '' | 'ouvrir_reglages' | 'ouvrir_langue' | 'ouvrir_confidentialite' | 'ouvrir_micro' | 'reessayer' {
  if (['sans_cle', 'adresse_refusee', 'cle_refusee', 'moteur_absent'].includes(code)) return 'ouvrir_reglages';
  const pages = o.integre !== null && o.integre.plateforme === 'windows';
  if (pages && code === 'langue_absente') return 'ouvrir_langue';
  if (pages && code === 'confidentialite') return 'ouvrir_confidentialite';
  if (pages && code === 'micro_refuse' && o.source === 'integre') return 'ouvrir_micro';
  if (o.cible && ['rien', 'echec', 'hors_ligne', 'lent', 'micro_occupe', 'quota'].includes(code)) return 'reessayer';
  return '';
}

// The French texts, used when the application gave none. The built-in engine here is an offline
// recogniser on Linux with an English model.
export const TEXTES_FR: Record<string, string> = {
  'dictee.micro': 'Dicter à la voix (Ctrl+M)',
  'dictee.ecoute': "J'écoute",
  'dictee.demande': 'Autorise le micro',
  'dictee.demande_aide': 'Zarn attend ton accord pour utiliser le micro.',
  'dictee.prepare': 'Une seconde…',
  'dictee.envoi': "J'envoie",
  'dictee.ecrit': "J'écris ce que tu as dit…",
  'dictee.ajoute': 'Texte ajouté',
  'dictee.fini': 'Terminer et envoyer',
  'dictee.annuler': 'Annuler',
  'dictee.ok': 'OK',
  'dictee.aide': 'Parle, puis appuie sur « Terminer » (ou Ctrl+M).',
  'dictee.aide_auto': "Parle : j'envoie seul après {n} s de silence.",
  'dictee.maintenir': 'Parle tant que tu appuies, lâche pour envoyer.',
  'dictee.moteur_integre': 'Intégrée',
  'dictee.moteur_voxtral': 'Voxtral',
  'dictee.repli_voxtral': 'La dictée intégrée ne marche pas ici : je passe par Voxtral.',
  'dictee.repli_integre': "Pas de clé Voxtral : j'utilise la dictée intégrée.",
  'dictee.sans_cle': "La dictée de Zarn n'a pas de clé.",
  'dictee.sans_cle_aide': 'Ajoute ta clé Mistral gratuite dans Réglages › Dictée. En attendant : {systeme}.',
  'dictee.adresse_refusee': 'La dictée en ligne est coupée sur cet ordinateur.',
  'dictee.adresse_refusee_aide': "Son adresse a été refusée : rien n'est parti. Réglages › Dictée dit pourquoi. En attendant : {systeme}.",
  'dictee.cle_refusee': 'Ta clé Mistral est refusée.',
  'dictee.cle_refusee_aide': 'Vérifie-la dans Réglages › Dictée.',
  'dictee.quota': "Trop de dictées d'un coup.",
  'dictee.quota_aide': 'Attends une minute, puis réessaie.',
  'dictee.hors_ligne': 'Pas de connexion.',
  'dictee.hors_ligne_aide': "La dictée a besoin d'internet. En attendant : {systeme}.",
  'dictee.echec': "La dictée n'a pas marché.",
  'dictee.echec_aide': 'Réessaie. Si ça recommence : {systeme}.',
  'dictee.lent': 'La transcription prend trop de temps.',
  'dictee.lent_aide': 'Réessaie avec un passage plus court.',
  'dictee.rien': "Je n'ai rien entendu.",
  'dictee.rien_aide': "Vérifie que le micro n'est pas coupé, et parle plus près.",
  'dictee.micro_refuse': 'Le micro est bloqué.',
  'dictee.micro_refuse_aide': 'Autorise le micro pour Zarn dans les réglages de ton appareil.',
  'dictee.micro_absent': 'Aucun micro trouvé.',
  'dictee.micro_absent_aide': 'Branche un micro, puis réessaie.',
  'dictee.micro_occupe': 'Le micro est déjà pris.',
  'dictee.micro_occupe_aide': "Ferme l'autre appli qui l'utilise, puis réessaie.",
  'dictee.langue_absente': 'La langue de la dictée manque sur cet appareil.',
  'dictee.langue_absente_aide':
    "La dictée intégrée de Linux ne connaît que l'anglais (paquet pocketsphinx-en-us). Pour une autre langue, ajoute ta clé Mistral dans Réglages › Dictée.",
  'dictee.confidentialite': 'La reconnaissance vocale est coupée sur cet appareil.',
  'dictee.confidentialite_aide': 'Autorise-la dans les réglages du système, puis réessaie.',
  'dictee.moteur_absent': 'Pas de dictée intégrée sur cet appareil.',
  'dictee.moteur_absent_aide': 'Ajoute ta clé Mistral gratuite dans Réglages › Dictée. En attendant : {systeme}.',
  'dictee.systeme_pc': 'le clavier',
  'dictee.systeme_android': 'le micro de ton clavier',
  'dictee.ouvrir_reglages': 'Ouvrir les réglages',
  'dictee.ouvrir_langue': 'Installer la langue',
  'dictee.ouvrir_confidentialite': 'Ouvrir le réglage',
  'dictee.ouvrir_micro': 'Autoriser le micro',
  'dictee.reessayer': 'Réessayer',
};
