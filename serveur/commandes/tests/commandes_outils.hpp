#pragma once
// Fixture of the tool and command tests: a real database holding the story "Cendres" (two parts,
// three arcs, seven chapters, two of them titled "Combat"), five sheets and a second, empty
// project; runners of the tools and the catalogue commands on the locked connection.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "serveur/agent/actions.hpp"
#include "serveur/commandes/commande.hpp"
#include "serveur/commandes/executeur.hpp"
#include "serveur/personnages/tests/histoire_outils.hpp"

namespace zarn::test {

struct BaseCommandes : BaseHistoire {
  std::int64_t m = 0, vide = 0;
  std::int64_t p1 = 0, p2 = 0;
  std::int64_t a1 = 0, a2 = 0, a3 = 0;
  std::int64_t c1 = 0, c2 = 0, c3 = 0, c4 = 0, c5 = 0, c6 = 0, c7 = 0;
  std::int64_t rin = 0, kai = 0, forgeron = 0, maitre = 0, lune = 0;

  // First part "L'éveil": arc 1 "Le village" (Le départ, Combat, Le forgeron), arc 2 "Le grand
  // tournoi" (Combat, La finale). Second part "La guerre": arc 3 "Les ruines" (Retour, Le duel final).
  BaseCommandes() {
    m = manga("Cendres");
    vide = manga("Vide");
    p1 = partie(m, 1, "L'éveil");
    p2 = partie(m, 2, "La guerre");
    a1 = arc(m, 1, p1, "Le village");
    a2 = arc(m, 2, p1, "Le grand tournoi");
    a3 = arc(m, 1, p2, "Les ruines");
    c1 = chapitre(a1, 1, "Le départ");
    c2 = chapitre(a1, 2, "Combat");
    c3 = chapitre(a1, 3, "Le forgeron");
    c4 = chapitre(a2, 1, "Combat");
    c5 = chapitre(a2, 2, "La finale");
    c6 = chapitre(a3, 1, "Retour");
    c7 = chapitre(a3, 2, "Le duel final");
    rin = fiche(m, "Rin");
    kai = fiche(m, "Kai");
    forgeron = fiche(m, "Forgeron");
    maitre = fiche(m, "Maître d'armes");
    lune = fiche(m, "Lune", "univers");
  }

  template <class F>
  auto ok(F&& f) const {
    auto r = faire(std::forward<F>(f));
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }

  // A tool by its arguments: the outcome, or the sentence the author reads.
  Resultat<agent::ResultatAction> outil(const json::Json& arguments, const agent::EndroitAction& vu = {},
                                        std::optional<std::int64_t> manga_id = {}) const {
    return faire([&](Connexion& c) { return commandes::executer_outil(c, manga_id.value_or(m), arguments, vu); });
  }

  // A catalogue command by name.
  agent::IssueAction commande(std::string_view nom, json::Json arguments, const agent::EndroitAction& vu = {},
                              std::optional<std::string> demande = {},
                              std::optional<std::int64_t> manga_id = {}) const {
    const CommandeAgent* cmd = agent::commande_du_catalogue(nom);
    if (!cmd) throw std::runtime_error("pas de commande " + std::string(nom));
    arguments["outil"] = std::string(nom);
    return ok([&](Connexion& c) {
      return commandes::executer_creation(c, manga_id.value_or(m), *cmd, arguments, vu, demande);
    });
  }
};

inline std::string refus_de(const Resultat<agent::ResultatAction>& r) {
  if (r) return "(fait) " + r->nom;
  return message_erreur(r.error()).message;
}

// What an issue says: "fait: nom | ou | note | lien", the refusal, or the question and its labels.
inline std::string resume(const agent::IssueAction& issue) {
  if (auto* r = std::get_if<agent::IssueReussie>(&issue)) {
    const auto& x = r->resultat;
    return "fait: " + x.nom + " | " + x.ou.value_or("-") + " | " + x.note.value_or("-") + " | " + x.lien.value_or("-");
  }
  if (auto* r = std::get_if<agent::IssueRefus>(&issue)) return "refus: " + r->texte;
  const auto& q = std::get<agent::IssueQuestion>(issue);
  std::string s = "question: " + q.question;
  for (const auto& a : q.alternatives) s += " [" + a.libelle + "]";
  return s;
}

inline const agent::ResultatAction& resultat(const agent::IssueAction& issue) {
  if (auto* r = std::get_if<agent::IssueReussie>(&issue)) return r->resultat;
  throw std::runtime_error("pas un succès : " + resume(issue));
}

}  // namespace zarn::test
