import { createSignal, createUniqueId, For, Show } from 'solid-js';
import type { Reponse } from '../api/client';
import type { CleAAfficher } from '../api/compte';
import { utiliser_zarn } from '../contexte';

// The QR code drawn by the server, shown as a picture: its markup is never put in the page.
export const image_qr = (svg: string) => `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;

// The twelve words typed on another device. The field is secret: the drafts script never keeps
// it, it is never dictated (the words would travel to a transcriber), the browser neither fills
// nor corrects it, and it is emptied once the key is taken. `alerte`: the help says why the words
// typed were refused.
export function EntreeCle(props: {
  titre: string;
  aide: string;
  alerte?: boolean;
  occupe: boolean;
  valider: (phrase: string) => Promise<boolean>;
}) {
  const z = utiliser_zarn();
  const [phrase, poser_phrase] = createSignal('');
  const aide = createUniqueId();
  return (
    <form
      class="compte-cle-entree"
      data-sans-brouillon
      data-sans-dictee
      onSubmit={(e) => {
        e.preventDefault();
        void props.valider(phrase().trim()).then((pris) => pris && poser_phrase(''));
      }}
    >
      <p class="compte-cle-titre">{props.titre}</p>
      <p class="aide" classList={{ erreur: props.alerte === true }} id={aide} role={props.alerte ? 'alert' : undefined}>
        {props.aide}
      </p>
      <label class="champ">
        <span>{z.t('compte.cle.champ')}</span>
        <input
          type="text"
          name="phrase-secours"
          autocomplete="off"
          autocapitalize="none"
          spellcheck={false}
          data-sans-brouillon
          maxLength={400}
          aria-describedby={aide}
          value={phrase()}
          onInput={(e) => poser_phrase(e.currentTarget.value)}
        />
      </label>
      <button type="submit" disabled={props.occupe || phrase().trim() === ''}>
        {z.t('compte.cle.valider')}
      </button>
    </form>
  );
}

// "Link a phone": the key's QR code and its twelve words, read on request and forgotten when hidden.
export function MontrerCle(props: { lire: () => Promise<Reponse<CleAAfficher>>; bouton: string }) {
  const z = utiliser_zarn();
  const [cle, poser_cle] = createSignal<CleAAfficher | null>(null);
  const [message, poser_message] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const titre = createUniqueId();
  const montrer = async () => {
    poser_occupe(true);
    poser_message(null);
    const r = await props.lire();
    poser_occupe(false);
    if (r.ok) poser_cle(r.valeur);
    else poser_message(r.erreur.code === 'introuvable' ? z.t('compte.cle.absente') : r.erreur.message);
    z.jouer_son(r.ok ? 0 : 6);
  };
  return (
    <div class="compte-relier">
      <Show
        when={cle()}
        fallback={
          <button type="button" class="discret" disabled={occupe()} onClick={() => void montrer()}>
            {props.bouton}
          </button>
        }
      >
        {(c) => (
          <section class="compte-cle boite" aria-labelledby={titre}>
            <h4 id={titre}>{props.bouton}</h4>
            <p class="aide">{z.t('compte.relier.aide')}</p>
            <img class="compte-qr" src={image_qr(c().qr_svg)} alt={z.t('compte.cle.qr')} width="220" height="220" />
            <ol class="compte-mots">
              <For
                each={c()
                  .phrase.split(/\s+/)
                  .filter((m) => m !== '')}
              >
                {(m) => <li>{m}</li>}
              </For>
            </ol>
            <button type="button" class="discret" onClick={() => poser_cle(null)}>
              {z.t('compte.cacher')}
            </button>
          </section>
        )}
      </Show>
      <Show when={message()}>
        <p class="avis" role="status">
          {message()}
        </p>
      </Show>
    </div>
  );
}
