// The branches, techniques and rules of a system: each list with its element forms and the form
// of a new one. Every change is one element write, answered by the whole power state.
import { createSignal, createUniqueId, For, Show, type JSX } from 'solid-js';
import {
  ecrire_element,
  retirer_element,
  SORTES_REGLE,
  type Branche,
  type EtatPouvoir,
  type Regle,
  type Systeme,
  type Technique,
} from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import type { EcrirePouvoir } from './etat';
import { envoi_saisie, LigneElement } from './ligne_element';
import { Refus } from '../coquille/refus';

interface Contexte {
  m: string;
  etat: EtatPouvoir;
  systeme: Systeme;
  ecrire: EcrirePouvoir;
}

// A list section with its heading and the form of a new element under it.
function Liste(props: { id: string; titre: string; vide: string; n: number; children: JSX.Element; nouveau: JSX.Element }) {
  return (
    <section class="boite pv-liste" id={props.id} tabindex="-1" aria-labelledby={`${props.id}-t`}>
      <h2 id={`${props.id}-t`}>{props.titre}</h2>
      <Show when={props.n > 0} fallback={<p class="detail">{props.vide}</p>}>
        <ul>{props.children}</ul>
      </Show>
      {props.nouveau}
    </section>
  );
}

// A text field of a form; `brouillon` names it on its page (its draft comes back with it).
function Champ(props: { libelle: string; brouillon: string; valeur: string; changer: (v: string) => void; long?: boolean }) {
  const id = createUniqueId();
  return (
    <div class="champ">
      <label for={id}>{props.libelle}</label>
      <Show
        when={props.long}
        fallback={
          <input id={id} data-brouillon={props.brouillon} value={props.valeur} onInput={(e) => props.changer(e.currentTarget.value)} />
        }
      >
        <textarea
          id={id}
          data-brouillon={props.brouillon}
          rows="2"
          value={props.valeur}
          onInput={(e) => props.changer(e.currentTarget.value)}
        />
      </Show>
    </div>
  );
}

// A choice among ids, with "none" first when allowed.
export function ChoixId(props: {
  libelle: string;
  valeur: string | null;
  options: { id: string; nom: string }[];
  aucun?: string;
  changer: (v: string | null) => void;
}) {
  const id = createUniqueId();
  return (
    <div class="champ">
      <label for={id}>{props.libelle}</label>
      <select id={id} onChange={(e) => props.changer(e.currentTarget.value === '' ? null : e.currentTarget.value)}>
        <Show when={props.aucun !== undefined}>
          <option value="" selected={props.valeur === null}>
            {props.aucun}
          </option>
        </Show>
        <For each={props.options}>
          {(o) => (
            <option value={o.id} selected={props.valeur === o.id}>
              {o.nom}
            </option>
          )}
        </For>
      </select>
    </div>
  );
}

// The tiers as choices: 0 is "no tier", then "Palier n" with its name.
export function ChoixPalier(props: { libelle: string; valeur: number; systeme: Systeme; changer: (n: number) => void }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const max = () => Math.max(props.systeme.paliers.length, props.valeur);
  return (
    <div class="champ">
      <label for={id}>{props.libelle}</label>
      <select id={id} onChange={(e) => props.changer(Number(e.currentTarget.value))}>
        <For each={Array.from({ length: max() + 1 }, (_, i) => i)}>
          {(n) => (
            <option value={n} selected={props.valeur === n}>
              {n === 0
                ? z.t('pv.palier.aucun')
                : `${z.t('pv.palier.n', { n })}${props.systeme.paliers[n - 1] ? ' — ' + props.systeme.paliers[n - 1].nom : ''}`}
            </option>
          )}
        </For>
      </select>
    </div>
  );
}

function Actions(props: { occupe: boolean; libelle: string; fermer?: () => void }) {
  const z = utiliser_zarn();
  return (
    <div class="actions">
      <button type="submit" disabled={props.occupe}>
        {props.libelle}
      </button>
      <Show when={props.fermer}>
        <button type="button" class="discret" onClick={() => props.fermer?.()}>
          {z.t('commun.annuler')}
        </button>
      </Show>
    </div>
  );
}

export function Branches(props: Contexte) {
  const z = utiliser_zarn();
  const siennes = () => props.etat.branches.filter((b) => b.systeme_id === props.systeme.id);
  const compte = (b: string) => props.etat.techniques.filter((t) => t.branche_id === b).length;
  return (
    <Liste
      id="pv-branches"
      titre={z.t('pv.branches')}
      vide={z.t('pv.branches.aucune')}
      n={siennes().length}
      nouveau={<FormBranche {...props} branche={{ id: '0', systeme_id: props.systeme.id, nom: '', description: '', version: '' }} />}
    >
      <For each={siennes()}>
        {(b) => (
          <LigneElement
            id={`pv-branche-${b.id}`}
            libelle={b.nom}
            resume={
              <>
                <strong>{b.nom}</strong> <span class="detail">{z.t('pv.branche.techniques', { n: compte(b.id) })}</span>
                <Show when={b.description}>
                  <p>{b.description}</p>
                </Show>
              </>
            }
            formulaire={(fermer) => <FormBranche {...props} branche={b} fermer={fermer} />}
            retirer={() => props.ecrire(() => retirer_element(props.m, 'branche', b.id))}
          />
        )}
      </For>
    </Liste>
  );
}

function FormBranche(props: Contexte & { branche: Branche; fermer?: () => void }) {
  const z = utiliser_zarn();
  const vide = { ...props.branche };
  const f = envoi_saisie(() => props.branche);
  const [b, poser] = [f.valeur, f.poser];
  const nouveau = props.branche.id === '0';
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    const ok = await f.envoyer((v) => props.ecrire(() => ecrire_element(props.m, props.systeme.id, { genre: 'branche', ...v })));
    if (ok && nouveau) f.remettre(vide);
    if (ok) props.fermer?.();
  };
  return (
    <form class="pv-formulaire" onSubmit={(e) => void envoyer(e)}>
      <Show when={nouveau}>
        <h3>{z.t('pv.branche.nouvelle')}</h3>
      </Show>
      <Champ libelle={z.t('pv.nom')} brouillon={`branche-${b().id}-nom`} valeur={b().nom} changer={(nom) => poser({ ...b(), nom })} />
      <Champ
        libelle={z.t('pv.description')}
        brouillon={`branche-${b().id}-description`}
        valeur={b().description}
        changer={(description) => poser({ ...b(), description })}
        long
      />
      <Refus message={f.erreur()} />
      <Actions occupe={f.occupe()} libelle={nouveau ? z.t('pv.branche.ajouter') : z.t('pv.enregistrer')} fermer={props.fermer} />
    </form>
  );
}

export function Techniques(props: Contexte) {
  const z = utiliser_zarn();
  const siennes = () => props.etat.techniques.filter((t) => t.systeme_id === props.systeme.id);
  const vide: Technique = {
    id: '0',
    systeme_id: '0',
    branche_id: null,
    nom: '',
    effet: '',
    cout: '',
    limite: '',
    palier: 0,
    vue_au: null,
    decide_au: null,
    version: '',
  };
  const branche = (id: string | null) => props.etat.branches.find((b) => b.id === id)?.nom;
  return (
    <Liste
      id="pv-techniques"
      titre={z.t('pv.techniques')}
      vide={z.t('pv.techniques.aucune')}
      n={siennes().length}
      nouveau={<FormTechnique {...props} technique={{ ...vide, systeme_id: props.systeme.id }} />}
    >
      <For each={siennes()}>
        {(t) => (
          <LigneElement
            id={`pv-technique-${t.id}`}
            libelle={t.nom}
            resume={
              <>
                <strong>{t.nom}</strong>
                <Show when={branche(t.branche_id)}>{(b) => <span class="detail"> · {b()}</span>}</Show>
                <Show when={t.palier > 0}>
                  <span class="detail"> · {z.t('pv.palier.n', { n: t.palier })}</span>
                </Show>
                <Show when={t.effet}>
                  <p>{t.effet}</p>
                </Show>
              </>
            }
            formulaire={(fermer) => <FormTechnique {...props} technique={t} fermer={fermer} />}
            retirer={() => props.ecrire(() => retirer_element(props.m, 'technique', t.id))}
          />
        )}
      </For>
    </Liste>
  );
}

function FormTechnique(props: Contexte & { technique: Technique; fermer?: () => void }) {
  const z = utiliser_zarn();
  const vide = { ...props.technique };
  const f = envoi_saisie(() => props.technique);
  const [t, poser] = [f.valeur, f.poser];
  const nouveau = props.technique.id === '0';
  const branches = () => props.etat.branches.filter((b) => b.systeme_id === props.systeme.id);
  const chapitres = () => props.etat.chapitres.map((c) => ({ id: c.id, nom: z.t('pv.chapitre', { n: c.numero, titre: c.titre }) }));
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    const ok = await f.envoyer((v) => props.ecrire(() => ecrire_element(props.m, props.systeme.id, { genre: 'technique', ...v })));
    if (ok && nouveau) f.remettre(vide);
    if (ok) props.fermer?.();
  };
  return (
    <form class="pv-formulaire" onSubmit={(e) => void envoyer(e)}>
      <Show when={nouveau}>
        <h3>{z.t('pv.technique.nouvelle')}</h3>
      </Show>
      <Champ libelle={z.t('pv.nom')} brouillon={`technique-${t().id}-nom`} valeur={t().nom} changer={(nom) => poser({ ...t(), nom })} />
      <div class="pv-deux">
        <ChoixId
          libelle={z.t('pv.branche')}
          valeur={t().branche_id}
          options={branches()}
          aucun={z.t('pv.aucune')}
          changer={(branche_id) => poser({ ...t(), branche_id })}
        />
        <ChoixPalier
          libelle={z.t('pv.technique.palier')}
          valeur={t().palier}
          systeme={props.systeme}
          changer={(palier) => poser({ ...t(), palier })}
        />
      </div>
      <Champ
        libelle={z.t('pv.technique.effet')}
        brouillon={`technique-${t().id}-effet`}
        valeur={t().effet}
        changer={(effet) => poser({ ...t(), effet })}
        long
      />
      <Show when={!nouveau}>
        <div class="pv-deux">
          <Champ
            libelle={z.t('pv.technique.cout')}
            brouillon={`technique-${t().id}-cout`}
            valeur={t().cout}
            changer={(cout) => poser({ ...t(), cout })}
          />
          <Champ
            libelle={z.t('pv.technique.limite')}
            brouillon={`technique-${t().id}-limite`}
            valeur={t().limite}
            changer={(limite) => poser({ ...t(), limite })}
          />
        </div>
        <Show when={chapitres().length > 0}>
          <div class="pv-deux">
            <ChoixId
              libelle={z.t('pv.technique.vue_au')}
              valeur={t().vue_au}
              options={chapitres()}
              aucun={z.t('pv.aucun')}
              changer={(vue_au) => poser({ ...t(), vue_au })}
            />
            <ChoixId
              libelle={z.t('pv.technique.decide_au')}
              valeur={t().decide_au}
              options={chapitres()}
              aucun={z.t('pv.aucun')}
              changer={(decide_au) => poser({ ...t(), decide_au })}
            />
          </div>
        </Show>
      </Show>
      <Refus message={f.erreur()} />
      <Actions occupe={f.occupe()} libelle={nouveau ? z.t('pv.technique.ajouter') : z.t('pv.enregistrer')} fermer={props.fermer} />
    </form>
  );
}

export function Regles(props: Contexte) {
  const z = utiliser_zarn();
  const siennes = () => props.etat.regles.filter((r) => r.systeme_id === props.systeme.id);
  return (
    <Liste
      id="pv-regles"
      titre={z.t('pv.regles')}
      vide={z.t('pv.regles.aucune')}
      n={siennes().length}
      nouveau={<FormRegle {...props} regle={{ id: '0', systeme_id: props.systeme.id, texte: '', sorte: 'loi', version: '' }} />}
    >
      <For each={siennes()}>
        {(r) => (
          <LigneElement
            id={`pv-regle-${r.id}`}
            libelle={r.texte}
            resume={
              <>
                <span class="pv-sorte">{z.t(`pv.regle.${r.sorte}`)}</span> {r.texte}
              </>
            }
            formulaire={(fermer) => <FormRegle {...props} regle={r} fermer={fermer} />}
            retirer={() => props.ecrire(() => retirer_element(props.m, 'regle', r.id))}
          />
        )}
      </For>
    </Liste>
  );
}

function FormRegle(props: Contexte & { regle: Regle; fermer?: () => void }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const vide = { ...props.regle };
  const f = envoi_saisie(() => props.regle);
  const [r, poser] = [f.valeur, f.poser];
  const nouveau = props.regle.id === '0';
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    const ok = await f.envoyer((v) => props.ecrire(() => ecrire_element(props.m, props.systeme.id, { genre: 'regle', ...v })));
    if (ok && nouveau) f.remettre(vide);
    if (ok) props.fermer?.();
  };
  return (
    <form class="pv-formulaire" onSubmit={(e) => void envoyer(e)}>
      <Show when={nouveau}>
        <h3>{z.t('pv.regle.nouvelle')}</h3>
      </Show>
      <Champ
        libelle={z.t('pv.regle.texte')}
        brouillon={`regle-${r().id}-texte`}
        valeur={r().texte}
        changer={(texte) => poser({ ...r(), texte })}
        long
      />
      <div class="champ">
        <label for={id}>{z.t('pv.regle.sorte')}</label>
        <select id={id} onChange={(e) => poser({ ...r(), sorte: e.currentTarget.value as Regle['sorte'] })}>
          <For each={SORTES_REGLE}>
            {(s) => (
              <option value={s} selected={r().sorte === s}>
                {z.t(`pv.regle.${s}`)}
              </option>
            )}
          </For>
        </select>
      </div>
      <Refus message={f.erreur()} />
      <Actions occupe={f.occupe()} libelle={nouveau ? z.t('pv.regle.ajouter') : z.t('pv.enregistrer')} fermer={props.fermer} />
    </form>
  );
}

export { Champ, Liste, Actions };
export type { Contexte };
