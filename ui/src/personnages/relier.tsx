import { createSignal, For } from 'solid-js';
import { relier, type CartePersonnage, type Ton } from '../api/personnages';
import { utiliser_zarn } from '../contexte';
import { oublier_brouillons } from '../ponts';
import type { Id } from '../routes';
import { ChampTexte, ChoixChapitre, ChoixTon } from './champs';
import { choix_tardifs } from '../coquille/choix_tardifs';
import { Refus } from '../coquille/refus';
import type { ChapitreFrise } from './chronologie';
import type { Ecrire } from './ecrire';
import { etat_envoi } from './envoi';
import { refus_relier } from './formulaires';

// "Relier deux personnages": two characters, a tone, the link in a few words, and where it is born.
export function Relier(props: { m: Id; personnages: CartePersonnage[]; chapitres: ChapitreFrise[]; ecrire: Ecrire }) {
  const z = utiliser_zarn();
  const [de, poser_de] = createSignal<Id | null>(null);
  const [vers, poser_vers] = createSignal<Id | null>(null);
  const [ton, poser_ton] = createSignal<Ton>('neutre');
  const [nature, poser_nature] = createSignal('');
  const [debut, poser_debut] = createSignal<Id | null>(null);
  const [detail, poser_detail] = createSignal('');
  const envoi = etat_envoi();
  let formulaire: HTMLFormElement | undefined;

  const nom = (id: Id | null) => props.personnages.find((p) => p.fiche.id === id)?.fiche.nom ?? '';

  const envoyer = async () => {
    const lien = { de: de()!, vers: vers()!, nature: nature().trim(), detail: detail().trim(), ton: ton(), debut: debut() };
    const fait = () => z.t('perso.relier.fait', { de: nom(lien.de), vers: nom(lien.vers) });
    const refus = refus_relier({ de: de(), vers: vers(), nature: nature() });
    if (!(await envoi.envoyer(refus, () => props.ecrire(() => relier(props.m, lien), fait())))) return;
    oublier_brouillons(formulaire);
    poser_de(null);
    poser_vers(null);
    poser_nature('');
    poser_detail('');
    poser_debut(null);
    poser_ton('neutre');
  };

  const choix_perso = (id: string, libelle: string, valeur: () => Id | null, poser: (v: Id | null) => void) => {
    const choix = choix_tardifs(
      () => props.personnages,
      (p) => p.fiche.id === valeur(),
    );
    return (
      <div class="champ">
        <label for={id}>{libelle}</label>
        <select
          id={id}
          value={valeur() ?? ''}
          onFocusIn={choix.atteindre}
          onPointerDown={choix.atteindre}
          onChange={(e) => poser(e.currentTarget.value || null)}
        >
          <option value="">{z.t('perso.relier.choisir')}</option>
          <For each={choix.liste()}>
            {(p) => (
              <option value={p.fiche.id} selected={p.fiche.id === valeur()}>
                {p.fiche.nom}
              </option>
            )}
          </For>
        </select>
      </div>
    );
  };

  return (
    <form
      ref={formulaire}
      class="boite relier"
      aria-labelledby="relier-titre"
      onSubmit={(e) => {
        e.preventDefault();
        void envoyer();
      }}
    >
      <h2 id="relier-titre">{z.t('perso.relier.titre')}</h2>
      <div class="relier-deux">
        {choix_perso('relier-de', z.t('perso.relier.premier'), de, poser_de)}
        {choix_perso('relier-vers', z.t('perso.relier.second'), vers, poser_vers)}
      </div>
      <ChoixTon nom="relier-ton" legende={z.t('perso.relier.ton')} choisi={ton()} choisir={poser_ton} />
      <ChampTexte
        id="relier-nature"
        libelle={z.t('perso.relier.nature')}
        exemple={z.t('perso.relier.exemple')}
        valeur={nature()}
        changer={poser_nature}
      />
      <ChoixChapitre
        id="relier-debut"
        libelle={z.t('perso.relier.debut')}
        chapitres={props.chapitres}
        choisi={debut()}
        aucun={z.t('perso.relier.depuis_debut')}
        choisir={poser_debut}
      />
      <ChampTexte id="relier-detail" libelle={z.t('perso.relier.detail')} valeur={detail()} changer={poser_detail} lignes={2} />
      <Refus message={envoi.erreur()} />
      <button type="submit" class="pressable" disabled={envoi.occupe()}>
        {z.t('perso.relier.envoyer')}
      </button>
    </form>
  );
}
