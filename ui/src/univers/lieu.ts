// The sentences the agent and the help receive on the universe screens: French whatever the
// interface language, kinds, questions and tools included.
import type { CarteMonde, EtatStylesIa, FicheLore, ImageLore, Univers } from '../api/univers';
import { liste_courte } from '../coquille/lieu';
import type { LangueInterface } from '../langue';
import { traduire } from '../traduction';
import { etat_etape, jauge } from './fiches';
import { ETAPES_MONDE, GENRES_LORE, type Outil } from './vocabulaire';

const fr = (cle: string, valeurs?: Record<string, string | number>) => traduire(cle, valeurs, 'fr');
const question = (q: string, r: string) => `${q} → « ${r.trim()} »`;

export function lieu_univers(u: Univers): string {
  const faites = ETAPES_MONDE.filter((s) => etat_etape(u.monde, s.cle) === 'faite').length;
  const prochaine = ETAPES_MONDE.find((s) => etat_etape(u.monde, s.cle) !== 'faite');
  return (
    `Mode Univers & Lore, vue d'ensemble (la carte du monde au centre) : ${u.fiches.length} fiche(s) du monde ` +
    `(${liste_courte(u.fiches.map((f) => f.nom))}), ${u.eres.length} ère(s), ${u.evenements.length} événement(s), ` +
    `carte : ${u.carte.zones.length} région(s) et ${u.carte.reperes.length} repère(s), parcours guidé : ${faites} étape(s) ` +
    `faite(s) sur 12, prochaine : ${prochaine ? fr(`uv.etape.${prochaine.cle}.titre`) : 'aucune, tout est fait'}, ` +
    `${u.incoherences.length} point(s) à vérifier`
  );
}

// The sheet as it stands on screen, answers not yet saved included.
export function lieu_fiche_lore(f: FicheLore): string {
  const questions = GENRES_LORE[f.genre] ?? [];
  const reponses = [
    [fr('uv.fiche.resume'), f.resume],
    ...questions.map((q) => [fr(`uv.champ.${f.genre}.${q.cle}`), f.champs[q.cle] ?? '']),
    [fr('uv.fiche.secret'), f.secret],
  ].filter(([, r]) => r.trim() !== '');
  return (
    `Fiche de lore « ${f.nom} » (${fr(`uv.genre.${f.genre}`)}) du mode Univers, jauge ${jauge(f).pourcent} %. ` +
    `Réponses : ${liste_courte(
      reponses.map(([q, r]) => question(q, r)),
      'aucune',
      ' ; ',
    )}`
  );
}

// `n` counts from 1; the answers are the texts on screen.
export function lieu_etape_monde(n: number, r1: string, r2: string): string {
  const cle = ETAPES_MONDE[n - 1].cle;
  return (
    `Mode Univers, parcours guidé, étape ${n} sur 12 « ${fr(`uv.etape.${cle}.titre`)} ». ` +
    `Questions : 1) ${question(fr(`uv.etape.${cle}.q1`), r1)} ; 2) ${question(fr(`uv.etape.${cle}.q2`), r2)}`
  );
}

export function lieu_carte(c: CarteMonde, outil: Outil): string {
  return (
    `Éditeur de la carte du monde (mode Univers) : ${c.zones.length} région(s) (${liste_courte(c.zones.map((z) => z.nom))}), ` +
    `${c.reperes.length} repère(s) (${liste_courte(c.reperes.map((r) => r.nom))}), ${c.chemins.length} chemin(s), ` +
    `${c.propositions.length} proposition(s) de l'agent en attente. Outil en main : ${fr(`uv.outil.${outil}`)}.`
  );
}

// How the map pictures name themselves, on the screen and in the sentence.
export function nom_image(i: ImageLore, l: LangueInterface): string {
  if (i.origine === 'import') return i.nom || traduire('uv.dessinees.original', {}, l);
  if (i.origine === 'ia') return traduire('uv.dessinees.ia', { style: i.style }, l);
  return traduire(`uv.style.${i.style}`, {}, l);
}

// What stands in place of a picture Zarn could not draw: its name when it has one.
export function phrase_non_dessinee(i: ImageLore | undefined, l: LangueInterface): string {
  const nom = !i ? '' : i.origine === 'import' ? i.nom.trim() : nom_image(i, l);
  return nom ? traduire('uv.non_dessinee', { nom }, l) : traduire('uv.non_dessinee_sans_nom', {}, l);
}

// `ia` stays undefined until the image model's state is read.
export function lieu_styles(u: Univers, ia: EtatStylesIa | undefined): string {
  const image = (id: string | null) => u.images.find((i) => i.id === id);
  const original = image(u.carte.image);
  const gardes = original ? u.images.filter((i) => i.parent_id === original.id).length : 0;
  const montre = image(u.carte.style);
  const modele = ia && (ia.modeles_images.find((x) => x.id === ia.modele_image)?.nom ?? ia.modele_image ?? 'modèle inconnu');
  const etat_ia =
    ia === undefined
      ? 'pas encore lue'
      : !ia.connecte
        ? 'non branchée'
        : ia.sait_images
          ? `branchée (${modele})`
          : 'branchée, sans modèle qui dessine';
  return (
    `Styles de la carte du monde (mode Univers) : original ${original ? `« ${nom_image(original, 'fr')} »` : 'aucun'}, ` +
    `${gardes} style(s) gardé(s), style montré : ${montre ? nom_image(montre, 'fr') : original ? "l'original" : 'aucun'}. ` +
    `IA d'images : ${etat_ia}`
  );
}

export function lieu_chronologie(u: Univers): string {
  return (
    `Chronologie du monde (mode Univers) : ${u.eres.length} ère(s) (${liste_courte(u.eres.map((e) => e.nom))}), ` +
    `${u.evenements.length} événement(s) (${liste_courte(u.evenements.map((e) => `${e.titre} (${e.annee})`))})`
  );
}
