/*
 * Checks how free image models are picked from the catalogue and how one of them redraws a world
 * map, with a scripted fake server in place of the real service. BancStyles holds the database,
 * key store and server of a test; requests go through the registered routes, or straight to
 * choisir_modele_image and dessiner_carte when typed results or shorter limits are needed. A
 * drawing has to pass the query, model and picture checks before the chat call, and a row of
 * origin 'ia' is stored only when the reply holds an image. Answers must be scripted before the
 * call that consumes them.
 */
#include "serveur/carte_monde/styles_ia.hpp"

#include <sodium.h>

#include <gtest/gtest.h>

#include "kit_test/faux_serveur.hpp"
#include "noyau/journal.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"
#include "serveur/plateforme/ouvreur.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

namespace zarn::carte_monde {
namespace {

using json::Json;
using test::FauxServeur;
using test::json_statut;
using test::ReponseScriptee;
using test::RequeteRecue;

constexpr std::string_view CLE = "sk-or-v1-secret-de-test";
constexpr std::string_view SANS_MODELE =
    "Aucun modèle gratuit ne fabrique d'images pour l'instant. Garde un style calculé par Zarn, ou réessaie plus "
    "tard.";
// The drawing test compares the outgoing text with this prefix byte for byte, so any rewording of
// the sent instruction has to be repeated here.
constexpr std::string_view CONSIGNE_FIXE =
    "Redessine cette carte du monde dans le style demandé. Garde EXACTEMENT la même géographie : mêmes côtes, "
    "mêmes montagnes, mêmes rivières, mêmes emplacements. N'ajoute aucun texte, aucune lettre, aucun nom. "
    "Style demandé : ";

const std::string PNG = std::string("\x89PNG\r\n\x1A\n", 8) + "corps";
// The explicit length is needed because the header holds NUL bytes, at which a plain literal would
// be cut: 4 bytes of RIFF, 4 of size, then 8 for the two tags make 16.
const std::string WEBP = std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16) + "image";

// The ENCODED_LEN macro counts the terminating NUL that sodium_bin2base64 writes, so the last byte
// is dropped at the end: 3 input bytes reserve 5 and leave 4 characters.
std::string base64(std::string_view o) {
  std::string s(sodium_base64_ENCODED_LEN(o.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(s.data(), s.size(), reinterpret_cast<const unsigned char*>(o.data()), o.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  s.pop_back();
  return s;
}

// By default the entry passes the filter: both prices read as zero and images are among the
// outputs. Each key of extra replaces the whole top-level value, so passing a pricing with only a
// prompt also removes the completion price.
Json entree(std::string id, std::int64_t created, Json extra = Json::object()) {
  Json e = {{"id", id},
            {"created", created},
            {"pricing", {{"prompt", "0"}, {"completion", "0.0"}}},
            {"architecture", {{"output_modalities", {"image", "text"}}}}};
  for (auto& [k, v] : extra.items()) e[k] = v;
  return e;
}

std::string catalogue(const std::vector<Json>& entrees) { return json::ecrire(Json{{"data", entrees}}); }

// The braces alone decide the shape: two opening ones give an object, three give an array holding
// one object. The address ends up at choices[0].message.images[0].image_url.url.
std::string reponse_image(std::string url) {
  return json::ecrire(Json{{"choices", {{{"message", {{"images", {{{"image_url", {{"url", url}}}}}}}}}}}});
}

// Declaration order matters here: m is inserted first because image() writes it into each row, and
// source comes before copie, which needs its id as parent.
struct BancStyles : test::BaseProjets {
  FauxServeur marche;
  std::shared_ptr<CoffreMemoire> coffre = std::make_shared<CoffreMemoire>();
  EtatServeur etat;
  std::int64_t m = manga("Atlas");
  std::int64_t source = image("image/svg+xml", {});
  std::int64_t copie = image("image/png", source);

  // The variable v is destroyed when the constructor returns, so creer_etat_mon_ia has to run
  // while it still points at the fake server. The bench keeps its own pointer to the key store,
  // which lets a test remove the key afterwards. The default catalogue lists two free models,
  // google/imagen:free being the newer.
  BancStyles() {
    test::effacer_variables_fournisseurs();
    test::Variable v("ZARN_OPENROUTER_ADRESSE", marche.adresse());
    etat.base = base;
    etat.mon_ia = creer_etat_mon_ia(std::nullopt, coffre, std::make_shared<OuvreurJournal>(), 4710);
    coffre->ecrire_coffre(ENTREE_MON_IA, CLE);
    marche.repondre("GET", "/api/v1/models",
                    json_statut(200, catalogue({entree("openrouter/free", 5), entree("google/imagen:free", 9)})));
  }
  // A null parent makes a source picture, a set one makes a copy. The 1600 by 900 size is what a
  // drawing is later expected to inherit.
  std::int64_t image(std::string genre, std::optional<std::int64_t> parent) const {
    sql("INSERT INTO lore_image (manga_id, genre_image, largeur, hauteur, origine, parent_id, image) VALUES (" +
        std::to_string(m) + ", '" + genre + "', 1600, 900, 'import', " + (parent ? std::to_string(*parent) : "NULL") +
        ", x'00')");
    // Must directly follow the insert, since SQLite keeps this id per connection and the next
    // insert replaces it.
    return entier("SELECT last_insert_rowid()");
  }
  // Sets both choices at once, nullopt clearing one. The lock is released on return, so choix() or
  // a route can be called right after it.
  void choisir(std::optional<std::string> texte, std::optional<std::string> image) const {
    std::lock_guard<std::mutex> g(etat.mon_ia->verrou);
    etat.mon_ia->champs.modele = std::move(texte);
    etat.mon_ia->champs.modele_image = std::move(image);
  }
  EtatStylesIa choix() const { return choisir_modele_image(*etat.mon_ia); }

  // The registered handler, given a path with its query and a raw body.
  ReponseHttp appeler(http::Methode methode, const std::string& cible, std::string corps = {}) const {
    const auto routeur = routeur_api(etat);
    const auto q_pos = cible.find('?');
    http::Requete q;
    q.methode = methode;
    // Without a query, q_pos is npos and substr keeps the whole path. The query is passed on still
    // percent-encoded, so decoding it is part of what the tests exercise.
    q.chemin = cible.substr(0, q_pos);
    if (q_pos != std::string::npos) q.requete = cible.substr(q_pos + 1);
    auto trouve = routeur.trouver(methode, q.chemin);
    // A missing route throws instead of giving a response, so a 404 seen by a test comes from the
    // handler and not from a mistyped path.
    if (trouve.issue != http::Routeur::Issue::Route) throw std::runtime_error("pas de route : " + cible);
    q.parametres = std::move(trouve.parametres);
    q.corps = std::move(corps);
    return (*trouve.gestionnaire)(q);
  }
  ReponseHttp dessiner(const std::string& requete, std::string corps = PNG) const {
    return appeler(http::Methode::Post, "/api/mangas/" + std::to_string(m) + "/univers/styles/ia/dessiner?" + requete,
                   std::move(corps));
  }
  std::string style_ok() const { return "image_id=" + std::to_string(source) + "&consigne=aquarelle"; }
  // Counts stored drawings only: the rows made by image() have origin 'import', so zero means that
  // a failed call left nothing behind.
  std::int64_t copies_ia() const { return entier("SELECT count(*) FROM lore_image WHERE origine = 'ia'"); }
};

TEST(StylesIa, CatalogueFiltreEtTrie) {
  std::vector<Json> entrees;
  // Creation dates run from 100 to 111, so m11 is the newest of this group; the entries added
  // below are placed around that range.
  for (int i = 0; i < 12; ++i) entrees.push_back(entree("vendeur/m" + std::to_string(i) + ":free", 100 + i));
  entrees.push_back(entree("egal/a:free", 200));
  entrees.push_back(entree("egal/b:free", 200));
  // A null date does not exclude the entry; it is still counted among the 17 read below.
  entrees.push_back(entree("sans-date/x:free", 0, {{"created", nullptr}}));
  // From here on each entry breaks or bends one condition: no image output, a non-zero price, or a
  // price that is not a number.
  entrees.push_back(entree("texte/seul:free", 500, {{"architecture", {{"output_modalities", {"text"}}}}}));
  entrees.push_back(entree("payant/x:free", 500, {{"pricing", {{"prompt", "0.0001"}}}}));
  entrees.push_back(entree("lettres/x:free", 500, {{"pricing", {{"completion", "zero"}}}}));
  // The price is a JSON number here, not text, and the entry is expected to be kept.
  entrees.push_back(entree("nombre/x:free", 150, {{"pricing", {{"prompt", 0.5}}}}));
  entrees.push_back(entree("avec espace:free", 500));
  entrees.push_back(entree("acc\xC3\xA9nt/x:free", 500));
  // The id is 96 + 5 = 101 characters long and is expected to be left out.
  entrees.push_back(entree(std::string(96, 'l') + ":free", 500));
  entrees.push_back(entree("payant/sans-suffixe", 500));
  entrees.push_back(Json{{"id", 12}});
  entrees.push_back(entree("anthropic/dessin:free", 300, {{"name", std::string(90, 'n')}}));

  // Reading filters but neither sorts nor shortens the list: the entries come back in catalogue
  // order, m0 first and the anthropic one last. A name is cut to 80 characters, and the id serves
  // when there is none.
  auto modeles = lire_modeles_images(Json(entrees));
  std::vector<std::string> ids;
  for (const auto& m : modeles) ids.push_back(m.modele.id);
  EXPECT_EQ(ids.size(), 17u);  // 12 + 2 ties + undated + number price + anthropic
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "nombre/x:free"), 1);
  EXPECT_EQ(modeles.back().modele.nom, std::string(80, 'n'));
  EXPECT_EQ(modeles.back().modele.famille, "claude");
  EXPECT_EQ(modeles.front().modele.nom, "vendeur/m0:free");
  EXPECT_EQ(modeles.front().modele.famille, "autre");

  BancStyles b;
  b.marche.repondre("GET", "/api/v1/models", json_statut(200, catalogue(entrees)));
  const auto e = b.choix();
  ASSERT_FALSE(e.erreur);
  ids.clear();
  for (const auto& m : e.modeles_images) ids.push_back(m.id);
  // The choice puts the newest first and stops at eight: 300, 200, 200, 150, then 111 down to 108.
  // The two entries dated 200 stay in a, b order, and only the first of the list is recommended.
  EXPECT_EQ(ids,
            (std::vector<std::string>{"anthropic/dessin:free", "egal/a:free", "egal/b:free", "nombre/x:free",
                                      "vendeur/m11:free", "vendeur/m10:free", "vendeur/m9:free", "vendeur/m8:free"}));
  EXPECT_TRUE(e.modeles_images[0].conseille);
  for (std::size_t i = 1; i < e.modeles_images.size(); ++i) EXPECT_FALSE(e.modeles_images[i].conseille);
  const auto requetes = b.marche.requetes();
  ASSERT_EQ(requetes.size(), 1u);
  // The catalogue is asked for without the key, even though the bench has one stored.
  EXPECT_EQ(requetes[0].entete("authorization"), nullptr);
}

TEST(StylesIa, ChoixDuModele) {
  // The first three fields are the setup, the others what choisir_modele_image must answer.
  // sait_images is true only when the chosen image model is in the catalogue, which is why the
  // vanished model is kept with false.
  struct Cas {
    bool connecte;
    std::optional<std::string> texte, image;
    std::optional<std::string> modele, modele_image;
    bool sait_images;
  };
  const Cas cas[] = {
      // A paid image choice is ignored; the free text model draws when the catalogue lists it.
      {true, std::nullopt, "vendeur/payant", "openrouter/free", "openrouter/free", true},
      // A chosen free image model is kept even when the catalogue no longer lists it.
      {true, "google/imagen:free", "disparu/x:free", "google/imagen:free", "disparu/x:free", false},
      {true, "google/imagen:free", std::nullopt, "google/imagen:free", "google/imagen:free", true},
      {true, "texte/seul:free", std::nullopt, "texte/seul:free", std::nullopt, false},
      {false, std::nullopt, "google/imagen:free", std::nullopt, std::nullopt, false},
  };
  for (const auto& k : cas) {
    BancStyles b;
    if (!k.connecte) b.coffre->effacer_coffre(ENTREE_MON_IA);
    b.choisir(k.texte, k.image);
    const auto e = b.choix();
    EXPECT_EQ(e.connecte, k.connecte);
    EXPECT_EQ(e.modele, k.modele);
    EXPECT_EQ(e.modele_image, k.modele_image);
    EXPECT_EQ(e.sait_images, k.sait_images) << k.texte.value_or("-") << " " << k.image.value_or("-");
    // The list depends on neither the choices nor the key: both catalogue models are offered even
    // when disconnected.
    EXPECT_EQ(e.modeles_images.size(), 2u);
  }
}

TEST(StylesIa, LaRouteRepondToujours200) {
  struct Cas {
    ReponseScriptee reponse;
    std::optional<std::string> erreur;
  };
  const Cas cas[] = {
      {json_statut(503, "{}"), "serveur"},
      {ReponseScriptee::texte("pas du json"), "serveur"},
      {ReponseScriptee::fermeture(), "hors_ligne"},
      // Beyond the catalogue's cap: read as a server error, not held in memory.
      {json_statut(200, R"({"data":[],"x":")" + std::string(17u * 1024u * 1024u, 'x') + "\"}"), "serveur"},
      {json_statut(200, R"({"autre":[]})"), std::nullopt},
      {json_statut(200, R"({"data":{}})"), std::nullopt},
  };
  for (const auto& k : cas) {
    BancStyles b;
    b.marche.repondre("GET", "/api/v1/models", k.reponse);
    // Manga 999 does not exist in the bench, yet the answer is still 200: catalogue trouble
    // travels in the erreur field, and valid JSON without a usable list gives an empty one with no
    // error.
    const auto r = b.appeler(http::Methode::Get, "/api/mangas/999/univers/styles/ia");
    EXPECT_EQ(r.statut, 200);
    const auto j = test::corps_json(r);
    EXPECT_EQ(j["erreur"], k.erreur ? Json(*k.erreur) : Json(nullptr)) << r.corps.substr(0, 200);
    EXPECT_EQ(j["modeles_images"], Json::array());
    EXPECT_EQ(j["sait_images"], false);
    EXPECT_EQ(j["connecte"], true);
  }
}

TEST(StylesIa, FormeDeLaReponse) {
  BancStyles b;
  const auto r = b.appeler(http::Methode::Get, "/api/mangas/1/univers/styles/ia");
  // Compared as raw text, so key order, the explicit null and the newest-first list are all part
  // of the contract.
  EXPECT_EQ(
      r.corps,
      R"({"connecte":true,"modele":"openrouter/free","modele_image":"openrouter/free",)"
      R"("sait_images":true,"modeles_images":[)"
      R"({"id":"google/imagen:free","nom":"google/imagen:free","famille":"gemini","conseille":true,"outils":false},)"
      R"({"id":"openrouter/free","nom":"openrouter/free","famille":"autre","conseille":false,"outils":false}],)"
      R"("erreur":null})");
}

TEST(StylesIa, DessinStockeAvecLaTailleDeLaSource) {
  BancStyles b;
  b.choisir(std::nullopt, "google/imagen:free");
  // The blanks around the base64 must be tolerated, and the declared type is deliberately wrong:
  // PNG is announced but WebP bytes are sent, and the stored type has to follow the bytes.
  b.marche.repondre("POST", "/api/v1/chat/completions",
                    json_statut(200, reponse_image("data:image/png;base64,\n " + base64(WEBP) + " \r\n")));
  const std::string style(650, 'x');
  // The leading %20 shows that trimming comes before the cut to 600: cutting first would leave 599
  // letters. %2B puts a plus sign before the id, which must still parse, and the unknown parameter
  // is ignored.
  const auto r = b.dessiner("consigne=%20" + style + "&image_id=%2B" + std::to_string(b.source) + "&autre=1");
  ASSERT_EQ(r.statut, 200) << r.corps;
  const auto j = test::corps_json(r);
  EXPECT_EQ(j["origine"], "ia");
  EXPECT_EQ(j["genre_image"], "image/webp");
  // The size is that of the source row; the 21 bytes returned here carry no such dimensions.
  EXPECT_EQ(j["largeur"], 1600.0);
  EXPECT_EQ(j["hauteur"], 900.0);
  EXPECT_EQ(j["parent_id"], b.source);
  EXPECT_EQ(j["nom"], "");
  EXPECT_EQ(j["style"], std::string(600, 'x'));
  const auto stocke = avec_base(b.base, [](Connexion& c) {
    return octets_colonne(c.execAndGet("SELECT image FROM lore_image WHERE origine = 'ia'"));
  });
  EXPECT_EQ(*stocke, WEBP);

  const auto requetes = b.marche.requetes();
  // The last request is the chat call, because the catalogue is fetched before it to choose the
  // model.
  const auto& envoi = requetes.back();
  EXPECT_EQ(envoi.methode, "POST");
  ASSERT_NE(envoi.entete("authorization"), nullptr);
  EXPECT_EQ(*envoi.entete("authorization"), "Bearer " + std::string(CLE));
  EXPECT_EQ(*envoi.entete("content-type"), "application/json");
  const auto corps = test::lire_json(envoi.corps);
  EXPECT_EQ(corps["model"], "google/imagen:free");
  EXPECT_EQ(corps["modalities"], Json({"image", "text"}));
  ASSERT_EQ(corps["messages"].size(), 1u);
  EXPECT_EQ(corps["messages"][0]["role"], "user");
  const auto& contenu = corps["messages"][0]["content"];
  ASSERT_EQ(contenu.size(), 2u);
  EXPECT_EQ(contenu[0], Json({{"type", "text"}, {"text", std::string(CONSIGNE_FIXE) + std::string(600, 'x')}}));
  EXPECT_EQ(contenu[1],
            Json({{"type", "image_url"}, {"image_url", {{"url", "data:image/png;base64," + base64(PNG)}}}}));
}

TEST(StylesIa, RefusEtErreursDuDessin) {
  // An empty message means that the text is not checked. marche_appelee concerns the chat call
  // alone, since the catalogue may be read even when the drawing is refused.
  struct Cas {
    const char* nom;
    std::function<void(BancStyles&)> preparer;
    std::string requete;  // empty: a valid query on the source picture
    std::string corps;
    int statut;
    std::string code;
    std::string message;
    bool marche_appelee;
  };
  auto marche = [](ReponseScriptee r) {
    return [r](BancStyles& b) { b.marche.repondre("POST", "/api/v1/chat/completions", r); };
  };
  const std::string refus = "refuse", muet = "agent_muet";
  const std::string msg_agent = "L'agent ne répond pas pour l'instant. Réessaie dans un moment.";
  // The order of the checks shows in these rows: an unknown manga wins over an unreadable picture,
  // and a copy is answered like a missing element because only a source can be redrawn. A 402
  // counts as an exhausted quota just like a 429, while a 401 becomes a plain 502. Blanks inside
  // the base64 are refused, unlike those at its ends.
  const Cas cas[] = {
      {"style vide", nullptr, "image_id=1&consigne=%20%20", PNG, 422, refus, "Choisis ou écris un style.", false},
      {"catalogue injoignable",
       [](BancStyles& b) { b.marche.repondre("GET", "/api/v1/models", ReponseScriptee::fermeture()); }, "", PNG, 422,
       refus, std::string(SANS_MODELE), false},
      {"sans clé", [](BancStyles& b) { b.coffre->effacer_coffre(ENTREE_MON_IA); }, "", PNG, 422, refus,
       std::string(SANS_MODELE), false},
      {"copie au lieu de source", nullptr, "copie", PNG, 404, "introuvable", "Cet élément n'existe pas ou plus.",
       false},
      {"manga absent avant le GIF", nullptr, "manga absent", "GIF89a", 404, "introuvable",
       "Cet élément n'existe pas ou plus.", false},
      {"GIF", nullptr, "", "GIF89a", 422, refus, "La copie de la carte n'est pas lisible.", false},
      {"corps vide", nullptr, "", "", 422, refus, "La copie de la carte n'est pas lisible.", false},
      {"429", marche(json_statut(429, "{}")), "", PNG, 429, "quota_atteint", "", true},
      {"402", marche(json_statut(402, "{}")), "", PNG, 429, "quota_atteint", "", true},
      {"401", marche(json_statut(401, "{}")), "", PNG, 502, muet, msg_agent, true},
      {"500", marche(json_statut(500, "{}")), "", PNG, 502, muet, msg_agent, true},
      {"pas du JSON", marche(ReponseScriptee::texte("<html>")), "", PNG, 502, muet, msg_agent, true},
      {"sans image", marche(json_statut(200, R"({"choices":[{"message":{"content":"non"}}]})")), "", PNG, 502, muet,
       msg_agent, true},
      {"sans base64", marche(json_statut(200, reponse_image("https://ailleurs/image.png"))), "", PNG, 502, muet,
       msg_agent, true},
      {"base64 abîmé", marche(json_statut(200, reponse_image("data:image/png;base64,@@@="))), "", PNG, 502, muet,
       msg_agent, true},
      {"espace dans le base64", marche(json_statut(200, reponse_image("data:image/png;base64,iVBO Rw0K"))), "", PNG,
       502, muet, msg_agent, true},
      {"SVG rendu", marche(json_statut(200, reponse_image("data:image/svg+xml;base64," + base64("<svg/>")))), "", PNG,
       422, refus, "Ce style n'est pas une image.", true},
      {"injoignable", marche(ReponseScriptee::fermeture()), "", PNG, 502, muet, msg_agent, true},
  };
  for (const auto& k : cas) {
    BancStyles b;
    // Rows without a preparation hold a null function, and calling an empty std::function throws.
    // It runs after the bench constructor, so an answer scripted here replaces the default one.
    if (k.preparer) k.preparer(b);
    std::string requete = b.style_ok();
    // Two markers stand in the query column: "copie" needs an id known only once the bench exists,
    // and "manga absent" changes the path while keeping the valid query.
    if (k.requete == "copie")
      requete = "image_id=" + std::to_string(b.copie) + "&consigne=x";
    else if (!k.requete.empty() && k.requete != "manga absent")
      requete = k.requete;
    const auto r =
        k.requete == "manga absent"
            ? b.appeler(http::Methode::Post, "/api/mangas/777/univers/styles/ia/dessiner?" + requete, k.corps)
            : b.dessiner(requete, k.corps);
    EXPECT_EQ(r.statut, k.statut) << k.nom << " : " << r.corps;
    const auto j = test::corps_json(r);
    EXPECT_EQ(j["code"], k.code) << k.nom;
    if (!k.message.empty()) {
      EXPECT_EQ(j["message"], k.message) << k.nom;
    }
    bool appelee = false;
    for (const auto& q : b.marche.requetes()) appelee = appelee || q.chemin == "/api/v1/chat/completions";
    EXPECT_EQ(appelee, k.marche_appelee) << k.nom;
    EXPECT_EQ(b.copies_ia(), 0) << k.nom;
  }
}

TEST(StylesIa, RequeteIncomplete) {
  BancStyles b;
  // In turn: no id, no style, an id that is not a number, and an id given twice.
  for (std::string requete :
       {"consigne=x", "image_id=1", "image_id=abc&consigne=x", "image_id=1&image_id=2&consigne=x"}) {
    const auto r = b.dessiner(requete);
    EXPECT_EQ(r.statut, 400) << requete;
    // Finding the text at position 0 makes this a prefix test; what follows it is left free.
    EXPECT_EQ(r.corps.rfind("Failed to deserialize query string", 0), 0u) << r.corps;
  }
  // Not even the catalogue is asked for, so the query is parsed before any outside call.
  EXPECT_EQ(b.marche.nombre_requetes(), 0u);
}

TEST(StylesIa, ReponseTropLongueEtDelaiDepasse) {
  BancStyles b;
  b.marche.repondre("POST", "/api/v1/chat/completions",
                    json_statut(200, reponse_image("data:image/png;base64," + base64(std::string(4096, 'a')))));
  ReglagesStylesIa court;
  court.taille_max_dessin = 2048;
  auto r = dessiner_carte(b.base, *b.etat.mon_ia, b.m, b.source, "encre", PNG, court);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), Erreur::agent("serveur"));

  auto lent = json_statut(200, reponse_image("data:image/png;base64," + base64(PNG)));
  // The answer comes after 5 seconds against an allowance of 200 ms, and running out of time must
  // read as being offline.
  lent.delai = std::chrono::seconds(5);
  b.marche.repondre("POST", "/api/v1/chat/completions", lent);
  ReglagesStylesIa presse;
  presse.delai_dessin = std::chrono::milliseconds(200);
  r = dessiner_carte(b.base, *b.etat.mon_ia, b.m, b.source, "encre", PNG, presse);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), Erreur::agent("hors_ligne"));
  EXPECT_EQ(b.copies_ia(), 0);
}

TEST(StylesIa, LaCleNApparaitJamaisDansLeJournal) {
  BancStyles b;
  journal::Capture capture;
  for (int statut : {500, 401}) {
    b.marche.repondre("POST", "/api/v1/chat/completions", json_statut(statut, "{}"));
    EXPECT_EQ(b.dessiner(b.style_ok()).statut, 502);
  }
  // Proves that the capture did record something; otherwise the absence of the key below would
  // hold for an empty journal too.
  EXPECT_TRUE(capture.contient("serveur"));
  EXPECT_FALSE(capture.contient(CLE));
}

}  // namespace
}  // namespace zarn::carte_monde
