// The readers of what a request carries: the screen of an interface route, the story place in
// its two JSON forms, and the local understanding of a message before any model.
#include <gtest/gtest.h>

#include "serveur/agent/comprehension.hpp"
#include "serveur/agent/demande.hpp"
#include "serveur/agent/lecture_ecran.hpp"
#include "types/lecons.hpp"

using namespace zarn;
using namespace zarn::agent;

namespace {

// Fixed inputs run through the request readers and their results are compared with expected
// values; no database, server or model takes part. Routes go as raw text to lire_ecran, and its
// step and level tables are then checked directly. A story place is parsed by json::lire and read
// by lire_place, first alone and then inside a whole request through demande_agent_depuis_json.
// Messages go to comprendre_localement, which returns actions and says whether they cover the
// whole message. The tests share no state, so their order does not matter.
TEST(LireEcran, Routes) {
  struct Cas {
    // The defaults let a row state only what its route adds: no sheet (0), no step, no place.
    Cas(std::string r, PageEcran p, std::int64_t f = 0, std::string e = {}, std::optional<Place> n = {})
        : route(std::move(r)), page(p), fiche(f), etape(std::move(e)), niveau(n) {}
    std::string route;
    PageEcran page;
    std::int64_t fiche;
    std::string etape;
    // Compared only when set: a row without it says nothing about the level that was read.
    std::optional<Place> niveau;
  };
  // Unknown tails fall back to the nearest page: a word where a sheet id is due gives Bord, and an
  // unknown or capitalised level gives Histoire. Story steps count from 1 to 15, so 0 and 16 also
  // give Histoire, while "+15" still reads as 15. A character's id selects the page but leaves
  // fiche_id at 0.
  const std::vector<Cas> cas = {
      {"", PageEcran::Autre},
      {"#//#/", PageEcran::Autre},
      {"#/m/12", PageEcran::Bord},
      {"#/m/12/manga", PageEcran::Bord},
      {"#/m/douze/histoire", PageEcran::Autre},  // the project part is dropped only for a number
      {"#/m/12/idees", PageEcran::Seance},
      {"#/m/12/idees/reserve/3", PageEcran::Reserve},
      {"#/m/12/fiche", PageEcran::Bord},
      {"#/m/12/fiche/rin", PageEcran::Bord},
      {"#/m/12/fiche/40", PageEcran::Fiche, 40},
      {"#/m/12/personnages/5", PageEcran::Personnage},
      {"#/m/12/personnages/liens", PageEcran::Personnages},
      {"#/m/12/histoire", PageEcran::Histoire},
      {"#/m/12/histoire/chapitre/40", PageEcran::HistoireNiveau, 0, "", Place{NiveauPlace::Chapitre, 40}},
      {"#/m/12/histoire/tome/40", PageEcran::Histoire},
      {"#/m/12/histoire/Chapitre/40", PageEcran::Histoire},
      {"#/m/12/histoire/1", PageEcran::HistoireEtape, 0, "heros.faiblesse"},
      {"#/m/12/histoire/+15", PageEcran::HistoireEtape, 0, "decoupage.rythme"},
      {"#/m/12/histoire/0", PageEcran::Histoire},
      {"#/m/12/histoire/16", PageEcran::Histoire},
      {"#/nouvelle", PageEcran::Accueil},
      {"accueil", PageEcran::Accueil},
      {"###/m/3/pouvoir", PageEcran::Pouvoir},
      {"#/m/3/carte", PageEcran::Autre},
  };
  for (const auto& c : cas) {
    const Ecran e = lire_ecran(c.route);
    EXPECT_EQ(e.page, c.page) << c.route;
    EXPECT_EQ(e.fiche_id, c.fiche) << c.route;
    // A route gives at most a sheet's id, never its kind, so the kind stays undetermined even for
    // "fiche/40".
    EXPECT_EQ(e.sorte_fiche, SorteFicheEcran::Indeterminee) << c.route;
    EXPECT_EQ(std::string(e.etape), c.etape) << c.route;
    if (c.niveau) {
      EXPECT_EQ(e.niveau, *c.niveau) << c.route;
    }
  }
}

TEST(LireEcran, LeconsEtNiveaux) {
  // Ranks start at 1, as in the story routes. Rank 4 already belongs to the second group, index 1
  // of GROUPES_LECONS.
  EXPECT_EQ(lecon_au_rang(4)->lecon.cle, "autres.adversaire");
  EXPECT_EQ(lecon_au_rang(4)->groupe.numero, GROUPES_LECONS[1].numero);
  EXPECT_FALSE(lecon_au_rang(0));
  EXPECT_FALSE(lecon_au_rang(16));
  // Only the exact singular word names a level; the plural is refused.
  EXPECT_EQ(niveau_du_segment("arc"), NiveauPlace::Arc);
  EXPECT_FALSE(niveau_du_segment("chapitres"));
}

TEST(LirePlace, FormesEtRefus) {
  const Place arc7{NiveauPlace::Arc, 7};
  // In the object form key order is free and unknown keys are ignored; the array form is level,
  // then id.
  for (const char* texte : {R"({"niveau":"arc","id":7})", R"({"id":7,"niveau":"arc","x":1})", R"(["arc",7])"})
    EXPECT_EQ(lire_place(json::lire(texte).value()).value(), arc7) << texte;
  // All of these are valid JSON, so the refusal comes from lire_place. The array must hold exactly
  // two items, the id must be a number, and 9223372036854775808 is one more than a signed 64-bit
  // id can hold.
  for (const char* texte : {R"({"niveau":"tome","id":7})", R"({"niveau":"arc"})", R"({"niveau":"arc","id":"7"})",
                            R"(["arc"])", R"(["arc",7,1])", R"({"niveau":"arc","id":9223372036854775808})", "3"})
    EXPECT_FALSE(lire_place(json::lire(texte).value())) << texte;
  EXPECT_NE(lire_place(json::lire(R"(["tome",1])").value()).error().find("« partie », « arc » ou « chapitre »"),
            std::string::npos);
  // A key given twice is said as such, whatever its values.
  for (const auto& [texte, refus] : std::vector<std::pair<const char*, const char*>>{
           {R"({"niveau":"arc","id":7,"id":7})", "champ « id » en double"},
           {R"({"id":7,"niveau":"arc","niveau":"chapitre"})", "champ « niveau » en double"}})
    EXPECT_EQ(lire_place(json::lire(texte, json::Doublons::Marquer).value()).error(), refus) << texte;
  // Inside a request the same refusal gains the prefix "« place » : ", which tells which field
  // holds the duplicate.
  auto d = demande_agent_depuis_json(
      json::lire(R"({"message":"x","place":{"niveau":"arc","id":7,"id":8}})", json::Doublons::Marquer).value());
  EXPECT_EQ(d.error(), "« place » : champ « id » en double");
}

TEST(LireDemande, ChampsEtDefauts) {
  // A null place counts as absent, an unknown key is ignored, and direct is false unless given.
  auto d = demande_agent_depuis_json(json::lire(R"({"message":"Salut","place":null,"autre":1})").value()).value();
  EXPECT_EQ(d.message, "Salut");
  EXPECT_FALSE(d.place);
  EXPECT_FALSE(d.direct);
  d = demande_agent_depuis_json(
          json::lire(R"({"message":"x","ecran":"#/m/1","place":["chapitre",4],"lieu":"L","langue":"en","direct":true})")
              .value())
          .value();
  EXPECT_EQ(d.place, (Place{NiveauPlace::Chapitre, 4}));
  EXPECT_TRUE(d.direct);
  // The message is required and must be text. A bad place fails the whole request instead of being
  // dropped, and direct takes a boolean, not a word.
  for (const char* texte : {R"({"ecran":"x"})", R"({"message":3})", R"({"message":"x","place":["tome",1]})",
                            R"({"message":"x","direct":"oui"})"})
    EXPECT_FALSE(demande_agent_depuis_json(json::lire(texte).value())) << texte;
}

TEST(ComprendreLocalement, PhrasesEtPrefixes) {
  struct Cas {
    std::string message;
    std::string actions;  // the actions as JSON, "" for none
    bool entiere;
  };
  // Prefixes match in any case and the text kept loses its outer spaces but not its capitals:
  // "Note cette idée :  Le Marché  " stores "Le Marché". A question about progress wins over the
  // "note :" prefix before it, and the words after its comma do not make the reading partial.
  const std::vector<Cas> cas = {
      {"Où J'EN suis ?", R"([{"outil":"etat_projet"}])", true},
      {"note : où on en est, je ne sais plus", R"([{"outil":"etat_projet"}])", true},
      {"note l'idée : le marché flotte", R"([{"outil":"noter_idee","texte":"le marché flotte"}])", true},
      {"Note cette idée :  Le Marché  ", R"([{"outil":"noter_idee","texte":"Le Marché"}])", true},
      {"retiens : Rin a peur du feu", R"([{"outil":"retenir","texte":"Rin a peur du feu"}])", true},
      {"remember: Kai lies", R"([{"outil":"retenir","texte":"Kai lies"}])", true},
      {"merci stp", "", false},
      // The space before the colon or the question mark ordinary ("\x20" stays one) or no-break.
      {"retiens\x20: Kai ment", R"([{"outil":"retenir","texte":"Kai ment"}])", true},
      {"retiens\u00a0: Kai ment", R"([{"outil":"retenir","texte":"Kai ment"}])", true},
      {"note l'idée\u202f:\u00a0le marché flotte\u00a0", R"([{"outil":"noter_idee","texte":"le marché flotte"}])",
       true},
      {"Où j'en suis\u202f?", R"([{"outil":"etat_projet"}])", true},
  };
  for (const auto& c : cas) {
    const auto r = comprendre_localement(c.message);
    EXPECT_EQ(r.entiere, c.entiere) << c.message;
    // An empty string is not a JSON document, so rows without actions take the other branch.
    // Comparing parsed values keeps spacing out of the result.
    if (!c.actions.empty())
      EXPECT_EQ(json::Json(r.actions), json::lire(c.actions).value()) << c.message;
    else
      EXPECT_TRUE(r.actions.empty()) << c.message;
  }
  // A prefix with nothing after it is no note: the parser reads the whole message.
  EXPECT_FALSE(comprendre_localement("retiens :").entiere);
}

TEST(ComprendreLocalement, Clauses) {
  // "puis" separates two clauses, each giving its own action.
  const auto deux = comprendre_localement("crée un personnage nommé Rin puis crée un personnage nommé Kai");
  ASSERT_EQ(deux.actions.size(), 2u);
  EXPECT_TRUE(deux.entiere);
  // One clause the parser cannot read: what it read comes back, but not as the whole message.
  const auto partiel = comprendre_localement("crée un personnage nommé Rin, crée deux chapitres pour l'arc du tournoi");
  // The comma also separates clauses. The first gives one action and the second none, so entiere
  // is false; a caller must test it before running the actions as the full answer.
  EXPECT_FALSE(partiel.entiere);
  EXPECT_EQ(partiel.actions.size(), 1u);
}

}  // namespace
