// "Ajouter un fait": the author's own facts are established at once, on the shelf they choose,
// with an optional source ("chapitre 3", "fiche Lune") that ties them to their place.
import { createSignal, createUniqueId, For, Show } from 'solid-js';
import { ajouter_fait, CLASSES_FAIT, type Bible, type ClasseFait } from '../api/bible';
import type { Reponse } from '../api/client';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { oublier_brouillons } from '../ponts';
import type { Id } from '../routes';

export function AjoutFait(props: { m: Id; prendre: (r: Reponse<Bible>) => string | null; en_cours: (texte: string) => void }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [classe, poser_classe] = createSignal<ClasseFait>('monde');
  const [texte, poser_texte] = createSignal('');
  const [source, poser_source] = createSignal('');
  const [occupe, poser_occupe] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  let formulaire!: HTMLFormElement;
  let champ!: HTMLTextAreaElement;

  const ecrire = (t: string) => {
    poser_texte(t);
    props.en_cours(t);
  };
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    if (occupe()) return;
    if (texte().trim() === '') {
      poser_erreur(z.t('bi.ajout.vide'));
      champ.focus();
      return;
    }
    poser_occupe(true);
    poser_erreur(null);
    const refus = props.prendre(await ajouter_fait(props.m, { classe: classe(), texte: texte().trim(), source: source().trim() }));
    poser_occupe(false);
    if (refus) {
      poser_erreur(refus);
      z.jouer_son(6);
      return;
    }
    oublier_brouillons(formulaire);
    ecrire('');
    poser_source('');
    annoncer(z.t('bi.ajout.fait'));
    z.jouer_son(5);
    champ.focus();
  };

  return (
    <section class="boite bi-ajout" aria-labelledby={id}>
      <h2 id={id}>{z.t('bi.ajout.titre')}</h2>
      <form ref={formulaire} onSubmit={(e) => void envoyer(e)}>
        <div class="champ">
          <label for={`${id}-classe`}>{z.t('bi.ajout.classe')}</label>
          <select id={`${id}-classe`} value={classe()} onChange={(e) => poser_classe(e.currentTarget.value as ClasseFait)}>
            <For each={CLASSES_FAIT}>{(c) => <option value={c}>{z.t(`bi.classe.${c}`)}</option>}</For>
          </select>
        </div>
        <div class="champ">
          <label for={`${id}-texte`}>{z.t('bi.ajout.texte')}</label>
          <textarea
            ref={champ}
            id={`${id}-texte`}
            data-brouillon="fait-texte"
            rows="3"
            maxlength="1000"
            value={texte()}
            placeholder={z.t('bi.ajout.exemple')}
            aria-invalid={erreur() !== null}
            onInput={(e) => ecrire(e.currentTarget.value)}
          />
        </div>
        <div class="champ">
          <label for={`${id}-source`}>{z.t('bi.ajout.source')}</label>
          <input
            id={`${id}-source`}
            data-brouillon="fait-source"
            maxlength="120"
            value={source()}
            placeholder={z.t('bi.ajout.source_exemple')}
            onInput={(e) => poser_source(e.currentTarget.value)}
          />
        </div>
        <Refus message={erreur()} />
        <button type="submit" disabled={occupe()}>
          {z.t('bi.ajout.envoyer')}
        </button>
      </form>
    </section>
  );
}
