/*
 * Checks what the loader of the power state gives for a full project, for a manga without power
 * data, for an unknown manga and for damaged text. The full project is compared twice, as the JSON
 * body of the reply and as the lines of the prompt section, so both writers are held to the same
 * loaded state. Other tests fix the number of statements run and the lists that
 * charger_arbre_libre may replace. The loaders run inside sous_verrou, on the connection that it
 * lends.
 */
#include "serveur/pouvoir/chargement.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit_test/espaces.hpp"

#include "kit_test/compteur_requetes.hpp"
#include "serveur/pouvoir/reponse.hpp"
#include "serveur/pouvoir/tests/pouvoir_outils.hpp"
#include "types/pouvoir/prompt.hpp"

namespace zarn::test {
namespace {

// Every record kind, written whole, in the order the loader reads: the stored texts that do not
// read give defaults and keep their rows; the warnings come from the loaded lists.
const std::string CORPS_PROJET_COMPLET =
    R"({"vision":{"relation":"plusieurs","role":"moteur du conflit","theme":"le prix du pouvoir",)"
    R"("ton":"sombre","fini":false,"version":"511719977e992bb21066cf5e3be5be87"},"systemes":[{"id":1,"nom":"Souffle","nature":"magie","durete":"dure",)"
    R"("acces":["appris","inne"],"couleur":1,"schema":"paliers","resume":"Le vent \"intérieur\"",)"
    R"("source":"les poumons","canal":"","effet":"tranche","cout":"","limites":"","contre":"le vide",)"
    R"("progression":"","impact":"","guide_fini":true,"paliers":[{"nom":"Brise","condition":""},)"
    R"({"nom":"Tempête","condition":"dix ans"}],"lore_id":61,"embleme":{"symbole":"vent",)"
    R"("couleur":"#88ccff","cadre":"hexagone","contour":"double","image":""})"
    R"(,"version":"b1ba59bc3da9cd769d31880813f5ea61"},{"id":2,"nom":"Pactes",)"
    R"("nature":"autre","durete":"melange","acces":[],"couleur":0,"schema":"flux","resume":"","source":"",)"
    R"("canal":"","effet":"","cout":"","limites":"","contre":"","progression":"","impact":"",)"
    R"("guide_fini":false,"paliers":[],"lore_id":null,"embleme":{"symbole":"","couleur":"","cadre":"rond",)"
    R"("contour":"plein","image":""},"version":"c095276f99cb950a0e87d23b94406c61"}],"branches":[{"id":11,)"
    R"("systeme_id":1,"nom":"Lames",)"
    R"("description":"Le vent qui coupe","version":"bad0619ecec918eeb5ed44aa6b01b961"},{"id":12,)"
    R"("systeme_id":1,"nom":"","description":"","version":"4f388c98ba20b931171270deae61b0f3"}],)"
    R"("techniques":[{"id":21,"systeme_id":1,"branche_id":11,"nom":"Lame de vent",)"
    R"("effet":"Tranche le métal","cout":"","limite":"","palier":1,"vue_au":51,"decide_au":52,)"
    R"("version":"bbff333efa1464bdbab0b2470a73f613"},{"id":22,)"
    R"("systeme_id":1,"branche_id":null,"nom":"Souffle chaud","effet":"Sèche tout","cout":"la voix",)"
    R"("limite":"","palier":4,"vue_au":null,"decide_au":null,)"
    R"("version":"248ffadf17e0864151ed0829cc2a8a5d"}],"utilisateurs":[{"id":71,"systeme_id":1,)"
    R"("fiche_id":31,"branche_id":11,"palier":1,"montees":[{"chapitre":52,"palier":3,"raison":""}],)"
    R"("techniques":[22],"version":"0385e34cf771b06e562362be924e6817"}],"regles":[{"id":81,"systeme_id":1,"texte":"Aucune lame ne tranche le métal",)"
    R"("sorte":"interdit","version":"239fa93573f9b98002648ff5fd04f3a7"},{"id":82,"systeme_id":1,)"
    R"("texte":"La \"lame\" obéit\nau vent","sorte":"loi","version":"be4905aaa32a93461341b63b49866c87"}],)"
    R"("interactions":[{"id":91,"de":1,"vers":2,"nature":"incompatible","note":"ils se repoussent",)"
    R"("version":"4b5ca9398789c1222fd606bad094cd43"},)"
    R"({"id":92,"de":2,"vers":1,"nature":"amplifie","note":"","version":"fbd5919e3df914044dd954bf73294612"},)"
    R"({"id":93,"de":1,"vers":3,"nature":"aucune",)"
    R"("note":"","version":"9a85e6314ca357c1ad9cc46385c9e9de"}],"propositions":[{"id":101,"systeme_id":1,"sorte":"cout","nom":"Un prix",)"
    R"("texte":"Chaque lame coûte un souffle.","etat":"attente"},{"id":102,"systeme_id":null,)"
    R"("sorte":"reformulation","nom":"","texte":"Relier les pactes au vent.","etat":"attente"}],)"
    R"("alertes":[{"sorte":"sans_limite","systeme_id":1,"nom":"Souffle"},{"sorte":"technique_gratuite",)"
    R"("systeme_id":1,"technique_id":21,"nom":"Lame de vent"},{"sorte":"premiere_loi","systeme_id":1,)"
    R"("technique_id":21,"nom":"Lame de vent"},{"sorte":"contre_un_interdit","systeme_id":1,)"
    R"("technique_id":21,"technique":"Lame de vent","regle":"Aucune lame ne tranche le métal"},)"
    R"({"sorte":"montee_sans_raison","systeme_id":1,"utilisateur_id":71,"perso":"Rin","de":1,"a":3},)"
    R"({"sorte":"au_dessus_du_palier","systeme_id":1,"utilisateur_id":71,"perso":"Rin",)"
    R"("technique":"Souffle chaud","requis":4,"atteint":3},{"sorte":"interactions_contraires",)"
    R"("a":"Souffle","b":"Pactes"}],"personnages":[{"id":33,"nom":"Ayame","role":""},{"id":32,"nom":"Kael",)"
    R"("role":""},{"id":31,"nom":"Rin","role":"heros"}],"chapitres":[{"id":52,"numero":1,)"
    R"("titre":"Le vent"},{"id":51,"numero":2,"titre":"La forge"},{"id":53,"numero":3,"titre":"La fin"}],)"
    R"("lore":[{"id":62,"nom":"arcanes"},{"id":61,"nom":"Runes anciennes"}],"niveaux":[{"id":112,)"
    R"("systeme_id":1,"rang":0,"nom":"Famille"},{"id":111,"systeme_id":1,"rang":1,"nom":"Type"}],)"
    R"("rubriques":[{"id":121,"systeme_id":1,"parent_id":null,"nom":"Élémentaire",)"
    R"("regle":"Tout coûte un souffle","rang":0,"valeurs":{},"embleme":{"symbole":"","couleur":"",)"
    R"("cadre":"rond","contour":"plein","image":""},"a_image":false},{"id":122,"systeme_id":1,)"
    R"("parent_id":121,"nom":"Vent","regle":"","rang":0,"valeurs":{"Zèle":"z","_origine":"branche"},)"
    R"("embleme":{"symbole":"plume","couleur":"","cadre":"rond","contour":"plein",)"
    R"("image":"data:image/png;base64,AAAA"},"a_image":true}],"champs":[{"id":131,"systeme_id":1,)"
    R"("cle":"capacites","nom":"Capacités","sorte":"liste","rang":0,"options":[]},{"id":132,"systeme_id":1,)"
    R"("cle":"rang","nom":"Rang","sorte":"choix","rang":1,"options":["S","A"]}],"fiches":[{"id":141,)"
    R"("systeme_id":1,"rubrique_id":122,"nom":"Bourrasque","fiche_id":31,"porteurs":[31,32],)"
    R"("valeurs":{"capacites":"Renverse\n\n repousse ","cout":" ","effet":"souffle"},"a_image":false,)"
    R"("rang":0,"embleme":{"symbole":"tourbillon","couleur":"","cadre":"carre","contour":"plein",)"
    R"("image":""}},{"id":142,"systeme_id":1,"rubrique_id":null,"nom":"Sans maître","fiche_id":null,)"
    R"("porteurs":[],"valeurs":{},"a_image":false,"rang":1,"embleme":{"symbole":"","couleur":"",)"
    R"("cadre":"rond","contour":"plein","image":""}}]})";

// The expected body also fixes the orders and the derived values. Chapter 52 is number 1 and
// chapter 51 number 2, so the number does not follow the id. "arcanes" comes before "Runes
// anciennes", which plain byte order would reverse. Technique 21 is seen in chapter 51 and decides
// in chapter 52, that is, number 2 against number 1, hence premiere_loi. User 71 rises from tier 1
// to 3 with an empty reason, hence montee_sans_raison, and uses technique 22 of tier 4, hence
// au_dessus_du_palier.
TEST(ChargerEtatPouvoir, ProjetCompletCorpsExact) {
  BasePouvoir b;
  b.sql(PROJET_COMPLET);
  const auto etat = b.sous_verrou([](Connexion& c) { return charger_etat_pouvoir(c, 1); });
  ASSERT_TRUE(etat.has_value()) << debug_erreur(etat.error());
  // Goes through the reply writer of the routes, so the status and the content type are checked
  // along with the text.
  const ReponseHttp r = ecrire_etat_pouvoir(etat);
  EXPECT_EQ(r.statut, 200);
  EXPECT_EQ(type_contenu(r), "application/json");
  // A comparison of whole strings: the order of the keys, the defaults and the version strings all
  // count. A change to how a versioned record is written therefore has to be carried into the
  // constant.
  EXPECT_EQ(r.corps, CORPS_PROJET_COMPLET);
}

// The same project as the author's assistant text shows it. Proposals 101 and 102 are in the JSON
// body but not in these lines, so a pending proposal must not appear here as if it were part of
// the system.
TEST(ChargerEtatPouvoir, SectionDuPromptDuProjetComplet) {
  BasePouvoir b;
  b.sql(PROJET_COMPLET);
  const auto etat = b.sous_verrou([](Connexion& c) { return charger_etat_pouvoir(c, 1); });
  ASSERT_TRUE(etat.has_value()) << debug_erreur(etat.error());
  // Empty texts of a system are said to be undecided, while an empty cost or limit of a technique
  // is left out: technique 22 shows its cost alone. Branch 12 has no name and still takes its
  // place after the comma. Interaction 93 points to system 3, which is not in the list, and shows
  // a question mark. The depth in the tree picks the level's name: section 121 is a Famille, and
  // 122 under it a Type. The list "Renverse", blank line, "repousse" is joined by a comma, and the
  // blank cost of that sheet disappears. The warnings keep the order of alertes.
  const std::vector<std::string> attendu{
      R"(## Les systèmes de pouvoir (mode Système de pouvoir))",
      R"(Magie et pouvoir : plusieurs systèmes.)",
      R"(Rôle dans l'histoire : moteur du conflit)",
      R"(Sensation voulue : sombre)",
      R"(Thème : le prix du pouvoir)",
      R"(### Souffle (magie, dur (règles expliquées, le lecteur peut prévoir), accès : appris, inné))",
      R"(Vision : Le vent "intérieur")",
      R"(Source : les poumons)",
      R"(Canal : (pas encore décidé))",
      R"(Effet : tranche)",
      R"(Coût : (pas encore décidé))",
      R"(Limites : (pas encore décidé))",
      R"(Ce qui le contre : le vide)",
      R"(Progression : (pas encore décidé))",
      R"(Impact sur le monde : (pas encore décidé))",
      R"(Paliers : 1 Brise › 2 Tempête)",
      R"(Branches : Lames, )",
      R"(- technique « Lame de vent » (palier 1) : Tranche le métal)",
      R"(- technique « Souffle chaud » (palier 4) : Sèche tout ; coût : la voix)",
      R"(- règle (interdit) : Aucune lame ne tranche le métal)",
      R"(- règle (loi) : La "lame" obéit au vent)",
      R"(- utilisateur : Rin (palier 1 au début, 3 au plus haut))",
      R"(Rubriques de « Souffle », du haut vers le bas : Famille › Type)",
      R"(- Famille « Élémentaire » — règle commune : Tout coûte un souffle)",
      R"(  - Type « Vent »)",
      R"(    • pouvoir « Bourrasque » — appartient à : Rin, Kael ; capacités : Renverse, repousse ; fait : souffle)",
      R"(• pouvoir « Sans maître » — pouvoir libre (à personne))",
      R"(Champs des fiches : Capacités (capacites, liste), Rang (rang, choix))",
      R"(### Pactes (autre, mélange (un cœur clair, un halo de mystère)))",
      R"(Vision : (pas encore décidé))",
      R"(Source : (pas encore décidé))",
      R"(Canal : (pas encore décidé))",
      R"(Effet : (pas encore décidé))",
      R"(Coût : (pas encore décidé))",
      R"(Limites : (pas encore décidé))",
      R"(Ce qui le contre : (pas encore décidé))",
      R"(Progression : (pas encore décidé))",
      R"(Impact sur le monde : (pas encore décidé))",
      R"(Interaction : Souffle est incompatible avec Pactes (ils se repoussent))",
      R"(Interaction : Pactes amplifie Souffle)",
      R"(Interaction : Souffle n'a aucun effet sur ?)",
      R"(Points à vérifier (à signaler doucement, jamais à imposer) :)",
      R"(- « Souffle » n'a aucune limite écrite)",
      R"(- la technique « Lame de vent » n'a ni coût ni limite)",
      R"(- « Lame de vent » résout un conflit avant que le lecteur l'ait vue)",
      R"(- « Lame de vent » semble aller contre l'interdit « Aucune lame ne tranche le métal »)",
      R"(- Rin passe du palier 1 au palier 3 sans raison écrite)",
      R"(- Rin utilise « Souffle chaud » (palier 4) mais n'atteint que le palier 3)",
      R"(- « Souffle » et « Pactes » sont incompatibles ET s'amplifient (ou se combinent))",
  };
  // Both sides go through the same function, so differences between kinds of space that it evens
  // out do not fail the test; the words, the lines and their order do.
  EXPECT_EQ(test::espaces_ordinaires(section_systemes_pouvoir(*etat, 3000)), test::espaces_ordinaires(attendu));
}

// A stored vision that is not JSON reads as the default one, with relation "pas_encore", and still
// gets a version to send back with the first save. The choices offered by the screen are loaded
// although there is no system: sheet 9 is listed as a character, sheet 10 of genre univers is not,
// and chapter 6 is number 1.
TEST(ChargerEtatPouvoir, MangaSansPouvoirGardeSesChoix) {
  BasePouvoir b;
  b.sql(R"sql(
    INSERT INTO manga (id, titre) VALUES (4, 'Nu');
    INSERT INTO fiche (id, manga_id, genre, nom) VALUES (9, 4, 'personnage', 'Seul'), (10, 4, 'univers', 'Ville');
    INSERT INTO arc (id, manga_id, rang, titre) VALUES (5, 4, 1, 'A');
    INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (6, 5, 1, 'Un');
    INSERT INTO lore_fiche (id, manga_id, genre, nom) VALUES (7, 4, 'magie', 'Sorts');
    INSERT INTO pouvoir_vision (manga_id, donnees) VALUES (4, 'pas du JSON');
  )sql");
  const auto etat = b.sous_verrou([](Connexion& c) { return charger_etat_pouvoir(c, 4); });
  ASSERT_TRUE(etat.has_value()) << debug_erreur(etat.error());
  EXPECT_EQ(ecrire_etat_pouvoir(etat).corps,
            R"({"vision":{"relation":"pas_encore","role":"","theme":"","ton":"","fini":false,)"
            R"("version":"5abefc44aa8801e4a93063113add8acb"},"systemes":[],)"
            R"("branches":[],"techniques":[],"utilisateurs":[],"regles":[],"interactions":[],"propositions":[],)"
            R"("alertes":[],"personnages":[{"id":9,"nom":"Seul","role":""}],)"
            R"("chapitres":[{"id":6,"numero":1,"titre":"Un"}],"lore":[{"id":7,"nom":"Sorts"}],"niveaux":[],)"
            R"("rubriques":[],"champs":[],"fiches":[]})");
  // Characters, chapters and lore alone do not open a section in the prompt, not even its title.
  EXPECT_TRUE(section_systemes_pouvoir(*etat, 3000).empty());
}

// Checks the error twice: its kind as the loader gives it, then the 404 reply that the routes
// would send for it.
TEST(ChargerEtatPouvoir, MangaInconnu) {
  BasePouvoir b;
  b.sql(PROJET_COMPLET);
  const auto etat = b.sous_verrou([](Connexion& c) { return charger_etat_pouvoir(c, 999); });
  ASSERT_FALSE(etat.has_value());
  EXPECT_EQ(etat.error().genre, Erreur::Genre::Introuvable);
  attendre_erreur(ecrire_etat_pouvoir(etat), 404, "introuvable", "Cet élément n'existe pas ou plus.");
}

// Text that is not UTF-8 is treated more strictly than text that is not JSON: one damaged column
// makes the whole load fail, where an unreadable vision only falls back to its defaults.
TEST(ChargerEtatPouvoir, TexteNonUtf8EchoueEnEntier) {
  // The cases cover JSON columns and plain ones, and also fiche_coeur and lore_fiche, which the
  // loader reads besides the power tables. CAST of a blob to TEXT keeps its bytes as they are,
  // which is how SQLite can be made to hold such a text.
  const std::string cas[] = {
      "UPDATE pouvoir_systeme SET donnees = CAST(X'7B22FF' AS TEXT) WHERE id = 1",
      "UPDATE pouvoir_technique SET donnees = CAST(X'C328' AS TEXT) WHERE id = 22",
      "UPDATE pouvoir_rubrique SET embleme = CAST(X'FF' AS TEXT) WHERE id = 121",
      "UPDATE pouvoir_fiche SET valeurs = CAST(X'EDA080' AS TEXT) WHERE id = 142",
      "UPDATE fiche_coeur SET role = CAST(X'41C0AF' AS TEXT) WHERE fiche_id = 31",
      "UPDATE lore_fiche SET nom = CAST(X'41FF' AS TEXT) WHERE id = 61",
      "UPDATE pouvoir_interaction SET note = CAST(X'F8' AS TEXT) WHERE id = 93",
  };
  for (const auto& modification : cas) {
    // A new base for each case, so that the failure comes from this alteration and not from the
    // one before. The statement is printed with a failed check to tell the cases apart.
    BasePouvoir b;
    b.sql(PROJET_COMPLET);
    b.sql(modification);
    const auto etat = b.sous_verrou([](Connexion& c) { return charger_etat_pouvoir(c, 1); });
    ASSERT_FALSE(etat.has_value()) << modification;
    EXPECT_EQ(etat.error().genre, Erreur::Genre::Base) << modification;
  }
}

TEST(ChargerEtatPouvoir, NombreDeRequetesFixe) {
  BasePouvoir b;
  b.sql(PROJET_COMPLET);
  b.sql("INSERT INTO manga (id, titre) VALUES (4, 'Nu')");
  // Takes the loader as a parameter, so the full state and the free tree are counted in the same
  // way. The counter is made before the load and read after it, on the same connection.
  const auto compter = [&](std::int64_t manga, auto&& charger) {
    return b.sous_verrou([&](Connexion& c) {
      CompteurRequetes compteur(c);
      // EXPECT and not ASSERT: GoogleTest's ASSERT macros return without a value, which a lambda
      // that returns the count does not allow.
      EXPECT_TRUE(charger(c, manga));
      return compteur.nombre();
    });
  };
  const auto etat = [](Connexion& c, std::int64_t m) { return charger_etat_pouvoir(c, m).has_value(); };
  const auto arbre = [](Connexion& c, std::int64_t m) {
    // A state of its own for each count, dropped afterwards; only the number of statements matters
    // here.
    EtatPouvoir e;
    return charger_arbre_libre(c, m, e).has_value();
  };
  // The same statements for a manga without power data as for one with every kind.
  EXPECT_EQ(compter(1, etat), compter(4, etat));
  // An exact number, because equality between the two mangas would still hold if a statement were
  // added for both. A query run once per section or per sheet would show as a higher count for
  // manga 1, which has two of each.
  EXPECT_EQ(compter(1, arbre), 5u);
  EXPECT_EQ(compter(4, arbre), 5u);
}

TEST(ChargerArbreLibre, RemplaceLesQuatreListesSeulement) {
  BasePouvoir b;
  b.sql(PROJET_COMPLET);
  EtatPouvoir etat;
  // Manga 1 of the project has other lore, so this made-up entry can remain only if the function
  // leaves the list alone.
  etat.lore = {{1, "gardé"}};
  // An old level that must disappear: appending to the lists, or skipping those with no row to
  // load, would leave it there.
  etat.niveaux = {{1, 1, 0, "remplacé"}};
  // Having no tree is a success with four empty lists, not an error.
  ASSERT_TRUE(b.sous_verrou([&](Connexion& c) { return charger_arbre_libre(c, 2, etat); }).has_value());
  EXPECT_TRUE(etat.niveaux.empty());
  EXPECT_TRUE(etat.rubriques.empty());
  EXPECT_TRUE(etat.champs.empty());
  EXPECT_TRUE(etat.fiches.empty());
  EXPECT_EQ(etat.lore.size(), 1u);
  // Loads into the same state again, now with rows to read: the lists left empty by manga 2 are
  // filled with those of manga 1.
  ASSERT_TRUE(b.sous_verrou([&](Connexion& c) { return charger_arbre_libre(c, 1, etat); }).has_value());
  EXPECT_EQ(etat.rubriques.size(), 2u);
  // Sheet 141 comes first by its rang of 0, and its bearers are read in order, with the sheet's
  // own fiche_id 31 among them.
  EXPECT_EQ(etat.fiches.front().porteurs, (std::vector<std::int64_t>{31, 32}));
}

}  // namespace
}  // namespace zarn::test
