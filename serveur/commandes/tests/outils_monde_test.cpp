// The agent's world, map and navigation tools on the fixture's lore sheets and drawn map.
#include <gtest/gtest.h>

#include "serveur/commandes/tests/pouvoir_monde_outils.hpp"
#include "serveur/univers_agent/arguments.hpp"

namespace zarn::test {
namespace {

// Joins gtest's per-test object with BasePouvoirMonde, which supplies the ids the expectations
// use, such as phare, val_brule, valombre and m.
class OutilsMonde : public ::testing::Test, public BasePouvoirMonde {
 protected:
  // Flattens a tool's outcome to one string so a table row can compare it whole. A success reads
  // "name | note or - | link", while a refusal is the bare sentence.
  std::string lancer(const std::string& arguments) const { return lancer_outil(*this, arguments); }
  std::string fiche_lien(std::int64_t id) const { return univers_lien("/" + std::to_string(id)); }
};

// Covers the lore tools twice over: first the replies, row by row, then the stored columns,
// because a reply does not show how a word or a year was normalised.
TEST_F(OutilsMonde, Univers) {
  struct Cas {
    std::string arguments;
    std::string attendu;
  };
  // Rows run in order on the same data, so order matters. Nordheim is expected at phare + 1 and
  // Cime at phare + 2, which also shows that the refused first row used up no id. A row that
  // creates a sheet, if put before them, would shift both links.
  const std::vector<Cas> cas = {
      {R"({"outil":"creer_fiche_lore","nom":"  val-brûlé  "})", "La fiche « Val-Brûlé » existe déjà."},
      {R"({"outil":"creer_fiche_lore","nom":"Nordheim","genre":"Royaume du Nord","resume":"Froid"})",
       "Nordheim | - | " + fiche_lien(phare + 1)},
      {R"({"outil":"creer_fiche_lore","nom":"Cime","genre":"montagne"})", "Cime | - | " + fiche_lien(phare + 2)},
      {R"({"outil":"lier_lore","de":"Ordre du Phare","vers":"val brulee","nature":"ennemi juré"})",
       "Ordre du Phare est lié à Val-Brûlé | - | " + fiche_lien(phare)},
      {R"({"outil":"lier_lore","de":"phare","b":"Valombre","lien":"Dirige","depuis":"an 300"})",
       "Ordre du Phare contrôle Valombre | - | " + fiche_lien(phare)},
      {R"({"outil":"lier_lore","de":"Valombre","vers":"Valombre"})", "Une fiche ne se lie pas à elle-même."},
      {R"({"outil":"lier_lore","vers":"Valombre"})", "Il manque la première fiche."},
      {R"({"outil":"lier_lore","de":"Ys","vers":"Valombre"})", "Je ne trouve pas la fiche « Ys » dans l'univers."},
      {R"({"outil":"dater_lore","titre":"La chute","annee":"vers l'an -300","fiche":"Valombre"})",
       "an -300 : La chute | - | " + univers_lien("/chronologie")},
      {R"({"outil":"dater_lore","titre":"La chute","annee":"trois cents"})", "Il manque l'année."},
      {R"({"outil":"creer_ere","nom":"Âge d'or","debut":1200,"fin":1100})",
       "Une ère ne peut pas finir avant de commencer."},
      {R"({"outil":"creer_ere","nom":"Âge d'or"})", "Il manque l'année de début."},
      {R"({"outil":"repondre_monde","etape":"Cœur","texte":"x"})", "L'étape « cœur » n'existe pas."},
      {R"({"outil":"repondre_monde","etape":"Coeur","n":"deux","reponse":"Un monde de cendres"})",
       "Le cœur du monde | - | " + univers_lien("/etape/1")},
      {R"({"outil":"repondre_monde","etape":"secrets","question":7,"texte":"Le phare ment"})",
       "Les secrets | - | " + univers_lien("/etape/12")},
      {R"({"outil":"remplir_fiche_lore","fiche":"Val-Brûlé","question":"Quel relief ?","texte":"Des gorges"})",
       "Val-Brûlé | - | " + fiche_lien(val_brule)},
      {R"({"outil":"remplir_fiche_lore","fiche":"Val-Brûlé","question":"Quelles montagnes ?","texte":"Douces"})",
       "Val-Brûlé | - | " + fiche_lien(val_brule)},
      {R"({"outil":"remplir_fiche_lore","fiche":"Val-Brûlé","question":"Où ?","texte":"x"})",
       "La fiche « Val-Brûlé » n'a pas de question « Où ? »."},
      {R"({"outil":"remplir_fiche_lore","cible":"Ordre du Phare","champ":"secret","texte":"Il éteint les feux"})",
       "Ordre du Phare | - | " + fiche_lien(phare)},
  };
  // EXPECT rather than ASSERT lets the later rows run after a mismatch, and the printed arguments
  // tell which row failed.
  for (const auto& c : cas) EXPECT_EQ(lancer(c.arguments), c.attendu) << c.arguments;
  // The free wording "Royaume du Nord" is reduced to the stored kind "region". Below, "montagne"
  // becomes "lieu" in the same way.
  EXPECT_EQ(ligne("SELECT genre || '|' || resume FROM lore_fiche WHERE nom = 'Nordheim'"), "region|Froid");
  EXPECT_EQ(ligne("SELECT genre FROM lore_fiche WHERE nom = 'Cime'"), "lieu");
  // "ennemi juré" falls to "autre" with no start, hence the dash, while "Dirige" maps to
  // "controle" and "an 300" gives 300. Two entries in all means that the refused links, such as
  // the one from Valombre to itself, stored nothing.
  EXPECT_EQ(ligne("SELECT group_concat(nature || ':' || coalesce(debut, '-'), ' ') FROM lore_lien"),
            "autre:- controle:300");
  // The year is taken out of the phrase "vers l'an -300" with its sign kept, and the sheet's name
  // is resolved to its id.
  EXPECT_EQ(ligne("SELECT annee || '|' || fiche_id FROM lore_evenement"), "-300|" + std::to_string(valombre));
  // The field name "secret" writes to the sheet's own column, whereas the answers to questions
  // checked next go into reponses.
  EXPECT_EQ(ligne("SELECT secret FROM lore_fiche WHERE id = " + std::to_string(phare)), "Il éteint les feux");
  // Two differently worded questions were answered on this sheet. Finding both texts in the one
  // column shows that the second answer did not overwrite the first. Substring searches keep the
  // test independent of the keys used inside.
  const auto champs = ligne("SELECT reponses FROM lore_fiche WHERE id = " + std::to_string(val_brule));
  EXPECT_NE(champs.find("Des gorges"), std::string::npos) << champs;
  EXPECT_NE(champs.find("Douces"), std::string::npos) << champs;
}

// Proposals wait on the map beside what is drawn. The calls below build a list whose order the
// later index checks rely on, so adding or moving a successful call means renumbering them.
TEST_F(OutilsMonde, PropositionsSurLaCarte) {
  const std::string carte = univers_lien("/carte");
  const std::string note = "Proposé sur la carte : à toi d'accepter ou non.";
  EXPECT_EQ(lancer(R"({"outil":"proposer_style","style":"Aquarelle"})"),
            "aquarelle | À essayer dans les styles de la carte : l'original reste gardé. | " + carte + "/styles");
  // Thirteen characters are exactly "etat_major | ": the hyphen typed by the caller comes back as
  // an underscore. The rest of the reply is left unchecked.
  EXPECT_EQ(lancer(R"({"outil":"proposer_style","style":"etat-major"})").substr(0, 13), "etat_major | ");
  // A style name that is not recognised needs an instruction to go with it. Once "traits fins" is
  // given, the next call succeeds and the style is recorded as "ia" instead of "gravure".
  EXPECT_EQ(lancer(R"({"outil":"proposer_style","style":"gravure"})"), "Il manque la consigne du style.");
  EXPECT_EQ(lancer(R"({"outil":"proposer_style","style":"gravure","consigne":"traits fins"})").substr(0, 5), "ia | ");
  // Both coordinates are out of range on purpose: 150 % is held to the full width and -10% to 0,
  // as the stored marker shows further down.
  EXPECT_EQ(lancer(R"({"outil":"proposer_repere","nom":"Fort","x":"150 %","y":"-10%","symbole":"citadelle"})"),
            "Fort | " + note + " | " + carte);
  // The place is found despite the missing accent and hyphen. The unknown sheet "Nulle part" does
  // not block the proposal, which is simply stored without a sheet id.
  EXPECT_EQ(lancer(R"({"outil":"proposer_repere","nom":"Gué","dans":"val brule","fiche":"Nulle part"})"),
            "Gué | " + note + " | " + carte);
  EXPECT_EQ(lancer(R"({"outil":"proposer_etiquette","texte":"Mer du Sud","region":"Lac"})"),
            "Mer du Sud | " + note + " | " + carte);
  EXPECT_EQ(lancer(R"({"outil":"proposer_repere"})"), "Il manque le nom du lieu.");
  auto lue = carte_lue();
  // Three styles, two markers and one label make six, so the two refused calls added nothing.
  // ASSERT is needed here because the indexes below would otherwise read past the end.
  ASSERT_EQ(lue.propositions.size(), 6u);
  // Index 3 is the first entry after the three styles. std::get throws if the entry holds another
  // kind of proposal, so a change of order fails the test.
  const auto& fort = std::get<carte_monde::PropositionRepere>(lue.propositions[3]).repere;
  EXPECT_EQ(fort.x, lue.largeur);
  EXPECT_EQ(fort.y, 0);
  EXPECT_EQ(fort.symbole, carte_monde::SymboleRepere::Ville);
  const auto& gue = std::get<carte_monde::PropositionRepere>(lue.propositions[4]).repere;
  EXPECT_EQ(gue.x, 700) << "the zone bound to the sheet gives its mean point";
  EXPECT_FALSE(gue.fiche_id);

  // At most 40 pending: the oldest goes.
  for (int i = 0; i < 36; ++i) lancer(R"({"outil":"proposer_etiquette","texte":"E)" + std::to_string(i) + R"("})");
  lue = carte_lue();
  ASSERT_EQ(lue.propositions.size(), 40u);
  // Six proposals plus 36 labels make 42, so two were dropped: aquarelle and etat_major. The third
  // style, "ia", is now at the front.
  EXPECT_EQ(std::get<carte_monde::PropositionStyle>(lue.propositions[0]).style, "ia");

  // A stored map that does not read is left as it is, by proposals and drawings alike.
  sql("UPDATE lore_carte SET donnees = '{\"largeur\":' WHERE manga_id = " + std::to_string(m));
  // The stored text above is cut off after "largeur", so it cannot be parsed. One tool that
  // proposes and one that draws must both refuse with the same sentence.
  for (const char* a : {R"({"outil":"proposer_etiquette","texte":"X"})", R"({"outil":"carte_ajouter_lieu","nom":"Y"})"})
    EXPECT_EQ(lancer(a),
              "La carte enregistrée est illisible : je n'y touche pas. Ouvre la carte et enregistre-la, "
              "puis redemande-moi.");
  // Reading the column itself, not the parsed map, proves that the broken text was neither
  // repaired nor replaced by an empty map.
  EXPECT_EQ(ligne("SELECT donnees FROM lore_carte WHERE manga_id = " + std::to_string(m)), "{\"largeur\":");
}

// Unlike proposals, these tools change the map at once. The replies are checked first, then the
// map is read again to see where things were put.
TEST_F(OutilsMonde, DessinsSurLaCarte) {
  const std::string fin = " | Fait sur la carte : « Annuler » le défait. | " + univers_lien("/carte");
  struct Cas {
    std::string arguments;
    std::string attendu;
  };
  // Later rows lean on earlier ones: "Lac → Lac" comes after the row that adds a Lac marker. That
  // marker is accepted although a zone already bears the name. An unknown "relier_a" refuses the
  // whole call, so Tour is not added even without its road.
  const std::vector<Cas> cas = {
      {R"({"outil":"carte_ajouter_lieu","nom":"Port"})", "« Port » est déjà sur la carte."},
      {R"({"outil":"carte_ajouter_lieu","nom":"Lac","dans":"Lac"})", "Lac" + fin},
      {R"({"outil":"carte_ajouter_lieu","nom":"Tour","relier_a":"Route du sel"})",
       "Je ne trouve pas « Route du sel » sur la carte."},
      {R"({"outil":"carte_ajouter_lieu","nom":"Valombre","relier_a":"Port-Sombre","route":"bateau"})",
       "Valombre (relié à Port-Sombre)" + fin},
      {R"({"outil":"carte_ajouter_lieu","nom":"Ici","x":"50","y":"50"})", "Ici" + fin},
      {R"({"outil":"carte_relier","de":"Lac","vers":"Lac"})", "Lac → Lac" + fin},
      {R"({"outil":"carte_relier","de":"Lac"})", "Il manque le lieu d'arrivée."},
      {R"({"outil":"carte_renommer","ancien":"Mer grise","nouveau":"Mer d'encre"})", "Mer grise → Mer d'encre" + fin},
      {R"({"outil":"carte_renommer","cible":"Val-Brûlé","nom":"Plaines d'or"})", "Val-Brûlé → Plaines d'or" + fin},
      {R"({"outil":"carte_renommer","ancien":"Atlantide","nouveau":"x"})",
       "Je ne trouve pas « Atlantide » sur la carte."},
  };
  for (const auto& c : cas) EXPECT_EQ(lancer(c.arguments), c.attendu) << c.arguments;
  const auto lue = carte_lue();
  // Lac, Valombre and Ici join the one marker already there, which makes four. Refused rows would
  // show up here as extra markers.
  ASSERT_EQ(lue.reperes.size(), 4u);
  const auto& lac = lue.reperes[1];
  // Near the zone's mean point (200, 200), on the side away from the centre, at 0.09 × 700.
  EXPECT_NEAR(std::hypot(lac.x - 200, lac.y - 200), 63, 1e-9);
  // The map's centre is at x = 500, since 50 % gives 500 for Ici below. Away from the centre
  // therefore means left of the zone's mean point.
  EXPECT_LT(lac.x, 200);
  // The call named no symbol, so this checks the default.
  EXPECT_EQ(lac.symbole, carte_monde::SymboleRepere::Ville);
  const auto& valombre_repere = lue.reperes[2];
  EXPECT_EQ(valombre_repere.fiche_id, valombre) << "same name as the sheet";
  ASSERT_EQ(lue.chemins.size(), 3u);
  // The word "bateau" is what makes this road a sea route.
  EXPECT_EQ(lue.chemins[1].genre, carte_monde::GenreChemin::Maritime);
  EXPECT_EQ(lue.chemins[1].points.front(), (carte_monde::Point{900, 600}));
  // A road from a place to itself cannot be a segment of zero length, so it is drawn through a
  // point in between and comes back to its start.
  EXPECT_EQ(lue.chemins[2].points[0], lue.chemins[2].points[2]);
  EXPECT_EQ(lue.reperes[3].x, 500);
  // Renaming reaches a label here and a zone on the next line, each found by its current name and
  // changed in place, so the indexes stay the same.
  EXPECT_EQ(lue.etiquettes[0].texte, "Mer d'encre");
  EXPECT_EQ(lue.zones[1].nom, "Plaines d'or");
}

// Checks how a screen word and an optional target turn into an in-app route, and which targets are
// refused rather than sent somewhere close.
TEST_F(OutilsMonde, AllerA) {
  const std::string p = "#/m/" + std::to_string(m);
  struct Cas {
    std::string arguments;
    std::string attendu;
  };
  // A story step is reached by number or by title, but not by its key "HEROS.DESIR", and 16 is
  // refused. World steps behave differently: 40 is brought down to 12, and no target at all opens
  // step 1. The first part of the reply echoes the target as typed, so "val brulee" stays
  // unaccented although the link holds the sheet's id.
  const std::vector<Cas> cas = {
      {R"({"outil":"aller_a","ecran":"Paramètres"})", "Réglages | - | #/reglages"},
      {R"({"outil":"aller_a","vers":"tableau de bord"})", "Tableau de bord | - | " + p},
      {R"({"outil":"aller_a","ecran":"etape","cible":"3"})", "3 | - | " + p + "/histoire/3"},
      {R"({"outil":"aller_a","ecran":"etape","cible":"Son désir"})", "Son désir | - | " + p + "/histoire/3"},
      {R"({"outil":"aller_a","ecran":"etape","cible":"HEROS.DESIR"})", "Je ne trouve pas l'étape « HEROS.DESIR »."},
      {R"({"outil":"aller_a","ecran":"etape","cible":"16"})", "Je ne trouve pas l'étape « 16 »."},
      {R"({"outil":"aller_a","ecran":"etape monde","cible":"40"})", "40 | - | " + p + "/univers/etape/12"},
      {R"({"outil":"aller_a","ecran":"etape monde"})", "Univers › Parcours guidé | - | " + p + "/univers/etape/1"},
      {R"({"outil":"aller_a","ecran":"fiche lore","cible":"val brulee"})",
       "val brulee | - | " + p + "/univers/" + std::to_string(val_brule)},
      {R"({"outil":"aller_a","ecran":"guide","cible":"souffle"})",
       "souffle | - | " + p + "/pouvoir/" + std::to_string(souffle) + "/guide"},
      {R"({"outil":"aller_a","ecran":"guide"})", "Je ne trouve pas le système de pouvoir «  »."},
      {R"({"outil":"aller_a","ecran":"chapitre","cible":"chapitre 5"})",
       "chapitre 5 | - | " + p + "/histoire/chapitre/" + std::to_string(c5)},
      {R"({"outil":"aller_a","ecran":"fiche","cible":"Kai"})",
       "Kai | - | " + p + "/personnages/" + std::to_string(kai)},
      {R"({"outil":"aller_a"})", "Dis-moi où aller."},
      {R"({"outil":"aller_a","ecran":"cuisine"})", "Je ne connais pas l'endroit « cuisine »."},
  };
  for (const auto& c : cas) EXPECT_EQ(lancer(c.arguments), c.attendu) << c.arguments;
  // Calls the tool directly because the flattened string does not show the state or the route
  // field that this part checks.
  auto r = outil(json::Json{{"outil", "aller_a"}, {"ecran", "carte"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->etat, agent::EtatAction::navigation);
  EXPECT_EQ(r->aller, p + "/univers/carte");
}

// Plain TEST, since these readers work on values in memory and need no project.
TEST(ArgumentsMonde, Lectures) {
  using namespace univers_agent;
  const auto a =
      json::lire(R"({"vide":"  ","nul":null,"nom":"Kai","n":1200,"an":"vers l'an -40","p":"40%%","q":"150 %",)"
                 R"("r":"-5","s":"12,5","t":"beaucoup"})")
          .value();
  // A key that is present but blank ends the search, so "nom" is not tried. A null one counts as
  // missing, and the next line falls through to "Kai".
  EXPECT_EQ(argument_texte(a, {"vide", "nom"}), std::nullopt);
  EXPECT_EQ(argument_texte(a, {"nul", "nom"}), "Kai");
  EXPECT_EQ(argument_texte(a, {"n"}), "1200");
  EXPECT_EQ(nombre_argument(a, {"n"}), 1200);
  // The number is picked out of the surrounding words, with its minus sign.
  EXPECT_EQ(nombre_argument(a, {"an"}), -40);
  // Percentages come back as fractions. "40%%" still reads as 0.4, "150 %" is held to 1.0 and "-5"
  // to 0.0. The text "12,5" gives no value at all, as the decimal comma is not accepted here.
  EXPECT_EQ(pourcentage_argument(a, "p"), 0.4);
  EXPECT_EQ(pourcentage_argument(a, "q"), 1.0);
  EXPECT_EQ(pourcentage_argument(a, "r"), 0.0);
  EXPECT_EQ(pourcentage_argument(a, "s"), std::nullopt);
  EXPECT_EQ(pourcentage_argument(a, "t"), std::nullopt);
  EXPECT_EQ(symbole_depuis_mot(" Citadelle "), carte_monde::SymboleRepere::Ville);
  EXPECT_EQ(symbole_depuis_mot("Port"), carte_monde::SymboleRepere::Port);
  // The whole phrase must be a known word: containing "ville" is not enough, so the general symbol
  // is used.
  EXPECT_EQ(symbole_depuis_mot("grande ville"), carte_monde::SymboleRepere::Interet);
  std::vector<univers::FicheLore> fiches(2);
  fiches[0].nom = "Val-Brûlé";
  fiches[1].nom = "Ys";
  EXPECT_EQ(trouver_fiche_lore(fiches, "val brulee")->nom, "Val-Brûlé");
  // Matching ignores case, accents and hyphens but does not guess: one wrong letter finds nothing,
  // even with "Ys" in the list.
  EXPECT_FALSE(trouver_fiche_lore(fiches, "Yz"));
  EXPECT_EQ(trouver_fiche_lore(fiches, "ys")->nom, "Ys");
}

}  // namespace
}  // namespace zarn::test
