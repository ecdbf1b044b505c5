import { render } from 'solid-js/web';
import { installer as garder_brouillons } from '../scripts/brouillons';
import { prendre_jeton } from './api/jeton';
import { lister_mangas, recevoir_mangas } from './api/mangas';
import { App, precharger_ecran } from './app';
import { creer_zarn } from './contexte';
import { feuille_suite } from './coquille/feuille_suite';
import { installer_reserve } from './coquille/reserve';
import { apres_premier_ecran, premiere_peinture } from './coquille/tardifs';
import { garder_raccourci_dictee } from './coquille/tardifs_dictee';
import { langue_courante } from './langue';
import { attendre_musique } from './ponts';
import { prendre_premiere_liste } from './premiere';
import { preparer_sons_au_premier_geste } from './sons';
import { charger_langue, charger_premiers_textes } from './traduction';

// The drafts are watched before any field is drawn; the session token is taken from the start
// address before any call; a focused control is kept clear of what floats from the first focus;
// the hash is read before anything routes on it; then the settings. The projects list (every
// screen's shell reads it, the first screen shows it) was asked for by the page's first script
// (premiere.ts); the first screen's module and the dictionaries load side by side, and the page
// is drawn once the texts are there. What the first screen does without comes after it
// (coquille/tardifs.ts).
garder_brouillons(window);
prendre_jeton(window);
installer_reserve(window);
const zarn = creer_zarn(location.hash);
const textes = charger_premiers_textes(langue_courante()).catch((e: unknown) => console.error(e));
// A refusal is put in the author's words, so the first reply is read once the texts are there
// (it may well come before them).
const envoyee = prendre_premiere_liste();
let premiere: ReturnType<typeof lister_mangas> | undefined = textes.then(() => (envoyee ? recevoir_mangas(envoyee) : lister_mangas()));
const liste_lue = premiere;
const lire_projets = () => {
  const r = premiere ?? lister_mangas();
  premiere = undefined;
  return r;
};
precharger_ecran(zarn.route().nom);
// Another first screen than home reads texts beyond the first groups, and the other screens'
// sheet: they are asked for now.
if (zarn.route().nom !== 'Accueil') {
  charger_langue(langue_courante()).catch((e: unknown) => console.error(e));
  void feuille_suite();
}
attendre_musique(window, () => import('../scripts/musique'));
garder_raccourci_dictee();
preparer_sons_au_premier_geste(window, () => zarn.reglages.son[0]());
void textes.then(() => {
  render(() => <App zarn={zarn} lire_projets={lire_projets} />, document.body);
  // Drawn: the dictation, the update checks (this interface runs: a new interface package is
  // kept once it has said so) and the rest start once the list is there and painted.
  apres_premier_ecran(Promise.allSettled([liste_lue, premiere_peinture()]));
});
