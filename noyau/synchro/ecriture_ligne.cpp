/*
 * Turns the columns of a received change into SQL values, then writes them as one row or records a
 * row as deleted. valeurs_de_changement wraps the JSON in views and hands them to valeurs_de_vues,
 * which resolves references through synchro_ligne and cleans pictures; it writes nothing to the
 * database, and its result is either the values or the reason there are none. ecrire_ligne takes
 * those values and lends their bytes to a statement shared by rows of the same shape.
 * enterrer_ligne leaves the registration that a later reference to the deleted row will meet.
 */
#include "noyau/synchro/ecriture_ligne.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include <sqlite3.h>

#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/pages_bornees.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/tables.hpp"
#include "types/image.hpp"
#include "types/image_svg.hpp"
#include "types/pouvoir/systeme.hpp"

namespace zarn::synchro {

namespace {

// The parent table of a reference column, when the change says one.
std::optional<std::string> table_parente(const DescriptionTable& d, std::string_view colonne,
                                         std::span<const ColonneVue> colonnes) {
  // A declared foreign key decides first. For fait's source_id the table comes from the
  // source_genre text of the same change; when the change does not carry it there is no parent,
  // and the column is then converted as a plain value.
  if (auto it = d.references.find(colonne); it != d.references.end()) return it->second.table;
  if (d.table == "fait" && colonne == "source_id")
    for (const auto& c : colonnes)
      if (c.nom == "source_genre" && c.valeur.genre == VueValeur::Genre::Texte) return std::string(c.valeur.texte);
  return std::nullopt;
}

// A row's entry in synchro_ligne. An empty rowid_local means the row was buried here, as
// enterrer_ligne writes it.
struct Registration {
  std::optional<std::int64_t> rowid_local;
};

// Three answers to keep apart: no value when the uuid was never registered, a Registration with a
// rowid when the row is here, and one without a rowid when it is buried.
Resultat<std::optional<Registration>> registration(Connexion& c, const std::string& table, std::string_view uuid) {
  auto& st = c.preparer("SELECT rowid_local FROM synchro_ligne WHERE table_nom = ?1 AND uuid = ?2");
  const RemiseAZero raz(st);
  st.bind(1, table);
  st.bind(2, std::string(uuid));
  if (!st.executeStep()) return std::nullopt;
  Registration r{TRY(lire_ligne_seule<EntierNul>(st))};
  return r;
}

}  // namespace

void lier_valeur_sql(SQLite::Statement& st, int rang, const ValeurSql& v) {
  // The last branch serves both BlobSql and BlobEmprunte, which share the member octets; a new
  // alternative of ValeurSql would fall into it as well.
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
          st.bindNoCopy(rang, x);
        else
          st.bindNoCopy(rang, x.octets.data(), static_cast<int>(x.octets.size()));
      },
      v);
}

namespace {

// The bytes of a text or a blob; 0 for the others.
std::size_t taille_sql(const ValeurSql& v) {
  return std::visit(
      [](const auto& x) -> std::size_t {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::string>)
          return x.size();
        else if constexpr (std::is_same_v<T, BlobSql> || std::is_same_v<T, BlobEmprunte>)
          return x.octets.size();
        else
          return 0;
      },
      v);
}

}  // namespace

bool echec_contrainte(const Erreur& e) {
  // The low byte of an extended code is its primary code: a unique failure, 2067, gives 2067 &
  // 0xff = 19, which is SQLITE_CONSTRAINT.
  return e.genre == Erreur::Genre::Base && (e.code_sql & 0xff) == SQLITE_CONSTRAINT;
}

Resultat<ValeursChangement> valeurs_de_changement(Connexion& c, const DescriptionTable& d,
                                                  const ColonnesChangement& colonnes,
                                                  std::vector<std::string>* images_vides,
                                                  std::vector<ParentEnterre>* enterres) {
  // The order of the columns is kept, so the values come out in the byte order of the names that
  // ValeursLigne promises.
  std::vector<ColonneVue> vues;
  vues.reserve(colonnes.size());
  for (const auto& [nom, json] : colonnes) vues.push_back({nom, vue_valeur(json)});
  return valeurs_de_vues(c, d, vues, images_vides, enterres);
}

// Goes through the columns once and stops at the first reference that cannot be settled, dropping
// the values made so far. images_vides and enterres may by then hold entries from the columns
// already seen, so they can be filled even when no values come back.
Resultat<ValeursChangement> valeurs_de_vues(Connexion& c, const DescriptionTable& d,
                                            std::span<const ColonneVue> colonnes,
                                            std::vector<std::string>* images_vides,
                                            std::vector<ParentEnterre>* enterres) {
  using G = VueValeur::Genre;
  return sans_exception([&]() -> Resultat<ValeursChangement> {
    ValeursLigne valeurs;
    valeurs.reserve(colonnes.size());
    for (const auto& [nom, vue] : colonnes) {
      // A column the local table lacks is passed over without failing the change, and so is a
      // rowid alias that does not travel, since that number means something only in the database
      // it came from.
      if (std::ranges::find(d.colonnes, nom) == d.colonnes.end() || !colonne_synchronisee(d, nom)) continue;
      const auto parent = table_parente(d, nom, colonnes);
      // Only a reference by uuid: a number there would land on whatever local row has that id.
      const bool reference = d.references.contains(nom) || (parent && est_table_synchro(*parent));
      ValeurSql v;
      if (reference && vue.genre != G::Nul) {
        if (vue.genre != G::Reference)
          return ValeursChangement{ValeurRefusee{std::string(nom) + " : référence attendue"}};
        // parent is set whenever reference is true, as table_parente answers for each column found
        // in d.references. A foreign key to a table that is not synchronised has no uuid to look
        // up, hence NULL.
        if (!est_table_synchro(*parent)) {
          v = std::monostate{};
        } else if (auto r = TRY(registration(c, *parent, vue.texte)); !r) {
          return ValeursChangement{RaisonAttente{std::string(nom) + " : " + *parent + " pas encore reçu"}};
        } else if (r->rowid_local) {
          v = *r->rowid_local;
        } else {
          // Noted before the cascade test, so that the caller learns which parent was buried even
          // when ParentEfface is the answer.
          if (enterres) enterres->push_back({*parent, std::string(vue.texte)});
          // source_id of fait never cascades: it is no foreign key.
          auto it = d.references.find(nom);
          if (it != d.references.end() && it->second.cascade) return ValeursChangement{ParentEfface{}};
          v = std::monostate{};
        }
      } else {
        std::optional<std::string_view> b64;
        bool b64_texte = true;
        // A picture's bytes decoded already: kept where they are, but an SVG's, cleaned.
        std::optional<std::string_view> octets;
        switch (vue.genre) {
          case G::Nul:
          // A uuid gets here only in a column that is no reference, or in a source_id whose kind
          // is missing or names no synchronised table; there is no local row to point it at.
          case G::Reference: v = std::monostate{}; break;
          case G::Booleen:
          case G::Entier: v = vue.entier; break;
          case G::NonSigne:
            // Casting a value above the signed range would make it negative: 9223372036854775807
            // stays an INTEGER, and 9223372036854775808 becomes a REAL.
            if (vue.non_signe <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
              v = static_cast<std::int64_t>(vue.non_signe);
            else
              v = static_cast<double>(vue.non_signe);
            break;
          case G::Reel: v = vue.reel; break;
          case G::Texte: v = std::string(vue.texte); break;
          case G::Image:
            if (vue.octets)
              octets = vue.texte;
            else
              b64 = vue.texte;
            break;
          case G::Autre:
            if (vue.autre->is_array()) {
              v = json::ecrire(*vue.autre);
            } else if (auto it = vue.autre->find("b64"); it != vue.autre->end()) {
              // A "b64" that is not a string still sets b64, to an empty view, so that the picture
              // branch below runs; b64_texte then makes it end as IMAGE_VIDE and not as an empty
              // blob.
              b64_texte = it->is_string();
              b64 = b64_texte ? std::string_view(it->get_ref<const std::string&>()) : std::string_view();
            } else {
              v = std::monostate{};
            }
            break;
        }
        // A peer's emblem is kept as a save here would keep it, its picture cleaned.
        if (auto* texte = std::get_if<std::string>(&v))
          if (auto propre = texte_embleme_nettoye(d.table, nom, *texte)) *texte = std::move(*propre);
        if (b64 || octets) {
          // The bytes this builds (decoded here, an SVG cleaned, the empty drawing) are the values'
          // own; those a view held decoded go as they are.
          std::optional<std::string> propres;
          const auto vue_de = [](const std::optional<std::string>& p) {
            return p ? std::optional<std::string_view>(*p) : std::nullopt;
          };
          if (b64) {
            propres = b64_texte ? lire_base64_standard(*b64) : std::nullopt;
            octets = vue_de(propres);
          }
          // A peer's SVG is kept as drawing only, as one imported here would be.
          if (octets && reconnaitre_image(*octets) == GenreImage::Svg) {
            // octets may point into propres here. The cleaner's result is complete before it
            // replaces the old bytes, and octets must be pointed at the new ones straight after.
            propres = assainir_svg(*octets);
            octets = vue_de(propres);
          }
          if (!octets) {
            if (images_vides) images_vides->emplace_back(nom);
            v = BlobSql{std::string(IMAGE_VIDE)};
          } else if (propres) {
            // propres is local to this block, so its bytes have to move into the value; a borrowed
            // view of them would dangle once the block ends.
            v = BlobSql{std::move(*propres)};
          } else {
            v = BlobEmprunte{*octets};
          }
        }
      }
      valeurs.emplace_back(std::string(nom), std::move(v));
    }
    return ValeursChangement{std::move(valeurs)};
  });
}

// With columns a and b the text reads, quoting aside, UPDATE t SET a = ?1, b = ?2 WHERE rowid =
// ?3, or INSERT INTO t (a, b) VALUES (?1, ?2). The values are bound in the same order, so a
// position is always the index plus one, and the rowid comes after the last of them.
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
    // Declared outside the test so that, once created for a large value, it lasts through the
    // execution and until this function returns.
    std::optional<PagesBornees> bornees;
    if (std::ranges::any_of(valeurs, [](const auto& v) { return taille_sql(v.second) >= VALEUR_GRANDE; }))
      bornees.emplace(c);
    for (std::size_t i = 0; i < valeurs.size(); ++i) lier_valeur_sql(st, static_cast<int>(i + 1), valeurs[i].second);
    if (rowid) st.bind(static_cast<int>(valeurs.size() + 1), static_cast<std::int64_t>(*rowid));
    // The values' bytes were lent: the statement lets go of them however it ends.
    try {
      st.exec();
    } catch (const SQLite::Exception& e) {
      // reset() would throw the failed step's error again from inside this handler; tryReset()
      // only returns the code, so the bindings still get cleared and the error goes back as a
      // value.
      st.tryReset();
      st.clearBindings();
      return Echec(erreur_sql(e));
    }
    st.reset();
    // A reset alone keeps the bindings, and this statement outlives the call: it would go on
    // pointing at bytes the caller is free to release.
    st.clearBindings();
    return rowid ? *rowid : c.getLastInsertRowid();
  });
}

// Works for a uuid already registered as well as for one never seen here. The clock is replaced
// without being compared, so the caller must have settled which change wins, and the row itself is
// not deleted from its table.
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
