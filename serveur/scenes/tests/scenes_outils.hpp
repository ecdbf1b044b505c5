#pragma once
// Fixture of the scene and campaign tests: the project fixture with rows written straight into
// the tables, and the real server on an ephemeral port over the same database.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/refus.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

namespace zarn::test {

struct BaseScenes : BaseProjets {
  // A scene row as the storage holds it.
  std::int64_t scene(std::int64_t manga, const std::string& titre, std::int64_t rang, const std::string& texte = {},
                     std::optional<std::int64_t> chapitre = std::nullopt) const {
    auto r = avec_base(base, [&](Connexion& c) -> std::int64_t {
      SQLite::Statement st(c,
                           "INSERT INTO scene (manga_id, titre, rang, texte, chapitre_id) VALUES (?1, ?2, ?3, ?4, ?5)");
      st.bind(1, manga);
      st.bind(2, titre);
      st.bind(3, rang);
      st.bind(4, texte);
      lier(st, 5, chapitre);
      st.exec();
      return c.getLastInsertRowid();
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }

  // An arc with one chapter; the chapter's id.
  std::int64_t chapitre(std::int64_t manga, const std::string& titre = "Chapitre") const {
    sql("INSERT INTO arc (manga_id, rang, titre) VALUES (" + std::to_string(manga) + ", 1, 'Arc')");
    sql("INSERT INTO chapitre (arc_id, rang, titre) VALUES (last_insert_rowid(), 1, '" + titre + "')");
    return entier("SELECT max(id) FROM chapitre");
  }

  // "titre:rang" of the manga's scenes in list order, comma-separated.
  std::string ordre(std::int64_t manga) const {
    return ligne(
        "SELECT group_concat(titre || ':' || rang, ',') FROM (SELECT titre, rang FROM scene WHERE manga_id = " +
        std::to_string(manga) + " ORDER BY rang, id)");
  }
};

// The server state on the fixture's database, with what a test adds (a model account...).
inline EtatServeur etat_de(const BaseProjets& b, const std::function<void(EtatServeur&)>& regler = {}) {
  EtatServeur etat;
  etat.donnees = b.donnees.chemin();
  etat.base = b.base;
  if (regler) regler(etat);
  return etat;
}

// The real server on the fixture's database.
struct ServeurScenes {
  BaseScenes b;
  ServeurEssai s;
  explicit ServeurScenes(const std::function<void(EtatServeur&)>& regler = {}) : s(routeur_api(etat_de(b, regler))) {}

  ReponseTest get(const std::string& cible) const { return s.envoyer(s.requete("GET", cible)); }
  ReponseTest post(const std::string& cible, const std::string& corps = {}) const {
    EntetesTest entetes{{"Content-Type", "application/json"}};
    return s.envoyer(s.requete("POST", cible, corps, entetes));
  }
};

inline std::string type_reponse(const ReponseTest& r) {
  const auto* t = r.entete("content-type");
  return t ? *t : std::string();
}

// A table of refused requests sent to the fixture's server.
inline void verifier_refus(const ServeurScenes& e, const std::vector<CasRefus>& cas) { verifier_refus(e.s, cas); }

}  // namespace zarn::test
