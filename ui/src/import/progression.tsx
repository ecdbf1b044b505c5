// The import while it runs: each file's bytes as they are sent and the whole of them, then the
// analysis's percentage and step; one button cancels at any moment, and stops the server's job.
import { For, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { cle_etape, octets_envoyes, taille_lisible } from './analyse';
import type { Choisi } from './choix';

export interface Envoi {
  envoyes: number[]; // bytes sent of each file
  erreur: string | null; // why the sending stopped
  fichier: number; // the file being sent
  pourcent: number;
  etape: string;
  detail: string;
  annulation: boolean; // asked, not yet seen done
}

export function Progression(props: { phase: 'envoi' | 'analyse'; choisis: Choisi[]; envoi: Envoi; annuler: () => void }) {
  const z = utiliser_zarn();
  const taille = (n: number) => taille_lisible(n, z.langue(), z.t);
  const tailles = () => props.choisis.map((c) => c.fichier.size);
  const tout = () => octets_envoyes(tailles(), props.envoi.envoyes);
  const octets = (envoyes: number, total: number) => z.t('import.octets', { envoyes: taille(envoyes), total: taille(total) });

  return (
    <div class="im-progression">
      <Show
        when={props.phase === 'envoi'}
        fallback={
          <div class="boite im-analyse">
            <h2 id="im-etape" class="im-tete-phase" tabindex="-1">
              {z.t(cle_etape(props.envoi.etape))}
            </h2>
            <progress max="100" value={props.envoi.pourcent} aria-labelledby="im-etape" />
            <p class="detail" role="status">
              {z.t('import.pourcent', { n: props.envoi.pourcent })}
              <Show when={props.envoi.detail}> — {props.envoi.detail}</Show>
            </p>
          </div>
        }
      >
        <div class="boite im-envoi">
          <h2 id="im-envoi-titre" class="im-tete-phase" tabindex="-1">
            {z.t('import.envoi', { n: props.envoi.fichier + 1, total: props.choisis.length })}
          </h2>
          <progress max={Math.max(1, tout().total)} value={tout().envoyes} aria-labelledby="im-envoi-titre" />
          <p class="detail">{octets(tout().envoyes, tout().total)}</p>
          <ul class="im-fichiers">
            <For each={props.choisis}>
              {(c, i) => (
                <li class="im-fichier-envoi">
                  <span class="im-nom" id={`im-envoi-${c.cle}`}>
                    {c.fichier.name}
                  </span>
                  <progress max={Math.max(1, c.fichier.size)} value={props.envoi.envoyes[i()] ?? 0} aria-labelledby={`im-envoi-${c.cle}`} />
                  <span class="detail">{octets(Math.min(c.fichier.size, props.envoi.envoyes[i()] ?? 0), c.fichier.size)}</span>
                  <Show when={props.envoi.erreur !== null && props.envoi.fichier === i()}>
                    <span class="erreur" role="alert">
                      {props.envoi.erreur}
                    </span>
                  </Show>
                </li>
              )}
            </For>
          </ul>
        </div>
      </Show>
      <Show when={props.phase === 'analyse' && props.envoi.erreur}>
        <p class="erreur" role="alert">
          {props.envoi.erreur}
        </p>
      </Show>
      <button type="button" class="im-annuler" disabled={props.envoi.annulation} onClick={() => props.annuler()}>
        {props.envoi.annulation ? z.t('import.annulation') : z.t(props.phase === 'envoi' ? 'import.annuler_envoi' : 'import.annuler')}
      </button>
    </div>
  );
}
