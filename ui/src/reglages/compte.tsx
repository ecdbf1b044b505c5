import { CompteNuage } from './compte_nuage';
import { SectionGoogle } from './google';
import { SectionSauvegardes } from './sauvegardes';

// "Compte et sauvegarde": Google Drive, the cloud account, then the backups of this computer and
// the project files.
export function SectionCompte() {
  return (
    <>
      <SectionGoogle />
      <CompteNuage />
      <SectionSauvegardes />
    </>
  );
}
