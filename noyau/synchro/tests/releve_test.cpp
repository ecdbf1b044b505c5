// The collection on a real database: how rows are encoded, deletions, one unsent entry per row,
// the clock, the sync state accessors, and the failures that must journal nothing.
#include <gtest/gtest.h>

#include <tuple>

#include "noyau/synchro/cles_etat.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/tables.hpp"
#include "noyau/synchro/tests/outils_synchro.hpp"
#include "types/base64.hpp"

namespace zarn::synchro {
namespace {

struct Releve : test::BaseSynchro {
  // Two ideas, collected and sent.
  void deux_idees_envoyees() {
    c->exec(
        "INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (1, 1, 'a', 'auteur', 'carnet'), "
        "(2, 1, 'b', 'auteur', 'carnet')");
    ASSERT_TRUE(relever_changements(*c));
    c->exec("UPDATE synchro_journal SET envoye = 1");
  }
};

constexpr const char* AUTRE_APPAREIL = "bbbbbbbbbbbbbbbb";

json::Json vers(const std::string& uuid) { return json::Json::object({{"ref", uuid}}); }

std::vector<std::string> cles(const Changement& ch) {
  std::vector<std::string> v;
  for (const auto& [nom, valeur] : ch.colonnes) v.push_back(nom);
  return v;
}

TEST(TablesSynchro, ListeExacte) {
  for (const char* oui : {"manga", "lore_image", "atelier_echange", "manga_profil", "discussion", "scene"})
    EXPECT_TRUE(est_table_synchro(oui)) << oui;
  for (const char* non : {"Manga", "manga ", "agent_action", "agent_fil", "cherche", "curseur", "synchro_ligne", ""})
    EXPECT_FALSE(est_table_synchro(non)) << non;
}

TEST_F(Releve, EncodageDesLignes) {
  c->exec(R"sql(
    INSERT INTO manga_profil (manga_id, genre) VALUES (1, 'shonen');
    INSERT INTO arc (id, manga_id, rang, titre) VALUES (3, 1, 1, 'Arc');
    INSERT INTO chapitre (id, arc_id, rang, titre) VALUES (12, 3, 1, 'Ch');
    INSERT INTO ecriture_jour (manga_id, jour, mots) VALUES (1, '2024-05-01', 300);
    INSERT INTO fiche (id, manga_id, genre, nom) VALUES (5, 1, 'personnage', 'Aki');
    INSERT INTO fait (id, manga_id, classe, texte, origine, statut, source_genre, source_id) VALUES
      (1, 1, 'monde', 'a', 'auteur', 'canon', 'chapitre', 12),
      (2, 1, 'monde', 'b', 'auteur', 'canon', NULL, 12),
      (3, 1, 'monde', 'c', 'auteur', 'canon', 'fiche', 99);
    INSERT INTO lore_image (id, manga_id, genre_image, largeur, hauteur, origine, image)
      VALUES (1, 1, 'image/png', 9e999, 2.5, 'import', X'000102');
    INSERT INTO idee (id, manga_id, texte, origine, statut, fiche_id) VALUES (8, 1, 'idée', 'auteur', 'carnet', 5);
  )sql");
  // A referenced row without a line of its own.
  c->exec("DELETE FROM synchro_ligne WHERE table_nom = 'fiche'");
  const auto sales = n("SELECT count(*) FROM synchro_ligne WHERE sale = 1");
  EXPECT_GE(sales, 10);
  auto r = relever_changements(*c);
  ASSERT_TRUE(r) << r.error().texte;
  EXPECT_EQ(static_cast<std::int64_t>(*r), sales);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), 0);

  const std::string manga = uuid("manga", 1);
  const auto chapitre = dernier("chapitre", 12);
  EXPECT_EQ(chapitre.table, "chapitre");
  EXPECT_FALSE(chapitre.efface);
  EXPECT_FALSE(chapitre.colonnes.contains("id"));
  EXPECT_EQ(chapitre.colonnes.at("arc_id"), vers(uuid("arc", 3)));
  EXPECT_EQ(chapitre.colonnes.at("rang"), 1);
  EXPECT_EQ(chapitre.colonnes.at("titre"), "Ch");
  EXPECT_EQ(chapitre.colonnes.at("marque"), nullptr);

  const auto profil = dernier("manga_profil", 1);
  EXPECT_EQ(profil.colonnes.at("manga_id"), vers(manga));
  EXPECT_EQ(profil.colonnes.at("genre"), "shonen");

  // A composite key and no rowid alias: every column goes.
  const auto jour = dernier("ecriture_jour", n("SELECT rowid FROM ecriture_jour"));
  EXPECT_EQ(cles(jour), (std::vector<std::string>{"jour", "manga_id", "mots"}));
  EXPECT_EQ(jour.colonnes.at("manga_id"), vers(manga));

  EXPECT_EQ(dernier("fait", 1).colonnes.at("source_id"), vers(uuid("chapitre", 12)));
  EXPECT_EQ(dernier("fait", 2).colonnes.at("source_id"), 12);
  EXPECT_EQ(dernier("fait", 3).colonnes.at("source_id"), nullptr);
  EXPECT_EQ(dernier("fait", 3).colonnes.at("manga_id"), vers(manga));

  const auto image = dernier("lore_image", 1);
  EXPECT_EQ(image.colonnes.at("largeur"), nullptr);  // an infinity
  EXPECT_EQ(image.colonnes.at("hauteur"), 2.5);
  EXPECT_EQ(image.colonnes.at("image"), json::Json::object({{"b64", "AAEC"}}));
  EXPECT_EQ(image.colonnes.at("parent_id"), nullptr);
  EXPECT_NE(
      t("SELECT contenu FROM synchro_journal WHERE uuid = '" + uuid("lore_image", 1) + "'").find(R"("hauteur":2.5,)"),
      std::string::npos);

  EXPECT_EQ(dernier("idee", 8).colonnes.at("fiche_id"), nullptr);
  // Every line carries the clock of its entry.
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne l JOIN synchro_journal j ON j.uuid = l.uuid AND j.hlc = l.hlc"),
            sales);
}

// A picture's change is journalled whole, with the picture's bytes as the row holds them. The large
// entry goes without the journal's own check (which would copy it whole) and bounds SQLite's
// cache while it is written; both are back as they were for what comes after.
TEST_F(Releve, UneImageEntiereEtLeControleRemisApres) {
  std::string image(3u << 20, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>((i * 2654435761u) >> 13);
  {
    SQLite::Statement st(*c,
                         "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
                         "VALUES (1, 'Carte', 'image/png', 10, 10, 'import', ?1)");
    st.bind(1, image.data(), static_cast<int>(image.size()));
    st.exec();
  }
  const auto cache = n("PRAGMA cache_size");
  ASSERT_TRUE(relever_changements(*c));
  const auto changements = journal("uuid = '" + uuid("lore_image", 1) + "'");
  ASSERT_EQ(changements.size(), 1u);
  const auto& b64 = changements[0].colonnes.at("image").at("b64");
  EXPECT_TRUE(lire_base64_standard(b64.get<std::string>()) == image);
  EXPECT_EQ(n("PRAGMA cache_size"), cache);
  EXPECT_EQ(n("PRAGMA ignore_check_constraints"), 0);
  EXPECT_THROW(inscrire_au_journal(*c, 999, "u", "h", "{pas du JSON"), SQLite::Exception);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal WHERE seq = 999"), 0);
}

TEST_F(Releve, SuppressionsEtLignesOrphelines) {
  c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (7, 1, 'idée', 'auteur', 'carnet')");
  ASSERT_TRUE(relever_changements(*c));
  const std::string u = uuid("idee", 7);
  c->exec("UPDATE synchro_journal SET envoye = 1; DELETE FROM idee WHERE id = 7");
  ASSERT_TRUE(relever_changements(*c));
  auto v = journal("uuid = '" + u + "' AND envoye = 0");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_TRUE(v[0].efface);
  EXPECT_TRUE(v[0].colonnes.empty());
  EXPECT_EQ(t("SELECT efface || '|' || sale || '|' || coalesce(rowid_local, 'nul') FROM synchro_ligne WHERE uuid = '" +
              u + "'"),
            "1|0|nul");

  // A line whose row vanished without a delete trigger goes as a deletion and keeps its rowid.
  c->exec(
      "INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, sale, modifie_ms) "
      "VALUES ('idee', 'fantome', 999, 1, 5)");
  ASSERT_TRUE(relever_changements(*c));
  auto fantome = journal("uuid = 'fantome'");
  ASSERT_EQ(fantome.size(), 1u);
  EXPECT_TRUE(fantome[0].efface);
  EXPECT_TRUE(fantome[0].colonnes.empty());
  EXPECT_EQ(t("SELECT efface || '|' || sale || '|' || rowid_local FROM synchro_ligne WHERE uuid = 'fantome'"),
            "1|0|999");
}

TEST_F(Releve, UneEntreeNonEnvoyeeParLigne) {
  c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki')");
  ASSERT_TRUE(relever_changements(*c));
  c->exec("UPDATE fiche SET nom = 'Akira' WHERE id = 1");
  ASSERT_TRUE(relever_changements(*c));
  const std::string u = uuid("fiche", 1);
  auto v = journal("uuid = '" + u + "'");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].colonnes.at("nom"), "Akira");
  // A sent entry stays beside the newer one.
  c->exec("UPDATE synchro_journal SET envoye = 1; UPDATE fiche SET nom = 'Aki' WHERE id = 1");
  ASSERT_TRUE(relever_changements(*c));
  v = journal("uuid = '" + u + "'");
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].colonnes.at("nom"), "Aki");
  EXPECT_LT(v[0].hlc, v[1].hlc);
  // Nothing dirty: nothing journalled.
  EXPECT_EQ(relever_changements(*c), 0u);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), 3);  // the manga and the two of the sheet
}

TEST_F(Releve, Estampillage) {
  const std::string moi = t("SELECT valeur FROM synchro_etat WHERE cle = 'appareil'");
  struct Cas {
    const char* nom;
    std::optional<std::string> stockee;
    std::vector<std::string> attendus;  // ms-counter of the three rows
  };
  const Cas cas[] = {
      {"aucune horloge",
       std::nullopt,
       {"0000000000000090-000000", "0000000000000100-000000", "0000000000000100-000001"}},
      {"horloge illisible",
       "n'importe quoi",
       {"0000000000000090-000000", "0000000000000100-000000", "0000000000000100-000001"}},
      {"horloge plus ancienne",
       "0000000000000050-000009-autre",
       {"0000000000000090-000000", "0000000000000100-000000", "0000000000000100-000001"}},
      {"horloge en avance",
       "+120-4-autre",
       {"0000000000000120-000005", "0000000000000120-000006", "0000000000000120-000007"}},
  };
  for (const auto& cas_ : cas) {
    c->exec(
        "DELETE FROM idee; DELETE FROM synchro_ligne; DELETE FROM synchro_journal; DELETE FROM synchro_etat WHERE "
        "cle = 'hlc'");
    if (cas_.stockee) {
      ASSERT_TRUE(ecrire_etat_synchro(*c, "hlc", *cas_.stockee));
    }
    // Created in the order 2, 3, 1; their change times put 1 first and leave 2 before 3.
    c->exec(
        "INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (2, 1, 'b', 'auteur', 'carnet'), "
        "(3, 1, 'c', 'auteur', 'carnet'), (1, 1, 'a', 'auteur', 'carnet');"
        "UPDATE synchro_ligne SET modifie_ms = CASE rowid_local WHEN 1 THEN 90 ELSE 100 END");
    auto r = relever_changements(*c);
    ASSERT_TRUE(r) << cas_.nom;
    for (int id = 1; id <= 3; ++id) {
      const std::string hlc = cas_.attendus[static_cast<std::size_t>(id - 1)] + "-" + moi;
      EXPECT_EQ(dernier("idee", id).hlc, hlc) << cas_.nom << " " << id;
      EXPECT_EQ(t("SELECT hlc FROM synchro_ligne WHERE table_nom = 'idee' AND rowid_local = " + std::to_string(id)),
                hlc);
    }
    EXPECT_EQ(*lire_etat_synchro(*c, "hlc"), cas_.attendus[2] + "-" + moi) << cas_.nom;
  }
  // Nothing to stamp: the stored clock comes back in its normal form; an unreadable one stays.
  ASSERT_TRUE(ecrire_etat_synchro(*c, "hlc", "+120-4-z"));
  EXPECT_EQ(relever_changements(*c), 0u);
  EXPECT_EQ(*lire_etat_synchro(*c, "hlc"), "0000000000000120-000004-z");
  ASSERT_TRUE(ecrire_etat_synchro(*c, "hlc", "illisible"));
  EXPECT_EQ(relever_changements(*c), 0u);
  EXPECT_EQ(*lire_etat_synchro(*c, "hlc"), "illisible");
}

// A date that once ran days ahead: its clock is not stamped from again, nor a change time taken
// then, nor a row's own clock that ran ahead (it would carry on to every later edit of the row);
// the clock kept afterwards is within the bound.
TEST_F(Releve, HorlogeEnAvanceBornee) {
  const std::string moi = t("SELECT valeur FROM synchro_etat WHERE cle = 'appareil'");
  const std::uint64_t avant = heure_murale_ms();
  const std::uint64_t loin = avant + 3 * AVANCE_MAX_MS;
  ASSERT_TRUE(ecrire_horloge(*c, Hlc{loin, 4, moi}));
  c->exec(
      "INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (1, 1, 'a', 'auteur', 'carnet'), "
      "(2, 1, 'b', 'auteur', 'carnet'), (3, 1, 'c', 'auteur', 'carnet')");
  const auto fixer = [&](int id, std::uint64_t modifie, const std::string& hlc) {
    c->exec("UPDATE synchro_ligne SET modifie_ms = " + std::to_string(modifie) + ", hlc = " + hlc +
            " WHERE table_nom = 'idee' AND rowid_local = " + std::to_string(id));
  };
  fixer(1, avant - 1000, "NULL");
  fixer(2, loin, "NULL");
  const Hlc propre{loin + 5, 7, "autre"};
  fixer(3, avant - 500, "'" + texte_hlc(propre) + "'");
  ASSERT_TRUE(relever_changements(*c));
  const std::uint64_t apres = heure_murale_ms();

  EXPECT_EQ(dernier("idee", 1).hlc, texte_hlc(Hlc{avant - 1000, 0, moi}));
  const auto deux = *lire_hlc(dernier("idee", 2).hlc);
  EXPECT_GE(deux.ms, avant);
  EXPECT_LE(deux.ms, apres);
  // Another device's version, beyond the bound of this date: the edit goes just after it, and the
  // stored clock is not lifted with it.
  EXPECT_EQ(dernier("idee", 3).hlc, texte_hlc(Hlc{propre.ms, propre.compteur + 1, moi}));
  EXPECT_EQ(dernier("idee", 3).remplace, "");
  const auto gardee = *lire_horloge(*c);
  EXPECT_FALSE(trop_en_avance(*gardee, apres)) << texte_hlc(*gardee);
}

// The date was put right: the versions this device stamped while it ran ahead are collected again
// as they stand, at clocks of now, once; another device's version is left to that device.
TEST_F(Releve, VersionsEnAvanceReprisesUneFois) {
  const std::string moi = t("SELECT valeur FROM synchro_etat WHERE cle = 'appareil'");
  const std::uint64_t avant = heure_murale_ms();
  const std::uint64_t loin = avant + 3 * AVANCE_MAX_MS;
  c->exec(
      "INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (1, 1, 'a', 'auteur', 'carnet'), "
      "(2, 1, 'b', 'auteur', 'carnet'), (3, 1, 'c', 'auteur', 'carnet'), (4, 1, 'd', 'auteur', 'carnet')");
  ASSERT_TRUE(relever_changements(*c));
  c->exec("UPDATE synchro_journal SET envoye = 1");
  const auto horloge = [&](int id, const Hlc& h) {
    c->exec("UPDATE synchro_ligne SET hlc = '" + texte_hlc(h) +
            "' WHERE table_nom = 'idee' AND rowid_local = " + std::to_string(id));
  };
  horloge(1, {loin, 1, moi});
  horloge(2, {loin, 2, AUTRE_APPAREIL});
  horloge(3, {avant - 100, 0, moi});
  horloge(4, {loin, 3, moi});
  c->exec("UPDATE idee SET texte = 'd2' WHERE id = 4");
  // Their change times, as the triggers left them: today's.
  c->exec("UPDATE synchro_ligne SET modifie_ms = " + std::to_string(avant - 5000) +
          " WHERE table_nom = 'idee' AND rowid_local = 1");
  c->exec("UPDATE synchro_ligne SET modifie_ms = " + std::to_string(avant - 4000) +
          " WHERE table_nom = 'idee' AND rowid_local = 4");
  ASSERT_TRUE(ecrire_horloge(*c, Hlc{loin, 3, moi}));

  EXPECT_EQ(relever_changements(*c), 2u);
  const std::uint64_t apres = heure_murale_ms();
  for (const auto& [id, texte, ms] : {std::tuple{1, "a", avant - 5000}, std::tuple{4, "d2", avant - 4000}}) {
    const auto ch = dernier("idee", id);
    EXPECT_EQ(ch.colonnes.at("texte"), texte);
    EXPECT_EQ(ch.hlc, texte_hlc(Hlc{ms, 0, moi}));
    EXPECT_EQ(t("SELECT hlc FROM synchro_ligne WHERE uuid = '" + ch.uuid + "'"), ch.hlc);
  }
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal WHERE envoye = 0"), 2);
  EXPECT_FALSE(trop_en_avance(**lire_horloge(*c), apres));
  EXPECT_EQ(relever_changements(*c), 0u);

  // Nothing to take up again: the clock beyond the bound goes all the same.
  ASSERT_TRUE(ecrire_horloge(*c, Hlc{loin, 9, moi}));
  EXPECT_EQ(relever_changements(*c), 0u);
  EXPECT_FALSE(lire_etat_synchro(*c, "hlc")->has_value());
}

// An edit stamped below the version it was made from (that version is this device's own, beyond
// the bound: its date ran ahead, or now runs behind) names that version, the one the other devices
// may hold; edited again before it left, it names it still; once sent, the next edit goes above it
// and names nothing. An edit above its version names nothing.
TEST_F(Releve, UneEditionSousLaVersionDontElleEstFaiteLaNomme) {
  const std::string moi = t("SELECT valeur FROM synchro_etat WHERE cle = 'appareil'");
  const std::uint64_t loin = heure_murale_ms() + 3 * AVANCE_MAX_MS;
  deux_idees_envoyees();
  const Hlc sienne{loin, 1, moi};
  const Hlc autre{loin, 2, AUTRE_APPAREIL};
  c->exec("UPDATE synchro_ligne SET hlc = '" + texte_hlc(sienne) + "' WHERE table_nom = 'idee' AND rowid_local = 1");
  c->exec("UPDATE synchro_ligne SET hlc = '" + texte_hlc(autre) + "' WHERE table_nom = 'idee' AND rowid_local = 2");

  const auto editer = [&](const std::string& texte) {
    c->exec("UPDATE idee SET texte = '" + texte + "'");
    ASSERT_TRUE(relever_changements(*c));
  };
  editer("a2");
  const auto premiere = dernier("idee", 1);
  EXPECT_LT(*lire_hlc(premiere.hlc), sienne);
  EXPECT_EQ(premiere.remplace, texte_hlc(sienne));
  EXPECT_EQ(*lire_hlc(dernier("idee", 2).hlc), (Hlc{loin, 3, moi}));
  EXPECT_EQ(dernier("idee", 2).remplace, "");

  editer("a3");
  const auto seconde = dernier("idee", 1);
  EXPECT_GT(*lire_hlc(seconde.hlc), *lire_hlc(premiere.hlc));
  EXPECT_EQ(seconde.remplace, texte_hlc(sienne));
  // Its first edit never left: the other devices still hold the other device's version.
  EXPECT_EQ(dernier("idee", 2).remplace, texte_hlc(autre));
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal WHERE envoye = 0"), 2);

  c->exec("UPDATE synchro_journal SET envoye = 1");
  editer("a4");
  EXPECT_EQ(dernier("idee", 1).remplace, "");
  EXPECT_GT(*lire_hlc(dernier("idee", 1).hlc), *lire_hlc(seconde.hlc));
}

// Each change names the version this device held when the row was changed: none for a new row;
// the version it last sent otherwise, even when a store has only part of it; the one before an
// edit that never reached any store, which no other device knows; with the rank of its line when
// that lies above its clock and what it replaces. A kept text's idea says so until the author
// changes it.
TEST_F(Releve, UneEditionNommeLaVersionDOuElleEstFaite) {
  const std::string moi = t("SELECT valeur FROM synchro_etat WHERE cle = 'appareil'");
  c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (1, 1, 'a', 'auteur', 'carnet')");
  ASSERT_TRUE(relever_changements(*c));
  const auto premiere = dernier("idee", 1);
  EXPECT_EQ(premiere.base, "");
  const auto editer = [&](const std::string& texte) {
    c->exec("UPDATE idee SET texte = '" + texte + "' WHERE id = 1");
    EXPECT_TRUE(relever_changements(*c));
    return dernier("idee", 1);
  };

  c->exec("UPDATE synchro_journal SET envoye = 1");
  const auto deuxieme = editer("b");
  EXPECT_EQ(deuxieme.base, premiere.hlc);
  // Edited again before it reached any store: no device knows the second.
  const auto troisieme = editer("c");
  EXPECT_EQ(troisieme.base, premiere.hlc);
  // One store has it, not every store: the next edit is made from it.
  ASSERT_TRUE(ecrire_marque_envoi(*c, Voie::Drive, n("SELECT max(seq) FROM synchro_journal")));
  const auto quatrieme = editer("d");
  EXPECT_EQ(quatrieme.base, troisieme.hlc);
  const auto histoire = lire_histoire(*c, quatrieme.uuid);
  ASSERT_TRUE(histoire);
  EXPECT_EQ(histoire->base, troisieme.hlc);
  EXPECT_EQ(histoire->vues, (std::vector<std::string>{premiere.hlc}));

  // The row's line went up to a rank above what it replaces (a version before it stamped higher):
  // the change carries it, its own clock and what it replaces being lower.
  const std::uint64_t loin = heure_murale_ms() + 3 * AVANCE_MAX_MS;
  const std::string sienne = texte_hlc(Hlc{loin, 1, moi}), plus_haut = texte_hlc(Hlc{loin + 9, 0, AUTRE_APPAREIL});
  c->exec("UPDATE synchro_journal SET envoye = 1; UPDATE synchro_ligne SET hlc = '" + sienne +
          "' WHERE table_nom = 'idee' AND rowid_local = 1");
  ASSERT_TRUE(ecrire_histoire(*c, quatrieme.uuid, HistoireLigne{quatrieme.hlc, plus_haut, false, {}}));
  const auto cinquieme = editer("e");
  EXPECT_LT(*lire_hlc(cinquieme.hlc), *lire_hlc(sienne));
  EXPECT_EQ(cinquieme.remplace, sienne);
  EXPECT_EQ(cinquieme.base, sienne);
  EXPECT_EQ(cinquieme.rang, plus_haut);
  EXPECT_FALSE(cinquieme.redatee);

  // A kept text's idea, written by a receive: its first change says so, the author's edit not.
  c->exec("INSERT INTO idee (id, manga_id, texte, origine, statut) VALUES (2, 1, 'gardée', 'auteur', 'carnet')");
  ASSERT_TRUE(ecrire_histoire(*c, uuid("idee", 2), HistoireLigne{"", "", true, {}}));
  ASSERT_TRUE(relever_changements(*c));
  EXPECT_TRUE(dernier("idee", 2).garde);
  c->exec("UPDATE idee SET texte = 'changée' WHERE id = 2");
  ASSERT_TRUE(relever_changements(*c));
  EXPECT_FALSE(dernier("idee", 2).garde);
  EXPECT_FALSE(lire_histoire(*c, uuid("idee", 2))->garde);
}

// The versions this device stamped while its date ran ahead, collected again as they stand: each
// is the version it left as, again (redatee, naming it); one the author changed meanwhile is an
// edit like any other.
TEST_F(Releve, UneVersionRepriseSansChangementLeDit) {
  const std::string moi = t("SELECT valeur FROM synchro_etat WHERE cle = 'appareil'");
  const std::uint64_t loin = heure_murale_ms() + 3 * AVANCE_MAX_MS;
  deux_idees_envoyees();
  const std::string un = texte_hlc(Hlc{loin, 1, moi}), deux = texte_hlc(Hlc{loin, 2, moi});
  c->exec("UPDATE synchro_ligne SET hlc = '" + un + "' WHERE table_nom = 'idee' AND rowid_local = 1");
  c->exec("UPDATE synchro_ligne SET hlc = '" + deux + "' WHERE table_nom = 'idee' AND rowid_local = 2");
  c->exec("UPDATE idee SET texte = 'b2' WHERE id = 2");
  ASSERT_TRUE(ecrire_horloge(*c, Hlc{loin, 2, moi}));
  EXPECT_EQ(relever_changements(*c), 2u);
  const auto reprise = dernier("idee", 1), editee = dernier("idee", 2);
  EXPECT_TRUE(reprise.redatee);
  EXPECT_EQ(reprise.base, un);
  EXPECT_EQ(reprise.remplace, un);
  EXPECT_FALSE(editee.redatee);
  EXPECT_EQ(editee.base, deux);
}

TEST_F(Releve, EchecsSansRienJournaliser) {
  c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki')");
  struct Cas {
    const char* nom;
    const char* avant;
    const char* apres;
    Erreur::Genre genre;
    std::string texte;
  };
  const Cas cas[] = {
      {"sans appareil", "DELETE FROM synchro_etat WHERE cle = 'appareil'",
       "INSERT INTO synchro_etat (cle, valeur) VALUES ('appareil', '0123456789abcdef')", Erreur::Genre::Synchro,
       "appareil inconnu"},
      {"table hors liste",
       "INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, sale, modifie_ms) VALUES ('agent_fil', 'x', 1, 1, "
       "9000000000000000)",
       "DELETE FROM synchro_ligne WHERE uuid = 'x'", Erreur::Genre::Synchro, "table non synchronisée : agent_fil"},
      {"texte qui n'est pas de l'UTF-8",
       "INSERT INTO fiche (id, manga_id, genre, nom) VALUES (2, 1, 'personnage', CAST(X'41C328' AS TEXT))",
       "DELETE FROM fiche WHERE id = 2", Erreur::Genre::Base, ""},
  };
  for (const auto& cas_ : cas) {
    c->exec(cas_.avant);
    const auto sales_avant = n("SELECT count(*) FROM synchro_ligne WHERE sale = 1");
    auto r = relever_changements(*c);
    ASSERT_FALSE(r) << cas_.nom;
    EXPECT_EQ(r.error().genre, cas_.genre) << cas_.nom;
    if (!cas_.texte.empty()) {
      EXPECT_EQ(r.error().texte, cas_.texte);
    }
    EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), 0) << cas_.nom;
    EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), sales_avant) << cas_.nom;
    EXPECT_FALSE(c->dans_transaction()) << cas_.nom;
    c->exec(cas_.apres);
  }
  c->exec("UPDATE synchro_ligne SET sale = 1");
  EXPECT_EQ(relever_changements(*c), static_cast<std::size_t>(n("SELECT count(*) FROM synchro_ligne")));
}

TEST_F(Releve, DansLaTransactionDeLAppelant) {
  c->exec("BEGIN");
  c->exec("INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'Aki')");
  ASSERT_TRUE(relever_changements(*c));
  EXPECT_TRUE(c->dans_transaction());
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), 2);
  c->exec("ROLLBACK");
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), 0);
}

TEST_F(Releve, NumerosAuDelaDesMarques) {
  // The journal was emptied after entries up to 1000 went to the cloud: a new entry must not
  // take a number the cloud already has.
  ASSERT_TRUE(ecrire_marque_envoi(*c, Voie::Nuage, 1000));
  ASSERT_TRUE(relever_changements(*c));
  EXPECT_EQ(n("SELECT min(seq) FROM synchro_journal"), 1001);
}

TEST_F(Releve, EtatEtToutRenvoyer) {
  const std::string appareil = *identifiant_appareil(*c);
  EXPECT_EQ(appareil.size(), 16u);
  EXPECT_EQ(appareil.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(*lire_etat_synchro(*c, "absente"), std::nullopt);
  ASSERT_TRUE(ecrire_etat_synchro(*c, "cle", "un"));
  ASSERT_TRUE(ecrire_etat_synchro(*c, "cle", "deux"));
  EXPECT_EQ(*lire_etat_synchro(*c, "cle"), "deux");
  EXPECT_EQ(*uuid_de_ligne(*c, "manga", 1), uuid("manga", 1));
  EXPECT_EQ(*uuid_de_ligne(*c, "manga", 2), std::nullopt);
  EXPECT_EQ(*uuid_de_ligne(*c, "fiche", 1), std::nullopt);

  struct CasCurseur {
    const char* stocke;
    std::uint64_t lu;
  };
  for (const auto& cc :
       {CasCurseur{"42", 42}, CasCurseur{"+42", 42}, CasCurseur{"", 0}, CasCurseur{"-1", 0}, CasCurseur{"4x", 0},
        CasCurseur{"18446744073709551615", 18446744073709551615u}, CasCurseur{"18446744073709551616", 0}}) {
    ASSERT_TRUE(ecrire_etat_synchro(*c, "curseur:drive", cc.stocke));
    EXPECT_EQ(*lire_curseur(*c, Voie::Drive), cc.lu) << cc.stocke;
  }
  EXPECT_EQ(*lire_curseur(*c, Voie::Nuage), 0u);

  // Three live rows (the manga and two sheets) and two tombstones.
  c->exec(
      "INSERT INTO fiche (id, manga_id, genre, nom) VALUES (1, 1, 'personnage', 'A'), (2, 1, 'personnage', 'B'), "
      "(3, 1, 'personnage', 'C'), (4, 1, 'personnage', 'D'); DELETE FROM fiche WHERE id IN (3, 4)");
  ASSERT_TRUE(relever_changements(*c));
  ASSERT_TRUE(ecrire_curseur(*c, Voie::Nuage, 12));
  ASSERT_TRUE(ecrire_curseur(*c, Voie::Drive, 77));
  ASSERT_TRUE(ecrire_marque_envoi(*c, Voie::Nuage, 5));
  ASSERT_TRUE(ecrire_progression_complete(*c, Voie::Nuage, 3));
  ASSERT_TRUE(ecrire_marque_envoi(*c, Voie::Drive, 4));
  const auto entrees = n("SELECT count(*) FROM synchro_journal");
  const auto horloges = t("SELECT group_concat(hlc) FROM synchro_ligne");
  // The wiped store has no mark any more: the next push gives it the whole state, each row under
  // the clock it has (nothing is stamped again), and it is read again from its beginning.
  ASSERT_TRUE(tout_renvoyer(*c, Voie::Nuage));
  EXPECT_EQ(n("SELECT count(*) FROM synchro_ligne WHERE sale = 1"), 0);
  EXPECT_EQ(t("SELECT group_concat(hlc) FROM synchro_ligne"), horloges);
  EXPECT_EQ(*lire_marque_envoi(*c, Voie::Nuage), std::nullopt);
  EXPECT_EQ(*lire_progression_complete(*c, Voie::Nuage), std::nullopt);
  EXPECT_EQ(*lire_etat_synchro(*c, "curseur:nuage"), "0");
  EXPECT_EQ(*lire_curseur(*c, Voie::Drive), 77u);
  EXPECT_EQ(*lire_marque_envoi(*c, Voie::Drive), 4);
  EXPECT_EQ(n("SELECT count(*) FROM synchro_journal"), entrees);
}

}  // namespace
}  // namespace zarn::synchro
