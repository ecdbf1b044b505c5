import { createSignal, Show } from 'solid-js';
import { prechauffer_dictee } from '../api/dictee';
import { utiliser_zarn } from '../contexte';
import { LANGUES, type LangueInterface } from '../langue';
import { GroupeRadio } from './groupe_radio';

// Each language named in itself, so that an author lost in a foreign one finds theirs.
const NOMS: Record<LangueInterface, string> = {
  fr: 'Français',
  en: 'English',
  es: 'Español',
  pt: 'Português',
  de: 'Deutsch',
  it: 'Italiano',
};

export function SectionLangue() {
  const z = utiliser_zarn();
  const [echec, poser_echec] = createSignal(false);
  const choisir = async (l: LangueInterface) => {
    poser_echec(false);
    try {
      await z.choisir_langue(l);
      z.jouer_son(4);
      // The built-in dictation gets ready for the new language; a failure here changes nothing.
      void prechauffer_dictee(l);
    } catch {
      poser_echec(true);
      z.jouer_son(6);
    }
  };
  return (
    <GroupeRadio<LangueInterface>
      nom="langue"
      legende={z.t('rg.langue.choisis')}
      aide={z.t('rg.langue.aide')}
      valeurs={LANGUES}
      libelle={(l) => NOMS[l]}
      langue={(l) => l}
      choisie={z.langue()}
      choisir={(l) => void choisir(l)}
    >
      <Show when={echec()}>
        <p class="erreur" role="alert">
          {z.t('rg.langue.echec')}
        </p>
      </Show>
    </GroupeRadio>
  );
}
