#include "serveur/carte_histoire/niveau.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "noyau/base/ligne.hpp"
#include "serveur/projets/json.hpp"
#include "types/json_direct.hpp"
#include "types/version_lue.hpp"

namespace zarn {

namespace {

// What lies under an element, as subqueries on its bound id (?2) within the manga (?1): the
// statements stay constant texts, prepared once, whatever the size of the element.
#define ARCS_DE_PARTIE "SELECT id FROM arc WHERE partie_id = ?2 AND manga_id = ?1"
#define CHAPITRES_DE_PARTIE \
  "SELECT ch.id FROM chapitre ch JOIN arc a ON a.id = ch.arc_id WHERE a.partie_id = ?2 AND a.manga_id = ?1"
#define CHAPITRES_DE_ARC "SELECT id FROM chapitre WHERE arc_id = ?2"

// The newest ideas placed on or under the element (?3 of them), then put back in id order: a
// page that keeps the oldest would never show an idea written once it is full. CROSS JOIN starts
// from the placements' indexes rather than from every idea of the manga.
#define IDEES_NIVEAU(portee)                                                                       \
  "SELECT * FROM (SELECT i.id, i.manga_id, i.texte, i.origine, i.statut, i.cree_le, i.seance_id, " \
  "i.fiche_id, f.nom, ip.partie_id, ip.arc_id, ip.chapitre_id FROM idee_place ip "                 \
  "CROSS JOIN idee i ON i.id = ip.idee_id LEFT JOIN fiche f ON f.id = i.fiche_id "                 \
  "WHERE i.manga_id = ?1 AND i.statut NOT IN ('propose', 'ecarte') AND (" portee                   \
  ") "                                                                                             \
  "ORDER BY i.id DESC LIMIT ?3) ORDER BY id"
constexpr const char* SQL_IDEES_PARTIE = IDEES_NIVEAU("ip.partie_id = ?2 OR ip.arc_id IN (" ARCS_DE_PARTIE
                                                      ") OR ip.chapitre_id IN (" CHAPITRES_DE_PARTIE ")");
constexpr const char* SQL_IDEES_ARC = IDEES_NIVEAU("ip.arc_id = ?2 OR ip.chapitre_id IN (" CHAPITRES_DE_ARC ")");
constexpr const char* SQL_IDEES_CHAPITRE = IDEES_NIVEAU("ip.chapitre_id = ?2");
#undef IDEES_NIVEAU

// Births (break flag NULL), then the states: de, vers, nature, ton, chapter, flag, de id, vers id.
// Both halves start from the chapters (the unary plus keeps SQLite off the manga's index, and
// CROSS JOIN starts from the states): from the manga's links, a part of a long story probes
// every link against every chapter.
#define LIENS_NIVEAU(chapitres)                                                              \
  "SELECT fd.nom, fv.nom, r.nature, r.ton, r.debut, NULL, r.de, r.vers FROM relation r "     \
  "JOIN fiche fd ON fd.id = r.de JOIN fiche fv ON fv.id = r.vers "                           \
  "WHERE +r.manga_id = ?1 AND r.debut IN (" chapitres                                        \
  ") "                                                                                       \
  "UNION ALL SELECT fd.nom, fv.nom, e.nature, e.ton, e.chapitre_id, e.rompue, r.de, r.vers " \
  "FROM relation_etat e CROSS JOIN relation r ON r.id = e.relation_id "                      \
  "JOIN fiche fd ON fd.id = r.de JOIN fiche fv ON fv.id = r.vers "                           \
  "WHERE r.manga_id = ?1 AND e.chapitre_id IN (" chapitres ")"
constexpr const char* SQL_LIENS_PARTIE = LIENS_NIVEAU(CHAPITRES_DE_PARTIE);
constexpr const char* SQL_LIENS_ARC = LIENS_NIVEAU(CHAPITRES_DE_ARC);
constexpr const char* SQL_LIENS_CHAPITRE = LIENS_NIVEAU("?2");
#undef LIENS_NIVEAU
#undef ARCS_DE_PARTIE
#undef CHAPITRES_DE_PARTIE
#undef CHAPITRES_DE_ARC

const char* requete_idees(NiveauPlace n) {
  switch (n) {
    case NiveauPlace::Partie: return SQL_IDEES_PARTIE;
    case NiveauPlace::Arc: return SQL_IDEES_ARC;
    case NiveauPlace::Chapitre: return SQL_IDEES_CHAPITRE;
  }
  return SQL_IDEES_CHAPITRE;
}

const char* requete_liens(NiveauPlace n) {
  switch (n) {
    case NiveauPlace::Partie: return SQL_LIENS_PARTIE;
    case NiveauPlace::Arc: return SQL_LIENS_ARC;
    case NiveauPlace::Chapitre: return SQL_LIENS_CHAPITRE;
  }
  return SQL_LIENS_CHAPITRE;
}

// Positions of the map's elements by id, built once per page; the chapters are flattened in
// story order, numbered from 1. A chapter's state is worked out when the page shows it, from the
// count of its placed ideas that `idees` gives.
class Plan {
 public:
  Plan(const Monde& m, std::function<std::uint64_t(std::int64_t)> idees) : m_(m), idees_(std::move(idees)) {
    for (std::size_t k = 0; k < m.parties.size(); ++k) parties_.emplace(m.parties[k].id, k);
    for (std::size_t k = 0; k < m.arcs.size(); ++k) {
      arcs_.emplace(m.arcs[k].id, k);
      for (const auto& ch : m.arcs[k].chapitres) {
        chapitres_.emplace(ch.id, ordre_.size());
        ordre_.push_back({&ch, k});
      }
    }
  }

  std::optional<std::size_t> partie(std::int64_t id) const { return chercher(parties_, id); }
  std::optional<std::size_t> arc(std::int64_t id) const { return chercher(arcs_, id); }
  std::optional<std::size_t> chapitre(std::int64_t id) const { return chercher(chapitres_, id); }
  const ChapitreLu& chapitre_en(std::size_t position) const { return *ordre_[position].chapitre; }
  std::size_t arc_du_chapitre_en(std::size_t position) const { return ordre_[position].arc; }
  std::size_t nombre_chapitres() const { return ordre_.size(); }

  RepereNiveau repere_partie(std::size_t k) const {
    return {{NiveauPlace::Partie, m_.parties[k].id}, m_.parties[k].titre, std::nullopt, std::nullopt};
  }
  RepereNiveau repere_arc(std::size_t k) const {
    return {{NiveauPlace::Arc, m_.arcs[k].id}, m_.arcs[k].titre, std::nullopt, std::nullopt};
  }
  std::uint64_t numero_en(std::size_t position) const { return position + 1; }
  EtatChapitre etat_en(std::size_t position) const {
    const ChapitreLu& ch = chapitre_en(position);
    return etat_du_chapitre(ch, idees_(ch.id), m_.courant);
  }
  RepereNiveau repere_chapitre(std::size_t position) const {
    const ChapitreLu& ch = chapitre_en(position);
    return {{NiveauPlace::Chapitre, ch.id}, ch.titre, numero_en(position), etat_en(position)};
  }
  // The part of an arc, when it has one that the map holds.
  std::optional<RepereNiveau> partie_de_arc(std::size_t k) const {
    const auto& partie_id = m_.arcs[k].partie_id;
    if (!partie_id) return std::nullopt;
    if (auto p = partie(*partie_id)) return repere_partie(*p);
    return std::nullopt;
  }

  std::string libelle_chapitre(std::int64_t id) const {
    const auto position = chapitre(id);
    if (!position) return {};
    return "Chapitre " + std::to_string(numero_en(*position)) + " : " + chapitre_en(*position).titre;
  }
  std::string libelle(const Place& place) const {
    switch (place.niveau) {
      case NiveauPlace::Partie:
        if (auto k = partie(place.id)) return "Partie : " + m_.parties[*k].titre;
        return {};
      case NiveauPlace::Arc:
        if (auto k = arc(place.id)) return "Arc : " + m_.arcs[*k].titre;
        return {};
      case NiveauPlace::Chapitre: return libelle_chapitre(place.id);
    }
    return {};
  }

 private:
  struct Position {
    const ChapitreLu* chapitre;
    std::size_t arc;
  };
  static std::optional<std::size_t> chercher(const std::unordered_map<std::int64_t, std::size_t>& index,
                                             std::int64_t id) {
    const auto it = index.find(id);
    if (it == index.end()) return std::nullopt;
    return it->second;
  }

  const Monde& m_;
  std::function<std::uint64_t(std::int64_t)> idees_;
  std::unordered_map<std::int64_t, std::size_t> parties_, arcs_, chapitres_;
  std::vector<Position> ordre_;
};

// The neighbours of element k among n of its level.
template <class Repere>
void voisins(VueNiveau& v, std::size_t k, std::size_t n, Repere&& repere) {
  if (k > 0) v.precedent = repere(k - 1);
  if (k + 1 < n) v.suivant = repere(k + 1);
}

// Each chapter of the arc, as a landmark, with its id for the page's chapter set.
void chapitres_de_arc(VueNiveau& v, const Plan& plan, const ArcLu& a, std::vector<std::int64_t>& ids) {
  for (const auto& ch : a.chapitres) {
    ids.push_back(ch.id);
    if (auto position = plan.chapitre(ch.id)) v.chapitres.push_back(plan.repere_chapitre(*position));
  }
}

// The frame of the page and the ids of the chapters it covers; Introuvable when the map does
// not hold the element.
Resultat<std::vector<std::int64_t>> cadre(VueNiveau& v, const Monde& m, const Plan& plan) {
  std::vector<std::int64_t> chapitres;
  const auto id = v.place.id;
  switch (v.place.niveau) {
    case NiveauPlace::Partie: {
      const auto k = plan.partie(id);
      if (!k) return Echec(Erreur::introuvable());
      v.titre = m.parties[*k].titre;
      v.resume = m.parties[*k].resume;
      for (std::size_t j = 0; j < m.arcs.size(); ++j) {
        if (m.arcs[j].partie_id != id) continue;
        v.arcs.push_back(plan.repere_arc(j));
        chapitres_de_arc(v, plan, m.arcs[j], chapitres);
      }
      voisins(v, *k, m.parties.size(), [&](std::size_t j) { return plan.repere_partie(j); });
      break;
    }
    case NiveauPlace::Arc: {
      const auto k = plan.arc(id);
      if (!k) return Echec(Erreur::introuvable());
      v.titre = m.arcs[*k].titre;
      v.resume = m.arcs[*k].resume;
      v.partie = plan.partie_de_arc(*k);
      chapitres_de_arc(v, plan, m.arcs[*k], chapitres);
      voisins(v, *k, m.arcs.size(), [&](std::size_t j) { return plan.repere_arc(j); });
      break;
    }
    case NiveauPlace::Chapitre: {
      const auto position = plan.chapitre(id);
      if (!position) return Echec(Erreur::introuvable());
      const ChapitreLu& ch = plan.chapitre_en(*position);
      const auto k = plan.arc_du_chapitre_en(*position);
      v.titre = ch.titre;
      v.resume = ch.resume;
      v.marque = ch.marque;
      v.numero = plan.numero_en(*position);
      v.etat = plan.etat_en(*position);
      v.arc = plan.repere_arc(k);
      v.partie = plan.partie_de_arc(k);
      v.courant = m.courant == id;
      voisins(v, *position, plan.nombre_chapitres(), [&](std::size_t j) { return plan.repere_chapitre(j); });
      chapitres.push_back(id);
      break;
    }
  }
  return chapitres;
}

Resultat<void> lire_idees(Connexion& c, std::int64_t manga_id, VueNiveau& v, const Plan& plan) {
  auto& st = c.preparer(requete_idees(v.place.niveau));
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, v.place.id);
  st.bind(3, static_cast<std::int64_t>(IDEES_NIVEAU_MAX));
  while (st.executeStep()) {
    IdeeNiveau& i = v.idees.emplace_back();
    i.idee = TRY(lire_idee(st));
    // The sheet's name and the placement follow the idea's own columns.
    auto [nom, partie, arc, chapitre] = TRY((lire_fragment<TexteNul, EntierNul, EntierNul, EntierNul>(st, 8)));
    i.fiche = std::move(nom);
    i.place = {NiveauPlace::Chapitre, 0};
    if (partie)
      i.place = {NiveauPlace::Partie, *partie};
    else if (arc)
      i.place = {NiveauPlace::Arc, *arc};
    else if (chapitre)
      i.place = {NiveauPlace::Chapitre, *chapitre};
    i.ou = plan.libelle(i.place);
  }
  return {};
}

// The links' events, and the sheet ids they name (de, vers), in order.
Resultat<std::vector<std::int64_t>> lire_liens(Connexion& c, std::int64_t manga_id, VueNiveau& v, const Plan& plan) {
  std::vector<std::int64_t> nommees;
  auto& st = c.preparer(requete_liens(v.place.niveau));
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, v.place.id);
  while (st.executeStep()) {
    auto [de, vers, nature, ton, chapitre, rompue, de_id, vers_id] =
        TRY((lire_ligne<std::string, std::string, std::string, std::string_view, std::int64_t, EntierNul, std::int64_t,
                        std::int64_t>(st)));
    LienNiveau& l = v.liens.emplace_back();
    l.de = std::move(de);
    l.vers = std::move(vers);
    l.nature = std::move(nature);
    l.ton = lire_ton(ton).value_or(Ton::Neutre);
    l.genre = !rompue ? GenreLien::Nait : *rompue == 1 ? GenreLien::Rompt : GenreLien::Change;
    l.chapitre = plan.libelle_chapitre(chapitre);
    nommees.push_back(de_id);
    nommees.push_back(vers_id);
  }
  return nommees;
}

// Each character once, at its first mention: the ideas' sheets, then the links' sheets.
void lister_personnages(VueNiveau& v, const std::vector<std::int64_t>& nommees_par_liens) {
  std::unordered_map<std::int64_t, const Fiche*> par_id;
  for (const auto& f : v.fiches) par_id.emplace(f.id, &f);
  std::unordered_set<std::int64_t> vues;
  auto mentionner = [&](std::int64_t id) {
    if (!vues.insert(id).second) return;
    const auto it = par_id.find(id);
    if (it != par_id.end() && it->second->genre == GenreFiche::Personnage) v.personnages.push_back(*it->second);
  };
  for (const auto& i : v.idees)
    if (i.idee.fiche_id) mentionner(*i.idee.fiche_id);
  for (const auto id : nommees_par_liens) mentionner(id);
}

}  // namespace

Resultat<VueNiveau> charger_niveau(Connexion& c, std::int64_t manga_id, const Place& place) {
  TRY(verifier_niveau(c, manga_id, place));
  // The map without its counts: a chapter's placed ideas are counted when the page shows its
  // state, rather than every placement of the story for each page. Without a stored pawn, finding
  // the default one takes every count, as the map does.
  Monde m = TRY(charger_squelette(c, manga_id));
  m.courant = TRY(lire_curseur(c, manga_id));
  std::optional<std::vector<CompteIdees>> comptes;
  if (!m.courant) {
    comptes = TRY(compter_idees_placees(c, manga_id, NiveauPlace::Chapitre));
    m.courant = curseur_par_defaut(m.arcs, *comptes);
  }
  m.etoiles = TRY(lire_etoiles(c, manga_id));
  VueNiveau v;
  v.fiches = TRY(lister_fiches(c, manga_id));
  v.manga = m.manga;
  v.place = place;
  const Plan plan(m, [&](std::int64_t chapitre) {
    return comptes ? idees_de(*comptes, chapitre) : compter_idees_chapitre(c, manga_id, chapitre);
  });
  v.total = plan.nombre_chapitres();
  const auto chapitres = TRY(cadre(v, m, plan));
  TRY(lire_idees(c, manga_id, v, plan));
  std::vector<std::int64_t> nommees;
  if (!chapitres.empty()) nommees = TRY(lire_liens(c, manga_id, v, plan));
  lister_personnages(v, nommees);
  for (const auto& e : m.etoiles)
    if (e.chapitre_id && std::ranges::find(chapitres, *e.chapitre_id) != chapitres.end()) v.etoiles.push_back(e);
  return v;
}

void champs_json(EcrivainJson& e, const RepereNiveau& r) {
  e("place", r.place);
  e("titre", r.titre);
  e("numero", r.numero);
  e("etat", r.etat);
}

void champs_json(EcrivainJson& e, const IdeeNiveau& i) {
  e("idee", i.idee);
  e("fiche", i.fiche);
  e("place", i.place);
  e("ou", i.ou);
}

void champs_json(EcrivainJson& e, const LienNiveau& l) {
  e("de", l.de);
  e("vers", l.vers);
  e("nature", l.nature);
  e("ton", l.ton);
  e("genre", l.genre);
  e("chapitre", l.chapitre);
}

namespace {

// What the page's form writes back: the element, its title and its summary.
struct TitreNiveau {
  const VueNiveau* v;
};
void champs_json(EcrivainJson& e, const TitreNiveau& t) {
  e("place", t.v->place);
  e("titre", t.v->titre);
  e("resume", t.v->resume);
}

}  // namespace

std::string version_niveau(const VueNiveau& v) { return version_de(TitreNiveau{&v}); }

// In one pass, like the map: a part page of a long story lists hundreds of chapters and sheets.
void champs_json(EcrivainJson& e, const VueNiveau& v) {
  e("manga", v.manga);
  e("place", v.place);
  e("titre", v.titre);
  e("resume", v.resume);
  e("partie", v.partie);
  e("arc", v.arc);
  e("numero", v.numero);
  e("etat", v.etat);
  e("marque", v.marque);
  e("total", v.total);
  e("arcs", v.arcs);
  e("chapitres", v.chapitres);
  e("idees", v.idees);
  e("personnages", v.personnages);
  e("liens", v.liens);
  e("precedent", v.precedent);
  e("suivant", v.suivant);
  e("etoiles", v.etoiles);
  e("fiches", v.fiches);
  e("courant", v.courant);
  e("version", version_niveau(v));
}

}  // namespace zarn
