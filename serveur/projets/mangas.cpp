#include "serveur/projets/mangas.hpp"

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/projets/profil.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_AJOUT = "INSERT INTO manga (titre) VALUES (?1)";
// Every manga with its finished profile, if any, in one statement: the same rows and profiles as
// reading the list and then each profile, in a third of the time for a thousand projects, and
// one snapshot by construction.
constexpr const char* SQL_LISTE =
    "SELECT m.id, m.titre, p.genre, p.tons, p.monde, p.theme, p.heros, p.manga_id IS NOT NULL\n"
    "  FROM manga m LEFT JOIN manga_profil p ON p.manga_id = m.id AND p.parcours_fait = 1\n"
    " ORDER BY m.id";

// The trimmed title, else one made from the genre key exactly as received.
std::string titre_nouveau_manga(std::string_view titre, const std::optional<std::string>& genre) {
  auto propre = retirer_blancs_unicode(titre);
  if (!propre.empty()) return std::string(propre);
  if (genre) {
    if (const auto* choix = choix_par_cle(CHOIX_GENRE, *genre))
      return "Mon " + std::string(choix->libelle) + " sans titre";
  }
  return "Mon manga sans titre";
}

}  // namespace

Resultat<std::vector<MangaLu>> lister_mangas(Connexion& c) {
  std::vector<MangaLu> mangas;
  auto& st = c.preparer(SQL_LISTE);
  const RemiseAZero raz(st);
  while (st.executeStep()) {
    auto [id, titre, genre, tons, monde, theme, heros, profil] =
        TRY((lire_ligne<std::int64_t, std::string, TexteNul, TexteNul, TexteNul, TexteNul, TexteNul, bool>(st)));
    MangaLu& m = mangas.emplace_back();
    m.id = id;
    m.titre = std::move(titre);
    if (profil) {
      auto& p = m.profil.emplace();
      p.genre = std::move(genre);
      if (tons) p.tons = decouper_tons(*tons);
      p.monde = std::move(monde);
      p.theme = std::move(theme);
      p.heros = std::move(heros);
      p.fini = true;
    }
  }
  return mangas;
}

Resultat<MangaLu> creer_manga(Connexion& c, std::string_view titre) {
  auto propre = retirer_blancs_unicode(titre);
  if (propre.empty()) return Echec(Erreur::refuse("Le titre est vide."));
  MangaLu m;
  m.titre = std::string(propre);
  auto& st = c.preparer(SQL_AJOUT);
  st.bind(1, m.titre);
  st.exec();
  m.id = c.getLastInsertRowid();
  return m;
}

Resultat<MangaLu> creer_manga_avec_profil(Connexion& c, NouveauManga demande) {
  // Chosen from the genre as received, before the profile is cleaned and checked.
  auto titre = titre_nouveau_manga(demande.titre, demande.profil.genre);
  TransactionEcriture transaction(c);
  auto manga = TRY(creer_manga(c, titre));
  manga.profil = TRY(enregistrer_profil(c, manga.id, std::move(demande.profil)));
  transaction.valider();
  return manga;
}

}  // namespace zarn
