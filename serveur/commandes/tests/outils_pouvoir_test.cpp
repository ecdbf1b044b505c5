// The agent's power-system tools and their lookups on the fixture's two systems, with the
// lookups that create and announce, gauge values, and the refusals shown with their prefix.
#include <gtest/gtest.h>

#include "serveur/commandes/pouvoir_noms.hpp"
#include "serveur/commandes/tests/pouvoir_monde_outils.hpp"

namespace zarn::test {
namespace {

// The same base as the world tools, used here for its two power systems, souffle and ombre, and
// for vide, the project that has none.
class OutilsPouvoir : public ::testing::Test, public BasePouvoirMonde {
 protected:
  // Leaving out the project gives the helper an empty optional. Tests pass vide to work on the
  // project without systems.
  std::string lancer(const std::string& arguments, std::optional<std::int64_t> manga = {}) const {
    return lancer_outil(*this, arguments, manga);
  }
};

// One pass over the power tools: replies first, then the rows they should have left in the
// database.
TEST_F(OutilsPouvoir, CasParOutil) {
  const std::string s = pouvoir(souffle), o = pouvoir(ombre);
  struct Cas {
    std::string arguments;
    std::string attendu;
  };
  // The system may be named or deduced. "Orage" in "Vent" is refused when the call names Magie
  // noire, yet works with no system named, because the branch itself leads to souffle. "Coût"
  // answers as "Prix", the field's displayed name, while "Portée" matches no field and is
  // therefore created and announced. Rows share their data, so a renamed power or a moved branch
  // stays so for the rows after it.
  const std::vector<Cas> cas = {
      {R"({"outil":"pouvoir_niveaux","systeme":"souffle","noms":"École › Style"})", "École › Style | - | " + s},
      {R"({"outil":"pouvoir_niveaux","noms":", /"})", "Il manque les noms des niveaux."},
      {R"({"outil":"pouvoir_creer_rubrique","titre":"Éclipse","dans":"racine","systeme":"Magie noire"})",
       "Éclipse | - | " + o},
      {R"({"outil":"pouvoir_creer_rubrique","nom":"Orage","dans":"Vent","systeme":"Magie noire"})",
       "Je ne trouve pas la rubrique « Vent »."},
      {R"({"outil":"pouvoir_creer_rubrique","nom":"Orage","dans":"Vent"})", "Orage | - | " + s},
      {R"({"outil":"pouvoir_changer_rubrique","rubrique":"Tempête"})", "Rien à changer : donne un nom ou une règle."},
      {R"({"outil":"pouvoir_changer_rubrique","rubrique":"tempete","regle":"Jamais sous la pluie"})",
       "Tempête | - | " + s},
      {R"({"outil":"pouvoir_changer_fiche","fiche":"le pouvoir de Rin","nom":"Renaissance"})",
       "Renaissance | - | " + s},
      {R"({"outil":"pouvoir_changer_fiche","fiche":"Rafale","rubrique":"aucune"})", "Rafale | - | " + s},
      {R"({"outil":"pouvoir_remplir","pouvoir":"Brise","champ":"Coût","valeur":"deux souffles"})",
       "Brise › Prix | - | " + s},
      {R"({"outil":"pouvoir_remplir","pouvoir":"Brise","champ":"Portée","valeur":"10 m"})",
       "Brise › Portée | Champ « Portée » ajouté. | " + s},
      {R"({"outil":"pouvoir_retirer_champ","systeme":"Magie","champ":"Nulle part"})",
       "Je ne trouve pas le champ « Nulle part »."},
      {R"({"outil":"pouvoir_creer_fiche","nom":"Ombre portée","rubrique":"Nuit","qui":"Zorglub"})",
       "Ombre portée | Fiche personnage « Zorglub » créée. | " + o},
      {R"({"outil":"pouvoir_creer_systeme"})", "Il manque le nom du système."},
      {R"({"outil":"pouvoir_remplir","pouvoir":"Brise","champ":"Coût"})", "Il manque la valeur."},
      {R"({"outil":"pouvoir_deplacer_rubrique","rubrique":"Tempête","dans":"racine","position":"1"})",
       "Tempête | - | " + s},
  };
  for (const auto& c : cas) EXPECT_EQ(lancer(c.arguments), c.attendu) << c.arguments;

  // Exactly these two names: the new list replaces the former levels, and the refused call with
  // only separators did not clear them.
  EXPECT_EQ(ligne("SELECT group_concat(nom, ',') FROM pouvoir_niveau WHERE systeme_id = " + std::to_string(souffle) +
                  " ORDER BY rang"),
            "École,Style");
  // "racine" is stored as a null parent. Filtering on the system also proves that the branch went
  // to the one named in the call.
  EXPECT_EQ(entier("SELECT parent_id IS NULL FROM pouvoir_rubrique WHERE nom = 'Éclipse' AND systeme_id = " +
                   std::to_string(ombre)),
            1);
  EXPECT_EQ(entier("SELECT parent_id FROM pouvoir_rubrique WHERE nom = 'Orage'"), vent);
  EXPECT_EQ(ligne("SELECT regle FROM pouvoir_rubrique WHERE id = " + std::to_string(tempete)), "Jamais sous la pluie");
  EXPECT_EQ(ligne("SELECT nom FROM pouvoir_fiche WHERE id = " + std::to_string(regen)), "Renaissance");
  // "aucune" takes the power out of its branch without removing the power.
  EXPECT_EQ(entier("SELECT rubrique_id IS NULL FROM pouvoir_fiche WHERE id = " + std::to_string(rafale)), 1);
  // Values are kept under field keys, not displayed names: "Prix" is stored as cout, and the new
  // "Portée" gets the key portee. The comparison is on the raw text, so key order and spacing
  // count too.
  EXPECT_EQ(ligne("SELECT valeurs FROM pouvoir_fiche WHERE id = " + std::to_string(brise)),
            R"({"cout":"deux souffles","portee":"10 m"})");
  EXPECT_EQ(entier("SELECT COUNT(*) FROM fiche WHERE nom = 'Zorglub' AND genre = 'personnage'"), 1);
  EXPECT_EQ(entier("SELECT parent_id IS NULL FROM pouvoir_rubrique WHERE id = " + std::to_string(tempete)), 1);
  // Positions are counted from 1 by the caller and from 0 in the database, so the text "1" becomes
  // rank 0.
  EXPECT_EQ(entier("SELECT rang FROM pouvoir_rubrique WHERE id = " + std::to_string(tempete)), 0);
}

// What a tool creates on the side must be announced in its note, and what it merely chose must not
// be.
TEST_F(OutilsPouvoir, CreationsAnnoncees) {
  // A project without systems: the levels create one and say so; a removal finds nothing.
  EXPECT_EQ(lancer(R"({"outil":"pouvoir_retirer_champ","champ":"Coût"})", vide),
            "Il n'y a encore aucun système de pouvoir.");
  // The array mixes types on purpose: the number 3 and the blank string are dropped, and only
  // "Feu" becomes a level.
  const auto niveaux = lancer(R"({"outil":"pouvoir_niveaux","niveaux":["Feu",3,"  "]})", vide);
  // The link holds the id of the system just created, which the test does not know, so the reply
  // is cut at its last separator.
  EXPECT_EQ(niveaux.substr(0, niveaux.rfind(" | ")), "Feu | Système « Système de pouvoir » créé.");
  EXPECT_EQ(ligne("SELECT group_concat(n.nom) FROM pouvoir_niveau n JOIN pouvoir_systeme s ON s.id = n.systeme_id "
                  "WHERE s.manga_id = " +
                  std::to_string(vide)),
            "Feu");

  // Values by field name: an existing key, a new field, an array as lines; a boolean skipped.
  const auto fiche =
      lancer(R"({"outil":"pouvoir_creer_fiche","nom":"Souffle long","systeme":"souffle",)"
             R"("valeurs":{"Coût":"un jour","Élan":["Éveil","Maîtrise"],"secret":true,"Niveau":"7/10"}})");
  // Only "Élan" is announced, since "Coût" and "Niveau" already exist as fields. The boolean under
  // "secret" creates neither a field nor a value.
  EXPECT_EQ(fiche, "Souffle long | Champ « Élan » ajouté. | " + pouvoir(souffle));
  // The array becomes one text with a line per item, the \n being JSON's escape, and the gauge
  // entry "7/10" keeps just its 7.
  EXPECT_EQ(ligne("SELECT valeurs FROM pouvoir_fiche WHERE nom = 'Souffle long'"),
            R"({"cout":"un jour","elan":"Éveil\nMaîtrise","niveau":"7"})");

  // Two systems and none named: the newer one, silently.
  EXPECT_EQ(lancer(R"({"outil":"pouvoir_ajouter_champ","nom":"Aura","sorte":"jauge"})"),
            "Aura | - | " + pouvoir(ombre));
  EXPECT_EQ(ligne("SELECT sorte FROM pouvoir_champ WHERE nom = 'Aura'"), "jauge");

  // A refusal of the power features keeps its prefix: the thirteenth system.
  for (int i = 0; i < 10; ++i) lancer(R"({"outil":"pouvoir_creer_systeme","nom":"S)" + std::to_string(i) + R"("})");
  // The fixture's two systems and the ten from the loop make twelve, so this call is the first one
  // over the limit.
  EXPECT_EQ(lancer(R"({"outil":"pouvoir_creer_systeme","nom":"Treize","nature":"Magie"})"),
            "demande refusée : 12 systèmes au plus : creuse ceux que tu as (3e loi).");
}

TEST_F(OutilsPouvoir, RemplirUneJaugeEtUneListe) {
  struct Cas {
    std::string valeur;
    std::string stockee;
  };
  // A gauge is stored as a whole number from 0 to 10. "7,5/10" reads as 7.5 and rounds to 8, 15 is
  // held to 10, -3 is held to 0, and a word such as "douze" counts as 0.
  for (const Cas& c :
       std::vector<Cas>{{"7,5/10", "8"}, {"douze", "0"}, {"15", "10"}, {"-3", "0"}, {" 10 / 10", "10"}}) {
    lancer(R"({"outil":"pouvoir_remplir","pouvoir":"Brise","champ":"Niveau","valeur":")" + c.valeur + R"("})");
    EXPECT_EQ(ligne("SELECT json_extract(valeurs, '$.niveau') FROM pouvoir_fiche WHERE id = " + std::to_string(brise)),
              c.stockee)
        << c.valeur;
  }
  // Builds the list step by step: "nage", then "nage" and "vole". The third call passes "true" as
  // a string, so it replaces both lines with "plonge".
  lancer(R"({"outil":"pouvoir_remplir","pouvoir":"Brise","champ":"Paliers","valeur":"nage   "})");
  lancer(R"({"outil":"pouvoir_remplir","pouvoir":"Brise","champ":"Paliers","valeur":"vole","ajouter":true})");
  lancer(R"({"outil":"pouvoir_remplir","pouvoir":"Brise","champ":"Paliers","valeur":"plonge","ajouter":"true"})");
  EXPECT_EQ(ligne("SELECT json_extract(valeurs, '$.paliers') FROM pouvoir_fiche WHERE id = " + std::to_string(brise)),
            "plonge")
      << "only the JSON true appends";
  lancer(R"({"outil":"pouvoir_remplir","pouvoir":"Brise","champ":"Paliers","valeur":"vole","ajouter":true})");
  EXPECT_EQ(ligne("SELECT json_extract(valeurs, '$.paliers') FROM pouvoir_fiche WHERE id = " + std::to_string(brise)),
            "plonge\nvole");
}

TEST(NomsPouvoir, Conversions) {
  using commandes::valeur_pour_champ;
  // Trailing blanks and blank lines are removed before appending, so the result has no gap between
  // "nage" and "vole".
  EXPECT_EQ(valeur_pour_champ(GenreChamp::Liste, "nage  \n ", "vole", true), "nage\nvole");
  // With nothing but blanks stored, the new item stands alone, without a leading newline.
  EXPECT_EQ(valeur_pour_champ(GenreChamp::Liste, "  ", " vole ", true), "vole");
  // Appending has meaning for lists only: a text field is replaced even when the flag is true.
  EXPECT_EQ(valeur_pour_champ(GenreChamp::Texte, "x", " y ", true), "y");
  // The arrow, the angle bracket, the comma and the slash all separate names. Empty pieces are
  // kept at this stage, so a caller has to drop them itself.
  EXPECT_EQ(commandes::decouper_noms_niveaux("École › Style > Forme, /"),
            (std::vector<std::string>{"École", "Style", "Forme", "", ""}));
  // An empty destination counts as the root, like the words for it, whatever their case.
  for (const char* racine : {"", "Racine", "EN HAUT", "aucune", "top"})
    EXPECT_TRUE(commandes::est_racine(racine)) << racine;
  EXPECT_FALSE(commandes::est_racine("Vent"));
  EXPECT_EQ(commandes::nature_systeme_depuis_mot("Pacte"), NatureSysteme::Pacte);
  EXPECT_EQ(commandes::nature_systeme_depuis_mot("sort"), NatureSysteme::Autre);
  EXPECT_EQ(commandes::lire_entier_positif("+3"), 3u);
  // The whole string must be digits after an optional plus, which rules out "3e". The last value
  // has twenty digits and exceeds what 64 bits can hold, so it must give no value instead of
  // wrapping round.
  for (const char* non : {"", "+", "-2", "deux", "3e", "99999999999999999999"})
    EXPECT_EQ(commandes::lire_entier_positif(non), std::nullopt) << non;
}

TEST_F(OutilsPouvoir, RetraitsEtPropositions) {
  // A branch goes with its sub-branches; the powers it held stay, without a branch.
  EXPECT_EQ(lancer(R"({"outil":"pouvoir_retirer_rubrique","rubrique":"Vent"})"), "Vent | - | " + pouvoir(souffle));
  // Zero for the whole system, so Tempête, which was below Vent, went with it.
  EXPECT_EQ(entier("SELECT COUNT(*) FROM pouvoir_rubrique WHERE systeme_id = " + std::to_string(souffle)), 0);
  EXPECT_EQ(entier("SELECT COUNT(*) FROM pouvoir_fiche WHERE rubrique_id IS NULL AND id IN (" + std::to_string(rafale) +
                   ", " + std::to_string(brise) + ")"),
            2);
  EXPECT_EQ(lancer(R"({"outil":"pouvoir_retirer_fiche","pouvoir":"Rafale"})"), "Rafale | - | " + pouvoir(souffle));
  // The links between the power and its bearers must go along with the power.
  EXPECT_EQ(entier("SELECT COUNT(*) FROM pouvoir_porteur WHERE pouvoir_id = " + std::to_string(rafale)), 0);
  EXPECT_EQ(lancer(R"({"outil":"pouvoir_retirer_champ","systeme":"souffle","champ":"Coût"})"),
            "Prix | - | " + pouvoir(souffle));

  const std::string texte(200, 'a');
  struct Cas {
    std::string arguments;
    std::string attendu;
  };
  // A text that is missing, blank or not a string gets the same refusal. A system that is named
  // but not found is refused, whereas naming none is accepted: the proposal then belongs to no
  // system and links to the general page. Its 200 letters are shown as 79 plus an ellipsis, 80
  // characters in all.
  const std::vector<Cas> cas = {
      {R"({"outil":"pouvoir_proposer"})", "Proposition sans texte."},
      {R"({"outil":"pouvoir_proposer","texte":"   "})", "Proposition sans texte."},
      {R"({"outil":"pouvoir_proposer","texte":12})", "Proposition sans texte."},
      {R"({"outil":"pouvoir_proposer","texte":"Un prix en souffle","systeme":"souffle","sorte":"cout"})",
       "Un prix en souffle | - | " + pouvoir(souffle)},
      {R"({"outil":"pouvoir_proposer","texte":"Une limite","systeme":"rien de tel","sorte":"limite"})",
       "Je ne sais pas à quel système de pouvoir rattacher cette proposition."},
      {R"({"outil":"pouvoir_proposer","texte":")" + texte + R"(","sorte":"Point faible"})",
       std::string(79, 'a') + "… | - | #/m/" + std::to_string(m) + "/pouvoir"},
  };
  for (const auto& c : cas) EXPECT_EQ(lancer(c.arguments), c.attendu) << c.arguments;
  // Two rows only, so refused proposals were not stored. "Point faible" is not a known kind and
  // falls back to "reformulation".
  EXPECT_EQ(ligne("SELECT group_concat(sorte || ':' || coalesce(systeme_id, '-'), ' ') FROM pouvoir_proposition"),
            "cout:" + std::to_string(souffle) + " reformulation:-");
  // The state is not part of the flattened reply, so the call is made directly: a proposal must
  // not be reported as a change already made.
  auto r = outil(json::Json{{"outil", "pouvoir_proposer"}, {"texte", "x"}, {"systeme", "souffle"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->etat, agent::EtatAction::propose);
}

}  // namespace
}  // namespace zarn::test
