import { utiliser_zarn } from '../contexte';
import type { Palette, Taille, Theme } from './locaux';
import { GroupeRadio } from './groupe_radio';

// Each choice changes its setting at once; the shell applies it to the page.
export function SectionApparence() {
  const z = utiliser_zarn();
  const r = z.reglages;
  const changer =
    <T,>(poser: (v: T) => unknown) =>
    (v: T) => {
      poser(v);
      z.jouer_son(4);
    };
  return (
    <>
      <GroupeRadio<Theme>
        nom="theme"
        legende={z.t('rg.theme')}
        aide={z.t('rg.theme.aide')}
        valeurs={['sombre', 'clair']}
        libelle={(v) => z.t(`rg.theme.${v}`)}
        choisie={r.theme[0]()}
        choisir={changer(r.theme[1])}
      />
      <GroupeRadio<Palette>
        nom="palette"
        legende={z.t('rg.couleur')}
        aide={z.t('rg.couleur.aide')}
        valeurs={['ambre', 'corail', 'jade', 'ciel']}
        libelle={(v) => z.t(`rg.couleur.${v}`)}
        choisie={r.palette[0]()}
        choisir={changer(r.palette[1])}
      />
      <GroupeRadio<Taille>
        nom="taille"
        legende={z.t('rg.taille')}
        aide={z.t('rg.taille.aide')}
        valeurs={['normale', 'grande', 'tres-grande']}
        libelle={(v) => z.t(`rg.taille.${v}`)}
        choisie={r.taille[0]()}
        choisir={changer(r.taille[1])}
      />
      <fieldset class="reglage">
        <legend>{z.t('rg.animations')}</legend>
        <label class="case">
          <input
            type="checkbox"
            checked={r.calme[0]()}
            onChange={(e) => changer(r.calme[1])(e.currentTarget.checked)}
            aria-describedby="calme-aide"
          />
          <span>{z.t('rg.calme')}</span>
        </label>
        <p class="aide" id="calme-aide">
          {z.t('rg.calme.aide')}
        </p>
      </fieldset>
    </>
  );
}
