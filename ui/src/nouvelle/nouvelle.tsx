import { createSignal } from 'solid-js';
import { nouveau_manga } from '../api/mangas';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { entree_projet } from '../navigation';
import { oublier_brouillons, oublier_champ } from '../ponts';
import { retenir_dernier, utiliser_projets } from '../projets';
import { ecrire_brouillon, lire_brouillon, oublier_brouillon, type EtatParcours } from './etat';
import { lieu_nouvelle } from './lieu';
import { Parcours } from './parcours';
import { decrire_ecran } from '../coquille/lieu';

// New project: the answers are kept as a draft at every touch, and sent in one creation.
export default function Nouvelle() {
  const z = utiliser_zarn();
  const projets = utiliser_projets();
  const [etat, poser] = createSignal<EtatParcours>(lire_brouillon());
  const [occupe, poser_occupe] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  decrire_ecran(() => lieu_nouvelle(etat().page));

  let racine: HTMLDivElement | undefined;

  const changer = (e: EtatParcours) => {
    poser(e);
    ecrire_brouillon(e);
  };

  // The creation route stores the profile with the project in one transaction; a second save
  // would only risk a project without its answers if it failed.
  const finir = async () => {
    if (occupe()) return;
    poser_occupe(true);
    poser_erreur(null);
    const e = etat();
    const r = await nouveau_manga(e.titre, e.reponses);
    poser_occupe(false);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    oublier_brouillon();
    oublier_brouillons(racine);
    oublier_champ('parcours-titre');
    retenir_dernier(r.valeur.id);
    projets.modifiee();
    // Going back must not return to a finished path.
    z.remplacer(entree_projet(r.valeur.id));
    annoncer(z.t('parcours.cree'));
    z.jouer_son(5);
  };

  return (
    <div class="nouvelle" ref={racine}>
      <h1>{z.t('accueil.nouvelle')}</h1>
      <Parcours mode="nouvelle" etat={etat()} changer={changer} finir={finir} occupe={occupe()} erreur={erreur()} />
    </div>
  );
}
