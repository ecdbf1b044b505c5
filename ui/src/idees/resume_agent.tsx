// The agent's stored summary of a sheet (its ideas) or of an arc (its chapters): made on request,
// continued when the subject grew, made again or removed.
import { createResource, createSignal, createUniqueId, Match, Show, Switch } from 'solid-js';
import { lire_resumes, resumer, retirer_resume, type Resume, type SujetResume } from '../api/idees';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import type { Id } from '../routes';
import { traduire_nombre } from '../traduction';
import { Attente } from './attente';
import { lecture_resume } from './resume';
import { SON_ERREUR } from './sons';

type EtatResume = { genre: 'lu'; resume: Resume | null } | { genre: 'attente' };

// A sheet's summary counts ideas, an arc's chapters.
const CLES = {
  fiche: { quoi: 'resume.cette_fiche', partiel: 'resume.partiel', continuer: 'resume.continuer' },
  arc: { quoi: 'resume.cet_arc', partiel: 'resume.partiel_arc', continuer: 'resume.continuer_arc' },
} as const;

export function ResumeAgent(props: { m: Id; sujet: SujetResume }) {
  const z = utiliser_zarn();
  const titre = createUniqueId();
  const [etat, poser_etat] = createSignal<EtatResume | null>(null);
  const [refus, poser_refus] = createSignal<string | null>(null);
  const du_sujet = (l: Resume[]) => l.find((r) => r.sujet.genre === props.sujet.genre && r.sujet.id === props.sujet.id) ?? null;
  const [lu] = createResource(
    () => [props.m, props.sujet.genre, props.sujet.id] as const,
    async ([m]) => {
      const r = await lire_resumes(m);
      if (r.ok) poser_etat({ genre: 'lu', resume: du_sujet(r.valeur) });
      else poser_refus(r.erreur.message);
      return r;
    },
  );
  const agir = async (retirer_d_abord: boolean, faire: boolean): Promise<void> => {
    const avant = etat();
    poser_refus(null);
    poser_etat({ genre: 'attente' });
    if (retirer_d_abord && avant?.genre === 'lu' && avant.resume) {
      const r = await retirer_resume(props.m, avant.resume.id);
      if (!r.ok) return echec(avant, r.erreur.message);
      if (!faire) {
        poser_etat({ genre: 'lu', resume: du_sujet(r.valeur) });
        return;
      }
    }
    const r = await resumer(props.m, props.sujet);
    if (!r.ok) return echec(retirer_d_abord ? { genre: 'lu', resume: null } : avant, r.erreur.message);
    poser_etat({ genre: 'lu', resume: r.valeur });
  };
  const echec = (avant: EtatResume | null, message: string) => {
    poser_etat(avant);
    poser_refus(message);
    z.jouer_son(SON_ERREUR);
  };
  const cles = () => CLES[props.sujet.genre];
  return (
    <section class="boite id-agent id-resume" aria-labelledby={titre} aria-busy={lu.loading}>
      <h2 id={titre}>{z.t('resume.titre')}</h2>
      <Switch>
        <Match when={etat()?.genre === 'attente'}>
          <Attente texte={z.t('resume.attente')} />
        </Match>
        <Match when={etat()?.genre === 'lu' && (etat() as { resume: Resume | null }).resume}>
          {(r) => <ResumeLu resume={r()} cles={cles()} agir={agir} />}
        </Match>
        <Match when={etat()?.genre === 'lu'}>
          <p>{z.t('resume.invite', { quoi: z.t(cles().quoi) })}</p>
          <button type="button" class="pressable" onClick={() => void agir(false, true)}>
            {z.t('resume.faire')}
          </button>
        </Match>
      </Switch>
      <Refus message={refus()} />
    </section>
  );
}

function ResumeLu(props: {
  resume: Resume;
  cles: (typeof CLES)[keyof typeof CLES];
  agir: (retirer_d_abord: boolean, faire: boolean) => Promise<void>;
}) {
  const z = utiliser_zarn();
  const lecture = () => lecture_resume(props.resume);
  return (
    <>
      <p class="id-resume-texte">{props.resume.texte}</p>
      <p class="detail">
        {(() => {
          const l = lecture();
          return l.genre === 'tout' ? z.t('resume.tout_lu') : traduire_nombre(props.cles.partiel, l.n, { total: l.total }, z.langue());
        })()}
      </p>
      <div class="actions">
        <Show when={lecture().genre === 'partiel' && (lecture() as { restent: number })}>
          {(l) => (
            <button type="button" class="pressable" onClick={() => void props.agir(false, true)}>
              {traduire_nombre(props.cles.continuer, l().restent, {}, z.langue())}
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
