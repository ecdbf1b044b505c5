// Import of existing manuscripts, into a new project or the one in the address: the files are
// chosen, sent one by one and analysed on the server; the author then reviews what was found and
// creates. One job at a time per visit; leaving the screen cancels a job still running.
import { createSignal, Match, onCleanup, Switch } from 'solid-js';
import { createStore, unwrap } from 'solid-js/store';
import { analyser_import, annuler_import, creer_import, envoyer_fichier, lire_import, type Analyse, type Bilan } from '../api/import';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../routes';
import { decrire_ecran } from '../coquille/lieu';
import { lieu_import } from './analyse';
import { ChoixFichiers, type Choisi } from './choix';
import { Progression, type Envoi } from './progression';
import { Revue } from './revue';
import { BilanImport } from './bilan';

// Between two progress reads of a running analysis.
const INTERVALLE_MS = 300;

export type Phase = 'choix' | 'envoi' | 'analyse' | 'annule' | 'echec' | 'revue' | 'bilan';

export default function EcranImporter(props: { route: RouteDe<'Importer'> }) {
  const z = utiliser_zarn();
  const [phase, poser_phase] = createSignal<Phase>('choix');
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
  const [bilan, poser_bilan] = createSignal<Bilan | null>(null);
  const [refus, poser_refus] = createSignal<string | null>(null);
  let id: number | null = null;
  let arret: AbortController | null = null;
  let minuteur: ReturnType<typeof setTimeout> | undefined;
  let fini = false;

  // A job still running when the author leaves stops on the server too.
  onCleanup(() => {
    fini = true;
    clearTimeout(minuteur);
    arret?.abort();
    if (id !== null && (phase() === 'envoi' || phase() === 'analyse')) void annuler_import(id);
  });

  const echouer = (message: string) => {
    z.jouer_son(6);
    poser_envoi('erreur', message);
  };

  const suivre = async () => {
    if (fini || id === null) return;
    const r = await lire_import(id);
    if (fini) return;
    if (!r.ok) {
      // The job is gone (evicted by eight newer ones, or the program restarted).
      poser_phase('echec');
      poser_refus(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    const a = r.valeur;
    poser_envoi({ pourcent: a.pourcent, etape: a.etape, detail: a.detail });
    if (a.etat === 'fini' && a.analyse) {
      // The new record as it is: a diff against the previous one would walk all of it.
      poser_analyse(a.analyse);
      poser_phase('revue');
      z.jouer_son(5);
      return;
    }
    if (a.etat === 'annule') return poser_phase('annule');
    if (a.etat === 'echec') {
      poser_refus(null);
      z.jouer_son(6);
      return poser_phase('echec');
    }
    minuteur = setTimeout(() => void suivre(), INTERVALLE_MS);
  };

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
    id = null;
    poser_bilan(null);
    poser_refus(null);
    poser_phase('choix');
  };

  return (
    <section class="importer">
      <h1>{z.t('import.titre')}</h1>
      <p class="sous-titre">{z.t('import.sous_titre')}</p>
      <Switch>
        <Match when={phase() === 'choix'}>
          <ChoixFichiers choisis={choisis()} poser={poser_choisis} lancer={() => void lancer()} />
        </Match>
        <Match when={phase() === 'envoi' || phase() === 'analyse'}>
          <Progression phase={phase() as 'envoi' | 'analyse'} choisis={choisis()} envoi={envoi} annuler={() => void annuler()} />
        </Match>
        <Match when={phase() === 'annule'}>
          <div class="boite im-fin" role="status">
            <p>{z.t('import.annule')}</p>
            <button type="button" onClick={recommencer}>
              {z.t('import.recommencer')}
            </button>
          </div>
        </Match>
        <Match when={phase() === 'echec'}>
          <div class="boite im-fin">
            <p class="erreur" role="alert">
              {refus() ?? z.t('import.erreur.analyse')}
            </p>
            <button type="button" onClick={recommencer}>
              {z.t('import.recommencer')}
            </button>
          </div>
        </Match>
        <Match when={phase() === 'revue' && id !== null}>
          <Revue
            id={id!}
            m={props.route.m ?? null}
            analyse={analyse}
            poser={poser_analyse}
            cree={(b) => {
              poser_bilan(b);
              poser_phase('bilan');
            }}
          />
        </Match>
        <Match when={phase() === 'bilan' && bilan()}>{(b) => <BilanImport bilan={b()} recommencer={recommencer} />}</Match>
      </Switch>
    </section>
  );
}
