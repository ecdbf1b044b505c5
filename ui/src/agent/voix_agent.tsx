import { For } from 'solid-js';
import { lire_reglages } from '../../scripts/dictee_logique';
import { utiliser_zarn } from '../contexte';
import { lire_cle, stockage_local } from '../reglages/locaux';

const PAUSES = [1, 2, 3, 4, 5, 6, 8, 10, 15, 20, 30];

// Talking with the agent: hold to talk into its field, hands-free (listen, send after the pause,
// answer, listen again), its voice reading the replies, and that pause. The dictation script
// drives them through their markup hooks and keeps their pressed states.
export function VoixAgent(props: { champ: string }) {
  const z = utiliser_zarn();
  const r = lire_reglages((c) => lire_cle(stockage_local(), c), document.documentElement.lang);
  const pauses = [...new Set([...PAUSES, r.silence])].sort((a, b) => a - b);
  const synthese = typeof window !== 'undefined' && 'speechSynthesis' in window;
  return (
    <div class="panneau-voix" role="group" aria-label={z.t('ag.voix')}>
      <button type="button" class="discret" data-dictee-maintenir={props.champ} title={z.t('ag.voix.maintenir.aide')}>
        {z.t('ag.voix.maintenir')}
      </button>
      <button type="button" class="discret" data-dictee-libre aria-pressed={r.libre}>
        {z.t('ag.voix.libre')}
      </button>
      <button type="button" class="discret" data-voix aria-pressed={r.voix} hidden={!synthese}>
        {z.t('ag.voix.sa_voix')}
      </button>
      <label class="panneau-voix-pause">
        <span>{z.t('ag.voix.pause')}</span>
        <select data-dictee-silence value={String(r.silence)}>
          <For each={pauses}>{(n) => <option value={String(n)}>{z.t('ag.voix.secondes', { n })}</option>}</For>
        </select>
      </label>
    </div>
  );
}
