#pragma once
// Fixture of the bible tests: the idea fixture's real database and server, with exchanges and
// facts written straight into their tables, and the count of a table's rows.
#include <cstdint>
#include <string>

#include "serveur/idees/tests/idees_outils.hpp"

namespace zarn::test {

struct BaseBible : BaseIdees {
  // `nombre` exchanges of kind `aide`, answers "réponse 1", "réponse 2"... in id order.
  void discussions(std::int64_t manga, int nombre) const {
    sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(nombre) +
        ") INSERT INTO discussion (manga_id, genre, ecran, demande, reponse) "
        "SELECT " +
        std::to_string(manga) + ", 'aide', 'écran', 'demande', 'réponse ' || i FROM n");
  }
  std::int64_t fait(std::int64_t manga, const std::string& texte, const std::string& statut = "canon",
                    const std::string& genre = "fait", const std::string& source = "") const {
    return inserer(
        "INSERT INTO fait (manga_id, classe, genre, texte, origine, statut, valide_par_auteur, source) "
        "VALUES (?1, 'monde', ?2, ?3, 'agent', ?4, CASE WHEN ?4 = 'canon' THEN 1 ELSE 0 END, ?5)",
        {n(manga), genre, texte, statut, source});
  }
  std::int64_t compte(const std::string& table_et_condition) const {
    return entier("SELECT COUNT(*) FROM " + table_et_condition);
  }
};

// The whole API on the fixture's database behind a real server, with the chat object given.
struct ServeurBible {
  BaseBible b;
  ServeurEssai s;

  explicit ServeurBible(DiscussionPartagee agent = {}) : s(routeur_api(etat(std::move(agent)))) {}

  EtatServeur etat(DiscussionPartagee agent) const {
    EtatServeur e = b.etat_serveur();
    e.agent = std::move(agent);
    return e;
  }
  ReponseTest get(const std::string& cible) const { return s.envoyer(s.requete("GET", cible)); }
  ReponseTest post(const std::string& cible, const std::string& corps = {}) const {
    EntetesTest entetes;
    if (!corps.empty()) entetes.emplace_back("Content-Type", "application/json");
    return s.envoyer(s.requete("POST", cible, corps, std::move(entetes)));
  }
};

}  // namespace zarn::test
