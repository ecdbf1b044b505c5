/*
 * Turns a raw search hit into a described passage: where it comes from in words, the page to open,
 * and the sheets and place it concerns. charger_ordre_histoire must run first, since its numbered
 * parts, arcs and chapters supply the labels and positions used afterwards. decrire_source then
 * splits the hit's rowid into an element id and a kind, and builds the description from the hit's
 * title, the loaded order or one more query, depending on the kind. Where that query finds no row,
 * the hit yields an empty optional rather than an error.
 */
#include "serveur/communs/sources.hpp"

#include <array>

#include "noyau/base/colonnes.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/faits_bible.hpp"
#include "serveur/communs/ordre.hpp"
#include "types/casse.hpp"
#include "types/enumerations.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

// Starts from the arcs, so an arc without chapters still gives one row, with a NULL chapter, and
// an arc outside any part is kept too.
constexpr const char* SQL_ORDRE =
    "SELECT ch.id, ch.titre, a.id, a.titre, p.id, p.titre FROM arc a\n"
    "             LEFT JOIN partie p ON p.id = a.partie_id\n"
    "             LEFT JOIN chapitre ch ON ch.arc_id = a.id\n"
    "             WHERE a.manga_id = ?1 ORDER BY " POSITION_CHAPITRE;
constexpr const char* SQL_PARTIES = "SELECT id, titre FROM partie WHERE manga_id = ?1";

// The left joins keep an idea that has no sheet and no place. The subquery's LIMIT 1 reduces
// several answers tied to the idea to a single step.
constexpr const char* SQL_IDEE =
    "SELECT i.statut, i.fiche_id, f.nom, ip.partie_id, ip.arc_id, ip.chapitre_id,\n"
    "                        (SELECT etape FROM histoire_reponse WHERE idee_id = i.id LIMIT 1)\n"
    "                 FROM idee i LEFT JOIN fiche f ON f.id = i.fiche_id\n"
    "                 LEFT JOIN idee_place ip ON ip.idee_id = i.id WHERE i.id = ?1";
constexpr const char* SQL_LIEN = "SELECT de, vers FROM relation WHERE id = ?1";
// Inner joins here: if the link or either of its sheets is gone there is no row, and the passage
// is dropped.
constexpr const char* SQL_EVOLUTION =
    "SELECT e.chapitre_id, r.de, r.vers, fd.nom, fv.nom FROM relation_etat e\n"
    "                 JOIN relation r ON r.id = e.relation_id\n"
    "                 JOIN fiche fd ON fd.id = r.de JOIN fiche fv ON fv.id = r.vers WHERE e.id = ?1";
constexpr const char* SQL_RESUME =
    "SELECT r.fiche_id, f.nom, r.arc_id FROM resume r\n"
    "                 LEFT JOIN fiche f ON f.id = r.fiche_id WHERE r.id = ?1";
constexpr const char* SQL_REPERE =
    "SELECT ca.nom, e.fiche_id FROM epingle e JOIN carte ca ON ca.id = e.carte_id\n"
    "                 WHERE e.id = ?1";
constexpr const char* SQL_DISCUSSION = "SELECT genre, cree_le FROM discussion WHERE id = ?1";
constexpr const char* SQL_FAIT = "SELECT classe FROM fait WHERE id = ?1";

constexpr std::size_t COUPE_TITRE = 50;
constexpr std::size_t COUPE_REPERE = 40;
constexpr std::size_t COUPE_SOURCE_FAIT = 40;

// Indexed by the numeric value of GenreTrouve, so the two orders must change together. These
// positions are not the kind codes of a rowid: "idee" is at index 3 here, but its code is 1.
constexpr std::array<std::string_view, 12> TEXTES_GENRE{"fait",      "fiche",  "reponse",  "idee",
                                                        "partie",    "arc",    "chapitre", "lien",
                                                        "evolution", "resume", "repere",   "discussion"};

// route(7, "bible") gives "#/m/7/bible".
std::string route(std::int64_t manga_id, std::string_view suite) {
  return "#/m/" + std::to_string(manga_id) + "/" + std::string(suite);
}

std::string route_niveau(std::int64_t manga_id, const Place& place) {
  return route(manga_id, "histoire/" + std::string(cle(place.niveau)) + "/" + std::to_string(place.id));
}

// try_emplace leaves an existing entry alone, so the first call for an id decides its number.
// charger_ordre_histoire depends on this: an arc comes back on one row per chapter and must keep
// the number of its first row.
void inserer(std::unordered_map<std::int64_t, ElementOrdre>& table, std::int64_t id, std::uint64_t numero,
             std::string titre) {
  table.try_emplace(id, ElementOrdre{numero, std::move(titre)});
}

// The statement of one kind, bound to the element's id, stepped to its row; false when there is none.
// The caller resets it (a RemiseAZero over it).
bool ligne_element(SQLite::Statement& st, std::int64_t id) {
  st.bind(1, id);
  return st.executeStep();
}

// p arrives with the excerpt, rank and text already filled in by decrire_source; this adds the
// rest and returns it.
Resultat<std::optional<PassageDecrit>> decrire_idee(Connexion& c, std::int64_t m, const OrdreHistoire& ordre,
                                                    std::int64_t id, PassageDecrit p) {
  auto& st = c.preparer(SQL_IDEE);
  const RemiseAZero raz(st);
  if (!ligne_element(st, id)) return std::nullopt;
  const auto [statut, fiche_id, nom, partie, arc, chapitre, etape] =
      TRY(lire_ligne<std::string, EntierNul, TexteNul, EntierNul, EntierNul, EntierNul, TexteNul>(st));

  // The narrowest place wins: a chapter over an arc, an arc over a part.
  if (chapitre)
    p.place = Place{NiveauPlace::Chapitre, *chapitre};
  else if (arc)
    p.place = Place{NiveauPlace::Arc, *arc};
  else if (partie)
    p.place = Place{NiveauPlace::Partie, *partie};
  // The sheet is recorded whatever origin is chosen below, so an idea shown as a lesson's answer
  // still counts for its sheet.
  if (fiche_id) p.fiches.push_back(*fiche_id);
  p.cible = "idee-" + std::to_string(id);
  p.genre = GenreTrouve::Idee;

  // The first origin that applies is used: lesson, sheet, place, session notebook, then the
  // reserve. A step whose key matches no lesson falls through to the next test instead of failing.
  // Only the lesson branch changes the kind, from Idee to Reponse.
  if (const auto lecon = etape ? lecon_numerotee(*etape) : std::nullopt) {
    p.origine = "mode Histoire, " + std::string(lecon->first->titre);
    p.aller = route(m, "histoire/" + std::to_string(lecon->second));
    p.genre = GenreTrouve::Reponse;
  } else if (fiche_id && nom) {
    p.origine = "fiche " + *nom;
    p.aller = route(m, "fiche/" + std::to_string(*fiche_id));
  } else if (p.place) {
    p.origine = libelle_element(ordre, *p.place);
    p.aller = route_niveau(m, *p.place);
  } else if (statut == "carnet") {
    p.origine = "carnet de la séance";
    p.aller = route(m, "idees/seance");
  } else {
    p.origine = "réserve d'idées";
    p.aller = route(m, "idees/reserve");
  }
  return p;
}

Resultat<std::optional<PassageDecrit>> decrire_resume(Connexion& c, std::int64_t m, const OrdreHistoire& ordre,
                                                      std::int64_t id, PassageDecrit p) {
  auto& st = c.preparer(SQL_RESUME);
  const RemiseAZero raz(st);
  if (!ligne_element(st, id)) return std::nullopt;
  const auto [fiche_id, nom, arc_id] = TRY(lire_ligne<EntierNul, TexteNul, EntierNul>(st));
  p.genre = GenreTrouve::Resume;
  // A summary belongs to a sheet or to an arc. When the row names neither, or its sheet no longer
  // has a row to give a name, and there is no arc, nothing useful can be described and the hit is
  // dropped.
  if (fiche_id && nom) {
    p.origine = "résumé de la fiche " + *nom;
    p.aller = route(m, "fiche/" + std::to_string(*fiche_id));
    p.fiches.push_back(*fiche_id);
  } else if (arc_id) {
    p.place = Place{NiveauPlace::Arc, *arc_id};
    p.origine = "résumé de l'" + libelle_element(ordre, *p.place);
    p.aller = route_niveau(m, *p.place);
  } else {
    return std::nullopt;
  }
  return p;
}

}  // namespace

std::string_view texte_genre_trouve(GenreTrouve genre) { return TEXTES_GENRE[static_cast<std::size_t>(genre)]; }

// Gives each chapter its rank in the whole story, and each arc and part the rank of its first
// chapter. Parts that no arc refers to are added at the end with number 0, which
// position_dans_ordre reads as "no position".
Resultat<OrdreHistoire> charger_ordre_histoire(Connexion& c, std::int64_t manga_id) {
  OrdreHistoire ordre;
  {
    auto& st = c.preparer(SQL_ORDRE);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    std::uint64_t compteur = 0;
    while (st.executeStep()) {
      // r is the number the next chapter would take, and compteur moves only when the row has one.
      // Take arc A with two chapters, B with none and C with one: the chapters get 1, 2 and 3, A
      // gets 1, and both B and C get 3.
      const std::uint64_t r = compteur + 1;
      auto [chapitre, titre_chapitre, arc, titre_arc, partie, titre_partie] =
          TRY(lire_ligne<EntierNul, TexteNul, std::int64_t, std::string, EntierNul, TexteNul>(st));
      inserer(ordre.arcs, arc, r, std::move(titre_arc));
      if (partie && titre_partie) inserer(ordre.parties, *partie, r, *titre_partie);
      if (chapitre && titre_chapitre) {
        inserer(ordre.chapitres, *chapitre, r, *titre_chapitre);
        compteur = r;
      }
    }
  }
  // Must come after the first pass: parts that already have a number keep it, and only the missing
  // ones enter with 0.
  auto& st = c.preparer(SQL_PARTIES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    auto [partie, titre] = TRY(lire_ligne<std::int64_t, std::string>(st));
    inserer(ordre.parties, partie, 0, std::move(titre));
  }
  return ordre;
}

namespace {

const std::unordered_map<std::int64_t, ElementOrdre>& table_du_niveau(const OrdreHistoire& ordre, NiveauPlace niveau) {
  switch (niveau) {
    case NiveauPlace::Partie: return ordre.parties;
    case NiveauPlace::Arc: return ordre.arcs;
    // Chapters leave the switch for the return after it, so the function has a result on every
    // path.
    case NiveauPlace::Chapitre: break;
  }
  return ordre.chapitres;
}

const ElementOrdre* element(const OrdreHistoire& ordre, const Place& place) {
  const auto& table = table_du_niveau(ordre, place.niveau);
  const auto it = table.find(place.id);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace

// Empty both for an element absent from the order and for a part without arcs; the latter still
// has a title for libelle_element.
std::optional<std::uint64_t> position_dans_ordre(const OrdreHistoire& ordre, const Place& place) {
  const ElementOrdre* e = element(ordre, place);
  if (e == nullptr || e->numero == 0) return std::nullopt;
  return e->numero;
}

// An element missing from the order gets a general label such as "un arc", so a description never
// fails for want of a title. Only chapters show their number.
std::string libelle_element(const OrdreHistoire& ordre, const Place& place) {
  const ElementOrdre* e = element(ordre, place);
  switch (place.niveau) {
    case NiveauPlace::Partie: return e ? "partie " + couper_texte(e->titre, COUPE_TITRE) : "une partie";
    case NiveauPlace::Arc: return e ? "arc " + couper_texte(e->titre, COUPE_TITRE) : "un arc";
    case NiveauPlace::Chapitre: break;
  }
  return e ? "chapitre " + std::to_string(e->numero) + " — " + couper_texte(e->titre, COUPE_TITRE) : "un chapitre";
}

std::optional<std::pair<const Lecon*, std::size_t>> lecon_numerotee(std::string_view cle) {
  const auto trouvee = lecon_par_cle(cle);
  if (!trouvee) return std::nullopt;
  // Lessons are numbered from 1 for the reader: position 0 becomes 1, which also goes into the
  // page address.
  return std::pair{&trouvee->lecon, position_lecon(trouvee->lecon) + 1};
}

// Shortens a timestamp to day and month: "YYYY-MM-DD hh:mm" gives "DD/MM". The pieces are not
// checked to be digits.
std::string jour_et_mois(std::string_view cree_le) {
  std::string_view pris = cree_le;
  // Cuts after ten bytes only where a UTF-8 character ends: a byte of the form 10xxxxxx at index
  // 10 would mean the cut splits one. In that case, or with fewer than ten bytes, the whole text
  // is split instead.
  if (cree_le.size() >= 10 && (cree_le.size() == 10 || (static_cast<unsigned char>(cree_le[10]) & 0xC0) != 0x80))
    pris = cree_le.substr(0, 10);
  std::vector<std::string_view> morceaux;
  for (std::size_t debut = 0;;) {
    const std::size_t tiret = pris.find('-', debut);
    morceaux.push_back(pris.substr(debut, tiret == std::string_view::npos ? std::string_view::npos : tiret - debut));
    if (tiret == std::string_view::npos) break;
    debut = tiret + 1;
  }
  // Without two hyphens there is no day to pick, so the input comes back whole, not the ten-byte
  // cut.
  if (morceaux.size() < 3) return std::string(cree_le);
  return std::string(morceaux[2]) + "/" + std::string(morceaux[1]);
}

Resultat<std::optional<PassageDecrit>> decrire_source(Connexion& c, std::int64_t m, const OrdreHistoire& ordre,
                                                      ResultatCherche hit) {
  // The rowid packs two values: the low four bits are the kind, the rest the element's id. 37 is 2
  // * 16 + 5, so it means kind 5, a summary, with id 2.
  const std::int64_t id = hit.rowid >> 4;
  const std::int64_t genre = hit.rowid & 15;
  PassageDecrit p;
  p.extrait = std::move(hit.extrait);
  p.rang = hit.rang;
  // A hit with a blank body shows its title instead. The title is copied, not moved, because the
  // cases below still read it through the reference.
  p.texte = que_des_blancs(hit.texte) ? hit.titre : std::move(hit.texte);
  const std::string& titre = hit.titre;

  switch (genre) {
    case 1: return decrire_idee(c, m, ordre, id, std::move(p));
    case 2:
      // No query is needed: the hit's title is the sheet's name and the id leads to its page.
      p.origine = "fiche " + titre;
      p.aller = route(m, "fiche/" + std::to_string(id));
      p.fiches.push_back(id);
      p.genre = GenreTrouve::Fiche;
      return p;
    case 3: {
      auto& st = c.preparer(SQL_LIEN);
      const RemiseAZero raz(st);
      if (!ligne_element(st, id)) return std::nullopt;
      const auto [de, vers] = TRY(lire_ligne<std::int64_t, std::int64_t>(st));
      p.fiches = {de, vers};
      p.origine = "lien " + titre;
      p.aller = route(m, "personnages");
      p.genre = GenreTrouve::Lien;
      return p;
    }
    case 4: {
      auto& st = c.preparer(SQL_EVOLUTION);
      const RemiseAZero raz(st);
      if (!ligne_element(st, id)) return std::nullopt;
      const auto [chapitre_id, de, vers, nom_de, nom_vers] =
          TRY(lire_ligne<std::int64_t, std::int64_t, std::int64_t, std::string, std::string>(st));
      const Place chapitre{NiveauPlace::Chapitre, chapitre_id};
      p.fiches = {de, vers};
      // Names both ends of the link and the chapter where it changes, which also becomes the
      // passage's place.
      p.origine = "lien " + nom_de + " → " + nom_vers + ", " + libelle_element(ordre, chapitre);
      p.aller = route_niveau(m, chapitre);
      p.place = chapitre;
      p.genre = GenreTrouve::Evolution;
      return p;
    }
    case 5: return decrire_resume(c, m, ordre, id, std::move(p));
    case 6: {
      auto& st = c.preparer(SQL_REPERE);
      const RemiseAZero raz(st);
      if (!ligne_element(st, id)) return std::nullopt;
      const auto [carte, fiche] = TRY(lire_ligne<std::string, EntierNul>(st));
      p.origine = "carte " + carte + ", repère " + couper_texte(titre, COUPE_REPERE);
      if (fiche) p.fiches.push_back(*fiche);
      p.aller = route(m, "univers/carte");
      p.genre = GenreTrouve::Repere;
      return p;
    }
    case 7:
    case 8:
    case 9: {
      // Parts, arcs and chapters share one path because the loaded order already holds their
      // titles; only the level differs.
      const Place place{genre == 7 ? NiveauPlace::Partie : genre == 8 ? NiveauPlace::Arc : NiveauPlace::Chapitre, id};
      p.origine = libelle_element(ordre, place);
      p.aller = route_niveau(m, place);
      p.place = place;
      p.genre = genre == 7 ? GenreTrouve::Partie : genre == 8 ? GenreTrouve::Arc : GenreTrouve::Chapitre;
      return p;
    }
    case 10: {
      auto& st = c.preparer(SQL_DISCUSSION);
      const RemiseAZero raz(st);
      if (!ligne_element(st, id)) return std::nullopt;
      // cree_le is a view, so it is turned into text here, while the statement is still on its
      // row.
      const auto [sorte, cree_le] = TRY(lire_ligne<std::string, std::string_view>(st));
      p.origine = "ce qu'on s'est dit le " + jour_et_mois(cree_le) + " (" + std::string(titre_discussion(sorte)) +
                  "), pas un fait établi";
      p.aller = route(m, "discussions");
      // Only ideas, discussions and facts get a cible, made from the kind and the id.
      p.cible = "discussion-" + std::to_string(id);
      p.genre = GenreTrouve::Discussion;
      return p;
    }
    case 11: {
      auto& st = c.preparer(SQL_FAIT);
      const RemiseAZero raz(st);
      if (!ligne_element(st, id)) return std::nullopt;
      const auto [classe] = TRY(lire_ligne<std::string>(st));
      const auto lue = lire_classe_fait_souple(classe);
      // A class that lire_classe_fait_souple does not recognise is shown as stored, so the fact
      // stays visible.
      p.origine = "Bible, " + (lue ? std::string(libelle_classe_fait(*lue)) : classe);
      if (!que_des_blancs(titre)) p.origine += ", d'après " + couper_texte(titre, COUPE_SOURCE_FAIT);
      p.aller = route(m, "bible");
      p.cible = "fait-" + std::to_string(id);
      p.genre = GenreTrouve::Fait;
      return p;
    }
    // Four bits allow codes 0 to 15; those outside 1 to 11 are dropped without an error.
    default: return std::nullopt;
  }
}

}  // namespace zarn
