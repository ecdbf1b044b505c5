#pragma once
// Fixture of the dashboard and summary tests: the idea fixture's real database, plus closed
// sessions, campaign answers and bible entries, and the statements a reader runs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit_test/compteur_requetes.hpp"
#include "serveur/idees/tests/idees_outils.hpp"

namespace zarn::test {

struct BaseBord : BaseIdees {
  // A session already filed, with ideas of the given statuses in it.
  std::int64_t seance_fermee(std::int64_t manga, std::initializer_list<std::string> statuts,
                             const std::string& jour = "2026-03-01") const {
    const auto s = inserer("INSERT INTO seance (manga_id, jour, etat) VALUES (?1, ?2, 'fermee')", {n(manga), jour});
    int i = 0;
    for (const auto& statut : statuts)
      inserer(
          "INSERT INTO idee (manga_id, texte, origine, statut, seance_id, valide_par_auteur) "
          "VALUES (?1, ?2, 'auteur', ?3, ?4, 1)",
          {n(manga), "Idée " + std::to_string(++i) + " du " + jour, statut, n(s)});
    return s;
  }
  void reponse_campagne(std::int64_t manga, const std::string& mission, int question, const std::string& texte) const {
    inserer(
        "INSERT INTO campagne_reponse (manga_id, mission, question, texte) VALUES (?1, ?2, CAST(?3 AS INTEGER), ?4)",
        {n(manga), mission, n(question), texte});
  }
  void fait(std::int64_t manga, const std::string& statut, const std::string& genre = "fait") const {
    inserer(
        "INSERT INTO fait (manga_id, classe, genre, texte, origine, statut) VALUES (?1, 'monde', ?2, 'Un fait.', "
        "'auteur', ?3)",
        {n(manga), genre, statut});
  }

  // The statements a reader runs on the locked connection, and its result.
  template <class F>
  std::size_t requetes(F&& lecture) const {
    auto r = avec_base(base, [&](Connexion& c) {
      CompteurRequetes compteur(c);
      const bool ok = static_cast<bool>(lecture(c));
      return ok ? compteur.nombre() : std::size_t{0};
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
};

}  // namespace zarn::test
