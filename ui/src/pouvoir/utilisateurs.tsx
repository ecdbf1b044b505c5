// The characters who use a system: their branch, their tier at the start, their rises over the
// story (each with its reason) and the techniques they hold.
import { createUniqueId, For, Index, Show } from 'solid-js';
import { ecrire_element, retirer_element, type Montee, type Utilisateur } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { Actions, ChoixId, ChoixPalier, Liste, type Contexte } from './elements';
import { envoi_saisie, LigneElement } from './ligne_element';
import { puissance } from './schemas';
import { Refus } from '../coquille/refus';

export function Utilisateurs(props: Contexte) {
  const z = utiliser_zarn();
  const siens = () => props.etat.utilisateurs.filter((u) => u.systeme_id === props.systeme.id);
  const lignes = () => puissance(siens(), props.etat.personnages);
  // Rows follow the users themselves, so that a form open in one stays open when the state is read again.
  const ligne = (u: Utilisateur) => lignes().find((l) => l.utilisateur.id === u.id) ?? puissance([u], props.etat.personnages)[0];
  return (
    <Liste
      id="pv-utilisateurs"
      titre={z.t('pv.utilisateurs')}
      vide={props.etat.personnages.length ? z.t('pv.utilisateurs.aucun') : z.t('pv.utilisateurs.sans_perso')}
      n={siens().length}
      nouveau={
        <Show when={props.etat.personnages.length > 0}>
          <FormUtilisateur
            {...props}
            utilisateur={{
              id: '0',
              systeme_id: props.systeme.id,
              fiche_id: '',
              branche_id: null,
              palier: 0,
              montees: [],
              techniques: [],
              version: '',
            }}
          />
        </Show>
      }
    >
      <For each={lignes().map((l) => l.utilisateur)}>
        {(u) => (
          <LigneElement
            id={`pv-utilisateur-${u.id}`}
            libelle={ligne(u).nom}
            resume={
              <>
                {z.t('pv.puissance.ligne', { nom: ligne(u).nom, debut: ligne(u).debut, haut: ligne(u).haut })}
                <Show when={ligne(u).sans_raison}>
                  <strong class="pv-doute"> !?</strong>
                </Show>
              </>
            }
            formulaire={(fermer) => <FormUtilisateur {...props} utilisateur={u} fermer={fermer} />}
            retirer={() => props.ecrire(() => retirer_element(props.m, 'utilisateur', u.id))}
          />
        )}
      </For>
    </Liste>
  );
}

function FormUtilisateur(props: Contexte & { utilisateur: Utilisateur; fermer?: () => void }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const nouveau = props.utilisateur.id === '0';
  const vide = (): Utilisateur => ({ ...props.utilisateur, fiche_id: props.etat.personnages[0]?.id ?? '' });
  const f = envoi_saisie(() => (nouveau ? vide() : props.utilisateur));
  const [u, poser] = [f.valeur, f.poser];
  const techniques = () => props.etat.techniques.filter((t) => t.systeme_id === props.systeme.id);
  const chapitres = () => props.etat.chapitres.map((c) => ({ id: c.id, nom: z.t('pv.chapitre', { n: c.numero, titre: c.titre }) }));
  const montee = (i: number, m: Partial<Montee>) => poser({ ...u(), montees: u().montees.map((x, j) => (j === i ? { ...x, ...m } : x)) });
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    const ok = await f.envoyer((v) => props.ecrire(() => ecrire_element(props.m, props.systeme.id, { genre: 'utilisateur', ...v })));
    if (ok && nouveau) f.remettre(vide());
    if (ok) props.fermer?.();
  };
  return (
    <form class="pv-formulaire" onSubmit={(e) => void envoyer(e)}>
      <Show when={nouveau}>
        <h3>{z.t('pv.utilisateur.nouveau')}</h3>
      </Show>
      <div class="pv-deux">
        <ChoixId
          libelle={z.t('pv.utilisateur.perso')}
          valeur={u().fiche_id}
          options={props.etat.personnages}
          changer={(v) => poser({ ...u(), fiche_id: v ?? '' })}
        />
        <ChoixPalier
          libelle={z.t('pv.utilisateur.debut')}
          valeur={u().palier}
          systeme={props.systeme}
          changer={(palier) => poser({ ...u(), palier })}
        />
      </div>
      <ChoixId
        libelle={z.t('pv.branche')}
        valeur={u().branche_id}
        options={props.etat.branches.filter((b) => b.systeme_id === props.systeme.id)}
        aucun={z.t('pv.aucune')}
        changer={(branche_id) => poser({ ...u(), branche_id })}
      />
      <Show when={techniques().length > 0}>
        <div class="champ">
          <label for={`${id}-t`}>{z.t('pv.utilisateur.techniques')}</label>
          <select
            id={`${id}-t`}
            multiple
            size={Math.min(6, techniques().length)}
            onChange={(e) => poser({ ...u(), techniques: [...e.currentTarget.selectedOptions].map((o) => o.value) })}
          >
            <For each={techniques()}>
              {(t) => (
                <option value={t.id} selected={u().techniques.includes(t.id)}>
                  {t.nom}
                </option>
              )}
            </For>
          </select>
        </div>
      </Show>
      <fieldset class="pv-montees">
        <legend>{z.t('pv.utilisateur.montees')}</legend>
        <Index each={u().montees}>
          {(m, i) => (
            <div class="pv-montee">
              <ChoixPalier
                libelle={z.t('pv.utilisateur.vers_palier')}
                valeur={m().palier}
                systeme={props.systeme}
                changer={(palier) => montee(i, { palier })}
              />
              <Show when={chapitres().length > 0}>
                <ChoixId
                  libelle={z.t('pv.utilisateur.chapitre')}
                  valeur={m().chapitre}
                  options={chapitres()}
                  aucun={z.t('pv.aucun')}
                  changer={(chapitre) => montee(i, { chapitre })}
                />
              </Show>
              <div class="champ">
                <label for={`${id}-r${i}`}>{z.t('pv.utilisateur.raison')}</label>
                <input
                  id={`${id}-r${i}`}
                  data-brouillon={`utilisateur-${u().id}-montee-${i}`}
                  value={m().raison}
                  onInput={(e) => montee(i, { raison: e.currentTarget.value })}
                />
              </div>
              <button
                type="button"
                class="discret"
                aria-label={z.t('pv.utilisateur.retirer_montee', { n: i + 1 })}
                onClick={() => poser({ ...u(), montees: u().montees.filter((_, j) => j !== i) })}
              >
                ✕
              </button>
            </div>
          )}
        </Index>
        <button
          type="button"
          class="discret"
          onClick={() => {
            const haut = Math.max(u().palier, ...u().montees.map((x) => x.palier));
            poser({ ...u(), montees: [...u().montees, { chapitre: null, palier: haut + 1, raison: '' }] });
          }}
        >
          {z.t('pv.utilisateur.ajouter_montee')}
        </button>
      </fieldset>
      <Refus message={f.erreur()} />
      <Actions occupe={f.occupe()} libelle={nouveau ? z.t('pv.utilisateur.ajouter') : z.t('pv.enregistrer')} fermer={props.fermer} />
    </form>
  );
}
