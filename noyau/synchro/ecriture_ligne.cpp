#include "noyau/synchro/ecriture_ligne.hpp"

#include <charconv>
#include <limits>

#include <sqlite3.h>

#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/image_svg.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/tables.hpp"
#include "types/image.hpp"

namespace zarn::synchro {

namespace {

// The parent table of a reference column, when the change says one.
std::optional<std::string> table_parente(const DescriptionTable& d, const std::string& colonne,
                                         const ColonnesChangement& colonnes) {
  if (auto it = d.references.find(colonne); it != d.references.end()) return it->second.table;
  if (d.table == "fait" && colonne == "source_id")
    if (auto it = colonnes.find("source_genre"); it != colonnes.end() && it->second.is_string())
      return it->second.get<std::string>();
  return std::nullopt;
}

struct Registration {
  std::optional<std::int64_t> rowid_local;
};

Resultat<std::optional<Registration>> registration(Connexion& c, const std::string& table, const std::string& uuid) {
  auto& st = c.preparer("SELECT rowid_local FROM synchro_ligne WHERE table_nom = ?1 AND uuid = ?2");
  st.bind(1, table);
  st.bind(2, uuid);
  if (!st.executeStep()) return std::nullopt;
  Registration r{TRY(lire_ligne_seule<EntierNul>(st))};
  st.reset();
  return r;
}

}  // namespace

void lier_valeur_sql(SQLite::Statement& st, int rang, const ValeurSql& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          st.bind(rang);
        else if constexpr (std::is_same_v<T, std::int64_t>)
          st.bind(rang, static_cast<std::int64_t>(x));
        else if constexpr (std::is_same_v<T, double>)
          st.bind(rang, x);
        else if constexpr (std::is_same_v<T, std::string>)
          st.bind(rang, x);
        else
          st.bind(rang, x.octets.data(), static_cast<int>(x.octets.size()));
      },
      v);
}

bool echec_contrainte(const Erreur& e) {
  return e.genre == Erreur::Genre::Base && (e.code_sql & 0xff) == SQLITE_CONSTRAINT;
}

Resultat<ValeursChangement> valeurs_de_changement(Connexion& c, const DescriptionTable& d,
                                                  const ColonnesChangement& colonnes) {
  return sans_exception([&]() -> Resultat<ValeursChangement> {
    ValeursLigne valeurs;
    for (const auto& [nom, json] : colonnes) {
      bool connue = false;
      for (const auto& col : d.colonnes)
        if (col == nom) connue = true;
      if (!connue || !colonne_synchronisee(d, nom)) continue;
      const auto parent = table_parente(d, nom, colonnes);
      // Only a reference by uuid: a number there would land on whatever local row has that id.
      const bool reference = d.references.contains(nom) || (parent && est_table_synchro(*parent));
      ValeurSql v;
      if (reference && !json.is_null()) {
        const auto ref = json.is_object() && json.size() == 1 ? json.find("ref") : json.end();
        if (ref == json.end() || !ref->is_string())
          return ValeursChangement{ValeurRefusee{nom + " : référence attendue"}};
        const std::string& uuid = ref->get_ref<const std::string&>();
        if (!est_table_synchro(*parent)) {
          v = std::monostate{};
        } else if (auto r = TRY(registration(c, *parent, uuid)); !r) {
          return ValeursChangement{RaisonAttente{nom + " : " + *parent + " pas encore reçu"}};
        } else if (r->rowid_local) {
          v = *r->rowid_local;
        } else {
          // source_id of fait never cascades: it is no foreign key.
          auto it = d.references.find(nom);
          if (it != d.references.end() && it->second.cascade) return ValeursChangement{ParentEfface{}};
          v = std::monostate{};
        }
      } else if (json.is_null()) {
        v = std::monostate{};
      } else if (json.is_boolean()) {
        v = std::int64_t{json.get<bool>() ? 1 : 0};
      } else if (json.is_number_unsigned()) {
        const auto u = json.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
          v = static_cast<std::int64_t>(u);
        else
          v = static_cast<double>(u);
      } else if (json.is_number_integer()) {
        v = json.get<std::int64_t>();
      } else if (json.is_number()) {
        v = json.get<double>();
      } else if (json.is_string()) {
        v = json.get<std::string>();
      } else if (json.is_array()) {
        v = json::ecrire(json);
      } else if (auto b64 = json.find("b64"); b64 != json.end()) {
        auto octets = b64->is_string() ? lire_base64_standard(b64->get_ref<const std::string&>()) : std::nullopt;
        // A peer's SVG is kept as drawing only, as one imported here would be.
        if (octets && reconnaitre_image(*octets) == GenreImage::Svg) octets = assainir_svg(*octets);
        if (!octets) return Echec(Erreur::synchro("image abîmée", CauseSynchro::PaquetIllisible));
        v = BlobSql{std::move(*octets)};
      } else {
        v = std::monostate{};
      }
      valeurs.emplace_back(nom, std::move(v));
    }
    return ValeursChangement{std::move(valeurs)};
  });
}

Resultat<std::int64_t> ecrire_ligne(Connexion& c, std::string_view table, std::optional<std::int64_t> rowid,
                                    const ValeursLigne& valeurs) {
  return sans_exception([&]() -> Resultat<std::int64_t> {
    // Names come from the fixed table list and from SQLite's own description of the table. One
    // buffer: the text is only the cache key of a statement prepared once per shape.
    std::string sql;
    sql.reserve(64 + 24 * valeurs.size());
    const auto marque = [&](std::size_t rang) {
      char chiffres[24];
      sql += '?';
      sql.append(chiffres, std::to_chars(chiffres, chiffres + sizeof chiffres, rang).ptr);
    };
    if (rowid) {
      sql += "UPDATE ";
      sql += identifiant_sql(table);
      sql += " SET ";
      for (std::size_t i = 0; i < valeurs.size(); ++i) {
        if (i) sql += ", ";
        sql += identifiant_sql(valeurs[i].first);
        sql += " = ";
        marque(i + 1);
      }
      sql += " WHERE rowid = ";
      marque(valeurs.size() + 1);
    } else {
      sql += "INSERT INTO ";
      sql += identifiant_sql(table);
      sql += " (";
      for (std::size_t i = 0; i < valeurs.size(); ++i) {
        if (i) sql += ", ";
        sql += identifiant_sql(valeurs[i].first);
      }
      sql += ") VALUES (";
      for (std::size_t i = 0; i < valeurs.size(); ++i) {
        if (i) sql += ", ";
        marque(i + 1);
      }
      sql += ')';
    }
    // The same few shapes come back for every row of a table: prepared once per connection.
    auto& st = c.preparer(sql);
    for (std::size_t i = 0; i < valeurs.size(); ++i) lier_valeur_sql(st, static_cast<int>(i + 1), valeurs[i].second);
    if (rowid) st.bind(static_cast<int>(valeurs.size() + 1), static_cast<std::int64_t>(*rowid));
    try {
      st.exec();
    } catch (const SQLite::Exception& e) {
      st.reset();
      return Echec(erreur_sql(e));
    }
    return rowid ? *rowid : c.getLastInsertRowid();
  });
}

Resultat<void> enterrer_ligne(Connexion& c, std::string_view table, std::string_view uuid, std::string_view hlc) {
  return sans_exception([&]() -> Resultat<void> {
    executer_avec(c,
                  "INSERT INTO synchro_ligne (table_nom, uuid, rowid_local, hlc, efface, sale) "
                  "VALUES (?1, ?2, NULL, ?3, 1, 0) "
                  "ON CONFLICT (table_nom, uuid) DO UPDATE SET rowid_local = NULL, hlc = excluded.hlc, "
                  "efface = 1, sale = 0",
                  std::string(table), std::string(uuid), std::string(hlc));
    return {};
  });
}

}  // namespace zarn::synchro
