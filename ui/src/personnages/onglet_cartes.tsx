import { createMemo, createSignal, For, Show } from 'solid-js';
import { IdeesNoms } from '../agent/idees_noms';
import { creer_fiche, type CartePersonnage, type Cartographie } from '../api/personnages';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { est_bati } from '../navigation';
import { oublier_brouillons } from '../ponts';
import { ecrire_route, type Id } from '../routes';
import { traduire_nombre } from '../traduction';
import {
  ETAPES_PARCOURS,
  etapes_presentes,
  filtre_actif,
  filtrer_cartes,
  FILTRES_LIENS,
  nombre_liens,
  SANS_FILTRE,
  TRANCHE,
  TRIS,
  type Filtres,
} from './cartes';
import { ChampTexte } from './champs';
import { Refus } from '../coquille/refus';
import { etat_envoi } from './envoi';
import { refus_nom_fiche } from './formulaires';

// The cards: one per character, found by name, sorted and filtered, shown a slice at a time.
export function OngletCartes(props: { m: Id; carto: Cartographie; recharger: () => void }) {
  const z = utiliser_zarn();
  const [filtres, poser_filtres] = createSignal<Filtres>(SANS_FILTRE);
  const [montrees, poser_montrees] = createSignal(TRANCHE);
  const changer = (f: Partial<Filtres>) => {
    poser_filtres({ ...filtres(), ...f });
    poser_montrees(TRANCHE);
  };
  const liens = createMemo(() => nombre_liens(props.carto.relations));
  const collation = createMemo(() => new Intl.Collator(z.langue(), { sensitivity: 'base', numeric: true }));
  const cartes = createMemo(() => filtrer_cartes(props.carto.personnages, liens(), filtres(), collation().compare));
  const total = () => props.carto.personnages.length;
  const etapes = createMemo(() => etapes_presentes(props.carto.personnages, ETAPES_PARCOURS));
  const reste = () => Math.min(TRANCHE, cartes().length - montrees());

  return (
    <div class="onglet-cartes">
      <Show when={total() > 0}>
        <div class="cartes-outils">
          <label class="champ">
            <span>{z.t('perso.chercher')}</span>
            <input type="search" value={filtres().recherche} onInput={(e) => changer({ recherche: e.currentTarget.value })} />
          </label>
          <div class="champ">
            <label for="cartes-tri">{z.t('perso.trier')}</label>
            <select id="cartes-tri" value={filtres().tri} onChange={(e) => changer({ tri: e.currentTarget.value as Filtres['tri'] })}>
              <For each={TRIS}>{(t) => <option value={t}>{z.t(`perso.tri.${t}`)}</option>}</For>
            </select>
          </div>
          <div class="champ">
            <label for="cartes-liens">{z.t('perso.filtre_liens')}</label>
            <select
              id="cartes-liens"
              value={filtres().liens}
              onChange={(e) => changer({ liens: e.currentTarget.value as Filtres['liens'] })}
            >
              <For each={FILTRES_LIENS}>{(l) => <option value={l}>{z.t(`perso.liens.${l}`)}</option>}</For>
            </select>
          </div>
          <div class="champ">
            <label for="cartes-etape">{z.t('perso.filtre_etape')}</label>
            <select id="cartes-etape" value={filtres().etape ?? ''} onChange={(e) => changer({ etape: e.currentTarget.value || null })}>
              <option value="">{z.t('perso.etapes_toutes')}</option>
              <For each={etapes()}>{(e) => <option value={e}>{z.t(`perso.etape.${e}`)}</option>}</For>
            </select>
          </div>
        </div>
        <p class="cartes-compte" role="status">
          {filtre_actif(filtres())
            ? z.t('perso.compte_filtre', { n: cartes().length, total: total() })
            : traduire_nombre('perso.compte', total(), {}, z.langue())}
          <Show when={filtre_actif(filtres())}>
            {' '}
            <button type="button" class="discret" onClick={() => changer(SANS_FILTRE)}>
              {z.t('perso.tout_afficher')}
            </button>
          </Show>
        </p>
        <Show
          when={cartes().length > 0}
          fallback={
            <div class="boite vide">
              <p>{z.t('perso.aucun_resultat')}</p>
              <p class="aide">{z.t('perso.aucun_resultat_aide')}</p>
            </div>
          }
        >
          <ul class="cartes-perso">
            <For each={cartes().slice(0, montrees())}>
              {(c) => <CartePerso m={props.m} carte={c} liens={liens().get(c.fiche.id) ?? 0} />}
            </For>
          </ul>
          <Show when={cartes().length > TRANCHE}>
            <p class="aide">{z.t('perso.tranche', { n: Math.min(montrees(), cartes().length), total: cartes().length })}</p>
          </Show>
          <Show when={reste() > 0}>
            <button type="button" class="discret" onClick={() => poser_montrees(montrees() + TRANCHE)}>
              {z.t('perso.voir_plus', { n: reste() })}
            </button>
          </Show>
        </Show>
      </Show>
      <Show when={total() === 0}>
        <div class="boite vide">
          <p>{z.t('perso.vide')}</p>
          <p class="aide">{z.t('perso.vide_aide')}</p>
        </div>
      </Show>
      <NouvelleFiche m={props.m} cree={props.recharger} />
    </div>
  );
}

function CartePerso(props: { m: Id; carte: CartePersonnage; liens: number }) {
  const z = utiliser_zarn();
  const [retournee, poser_retournee] = createSignal(false);
  const f = () => props.carte.fiche;
  const fiche = () => ({ nom: 'Fiche' as const, m: props.m, id: f().id });
  return (
    <li class="carte-perso carte-penchee" data-retournee={retournee() ? '' : undefined}>
      <div class="carte-perso-face" inert={retournee()} aria-hidden={retournee()}>
        {/* The name opens the portrait; a press anywhere on the face does too. */}
        <h3 class="carte-perso-nom">
          <a class="carte-perso-lien" href={ecrire_route({ nom: 'Portrait', m: props.m, id: f().id })}>
            {f().nom}
          </a>
        </h3>
        <p class="carte-perso-accroche">{props.carte.accroche ?? z.t('perso.sans_accroche')}</p>
        <p class="carte-perso-compteurs">
          <span>{traduire_nombre('perso.nb_idees', props.carte.idees, {}, z.langue())}</span>
          <span>{traduire_nombre('perso.nb_liens', props.liens, {}, z.langue())}</span>
        </p>
      </div>
      <div class="carte-perso-dos" inert={!retournee()} aria-hidden={!retournee()}>
        <h3 class="carte-perso-nom">{f().nom}</h3>
        <Show when={props.carte.etapes.length > 0}>
          <p class="detail">{z.t('perso.dans_histoire')}</p>
          <ul class="carte-perso-etapes">
            <For each={props.carte.etapes}>{(e) => <li>{z.t(`perso.etape.${e}`)}</li>}</For>
          </ul>
        </Show>
        <div class="actions">
          <Show when={est_bati(fiche())}>
            <a class="bouton discret" href={ecrire_route(fiche())}>
              {z.t('perso.ouvrir_fiche')}
            </a>
          </Show>
          <a class="bouton" href={ecrire_route({ nom: 'Portrait', m: props.m, id: f().id })}>
            {z.t('perso.voir_portrait')}
          </a>
        </div>
      </div>
      <button
        type="button"
        class="discret carte-perso-retourner"
        aria-pressed={retournee()}
        aria-label={z.t('perso.retourner', { nom: f().nom })}
        title={z.t('perso.retourner', { nom: f().nom })}
        onClick={() => {
          z.jouer_son(4);
          poser_retournee(!retournee());
        }}
      >
        ⟲
      </button>
    </li>
  );
}

// A character is born from a sheet: a name is enough.
function NouvelleFiche(props: { m: Id; cree: () => void }) {
  const z = utiliser_zarn();
  const [nom, poser_nom] = createSignal('');
  const envoi = etat_envoi();
  let formulaire: HTMLFormElement | undefined;
  const creer = async () => {
    let cree = '';
    const pris = await envoi.envoyer(refus_nom_fiche(nom()), async () => {
      const r = await creer_fiche(props.m, nom().trim());
      if (!r.ok) z.jouer_son(6);
      else cree = r.valeur.nom;
      return r.ok ? null : r.erreur;
    });
    if (!pris) return;
    oublier_brouillons(formulaire);
    poser_nom('');
    annoncer(z.t('perso.fiche.creee', { nom: cree }));
    z.jouer_son(5);
    props.cree();
  };
  return (
    <form
      ref={formulaire}
      class="boite nouvelle-fiche"
      onSubmit={(e) => {
        e.preventDefault();
        void creer();
      }}
    >
      <h2>{z.t('perso.fiche.titre')}</h2>
      <ChampTexte id="perso-nouvelle-fiche" libelle={z.t('perso.fiche.nom')} valeur={nom()} changer={poser_nom} max={160} />
      <IdeesNoms m={props.m} genre="personnage" choisir={poser_nom} />
      <Refus message={envoi.erreur()} />
      <button type="submit" disabled={envoi.occupe()}>
        {z.t('perso.fiche.creer')}
      </button>
    </form>
  );
}
