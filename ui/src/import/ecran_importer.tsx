// Import of existing manuscripts, into a new project or the one in the address: the files are
// chosen, sent one by one and analysed on the server; the author then reviews what was found and
// creates. One job at a time per visit; leaving the screen cancels a job still running. The
// review has its job's number in the address and its edits kept on this device, so that leaving
// for another screen or closing the page loses nothing; leaving an edited review asks first.
import { createEffect, createSignal, Match, on, onCleanup, onMount, Show, Switch } from 'solid-js';
import { createStore, unwrap } from 'solid-js/store';
import { analyser_import, annuler_import, creer_import, envoyer_fichier, lire_import, type Analyse, type Bilan } from '../api/import';
import { effacer_annonce } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { Confirmation } from '../coquille/confirmation';
import { decrire_ecran } from '../coquille/lieu';
import { stockage_local } from '../reglages/locaux';
import { ecrire_route, type RouteDe } from '../routes';
import { lieu_import } from './analyse';
import { ChoixFichiers, type Choisi } from './choix';
import { empreinte, garder_revue, lire_revue_gardee, oublier_revue } from './gardee';
import { Progression, type Envoi } from './progression';
import { Revue } from './revue';
import { BilanImport } from './bilan';

// Between two progress reads of a running analysis.
const INTERVALLE_MS = 300;
// After the last edit of the review, before it is written to the device.
const GARDE_MS = 500;

export type Phase = 'reprise' | 'choix' | 'envoi' | 'analyse' | 'annule' | 'echec' | 'revue' | 'bilan';

export default function EcranImporter(props: { route: RouteDe<'Importer'> }) {
  const z = utiliser_zarn();
  const m = props.route.m ?? null;
  const session = props.route.session;
  const [phase, poser_phase] = createSignal<Phase>(session === undefined ? 'choix' : 'reprise');
  const [choisis, poser_choisis] = createSignal<Choisi[]>([]);
  const [envoi, poser_envoi] = createStore<Envoi>({
    envoyes: [],
    erreur: null,
    fichier: 0,
    pourcent: 0,
    etape: '',
    detail: '',
    annulation: false,
  });
  const [analyse, poser_analyse] = createStore<Analyse>({
    titre: '',
    fichiers: [],
    chapitres: [],
    entites: [],
    relations: [],
    faits: [],
    evenements: [],
    images: [],
  });
  const [titre, poser_titre] = createSignal('');
  const [bilan, poser_bilan] = createSignal<Bilan | null>(null);
  const [refus, poser_refus] = createSignal<string | null>(null);
  // The review's edits since the analysis, and whether the device keeps them.
  const [modifiee, poser_modifiee] = createSignal(false);
  const [gardee, poser_gardee] = createSignal(true);
  // The way out the author is asked about.
  const [sortie, poser_sortie] = createSignal<(() => void) | null>(null);
  // A review kept from an earlier visit, offered on the file choice.
  const ancienne = session === undefined ? lire_revue_gardee(stockage_local()) : null;
  let id: number | null = session ?? null;
  let arret: AbortController | null = null;
  let minuteur: ReturnType<typeof setTimeout> | undefined;
  let garde: ReturnType<typeof setTimeout> | undefined;
  let empreinte_serveur = '';
  let fini = false;
  // The finished job is handed to its own address: it is not cancelled on the way.
  let passe = false;

  const ecrire_garde = () => {
    clearTimeout(garde);
    garde = undefined;
    if (id === null || phase() !== 'revue' || !modifiee()) return;
    poser_gardee(
      garder_revue(stockage_local(), { session: id, m, empreinte: empreinte_serveur, titre: titre(), analyse: unwrap(analyse) }),
    );
  };
  const changee = () => {
    poser_modifiee(true);
    clearTimeout(garde);
    garde = setTimeout(ecrire_garde, GARDE_MS);
  };

  // Closing the page with edits: they are written now, and the browser asks.
  const avant_fermeture = (e: BeforeUnloadEvent) => {
    if (phase() !== 'revue' || !modifiee()) return;
    ecrire_garde();
    e.preventDefault();
    e.returnValue = '';
  };
  window.addEventListener('beforeunload', avant_fermeture);
  z.retenir((vers, suite) => {
    if (phase() !== 'revue' || !modifiee() || vers.nom === 'Importer') return false;
    poser_sortie(() => suite);
    return true;
  });

  // A job still running when the author leaves stops on the server too.
  onCleanup(() => {
    fini = true;
    z.retenir(null);
    window.removeEventListener('beforeunload', avant_fermeture);
    if (garde !== undefined) ecrire_garde();
    clearTimeout(minuteur);
    arret?.abort();
    if (!passe && id !== null && (phase() === 'envoi' || phase() === 'analyse')) void annuler_import(id);
  });

  // Each new phase's heading takes the focus, so that the keyboard and the reader follow. A notice
  // of the review (what the model changed, a merge) belongs to the review: the result goes without.
  let section: HTMLElement | undefined;
  createEffect(
    on(
      phase,
      () => {
        effacer_annonce();
        queueMicrotask(() => section?.querySelector<HTMLElement>('.im-tete-phase')?.focus({ preventScroll: false }));
      },
      { defer: true },
    ),
  );

  const echouer = (message: string) => {
    z.jouer_son(6);
    poser_envoi('erreur', message);
  };

  // A finished job's review: the edits kept on this device for it, or the analysis as found.
  const revoir = (a: Analyse) => {
    empreinte_serveur = empreinte(a);
    const k = lire_revue_gardee(stockage_local());
    const reprise = k !== null && k.session === id && k.empreinte === empreinte_serveur && k.analyse !== null ? k : null;
    poser_analyse(reprise?.analyse ?? a);
    poser_titre(reprise?.titre ?? a.titre);
    poser_modifiee(reprise !== null);
    poser_phase('revue');
  };

  const suivre = async () => {
    if (fini || id === null) return;
    const r = await lire_import(id);
    if (fini) return;
    if (!r.ok) {
      // The job is gone (created, evicted by eight newer ones, or the program restarted).
      if (lire_revue_gardee(stockage_local())?.session === id) oublier_revue(stockage_local());
      poser_phase('echec');
      poser_refus(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    const a = r.valeur;
    poser_envoi({ pourcent: a.pourcent, etape: a.etape, detail: a.detail });
    if (a.etat === 'fini' && a.analyse) {
      if (session === undefined) {
        // The review gets its own address, where the screen is drawn anew; this device keeps the
        // way back to it until its findings are created.
        passe = true;
        garder_revue(stockage_local(), { session: id, m, empreinte: empreinte(a.analyse), titre: a.analyse.titre, analyse: null });
        z.jouer_son(5);
        z.remplacer({ nom: 'Importer', ...(m === null ? {} : { m }), session: id });
        return;
      }
      // The new record as it is: a diff against the previous one would walk all of it.
      revoir(a.analyse);
      return;
    }
    if (a.etat === 'annule') return poser_phase('annule');
    if (a.etat === 'echec') {
      poser_refus(null);
      z.jouer_son(6);
      return poser_phase('echec');
    }
    if (phase() === 'reprise') poser_phase('analyse');
    minuteur = setTimeout(() => void suivre(), INTERVALLE_MS);
  };
  onMount(() => {
    if (session !== undefined) void suivre();
  });

  const lancer = async () => {
    const fichiers = choisis();
    poser_refus(null);
    poser_envoi({ envoyes: fichiers.map(() => 0), erreur: null, fichier: 0, pourcent: 0, etape: '', detail: '', annulation: false });
    poser_phase('envoi');
    arret = new AbortController();
    const signal = arret.signal;
    const c = await creer_import();
    // Cancelled before the job had its number: it is cancelled now that it has one.
    if (signal.aborted) return void (c.ok && annuler_import(c.valeur.id));
    if (!c.ok) return echouer(c.erreur.message);
    id = c.valeur.id;
    for (let i = 0; i < fichiers.length; i++) {
      poser_envoi('fichier', i);
      const f = fichiers[i].fichier;
      const r = await envoyer_fichier(id, f, f.name, (n) => poser_envoi('envoyes', i, n), signal);
      if (signal.aborted) return;
      if (!r.ok) return echouer(r.erreur.message);
    }
    const a = await analyser_import(id);
    // Cancelled while the analysis was being asked for: the cancel has said what to show.
    if (signal.aborted) return;
    if (!a.ok) return echouer(a.erreur.message);
    poser_phase('analyse');
    void suivre();
  };

  const annuler = async () => {
    poser_envoi('annulation', true);
    arret?.abort();
    if (phase() === 'envoi') {
      clearTimeout(minuteur);
      if (id !== null) await annuler_import(id);
      poser_phase('annule');
      return;
    }
    // The job stops at its next step; the reads that follow see it cancelled.
    if (id !== null) {
      const r = await annuler_import(id);
      if (!r.ok) echouer(r.erreur.message);
    }
  };

  decrire_ecran(() =>
    lieu_import(
      phase(),
      choisis().map((c) => c.fichier.name),
      phase() === 'revue' ? unwrap(analyse) : null,
    ),
  );

  const recommencer = () => {
    if (lire_revue_gardee(stockage_local())?.session === id) oublier_revue(stockage_local());
    poser_modifiee(false);
    if (session !== undefined) return z.remplacer({ nom: 'Importer', ...(m === null ? {} : { m }) });
    id = null;
    poser_bilan(null);
    poser_refus(null);
    poser_phase('choix');
  };

  return (
    <section class="importer" ref={section}>
      <h1>{z.t('import.titre')}</h1>
      <p class="sous-titre">{z.t('import.sous_titre')}</p>
      <Switch>
        <Match when={phase() === 'reprise'}>
          <p class="aide attente-texte" role="status">
            {z.t('import.reprise')}
          </p>
        </Match>
        <Match when={phase() === 'choix'}>
          <Show when={ancienne !== null && ancienne.m === m && ancienne}>
            {(k) => (
              <div class="boite im-reprendre">
                <p>{z.t('import.reprendre_texte', { titre: k().titre })}</p>
                <a class="bouton" href={ecrire_route({ nom: 'Importer', ...(m === null ? {} : { m }), session: k().session })}>
                  {z.t('import.reprendre')}
                </a>
              </div>
            )}
          </Show>
          <ChoixFichiers choisis={choisis()} poser={poser_choisis} lancer={() => void lancer()} />
        </Match>
        <Match when={phase() === 'envoi' || phase() === 'analyse'}>
          <Progression phase={phase() as 'envoi' | 'analyse'} choisis={choisis()} envoi={envoi} annuler={() => void annuler()} />
        </Match>
        <Match when={phase() === 'annule'}>
          <div class="boite im-fin" role="status">
            <h2 class="im-tete-phase" tabindex="-1">
              {z.t('import.annule')}
            </h2>
            <button type="button" onClick={recommencer}>
              {z.t('import.recommencer')}
            </button>
          </div>
        </Match>
        <Match when={phase() === 'echec'}>
          <div class="boite im-fin">
            <h2 class="erreur im-tete-phase" role="alert" tabindex="-1">
              {refus() ?? z.t('import.erreur.analyse')}
            </h2>
            <button type="button" onClick={recommencer}>
              {z.t('import.recommencer')}
            </button>
          </div>
        </Match>
        <Match when={phase() === 'revue' && id !== null}>
          <Revue
            id={id!}
            m={m}
            analyse={analyse}
            poser={poser_analyse}
            titre={titre()}
            poser_titre={poser_titre}
            changee={changee}
            cree={(b) => {
              oublier_revue(stockage_local());
              poser_modifiee(false);
              poser_bilan(b);
              poser_phase('bilan');
            }}
          />
        </Match>
        <Match when={phase() === 'bilan' && bilan()}>{(b) => <BilanImport bilan={b()} recommencer={recommencer} />}</Match>
      </Switch>
      <Show when={sortie()}>
        {(suite) => (
          <Confirmation
            question={z.t('import.quitter.question')}
            detail={z.t(gardee() ? 'import.quitter.gardee' : 'import.quitter.perdue')}
            confirmer={z.t('import.quitter.oui')}
            garder={z.t('import.quitter.rester')}
            oui={() => {
              const partir = suite();
              ecrire_garde();
              poser_sortie(null);
              partir();
            }}
            fermer={() => poser_sortie(null)}
          />
        )}
      </Show>
    </section>
  );
}
