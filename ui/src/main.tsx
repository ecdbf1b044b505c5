import { render } from 'solid-js/web';
import { App } from './app';
import { creer_zarn } from './contexte';
import { langue_courante } from './langue';

// The hash is read before anything routes on it; then the settings, then the page.
const zarn = creer_zarn(location.hash);
langue_courante();
render(() => <App zarn={zarn} />, document.body);
