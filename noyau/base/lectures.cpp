/*
 * Loads a project's header with its finished profile, and checks that a chapter belongs to a
 * project. lire_manga reads the title row, then calls lire_profil_manga, which splits the stored
 * tones with decouper_tons. Statements come from the connection's cache and are reset on every
 * exit; text is copied into owned strings first, so results outlive the row.
 */
#include "noyau/base/lectures.hpp"

#include <tuple>

#include "noyau/base/ligne.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_MANGA = "SELECT id, titre FROM manga WHERE id = ?1";
constexpr const char* SQL_PROFIL =
    "SELECT genre, tons, monde, theme, heros FROM manga_profil\n"
    "         WHERE manga_id = ?1 AND parcours_fait = 1";
constexpr const char* SQL_CHAPITRE_DU_MANGA =
    "SELECT ch.id FROM chapitre ch JOIN arc a ON a.id = ch.arc_id\n"
    "WHERE ch.id = ?1 AND a.manga_id = ?2";

}  // namespace

void champs_json(EcrivainJson& e, const MangaLu& m) {
  e("id", m.id);
  e("titre", m.titre);
  e("profil", m.profil);
}

std::vector<std::string> decouper_tons(std::string_view tons) {
  std::vector<std::string> morceaux;
  std::size_t debut = 0;
  // A start equal to the size still runs once, then ends the loop: "a,,b" yields "a" at 0, skips
  // the empty piece at 2, yields "b" at 3, and stops with debut at 5.
  while (debut <= tons.size()) {
    std::size_t virgule = tons.find(',', debut);
    if (virgule == std::string_view::npos) virgule = tons.size();
    if (virgule > debut) morceaux.emplace_back(tons.substr(debut, virgule - debut));
    debut = virgule + 1;
  }
  return morceaux;
}

Resultat<std::optional<ProfilManga>> lire_profil_manga(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_PROFIL);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  if (!st.executeStep()) return std::optional<ProfilManga>{};
  auto [genre, tons, monde, theme, heros] = TRY(lire_ligne<TexteNul, TexteNul, TexteNul, TexteNul, TexteNul>(st));
  ProfilManga p;
  p.genre = std::move(genre);
  // NULL tones give an empty list, as an empty text does.
  p.tons = decouper_tons(tons.value_or(""));
  p.monde = std::move(monde);
  p.theme = std::move(theme);
  p.heros = std::move(heros);
  p.fini = true;
  return std::optional<ProfilManga>(std::move(p));
}

Resultat<MangaLu> lire_manga(Connexion& c, std::int64_t manga_id) {
  MangaLu m;
  auto& st = c.preparer(SQL_MANGA);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  std::tie(m.id, m.titre) = TRY(lire_ligne<std::int64_t, std::string>(st));
  // The values are already copied out; this ends the read of the manga row before the profile
  // statement runs.
  st.reset();
  m.profil = TRY(lire_profil_manga(c, manga_id));
  return m;
}

Resultat<void> verifier_chapitre_du_manga(Connexion& c, std::int64_t manga_id,
                                          std::optional<std::int64_t> chapitre_id) {
  if (!chapitre_id) return {};
  // Bound in the order of the SQL, chapter then manga, the reverse of the parameters.
  if (!ligne_existe(c, SQL_CHAPITRE_DU_MANGA, *chapitre_id, manga_id)) return Echec(Erreur::introuvable());
  return {};
}

}  // namespace zarn
