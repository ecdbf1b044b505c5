// The saves of the structure workshop through the real server: places and their lore sheets,
// symbols and their appearances, revelations, voices and exchanges.
#include <gtest/gtest.h>

#include "serveur/atelier/tests/atelier_outils.hpp"

namespace zarn {
namespace {

using test::lire_json;

// Posts saves of places, symbols, revelations, voices and exchanges to a test server, then checks
// the reply and the rows left in the database. The fixture creates two mangas first: the base path
// is fixed on manga 1, and the second one supplies ids that manga 1 must not reach. Successful
// saves mostly go through enregistrer, which reads the page first to add the current version,
// while refusals are tables of complete requests given to test::verifier_refus. The last test
// builds its own bodies, because it has to send a version that is already out of date.
struct Tovik : test::ServeurScenes {
  std::int64_t m = b.manga("M");
  std::int64_t autre = b.manga("Autre");
  std::string base = "/api/mangas/1/atelier/tovik/";

  // A change goes with the version of the record as the page shows it now, as the screen sends it
  // (a record the page does not show: a version that names nothing).
  test::ReponseTest enregistrer(const std::string& genre, const std::string& corps) const {
    // The body is parsed only to see whether a version is needed. A missing key counts as 0, a new
    // record, and such a body leaves unchanged through the last return, as does text that is not
    // JSON or a body that already has a version.
    auto j = json::lire(corps);
    // A voice has no id of its own: it is found by its character sheet, so the same lookup has to
    // compare fiche_id for that kind.
    const std::string cle = genre == "voix" ? "fiche_id" : "id";
    if (j && j->is_object() && !j->contains("version") && j->value(cle, json::Json(0)) != 0) {
      const auto page = json::lire(get("/api/mangas/1/atelier/tovik").corps).value();
      // Turns the kind in the path into the page's list name: voix stays voix, lieu becomes lieux,
      // the rest take an s. The page is const, so a kind whose list is absent from it must not get
      // here.
      const std::string liste = genre == "voix" ? "voix" : genre == "lieu" ? "lieux" : genre + "s";
      (*j)["version"] = "v";
      // If no row matches, the placeholder stays and the server receives a version for a record it
      // cannot find. That is how id 99 in the symbol test gets its 404.
      for (const auto& r : page[liste])
        if (r[cle] == (*j)[cle]) (*j)["version"] = r["version"];
      return post(base + genre, json::ecrire(*j));
    }
    // An array of the values in field order, whole: the version last.
    if (j && j->is_array() && !j->empty() && (*j)[0] != 0) {
      const auto page = json::lire(get("/api/mangas/1/atelier/tovik").corps).value();
      const std::string liste = genre == "voix" ? "voix" : genre == "lieu" ? "lieux" : genre + "s";
      json::Json version = "v";
      for (const auto& r : page[liste])
        if (r[cle] == (*j)[0]) version = r["version"];
      j->push_back(version);
      return post(base + genre, json::ecrire(*j));
    }
    return post(base + genre, corps);
  }
};

// Each é takes two bytes in UTF-8, so n characters make 2n bytes. A limit counted in bytes would
// therefore give a different length from one counted in characters.
std::string multi(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "é";
  return s;
}

TEST(TovikLieux, FicheDuLieuTrouveeOuCreee) {
  Tovik e;
  // Covers three rules at once: the name is trimmed before it is stored, a null lore_id asks for a
  // sheet to be found or created by name, and the lore_nom sent by the client is ignored in favour
  // of the sheet's real name.
  auto r = e.enregistrer("lieu", R"({"id":0,"nom":" La Forge ","role":"arene","lore_id":null,"lore_nom":"autre"})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  auto etat = lire_json(r.corps);
  EXPECT_EQ(etat["lieux"][0]["lore_nom"], "La Forge");
  EXPECT_EQ(etat["fiches_lore"], lire_json(R"([[1,"La Forge"]])"));
  EXPECT_EQ(e.b.ligne("SELECT manga_id, genre, nom, resume, reponses, secret, couleur FROM lore_fiche"),
            "1|lieu|La Forge||[]||0");
  // Same name in other letters: the same sheet; a sheet of another kind is not found by name.
  e.enregistrer("lieu", R"({"nom":"la forge"})");
  // This region sheet takes id 2, so the place Port cannot reuse it and gets a new sheet of kind
  // lieu, id 3.
  test::lore(e.b, e.m, "region", "Port");
  e.enregistrer("lieu", R"({"nom":"Port"})");
  // Letter case is folded for ASCII only: "la forge" found "La Forge", but Ê and ê stay different,
  // so FORÊT and forêt end up with sheets 4 and 5.
  e.enregistrer("lieu", R"({"nom":"FORÊT"})");
  e.enregistrer("lieu", R"({"nom":"forêt"})");
  EXPECT_EQ(e.b.ligne("SELECT group_concat(genre || ':' || nom, ',') FROM lore_fiche"),
            "lieu:La Forge,region:Port,lieu:Port,lieu:FORÊT,lieu:forêt");
  EXPECT_EQ(e.b.ligne("SELECT group_concat(nom || ':' || lore_id || ':' || rang, ',') FROM atelier_lieu"),
            "La Forge:1:1,la forge:1:2,Port:3:3,FORÊT:4:4,forêt:5:5");
  // Two "lieu" sheets of one name: the lower id.
  test::lore(e.b, e.m, "lieu", "Double");
  test::lore(e.b, e.m, "lieu", "double ");
  // The two sheets added above have ids 6 and 7. The place links to 6 and creates no third sheet.
  e.enregistrer("lieu", R"({"nom":"DOUBLE"})");
  EXPECT_EQ(e.b.ligne("SELECT lore_id FROM atelier_lieu ORDER BY id DESC LIMIT 1"), "6");

  // The author's sheet, of any kind, is kept whatever the name; renaming keeps the link.
  auto choisi = e.enregistrer("lieu", R"({"id":1,"nom":"Fonderie","lore_id":3,"reflet":"x"})");
  ASSERT_EQ(choisi.statut, 200);
  // The update writes the whole record: the role arene, missing from the body, is now empty. The
  // rang is not part of what a save changes and stays 1.
  EXPECT_EQ(e.b.ligne("SELECT nom, role, reflet, lore_id, rang FROM atelier_lieu WHERE id = 1"), "Fonderie||x|3|1");
  // An array of the id and the name.
  EXPECT_EQ(e.enregistrer("lieu", R"([0,"Le Quai"])").statut, 200);
  // The array stopped after the name, and the fields it left out are stored as empty text instead
  // of being refused.
  EXPECT_EQ(e.b.ligne("SELECT role, reflet, changement FROM atelier_lieu WHERE nom = 'Le Quai'"), "||");
}

TEST(TovikLieux, RoleEtLongueurs) {
  Tovik e;
  // A role must match a known word exactly, with no trimming and no case folding. An unknown one
  // is saved as empty with status 200, unlike the genre of a revelation, which is refused.
  const std::vector<std::pair<std::string, std::string>> roles{{"arene", "arene"}, {"Arene", ""}, {" arene", ""},
                                                               {"arena", ""},      {"", ""},      {"retour", "retour"}};
  for (const auto& [envoye, garde] : roles) {
    auto r = e.enregistrer("lieu", json::ecrire(json::Json{{"nom", "L"}, {"role", envoye}}));
    ASSERT_EQ(r.statut, 200);
    EXPECT_EQ(e.b.ligne("SELECT role FROM atelier_lieu ORDER BY id DESC LIMIT 1"), garde) << envoye;
  }
  // Shows that trimming comes before cutting. Without its leading space the name has 300
  // characters; the first 200 are the 199 n and the inner space, and that space stays because
  // nothing trims again after the cut.
  const std::string nom = " " + std::string(199, 'n') + " " + std::string(100, 'x');
  // 4500 é are cut to 4000 characters, not bytes, since SQLite's length counts characters in text.
  // The rang 99 sent here is ignored: the six places saved by the loop make the next one 7.
  e.enregistrer("lieu", json::ecrire(json::Json{{"nom", nom}, {"reflet", multi(4500)}, {"rang", 99}}));
  EXPECT_EQ(e.b.ligne("SELECT nom, length(reflet), rang FROM atelier_lieu ORDER BY id DESC LIMIT 1"),
            std::string(199, 'n') + " |4000|7");
}

TEST(TovikLieux, RefusSansRienLaisser) {
  Tovik e;
  const auto fiche_autre = test::lore(e.b, e.autre, "lieu", "Ailleurs");
  // Written straight into the table so that manga 2 owns a place with a known id, which the
  // requests on manga 1 then try to change.
  e.b.sql("INSERT INTO atelier_lieu (id, manga_id, rang, nom) VALUES (5, 2, 1, 'Chez eux')");
  const std::string introuvable = "Cet élément n'existe pas ou plus.";
  // The cases fix the order of the checks: body shape, manga, name, then the linked sheet. They
  // also separate absent from null: a missing reflet is accepted as empty, but a null one fails to
  // deserialize, while lore_id may be null. A foreign id and an unknown id get the same 404
  // message, so the reply does not tell which it was.
  const std::vector<test::CasRefus> cas{
      {"nom blanc", "POST", e.base + "lieu", R"({"nom":"   "})", 422, "Donne un nom au lieu."},
      {"manga d'abord", "POST", "/api/mangas/9/atelier/tovik/lieu", R"({"nom":""})", 404, introuvable},
      {"nom avant la fiche", "POST", e.base + "lieu", R"({"nom":"","lore_id":)" + std::to_string(fiche_autre) + "}",
       422, "Donne un nom au lieu."},
      {"fiche d'un autre manga", "POST", e.base + "lieu",
       R"({"nom":"x","lore_id":)" + std::to_string(fiche_autre) + "}", 404, introuvable},
      {"fiche 0", "POST", e.base + "lieu", R"({"nom":"x","lore_id":0})", 404, introuvable},
      // The place is checked before its sheet is looked for: no new sheet stays behind.
      {"lieu d'un autre manga", "POST", e.base + "lieu", R"({"id":5,"nom":"Nouvelle fiche","version":"v"})", 404,
       introuvable},
      {"id nul", "POST", e.base + "lieu", R"({"id":null,"nom":"x"})", 422, "Failed to deserialize the JSON body"},
      {"texte nul", "POST", e.base + "lieu", R"({"nom":"x","reflet":null})", 422,
       "Failed to deserialize the JSON body"},
      {"id fractionnaire", "POST", e.base + "lieu", R"({"id":1.5,"nom":"x"})", 422,
       "Failed to deserialize the JSON body"},
  };
  test::verifier_refus(e, cas);
  // The one sheet left is the one made for manga 2 above. A sheet created before the refusal, for
  // example one named "Nouvelle fiche", would make this 2.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM lore_fiche"), 1);
  EXPECT_EQ(e.b.ligne("SELECT group_concat(nom) FROM atelier_lieu"), "Chez eux");
}

TEST(TovikSymboles, ApparitionsRemplacees) {
  Tovik e;
  // The last argument is the position in the story. Keeping the ids in variables lets the expected
  // order be written without assuming which id each scene gets.
  const auto s1 = e.b.scene(e.m, "Un", 1), s2 = e.b.scene(e.m, "Deux", 2), s3 = e.b.scene(e.m, "Trois", 3);
  const auto ailleurs = e.b.scene(e.autre, "Ailleurs", 1);
  const auto v = [](std::int64_t x) { return std::to_string(x); };
  // Sent in any order, a scene twice: one appearance each, the later sense kept, story order back.
  auto r = e.enregistrer("symbole", R"({"nom":"Sabre","debut":" rouillé ","apparitions":[{"scene_id":)" + v(s3) +
                                        R"(,"sens":"a"},[)" + v(s1) + R"(," b "],{"scene_id":)" + v(s3) +
                                        R"(,"sens":"c","extra":1}]})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  auto symbole = lire_json(r.corps)["symboles"][0];
  EXPECT_EQ(symbole["debut"], "rouillé");
  // Sent as s3 "a", s1 " b ", s3 "c": the second s3 replaces the first, the sense is trimmed, the
  // unknown field extra is ignored, and s1 comes back first because it is earlier in the story. An
  // appearance may be an object or an array of scene and sense.
  EXPECT_EQ(symbole["apparitions"],
            lire_json(R"([{"scene_id":)" + v(s1) + R"(,"sens":"b"},{"scene_id":)" + v(s3) + R"(,"sens":"c"}])"));
  const auto id = symbole["id"].get<std::int64_t>();

  // One bad scene: refused, and the symbol keeps its name, texts and appearances.
  const std::string avant = e.b.ligne(
      "SELECT nom, debut, (SELECT group_concat(scene_id || sens) FROM atelier_apparition) "
      "FROM atelier_symbole");
  // In the first body a valid scene comes before the foreign one, so a save that wrote as it went
  // would leave s2 behind. An appearance without scene_id is a 404, like a scene that does not
  // exist. Symbol 99 also gets 404 and not 409: a record must exist before its version matters.
  for (const std::string& corps :
       std::vector<std::string>{R"({"id":)" + v(id) + R"(,"nom":"Autre","apparitions":[{"scene_id":)" + v(s2) +
                                    R"(},{"scene_id":)" + v(ailleurs) + "}]}",
                                R"({"id":)" + v(id) + R"(,"nom":"Autre","apparitions":[{"sens":"sans scène"}]})",
                                R"({"id":99,"nom":"Autre"})"}) {
    EXPECT_EQ(e.enregistrer("symbole", corps).statut, 404) << corps;
    EXPECT_EQ(e.b.ligne("SELECT nom, debut, (SELECT group_concat(scene_id || sens) FROM atelier_apparition) "
                        "FROM atelier_symbole"),
              avant);
  }
  // The blank name is reported before the foreign scene is looked at, hence 422 and not 404.
  EXPECT_EQ(e.enregistrer("symbole", R"({"nom":"  ","apparitions":[{"scene_id":)" + v(ailleurs) + "}]}").statut, 422);

  // Every update replaces everything: no apparitions, no fin.
  EXPECT_EQ(e.enregistrer("symbole", R"({"id":)" + v(id) + R"(,"nom":"Sabre","fin":""})").statut, 200);
  // Leaving the list out empties it. A client that wants to keep the appearances has to send them
  // again with every save.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_apparition"), 0);
  // Absent and null differ here too: the save above without apparitions passed, but an explicit
  // null is refused.
  EXPECT_EQ(e.enregistrer("symbole", R"({"nom":"x","apparitions":null})").statut, 422);
  EXPECT_EQ(e.enregistrer("symbole", R"([0,"Clé","","",[[)" + v(s2) + R"(,""]]])").statut, 200);
  // Rang 2 follows Sabre at 1, so the refused symbol "x" just before did not use up a place in the
  // list.
  EXPECT_EQ(e.b.ligne("SELECT nom, rang FROM atelier_symbole ORDER BY id DESC LIMIT 1"), "Clé|2");
  EXPECT_EQ(e.b.ligne("SELECT scene_id, sens FROM atelier_apparition"), v(s2) + "|");
}

TEST(TovikRevelations, ForceEtGenre) {
  Tovik e;
  struct Cas {
    const char* corps;
    int statut;
    const char* ligne;  // genre|force stored
  };
  // Force is brought into 1 to 3: 0 and -7 become 1, while 9 and 127 become 3. A fraction, or a
  // number outside a signed byte such as 200 or -129, is refused before that step. Genre defaults
  // to revelation when absent but must otherwise match exactly; null and a capital letter are
  // refused.
  const std::vector<Cas> cas{
      {R"({"texte":"a"})", 200, "revelation|1"},
      {R"({"texte":"a","force":0})", 200, "revelation|1"},
      {R"({"texte":"a","force":-7})", 200, "revelation|1"},
      {R"({"texte":"a","force":2})", 200, "revelation|2"},
      {R"({"texte":"a","force":9,"genre":"retournement"})", 200, "retournement|3"},
      {R"({"texte":"a","force":127})", 200, "revelation|3"},
      {R"({"texte":"a","force":200})", 422, ""},
      {R"({"texte":"a","force":-129})", 422, ""},
      {R"({"texte":"a","force":2.5})", 422, ""},
      {R"({"texte":"a","genre":"twist"})", 422, ""},
      {R"({"texte":"a","genre":"Retournement"})", 422, ""},
      {R"({"texte":"a","genre":null})", 422, ""},
      {R"({})", 422, ""},
      {R"({"texte":" \n "})", 422, ""},
  };
  for (const auto& c : cas) {
    // Counted again for each case, because accepted cases keep adding rows to the same database.
    const auto avant = e.b.entier("SELECT count(*) FROM atelier_revelation");
    auto r = e.enregistrer("revelation", c.corps);
    EXPECT_EQ(r.statut, c.statut) << c.corps << r.corps;
    if (c.statut == 200)
      EXPECT_EQ(e.b.ligne("SELECT genre, force FROM atelier_revelation ORDER BY id DESC LIMIT 1"), c.ligne) << c.corps;
    else
      EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_revelation"), avant) << c.corps;
  }
  // A missing text is treated as a blank one and gets the workshop's own message, not the
  // deserialization error.
  EXPECT_EQ(lire_json(e.enregistrer("revelation", "{}").corps)["message"], "Dis en quelques mots ce qui est révélé.");
}

TEST(TovikRevelations, ChapitreEtMiseAJour) {
  Tovik e;
  const auto ch = e.b.chapitre(e.m);
  const auto ch_autre = e.b.chapitre(e.autre);
  const auto v = [](std::int64_t x) { return std::to_string(x); };
  // After trimming, 3999 t, a space and 1000 x remain. The cut at 4000 keeps the t and the space,
  // so the stored text ends with a space.
  const std::string texte = "  " + std::string(3999, 't') + " " + std::string(1000, 'x');
  auto r = e.enregistrer("revelation", json::ecrire(json::Json{{"texte", texte}, {"chapitre_id", ch}, {"force", 2}}));
  ASSERT_EQ(r.statut, 200) << r.corps;
  // The long text is compared inside SQL, so the expected line holds 1 for "equal" instead of 4000
  // characters.
  EXPECT_EQ(e.b.ligne("SELECT texte = '" + std::string(3999, 't') + " ', chapitre_id, rang FROM atelier_revelation"),
            "1|" + v(ch) + "|1");
  // An update without chapter or force takes it off its chapter, force 1, same rang.
  e.enregistrer("revelation", R"({"texte":"autre"})");
  EXPECT_EQ(e.enregistrer("revelation", R"({"id":1,"texte":"nouveau"})").statut, 200);
  // The second revelation created just before holds rang 2, so an update that took the next free
  // rang would show 3 here instead of 1.
  EXPECT_EQ(e.b.ligne("SELECT texte, chapitre_id, force, rang FROM atelier_revelation WHERE id = 1"),
            "nouveau|<NULL>|1|1");
  EXPECT_EQ(lire_json(e.get("/api/mangas/1/atelier/tovik").corps)["revelations"][0]["texte"], "nouveau");

  const std::string introuvable = "Cet élément n'existe pas ou plus.";
  e.b.sql("INSERT INTO atelier_revelation (id, manga_id, rang, texte) VALUES (9, 2, 1, 'chez eux')");
  // The blank text is reported before the foreign chapter, and an unknown manga before both. A
  // chapter of another manga and one that does not exist give the same answer.
  const std::vector<test::CasRefus> cas{
      {"chapitre d'un autre manga", "POST", e.base + "revelation", R"({"texte":"a","chapitre_id":)" + v(ch_autre) + "}",
       404, introuvable},
      {"chapitre absent", "POST", e.base + "revelation", R"({"texte":"a","chapitre_id":999})", 404, introuvable},
      {"texte avant chapitre", "POST", e.base + "revelation", R"({"texte":"","chapitre_id":)" + v(ch_autre) + "}", 422,
       "Dis en quelques mots ce qui est révélé."},
      {"manga d'abord", "POST", "/api/mangas/9/atelier/tovik/revelation", "{}", 404, introuvable},
      {"révélation d'un autre manga", "POST", e.base + "revelation", R"({"id":9,"texte":"a","version":"v"})", 404,
       introuvable},
      {"id nul", "POST", e.base + "revelation", R"({"id":null,"texte":"a"})", 422,
       "Failed to deserialize the JSON body"},
  };
  test::verifier_refus(e, cas);
  EXPECT_EQ(e.b.ligne("SELECT texte FROM atelier_revelation WHERE id = 9"), "chez eux");
  // Two revelations saved in manga 1 and the one inserted for manga 2; a row left by a refused
  // request would raise the count.
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_revelation"), 3);
}

TEST(TovikVoix, UneParPersonnage) {
  Tovik e;
  const auto rin = test::fiche(e.b, e.m, "personnage", "Rin");
  const auto univers = test::fiche(e.b, e.m, "univers", "Empire");
  const auto loin = test::fiche(e.b, e.autre, "personnage", "Loin");
  const auto v = [](std::int64_t x) { return std::to_string(x); };
  // Rin has no stored voice yet, but the page lists her all the same with a version, which is
  // where enregistrer finds the one this first save needs. The name sent is ignored: the reply
  // shows the sheet's name.
  auto r =
      e.enregistrer("voix", R"({"fiche_id":)" + v(rin) + R"(,"nom":"Autre nom","maniere":" sèche ","mots":"bon"})");
  ASSERT_EQ(r.statut, 200) << r.corps;
  auto voix = lire_json(r.corps)["voix"][0];
  EXPECT_EQ(voix["version"].get<std::string>().size(), 32u);
  // The version is removed so that the remaining fields can be compared exactly; its length was
  // checked just above.
  voix.erase("version");
  EXPECT_EQ(voix, lire_json(R"({"fiche_id":)" + v(rin) +
                            R"(,"nom":"Rin","maniere":"sèche","mots":"bon","tics":"","jamais":""})"));
  // Values in field order: sheet, name, maniere, mots, tics, jamais. The same sheet saved again
  // replaces its row, so the count stays 1, the blank maniere becomes empty and jamais is cut from
  // 4001 to 4000.
  e.enregistrer("voix", json::ecrire(json::Json::array({rin, "", " ", "", "", std::string(4001, 'j')})));
  EXPECT_EQ(e.b.ligne("SELECT count(*), maniere, mots, length(jamais) FROM atelier_voix"), "1|||4000");

  const std::string introuvable = "Cet élément n'existe pas ou plus.";
  // A missing fiche_id is a 404, a null one a 422. A sheet of kind univers is answered as if it
  // did not exist, since voices belong to characters.
  const std::vector<test::CasRefus> cas{
      {"sans fiche", "POST", e.base + "voix", R"({"maniere":"x"})", 404, introuvable},
      {"fiche d'univers", "POST", e.base + "voix", R"({"fiche_id":)" + v(univers) + R"(,"version":"v"})", 404,
       introuvable},
      {"fiche d'un autre manga", "POST", e.base + "voix", R"({"fiche_id":)" + v(loin) + R"(,"version":"v"})", 404,
       introuvable},
      {"manga absent", "POST", "/api/mangas/9/atelier/tovik/voix", R"({"fiche_id":)" + v(rin) + R"(,"version":"v"})",
       404, introuvable},
      {"fiche nulle", "POST", e.base + "voix", R"({"fiche_id":null})", 422, "Failed to deserialize the JSON body"},
  };
  test::verifier_refus(e, cas);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_voix"), 1);
  // The voice goes with its sheet.
  e.b.sql("DELETE FROM fiche WHERE id = " + v(rin));
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_voix"), 0);
}

TEST(TovikEchanges, TitreSceneEtTextes) {
  Tovik e;
  const auto scene = e.b.scene(e.m, "Port", 1);
  const auto ailleurs = e.b.scene(e.autre, "Ailleurs", 1);
  const auto v = [](std::int64_t x) { return std::to_string(x); };
  const std::string titre = std::string(199, 't') + " " + multi(100);
  auto r = e.enregistrer(
      "echange", json::ecrire(json::Json{{"titre", titre}, {"scene_id", scene}, {"dit", "  dit "}, {"rang", 50}}));
  ASSERT_EQ(r.statut, 200) << r.corps;
  // The title is cut to 200 characters, 199 t and the space, before the first é. The rang 50 sent
  // is ignored and the first exchange gets 1.
  EXPECT_EQ(e.b.ligne("SELECT titre, scene_id, dit, veut, rang FROM atelier_echange"),
            std::string(199, 't') + " |" + v(scene) + "|dit||1");
  // A save without scene_id detaches it; its rang stays.
  e.enregistrer("echange", R"({"titre":"Deuxième"})");
  EXPECT_EQ(e.enregistrer("echange", R"({"id":1,"titre":"Rin à Jo","cache":"peur"})").statut, 200);
  EXPECT_EQ(e.b.ligne("SELECT titre, scene_id, cache, rang FROM atelier_echange WHERE id = 1"),
            "Rin à Jo|<NULL>|peur|1");
  EXPECT_EQ(e.b.ligne("SELECT rang FROM atelier_echange WHERE id = 2"), "2");

  const std::string introuvable = "Cet élément n'existe pas ou plus.";
  e.b.sql("INSERT INTO atelier_echange (id, manga_id, rang, titre) VALUES (9, 2, 1, 'chez eux')");
  // A filled dit and veut do not make up for a blank title. As for the other kinds, the manga is
  // checked first, then the title, then the scene.
  const std::vector<test::CasRefus> cas{
      {"titre blanc, textes pleins", "POST", e.base + "echange", R"({"titre":" ","dit":"a","veut":"b"})", 422,
       "Donne un nom à l'échange (qui parle à qui)."},
      {"manga d'abord", "POST", "/api/mangas/9/atelier/tovik/echange", R"({"titre":""})", 404, introuvable},
      {"titre avant la scène", "POST", e.base + "echange", R"({"titre":"","scene_id":)" + v(ailleurs) + "}", 422,
       "Donne un nom à l'échange (qui parle à qui)."},
      {"scène d'un autre manga", "POST", e.base + "echange", R"({"titre":"x","scene_id":)" + v(ailleurs) + "}", 404,
       introuvable},
      {"scène absente", "POST", e.base + "echange", R"({"titre":"x","scene_id":999})", 404, introuvable},
      {"échange d'un autre manga", "POST", e.base + "echange", R"({"id":9,"titre":"x","version":"v"})", 404,
       introuvable},
  };
  test::verifier_refus(e, cas);
  EXPECT_EQ(e.b.entier("SELECT count(*) FROM atelier_echange"), 3);
  EXPECT_EQ(e.b.ligne("SELECT titre FROM atelier_echange WHERE id = 9"), "chez eux");
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// Two tabs read a record of the structure workshop; the newer one's change is saved, the older
// one's change over the same version is refused (409) and leaves what the newer one saved.
TEST(TovikVersions, UnOngletPlusAncienNEcrasePasCeQuUnAutreAEnregistre) {
  struct Cas {
    std::string genre, liste, cle;
    std::string creation;         // the body that creates the record
    std::string nouveau, ancien;  // the two changes, the record's key added
    std::string requete, garde;   // what the newer change left
  };
  const std::vector<Cas> cas{
      {"lieu", "lieux", "id", R"({"nom":"Port"})", R"({"nom":"Port","reflet":"le calme"})",
       R"({"nom":"Havre","reflet":""})", "SELECT nom || '|' || reflet FROM atelier_lieu", "Port|le calme"},
      {"symbole", "symboles", "id", R"({"nom":"Sabre"})", R"({"nom":"Sabre","debut":"rouillé"})",
       R"({"nom":"Lame","debut":""})", "SELECT nom || '|' || debut FROM atelier_symbole", "Sabre|rouillé"},
      {"revelation", "revelations", "id", R"({"texte":"Le père vit"})", R"({"texte":"Le père vit","force":3})",
       R"({"texte":"La mère vit","force":1})", "SELECT texte || '|' || force FROM atelier_revelation", "Le père vit|3"},
      {"voix", "voix", "fiche_id", "", R"({"maniere":"sèche"})", R"({"mots":"bon"})",
       "SELECT maniere || '|' || mots FROM atelier_voix", "sèche|"},
      {"echange", "echanges", "id", R"({"titre":"Rin à Jo"})", R"({"titre":"Rin à Jo","dit":"a"})",
       R"({"titre":"Jo à Rin","dit":""})", "SELECT titre || '|' || dit FROM atelier_echange", "Rin à Jo|a"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.genre);
    // A fresh server for each kind, so the manga is 1 and the record under test is the first of
    // its list.
    test::ServeurScenes e;
    e.b.manga("M");
    const auto rin = test::fiche(e.b, 1, "personnage", "Rin");
    const std::string cible = "/api/mangas/1/atelier/tovik/" + c.genre;
    // The voice case has no creation body: the page already shows a row for Rin's sheet, and its
    // version is enough for a first save.
    if (!c.creation.empty()) {
      ASSERT_EQ(e.post(cible, c.creation).statut, 200);
    }
    const auto lu = lire_json(e.get("/api/mangas/1/atelier/tovik").corps)[c.liste][0];
    // Both changes carry the version read once in lu. Using Tovik's enregistrer here would fetch
    // the new version before the second post and hide the conflict.
    const auto corps = [&](const std::string& texte) {
      auto j = lire_json(texte);
      j[c.cle] = c.cle == "id" ? lu["id"] : json::Json(rin);
      j["version"] = lu["version"];
      return json::ecrire(j);
    };
    ASSERT_EQ(e.post(cible, corps(c.nouveau)).statut, 200);
    EXPECT_EQ(e.b.ligne(c.requete), c.garde);
    const auto refus = e.post(cible, corps(c.ancien));
    EXPECT_EQ(refus.statut, 409) << refus.corps;
    EXPECT_EQ(lire_json(refus.corps)["code"], "change_ailleurs");
    // The older change would have altered this line in every case, so an equal result shows that
    // the refused body wrote nothing.
    EXPECT_EQ(e.b.ligne(c.requete), c.garde);
  }
}

}  // namespace
}  // namespace zarn
