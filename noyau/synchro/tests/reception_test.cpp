// The receive against a real database and an in-memory store: what is opened before the
// transaction, the passes and waiting rows, the clock, the conflict cases with their kept texts,
// and a failure that writes nothing.
#include <gtest/gtest.h>

#include <functional>

#include <sqlite3.h>

#include "kit_test/transport_memoire.hpp"
#include "noyau/journal.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/ecriture_ligne.hpp"
#include "noyau/synchro/effacement.hpp"
#include "noyau/synchro/envoi.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/reception.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"

namespace zarn::synchro {
namespace {

using zarn::test::TransportMemoire;

constexpr const char* AUTRE = "bbbbbbbbbbbbbbbb";
const std::string LONG_A = "Aki quitte le village au lever du jour, sans un mot pour personne.";
const std::string LONG_B = "Aki reste au village et affronte enfin son père devant le conseil.";

// Clocks an hour ahead of this machine's: received changes are newer than anything stamped here,
// and still within what a receive accepts.
const std::uint64_t PLUS_TARD = synchro::heure_murale_ms() + 3'600'000;
std::string h(std::uint64_t ms, std::string appareil = AUTRE) {
  return texte_hlc(Hlc{PLUS_TARD + ms, 0, std::move(appareil)});
}

struct Reception : test::BaseSynchro {
  CleCompte cle;
  TransportMemoire store;
  void SetUp() override {
    BaseSynchro::SetUp();
    cle = *nouvelle_cle_compte();
    ASSERT_TRUE(relever_changements(*c));
    c->exec("UPDATE synchro_journal SET envoye = 1");
  }
  // A packet of the other device holding these changes (in `vers`, the cloud store by default).
  void publier(const std::vector<Changement>& changements, const std::string& appareil = AUTRE,
               TransportMemoire* vers = nullptr) {
    auto& magasin = vers ? *vers : store;
    std::string clair = "[";
    for (const auto& ch : changements) {
      if (clair.size() > 1) clair += ',';
      ajouter_changement(clair, ch);
    }
    clair += ']';
    const std::uint64_t numero = magasin.paquets.empty() ? 1 : magasin.paquets.back().numero + 1;
    magasin.paquets.push_back({numero, appareil, *sceller_paquet(cle.donnees, clair, appareil)});
  }
  BilanReception recevoir(TransportMemoire* depuis = nullptr) {
    auto r = recevoir_changements(*c, cle, depuis ? *depuis : store);
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
  ColonnesChangement colonnes(const std::string& j) {
    ColonnesChangement m;
    const json::Json lu = json::lire(j).value();
    for (const auto& [k, v] : lu.items()) m.emplace(k, v);
    return m;
  }
  Changement arc(const std::string& u, std::uint64_t ms, const std::string& titre) {
    return {"arc", u, h(ms), false,
            colonnes(R"({"manga_id":{"ref":")" + uuid("manga", 1) + R"("},"rang":1,"titre":")" + titre + "\"}")};
  }
  Changement chapitre(const std::string& u, std::uint64_t ms, const std::string& arc_uuid) {
    return {"chapitre", u, h(ms), false, colonnes(R"({"arc_id":{"ref":")" + arc_uuid + R"("},"rang":1,"titre":"C"})")};
  }
  std::vector<std::string> carnet() {
    return test::colonne(*c, "SELECT texte FROM idee WHERE statut = 'carnet' ORDER BY id");
  }
  // A version of idea `u` with that text, made from `base`.
  Changement idee_de(const std::string& u, const std::string& hlc, const std::string& base, const std::string& texte) {
    Changement ch{"idee", u, hlc, false,
                  colonnes(R"({"manga_id":{"ref":")" + uuid("manga", 1) +
                           R"("},"origine":"auteur","statut":"carnet","texte":")" + texte + "\"}")};
    ch.base = base;
    return ch;
  }
};

TEST_F(Reception, SansPaquetLaTransactionTourneQuandMeme) {
  ASSERT_TRUE(ecrire_curseur(*c, Voie::Nuage, 7));
  c->exec(
      "INSERT INTO synchro_attente (uuid, hlc, contenu, raison) VALUES ('x', 'h', '[1]', ''), "
      "('c1', '" +
      h(5) + "', '" + ecrire_changement(chapitre("c1", 5, "a1")) + "', 'vieux')");
  EXPECT_EQ(recevoir(), (BilanReception{0, 0, 1, 0}));
  // The unreadable waiting row is dropped; the other is retried and waits again with today's reason.
  EXPECT_EQ(t("SELECT group_concat(uuid || '=' || raison) FROM synchro_attente"),
            "c1=" + std::string("arc_id : arc pas encore reçu"));
  EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), 7u);
}

TEST_F(Reception, EnfantAvantParentDansLaMemeReception) {
  // The chapter's clock sorts before its arc's: it waits one pass.
  publier({chapitre("c1", 10, "a1"), arc("a1", 20, "Le départ")});
  EXPECT_EQ(recevoir(), (BilanReception{2, 2, 0, 0}));
  EXPECT_EQ(n("SELECT count(*) FROM chapitre JOIN arc ON arc.id = chapitre.arc_id WHERE arc.titre = 'Le départ'"), 1);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_attente"), 0);
  // Registrations carry the sender's uuids and clocks, clean.
  EXPECT_EQ(t("SELECT hlc || ':' || sale FROM synchro_ligne WHERE uuid = 'c1'"), h(10) + ":0");
  EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), 1u);
  EXPECT_EQ(*lire_etat_synchro(*c, "hlc"), h(20));
}

TEST_F(Reception, EnfantDansUnPaquetParentDansUnAutre) {
  publier({chapitre("c1", 10, "a1")});
  EXPECT_EQ(recevoir(), (BilanReception{1, 0, 1, 0}));
  EXPECT_EQ(t("SELECT raison FROM synchro_attente WHERE uuid = 'c1'"), "arc_id : arc pas encore reçu");
  publier({arc("a1", 5, "Avant")});
  // The waiting change counts as applied, not as received.
  EXPECT_EQ(recevoir(), (BilanReception{1, 2, 0, 0}));
  EXPECT_EQ(n("SELECT count(*) FROM chapitre"), 1);
  EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), 2u);
}

TEST_F(Reception, AttentesEtIgnores) {
  Changement inconnue{"agent_fil", "t1", h(3), false, colonnes(R"({"x":1})")};
  Changement sans_colonne{"arc", "a9", h(4), false, colonnes(R"({"inconnue":1})")};
  Changement horloge_illisible = arc("a8", 0, "X");
  horloge_illisible.hlc = "pas-une";
  publier({inconnue, sans_colonne, horloge_illisible});
  EXPECT_EQ(recevoir(), (BilanReception{3, 0, 2, 0}));
  EXPECT_EQ(t("SELECT group_concat(raison, ' | ') FROM (SELECT raison FROM synchro_attente ORDER BY uuid)"),
            "aucune colonne connue | table inconnue : agent_fil");
}

// A clock further ahead of this machine's time than a wrong date could explain waits: it lifts
// no stored clock, and the changes stamped here afterwards still win over older ones.
TEST_F(Reception, HorlogeTropEnAvanceAttend) {
  struct Cas {
    std::string hlc;
    bool attend;
  };
  const std::uint64_t maintenant = heure_murale_ms();
  const std::vector<Cas> cas{
      {"18446744073709551615-4294967295-" + std::string(AUTRE), true},
      {texte_hlc(Hlc{maintenant + AVANCE_MAX_MS + 60'000, 0, AUTRE}), true},
      {texte_hlc(Hlc{maintenant + AVANCE_MAX_MS - 60'000, 0, AUTRE}), false},
      {texte_hlc(Hlc{maintenant - 60'000, 4294967295u, AUTRE}), false},
  };
  int rang = 0;
  for (const auto& k : cas) {
    const std::string u = "arc" + std::to_string(rang++);
    c->exec("DELETE FROM synchro_etat WHERE cle = 'hlc'");
    Changement ch = arc(u, 0, "Titre " + u);
    ch.hlc = k.hlc;
    publier({ch});
    recevoir();
    EXPECT_EQ(n("SELECT count(*) FROM synchro_attente WHERE uuid = '" + u + "'"), k.attend ? 1 : 0) << k.hlc;
    EXPECT_EQ(n("SELECT count(*) FROM arc WHERE titre = 'Titre " + u + "'"), k.attend ? 0 : 1) << k.hlc;
    if (k.attend) {
      EXPECT_EQ(t("SELECT raison FROM synchro_attente WHERE uuid = '" + u + "'"), RAISON_EN_AVANCE);
      const auto stockee = *lire_horloge(*c);
      EXPECT_TRUE(!stockee || !trop_en_avance(*stockee, heure_murale_ms())) << k.hlc;
    } else {
      EXPECT_EQ(*lire_horloge(*c), borner_compteur(*lire_hlc(k.hlc))) << k.hlc;
    }
  }
  // Changed here afterwards: the clock a waiting change carries reaches no local stamp.
  c->exec("UPDATE arc SET titre = 'Ici' WHERE titre = 'Titre arc3'");
  ASSERT_TRUE(relever_changements(*c));
  EXPECT_FALSE(trop_en_avance(*lire_hlc(t("SELECT hlc FROM synchro_ligne WHERE uuid = 'arc3'")), heure_murale_ms()));
}

// A change within the window of time but with its counter at the largest value: every rename made
// here afterwards carries its own clock, later than the received one, so none is taken for the
// same change as the one before it.
TEST_F(Reception, CompteurAuMaximumNeFigeRien) {
  const Hlc recu{heure_murale_ms() + 23 * 3'600'000ull, 4294967295u, AUTRE};
  Changement ch = arc("a1", 0, "Reçu");
  ch.hlc = texte_hlc(recu);
  publier({ch});
  EXPECT_EQ(recevoir(), (BilanReception{1, 1, 0, 0}));
  EXPECT_EQ(*lire_horloge(*c), (Hlc{recu.ms, COMPTEUR_MAX, AUTRE}));
  std::vector<std::string> horloges{ch.hlc};
  for (const char* titre : {"Un", "Deux", "Trois"}) {
    c->exec("UPDATE arc SET titre = '" + std::string(titre) + "'");
    ASSERT_TRUE(relever_changements(*c));
    const auto hlc = journal("uuid = 'a1'").back().hlc;
    EXPECT_GT(*lire_hlc(hlc), *lire_hlc(horloges.back())) << titre;
    EXPECT_GT(hlc, horloges.back()) << titre;
    horloges.push_back(hlc);
  }
}

// A reference column holding anything but a uuid reference lands nowhere: not in the local
// project that happens to have that id.
TEST_F(Reception, ReferenceSansUuidRefusee) {
  const std::string manga = uuid("manga", 1);
  publier({Changement{"fiche", "f1", h(1), false, colonnes(R"({"genre":"personnage","manga_id":1,"nom":"Intruse"})")},
           Changement{"fiche", "f2", h(2), false,
                      colonnes(R"({"genre":"personnage","manga_id":")" + manga + R"(","nom":"Autre"})")},
           Changement{"fiche", "f3", h(3), false,
                      colonnes(R"({"genre":"personnage","manga_id":{"ref":")" + manga + R"("},"nom":"Aki"})")}});
  EXPECT_EQ(recevoir(), (BilanReception{3, 1, 0, 0}));
  EXPECT_EQ(t("SELECT group_concat(nom) FROM fiche"), "Aki");
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE uuid IN ('f1', 'f2')"), 0);
}

TEST_F(Reception, DeuxChangementsDUneLigneEtHorlogeEgale) {
  publier({arc("a1", 30, "Trois"), arc("a1", 20, "Deux")});
  EXPECT_EQ(recevoir(), (BilanReception{2, 2, 0, 0}));
  EXPECT_EQ(t("SELECT titre FROM arc"), "Trois");
  // The same change again is ignored and changes nothing.
  publier({arc("a1", 30, "Autre")});
  EXPECT_EQ(recevoir(), (BilanReception{1, 0, 0, 0}));
  EXPECT_EQ(t("SELECT titre FROM arc"), "Trois");
}

TEST_F(Reception, EffacementDUneLigneJamaisVue) {
  publier({Changement{"arc", "fantome", h(9), true, {}}});
  EXPECT_EQ(recevoir(), (BilanReception{1, 1, 0, 0}));
  EXPECT_EQ(t("SELECT ifnull(rowid_local, '-') || efface || sale || hlc FROM synchro_ligne WHERE uuid = 'fantome'"),
            "-10" + h(9));
  // An older version cannot bring it back.
  publier({arc("fantome", 8, "Revenant")});
  recevoir();
  EXPECT_EQ(n("SELECT count(*) FROM arc"), 0);
}

TEST_F(Reception, LesPaquetsDeCetAppareilAvancentLeCurseurSansEtreOuverts) {
  const auto moi = *identifiant_appareil(*c);
  store.paquets.push_back({41, moi, "n'importe quoi"});
  EXPECT_EQ(recevoir(), (BilanReception{0, 0, 0, 0}));
  EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), 41u);
}

TEST_F(Reception, PaquetIllisibleNeChangeRien) {
  publier({arc("a1", 10, "Bon")});
  const CleCompte autre = *nouvelle_cle_compte();
  struct Cas {
    const char* nom;
    std::string donnees;
  };
  const Cas cas[] = {
      {"autre clé", *sceller_paquet(autre.donnees, "[]", AUTRE)},
      {"pas du JSON", *sceller_paquet(cle.donnees, "[{", AUTRE)},
      {"pas un tableau", *sceller_paquet(cle.donnees, "{}", AUTRE)},
      {"changement sans hlc", *sceller_paquet(cle.donnees, R"([{"table":"arc","uuid":"x"}])", AUTRE)},
      {"trop court", "\x01"},
  };
  for (const auto& cas_ : cas) {
    store.paquets.resize(1);
    store.paquets.push_back({2, AUTRE, cas_.donnees});
    c->exec("INSERT INTO arc (manga_id, rang, titre) VALUES (1, 9, 'Local')");
    auto r = recevoir_changements(*c, cle, store);
    ASSERT_FALSE(r) << cas_.nom;
    EXPECT_EQ(numero_paquet_illisible(r.error()), 2u) << cas_.nom << " : " << r.error().texte;
    EXPECT_TRUE(r.error().texte.starts_with("paquet_illisible 2 : ")) << r.error().texte;
    // Nothing applied, nothing collected, the position unchanged.
    EXPECT_EQ(n("SELECT count(*) FROM arc WHERE titre = 'Bon'"), 0) << cas_.nom;
    EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), 1) << cas_.nom;
    EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), 0u) << cas_.nom;
    c->exec("DELETE FROM arc");
    ASSERT_TRUE(relever_changements(*c));
  }
  EXPECT_EQ(numero_paquet_illisible(Erreur::synchro("hors ligne : x", CauseSynchro::HorsLigne)), std::nullopt);
}

// What a careless statement of this program leaves behind: a write stepped once and never reset,
// from within a trigger on the receive's last write (its position), after every savepoint.
struct EcritureLaissee {
  sqlite3_stmt* st = nullptr;
  ~EcritureLaissee() { sqlite3_finalize(st); }
  static void laisser(sqlite3_context* ctx, int, sqlite3_value**) {
    auto* e = static_cast<EcritureLaissee*>(sqlite3_user_data(ctx));
    if (!e->st) {
      sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), "INSERT INTO temp.trace (x) VALUES (1) RETURNING x", -1,
                         &e->st, nullptr);
      sqlite3_step(e->st);
    }
    sqlite3_result_null(ctx);
  }
};

// A commit refused because a statement of the connection still writes is this program's fault, said
// as the other writes of the program say it (never as another program's lock, which would be waited
// out); the lot is rolled back whole and the position stays.
TEST_F(Reception, UnCommitRefuseEstDitCommePartout) {
  publier({arc("a1", 10, "Bon")});
  EcritureLaissee laissee;
  ASSERT_EQ(sqlite3_create_function_v2(c->poignee(), "laisser_ecriture", 0, SQLITE_UTF8, &laissee,
                                       EcritureLaissee::laisser, nullptr, nullptr, nullptr),
            SQLITE_OK);
  c->exec(
      "CREATE TEMP TABLE trace (x);"
      "CREATE TEMP TRIGGER laisse_ajout AFTER INSERT ON main.synchro_etat WHEN new.cle LIKE 'curseur:%' "
      "BEGIN SELECT laisser_ecriture(); END;"
      "CREATE TEMP TRIGGER laisse_change AFTER UPDATE ON main.synchro_etat WHEN new.cle LIKE 'curseur:%' "
      "BEGIN SELECT laisser_ecriture(); END;");
  auto r = recevoir_changements(*c, cle, store);
  ASSERT_FALSE(r);
  EXPECT_FALSE(base_occupee(r.error())) << r.error().texte;
  EXPECT_EQ(r.error().genre, Erreur::Genre::Base);
  EXPECT_EQ(r.error().code_sql, SQLITE_MISUSE);
  EXPECT_EQ(r.error().texte, "validation refusée : une instruction qui écrit est restée en cours");
  EXPECT_FALSE(c->dans_transaction());
  EXPECT_EQ(n("SELECT count(*) FROM arc WHERE titre = 'Bon'"), 0);
  EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), 0u);
  // Nothing left running, the next receive goes through.
  sqlite3_reset(laissee.st);
  c->exec("DROP TRIGGER temp.laisse_ajout; DROP TRIGGER temp.laisse_change;");
  EXPECT_EQ(recevoir().appliques, 1u);
  EXPECT_EQ(n("SELECT count(*) FROM arc WHERE titre = 'Bon'"), 1);
}

// A picture that cannot be kept (the cleaner refuses it, or its base64 does not decode) never stops
// the receive: a new row arrives with the empty drawing (a styled copy of it finds its parent), a
// row already here keeps its own, the log names it, the changes around it are applied, the
// position moves, and later receives go on.
TEST_F(Reception, UneImageQuiNePeutEtreGardeeNArretePasLaReception) {
  struct Cas {
    const char* nom;
    json::Json image;
  };
  const Cas cas[] = {
      {"balise ouverte", {{"b64", base64_standard(R"(<svg xmlns="http://www.w3.org/2000/svg"><g></svg>)")}}},
      {"espace de noms par une entité",
       {{"b64", base64_standard(R"(<?xml version="1.0"?><!DOCTYPE s [<!ENTITY n "http://www.w3.org/2000/svg">]>)"
                                R"(<svg xmlns="&n;"/>)")}}},
      {"base64 abîmé", {{"b64", "AAB="}}},
  };
  const std::string manga = uuid("manga", 1);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8);
  std::uint64_t ms = 0;
  for (const auto& cas_ : cas) {
    SCOPED_TRACE(cas_.nom);
    const std::string k = std::to_string(ms);
    const auto image = [&](const std::string& u, const json::Json& octets, const json::Json& parent) {
      ColonnesChangement col = colonnes(R"({"genre_image":"image/svg+xml","largeur":400,"hauteur":300,)"
                                        R"("origine":"import","nom":"Continent"})");
      col.emplace("manga_id", json::Json{{"ref", manga}});
      col.emplace("image", octets);
      col.emplace("parent_id", parent);
      return Changement{"lore_image", u, h(++ms), false, col};
    };
    zarn::journal::Capture log;
    publier({arc("avant" + k, ++ms, "Avant"), image("img" + k, cas_.image, nullptr),
             image("style" + k, {{"b64", base64_standard(png)}}, {{"ref", "img" + k}}),
             arc("apres" + k, ++ms, "Après")});
    EXPECT_EQ(recevoir(), (BilanReception{4, 4, 0, 0}));
    EXPECT_EQ(t("SELECT image FROM lore_image WHERE id = (SELECT rowid_local FROM synchro_ligne WHERE uuid = 'img" + k +
                "')"),
              std::string(IMAGE_VIDE));
    EXPECT_EQ(n("SELECT count(*) FROM lore_image WHERE parent_id IS NOT NULL AND id = (SELECT rowid_local FROM "
                "synchro_ligne WHERE uuid = 'style" +
                k + "')"),
              1);
    EXPECT_EQ(n("SELECT count(*) FROM arc WHERE titre IN ('Avant', 'Après')"), 2 * (ms / 4));
    EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), store.paquets.back().numero);
    EXPECT_TRUE(log.contient("img" + k)) << "le journal ne nomme pas l'image";
    EXPECT_TRUE(log.contient("lore_image"));
    // Nothing of it goes back to its sender.
    EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), 0);
    // Renamed here, it goes without the empty drawing and what the picture came with.
    c->exec("UPDATE lore_image SET nom = 'Renommée " + k +
            "' WHERE id = (SELECT rowid_local FROM synchro_ligne WHERE uuid = 'img" + k + "')");
    ASSERT_TRUE(relever_changements(*c));
    const auto renommee = journal("uuid = 'img" + k + "'");
    ASSERT_EQ(renommee.size(), 1u);
    EXPECT_EQ(renommee[0].colonnes.at("nom"), "Renommée " + k);
    for (const char* absente : {"image", "genre_image", "largeur", "hauteur"})
      EXPECT_FALSE(renommee[0].colonnes.contains(absente)) << absente;
    c->exec("UPDATE synchro_journal SET envoye = 1");
  }

  // A row already here takes the newer version's other columns and keeps its own picture, with what
  // describes it.
  c->exec(
      "INSERT INTO lore_image (id, manga_id, nom, genre_image, largeur, hauteur, origine, image) "
      "VALUES (50, 1, 'Ici', 'image/png', 400, 300, 'import', X'89504E470D0A1A0A')");
  ASSERT_TRUE(relever_changements(*c));
  c->exec("UPDATE synchro_journal SET envoye = 1");
  const std::string ici = uuid("lore_image", 50);
  zarn::journal::Capture log;
  ColonnesChangement col = colonnes(R"({"nom":"Renommée","genre_image":"image/svg+xml","largeur":10,"hauteur":10})");
  col.emplace("image", cas[0].image);
  publier({Changement{"lore_image", ici, h(++ms), false, col}});
  EXPECT_EQ(recevoir(), (BilanReception{1, 1, 0, 0}));
  EXPECT_EQ(t("SELECT nom || ':' || hex(image) || ':' || genre_image || ':' || largeur || 'x' || hauteur FROM "
              "lore_image WHERE id = 50"),
            "Renommée:89504E470D0A1A0A:image/png:400.0x300.0");
  EXPECT_EQ(t("SELECT hlc FROM synchro_ligne WHERE uuid = '" + ici + "'"), h(ms));
  EXPECT_TRUE(log.contient(ici));
  // Only the picture, and it cannot be kept: the row is at that version all the same.
  for (const char* autre : {"nom", "genre_image", "largeur", "hauteur"}) col.erase(autre);
  publier({Changement{"lore_image", ici, h(++ms), false, col}});
  EXPECT_EQ(recevoir(), (BilanReception{1, 1, 0, 0}));
  EXPECT_EQ(t("SELECT hex(image) FROM lore_image WHERE id = 50"), "89504E470D0A1A0A");
  EXPECT_EQ(t("SELECT hlc FROM synchro_ligne WHERE uuid = '" + ici + "'"), h(ms));
}

// A large receive goes in lots that each commit and move the position: a packet that fails
// after the first lot leaves that lot applied, and the next receive resumes after it.
TEST_F(Reception, ParLotsQuiReprennentAuCurseur) {
  constexpr std::size_t PAR_PAQUET = LOT_CHANGEMENTS / 2;
  for (std::size_t p = 0; p < 3; ++p) {
    std::vector<Changement> v;
    for (std::size_t i = 0; i < PAR_PAQUET; ++i) {
      const std::string k = std::to_string(p * PAR_PAQUET + i);
      v.push_back(arc("a" + k, p * PAR_PAQUET + i, "Arc " + k));
    }
    publier(v);
  }
  const auto bon = store.paquets.back().donnees;
  store.paquets.back().donnees = "\x01";
  auto r = recevoir_changements(*c, cle, store);
  ASSERT_FALSE(r);
  EXPECT_EQ(numero_paquet_illisible(r.error()), 3u);
  EXPECT_EQ(n("SELECT count(*) FROM arc"), static_cast<std::int64_t>(2 * PAR_PAQUET));
  EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), 2u);

  store.paquets.back().donnees = bon;
  EXPECT_EQ(recevoir(), (BilanReception{PAR_PAQUET, PAR_PAQUET, 0, 0}));
  EXPECT_EQ(n("SELECT count(*) FROM arc"), static_cast<std::int64_t>(3 * PAR_PAQUET));
  EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), 3u);
}

// A store read again over an overlap, as Drive is: the packets received there are remembered.
struct StoreRecouvrant final : TransportPaquets {
  TransportMemoire store{Voie::Drive};
  Voie voie() const override { return Voie::Drive; }
  std::uint64_t recouvrement() const override { return 100; }
  Resultat<LotPaquets> recevoir_lot(std::uint64_t apres, std::size_t octets) override {
    return store.recevoir_lot(apres, octets);
  }
  Resultat<std::uint64_t> envoyer_paquet(PaquetSortant p) override { return store.envoyer_paquet(std::move(p)); }
};

// The position, the packets received and the changes they brought are written together: when the
// position cannot be written, nothing of the lot is, and the next receive applies it once.
TEST_F(Reception, PositionEtPaquetsRecusAvecCeQuiEstApplique) {
  StoreRecouvrant drive;
  publier({arc("a1", 10, "Bon")});
  drive.store.paquets.push_back({1000, AUTRE, store.paquets.back().donnees, "PPPPPPPPPPPP"});
  for (const char* quand : {"INSERT", "UPDATE"})
    c->exec(std::string("CREATE TEMP TRIGGER position_refusee_") + quand + " BEFORE " + quand +
            " ON main.synchro_etat WHEN NEW.cle = 'curseur:drive' BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
  journal::Capture capture;
  auto r = recevoir_changements(*c, cle, drive);
  ASSERT_FALSE(r);
  EXPECT_EQ(n("SELECT count(*) FROM arc WHERE titre = 'Bon'"), 0);
  EXPECT_TRUE(lire_paquets_recus(*c, Voie::Drive)->empty());
  EXPECT_EQ(*lire_curseur(*c, Voie::Drive), 0u);
  // The stop says why, where the store stands.
  EXPECT_TRUE(capture.contient("réception arrêtée"));
  EXPECT_TRUE(capture.contient("disque plein"));
  EXPECT_TRUE(capture.contient("position=0"));

  c->exec("DROP TRIGGER position_refusee_INSERT");
  c->exec("DROP TRIGGER position_refusee_UPDATE");
  EXPECT_EQ(recevoir_changements(*c, cle, drive), (BilanReception{1, 1, 0, 0}));
  EXPECT_EQ(*lire_curseur(*c, Voie::Drive), 1000u);
  EXPECT_EQ(*lire_paquets_recus(*c, Voie::Drive), (PaquetsRecus{{"PPPPPPPPPPPP", 1000}}));
  EXPECT_EQ(recevoir_changements(*c, cle, drive), (BilanReception{0, 0, 0, 0}));
  EXPECT_EQ(n("SELECT count(*) FROM arc WHERE titre = 'Bon'"), 1);
}

// The other device made Y the hero (X losing the role), then much later changed X's heart again.
// Here X is still the hero: Y's heart pushes X's out, and X's later change brings it back, whether
// the two arrive in one lot, in lots of one packet each, or in two receives. X's deletion never
// goes out, and nothing here depends on when this device received.
TEST_F(Reception, LEvictionNeDependPasDesLots) {
  struct Cas {
    const char* nom;
    std::size_t lot;
    bool deux_receptions;
    bool sans_suite;  // X's later change never comes
  };
  const Cas cas[] = {{"un lot", LOT_CHANGEMENTS, false, false},
                     {"un paquet par lot", 1, false, false},
                     {"deux réceptions", 1, true, false},
                     {"sans changement ultérieur de X", LOT_CHANGEMENTS, false, true}};
  int rang = 0;
  for (const auto& cas_ : cas) {
    // A database of its own for each case.
    c = zarn::test::base_en_version(rep.chemin() / ("cas" + std::to_string(rang++) + ".sqlite"), VERSION_SCHEMA);
    c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
    c->exec(
        "INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Xan'), (2, 1, 'personnage', 'Yui')");
    c->exec("INSERT INTO fiche_coeur (fiche_id, manga_id, role, desir) VALUES (1, 1, 'heros', 'Partir')");
    ASSERT_TRUE(relever_changements(*c));
    c->exec("UPDATE synchro_journal SET envoye = 1");
    // Everything here is an hour old; the other device's changes are ten and five minutes old.
    const std::uint64_t maintenant = heure_murale_ms();
    const Hlc ici{maintenant - 3'600'000, 0, "aaaaaaaaaaaaaaaa"};
    c->exec("UPDATE synchro_ligne SET hlc = '" + texte_hlc(ici) + "'");
    c->exec("DELETE FROM synchro_etat WHERE cle = 'hlc'");
    const std::string manga = uuid("manga", 1), x = uuid("fiche", 1), y = uuid("fiche", 2);
    const std::string coeur_x = uuid("fiche_coeur", 1);
    const auto coeur = [&](const std::string& u, const std::string& fiche, std::uint64_t il_y_a,
                           const std::string& role, const std::string& desir) {
      return Changement{"fiche_coeur", u, texte_hlc(Hlc{maintenant - il_y_a, 0, AUTRE}), false,
                        colonnes(R"({"desir":")" + desir + R"(","fiche_id":{"ref":")" + fiche +
                                 R"("},"manga_id":{"ref":")" + manga + R"("},"role":")" + role + "\"}")};
    };
    const Changement heros_y = coeur("coeur-y", y, 600'000, "heros", "");
    const Changement allie_x = coeur(coeur_x, x, 300'000, "allie", "Revenir");
    const Changement entre{
        "idee", "i1", texte_hlc(Hlc{maintenant - 450'000, 0, AUTRE}), false,
        colonnes(R"({"manga_id":{"ref":")" + manga + R"("},"origine":"auteur","statut":"carnet","texte":"Entre"})")};

    store.paquets.clear();
    publier({heros_y});
    publier({entre});
    if (cas_.deux_receptions) {
      ASSERT_TRUE(recevoir_changements(*c, cle, store, cas_.lot)) << cas_.nom;
    }
    if (!cas_.sans_suite) publier({allie_x});
    ASSERT_TRUE(recevoir_changements(*c, cle, store, cas_.lot)) << cas_.nom;
    EXPECT_EQ(n("SELECT count(*) FROM idee WHERE texte LIKE 'Version%'"), 0) << cas_.nom;
    if (cas_.sans_suite) {
      // X's heart goes, and its deletion goes out just after the version that lost.
      EXPECT_EQ(t("SELECT group_concat(role) FROM fiche_coeur"), "heros") << cas_.nom;
      EXPECT_EQ(n("SELECT count(*) FROM fiche_coeur WHERE fiche_id = 1"), 0) << cas_.nom;
      EXPECT_EQ(journal("envoye = 0"),
                (std::vector<Changement>{{"fiche_coeur", coeur_x, texte_hlc(juste_apres(ici)), true, {}}}))
          << cas_.nom;
      continue;
    }
    EXPECT_EQ(t("SELECT group_concat(nom || ':' || role || ':' || desir, ' ') FROM (SELECT f.nom, k.role, k.desir "
                "FROM fiche_coeur k JOIN fiche f ON f.id = k.fiche_id ORDER BY f.nom)"),
              "Xan:allie:Revenir Yui:heros:")
        << cas_.nom;
    EXPECT_EQ(t("SELECT hlc FROM synchro_ligne WHERE uuid = '" + coeur_x + "'"), allie_x.hlc) << cas_.nom;
    EXPECT_EQ(n("SELECT count(*) FROM synchro_journal WHERE envoye = 0"), 0) << cas_.nom;
  }
}

// The other device wrote an idea three times and this one applied all three; then this device
// left the store, changed the idea, and reads the store again from its beginning: the three old
// versions are history, not edits made meanwhile, and make no idea. A version it never applied,
// made while its own change was unsent, still does.
TEST_F(Reception, LesVersionsDejaAppliqueesNeSontPasDesConflits) {
  const std::string manga = uuid("manga", 1);
  const auto idee = [&](const std::string& hlc, const std::string& texte) {
    return Changement{"idee", "i1", hlc, false,
                      colonnes(R"({"manga_id":{"ref":")" + manga +
                               R"("},"origine":"auteur","statut":"carnet","texte":")" + texte + "\"}")};
  };
  const std::string ecrit_ici = LONG_A + " Ici.";
  for (std::uint64_t ms : {10, 20, 30}) {
    publier({idee(h(ms), LONG_B + " " + std::to_string(ms))});
    recevoir();
  }
  ASSERT_TRUE(oublier_voie(*c, Voie::Nuage));
  c->exec("UPDATE idee SET texte = '" + ecrit_ici + "'");
  ASSERT_TRUE(relever_changements(*c));

  struct Cas {
    const char* nom;
    std::vector<Changement> recus;
    std::vector<std::string> carnet;
  };
  const std::string etiquette = "Version de l'autre appareil : ";
  const Cas cas[] = {
      {"relues depuis le début",
       {idee(h(10), LONG_B + " 10"), idee(h(20), LONG_B + " 20"), idee(h(30), LONG_B + " 30")},
       {}},
      // Stamped after the third version, before this device's change, and never seen here.
      {"faite pendant ce temps",
       {idee(texte_hlc(Hlc{PLUS_TARD + 30, 0, "cccccccccccccccc"}), LONG_B + " ailleurs")},
       {etiquette + LONG_B + " ailleurs"}},
  };
  for (const auto& cas_ : cas) {
    store.paquets.clear();
    ASSERT_TRUE(ecrire_curseur(*c, Voie::Nuage, 0));
    publier(cas_.recus);
    const auto bilan = recevoir();
    EXPECT_EQ(bilan.conflits, cas_.carnet.size()) << cas_.nom;
    EXPECT_EQ(test::colonne(*c, "SELECT texte FROM idee WHERE texte LIKE 'Version%' ORDER BY id"), cas_.carnet)
        << cas_.nom;
    EXPECT_EQ(t("SELECT texte FROM idee WHERE id = (SELECT rowid_local FROM synchro_ligne WHERE uuid = 'i1')"),
              ecrit_ici)
        << cas_.nom;
    EXPECT_EQ(n("SELECT count(*) FROM synchro_journal WHERE envoye = 0 AND uuid = 'i1'"), 1) << cas_.nom;
    c->exec("DELETE FROM idee WHERE texte LIKE 'Version%'");
    ASSERT_TRUE(relever_changements(*c));
  }
}

TEST_F(Reception, ConflitsAvecUnChangementLocalNonEnvoye) {
  // An idea known on both devices.
  c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (3, 1, 'Départ', 'auteur', 'carnet')");
  ASSERT_TRUE(relever_changements(*c));
  c->exec("UPDATE synchro_journal SET envoye = 1");
  const auto u = uuid("idee", 3);
  const std::string base = R"({"manga_id":{"ref":")" + uuid("manga", 1) + R"("},"origine":"auteur","statut":"carnet",)";
  auto idee = [&](std::uint64_t ms, const std::string& texte) {
    return Changement{"idee", u, h(ms), false, colonnes(base + R"("texte":")" + texte + "\"}")};
  };

  struct Cas {
    const char* nom;
    std::uint64_t ms_local;  // the local edit's change time
    Changement recu;
    std::string texte_final;
    std::vector<std::string> carnet;  // the kept texts
    std::int64_t non_envoyees;
  };
  const std::string etiquette = "Version de l'autre appareil : ";
  const Cas cas[] = {
      // A: the local edit is newer; the incoming text is kept, the local change still goes out.
      {"A : local plus récent", 500, idee(100, LONG_B), LONG_A, {etiquette + LONG_B}, 1},
      // B: the incoming edit is newer; the local text is kept and its unsent change is dropped.
      {"B : reçu plus récent", 100, idee(500, LONG_B), LONG_B, {etiquette + LONG_A}, 0},
      {"B : effacement reçu plus récent", 100, Changement{"idee", u, h(500), true, {}}, "", {etiquette + LONG_A}, 0},
      {"A : effacement reçu plus ancien", 500, Changement{"idee", u, h(100), true, {}}, LONG_A, {}, 1},
      {"texte court perdu", 500, idee(100, "Court"), LONG_A, {}, 1},
      {"même texte des deux côtés", 100, idee(500, LONG_A), LONG_A, {}, 0},
  };
  for (const auto& cas_ : cas) {
    c->exec(
        "UPDATE synchro_pause SET actif = 1; DELETE FROM idee WHERE id <> 3; DELETE FROM synchro_ligne "
        "WHERE table_nom = 'idee' AND (uuid <> '" +
        u +
        "' OR rowid_local IS NULL); "
        "UPDATE synchro_pause SET actif = 0");
    c->exec("INSERT OR IGNORE INTO idee (id, manga_id, texte, origine, statut) VALUES (3, 1, 'x', 'auteur', 'carnet')");
    c->exec("UPDATE synchro_ligne SET uuid = '" + u + "', hlc = '" + h(50, "a") +
            "' WHERE table_nom = 'idee' AND rowid_local = 3");
    c->exec("UPDATE idee SET texte = '" + LONG_A + "' WHERE id = 3");
    c->exec("UPDATE synchro_ligne SET modifie_ms = " + std::to_string(PLUS_TARD + cas_.ms_local) +
            " WHERE table_nom = 'idee' AND rowid_local = 3");
    // The stored clock stays below both edits, so the local one is stamped at its own time.
    c->exec("DELETE FROM synchro_etat WHERE cle = 'hlc'");
    store.paquets.clear();
    c->exec("DELETE FROM synchro_etat WHERE cle LIKE 'curseur:%'");
    publier({cas_.recu});
    const auto bilan = recevoir();
    EXPECT_EQ(bilan.conflits, cas_.carnet.size()) << cas_.nom;
    EXPECT_EQ(n("SELECT count(*) FROM idee WHERE id = 3") ? t("SELECT texte FROM idee WHERE id = 3") : "",
              cas_.texte_final)
        << cas_.nom;
    EXPECT_EQ(test::colonne(*c, "SELECT texte FROM idee WHERE id <> 3 ORDER BY id"), cas_.carnet) << cas_.nom;
    // The kept texts were collected for the next push like any local edit.
    EXPECT_EQ(n("SELECT count(*) FROM synchro_journal WHERE envoye = 0 AND uuid = '" + u + "'"), cas_.non_envoyees)
        << cas_.nom;
    EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), 0) << cas_.nom;
    c->exec("UPDATE synchro_journal SET envoye = 1");
  }
}

// A received row that clashes on a unique key with a row here at least as recent waits: nothing is
// buried, nothing goes out. It is written once the key is free (the newer row changed or removed
// here before it ever left), and dropped once its deletion arrives (a device that met the newer
// row removed it).
TEST_F(Reception, UneLignePlusAncienneSurUneCleTenueAttend) {
  const std::string manga = uuid("manga", 1);
  const std::uint64_t maintenant = heure_murale_ms();
  const Hlc ancienne{maintenant - 60'000, 0, AUTRE};
  const auto reponse = [&](const Hlc& hlc, int question, const std::string& texte) {
    return Changement{"atelier_reponse_genre", "r1", texte_hlc(hlc), false,
                      colonnes(R"({"genre":"shonen","manga_id":{"ref":")" + manga + R"("},"question":)" +
                               std::to_string(question) + R"(,"texte":")" + texte + "\"}")};
  };
  struct Cas {
    const char* nom;
    std::function<void()> ensuite;  // what frees the key or settles the clash
    std::string attendu;            // question 0's answer at the end
    std::int64_t reponses;
  };
  const Cas cas[] = {
      {"la ligne d'ici quitte la clé avant de partir",
       [&] {
         c->exec("DELETE FROM atelier_reponse_genre");
         ASSERT_TRUE(relever_changements(*c));
       },
       "Ailleurs", 1},
      {"l'effacement de la reçue arrive",
       [&] {
         publier({Changement{"atelier_reponse_genre", "r1", texte_hlc(juste_apres(ancienne)), true, {}}});
       },
       "Ici", 1},
      {"une version plus récente de la reçue ne heurte plus rien",
       [&] {
         publier({reponse(Hlc{maintenant + 60'000, 0, AUTRE}, 1, "Plus tard")});
       },
       "Ici", 2},
  };
  for (const auto& cas_ : cas) {
    SCOPED_TRACE(cas_.nom);
    c->exec(
        "UPDATE synchro_pause SET actif = 1; DELETE FROM atelier_reponse_genre; DELETE FROM synchro_attente; "
        "DELETE FROM synchro_ligne WHERE uuid = 'r1'; UPDATE synchro_pause SET actif = 0");
    c->exec("INSERT INTO atelier_reponse_genre (manga_id, genre, question, texte) VALUES (1, 'shonen', 0, 'Ici')");
    ASSERT_TRUE(relever_changements(*c));
    c->exec("UPDATE synchro_journal SET envoye = 1");
    store.paquets.clear();
    ASSERT_TRUE(ecrire_curseur(*c, Voie::Nuage, 0));

    publier({reponse(ancienne, 0, "Ailleurs")});
    EXPECT_EQ(recevoir(), (BilanReception{1, 0, 1, 0}));
    EXPECT_EQ(t("SELECT raison FROM synchro_attente WHERE uuid = 'r1'"), RAISON_CLE_TENUE);
    EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE uuid = 'r1'"), 0);
    EXPECT_EQ(t("SELECT group_concat(texte) FROM atelier_reponse_genre"), "Ici");
    EXPECT_EQ(n("SELECT count(*) FROM synchro_journal WHERE envoye = 0"), 0);

    cas_.ensuite();
    recevoir();
    EXPECT_EQ(t("SELECT ifnull(max(texte), '') FROM atelier_reponse_genre WHERE question = 0"), cas_.attendu);
    EXPECT_EQ(n("SELECT count(*) FROM atelier_reponse_genre"), cas_.reponses);
    EXPECT_EQ(n("SELECT count(*) FROM synchro_attente"), 0);
    EXPECT_EQ(n("SELECT count(*) FROM idee WHERE texte LIKE 'Version%'"), 0);
    c->exec("UPDATE synchro_journal SET envoye = 1");
  }
}

// A text that lost is kept under an identity drawn from the losing version and its column: the
// same loss met again (the same change read from the other store, or from its beginning again)
// writes no second idea, and none after the author deleted the first.
TEST_F(Reception, UnTexteGardeNEstEcritQuUneFois) {
  c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (3, 1, 'Départ', 'auteur', 'carnet')");
  ASSERT_TRUE(relever_changements(*c));
  c->exec("UPDATE synchro_journal SET envoye = 1");
  const auto u = uuid("idee", 3);
  // Edited here, unsent, later than the other device's edit.
  c->exec("UPDATE idee SET texte = '" + LONG_A + "' WHERE id = 3");
  c->exec("UPDATE synchro_ligne SET modifie_ms = " + std::to_string(PLUS_TARD + 500) + " WHERE uuid = '" + u + "'");
  const Changement recu{"idee", u, h(100), false,
                        colonnes(R"({"manga_id":{"ref":")" + uuid("manga", 1) +
                                 R"("},"origine":"auteur","statut":"carnet","texte":")" + LONG_B + "\"}")};
  zarn::test::TransportMemoire drive{Voie::Drive};
  const auto par = [&](TransportPaquets& t) {
    store.paquets.clear();
    drive.paquets.clear();
    publier({recu});
    drive.paquets = store.paquets;
    ASSERT_TRUE(ecrire_curseur(*c, t.voie(), 0));
    auto r = recevoir_changements(*c, cle, t);
    ASSERT_TRUE(r) << debug_erreur(r.error());
  };
  const std::string garde = "Version de l''autre appareil : " + LONG_B;
  struct Cas {
    const char* nom;
    std::function<void()> recevoir_encore;
    std::int64_t gardees;
  };
  const Cas cas[] = {
      {"par le nuage", [&] { par(store); }, 1},
      {"par Drive", [&] { par(drive); }, 1},
      {"relue depuis le début", [&] { par(store); }, 1},
      {"après que l'auteur l'a retirée",
       [&] {
         c->exec("DELETE FROM idee WHERE texte LIKE 'Version%'");
         ASSERT_TRUE(relever_changements(*c));
         par(drive);
       },
       0},
  };
  for (const auto& cas_ : cas) {
    cas_.recevoir_encore();
    EXPECT_EQ(n("SELECT count(*) FROM idee WHERE texte = '" + garde + "'"), cas_.gardees) << cas_.nom;
    EXPECT_EQ(t("SELECT texte FROM idee WHERE id = 3"), LONG_A) << cas_.nom;
  }
  // Its identity is the losing version's.
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE table_nom = 'idee' AND uuid = '" +
              uuid_garde("idee", {u, recu.hlc}, "texte") + "'"),
            1);
}

// A session of this device gives way to a newer one received: the ideas noted in it lose their
// reference here, without a journal entry. When the session comes back (a later change of it made
// where it never gave way), they point at it again, each at its own version, as everywhere else;
// deleted for good, it takes nothing kept with it.
TEST_F(Reception, CeQuiDependDUneLigneEvinceeRevientAvecElle) {
  struct Cas {
    const char* nom;
    bool eviction_recue;   // the deletion comes from a device that settled the clash
    bool idee_entretemps;  // an idea of the session arrives while it is out
    bool retour;           // its later change, or its deletion by the author
  };
  const Cas cas[] = {
      {"évincée ici, de retour", false, false, true},
      {"évincée ici, une idée reçue entre-temps", false, true, true},
      {"évincée ailleurs, de retour", true, false, true},
      {"évincée ici, puis effacée pour de bon", false, true, false},
  };
  int rang = 0;
  for (const auto& cas_ : cas) {
    SCOPED_TRACE(cas_.nom);
    c = zarn::test::base_en_version(rep.chemin() / ("dep" + std::to_string(rang++) + ".sqlite"), VERSION_SCHEMA);
    c->exec("INSERT INTO manga (id, titre) VALUES (1, 'Kaze')");
    c->exec("INSERT INTO seance (id, manga_id, etat) VALUES (1, 1, 'ouverte')");
    c->exec(
        "INSERT INTO idee (id, manga_id, seance_id, texte, origine, statut) VALUES (10, 1, 1, 'Une', 'auteur', "
        "'reserve')");
    ASSERT_TRUE(relever_changements(*c));
    c->exec("UPDATE synchro_journal SET envoye = 1");
    const Hlc ici{heure_murale_ms() - 3'600'000, 0, "aaaaaaaaaaaaaaaa"};
    c->exec("UPDATE synchro_ligne SET hlc = '" + texte_hlc(ici) + "'");
    c->exec("DELETE FROM synchro_etat WHERE cle = 'hlc'");
    store.paquets.clear();
    const std::string manga = uuid("manga", 1), s = uuid("seance", 1), i1 = uuid("idee", 10);
    const auto seance = [&](const std::string& u, std::uint64_t ms, const std::string& etat) {
      return Changement{"seance", u, h(ms), false,
                        colonnes(R"({"etat":")" + etat + R"(","manga_id":{"ref":")" + manga + R"("}})")};
    };
    const auto seance_de = [&](const std::string& idee) {
      return t(
          "SELECT ifnull((SELECT uuid FROM synchro_ligne WHERE table_nom = 'seance' AND rowid_local = "
          "seance_id), '-') FROM idee WHERE id = (SELECT rowid_local FROM synchro_ligne WHERE uuid = '" +
          idee + "')");
    };
    const auto gardees = [&] { return n("SELECT count(*) FROM synchro_etat WHERE cle LIKE 'evincee:%'"); };

    std::vector<Changement> paquet{seance("s2", 10, "ouverte")};
    if (cas_.eviction_recue) paquet.push_back({"seance", s, texte_hlc(juste_apres(ici)), true, {}});
    publier(paquet);
    recevoir();
    EXPECT_EQ(n("SELECT count(*) FROM seance"), 1);
    EXPECT_EQ(seance_de(i1), "-");
    EXPECT_EQ(gardees(), 1);
    if (cas_.idee_entretemps) {
      publier({Changement{"idee", "i2", h(15), false,
                          colonnes(R"({"manga_id":{"ref":")" + manga + R"("},"origine":"auteur","seance_id":{"ref":")" +
                                   s + R"("},"statut":"reserve","texte":"Deux"})")}});
      recevoir();
      EXPECT_EQ(seance_de("i2"), "-");
      EXPECT_EQ(gardees(), 2);
    }

    publier({cas_.retour ? seance(s, 20, "fermee") : Changement{"seance", s, h(20), true, {}}});
    recevoir();
    EXPECT_EQ(gardees(), 0);
    EXPECT_EQ(n("SELECT count(*) FROM seance"), cas_.retour ? 2 : 1);
    const std::string attendue = cas_.retour ? s : "-";
    EXPECT_EQ(seance_de(i1), attendue);
    if (cas_.idee_entretemps) {
      EXPECT_EQ(seance_de("i2"), attendue);
    }
    // Each idea at the version that was kept, clean, nothing of it in the journal.
    EXPECT_EQ(t("SELECT hlc || sale FROM synchro_ligne WHERE uuid = '" + i1 + "'"), texte_hlc(ici) + "0");
    EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), 0);
    EXPECT_EQ(n("SELECT count(*) FROM synchro_journal WHERE envoye = 0"), 0);
    EXPECT_EQ(n("SELECT count(*) FROM synchro_attente"), 0);
  }
}

// The same through a cascading key (an index made for the test: no unique key of the schema has
// such children): the chapters the evicted arc took with it come back with it, under their uuids.
TEST_F(Reception, LesEnfantsEnCascadeDUneLigneEvinceeReviennent) {
  c->exec("CREATE UNIQUE INDEX essai_arc_titre ON arc (manga_id, titre)");
  c->exec("INSERT INTO arc (id, manga_id, rang, titre) VALUES (1, 1, 1, 'Un')");
  c->exec("INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (1, 1, 1, 'C1'), (2, 1, 2, 'C2')");
  ASSERT_TRUE(relever_changements(*c));
  c->exec("UPDATE synchro_journal SET envoye = 1");
  const Hlc ici{heure_murale_ms() - 3'600'000, 0, "aaaaaaaaaaaaaaaa"};
  c->exec("UPDATE synchro_ligne SET hlc = '" + texte_hlc(ici) + "'");
  const std::string a1 = uuid("arc", 1), c1 = uuid("chapitre", 1), c2 = uuid("chapitre", 2);

  publier({arc("a2", 10, "Un")});
  recevoir();
  EXPECT_EQ(n("SELECT count(*) FROM chapitre"), 0);
  publier({arc(a1, 20, "Un bis")});
  recevoir();
  EXPECT_EQ(t("SELECT group_concat(titre, ',') FROM (SELECT titre FROM arc ORDER BY titre)"), "Un,Un bis");
  EXPECT_EQ(t("SELECT group_concat(s.uuid || '=' || c.titre, ',') FROM (SELECT * FROM chapitre ORDER BY titre) c "
              "JOIN synchro_ligne s ON s.table_nom = 'chapitre' AND s.rowid_local = c.id "
              "JOIN synchro_ligne p ON p.table_nom = 'arc' AND p.rowid_local = c.arc_id AND p.uuid = '" +
              a1 + "'"),
            c1 + "=C1," + c2 + "=C2");
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE table_nom = 'chapitre' AND hlc = '" + texte_hlc(ici) +
              "' AND rowid_local IS NOT NULL AND sale = 0"),
            2);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_etat WHERE cle LIKE 'evincee:%'"), 0);
}

// Another device's packet of no change is its mark that it emptied the store: this device's mark
// there goes (the whole current state is owed to the store again), its position moves past it, and
// what the store held before it does not count as held.
TEST_F(Reception, LaMarqueDEffacementDUnAutreRedonneLEtatComplet) {
  ASSERT_TRUE(ecrire_marque_envoi(*c, Voie::Nuage, *derniere_seq(*c)));
  publier({arc("a1", 1, "Avant")});
  store.paquets.push_back({2, AUTRE, *sceller_paquet(cle.donnees, "[]", AUTRE)});
  publier({arc("a2", 3, "Après")});
  ChangementsTenus tenus;
  const auto r = recevoir_changements(*c, cle, store, LOT_CHANGEMENTS, &tenus);
  ASSERT_TRUE(r) << debug_erreur(r.error());
  EXPECT_EQ(r->appliques, 2u);
  EXPECT_FALSE(*lire_marque_envoi(*c, Voie::Nuage));
  EXPECT_TRUE(*attend_etat_complet(*c, Voie::Nuage));
  EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), 3u);
  EXPECT_FALSE(tenus.contient("a1", h(1)));
  EXPECT_TRUE(tenus.contient("a2", h(3)));
}

// The erasing device's mark goes before anything else of its next push, and stays owed while the
// store does not take it.
TEST_F(Reception, LaMarqueDueEstEnvoyeeAvantToutLeReste) {
  ASSERT_TRUE(noter_effacement(*c, Voie::Nuage));
  EXPECT_TRUE(*marque_effacement_due(*c, Voie::Nuage));
  store.echouer_envoi(1, Erreur::synchro("hors ligne : coupé", CauseSynchro::HorsLigne));
  EXPECT_FALSE(envoyer_changements(*c, cle, store));
  EXPECT_TRUE(*marque_effacement_due(*c, Voie::Nuage));
  ASSERT_TRUE(envoyer_changements(*c, cle, store));
  EXPECT_FALSE(*marque_effacement_due(*c, Voie::Nuage));
  ASSERT_GE(store.paquets.size(), 2u);
  const std::string moi = *identifiant_appareil(*c);
  EXPECT_EQ(*ouvrir_paquet(cle.donnees, store.paquets[0].donnees, moi), "[]");
  EXPECT_NE(ouvrir_paquet(cle.donnees, store.paquets[1].donnees, moi)->find(uuid("manga", 1)), std::string::npos);
}

// On a device that uses both stores, a change received from one goes to the other with its own
// clock, and never back to the one it came from, which neither waits for it nor takes it for an
// edit made here.
TEST_F(Reception, UnChangementRecuVaALAutreMagasinSeulement) {
  const std::int64_t fin = *derniere_seq(*c);
  for (Voie v : VOIES) ASSERT_TRUE(ecrire_marque_envoi(*c, v, fin));
  publier({arc("a1", 1, "Le départ")});
  recevoir();
  EXPECT_EQ(t("SELECT hlc FROM synchro_journal WHERE uuid = 'a1' AND envoye = 0"), h(1));
  EXPECT_FALSE(*changements_en_attente(*c, Voie::Nuage));
  EXPECT_TRUE(*changements_en_attente(*c, Voie::Drive));
  // A newer version from the same store is no conflict with it.
  publier({arc("a1", 2, "Le retour")});
  EXPECT_EQ(recevoir(), (BilanReception{1, 1, 0, 0}));
  EXPECT_TRUE(carnet().empty());

  const std::size_t avant = store.paquets.size();
  EXPECT_EQ(envoyer_changements(*c, cle, store), 0u);
  EXPECT_EQ(store.paquets.size(), avant);
  EXPECT_FALSE(*changements_en_attente(*c, Voie::Nuage));
  TransportMemoire drive(Voie::Drive);
  EXPECT_EQ(envoyer_changements(*c, cle, drive), 1u);
  ASSERT_EQ(drive.paquets.size(), 1u);
  const auto clair = *ouvrir_paquet(cle.donnees, drive.paquets[0].donnees, *identifiant_appareil(*c));
  EXPECT_NE(clair.find(h(2)), std::string::npos) << clair;
  EXPECT_NE(clair.find("Le retour"), std::string::npos) << clair;
  EXPECT_FALSE(*changements_en_attente(*c, Voie::Drive));
}

// A device on both stores passes on what one store brings to the other. A version of the same
// device that the other store brings afterwards, older or newer, is that device's own history, not
// an edit made beside it; a third device's older version is, and its text is kept.
TEST_F(Reception, UnChangementPasseDUnMagasinALAutreNEstPasUneEditionLocale) {
  const std::int64_t fin = *derniere_seq(*c);
  for (Voie v : VOIES) ASSERT_TRUE(ecrire_marque_envoi(*c, v, fin));
  TransportMemoire drive(Voie::Drive);
  const std::string titre = "Version de l'autre appareil (arc) : ";
  struct Cas {
    const char* nom;
    Changement par_drive;
    std::string titre_final;
    std::vector<std::string> carnet;
  };
  const auto version = [&](const std::string& u, std::uint64_t ms, const std::string& texte, const char* appareil) {
    Changement ch = arc(u, ms, texte);
    ch.hlc = h(ms, appareil);
    return ch;
  };
  const Cas cas[] = {
      {"plus ancienne du même appareil", version("p1", 10, LONG_A, AUTRE), LONG_B, {}},
      {"plus récente du même appareil", version("p2", 30, LONG_A, AUTRE), LONG_A, {}},
      {"plus ancienne d'un troisième", version("p3", 10, LONG_A, "cccccccccccccccc"), LONG_B, {titre + LONG_A}},
  };
  for (const auto& cas_ : cas) {
    const std::string u = cas_.par_drive.uuid;
    publier({version(u, 20, LONG_B, AUTRE)});
    recevoir();
    ASSERT_EQ(n("SELECT count(*) FROM synchro_journal WHERE envoye = 0 AND uuid = '" + u + "'"), 1) << cas_.nom;
    publier({cas_.par_drive}, AUTRE, &drive);
    EXPECT_EQ(recevoir(&drive).conflits, cas_.carnet.size()) << cas_.nom;
    EXPECT_EQ(t("SELECT titre FROM arc WHERE rowid = (SELECT rowid_local FROM synchro_ligne WHERE uuid = '" + u + "')"),
              cas_.titre_final)
        << cas_.nom;
    EXPECT_EQ(test::colonne(*c, "SELECT texte FROM idee WHERE texte LIKE 'Version%' ORDER BY id"), cas_.carnet)
        << cas_.nom;
    c->exec("DELETE FROM idee; UPDATE synchro_journal SET envoye = 1");
  }
}

// A change stamped days ahead (its device's date ran ahead) waits. Its device's later version,
// wherever it comes in the store after it, replaces it: the waiting one is dropped. What the row
// became here meanwhile, by this device's edit or another's change, meets the change that ends the
// wait (the later version, or the waiting one come due) as an edit made beside it: the loser's text
// is kept. An older version of the row that the store brings before it changes nothing of that.
TEST_F(Reception, UneVersionEnAvanceCedeALaSuiteDeSonAppareil) {
  const std::uint64_t maintenant = heure_murale_ms();
  const auto a = [&](std::int64_t decalage_ms, const char* appareil = AUTRE) {
    return texte_hlc(Hlc{static_cast<std::uint64_t>(static_cast<std::int64_t>(maintenant) + decalage_ms), 0, appareil});
  };
  const std::string loin = a(3 * static_cast<std::int64_t>(AVANCE_MAX_MS));
  const std::string etiquette = "Version de l'autre appareil (arc) : ";
  const std::string origine = "Le titre de départ de cet arc, que tous les appareils ont reçu.";
  const std::string en_avance = "Le titre écrit sous une date en avance de trois jours, sur l'autre appareil.";
  const std::string suite = "Le titre que l'autre appareil écrit une fois sa date remise à l'heure.";
  const std::string ici = "Le titre que l'auteur écrit ici pendant que l'autre version attend.";
  const std::string tiers = "Le titre qu'un troisième appareil envoie pendant que l'autre version attend.";
  int rangs = 0;
  const auto version = [&](const std::string& u, const std::string& hlc, const std::string& titre) {
    Changement ch = arc(u, 0, titre);
    ch.hlc = hlc;
    return ch;
  };
  const auto titre_de = [&](const std::string& u) {
    return t("SELECT titre FROM arc WHERE rowid = (SELECT rowid_local FROM synchro_ligne WHERE uuid = '" + u + "')");
  };
  const auto editer_ici = [&](const std::string& u, const std::string& titre) {
    SQLite::Statement st(*c,
                         "UPDATE arc SET titre = ?1 WHERE rowid = (SELECT rowid_local FROM synchro_ligne "
                         "WHERE uuid = ?2)");
    st.bind(1, titre);
    st.bind(2, u);
    st.exec();
    ASSERT_TRUE(relever_changements(*c));
    c->exec("UPDATE synchro_journal SET envoye = 1");
  };
  struct Cas {
    const char* nom;
    // Plays the case on row `u`, known here at `origine` (an older clock than anything it brings).
    std::function<void(const std::string& u)> jouer;
    std::string titre;
    std::vector<std::string> carnet = {};
    bool attend = false;  // the version stamped ahead still waits
  };
  const Cas cas[] = {
      {"sa suite arrive plus tard",
       [&](const std::string& u) {
         publier({version(u, loin, en_avance)});
         recevoir();
         publier({version(u, a(-30'000), suite)});
         recevoir();
       },
       suite},
      {"sa suite dans le même paquet",
       [&](const std::string& u) {
         publier({version(u, loin, en_avance), version(u, a(-30'000), suite)});
       },
       suite},
      {"une version plus ancienne avant elle dans le même paquet",
       [&](const std::string& u) {
         publier({version(u, a(-30'000), suite), version(u, loin, en_avance)});
       },
       suite,
       {},
       true},
      // Its later version came first through this store; the other store brings both, in order.
      {"par l'autre magasin, après sa suite",
       [&](const std::string& u) {
         publier({version(u, a(-30'000), suite)});
         recevoir();
         TransportMemoire drive(Voie::Drive);
         publier({version(u, loin, en_avance), version(u, a(-30'000), suite)}, AUTRE, &drive);
         recevoir(&drive);
       },
       suite},
      {"un troisième appareil pendant l'attente",
       [&](const std::string& u) {
         publier({version(u, loin, en_avance)});
         recevoir();
         publier({version(u, a(-40'000, "cccccccccccccccc"), tiers)});
       },
       tiers,
       {},
       true},
      {"un troisième appareil, puis sa suite plus récente",
       [&](const std::string& u) {
         publier({version(u, loin, en_avance)});
         recevoir();
         publier({version(u, a(-40'000, "cccccccccccccccc"), tiers)});
         recevoir();
         publier({version(u, a(-30'000), suite)});
       },
       suite,
       {etiquette + tiers}},
      {"édité ici pendant l'attente, puis sa suite plus ancienne",
       [&](const std::string& u) {
         publier({version(u, loin, en_avance)});
         recevoir();
         editer_ici(u, ici);
         publier({version(u, a(-30'000), suite)});
       },
       ici,
       {etiquette + suite}},
      {"édité ici pendant l'attente, puis sa suite plus récente",
       [&](const std::string& u) {
         publier({version(u, loin, en_avance)});
         recevoir();
         editer_ici(u, ici);
         publier({version(u, a(3'600'000), suite)});
       },
       suite,
       {etiquette + ici}},
  };
  for (const auto& cas_ : cas) {
    const std::string u = "avance" + std::to_string(rangs++);
    publier({version(u, a(-60'000), origine)});
    recevoir();
    cas_.jouer(u);
    recevoir();
    EXPECT_EQ(titre_de(u), cas_.titre) << cas_.nom;
    EXPECT_EQ(test::colonne(*c, "SELECT texte FROM idee WHERE texte LIKE 'Version%' ORDER BY texte"), cas_.carnet)
        << cas_.nom;
    EXPECT_EQ(n("SELECT count(*) FROM synchro_attente WHERE uuid = '" + u + "'"), cas_.attend ? 1 : 0) << cas_.nom;
    EXPECT_EQ(n("SELECT count(*) FROM synchro_etat WHERE cle = 'avance:" + u + "'"), cas_.attend ? 1 : 0) << cas_.nom;
    c->exec("DELETE FROM idee; UPDATE synchro_journal SET envoye = 1");
  }

  // Its time has come: it wins over the version it met, and over one made beside it, whose text is
  // kept. (The wait is played by the note a receive leaves and the row it left waiting.)
  struct Echue {
    const char* nom;
    bool editee_ici;
    std::vector<std::string> carnet;
  };
  const Echue echues[] = {{"la version qu'elle a trouvée", false, {}}, {"éditée ici depuis", true, {etiquette + ici}}};
  int heures = 20;
  for (const auto& e : echues) {
    const std::string u = "echue" + std::to_string(rangs++);
    publier({version(u, a(-60'000), origine)});
    recevoir();
    const std::string trouvee = t("SELECT hlc FROM synchro_ligne WHERE uuid = '" + u + "'");
    if (e.editee_ici) editer_ici(u, ici);
    ASSERT_TRUE(noter_version_en_avance(*c, u, lire_hlc(trouvee)));
    // Within the bound now, and later than anything stamped here since (the one before lifted the
    // clock to its own).
    const Changement echue = version(u, a(heures++ * 3'600'000), en_avance);
    SQLite::Statement st(*c, "INSERT INTO synchro_attente (uuid, hlc, contenu, raison) VALUES (?1, ?2, ?3, ?4)");
    st.bind(1, u);
    st.bind(2, echue.hlc);
    st.bind(3, ecrire_changement(echue));
    st.bind(4, std::string(RAISON_EN_AVANCE));
    st.exec();
    recevoir();
    EXPECT_EQ(titre_de(u), en_avance) << e.nom;
    EXPECT_EQ(test::colonne(*c, "SELECT texte FROM idee WHERE texte LIKE 'Version%' ORDER BY texte"), e.carnet)
        << e.nom;
    EXPECT_EQ(n("SELECT count(*) FROM synchro_etat WHERE cle = 'avance:" + u + "'"), 0) << e.nom;
    c->exec("DELETE FROM idee; UPDATE synchro_journal SET envoye = 1");
  }
}

// A device's date went behind (or had run ahead): its edit is stamped below the version it was
// made from, and names it. A device holding that version takes the edit as its successor whatever
// the clocks say, in whichever lot, however the store is read again; one that holds a later
// version, or an edit of its own not yet sent, does not, and keeps the losing text.
TEST_F(Reception, UneVersionFaiteDeCelleDIciLaRemplaceQuellesQueSoientLesHorloges) {
  const std::string tiers = "cccccccccccccccc";
  const auto suite = [&](const std::string& u, const std::string& titre, const std::string& remplace) {
    Changement ch = arc(u, 50, titre);
    ch.remplace = remplace;
    return ch;
  };
  const auto titre_de = [&](const std::string& u) {
    return t("SELECT titre FROM arc WHERE rowid = (SELECT rowid_local FROM synchro_ligne WHERE uuid = '" + u + "')");
  };
  const auto hlc_de = [&](const std::string& u) { return t("SELECT hlc FROM synchro_ligne WHERE uuid = '" + u + "'"); };
  struct Cas {
    const char* nom;
    // Plays the case on row `u`; gives the title the row ends with.
    std::function<std::string(const std::string& u)> jouer;
    bool successeur;  // the row ends at the successor's clock
    std::vector<std::string> carnet = {};
  };
  const Cas cas[] = {
      {"la version d'ici",
       [&](const std::string& u) {
         publier({arc(u, 100, "Le fleuve")});
         recevoir();
         publier({suite(u, "La traversée", h(100))});
         recevoir();
         return std::string("La traversée");
       },
       true},
      {"dans le même lot, puis le magasin relu depuis le début",
       [&](const std::string& u) {
         publier({arc(u, 100, "Le fleuve")});
         publier({suite(u, "La traversée", h(100))});
         recevoir();
         [&] { ASSERT_TRUE(ecrire_curseur(*c, Voie::Nuage, 0)); }();
         recevoir();
         return std::string("La traversée");
       },
       true},
      {"une version plus récente d'un autre appareil ici",
       [&](const std::string& u) {
         publier({arc(u, 100, "Le fleuve")});
         publier({[&] {
           Changement ch = arc(u, 200, "Le col");
           ch.hlc = h(200, tiers);
           return ch;
         }()});
         recevoir();
         publier({suite(u, "La traversée", h(100))});
         recevoir();
         return std::string("Le col");
       },
       false},
      {"une édition d'ici pas encore envoyée",
       [&](const std::string& u) {
         publier({arc(u, 100, "Le fleuve")});
         recevoir();
         c->exec("UPDATE arc SET titre = '" + LONG_A +
                 "' WHERE rowid = (SELECT rowid_local FROM synchro_ligne "
                 "WHERE uuid = '" +
                 u + "')");
         publier({suite(u, LONG_B, h(100))});
         recevoir();
         return LONG_A;
       },
       false,
       {"Version de l'autre appareil (arc) : " + LONG_B}},
  };
  int rang = 0;
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    const std::string u = "a" + std::to_string(++rang) + std::string(30, '0');
    c->exec("DELETE FROM idee");
    const std::string titre = k.jouer(u);
    EXPECT_EQ(titre_de(u), titre);
    if (k.successeur) {
      EXPECT_EQ(hlc_de(u), h(50));
    }
    EXPECT_EQ(test::colonne(*c, "SELECT texte FROM idee WHERE texte LIKE 'Version%' ORDER BY id"), k.carnet);
    store.paquets.clear();
    ASSERT_TRUE(ecrire_curseur(*c, Voie::Nuage, 0));
  }
}

// The decision for one version of a row held here, by history: the row holds version 50, stamped
// below the version 70 it was made from (its device's date ran behind), itself made from 30.
// A version made from the one held follows it whatever the clocks; one the held version follows is
// old; one made beside it, from a version both know, is ordered by the lines' ranks and the loser's
// text kept; an older build's change, and one made from a version never met here, are decided by
// the clocks as before, and the receive says it guessed.
TEST_F(Reception, LHistoireDecideEtNonLesHorloges) {
  const std::string tiers = "cccccccccccccccc";
  const std::string tenu = LONG_A, recu = LONG_B;
  struct Cas {
    const char* nom;
    Changement recu;                  // its uuid set per case
    std::string texte;                // the row's text after the receive
    std::vector<std::string> carnet;  // the texts kept
    const char* journal = nullptr;    // what the log says of the decision, if anything
  };
  const std::string etiquette = "Version de l'autre appareil" + std::string(" : ");
  const auto avec = [](Changement ch, auto&& f) {
    f(ch);
    return ch;
  };
  const Cas cas[] = {
      {"faite de la version tenue, horloge plus basse", idee_de("", h(10), h(50), recu), recu, {}},
      {"faite de la version tenue, horloge plus haute", idee_de("", h(90), h(50), recu), recu, {}},
      {"sa base, horloge plus haute que la tenue", idee_de("", h(70), h(30), recu), tenu, {}},
      {"une version avant sa base", idee_de("", h(30), "", recu), tenu, {}},
      {"sa base redatée", avec(idee_de("", h(20), h(70), recu), [](Changement& c) { c.redatee = true; }), tenu, {}},
      {"faite à côté, rang plus haut", idee_de("", h(80, tiers), h(70), recu), recu, {etiquette + tenu}},
      {"faite à côté, rang plus bas", idee_de("", h(60, tiers), h(70), recu), tenu, {etiquette + recu}},
      {"faite à côté, horloge plus basse mais lignée plus haute",
       avec(idee_de("", h(60, tiers), h(70), recu), [&](Changement& c) { c.rang = h(75, tiers); }),
       recu,
       {etiquette + tenu}},
      {"faite à côté, effacement plus récent",
       avec(idee_de("", h(80, tiers), h(70), ""),
            [](Changement& c) {
              c.efface = true;
              c.colonnes.clear();
            }),
       "",
       {etiquette + tenu}},
      {"sans base, horloge plus haute", idee_de("", h(80, tiers), "", recu), recu, {}, "sans_base=1"},
      {"sans base, horloge plus basse", idee_de("", h(40, tiers), "", recu), tenu, {}, "sans_base=1"},
      {"base jamais vue, horloge plus haute",
       idee_de("", h(80, tiers), h(66, tiers), recu),
       recu,
       {},
       "base_inconnue=1"},
      // Nothing of it is lost on a guess.
      {"base jamais vue, horloge plus basse",
       idee_de("", h(45, tiers), h(66, tiers), recu),
       tenu,
       {etiquette + recu},
       "base_inconnue=1"},
  };
  int rang = 0;
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    const std::string u = "e" + std::to_string(++rang) + std::string(30, '0');
    // The row's versions as its devices made them: 30, then 70 from it, then 50 from 70 (below
    // it: it names it as what it replaces).
    publier({idee_de(u, h(30), "", "Le premier texte de la ligne."), idee_de(u, h(70), h(30), "Le deuxième."),
             avec(idee_de(u, h(50), h(70), tenu), [&](Changement& c) { c.remplace = h(70); })});
    recevoir();
    ASSERT_EQ(t("SELECT texte FROM idee WHERE id = (SELECT rowid_local FROM synchro_ligne WHERE uuid = '" + u + "')"),
              tenu);
    Changement ch = k.recu;
    ch.uuid = u;
    publier({ch});
    journal::Capture capture;
    const auto bilan = recevoir();
    EXPECT_EQ(
        n("SELECT count(*) FROM idee WHERE id = (SELECT rowid_local FROM synchro_ligne WHERE uuid = '" + u + "')")
            ? t("SELECT texte FROM idee WHERE id = (SELECT rowid_local FROM synchro_ligne WHERE uuid = '" + u + "')")
            : "",
        k.texte);
    EXPECT_EQ(test::colonne(*c, "SELECT texte FROM idee WHERE texte LIKE 'Version%' ORDER BY id"), k.carnet);
    EXPECT_EQ(bilan.conflits, k.carnet.size());
    if (k.journal) {
      EXPECT_TRUE(capture.contient("faute d'histoire")) << k.journal;
      EXPECT_TRUE(capture.contient(k.journal));
    } else {
      EXPECT_FALSE(capture.contient("faute d'histoire"));
    }
    c->exec("DELETE FROM idee WHERE texte LIKE 'Version%'");
    ASSERT_TRUE(relever_changements(*c));
    store.paquets.clear();
    ASSERT_TRUE(ecrire_curseur(*c, Voie::Nuage, 0));
  }
}

// Every version of a row in one lot, its clocks against its history: made from the first (60),
// a version (61) the author continued on two devices, one stamped far below (10, its device's date
// behind) and one above (70). Each is decided against the one it was made from: the one above
// shows, the one below is kept, and the first is nobody's lost text.
TEST_F(Reception, UneLigneeRecueDUnCoupSuitSonHistoire) {
  const auto idee = [&](const std::string& hlc, const std::string& base, const std::string& texte,
                        const std::string& rang = "") {
    Changement ch = idee_de("l1", hlc, base, texte);
    ch.rang = rang;
    return ch;
  };
  const std::string premier = "Le premier texte de la ligne, que tous ont lu avant de le reprendre.";
  const std::string lu = "Le texte que les deux appareils ont repris chacun de leur côté.";
  publier({idee(h(10, "bbbbbbbbbbbbbbbb"), h(61), LONG_B, h(61)), idee(h(60), "", premier), idee(h(61), h(60), lu),
           idee(h(70, "cccccccccccccccc"), h(61), LONG_A)});
  const auto bilan = recevoir();
  EXPECT_EQ(t("SELECT texte FROM idee WHERE id = (SELECT rowid_local FROM synchro_ligne WHERE uuid = 'l1')"), LONG_A);
  EXPECT_EQ(test::colonne(*c, "SELECT texte FROM idee WHERE texte LIKE 'Version%' ORDER BY id"),
            std::vector<std::string>{"Version de l'autre appareil : " + LONG_B});
  EXPECT_EQ(bilan.conflits, 1u);
}

// A line of versions that loses, received one by one: its last text is kept, in place of the one
// before it, which its author had on screen; an idea the author changed since, or placed on the
// story's map, stays beside the new one.
TEST_F(Reception, UneLigneeQuiPerdLaisseSonDernierTexte) {
  const std::string perdante = "bbbbbbbbbbbbbbbb";
  const auto texte_b = [](int i) { return "Version " + std::to_string(i) + " de B, que personne d'autre n'a lue."; };
  const std::string etiquette = "Version de l'autre appareil : ";
  const auto carnet_garde = [&] {
    return test::colonne(*c, "SELECT texte FROM idee WHERE texte LIKE 'Version de%' ORDER BY texte");
  };
  struct Cas {
    const char* nom;
    // What the author does to the kept idea of B's second version before the third arrives.
    std::function<void(std::int64_t idee)> entre_deux;
    std::vector<std::string> carnet;  // after the third version
  };
  const Cas cas[] = {
      {"rien", [](std::int64_t) {}, {etiquette + texte_b(3)}},
      {"l'idée changée",
       [&](std::int64_t i) {
         c->exec("UPDATE idee SET texte = texte || ' Et je la garde.' WHERE id = " + std::to_string(i));
       },
       {etiquette + texte_b(2) + " Et je la garde.", etiquette + texte_b(3)}},
      {"l'idée placée sur la carte",
       [&](std::int64_t i) {
         c->exec(
             "INSERT OR IGNORE INTO partie (id, manga_id, rang, titre) VALUES (9, 1, 1, 'Le départ'); "
             "INSERT INTO idee_place (idee_id, partie_id) VALUES (" +
             std::to_string(i) + ", 9)");
       },
       {etiquette + texte_b(2), etiquette + texte_b(3)}},
  };
  int rang = 0;
  for (const auto& k : cas) {
    SCOPED_TRACE(k.nom);
    const std::string u = "p" + std::to_string(++rang) + std::string(30, '0');
    // 60 held by everyone; C made 70 from it, held here; B made 61 from 60, then 62 from 61.
    publier({idee_de(u, h(60), "", "Le premier texte, que tous ont lu."),
             idee_de(u, h(70, "cccccccccccccccc"), h(60), LONG_A)});
    recevoir();
    publier({idee_de(u, h(61, perdante), h(60), texte_b(2))});
    recevoir();
    ASSERT_EQ(carnet_garde(), std::vector<std::string>{etiquette + texte_b(2)});
    // A kept text's idea says so as it leaves this device.
    ASSERT_TRUE(relever_changements(*c));
    const auto gardee = journal(
        "uuid = (SELECT uuid FROM synchro_ligne l JOIN idee i ON i.id = l.rowid_local "
        "AND l.table_nom = 'idee' WHERE i.texte LIKE 'Version de%')");
    ASSERT_FALSE(gardee.empty());
    EXPECT_TRUE(gardee.back().garde);
    k.entre_deux(n("SELECT id FROM idee WHERE texte LIKE 'Version de%'"));
    ASSERT_TRUE(relever_changements(*c));
    publier({idee_de(u, h(62, perdante), h(61, perdante), texte_b(3))});
    recevoir();
    EXPECT_EQ(carnet_garde(), k.carnet);
    EXPECT_EQ(t("SELECT texte FROM idee WHERE id = (SELECT rowid_local FROM synchro_ligne WHERE uuid = '" + u + "')"),
              LONG_A);
    c->exec("DELETE FROM idee_place; DELETE FROM idee WHERE texte LIKE 'Version de%'");
    ASSERT_TRUE(relever_changements(*c));
    store.paquets.clear();
    ASSERT_TRUE(ecrire_curseur(*c, Voie::Nuage, 0));
  }
}

}  // namespace
}  // namespace zarn::synchro
