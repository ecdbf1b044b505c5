// An idea sheet: what the author filed on it, 40 at a time, and the agent's summary of it.
import { createResource, createSignal, Match, Show, Switch } from 'solid-js';
import { lire_fiche, lire_resumes, resumer_fiche, retirer_resume, type Fiche, type Resume } from '../api/idees';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { AvecLecture } from '../coquille/lecture';
import type { Id, RouteDe } from '../routes';
import { traduire_nombre } from '../traduction';
import { decrire_ecran } from '../coquille/lieu';
import { Attente } from './attente';
import { lieu_fiche } from './lieu';
import { ListePaginee } from './liste';
import { lecture_resume } from './resume';
import { SON_ERREUR } from './sons';

export default function EcranFiche(props: { route: RouteDe<'Fiche'> }) {
  const [lu, { refetch }] = createResource(
    () => [props.route.m, props.route.id] as const,
    ([m, f]) => lire_fiche(m, f),
  );
  decrire_ecran(() => {
    const r = lu();
    return r?.ok ? lieu_fiche(r.valeur) : '';
  });
  return (
    <section class="ecran-idees id-fiche">
      <AvecLecture lu={lu} recharger={() => void refetch()}>
        {(v) => <FicheIdees m={props.route.m} fiche={v().fiche} />}
      </AvecLecture>
    </section>
  );
}

function FicheIdees(props: { m: Id; fiche: Fiche }) {
  const z = utiliser_zarn();
  return (
    <>
      <p class="id-surtitre">{z.t(`fiche.surtitre.${props.fiche.genre}`)}</p>
      <h1>{props.fiche.nom}</h1>
      <p class="detail">{z.t('fiche.intro')}</p>
      <ResumeFiche m={props.m} fiche={props.fiche.id} />
      <ListePaginee m={props.m} liste={{ genre: 'fiche', fiche_id: props.fiche.id }} vide={z.t('fiche.vide')} />
    </>
  );
}

type EtatResume = { genre: 'lu'; resume: Resume | null } | { genre: 'attente' };

function ResumeFiche(props: { m: Id; fiche: Id }) {
  const z = utiliser_zarn();
  const [etat, poser_etat] = createSignal<EtatResume | null>(null);
  const [refus, poser_refus] = createSignal<string | null>(null);
  const de_la_fiche = (l: Resume[]) => l.find((r) => r.sujet.genre === 'fiche' && r.sujet.id === props.fiche) ?? null;
  const [lu] = createResource(
    () => [props.m, props.fiche] as const,
    async ([m]) => {
      const r = await lire_resumes(m);
      if (r.ok) poser_etat({ genre: 'lu', resume: de_la_fiche(r.valeur) });
      else poser_refus(r.erreur.message);
      return r;
    },
  );
  const agir = async (retirer_d_abord: boolean, resumer: boolean): Promise<void> => {
    const avant = etat();
    poser_refus(null);
    poser_etat({ genre: 'attente' });
    if (retirer_d_abord && avant?.genre === 'lu' && avant.resume) {
      const r = await retirer_resume(props.m, avant.resume.id);
      if (!r.ok) return echec(avant, r.erreur.message);
      if (!resumer) {
        poser_etat({ genre: 'lu', resume: de_la_fiche(r.valeur) });
        return;
      }
    }
    const r = await resumer_fiche(props.m, props.fiche);
    if (!r.ok) return echec(retirer_d_abord ? { genre: 'lu', resume: null } : avant, r.erreur.message);
    poser_etat({ genre: 'lu', resume: r.valeur });
  };
  const echec = (avant: EtatResume | null, message: string) => {
    poser_etat(avant);
    poser_refus(message);
    z.jouer_son(SON_ERREUR);
  };
  return (
    <section class="boite id-agent id-resume" aria-labelledby="id-resume-titre" aria-busy={lu.loading}>
      <h2 id="id-resume-titre">{z.t('resume.titre')}</h2>
      <Switch>
        <Match when={etat()?.genre === 'attente'}>
          <Attente texte={z.t('resume.attente')} />
        </Match>
        <Match when={etat()?.genre === 'lu' && (etat() as { resume: Resume | null }).resume}>
          {(r) => <ResumeLu resume={r()} agir={agir} />}
        </Match>
        <Match when={etat()?.genre === 'lu'}>
          <p>{z.t('resume.invite', { quoi: z.t('resume.cette_fiche') })}</p>
          <button type="button" class="pressable" onClick={() => void agir(false, true)}>
            {z.t('resume.faire')}
          </button>
        </Match>
      </Switch>
      <Refus message={refus()} />
    </section>
  );
}

function ResumeLu(props: { resume: Resume; agir: (retirer_d_abord: boolean, resumer: boolean) => Promise<void> }) {
  const z = utiliser_zarn();
  const lecture = () => lecture_resume(props.resume);
  return (
    <>
      <p class="id-resume-texte">{props.resume.texte}</p>
      <p class="detail">
        {(() => {
          const l = lecture();
          return l.genre === 'tout' ? z.t('resume.tout_lu') : traduire_nombre('resume.partiel', l.n, { total: l.total }, z.langue());
        })()}
      </p>
      <div class="actions">
        <Show when={lecture().genre === 'partiel' && (lecture() as { restent: number })}>
          {(l) => (
            <button type="button" class="pressable" onClick={() => void props.agir(false, true)}>
              {traduire_nombre('resume.continuer', l().restent, {}, z.langue())}
            </button>
          )}
        </Show>
        <button type="button" class="discret" onClick={() => void props.agir(true, true)}>
          {z.t('resume.refaire')}
        </button>
        <button type="button" class="discret" onClick={() => void props.agir(true, false)}>
          {z.t('resume.retirer')}
        </button>
      </div>
    </>
  );
}
