// The cloud client and its packet store against stand-ins on 127.0.0.1: addresses, the one
// renewal on 401, the "serveur N : erreur" texts, the account record, paging and its end, base64
// and the post's number.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "kit_test/faux_nuage.hpp"
#include "kit_test/faux_serveur.hpp"
#include "kit_test/repertoire.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/client_nuage.hpp"
#include "noyau/synchro/transport_nuage.hpp"

namespace zarn::synchro {
namespace {

using zarn::test::FauxNuage;
using zarn::test::FauxServeur;
using zarn::test::json_statut;
using zarn::test::PanneNuage;
using zarn::test::RepertoireTemporaire;
using zarn::test::ReponseScriptee;
using zarn::test::RequeteRecue;

// The client starts with the pair the fake service accepts at that moment; a later expirer_acces
// makes its access token stale.
ClientNuage client_de(const FauxNuage& nuage) {
  return nouveau_client_nuage(nuage.adresse(), Jetons{nuage.acces(), nuage.renouvellement()});
}

// All final slashes are cut from the address, so that adding "/compte/x" never doubles one. The
// client has no tokens here: envoyer_requete_nuage sends anyway, without an authorization header,
// where requete_autorisee refuses to.
TEST(ClientNuage, BarresFinalesRetirees) {
  FauxServeur s;
  s.repondre("POST", "/compte/x", ReponseScriptee::json("{}"));
  for (const std::string fin : {"", "/", "///"}) {
    auto client = nouveau_client_nuage(s.adresse() + fin, std::nullopt);
    EXPECT_EQ(client.adresse, s.adresse());
    ASSERT_TRUE(envoyer_requete_nuage(client, "/compte/x", json::Json::object()));
  }
  // Three requests were recorded, one for each ending, and they must look alike.
  for (const auto& r : s.requetes()) {
    EXPECT_EQ(r.cible, "/compte/x");
    EXPECT_EQ(r.entete("authorization"), nullptr);
    EXPECT_EQ(*r.entete("content-type"), "application/json; charset=utf-8");
  }
}

// Without tokens the call fails before anything is sent, which the count of zero requests proves.
TEST(ClientNuage, PasConnecteSansTrafic) {
  FauxServeur s;
  auto client = nouveau_client_nuage(s.adresse(), std::nullopt);
  EXPECT_EQ(requete_autorisee(client, "GET", "/compte"),
            Echec(Erreur::synchro("pas connecté", CauseSynchro::PasConnecte)));
  EXPECT_EQ(s.nombre_requetes(), 0u);
}

// Every method reaches the service as it was asked, with its body when it has one.
TEST(ClientNuage, LaMethodePartTelleQuelle) {
  struct Cas {
    std::string methode;
    std::optional<json::Json> corps;
  };
  // POST comes with and without a body: a missing one must arrive as an empty body, not as the
  // text "null".
  const Cas cas[] = {{"GET", std::nullopt},           {"POST", json::Json{{"a", 1}}}, {"PUT", json::Json{{"b", 2}}},
                     {"PATCH", json::Json{{"c", 3}}}, {"DELETE", std::nullopt},       {"POST", std::nullopt}};
  FauxServeur s;
  s.par_defaut([](const RequeteRecue&) { return json_statut(200, "{}"); });
  auto client = nouveau_client_nuage(s.adresse(), Jetons{"a", "r"});
  for (const auto& c : cas) {
    // Forgets the previous case's request, so that the count of one below belongs to this case.
    s.effacer_requetes();
    ASSERT_TRUE(requete_autorisee(client, c.methode, "/synchro/x", c.corps)) << c.methode;
    const auto recues = s.requetes();
    ASSERT_EQ(recues.size(), 1u) << c.methode;
    EXPECT_EQ(recues[0].methode, c.methode);
    EXPECT_EQ(recues[0].corps, c.corps ? json::ecrire(*c.corps) : "") << c.methode;
    EXPECT_EQ(*recues[0].entete("authorization"), "Bearer a");
  }
}

// The error statuses tried here give the service's own "erreur" text, or "inconnu" when the body
// is empty, is not JSON or holds an erreur that is no text, such as 12. With a success status, a
// body that is empty or not JSON gives null instead of a failure.
TEST(ClientNuage, TextesDesReponses) {
  struct Cas {
    ReponseScriptee reponse;
    Resultat<json::Json> attendu;
  };
  const Cas cas[] = {
      {json_statut(500, R"({"erreur":"base en panne"})"),
       Echec(Erreur::synchro("serveur 500 : base en panne", CauseSynchro::Service))},
      {ReponseScriptee::texte("<html>Bad gateway</html>", 502),
       Echec(Erreur::synchro("serveur 502 : inconnu", CauseSynchro::Service))},
      {json_statut(400, R"({"erreur":12})"), Echec(Erreur::synchro("serveur 400 : inconnu", CauseSynchro::Service))},
      {json_statut(404, ""), Echec(Erreur::synchro("serveur 404 : inconnu", CauseSynchro::Service))},
      {json_statut(204, ""), json::Json(nullptr)},
      {ReponseScriptee::texte("pas du json", 200), json::Json(nullptr)},
      {json_statut(201, R"({"a":1})"), json::Json{{"a", 1}}},
  };
  for (const auto& cas_ : cas) {
    // A fresh server for each case, since all of them script the same method and path.
    FauxServeur s;
    s.repondre("GET", "/x", cas_.reponse);
    auto client = nouveau_client_nuage(s.adresse(), Jetons{"a", "r"});
    auto reponse = requete_autorisee(client, "GET", "/x");
    // An error status is still a success at this level: requete_autorisee hands over the reply,
    // and lire_reponse_nuage judges the status.
    ASSERT_TRUE(reponse);
    EXPECT_EQ(lire_reponse_nuage(*reponse), cas_.attendu) << cas_.reponse.statut;
  }
}

TEST(ClientNuage, HorsLigne) {
  std::string adresse;
  {
    // The server lives only within this block; its address outlasts it, so the request below finds
    // nobody listening.
    FauxServeur ferme;
    adresse = ferme.adresse();
  }
  auto client = nouveau_client_nuage(adresse, Jetons{"a", "r"});
  auto r = requete_autorisee(client, "GET", "/compte");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().texte.starts_with("hors ligne : ")) << r.error().texte;
  EXPECT_EQ(r.error().cause, CauseSynchro::HorsLigne);
  // A dropped connection and a reply that does not come in time are offline too.
  FauxNuage nuage;
  // The 300 ms limit is the one that the 3000 ms delay below runs past; 30 seconds would not be
  // reached.
  auto c2 = nouveau_client_nuage(nuage.adresse(), Jetons{nuage.acces(), nuage.renouvellement()},
                                 {std::chrono::milliseconds(300), std::chrono::seconds(30)});
  nuage.injecter(PanneNuage{.methode = "GET", .chemin = "/compte", .fermer = true});
  EXPECT_TRUE(lire_compte(c2).error().texte.starts_with("hors ligne : "));
  // The late reply has status 200, yet the call fails: the time limit decides, not the status.
  nuage.injecter(PanneNuage{
      .methode = "GET", .chemin = "/compte", .statut = 200, .corps = "{}", .delai = std::chrono::milliseconds(3000)});
  EXPECT_TRUE(lire_compte(c2).error().texte.starts_with("hors ligne : "));
}

// One call with a stale access token makes three requests: the refused one, the renewal, then the
// first one again with the new token. The pair inside the client is replaced on the way, so later
// calls must go through this same object or use its new pair.
TEST(ClientNuage, RenouvellementUneSeuleFois) {
  FauxNuage nuage;
  auto client = client_de(nuage);
  nuage.expirer_acces();
  auto compte = lire_compte(client);
  ASSERT_TRUE(compte) << compte.error().texte;
  // The outer parentheses keep the commas between the braces from splitting the macro's arguments.
  EXPECT_EQ(*compte, (Compte{"auteur@exemple.fr", 0, 100}));
  EXPECT_EQ(client.jetons, (Jetons{"acces-2", "renouvellement-2"}));
  auto requetes = nuage.requetes();
  ASSERT_EQ(requetes.size(), 3u);
  EXPECT_EQ(*requetes[0].entete("authorization"), "Bearer acces-1");
  EXPECT_EQ(requetes[1].cible, "/compte/renouveler");
  EXPECT_EQ(requetes[1].corps, R"({"renouvellement":"renouvellement-1"})");
  // The renewal token travels in the body, and the access token that was just refused is not sent
  // along.
  EXPECT_EQ(requetes[1].entete("authorization"), nullptr);
  EXPECT_EQ(*requetes[2].entete("authorization"), "Bearer acces-2");

  // A second 401 after the renewal goes back to the caller.
  nuage.effacer_pannes();
  // With premier_seulement false, the repeated request gets the 401 as well. Limited to the first
  // request, the fault would let the call succeed after its renewal.
  nuage.injecter(PanneNuage{.methode = "GET",
                            .chemin = "/compte",
                            .statut = 401,
                            .corps = R"({"erreur":"non"})",
                            .premier_seulement = false});
  nuage.expirer_acces();
  EXPECT_EQ(lire_compte(client), Echec(Erreur::synchro("serveur 401 : non", CauseSynchro::SessionRefusee)));
  // The renewal between the two refusals did work, so the client holds the third pair although the
  // call failed.
  EXPECT_EQ(client.jetons, (Jetons{"acces-3", "renouvellement-3"}));

  // A refused renewal ends the call and keeps the old pair.
  nuage.effacer_pannes();
  nuage.expirer_acces();
  nuage.refuser_renouvellement();
  // The text is that of the renewal's refusal, not of the 401 that led to it.
  EXPECT_EQ(lire_compte(client),
            Echec(Erreur::synchro("serveur 401 : renouvellement refusé", CauseSynchro::SessionRefusee)));
  EXPECT_EQ(client.jetons, (Jetons{"acces-3", "renouvellement-3"}));
}

// octets is read as an unsigned 64-bit number and credits as a signed one. The second case holds
// the largest value of each; 9223372036854775808, one past the signed maximum, is refused rather
// than wrapped. Fractions, a negative octets, a missing key and a null body are refused too.
TEST(ClientNuage, CompteEtJetonsMalFormes) {
  struct Cas {
    std::string corps;
    bool bon;
  };
  const Cas cas[] = {
      {R"({"email":"a@b","octets":0,"credits":-5})", true},
      {R"({"email":"a@b","octets":18446744073709551615,"credits":9223372036854775807})", true},
      {R"({"email":"a@b","octets":-1,"credits":0})", false},
      {R"({"email":"a@b","octets":1.5,"credits":0})", false},
      {R"({"email":"a@b","octets":1,"credits":2.5})", false},
      {R"({"email":"a@b","octets":1,"credits":9223372036854775808})", false},
      {R"({"email":"a@b","octets":1})", false},
      {"null", false},
  };
  for (const auto& cas_ : cas) {
    FauxServeur s;
    s.repondre("GET", "/compte", ReponseScriptee::json(cas_.corps));
    auto client = nouveau_client_nuage(s.adresse(), Jetons{"a", "r"});
    auto compte = lire_compte(client);
    EXPECT_EQ(compte.has_value(), cas_.bon) << cas_.corps;
    if (!compte) {
      EXPECT_EQ(compte.error().genre, Erreur::Genre::Synchro) << cas_.corps;
    }
  }
  // Both tokens must be there and be texts; another key, such as autre, is ignored.
  EXPECT_FALSE(lire_jetons(json::Json{{"acces", "a"}}));
  EXPECT_FALSE(lire_jetons(json::Json{{"acces", "a"}, {"renouvellement", 3}}));
  EXPECT_EQ(lire_jetons(json::Json{{"acces", "a"}, {"renouvellement", "r"}, {"autre", 1}}), (Jetons{"a", "r"}));
}

// Every packet after `apres`, lot after lot, through files of `dossier`.
Resultat<std::vector<PaquetRecu>> tout_recevoir(ClientNuage& client, std::uint64_t apres,
                                                const std::filesystem::path& dossier,
                                                std::size_t page_max = PAGE_NUAGE_LUE_MAX) {
  std::vector<PaquetRecu> tous;
  for (;;) {
    // The limit of 1u << 30 bytes is far above what these tests send, so a lot ends for other
    // reasons: no more packets, or a page cut at page_max. On an error TRY leaves the function and
    // tous is lost: the caller gets every packet or none.
    auto lot = TRY(recevoir_lot_nuage(client, apres, 1u << 30, dossier, page_max));
    for (auto& p : lot.paquets) {
      // The cursor is the highest number seen, not the last one read: after 9 then 4 it stays at
      // 9. Taking the last would ask for packet 9 again.
      apres = std::max(apres, p.numero);
      tous.push_back(std::move(p));
    }
    if (!lot.suite) return tous;
  }
}

// The empty braces make a default directory_iterator, which is the end iterator, so the distance
// is the number of entries.
std::size_t fichiers_dans(const std::filesystem::path& dossier) {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dossier), {}));
}

// Seven packets in pages of three take three requests, after 0, 3 and 6. The third page brings the
// last packet and announces nothing more, so there is no fourth request.
TEST(TransportNuage, PagesDansLOrdreEtFinDeBoucle) {
  RepertoireTemporaire dossier;
  FauxNuage nuage;
  // Two devices take turns, and each content carries its index: packet i + 1 must hold "p" and i,
  // so a lost or swapped packet shows.
  for (int i = 0; i < 7; ++i)
    nuage.deposer(i % 2 ? "aaaaaaaaaaaaaaaa" : "bbbbbbbbbbbbbbbb", base64_standard("p" + std::to_string(i)));
  nuage.taille_page(3);
  auto client = client_de(nuage);
  auto tous = tout_recevoir(client, 0, dossier.chemin());
  ASSERT_TRUE(tous) << tous.error().texte;
  ASSERT_EQ(tous->size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ((*tous)[i].numero, i + 1);
    EXPECT_EQ((*tous)[i].donnees, "p" + std::to_string(i));
  }
  std::vector<std::string> cibles;
  for (const auto& r : nuage.requetes()) cibles.push_back(r.cible);
  EXPECT_EQ(cibles, (std::vector<std::string>{"/synchro/paquets?apres=0", "/synchro/paquets?apres=3",
                                              "/synchro/paquets?apres=6"}));
  // Asking after the last number is an empty success, not an error.
  EXPECT_TRUE(tout_recevoir(client, 7, dossier.chemin())->empty());

  // A page out of order moves the cursor to its highest number; "more" without anything new ends.
  FauxServeur s;
  // The first page puts the cursor at 9. The second has only packet 8, below it, so the fetch
  // stops although suite is true; otherwise a service that keeps announcing more would be asked
  // without end. Packet 8 is still returned, which makes three.
  s.repondre_suite("GET", "/synchro/paquets",
                   {ReponseScriptee::json(R"({"paquets":[{"numero":9,"donnees":"","appareil":"a"},)"
                                          R"({"numero":4,"donnees":"","appareil":"a"}],"suite":true})"),
                    ReponseScriptee::json(R"({"paquets":[{"numero":8,"donnees":"","appareil":"a"}],"suite":true})")});
  auto c2 = nouveau_client_nuage(s.adresse(), Jetons{"a", "r"});
  auto r = tout_recevoir(c2, 0, dossier.chemin());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->size(), 3u);
  ASSERT_EQ(s.nombre_requetes(), 2u);
  EXPECT_EQ(s.requetes()[1].cible, "/synchro/paquets?apres=9");
  // The pages went through files of the folder, gone once read.
  EXPECT_EQ(fichiers_dans(dossier.chemin()), 0u);
}

// A lot stops at the page that brings it to the bytes asked, and says whether more follow.
TEST(TransportNuage, LotsBornes) {
  RepertoireTemporaire dossier;
  FauxNuage nuage;
  for (int i = 0; i < 7; ++i) nuage.deposer("aaaaaaaaaaaaaaaa", base64_standard(std::string(100, 'p')));
  nuage.taille_page(2);
  auto client = client_de(nuage);
  struct Cas {
    std::uint64_t apres;
    std::size_t octets;
    std::vector<std::uint64_t> numeros;
    bool suite;
  };
  // With two packets of 100 bytes to a page, the first page falls short of 300, so a second is
  // read, while it is enough for 200. A limit of 1 still brings a whole page: a lot may exceed
  // what was asked. When the packets run out first, as from 4 or with 10,000, suite is false.
  for (const auto& c : std::vector<Cas>{
           {0, 300, {1, 2, 3, 4}, true},
           {0, 200, {1, 2}, true},
           {0, 1, {1, 2}, true},
           {4, 300, {5, 6, 7}, false},
           {0, 10'000, {1, 2, 3, 4, 5, 6, 7}, false},
           {7, 1, {}, false},
       }) {
    auto lot = recevoir_lot_nuage(client, c.apres, c.octets, dossier.chemin());
    ASSERT_TRUE(lot) << lot.error().texte;
    std::vector<std::uint64_t> numeros;
    for (const auto& p : lot->paquets) numeros.push_back(p.numero);
    EXPECT_EQ(numeros, c.numeros) << c.apres << " " << c.octets;
    EXPECT_EQ(lot->suite, c.suite) << c.apres << " " << c.octets;
  }
}

// Whatever the page's size, a request reads a bounded part of it: a page larger than that is cut
// after its last whole packet, which ends the lot, and the next request asks from there. Every
// packet comes once, in order; a packet larger than a request reads stops the fetch.
TEST(TransportNuage, PageCoupeeApresSonDernierPaquetEntier) {
  RepertoireTemporaire dossier;
  FauxNuage nuage;
  std::vector<std::string> contenus;
  for (std::size_t taille : {3000u, 700u, 5000u, 10u, 2900u, 0u, 4100u}) {
    std::string octets(taille, '\0');
    // The pattern depends on the position and on the packet's size, so a shifted, shortened or
    // swapped content fails the comparison below.
    for (std::size_t i = 0; i < taille; ++i) octets[i] = static_cast<char>((i * 31 + taille) & 0xff);
    contenus.push_back(octets);
    nuage.deposer("aaaaaaaaaaaaaaaa", base64_standard(octets));
  }
  auto client = client_de(nuage);
  // Up to 8,000 bytes of a page of one hundred: the 5,000-byte packet (6,668 in base64) fits alone.
  constexpr std::size_t PAGE_MAX = 8000;
  auto lot = recevoir_lot_nuage(client, 0, 1u << 30, dossier.chemin(), PAGE_MAX);
  ASSERT_TRUE(lot) << lot.error().texte;
  EXPECT_TRUE(lot->suite);
  // In base64 the first two packets take 4,000 and 936 characters. The third would add 6,668, for
  // 11,604 in all, past the 8,000 allowed, so the page is cut after packet 2.
  ASSERT_EQ(lot->paquets.size(), 2u);
  // A cut page ends the lot at once, even though the lot's own limit is far from reached.
  EXPECT_EQ(nuage.nombre_requetes(), 1u);

  auto tous = tout_recevoir(client, 0, dossier.chemin(), PAGE_MAX);
  ASSERT_TRUE(tous) << tous.error().texte;
  ASSERT_EQ(tous->size(), contenus.size());
  for (std::size_t i = 0; i < contenus.size(); ++i) {
    EXPECT_EQ((*tous)[i].numero, i + 1);
    EXPECT_TRUE((*tous)[i].donnees == contenus[i]) << i;
  }
  std::vector<std::string> cibles;
  for (const auto& r : nuage.requetes()) cibles.push_back(r.cible);
  // The first address is that of the single lot above; the full fetch starts again from 0. After 2
  // come packets 3 and 4 (6,668 and 16 characters), as the fifth would add 3,868. After 4 come 5
  // and the empty 6, as the seventh would add 5,468. The last request brings 7 alone.
  EXPECT_EQ(cibles, (std::vector<std::string>{"/synchro/paquets?apres=0", "/synchro/paquets?apres=0",
                                              "/synchro/paquets?apres=2", "/synchro/paquets?apres=4",
                                              "/synchro/paquets?apres=6"}));

  // A packet that no request reads whole.
  nuage.deposer("aaaaaaaaaaaaaaaa", base64_standard(std::string(6100, 'x')));
  // 6,100 bytes make 8,136 characters of base64, more than PAGE_MAX by themselves. Asking after 7
  // puts this packet first in its page.
  auto trop = tout_recevoir(client, 7, dossier.chemin(), PAGE_MAX);
  ASSERT_FALSE(trop);
  // It has to be an error: with no whole packet to return, the cursor would stay at 7 and the loop
  // would ask for the same page again and again.
  EXPECT_EQ(trop.error().cause, CauseSynchro::PaquetIllisible) << trop.error().texte;
  EXPECT_EQ(fichiers_dans(dossier.chemin()), 0u);
}

// The page is read as it comes: a refused token is renewed and the page read after it; a refusal
// keeps the service's text.
TEST(TransportNuage, PageLueAuFilDesOctetsApresUnRefus) {
  RepertoireTemporaire dossier;
  FauxNuage nuage;
  nuage.deposer("aaaaaaaaaaaaaaaa", base64_standard("un"));
  auto client = client_de(nuage);
  // The first answer is now a 401, whose body arrives where a page was expected and must not be
  // read as one.
  nuage.expirer_acces();
  auto lot = recevoir_lot_nuage(client, 0, 1u << 30, dossier.chemin());
  ASSERT_TRUE(lot) << lot.error().texte;
  ASSERT_EQ(lot->paquets.size(), 1u);
  EXPECT_EQ(lot->paquets[0].donnees, "un");
  EXPECT_EQ(client.jetons->acces, "acces-2");

  // No error text is scripted, so the fake service sends its own, "panne", which the expected
  // error repeats.
  nuage.injecter(PanneNuage{.methode = "GET", .chemin = "/synchro/paquets", .statut = 503, .corps = {}});
  EXPECT_EQ(recevoir_lot_nuage(client, 0, 1u << 30, dossier.chemin()),
            Echec(Erreur::synchro("serveur 503 : panne", CauseSynchro::Service)));
  EXPECT_EQ(fichiers_dans(dossier.chemin()), 0u);
}

TEST(TransportNuage, PagesRefusees) {
  RepertoireTemporaire dossier;
  const std::string paquet = R"({"numero":1,"appareil":"a","donnees":)";
  // The first three are strict base64 cases: "AAE" lacks its padding, while "AAF=" and "AB==" set
  // bits that the last byte does not use. The others have suite or paquets of the wrong type, no
  // paquets, a negative number, no donnees, and a key given twice.
  for (const std::string& corps : std::vector<std::string>{
           R"({"paquets":[)" + paquet + R"("AAE"}],"suite":false})",
           R"({"paquets":[)" + paquet + R"("AAF="}],"suite":false})",
           R"({"paquets":[)" + paquet + R"("AB=="}],"suite":false})",
           R"({"paquets":[],"suite":"non"})",
           R"({"paquets":{},"suite":false})",
           R"({"suite":false})",
           R"({"paquets":[{"numero":-1,"appareil":"a","donnees":""}],"suite":false})",
           R"({"paquets":[{"numero":1,"appareil":"a"}],"suite":false})",
           R"({"paquets":[],"suite":false,"suite":false})",
       }) {
    FauxServeur s;
    // The bad page comes second: nothing of the first is returned.
    s.repondre_suite(
        "GET", "/synchro/paquets",
        {ReponseScriptee::json(R"({"paquets":[{"numero":1,"appareil":"a","donnees":"QQ=="}],"suite":true})"),
         ReponseScriptee::json(corps)});
    auto client = nouveau_client_nuage(s.adresse(), Jetons{"a", "r"});
    auto r = tout_recevoir(client, 0, dossier.chemin());
    // The message is built only when the expectation fails, that is when r holds a value, so
    // r->size() is not read on an error.
    EXPECT_FALSE(r) << corps << " : " << r->size();
    if (!r) {
      EXPECT_EQ(r.error().genre, Erreur::Genre::Synchro);
    }
  }
}

// Zero is a valid number, so success must be read from the result and not from the value. A
// missing, negative or fractional number and an empty body all give the same error, while a 503
// keeps the service's text.
TEST(TransportNuage, NumeroDuPaquetEnvoye) {
  struct Cas {
    ReponseScriptee reponse;
    Resultat<std::uint64_t> attendu;
  };
  const Erreur absent = Erreur::synchro("numéro absent", CauseSynchro::Service);
  const Cas cas[] = {
      {ReponseScriptee::json(R"({"numero":0})"), 0u},
      {ReponseScriptee::json(R"({"numero":12})"), 12u},
      {ReponseScriptee::json("{}"), Echec(absent)},
      {ReponseScriptee::json(R"({"numero":-1})"), Echec(absent)},
      {ReponseScriptee::json(R"({"numero":1.5})"), Echec(absent)},
      {ReponseScriptee::json(""), Echec(absent)},
      {json_statut(503, R"({"erreur":"plein"})"), Echec(Erreur::synchro("serveur 503 : plein", CauseSynchro::Service))},
  };
  for (const auto& cas_ : cas) {
    FauxServeur s;
    s.repondre("POST", "/synchro/paquets", cas_.reponse);
    auto client = nouveau_client_nuage(s.adresse(), Jetons{"a", "r"});
    // The length is given because the first byte is zero, where a C string would end. The bytes 00
    // FF are "AP8=" in base64.
    EXPECT_EQ(envoyer_paquet_nuage(client, PaquetSortant{"abcd", std::string("\x00\xff", 2)}), cas_.attendu);
    // A failed post is not tried again by itself: one request is made even after the 503 or a
    // reply without a number.
    ASSERT_EQ(s.nombre_requetes(), 1u);
    EXPECT_EQ(s.requetes()[0].corps, R"({"appareil":"abcd","donnees":"AP8="})");
  }
}

}  // namespace
}  // namespace zarn::synchro
