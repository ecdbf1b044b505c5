import { createResource, createSignal, For, Match, Switch } from 'solid-js';
import { enregistrer_profil, lire_profil, type FicheProfil } from '../api/mangas';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../routes';
import { Parcours } from '../nouvelle/parcours';
import type { EtatParcours } from '../nouvelle/etat';
import { oublier_brouillons, oublier_champ } from '../ponts';
import { utiliser_projets } from '../projets';
import { mot, QUESTIONS } from './choix';
import { Introuvable } from '../coquille/introuvable';
import { Refus } from '../coquille/refus';
import { CHANGE_AILLEURS } from '../page_serveur';
import { relire_au_premier_plan } from '../premier_plan';
import { reprendre_saisie } from '../saisie';

// The project sheet: its title and main ideas as the server holds them. Every save sends the
// title with all five answers, since the server replaces the answers as a whole, and the version
// of the sheet they were read at: a save over a sheet changed elsewhere since (another tab, another
// device) is refused, and the screen reads the sheet again, keeping what the author typed.
export default function EcranProfil(props: { route: RouteDe<'Profil'> }) {
  const z = utiliser_zarn();
  const projets = utiliser_projets();
  const m = () => props.route.m;
  const [fiche, { mutate }] = createResource(m, (id) => lire_profil(id));
  relire_au_premier_plan(
    () => lire_profil(m()),
    () => lue(),
    (v) => mutate({ ok: true, valeur: v }),
  );
  const relire = async () => {
    const r = await lire_profil(m());
    if (r.ok) mutate(r);
  };
  // The answers as the edit path read them when it opened, for what it sends over a sheet changed since.
  let lues_edition: EtatParcours['reponses'] | null = null;
  const [titre, poser_titre] = createSignal<string | null>(null);
  const [edition, poser_edition] = createSignal<EtatParcours | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);

  const lue = (): FicheProfil | undefined => {
    const r = fiche();
    return r?.ok ? r.valeur : undefined;
  };

  // The title lives in two fields (the sheet's, the edit path's): once saved, neither keeps a draft.
  let racine: HTMLDivElement | undefined;
  const oublier_titres = () => {
    oublier_brouillons(racine);
    oublier_champ('profil-titre');
    oublier_champ('parcours-titre');
  };

  // A blank title is refused here, a save that changes nothing is not sent, and a title the server
  // did not take is said as such: none of them announces success.
  const enregistrer = async (nouveau_titre: string, nouvelles: EtatParcours['reponses'], succes: string) => {
    poser_erreur(null);
    const voulu = nouveau_titre.trim();
    if (voulu === '') {
      poser_erreur(z.t('profil.titre_vide'));
      z.jouer_son(6);
      return false;
    }
    const f = lue();
    if (f && voulu === f.titre && JSON.stringify(nouvelles) === JSON.stringify(reponses())) {
      poser_titre(null);
      oublier_titres();
      annoncer(z.t('profil.rien_change'));
      return true;
    }
    poser_occupe(true);
    const r = await enregistrer_profil(m(), voulu, nouvelles, f?.version ?? '');
    poser_occupe(false);
    if (!r.ok) {
      if (r.erreur.code === CHANGE_AILLEURS) await relire();
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return false;
    }
    // The sheet read again: its version is the one the next save writes over.
    await relire();
    poser_titre(null);
    oublier_titres();
    projets.modifiee();
    if (r.valeur.titre !== voulu) {
      annoncer(z.t('profil.titre_garde', { titre: r.valeur.titre }), true);
      z.jouer_son(6);
      return true;
    }
    annoncer(z.t(succes));
    z.jouer_son(5);
    return true;
  };

  const reponses = () => {
    const f = lue()!;
    const { genre, tons, monde, theme, heros } = f.profil;
    return { genre, tons, monde, theme, heros };
  };

  return (
    <div ref={racine}>
      <Switch>
        <Match when={fiche.loading}>
          <p class="ecran-attente">{z.t('commun.chargement')}</p>
        </Match>
        <Match when={fiche()?.ok === false && (fiche() as { erreur: { code: string } }).erreur.code === 'introuvable'}>
          <Introuvable />
        </Match>
        <Match when={fiche()?.ok === false}>
          <p class="erreur" role="alert">
            {(fiche() as { erreur: { message: string } }).erreur.message}
          </p>
        </Match>
        <Match when={edition()}>
          {(e) => (
            <div class="profil">
              <h1>{z.t('profil.modifier')}</h1>
              <Parcours
                mode="modifier"
                etat={e()}
                changer={poser_edition}
                occupe={occupe()}
                erreur={erreur()}
                finir={async () => {
                  const fin = edition()!;
                  // The answers the author changed, over the sheet as it is now; one changed here
                  // and elsewhere too is shown first, not sent over.
                  const base = lues_edition ?? reponses();
                  const sur = reprendre_saisie(base, fin.reponses, reponses());
                  if (sur.conflits.length > 0) {
                    lues_edition = reponses();
                    poser_edition({ ...fin, reponses: sur.valeur });
                    poser_erreur(z.t(`erreur.${CHANGE_AILLEURS}`));
                    z.jouer_son(6);
                    return;
                  }
                  if (await enregistrer(fin.titre, sur.valeur, 'parcours.enregistre')) return poser_edition(null);
                  // Refused: the answers stay over the sheet as it is now (read again when it changed).
                  poser_edition({ ...fin, reponses: reprendre_saisie(base, fin.reponses, reponses()).valeur });
                  lues_edition = reponses();
                }}
                annuler={() => {
                  // Leaving without saving drops what was typed on the path.
                  oublier_champ('parcours-titre');
                  poser_erreur(null);
                  poser_edition(null);
                }}
              />
            </div>
          )}
        </Match>
        <Match when={lue()}>
          {(f) => (
            <div class="profil">
              <h1>{z.t('ecran.profil')}</h1>
              <form
                class="profil-titre"
                onSubmit={(ev) => {
                  ev.preventDefault();
                  void enregistrer(titre() ?? f().titre, reponses(), 'profil.titre_enregistre');
                }}
              >
                <label class="champ">
                  <span>{z.t('profil.titre_champ')}</span>
                  <input
                    id="profil-titre"
                    type="text"
                    maxlength="200"
                    value={titre() ?? f().titre}
                    onInput={(ev) => poser_titre(ev.currentTarget.value)}
                  />
                </label>
                <button type="submit" disabled={occupe()}>
                  {z.t('profil.enregistrer_titre')}
                </button>
              </form>
              <Refus message={erreur()} />
              <h2>{z.t('profil.idees')}</h2>
              <dl class="profil-reponses">
                <For each={QUESTIONS}>
                  {(q) => {
                    const valeur = () => {
                      const p = f().profil;
                      const choisis = q === 'tons' ? p.tons : p[q] === null ? [] : [p[q] as string];
                      return choisis.length ? choisis.map((c) => z.t(mot(c))).join(' · ') : z.t('profil.non_choisi');
                    };
                    return (
                      <>
                        <dt>{z.t(`parcours.q.${q}`)}</dt>
                        <dd data-question={q}>{valeur()}</dd>
                      </>
                    );
                  }}
                </For>
              </dl>
              <button
                type="button"
                class="discret"
                onClick={() => {
                  poser_erreur(null);
                  lues_edition = reponses();
                  poser_edition({ page: 0, reponses: reponses(), titre: titre() ?? f().titre });
                }}
              >
                {z.t('profil.modifier')}
              </button>
            </div>
          )}
        </Match>
      </Switch>
    </div>
  );
}
