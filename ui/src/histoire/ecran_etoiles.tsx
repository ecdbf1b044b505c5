// The seven structure steps: each one's state, and the chapter it plays on, chosen in its list
// or by dragging the step onto a chapter.
import { createMemo, For, Show } from 'solid-js';
import { poser_etoile, type Etoile, type Monde } from '../api/histoire';
import { utiliser_zarn } from '../contexte';
import { glissement, type Glissement } from '../coquille/glisser';
import { Refus } from '../coquille/refus';
import { ecrire_route, type Id, type RouteDe } from '../routes';
import { cle_etat_etoile, cle_titre_etape, etats_chapitres, libelle_chapitre } from './carte';
import { AvecMonde, CibleDepot } from './composants';
import { charger_monde, type EtatMonde } from './etat';

const TYPE_ETAPE = 'application/x-zarn-etape';

export default function EcranEtoiles(props: { route: RouteDe<'Etoiles'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const etat = charger_monde(m);
  return (
    <section class="hi-etoiles">
      <h1>{z.t('ecran.etoiles')}</h1>
      <p class="detail">{z.t('etoiles.note')}</p>
      <AvecMonde etat={etat}>{(monde) => <Etapes m={m()} monde={monde} etat={etat} />}</AvecMonde>
    </section>
  );
}

function Etapes(props: { m: Id; monde: () => Monde; etat: EtatMonde }) {
  const z = utiliser_zarn();
  const etats = createMemo(() => etats_chapitres(props.monde()));
  const chapitres = createMemo(() =>
    props
      .monde()
      .arcs.flatMap((a) =>
        a.chapitres.map((c) => ({ id: c.id, texte: libelle_chapitre(etats().get(c.id)?.numero ?? 0, c.titre, z.langue()) })),
      ),
  );
  const etoiles = () => [...props.monde().etoiles].sort((a, b) => a.rang - b.rang);
  const glisse = glissement<string>(TYPE_ETAPE);
  const poser = async (cle: string, chapitre: Id | null) => {
    if (props.etat.prendre(await poser_etoile(props.m, cle, chapitre))) z.jouer_son(5);
  };
  return (
    <>
      <Refus message={props.etat.erreur()} />
      <div class="hi-etoiles-grille">
        <ol class="hi-etapes-liste">
          <For each={etoiles()}>{(e) => <Etape etoile={e} chapitres={chapitres()} poser={poser} glisse={glisse} />}</For>
        </ol>
        <Show
          when={chapitres().length > 0}
          fallback={
            <p class="detail">
              <a href={ecrire_route({ nom: 'Histoire', m: props.m })}>{z.t('monde.vide')}</a>
            </p>
          }
        >
          <section class="hi-etoiles-chapitres" aria-labelledby="etoiles-chapitres">
            <h2 id="etoiles-chapitres">{z.t('etoiles.chapitres')}</h2>
            <ol class="hi-liste hi-cibles">
              <For each={chapitres()}>
                {(c) => (
                  <CibleEtape
                    id={c.id}
                    texte={c.texte}
                    etapes={etoiles().filter((e) => e.chapitre_id === c.id)}
                    poser={poser}
                    glisse={glisse}
                  />
                )}
              </For>
            </ol>
          </section>
        </Show>
      </div>
    </>
  );
}

function Etape(props: {
  etoile: Etoile;
  chapitres: Array<{ id: Id; texte: string }>;
  poser: (cle: string, c: Id | null) => void;
  glisse: Glissement<string>;
}) {
  const z = utiliser_zarn();
  const titre = () => z.t(cle_titre_etape(props.etoile.cle));
  return (
    <li
      class="boite hi-etape"
      data-trouvee={props.etoile.trouvee ? '' : undefined}
      draggable={true}
      {...props.glisse.source(() => props.etoile.cle)}
    >
      <p class="hi-etape-titre">
        <span class="hi-etape-rang" aria-hidden="true">
          {props.etoile.rang}
        </span>
        {titre()}
      </p>
      <p class="detail">{z.t(cle_etat_etoile(props.etoile.trouvee, props.etoile.chapitre_id !== null))}</p>
      <label class="champ">
        <span class="sr-only">{z.t('etoiles.chapitre_de', { titre: titre() })}</span>
        <select
          value={props.etoile.chapitre_id ?? ''}
          onChange={(e) => props.poser(props.etoile.cle, e.currentTarget.value === '' ? null : e.currentTarget.value)}
        >
          <option value="">{z.t('etoiles.pas_posee')}</option>
          <For each={props.chapitres}>{(c) => <option value={c.id}>{c.texte}</option>}</For>
        </select>
      </label>
    </li>
  );
}

function CibleEtape(props: { id: Id; texte: string; etapes: Etoile[]; poser: (cle: string, c: Id) => void; glisse: Glissement<string> }) {
  const z = utiliser_zarn();
  return (
    <CibleDepot glisse={props.glisse} chapitre={props.id} depot={(cle) => props.poser(cle, props.id)}>
      {props.texte}
      <For each={props.etapes}>{(e) => <span class="hi-etape-pastille">{z.t(cle_titre_etape(e.cle))}</span>}</For>
    </CibleDepot>
  );
}
