#pragma once
// A table of refused requests sent to a real server. A domain refusal answers the JSON error body
// (404 "introuvable", 422 "refuse", with its sentence); a transport refusal answers plain text
// that starts with the expected words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serveur/http/tests/test_commun.hpp"
#include "types/json.hpp"

namespace zarn::test {

inline constexpr const char* INTROUVABLE = "Cet élément n'existe pas ou plus.";
inline constexpr const char* FORME = "Failed to deserialize the JSON body into the target type";

struct CasRefus {
  const char* nom;
  const char* methode;
  std::string cible;
  std::string corps;  // empty: no body and no content type
  int statut;
  std::string message;  // JSON message, or the start of the plain text
};

inline void verifier_refus(const ServeurEssai& s, const std::vector<CasRefus>& cas) {
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EntetesTest entetes;
    if (!c.corps.empty()) entetes.emplace_back("Content-Type", "application/json");
    auto r = s.envoyer(s.requete(c.methode, c.cible, c.corps, entetes));
    EXPECT_EQ(r.statut, c.statut) << r.corps;
    const std::string* type = r.entete("content-type");
    if (type != nullptr && *type == "application/json") {
      auto j = json::lire(r.corps);
      ASSERT_TRUE(j) << r.corps;
      EXPECT_EQ(j->value("code", ""), c.statut == 404 ? "introuvable" : "refuse");
      EXPECT_EQ(j->value("message", ""), c.message);
    } else {
      EXPECT_EQ(type ? *type : "", "text/plain; charset=utf-8");
      EXPECT_EQ(r.corps.rfind(c.message, 0), 0u) << r.corps;
    }
  }
}

}  // namespace zarn::test
