// One power sheet of the free tree, in a dialog: its name, the characters who hold it, a value
// for each field of the system by the field's kind, its picture and its emblem.
import { createSignal, createUniqueId, For, Match, Show, Switch } from 'solid-js';
import {
  adresse_image_fiche,
  poser_image_fiche,
  retirer_image_fiche,
  type Champ,
  type Embleme,
  type EtatPouvoir,
  type FichePouvoir,
  type OpLibre,
  type Systeme,
} from '../api/pouvoir';
import { ImageServeur } from '../api/fichiers';
import { utiliser_zarn } from '../contexte';
import { copie, egal } from '../saisie';
import { Dialogue } from '../coquille/dialogue';
import { EditeurEmbleme } from './editeur_embleme';
import type { EcrirePouvoir } from './etat';
import { envoi_formulaire } from './ligne_element';
import { VueEmbleme } from './vue_embleme';
import { Refus } from '../coquille/refus';

export function FicheLibre(props: {
  m: string;
  etat: EtatPouvoir;
  systeme: Systeme;
  fiche: FichePouvoir;
  ecrire: EcrirePouvoir;
  operer: (op: OpLibre) => Promise<string | null>;
  fermer: () => void;
}) {
  const z = utiliser_zarn();
  const titre = createUniqueId();
  // The sheet as this dialog read it.
  const lue = copie(props.fiche);
  const [nom, poser_nom] = createSignal(props.fiche.nom);
  const [porteurs, poser_porteurs] = createSignal<string[]>([...props.fiche.porteurs]);
  const [valeurs, poser_valeurs] = createSignal<Record<string, string>>({ ...props.fiche.valeurs });
  const [embleme, ouvrir_embleme] = createSignal(false);
  // Changes with each picture sent, so that the page asks for the new one.
  const [version, poser_version] = createSignal(Date.now());
  const f = envoi_formulaire();
  const champs = () => props.etat.champs.filter((c) => c.systeme_id === props.systeme.id);
  const valeur = (c: Champ) => valeurs()[c.cle] ?? '';
  const poser = (c: Champ, v: string) => poser_valeurs({ ...valeurs(), [c.cle]: v });
  const message = (m: string | null) => (m === null ? null : { code: 'refuse', message: m });

  const enregistrer = async (e: SubmitEvent) => {
    e.preventDefault();
    // Only what the author changed in this dialog: what another tab changed in the rest stays.
    const changees = Object.fromEntries(Object.entries(valeurs()).filter(([k, v]) => v !== (lue.valeurs[k] ?? '')));
    const op: OpLibre = {
      op: 'changer_fiche',
      id: Number(props.fiche.id),
      ...(nom() !== lue.nom ? { nom: nom() } : {}),
      ...(!egal([...porteurs()].sort(), [...lue.porteurs].sort()) ? { porteurs: porteurs().map(Number) } : {}),
      valeurs: changees,
    };
    if (await f.envoyer(async () => message(await props.operer(op)))) props.fermer();
  };
  const image = async (fichier: File | undefined) => {
    if (!fichier) return;
    if (await f.envoyer(() => props.ecrire(() => poser_image_fiche(props.m, props.fiche.id, fichier)))) poser_version(Date.now());
  };

  // The emblem editor takes the dialog's place while it is open: one dialog at a time.
  return (
    <Show
      when={!embleme()}
      fallback={
        <EditeurEmbleme
          embleme={props.fiche.embleme}
          fermer={() => ouvrir_embleme(false)}
          enregistrer={async (e: Embleme) => message(await props.operer({ op: 'changer_fiche', id: Number(props.fiche.id), embleme: e }))}
        />
      }
    >
      <Dialogue fermer={props.fermer} titre={titre}>
        <form class="pv-fiche-libre" onSubmit={(e) => void enregistrer(e)}>
          <div class="pv-entete-fiche">
            <VueEmbleme embleme={props.fiche.embleme} taille={48} nom={props.fiche.nom} />
            <h2 id={titre}>{props.fiche.nom}</h2>
          </div>
          <div class="champ">
            <label for={`${titre}-n`}>{z.t('pv.nom')}</label>
            <input
              id={`${titre}-n`}
              data-brouillon={`fiche-${props.fiche.id}-nom`}
              value={nom()}
              onInput={(e) => poser_nom(e.currentTarget.value)}
            />
          </div>
          <Show when={props.etat.personnages.length > 0}>
            <div class="champ">
              <label for={`${titre}-p`}>{z.t('pvl.porteurs')}</label>
              <select
                id={`${titre}-p`}
                multiple
                size={Math.min(5, props.etat.personnages.length)}
                onChange={(e) => poser_porteurs([...e.currentTarget.selectedOptions].map((o) => o.value))}
              >
                <For each={props.etat.personnages}>
                  {(p) => (
                    <option value={p.id} selected={porteurs().includes(p.id)}>
                      {p.nom}
                    </option>
                  )}
                </For>
              </select>
            </div>
          </Show>
          <For each={champs()}>
            {(c) => {
              const id = `${titre}-c${c.id}`;
              const brouillon = `fiche-${props.fiche.id}-champ-${c.id}`;
              return (
                <div class="champ">
                  <label for={id}>
                    {c.nom} <span class="detail">({z.t(`pvl.sorte.${c.sorte}`)})</span>
                  </label>
                  <Switch
                    fallback={
                      <textarea
                        id={id}
                        data-brouillon={brouillon}
                        rows="3"
                        value={valeur(c)}
                        onInput={(e) => poser(c, e.currentTarget.value)}
                      />
                    }
                  >
                    <Match when={c.sorte === 'jauge'}>
                      <div class="pv-jauge-champ">
                        <input
                          id={id}
                          type="range"
                          min="0"
                          max="10"
                          step="1"
                          value={valeur(c) || '0'}
                          onInput={(e) => poser(c, e.currentTarget.value)}
                        />
                        <output for={id}>{valeur(c) || '0'}</output>
                      </div>
                    </Match>
                    <Match when={c.sorte === 'nombre'}>
                      <input id={id} type="number" value={valeur(c)} onInput={(e) => poser(c, e.currentTarget.value)} />
                    </Match>
                    <Match when={c.sorte === 'choix'}>
                      <select id={id} onChange={(e) => poser(c, e.currentTarget.value)}>
                        <option value="" selected={valeur(c) === ''}>
                          {z.t('pv.aucun')}
                        </option>
                        <For each={c.options}>
                          {(o) => (
                            <option value={o} selected={valeur(c) === o}>
                              {o}
                            </option>
                          )}
                        </For>
                      </select>
                    </Match>
                    <Match when={c.sorte === 'image'}>
                      <div class="pv-image-champ">
                        <Show when={props.fiche.a_image}>
                          <ImageServeur
                            adresse={adresse_image_fiche(props.m, props.fiche.id, version())}
                            alt={props.fiche.nom}
                            class="pv-image-fiche"
                          />
                        </Show>
                        <input
                          id={id}
                          type="file"
                          accept="image/png,image/jpeg,image/webp"
                          onChange={(e) => void image(e.currentTarget.files?.[0])}
                        />
                        <Show when={props.fiche.a_image}>
                          <button
                            type="button"
                            class="discret"
                            onClick={() => void f.envoyer(() => props.ecrire(() => retirer_image_fiche(props.m, props.fiche.id)))}
                          >
                            {z.t('pvl.retirer_image')}
                          </button>
                        </Show>
                      </div>
                    </Match>
                    <Match when={c.sorte === 'texte'}>
                      <input id={id} data-brouillon={brouillon} value={valeur(c)} onInput={(e) => poser(c, e.currentTarget.value)} />
                    </Match>
                  </Switch>
                  <Show when={c.sorte === 'liste' || c.sorte === 'stades'}>
                    <p class="detail">{z.t('pvl.une_par_ligne')}</p>
                  </Show>
                </div>
              );
            }}
          </For>
          <Refus message={f.erreur()} />
          <div class="actions">
            <button type="submit" disabled={f.occupe()}>
              {z.t('pv.enregistrer')}
            </button>
            <button type="button" class="discret" onClick={() => ouvrir_embleme(true)}>
              {z.t('emb.changer')}
            </button>
            <button
              type="button"
              class="discret"
              onClick={() =>
                void props.operer({ op: 'retirer_fiche', id: Number(props.fiche.id) }).then((m) => m === null && props.fermer())
              }
            >
              {z.t('pvl.retirer_fiche')}
            </button>
            <button type="button" class="discret" onClick={() => props.fermer()}>
              {z.t('commun.fermer')}
            </button>
          </div>
        </form>
      </Dialogue>
    </Show>
  );
}
