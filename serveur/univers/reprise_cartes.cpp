/*
 * Moves the maps of the old editor into each manga's world map. reprendre lists the maps with no
 * row in carte_reprise, groups them by manga and hands each group to reprendre_manga, which works
 * in one transaction: read the old maps, choose a main one, copy the pictures into lore_image,
 * merge and save, then write the carte_reprise rows. Those rows keep a later run from copying the
 * same map again. Refusals travel as sentences in laisse and failures as Erreur;
 * reprendre_anciennes_cartes logs both once the work is over.
 */
#include "serveur/univers/reprise_cartes.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "noyau/base/ligne.hpp"
#include "noyau/journal.hpp"
#include "serveur/carte_monde/images.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/univers/carte_monde.hpp"
#include "serveur/univers/fiche.hpp"
#include "types/casse.hpp"
#include "types/image.hpp"
#include "types/image_svg.hpp"
#include "types/texte.hpp"

namespace zarn::carte_monde {

namespace {

constexpr const char* CIBLE = "zarn_serveur";
constexpr std::pair<double, double> TAILLE_INCONNUE{1000, 700};

// Big-endian, as PNG and JPEG store their sizes: the bytes 0x04 0xB0 give 4 * 256 + 176 = 1200.
// These readers do not check the length, so the caller must make sure the last byte exists.
std::uint32_t be16(std::string_view o, std::size_t i) {
  return (static_cast<std::uint8_t>(o[i]) << 8) | static_cast<std::uint8_t>(o[i + 1]);
}
std::uint32_t be32(std::string_view o, std::size_t i) { return (be16(o, i) << 16) | be16(o, i + 2); }
// Little-endian, as WebP stores its numbers: the walk starts from the last byte, which holds the
// highest bits. 0x20 0x03 gives 0x0320, or 800. At most four bytes fit the result.
std::uint32_t le(std::string_view o, std::size_t i, int octets) {
  std::uint32_t v = 0;
  for (int k = octets - 1; k >= 0; --k) v = (v << 8) | static_cast<std::uint8_t>(o[i + static_cast<std::size_t>(k)]);
  return v;
}

std::optional<std::pair<double, double>> dimensions_jpeg(std::string_view o) {
  std::size_t i = 2;
  for (;;) {
    if (i + 1 >= o.size() || static_cast<std::uint8_t>(o[i]) != 0xFF) return std::nullopt;
    const auto m = static_cast<std::uint8_t>(o[i + 1]);
    // C0 to CF announce a frame header, which holds the size, except C4, C8 and CC: their bytes at
    // the same place are no size.
    if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      if (i + 8 >= o.size()) return std::nullopt;
      // The header stores the height at i + 5, before the width at i + 7, while the pair returned
      // is width, then height.
      return std::pair<double, double>(be16(o, i + 7), be16(o, i + 5));
    }
    if (i + 3 >= o.size()) return std::nullopt;
    // A segment's length counts its own two bytes but not the marker's: from 2, a length of 16
    // leads to 2 + 2 + 16 = 20. Each step is at least 2, so the walk ends even on a length of
    // zero.
    i += 2 + be16(o, i + 2);
    if (i >= o.size()) return std::nullopt;
  }
}

std::optional<std::pair<double, double>> dimensions_webp(std::string_view o) {
  // The fourth letter of the first chunk's name, at byte 15, tells which layout follows, and each
  // layout keeps its size elsewhere.
  if (o.size() < 16 || o.substr(12, 3) != "VP8") return std::nullopt;
  switch (o[15]) {
    case 'X':
      if (o.size() < 30) return std::nullopt;
      // Each side is stored minus one on three bytes: 799 stored means 800.
      return std::pair<double, double>(1.0 + le(o, 24, 3), 1.0 + le(o, 27, 3));
    case 'L': {
      if (o.size() < 25) return std::nullopt;
      // Both sides, minus one, are packed in 14 bits each, the width in the lowest.
      const auto v = le(o, 21, 4);
      return std::pair<double, double>((v & 0x3FFF) + 1, ((v >> 14) & 0x3FFF) + 1);
    }
    case ' ':
      if (o.size() < 30) return std::nullopt;
      // Here the sides are stored as they are; the top two bits of each are a scaling hint and are
      // masked off.
      return std::pair<double, double>(le(o, 26, 2) & 0x3FFF, le(o, 28, 2) & 0x3FFF);
    default: return std::nullopt;
  }
}

double borner(double v, double max) { return std::clamp(v, 0.0, max); }

// Nothing drawn and no picture, so an old map can fill it without covering anything. A style or a
// scale alone does not count: fusionner drops the first and keeps the second.
bool vierge(const CarteMonde& c) {
  return !c.fond && !c.image && c.traits.empty() && c.zones.empty() && c.chemins.empty() && c.reperes.empty() &&
         c.etiquettes.empty() && c.terrains.empty() && c.tampons.empty();
}

// Whether the save takes a trace's points as a region or a path. A trace whose stored points did
// not read has none.
bool trace_enregistrable(const AncienTrace& t) {
  const std::size_t minimum = t.genre == GenreTrace::Zone ? POINTS_MIN_ZONE : POINTS_MIN_CHEMIN;
  return t.points.size() >= minimum && t.points.size() <= POINTS_MAX;
}

// The number of traces left out because the save would refuse them.
std::size_t fusionner(CarteMonde& carte, const AncienneCarte& ancienne, std::int64_t image_id, double l, double h,
                      const std::vector<std::pair<std::string, std::int64_t>>& cles_fiches) {
  // The size is set first because old positions are fractions of the picture: x = 0.25 on a
  // picture 800 wide lands at 200. A position outside the picture is brought back to its edge.
  redimensionner_carte(carte, l, h);
  carte.image = image_id;
  carte.style.reset();
  carte.fond.reset();
  // An old pin arrives here with a name and no sheet id, so the link is made by key. Of two sheets
  // with the same key, the first in the list wins.
  auto fiche_de = [&](const std::string& nom) -> std::optional<std::int64_t> {
    const auto cle = cle_de_nom(nom);
    if (cle.empty()) return std::nullopt;
    for (const auto& [k, id] : cles_fiches)
      if (k == cle) return id;
    return std::nullopt;
  };
  for (const auto& e : ancienne.epingles) {
    Repere r;
    // The name is settled before the sheet is looked up, so a pin with a blank name is matched by
    // its label.
    r.nom = retirer_blancs_unicode(e.nom).empty() ? e.libelle : e.nom;
    r.fiche_id = fiche_de(r.nom);
    r.x = borner(e.x * l, l);
    r.y = borner(e.y * h, h);
    r.symbole = e.symbole;
    carte.reperes.push_back(std::move(r));
  }
  std::size_t ecartees = 0;
  for (const auto& t : ancienne.traces) {
    if (!trace_enregistrable(t)) {
      ++ecartees;
      continue;
    }
    ListePoints points;
    points.reserve(t.points.size());
    for (const auto& p : t.points) points.push_back({borner(p.x * l, l), borner(p.y * h, h)});
    if (t.genre == GenreTrace::Zone) {
      Zone z;
      z.nom = t.nom;
      // The zone's colour is the position in CouleurEpingle, from 0 for Vive to 4 for Nuit:
      // reordering that enum would change the colours taken over.
      z.couleur = static_cast<std::uint8_t>(t.couleur);
      z.points = std::move(points);
      carte.zones.push_back(std::move(z));
    } else {
      Chemin ch;
      ch.genre = t.genre == GenreTrace::Fleche ? GenreChemin::Voyage : GenreChemin::Route;
      ch.nom = t.nom;
      ch.points = std::move(points);
      carte.chemins.push_back(std::move(ch));
    }
  }
  // The scale is a line along the whole bottom edge: on a picture 1200 wide with an old width of
  // 300, 4 pixels make one unit. A scale already set is kept.
  if (ancienne.largeur > 0 && !carte.echelle) carte.echelle = Echelle{{0, h}, {l, h}, ancienne.largeur, ancienne.unite};
  return ecartees;
}

// Below it the map, which takes the picture's size, could not be saved.
constexpr double COTE_MIN_FUSION = 10;

struct RepriseManga {
  bool fusion = false;
  std::vector<std::string> laisse;  // what was left out, one sentence each
};

// The save's refusal is what was left out; any other failure ends the manga's transaction.
Resultat<bool> enregistrer_ou_laisser(Connexion& c, std::int64_t manga_id, CarteMonde carte,
                                      std::vector<std::string>& laisse, const std::string& debut) {
  auto r = enregistrer_carte_monde(c, manga_id, std::move(carte));
  if (r) return true;
  if (r.error().genre != Erreur::Genre::Refuse) return Echec(std::move(r.error()));
  laisse.push_back(debut + r.error().texte);
  return false;
}

// One manga in one write transaction. Every waiting map is copied and recorded, whatever part of
// it the world map cannot take, so that nothing waits for a start that would fail the same way;
// what is left out is said once. Only a database failure rolls the manga back.
Resultat<RepriseManga> reprendre_manga(Connexion& c, std::int64_t manga_id, const std::set<std::int64_t>& en_attente) {
  TransactionEcriture transaction(c);
  RepriseManga issue;
  auto stockee = TRY(lire_carte_stockee(c, manga_id));
  // Saving over a map that does not read would replace the author's drawing with an empty one:
  // it is left for the author to open, and the pictures only are copied.
  std::optional<CarteMonde> carte;
  if (stockee.carte)
    carte = std::move(*stockee.carte);
  else
    issue.laisse.push_back("la carte du monde enregistrée est illisible : images copiées sans fusion");
  std::vector<AncienneCarte> anciennes;
  {
    // The ids are gathered first, so this walk is over before lire_ancienne_carte runs its own
    // queries. Their order also decides ties below.
    std::vector<std::int64_t> ids;
    auto& st = c.preparer("SELECT id FROM carte WHERE manga_id = ?1 ORDER BY id");
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) ids.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
    for (auto id : ids)
      if (en_attente.contains(id)) anciennes.push_back(TRY(lire_ancienne_carte(c, id, manga_id)));
  }

  // Points into anciennes, which must not change from here on: the picture's index and the final
  // record are both found from this address.
  const AncienneCarte* principale = nullptr;
  if (carte && carte->fond) {
    for (const auto& a : anciennes)
      if (a.id == *carte->fond) principale = &a;
  }
  // A map with content, or whose fond names a map that is not waiting, gets no main map. Otherwise
  // the fullest wins: with 2, 5 and 5 pins and traces the second is kept, since only a higher
  // count replaces it. The first is taken even when it holds nothing.
  if (carte && !principale && vierge(*carte)) {
    std::size_t meilleur = 0;
    for (const auto& a : anciennes) {
      const auto n = a.epingles.size() + a.traces.size();
      if (!principale || n > meilleur) principale = &a, meilleur = n;
    }
  }

  struct Copie {
    std::int64_t image_id;
    double largeur, hauteur;
  };
  // Filled in the order of anciennes, so copies[i] is the picture of anciennes[i].
  std::vector<Copie> copies;
  for (const auto& a : anciennes) {
    auto& st = c.preparer("SELECT genre_image, image FROM carte WHERE id = ?1");
    const RemiseAZero raz(st);
    st.bind(1, a.id);
    if (!st.executeStep()) return Echec(Erreur::introuvable());
    auto [genre, blob] = TRY((lire_ligne<std::string, OctetsBlob>(st)));
    // Kept as drawing only, as every way in keeps a world picture (the empty drawing for one the
    // cleaner refuses).
    const std::string octets = reconnaitre_image(blob.octets) == GenreImage::Svg
                                   ? assainir_svg(blob.octets).value_or(std::string(SVG_VIDE))
                                   : std::move(blob.octets);
    st.reset();
    // An SVG carries none of the signatures looked for, so it is recorded as 1000 by 700.
    const auto [l, h] = dimensions_image(octets);

    auto& ins = c.preparer(
        "INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) "
        "VALUES (?1, ?2, ?3, ?4, ?5, 'import', ?6)");
    ins.bind(1, manga_id);
    ins.bind(2, a.nom);
    ins.bind(3, genre);
    ins.bind(4, l);
    ins.bind(5, h);
    // SQLite reads the bytes in place: octets must stay alive and unchanged until exec has run.
    ins.bindNoCopy(6, static_cast<const void*>(octets.data()), static_cast<int>(octets.size()));
    ins.exec();
    copies.push_back({c.getLastInsertRowid(), l, h});
  }

  if (principale) {
    const auto rang = static_cast<std::size_t>(principale - anciennes.data());
    const Copie& image = copies[rang];
    const std::string nom = "ancienne carte " + std::to_string(principale->id);
    if (image.largeur < COTE_MIN_FUSION || image.hauteur < COTE_MIN_FUSION) {
      issue.laisse.push_back(nom + " : image de moins de " + std::to_string(int(COTE_MIN_FUSION)) +
                             " px, copiée sans fusion");
    } else {
      std::vector<std::pair<std::string, std::int64_t>> cles_fiches;
      for (const auto& f : TRY(univers::lister_fiches_lore(c, manga_id)))
        cles_fiches.emplace_back(cle_de_nom(f.nom), f.id);
      // The merge works on a copy, so that after a refusal carte is still the map as read, ready
      // for the plain save below.
      CarteMonde fusionnee = *carte;
      const auto ecartees =
          fusionner(fusionnee, *principale, image.image_id, image.largeur, image.hauteur, cles_fiches);
      issue.fusion = TRY(enregistrer_ou_laisser(c, manga_id, std::move(fusionnee), issue.laisse,
                                                nom + " copiée sans fusion, la carte du monde la refuse : "));
      // A refused merge has already left its own sentence, so skipped traces are counted only when
      // the rest went in.
      if (issue.fusion && ecartees > 0)
        issue.laisse.push_back(nom + " : " + std::to_string(ecartees) +
                               " tracé(s) illisible(s) ou trop court(s) laissé(s) de côté");
    }
  }
  // Saved even when nothing was merged, as every save cleans the map.
  if (carte && !issue.fusion)
    TRY(enregistrer_ou_laisser(c, manga_id, std::move(*carte), issue.laisse,
                               "carte du monde laissée telle quelle, elle ne s'enregistre plus : "));

  for (std::size_t i = 0; i < anciennes.size(); ++i) {
    const bool dans_l_atlas = issue.fusion && &anciennes[i] == principale;
    auto& rec = c.preparer("INSERT INTO carte_reprise (carte_id, image_id, dans_l_atlas) VALUES (?1, ?2, ?3)");
    rec.bind(1, anciennes[i].id);
    rec.bind(2, copies[i].image_id);
    rec.bind(3, dans_l_atlas ? 1 : 0);
    rec.exec();
  }
  // A return before this call leaves the transaction unconfirmed, so pictures, world map and
  // records stand or fall together.
  transaction.valider();
  return issue;
}

}  // namespace

GenreTrace lire_genre_trace(std::string_view t) {
  if (t == "fleche") return GenreTrace::Fleche;
  if (t == "zone") return GenreTrace::Zone;
  return GenreTrace::Route;
}

CouleurEpingle lire_couleur_epingle(std::string_view t) {
  // Kept in the order of the enum, since the index is cast to it: "encre" at 3 gives Encre.
  constexpr std::string_view cles[] = {"vive", "agent", "alerte", "encre", "nuit"};
  for (std::size_t i = 0; i < std::size(cles); ++i)
    if (cles[i] == t) return static_cast<CouleurEpingle>(i);
  return CouleurEpingle::Vive;
}

std::string cle_de_nom(std::string_view nom) { return plier_texte(nom); }

std::pair<double, double> dimensions_image(std::string_view o) {
  std::optional<std::pair<double, double>> d;
  if (o.size() >= 24 && o.starts_with("\x89PNG"))
    d = std::pair<double, double>(be32(o, 16), be32(o, 20));
  else if (o.starts_with("\xFF\xD8\xFF"))
    d = dimensions_jpeg(o);
  else if (o.size() >= 13 && o.starts_with("RIFF") && o.substr(8, 4) == "WEBP")
    d = dimensions_webp(o);
  // One side out of range discards both: 50000 by 300 comes out as 1000 by 700.
  auto lisible = [](double v) { return v >= 1 && v <= 40000; };
  if (d && lisible(d->first) && lisible(d->second)) return *d;
  return TAILLE_INCONNUE;
}

Resultat<AncienneCarte> lire_ancienne_carte(Connexion& c, std::int64_t carte_id, std::int64_t manga_id) {
  AncienneCarte a;
  a.id = carte_id;
  {
    auto& st = c.preparer("SELECT nom, largeur, unite FROM carte WHERE id = ?1 AND manga_id = ?2");
    const RemiseAZero raz(st);
    st.bind(1, carte_id);
    st.bind(2, manga_id);
    if (!st.executeStep()) return Echec(Erreur::introuvable());
    std::tie(a.nom, a.largeur, a.unite) = TRY((lire_ligne<std::string, double, std::string>(st)));
  }
  {
    // The left join keeps a pin whose sheet is gone. The label is also read alone, as fusionner
    // needs it when the sheet's name is blank.
    auto& st = c.preparer(
        "SELECT e.x, e.y, COALESCE(f.nom, e.libelle), e.libelle, e.symbole "
        "FROM epingle e LEFT JOIN fiche f ON f.id = e.fiche_id WHERE e.carte_id = ?1 ORDER BY e.id");
    const RemiseAZero raz(st);
    st.bind(1, carte_id);
    while (st.executeStep()) {
      auto [x, y, nom, libelle, symbole] = TRY((lire_ligne<double, double, std::string, std::string, std::string>(st)));
      a.epingles.push_back({x, y, std::move(nom), std::move(libelle), lire_symbole_repere(symbole)});
    }
  }
  {
    auto& st = c.preparer("SELECT genre, nom, couleur, points FROM trace WHERE carte_id = ?1 ORDER BY id");
    const RemiseAZero raz(st);
    st.bind(1, carte_id);
    while (st.executeStep()) {
      const auto [genre, nom, couleur, points] =
          TRY((lire_ligne<std::string_view, std::string, std::string_view, std::string_view>(st)));
      AncienTrace t;
      t.genre = lire_genre_trace(genre);
      t.nom = nom;
      t.couleur = lire_couleur_epingle(couleur);
      // Points that do not read become an empty list, so the rest of the map still loads and
      // trace_enregistrable drops only this trace.
      t.points = lire_points_json(points).value_or(ListePoints{});
      a.traces.push_back(std::move(t));
    }
  }
  return a;
}

Resultat<BilanReprise> reprendre(Connexion& c) {
  BilanReprise bilan;
  std::map<std::int64_t, std::set<std::int64_t>> par_manga;
  {
    auto& st = c.preparer(
        "SELECT k.id, k.manga_id FROM carte k "
        "WHERE NOT EXISTS (SELECT 1 FROM carte_reprise r WHERE r.carte_id = k.id) ORDER BY k.manga_id, k.id");
    const RemiseAZero raz(st);
    while (st.executeStep()) {
      const auto [carte_id, manga_id] = TRY((lire_ligne<std::int64_t, std::int64_t>(st)));
      par_manga[manga_id].insert(carte_id);
    }
  }
  for (const auto& [manga_id, en_attente] : par_manga) {
    // Each manga stands alone: a failure rolls back its transaction only, and the next goes on.
    Resultat<RepriseManga> issue = Echec(Erreur::interne("reprise non faite"));
    // A SQLite exception becomes this manga's error, after its transaction object has been
    // destroyed. Other exceptions are not caught here and would stop the whole run.
    try {
      issue = reprendre_manga(c, manga_id, en_attente);
    } catch (const SQLite::Exception& e) {
      issue = Echec(erreur_sql(e));
    }
    c.liberer_requetes();
    if (!issue) {
      bilan.echecs.emplace_back(manga_id, std::move(issue.error()));
      continue;
    }
    if (issue->fusion) ++bilan.fusionnees;
    for (auto& l : issue->laisse) bilan.laisse.emplace_back(manga_id, std::move(l));
  }
  return bilan;
}

void reprendre_anciennes_cartes(const BasePartagee& base) {
  auto bilan = avec_base(base, reprendre);
  if (!bilan) {
    journal::avert(CIBLE, "reprise des anciennes cartes impossible : " + affichage_erreur(bilan.error()));
    return;
  }
  for (const auto& [manga_id, e] : bilan->echecs)
    journal::avert(CIBLE, "reprise des anciennes cartes impossible : " + affichage_erreur(e),
                   {{"manga", std::to_string(manga_id)}});
  for (const auto& [manga_id, laisse] : bilan->laisse)
    journal::avert(CIBLE, "reprise des anciennes cartes incomplète : " + laisse, {{"manga", std::to_string(manga_id)}});
  // A run that copied pictures without merging or leaving out anything logs nothing.
  if (bilan->fusionnees > 0)
    journal::info(
        CIBLE, std::to_string(bilan->fusionnees) + " carte(s) de l'ancien éditeur reprise(s) dans la carte du monde");
}

}  // namespace zarn::carte_monde
