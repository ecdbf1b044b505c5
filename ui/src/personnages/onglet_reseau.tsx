import { createMemo, createSignal, For, Show } from 'solid-js';
import type { Cartographie } from '../api/personnages';
import { utiliser_zarn } from '../contexte';
import { ecrire_route, type Id } from '../routes';
import { traduire_nombre } from '../traduction';
import { nom_correspond } from './cartes';
import { LegendeTons } from './champs';
import { chapitres_en_ordre, index_chapitres, liens_au_chapitre, type Position } from './chronologie';
import { DessinReseau, type Commandes, type LienVu } from './dessin_reseau';
import type { Ecrire } from './ecrire';
import { basculer_ton, etat_projet } from './etat_local';
import { FicheLien } from './fiche_lien';
import { Frise } from './frise';
import { degres, groupes, liste_groupes, principaux } from './groupes';
import { Relier } from './relier';
import { Squelette } from './squelette';
import { choix_tardifs } from '../coquille/choix_tardifs';

const rayon = (liens: number) => 16 + Math.min(14, 3 * Math.sqrt(liens));

// The network tab: who is linked to whom, at any chapter of the story; the strip to replay it,
// the form that links two characters, and the arcs and chapters the strip walks through.
export function OngletReseau(props: { m: Id; carto: Cartographie; ecrire: Ecrire }) {
  const z = utiliser_zarn();
  const etat = etat_projet(props.m);
  const [tons_caches, poser_tons_caches] = etat.tons_caches;
  const [position_voulue, poser_position] = createSignal<Position>(null);
  const [principaux_seuls, poser_principaux_seuls] = createSignal(false);
  const [montrer_groupes, poser_montrer_groupes] = createSignal(false);
  const [choisi, poser_choisi] = createSignal<Id | null>(null);
  const [lien_ouvert, poser_lien_ouvert] = createSignal<Id | null>(null);
  const [recherche, poser_recherche] = createSignal('');
  let commandes: Commandes | undefined;

  const persos = () => props.carto.personnages;
  const chapitres = createMemo(() => chapitres_en_ordre(props.carto.chronologie));
  const ordre = createMemo(() => index_chapitres(chapitres()));
  // A chapter removed under the strip leaves it at the end.
  const position = (): Position => {
    const p = position_voulue();
    return p !== null && p < chapitres().length ? p : null;
  };
  const noms = createMemo(() => new Map(persos().map((p) => [p.fiche.id, p.fiche.nom])));
  const place = createMemo(() => new Map(persos().map((p, i) => [p.fiche.id, i])));

  // Every link of the story places the nodes; the chapter only changes which links are drawn, so
  // that the characters keep their places while the strip plays.
  const paires = createMemo(() => {
    const r: Array<[number, number]> = [];
    for (const l of props.carto.relations) {
      const a = place().get(l.de);
      const b = place().get(l.vers);
      if (a !== undefined && b !== undefined) r.push([a, b]);
    }
    return r;
  });
  const degre = createMemo(() => degres(persos().length, paires()));
  const princ = createMemo(() =>
    principaux(
      degre(),
      persos().map((p) => p.idees),
    ),
  );
  const montres = createMemo(() => persos().flatMap((_, i) => (!principaux_seuls() || princ().has(i) ? [i] : [])));
  const local = createMemo(() => new Map(montres().map((i, k) => [i, k])));
  const noeuds = createMemo(() =>
    montres().map((i) => ({ id: persos()[i].fiche.id, nom: persos()[i].fiche.nom, r: rayon(degre()[i]), principal: princ().has(i) })),
  );
  const liens_disposition = createMemo(() => {
    const r: Array<[number, number]> = [];
    for (const [a, b] of paires()) {
      const la = local().get(a);
      const lb = local().get(b);
      if (la !== undefined && lb !== undefined) r.push([la, lb]);
    }
    return r;
  });
  const groupes_noeuds = createMemo(() => groupes(noeuds().length, liens_disposition()));
  const liens_vus = createMemo((): LienVu[] => {
    const r: LienVu[] = [];
    for (const l of liens_au_chapitre(props.carto.relations, ordre(), position())) {
      if (tons_caches().has(l.ton)) continue;
      const a = local().get(place().get(l.relation.de) ?? -1);
      const b = local().get(place().get(l.relation.vers) ?? -1);
      if (a !== undefined && b !== undefined) r.push({ a, b, ton: l.ton, relation: l.relation.id });
    }
    return r;
  });
  const touches = createMemo(() => new Set(liens_vus().flatMap((l) => [l.a, l.b])));
  const attenues = createMemo(() => new Set(noeuds().flatMap((_, i) => (touches().has(i) ? [] : [i]))));
  const index_choisi = () => noeuds().findIndex((n) => n.id === choisi());

  const trouver = (texte: string) => {
    poser_recherche(texte);
    if (texte.trim() === '') return;
    const i = noeuds().findIndex((n) => nom_correspond(n.nom, texte));
    if (i < 0) return;
    poser_choisi(noeuds()[i].id);
    commandes?.aller_a(i);
  };
  const introuvable = () => recherche().trim() !== '' && !noeuds().some((n) => nom_correspond(n.nom, recherche()));

  const arc_montre = () => {
    const p = position();
    return p === null ? '' : chapitres()[p].arc_id;
  };
  const choisir_arc = (id: string) => {
    if (id === '') return poser_position(null);
    const premier = chapitres().findIndex((c) => c.arc_id === id);
    if (premier >= 0) poser_position(premier);
  };

  // The chapters of the arc shown (all of them without one), listed once the select is reached.
  const choix_chapitre = choix_tardifs(
    () => chapitres().filter((c) => arc_montre() === '' || c.arc_id === arc_montre()),
    (c) => position() !== null && chapitres()[position()!].id === c.id,
  );
  const relation_ouverte = () => props.carto.relations.find((r) => r.id === lien_ouvert());
  const liens_du_choisi = () => {
    const i = index_choisi();
    return i < 0 ? [] : liens_vus().filter((l) => l.a === i || l.b === i);
  };

  return (
    <div class="onglet-reseau">
      <Show when={persos().length >= 2} fallback={<p class="boite vide">{z.t('perso.reseau.un_seul')}</p>}>
        <div class="reseau-outils">
          <label class="champ reseau-chercher">
            <span>{z.t('perso.reseau.chercher')}</span>
            <input
              type="search"
              value={recherche()}
              onInput={(e) => trouver(e.currentTarget.value)}
              aria-describedby="reseau-introuvable"
            />
          </label>
          <div class="champ">
            <label for="reseau-arc">{z.t('perso.reseau.arc')}</label>
            <select id="reseau-arc" value={arc_montre()} onChange={(e) => choisir_arc(e.currentTarget.value)}>
              <option value="">{z.t('perso.reseau.arcs_tous')}</option>
              <For each={props.carto.chronologie}>
                {(a) => (
                  <option value={a.id} selected={a.id === arc_montre()}>
                    {a.titre}
                  </option>
                )}
              </For>
            </select>
          </div>
          <div class="champ">
            <label for="reseau-chapitre">{z.t('perso.reseau.chapitre')}</label>
            <select
              id="reseau-chapitre"
              value={position() === null ? '' : chapitres()[position()!].id}
              onFocusIn={choix_chapitre.atteindre}
              onPointerDown={choix_chapitre.atteindre}
              onChange={(e) => poser_position(e.currentTarget.value === '' ? null : (ordre().get(e.currentTarget.value) ?? null))}
            >
              <option value="">{z.t('perso.reseau.tout_manga')}</option>
              <For each={choix_chapitre.liste()}>
                {(c) => (
                  <option value={c.id} selected={position() !== null && chapitres()[position()!].id === c.id}>
                    {z.t('perso.frise.chapitre', { numero: c.numero, titre: c.titre })}
                  </option>
                )}
              </For>
            </select>
          </div>
        </div>
        <p id="reseau-introuvable" class="aide" aria-live="polite">
          {introuvable() ? z.t('perso.reseau.introuvable') : ''}
        </p>
        <div class="reseau-bascules">
          <label class="case">
            <input type="checkbox" checked={principaux_seuls()} onChange={(e) => poser_principaux_seuls(e.currentTarget.checked)} />
            <span>{z.t('perso.reseau.principaux', { n: princ().size })}</span>
          </label>
          <label class="case">
            <input type="checkbox" checked={montrer_groupes()} onChange={(e) => poser_montrer_groupes(e.currentTarget.checked)} />
            <span>{z.t('perso.reseau.groupes')}</span>
          </label>
        </div>
        <LegendeTons caches={tons_caches()} basculer={(t) => poser_tons_caches(basculer_ton(tons_caches(), t))} />
        <div class="reseau-ligne">
          <p class="reseau-compte" aria-live="polite">
            {traduire_nombre(
              'perso.reseau.compte',
              liens_vus().length,
              { liens: liens_vus().length, persos: touches().size, total: persos().length },
              z.langue(),
            )}
          </p>
          <div class="actions reseau-zoom">
            <button type="button" class="discret" onClick={() => commandes?.zoomer(1.25)}>
              {z.t('perso.reseau.rapprocher')}
            </button>
            <button type="button" class="discret" onClick={() => commandes?.zoomer(0.8)}>
              {z.t('perso.reseau.eloigner')}
            </button>
            <button type="button" class="discret" onClick={() => commandes?.recentrer()}>
              {z.t('perso.reseau.recentrer')}
            </button>
          </div>
        </div>
        <Show when={props.carto.relations.length === 0}>
          <p class="aide">{z.t('perso.reseau.aucun_lien')}</p>
        </Show>
        <DessinReseau
          noeuds={noeuds()}
          liens_disposition={liens_disposition()}
          groupes={groupes_noeuds()}
          liens={liens_vus()}
          attenues={attenues()}
          montrer_groupes={montrer_groupes()}
          libelle_groupe={(c) => z.t('perso.reseau.groupe', { nom: noeuds()[c]?.nom ?? '' })}
          selection={index_choisi()}
          choisir={(i) => poser_choisi(noeuds()[i]?.id ?? null)}
          ouvrir_noeud={(i) => z.aller({ nom: 'Portrait', m: props.m, id: noeuds()[i].id })}
          ouvrir_lien={(r) => poser_lien_ouvert(r)}
          positions={etat.positions}
          vue={etat.vue}
          garder_vue={(v) => (etat.vue = v)}
          commandes={(c) => (commandes = c)}
          aria={z.t('perso.reseau.dessin')}
        />
        <Show when={montrer_groupes() && liste_groupes(groupes_noeuds()).length > 0}>
          <div class="reseau-groupes" role="group" aria-label={z.t('perso.reseau.groupes_liste')}>
            <For each={liste_groupes(groupes_noeuds())}>
              {(g) => (
                <button
                  type="button"
                  class="discret"
                  onClick={() => {
                    poser_choisi(noeuds()[g.centre].id);
                    commandes?.aller_a(g.centre);
                  }}
                >
                  {z.t('perso.reseau.groupe', { nom: noeuds()[g.centre].nom })}
                </button>
              )}
            </For>
          </div>
        </Show>
        <Show when={index_choisi() >= 0 && noeuds()[index_choisi()]}>
          {(n) => (
            <div class="boite reseau-choisi">
              <h3>{z.t('perso.reseau.choisi', { nom: n().nom })}</h3>
              <Show when={liens_du_choisi().length > 0} fallback={<p class="aide">{z.t('perso.reseau.choisi_vide', { nom: n().nom })}</p>}>
                <ul class="reseau-choisi-liens">
                  <For each={liens_du_choisi()}>
                    {(l) => {
                      const autre = () => noeuds()[l.a === index_choisi() ? l.b : l.a].nom;
                      const lien = () =>
                        liens_au_chapitre(
                          props.carto.relations.filter((r) => r.id === l.relation),
                          ordre(),
                          position(),
                        )[0];
                      return (
                        <li data-ton={l.ton}>
                          <button type="button" class="discret" onClick={() => poser_lien_ouvert(l.relation)}>
                            <span class="pastille-ton-couleur" aria-hidden="true" />
                            {autre()} · {lien()?.nature}
                          </button>
                        </li>
                      );
                    }}
                  </For>
                </ul>
              </Show>
              <a class="bouton discret" href={ecrire_route({ nom: 'Portrait', m: props.m, id: n().id })}>
                {z.t('perso.voir_portrait')}
              </a>
            </div>
          )}
        </Show>
        <Frise arcs={props.carto.chronologie} chapitres={chapitres()} position={position()} choisir={poser_position} />
        <Relier m={props.m} personnages={persos()} chapitres={chapitres()} ecrire={props.ecrire} />
        <Squelette m={props.m} arcs={props.carto.chronologie} chapitres={chapitres()} ecrire={props.ecrire} />
        <Show when={relation_ouverte()}>
          {(r) => (
            <FicheLien
              m={props.m}
              relation={r()}
              noms={noms()}
              chapitres={chapitres()}
              ecrire={props.ecrire}
              fermer={() => poser_lien_ouvert(null)}
            />
          )}
        </Show>
      </Show>
    </div>
  );
}
