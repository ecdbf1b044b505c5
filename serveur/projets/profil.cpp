/*
 * Stores a manga's title and questionnaire answers and reads them back for the screen. A save runs
 * in one write transaction: it reads the current state, writes the title and the answers, then
 * checks the caller's version before validating. enregistrer_profil opens no transaction of its
 * own, so a manga creation can call it inside its own.
 */
#include "serveur/projets/profil.hpp"

#include "noyau/base/base.hpp"
#include "serveur/communs/version_lue.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_PROFIL =
    "INSERT INTO manga_profil (manga_id, genre, tons, monde, theme, heros, parcours_fait)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1)\n"
    "ON CONFLICT (manga_id) DO UPDATE SET genre = ?2, tons = ?3, monde = ?4, theme = ?5,\n"
    "heros = ?6, parcours_fait = 1";

constexpr const char* SQL_TITRE = "UPDATE manga SET titre = ?1 WHERE id = ?2";

}  // namespace

Resultat<ProfilManga> enregistrer_profil(Connexion& c, std::int64_t manga_id, ProfilManga profil) {
  if (auto refus = valider_profil(profil)) return Echec(Erreur::refuse(std::move(*refus)));
  // No tones leaves this empty and the column NULL; "a" and "b" are stored as "a,b".
  std::optional<std::string> tons;
  for (const auto& ton : profil.tons) {
    if (tons)
      *tons += ',';
    else
      tons.emplace();
    *tons += ton;
  }
  auto& st = c.preparer(SQL_PROFIL);
  st.bind(1, manga_id);
  lier(st, 2, profil.genre);
  lier(st, 3, tons);
  lier(st, 4, profil.monde);
  lier(st, 5, profil.theme);
  lier(st, 6, profil.heros);
  st.exec();
  profil.fini = true;
  return profil;
}

Resultat<ProfilEcran> lire_profil_ecran(Connexion& c, std::int64_t manga_id) {
  auto manga = TRY(lire_manga(c, manga_id));
  return ProfilEcran{std::move(manga.titre), manga.profil.value_or(ProfilManga{})};
}

// The version is compared with lu, read before the title update; a later read would already
// contain this save's own changes and no longer match.
Resultat<MangaLu> sauver_profil(Connexion& c, std::int64_t manga_id, NouveauManga demande,
                                const std::optional<std::string>& version) {
  TransactionEcriture transaction(c);
  // The manga is looked up before the answers are checked: an unknown manga is 404, never 422.
  const auto lu = TRY(lire_profil_ecran(c, manga_id));
  auto titre = retirer_blancs_unicode(demande.titre);
  // A blank title keeps the current one.
  if (!titre.empty()) {
    auto& st = c.preparer(SQL_TITRE);
    st.bind(1, std::string(titre));
    st.bind(2, manga_id);
    st.exec();
  }
  TRY(enregistrer_profil(c, manga_id, std::move(demande.profil)));
  // After the answers' own refusals, which say more to the author; nothing is kept when it fails.
  TRY(verifier_version_de(version, lu));
  auto manga = TRY(lire_manga(c, manga_id));
  transaction.valider();
  return manga;
}

}  // namespace zarn
