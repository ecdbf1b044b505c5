/*
 * Appends parts, arcs and chapters to the structure of a manga and gives back the ids of the new
 * rows. The ajouter functions make the checks, then insert; the inserer functions trust their
 * arguments and only write. Within a part or an arc the INSERT works out the next rang itself,
 * while at the top level, where parts and arcs without a part share one numbering, it comes from
 * rang_suivant_haut.
 */
#include "serveur/personnages/creation.hpp"

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/ordre.hpp"
#include "serveur/communs/place.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_AJOUT_PARTIE = "INSERT INTO partie (manga_id, rang, titre) VALUES (?1, ?2, ?3)";
constexpr const char* SQL_AJOUT_ARC_HAUT = "INSERT INTO arc (manga_id, rang, titre) VALUES (?1, ?2, ?3)";
// The rang is computed inside the insert: a part whose arcs have rangs 1, 2 and 5 gives 6, and an
// empty part gives 1 through COALESCE.
constexpr const char* SQL_AJOUT_ARC_PARTIE =
    "INSERT INTO arc (manga_id, rang, titre, partie_id) "
    "VALUES (?1, (SELECT COALESCE(MAX(rang), 0) + 1 FROM arc WHERE partie_id = ?2), ?3, ?2)";
// The title is fixed in the text, so this statement has no third parameter and inserer is called
// with a null title.
constexpr const char* SQL_PREMIER_ARC = "INSERT INTO arc (manga_id, rang, titre) VALUES (?1, ?2, 'Premier arc')";
constexpr const char* SQL_AJOUT_CHAPITRE =
    "INSERT INTO chapitre (arc_id, rang, titre) "
    "VALUES (?1, (SELECT COALESCE(MAX(rang), 0) + 1 FROM chapitre WHERE arc_id = ?1), ?2)";
// The last arc of the story order, numbered by the one order clause rather than reversing it.
constexpr const char* SQL_DERNIER_ARC =
    "SELECT id FROM (SELECT a.id, ROW_NUMBER() OVER (ORDER BY " ORDRE_ARCS
    ") AS n "
    "FROM arc a LEFT JOIN partie p ON p.id = a.partie_id WHERE a.manga_id = ?1) ORDER BY n DESC LIMIT 1";

// What a and b mean depends on the statement: b is the rang for most, but the part's id for
// SQL_AJOUT_ARC_PARTIE. The title must be null exactly when the statement has no ?3, as binding a
// parameter that does not exist is an error in SQLite.
std::int64_t inserer(Connexion& c, const char* sql, std::int64_t a, std::int64_t b, const std::string* titre) {
  auto& st = c.preparer(sql);
  st.bind(1, a);
  st.bind(2, b);
  if (titre != nullptr) st.bind(3, *titre);
  st.exec();
  // Read straight after the insert, because any later insert on this connection would replace the
  // value.
  return c.getLastInsertRowid();
}

}  // namespace

std::int64_t inserer_chapitre_en_fin(Connexion& c, std::int64_t arc_id, const std::string& titre) {
  auto& st = c.preparer(SQL_AJOUT_CHAPITRE);
  st.bind(1, arc_id);
  st.bind(2, titre);
  st.exec();
  return c.getLastInsertRowid();
}

Resultat<std::int64_t> inserer_arc_en_haut(Connexion& c, std::int64_t manga_id, const std::string& titre) {
  const auto rang = TRY(rang_suivant_haut(c, manga_id));
  return inserer(c, SQL_AJOUT_ARC_HAUT, manga_id, rang, &titre);
}

Resultat<std::string> titre_valide(std::string_view titre, std::string_view element, std::optional<std::size_t> max) {
  auto propre = retirer_blancs_unicode(titre);
  // Tested after trimming, so a title made only of blanks is refused like an empty one.
  if (propre.empty()) return Echec(Erreur::refuse("Donne un titre à " + std::string(element) + "."));
  // Cut after trimming, so leading blanks use up none of the limit: 5 spaces and 160 characters
  // keep all 160.
  if (max) propre = premiers_caracteres(propre, *max);
  return std::string(propre);
}

Resultat<std::int64_t> ajouter_partie(Connexion& c, std::int64_t manga_id, std::string_view titre) {
  TRY(lire_manga(c, manga_id));
  const auto propre = TRY(titre_valide(titre, CETTE_PARTIE));
  const auto rang = TRY(rang_suivant_haut(c, manga_id));
  return inserer(c, SQL_AJOUT_PARTIE, manga_id, rang, &propre);
}

Resultat<std::int64_t> ajouter_arc(Connexion& c, std::int64_t manga_id, std::optional<std::int64_t> partie_id,
                                   std::string_view titre) {
  TRY(lire_manga(c, manga_id));
  const auto propre = TRY(titre_valide(titre, CET_ARC));
  if (partie_id) {
    // The insert takes the part's id as given, so the part has to be checked against this manga
    // beforehand.
    TRY(verifier_niveau(c, manga_id, {NiveauPlace::Partie, *partie_id}));
    return inserer(c, SQL_AJOUT_ARC_PARTIE, manga_id, *partie_id, &propre);
  }
  return inserer_arc_en_haut(c, manga_id, propre);
}

Resultat<std::int64_t> ajouter_chapitre_au_bout(Connexion& c, std::int64_t manga_id, const ChapitreAuBout& demande) {
  TRY(lire_manga(c, manga_id));
  const auto propre = TRY(titre_valide(demande.titre, CE_CHAPITRE));
  // Checked before the transaction opens, so a wrong arc starts no write.
  if (demande.arc_id) TRY(verifier_niveau(c, manga_id, {NiveauPlace::Arc, *demande.arc_id}));
  // The arc made for a manga without arcs and its first chapter stand or fall together.
  TransactionEcriture transaction(c);
  std::int64_t arc_id = 0;
  if (demande.arc_id) {
    arc_id = *demande.arc_id;
  } else {
    auto& dernier = c.preparer(SQL_DERNIER_ARC);
    const RemiseAZero raz_dernier(dernier);
    dernier.bind(1, manga_id);
    // No row means that the manga has no arc at all. Parts without arcs do not count, so the first
    // arc goes to the top level even when parts exist.
    if (dernier.executeStep()) {
      arc_id = TRY(lire_ligne_seule<std::int64_t>(dernier));
    } else {
      const auto rang = TRY(rang_suivant_haut(c, manga_id));
      arc_id = inserer(c, SQL_PREMIER_ARC, manga_id, rang, nullptr);
    }
  }
  const auto id = inserer_chapitre_en_fin(c, arc_id, propre);
  // Every earlier return leaves the transaction unconfirmed, including a failure to obtain the
  // rang.
  transaction.valider();
  return id;
}

}  // namespace zarn
