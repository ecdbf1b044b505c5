// The checker, one small world per check with the hints it must give, in check order.
#include "serveur/univers/incoherences.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "serveur/univers/document.hpp"

namespace zarn::univers {
namespace {

using N = NatureLien;
using An = std::optional<std::int64_t>;

FicheLore fiche(std::int64_t id, std::string nom, GenreLore genre = GenreLore::Lieu, std::string secret = {},
                Reponses champs = {}) {
  return {id, genre, std::move(nom), {}, std::move(champs), std::move(secret), 0};
}
LienLore lien(std::int64_t de, std::int64_t vers, N nature, An debut = {}, An fin = {}) {
  static std::int64_t id = 0;
  return {++id, de, vers, nature, debut, fin};
}
EvenementLore evenement(std::string titre, std::int64_t annee, An fin = {}, An fiche_id = {}) {
  return {0, annee, fin, std::move(titre), fiche_id, {}, {}};
}
EreLore ere(std::string nom, std::int64_t debut, An fin = {}) { return {0, std::move(nom), debut, fin, 0, {}}; }
carte_monde::Repere repere(std::int64_t fiche_id, double x, double y, carte_monde::Periode p = {}) {
  return {"r", fiche_id, x, y, carte_monde::SymboleRepere::Interet, p};
}
carte_monde::Zone zone(std::int64_t fiche_id, carte_monde::ListePoints points, carte_monde::Periode p = {}) {
  carte_monde::Zone z;
  z.fiche_id = fiche_id;
  z.points = std::move(points);
  z.periode = p;
  return z;
}

// The hints as the world document writes them, one per line; each also built as a value, which
// must give the same bytes.
std::string hints(const Univers& u, std::string_view histoire = {}) {
  std::string s;
  for (const auto& i : incoherences_univers(u, histoire)) {
    const std::string une = texte_json(i);
    EXPECT_EQ(json::ecrire(json::JsonOrdonne(i)), une);
    s += une;
    s += '\n';
  }
  return s;
}

TEST(Incoherences, MondeVide) { EXPECT_EQ(hints(Univers{}, "une histoire"), ""); }

TEST(Incoherences, Doublons) {
  Univers u;
  u.fiches = {fiche(1, "Kael"), fiche(2, "kaël"), fiche(3, "?!"), fiche(4, "..."), fiche(5, "KAEL ")};
  EXPECT_EQ(hints(u), "{\"sorte\":\"doublon\",\"nom\":\"kaël\"}\n{\"sorte\":\"doublon\",\"nom\":\"KAEL \"}\n");
}

TEST(Incoherences, SecretsDevoiles) {
  struct Cas {
    std::string secret;
    std::string histoire;
    bool devoile;
  };
  // Distinct words before the needle: the story's word numbering grows its table as the 513th
  // ("roi") comes, and finds it again after.
  std::string foule;
  for (int k = 0; k < 512; ++k) foule += "mot" + std::to_string(k) + " ";
  const Cas cas[] = {
      {"le roi est mort", foule + "roi, le roi est mort " + foule, true},
      {"le roi est mort", foule + "roi est " + foule + " mort", false},
      {"le roi est mort", "Ce jour-là, le roi est mort à l'aube.", true},
      {"le roi est mort", "roi mort est", false},
      {"le roi est mort", "le roi, hélas, est mort", false},  // the words must follow each other
      {"Le Roi EST-mort", "roi est mort", true},              // folded alike
      {"roi mort", "roi mort", false},                        // two long words never make a hint
      {"un roi de sel est mort", "le roi est mort", false},   // "de" is dropped, but "sel" stays between
      {"", "le roi est mort", false},
      {"le roi est mort", "", false},
  };
  for (const auto& c : cas) {
    Univers u;
    u.fiches = {fiche(7, "Aster", GenreLore::Personnage, c.secret)};
    EXPECT_EQ(hints(u, c.histoire),
              c.devoile ? "{\"sorte\":\"secret_devoile\",\"fiche_id\":7,\"nom\":\"Aster\"}\n" : "")
        << c.secret << " / " << c.histoire;
  }
}

// Sheets sharing a phrase, met several times in the story, each told once and in sheet order;
// a sheet whose own phrase only comes after the shared one is still found, the others are not.
TEST(Incoherences, SecretsPartagesTrouvesUneFois) {
  Univers u;
  u.fiches = {fiche(1, "Aster", GenreLore::Personnage, "le roi est mort"),
              fiche(2, "Bran", GenreLore::Personnage, "hier le roi est mort"),
              fiche(3, "Cyra", GenreLore::Personnage, "la reine noire fuit"),
              fiche(4, "Dov", GenreLore::Personnage, "le pont est tombe"),
              fiche(5, "Eni", GenreLore::Personnage, "le roi est mort")};
  EXPECT_EQ(hints(u, "le roi est mort. Puis le roi est mort encore, et la reine noire fuit. Le roi est mort."),
            "{\"sorte\":\"secret_devoile\",\"fiche_id\":1,\"nom\":\"Aster\"}\n"
            "{\"sorte\":\"secret_devoile\",\"fiche_id\":2,\"nom\":\"Bran\"}\n"
            "{\"sorte\":\"secret_devoile\",\"fiche_id\":3,\"nom\":\"Cyra\"}\n"
            "{\"sorte\":\"secret_devoile\",\"fiche_id\":5,\"nom\":\"Eni\"}\n");
}

TEST(Incoherences, NomsProches) {
  struct Cas {
    std::vector<FicheLore> fiches;
    const char* histoire;
    const char* attendu;
  };
  const Cas cas[] = {
      {{fiche(1, "Kaelan")},
       "Kaelin partit. Kealan revint. Taelan resta.",
       "{\"sorte\":\"nom_proche\",\"fiche_id\":1,\"nom\":\"Kaelan\",\"ecrit\":\"kaelin\"}\n"
       "{\"sorte\":\"nom_proche\",\"fiche_id\":1,\"nom\":\"Kaelan\",\"ecrit\":\"kealan\"}\n"},
      // Another sheet's name is no misspelling.
      {{fiche(1, "Kaelan"), fiche(2, "Kaelin")}, "Kaelin partit.", ""},
      // The name written right: nothing to report for that word.
      {{fiche(1, "Kaelan")}, "Kaelan et Kaelin", ""},
      // Words of three characters are never tested.
      {{fiche(1, "Rin")}, "Ran", ""},
      // Seven characters and more tolerate two edits.
      {{fiche(1, "Valmorth")},
       "valmoarh",
       "{\"sorte\":\"nom_proche\",\"fiche_id\":1,\"nom\":\"Valmorth\",\"ecrit\":\"valmoarh\"}\n"},
      {{fiche(1, "Kaelan")}, "", ""},
  };
  for (const auto& c : cas) {
    Univers u;
    u.fiches = c.fiches;
    EXPECT_EQ(hints(u, c.histoire), c.attendu) << c.histoire;
  }
}

TEST(Incoherences, LiensContradictoiresEtControles) {
  struct Cas {
    const char* nom;
    std::vector<LienLore> liens;
    const char* attendu;
  };
  const char* contradiction = "{\"sorte\":\"lien_contradictoire\",\"de\":1,\"vers\":2,\"noms\":[\"Un\",\"Deux\"]}\n";
  const char* controle = "{\"sorte\":\"controle_reciproque\",\"de\":1,\"vers\":2,\"noms\":[\"Un\",\"Deux\"]}\n";
  const Cas cas[] = {
      {"guerre dès 200", {lien(1, 2, N::Allie, 100, 200), lien(2, 1, N::Guerre, 200)}, contradiction},
      {"guerre dès 201", {lien(1, 2, N::Allie, 100, 200), lien(2, 1, N::Guerre, 201)}, ""},
      {"une fois par paire",
       {lien(2, 1, N::Ennemi), lien(1, 2, N::Allie), lien(1, 2, N::Guerre), lien(2, 1, N::Allie)},
       contradiction},
      {"contrôle mutuel", {lien(2, 1, N::Controle), lien(1, 2, N::Controle, {}, 50)}, controle},
      {"contrôles successifs", {lien(2, 1, N::Controle, 60), lien(1, 2, N::Controle, {}, 50)}, ""},
      {"contrôle d'un seul côté", {lien(2, 1, N::Controle), lien(2, 1, N::Allie)}, ""},
  };
  for (const auto& c : cas) {
    Univers u;
    u.fiches = {fiche(2, "Deux"), fiche(1, "Un")};
    u.liens = c.liens;
    EXPECT_EQ(hints(u), c.attendu) << c.nom;
  }
}

TEST(Incoherences, Boucles) {
  Univers u;
  u.fiches = {fiche(1, "Un"), fiche(2, "Deux"), fiche(3, "Trois"), fiche(4, "Quatre")};
  u.liens = {lien(1, 2, N::Dans), lien(2, 3, N::Dans), lien(3, 1, N::Dans), lien(4, 4 + 0, N::Allie)};
  // The starts 2 and 3 lie on the loop already reported.
  EXPECT_EQ(hints(u), "{\"sorte\":\"boucle\",\"fiche_id\":1,\"noms\":[\"Un\",\"Deux\",\"Trois\",\"Un\"]}\n");

  // A loop through a sheet of no known name, and a chain with no loop.
  u.liens = {lien(4, 9, N::Dans), lien(9, 4, N::Dans), lien(1, 2, N::Dans), lien(2, 3, N::Dans)};
  EXPECT_EQ(hints(u), "{\"sorte\":\"boucle\",\"fiche_id\":4,\"noms\":[\"Quatre\",\"\",\"Quatre\"]}\n");
}

TEST(Incoherences, BouclesBorneesACinquanteFiches) {
  // A loop of n sheets: 1 in 2, …, n in 1. Paths stop at 50 sheets.
  auto boucle = [](std::int64_t n) {
    Univers u;
    for (std::int64_t i = 1; i <= n; ++i) {
      u.fiches.push_back(fiche(i, "F" + std::to_string(i)));
      u.liens.push_back(lien(i, i % n + 1, N::Dans));
    }
    return incoherences_univers(u, std::string_view{});
  };
  const auto cinquante = boucle(50);
  ASSERT_EQ(cinquante.size(), 1u);
  EXPECT_EQ(std::get<Boucle>(cinquante[0]).noms.size(), 51u);
  EXPECT_TRUE(boucle(51).empty());

  // A dense tangle stays bounded: every sheet is visited once per start.
  Univers dense;
  for (std::int64_t i = 1; i <= 300; ++i) {
    dense.fiches.push_back(fiche(i, "D" + std::to_string(i)));
    for (std::int64_t k = 1; k <= 6; ++k) dense.liens.push_back(lien(i, (i * 7 + k * 13) % 300 + 1, N::Dans));
  }
  EXPECT_FALSE(incoherences_univers(dense, std::string_view{}).empty());
}

TEST(Incoherences, DeuxProprietaires) {
  Univers u;
  u.fiches = {fiche(1, "Ada", GenreLore::Personnage), fiche(2, "Bo", GenreLore::Personnage),
              fiche(3, "Lame", GenreLore::Objet), fiche(4, "Tour")};
  u.liens = {lien(1, 3, N::Possede, {}, 100), lien(2, 4, N::Possede), lien(1, 4, N::Possede),
             lien(2, 3, N::Possede, 100), lien(2, 3, N::Allie)};
  // Tour is no object; the owners of Lame meet in the year 100.
  EXPECT_EQ(hints(u),
            "{\"sorte\":\"deux_proprietaires\",\"fiche_id\":3,\"objet\":\"Lame\",\"noms\":[\"Ada\",\"Bo\"]}\n");
  u.liens[3].debut = 101;
  EXPECT_EQ(hints(u), "");
}

TEST(Incoherences, EvenementsDoubles) {
  Univers u;
  u.evenements = {evenement("La Chute", 10), evenement("la chute", 10), evenement("LA CHUTE !", 12),
                  evenement("La chute", 14), evenement("...", 1),       evenement("...", 2)};
  EXPECT_EQ(hints(u),
            "{\"sorte\":\"evenement_double\",\"titre\":\"LA CHUTE !\",\"annees\":[10,12]}\n"
            "{\"sorte\":\"evenement_double\",\"titre\":\"La chute\",\"annees\":[10,14]}\n");
}

TEST(Incoherences, Eres) {
  constexpr auto MIN = std::numeric_limits<std::int64_t>::min();
  constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
  struct Cas {
    const char* nom;
    std::vector<EreLore> eres;
    std::vector<EvenementLore> evenements;
    const char* attendu;
  };
  const Cas cas[] = {
      {"bout à bout, l'an 300 dans la première", {ere("A", 100, 300), ere("B", 300, 500)}, {evenement("E", 300)}, ""},
      {"chevauchées",
       {ere("A", 100, 301), ere("B", 300), ere("C", 1000)},
       {},
       "{\"sorte\":\"eres_chevauchees\",\"noms\":[\"A\",\"B\"]}\n"
       "{\"sorte\":\"eres_chevauchees\",\"noms\":[\"B\",\"C\"]}\n"},
      {"hors ère",
       {ere("A", 100, 300)},
       {evenement("Avant", 99), evenement("Après", 301)},
       "{\"sorte\":\"hors_ere\",\"titre\":\"Avant\",\"annee\":99}\n"
       "{\"sorte\":\"hors_ere\",\"titre\":\"Après\",\"annee\":301}\n"},
      {"sans ère, jamais hors ère", {}, {evenement("E", 5)}, ""},
      {"fin avant le début",
       {},
       {evenement("E", 200, 150), evenement("F", 200)},
       "{\"sorte\":\"fin_avant_debut\",\"titre\":\"E\"}\n"},
      // Years at the ends of the range: an era ending in the lowest year ends before it.
      {"années extrêmes", {ere("A", MIN, MIN), ere("B", MIN, MAX)}, {evenement("E", MIN), evenement("F", MAX)}, ""},
  };
  for (const auto& c : cas) {
    Univers u;
    u.eres = c.eres;
    u.evenements = c.evenements;
    EXPECT_EQ(hints(u), c.attendu) << c.nom;
  }
}

TEST(Incoherences, FondationEtMort) {
  Univers u;
  u.fiches = {fiche(1, "Ordre", GenreLore::Faction, {}, {{"fondation", "fondée en l'an \u2212250"}}),
              fiche(2, "Ysa", GenreLore::Personnage, {}, {{"naissance", "vers 10"}, {"mort", "en 80"}}),
              fiche(3, "Sans date", GenreLore::Personnage, {}, {{"fondation", "jamais"}, {"mort", "?"}})};
  u.evenements = {evenement("Schisme", -300, {}, 1),
                  evenement("Traité", -300, -240, 1),  // ends after the founding: reference year -240
                  evenement("Baptême", 5, {}, 2),
                  evenement("Funérailles", 79, 90, 2),  // death compared with the event's first year
                  evenement("Retour", 81, {}, 2),
                  evenement("Rien", 1, {}, 3),
                  evenement("Sans fiche", 1, {}, 99)};
  EXPECT_EQ(
      hints(u),
      "{\"sorte\":\"avant_fondation\",\"fiche_id\":1,\"nom\":\"Ordre\",\"titre\":\"Schisme\",\"annee\":-300,"
      "\"fondation\":-250}\n"
      "{\"sorte\":\"avant_fondation\",\"fiche_id\":2,\"nom\":\"Ysa\",\"titre\":\"Baptême\",\"annee\":5,"
      "\"fondation\":10}\n"
      "{\"sorte\":\"apres_mort\",\"fiche_id\":2,\"nom\":\"Ysa\",\"titre\":\"Retour\",\"annee\":81,\"mort\":80}\n");
}

TEST(Incoherences, HorsRegion) {
  const carte_monde::ListePoints carre{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  auto monde = [&](std::vector<carte_monde::Zone> zones, std::vector<carte_monde::Repere> reperes) {
    Univers u;
    u.fiches = {fiche(1, "Port"), fiche(2, "Nord", GenreLore::Region), fiche(3, "Sud", GenreLore::Region)};
    u.liens = {lien(1, 2, N::Dans)};
    u.carte.zones = std::move(zones);
    u.carte.reperes = std::move(reperes);
    return hints(u);
  };
  const std::string dehors = "{\"sorte\":\"hors_region\",\"fiche_id\":1,\"nom\":\"Port\",\"region\":\"Nord\"}\n";
  EXPECT_EQ(monde({zone(2, carre)}, {repere(1, 5, 5)}), "");
  EXPECT_EQ(monde({zone(2, carre)}, {repere(1, 15, 5, {{}, 10}), repere(1, 20, 20, {20, {}})}), dehors);  // once
  // Inside another zone of the same region counts as inside.
  EXPECT_EQ(monde({zone(2, carre), zone(2, {{20, 0}, {30, 0}, {30, 10}})}, {repere(1, 29, 5)}), "");
  // A zone of another period, or no drawn zone at all, says nothing.
  EXPECT_EQ(monde({zone(2, carre, {{}, 100})}, {repere(1, 15, 5, {200, {}})}), "");
  EXPECT_EQ(monde({zone(3, carre)}, {repere(1, 15, 5)}), "");
  // A zone of two points holds nothing; flat edges at the point's height never divide by zero.
  EXPECT_EQ(monde({zone(2, {{0, 0}, {10, 10}})}, {repere(1, 5, 5)}), dehors);
  EXPECT_EQ(monde({zone(2, {{0, 5}, {10, 5}, {10, 5}, {0, 5}})}, {repere(1, 5, 5)}), dehors);
}

TEST(Incoherences, PlacesDeuxFois) {
  Univers u;
  u.fiches = {fiche(1, "Port"), fiche(2, "Fort")};
  u.carte.reperes = {repere(1, 1, 1, {{}, 100}), repere(2, 1, 1), repere(1, 2, 2, {100, {}}), repere(1, 3, 3),
                     repere(2, 4, 4, {5, 6})};
  EXPECT_EQ(hints(u),
            "{\"sorte\":\"place_deux_fois\",\"fiche_id\":1,\"nom\":\"Port\"}\n"
            "{\"sorte\":\"place_deux_fois\",\"fiche_id\":2,\"nom\":\"Fort\"}\n");
  u.carte.reperes = {repere(1, 1, 1, {{}, 99}), repere(1, 2, 2, {100, {}})};
  EXPECT_EQ(hints(u), "");
}

TEST(Incoherences, OrdreDesVerifications) {
  // One hint of every check, in the order of the checks.
  Univers u;
  u.fiches = {fiche(1, "Kaelan", GenreLore::Personnage, "le roi est mort", {{"mort", "10"}}),
              fiche(2, "kaelan", GenreLore::Objet), fiche(3, "Nord", GenreLore::Region)};
  u.liens = {lien(1, 3, N::Allie),    lien(3, 1, N::Ennemi),  lien(1, 3, N::Controle),
             lien(3, 1, N::Controle), lien(1, 2, N::Dans),    lien(2, 1, N::Dans),
             lien(1, 2, N::Possede),  lien(3, 2, N::Possede), lien(2, 3, N::Dans)};
  u.eres = {ere("A", 0, 100), ere("B", 50)};
  u.evenements = {evenement("Guerre", 20, 10, 1), evenement("guerre", 30), evenement("Exil", -5)};
  u.carte.zones = {zone(3, {{0, 0}, {10, 0}, {10, 10}})};
  u.carte.reperes = {repere(2, 50, 50), repere(2, 60, 60)};
  std::vector<std::size_t> ordre;
  for (const auto& i : incoherences_univers(u, "Kaelin dit : le roi est mort")) ordre.push_back(i.index());
  const std::vector<std::size_t> attendu{
      6,       // doublon
      0,       // secret_devoile
      1,  1,   // nom_proche, for each sheet named Kaelan
      2,       // lien_contradictoire
      3,       // controle_reciproque
      4,       // boucle
      5,       // deux_proprietaires
      7,       // evenement_double
      8,       // eres_chevauchees
      10, 12,  // fin_avant_debut, apres_mort (Guerre, year 20, death 10)
      9,       // hors_ere (Exil)
      13,      // hors_region
      14,      // place_deux_fois
  };
  EXPECT_EQ(ordre, attendu);
}

}  // namespace
}  // namespace zarn::univers

namespace zarn::univers {
namespace {

// The story fed line by line, over more than one folding of the pending text, gives the words of
// the whole text: a secret's words across two lines and a name's near miss far down are found.
TEST(Incoherences, HistoireParMorceauxCommeEntiere) {
  Univers u;
  u.fiches = {fiche(1, "Kaelan", GenreLore::Personnage, "le roi est mort"), fiche(2, "Port Vénal", GenreLore::Lieu)};
  std::vector<std::string> lignes;
  for (int i = 0; i < 4000; ++i) lignes.push_back("Ligne " + std::to_string(i) + " : la pluie tombe sur les toits.");
  lignes[1200] = "Au matin le roi";
  lignes[1201] = "est mort, dit-on.";
  lignes[3999] = "Kaelin revient au port de Vénel.";
  std::string entiere;
  MotsHistoire morceaux;
  for (const auto& l : lignes) {
    entiere += l + "\n";
    morceaux.ajouter(l);
  }
  ASSERT_GT(entiere.size(), std::size_t{2} * 64 * 1024);
  morceaux.finir();
  std::string attendu, obtenu;
  for (const auto& i : incoherences_univers(u, entiere)) ecrire_json(attendu, i);
  for (const auto& i : incoherences_univers(u, morceaux)) ecrire_json(obtenu, i);
  EXPECT_EQ(obtenu, attendu);
  EXPECT_NE(obtenu.find("secret_devoile"), std::string::npos);
  EXPECT_NE(obtenu.find("kaelin"), std::string::npos);
}

}  // namespace
}  // namespace zarn::univers
