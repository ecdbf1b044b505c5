// The story bible: the agent's proposals first, for the author's decision, then the established
// facts shelf by shelf, the author's own additions and the agent's review. Every write answers
// the whole bible, which replaces the one shown.
import { createSignal, createUniqueId, For, Show } from 'solid-js';
import { CLASSES_FAIT, lire_bible, relire_bible, type Bible, type ClasseFait, type Fait } from '../api/bible';
import type { CleTexte } from '../api/textes_fixes';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { avec_ecriture, decrire_ecran } from '../coquille/lieu';
import { AvecLecture } from '../coquille/lecture';
import { charger_page } from '../page_serveur';
import { utiliser_projets } from '../projets';
import { ecrire_route, type Id, type RouteDe } from '../routes';
import { traduire_nombre } from '../traduction';
import { AjoutFait } from './ajout_fait';
import { LigneFait } from './fait';
import { lieu_bible } from './lieu';
import { Propositions } from './propositions';
import { texte_fixe } from './textes_fixes';

export default function EcranBible(props: { route: RouteDe<'Bible'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const page = charger_page(m, lire_bible);
  const projets = utiliser_projets();
  const [en_cours, poser_en_cours] = createSignal('');
  decrire_ecran(() => {
    const b = page.valeur();
    return b ? avec_ecriture(lieu_bible(projets.titre(m()) ?? '', b), en_cours()) : '';
  });
  return (
    <section class="memoire bible">
      <h1>{z.t('bi.titre')}</h1>
      <p class="sous-titre">{z.t('bi.accroche')}</p>
      <nav class="bi-liens" aria-label={z.t('bi.liens')}>
        <a href={ecrire_route({ nom: 'Discussions', m: m() })}>{z.t('ecran.discussions')}</a>
        <a href={ecrire_route({ nom: 'SavoirFaire' })}>{z.t('ecran.savoir_faire')}</a>
      </nav>
      <AvecLecture lu={page.lu} recharger={page.recharger}>
        {(b) => (
          <>
            <Relecture m={m()} recharger={page.recharger} />
            <Propositions m={m()} proposes={b().proposes} prendre={page.prendre} />
            <Faits m={m()} bible={b()} prendre={page.prendre} />
            <AjoutFait m={m()} prendre={page.prendre} en_cours={poser_en_cours} />
          </>
        )}
      </AvecLecture>
    </section>
  );
}

// The agent rereads the project and proposes; its proposals come with the next read.
function Relecture(props: { m: Id; recharger: () => void }) {
  const z = utiliser_zarn();
  const [occupe, poser_occupe] = createSignal(false);
  const [reponse, poser_reponse] = createSignal<{ texte: string; cle: CleTexte | null; erreur: boolean } | null>(null);
  const relire = async () => {
    if (occupe()) return;
    poser_occupe(true);
    poser_reponse(null);
    const r = await relire_bible(props.m);
    poser_occupe(false);
    if (!r.ok) {
      poser_reponse({ texte: r.erreur.message, cle: null, erreur: true });
      z.jouer_son(6);
      return;
    }
    poser_reponse({ texte: r.valeur.texte, cle: r.valeur.texte_cle, erreur: false });
    z.jouer_son(r.valeur.proposes > 0 ? 5 : 1);
    props.recharger();
  };
  return (
    <div class="bi-relire">
      <button type="button" class="discret" aria-busy={occupe()} disabled={occupe()} onClick={() => void relire()}>
        <Show when={occupe()} fallback={z.t('bi.relire')}>
          {z.t('bi.relire.attente')}{' '}
          <span class="attente-points" aria-hidden="true">
            <span />
            <span />
            <span />
          </span>
        </Show>
      </button>
      <div role="status">
        <Show when={reponse()}>
          {(r) => <p classList={{ 'bi-reponse-agent': !r().erreur, erreur: r().erreur }}>{texte_fixe(r().texte, r().cle, z.langue())}</p>}
        </Show>
      </div>
    </div>
  );
}

// The established facts, shelf by shelf.
function Faits(props: { m: Id; bible: Bible; prendre: (r: Reponse<Bible>) => string | null }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const etagere = (c: ClasseFait) => props.bible.faits.filter((f) => f.classe === c);
  return (
    <section class="bi-faits" aria-labelledby={id}>
      <h2 id={id}>{traduire_nombre('bi.faits', props.bible.faits.length, {}, z.langue())}</h2>
      <Show when={props.bible.faits.length > 0} fallback={<p class="aide">{z.t('bi.faits.vide')}</p>}>
        <For each={CLASSES_FAIT.filter((c) => etagere(c).length > 0)}>
          {(c) => (
            <section class="bi-etagere" aria-labelledby={`${id}-${c}`}>
              <h3 id={`${id}-${c}`}>{z.t(`bi.classe.${c}`)}</h3>
              <ul class="bi-liste">
                <For each={etagere(c)}>{(f: Fait) => <LigneFait m={props.m} fait={f} prendre={props.prendre} />}</For>
              </ul>
            </section>
          )}
        </For>
      </Show>
    </section>
  );
}
