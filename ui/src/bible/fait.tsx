// One fact of the bible: its text, where it comes from, and the way to take it out.
import { createSignal, Show } from 'solid-js';
import { retirer_fait, type Bible, type Fait } from '../api/bible';
import type { Reponse } from '../api/client';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import type { Id } from '../routes';

// Who wrote it and whether the author said yes.
export function cle_origine(f: Pick<Fait, 'origine' | 'statut'>): string {
  if (f.statut === 'propose') return 'bi.origine.attente';
  return f.origine === 'auteur' ? 'bi.origine.auteur' : 'bi.origine.agent';
}

export function LigneSource(props: { fait: Fait }) {
  const z = utiliser_zarn();
  const source = () => props.fait.source.trim();
  return (
    <p class="bi-source">
      {z.t(cle_origine(props.fait))}
      {' · '}
      <Show when={source()} fallback={z.t('bi.sans_source')}>
        {(s) => (
          <Show when={props.fait.aller?.startsWith('#/') && props.fait.aller} fallback={z.t('bi.source', { source: s() })}>
            {(aller) => <a href={aller()}>{z.t('bi.source', { source: s() })}</a>}
          </Show>
        )}
      </Show>
    </p>
  );
}

export function LigneFait(props: { m: Id; fait: Fait; prendre: (r: Reponse<Bible>) => string | null }) {
  const z = utiliser_zarn();
  const [occupe, poser_occupe] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  let ligne!: HTMLLIElement;
  const retirer = async () => {
    poser_occupe(true);
    const texte = props.fait.texte;
    // The focus goes to the shelf's heading once the line is gone.
    const titre = ligne.closest('section')?.querySelector<HTMLElement>('h2, h3');
    const e = props.prendre(await retirer_fait(props.m, props.fait.id));
    poser_occupe(false);
    poser_erreur(e);
    if (e) {
      z.jouer_son(6);
      return;
    }
    annoncer(z.t('bi.retire', { texte }));
    z.jouer_son(1);
    if (!ligne.isConnected) focaliser(titre ?? undefined);
  };
  return (
    <li ref={ligne} id={`fait-${props.fait.id}`} class="bi-fait" tabindex="-1">
      <p class="bi-texte">{props.fait.texte}</p>
      <LigneSource fait={props.fait} />
      <button type="button" class="discret bi-retirer" disabled={occupe()} onClick={() => void retirer()}>
        {z.t('bi.retirer')}
      </button>
      <Refus message={erreur()} />
    </li>
  );
}

// Gives the focus to an element that is not focusable by itself.
export function focaliser(e: HTMLElement | undefined): void {
  if (!e?.isConnected) return;
  if (!e.hasAttribute('tabindex')) e.setAttribute('tabindex', '-1');
  e.focus();
}
