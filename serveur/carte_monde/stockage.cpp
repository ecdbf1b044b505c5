/*
 * Keeps a manga's world map as one JSON text in lore_carte. A save checks size, counts and frame
 * first, then drops dead references, tidies the texts, writes, and answers what it reads back.
 * Reading keeps a missing row apart from a text that does not read, so that a change made by the
 * server can stop on the second, while a plain load turns both into the empty map. The save and
 * the direct write share one last test for finite numbers.
 */
#include "serveur/carte_monde/stockage.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "noyau/journal.hpp"
#include "serveur/carte_monde/images.hpp"
#include "types/casse.hpp"

namespace zarn::carte_monde {

namespace {

constexpr std::size_t NOM_MAX = 120;
constexpr std::size_t NOTE_MAX = 4000;
constexpr std::size_t UNITE_MAX = 12;

// Edges count as inside: on a 1000 by 700 map the point (1000, 700) passes and (1000.5, 0) does
// not.
struct Cadre {
  double largeur, hauteur;
  bool contient(double x, double y) const {
    return std::isfinite(x) && std::isfinite(y) && x >= 0 && x <= largeur && y >= 0 && y <= hauteur;
  }
  bool contient(const Point& p) const { return contient(p.x, p.y); }
  // A minimum of 0 lets an empty list through, since all_of holds on nothing; above POINTS_MAX the
  // list fails whatever its points are.
  bool contient(const ListePoints& l, std::size_t min) const {
    return l.size() >= min && l.size() <= POINTS_MAX &&
           std::all_of(l.begin(), l.end(), [&](const Point& p) { return contient(p); });
  }
};

bool positif_fini(double v) { return std::isfinite(v) && v > 0; }

bool taille_acceptee(double v) { return std::isfinite(v) && v >= 10 && v <= 40000; }

// Labels and notes share one allowance: 400 labels with 200 notes pass, one more note refuses the
// map. The limit of 40 proposals must not fall below PROPOSITIONS_MAX, or a full list could no
// longer be saved.
bool comptes_acceptes(const CarteMonde& c) {
  return c.zones.size() <= 300 && c.reperes.size() <= 800 && c.chemins.size() <= 600 && c.traits.size() <= 400 &&
         c.etiquettes.size() + c.notes.size() <= 600 && c.brouillard.size() <= 300 && c.propositions.size() <= 40 &&
         c.terrains.size() <= 400 && c.tampons.size() <= 3000;
}

// The frame checks, list by list in the save's order.
bool dans_le_cadre(const CarteMonde& c) {
  // The frame is the map's own size, accepted by the save just before. Only points are held to it:
  // a terrain's radius may reach over the edge.
  const Cadre k{c.largeur, c.hauteur};
  auto tous = [](const auto& liste, auto&& ok) { return std::all_of(liste.begin(), liste.end(), ok); };
  return tous(c.terrains, [&](const Terrain& t) { return k.contient(t.points, 1) && positif_fini(t.rayon); }) &&
         tous(c.tampons, [&](const Tampon& t) { return k.contient(t.x, t.y) && positif_fini(t.taille); }) &&
         tous(c.zones, [&](const Zone& z) { return k.contient(z.points, POINTS_MIN_ZONE); }) &&
         tous(c.brouillard, [&](const ListePoints& b) { return k.contient(b, 3); }) &&
         tous(c.chemins, [&](const Chemin& ch) { return k.contient(ch.points, POINTS_MIN_CHEMIN); }) &&
         tous(c.traits, [&](const ListePoints& t) { return k.contient(t, 0); }) &&
         tous(c.reperes, [&](const Repere& r) { return k.contient(r.x, r.y); }) &&
         tous(c.etiquettes, [&](const Etiquette& e) { return k.contient(e.x, e.y); }) &&
         tous(c.notes, [&](const NoteCarte& n) { return k.contient(n.x, n.y); }) &&
         (!c.echelle || (k.contient(c.echelle->a) && k.contient(c.echelle->b))) &&
         tous(c.propositions, [&](const Proposition& p) {
           if (const auto* r = std::get_if<PropositionRepere>(&p)) return k.contient(r->repere.x, r->repere.y);
           if (const auto* e = std::get_if<PropositionEtiquette>(&p)) return k.contient(e->etiquette.x, e->etiquette.y);
           // A style proposal has no position to check.
           return true;
         });
}

// Drops what does not resolve instead of refusing the map. The picture is settled before the
// style, because a style stands only as a copy of that picture and falls with it.
Resultat<void> nettoyer_references(Connexion& c, std::int64_t manga_id, CarteMonde& carte) {
  if (carte.fond) {
    if (!ligne_existe(c, "SELECT 1 FROM carte WHERE id = ?1 AND manga_id = ?2", *carte.fond, manga_id))
      carte.fond.reset();
  }
  if (carte.image && TRY(parent_de_image(c, manga_id, *carte.image)) != Parente::Source) carte.image.reset();
  if (!carte.image) {
    carte.style.reset();
  } else if (carte.style) {
    // A copy of this very picture: its parent must be `image`.
    auto& st = c.preparer("SELECT parent_id FROM lore_image WHERE id = ?1 AND manga_id = ?2");
    const RemiseAZero raz(st);
    st.bind(1, *carte.style);
    st.bind(2, manga_id);
    // No row, or a row with a null parent, also means no copy: `carte.image` holds a value in this
    // branch, so null cannot equal it.
    const bool copie = st.executeStep() && TRY(lire_ligne_seule<EntierNul>(st)) == carte.image;
    if (!copie) carte.style.reset();
  }
  return {};
}

// `fiches` must hold this manga's ids alone: a link to another id is cut and its element stays.
// Proposals are not visited; an accepted landmark or label is moved into its list before the save,
// and so is cleaned then.
void nettoyer_textes(CarteMonde& c, const std::unordered_set<std::int64_t>& fiches) {
  auto fiche = [&](std::optional<std::int64_t>& id) {
    if (id && !fiches.contains(*id)) id.reset();
  };
  for (auto& z : c.zones) {
    z.nom = nettoyer_champ(z.nom, NOM_MAX);
    // Keeps the low three bits, so a colour wraps into 0 to 7: 9 becomes 1, 12 becomes 4.
    z.couleur &= 7;
    fiche(z.fiche_id);
  }
  for (auto& r : c.reperes) {
    r.nom = nettoyer_champ(r.nom, NOM_MAX);
    fiche(r.fiche_id);
  }
  for (auto& ch : c.chemins) {
    ch.nom = nettoyer_champ(ch.nom, NOM_MAX);
    fiche(ch.fiche_id);
  }
  for (auto& e : c.etiquettes) {
    e.texte = nettoyer_champ(e.texte, NOM_MAX);
    // Sizes stop at the ends and do not wrap: 0 becomes 1, 7 becomes 3.
    e.taille = std::clamp<std::uint8_t>(e.taille, 1, 3);
    if (!std::isfinite(e.angle)) e.angle = 0;
  }
  for (auto& n : c.notes) n.texte = nettoyer_champ(n.texte, NOTE_MAX);
  if (c.echelle) {
    c.echelle->unite = nettoyer_champ(c.echelle->unite, UNITE_MAX);
    // A distance that is 0, negative or not finite removes the whole scale, end points included,
    // and the save goes on.
    if (!positif_fini(c.echelle->distance)) c.echelle.reset();
  }
  // By the byte order of the keys, each layer once.
  std::sort(c.caches.begin(), c.caches.end(), [](Calque a, Calque b) { return cle(a) < cle(b); });
  // std::unique removes neighbours only, hence the sort before it: regions, encre, regions ends as
  // encre, regions.
  c.caches.erase(std::unique(c.caches.begin(), c.caches.end()), c.caches.end());
}

bool fini(double v) { return std::isfinite(v); }
bool finis(const ListePoints& l) {
  return std::all_of(l.begin(), l.end(), [](const Point& p) { return fini(p.x) && fini(p.y); });
}

// Looser than dans_le_cadre: a point at -5 passes, as only infinity and NaN have no JSON form. A
// new floating-point field of the map must be added here too.
bool valeurs_finies(const CarteMonde& c) {
  auto tous = [](const auto& liste, auto&& ok) { return std::all_of(liste.begin(), liste.end(), ok); };
  return fini(c.largeur) && fini(c.hauteur) && tous(c.traits, finis) && tous(c.brouillard, finis) &&
         tous(c.zones, [](const Zone& z) { return finis(z.points); }) &&
         tous(c.chemins, [](const Chemin& ch) { return finis(ch.points); }) &&
         tous(c.terrains, [](const Terrain& t) { return fini(t.rayon) && finis(t.points); }) &&
         tous(c.tampons, [](const Tampon& t) { return fini(t.x) && fini(t.y) && fini(t.taille); }) &&
         tous(c.reperes, [](const Repere& r) { return fini(r.x) && fini(r.y); }) &&
         tous(c.etiquettes,
              [](const Etiquette& e) { return fini(e.x) && fini(e.y) && fini(e.angle) && fini(e.courbe); }) &&
         tous(c.notes, [](const NoteCarte& n) { return fini(n.x) && fini(n.y); }) &&
         (!c.echelle || (finis({c.echelle->a, c.echelle->b}) && fini(c.echelle->distance))) &&
         tous(c.propositions, [](const Proposition& p) {
           if (const auto* r = std::get_if<PropositionRepere>(&p)) return fini(r->repere.x) && fini(r->repere.y);
           if (const auto* e = std::get_if<PropositionEtiquette>(&p))
             return fini(e->etiquette.x) && fini(e->etiquette.y) && fini(e->etiquette.angle) &&
                    fini(e->etiquette.courbe);
           return true;
         });
}

}  // namespace

// Failure has two levels: a database error fails the call, while an unreadable text lets it
// succeed with the refusal held in `carte` and `presente` true.
Resultat<CarteStockee> lire_carte_stockee(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer("SELECT donnees FROM lore_carte WHERE manga_id = ?1");
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  CarteStockee r;
  if (!st.executeStep()) return r;
  r.presente = true;
  const auto colonne = st.getColumn(0);
  // The view points into the statement's current row, so the text must be parsed before the
  // statement is stepped or reset.
  r.carte = lire_carte_monde_json(
      std::string_view(static_cast<const char*>(colonne.getBlob()), static_cast<std::size_t>(colonne.getBytes())));
  return r;
}

Resultat<CarteMonde> charger_carte_monde(Connexion& c, std::int64_t manga_id) {
  auto stockee = TRY(lire_carte_stockee(c, manga_id));
  // An unreadable text loads as the empty map, silently; the next save replaces it.
  return stockee.carte ? std::move(*stockee.carte) : CarteMonde{};
}

Resultat<void> ecrire_carte_monde(Connexion& c, std::int64_t manga_id, const CarteMonde& carte) {
  if (!valeurs_finies(carte)) return Echec(Erreur::interne("carte du monde avec une valeur non finie"));
  const auto texte = ecrire_carte_monde_json(carte);
  auto& st = c.preparer(
      "INSERT INTO lore_carte (manga_id, donnees) VALUES (?1, ?2) "
      "ON CONFLICT (manga_id) DO UPDATE SET donnees = excluded.donnees");
  st.bind(1, manga_id);
  // Bound without a copy: `texte` has to stay alive until exec has returned.
  st.bindNoCopy(2, texte);
  st.exec();
  return {};
}

Resultat<std::optional<CarteMonde>> carte_a_modifier(Connexion& c, std::int64_t manga_id) {
  auto stockee = TRY(lire_carte_stockee(c, manga_id));
  // A manga without a row passes here too, since `carte` then still holds its initial empty map.
  if (stockee.carte) return std::optional<CarteMonde>(std::move(*stockee.carte));
  journal::avert("zarn_serveur", "carte du monde illisible laissée telle quelle",
                 {{"manga", std::to_string(manga_id)}, {"raison", stockee.carte.error().message}});
  return std::optional<CarteMonde>();
}

Resultat<CarteMonde> enregistrer_carte_monde(Connexion& c, std::int64_t manga_id, CarteMonde carte) {
  TRY(lire_manga(c, manga_id));
  // The order counts: dans_le_cadre measures against largeur and hauteur, which must have been
  // accepted first.
  if (!taille_acceptee(carte.largeur) || !taille_acceptee(carte.hauteur) || !comptes_acceptes(carte) ||
      !dans_le_cadre(carte))
    return Echec(Erreur::refuse(std::string(REFUS_CADRE)));
  TRY(nettoyer_references(c, manga_id, carte));
  // Collected once, so that nettoyer_textes needs no query for each link.
  std::unordered_set<std::int64_t> fiches;
  auto& ids = c.preparer("SELECT id FROM lore_fiche WHERE manga_id = ?1");
  const RemiseAZero raz_ids(ids);
  ids.bind(1, manga_id);
  while (ids.executeStep()) fiches.insert(TRY(lire_ligne_seule<std::int64_t>(ids)));
  nettoyer_textes(carte, fiches);
  TRY(ecrire_carte_monde(c, manga_id, carte));
  // Answers from the stored text, so the caller sees the cleaned values: a region sent with colour
  // 9 comes back with 1.
  return charger_carte_monde(c, manga_id);
}

}  // namespace zarn::carte_monde
