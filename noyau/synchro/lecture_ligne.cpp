/*
 * Reads one row and encodes its synchronised columns for sending, with local rowids replaced by
 * uuids. There are two routes: lire_colonnes copies the row and builds a set of JSON values,
 * cleaning pictures if asked, while ecrire_colonnes appends JSON text straight from the statement
 * and gives up on a row that holds a BLOB. Both resolve references through uuid_reference, which
 * can share a cache between calls, and both refuse outgoing text that is not valid UTF-8. A change
 * to how a value is encoded has to be made in both routes.
 */
#include "noyau/synchro/lecture_ligne.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include <sqlite3.h>

#include "noyau/base/sql_texte.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/pages_bornees.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/tables.hpp"
#include "types/image.hpp"
#include "types/image_svg.hpp"
#include "types/json.hpp"
#include "types/utf8.hpp"

namespace zarn::synchro {

namespace {

// One value of the row, copied out of the statement before any lookup runs.
struct ValeurLue {
  std::string colonne;
  int type = SQLITE_NULL;
  std::int64_t entier = 0;
  double reel = 0;
  std::string texte;  // TEXT, or the bytes of a BLOB
};

// The table a column refers to, if it is a reference.
std::optional<std::string_view> cible_reference(const DescriptionTable& d, std::string_view colonne,
                                                const std::vector<ValeurLue>& ligne) {
  // Declared references come first. A fait's source_id has no fixed target: the source_genre value
  // of the same row names it, and a genre that is not a synchronised table makes the column a
  // plain integer. The view returned may point into `ligne`.
  if (auto it = d.references.find(colonne); it != d.references.end()) return it->second.table;
  if (d.table == "fait" && colonne == "source_id")
    for (const auto& v : ligne)
      if (v.colonne == "source_genre")
        return v.type == SQLITE_TEXT && est_table_synchro(v.texte) ? std::optional<std::string_view>(v.texte)
                                                                   : std::nullopt;
  return std::nullopt;
}

Resultat<std::optional<std::string>> uuid_reference(Connexion& c, std::string_view table, std::int64_t rowid,
                                                    CacheUuids* uuids) {
  // Without a cache, each reference costs its own query.
  if (!uuids) return uuid_de_ligne(c, table, rowid);
  auto t = uuids->find(table);
  if (t == uuids->end()) t = uuids->emplace(std::string(table), CacheUuids::mapped_type{}).first;
  if (auto it = t->second.find(rowid); it != t->second.end()) return it->second;
  auto uuid = TRY(uuid_de_ligne(c, table, rowid));
  // A row without a uuid is remembered as such too, so a row registered after its first lookup
  // still reads as having none through this cache.
  return t->second.emplace(rowid, std::move(uuid)).first->second;
}

// A picture on its way out: an SVG as the cleaner writes it again (what every receiver would
// keep of it); nothing when the cleaner refuses it.
std::optional<std::string> image_sortante(std::string octets) {
  // Anything not recognised as SVG goes out byte for byte.
  if (reconnaitre_image(octets) != GenreImage::Svg) return octets;
  return assainir_svg(octets);
}

// An integer with a target becomes {"ref": uuid}, and a BLOB becomes {"b64": text}, so the
// receiving side can tell them from plain numbers and strings.
Resultat<json::Json> encoder(Connexion& c, ValeurLue& v, std::optional<std::string_view> cible, CacheUuids* uuids) {
  switch (v.type) {
    case SQLITE_INTEGER:
      if (cible) {
        auto uuid = TRY(uuid_reference(c, *cible, v.entier, uuids));
        // A target without a uuid gives null, since the local rowid would mean nothing on another
        // device.
        if (!uuid) return json::Json(nullptr);
        return json::Json::object({{"ref", std::move(*uuid)}});
      }
      return json::Json(v.entier);
    // JSON has no form for an infinite number, so it goes out as null.
    case SQLITE_FLOAT: return std::isfinite(v.reel) ? json::Json(v.reel) : json::Json(nullptr);
    case SQLITE_TEXT: return json::Json(v.texte);
    case SQLITE_BLOB: return json::Json::object({{"b64", base64_standard(v.texte)}});
    default: return json::Json(nullptr);
  }
}

}  // namespace

Resultat<std::optional<ColonnesChangement>> lire_colonnes(Connexion& c, const DescriptionTable& d, std::int64_t rowid,
                                                          CacheUuids* uuids,
                                                          std::vector<std::string>* images_refusees) {
  return sans_exception([&]() -> Resultat<std::optional<ColonnesChangement>> {
    // A row that may carry a large picture is read with few pages kept.
    std::optional<PagesBornees> bornees;
    // Declared before the statement's guard, so it is destroyed after it when the function
    // returns.
    if (d.images) bornees.emplace(c);
    // One text per table, so the statement is prepared once per connection.
    auto& st = c.preparer("SELECT * FROM " + identifiant_sql(d.table) + " WHERE rowid = ?1");
    const RemiseAZero raz(st);
    st.bind(1, rowid);
    if (!st.executeStep()) return std::nullopt;
    std::vector<ValeurLue> ligne;
    ligne.reserve(static_cast<std::size_t>(st.getColumnCount()));
    for (int i = 0; i < st.getColumnCount(); ++i) {
      const SQLite::Column colonne = st.getColumn(i);
      ValeurLue v;
      v.colonne = colonne.getName();
      v.type = colonne.getType();
      if (v.type == SQLITE_INTEGER) {
        v.entier = colonne.getInt64();
      } else if (v.type == SQLITE_FLOAT) {
        v.reel = colonne.getDouble();
      } else if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) {
        v.texte = octets_colonne(colonne);
        // The check covers every TEXT column, even one that colonne_synchronisee later leaves out,
        // and a single bad value fails the whole row. BLOB bytes are exempt because they travel in
        // base64.
        if (v.type == SQLITE_TEXT && utf8::premier_octet_invalide(v.texte) != std::string::npos)
          return Echec(Erreur::base("texte qui n'est pas de l'UTF-8 : " + d.table + "." + v.colonne));
      }
      ligne.push_back(std::move(v));
    }
    // Everything needed has been copied, so the row is released before the uuid lookups run other
    // statements on this connection.
    st.reset();
    ColonnesChangement colonnes;
    // Every target first: a fait's source_genre names the target of its source_id, and the values
    // are then moved out of the row.
    std::vector<std::optional<std::string>> cibles;
    cibles.reserve(ligne.size());
    for (const auto& v : ligne) {
      const auto cible = cible_reference(d, v.colonne, ligne);
      // Copied into a string because the view can point into the row, which the next loop takes
      // apart. One entry is pushed per column, even without a target, so that cibles[i] matches
      // ligne[i].
      cibles.push_back(cible ? std::optional<std::string>(*cible) : std::nullopt);
    }
    for (std::size_t i = 0; i < ligne.size(); ++i) {
      auto& v = ligne[i];
      if (!colonne_synchronisee(d, v.colonne)) continue;
      // A null images_refusees turns the cleaning off and sends the bytes as stored. Otherwise a
      // refused picture has its column name reported and its type set to NULL, which makes encoder
      // write null; the rest of the row is still returned, and the caller learns of the refusal
      // only from that list.
      if (images_refusees && v.type == SQLITE_BLOB) {
        if (auto sortante = image_sortante(std::move(v.texte))) {
          v.texte = std::move(*sortante);
        } else {
          images_refusees->push_back(v.colonne);
          v.type = SQLITE_NULL;
        }
      }
      auto valeur = TRY(encoder(c, v, cibles[i], uuids));
      // A picture's bytes are done with once in base64: never held beside the rest.
      if (v.type == SQLITE_BLOB) std::string().swap(v.texte);
      colonnes.emplace(std::move(v.colonne), std::move(valeur));
    }
    return colonnes;
  });
}

// Appends one complete JSON object to `sortie` when it returns Ecrites. Absente leaves the text as
// it was, and Autrement restores it. An error return can leave a partly written object behind, so
// the text is then not usable as it stands.
Resultat<ColonnesEcrites> ecrire_colonnes(Connexion& c, const DescriptionTable& d, std::int64_t rowid,
                                          CacheUuids* uuids, std::string& sortie) {
  return sans_exception([&]() -> Resultat<ColonnesEcrites> {
    auto& st = c.preparer("SELECT * FROM " + identifiant_sql(d.table) + " WHERE rowid = ?1");
    const RemiseAZero raz(st);
    st.bind(1, rowid);
    if (!st.executeStep()) return ColonnesEcrites::Absente;
    // Remembered because `sortie` may already hold earlier text, which must survive when this row
    // is abandoned.
    const std::size_t debut = sortie.size();
    // A fait's source_id refers to the table its source_genre names, when that is a synchronised one.
    std::string cible_source;
    // Resolved ahead of the loop, since source_id may come before source_genre among the columns.
    // The name is copied out of the statement's buffer, and an empty cible_source means no target.
    if (d.rang_genre_source) {
      const SQLite::Column genre = st.getColumn(static_cast<int>(*d.rang_genre_source));
      if (genre.getType() == SQLITE_TEXT) {
        std::string_view g(genre.getText(), static_cast<std::size_t>(genre.getBytes()));
        if (est_table_synchro(g)) cible_source = g;
      }
    }
    sortie += '{';
    bool premiere = true;
    for (const auto& s : d.sortantes) {
      // The rank is a position in the SELECT * result, so the description must match the table's
      // current column order.
      const SQLite::Column v = st.getColumn(static_cast<int>(s.rang));
      if (!premiere) sortie += ',';
      premiere = false;
      // No quotes or colon are added here: `cle` has to hold the escaped name and its colon
      // already.
      sortie += s.cle;
      switch (v.getType()) {
        case SQLITE_INTEGER: {
          // A fixed target wins; the one named by source_genre is used only for the column flagged
          // source_de_fait. With neither, the integer is written as it is.
          const std::optional<std::string_view> cible =
              s.cible ? std::optional<std::string_view>(*s.cible)
                      : (s.source_de_fait && !cible_source.empty() ? std::optional<std::string_view>(cible_source)
                                                                   : std::nullopt);
          if (!cible) {
            sortie += std::to_string(v.getInt64());
            break;
          }
          const auto uuid = TRY(uuid_reference(c, *cible, v.getInt64(), uuids));
          if (!uuid) {
            // Same outcome as in encoder: a reference that cannot be named elsewhere becomes null.
            sortie += "null";
            break;
          }
          sortie += "{\"ref\":";
          json::ajouter_texte(sortie, *uuid);
          sortie += '}';
          break;
        }
        case SQLITE_FLOAT: json::ajouter_nombre(sortie, v.getDouble()); break;
        case SQLITE_TEXT: {
          const std::string_view texte(v.getText(), static_cast<std::size_t>(v.getBytes()));
          if (utf8::premier_octet_invalide(texte) != std::string_view::npos)
            return Echec(Erreur::base("texte qui n'est pas de l'UTF-8 : " + d.table + "." + d.colonnes[s.rang]));
          json::ajouter_texte(sortie, texte);
          break;
        }
        // Pictures are cleaned only in lire_colonnes, so no BLOB is written here. If `sortie` held
        // 120 bytes on entry, it is cut back to 120, dropping the opening brace and any columns
        // already added.
        case SQLITE_BLOB: sortie.resize(debut); return ColonnesEcrites::Autrement;
        default: sortie += "null";
      }
    }
    sortie += '}';
    return ColonnesEcrites::Ecrites;
  });
}

}  // namespace zarn::synchro
