#pragma once
// The one way Zarn writes a small file of its own (settings, account state, update state): the
// whole text or the old file, never a cut one. A crash or a kill at any moment leaves either.
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "noyau/erreur.hpp"

namespace zarn {

// A file written under a private temporary name in the target's folder and synced, waiting to
// take the target's name. Dropped without `remplacer`, the temporary file is removed.
class RemplacementFichier {
 public:
  RemplacementFichier(RemplacementFichier&&) noexcept;
  RemplacementFichier& operator=(RemplacementFichier&&) = delete;
  RemplacementFichier(const RemplacementFichier&) = delete;
  ~RemplacementFichier();

  // Renames it over the target and syncs the folder so that the rename survives a power cut.
  Resultat<void> remplacer() &&;

 private:
  friend Resultat<RemplacementFichier> preparer_remplacement(const std::filesystem::path&, std::string_view);
  RemplacementFichier(std::filesystem::path cible, std::filesystem::path temporaire);
  std::filesystem::path cible_;
  std::filesystem::path temporaire_;
};

// Writes and syncs `contenu` beside `cible` (owner-only), without touching `cible` yet.
Resultat<RemplacementFichier> preparer_remplacement(const std::filesystem::path& cible, std::string_view contenu);

// preparer_remplacement then remplacer. A failure (full disk, missing folder...) is an
// Erreur::Interne naming the file and the system's reason; the old file is then whole.
Resultat<void> ecrire_fichier_atomique(const std::filesystem::path& cible, std::string_view contenu);

// A new file, owner-only, open for reading and writing, in `dossier` under a temporary name of
// `nom` (below): what a kill leaves of it is removed at the next start.
struct FichierTemporaire {
  int fd = -1;
  std::filesystem::path chemin;
};
Resultat<FichierTemporaire> creer_temporaire(const std::filesystem::path& dossier, std::string_view nom);

// True for a name this writer gives its temporary files, and only for those: "." + the target's
// name + ".zarn-ecriture-" + six letters or digits. A hidden file of the author's own such as
// ".zarn.sqlite.backup" is no such name.
bool est_temporaire_atomique(std::string_view nom);

// The temporary files a killed writer left in `dossier` (not below it): regular files of this
// user under the name above, removed. Nothing else is looked at. How many went. Only for a
// folder no one writes to meanwhile (the data folder at start, under the instance lock).
std::size_t retirer_temporaires_abandonnes(const std::filesystem::path& dossier);

}  // namespace zarn
