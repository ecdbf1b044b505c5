#pragma once
// Fixture of the idea and session tests: the story fixture's real database with sessions and
// notebook ideas written through the real operations, and the real server on it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "serveur/fonctionnalites.hpp"
#include "serveur/http/tests/test_commun.hpp"
#include "serveur/idees/seance.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

namespace zarn::test {

struct BaseIdees : BaseHistoire {
  template <class T>
  static T valeur(Resultat<T> r) {
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return std::move(*r);
  }
  // The manga's open session, opened when there is none.
  std::int64_t seance(std::int64_t manga) const {
    return valeur(faire([&](Connexion& c) { return ouvrir_seance(c, manga); })).seance.id;
  }
  std::int64_t note(std::int64_t manga, std::int64_t seance, const std::string& texte) const {
    return valeur(faire([&](Connexion& c) { return ajouter_idee_carnet(c, manga, seance, texte); })).id;
  }
};

// The whole API on the fixture's database, behind a real server on an ephemeral port.
struct ServeurIdees {
  BaseIdees b;
  ServeurEssai s;

  explicit ServeurIdees(std::optional<std::filesystem::path> sauvegardes = {}) : s(routeur_api(etat(sauvegardes))) {}

  EtatServeur etat(std::optional<std::filesystem::path> sauvegardes) const {
    EtatServeur e = b.etat_serveur();
    e.dossier_sauvegardes = std::move(sauvegardes);
    return e;
  }
  ReponseTest get(const std::string& cible) const { return s.envoyer(s.requete("GET", cible)); }
  ReponseTest post(const std::string& cible, const std::string& corps = {}) const {
    EntetesTest entetes;
    if (!corps.empty()) entetes.emplace_back("Content-Type", "application/json");
    return s.envoyer(s.requete("POST", cible, corps, std::move(entetes)));
  }
};

// A refusal of the transport: plain text, never the JSON error body.
inline void attendre_refus_texte(const ReponseTest& r, int statut, const std::string& debut = {}) {
  EXPECT_EQ(r.statut, statut) << r.corps;
  EXPECT_TRUE(type_contenu(r).starts_with("text/plain")) << type_contenu(r);
  EXPECT_TRUE(r.corps.starts_with(debut)) << r.corps;
}

}  // namespace zarn::test
