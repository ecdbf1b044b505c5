import { utiliser_zarn } from '../contexte';

// A screen whose element is gone, or an address whose screen does not exist.
export function Introuvable() {
  const z = utiliser_zarn();
  return (
    <div class="introuvable">
      <p>{z.t('ecran.introuvable')}</p>
      <a class="bouton" href="#/">
        {z.t('ecran.vers_projets')}
      </a>
    </div>
  );
}
