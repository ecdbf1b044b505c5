#include "serveur/communs/source_base.hpp"

namespace zarn {

Resultat<std::unique_ptr<Connexion>> ouvrir_connexion_source(const std::filesystem::path& chemin) {
  auto c = ouvrir_connexion(chemin, Confiance::NotreFichier);
  if (!c) return c;
  try {
    // Longer than the studio's own wait: a sync step queues behind an author's long write rather
    // than failing the run.
    (*c)->setBusyTimeout(DELAI_OCCUPE_SOURCE_MS);
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
  return c;
}

}  // namespace zarn
