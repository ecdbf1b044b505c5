/*
 * Edits a manga's world map for the agent, one named tool per call. The dispatcher at the end
 * loads the lore sheets and the stored map, moves both into a working struct and runs the method
 * that matches the tool's name. Each method reads its arguments, turns place names into points,
 * changes the map in memory and ends in one shared save step. A refusal met on the way returns
 * before that step, so a half-done change is not stored.
 */
#include "serveur/carte_monde_agent/outils.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "serveur/carte_monde/stockage.hpp"
#include "serveur/univers/fiche.hpp"
#include "serveur/univers_agent/arguments.hpp"
#include "types/texte.hpp"

namespace zarn::carte_monde_agent {

namespace {

using carte_monde::CarteMonde;
using carte_monde::Point;
using univers::FicheLore;
using namespace univers_agent;

constexpr std::string_view NOTE_FAIT = "Fait sur la carte : « Annuler » le défait.";
// A share of the map's shorter side: on a 1000 by 600 map the new landmark goes 54 units from its
// reference point.
constexpr double RAYON_LIBRE = 0.09;
// A share of that radius, not of the map: 32.4 units in the same example. Neighbouring spots on
// the circle are about 0.52 radius apart, so a landmark standing exactly on one spot also rules
// out the spots on either side.
constexpr double ECART_LIBRE = 0.6;
constexpr int PAS_LIBRES = 12;
constexpr double COURBURE = 0.12;

// The failure converts to whichever Resultat the caller returns, a point or an action.
Echec refus(std::string phrase) { return Echec(Erreur::refuse(std::move(phrase))); }
std::string cite(std::string_view texte) { return "« " + std::string(texte) + " »"; }

enum class GenreLieu : std::uint8_t { repere, zone, chemin, etiquette };
// Refers to a place by list and position, so it stays right only while that list keeps its order.
struct LieuCarte {
  GenreLieu genre;
  std::size_t index;
};

// Landmarks, zones, paths, then labels, each in map order; a place without a comparable name
// is left out.
std::optional<LieuCarte> trouver_lieu_carte(const CarteMonde& carte, const std::vector<FicheLore>& fiches,
                                            std::string_view nom) {
  const std::string q = forme_de_nom(nom);
  // Every string starts with the empty one, so without this exit the prefix pass would return the
  // first place on the map.
  if (q.empty()) return std::nullopt;
  std::vector<std::pair<LieuCarte, std::string>> lieux;
  const auto ajouter = [&](GenreLieu g, std::size_t i, std::string_view n) {
    std::string forme = forme_de_nom(n);
    if (!forme.empty()) lieux.push_back({{g, i}, std::move(forme)});
  };
  for (std::size_t i = 0; i < carte.reperes.size(); ++i) ajouter(GenreLieu::repere, i, carte.reperes[i].nom);
  for (std::size_t i = 0; i < carte.zones.size(); ++i) ajouter(GenreLieu::zone, i, carte.zones[i].nom);
  for (std::size_t i = 0; i < carte.chemins.size(); ++i) ajouter(GenreLieu::chemin, i, carte.chemins[i].nom);
  for (std::size_t i = 0; i < carte.etiquettes.size(); ++i) ajouter(GenreLieu::etiquette, i, carte.etiquettes[i].texte);
  // Exact names are tried over all four lists before any prefix, so a label named just like the
  // query wins over a landmark that merely begins with it.
  for (const auto& [lieu, forme] : lieux)
    if (forme == q) return lieu;
  for (const auto& [lieu, forme] : lieux)
    if (forme.starts_with(q)) return lieu;
  // Last resort: the query may name a lore sheet whose landmark or zone bears another name on the
  // map. A caller that passes no sheets switches this step off.
  if (fiches.empty()) return std::nullopt;
  auto fiche = fiche_lore_facultative(fiches, nom);
  if (!fiche) return std::nullopt;
  for (std::size_t i = 0; i < carte.reperes.size(); ++i)
    if (carte.reperes[i].fiche_id == fiche->id) return LieuCarte{GenreLieu::repere, i};
  for (std::size_t i = 0; i < carte.zones.size(); ++i)
    if (carte.zones[i].fiche_id == fiche->id) return LieuCarte{GenreLieu::zone, i};
  return std::nullopt;
}

// Only landmarks and zones give a point, a zone through the mean of its outline. A name that
// resolves to a path or a label ends in the same refusal as an unknown one.
Resultat<Point> position_lieu(const CarteMonde& carte, const std::vector<FicheLore>& fiches, std::string_view nom) {
  if (auto lieu = trouver_lieu_carte(carte, fiches, nom)) {
    if (lieu->genre == GenreLieu::repere) return Point{carte.reperes[lieu->index].x, carte.reperes[lieu->index].y};
    if (lieu->genre == GenreLieu::zone) return point_moyen(carte.zones[lieu->index].points);
  }
  return refus("Je ne trouve pas " + cite(rogner(nom)) + " sur la carte.");
}

// Next to the point, on the side away from the map's centre, turning by 30 degrees until no
// landmark is closer than the gap; the first spot when every one is taken.
Point place_libre(const CarteMonde& carte, Point p) {
  const double w = carte.largeur, h = carte.hauteur;
  // At the exact centre both differences are zero and the angle is 0, so the search starts to the
  // right: (500, 300) on a 1000 by 600 map first tries (554, 300).
  const double depart = std::atan2(p.y - h / 2, p.x - w / 2);
  const double r = RAYON_LIBRE * std::min(w, h);
  const double ecart = ECART_LIBRE * r;
  std::optional<Point> premier;
  for (int i = 0; i < PAS_LIBRES; ++i) {
    const double angle = depart + i * 2 * std::numbers::pi / PAS_LIBRES;
    // Clamping keeps the spot on the map, so near an edge it can end up closer to the point than
    // the radius.
    const Point candidat{std::clamp(p.x + r * std::cos(angle), 0.0, w), std::clamp(p.y + r * std::sin(angle), 0.0, h)};
    if (!premier) premier = candidat;
    // With no landmarks this holds at once and the first spot is taken.
    const bool libre = std::all_of(carte.reperes.begin(), carte.reperes.end(), [&](const carte_monde::Repere& rep) {
      return std::hypot(rep.x - candidat.x, rep.y - candidat.y) > ecart;
    });
    if (libre) return candidat;
  }
  // The loop runs at least once, so the first spot is set by now.
  return *premier;
}

// Three points bending the line sideways by 12 % of its length.
carte_monde::ListePoints courbe_chemin(Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const Point milieu{(a.x + b.x) / 2, (a.y + b.y) / 2};
  // The offset is the line's perpendicular: from (0, 0) to (100, 0) the middle point is (50, 12),
  // and from (100, 0) to (0, 0) it is (50, -12). The two directions between the same places
  // therefore bow to opposite sides and do not overlap.
  return {a, {milieu.x - COURBURE * dy, milieu.y + COURBURE * dx}, b};
}

// The whole comparable form must equal a table entry, so new entries have to be written as
// forme_de_nom returns them. A missing or unknown word gives an ordinary road.
carte_monde::GenreChemin genre_chemin_depuis_mot(const std::optional<std::string>& texte) {
  using G = carte_monde::GenreChemin;
  struct Mot {
    std::string_view mot;
    G genre;
  };
  static constexpr Mot MOTS[] = {
      {"chemin", G::Sentier},      {"piste", G::Sentier},          {"sentier", G::Sentier},
      {"mer", G::Maritime},        {"bateau", G::Maritime},        {"navire", G::Maritime},
      {"maritime", G::Maritime},   {"voie maritime", G::Maritime}, {"tunnel", G::Secret},
      {"secret", G::Secret},       {"passage secret", G::Secret},  {"riviere", G::Riviere},
      {"frontiere", G::Frontiere}, {"voyage", G::Voyage},          {"marche", G::Voyage},
      {"fleche", G::Voyage},       {"traversee", G::Voyage},       {"expedition", G::Voyage},
  };
  if (!texte) return G::Route;
  const std::string forme = forme_de_nom(*texte);
  for (const Mot& m : MOTS)
    if (m.mot == forme) return m.genre;
  return G::Route;
}

// Serves a single call: it owns the sheets and the map but only refers to the connection and the
// arguments, which must outlive it.
struct OutilCarte {
  Connexion& c;
  std::int64_t manga_id;
  const json::Json& a;
  std::vector<FicheLore> fiches;
  CarteMonde carte;

  Resultat<agent::ResultatAction> enregistrer(std::string nom) {
    // Saving moves the map out of the struct, so this has to be a method's last step and nothing
    // may read the map after it.
    if (auto r = carte_monde::enregistrer_carte_monde(c, manga_id, std::move(carte)); !r)
      return refus(message_erreur(r.error()).message);
    return agent::ResultatAction{std::move(nom),          std::nullopt,
                                 std::string(NOTE_FAIT),  "#/m/" + std::to_string(manga_id) + "/univers/carte",
                                 agent::EtatAction::fait, std::nullopt};
  }

  Resultat<agent::ResultatAction> ajouter_lieu() {
    const auto nom = TRY(argument_monde_requis(a, {"nom", "titre"}, "le nom du lieu"));
    // Passing no sheets limits the check to names written on the map. A zone, path or label found
    // under the name does not block the new landmark.
    if (auto lieu = trouver_lieu_carte(carte, {}, nom); lieu && lieu->genre == GenreLieu::repere)
      return refus(cite(nom) + " est déjà sur la carte.");
    const auto relier = argument_texte(a, {"relier_a", "relie_a", "depuis"});
    auto pres = argument_texte(a, {"pres_de", "pres"});
    // Without a place to stand near, the landmark goes near the one it is linked to.
    if (!pres) pres = relier;
    Point point;
    const auto x = pourcentage_argument(a, "x");
    const auto y = pourcentage_argument(a, "y");
    // Both coordinates are needed; one alone is ignored and the place arguments decide. They are
    // fractions of the map, so 0.25 on a width of 1000 gives 250.
    if (x && y) {
      point = {*x * carte.largeur, *y * carte.hauteur};
    } else if (pres) {
      point = place_libre(carte, TRY(position_lieu(carte, fiches, *pres)));
    } else if (auto dans = argument_texte(a, {"dans", "region"})) {
      point = place_libre(carte, TRY(position_lieu(carte, fiches, *dans)));
    } else {
      point = place_libre(carte, {carte.largeur / 2, carte.hauteur / 2});
    }
    std::optional<Point> depart;
    // Resolved before the landmark joins the map, so that the new place cannot be matched as its
    // own starting point.
    if (relier) depart = TRY(position_lieu(carte, fiches, *relier));
    carte_monde::Repere repere;
    repere.nom = nom;
    repere.x = point.x;
    repere.y = point.y;
    // The sheet is attached only when its name has the same comparable form as the landmark's, not
    // on a looser match.
    if (auto fiche = fiche_lore_facultative(fiches, nom); fiche && forme_de_nom(fiche->nom) == forme_de_nom(nom))
      repere.fiche_id = fiche->id;
    repere.symbole = symbole_depuis_mot(argument_texte(a, {"symbole", "genre"}).value_or("ville"));
    carte.reperes.push_back(std::move(repere));
    if (!relier) return enregistrer(nom);
    // The path joins the map before the one save, so the landmark and its link are written
    // together.
    carte_monde::Chemin chemin;
    chemin.genre = genre_chemin_depuis_mot(argument_texte(a, {"route", "chemin"}));
    chemin.points = courbe_chemin(*depart, point);
    carte.chemins.push_back(std::move(chemin));
    return enregistrer(nom + " (relié à " + *relier + ")");
  }

  Resultat<agent::ResultatAction> relier() {
    const auto de = TRY(argument_monde_requis(a, {"de", "depuis"}, "le lieu de départ"));
    const auto vers = TRY(argument_monde_requis(a, {"vers", "a", "jusqu_a"}, "le lieu d'arrivée"));
    // Both ends are resolved before the map changes. The path receives their coordinates, not a
    // reference to the places.
    const Point depart = TRY(position_lieu(carte, fiches, de));
    const Point arrivee = TRY(position_lieu(carte, fiches, vers));
    carte_monde::Chemin chemin;
    chemin.genre = genre_chemin_depuis_mot(argument_texte(a, {"genre", "route"}));
    chemin.nom = argument_texte(a, {"nom"}).value_or("");
    chemin.points = courbe_chemin(depart, arrivee);
    carte.chemins.push_back(std::move(chemin));
    return enregistrer(de + " → " + vers);
  }

  Resultat<agent::ResultatAction> renommer() {
    const auto ancien = argument_texte(a, {"ancien", "de", "cible"});
    if (!ancien) return refus("Il manque le nom actuel.");
    const auto nouveau = TRY(argument_monde_requis(a, {"nouveau", "vers", "nom"}, "le nouveau nom"));
    // The sheets are passed here, so the current name may be that of a lore sheet. Only the text
    // on the map changes, not the sheet.
    const auto lieu = trouver_lieu_carte(carte, fiches, *ancien);
    if (!lieu) return refus("Je ne trouve pas " + cite(*ancien) + " sur la carte.");
    switch (lieu->genre) {
      case GenreLieu::repere: carte.reperes[lieu->index].nom = nouveau; break;
      case GenreLieu::zone: carte.zones[lieu->index].nom = nouveau; break;
      case GenreLieu::chemin: carte.chemins[lieu->index].nom = nouveau; break;
      case GenreLieu::etiquette: carte.etiquettes[lieu->index].texte = nouveau; break;
    }
    return enregistrer(*ancien + " → " + nouveau);
  }
};

}  // namespace

Resultat<agent::ResultatAction> executer_outil_carte(Connexion& c, std::int64_t manga_id, std::string_view outil,
                                                     const json::Json& arguments) {
  auto fiches = univers::lister_fiches_lore(c, manga_id);
  if (!fiches) return refus(message_erreur(fiches.error()).message);
  // The agent changes a stored map only when it reads: a broken one is the author's to replace.
  auto carte = carte_monde::carte_a_modifier(c, manga_id);
  if (!carte) return refus(message_erreur(carte.error()).message);
  // Two levels of failure: the outer result is a loading error, handled above, and an empty inner
  // value is a stored map that cannot be read.
  if (!*carte) return refus(std::string(carte_monde::REFUS_CARTE_ILLISIBLE));
  OutilCarte o{c, manga_id, arguments, std::move(*fiches), std::move(**carte)};
  if (outil == "carte_ajouter_lieu") return o.ajouter_lieu();
  if (outil == "carte_relier") return o.relier();
  if (outil == "carte_renommer") return o.renommer();
  return refus("Je n'ai pas d'outil " + cite(outil) + ".");
}

}  // namespace zarn::carte_monde_agent
