// A whole manuscript import against the real program: a mixed corpus uploaded, analysed, reviewed
// by a stand-in for the model marketplace, validated into a new project and into an existing one,
// then found again through the project's own screens' routes; and a validation refused late that
// leaves the database as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "kit_test/client_http.hpp"
#include "kit_test/faux_serveur.hpp"
#include "kit_test/pdf.hpp"
#include "kit_test/png.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/roman.hpp"
#include "kit_test/zarn_lance.hpp"
#include "kit_test/zip.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

// Builds a one-part Word file. Each pair is a paragraph's text and its style id, and an empty
// style leaves out the w:pPr block, giving a plain body paragraph. The text goes into the XML
// unescaped, so it must hold no & or <.
std::string docx(const std::vector<std::pair<std::string, std::string>>& paragraphes) {
  std::string xml = "<?xml version=\"1.0\"?><w:document><w:body>";
  for (const auto& [texte, style] : paragraphes) {
    xml += "<w:p>";
    if (!style.empty()) xml += "<w:pPr><w:pStyle w:val=\"" + style + "\"/></w:pPr>";
    xml += "<w:r><w:t xml:space=\"preserve\">" + texte + "</w:t></w:r></w:p>";
  }
  return zip_entrees({{"word/document.xml", xml + "</w:body></w:document>"}});
}

// Builds a one-chapter book along the chain a reader follows: the container names content.opf, its
// spine points to item c0, and the manifest resolves c0 to c0.xhtml beside it in OEBPS. The
// mimetype entry stays first, as the EPUB container format requires.
std::string epub(const std::string& document) {
  return zip_entrees({{"mimetype", "application/epub+zip", false},
                      {"META-INF/container.xml",
                       "<container><rootfiles><rootfile full-path=\"OEBPS/content.opf\"/></rootfiles></container>"},
                      {"OEBPS/c0.xhtml", "<html><body>" + document + "</body></html>"},
                      {"OEBPS/content.opf",
                       "<package><manifest><item id=\"c0\" href=\"c0.xhtml\"/></manifest>"
                       "<spine><itemref idref=\"c0\"/></spine></package>"}});
}

struct Zarn {
  RepertoireTemporaire donnees;
  FauxServeur marche;
  std::optional<Processus> processus;
  std::uint16_t port = 0;
  std::string jeton;

  Zarn() {
    const auto adresse = lancer_zarn(processus, donnees.chemin(), {{"ZARN_OPENROUTER_ADRESSE", marche.adresse()}});
    port = adresse.port;
    jeton = adresse.jeton;
  }
  ~Zarn() {
    processus->signaler(SIGINT);
    processus->attendre_fin();
  }

  // Sends one request with the session token. An empty body carries no Content-Type, so `type`
  // counts only when there is something to send.
  ReponseTest envoyer(std::string methode, std::string cible, std::string corps = {},
                      std::string type = "application/json") const {
    RequeteTest r;
    r.methode = std::move(methode);
    r.cible = std::move(cible);
    r.corps = std::move(corps);
    r.entetes.emplace_back("x-zarn-jeton", jeton);
    if (!r.corps.empty()) r.entetes.emplace_back("Content-Type", std::move(type));
    return envoyer_http(port, r);
  }
  // Uses EXPECT because the ASSERT macros cannot return from a function that gives back a value. A
  // body that does not parse becomes a null Json, and the caller's own checks then fail.
  Json get(const std::string& cible) const {
    auto r = envoyer("GET", cible);
    EXPECT_EQ(r.statut, 200) << cible << " " << r.corps;
    return json::lire(r.corps).value_or(Json());
  }

  // Links the author's model account through the sign-in return, as the browser does.
  void lier_modele() {
    marche.repondre("POST", "/api/v1/auth/keys", ReponseScriptee::json(R"({"key":"sk-or"})"));
    auto connexion = json::lire(envoyer("POST", "/api/ia/connexion").corps);
    ASSERT_TRUE(connexion);
    const std::string lien = (*connexion)["lien_connexion"];
    // "&state=" is 7 characters long, so the rest of the link is taken as the state. This relies
    // on state being the last parameter.
    const std::string state = lien.substr(lien.find("&state=") + 7);
    ASSERT_EQ(envoyer("GET", "/api/ia/retour?code=essai&state=" + state).statut, 200);
  }

  // Opens an import, uploads the files, starts it and polls it until it ends; its number and the
  // last status object.
  std::pair<std::uint64_t, Json> importer(const std::vector<std::pair<std::string, std::string>>& fichiers) const {
    auto r = envoyer("POST", "/api/import");
    const auto id = json::lire(r.corps)->at("id").get<std::uint64_t>();
    const std::string base = "/api/import/" + std::to_string(id);
    // The files go up one by one, and each reply is the count so far: "1" after the first, "2"
    // after the second. Names are put into the query unencoded, so they must need no escaping.
    for (std::size_t i = 0; i < fichiers.size(); ++i) {
      auto envoi =
          envoyer("POST", base + "/fichier?nom=" + fichiers[i].first, fichiers[i].second, "application/octet-stream");
      EXPECT_EQ(envoi.corps, std::to_string(i + 1)) << fichiers[i].first;
    }
    EXPECT_EQ(envoyer("POST", base + "/analyser").corps, "null");
    // The analysis goes on after its request returns, hence the polling. Past 60 seconds the loop
    // gives back the last status, still "en_cours", so the caller's check for "fini" fails instead
    // of the test hanging.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    Json etat;
    for (;;) {
      etat = get(base);
      if (etat["etat"] != "en_cours" || std::chrono::steady_clock::now() > fin) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {id, etat};
  }
};

}  // namespace

TEST(ImportBoutEnBout, CorpusRelecturesEtValidations) {
  Zarn z;
  z.lier_modele();
  const std::string suite = docx({{"Chapitre 3 : Le retour", "Heading1"},
                                  {"Ren revint au village de Kosa avec Aiko.", ""},
                                  {"Sa magie lui permet de voler, dit Aiko à Ren.", ""}});
  const std::string tome = epub("<h1>Chapitre 4 : L'aube</h1><p>Aiko quitta Kosa en 1852.</p>");
  const std::string annexe =
      document_pdf({{texte_pdf("Chapitre 5") + texte_pdf("Kenji se souvint de Kosa et d'Aiko.", 700)}});
  // One file of each kind. The first image must come back as map 1 and the second under chapter 2,
  // both checked below.
  auto [id, etat] = z.importer({{"roman.txt", ROMAN},
                                {"suite.docx", suite},
                                {"tome.epub", tome},
                                {"annexe.pdf", annexe},
                                {"carte-du-monde.png", entete_png(800, 600)},
                                {"chapitre-2.png", entete_png(1200, 1800)}});
  EXPECT_EQ(id, 1u);  // numbers start at 1 in a fresh process
  ASSERT_EQ(etat["etat"], "fini") << etat.dump();
  EXPECT_EQ(etat["pourcent"], 100);
  Json analyse = etat["analyse"];
  ASSERT_EQ(analyse["fichiers"].size(), 6u);
  for (const auto& f : analyse["fichiers"]) EXPECT_TRUE(f["probleme"].is_null()) << f.dump();
  // The docx, the epub and the pdf bring one chapter each, numbered 3 to 5; the other two come
  // from ROMAN.
  ASSERT_EQ(analyse["chapitres"].size(), 5u);

  // The review: the model adds a missed object; the reply carries the revised analysis.
  z.marche.repondre(
      "POST", "/api/v1/chat/completions",
      ReponseScriptee::json(R"({"choices":[{"message":{"content":"Voici : {\"ajouts\":[{\"nom\":\"Le Phare\",)"
                            R"(\"sorte\":\"objet\",\"description\":\"Une tour.\"}]}"}}]})"));
  // The scripted answer puts a sentence before its JSON, so this also checks that the object is
  // found inside the prose. The whole analysis travels in the request.
  auto relue = z.envoyer("POST", "/api/import/" + std::to_string(id) + "/enrichir", json::ecrire(analyse));
  ASSERT_EQ(relue.statut, 200) << relue.corps;
  auto revue = *json::lire(relue.corps);
  EXPECT_EQ(revue["changements"], Json::array({"+ Le Phare (objet)"}));
  // The revised analysis replaces the one sent; otherwise Le Phare would be missing from what is
  // validated below.
  analyse = revue["analyse"];
  // Marks every entity, relation and fact as kept, so the checks that follow do not hang on which
  // ones the analysis kept by itself.
  for (auto& e : analyse["entites"]) e["garder"] = true;
  for (auto& r : analyse["relations"]) r["garder"] = true;
  for (auto& f : analyse["faits"]) f["garder"] = true;

  // A title without manga_id asks for a new project; the second validation below sends manga_id
  // and an empty title instead.
  auto r = z.envoyer("POST", "/api/import/" + std::to_string(id) + "/valider",
                     json::ecrire(Json{{"titre", "Les Phares"}, {"analyse", analyse}}));
  ASSERT_EQ(r.statut, 200) << r.corps;
  auto bilan = *json::lire(r.corps);
  EXPECT_EQ(bilan["chapitres"], 5);
  EXPECT_EQ(bilan["images"], 2);
  EXPECT_GE(bilan["personnages"].get<int>(), 3);
  const std::string manga = "/api/mangas/" + std::to_string(bilan["manga_id"].get<std::int64_t>());
  // A validated import is closed: its number no longer answers.
  EXPECT_EQ(z.envoyer("GET", "/api/import/" + std::to_string(id)).statut, 422);

  // Searches the whole reply as rewritten JSON text, so a match may come from any field. A text
  // that includes a key, such as "titre" below, must follow the compact spacing of json::ecrire.
  const auto contient = [&](const std::string& route, const std::vector<std::string>& textes) {
    const std::string corps = json::ecrire(z.get(manga + route));
    for (const auto& t : textes) EXPECT_NE(corps.find(t), std::string::npos) << route << " : " << t << "\n" << corps;
  };
  contient("/personnages", {"Aiko", "Ren", "Kenji"});
  // garde l'espace ordinaire : the title as the manuscript writes it.
  contient("/monde", {"Chapitre 1 : Le phare", "Chapitre 5", "Les Phares"});
  contient("/univers", {"Kosa", "Le Phare", "Chapitre 2 — chapitre-2.png"});
  contient("/bible", {"Nul ne peut franchir le mur de Valmire."});
  auto carte = z.envoyer("GET", manga + "/cartes/1/image");
  EXPECT_EQ(carte.statut, 200);
  // The image comes back byte for byte as uploaded.
  EXPECT_EQ(carte.corps, entete_png(800, 600));

  // A second import into the same project adds to it.
  auto [id2, etat2] = z.importer({{"suite.docx", suite}});
  EXPECT_EQ(id2, 2u);
  ASSERT_EQ(etat2["etat"], "fini");
  r = z.envoyer("POST", "/api/import/" + std::to_string(id2) + "/valider",
                json::ecrire(Json{{"manga_id", bilan["manga_id"]}, {"titre", ""}, {"analyse", etat2["analyse"]}}));
  ASSERT_EQ(r.statut, 200) << r.corps;
  EXPECT_EQ(json::lire(r.corps)->at("manga_id"), bilan["manga_id"]);
  contient("/monde", {"Chapitre 3 : Le retour", "\"titre\":\"Histoire\""});
  // Still one project: the second validation created none.
  EXPECT_EQ(z.get("/api/mangas").size(), 1u);

  // Refused at the 201st power, after chapters, sheets and 200 techniques: nothing stays.
  auto [id3, etat3] = z.importer({{"roman.txt", ROMAN}});
  ASSERT_EQ(etat3["etat"], "fini");
  Json lourde = etat3["analyse"];
  // Ids run from 1001 to 1201, and each power is marked as kept so that all 201 reach the
  // validation.
  for (int i = 1; i <= 201; ++i)
    lourde["entites"].push_back(Json{{"id", 1000 + i},
                                     {"garder", true},
                                     {"sorte", "pouvoir"},
                                     {"nom", "Pouvoir " + std::to_string(i)},
                                     {"alias", Json::array()},
                                     {"description", ""},
                                     {"occurrences", 1},
                                     {"repliques", 0},
                                     {"source", {{"fichier", "roman.txt"}, {"texte", ""}}},
                                     {"confiance", 50},
                                     {"par_ia", false}});
  // Takes both the project list and the first project's content, since a leftover could show as a
  // new project or as a change in the old one.
  const auto avant = std::make_pair(json::ecrire(z.get("/api/mangas")), json::ecrire(z.get(manga + "/monde")));
  r = z.envoyer("POST", "/api/import/" + std::to_string(id3) + "/valider",
                json::ecrire(Json{{"titre", "Trop"}, {"analyse", lourde}}));
  EXPECT_EQ(r.statut, 422) << r.corps;
  EXPECT_EQ(std::make_pair(json::ecrire(z.get("/api/mangas")), json::ecrire(z.get(manga + "/monde"))), avant);
  // Unlike a successful validation, a refused one leaves the import open with its analysis
  // finished.
  EXPECT_EQ(z.get("/api/import/" + std::to_string(id3))["etat"], "fini");
}
