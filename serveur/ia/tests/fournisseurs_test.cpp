/*
 * Drives the providers against a scripted local HTTP server and checks both the requests that
 * arrive there and the results handed back to the caller. It also covers the choice of a provider
 * from environment variables, the JSON instruction added to messages and the extraction of an
 * object from a chatty reply. Most tests loop over a table of cases and build a new server for
 * each row, so request counts and indexes belong to that row alone. Environment variables are set
 * through scoped objects that restore the former value when the row ends.
 */
#include "serveur/ia/fournisseurs.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "kit_test/connexion_brute.hpp"
#include "kit_test/faux_serveur.hpp"
#include "noyau/environnement.hpp"
#include "serveur/ia/tests/environnement_ia.hpp"
#include "types/url.hpp"

namespace zarn {
namespace {

using test::json_statut;

using json::Json;
using test::FauxServeur;
using test::ReponseScriptee;
using test::RequeteRecue;
using test::Variable;

// A std::string copy, because the expected texts below are built with operator+, which does not
// join a string and a string_view.
const std::string CONSIGNE(CONSIGNE_JSON);

// The reply shape shared by the kinds other than Anthropic: the text sits in
// choices[0].message.content. dump() escapes quotes and newlines, so the content can itself be
// JSON.
std::string reponse_compatible(const std::string& contenu) {
  return Json{{"choices", Json::array({Json{{"message", Json{{"content", contenu}}}}})}}.dump();
}

// The address field replaces the whole endpoint, so the kind's own path is appended to the
// server's address. The key must not be blank: creer_fournisseur would return null and the pointer
// is used at once.
std::shared_ptr<Fournisseur> vers(GenreFournisseur g, const FauxServeur& faux, std::string cle = "sk-test") {
  auto f = creer_fournisseur(g, cle);
  f->adresse = faux.adresse() + std::string(profil_fournisseur(g).chemin);
  return f;
}

// Two system messages that do not follow each other: this shows whether the instruction goes to
// the first one only, and how a provider with a single system field joins them.
const std::vector<MessageIa> MESSAGES = {
    {"system", "Tu aides."}, {"user", "Bonjour"}, {"system", "Second."}, {"assistant", "Salut"}};

// What one kind must send. Anthropic has both flags false because its instruction travels in a
// separate system field, which the test checks on its own branch.
struct CasGenre {
  GenreFournisseur genre;
  std::string chemin;
  std::string modele_petit;
  std::string modele_grand;
  bool format_json;  // response_format sent
  bool consigne;     // JSON instruction appended to the first system message
};

class ParGenre : public ::testing::TestWithParam<CasGenre> {};

// Makes three calls in a fixed order: small model raw, large model through discuter, small model
// asked for plain text. The checks further down find each request by that index, so adding or
// moving a call means changing them too.
TEST_P(ParGenre, CheminEntetesCorpsEtExtraction) {
  const auto& cas = GetParam();
  const bool anthropic = cas.genre == GenreFournisseur::Anthropic;
  FauxServeur faux;
  faux.par_defaut([&](const RequeteRecue&) {
    const std::string texte = "Voici : {\"titre\":\"A\"} Bonne journée";
    // The Anthropic branch cuts this same sentence in two text blocks around a tool_use block.
    // Joining the text blocks and skipping the other must give the sentence back, so both reply
    // shapes share the expectations below.
    if (anthropic)
      return json_statut(200,
                         Json{{"content", Json::array({Json{{"type", "text"}, {"text", "Voici : {\"titre\""}},
                                                       Json{{"type", "tool_use"}, {"id", "x"}},
                                                       Json{{"type", "text"}, {"text", ":\"A\"} Bonne journée"}}})}}
                             .dump());
    return json_statut(200, reponse_compatible(texte));
  });
  // The key is given with blanks and a newline around it; the headers checked later must carry the
  // trimmed form.
  auto f = vers(cas.genre, faux, "  sk-test \n");
  EXPECT_EQ(f->cle, "sk-test");
  // The raw reply is the model's own text; every reader that expects JSON gets its object.
  auto brute = f->discuter_brut(TailleModele::Petit, MESSAGES, "fr", {});
  ASSERT_TRUE(brute) << debug_erreur(brute.error());
  EXPECT_EQ(*brute, "Voici : {\"titre\":\"A\"} Bonne journée");
  // Unlike discuter_brut, discuter cuts the object out of the surrounding words: "Voici : " and "
  // Bonne journée" are gone.
  auto objet = f->discuter(TailleModele::Grand, MESSAGES, "fr");
  ASSERT_TRUE(objet) << debug_erreur(objet.error());
  EXPECT_EQ(*objet, R"({"titre":"A"})");
  // Asked for plain words, the call neither asks for JSON nor says to write it.
  auto mots = f->discuter_brut(TailleModele::Petit, MESSAGES, "fr", OptionsAppel{FormeReponse::Texte, nullptr});
  ASSERT_TRUE(mots) << debug_erreur(mots.error());
  EXPECT_EQ(*mots, *brute);
  auto recues = faux.requetes();
  // Fatal on purpose, since the loop indexes three requests.
  ASSERT_EQ(recues.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto& q = recues[i];
    // Requests 0 and 1 use the default JSON form; request 2 asked for plain text.
    const bool en_json = i < 2;
    EXPECT_EQ(q.methode, "POST");
    EXPECT_EQ(q.cible, cas.chemin);
    EXPECT_EQ(*q.entete("content-type"), "application/json");
    const auto corps = Json::parse(q.corps);
    // Only request 1 asked for the large model.
    const std::string modele = i == 1 ? cas.modele_grand : cas.modele_petit;
    EXPECT_EQ(corps["model"], modele);
    if (anthropic) {
      EXPECT_EQ(*q.entete("x-api-key"), "sk-test");
      EXPECT_EQ(*q.entete("anthropic-version"), "2023-06-01");
      EXPECT_EQ(q.entete("authorization"), nullptr);
      EXPECT_EQ(q.entete("x-title"), nullptr);
      // Members in this exact order, system texts joined with the instruction.
      const std::string systeme = en_json ? "Tu aides.\n\nSecond.\n\n" + CONSIGNE : "Tu aides.\n\nSecond.";
      // The raw text is compared because a comparison of parsed values could miss a change of
      // order. dump() turns the newlines of the system text into escapes, as they appear in the
      // body.
      EXPECT_EQ(q.corps, "{\"model\":\"" + modele + "\",\"max_tokens\":4096,\"system\":" + Json(systeme).dump() +
                             ",\"messages\":[{\"role\":\"user\",\"content\":\"Bonjour\"},"
                             "{\"role\":\"assistant\",\"content\":\"Salut\"}]}");
      // The checks after this point concern the bearer header and the choices-style body, which
      // Anthropic does not use.
      continue;
    }
    EXPECT_EQ(*q.entete("authorization"), "Bearer sk-test");
    EXPECT_EQ(*q.entete("x-title"), "Zarn");
    EXPECT_EQ(q.entete("x-api-key"), nullptr);
    // The field must be absent, not merely different, when the kind lacks JSON mode (Gemini) or
    // when plain text was asked for.
    EXPECT_EQ(corps.contains("response_format"), cas.format_json && en_json);
    if (cas.format_json && en_json) {
      EXPECT_EQ(corps["response_format"], (Json{{"type", "json_object"}}));
    }
    // True for Openrouter as well, because this test leaves the modeles field empty.
    EXPECT_FALSE(corps.contains("models"));  // no fall-back list on this provider
    auto attendus = MESSAGES;
    // Only the first system message changes. For Gemini it becomes "Tu aides.", a blank line, the
    // instruction and a newline, while "Second." stays as it was.
    if (cas.consigne && en_json) attendus[0].content += "\n\n" + CONSIGNE + "\n";
    ASSERT_EQ(corps["messages"].size(), attendus.size());
    for (std::size_t k = 0; k < attendus.size(); ++k) {
      EXPECT_EQ(corps["messages"][k]["role"], attendus[k].role);
      EXPECT_EQ(corps["messages"][k]["content"], attendus[k].content);
    }
  }
}

// One row per kind. Openrouter is the only one with both the JSON mode and the instruction, and
// Gemini relies on the instruction alone. The last argument names each instance after the
// profile's display name, so those names must stay distinct and made of characters GoogleTest
// accepts.
INSTANTIATE_TEST_SUITE_P(SixGenres, ParGenre,
                         ::testing::Values(CasGenre{GenreFournisseur::Mistral, "/v1/chat/completions",
                                                    "mistral-small-latest", "mistral-large-latest", true, false},
                                           CasGenre{GenreFournisseur::Openai, "/v1/chat/completions", "gpt-5-mini",
                                                    "gpt-5", true, false},
                                           CasGenre{GenreFournisseur::Gemini, "/v1beta/openai/chat/completions",
                                                    "gemini-2.5-flash", "gemini-2.5-pro", false, true},
                                           CasGenre{GenreFournisseur::Moonshot, "/v1/chat/completions",
                                                    "kimi-k2-turbo-preview", "kimi-k2-0905-preview", true, false},
                                           CasGenre{GenreFournisseur::Anthropic, "/v1/messages", "claude-haiku-5-5",
                                                    "claude-sonnet-5-5", false, false},
                                           CasGenre{GenreFournisseur::Openrouter, "/api/v1/chat/completions",
                                                    "openrouter/free", "openrouter/free", true, true}),
                         [](const auto& info) { return std::string(profil_fournisseur(info.param.genre).nom); });

// Each failure must come back as an error of the right kind after a single request: key errors for
// 401 and 403, quota errors for 402 and 429, agent errors for the rest.
TEST(Fournisseur, StatutsEtEchecsDeviennentDesErreurs) {
  struct Cas {
    const char* nom;
    ReponseScriptee reponse;
    Erreur::Genre genre;
    std::string texte;  // empty: not checked
  };
  // The 500 row carries a well-formed reply, which proves that the status is judged before the
  // body. The rows with status 200 cover bodies that parse but hold no usable text: null, a
  // number, no choice, or blanks only.
  const Cas cas[] = {
      {"401", json_statut(401, "{}"), Erreur::Genre::CleAgent, ""},
      {"403", json_statut(403, "{}"), Erreur::Genre::CleAgent, ""},
      {"402", json_statut(402, "{}"), Erreur::Genre::QuotaAtteint, ""},
      {"429", json_statut(429, "{}"), Erreur::Genre::QuotaAtteint, ""},
      {"500", json_statut(500, reponse_compatible("{}")), Erreur::Genre::Agent, "réponse 500"},
      {"404", json_statut(404, "{}"), Erreur::Genre::Agent, "réponse 404"},
      {"200 pas JSON", json_statut(200, "<html>"), Erreur::Genre::Agent, ""},
      {"200 contenu nul", json_statut(200, R"({"choices":[{"message":{"content":null}}]})"), Erreur::Genre::Agent,
       "réponse vide"},
      {"200 contenu nombre", json_statut(200, R"({"choices":[{"message":{"content":3}}]})"), Erreur::Genre::Agent,
       "réponse vide"},
      {"200 sans choix", json_statut(200, R"({"choices":[]})"), Erreur::Genre::Agent, "réponse vide"},
      {"200 blancs", json_statut(200, reponse_compatible("   \n ")), Erreur::Genre::Agent, "réponse vide"},
      {"fermé sans réponse", test::ReponseScriptee::fermeture(), Erreur::Genre::Agent, ""},
  };
  for (const auto& c : cas) {
    FauxServeur faux;
    // The reply is captured by reference; the table outlives the server, which is destroyed at the
    // end of each turn.
    faux.par_defaut([&](const RequeteRecue&) { return c.reponse; });
    auto f = vers(GenreFournisseur::Mistral, faux);
    auto r = f->discuter(TailleModele::Petit, MESSAGES, "fr");
    ASSERT_FALSE(r) << c.nom;
    EXPECT_EQ(r.error().genre, c.genre) << c.nom;
    if (!c.texte.empty()) {
      EXPECT_EQ(r.error().texte, c.texte) << c.nom;
    }
    // Even 404 is not tried again here: the second attempt without JSON mode is reserved for the
    // marketplace.
    EXPECT_EQ(faux.nombre_requetes(), 1u) << c.nom;
  }
}

// Two transport failures, a port that is closed and a server slower than the client's limit, must
// both surface as agent errors rather than as a key or quota problem.
TEST(Fournisseur, PortFermeEtDelaiDepasse) {
  const test::PortFerme ferme;
  ASSERT_NE(ferme.port(), 0);
  auto f = creer_fournisseur(GenreFournisseur::Openai, "k");
  f->adresse = "http://127.0.0.1:" + std::to_string(ferme.port()) + "/v1/chat/completions";
  auto r = f->discuter(TailleModele::Petit, MESSAGES, "fr");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Agent);

  FauxServeur lent;
  lent.par_defaut([](const RequeteRecue&) {
    // Six times the client's 100 ms limit, so the client gives up well before the valid reply is
    // sent. Bringing the two values closer would make the result depend on the machine's load.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    return json_statut(200, reponse_compatible("{}"));
  });
  auto g = vers(GenreFournisseur::Openai, lent);
  http_client::OptionsClient o;
  o.delai = std::chrono::milliseconds(100);
  // The limit belongs to the HTTP client, so the test swaps the provider's client to shorten it.
  g->client = std::make_shared<http_client::ClientHttp>(o);
  auto expire = g->discuter(TailleModele::Petit, MESSAGES, "fr");
  ASSERT_FALSE(expire);
  EXPECT_EQ(expire.error().genre, Erreur::Genre::Agent);
}

// Trimming only touches the ends of a key, so a line break in the middle survives it. Placed in a
// header, it would end that header and start another one; the call must fail before anything is
// sent.
TEST(Fournisseur, CleAvecCaractereDeControleRefuseeSansRequete) {
  FauxServeur faux;
  faux.par_defaut([](const RequeteRecue&) { return json_statut(200, reponse_compatible("{}")); });
  // These two kinds carry the key in different headers, x-api-key and authorization, so both paths
  // are exercised.
  for (auto g : {GenreFournisseur::Anthropic, GenreFournisseur::Openai}) {
    auto f = vers(g, faux, "sk-a\r\nX-Injecte: oui");
    auto r = f->discuter(TailleModele::Petit, MESSAGES, "fr");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().genre, Erreur::Genre::Agent);
    // The error text may end up in a log or on screen, so it must not quote the key.
    EXPECT_EQ(r.error().texte.find("sk-a"), std::string::npos);
  }
  EXPECT_EQ(faux.nombre_requetes(), 0u);
}

// The content field may be an array of parts instead of a string; only parts of type "text" count,
// in their order.
TEST(Fournisseur, ContenuEnMorceaux) {
  struct Cas {
    Json contenu;
    std::optional<std::string> attendu;
  };
  // In the first row "{\"a\":" and "1}" join into {"a":1}, while the image part is skipped
  // although it has a text member, and so is the bare string. A text part without text, or an
  // object in place of the array, leaves nothing and counts as an empty reply.
  const Cas cas[] = {
      {Json::array({Json{{"type", "text"}, {"text", "{\"a\":"}}, Json{{"type", "image"}, {"text", "X"}},
                    Json{{"type", "text"}, {"text", "1}"}}, Json("brut")}),
       R"({"a":1})"},
      {Json::array({Json{{"type", "text"}}}), std::nullopt},
      {Json::object(), std::nullopt},
  };
  for (const auto& c : cas) {
    FauxServeur faux;
    faux.par_defaut([&](const RequeteRecue&) {
      // Built here rather than with reponse_compatible, which takes only a string as content.
      return json_statut(200, Json{{"choices", Json::array({Json{{"message", Json{{"content", c.contenu}}}}})}}.dump());
    });
    auto r = vers(GenreFournisseur::Moonshot, faux)->discuter(TailleModele::Petit, MESSAGES, "fr");
    if (c.attendu) {
      ASSERT_TRUE(r) << c.contenu.dump();
      EXPECT_EQ(*r, *c.attendu);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().texte, "réponse vide");
    }
  }
}

// Bodies that are valid JSON but lack the expected shape must give the empty-reply error, not an
// exception: no content member, a block without a type, an array at the root, a text that is a
// number.
TEST(Fournisseur, AnthropicSansContenuOuMorceauIlisible) {
  for (const std::string corps : {R"({"id":"x"})", R"({"content":[{"text":"sans type"}]})", R"([1])",
                                  R"({"content":[{"type":"text","text":5}]})"}) {
    FauxServeur faux;
    faux.par_defaut([&](const RequeteRecue&) { return json_statut(200, corps); });
    auto r = vers(GenreFournisseur::Anthropic, faux)->discuter(TailleModele::Grand, {{"user", "x"}}, "fr");
    ASSERT_FALSE(r) << corps;
    EXPECT_EQ(r.error().texte, "réponse vide") << corps;
  }
  // Without any system message the instruction is the whole system text.
  FauxServeur faux;
  faux.par_defaut([](const RequeteRecue&) { return json_statut(200, R"({"content":[{"type":"text","text":"{}"}]})"); });
  ASSERT_TRUE(vers(GenreFournisseur::Anthropic, faux)->discuter(TailleModele::Grand, {{"user", "x"}}, "fr"));
  // Exact equality: with no other system text there must be no separator before or after the
  // instruction.
  EXPECT_EQ(Json::parse(faux.requetes()[0].corps)["system"], CONSIGNE);
}

// The fake server fails only requests that carry response_format, so a second attempt can succeed
// only by dropping that field. The request count tells whether the attempt took place.
TEST(Fournisseur, MarcheReessaieUneFoisSur400Ou404SansModeJson) {
  struct Cas {
    int premier;
    std::size_t requetes;
    bool succes;
  };
  // 404 and 400 lead to two requests and a success; 401, 429 and 500 stop after the first request
  // and return its error.
  for (const Cas c :
       {Cas{404, 2, true}, Cas{400, 2, true}, Cas{401, 1, false}, Cas{429, 1, false}, Cas{500, 1, false}}) {
    FauxServeur faux;
    faux.par_defaut([&](const RequeteRecue& q) {
      return Json::parse(q.corps).contains("response_format") ? json_statut(c.premier, "{}")
                                                              : json_statut(200, reponse_compatible("{\"ok\":1}"));
    });
    auto f = vers(GenreFournisseur::Openrouter, faux);
    // The requested model is placed in the middle of the list to check its position and the
    // removal of duplicates.
    f->modeles = {"a/b:free", "openrouter/free", "c/d:free"};
    auto r = f->discuter(TailleModele::Petit, MESSAGES, "fr");
    EXPECT_EQ(static_cast<bool>(r), c.succes) << c.premier;
    auto recues = faux.requetes();
    ASSERT_EQ(recues.size(), c.requetes) << c.premier;
    const auto premier = Json::parse(recues[0].corps);
    // The main model comes first and appears once, followed by the others in their given order.
    EXPECT_EQ(premier["models"], (Json{"openrouter/free", "a/b:free", "c/d:free"}));
    if (c.requetes == 2) {
      const auto second = Json::parse(recues[1].corps);
      EXPECT_FALSE(second.contains("response_format"));
      // The list of other models goes away together with the JSON mode, which leaves a plain
      // request for the main model.
      EXPECT_FALSE(second.contains("models"));
      // The instruction stays in the messages on both attempts.
      EXPECT_NE(second["messages"][0]["content"].get<std::string>().find(CONSIGNE), std::string::npos);
    }
  }
}

TEST(Fournisseur, UneErreurDontLeTexteContient400NEstPasReessayee) {
  // A decoding error about byte 400 is not a refused JSON mode.
  FauxServeur faux;
  // The 399 spaces put the first invalid character at byte 400, while the HTTP status is 200. A
  // retry decided by searching the error text for "400" would be fooled by this.
  faux.par_defaut([](const RequeteRecue&) { return json_statut(200, std::string(399, ' ') + "x"); });
  auto r = vers(GenreFournisseur::Openrouter, faux)->discuter(TailleModele::Petit, MESSAGES, "fr");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().genre, Erreur::Genre::Agent);
  // A second request would mean the decision was taken from the text and not from the status.
  EXPECT_EQ(faux.nombre_requetes(), 1u);
}

TEST(Fournisseur, ModelesDeLEnvironnement) {
  struct Cas {
    std::optional<std::string> petit, grand;
    std::string attendu_petit, attendu_grand;
  };
  // A blank value counts as unset and gives the kind's default model. Any other value is sent
  // exactly as written, which is why " mon-grand " keeps its spaces.
  const Cas cas[] = {
      {std::nullopt, " mon-grand ", "gpt-5-mini", " mon-grand "},
      {"   ", "   ", "gpt-5-mini", "gpt-5"},
      {"p", std::nullopt, "p", "gpt-5"},
  };
  for (const auto& c : cas) {
    // Both objects live until the end of the turn, so they cover the creation of the provider as
    // well as its calls, and are undone before the next row.
    Variable a("ZARN_MODELE_PETIT", c.petit);
    Variable b("ZARN_MODELE_GRAND", c.grand);
    FauxServeur faux;
    faux.par_defaut([](const RequeteRecue&) { return json_statut(200, reponse_compatible("{}")); });
    auto f = vers(GenreFournisseur::Openai, faux);
    ASSERT_TRUE(f->discuter(TailleModele::Petit, MESSAGES, "fr"));
    ASSERT_TRUE(f->discuter(TailleModele::Grand, MESSAGES, "fr"));
    auto recues = faux.requetes();
    EXPECT_EQ(Json::parse(recues[0].corps)["model"], c.attendu_petit);
    EXPECT_EQ(Json::parse(recues[1].corps)["model"], c.attendu_grand);
  }
}

// Blank goes beyond ASCII: the bytes used here are the UTF-8 forms of the no-break, ideographic
// and em spaces. Trimming only ASCII blanks would accept a key that contains nothing visible.
TEST(Fournisseur, CleVideNeDonneRien) {
  EXPECT_EQ(creer_fournisseur(GenreFournisseur::Mistral, ""), nullptr);
  EXPECT_EQ(creer_fournisseur(GenreFournisseur::Mistral, " \t\xC2\xA0\xE3\x80\x80"), nullptr);
  ASSERT_NE(creer_fournisseur(GenreFournisseur::Mistral, "\xE2\x80\x83k\xC2\xA0"), nullptr);
  EXPECT_EQ(creer_fournisseur(GenreFournisseur::Mistral, "\xE2\x80\x83k\xC2\xA0")->cle, "k");
}

TEST(ExigerJson, Cas) {
  struct Cas {
    std::vector<MessageIa> entree, sortie;
  };
  // Without a system message one is inserted at the front, even into an empty list. Otherwise only
  // the first system message is extended, wherever it stands, and a text that already holds the
  // instruction stays untouched.
  const Cas cas[] = {
      {{{"user", "u"}}, {{"system", CONSIGNE}, {"user", "u"}}},
      {{{"user", "u"}, {"system", "S"}, {"system", "T"}},
       {{"user", "u"}, {"system", "S\n\n" + CONSIGNE + "\n"}, {"system", "T"}}},
      {{{"system", "Déjà. " + CONSIGNE}}, {{"system", "Déjà. " + CONSIGNE}}},
      {{}, {{"system", CONSIGNE}}},
  };
  for (const auto& c : cas) EXPECT_EQ(exiger_json(c.entree), c.sortie);
}

TEST(ExtraireJsonReponse, Cas) {
  struct Cas {
    std::string entree, sortie;
  };
  // Text that is valid JSON as a whole is returned trimmed, scalars included. Otherwise the first
  // complete object wins, so {"a":1} is kept and {"b":2} dropped. Braces inside strings do not
  // count, even after an escaped quote, and closing braces left over after the object are ignored.
  // When no object can be read, the trimmed text comes back as it is.
  const Cas cas[] = {
      {R"(Voici {"a":1} merci)", R"({"a":1})"},
      {R"(x {"a":1} puis {"b":2} fin)", R"({"a":1})"},
      {"  [1, 2]  ", "[1, 2]"},
      {"  42 ", "42"},
      {R"( "texte" )", R"("texte")"},
      {"  des mots  ", "des mots"},
      {R"(texte { pas json } fin)", R"(texte { pas json } fin)"},
      {R"(a {"s":"}{"} b)", R"({"s":"}{"})"},
      {R"(a {"s":"\"}"} b})", R"({"s":"\"}"})"},
      {R"({"a":{"b":[{}]}} et } de trop)", R"({"a":{"b":[{}]}})"},
      {"```json\n{\"a\":1}\n```", R"({"a":1})"},
      {R"({"a":1)", R"({"a":1)"},
      {"", ""},
  };
  for (const auto& c : cas) EXPECT_EQ(extraire_json_reponse(c.entree), c.sortie) << c.entree;
}

// Covers the three outcomes of the lookup: a refusal, nothing configured, or a provider with its
// kind and key.
TEST(FournisseurEnvironnement, ChoixDuGenreEtDeLaCle) {
  struct Cas {
    std::vector<std::pair<const char*, std::string>> variables;
    std::optional<GenreFournisseur> genre;
    std::string cle;
    // Set when the lookup must return an error; an empty genre without it means that nothing is
    // configured, which is not an error.
    std::optional<std::string_view> refus;
  };
  // A blank name counts as no name, and the kinds are then tried in turn: with both keys set,
  // OpenAI is taken before Gemini. ZARN_FOURNISSEUR_CLE goes before the vendor's own key, and a
  // blank GEMINI_API_KEY gives way to GOOGLE_API_KEY. A known name without a key gives nothing
  // rather than a refusal.
  const Cas cas[] = {
      {{}, std::nullopt, "", {}},
      {{{"ZARN_FOURNISSEUR", " Claude "}, {"ANTHROPIC_API_KEY", "a"}}, GenreFournisseur::Anthropic, "a", {}},
      // A name outside the list is said, whatever keys are set: no other kind is tried.
      {{{"ZARN_FOURNISSEUR", "gpt4"}, {"OPENAI_API_KEY", "o"}}, std::nullopt, "", REFUS_NOM_INCONNU},
      {{{"ZARN_FOURNISSEUR", "openia"}}, std::nullopt, "", REFUS_NOM_INCONNU},
      {{{"ZARN_FOURNISSEUR", " "}, {"GEMINI_API_KEY", "g"}, {"OPENAI_API_KEY", "o"}},
       GenreFournisseur::Openai,
       "o",
       {}},
      {{{"ZARN_FOURNISSEUR", "gemini"}, {"GEMINI_API_KEY", "  "}, {"GOOGLE_API_KEY", "gg"}},
       GenreFournisseur::Gemini,
       "gg",
       {}},
      {{{"ZARN_FOURNISSEUR", "kimi"}, {"ZARN_FOURNISSEUR_CLE", "z"}, {"MOONSHOT_API_KEY", "m"}},
       GenreFournisseur::Moonshot,
       "z",
       {}},
      {{{"ZARN_FOURNISSEUR", "mistral"}}, std::nullopt, "", {}},
      {{{"OPENROUTER_API_KEY", "r"}}, GenreFournisseur::Openrouter, "r", {}},
      // A variable that is set but does not read (not UTF-8) is not taken for unset: no other name,
      // key, kind or model is taken in its place.
      {{{"ZARN_FOURNISSEUR", "clau\xE9de"}, {"ANTHROPIC_API_KEY", "a"}}, std::nullopt, "", REFUS_VARIABLE_ILLISIBLE},
      {{{"MISTRAL_API_KEY", "m\xFF"}, {"OPENAI_API_KEY", "o"}}, std::nullopt, "", REFUS_VARIABLE_ILLISIBLE},
      {{{"ZARN_FOURNISSEUR", "openai"}, {"ZARN_FOURNISSEUR_CLE", "\xFF"}, {"OPENAI_API_KEY", "o"}},
       std::nullopt,
       "",
       REFUS_VARIABLE_ILLISIBLE},
      {{{"ZARN_FOURNISSEUR", "gemini"}, {"GEMINI_API_KEY", "  "}, {"GOOGLE_API_KEY", "g\xC3"}},
       std::nullopt,
       "",
       REFUS_VARIABLE_ILLISIBLE},
      {{{"OPENAI_API_KEY", "o"}, {"ZARN_MODELE_GRAND", "gpt\xFF"}}, std::nullopt, "", REFUS_VARIABLE_ILLISIBLE},
      // Only what decides is read: a later kind's key, or a model with no provider, changes nothing.
      {{{"OPENAI_API_KEY", "o"}, {"ANTHROPIC_API_KEY", "\xFF"}}, GenreFournisseur::Openai, "o", {}},
      {{{"ZARN_MODELE_PETIT", "\xFF"}}, std::nullopt, "", {}},
  };
  for (const auto& c : cas) {
    // Variable can be neither copied nor moved, so the vector holds pointers. They are destroyed
    // at the end of the turn, which restores the environment before the next row.
    std::vector<std::unique_ptr<Variable>> poses;
    std::string trace;
    for (const auto& [n, v] : c.variables) {
      poses.push_back(std::make_unique<Variable>(n, v));
      trace += std::string(n) + "=" + v + " ";
    }
    SCOPED_TRACE(trace);
    auto f = fournisseur_environnement();
    // First layer of the result: a value here means no refusal, but possibly no provider either.
    ASSERT_EQ(f.has_value(), !c.refus.has_value());
    if (!f) {
      EXPECT_EQ(f.error().code, *c.refus);
      // The log's sentence names the variable, never its value (whose bytes are not UTF-8).
      EXPECT_TRUE(utf8_valide(f.error().message)) << f.error().message;
      continue;
    }
    // Second layer: the optional is empty when nothing is configured.
    ASSERT_EQ(f->has_value(), c.genre.has_value());
    if (!*f) continue;
    EXPECT_EQ((*f)->fournisseur->genre, *c.genre);
    EXPECT_EQ((*f)->fournisseur->cle, c.cle);
    // No row sets an address variable, so the provider must keep the address of its profile.
    EXPECT_FALSE((*f)->fournisseur->adresse.has_value());
  }
  Variable cle("MISTRAL_API_KEY", "sk-\xE9");
  // The whole sentence is pinned: it names the variable and the reason, and leaves out even the
  // readable part of the key, "sk-".
  EXPECT_EQ(fournisseur_environnement().error().message,
            "MISTRAL_API_KEY illisible (valeur illisible : ce n'est pas du texte UTF-8) : Zarn démarre sans agent, et "
            "aucun autre n'est pris à sa place");
}

// Every name the start accepts builds its kind, every kind has one, and a name outside them is
// answered with all of them (the list a start's log gives).
TEST(FournisseurEnvironnement, NomsAcceptesTousDitsAuRefus) {
  // The general key serves whichever kind is named, so the loop needs no vendor variable.
  Variable cle("ZARN_FOURNISSEUR_CLE", "k");
  for (const auto& [nom, genre] : NOMS_FOURNISSEURS) {
    // The added spaces check that the name is trimmed before the comparison.
    Variable choix("ZARN_FOURNISSEUR", " " + std::string(nom) + " ");
    auto f = fournisseur_environnement();
    ASSERT_TRUE(f && *f) << nom;
    EXPECT_EQ((*f)->fournisseur->genre, genre) << nom;
  }
  for (auto g : TOUS_LES_FOURNISSEURS)
    EXPECT_TRUE(std::ranges::any_of(NOMS_FOURNISSEURS, [g](const auto& n) { return n.genre == g; }));

  // Mixed case on purpose: the message quotes the name as it was compared, in lower case.
  Variable choix("ZARN_FOURNISSEUR", "OpenIA");
  auto refus = fournisseur_environnement();
  ASSERT_FALSE(refus);
  EXPECT_EQ(refus.error().code, REFUS_NOM_INCONNU);
  EXPECT_EQ(refus.error().message,
            "ZARN_FOURNISSEUR inconnu : « openia » ; noms acceptés : mistral, openai, chatgpt, gpt, gemini, google, "
            "moonshot, kimi, anthropic, claude, openrouter. Zarn démarre sans cet agent");
}

// An address set elsewhere is the only one the provider reaches: refused, no provider at all, so
// the key and the story never go to the vendor's public service; unset, the public one.
TEST(FournisseurEnvironnement, AdresseDeTest) {
  FauxServeur faux;
  faux.par_defaut([](const RequeteRecue&) { return json_statut(200, R"({"content":[{"type":"text","text":"{}"}]})"); });
  Variable a("ANTHROPIC_API_KEY", "a");
  {
    // The final slash must be removed before the path is added, otherwise the request would go to
    // "//v1/messages".
    Variable b("ZARN_FOURNISSEUR_ADRESSE", faux.adresse() + "/");
    auto f = fournisseur_environnement();
    ASSERT_TRUE(f && *f);
    // No name was given, so this one comes from the kind found through its key; it is the name
    // used by the environment, not the kind's identifier.
    EXPECT_EQ((*f)->nom, "claude");
    ASSERT_TRUE((*f)->fournisseur->discuter(TailleModele::Petit, MESSAGES, "fr"));
    EXPECT_EQ(faux.requetes().at(0).cible, "/v1/messages");
  }
  // One address per reason for refusal: plain http to a distant host, a scheme that is not
  // accepted, a blank inside the address, and a local address that goes on after its port.
  for (const auto& [refusee, raison] : std::vector<std::pair<std::string, std::string>>{
           {"http://exemple.org", std::string(RAISON_HTTP_DISTANT)},
           {"ftp://127.0.0.1:9", std::string(RAISON_SCHEMA)},
           {"https:// a", "espace ou caractère de contrôle dans l'adresse"},
           {"http://127.0.0.1:9/v1",
            "une adresse http:// locale s'arrête à son port : ni chemin, ni requête, ni fragment"}}) {
    Variable b("ZARN_FOURNISSEUR_ADRESSE", refusee);
    auto f = fournisseur_environnement();
    ASSERT_FALSE(f) << refusee;
    EXPECT_EQ(f.error().code, REFUS_ADRESSE);
    // The message gives the reason but does not repeat the refused address.
    EXPECT_EQ(f.error().message, "ZARN_FOURNISSEUR_ADRESSE refusée (" + raison +
                                     ") : l'agent claude n'est pas branché, pour que la clé et le texte ne partent pas "
                                     "à son adresse publique");
  }
  // Blank text and a lone slash count as no address at all, so they lead to the public one and not
  // to a refusal.
  for (const char* vide : {"", "  ", "/"}) {
    Variable b("ZARN_FOURNISSEUR_ADRESSE", vide);
    auto f = fournisseur_environnement();
    ASSERT_TRUE(f && *f) << "«" << vide << "»";
    EXPECT_FALSE((*f)->fournisseur->adresse.has_value());
  }
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

// The extraction as first written: every "}" from the last one backwards.
std::string extraire_naif(std::string_view texte) {
  auto debut_blanc = texte.find_first_not_of(" \t\r\n");
  if (debut_blanc == std::string_view::npos) return "";
  auto propre = texte.substr(debut_blanc, texte.find_last_not_of(" \t\r\n") - debut_blanc + 1);
  // Tried first so that arrays and scalars, which the search for braces below would miss, are
  // returned whole.
  if (json::Json::accept(propre)) return std::string(propre);
  auto debut = propre.find('{');
  if (debut == std::string_view::npos) return std::string(propre);
  // The comparison comes before the decrement, so the body sees the last index first and goes down
  // to debut itself. With debut 0 and size 5 it runs for 4 to 0, and the unsigned index wraps only
  // once the loop is over.
  for (auto fin = propre.size(); fin-- > debut;) {
    if (propre[fin] != '}') continue;
    auto span = propre.substr(debut, fin - debut + 1);
    // All candidates start at the same brace, and a JSON object starting there can close at only
    // one place. At most one span is therefore valid, which is why searching from either end gives
    // the same answer.
    if (json::Json::accept(span)) return std::string(span);
  }
  return std::string(propre);
}

// Compares the real extraction with the simple search above on 20000 generated texts. The simple
// version parses again for every closing brace, which is slow but easy to trust as a reference.
TEST(ExtraireJsonReponse, MemeResultatQueLaRechercheArriere) {
  // Limited to characters that matter to a JSON scanner, plus a few neutral ones, so that short
  // texts hit quotes, escapes and nesting often.
  const std::string alphabet = "{}[]\"\\:,a1 x";
  // A fixed seed makes every run produce the same texts, so a failure can be reproduced.
  std::uint32_t graine = 12345;
  auto suivant = [&] {
    // Unsigned arithmetic wraps, which this generator relies on. The next line drops the low 16
    // bits, which follow short cycles, and keeps values from 0 to 32767.
    graine = graine * 1103515245u + 12345u;
    return (graine >> 16) & 0x7FFF;
  };
  // Complete objects and stray pieces. Single random characters would rarely form a valid object,
  // and the comparison would then mostly exercise the case where nothing is found.
  const std::string fragments[] = {R"({"a":1})", R"({"s":"}"})", R"(["}"])", R"({"b":{"c":[]}})",
                                   "} ",         "{ ",           "\"",       "mot "};
  for (int i = 0; i < 20000; ++i) {
    std::string t;
    // From 0 to 11 pieces; 0 tests the empty text.
    const auto n = suivant() % 12;
    for (std::uint32_t k = 0; k < n; ++k) {
      if (suivant() % 2)
        t += fragments[suivant() % std::size(fragments)];
      else
        t += alphabet[suivant() % alphabet.size()];
    }
    // Stops at the first difference and prints the text that caused it.
    ASSERT_EQ(extraire_json_reponse(t), extraire_naif(t)) << t;
  }
}

}  // namespace
}  // namespace zarn
