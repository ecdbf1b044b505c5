// The readings' refusals that reach a screen: each answers 422 with a code of its own, one that
// the interface says in the author's language, and keeps the server's French sentence as its
// message; none of them calls the model or keeps an exchange.
#include <gtest/gtest.h>

#include "serveur/bord/tests/lectures_outils.hpp"
#include "serveur/lectures/portrait.hpp"
#include "serveur/lectures/rebond.hpp"
#include "serveur/lectures/resume_ia.hpp"
#include "serveur/lectures/trous.hpp"
#include "types/codes_erreur.hpp"

namespace zarn::test {
namespace {

TEST(RefusLectures, ChacunSonCodeEtSaPhraseFrancaise) {
  BaseLectures b;
  const auto m = b.manga("Les Braises");
  const auto projet = "/api/mangas/" + std::to_string(m);
  const auto rin = std::to_string(b.fiche(m, "Rin"));
  const auto port = std::to_string(b.fiche(m, "Le port", "univers"));
  const auto arc = std::to_string(b.arc(m, 1, {}, "Vide"));
  const auto seance = std::to_string(b.seance(m));
  struct Cas {
    const char* quoi;
    http::Methode methode;
    std::string chemin;
    std::string_view code;
    std::string message;
  };
  const auto post = http::Methode::Post;
  const Cas cas[] = {
      {"portrait d'un personnage sans idée", post, projet + "/personnages/" + rin + "/agent", PERSONNAGE_VIDE,
       "Il n'y a encore rien d'écrit sur ce personnage. Range d'abord une idée dans sa fiche."},
      {"résumé d'une fiche vide", post, projet + "/resumes/fiches/" + port, FICHE_VIDE,
       "Cette fiche est encore vide\u00A0: il n'y a rien à résumer."},
      {"résumé d'un arc sans chapitre", post, projet + "/resumes/arcs/" + arc, ARC_SANS_CHAPITRE,
       "Cet arc n'a pas encore de chapitre\u00A0: il n'y a rien à résumer."},
      {"rebond d'un carnet vide", post, projet + "/seance/" + seance + "/rebond", CARNET_VIDE, "Le carnet est vide."},
      {"rebond d'une séance fermée", post, projet + "/seance/999/rebond", CODE_SEANCE_PAS_OUVERTE,
       "Cette séance n'est pas ouverte pour ce manga."},
      {"récap d'une séance fermée", http::Methode::Get, projet + "/seance/999/recap", CODE_SEANCE_PAS_OUVERTE,
       "Cette séance n'est pas ouverte pour ce manga."},
      {"trous d'un chapitre sans réponse", post, projet + "/histoire/chapitres/1/trous", RIEN_A_RELIRE,
       "Je n'ai encore rien à relire ici. Réponds d'abord à une question de ce chapitre."},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    const auto r = b.demander(c.methode, c.chemin);
    EXPECT_EQ(r.statut, 422) << r.corps;
    EXPECT_EQ(code_erreur(r), c.code);
    EXPECT_TRUE(code_erreur_fixe(c.code));
    EXPECT_EQ(corps_json(r)["message"], c.message);
  }
  EXPECT_TRUE(b.ia->appels().empty());
  EXPECT_EQ(b.discussions(), 0);
}

}  // namespace
}  // namespace zarn::test
