// The author's answers to the three questions of each workshop genre.
#include <algorithm>
#include <array>

#include "noyau/base/lectures.hpp"
#include "serveur/atelier/ecritures.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::array<std::string_view, 14> GENRES_QUESTIONS{"action",  "shonen",  "seinen",  "polar",   "mythe",
                                                            "drame",   "shojo",   "romance", "fantasy", "horreur",
                                                            "comedie", "tranche", "sf",      "thriller"};
// Questions are numbered from 0, so 0, 1 and 2 are accepted and 3 is already not found.
constexpr std::uint64_t QUESTIONS_PAR_GENRE = 3;
constexpr std::size_t LONGUEUR_REPONSE = 4000;

constexpr const char* SQL_EFFACER =
    "DELETE FROM atelier_reponse_genre WHERE manga_id = ?1 AND genre = ?2 AND question = ?3";
// A second answer to the same question replaces the text in place. The conflict target needs a
// unique key on exactly these three columns, or SQLite rejects the statement.
constexpr const char* SQL_ECRIRE =
    "INSERT INTO atelier_reponse_genre (manga_id, genre, question, texte) VALUES (?1, ?2, ?3, ?4)\n"
    "ON CONFLICT (manga_id, genre, question) DO UPDATE SET texte = excluded.texte";

}  // namespace

Resultat<void> repondre_genre_sans_etat(Connexion& c, std::int64_t manga_id, const ReponseGenre& r) {
  TRY(lire_manga(c, manga_id));
  // A genre or a question outside the lists is a missing element, not a refused input.
  if (std::find(GENRES_QUESTIONS.begin(), GENRES_QUESTIONS.end(), r.genre) == GENRES_QUESTIONS.end())
    return Echec(Erreur::introuvable());
  if (r.question >= QUESTIONS_PAR_GENRE) return Echec(Erreur::introuvable());
  const std::string texte = nettoyer_champ(r.texte, LONGUEUR_REPONSE);
  // The choice rests on the cleaned text, not the raw one. An answer that cleaning leaves empty
  // deletes its row, and deleting an answer that was never given still succeeds.
  auto& st = c.preparer(texte.empty() ? SQL_EFFACER : SQL_ECRIRE);
  st.bind(1, manga_id);
  st.bind(2, r.genre);
  st.bind(3, static_cast<std::int64_t>(r.question));
  // SQL_EFFACER has no fourth parameter, so binding one there would fail.
  if (!texte.empty()) st.bind(4, texte);
  st.exec();
  return {};
}

Resultat<std::string> repondre_genre(Connexion& c, std::int64_t manga_id, const ReponseGenre& r,
                                     const Deversoir& deversoir) {
  // The write comes first so that the page shows the new answer, and a refusal returns before any
  // piece leaves through `deversoir`.
  TRY(repondre_genre_sans_etat(c, manga_id, r));
  return page_atelier(c, manga_id, deversoir);
}

}  // namespace zarn
