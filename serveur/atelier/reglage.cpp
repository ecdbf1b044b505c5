// The story genre and the format of the work, kept in the project's profile row.
#include <algorithm>
#include <array>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/atelier/ecritures.hpp"
#include "serveur/communs/version_lue.hpp"

namespace zarn {

namespace {

// Story genres, then the three publics the profile also knows. Exact bytes.
constexpr std::array<std::string_view, 15> GENRES_REGLAGE{"",        "action",   "polar",   "mythe",   "drame",
                                                          "romance", "fantasy",  "horreur", "comedie", "tranche",
                                                          "sf",      "thriller", "shonen",  "seinen",  "shojo"};

// A public replaces the profile's; a story genre leaves it (COALESCE with NULL).
constexpr const char* SQL_REGLAGE =
    "INSERT INTO manga_profil (manga_id, genre_recit, format, genre, parcours_fait)\n"
    "VALUES (?1, ?2, ?3, ?4, 0)\n"
    "ON CONFLICT (manga_id) DO UPDATE SET genre_recit = ?2, format = ?3,\n"
    "genre = COALESCE(?4, genre)";

}  // namespace

Resultat<void> regler_atelier_sans_etat(Connexion& c, std::int64_t manga_id, const ReglageAtelier& r) {
  TRY(lire_manga(c, manga_id));
  if (std::find(GENRES_REGLAGE.begin(), GENRES_REGLAGE.end(), r.genre) == GENRES_REGLAGE.end())
    return Echec(Erreur::refuse(std::string(PHRASE_GENRE_INCONNU)));
  // One statement: the check and the write under the caller's lock, no other writer between.
  PointDeReprise reprise(c);
  if (r.version) TRY(verifier_version_de(r.version, TRY(charger_atelier(c, manga_id)).reglage));
  const std::optional<std::string_view> public_ = genre_atelier_du_public(r.genre);
  auto& st = c.preparer(SQL_REGLAGE);
  st.bind(1, manga_id);
  st.bind(2, public_ ? std::string() : r.genre);
  st.bind(3, std::string(cle(r.format)));
  if (public_)
    st.bind(4, std::string(*public_));
  else
    st.bind(4);
  st.exec();
  reprise.valider();
  return {};
}

Resultat<std::string> regler_atelier(Connexion& c, std::int64_t manga_id, const ReglageAtelier& r,
                                     const Deversoir& deversoir) {
  TRY(regler_atelier_sans_etat(c, manga_id, r));
  return page_atelier(c, manga_id, deversoir);
}

}  // namespace zarn
