import { render } from 'solid-js/web';
import { prendre_jeton } from './api/jeton';
import { App } from './app';
import { creer_zarn } from './contexte';
import { ecran_de } from './ecrans';
import { langue_courante } from './langue';
import { demarrer_maj } from './maj/verifications';
import { charger_langue } from './traduction';

// The session token is taken from the start address before any call; the hash is read before
// anything routes on it; then the settings. The first screen's module and the dictionaries load
// side by side, and the page is drawn once the texts are there.
prendre_jeton(window);
const zarn = creer_zarn(location.hash);
void ecran_de(zarn.route().nom)?.module();
charger_langue(langue_courante())
  .catch((e: unknown) => console.error(e))
  .finally(() => {
    render(() => <App zarn={zarn} />, document.body);
    // Drawn: this interface runs (a new interface package is kept once it has said so), and the
    // automatic update checks start.
    demarrer_maj();
  });
