#pragma once
// Loading the world of a manga on the caller's locked connection. Nothing here writes.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "noyau/base/connexion.hpp"
#include "serveur/univers/incoherences.hpp"
#include "serveur/univers/univers.hpp"

namespace zarn::univers {

// The folded story words of the last project asked, kept with the change count that made them:
// the state of the file as the connection sees it (PRAGMA data_version, which moves with every
// commit of another connection or program) and the connection's own count of written rows. Any
// write since gives another count, and the words are folded again. One per connection, which
// must outlive it.
class MotsHistoireRetenus {
 public:
  Resultat<std::shared_ptr<const MotsHistoire>> lire(Connexion& c, std::int64_t manga_id);

 private:
  struct Cle {
    const sqlite3* connexion = nullptr;
    std::int64_t manga_id = 0;
    std::int64_t version = 0;
    std::int64_t ecritures = 0;
    bool operator==(const Cle&) const = default;
  };
  std::mutex verrou_;
  std::optional<Cle> cle_;
  std::shared_ptr<const MotsHistoire> mots_;
};

// The whole world with its consistency hints; Introuvable for a missing manga. With `retenus`,
// the story's words are folded only when something was written since the last call.
Resultat<Univers> charger_univers(Connexion& c, std::int64_t manga_id, MotsHistoireRetenus* retenus = nullptr);

// The world without hints, and without checking the manga (an unknown id gives an empty world).
Resultat<Univers> charger_liens_eres_evenements(Connexion& c, std::int64_t manga_id);

// The story text the checker searches: ideas in draft or canon, then each part's, arc's and
// chapter's title and summary, one line each.
Resultat<std::string> corpus_mots_cles(Connexion& c, std::int64_t manga_id);
// The same lines fed to the checker's words as they are read, never held whole.
Resultat<MotsHistoire> mots_histoire(Connexion& c, std::int64_t manga_id);

// The questionnaire answers; empty when there is no row or its text is not an object of texts.
Resultat<Reponses> lire_reponses_monde(Connexion& c, std::int64_t manga_id);

}  // namespace zarn::univers
