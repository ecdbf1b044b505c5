// Unit tests translate without mounting the shell: every dictionary is loaded up front.
import { LANGUES } from './langue';
import { charger_langue } from './traduction';

await Promise.all(LANGUES.map((l) => charger_langue(l)));
