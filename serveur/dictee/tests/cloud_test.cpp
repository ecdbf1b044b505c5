/*
 * Checks cloud dictation from the HTTP request down to the spelling of names in the text. The
 * client tests queue a scripted reply on a fake transcription server, point a client at its
 * address, call transcrire, then look at the result and, in some tests, at the request the server
 * recorded. Other tests build the multipart body directly with the fixed boundary "L", so that it
 * can be split into parts without a request. The last two need no server: one puts known names
 * back into a text, the other reads a manga's names from a test database.
 */
#include <gtest/gtest.h>

#include "noyau/journal.hpp"
#include "serveur/dictee/client_cloud.hpp"
#include "serveur/dictee/cloud.hpp"
#include "serveur/dictee/tests/outils_dictee.hpp"
#include "serveur/pouvoir/creation.hpp"
#include "serveur/projets/mangas.hpp"
#include "serveur/projets/tests/projets_outils.hpp"

using namespace zarn;
using namespace zarn::dictee;
using zarn::test::FauxTranscription;
using zarn::test::ReponseScriptee;

namespace {

// 1012 bytes that show up careless handling: a C-string copy would stop at the first NUL,
// "\r\n--fin" looks like the start of a multipart delimiter, and 0xff is never valid UTF-8. The
// body must carry them unchanged.
const std::string AUDIO = std::string("RIFF") + std::string(1000, '\0') + "\r\n--fin\xff";

}  // namespace

// The exact bytes: boundary from the header, parts in order, names without line breaks, the file
// under its extension and bare media type, the closing line.
TEST(ClientDictee, CorpsMultipartExact) {
  FauxTranscription faux;
  faux.repondre(ReponseScriptee::json(R"({"text":" bonjour ","x":1})"));
  ClientDictee client("cle-de-seize-car", essai::reglages_vers(faux.adresse()));
  // CR and LF each become one space, so the second name is sent as "Kai to" and the third as "Mont
  // Fuji", with two spaces.
  const std::vector<std::string> noms = {"Kaïto", "Kai\nto", "Mont\r\nFuji"};
  auto r = client.transcrire(AUDIO, "audio/webm;codecs=opus", "fr", noms);
  ASSERT_TRUE(r) << affichage_erreur(r.error());
  // The text comes back untrimmed, and the extra key x in the reply does no harm.
  EXPECT_EQ(*r, " bonjour ");

  // Asserted before requetes()[0] is read, which needs an entry; exactly one also rules out a
  // hidden retry.
  ASSERT_EQ(faux.nombre_requetes(), 1u);
  const auto q = faux.requetes()[0];
  ASSERT_NE(q.entete("authorization"), nullptr);
  EXPECT_EQ(*q.entete("authorization"), "Bearer cle-de-seize-car");
  const std::string prefixe = "multipart/form-data; boundary=";
  ASSERT_NE(q.entete("content-type"), nullptr);
  const std::string& type = *q.entete("content-type");
  ASSERT_TRUE(type.starts_with(prefixe + "zarn-dictee-")) << type;
  // The boundary is read back from the header because the test fixes only its prefix. The size
  // check asks for a suffix, and the body must then use this same value in its delimiters.
  const std::string limite = type.substr(prefixe.size());
  EXPECT_GT(limite.size(), std::string("zarn-dictee-").size());
  const std::string b = "--" + limite + "\r\n";
  const std::string attendu = b + "Content-Disposition: form-data; name=\"model\"\r\n\r\nvoxtral-mini-latest\r\n" + b +
                              "Content-Disposition: form-data; name=\"language\"\r\n\r\nfr\r\n" + b +
                              "Content-Disposition: form-data; name=\"context_bias\"\r\n\r\nKaïto\r\n" + b +
                              "Content-Disposition: form-data; name=\"context_bias\"\r\n\r\nKai to\r\n" + b +
                              "Content-Disposition: form-data; name=\"context_bias\"\r\n\r\nMont  Fuji\r\n" + b +
                              "Content-Disposition: form-data; name=\"file\"; filename=\"voix.webm\"\r\n"
                              "Content-Type: audio/webm\r\n\r\n" +
                              AUDIO + "\r\n--" + limite + "--\r\n";
  EXPECT_EQ(q.corps, attendu);
}

// The cap keeps the first names in their given order: 150 go in, nom0 to nom99 are sent, nom100
// onwards are dropped.
TEST(ClientDictee, CentNomsAuPlus) {
  std::vector<std::string> noms;
  for (int i = 0; i < 150; ++i) noms.push_back("nom" + std::to_string(i));
  const auto corps = corps_multipart_dictee("L", "son", "audio/ogg", "de", noms);
  const auto p = zarn::test::parties_multipart(corps, "L");
  // 103 is model, language, 100 names and the file, which puts the names at indexes 2 to 101 and
  // the file at 102.
  ASSERT_EQ(p.size(), 103u);
  EXPECT_EQ(p[0], (std::pair<std::string, std::string>{"model", "voxtral-mini-latest"}));
  EXPECT_EQ(p[1], (std::pair<std::string, std::string>{"language", "de"}));
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p[2 + i], (std::pair<std::string, std::string>{"context_bias", noms[i]}));
  EXPECT_EQ(p[102].first, "file");
  EXPECT_NE(corps.find("filename=\"voix.ogg\"\r\nContent-Type: audio/ogg\r\n"), std::string::npos);
  // Without names: model, language and the file only.
  EXPECT_EQ(zarn::test::parties_multipart(corps_multipart_dictee("L", "son", "audio/ogg", "it", {}), "L").size(), 3u);
}

TEST(ClientDictee, ExtensionEtType) {
  // Each row gives the type received, the extension expected and the type sent. Matching is
  // case-sensitive, so "AUDIO/WAV" falls back to webm like the unlisted "audio/3gpp", yet both
  // types are sent as received. Parameters and surrounding spaces go first: " audio/wav ; x=1"
  // becomes "audio/wav".
  const std::tuple<std::string_view, std::string_view, std::string_view> cas[] = {
      {"audio/ogg", "ogg", "audio/ogg"},        {"audio/mp4", "m4a", "audio/mp4"},
      {"audio/m4a", "m4a", "audio/m4a"},        {"audio/x-m4a", "m4a", "audio/x-m4a"},
      {"audio/aac", "m4a", "audio/aac"},        {"audio/wav", "wav", "audio/wav"},
      {"audio/wave", "wav", "audio/wave"},      {"audio/x-wav", "wav", "audio/x-wav"},
      {"audio/mpeg", "mp3", "audio/mpeg"},      {"audio/flac", "flac", "audio/flac"},
      {"AUDIO/WAV", "webm", "AUDIO/WAV"},       {"audio/webm;codecs=opus", "webm", "audio/webm"},
      {" audio/wav ; x=1", "wav", "audio/wav"}, {"audio/3gpp", "webm", "audio/3gpp"},
  };
  for (const auto& [type, ext, mime] : cas) {
    EXPECT_EQ(extension_audio(type), ext) << type;
    const auto corps = corps_multipart_dictee("L", "", type, "fr", {});
    // The closing "\r\n" in the searched string matters: without it, a type sent as
    // "audio/webm;codecs=opus" would still match "audio/webm".
    EXPECT_NE(corps.find("filename=\"voix." + std::string(ext) + "\"\r\nContent-Type: " + std::string(mime) + "\r\n"),
              std::string::npos)
        << type;
  }
}

// Every outcome of the service, as the route later reads it.
TEST(ClientDictee, IssuesDuService) {
  struct Cas {
    // Also the end of the log line looked for below, so the cases that expect a log entry must be
    // named after their status code.
    const char* nom;
    ReponseScriptee reponse;
    Erreur::Genre genre;
    std::string texte;  // empty: any text but "hors_ligne"
    bool journal;
  };
  // The 302 must come back as an error of its own, which shows that the redirect is not followed.
  // A 200 is no success by itself: the reply must be a JSON object whose "text" is a string.
  const Cas cas[] = {
      {"401", zarn::test::json_statut(401, "{}"), Erreur::Genre::CleAgent, "", false},
      {"403", zarn::test::json_statut(403, "{}"), Erreur::Genre::CleAgent, "", false},
      {"429", zarn::test::json_statut(429, "{}"), Erreur::Genre::QuotaAtteint, "", false},
      {"500", zarn::test::json_statut(500, "{}"), Erreur::Genre::Agent, "réponse 500", true},
      {"302", ReponseScriptee{302, {{"Location", "http://127.0.0.1:1/"}}, ""}, Erreur::Genre::Agent, "réponse 302",
       true},
      {"clé texte", zarn::test::json_statut(200, R"({"texte":"x"})"), Erreur::Genre::Agent, "", false},
      {"pas du JSON", ReponseScriptee::texte("bonjour"), Erreur::Genre::Agent, "", false},
      {"text nombre", zarn::test::json_statut(200, R"({"text":3})"), Erreur::Genre::Agent, "", false},
      {"tableau", zarn::test::json_statut(200, R"(["text"])"), Erreur::Genre::Agent, "", false},
      {"coupé", ReponseScriptee::fermeture(), Erreur::Genre::Agent, "", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    FauxTranscription faux;
    faux.repondre(c.reponse);
    // One capture per case, opened before the call, so that a line logged by an earlier case
    // cannot satisfy this one.
    journal::Capture capture;
    auto r =
        ClientDictee("cle-de-seize-car", essai::reglages_vers(faux.adresse())).transcrire(AUDIO, "audio/wav", "fr", {});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().genre, c.genre);
    if (!c.texte.empty()) {
      EXPECT_EQ(r.error().texte, c.texte);
    }
    // "hors_ligne" is kept for an unreachable or slow service, so a reply that is merely bad, or
    // cut off, must not use it. The error text must not show the server's address either.
    if (c.genre == Erreur::Genre::Agent) {
      EXPECT_NE(r.error().texte, "hors_ligne");
      EXPECT_EQ(r.error().texte.find("127.0.0.1"), std::string::npos) << r.error().texte;
    }
    EXPECT_EQ(capture.contient("dictée : Voxtral répond " + std::string(c.nom)), c.journal);
  }
  // An empty "text" is a valid result, not a failure.
  FauxTranscription vide;
  vide.repondre(zarn::test::json_statut(200, R"({"text":""})"));
  auto r =
      ClientDictee("cle-de-seize-car", essai::reglages_vers(vide.adresse())).transcrire(AUDIO, "audio/wav", "fr", {});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, "");
}

// Unreachable or too slow are one signal, "hors_ligne"; the first call's stall does not stick.
TEST(ClientDictee, HorsLigne) {
  const zarn::test::PortFerme ferme;
  ASSERT_NE(ferme.port(), 0);
  auto refuse = ClientDictee("cle-de-seize-car", essai::reglages_vers(essai::adresse_fermee(ferme)))
                    .transcrire(AUDIO, "audio/wav", "fr", {});
  ASSERT_FALSE(refuse);
  EXPECT_EQ(refuse.error().genre, Erreur::Genre::Agent);
  EXPECT_EQ(refuse.error().texte, "hors_ligne");

  FauxTranscription lent;
  // The first reply waits 1500 ms against a total limit of 300 ms, so the call ends long before
  // the reply is due. The margin is wide to keep a slow machine from changing the outcome.
  auto bloque = zarn::test::json_statut(200, R"({"text":"trop tard"})");
  bloque.delai = std::chrono::milliseconds(1500);
  lent.repondre_suite({bloque, zarn::test::json_statut(200, R"({"text":"à temps"})")});
  auto reglages = essai::reglages_vers(lent.adresse());
  reglages.total = std::chrono::milliseconds(300);
  ClientDictee client("cle-de-seize-car", reglages);
  auto expire = client.transcrire(AUDIO, "audio/wav", "fr", {});
  ASSERT_FALSE(expire);
  EXPECT_EQ(expire.error().texte, "hors_ligne");
  // Same client and same 300 ms limit: the call that timed out must leave nothing behind that
  // delays or fails this one.
  auto ensuite = client.transcrire(AUDIO, "audio/wav", "fr", {});
  ASSERT_TRUE(ensuite);
  EXPECT_EQ(*ensuite, "à temps");
}

// A key with nothing left after trimming gives a null engine, so callers must test the pointer.
// Trimming covers Unicode spaces too: U+3000 in the refused key, U+00A0 in the accepted one, which
// is sent as "abc".
TEST(ClientDictee, CleRogneeOuRefusee) {
  const auto r = essai::reglages_vers("http://127.0.0.1:9");
  EXPECT_EQ(client_dictee_cloud("", r), nullptr);
  EXPECT_EQ(client_dictee_cloud(" \t\u3000\n", r), nullptr);
  FauxTranscription faux;
  faux.repondre(zarn::test::json_statut(200, R"({"text":"ok"})"));
  auto moteur = client_dictee_cloud("\u00a0 abc \n", essai::reglages_vers(faux.adresse()));
  ASSERT_NE(moteur, nullptr);
  ASSERT_TRUE(moteur->transcrire(AUDIO, "audio/wav", "fr", {}));
  EXPECT_EQ(*faux.requetes()[0].entete("authorization"), "Bearer abc");
}

TEST(CalerNoms, Exemples) {
  struct Cas {
    std::string texte;
    std::vector<std::string> noms;
    std::string attendu;
  };
  // Names match by whole words, ignoring case, accents and punctuation, and are written exactly as
  // listed. So "mont fuji" takes the form "Mont  Fuji!", and "strasse" matches "Straße". Part of a
  // name is not enough ("mont" stays), "kai to" and "kaito" remain distinct, and names without a
  // word, such as "!!!", match nothing.
  const Cas cas[] = {
      {"il voit kaito, puis part", {"Kaïto"}, "il voit Kaïto, puis part"},
      {"au mont fuji.", {"Mont Fuji"}, "au Mont Fuji."},
      {"Kaïto est là", {"Kaïto"}, "Kaïto est là"},
      {"la lune et la LUNE (lune)", {"Lune"}, "la Lune et la Lune (Lune)"},
      {"kaito  kaito", {"Kaïto"}, "Kaïto  Kaïto"},
      {"mont fuji", {"Mont  Fuji!"}, "Mont  Fuji!"},
      {"rien à voir", {"!!!", ""}, "rien à voir"},
      {"« strasse »", {"Straße"}, "« Straße »"},
      {"mont", {"Mont Fuji"}, "mont"},
      {"kai to et kaito", {"Kai To", "Kaïto"}, "Kai To et Kaïto"},
  };
  for (const auto& c : cas) EXPECT_EQ(caler_noms(c.texte, c.noms), c.attendu) << c.texte;
}

TEST(CalerNoms, NomsDuManga) {
  zarn::test::BaseProjets b;
  auto manga = avec_base(b.base, [](Connexion& c) { return creer_manga(c, "Essai"); });
  ASSERT_TRUE(manga);
  const std::string id = std::to_string(manga->id);
  // Inserts the row directly, so that names with outer spaces or too many characters reach the
  // table as written.
  auto fiche = [&](const std::string& genre, const std::string& nom) {
    b.sql("INSERT INTO fiche (manga_id, genre, nom) VALUES (" + id + ", '" + genre + "', '" + nom + "')");
  };
  fiche("univers", "Mont Fuji");
  fiche("personnage", "Kaïto");
  fiche("personnage", " kaïto ");
  fiche("personnage", std::string(61, 'x'));
  fiche("personnage", std::string(60, 'y'));
  fiche("personnage", "Éa");
  fiche("personnage", "éA");
  auto systeme = avec_base(b.base, [&](Connexion& c) { return creer_systeme(c, manga->id, {.nom = "Souffle"}); });
  ASSERT_TRUE(systeme);
  auto noms = avec_base(b.base, [&](Connexion& c) { return noms_du_manga(c, manga->id); });
  ASSERT_TRUE(noms);
  // Characters come first, then places, then systems, whatever the insertion order. Among
  // spellings that differ only by case or outer spaces one is kept, unaltered: " kaïto " stands
  // for "Kaïto" too, and "Éa" for "éA". The 60-character name passes, the 61-character one is left
  // out.
  EXPECT_EQ(*noms, (std::vector<std::string>{" kaïto ", std::string(60, 'y'), "Éa", "Mont Fuji", "Souffle"}));

  // With the five names above this makes 135 candidates, cut to 100.
  for (int i = 0; i < 130; ++i) fiche("univers", "Lieu " + std::to_string(1000 + i));
  noms = avec_base(b.base, [&](Connexion& c) { return noms_du_manga(c, manga->id); });
  ASSERT_TRUE(noms);
  EXPECT_EQ(noms->size(), 100u);
  auto aucun = avec_base(b.base, [&](Connexion& c) { return noms_du_manga(c, 999); });
  // For an unknown manga, an error and an empty list are both accepted; only names would fail.
  EXPECT_FALSE(aucun && !aucun->empty());
}
