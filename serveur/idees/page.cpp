#include "serveur/idees/page.hpp"

#include <algorithm>
#include <limits>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/http/requete.hpp"
#include "serveur/idees/comptes.hpp"
#include "serveur/idees/listes.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

// The statements of one list: the count and the page, without and with the search (?2). The
// page size and the offset are bound too (?3, ?4).
struct Requetes {
  const char* compte;
  const char* page;
  const char* compte_cherche;
  const char* page_cherche;
};

#define CHERCHE " AND texte LIKE ?2 ESCAPE '\\'"
#define COMPTE(condition) "SELECT COUNT(*) FROM idee WHERE " condition
#define PAGE(condition) "SELECT " COLONNES_IDEE " FROM idee WHERE " condition " ORDER BY id DESC LIMIT ?3 OFFSET ?4"
// The kept ideas as two ranges of one status each, merged in id order from their index: a far
// page is reached by stepping, not by sorting the whole list first.
#define PAGE_GARDEES(condition)                                    \
  "SELECT " COLONNES_IDEE " FROM idee WHERE " condition            \
  " AND statut = 'brouillon'"                                      \
  " UNION ALL SELECT " COLONNES_IDEE " FROM idee WHERE " condition \
  " AND statut = 'canon'"                                          \
  " ORDER BY id DESC LIMIT ?3 OFFSET ?4"
#define GARDEES " AND statut IN " STATUTS_GARDES

constexpr Requetes RESERVE = {
    COMPTE("manga_id = ?1 AND statut = 'reserve'"), PAGE("manga_id = ?1 AND statut = 'reserve'"),
    COMPTE("manga_id = ?1 AND statut = 'reserve'" CHERCHE), PAGE("manga_id = ?1 AND statut = 'reserve'" CHERCHE)};
constexpr Requetes DE_FICHE = {COMPTE("fiche_id = ?1" GARDEES), PAGE_GARDEES("fiche_id = ?1"),
                               COMPTE("fiche_id = ?1" GARDEES CHERCHE), PAGE_GARDEES("fiche_id = ?1" CHERCHE)};
constexpr Requetes RANGEES = {COMPTE("manga_id = ?1 AND fiche_id IS NOT NULL" GARDEES),
                              PAGE_GARDEES("manga_id = ?1 AND fiche_id IS NOT NULL"),
                              COMPTE("manga_id = ?1 AND fiche_id IS NOT NULL" GARDEES CHERCHE),
                              PAGE_GARDEES("manga_id = ?1 AND fiche_id IS NOT NULL" CHERCHE)};

#undef GARDEES
#undef PAGE_GARDEES
#undef PAGE
#undef COMPTE
#undef CHERCHE

const Requetes& requetes_de(ListeIdees::Genre genre) {
  switch (genre) {
    case ListeIdees::Genre::Reserve: return RESERVE;
    case ListeIdees::Genre::DeFiche: return DE_FICHE;
    case ListeIdees::Genre::Rangees: break;
  }
  return RANGEES;
}

// "%", then the text with "%", "_" and "\" escaped by "\", then "%".
std::string motif_like(std::string_view texte) {
  std::string motif = "%";
  for (char ch : texte) {
    if (ch == '%' || ch == '_' || ch == '\\') motif += '\\';
    motif += ch;
  }
  motif += '%';
  return motif;
}

}  // namespace

std::optional<ListeIdees> lire_liste(std::string_view texte) {
  if (texte == "reserve") return ListeIdees{ListeIdees::Genre::Reserve, 0};
  if (texte == "rangees") return ListeIdees{ListeIdees::Genre::Rangees, 0};
  constexpr std::string_view FICHE = "fiche:";
  if (!texte.starts_with(FICHE)) return std::nullopt;
  const auto id = http::entier_decimal(texte.substr(FICHE.size()));
  if (!id) return std::nullopt;
  return ListeIdees{ListeIdees::Genre::DeFiche, *id};
}

void champs_json(EcrivainJson& e, const PageIdees& page) {
  e("idees", page.idees);
  e("debut", page.debut);
  e("total", page.total);
}

Resultat<PageIdees> page_idees(Connexion& c, std::int64_t manga_id, const ListeIdees& liste, std::string_view cherche,
                               std::uint64_t debut, std::uint64_t nombre) {
  TRY(lire_manga(c, manga_id));
  std::int64_t valeur = manga_id;
  if (liste.genre == ListeIdees::Genre::DeFiche) valeur = TRY(charger_fiche(c, manga_id, liste.fiche_id)).id;
  const Requetes& sql = requetes_de(liste.genre);
  const std::string_view texte = retirer_blancs_unicode(cherche);
  const bool cherchee = !texte.empty();
  const std::string motif = cherchee ? motif_like(texte) : std::string();
  // Past the signed range no list reaches anyway: the database takes only signed offsets.
  const auto decalage =
      static_cast<std::int64_t>(std::min<std::uint64_t>(debut, std::numeric_limits<std::int64_t>::max()));
  const auto taille = static_cast<std::int64_t>(std::clamp<std::uint64_t>(nombre, 1, NOMBRE_MAX));

  PageIdees page;
  page.debut = debut;
  auto& lignes = c.preparer(cherchee ? sql.page_cherche : sql.page);
  lignes.bind(1, valeur);
  if (cherchee) lignes.bind(2, motif);
  lignes.bind(3, taille);
  lignes.bind(4, decalage);
  page.idees = TRY(collecter_idees(lignes));
  // A page that is not full and not past the end closes the list: its end is the total, and a
  // rare search is read once instead of twice.
  if (page.idees.size() < static_cast<std::size_t>(taille) && (!page.idees.empty() || debut == 0)) {
    page.total = debut + page.idees.size();
    return page;
  }
  // The project's lists without a search take their total from the kept counts.
  if (!cherchee && liste.genre != ListeIdees::Genre::DeFiche) {
    const ComptesIdees comptes = TRY(comptes_idees(c, manga_id));
    page.total = static_cast<std::uint64_t>(liste.genre == ListeIdees::Genre::Reserve
                                                ? comptes.total({"reserve"})
                                                : comptes.total({"brouillon", "canon"}, true));
    return page;
  }
  auto& compte = c.preparer(cherchee ? sql.compte_cherche : sql.compte);
  const RemiseAZero raz_compte(compte);
  compte.bind(1, valeur);
  if (cherchee) compte.bind(2, motif);
  compte.executeStep();
  page.total = static_cast<std::uint64_t>(TRY(lire_ligne_seule<std::int64_t>(compte)));
  return page;
}

}  // namespace zarn
