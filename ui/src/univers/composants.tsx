// Pieces shared by the universe screens: the load states, the sub-navigation, the consistency
// hints and the gauge of a sheet.
import { For, Show, type JSX } from 'solid-js';
import type { FicheLore, Incoherence, Univers } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import { AvecLecture } from '../coquille/lecture';
import type { Id, Route } from '../routes';
import type { EtatUnivers } from './etat';
import { jauge } from './fiches';

// The world once read: its loading, its refusal (with a retry) and a gone project.
export function AvecUnivers(props: { etat: EtatUnivers; children: (u: () => Univers) => JSX.Element }) {
  return (
    <AvecLecture lu={props.etat.lu} recharger={props.etat.recharger}>
      {props.children}
    </AvecLecture>
  );
}

// The universe's own sections, the current one marked.
export function SousMenu(props: { m: Id; ici: Route['nom'] }) {
  const z = utiliser_zarn();
  const entrees: Array<[Route, string]> = [
    [{ nom: 'Univers', m: props.m }, 'uv.menu.fiches'],
    [{ nom: 'EtapeMonde', m: props.m, etape: 1 }, 'uv.menu.parcours'],
    [{ nom: 'Chronologie', m: props.m }, 'uv.menu.chronologie'],
    [{ nom: 'Carte', m: props.m }, 'uv.menu.carte'],
    [{ nom: 'StylesCarte', m: props.m }, 'uv.menu.styles'],
  ];
  return (
    <nav class="uv-menu" aria-label={z.t('uv.menu.nom')}>
      <For each={entrees}>
        {([r, cle]) => (
          <button type="button" class="discret" aria-current={r.nom === props.ici ? 'page' : undefined} onClick={() => z.aller(r)}>
            {z.t(cle)}
          </button>
        )}
      </For>
    </nav>
  );
}

export function Jauge(props: { fiche: FicheLore }) {
  const z = utiliser_zarn();
  const j = () => jauge(props.fiche);
  return (
    <span class={`uv-jauge uv-jauge-${j().niveau}`} title={z.t('uv.jauge.remplie', { n: j().pourcent })}>
      <span class="uv-jauge-barre" aria-hidden="true">
        <span style={{ width: `${j().pourcent}%` }} />
      </span>
      <span>{z.t(`uv.jauge.${j().niveau}`)}</span>
      <span class="sr-only">{z.t('uv.jauge.remplie', { n: j().pourcent })}</span>
    </span>
  );
}

// Each hint in words; the sheet it names opens from it.
export function texte_alerte(t: (c: string, v?: Record<string, string | number>) => string, a: Incoherence): string {
  const v: Record<string, string | number> = {};
  for (const [k, x] of Object.entries(a)) {
    if (typeof x === 'string' || typeof x === 'number') v[k] = x;
    else if (Array.isArray(x)) x.forEach((y, i) => (v[`${k}_${i}`] = String(y)));
  }
  if (Array.isArray(a.noms)) v.chaine = (a.noms as string[]).join(' → ');
  return t(`uv.alerte.${a.sorte}`, v);
}

export function Alertes(props: { univers: Univers; m: Id }) {
  const z = utiliser_zarn();
  const n = () => props.univers.incoherences.length;
  return (
    <Show when={n() > 0}>
      <section class="boite uv-alertes" aria-labelledby="uv-alertes-titre">
        <h2 id="uv-alertes-titre">{z.t(n() === 1 ? 'uv.alertes.un' : 'uv.alertes.plusieurs', { n: n() })}</h2>
        <p class="sous-titre">{z.t('uv.alertes.pistes')}</p>
        <ul>
          <For each={props.univers.incoherences}>
            {(a) => {
              const fiche = typeof a.fiche_id === 'number' ? String(a.fiche_id) : typeof a.de === 'number' ? String(a.de) : null;
              return (
                <li>
                  <Show when={fiche} fallback={texte_alerte(z.t, a)}>
                    {(f) => (
                      <button type="button" class="uv-lien" onClick={() => z.aller({ nom: 'FicheLore', m: props.m, id: f() })}>
                        {texte_alerte(z.t, a)}
                      </button>
                    )}
                  </Show>
                </li>
              );
            }}
          </For>
        </ul>
      </section>
    </Show>
  );
}
