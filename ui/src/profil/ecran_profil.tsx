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

// The project sheet: its title and main ideas as the server holds them. Every save sends the
// title with all five answers, since the server replaces the answers as a whole.
export default function EcranProfil(props: { route: RouteDe<'Profil'> }) {
  const z = utiliser_zarn();
  const projets = utiliser_projets();
  const m = () => props.route.m;
  const [fiche, { mutate }] = createResource(m, (id) => lire_profil(id));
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
    const r = await enregistrer_profil(m(), voulu, nouvelles);
    poser_occupe(false);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return false;
    }
    const p = r.valeur.profil ?? { ...nouvelles, fini: true };
    mutate({ ok: true, valeur: { titre: r.valeur.titre, profil: p } });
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
                  if (await enregistrer(fin.titre, fin.reponses, 'parcours.enregistre')) poser_edition(null);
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
