/*
 * Writes the story cursor and an element's title and summary, refusing through early returns
 * before any statement runs. Both functions first check that the target belongs to the manga. The
 * text change then cleans its input, opens a savepoint, compares the version if one was given,
 * updates and validates, in that order. The version is recomputed from a freshly loaded level
 * page, so it follows whatever that page's fingerprint covers.
 */
#include "serveur/carte_histoire/ecritures.hpp"

#include <string>

#include "noyau/base/base.hpp"
#include "serveur/carte_histoire/niveau.hpp"
#include "serveur/communs/place.hpp"
#include "serveur/communs/version_lue.hpp"
#include "serveur/personnages/creation.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

// The conflict key is the manga, so it keeps a single cursor row: a first call inserts it, later
// ones move it.
constexpr const char* SQL_CURSEUR =
    "INSERT INTO curseur (manga_id, chapitre_id) VALUES (?1, ?2) "
    "ON CONFLICT (manga_id) DO UPDATE SET chapitre_id = excluded.chapitre_id";
// The table comes from the level, never from the request's text.
constexpr const char* SQL_CHANGE_PARTIE = "UPDATE partie SET titre = ?1, resume = ?2 WHERE id = ?3";
constexpr const char* SQL_CHANGE_ARC = "UPDATE arc SET titre = ?1, resume = ?2 WHERE id = ?3";
constexpr const char* SQL_CHANGE_CHAPITRE = "UPDATE chapitre SET titre = ?1, resume = ?2 WHERE id = ?3";

constexpr std::string_view CET_ELEMENT = "cet élément";

const char* requete_changement(NiveauPlace n) {
  switch (n) {
    case NiveauPlace::Partie: return SQL_CHANGE_PARTIE;
    case NiveauPlace::Arc: return SQL_CHANGE_ARC;
    case NiveauPlace::Chapitre: return SQL_CHANGE_CHAPITRE;
  }
  return SQL_CHANGE_CHAPITRE;
}

}  // namespace

Resultat<void> poser_curseur(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id) {
  TRY(verifier_niveau(c, manga_id, {NiveauPlace::Chapitre, chapitre_id}));
  auto& st = c.preparer(SQL_CURSEUR);
  st.bind(1, manga_id);
  st.bind(2, chapitre_id);
  st.exec();
  return {};
}

Resultat<void> changer_niveau(Connexion& c, std::int64_t manga_id, const Place& place, std::string_view titre,
                              std::string_view resume, const std::optional<std::string>& version) {
  TRY(verifier_niveau(c, manga_id, place));
  const auto propre = TRY(titre_valide(titre, CET_ELEMENT));
  // Read inside the write, so that no other writer comes between the check and it.
  PointDeReprise reprise(c);
  // Without a version the page is not loaded at all, and the last write wins.
  if (version) TRY(verifier_version(version, version_niveau(TRY(charger_niveau(c, manga_id, place)))));
  auto& st = c.preparer(requete_changement(place.niveau));
  st.bind(1, propre);
  // Only the ends are trimmed; a summary made of blanks is stored as empty text.
  st.bind(2, std::string(retirer_blancs_unicode(resume)));
  st.bind(3, place.id);
  st.exec();
  reprise.valider();
  return {};
}

}  // namespace zarn
