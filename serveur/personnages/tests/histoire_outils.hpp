/*
 * Seeds story rows by direct SQL, without the checks of the domain operations, so that a test can
 * start from states those operations would refuse. Most helpers turn their numbers into optional
 * text and pass them to inserer, which binds them and returns the new row's id. That id is the
 * parent argument of the next helper, so rows are built from the top: manga, part, arc, chapter. A
 * failed seed throws, whereas faire hands its result back for the test to judge.
 */
#pragma once
// Fixture of the story tests: the project fixture's real database, plus a seed builder that writes
// skeleton rows with explicit rangs (for ties and gaps), sheets, ideas and links, and a runner of
// the domain operations on the locked connection.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "serveur/projets/tests/projets_outils.hpp"

namespace zarn::test {

struct BaseHistoire : BaseProjets {
  // The operation's result on the locked connection, as the routes get it.
  template <class F>
  auto faire(F&& f) const {
    return avec_base(base, std::forward<F>(f));
  }

  std::int64_t inserer(const std::string& sql, std::initializer_list<std::optional<std::string>> valeurs) const {
    auto r = avec_base(base, [&](Connexion& c) -> std::int64_t {
      SQLite::Statement st(c, sql);
      // SQLite numbers its parameters from 1, matching ?1, ?2 and so on in the statement.
      int i = 1;
      for (const auto& v : valeurs) {
        if (v)
          st.bind(i, *v);
        else
          st.bind(i);
        // Advances for an empty value too, so a NULL in the middle does not shift the values after
        // it.
        ++i;
      }
      st.exec();
      // Read inside the same avec_base call as the insert, on the same connection, so the id is
      // that of the row just written.
      return c.getLastInsertRowid();
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()) + " : " + sql);
    return *r;
  }

  static std::optional<std::string> n(std::int64_t v) { return std::to_string(v); }
  // An absent number stays absent and is bound as NULL, not as the text "0" or an empty string.
  static std::optional<std::string> n(std::optional<std::int64_t> v) {
    return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
  }

  std::int64_t partie(std::int64_t manga, std::int64_t rang, const std::string& titre = "Partie") const {
    // The rang arrives as text, hence the CAST: compared as text, "10" would sort before "2".
    return inserer("INSERT INTO partie (manga_id, rang, titre) VALUES (?1, CAST(?2 AS INTEGER), ?3)",
                   {n(manga), n(rang), titre});
  }
  std::int64_t arc(std::int64_t manga, std::int64_t rang, std::optional<std::int64_t> partie = {},
                   const std::string& titre = "Arc") const {
    // Without a part, CAST(NULL AS INTEGER) is still NULL, which leaves the arc at the top level.
    return inserer(
        "INSERT INTO arc (manga_id, rang, titre, partie_id) VALUES (?1, CAST(?2 AS INTEGER), ?3, CAST(?4 AS INTEGER))",
        {n(manga), n(rang), titre, n(partie)});
  }
  std::int64_t chapitre(std::int64_t arc, std::int64_t rang, const std::string& titre = "Chapitre") const {
    // A chapter has no manga column here; it belongs to a manga through its arc, so a foreign
    // chapter needs a foreign arc first.
    return inserer("INSERT INTO chapitre (arc_id, rang, titre) VALUES (?1, CAST(?2 AS INTEGER), ?3)",
                   {n(arc), n(rang), titre});
  }
  std::int64_t fiche(std::int64_t manga, const std::string& nom, const std::string& genre = "personnage") const {
    return inserer("INSERT INTO fiche (manga_id, genre, nom) VALUES (?1, ?2, ?3)", {n(manga), genre, nom});
  }
  std::int64_t idee(std::int64_t manga, const std::string& texte, const std::string& statut = "brouillon",
                    std::optional<std::int64_t> fiche = {}) const {
    // The origin and the validated flag are fixed, even when the status passed is 'propose'.
    return inserer(
        "INSERT INTO idee (manga_id, texte, origine, statut, fiche_id, valide_par_auteur) "
        "VALUES (?1, ?2, 'auteur', ?3, CAST(?4 AS INTEGER), 1)",
        {n(manga), texte, statut, n(fiche)});
  }
  std::int64_t lien(std::int64_t manga, std::int64_t de, std::int64_t vers, std::optional<std::int64_t> debut = {},
                    const std::string& nature = "frère") const {
    // The tone is not set here; a test that needs a given one updates the row afterwards.
    return inserer(
        "INSERT INTO relation (manga_id, de, vers, nature, debut) VALUES (?1, ?2, ?3, ?4, CAST(?5 AS INTEGER))",
        {n(manga), n(de), n(vers), nature, n(debut)});
  }
  std::int64_t etat(std::int64_t lien, std::int64_t chapitre, const std::string& nature = "rivaux") const {
    return inserer("INSERT INTO relation_etat (relation_id, chapitre_id, nature) VALUES (?1, ?2, ?3)",
                   {n(lien), n(chapitre), nature});
  }
  void placer(std::int64_t idee, const std::string& colonne, std::int64_t id) const {
    // A column name cannot be a bound parameter, so it is joined into the text. It must be one of
    // the place columns, such as arc_id.
    sql("INSERT INTO idee_place (idee_id, " + colonne + ") VALUES (" + std::to_string(idee) + ", " +
        std::to_string(id) + ")");
  }
  void reponse(std::int64_t manga, std::int64_t idee, const std::string& etape) const {
    inserer("INSERT INTO histoire_reponse (manga_id, idee_id, etape) VALUES (?1, ?2, ?3)", {n(manga), n(idee), etape});
  }

  // "id:rang" of each row of the query (ids and rangs), joined by spaces.
  std::string ids_rangs(const std::string& requete) const {
    // Rows keep the query's order, so it needs an ORDER BY when order matters. Rows (3, 1) and (5,
    // 2) give "3:1 5:2"; no row gives an empty string.
    auto r = avec_base(base, [&](Connexion& c) {
      SQLite::Statement st(c, requete);
      std::string s;
      while (st.executeStep()) {
        if (!s.empty()) s += ' ';
        s += st.getColumn(0).getString() + ":" + st.getColumn(1).getString();
      }
      return s;
    });
    if (!r) throw std::runtime_error(debug_erreur(r.error()));
    return *r;
  }
};

// The JSON text of a record, as a reply writes it.
template <class T>
std::string en_json(const T& valeur) {
  return texte_json(valeur);
}

// Being a plain function in a header, it needs inline, or two test files including it would clash
// at link time.
inline Erreur refus(std::string phrase) { return Erreur::refuse(std::move(phrase)); }

}  // namespace zarn::test
