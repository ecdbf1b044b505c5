import { createMemo, createSignal, For, Show } from 'solid-js';
import { changer_fiche_lore, lier_fiches, retirer_fiche_lore, retirer_lien, type FicheLore, type Univers } from '../api/univers';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { Confirmation } from '../coquille/confirmation';
import { Introuvable } from '../coquille/introuvable';
import type { RouteDe } from '../routes';
import { oublier_brouillons } from '../ponts';
import { ecrire_reglage_atlas } from './atlas';
import { lire_annee } from './annees';
import { AvecUnivers, Jauge, SousMenu } from './composants';
import { charger_univers, type EtatUnivers } from './etat';
import { liens_de, sur_la_carte } from './fiches';
import { COULEURS_FICHE, GENRES_LORE, NATURES_LIEN } from './vocabulaire';
import { Refus } from '../coquille/refus';
import { CHANGE_AILLEURS } from '../page_serveur';
import { formulaire } from '../saisie';
import { decrire_ecran } from '../coquille/lieu';
import { lieu_fiche_lore } from './lieu';

// One lore sheet: one question at a time or the whole sheet, its links, its place on the map and
// in the chronology.
export default function EcranFicheLore(props: { route: RouteDe<'FicheLore'> }) {
  const z = utiliser_zarn();
  const etat = charger_univers(() => props.route.m);
  return (
    <section class="univers uv-fiche-ecran">
      <SousMenu m={props.route.m} ici="FicheLore" />
      <AvecUnivers etat={etat}>
        {(u) => (
          // A new sheet id starts afresh; a save of this one keeps what is on screen.
          <Show when={props.route.id} keyed>
            {(id) => (
              <Show when={u().fiches.find((f) => f.id === id)} fallback={<Introuvable />}>
                {(f) => <Fiche m={props.route.m} fiche={f()} univers={u} etat={etat} />}
              </Show>
            )}
          </Show>
        )}
      </AvecUnivers>
    </section>
  );
}

// The items of a sheet in the order the one-at-a-time mode asks them.
type Item = { sorte: 'resume' } | { sorte: 'champ'; cle: string } | { sorte: 'secret' };

function Fiche(props: { m: string; fiche: FicheLore; univers: () => Univers; etat: EtatUnivers }) {
  const z = utiliser_zarn();
  const f = props.fiche;
  const questions = GENRES_LORE[f.genre] ?? [];
  const items: Item[] = [
    { sorte: 'resume' },
    ...questions.filter((q) => q.essentielle).map((q) => ({ sorte: 'champ' as const, cle: q.cle })),
    ...questions.filter((q) => !q.essentielle).map((q) => ({ sorte: 'champ' as const, cle: q.cle })),
    { sorte: 'secret' },
  ];
  // The current fiche as stored, for the one-at-a-time order and the form.
  const stockee = () => props.univers().fiches.find((x) => x.id === f.id) ?? f;
  // The sheet as the world holds it now under what the author changed (saisie.ts): a save over a
  // sheet changed elsewhere since is refused, and the input stays over the sheet read again.
  const saisie = formulaire(() => {
    const s = stockee();
    return { nom: s.nom, resume: s.resume, champs: { ...s.champs }, secret: s.secret, couleur: s.couleur, version: s.version };
  });
  const nom = () => saisie.valeur().nom;
  const resume = () => saisie.valeur().resume;
  const champs = () => saisie.valeur().champs;
  const secret = () => saisie.valeur().secret;
  const couleur = () => saisie.valeur().couleur;
  const poser_nom = (v: string) => saisie.changer('nom', v);
  const poser_resume = (v: string) => saisie.changer('resume', v);
  const poser_champs = (v: Record<string, string>) => saisie.changer('champs', v);
  const poser_secret = (v: string) => saisie.changer('secret', v);
  const poser_couleur = (v: number) => saisie.changer('couleur', v);
  decrire_ecran(() => lieu_fiche_lore({ ...f, nom: nom().trim() || f.nom, resume: resume(), champs: champs(), secret: secret() }));
  const [toute, poser_toute] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const [retrait, poser_retrait] = createSignal(false);
  let zone: HTMLFormElement | undefined;

  const valeur = (i: Item) => (i.sorte === 'resume' ? resume() : i.sorte === 'secret' ? secret() : (champs()[i.cle] ?? ''));
  const poser = (i: Item, v: string) =>
    i.sorte === 'resume' ? poser_resume(v) : i.sorte === 'secret' ? poser_secret(v) : poser_champs({ ...champs(), [i.cle]: v });
  const libelle = (i: Item) =>
    i.sorte === 'resume' ? z.t('uv.fiche.resume') : i.sorte === 'secret' ? z.t('uv.fiche.secret') : z.t(`uv.champ.${f.genre}.${i.cle}`);
  const rempli = (i: Item, s: FicheLore) =>
    (i.sorte === 'resume' ? s.resume : i.sorte === 'secret' ? s.secret : (s.champs[i.cle] ?? '')).trim() !== '';
  const [passes, poser_passes] = createSignal<number[]>([]);
  const suivant = createMemo(() => items.findIndex((i, k) => !rempli(i, stockee()) && !passes().includes(k)));

  const garder = async (): Promise<boolean> => {
    const v = saisie.a_envoyer();
    if (v === null) {
      poser_erreur(z.t(`erreur.${CHANGE_AILLEURS}`));
      z.jouer_son(6);
      return false;
    }
    poser_occupe(true);
    const r = await changer_fiche_lore(props.m, f.id, { ...v, nom: v.nom.trim() || stockee().nom });
    poser_occupe(false);
    if (!r.ok) {
      if (r.erreur.code === CHANGE_AILLEURS) {
        await props.etat.relire();
        saisie.reprendre();
      }
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return false;
    }
    poser_erreur(null);
    oublier_brouillons(zone);
    props.etat.poser_fiche(r.valeur);
    saisie.enregistre();
    // The hints may change with a name or a date.
    props.etat.recharger();
    return true;
  };

  const garder_et_suite = async (e: Event) => {
    e.preventDefault();
    // An empty answer moves on without asking again in this visit.
    const k = suivant();
    const vide = k >= 0 && !valeur(items[k]).trim();
    if (await garder()) {
      if (vide) poser_passes([...passes(), k]);
      annoncer(z.t('uv.fiche.gardee'));
    }
  };

  const autres = () => props.univers().fiches.filter((x) => x.id !== f.id);
  const nom_de = (id: string) => props.univers().fiches.find((x) => x.id === id)?.nom ?? '?';
  const evenements = () => props.univers().evenements.filter((e) => e.fiche_id === f.id);

  const [vers, poser_vers] = createSignal('');
  const [nature, poser_nature] = createSignal('allie');
  const [debut, poser_debut] = createSignal('');
  const [fin, poser_fin] = createSignal('');
  const [erreur_lien, poser_erreur_lien] = createSignal<string | null>(null);
  const lier = async (e: Event) => {
    e.preventDefault();
    const d = lire_annee(debut());
    const fi = lire_annee(fin());
    if (!d.ok || !fi.ok) return poser_erreur_lien(z.t('uv.annee.invalide'));
    if (!vers()) return poser_erreur_lien(z.t('uv.lien.choisir'));
    const r = await lier_fiches(props.m, f.id, vers(), nature(), d.annee, fi.annee);
    const refus = props.etat.prendre(r);
    poser_erreur_lien(refus);
    if (refus === null) {
      poser_debut('');
      poser_fin('');
      z.jouer_son(5);
    }
  };

  const placer = () => {
    ecrire_reglage_atlas('poser', f.id);
    z.aller({ nom: 'Carte', m: props.m });
  };

  const retirer = async () => {
    const r = await retirer_fiche_lore(props.m, f.id);
    if (!r.ok) return poser_erreur(r.erreur.message);
    z.remplacer({ nom: 'Univers', m: props.m });
  };

  const champ_texte = (i: Item, id: string) => (
    <label class="champ">
      <span>{libelle(i)}</span>
      <textarea
        id={id}
        rows="3"
        maxlength="4000"
        value={valeur(i)}
        onInput={(e) => poser(i, e.currentTarget.value)}
        data-sans-brouillon={i.sorte === 'secret' ? '' : undefined}
      />
    </label>
  );

  return (
    <>
      <p class="uv-surtitre">{z.t(`uv.genre.${f.genre}`)}</p>
      <h1>{stockee().nom}</h1>
      <Jauge fiche={stockee()} />

      <form ref={zone} class="boite uv-questions" onSubmit={garder_et_suite}>
        <Show
          when={toute()}
          fallback={
            <Show when={suivant() >= 0} fallback={<p class="uv-bravo">{z.t('uv.fiche.complete')}</p>}>
              <h2>{z.t('uv.fiche.une_chose')}</h2>
              {champ_texte(items[suivant()], `uv-q-${f.id}-${suivant()}`)}
              <div class="actions">
                <button type="submit" class="pressable" disabled={occupe()}>
                  {z.t('uv.fiche.garder_suite')}
                </button>
              </div>
            </Show>
          }
        >
          <label class="champ">
            <span>{z.t('uv.fiche.nom')}</span>
            <input data-brouillon={`fiche-${f.id}-nom`} value={nom()} maxlength="120" onInput={(e) => poser_nom(e.currentTarget.value)} />
          </label>
          <For each={items}>{(i, k) => champ_texte(i, `uv-t-${f.id}-${k()}`)}</For>
          <fieldset class="uv-couleurs">
            <legend>{z.t('uv.fiche.couleur')}</legend>
            <For each={COULEURS_FICHE}>
              {(c, k) => (
                <label class="uv-couleur" style={{ '--c': c }}>
                  <input type="radio" name="uv-couleur" checked={couleur() === k()} onChange={() => poser_couleur(k())} />
                  <span class="sr-only">{z.t('uv.fiche.couleur_n', { n: k() + 1 })}</span>
                </label>
              )}
            </For>
          </fieldset>
          <div class="actions">
            <button
              type="button"
              class="pressable"
              disabled={occupe()}
              onClick={() => void garder().then((ok) => ok && annoncer(z.t('uv.fiche.gardee')))}
            >
              {z.t('uv.fiche.garder')}
            </button>
          </div>
        </Show>
        <Refus message={erreur()} />
        <button type="button" class="discret" onClick={() => poser_toute(!toute())}>
          {toute() ? z.t('uv.fiche.une_a_la_fois') : z.t('uv.fiche.toute')}
        </button>
      </form>

      <section class="boite uv-liens" aria-labelledby="uv-liens-titre">
        <h2 id="uv-liens-titre">{z.t('uv.fiche.liens')}</h2>
        <Show when={liens_de(props.univers(), f.id).length === 0}>
          <p class="aide">{z.t('uv.fiche.sans_lien')}</p>
        </Show>
        <ul>
          <For each={liens_de(props.univers(), f.id)}>
            {(l) => (
              <li>
                <span>
                  {nom_de(l.de)} {z.t(`uv.lien.${l.nature}`)} {nom_de(l.vers)}
                  <Show when={l.debut !== null || l.fin !== null}>
                    {' '}
                    <span class="detail">({z.t('uv.lien.annees', { debut: l.debut ?? '…', fin: l.fin ?? '…' })})</span>
                  </Show>
                </span>
                <button
                  type="button"
                  class="discret"
                  aria-label={z.t('uv.lien.retirer_nom', { nom: nom_de(l.de === f.id ? l.vers : l.de) })}
                  onClick={async () => poser_erreur_lien(props.etat.prendre(await retirer_lien(props.m, l.id)))}
                >
                  {z.t('uv.retirer')}
                </button>
              </li>
            )}
          </For>
        </ul>
        <Show when={autres().length > 0}>
          <form class="uv-lier" onSubmit={lier}>
            <label class="champ">
              <span>{z.t('uv.lien.nature')}</span>
              <select value={nature()} onChange={(e) => poser_nature(e.currentTarget.value)}>
                <For each={NATURES_LIEN}>{(n) => <option value={n}>{z.t(`uv.lien.${n}`)}</option>}</For>
              </select>
            </label>
            <label class="champ">
              <span>{z.t('uv.lien.avec')}</span>
              <select value={vers()} onChange={(e) => poser_vers(e.currentTarget.value)}>
                <option value="">—</option>
                <For each={autres()}>{(x) => <option value={x.id}>{x.nom}</option>}</For>
              </select>
            </label>
            <label class="champ">
              <span>{z.t('uv.lien.depuis')}</span>
              <input inputmode="numeric" data-brouillon="lien-debut" value={debut()} onInput={(e) => poser_debut(e.currentTarget.value)} />
            </label>
            <label class="champ">
              <span>{z.t('uv.lien.jusqu')}</span>
              <input inputmode="numeric" data-brouillon="lien-fin" value={fin()} onInput={(e) => poser_fin(e.currentTarget.value)} />
            </label>
            <button type="submit" class="pressable">
              {z.t('uv.lien.lier')}
            </button>
          </form>
        </Show>
        <Refus message={erreur_lien()} />
      </section>

      <section class="boite" aria-labelledby="uv-place-titre">
        <h2 id="uv-place-titre">{z.t('uv.fiche.carte_et_temps')}</h2>
        <Show when={!sur_la_carte(props.univers(), f.id)} fallback={<p>{z.t('uv.fiche.sur_la_carte')}</p>}>
          <p class="aide">{z.t('uv.fiche.ou_carte')}</p>
        </Show>
        <button type="button" class="discret" onClick={placer}>
          {z.t('uv.fiche.placer')}
        </button>
        <Show when={evenements().length > 0}>
          <ul>
            <For each={evenements()}>
              {(e) => (
                <li>
                  <span class="uv-annee">{e.annee}</span> {e.titre}
                </li>
              )}
            </For>
          </ul>
        </Show>
        <button type="button" class="discret" onClick={() => z.aller({ nom: 'Chronologie', m: props.m })}>
          {z.t('uv.menu.chronologie')}
        </button>
      </section>

      <div class="actions">
        <button type="button" class="discret" onClick={() => poser_retrait(true)}>
          {z.t('uv.fiche.retirer')}
        </button>
      </div>
      <Show when={retrait()}>
        <Confirmation
          question={z.t('uv.fiche.retirer_titre', { nom: stockee().nom })}
          detail={z.t('uv.fiche.retirer_aide')}
          confirmer={z.t('uv.fiche.retirer')}
          oui={() => void retirer()}
          fermer={() => poser_retrait(false)}
        />
      </Show>
    </>
  );
}
