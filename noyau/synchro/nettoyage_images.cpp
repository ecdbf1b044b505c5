#include "noyau/synchro/nettoyage_images.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/base/synchro_declencheurs.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/images_refusees.hpp"
#include "noyau/synchro/reception.hpp"
#include "noyau/synchro/sql.hpp"
#include "types/image.hpp"
#include "types/image_svg.hpp"
#include "types/pouvoir/systeme.hpp"

namespace zarn::synchro {

namespace {

constexpr const char* CIBLE = "zarn_noyau::synchro";
// Enough of a picture's first bytes to tell an SVG (types/image.hpp reads no further).
constexpr int TETE = 2048;

struct ImageStockee {
  std::string table;
  std::string colonne;
  std::int64_t rowid = 0;
  bool embleme = false;  // an emblem's text rather than a picture's bytes
};

// The BLOB columns of the synchronised tables, as the schema declares them.
Resultat<std::vector<std::pair<std::string, std::string>>> colonnes_images(Connexion& c) {
  std::vector<std::pair<std::string, std::string>> colonnes;
  for (const auto& liste :
       {std::span<const std::string_view>(TABLES_013), std::span<const std::string_view>(TABLES_028)})
    for (const auto table : liste) {
      SQLite::Statement st(c, "SELECT name FROM pragma_table_info(?1) WHERE upper(type) = 'BLOB'");
      st.bind(1, std::string(table));
      while (st.executeStep()) colonnes.emplace_back(std::string(table), TRY(lire_ligne_seule<std::string>(st)));
    }
  return colonnes;
}

// The stored SVG pictures, told by their first bytes only.
Resultat<std::vector<ImageStockee>> images_svg(Connexion& c) {
  std::vector<ImageStockee> images;
  for (const auto& [table, colonne] : TRY(colonnes_images(c))) {
    const std::string col = identifiant_sql(colonne);
    SQLite::Statement st(c, "SELECT rowid, substr(" + col + ", 1, " + std::to_string(TETE) + ") FROM " +
                                identifiant_sql(table) + " WHERE typeof(" + col + ") = 'blob'");
    while (st.executeStep()) {
      const auto [rowid, tete] = TRY((lire_ligne<std::int64_t, OctetsBlob>(st)));
      if (reconnaitre_image(tete.octets) == GenreImage::Svg) images.push_back({table, colonne, rowid});
    }
  }
  return images;
}

// The stored emblems whose picture the cleaning changes. Every one is read: an emblem's text may
// spell its media type in JSON or URL escapes.
Resultat<std::vector<ImageStockee>> emblemes_a_nettoyer(Connexion& c) {
  std::vector<ImageStockee> emblemes;
  for (const auto& [table, colonne] : COLONNES_EMBLEMES) {
    SQLite::Statement st(c, "SELECT rowid, " + identifiant_sql(colonne) + " FROM " + identifiant_sql(table));
    while (st.executeStep()) {
      const auto [rowid, texte] = TRY((lire_ligne<std::int64_t, TexteNul>(st)));
      if (texte && texte_embleme_nettoye(table, colonne, *texte))
        emblemes.push_back({std::string(table), std::string(colonne), rowid, true});
    }
  }
  return emblemes;
}

// Whether an older version of the row waits unsent in the journal.
bool version_non_envoyee(Connexion& c, const std::string& uuid) {
  SQLite::Statement st(c, "SELECT EXISTS (SELECT 1 FROM synchro_journal WHERE uuid = ?1 AND " + non_envoyee("0") + ")");
  st.bind(1, uuid);
  return st.executeStep() && st.getColumn(0).getInt() != 0;
}

void a_collecter(Connexion& c, const std::string& table, std::int64_t rowid) {
  executer_avec(c, "UPDATE synchro_ligne SET sale = 1 WHERE table_nom = ?1 AND rowid_local = ?2", table, rowid);
}

// Writes a row's column again with the sync triggers paused.
Resultat<void> reecrire(Connexion& c, const ImageStockee& im, const std::string& valeur) {
  TRY(pause_synchro(c, true));
  SQLite::Statement maj(
      c, "UPDATE " + identifiant_sql(im.table) + " SET " + identifiant_sql(im.colonne) + " = ?1 WHERE rowid = ?2");
  if (im.embleme)
    maj.bindNoCopy(1, valeur);
  else
    maj.bindNoCopy(1, static_cast<const void*>(valeur.data()), static_cast<int>(valeur.size()));
  maj.bind(2, im.rowid);
  maj.exec();
  return pause_synchro(c, false);
}

// One picture in its own transaction; the list of refused rows updated in memory. An emblem's
// picture is never refused: the cleaning empties one it cannot keep, as it does for a new one.
Resultat<void> nettoyer_une(Connexion& c, const ImageStockee& im, ImagesRefusees& refusees, BilanNettoyage& bilan) {
  TransactionEcriture t(c);
  SQLite::Statement lecture(
      c, "SELECT " + identifiant_sql(im.colonne) + " FROM " + identifiant_sql(im.table) + " WHERE rowid = ?1");
  lecture.bind(1, im.rowid);
  if (!lecture.executeStep()) return {};
  const std::string octets = im.embleme ? TRY(lire_ligne_seule<TexteNul>(lecture)).value_or(std::string())
                                        : TRY(lire_ligne_seule<OctetsBlob>(lecture)).octets;
  lecture.reset();
  const auto uuid = TRY(uuid_de_ligne(c, im.table, im.rowid));
  if (im.embleme) {
    const auto propre = texte_embleme_nettoye(im.table, im.colonne, octets);
    if (!propre) return {};
    ++bilan.emblemes;
    TRY(reecrire(c, im, *propre));
    if (uuid && version_non_envoyee(c, *uuid)) a_collecter(c, im.table, im.rowid);
    t.valider();
    return {};
  }
  const auto propre = assainir_svg_motive(octets);
  if (!propre) {
    ++bilan.refusees;
    if (uuid) {
      journal::avert(CIBLE, "image stockée refusée par le nettoyage : gardée telle quelle sur cet appareil",
                     {{"table", im.table},
                      {"uuid", *uuid},
                      {"colonne", im.colonne},
                      {"raison", std::string(phrase_refus_svg(propre.error()))}});
      refusees.insert({im.table, *uuid});
      // Its version waiting in the journal must not leave: the collection drops it.
      if (version_non_envoyee(c, *uuid)) a_collecter(c, im.table, im.rowid);
    }
    t.valider();
    return {};
  }
  // A row that a previous cleaning held back never left: it goes now.
  const bool retenue = uuid && refusees.erase({im.table, *uuid}) > 0;
  if (*propre != octets) {
    ++bilan.nettoyees;
    TRY(reecrire(c, im, *propre));
  }
  if (retenue || (uuid && *propre != octets && version_non_envoyee(c, *uuid))) a_collecter(c, im.table, im.rowid);
  t.valider();
  return {};
}

}  // namespace

Resultat<std::optional<BilanNettoyage>> nettoyer_images_stockees(Connexion& c) {
  return sans_exception([&]() -> Resultat<std::optional<BilanNettoyage>> {
    if (TRY(lire_version_nettoyage(c)) >= VERSION_NETTOYAGE_SVG) return std::nullopt;
    BilanNettoyage bilan;
    ImagesRefusees refusees = TRY(lire_images_refusees(c));
    for (const auto& im : TRY(images_svg(c))) TRY(nettoyer_une(c, im, refusees, bilan));
    for (const auto& em : TRY(emblemes_a_nettoyer(c))) TRY(nettoyer_une(c, em, refusees, bilan));
    TransactionEcriture t(c);
    TRY(ecrire_images_refusees(c, refusees));
    TRY(ecrire_version_nettoyage(c, VERSION_NETTOYAGE_SVG));
    t.valider();
    return bilan;
  });
}

void nettoyer_images_au_demarrage(const BasePartagee& base) {
  const auto bilan = avec_base(base, [](Connexion& c) { return nettoyer_images_stockees(c); });
  if (!bilan) {
    // Tried again at the next start; meanwhile the collection still keeps a refused picture here.
    journal::erreur(CIBLE, "nettoyage des images stockées impossible", {{"erreur", affichage_erreur(bilan.error())}});
    return;
  }
  if (*bilan && ((*bilan)->nettoyees > 0 || (*bilan)->refusees > 0 || (*bilan)->emblemes > 0))
    journal::info(CIBLE, "images stockées nettoyées",
                  {{"nettoyees", std::to_string((*bilan)->nettoyees)},
                   {"refusees", std::to_string((*bilan)->refusees)},
                   {"emblemes", std::to_string((*bilan)->emblemes)}});
}

}  // namespace zarn::synchro
