import { createEffect, type JSX } from 'solid-js';
import logo from './logo.svg';
import { ContexteZarn, type Zarn } from './contexte';
import { appliquer_attributs } from './page';
import { poser_textes_dictee, regler_musique } from './ponts';

// The shell: header and the screen area. Screens mount into <main>.
export function App(props: { zarn: Zarn; children?: JSX.Element }) {
  const z = props.zarn;
  const r = z.reglages;
  createEffect(() =>
    appliquer_attributs(document.documentElement, {
      theme: r.theme[0](),
      palette: r.palette[0](),
      taille: r.taille[0](),
      calme: r.calme[0](),
    }),
  );
  createEffect(() => regler_musique(r.musique_source[0]() === 'zarn', r.musique_piste[0](), r.musique_volume[0]()));
  createEffect(() => poser_textes_dictee(z.langue()));
  return (
    <ContexteZarn.Provider value={z}>
      <a class="aller-contenu" href="#ecran">{z.t('commun.aller_contenu')}</a>
      <header class="bandeau">
        <img class="bandeau-logo" src={logo} alt="" width="40" height="40" />
        <span class="bandeau-titre">Zarn</span>
      </header>
      <main id="ecran" class="ecran" tabindex="-1">
        {props.children ?? <p class="ecran-attente">{z.t('commun.chargement')}</p>}
      </main>
    </ContexteZarn.Provider>
  );
}
