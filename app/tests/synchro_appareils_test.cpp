// Two and three devices against the real program, the stand-in cloud and the stand-in Google, each
// with its own data directory: a receive in one lot or in many, pictures that weigh more than a
// request reads of a page, a store signed in to for the first time after the other one was used,
// left and rejoined, another cloud address and back, a return to a store that holds old versions,
// and erasing online while another device deleted or changed a row; then rows that clash on a
// unique key, received in either order, the winner gone before it left its device, a session
// pushed out and back with the ideas noted in it, and a losing text that reaches a device through
// both stores; an erase whose mark does not follow its delete, one asked for without the key, a
// device whose date runs a day or three behind, an erase mark owed while another Google account
// is used. Each scenario ends with every device holding the same synchronised rows, compared
// row by row in each device's database once its Zarn has stopped, and the kept texts the
// scenario's losses explain, each once: no idea the author did not cause.
#include <gtest/gtest.h>
#include <signal.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/tests/zarn_google.hpp"
#include "app/tests/zarn_nuage.hpp"
#include "kit_test/faux_google.hpp"
#include "kit_test/faux_nuage.hpp"
#include "kit_test/lignes_synchro.hpp"
#include "kit_test/png.hpp"
#include "kit_test/repertoire.hpp"
#include "kit_test/sqlite_externe.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/cle.hpp"
#include "noyau/synchro/ecriture_ligne.hpp"
#include "noyau/synchro/horloge.hpp"
#include "noyau/synchro/scellement.hpp"
#include "types/base64.hpp"
#include "types/image_svg.hpp"
#include "types/json.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

const std::string TEXTE_B1 = "Aki hésite au bord du fleuve, le sabre de son père à la main.";
const std::string TEXTE_B2 = "Aki traverse le fleuve à la nage, le sabre serré contre lui.";
const std::string TEXTE_B3 = "Aki traverse le fleuve en barque avec Rin, qui rame sans un mot.";
const std::string TEXTE_A = "Aki refuse de traverser et retourne au village affronter le conseil.";
const std::string TEXTE_ORIGINE = "Le village dort encore quand Aki quitte la maison de son père.";
const std::string TEXTE_HORS_LIGNE = "Le village est en feu quand Aki revient, trop tard pour le conseil.";
const std::string REPONSE_A = "Un héros qui perd tout au premier chapitre";
const std::string REPONSE_B = "Une rivale qui devient l'alliée du héros";
const std::string AUTRE_VERSION = "Version de l'autre appareil";
// A picture an older version let in and the cleaner refuses (a tag left open), and that version's
// device identifier.
const std::string SVG_REFUSE = R"(<svg xmlns="http://www.w3.org/2000/svg"><g><rect width="4"/></svg>)";
const std::string ANCIEN = "ancienappareil00";

// The stores every device of a scenario can reach.
struct Magasins {
  FauxNuage nuage;
  FauxNuage autre_nuage;
  FauxGoogle google;
  FauxGoogle autre_google;  // another Google account's
  // The files a device whose date is shifted reads it from (DateDecalee), kept while devices run.
  RepertoireTemporaire dates;
  // The kept texts, when the scenario works them out as it plays rather than its table giving them.
  std::optional<std::vector<std::string>> gardes = {};
};

// One device: its own data directory, the cloud at `nuage`, the stand-in Google (`google`, the
// first account's unless given), no loop; `lot`: how many received changes it applies per
// transaction (ZARN_SYNCHRO_LOT), the default when empty; `plus`: more variables.
struct Appareil : ZarnGoogle {
  Magasins& m;
  FauxGoogle* google;
  std::string sub = "sub-1";  // the Google account it signs in to
  explicit Appareil(Magasins& magasins, const std::string& lot = "", const VariablesZarn& plus = {},
                    FauxGoogle* g = nullptr)
      : ZarnGoogle(g ? *g : magasins.google,
                   [&] {
                     auto v = variables_compte(magasins.nuage.adresse());
                     if (!lot.empty()) v["ZARN_SYNCHRO_LOT"] = lot;
                     for (const auto& [nom, valeur] : plus) v[nom] = valeur;
                     return v;
                   }()),
        m(magasins),
        google(g ? g : &magasins.google) {}

  std::int64_t manga() const { return json_de("GET", "/api/mangas")[0]["id"].get<std::int64_t>(); }
  std::string chemin(const std::string& suite) const { return "/api/mangas/" + std::to_string(manga()) + suite; }

  // The cloud: the first device makes the key; the others are given its words.
  void rejoindre_nuage(FauxNuage& nuage, const Appareil* premier = nullptr) const {
    connecter_nuage(*this, nuage);
    if (!premier) return;
    const std::string mots = json::lire(premier->envoyer("GET", "/api/compte/cle").corps).value()["phrase"];
    ASSERT_EQ(json_de("POST", "/api/compte/cle", json::ecrire(Json{{"phrase", mots}}))["erreur"], nullptr);
  }
  void synchro_nuage() const { ASSERT_EQ(json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr); }

  // Google keeps the refresh token of its last sign-in only: every device signs in again before
  // its run, as it would after its token was refused.
  void rejoindre_google(const Appareil* premier = nullptr) const {
    connecter_google();
    if (!premier) return;
    ASSERT_EQ(json_de("POST", "/api/google/cle", json::ecrire(Json{{"phrase", premier->phrase()}}))["erreur"], nullptr);
  }
  void synchro_google() const {
    connecter_google();
    ASSERT_EQ(json_de("POST", "/api/google/synchroniser")["erreur"], nullptr);
  }
  void connecter_google() const {
    static int codes = 0;
    connecter(*google, "code-" + std::to_string(++codes), sub);
  }

  std::int64_t fiche(const std::string& nom) const {
    return json_de("POST", chemin("/fiches"), json::ecrire(Json{{"genre", "personnage"}, {"nom", nom}}))["id"];
  }
  void fiches(int nombre, const std::string& prefixe) const {
    for (int i = 0; i < nombre; ++i) fiche(prefixe + " " + std::to_string(i));
  }
  void coeur(std::int64_t fiche, const std::string& role, const std::string& desir) const {
    // Over the heart as this device shows it now, as the screen sends it.
    Json version;
    const Json page = json_de("GET", chemin("/atelier"));
    for (const auto& k : page["coeurs"])
      if (k["fiche_id"] == fiche) version = k["version"];
    json_de("POST", chemin("/atelier/page/coeurs/" + std::to_string(fiche) + "?jour=2026-12-15"),
            json::ecrire(Json{{"role", role}, {"desir", desir}, {"version", version}}));
  }
  std::int64_t scene(const std::string& titre) const {
    return json_de("POST", chemin("/scenes"), json::ecrire(Json{{"titre", titre}}))["id"];
  }
  // The scene of that title here (its id differs from one device to the next).
  std::int64_t scene_nommee(const std::string& titre) const {
    for (const auto& s : json_de("GET", chemin("/scenes")))
      if (s["titre"] == titre) return s["id"];
    ADD_FAILURE() << "pas de scène " << titre;
    return 0;
  }
  void ecrire(const std::string& titre, const std::string& texte) const {
    json_de("POST", chemin("/scenes/" + std::to_string(scene_nommee(titre)) + "/texte"),
            json::ecrire(Json{{"texte", texte}, {"jour", "2026-12-15"}}));
  }
  // The author renames the scene: its whole record as this device holds it, under the new title.
  void renommer(const std::string& titre, const std::string& nouveau) const {
    const std::string cible = chemin("/scenes/" + std::to_string(scene_nommee(titre)));
    const Json lue = json_de("GET", cible);
    Json corps = Json::object();
    for (const char* cle :
         {"id", "chapitre_id", "rang", "titre", "but", "conflit", "changement", "parcours", "opposant", "plan",
          "retournement", "trame", "charge", "texte", "objectif_mots", "mots", "version_plan"})
      if (lue.contains(cle)) corps[cle] = lue[cle];
    corps["titre"] = nouveau;
    json_de("POST", cible, json::ecrire(corps));
  }
  std::string texte(const std::string& titre) const {
    return json_de("GET", chemin("/scenes/" + std::to_string(scene_nommee(titre))))["texte"];
  }
  // The texts kept as ideas here, sorted.
  std::vector<std::string> idees_gardees() const {
    std::vector<std::string> gardees;
    for (const auto& i : json_de("GET", chemin("/idees")))
      if (const std::string t = i.value("texte", ""); t.starts_with(AUTRE_VERSION)) gardees.push_back(t);
    std::ranges::sort(gardees);
    return gardees;
  }
  // The answer to the workshop's first question of one genre (one row per manga, genre and
  // question on every device); an empty answer removes it.
  void reponse(const std::string& texte) const {
    json_de("POST", chemin("/atelier/genre"),
            json::ecrire(Json{{"genre", "shonen"}, {"question", 0}, {"texte", texte}}));
  }
  // That answer here, empty when there is none.
  std::string reponse_lue() const {
    // [genre, question, texte]
    const auto page = json_de("GET", chemin("/atelier"));
    for (const auto& r : page["reponses_genre"])
      if (r[0] == "shonen" && r[1] == 0) return r[2];
    return {};
  }
  // The open writing session (opened when there is none) and an idea noted in it.
  std::int64_t seance() const { return json_de("POST", chemin("/seance"))["seance"]["id"]; }
  std::int64_t noter(std::int64_t seance, const std::string& texte) const {
    return json_de("POST", chemin("/seance/" + std::to_string(seance) + "/idees"),
                   json::ecrire(Json{{"texte", texte}}))["id"];
  }
  // A cloud run whose push the service refuses: what it received stays.
  void synchro_nuage_sans_envoi() const {
    m.nuage.injecter(PanneNuage{.methode = "POST", .chemin = "/synchro/paquets", .statut = 503, .corps = {}});
    EXPECT_NE(json_de("POST", "/api/compte/synchroniser")["erreur"], nullptr);
  }
};

using Appareils = std::vector<std::unique_ptr<Appareil>>;

struct Scenario {
  const char* nom;
  // Plays the scenario on devices it starts into the list, to be compared.
  std::function<void(Magasins&, Appareils&)> jouer;
  // The texts the scenario's losses leave as ideas, each once on every device.
  std::vector<std::string> gardes = {};
};

Appareil& nouvel_appareil(Magasins& m, Appareils& v, const std::string& lot = "", const VariablesZarn& plus = {},
                          FauxGoogle* google = nullptr) {
  return *v.emplace_back(std::make_unique<Appareil>(m, lot, plus, google));
}

// A signs in to the cloud, makes the project (`preparer` adds to it) and syncs; each of `autres`
// joins with A's key and syncs.
void projet_partage(Magasins& m, const Appareil& a, std::initializer_list<const Appareil*> autres,
                    const std::function<void()>& preparer = {}) {
  a.rejoindre_nuage(m.nuage);
  a.creer_manga("Kaze");
  if (preparer) preparer();
  a.synchro_nuage();
  for (const auto* z : autres) {
    z->rejoindre_nuage(m.nuage, &a);
    z->synchro_nuage();
  }
}

// Syncs `z` with the Drive, or with the cloud.
void synchroniser(const Appareil& z, bool drive) { drive ? z.synchro_google() : z.synchro_nuage(); }

// `z` joins the Drive or the cloud, with the key of `premier` when there is one.
void rejoindre(Magasins& m, const Appareil& z, const Appareil* premier, bool drive) {
  drive ? z.rejoindre_google(premier) : z.rejoindre_nuage(m.nuage, premier);
}

// As projet_partage, on the Drive when `drive`.
void projet_partage_sur(bool drive, Magasins& m, const Appareil& a, std::initializer_list<const Appareil*> autres,
                        const std::function<void()>& preparer = {}) {
  if (!drive) return projet_partage(m, a, autres, preparer);
  a.creer_manga("Kaze");
  if (preparer) preparer();
  a.rejoindre_google();
  a.synchro_google();
  for (const auto* z : autres) {
    z->rejoindre_google(&a);
    z->synchro_google();
  }
}

// A makes the project (`preparer` adds to it) and shares it on the cloud with B and on the Drive
// with C: A carries each store's changes to the other.
void relais_entre_deux_magasins(Magasins& m, const Appareil& a, const Appareil& b, const Appareil& c,
                                const std::function<void()>& preparer) {
  projet_partage(m, a, {&b}, preparer);
  a.rejoindre_google();
  a.synchro_google();
  c.rejoindre_google(&a);
  c.synchro_google();
}

const char* const CINQ_SCENES[] = {"Le fleuve", "Le conseil", "La forge", "Le col", "Le retour"};

// A writes five scenes, TEXTE_ORIGINE in the first, and shares them with `autres` on the Drive or
// the cloud; the first of them then writes TEXTE_B1 in it and syncs.
void cinq_scenes_partagees(bool drive, Magasins& m, const Appareil& a, std::initializer_list<const Appareil*> autres) {
  projet_partage_sur(drive, m, a, autres, [&] {
    for (const char* titre : CINQ_SCENES) a.scene(titre);
    a.ecrire("Le fleuve", TEXTE_ORIGINE);
  });
  const Appareil& b = **autres.begin();
  b.ecrire("Le fleuve", TEXTE_B1);
  synchroniser(b, drive);
}

// A: X is the hero; then Y becomes the hero (X loses the role), many rows follow, then X's heart
// changes again. B receives all of it in one lot, C in one lot per packet (three of them).
void lots(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  auto& c = nouvel_appareil(m, v, "1");
  std::int64_t x = 0, y = 0;
  projet_partage(m, a, {&b, &c}, [&] {
    x = a.fiche("Xan");
    y = a.fiche("Yui");
    a.coeur(x, "heros", "");
  });

  a.coeur(y, "heros", "");
  // Over two packets of rows between Y's heart and X's.
  a.fiches(420, "Passant");
  a.coeur(x, "allie", "Revenir au village");
  a.synchro_nuage();
  b.synchro_nuage();
  c.synchro_nuage();
  a.synchro_nuage();
  for (const auto* z : {&a, &b, &c}) {
    const auto coeurs = z->json_de("GET", z->chemin("/atelier"))["coeurs"];
    std::map<std::string, std::pair<std::string, std::string>> roles;
    for (const auto& k : coeurs) roles[k["nom"]] = {k["role"], k["desir"]};
    EXPECT_EQ(roles["Xan"], (std::pair<std::string, std::string>{"allie", "Revenir au village"}));
    EXPECT_EQ(roles["Yui"].first, "heros");
  }
}

// A used the cloud alone (more rows than the journal keeps), then signs in to Google for the first
// time; C uses Google alone.
void google_apres_le_nuage(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  auto& c = nouvel_appareil(m, v);
  projet_partage(m, a, {&b}, [&] { a.fiches(520, "Fiche"); });

  a.rejoindre_google();
  a.synchro_google();
  c.rejoindre_google(&a);
  c.synchro_google();
}

// A, on both stores, leaves Google, makes more rows than the journal keeps (the cloud gets them),
// and signs in to the same Google account again; C uses Google alone.
void google_quitte_puis_repris(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  auto& c = nouvel_appareil(m, v);
  projet_partage(m, a, {&b}, [&] { a.fiches(5, "Avant"); });
  a.rejoindre_google();
  a.synchro_google();
  c.rejoindre_google(&a);
  c.synchro_google();

  ASSERT_EQ(a.json_de("POST", "/api/google/deconnexion")["connecte"], false);
  a.fiches(520, "Pendant");
  a.synchro_nuage();
  b.synchro_nuage();
  a.synchro_google();
  c.synchro_google();
}

// A moves to another cloud address, makes more rows than the journal keeps there, and comes back.
void autre_adresse_et_retour(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  projet_partage(m, a, {&b});

  const auto adresse = [&](const FauxNuage& n) {
    a.json_de("POST", "/api/compte/adresse", json::ecrire(Json{{"adresse", n.adresse()}}));
  };
  adresse(m.autre_nuage);
  a.rejoindre_nuage(m.autre_nuage);
  a.fiches(520, "Ailleurs");
  a.synchro_nuage();
  adresse(m.nuage);
  a.rejoindre_nuage(m.nuage);
  a.synchro_nuage();
  b.synchro_nuage();
}

// B wrote a scene three times and A received each version; A leaves the cloud, rewrites the scene,
// and comes back: it reads the store from its beginning, B's versions in it.
void retour_aux_anciennes_versions(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  projet_partage(m, a, {&b}, [&] { a.scene("Le fleuve"); });
  for (const auto& texte : {TEXTE_B1, TEXTE_B2, TEXTE_B3}) {
    b.ecrire("Le fleuve", texte);
    b.synchro_nuage();
    a.synchro_nuage();
  }
  ASSERT_EQ(a.json_de("POST", "/api/compte/deconnexion")["connecte"], false);
  a.ecrire("Le fleuve", TEXTE_A);
  a.rejoindre_nuage(m.nuage);
  a.synchro_nuage();
  b.synchro_nuage();
  EXPECT_EQ(b.texte("Le fleuve"), TEXTE_A);
}

// B deletes a scene and A receives the deletion; A erases the online data and syncs again; C
// joins afterwards.
void effacement_et_suppression_ailleurs(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  projet_partage(m, a, {&b}, [&] {
    a.scene("Le fleuve");
    a.scene("Le conseil");
  });
  b.json_de("POST", b.chemin("/scenes/" + std::to_string(b.scene_nommee("Le fleuve")) + "/retirer"));
  b.synchro_nuage();
  a.synchro_nuage();

  ASSERT_EQ(a.json_de("POST", "/api/compte/effacer-en-ligne")["erreur"], nullptr);
  a.rejoindre_nuage(m.nuage);
  a.synchro_nuage();
  auto& c = nouvel_appareil(m, v);
  c.rejoindre_nuage(m.nuage, &a);
  c.synchro_nuage();
  b.synchro_nuage();
  for (const auto* z : {&a, &b, &c}) EXPECT_EQ(z->json_de("GET", z->chemin("/scenes")).size(), 1u);
}

// B changes a scene while offline; A, which never touched it, erases the online data and syncs;
// then B syncs.
void effacement_et_modification_ailleurs(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  projet_partage(m, a, {&b}, [&] {
    a.scene("Le fleuve");
    a.ecrire("Le fleuve", TEXTE_ORIGINE);
  });
  b.ecrire("Le fleuve", TEXTE_HORS_LIGNE);

  ASSERT_EQ(a.json_de("POST", "/api/compte/effacer-en-ligne")["erreur"], nullptr);
  a.rejoindre_nuage(m.nuage);
  a.synchro_nuage();
  b.synchro_nuage();
  a.synchro_nuage();
  EXPECT_EQ(a.texte("Le fleuve"), TEXTE_HORS_LIGNE);
  EXPECT_EQ(b.texte("Le fleuve"), TEXTE_HORS_LIGNE);
}

// While another program holds a write on A's database, A's sign-out and its move to another cloud
// address say so and change nothing; once it is gone, A moves, and the new store gets everything
// A has, which C, joining there, receives.
void base_tenue_pendant_le_changement_d_adresse(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  projet_partage(m, a, {&b}, [&] { a.fiches(3, "Avant"); });
  {
    AutreConnexion dehors(a.donnees / "zarn.sqlite", "BEGIN IMMEDIATE; INSERT INTO manga (titre) VALUES ('Dehors');");
    for (const auto& [cible, corps] :
         {std::pair<std::string, std::string>{"/api/compte/deconnexion", ""},
          {"/api/compte/adresse", json::ecrire(Json{{"adresse", m.autre_nuage.adresse()}})}}) {
      const auto r = a.envoyer("POST", cible, corps);
      EXPECT_EQ(r.statut, 503) << cible << " " << r.corps;
      EXPECT_EQ(json::lire(r.corps).value_or(Json::object()).value("code", ""), "base_occupee") << cible;
    }
    const auto statut = a.json_de("GET", "/api/compte");
    EXPECT_EQ(statut["adresse"], m.nuage.adresse());
    EXPECT_EQ(statut["connecte"], true);
  }
  EXPECT_EQ(
      a.json_de("POST", "/api/compte/adresse", json::ecrire(Json{{"adresse", m.autre_nuage.adresse()}}))["adresse"],
      m.autre_nuage.adresse());
  a.rejoindre_nuage(m.autre_nuage);
  a.synchro_nuage();
  auto& c = nouvel_appareil(m, v);
  c.json_de("POST", "/api/compte/adresse", json::ecrire(Json{{"adresse", m.autre_nuage.adresse()}}));
  c.rejoindre_nuage(m.autre_nuage, &a);
  c.synchro_nuage();
  EXPECT_EQ(c.json_de("GET", c.chemin("/fiches")).size(), 3u);
}

// B rewrites a scene and syncs; A, which has not received it, erases the store's online data, signs
// in again and syncs; C joins; A then renames the scene. B's text is in the scene everywhere (through
// the cloud, or through Google's Drive).
void effacement_sur_un_paquet_non_recu(Magasins& m, Appareils& v, bool drive) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  projet_partage_sur(drive, m, a, {&b}, [&] {
    a.scene("Le fleuve");
    a.ecrire("Le fleuve", TEXTE_ORIGINE);
  });
  b.ecrire("Le fleuve", TEXTE_B1);
  synchroniser(b, drive);

  if (drive) a.connecter_google();
  ASSERT_EQ(a.json_de("POST", drive ? "/api/google/effacer-en-ligne" : "/api/compte/effacer-en-ligne")["erreur"],
            nullptr);
  if (!drive) a.rejoindre_nuage(m.nuage);
  synchroniser(a, drive);
  auto& c = nouvel_appareil(m, v);
  rejoindre(m, c, &a, drive);
  synchroniser(c, drive);
  a.renommer("Le fleuve", "La traversée");
  for (const auto* z : {&a, &b, &c, &a, &b}) synchroniser(*z, drive);
  for (const auto* z : {&a, &b, &c}) EXPECT_EQ(z->texte("La traversée"), TEXTE_B1);
}

// A uses the cloud and Google's Drive, B the cloud only, C the Drive only; each edits in turn (a
// scene's text, a sheet, a new scene, a removal), and what each makes reaches the two others
// through A.
void trois_appareils_deux_magasins(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  auto& c = nouvel_appareil(m, v);
  projet_partage(m, a, {&b}, [&] { a.scene("Le fleuve"); });
  a.rejoindre_google();
  a.synchro_google();
  c.rejoindre_google(&a);
  c.synchro_google();
  const auto tour = [&] {
    a.synchro_nuage();
    a.synchro_google();
    a.synchro_nuage();
    b.synchro_nuage();
    c.synchro_google();
  };

  b.ecrire("Le fleuve", TEXTE_B1);
  b.fiche("Rin");
  b.synchro_nuage();
  tour();
  EXPECT_EQ(c.texte("Le fleuve"), TEXTE_B1);
  c.ecrire("Le fleuve", TEXTE_B2);
  c.scene("Le conseil");
  c.synchro_google();
  tour();
  EXPECT_EQ(b.texte("Le fleuve"), TEXTE_B2);
  a.ecrire("Le fleuve", TEXTE_A);
  tour();
  b.json_de("POST", b.chemin("/scenes/" + std::to_string(b.scene_nommee("Le conseil")) + "/retirer"));
  b.synchro_nuage();
  tour();
  for (const auto* z : {&a, &b, &c}) {
    EXPECT_EQ(z->texte("Le fleuve"), TEXTE_A);
    EXPECT_EQ(z->json_de("GET", z->chemin("/scenes")).size(), 1u);
    EXPECT_EQ(z->json_de("GET", z->chemin("/fiches")).size(), 1u);
  }
}

// The id of the object named `nom` somewhere in a reply.
std::optional<std::int64_t> id_nomme(const Json& j, const std::string& nom) {
  if (j.is_object() && j.value("nom", Json()) == nom && j.contains("id") && j["id"].is_number_integer())
    return j["id"].get<std::int64_t>();
  if (j.is_structured())
    for (const auto& e : j)
      if (auto id = id_nomme(e, nom)) return id;
  return std::nullopt;
}

// A device of an older version pushes a power sheet whose picture the cleaner refuses, and a world
// picture twice, a PNG then a refused SVG of another kind and size. A and B keep the empty drawing
// for the sheet, the PNG with its own kind and size for the other; A renames the sheet. Neither
// ever sends its stand-in (the older device keeps its real picture), and the rename reaches B.
void image_refusee_puis_renommee(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  projet_partage(m, a, {&b});
  const auto cle = synchro::lire_phrase_secours(
      json::lire(a.envoyer("GET", "/api/compte/cle").corps).value_or(Json::object()).value("phrase", ""));
  ASSERT_TRUE(cle);
  const std::string manga =
      sqlite_externe(a.donnees / "zarn.sqlite", "SELECT uuid FROM synchro_ligne WHERE table_nom = 'manga';");
  std::uint32_t compteur = 0;
  const auto changement = [&](const std::string& table, const std::string& uuid, Json colonnes) {
    return Json{{"table", table},
                {"uuid", uuid},
                {"hlc", synchro::texte_hlc({synchro::heure_murale_ms(), compteur++, ANCIEN})},
                {"efface", false},
                {"colonnes", std::move(colonnes)}};
  };
  const auto deposer = [&](const Json& changements) {
    m.nuage.deposer(ANCIEN, base64_standard(*synchro::sceller_paquet(cle->donnees, json::ecrire(changements), ANCIEN)));
  };
  const std::string systeme = "0123456789abcdef0123456789abcde1", sceau = "0123456789abcdef0123456789abcde2",
                    carte = "0123456789abcdef0123456789abcde3";
  const auto image_monde = [&](const std::string& genre, int cote, const std::string& octets) {
    return changement("lore_image", carte,
                      Json{{"manga_id", Json{{"ref", manga}}},
                           {"nom", "Carte du fleuve"},
                           {"genre_image", genre},
                           {"largeur", cote},
                           {"hauteur", cote},
                           {"origine", "import"},
                           // As every sender writes it: a device left to its default would date it itself.
                           {"cree_le", "2026-01-02T03:04:05Z"},
                           {"image", Json{{"b64", base64_standard(octets)}}}});
  };
  deposer(
      Json::array({changement("pouvoir_systeme", systeme, Json{{"manga_id", Json{{"ref", manga}}}, {"nom", "Magie"}}),
                   changement("pouvoir_fiche", sceau,
                              Json{{"systeme_id", Json{{"ref", systeme}}},
                                   {"nom", "Sceau"},
                                   {"image", Json{{"b64", base64_standard(SVG_REFUSE)}}},
                                   {"image_type", "image/svg+xml"}}),
                   image_monde("image/png", 20, entete_png(20, 20))}));
  deposer(Json::array({image_monde("image/svg+xml", 10, SVG_REFUSE)}));
  a.synchro_nuage();
  b.synchro_nuage();

  const auto id = id_nomme(a.json_de("GET", a.chemin("/pouvoir")), "Sceau");
  ASSERT_TRUE(id);
  a.json_de("POST", a.chemin("/pouvoir/libre"),
            json::ecrire(Json{{"op", "changer_fiche"}, {"id", *id}, {"nom", "Sceau brisé"}}));
  for (const auto* z : {&a, &b, &a}) z->synchro_nuage();

  for (const auto* z : {&a, &b}) {
    EXPECT_TRUE(id_nomme(z->json_de("GET", z->chemin("/pouvoir")), "Sceau brisé"));
    const auto images = z->json_de("GET", z->chemin("/univers"))["images"];
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]["genre_image"], "image/png");
    EXPECT_EQ(images[0]["largeur"], 20);
    EXPECT_EQ(
        z->envoyer("GET", z->chemin("/univers/images/" + std::to_string(images[0]["id"].get<std::int64_t>()))).corps,
        entete_png(20, 20));
  }
  // No packet of A or B carries the empty drawing.
  for (const auto& p : m.nuage.paquets()) {
    if (p.appareil == ANCIEN) continue;
    const auto clair = synchro::ouvrir_paquet(cle->donnees, *lire_base64_standard(p.donnees), p.appareil);
    ASSERT_TRUE(clair);
    for (const std::string& vide :
         {std::string(synchro::IMAGE_VIDE), assainir_svg(synchro::IMAGE_VIDE).value_or(std::string())})
      EXPECT_EQ(clair->find(base64_standard(vide)), std::string::npos) << *clair;
  }
}

// Three devices sharing A's project, and runs of the cloud sync in the order given.
struct Trois {
  Appareil &a, &b, &c;
};
Trois trois_appareils(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  auto& c = nouvel_appareil(m, v);
  projet_partage(m, a, {&b, &c});
  return {a, b, c};
}
void synchros(std::initializer_list<const Appareil*> ordre) {
  for (const auto* z : ordre) z->synchro_nuage();
}

// A answers a workshop question and syncs; B, which never received it, answers the same question
// later and syncs; C receives A's answer before B's (`c_entre_deux`) or both in one run; A's answer
// gives way to B's everywhere, its text kept once.
void cle_unique(Magasins& m, Appareils& v, bool c_entre_deux) {
  auto [a, b, c] = trois_appareils(m, v);
  a.reponse(REPONSE_A);
  a.synchro_nuage();
  if (c_entre_deux) c.synchro_nuage();
  b.reponse(REPONSE_B);
  b.synchro_nuage();
  synchros({&c, &a, &b, &c});
  for (const auto* z : {&a, &b, &c}) EXPECT_EQ(z->reponse_lue(), REPONSE_B);
}

// A answers first, offline; B answers later and syncs first; C receives B's answer, then A's
// removal of its own (A receives B's and its own gives way before it ever left).
void cle_unique_la_recente_d_abord(Magasins& m, Appareils& v) {
  auto [a, b, c] = trois_appareils(m, v);
  a.reponse(REPONSE_A);
  b.reponse(REPONSE_B);
  synchros({&b, &c, &a, &b, &c, &a});
}

// B receives A's answer while its own newer one holds the key, but its push fails; B then clears
// its answer before it ever left. A's answer is the only one the others saw: it stays everywhere.
void cle_unique_la_gagnante_retiree_avant_l_envoi(Magasins& m, Appareils& v) {
  auto [a, b, c] = trois_appareils(m, v);
  a.reponse(REPONSE_A);
  synchros({&a, &c});
  b.reponse(REPONSE_B);
  b.synchro_nuage_sans_envoi();
  b.reponse("");
  synchros({&b, &a, &c, &b});
  for (const auto* z : {&a, &b, &c}) EXPECT_EQ(z->reponse_lue(), REPONSE_A);
}

// A opens a session, notes an idea there and puts it in the reserve; C receives them. B, which never
// received them, opens its own session: C receives B's, which pushes A's out of C. A then closes its
// session, later than B opened its own: the session comes back everywhere, its idea with it.
void seance_poussee_puis_rangee(Magasins& m, Appareils& v) {
  auto [a, b, c] = trois_appareils(m, v);
  const std::int64_t s = a.seance();
  const std::int64_t idee = a.noter(s, "Rin garde le sabre de son frère.");
  a.json_de("POST", a.chemin("/atelier/boite/" + std::to_string(idee) + "/reserve"));
  synchros({&a, &c});
  b.seance();
  synchros({&b, &c});
  a.json_de("POST", a.chemin("/seance/" + std::to_string(s) + "/rangement"), "[]");
  synchros({&a, &b, &c, &a});
}

// A and C use the cloud and Google. Both change the same scene offline, C later: C receives A's
// version from the cloud, then again from Google; its text is kept once.
void perdante_recue_par_les_deux_magasins(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& c = nouvel_appareil(m, v);
  projet_partage(m, a, {&c}, [&] { a.scene("Le fleuve"); });
  a.rejoindre_google();
  a.synchro_google();
  c.rejoindre_google(&a);
  c.synchro_google();

  a.ecrire("Le fleuve", TEXTE_A);
  c.ecrire("Le fleuve", TEXTE_B1);
  a.synchro_nuage();
  a.synchro_google();
  c.synchro_nuage();
  c.synchro_google();
  for (const auto* z : {&a, &c}) {
    z->synchro_nuage();
    z->synchro_google();
  }
  for (const auto* z : {&a, &c}) EXPECT_EQ(z->texte("Le fleuve"), TEXTE_B1);
}

// A world picture of A, ten of 5 MiB then two of 38 MiB in a row, through the cloud at its usual
// page size: every page runs past what a request reads (each picture travels alone, at about 1.8
// times its size). B joins and receives them; then each device makes a scene, and both reach the
// other.
void images_lourdes(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  projet_partage(m, a, {&b}, [&] {
    for (int i = 0; i < 10; ++i)
      a.image_monde(a.manga(), "Petite " + std::to_string(i), std::size_t{5} << 20, static_cast<char>('a' + i));
    for (int i = 0; i < 2; ++i)
      a.image_monde(a.manga(), "Grande " + std::to_string(i), std::size_t{38} << 20, static_cast<char>('A' + i));
  });
  a.scene("Écrite après les images sur A");
  b.scene("Écrite après les images sur B");
  synchros({&a, &b, &a});
  for (const auto* z : {&a, &b}) {
    EXPECT_EQ(z->json_de("GET", z->chemin("/univers"))["images"].size(), 12u);
    EXPECT_EQ(z->json_de("GET", z->chemin("/scenes")).size(), 2u);
  }
}

// A device's date, shifted by the offset written in a file that its Zarn reads at every look at the
// time: libfaketime, preloaded, moves the program's clock and SQLite's 'now' together, and leaves
// the monotonic clock (time-outs, timers) alone. The program is the one that ships.
class DateDecalee {
 public:
  explicit DateDecalee(Magasins& m, const std::string& nom) : fichier_(m.dates.chemin() / nom) { decaler("+0"); }
  // "+3d", "+0"...: libfaketime's relative offsets.
  void decaler(const std::string& decalage) const { std::ofstream(fichier_, std::ios::trunc) << decalage << "\n"; }
  VariablesZarn variables() const {
    const std::filesystem::path bibliotheque = "/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1";
    // Without it the test cannot shift anything: it fails (scripts/installer.sh installs faketime).
    EXPECT_TRUE(std::filesystem::exists(bibliotheque)) << bibliotheque << " absente : paquet Debian faketime";
    return {{"LD_PRELOAD", bibliotheque.string()},
            {"FAKETIME_TIMESTAMP_FILE", fichier_.string()},
            {"FAKETIME_NO_CACHE", "1"},
            {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
  }

 private:
  std::filesystem::path fichier_;
};

// A's date runs three days ahead while the author rewrites a scene there; A syncs, and B keeps that
// version waiting for its time. A's date is put right. B writes the scene first (`b_d_abord`, before
// A has synced since) or A syncs first; then each device rewrites the scene in turn, B last. No
// version stays pinned to A's wrong date: B's last text is in the scene everywhere, now.
void date_en_avance_puis_remise(Magasins& m, Appareils& v, bool b_d_abord) {
  const DateDecalee date(m, "a");
  auto& a = nouvel_appareil(m, v, "", date.variables());
  auto& b = nouvel_appareil(m, v);
  projet_partage(m, a, {&b}, [&] {
    a.scene("Le fleuve");
    a.ecrire("Le fleuve", TEXTE_ORIGINE);
  });
  date.decaler("+3d");
  a.ecrire("Le fleuve", TEXTE_A);
  a.synchro_nuage();
  b.synchro_nuage();
  EXPECT_EQ(b.texte("Le fleuve"), TEXTE_ORIGINE);

  date.decaler("+0");
  if (b_d_abord) {
    b.ecrire("Le fleuve", TEXTE_HORS_LIGNE);
    b.synchro_nuage();
  }
  a.synchro_nuage();
  b.synchro_nuage();
  // A's version reaches B today, not in three days.
  EXPECT_EQ(b.texte("Le fleuve"), TEXTE_A);
  a.ecrire("Le fleuve", TEXTE_B1);
  a.synchro_nuage();
  b.synchro_nuage();
  EXPECT_EQ(b.texte("Le fleuve"), TEXTE_B1);
  b.ecrire("Le fleuve", TEXTE_B2);
  synchros({&b, &a, &b});
  for (const auto* z : {&a, &b}) EXPECT_EQ(z->texte("Le fleuve"), TEXTE_B2);
}

// A and B use the cloud and Google. A rewrites a scene and syncs Google only, then rewrites it
// again and syncs the cloud only. B receives the later version from the cloud (and passes it on to
// Google), then the earlier one from Google: the author's own earlier text is no other device's
// version, and no idea keeps it.
void version_plus_ancienne_passee_par_l_autre_magasin(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  projet_partage(m, a, {&b}, [&] {
    a.scene("Le fleuve");
    a.ecrire("Le fleuve", TEXTE_ORIGINE);
  });
  for (const auto* z : {&a, &b}) {
    z->rejoindre_google(z == &a ? nullptr : &a);
    z->synchro_google();
  }

  a.ecrire("Le fleuve", TEXTE_B1);
  a.synchro_google();
  a.ecrire("Le fleuve", TEXTE_B2);
  a.synchro_nuage();
  b.synchro_nuage();
  b.synchro_google();
  for (const auto* z : {&a, &b, &a}) {
    z->synchro_nuage();
    z->synchro_google();
  }
  for (const auto* z : {&a, &b}) EXPECT_EQ(z->texte("Le fleuve"), TEXTE_B2);
}

// How an online erase is cut once the store took the delete: its reply lost on the way back, or the
// erasing device killed while the store holds the reply.
enum class Coupure { ReponsePerdue, Tue };

// A writes five scenes and B a text in one of them; A, which has not received it yet, erases the
// online data (the cloud's or the Drive's) and the erase is cut after the store took its (first)
// delete. A comes back (started again when it was killed, signed in again with the key), then
// erases again (`reessayer`) or just syncs; B syncs; C joins. The erase said what happened, and C
// receives the five scenes with B's text.
void effacement_coupe(Magasins& m, Appareils& v, bool drive, Coupure coupure, bool reessayer) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  cinq_scenes_partagees(drive, m, a, {&b});

  const std::string route = drive ? "/api/google/effacer-en-ligne" : "/api/compte/effacer-en-ligne";
  Panne panne{.methode = "DELETE", .chemin = drive ? "/drive/v3/files/" : "/synchro/paquets", .apres = true};
  (coupure == Coupure::Tue ? panne.retenir : panne.fermer) = true;
  drive ? m.google.injecter(panne) : m.nuage.injecter(panne);
  if (drive) a.connecter_google();
  if (coupure == Coupure::ReponsePerdue) {
    // Said as what happened: the store may have been emptied; the author may erase again.
    const auto s = a.json_de("POST", route);
    EXPECT_EQ(s["erreur"], "effacement_incertain");
    EXPECT_EQ(s["connecte"], true);
  } else {
    // The request goes from a thread of its own: it never gets its answer.
    auto effacement =
        std::async(std::launch::async, [adresse = a.adresse, route] { return envoyer_zarn(adresse, "POST", route); });
    ASSERT_TRUE(drive ? m.google.attendre_reponse_retenue() : m.nuage.attendre_reponse_retenue());
    a.relancer(SIGKILL);
    drive ? m.google.liberer_reponses() : m.nuage.liberer_reponses();
    effacement.wait();
    // Its vault went with it: the author signs in again and gives the key of the other device.
    rejoindre(m, a, &b, drive);
  }
  if (reessayer) {
    if (drive) a.connecter_google();
    ASSERT_EQ(a.json_de("POST", route)["erreur"], nullptr);
    rejoindre(m, a, nullptr, drive);
  }
  synchroniser(a, drive);
  synchroniser(b, drive);
  auto& c = nouvel_appareil(m, v);
  rejoindre(m, c, &a, drive);
  synchroniser(c, drive);
  for (const auto* z : {&a, &b, &c, &a}) synchroniser(*z, drive);
  for (const auto* z : {&a, &b, &c}) {
    ASSERT_EQ(z->titres(), std::vector<std::string>{"Kaze"});
    EXPECT_EQ(z->json_de("GET", z->chemin("/scenes")).size(), 5u);
    EXPECT_EQ(z->texte("Le fleuve"), TEXTE_B1);
  }
}

// A, on Google alone, writes four scenes. While another program holds a write on A's database,
// A's sign-out from Google says so (503 "base_occupee") and leaves A signed in; once the program
// is gone, the author signs out again when Zarn still shows the account, quits, and signs in to
// another Google account, whose Drive C joins: C receives the four scenes.
void sortie_google_base_tenue_puis_autre_compte(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  a.creer_manga("Kaze");
  for (const char* titre : {"Le fleuve", "Le conseil", "La forge", "Le col"}) a.scene(titre);
  a.ecrire("Le fleuve", TEXTE_ORIGINE);
  a.rejoindre_google();
  a.synchro_google();
  {
    AutreConnexion dehors(a.donnees / "zarn.sqlite", "BEGIN IMMEDIATE; INSERT INTO manga (titre) VALUES ('Dehors');");
    const auto r = a.envoyer("POST", "/api/google/deconnexion");
    EXPECT_EQ(r.statut, 503) << r.corps;
    EXPECT_EQ(json::lire(r.corps).value_or(Json::object()).value("code", ""), "base_occupee");
    EXPECT_EQ(a.json_de("GET", "/api/google")["connecte"], true);
  }
  if (a.json_de("GET", "/api/google")["connecte"] == true) {
    ASSERT_EQ(a.json_de("POST", "/api/google/deconnexion")["connecte"], false);
  }
  a.google = &m.autre_google;
  a.sub = "sub-2";
  a.relancer(SIGTERM, variables_google(m.autre_google));
  a.rejoindre_google();
  a.synchro_google();
  auto& c = nouvel_appareil(m, v, "", {}, &m.autre_google);
  c.sub = "sub-2";
  c.rejoindre_google(&a);
  c.synchro_google();
  ASSERT_EQ(c.titres(), std::vector<std::string>{"Kaze"});
  EXPECT_EQ(c.json_de("GET", c.chemin("/scenes")).size(), 4u);
  EXPECT_EQ(c.texte("Le fleuve"), TEXTE_ORIGINE);
}

// The account's key from a device that holds it, as its words.
std::string phrase_nuage(const Appareil& z) {
  return json::lire(z.envoyer("GET", "/api/compte/cle").corps).value_or(Json::object()).value("phrase", "");
}

// The erase marks a store holds: its packets of no change, opened with the account's key (the
// Drive's put together from their pieces).
std::size_t marques_nuage(const FauxNuage& n, const std::string& phrase) {
  const auto cle = synchro::lire_phrase_secours(phrase).value();
  std::size_t marques = 0;
  for (const auto& p : n.paquets()) {
    const auto ouvert =
        synchro::ouvrir_paquet(cle.donnees, lire_base64_standard(p.donnees).value_or(std::string()), p.appareil);
    if (ouvert && *ouvert == "[]") ++marques;
  }
  return marques;
}
std::size_t marques_drive(const FauxGoogle& g, const std::string& phrase) {
  const auto cle = synchro::lire_phrase_secours(phrase).value();
  const auto fichiers = g.fichiers();
  const auto propriete = [](const FichierFaux& f, const char* nom) {
    return f.proprietes.is_object() ? f.proprietes.value(nom, std::string()) : std::string();
  };
  std::size_t marques = 0;
  for (const auto& marqueur : fichiers) {
    if (marqueur.nom != "zarn-m") continue;
    std::map<int, std::string> morceaux;
    for (const auto& f : fichiers)
      if (f.nom == "zarn-c" && propriete(f, "p") == propriete(marqueur, "p"))
        morceaux[std::stoi(propriete(f, "i"))] = f.contenu;
    std::string scelle;
    for (const auto& [rang, contenu] : morceaux) scelle += contenu;
    const auto ouvert = synchro::ouvrir_paquet(cle.donnees, scelle, propriete(marqueur, "a"));
    if (ouvert && *ouvert == "[]") ++marques;
  }
  return marques;
}

// Every device holds the five scenes, with `texte` in the first.
void cinq_scenes_partout(std::initializer_list<const Appareil*> appareils, const std::string& texte) {
  for (const auto* z : appareils) {
    ASSERT_EQ(z->titres(), std::vector<std::string>{"Kaze"});
    EXPECT_EQ(z->json_de("GET", z->chemin("/scenes")).size(), 5u);
    EXPECT_EQ(z->texte("Le fleuve"), texte);
  }
}

// How the run after an erase whose mark was lost goes.
enum class ApresMarquePerdue {
  AutresPuisA,  // B and C sync meanwhile, then A's run
  AAussitot,    // A's run at once
  AReconnecte,  // B and C sync meanwhile, then the author signs A in again and syncs
};

// A writes five scenes and B a text in one of them; C holds the project too. A erases the online
// data (the cloud's or the Drive's): every delete goes through, the mark's upload after them is
// dropped. The erase says it is not finished, A stays signed in, and the store holds no mark. A's
// next run posts the mark alone and signs A out, or, when the author signed A in again, posts it
// before A's whole state. B and C sync again; D joins last and receives the five scenes with B's
// text.
void marque_perdue_apres_effacement(Magasins& m, Appareils& v, bool drive, ApresMarquePerdue apres) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  auto& c = nouvel_appareil(m, v);
  cinq_scenes_partagees(drive, m, a, {&b, &c});
  synchroniser(a, drive);
  const std::string phrase = drive ? a.phrase() : phrase_nuage(a);
  const auto marques = [&] { return drive ? marques_drive(m.google, phrase) : marques_nuage(m.nuage, phrase); };

  if (drive) a.connecter_google();
  const Panne panne{.methode = "POST", .chemin = drive ? "/upload/drive/v3/files" : "/synchro/paquets", .fermer = true};
  drive ? m.google.injecter(panne) : m.nuage.injecter(panne);
  const std::string route = drive ? "/api/google/effacer-en-ligne" : "/api/compte/effacer-en-ligne";
  const auto s = a.json_de("POST", route);
  EXPECT_EQ(s["erreur"], "effacement_inacheve");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(marques(), 0u);

  const std::string run = drive ? "/api/google/synchroniser" : "/api/compte/synchroniser";
  if (apres != ApresMarquePerdue::AAussitot)
    for (const auto* z : {&b, &c}) synchroniser(*z, drive);
  if (apres == ApresMarquePerdue::AReconnecte) {
    if (drive)
      a.synchro_google();
    else
      a.synchro_nuage();
    EXPECT_EQ(a.json_de("GET", drive ? "/api/google" : "/api/compte")["connecte"], true);
  } else {
    // The same account's session still: A's run ends the erase.
    const auto fin = a.json_de("POST", run);
    EXPECT_EQ(fin["erreur"], nullptr);
    EXPECT_EQ(fin["connecte"], false);
  }
  EXPECT_EQ(marques(), 1u);

  for (const auto* z : {&b, &c}) synchroniser(*z, drive);
  auto& d = nouvel_appareil(m, v);
  rejoindre(m, d, &b, drive);
  synchroniser(d, drive);
  for (const auto* z : {&b, &c, &d}) synchroniser(*z, drive);
  cinq_scenes_partout({&a, &b, &c, &d}, TEXTE_B1);
}

// A writes five scenes and B a text in one of them. A is started again without its vault (its key
// gone with it), signed in again without its words, and rewrites that scene before it received
// B's text; asked to erase the online data (the cloud's or the Drive's), it refuses, asking for
// the key first, and the store keeps all it had. A is given the key back and syncs: B's text gives
// way to A's newer one and is kept as an idea; C joins last.
void effacement_sans_la_cle(Magasins& m, Appareils& v, bool drive) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  cinq_scenes_partagees(drive, m, a, {&b});

  a.relancer(SIGTERM);
  drive ? a.connecter_google() : connecter_nuage(a, m.nuage);
  a.ecrire("Le fleuve", TEXTE_A);
  const auto tenu = [&] {
    std::vector<std::string> ids;
    if (drive)
      for (const auto& f : m.google.fichiers()) ids.push_back(f.id);
    else
      for (const auto& p : m.nuage.paquets()) ids.push_back(std::to_string(p.numero));
    return ids;
  };
  const auto avant = tenu();
  ASSERT_FALSE(avant.empty());
  const auto s = a.json_de("POST", drive ? "/api/google/effacer-en-ligne" : "/api/compte/effacer-en-ligne");
  EXPECT_EQ(s["erreur"], "effacement_sans_cle");
  EXPECT_EQ(s["connecte"], true);
  EXPECT_EQ(tenu(), avant);

  rejoindre(m, a, &b, drive);
  synchroniser(a, drive);
  synchroniser(b, drive);
  auto& c = nouvel_appareil(m, v);
  rejoindre(m, c, &b, drive);
  synchroniser(c, drive);
  for (const auto* z : {&a, &b, &c}) synchroniser(*z, drive);
  cinq_scenes_partout({&a, &b, &c}, TEXTE_A);
}

// One device's date runs `decalage` behind (libfaketime's "-26h", "-3d"), then is put right.
// `retard_sur_b`: B's, after A rewrote the scene: B rewrites it over A's version, then over its
// own; otherwise A's, the author alone so far: A rewrites the scene over its own version, twice.
// The other device gets each text; the date put right, each writes in turn; C joins last. No
// version is lost or kept aside.
void date_en_retard_puis_remise(Magasins& m, Appareils& v, const std::string& decalage, bool retard_sur_b) {
  const DateDecalee date(m, "retard");
  auto& a = nouvel_appareil(m, v, "", retard_sur_b ? VariablesZarn{} : date.variables());
  auto& b = nouvel_appareil(m, v, "", retard_sur_b ? date.variables() : VariablesZarn{});
  projet_partage(m, a, {&b}, [&] {
    a.scene("Le fleuve");
    a.ecrire("Le fleuve", TEXTE_ORIGINE);
  });
  auto& en_retard = retard_sur_b ? b : a;
  auto& a_l_heure = retard_sur_b ? a : b;
  if (retard_sur_b) {
    a.ecrire("Le fleuve", TEXTE_A);
    synchros({&a, &b});
    ASSERT_EQ(b.texte("Le fleuve"), TEXTE_A);
  }
  date.decaler(decalage);
  for (const auto& texte : {TEXTE_B1, TEXTE_B2}) {
    en_retard.ecrire("Le fleuve", texte);
    synchros({&en_retard, &a_l_heure});
    EXPECT_EQ(a_l_heure.texte("Le fleuve"), texte);
  }

  date.decaler("+0");
  a_l_heure.ecrire("Le fleuve", TEXTE_B3);
  synchros({&a_l_heure, &en_retard});
  EXPECT_EQ(en_retard.texte("Le fleuve"), TEXTE_B3);
  en_retard.ecrire("Le fleuve", TEXTE_HORS_LIGNE);
  synchros({&en_retard, &a_l_heure});
  auto& c = nouvel_appareil(m, v);
  c.rejoindre_nuage(m.nuage, &a);
  synchros({&c, &a, &b});
  for (const auto* z : {&a, &b, &c}) EXPECT_EQ(z->texte("Le fleuve"), TEXTE_HORS_LIGNE);
}

// A writes a scene, which B and C receive. A's date goes back (`decalage`, libfaketime's "-26h",
// "-3d") and A rewrites the scene (`reecritures` times, B taking each): its clocks lie below the
// version it was made from. A erases the online data (the cloud's, or the Drive's) with its key. C,
// which never received A's later texts, meets the erase mark and gives its whole state (the scene
// as A first wrote it); B syncs; D joins last. A's last text is the scene everywhere, and no idea
// keeps anything.
void version_anterieure_redonnee_apres_effacement(Magasins& m, Appareils& v, bool drive, const std::string& decalage,
                                                  int reecritures = 1) {
  const DateDecalee date(m, "a");
  auto& a = nouvel_appareil(m, v, "", date.variables());
  auto& b = nouvel_appareil(m, v);
  auto& c = nouvel_appareil(m, v);
  projet_partage_sur(drive, m, a, {&b, &c}, [&] { a.scene("Le fleuve"); });
  a.ecrire("Le fleuve", TEXTE_B1);
  for (const auto* z : {&a, &b, &c}) synchroniser(*z, drive);
  ASSERT_EQ(c.texte("Le fleuve"), TEXTE_B1);
  date.decaler(decalage);
  for (int i = 1; i <= reecritures; ++i) {
    a.ecrire("Le fleuve", i == reecritures ? TEXTE_B2 : TEXTE_B3 + " (" + std::to_string(i) + ")");
    synchroniser(a, drive);
    synchroniser(b, drive);
  }
  ASSERT_EQ(b.texte("Le fleuve"), TEXTE_B2);

  if (drive) a.connecter_google();
  ASSERT_EQ(a.json_de("POST", drive ? "/api/google/effacer-en-ligne" : "/api/compte/effacer-en-ligne")["erreur"],
            nullptr);
  synchroniser(c, drive);
  synchroniser(b, drive);
  EXPECT_EQ(b.texte("Le fleuve"), TEXTE_B2);
  auto& d = nouvel_appareil(m, v);
  rejoindre(m, d, &b, drive);
  for (const auto* z : {&d, &c, &b, &d}) synchroniser(*z, drive);
  for (const auto* z : {&a, &b, &c, &d}) EXPECT_EQ(z->texte("Le fleuve"), TEXTE_B2);
}

// A uses the cloud and the Drive, B the cloud alone, C the Drive alone. C rewrites a scene and
// gives it to the Drive; A, which has not received it, rewrites the scene for the cloud, where B
// takes it; A's date goes back 26 hours and A rewrites it again (its clock below the version it
// was made from), for the cloud and B. A's date put right, A meets C's text on the Drive: made
// beside A's two versions, stamped between them. D joins the cloud last. The scene reads A's last
// text everywhere, and C's text is kept once.
void a_cote_d_une_lignee_sous_sa_base(Magasins& m, Appareils& v) {
  const DateDecalee date(m, "a");
  auto& a = nouvel_appareil(m, v, "", date.variables());
  auto& b = nouvel_appareil(m, v);
  auto& c = nouvel_appareil(m, v);
  relais_entre_deux_magasins(m, a, b, c, [&] {
    a.scene("Le fleuve");
    a.ecrire("Le fleuve", TEXTE_ORIGINE);
  });

  c.ecrire("Le fleuve", TEXTE_HORS_LIGNE);
  c.synchro_google();
  a.ecrire("Le fleuve", TEXTE_A);
  synchros({&a, &b});
  date.decaler("-26h");
  a.ecrire("Le fleuve", TEXTE_B1);
  synchros({&a, &b});
  ASSERT_EQ(b.texte("Le fleuve"), TEXTE_B1);
  date.decaler("+0");
  a.synchro_google();
  c.synchro_google();
  for (const auto* z : {&a, &b, &a}) z->synchro_nuage();
  a.synchro_google();
  c.synchro_google();
  auto& d = nouvel_appareil(m, v);
  d.rejoindre_nuage(m.nuage, &a);
  d.synchro_nuage();
  for (const auto* z : {&a, &b, &c, &d}) EXPECT_EQ(z->texte("Le fleuve"), TEXTE_B1);
}

// The texts read and written while devices rewrite one scene in turn.
struct Reecritures {
  std::vector<std::string> lus, ecrits;
  // `z` reads the scene and rewrites it, in round `tour`, its text named after `nom`.
  void reecrire(const Appareil& z, const std::string& nom, int tour) {
    lus.push_back(z.texte("Le fleuve"));
    ecrits.push_back("Version " + nom + std::to_string(tour) +
                     ", où Aki compte les pierres du gué une à une avant de traverser.");
    z.ecrire("Le fleuve", ecrits.back());
  }
  // The texts written so far that no later edit was made from (nobody had them on screen), but
  // `scene`, as kept ideas.
  std::vector<std::string> gardes_attendues(const std::string& scene) const {
    std::vector<std::string> gardes;
    for (const auto& texte : ecrits)
      if (texte != scene && std::ranges::find(lus, texte) == lus.end())
        gardes.push_back(AUTRE_VERSION + " (scene)\u00a0: " + texte);
    std::ranges::sort(gardes);
    return gardes;
  }
};

// A has the right date and only syncs; B's date runs 26 hours behind, C's five hours ahead, the
// scene shared. In a round B, then C, syncs, reads the scene, rewrites it and syncs.
struct DatesDecalees {
  DateDecalee date_b, date_c;
  Appareil &a, &b, &c;
  Reecritures r;

  DatesDecalees(Magasins& m, Appareils& v)
      : date_b(m, "b"),
        date_c(m, "c"),
        a(nouvel_appareil(m, v)),
        b(nouvel_appareil(m, v, "", date_b.variables())),
        c(nouvel_appareil(m, v, "", date_c.variables())) {
    projet_partage(m, a, {&b, &c}, [&] {
      a.scene("Le fleuve");
      a.ecrire("Le fleuve", TEXTE_ORIGINE);
    });
    date_b.decaler("-26h");
    date_c.decaler("+5h");
  }
  void tour(int t) {
    for (const auto* z : {&b, &c}) {
      z->synchro_nuage();
      r.reecrire(*z, z == &b ? "B" : "C", t);
      z->synchro_nuage();
    }
  }
  void dates_remises() const {
    date_b.decaler("+0");
    date_c.decaler("+0");
  }
};

// Rounds of DatesDecalees (`tours`), A syncing after each. The dates put right, every device syncs
// and D joins last. The scene reads the same everywhere; each text that no later edit was made from
// (its device's next editor never had it on screen) is the scene's or kept as an idea, and none
// that a later edit was made from is.
void tours_a_dates_decalees(Magasins& m, Appareils& v, int tours) {
  DatesDecalees x(m, v);
  auto &a = x.a, &b = x.b, &c = x.c;
  auto& r = x.r;
  for (int t = 1; t <= tours; ++t) {
    x.tour(t);
    a.synchro_nuage();
    // Already during the skew, the devices that received B's last text and showed another keep it.
    for (const auto* z : {&a, &c})
      EXPECT_EQ(z->idees_gardees(), r.gardes_attendues(z->texte("Le fleuve"))) << "tour " << t;
  }
  x.dates_remises();
  synchros({&b, &c, &a, &b, &c});
  auto& d = nouvel_appareil(m, v);
  d.rejoindre_nuage(m.nuage, &a);
  synchros({&d, &a, &b, &c});
  const std::string scene = a.texte("Le fleuve");
  for (const auto* z : {&b, &c, &d}) EXPECT_EQ(z->texte("Le fleuve"), scene);
  EXPECT_NE(std::ranges::find(r.ecrits, scene), r.ecrits.end()) << scene;
  m.gardes = r.gardes_attendues(scene);
}

// Three rounds of DatesDecalees: after the second, the author moves the idea that keeps B's second
// text to the reserve on A, before A syncs; C, which does not know, withdraws that idea when B's
// third text takes its place there. The author's move stands everywhere.
void idee_gardee_rangee_ailleurs(Magasins& m, Appareils& v) {
  DatesDecalees x(m, v);
  auto &a = x.a, &b = x.b, &c = x.c;
  std::string rangee;
  for (int t = 1; t <= 3; ++t) {
    x.tour(t);
    if (t != 2) continue;
    a.synchro_nuage();
    const auto gardees = a.json_de("GET", a.chemin("/idees"));
    ASSERT_EQ(gardees.size(), 1u);
    rangee = gardees[0]["texte"];
    ASSERT_NE(rangee.find("Version B2"), std::string::npos) << rangee;
    a.json_de("POST", a.chemin("/atelier/boite/" + std::to_string(gardees[0]["id"].get<std::int64_t>()) + "/reserve"));
  }
  x.dates_remises();
  synchros({&a, &b, &c, &a, &b, &c});
  for (const auto* z : {&a, &b, &c})
    EXPECT_EQ(sqlite_externe(z->donnees / "zarn.sqlite", "SELECT statut FROM idee WHERE texte LIKE '%Version B2%';"),
              "reserve");
  auto gardes = x.r.gardes_attendues(a.texte("Le fleuve"));
  gardes.push_back(rangee);
  m.gardes = gardes;
}

// A uses the cloud and the Drive and carries each one's changes to the other; B uses the cloud
// alone, C the Drive alone. A's date runs 26 hours behind (what the other two send waits there),
// B's and C's as given. Each of two rounds B, C, then A sync, read the scene, rewrite it and sync;
// with `retrait`, C then removes a second scene while B rewrites it. The dates put right, every
// device syncs three times and D joins the cloud last. The scene reads the same everywhere, each
// text nobody had on screen is kept as an idea, and the second scene is the same everywhere.
void tours_sur_deux_magasins(Magasins& m, Appareils& v, const std::string& decalage_b, const std::string& decalage_c,
                             bool retrait) {
  const DateDecalee date_a(m, "a"), date_b(m, "b"), date_c(m, "c");
  auto& a = nouvel_appareil(m, v, "", date_a.variables());
  auto& b = nouvel_appareil(m, v, "", date_b.variables());
  auto& c = nouvel_appareil(m, v, "", date_c.variables());
  relais_entre_deux_magasins(m, a, b, c, [&] {
    a.scene("Le fleuve");
    a.scene("Le conseil");
    a.ecrire("Le fleuve", TEXTE_ORIGINE);
  });
  date_a.decaler("-26h");
  date_b.decaler(decalage_b);
  date_c.decaler(decalage_c);
  const auto synchro = [&](const Appareil& z) {
    if (&z != &c) z.synchro_nuage();
    if (&z != &b) z.synchro_google();
  };
  Reecritures r;
  for (int t = 1; t <= 2; ++t)
    for (const auto* z : {&b, &c, &a}) {
      synchro(*z);
      r.reecrire(*z, z == &a ? "A" : z == &b ? "B" : "C", t);
      synchro(*z);
    }
  if (retrait) {
    c.json_de("POST", c.chemin("/scenes/" + std::to_string(c.scene_nommee("Le conseil")) + "/retirer"));
    b.ecrire("Le conseil", TEXTE_B3);
    synchro(c);
    synchro(b);
  }
  for (const auto* date : {&date_a, &date_b, &date_c}) date->decaler("+0");
  for (int i = 0; i < 3; ++i)
    for (const auto* z : {&a, &b, &c}) synchro(*z);
  auto& d = nouvel_appareil(m, v);
  d.rejoindre_nuage(m.nuage, &a);
  d.synchro_nuage();
  const std::string scene = a.texte("Le fleuve");
  for (const auto* z : {&b, &c, &d}) EXPECT_EQ(z->texte("Le fleuve"), scene);
  m.gardes = r.gardes_attendues(scene);
}

// A, on Google alone, writes five scenes; B holds them too. A erases the Drive and the mark's
// upload is dropped: A stays signed in, the mark owed. The author signs A out (the mark stays
// owed), then signs in to another Google account, whose Drive C joins: that Drive gets A's project
// and no mark. A comes back to the first account: its Drive gets the mark, B gives its whole state
// again, and D, joining that Drive last, receives the five scenes.
void marque_due_puis_autre_compte_google(Magasins& m, Appareils& v) {
  auto& a = nouvel_appareil(m, v);
  auto& b = nouvel_appareil(m, v);
  a.creer_manga("Kaze");
  for (const char* titre : CINQ_SCENES) a.scene(titre);
  a.ecrire("Le fleuve", TEXTE_ORIGINE);
  a.rejoindre_google();
  a.synchro_google();
  b.rejoindre_google(&a);
  b.synchro_google();
  const std::string premiere = a.phrase();

  a.connecter_google();
  m.google.injecter(Panne{.methode = "POST", .chemin = "/upload/drive/v3/files", .fermer = true});
  EXPECT_EQ(a.json_de("POST", "/api/google/effacer-en-ligne")["erreur"], "effacement_inacheve");
  ASSERT_EQ(a.json_de("POST", "/api/google/deconnexion")["connecte"], false);
  EXPECT_EQ(marques_drive(m.google, premiere), 0u);

  a.google = &m.autre_google;
  a.sub = "sub-2";
  a.relancer(SIGTERM, variables_google(m.autre_google));
  a.rejoindre_google();
  a.synchro_google();
  auto& c = nouvel_appareil(m, v, "", {}, &m.autre_google);
  c.sub = "sub-2";
  c.rejoindre_google(&a);
  c.synchro_google();
  EXPECT_FALSE(m.autre_google.fichiers().empty());
  EXPECT_EQ(marques_drive(m.autre_google, a.phrase()), 0u);

  a.google = &m.google;
  a.sub = "sub-1";
  a.relancer(SIGTERM, variables_google(m.google));
  a.rejoindre_google(&b);
  a.synchro_google();
  EXPECT_EQ(marques_drive(m.google, premiere), 1u);
  b.synchro_google();
  auto& d = nouvel_appareil(m, v);
  d.rejoindre_google(&b);
  d.synchro_google();
  for (const auto* z : {&b, &c, &d}) z->synchro_google();
  cinq_scenes_partout({&a, &b, &c, &d}, TEXTE_ORIGINE);
}

// Plays each scenario on devices of its own, stops them, and compares their databases.
void jouer_et_comparer(std::span<const Scenario> scenarios) {
  for (const auto& s : scenarios) {
    SCOPED_TRACE(s.nom);
    Magasins magasins;
    Appareils appareils;
    s.jouer(magasins, appareils);
    ASSERT_GE(appareils.size(), 2u);
    auto gardes = magasins.gardes.value_or(s.gardes);
    std::ranges::sort(gardes);

    // Every device stopped, its database read as it was left.
    std::vector<LignesSynchro> lignes;
    for (auto& z : appareils) {
      z->processus->signaler(SIGTERM);
      ASSERT_EQ(z->processus->attendre_fin(), 0);
      z->processus.reset();
      const auto fichier = z->donnees / "zarn.sqlite";
      lignes.push_back(lignes_synchronisees(fichier));
      SQLite::Database base(fichier.string(), SQLite::OPEN_READONLY);
      SQLite::Statement st(base,
                           "SELECT texte FROM idee WHERE texte LIKE 'Version de l''autre appareil%' ORDER BY texte");
      std::vector<std::string> idees;
      while (st.executeStep()) idees.push_back(st.getColumn(0).getString());
      EXPECT_EQ(idees, gardes) << "appareil " << lignes.size() - 1;
    }
    EXPECT_FALSE(lignes[0].empty());
    for (std::size_t i = 1; i < lignes.size(); ++i) {
      EXPECT_EQ(lignes[i].size(), lignes[0].size()) << "appareil " << i;
      for (const auto& [table, rangs] : lignes[0]) {
        const auto& autres = lignes[i][table];
        EXPECT_EQ(autres.size(), rangs.size()) << table << ", appareil " << i;
        for (const auto& [uuid, colonnes] : rangs) {
          const auto it = autres.find(uuid);
          if (it == autres.end())
            ADD_FAILURE() << table << " " << uuid << " absente de l'appareil " << i;
          else
            EXPECT_EQ(it->second, colonnes) << table << " " << uuid << ", appareil " << i;
        }
      }
    }
  }
}

TEST(SynchroAppareils, MemesLignesPartoutQuelsQueSoientLotsMagasinsEtRetours) {
  const Scenario scenarios[] = {
      {"en un lot et en plusieurs", lots},
      {"Google après le nuage", google_apres_le_nuage},
      {"Google quitté puis repris", google_quitte_puis_repris},
      {"autre adresse du nuage et retour", autre_adresse_et_retour},
      {"retour aux anciennes versions", retour_aux_anciennes_versions},
      {"effacement en ligne, suppression ailleurs", effacement_et_suppression_ailleurs},
      {"effacement en ligne, modification ailleurs", effacement_et_modification_ailleurs},
      {"base tenue par un autre programme pendant le changement d'adresse", base_tenue_pendant_le_changement_d_adresse},
      {"effacement en ligne sur un paquet non reçu, nuage",
       [](Magasins& m, Appareils& v) { effacement_sur_un_paquet_non_recu(m, v, false); }},
      {"effacement en ligne sur un paquet non reçu, Drive",
       [](Magasins& m, Appareils& v) { effacement_sur_un_paquet_non_recu(m, v, true); }},
      {"trois appareils, deux magasins, chacun son tour", trois_appareils_deux_magasins},
      {"image refusée reçue, puis renommée ici", image_refusee_puis_renommee},
  };
  jouer_et_comparer(scenarios);
}

// A date that ran ahead and was put right, and a version that reaches a device through both stores.
TEST(SynchroAppareils, MemesLignesPartoutQuandUneDateAvanceOuQuUneVersionFaitLeTour) {
  const Scenario scenarios[] = {
      {"date en avance puis remise, A se synchronise d'abord",
       [](Magasins& m, Appareils& v) { date_en_avance_puis_remise(m, v, false); }},
      // B's text, written before A's first run with its date right, gives way to A's version taken
      // up again by that run; it is kept.
      {"date en avance puis remise, B écrit d'abord",
       [](Magasins& m, Appareils& v) { date_en_avance_puis_remise(m, v, true); },
       {AUTRE_VERSION + " (scene) : " + TEXTE_HORS_LIGNE}},
      {"version plus ancienne passée par l'autre magasin", version_plus_ancienne_passee_par_l_autre_magasin},
  };
  jouer_et_comparer(scenarios);
}

TEST(SynchroAppareils, MemesLignesPartoutQuelQueSoitLePoidsDesImages) {
  const Scenario scenarios[] = {{"images lourdes par le nuage", images_lourdes}};
  jouer_et_comparer(scenarios);
}

TEST(SynchroAppareils, MemesLignesPartoutQuandLesLignesSeHeurtent) {
  const std::string reponse_a = AUTRE_VERSION + " (atelier_reponse_genre) : " + REPONSE_A;
  const Scenario scenarios[] = {
      {"clé unique, le troisième reçoit l'ancienne d'abord",
       [](Magasins& m, Appareils& v) { cle_unique(m, v, true); },
       {reponse_a}},
      {"clé unique, le troisième reçoit les deux ensemble",
       [](Magasins& m, Appareils& v) { cle_unique(m, v, false); },
       {reponse_a}},
      {"clé unique, la plus récente envoyée d'abord", cle_unique_la_recente_d_abord, {reponse_a}},
      {"clé unique, la gagnante retirée avant l'envoi", cle_unique_la_gagnante_retiree_avant_l_envoi},
      {"séance poussée dehors puis rangée", seance_poussee_puis_rangee},
      {"perdante reçue par les deux magasins",
       perdante_recue_par_les_deux_magasins,
       {AUTRE_VERSION + " (scene) : " + TEXTE_A}},
  };
  jouer_et_comparer(scenarios);
}

// An erase cut after the store took its delete, on either store, and a sign-out from Google while
// another program holds the database: nothing of the author's is lost, and the next device, or the
// next account's, receives it all.
TEST(SynchroAppareils, MemesLignesPartoutQuandUnEffacementOuUneSortieSontCoupes) {
  const Scenario scenarios[] = {
      {"effacement en ligne dont la réponse se perd, nuage",
       [](Magasins& m, Appareils& v) { effacement_coupe(m, v, false, Coupure::ReponsePerdue, false); }},
      {"effacement en ligne dont la réponse se perd, Drive",
       [](Magasins& m, Appareils& v) { effacement_coupe(m, v, true, Coupure::ReponsePerdue, false); }},
      {"effacement en ligne dont la réponse se perd, puis repris, Drive",
       [](Magasins& m, Appareils& v) { effacement_coupe(m, v, true, Coupure::ReponsePerdue, true); }},
      {"effacement en ligne tué après la suppression, nuage",
       [](Magasins& m, Appareils& v) { effacement_coupe(m, v, false, Coupure::Tue, false); }},
      {"effacement en ligne tué après la suppression, Drive",
       [](Magasins& m, Appareils& v) { effacement_coupe(m, v, true, Coupure::Tue, false); }},
      {"sortie de Google pendant que la base est tenue, puis un autre compte",
       sortie_google_base_tenue_puis_autre_compte},
  };
  jouer_et_comparer(scenarios);
}

// An erase whose mark does not follow its delete, on either store: it is not done until the mark
// is there, and no device's work is lost meanwhile; one asked for without the key is refused and
// loses nothing; an erase mark owed to one Google account never goes to another's Drive.
TEST(SynchroAppareils, MemesLignesPartoutQuandLaMarqueDUnEffacementManqueOuQueLaCleManque) {
  const Scenario scenarios[] = {
      {"marque perdue après l'effacement, nuage, les autres d'abord",
       [](Magasins& m, Appareils& v) { marque_perdue_apres_effacement(m, v, false, ApresMarquePerdue::AutresPuisA); }},
      {"marque perdue après l'effacement, Drive, aussitôt reprise",
       [](Magasins& m, Appareils& v) { marque_perdue_apres_effacement(m, v, true, ApresMarquePerdue::AAussitot); }},
      {"marque perdue après l'effacement, Drive, les autres puis A reconnecté",
       [](Magasins& m, Appareils& v) { marque_perdue_apres_effacement(m, v, true, ApresMarquePerdue::AReconnecte); }},
      {"effacement sans la clé, nuage",
       [](Magasins& m, Appareils& v) { effacement_sans_la_cle(m, v, false); },
       {AUTRE_VERSION + " (scene) : " + TEXTE_B1}},
      {"effacement sans la clé, Drive",
       [](Magasins& m, Appareils& v) { effacement_sans_la_cle(m, v, true); },
       {AUTRE_VERSION + " (scene) : " + TEXTE_B1}},
      {"marque due puis un autre compte Google", marque_due_puis_autre_compte_google},
  };
  jouer_et_comparer(scenarios);
}

// A version stamped below the one it was made from, and a whole state given again after an erase that
// holds the version before it; devices whose dates differ, editing one scene in turn: history
// decides, not dates.
TEST(SynchroAppareils, MemesLignesPartoutQuandLHistoireDecideEtNonLesDates) {
  const Scenario scenarios[] = {
      {"version antérieure redonnée après effacement, nuage, trois jours",
       [](Magasins& m, Appareils& v) { version_anterieure_redonnee_apres_effacement(m, v, false, "-3d"); }},
      {"version antérieure redonnée après effacement, nuage, 26 heures",
       [](Magasins& m, Appareils& v) { version_anterieure_redonnee_apres_effacement(m, v, false, "-26h"); }},
      {"version antérieure redonnée après effacement, Drive, trois jours",
       [](Magasins& m, Appareils& v) { version_anterieure_redonnee_apres_effacement(m, v, true, "-3d"); }},
      {"version antérieure redonnée après effacement, Drive, 26 heures",
       [](Magasins& m, Appareils& v) { version_anterieure_redonnee_apres_effacement(m, v, true, "-26h"); }},
      // More rewrites than the versions a row keeps.
      {"version antérieure redonnée après effacement, nuage, 26 heures, dix-huit réécritures",
       [](Magasins& m, Appareils& v) { version_anterieure_redonnee_apres_effacement(m, v, false, "-26h", 18); }},
      {"dates décalées, deux tours", [](Magasins& m, Appareils& v) { tours_a_dates_decalees(m, v, 2); }},
      {"dates décalées, cinq tours", [](Magasins& m, Appareils& v) { tours_a_dates_decalees(m, v, 5); }},
      {"dates décalées, une idée gardée rangée ailleurs pendant que sa lignée continue", idee_gardee_rangee_ailleurs},
  };
  jouer_et_comparer(scenarios);
}

// A device on both stores carries each one's changes to the other, its date behind: what it passes
// on, and what the devices on either side decide of versions they meet through it, leave the same
// rows everywhere and every text kept.
TEST(SynchroAppareils, MemesLignesPartoutQuandUnAppareilRelaieDeuxMagasins) {
  const Scenario scenarios[] = {
      {"faite à côté d'une lignée sous sa base, deux magasins",
       a_cote_d_une_lignee_sous_sa_base,
       {AUTRE_VERSION + " (scene) : " + TEXTE_HORS_LIGNE}},
      {"deux magasins chacun son tour, A 26 heures en retard, C cinq heures en avance",
       [](Magasins& m, Appareils& v) { tours_sur_deux_magasins(m, v, "+0", "+5h", false); }},
      {"deux magasins chacun son tour, un retrait à côté d'une réécriture, B cinq heures en avance",
       [](Magasins& m, Appareils& v) { tours_sur_deux_magasins(m, v, "+5h", "+0", true); }},
  };
  jouer_et_comparer(scenarios);
}

// A device whose date runs a day or three behind, the version it edits another device's or its
// own, then put right.
TEST(SynchroAppareils, MemesLignesPartoutQuandUneDateRetarde) {
  const Scenario scenarios[] = {
      {"B 26 heures en retard", [](Magasins& m, Appareils& v) { date_en_retard_puis_remise(m, v, "-26h", true); }},
      {"B trois jours en retard", [](Magasins& m, Appareils& v) { date_en_retard_puis_remise(m, v, "-3d", true); }},
      {"A seul auteur, 26 heures en retard",
       [](Magasins& m, Appareils& v) { date_en_retard_puis_remise(m, v, "-26h", false); }},
      {"A seul auteur, trois jours en retard",
       [](Magasins& m, Appareils& v) { date_en_retard_puis_remise(m, v, "-3d", false); }},
  };
  jouer_et_comparer(scenarios);
}

}  // namespace
