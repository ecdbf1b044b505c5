// The workshop hub: the two faces of the story mode, the next step, the workshop settings, the
// nine tools with their progress, and the idea box.
import { createMemo, createSignal, For, Show } from 'solid-js';
import { traduire_nombre } from '../traduction';
import { FORMATS, GENRES, lire_tovik, regler_atelier, repondre_genre, type Atelier, type Format } from '../api/atelier';
import type { Reponse } from '../api/client';
import { lire_scenes } from '../api/scenes';
import { charger_campagne } from '../campagne/etat';
import { utiliser_zarn } from '../contexte';
import { OUTILS_ATELIER, type Id, type RouteDe } from '../routes';
import { Boite } from './boite';
import { charger_atelier } from './jeter';
import { AvecLecture } from '../coquille/lecture';
import { ChampGarde } from './composants';
import { avec_format } from './format';
import { charger_page, lectures } from '../page_serveur';
import { prochaine_etape, progres_outil, type Donnees } from './progres';
import { Refus } from '../coquille/refus';

export default function EcranAtelier(props: { route: RouteDe<'Atelier'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const atelier = charger_atelier(m);
  const tovik = charger_page(m, lire_tovik);
  const scenes = charger_page(m, lire_scenes);
  const campagne = charger_campagne(m);
  const recharger = () => {
    for (const p of [atelier, tovik, scenes, campagne]) p.recharger();
  };
  const donnees = createMemo((): Donnees | undefined => {
    const a = atelier.valeur();
    const t = tovik.valeur();
    const s = scenes.valeur();
    // Without the campaign the hub still works: its answers count as none.
    return a && t && s ? { atelier: a, tovik: t, scenes: s, campagne: campagne.campagne() ?? null } : undefined;
  });

  return (
    <section class="atelier">
      <h1>{z.t('ecran.atelier')}</h1>
      <Faces m={m()} />
      <AvecLecture lu={lectures(atelier.lu, tovik.lu, scenes.lu)} recharger={recharger}>
        {() => (
          <Show when={donnees()}>
            {(d) => (
              <>
                <Prochaine m={m()} d={d()} />
                <Reglage m={m()} atelier={d().atelier} prendre={atelier.prendre} />
                <Outils m={m()} d={d()} />
                <Boite m={m()} lieux={{ atelier: d().atelier, scenes: d().scenes }} prendre={atelier.prendre} />
              </>
            )}
          </Show>
        )}
      </AvecLecture>
    </section>
  );
}

function Faces(props: { m: Id }) {
  const z = utiliser_zarn();
  return (
    <nav class="at-faces" aria-label={z.t('at.faces')}>
      <a class="at-face" href={`#/m/${props.m}/atelier`} aria-current="page">
        <strong>{z.t('at.face.atelier')}</strong>
        <span>{z.t('at.face.atelier_ligne')}</span>
      </a>
      <a class="at-face" href={`#/m/${props.m}/histoire`}>
        <strong>{z.t('at.face.parcours')}</strong>
        <span>{z.t('at.face.parcours_ligne')}</span>
      </a>
    </nav>
  );
}

function Prochaine(props: { m: Id; d: Donnees }) {
  const z = utiliser_zarn();
  const t = avec_format(z.t, () => props.d.atelier.reglage.format);
  const p = () => prochaine_etape(props.d);
  const aller = () => {
    const c = p().cible;
    if (!c) return;
    if ('outil' in c) z.aller({ nom: 'AtelierOutil', m: props.m, outil: c.outil });
    else document.getElementById(c.ici)?.focus();
  };
  return (
    <section class="boite cp-prochaine at-prochaine" aria-labelledby="at-prochaine">
      <h2 id="at-prochaine">{z.t('at.prochaine')}</h2>
      <p class="cp-prochaine-titre">{t(`at.pn.${p().genre}.quoi`)}</p>
      <p class="aide">{z.t('at.pourquoi', { raison: t(`at.pn.${p().genre}.raison`) })}</p>
      <Show when={p().cible}>
        <button type="button" class="pressable" onClick={aller}>
          {t(`at.pn.${p().genre}.bouton`)}
        </button>
      </Show>
    </section>
  );
}

function Reglage(props: { m: Id; atelier: Atelier; prendre: (r: Reponse<Atelier>) => string | null }) {
  const z = utiliser_zarn();
  const [refus, poser_refus] = createSignal<string | null>(null);
  const format = () => props.atelier.reglage.format;
  const genre = () => props.atelier.reglage.genre;
  const t = avec_format(z.t, format);
  const regler = async (f: Format, g: string) =>
    poser_refus(props.prendre(await regler_atelier(props.m, f, g, props.atelier.reglage.version)));
  const reponse = (g: string, q: number) => props.atelier.reponses_genre.find(([x, y]) => x === g && y === q)?.[2] ?? '';
  const questions = () => ((GENRES as readonly string[]).includes(genre()) ? [0, 1, 2] : []);
  return (
    <section class="boite at-reglage" aria-labelledby="at-reglage">
      <h2 id="at-reglage">{z.t('at.reglage')}</h2>
      <fieldset class="reglage">
        <legend>{z.t('at.format')}</legend>
        <div class="reglage-choix">
          <For each={FORMATS}>
            {(f) => (
              <label class="pastille">
                <input type="radio" name="at-format" value={f} checked={f === format()} onChange={() => void regler(f, genre())} />
                <span>{z.t(`at.format.${f}`)}</span>
              </label>
            )}
          </For>
        </div>
        <p class="aide">{t(`at.format.parle.${format()}`)}</p>
      </fieldset>
      <div class="champ">
        {/* The next step "genre" brings the focus here. */}
        <label for="reglage">{z.t('at.genre')}</label>
        <select id="reglage" onChange={(e) => void regler(format(), e.currentTarget.value)}>
          <option value="" selected={genre() === ''}>
            {z.t('at.genre.aucun')}
          </option>
          <For each={GENRES}>
            {(g) => (
              <option value={g} selected={g === genre()}>
                {z.t(`at.g.${g}`)}
              </option>
            )}
          </For>
        </select>
        <Show when={genre() === '' && props.atelier.genre_suggere}>
          {(s) => (
            <p class="aide">
              {z.t('at.genre.suggere', { genre: z.t(`at.g.${s()}`) })}{' '}
              <button type="button" class="discret" onClick={() => void regler(format(), s())}>
                {z.t('at.genre.prendre')}
              </button>
            </p>
          )}
        </Show>
      </div>
      <Refus message={refus()} />
      <Show when={questions().length > 0}>
        <h3>{z.t('at.genre.questions', { genre: z.t(`at.g.${genre()}`) })}</h3>
        <For each={questions()}>
          {(q) => (
            <ChampGarde
              libelle={t(`at.g.${genre()}.q${q + 1}`)}
              brouillon={`genre-${genre()}-${q}`}
              valeur={reponse(genre(), q)}
              lignes={2}
              garder={async (texte) => props.prendre(await repondre_genre(props.m, genre(), q, texte))}
            />
          )}
        </For>
      </Show>
    </section>
  );
}

function Outils(props: { m: Id; d: Donnees }) {
  const z = utiliser_zarn();
  const t = avec_format(z.t, () => props.d.atelier.reglage.format);
  return (
    <section class="at-outils" aria-labelledby="at-outils">
      <h2 id="at-outils">{z.t('at.outils')}</h2>
      <p class="sous-titre">{z.t('at.outils.ligne')}</p>
      <ul class="at-cartes">
        <For each={OUTILS_ATELIER}>
          {(o) => {
            const p = () => progres_outil(o, props.d);
            return (
              <li>
                <a class="at-carte" href={`#/m/${props.m}/atelier/${o}`}>
                  <strong class="at-carte-nom">{z.t(`at.o.${o}.nom`)}</strong>
                  <span class="at-carte-ligne">{t(`at.o.${o}.ligne`)}</span>
                  <span class="at-carte-progres">
                    {(() => {
                      const x = p();
                      return x.genre === 'sur' ? z.t('at.sur', { n: x.n, total: x.total }) : traduire_nombre(x.cle, x.n, {}, z.langue());
                    })()}
                  </span>
                </a>
              </li>
            );
          }}
        </For>
      </ul>
    </section>
  );
}
