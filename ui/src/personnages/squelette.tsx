import { createMemo, createSignal, For, Show } from 'solid-js';
import type { ErreurApi } from '../api/client';
import { creer_arc, creer_chapitre, retirer_arc, retirer_chapitre, retitrer_arc, retitrer_chapitre, type Arc } from '../api/personnages';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import { QuandProche } from '../coquille/proche';
import { oublier_brouillons } from '../ponts';
import type { Id } from '../routes';
import type { ChapitreFrise } from './chronologie';
import type { Ecrire } from './ecrire';
import { ChampTexte } from './champs';
import { Refus } from '../coquille/refus';
import { etat_envoi } from './envoi';
import { refus_titre_arc, refus_titre_chapitre } from './formulaires';

// The arcs and chapters under the network: what the chronology strip walks through.
const LONGUE_AU_DELA = 300;

export function Squelette(props: { m: Id; arcs: Arc[]; chapitres: ChapitreFrise[]; ecrire: Ecrire }) {
  const z = utiliser_zarn();
  const [a_retirer, poser_a_retirer] = createSignal<Arc | null>(null);
  const numeros = createMemo(() => new Map(props.chapitres.map((c) => [c.id, c.numero] as const)));
  const numero = (c: Id) => numeros().get(c) ?? 0;
  // A long story draws its arcs as the screen comes near them; a shorter one all at once.
  const longue = () => props.chapitres.length > LONGUE_AU_DELA;

  return (
    <section class="squelette" aria-labelledby="squelette-titre">
      <h2 id="squelette-titre">{z.t('perso.squelette.titre')}</h2>
      <Ajout
        id="nouvel-arc"
        libelle={z.t('perso.arc.nouveau')}
        bouton={z.t('perso.arc.creer')}
        refus={refus_titre_arc}
        envoyer={(t) => props.ecrire(() => creer_arc(props.m, t), z.t('perso.enregistre'))}
      />
      <ol class="squelette-arcs">
        <For each={props.arcs}>
          {(a) => (
            <li class="boite squelette-arc">
              {/* A long story's arcs are drawn as they come near: each about a row per chapter and two more. */}
              <QuandProche force={!longue()} hauteur={`calc(${a.chapitres.length + 2} * (5rem + var(--e-3)))`}>
                <div class="squelette-ligne">
                  <Titre
                    id={`arc-${a.id}`}
                    libelle={z.t('perso.arc.titre')}
                    titre={a.titre}
                    refus={refus_titre_arc}
                    envoyer={(t) => props.ecrire(() => retitrer_arc(props.m, a.id, t), z.t('perso.enregistre'))}
                  />
                  <button type="button" class="discret" onClick={() => poser_a_retirer(a)}>
                    {z.t('perso.arc.retirer')}
                  </button>
                </div>
                <ol class="squelette-chapitres">
                  <For each={a.chapitres}>
                    {(c) => (
                      <li class="squelette-ligne">
                        <Titre
                          id={`chapitre-${c.id}`}
                          libelle={z.t('perso.chapitre.titre', { n: numero(c.id) })}
                          titre={c.titre}
                          refus={refus_titre_chapitre}
                          envoyer={(t) => props.ecrire(() => retitrer_chapitre(props.m, c, t), z.t('perso.enregistre'))}
                        />
                        <button
                          type="button"
                          class="discret"
                          aria-label={z.t('perso.chapitre.retirer_aria', { n: numero(c.id) })}
                          onClick={() => void props.ecrire(() => retirer_chapitre(props.m, c.id), z.t('perso.enregistre'))}
                        >
                          {z.t('perso.chapitre.retirer')}
                        </button>
                      </li>
                    )}
                  </For>
                </ol>
                <Ajout
                  id={`nouveau-chapitre-${a.id}`}
                  libelle={z.t('perso.chapitre.nouveau')}
                  bouton={z.t('perso.chapitre.ajouter')}
                  refus={refus_titre_chapitre}
                  envoyer={(t) => props.ecrire(() => creer_chapitre(props.m, a.id, t), z.t('perso.enregistre'))}
                />
              </QuandProche>
            </li>
          )}
        </For>
      </ol>
      <Show when={a_retirer()}>
        {(a) => <RetirerArc m={props.m} arc={a()} ecrire={props.ecrire} fermer={() => poser_a_retirer(null)} />}
      </Show>
    </section>
  );
}

type Envoi = (titre: string) => Promise<ErreurApi | null>;

// A title and its button: refused empty on the page, emptied once the server took it.
function Ajout(props: { id: string; libelle: string; bouton: string; refus: (t: string) => string | null; envoyer: Envoi }) {
  const [titre, poser_titre] = createSignal('');
  const envoi = etat_envoi();
  let formulaire: HTMLFormElement | undefined;
  return (
    <form
      ref={formulaire}
      class="squelette-ajout"
      onSubmit={async (e) => {
        e.preventDefault();
        if (!(await envoi.envoyer(props.refus(titre()), () => props.envoyer(titre().trim())))) return;
        oublier_brouillons(formulaire);
        poser_titre('');
      }}
    >
      <ChampTexte id={props.id} libelle={props.libelle} valeur={titre()} changer={poser_titre} max={160} />
      <button type="submit" class="discret" disabled={envoi.occupe()}>
        {props.bouton}
      </button>
      <Refus message={envoi.erreur()} />
    </form>
  );
}

// A title saved when the field is left changed (or Enter is pressed).
function Titre(props: { id: string; libelle: string; titre: string; refus: (t: string) => string | null; envoyer: Envoi }) {
  const z = utiliser_zarn();
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  // Enter then leaving the field must not send the same title twice.
  let en_cours: string | null = null;
  const enregistrer = async (champ: HTMLInputElement) => {
    const t = champ.value;
    if (t.trim() === props.titre || t.trim() === en_cours) {
      poser_erreur(null);
      return;
    }
    const refus = props.refus(t);
    if (refus) {
      poser_erreur(z.t(refus));
      z.jouer_son(6);
      return;
    }
    en_cours = t.trim();
    const r = await props.envoyer(en_cours);
    en_cours = null;
    poser_erreur(r?.message ?? null);
  };
  return (
    <div class="squelette-titre">
      <label class="champ">
        <span>{props.libelle}</span>
        <input
          id={props.id}
          type="text"
          maxlength="160"
          value={props.titre}
          onChange={(e) => void enregistrer(e.currentTarget)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              void enregistrer(e.currentTarget);
            }
          }}
        />
      </label>
      <Refus message={erreur()} />
    </div>
  );
}

function RetirerArc(props: { m: Id; arc: Arc; ecrire: Ecrire; fermer: () => void }) {
  const z = utiliser_zarn();
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  return (
    <Dialogue titre="retirer-arc-question" fermer={props.fermer}>
      <p id="retirer-arc-question">{z.t('perso.arc.retirer_question', { titre: props.arc.titre })}</p>
      <Refus message={erreur()} />
      <div class="actions">
        <button
          type="button"
          class="danger"
          onClick={async () => {
            const e = await props.ecrire(() => retirer_arc(props.m, props.arc.id), z.t('perso.enregistre'));
            if (e) poser_erreur(e.message);
            else props.fermer();
          }}
        >
          {z.t('perso.arc.retirer_oui')}
        </button>
        <button type="button" class="discret" onClick={props.fermer}>
          {z.t('perso.arc.retirer_non')}
        </button>
      </div>
    </Dialogue>
  );
}
