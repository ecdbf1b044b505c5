import { createSignal, For, Show } from 'solid-js';
import { creer_ere, creer_evenement, retirer_ere, retirer_evenement, type Ere, type EvenementLore, type Univers } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../routes';
import { oublier_brouillons } from '../ponts';
import { lire_annee } from './annees';
import { AvecUnivers, SousMenu } from './composants';
import { charger_univers, type EtatUnivers } from './etat';
import { Refus } from '../coquille/refus';
import { decrire_ecran } from '../coquille/lieu';
import { lieu_chronologie } from './lieu';

export const dans_ere = (e: EvenementLore, ere: Ere) => e.annee >= ere.debut && (ere.fin === null || e.annee <= ere.fin);

// The chronology of the world: eras with their events by year, and the events outside every era.
export default function EcranChronologie(props: { route: RouteDe<'Chronologie'> }) {
  const z = utiliser_zarn();
  const etat = charger_univers(() => props.route.m);
  decrire_ecran(() => {
    const u = etat.univers();
    return u ? lieu_chronologie(u) : '';
  });
  return (
    <section class="univers uv-chrono">
      <SousMenu m={props.route.m} ici="Chronologie" />
      <h1>{z.t('uv.chrono.titre')}</h1>
      <AvecUnivers etat={etat}>{(u) => <Chronologie m={props.route.m} univers={u} etat={etat} />}</AvecUnivers>
    </section>
  );
}

function Chronologie(props: { m: string; univers: () => Univers; etat: EtatUnivers }) {
  const z = utiliser_zarn();
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const hors = () => props.univers().evenements.filter((e) => !props.univers().eres.some((ere) => dans_ere(e, ere)));
  const nom_fiche = (id: string | null) => (id === null ? null : (props.univers().fiches.find((f) => f.id === id)?.nom ?? null));

  const Evenements = (p: { liste: EvenementLore[] }) => (
    <ul class="uv-evenements">
      <For each={p.liste}>
        {(e) => (
          <li>
            <span class="uv-annee">{e.fin === null ? e.annee : `${e.annee} – ${e.fin}`}</span>
            <div>
              <strong>{e.titre}</strong>
              <Show when={nom_fiche(e.fiche_id)}>
                {(n) => (
                  <>
                    {' · '}
                    <button type="button" class="uv-lien" onClick={() => z.aller({ nom: 'FicheLore', m: props.m, id: e.fiche_id! })}>
                      {n()}
                    </button>
                  </>
                )}
              </Show>
              <Show when={e.recit}>
                <p>{e.recit}</p>
              </Show>
              <Show when={e.verite}>
                <p class="detail">
                  {z.t('uv.chrono.verite_courte')} {e.verite}
                </p>
              </Show>
            </div>
            <button
              type="button"
              class="discret"
              aria-label={z.t('uv.retirer_nom', { nom: e.titre })}
              onClick={async () => poser_erreur(props.etat.prendre(await retirer_evenement(props.m, e.id)))}
            >
              {z.t('uv.retirer')}
            </button>
          </li>
        )}
      </For>
    </ul>
  );

  return (
    <>
      <Refus message={erreur()} />
      <Show when={props.univers().eres.length === 0 && props.univers().evenements.length === 0}>
        <p class="boite uv-vide">{z.t('uv.chrono.vide')}</p>
      </Show>
      <For each={props.univers().eres}>
        {(ere) => (
          <section class="boite uv-ere" aria-label={ere.nom}>
            <h2>
              {ere.nom}{' '}
              <span class="detail">
                {ere.debut} – {ere.fin ?? z.t('uv.chrono.aujourdhui')}
              </span>
            </h2>
            <Show when={ere.resume}>
              <p>{ere.resume}</p>
            </Show>
            <Evenements liste={props.univers().evenements.filter((e) => dans_ere(e, ere))} />
            <button
              type="button"
              class="discret"
              aria-label={z.t('uv.retirer_nom', { nom: ere.nom })}
              onClick={async () => poser_erreur(props.etat.prendre(await retirer_ere(props.m, ere.id)))}
            >
              {z.t('uv.retirer')}
            </button>
          </section>
        )}
      </For>
      <Show when={hors().length > 0}>
        <section class="boite uv-ere uv-hors" aria-labelledby="uv-hors">
          <h2 id="uv-hors">{z.t('uv.chrono.hors')}</h2>
          <Evenements liste={hors()} />
        </section>
      </Show>
      <div class="uv-formulaires">
        <NouvelleEre m={props.m} etat={props.etat} />
        <NouvelEvenement m={props.m} univers={props.univers} etat={props.etat} />
      </div>
    </>
  );
}

function NouvelleEre(props: { m: string; etat: EtatUnivers }) {
  const z = utiliser_zarn();
  const [nom, poser_nom] = createSignal('');
  const [debut, poser_debut] = createSignal('');
  const [fin, poser_fin] = createSignal('');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  let zone: HTMLFormElement | undefined;
  const ajouter = async (e: Event) => {
    e.preventDefault();
    const d = lire_annee(debut());
    const f = lire_annee(fin());
    if (!d.ok || !f.ok || d.annee === null) return poser_erreur(z.t('uv.annee.invalide'));
    const refus = props.etat.prendre(await creer_ere(props.m, { nom: nom(), debut: d.annee, fin: f.annee, resume: '' }));
    poser_erreur(refus);
    if (refus === null) {
      oublier_brouillons(zone);
      poser_nom('');
      poser_debut('');
      poser_fin('');
    }
  };
  return (
    <form ref={zone} class="boite" onSubmit={ajouter} aria-labelledby="uv-ere-titre">
      <h2 id="uv-ere-titre">{z.t('uv.chrono.ajouter_ere')}</h2>
      <label class="champ">
        <span>{z.t('uv.chrono.son_nom')}</span>
        <input data-brouillon="ere-nom" value={nom()} maxlength="120" onInput={(e) => poser_nom(e.currentTarget.value)} />
      </label>
      <label class="champ">
        <span>{z.t('uv.chrono.commence')}</span>
        <input inputmode="numeric" data-brouillon="ere-debut" value={debut()} onInput={(e) => poser_debut(e.currentTarget.value)} />
      </label>
      <label class="champ">
        <span>{z.t('uv.chrono.finit')}</span>
        <input
          inputmode="numeric"
          data-brouillon="ere-fin"
          value={fin()}
          placeholder={z.t('uv.chrono.aujourdhui')}
          onInput={(e) => poser_fin(e.currentTarget.value)}
        />
      </label>
      <Refus message={erreur()} />
      <button type="submit" class="pressable">
        {z.t('uv.chrono.ajouter_ere')}
      </button>
    </form>
  );
}

function NouvelEvenement(props: { m: string; univers: () => Univers; etat: EtatUnivers }) {
  const z = utiliser_zarn();
  const [annee, poser_annee] = createSignal('');
  const [fin, poser_fin] = createSignal('');
  const [titre, poser_titre] = createSignal('');
  const [fiche, poser_fiche] = createSignal('');
  const [recit, poser_recit] = createSignal('');
  const [verite, poser_verite] = createSignal('');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  let zone: HTMLFormElement | undefined;
  const ajouter = async (e: Event) => {
    e.preventDefault();
    const a = lire_annee(annee());
    const f = lire_annee(fin());
    if (!a.ok || !f.ok || a.annee === null) return poser_erreur(z.t('uv.annee.invalide'));
    const r = await creer_evenement(props.m, {
      annee: a.annee,
      fin: f.annee,
      titre: titre(),
      fiche_id: fiche() || null,
      recit: recit(),
      verite: verite(),
    });
    const refus = props.etat.prendre(r);
    poser_erreur(refus);
    if (refus === null) {
      oublier_brouillons(zone);
      for (const p of [poser_annee, poser_fin, poser_titre, poser_fiche, poser_recit, poser_verite]) p('');
    }
  };
  return (
    <form ref={zone} class="boite" onSubmit={ajouter} aria-labelledby="uv-evt-titre">
      <h2 id="uv-evt-titre">{z.t('uv.chrono.ajouter_evenement')}</h2>
      <label class="champ">
        <span>{z.t('uv.chrono.quelle_annee')}</span>
        <input inputmode="numeric" data-brouillon="evenement-annee" value={annee()} onInput={(e) => poser_annee(e.currentTarget.value)} />
      </label>
      <label class="champ">
        <span>{z.t('uv.chrono.jusqu')}</span>
        <input inputmode="numeric" data-brouillon="evenement-fin" value={fin()} onInput={(e) => poser_fin(e.currentTarget.value)} />
      </label>
      <label class="champ">
        <span>{z.t('uv.chrono.quoi')}</span>
        <input data-brouillon="evenement-titre" value={titre()} maxlength="120" onInput={(e) => poser_titre(e.currentTarget.value)} />
      </label>
      <label class="champ">
        <span>{z.t('uv.chrono.fiche')}</span>
        <select value={fiche()} onChange={(e) => poser_fiche(e.currentTarget.value)}>
          <option value="">—</option>
          <For each={props.univers().fiches}>{(f) => <option value={f.id}>{f.nom}</option>}</For>
        </select>
      </label>
      <label class="champ">
        <span>{z.t('uv.chrono.legende')}</span>
        <textarea
          rows="2"
          maxlength="4000"
          data-brouillon="evenement-recit"
          value={recit()}
          onInput={(e) => poser_recit(e.currentTarget.value)}
        />
      </label>
      <label class="champ">
        <span>{z.t('uv.chrono.verite')}</span>
        <textarea
          rows="2"
          maxlength="4000"
          data-brouillon="evenement-verite"
          value={verite()}
          onInput={(e) => poser_verite(e.currentTarget.value)}
        />
      </label>
      <Refus message={erreur()} />
      <button type="submit" class="pressable">
        {z.t('uv.chrono.ajouter_evenement')}
      </button>
    </form>
  );
}
