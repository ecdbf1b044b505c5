/*
 * Counts the idea box in SQL and reads one slice of one of its two lists. Both public readers
 * start from the same count: charger_page_atelier writes the two numbers where the whole page has
 * its ideas, and page_boite takes its total from them and skips the row query when the start lies
 * past it. The count and the slice share one row filter and one filed test, so the totals agree
 * with the rows that paging can reach. A change to either condition must stay in the shared
 * macros.
 */
#include "serveur/atelier/page.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "types/json_direct.hpp"

namespace zarn {

namespace {

// The box's rows (as the workshop's whole page lists them, etat.cpp), joined to the sheet and
// scene a filing looks at.
#define ZARN_BOITE_DEPUIS                                                \
  "FROM idee i LEFT JOIN fiche f ON f.id = i.fiche_id\n"                 \
  "LEFT JOIN scene s ON s.id = i.scene_id AND s.manga_id = i.manga_id\n" \
  "WHERE i.manga_id = ?1\n"                                              \
  "AND (i.statut = 'carnet'\n"                                           \
  "OR (i.statut IN ('brouillon', 'canon') AND (i.place != '' OR i.fiche_id IS NOT NULL)))\n"

// 1 when the row has a filing, as lire_place_boite (etat.cpp) reads it, else 0; a test holds the
// two together on every kind of row.
#define ZARN_BOITE_RANGEE                                      \
  "CASE WHEN i.statut != 'carnet' AND CASE i.place\n"          \
  "  WHEN 'personnage' THEN i.fiche_id IS NOT NULL\n"          \
  "  WHEN 'symbole' THEN 1\n"                                  \
  "  WHEN 'etape' THEN i.etape != '' OR f.genre IS NOT NULL\n" \
  "  WHEN 'scene' THEN s.id IS NOT NULL\n"                     \
  "  WHEN 'monde' THEN 1\n"                                    \
  "  WHEN 'fiche' THEN i.fiche_id IS NOT NULL\n"               \
  "  ELSE f.genre IS NOT NULL END\n"                           \
  "THEN 1 ELSE 0 END"

// An empty box makes sum() NULL, which coalesce turns into 0.
constexpr const char* SQL_COMPTE = "SELECT count(*), coalesce(sum(" ZARN_BOITE_RANGEE "), 0)\n" ZARN_BOITE_DEPUIS;
// ecrire_idees_boite depends on this column order. The filed test yields 1 or 0 and is compared
// with ?2, so one statement serves both lists.
constexpr const char* SQL_PAGE =
    "SELECT i.id, i.texte, i.cree_le, i.place, i.etape, i.fiche_id, s.id, i.statut, f.genre\n" ZARN_BOITE_DEPUIS
    "AND (" ZARN_BOITE_RANGEE
    ") = ?2\n"
    "ORDER BY i.id DESC LIMIT ?3 OFFSET ?4";

#undef ZARN_BOITE_DEPUIS
#undef ZARN_BOITE_RANGEE

struct CompteBoite {
  std::uint64_t attente = 0;  // ideas without a (valid) filing
  std::uint64_t rangees = 0;
};

Resultat<CompteBoite> compter_boite(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_COMPTE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  CompteBoite n;
  if (st.executeStep()) {
    const auto [tout, rangees] = TRY(lire_ligne<std::int64_t, std::int64_t>(st));
    // Negative values are raised to 0 before the cast, which would otherwise turn them into huge
    // unsigned counts.
    const auto t = static_cast<std::uint64_t>(std::max<std::int64_t>(0, tout));
    n.rangees = static_cast<std::uint64_t>(std::max<std::int64_t>(0, rangees));
    // The waiting ideas are the remainder: 10 rows with 4 filed leave 6. The min keeps the
    // unsigned subtraction from wrapping below zero.
    n.attente = t - std::min(t, n.rangees);
  }
  return n;
}

}  // namespace

std::optional<ListeBoite> lire_liste_boite(std::string_view texte) {
  if (texte == "attente") return ListeBoite::Attente;
  if (texte == "rangees") return ListeBoite::Rangees;
  return std::nullopt;
}

Resultat<std::string> charger_page_atelier(Connexion& c, std::int64_t manga_id) {
  const EtatAtelier e = TRY(charger_atelier(c, manga_id));
  const CompteBoite n = TRY(compter_boite(c, manga_id));
  std::string s;
  // The callback supplies only the value of the box, for example {"attente":6,"rangees":4};
  // ecrire_page_atelier writes everything around it.
  ecrire_page_atelier(s, e, [&](std::string& t) {
    ecrire_champ(t, "{\"attente\":", n.attente);
    ecrire_champ(t, ",\"rangees\":", n.rangees);
    t += '}';
  });
  return s;
}

Resultat<std::string> page_boite(Connexion& c, std::int64_t manga_id, ListeBoite liste, std::uint64_t debut,
                                 std::uint64_t nombre) {
  // Without this check an unknown project would count 0 ideas and pass for an empty box.
  TRY(lire_manga(c, manga_id));
  const CompteBoite n = TRY(compter_boite(c, manga_id));
  const std::uint64_t total = liste == ListeBoite::Attente ? n.attente : n.rangees;
  std::string s = "{\"idees\":[";
  // This also keeps the cast of `debut` below in range, since the total comes from a signed 64-bit
  // count.
  if (debut < total) {
    // Filed ideas carry no suggestion: the classifier is built only for a page of waiting ideas.
    std::vector<IdNom> personnages, scenes;
    // Stays empty for the filed list, which then passes a null classifier. The two name lists are
    // declared first and so outlive it.
    std::optional<ClasseurRangement> classeur;
    if (liste == ListeBoite::Attente) {
      personnages = TRY(lister_personnages_atelier(c, manga_id));
      scenes = TRY(lister_scenes_atelier(c, manga_id));
      classeur.emplace(personnages, scenes);
    }
    auto& st = c.preparer(SQL_PAGE);
    st.bind(1, manga_id);
    st.bind(2, liste == ListeBoite::Rangees ? 1 : 0);
    // A request for 0 ideas reads 1, and a request for 500 reads 200.
    st.bind(3, static_cast<std::int64_t>(std::clamp<std::uint64_t>(nombre, 1, IDEES_BOITE_MAX)));
    st.bind(4, static_cast<std::int64_t>(debut));
    ecrire_idees_boite(st, classeur ? &*classeur : nullptr, s);
    st.reset();
  }
  // The start is echoed even past the end: 80 asked of a list of 50 gives no ideas, "debut" 80 and
  // "total" 50.
  ecrire_champ(s, "],\"debut\":", debut);
  ecrire_champ(s, ",\"total\":", total);
  s += '}';
  return s;
}

}  // namespace zarn
