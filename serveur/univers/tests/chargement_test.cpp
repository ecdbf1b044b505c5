// Loading the world from a real database, and the world document it becomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "kit_test/compteur_requetes.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/univers/document.hpp"
#include "serveur/univers/tests/univers_outils.hpp"

namespace zarn::univers {
namespace {

using test::BaseUnivers;

// The whole document is compared as one string, so key order, number format, sorting and version
// values are all pinned, and a change to any of them fails here. The ids in the expected text
// follow creation order: Port-Brume is 1, Ordre du Sel 2, Kaelan 3.
TEST(ChargementUnivers, DocumentDeReference) {
  BaseUnivers b;
  // Answers stored as an array are matched by position. The blank second entry is dropped without
  // shifting the third, so "La brume" still lands under "enjeu". Colour 9 comes out as 1.
  const auto port = b.lore("Port-Brume", "lieu", R"(["Un port gris", " ", "La brume"])", 9);
  const auto ordre = b.lore("Ordre du Sel", "faction", R"({"fondation":"an 120","but":"Tenir le port"})");
  const auto kaelan = b.lore("Kaelan", "Personnage", "[]", 300);
  b.lien_lore(ordre, port, "controle");
  // Has no WHERE clause, so it must run while the first link is the only one; the link created
  // next keeps a null start.
  b.sql("UPDATE lore_lien SET debut = 100");
  b.lien_lore(port, kaelan, "Autre");
  b.sql("INSERT INTO lore_ere (manga_id, nom, debut, couleur, resume) VALUES (" + std::to_string(b.m) +
        ", 'Âge du Sel', 100, 9, 'Le sel règne.')");
  b.sql("INSERT INTO lore_evenement (manga_id, annee, titre, fiche_id) VALUES (" + std::to_string(b.m) +
        ", 120, 'Fondation de l''Ordre', " + std::to_string(ordre) + ")");
  // Inserted second, hence id 2, yet written first because events come out by year. Year 90
  // precedes the only era, which starts in 100, and that gives the "hors_ere" hint.
  b.sql("INSERT INTO lore_evenement (manga_id, annee, titre, recit, verite) VALUES (" + std::to_string(b.m) +
        ", 90, 'La Noyade', 'Un accident', 'Un \"meurtre\"')");
  // The stored map holds one marker and nothing else. Reading it fills in the rest: default size,
  // empty lists, the "interet" symbol and a period open at both ends. The integer 3 comes back as
  // 3.0.
  b.carte_stockee(R"({"reperes":[{"nom":"Phare","fiche_id":)" + std::to_string(port) + R"(,"x":12.5,"y":3}]})");
  b.image();
  b.sql("INSERT INTO lore_monde (manga_id, reponses) VALUES (" + std::to_string(b.m) +
        R"(, '{"secrets.1":"Le roi vit","coeur.1":"Un monde sans soleil"}'))");
  // One letter away from the sheet "Kaelan", which gives the "nom_proche" hint; the hint quotes
  // the word in its folded form, "kaelin".
  b.idee(b.m, "Kaelin regarde la mer");

  EXPECT_EQ(
      b.document(),
      R"({"fiches":[)"
      // By the stored kind text: "Personnage" sorts before "faction", yet reads as a place.
      R"({"id":3,"genre":"lieu","nom":"Kaelan","resume":"","champs":{},"secret":"","couleur":0,)"
      R"("version":"4509cc28cbfa4c1c92ea056ef53d4d4e"},)"
      R"({"id":2,"genre":"faction","nom":"Ordre du Sel","resume":"","champs":{"but":"Tenir le port","fondation":"an 120"},"secret":"","couleur":0,)"
      R"("version":"699b0307bfabfbbff6d027e4f891b474"},)"
      R"({"id":1,"genre":"lieu","nom":"Port-Brume","resume":"","champs":{"apparence":"Un port gris","enjeu":"La brume"},"secret":"","couleur":1,)"
      R"("version":"5675f14876df53bc940b86cf047fa5e4"}],)"
      R"("liens":[{"id":1,"de":2,"vers":1,"nature":"controle","debut":100,"fin":null},)"
      R"({"id":2,"de":1,"vers":3,"nature":"autre","debut":null,"fin":null}],)"
      R"("eres":[{"id":1,"nom":"Âge du Sel","debut":100,"fin":null,"couleur":1,"resume":"Le sel règne."}],)"
      R"("evenements":[{"id":2,"annee":90,"fin":null,"titre":"La Noyade","fiche_id":null,"recit":"Un accident","verite":"Un \"meurtre\""},)"
      R"({"id":1,"annee":120,"fin":null,"titre":"Fondation de l'Ordre","fiche_id":2,"recit":"","verite":""}],)"
      R"("carte":{"largeur":1000.0,"hauteur":700.0,"fond":null,"image":null,"style":null,"traits":[],"zones":[],"chemins":[],)"
      R"("reperes":[{"nom":"Phare","fiche_id":1,"x":12.5,"y":3.0,"symbole":"interet","periode":{"de":null,"a":null}}],)"
      R"("etiquettes":[],"brouillard":[],"notes":[],"echelle":null,"caches":[],"propositions":[],"terrains":[],"tampons":[],)"
      R"("version":"522de9562c29a217b45bb8172ab3b597"},)"
      R"("images":[{"id":1,"nom":"","genre_image":"image/png","largeur":800.0,"hauteur":600.0,"origine":"import","style":"","parent_id":null}],)"
      R"("monde":{"coeur.1":"Un monde sans soleil","secrets.1":"Le roi vit"},)"
      R"("incoherences":[{"sorte":"nom_proche","fiche_id":3,"nom":"Kaelan","ecrit":"kaelin"},)"
      R"({"sorte":"hors_ere","titre":"La Noyade","annee":90}]})");
}

TEST(ChargementUnivers, MondeVideEtMangaAbsent) {
  BaseUnivers b;
  // A manga with nothing stored still gives every section, with a default map of 1000 by 700 that
  // has its own version.
  EXPECT_EQ(
      b.document(),
      R"({"fiches":[],"liens":[],"eres":[],"evenements":[],"carte":{"largeur":1000.0,"hauteur":700.0,"fond":null,)"
      R"("image":null,"style":null,"traits":[],"zones":[],"chemins":[],"reperes":[],"etiquettes":[],"brouillard":[],)"
      R"("notes":[],"echelle":null,"caches":[],"propositions":[],"terrains":[],"tampons":[],)"
      R"("version":"a82d193ddab798128da4dfd65b5bf2ee"},"images":[],"monde":{},)"
      R"("incoherences":[]})");
  auto absent = b.get("/api/mangas/999/univers");
  test::attendre_erreur(absent, 404, "introuvable", "Cet élément n'existe pas ou plus.");
  // Without the manga check, an unknown id is an empty world.
  auto vide = b.faire([](Connexion& c) { return charger_liens_eres_evenements(c, 999); });
  ASSERT_TRUE(vide);
  EXPECT_TRUE(vide->fiches.empty());
}

TEST(ChargementUnivers, LecturesTolerantes) {
  BaseUnivers b;
  struct Cas {
    const char* stocke;
    Reponses attendu;
  };
  // Unusable stored text reads as no answers instead of an error. Unknown keys such as "a" are
  // kept, and the last of two equal keys wins. Expected keys are in byte order, so "B" comes
  // before "a" and "é" after "b".
  const Cas monde[] = {
      {R"(["a"])", {}},
      {R"({"a":1})", {}},
      {R"({"b":"2","a":"1","B":"x","é":"e"})", {{"B", "x"}, {"a", "1"}, {"b", "2"}, {"é", "e"}}},
      {R"({"a":"1","a":"2"})", {{"a", "2"}}},
      {R"("texte")", {}},
  };
  for (const auto& c : monde) {
    // Replacing lets each case overwrite the previous one's row. The text is pasted between single
    // quotes, so a case must not contain an apostrophe.
    b.sql("INSERT OR REPLACE INTO lore_monde (manga_id, reponses) VALUES (" + std::to_string(b.m) + ", '" + c.stocke +
          "')");
    EXPECT_EQ(b.monde().monde, c.attendu) << c.stocke;
  }
  // Era colours: 9 reads as 1, -3 and 300 as 0; the same year in creation order.
  for (auto couleur : {9, -3, 300})
    b.sql("INSERT INTO lore_ere (manga_id, nom, debut, couleur) VALUES (" + std::to_string(b.m) + ", 'E', 5, " +
          std::to_string(couleur) + ")");
  const auto eres = b.monde().eres;
  // Stops the test here on a wrong count, since the lines below index the vector.
  ASSERT_EQ(eres.size(), 3u);
  EXPECT_EQ(eres[0].couleur, 1);
  EXPECT_EQ(eres[1].couleur, 0);
  EXPECT_EQ(eres[2].couleur, 0);
  EXPECT_LT(eres[0].id, eres[1].id);
  // Links of another manga's sheets are not this world's.
  const auto autre = b.manga("Autre");
  // The two sheets are created as arguments of one call, so C++ does not fix which gets the lower
  // id. The check below does not depend on it.
  b.lien_lore(b.lore("A", "lieu", "[]", 0, autre), b.lore("B", "lieu", "[]", 0, autre), "allie");
  EXPECT_TRUE(b.monde().liens.empty());
}

// Of the five idea statuses, only "brouillon" and "canon" feed the story text. The others must
// stay out, as must another manga's chapters.
TEST(ChargementUnivers, TexteDeLHistoire) {
  BaseUnivers b;
  for (const char* statut : {"brouillon", "canon", "carnet", "ecarte", "reserve"})
    b.idee(b.m, std::string("idée ") + statut, statut);
  const auto p = b.partie(b.m, 1, "Partie");
  const auto a = b.arc(b.m, 1, p, "Arc");
  b.chapitre(a, 1, "Chapitre");
  // Also without a WHERE clause: it runs before the other manga's chapter exists, so only this one
  // gets a summary.
  b.sql("UPDATE chapitre SET resume = 'Résumé'");
  const auto autre = b.manga("Autre");
  b.chapitre(b.arc(autre, 1, std::nullopt, "Arc d'ailleurs"), 1, "Chapitre d'ailleurs");
  const auto texte = *b.faire([&](Connexion& c) { return corpus_mots_cles(c, b.m); });
  // Titles are followed by a space and then the summary, so a part or arc with no summary ends in
  // a bare space before its newline.
  EXPECT_EQ(texte, "idée brouillon\nidée canon\nPartie \nArc \nChapitre Résumé\n");
}

// The world route keeps the story's folded words from one call to the next: whatever was written
// since, through the server's connection or by another one (a sync cycle, another program), shows
// in the next hints, which are always those of a world read afresh.
TEST(ChargementUnivers, MotsRetenusSuiventChaqueEcriture) {
  BaseUnivers b;
  b.lore("Kaelan");
  const auto idee = std::to_string(b.idee(b.m, "Kaelin regarde la mer"));
  const auto autre = b.manga("Autre");
  b.idee(autre, "La mer est calme");
  const http::Routeur routeur = routeur_api(b.etat_serveur());
  // Whether the last call read the story again.
  test::CompteurRequetes requetes(*b.base.etat_->connexion);
  // Recognises a fresh reading by the literal text "FROM idee" among the recorded queries, so
  // rewording that query would break the check. It speaks of the last `document` call only if
  // nothing else has queried the connection since.
  const auto relue = [&] {
    const auto& t = requetes.textes();
    return std::any_of(t.begin(), t.end(),
                       [](const std::string& r) { return r.find("FROM idee") != std::string::npos; });
  };
  const auto document = [&](std::int64_t manga) {
    requetes.remettre_a_zero();
    const auto r =
        BaseUnivers::appeler_sur(routeur, http::Methode::Get, "/api/mangas/" + std::to_string(manga) + "/univers");
    // Throws because a gtest ASSERT needs a function returning void, and this lambda returns the
    // body.
    if (r.statut != 200) throw std::runtime_error("GET univers : " + r.corps);
    return r.corps;
  };
  const auto signale = [](const std::string& doc) { return doc.find(R"("ecrit":"kaelin")") != std::string::npos; };
  // Opens a second connection on the same database file for the one write, so the server's own
  // connection does not carry it.
  const auto ecrire_a_part = [&](const std::string& sql) {
    auto autre_connexion = ouvrir_connexion(b.donnees.chemin() / FICHIER_BASE);
    if (!autre_connexion) throw std::runtime_error(debug_erreur(autre_connexion.error()));
    (*autre_connexion)->exec(sql);
  };

  ASSERT_TRUE(signale(document(b.m)));
  EXPECT_TRUE(relue());
  struct Cas {
    const char* nom;
    std::function<void()> ecrire;
    bool relue;
    bool signale;
  };
  // The cases run in order, each on the state left by the one before. "La mer monte" removes the
  // near miss, the outside write brings it back, and the cancelled write leaves it in place while
  // still causing a new reading.
  const Cas cas[] = {
      {"rien d'écrit", [] {}, false, true},
      {"écrit par le serveur", [&] { b.sql("UPDATE idee SET texte = 'La mer monte' WHERE id = " + idee); }, true,
       false},
      {"écrit par une autre connexion",
       [&] { ecrire_a_part("UPDATE idee SET texte = 'Kaelin revient au port' WHERE id = " + idee); }, true, true},
      {"rien d'écrit depuis", [] {}, false, true},
      {"écrit puis annulé", [&] { b.sql("BEGIN; UPDATE idee SET texte = 'Rien' WHERE id = " + idee + "; ROLLBACK;"); },
       true, true},
      {"un chapitre ajouté après une écriture d'ailleurs",
       [&] {
         // Two writes fall between two calls, the outside one first. The idea loses "Kaelin" and
         // the new chapter title brings it back, so the hint shows only if the chapter was read.
         ecrire_a_part("UPDATE idee SET texte = 'La mer' WHERE id = " + idee);
         b.chapitre(b.arc(b.m, 1), 1, "Kaelin au phare");
       },
       true, true},
      {"le chapitre renommé par le serveur", [&] { b.sql("UPDATE chapitre SET titre = 'Le phare'"); }, true, false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    c.ecrire();
    const auto lu = document(b.m);
    // Must come before `b.document()`, whose own queries could otherwise be taken for those of the
    // call under test.
    EXPECT_EQ(relue(), c.relue);
    EXPECT_EQ(signale(lu), c.signale);
    EXPECT_EQ(lu, b.document()) << "le même monde que lu à neuf";
  }
  // Another project's words are its own, and this one's are read again after them.
  EXPECT_FALSE(signale(document(autre)));
  // No hint is left by now: the idea reads "La mer" and the chapter was renamed "Le phare".
  EXPECT_FALSE(signale(document(b.m)));
  EXPECT_TRUE(relue());
}

}  // namespace
}  // namespace zarn::univers
