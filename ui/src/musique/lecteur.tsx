import { createEffect, createMemo, createSignal, onCleanup, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { fermer_menu_au_dehors } from '../coquille/clavier';
import { flottant } from '../coquille/reserve';
import { ecrire_route } from '../routes';
import { adresse_lecteur, lire_lien } from './lien';
import {
  commander,
  erreur_spotify,
  INTERVALLE_LECTEUR_MS,
  lecteur_spotify,
  musique_en_pause,
  poser_musique_en_pause,
  relire_lecteur,
} from './etat';
import { PISTES } from './panneau';
import { message_musique } from './spotify';

// The embedded player of the stored link, at the bottom of the screen while the link is the source.
// The page keeps the view's bottom up to it free (its note may take several lines).
function LecteurIntegre(props: { adresse: string }) {
  const z = utiliser_zarn();
  // Squeezed (a large text on a small view), the note scrolls and takes the focus, so that the
  // keyboard scrolls it as well; left less than a line, it folds away (its text stays for screen
  // readers).
  const suivre_note = (note: HTMLParagraphElement) => {
    if (typeof ResizeObserver !== 'function') return;
    const suivi = new ResizeObserver(() => {
      const plie = note.clientHeight < parseFloat(getComputedStyle(note).lineHeight);
      note.toggleAttribute('data-plie', plie);
      if (!plie && note.scrollHeight > note.clientHeight) note.tabIndex = 0;
      else note.removeAttribute('tabindex');
    });
    suivi.observe(note);
    onCleanup(() => suivi.disconnect());
  };
  return (
    <div ref={flottant} class="musique-integre">
      <iframe
        name="zarn-lecteur"
        title={z.t('musique.integre.titre')}
        src={props.adresse}
        width="100%"
        height="152"
        loading="lazy"
        sandbox="allow-scripts allow-same-origin allow-popups allow-popups-to-escape-sandbox allow-presentation"
        allow="autoplay; clipboard-write; encrypted-media; fullscreen; picture-in-picture"
        referrerpolicy="strict-origin-when-cross-origin"
      />
      <p ref={suivre_note} class="aide">
        {z.t('musique.lien.extraits')}
      </p>
    </div>
  );
}

// The small player that follows every screen: a pill that opens into play or pause, next track,
// stop, fold, and the way to the settings. It drives the generated music and Spotify.
export function MiniLecteur() {
  const z = utiliser_zarn();
  const r = z.reglages;
  const [ouvert, poser_ouvert] = createSignal(false);
  const source = () => r.musique_source[0]();
  let racine: HTMLDivElement | undefined;
  let pastille!: HTMLButtonElement;
  // Spotify's player is read again every 3 seconds while it is the source.
  createEffect(() => {
    if (source() !== 'spotify') return;
    void relire_lecteur();
    const t = setInterval(() => void relire_lecteur(), INTERVALLE_LECTEUR_MS);
    onCleanup(() => clearInterval(t));
  });

  const integre = createMemo(() => {
    if (source() !== 'lien') return null;
    const l = lire_lien(r.musique_lien[0]());
    return l ? adresse_lecteur(l) : null;
  });
  const en_lecture = () => {
    if (source() === 'zarn') return !musique_en_pause();
    if (source() === 'spotify') return lecteur_spotify()?.en_lecture === true;
    return source() === 'lien' && integre() !== null;
  };
  const morceau = () => {
    if (source() === 'zarn' && !musique_en_pause()) return z.t(`musique.piste.${PISTES[r.musique_piste[0]()] ?? 'plume'}.nom`);
    if (source() === 'spotify') {
      const l = lecteur_spotify();
      if (!l?.titre) return null;
      return l.artiste ? `${l.titre} · ${l.artiste}` : l.titre;
    }
    return null;
  };

  const basculer = async () => {
    if (source() === 'aucune') {
      r.musique_source[1]('zarn');
      poser_musique_en_pause(false);
    } else if (source() === 'zarn') poser_musique_en_pause(!musique_en_pause());
    else if (source() === 'spotify') await commander(en_lecture() ? 'pause' : 'jouer');
    z.jouer_son(4);
  };
  const suivant = async () => {
    if (source() === 'zarn') {
      r.musique_piste[1]((r.musique_piste[0]() + 1) % PISTES.length);
      poser_musique_en_pause(false);
    } else if (source() === 'spotify') await commander('suivant');
    z.jouer_son(0);
  };
  const couper = async () => {
    if (source() === 'spotify' && en_lecture()) await commander('pause');
    r.musique_source[1]('aucune');
    poser_musique_en_pause(false);
    z.jouer_son(4);
  };
  const erreur = () => {
    const e = erreur_spotify();
    if (source() !== 'spotify' || !e) return undefined;
    return e.code ? message_musique(e.code, z.t) : e.message;
  };

  // Open: Escape or a press outside folds it, the focus back on the pill.
  const Corps = () => {
    fermer_menu_au_dehors(
      () => racine,
      () => pastille,
      () => poser_ouvert(false),
    );
    return (
      <div id="mini-lecteur-corps" class="mini-lecteur-corps" role="group" aria-label={z.t('musique.mini.titre')}>
        <p class="mini-lecteur-morceau" aria-live="polite">
          {morceau() ? z.t('musique.mini.morceau', { nom: morceau()! }) : z.t('musique.mini.rien')}
        </p>
        <Show when={erreur()}>
          {(m) => (
            <p class="erreur" role="alert">
              {m()}
            </p>
          )}
        </Show>
        <div class="mini-lecteur-boutons">
          <Show when={source() !== 'lien'}>
            <button type="button" class="discret" aria-pressed={en_lecture()} onClick={() => void basculer()}>
              {z.t(en_lecture() ? 'musique.mini.pause' : 'musique.mini.lecture')}
            </button>
          </Show>
          <Show when={source() === 'zarn' || source() === 'spotify'}>
            <button type="button" class="discret" onClick={() => void suivant()}>
              {z.t('musique.mini.suivant')}
            </button>
          </Show>
          <Show when={source() !== 'aucune'}>
            <button type="button" class="discret" onClick={() => void couper()}>
              {z.t('musique.mini.couper')}
            </button>
          </Show>
        </div>
        <a class="mini-lecteur-reglages" href={ecrire_route({ nom: 'Reglages', section: 'sons' })} onClick={() => poser_ouvert(false)}>
          {z.t('musique.mini.reglages')}
        </a>
      </div>
    );
  };

  return (
    <>
      <Show when={integre()}>{(a) => <LecteurIntegre adresse={a()} />}</Show>
      {/* The pill comes first in the page, so that Tab goes from it into the controls it opened;
          the sheet draws them above it. */}
      <div ref={racine} class="mini-lecteur" classList={{ ouvert: ouvert() }}>
        {/* The pill, grown with the text size, is what floats at the bottom of the view; the
            opened player is a menu over the page. */}
        <button
          ref={(b) => {
            pastille = b;
            flottant(b, 'pastille');
          }}
          type="button"
          class="mini-lecteur-pastille"
          aria-expanded={ouvert()}
          aria-controls={ouvert() ? 'mini-lecteur-corps' : undefined}
          title={z.t(ouvert() ? 'musique.mini.replier' : 'musique.mini.ouvrir')}
          onClick={() => poser_ouvert(!ouvert())}
        >
          <span aria-hidden="true" classList={{ 'mini-lecteur-note': true, joue: en_lecture() }}>
            ♪
          </span>
          <span class="mini-lecteur-nom">{z.t('musique.mini.nom')}</span>
        </button>
        <Show when={ouvert()}>
          <Corps />
        </Show>
      </div>
    </>
  );
}
