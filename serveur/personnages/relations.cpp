/*
 * Stores the links between characters and the states that change them at given chapters, and reads
 * them back with their states in story order. A creation or change passes through
 * valider_relation, which returns the trimmed nature to write; a state is checked against the
 * chapter where its link begins. Changes and new states run in a savepoint that also covers the
 * comparison with the version the caller read. The two listings read the links, then the states,
 * sort all the states together and hand each to its link, so each link's states come out ordered.
 */
#include "serveur/personnages/relations.hpp"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

#include "noyau/base/base.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/communs/ordre.hpp"
#include "serveur/communs/version_lue.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

// Both directions match, so the order of the two sheets does not matter; with several links
// between them the lowest id wins.
constexpr const char* SQL_ENTRE =
    "SELECT id, de, vers, nature, detail, ton, debut FROM relation "
    "WHERE manga_id = ?1 AND ((de = ?2 AND vers = ?3) OR (de = ?3 AND vers = ?2)) ORDER BY id LIMIT 1";
constexpr const char* SQL_DU_MANGA = "SELECT 1 FROM relation WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_CHAPITRES_ETATS = "SELECT chapitre_id FROM relation_etat WHERE relation_id = ?1";
constexpr const char* SQL_AJOUT =
    "INSERT INTO relation (manga_id, de, vers, nature, detail, ton, debut) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
// ?1 to ?6 follow the same order as ?2 to ?7 of SQL_AJOUT, which lets lier_relation fill both from
// a different first index.
constexpr const char* SQL_MODIF =
    "UPDATE relation SET de = ?1, vers = ?2, nature = ?3, detail = ?4, ton = ?5, debut = ?6 WHERE id = ?7";
constexpr const char* SQL_DEBUT = "SELECT debut FROM relation WHERE id = ?1";
// One state per link and chapter: a second one on the same chapter overwrites the first and keeps
// its id.
constexpr const char* SQL_POSE_ETAT =
    "INSERT INTO relation_etat (relation_id, chapitre_id, nature, detail, ton, rompue) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
    "ON CONFLICT (relation_id, chapitre_id) DO UPDATE SET nature = excluded.nature, detail = excluded.detail, "
    "ton = excluded.ton, rompue = excluded.rompue";
constexpr const char* SQL_ID_ETAT = "SELECT id FROM relation_etat WHERE relation_id = ?1 AND chapitre_id = ?2";
constexpr const char* SQL_RETIRE = "DELETE FROM relation WHERE id = ?1";
// The link id is part of the filter because only the link is checked against the manga, so a state
// of another link is left alone.
constexpr const char* SQL_RETIRE_ETAT = "DELETE FROM relation_etat WHERE id = ?1 AND relation_id = ?2";
constexpr const char* SQL_LIENS =
    "SELECT id, de, vers, nature, detail, ton, debut FROM relation WHERE manga_id = ?1 ORDER BY id";
// The states of the manga's links, put in story order in memory from the arcs already read:
// joining each state to its chapter, arc and part and sorting them in SQL took four times as long.
constexpr const char* SQL_ETATS =
    "SELECT e.id, e.relation_id, e.chapitre_id, e.nature, e.detail, e.ton, e.rompue FROM relation_etat e "
    "JOIN relation r ON r.id = e.relation_id WHERE r.manga_id = ?1";

// One character's links, from the indexes on both ends, and their states with each chapter's
// story position (null past a chapter outside the manga's arcs): the page of one character
// reads only its own links, whatever the size of the story.
constexpr const char* SQL_LIENS_DE =
    "SELECT id, de, vers, nature, detail, ton, debut FROM relation WHERE manga_id = ?1 AND (de = ?2 OR vers = ?2) "
    "ORDER BY id";
// The LEFT JOINs keep a state whose chapter has no arc in this manga; a.id IS NULL marks it at
// column 7, and the position follows from column 8.
constexpr const char* SQL_ETATS_DE =
    "SELECT e.id, e.relation_id, e.chapitre_id, e.nature, e.detail, e.ton, e.rompue, a.id IS NULL, " POSITION_CHAPITRE
    " FROM relation r JOIN relation_etat e ON e.relation_id = r.id LEFT JOIN chapitre ch ON ch.id = e.chapitre_id "
    "LEFT JOIN arc a ON a.id = ch.arc_id AND a.manga_id = ?1 LEFT JOIN partie p ON p.id = a.partie_id "
    "WHERE r.manga_id = ?1 AND (r.de = ?2 OR r.vers = ?2)";

constexpr const char* CHAPITRE_HORS_MANGA = "Ce chapitre n'existe pas dans ce manga.";
constexpr const char* DEUX_PERSONNAGES = "Un lien relie deux personnages de ce manga.";

// The text is compared as it stands with the output of plier_texte, so a new entry must be in
// folded form, like maitre or soeur.
struct SynonymeTon {
  std::string_view plie;
  Ton ton;
};
// The size must match the entries: with fewer than 18 the rest would hold an empty text, which an
// absent nature would match.
constexpr std::array<SynonymeTon, 18> SYNONYMES_TON{{
    {"ami", Ton::Allie},
    {"amis", Ton::Allie},
    {"amitie", Ton::Allie},
    {"allies", Ton::Allie},
    {"ennemi", Ton::Rival},
    {"ennemis", Ton::Rival},
    {"rivaux", Ton::Rival},
    {"rivalite", Ton::Rival},
    {"couple", Ton::Amour},
    {"amoureux", Ton::Amour},
    {"pere", Ton::Famille},
    {"mere", Ton::Famille},
    {"frere", Ton::Famille},
    {"soeur", Ton::Famille},
    {"parent", Ton::Famille},
    {"eleve", Ton::Mentor},
    {"maitre", Ton::Mentor},
    {"maitre et eleve", Ton::Mentor},
}};

// The seven first columns of a state, in SQL_ETATS order (SQL_ETATS_DE adds its position after
// them): the link's id and the state.
Resultat<std::pair<std::int64_t, EtatRelation>> lire_etat(SQLite::Statement& st) {
  // lire_fragment reads from column 0 and leaves the columns after the seventh to the caller,
  // which lets both state queries share this. ton is only a view, turned into a value before the
  // statement moves on; an unknown text falls back to Neutre.
  auto [id, relation_id, chapitre_id, nature, detail, ton, rompue] = TRY(
      lire_fragment<std::int64_t, std::int64_t, std::int64_t, std::string, std::string, std::string_view, bool>(st, 0));
  EtatRelation e;
  e.id = id;
  e.chapitre_id = chapitre_id;
  e.nature = std::move(nature);
  e.detail = std::move(detail);
  e.ton = lire_ton(ton).value_or(Ton::Neutre);
  e.rompue = rompue;
  return std::pair{relation_id, std::move(e)};
}

// Reads the seven columns of a link, in SQL_LIENS order.
Resultat<Relation> lire_relation(SQLite::Statement& st) {
  auto [id, de, vers, nature, detail, ton, debut] = TRY(
      lire_ligne<std::int64_t, std::int64_t, std::int64_t, std::string, std::string, std::string_view, EntierNul>(st));
  Relation r;
  r.id = id;
  r.de = de;
  r.vers = vers;
  r.nature = std::move(nature);
  r.detail = std::move(detail);
  r.ton = lire_ton(ton).value_or(Ton::Neutre);
  r.debut = debut;
  return r;
}

// The sheet must be a character of this manga; any failure to read it says the same.
bool personnage_du_manga(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  auto f = charger_fiche(c, manga_id, fiche_id);
  return f && f->genre == GenreFiche::Personnage;
}

// position_chapitre can succeed with no position, when the chapter is not in the manga; here that
// becomes a refusal, while a read error passes through unchanged.
Resultat<PositionChapitre> position_requise(Connexion& c, std::int64_t manga_id, std::int64_t chapitre_id) {
  auto position = TRY(position_chapitre(c, manga_id, chapitre_id));
  if (!position) return Echec(Erreur::refuse(CHAPITRE_HORS_MANGA));
  return *position;
}

std::string texte_net(std::string_view t) { return std::string(retirer_blancs_unicode(t)); }

// premier is 2 for the insert, whose ?1 is the manga, and 1 for the update, whose ?7 is the link.
// The nature comes apart because valider_relation has already trimmed it; the detail is trimmed
// here.
void lier_relation(SQLite::Statement& st, int premier, const NouvelleRelation& n, const std::string& nature) {
  st.bind(premier, n.de);
  st.bind(premier + 1, n.vers);
  st.bind(premier + 2, nature);
  st.bind(premier + 3, texte_net(n.detail));
  st.bind(premier + 4, std::string(cle(n.ton)));
  lier(st, premier + 5, n.debut);
}

}  // namespace

void champs_json(EcrivainJson& ecr, const EtatRelation& e) {
  ecr("id", e.id);
  ecr("chapitre_id", e.chapitre_id);
  ecr("nature", e.nature);
  ecr("detail", e.detail);
  ecr("ton", e.ton);
  ecr("rompue", e.rompue);
}

void champs_json(EcrivainJson& e, const Relation& r) {
  e("id", r.id);
  e("de", r.de);
  e("vers", r.vers);
  e("nature", r.nature);
  e("detail", r.detail);
  e("ton", r.ton);
  e("debut", r.debut);
  e("etats", r.etats);
}

Ton ton_depuis_nature(std::optional<std::string_view> nature) {
  const auto plie = plier_texte(nature.value_or(""));
  // The tone's own key wins, then the synonyms. The whole folded text must match: soeur gives
  // Famille, while soeur jumelle matches no synonym.
  if (auto ton = lire_ton(plie)) return *ton;
  for (const auto& s : SYNONYMES_TON)
    if (s.plie == plie) return s.ton;
  return Ton::Neutre;
}

Resultat<std::optional<Relation>> trouver_relation_entre(Connexion& c, std::int64_t manga_id, std::int64_t fiche_a,
                                                         std::int64_t fiche_b) {
  auto& st = c.preparer(SQL_ENTRE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, fiche_a);
  st.bind(3, fiche_b);
  if (!st.executeStep()) return std::optional<Relation>();
  // The states are not read, so etats is empty in the answer.
  return std::optional<Relation>(TRY(lire_relation(st)));
}

Resultat<void> verifier_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id) {
  if (!ligne_existe(c, SQL_DU_MANGA, relation_id, manga_id)) return Echec(Erreur::introuvable());
  return {};
}

// Tests the input alone first, then what needs the database, and returns the trimmed nature for
// the caller to bind. relation_id counts only for Modification; a creation passes 0.
Resultat<std::string> valider_relation(Connexion& c, std::int64_t manga_id, ModeRelation mode, std::int64_t relation_id,
                                       const NouvelleRelation& n) {
  auto nature = texte_net(n.nature);
  if (nature.empty()) return Echec(Erreur::refuse("Dis en quelques mots quel est le lien."));
  if (n.de == n.vers) return Echec(Erreur::refuse("Un lien relie deux personnages différents."));
  if (!personnage_du_manga(c, manga_id, n.de)) return Echec(Erreur::refuse(DEUX_PERSONNAGES));
  if (!personnage_du_manga(c, manga_id, n.vers)) return Echec(Erreur::refuse(DEUX_PERSONNAGES));
  // Without a first chapter the link holds from the start of the story, so no state can come
  // before it.
  if (!n.debut) return nature;
  // Done in both modes, since it also proves that the chapter belongs to the manga.
  const auto naissance = TRY(position_requise(c, manga_id, *n.debut));
  if (mode != ModeRelation::Modification) return nature;
  std::vector<std::int64_t> chapitres;
  {
    auto& st = c.preparer(SQL_CHAPITRES_ETATS);
    const RemiseAZero raz(st);
    st.bind(1, relation_id);
    while (st.executeStep()) chapitres.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  }
  // A birth moved to the third chapter is refused if a state sits on the second. A state whose
  // chapter has no position in the manga stops the change too.
  for (std::int64_t ch : chapitres) {
    if (est_avant(TRY(position_requise(c, manga_id, ch)), naissance))
      return Echec(Erreur::refuse(
          "Ce lien change déjà avant ce chapitre. Retire d'abord ces changements, ou choisis un chapitre plus tôt."));
  }
  return nature;
}

Resultat<std::int64_t> ajouter_relation(Connexion& c, std::int64_t manga_id, const NouvelleRelation& n) {
  TRY(lire_manga(c, manga_id));
  const auto nature = TRY(valider_relation(c, manga_id, ModeRelation::Creation, 0, n));
  auto& st = c.preparer(SQL_AJOUT);
  st.bind(1, manga_id);
  lier_relation(st, 2, n, nature);
  st.exec();
  return c.getLastInsertRowid();
}

namespace {

// The link as stored now, with its states, against the version a screen read.
Resultat<void> verifier_version_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id,
                                         const std::optional<std::string>& version) {
  if (!version) return {};
  // Read through the full listing because the version covers the states in story order, which
  // lire_relation alone does not load.
  const auto liens = TRY(lister_relations(c, manga_id));
  const auto r = std::find_if(liens.begin(), liens.end(), [&](const Relation& x) { return x.id == relation_id; });
  if (r == liens.end()) return Echec(Erreur::introuvable());
  return verifier_version_de(version, *r);
}

}  // namespace

Resultat<std::int64_t> modifier_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id,
                                         const NouvelleRelation& n, const std::optional<std::string>& version) {
  TRY(verifier_relation(c, manga_id, relation_id));
  // The checks and the write share this savepoint, so what was compared is what gets replaced; a
  // return before valider leaves the link as it was.
  PointDeReprise reprise(c);
  const auto nature = TRY(valider_relation(c, manga_id, ModeRelation::Modification, relation_id, n));
  TRY(verifier_version_relation(c, manga_id, relation_id, version));
  auto& st = c.preparer(SQL_MODIF);
  lier_relation(st, 1, n, nature);
  st.bind(7, relation_id);
  st.exec();
  reprise.valider();
  return relation_id;
}

Resultat<std::int64_t> poser_etat_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id,
                                           const NouvelEtat& e, const std::optional<std::string>& version) {
  TRY(verifier_relation(c, manga_id, relation_id));
  PointDeReprise reprise(c);
  const auto position = TRY(position_requise(c, manga_id, e.chapitre_id));
  // Stays empty when the link has no first chapter, and then any chapter of the manga is accepted.
  std::optional<std::int64_t> debut;
  {
    auto& st = c.preparer(SQL_DEBUT);
    const RemiseAZero raz(st);
    st.bind(1, relation_id);
    if (st.executeStep()) debut = TRY(lire_ligne_seule<EntierNul>(st));
  }
  if (debut && est_avant(position, TRY(position_requise(c, manga_id, *debut))))
    return Echec(Erreur::refuse("Ce lien n'existe pas encore à ce chapitre : il naît plus tard."));
  const auto nature = texte_net(e.nature);
  // A broken link needs no words; any other state does.
  if (nature.empty() && !e.rompue) return Echec(Erreur::refuse("Dis en quelques mots ce que devient le lien."));
  TRY(verifier_version_relation(c, manga_id, relation_id, version));
  auto& st = c.preparer(SQL_POSE_ETAT);
  st.bind(1, relation_id);
  st.bind(2, e.chapitre_id);
  st.bind(3, nature);
  st.bind(4, texte_net(e.detail));
  st.bind(5, std::string(cle(e.ton)));
  st.bind(6, e.rompue ? 1 : 0);
  st.exec();
  // The state's id read apart: a RETURNING upsert left its write pending past the read, and the
  // commit of the check and the write together failed.
  auto& lu = c.preparer(SQL_ID_ETAT);
  // Declared after reprise and so destroyed first: an early return closes this read before the
  // savepoint ends.
  const RemiseAZero raz(lu);
  lu.bind(1, relation_id);
  lu.bind(2, e.chapitre_id);
  if (!lu.executeStep()) return Echec(Erreur::interne("état de lien écrit introuvable"));
  const auto id = TRY(lire_ligne_seule<std::int64_t>(lu));
  // The guard would reset the statement only on return, after valider, which must not find this
  // read still open.
  lu.reset();
  reprise.valider();
  return id;
}

Resultat<void> retirer_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id) {
  TRY(verifier_relation(c, manga_id, relation_id));
  auto& st = c.preparer(SQL_RETIRE);
  st.bind(1, relation_id);
  st.exec();
  return {};
}

Resultat<void> retirer_etat_relation(Connexion& c, std::int64_t manga_id, std::int64_t relation_id,
                                     std::int64_t etat_id) {
  TRY(verifier_relation(c, manga_id, relation_id));
  auto& st = c.preparer(SQL_RETIRE_ETAT);
  st.bind(1, etat_id);
  st.bind(2, relation_id);
  // exec gives the number of rows deleted; 0 means the state does not exist or belongs to another
  // link.
  if (st.exec() == 0) return Echec(Erreur::introuvable());
  return {};
}

Resultat<std::vector<Relation>> lister_relations(Connexion& c, std::int64_t manga_id) {
  return lister_relations(c, manga_id, TRY(lister_arcs_et_chapitres(c, manga_id)));
}

Resultat<std::vector<Relation>> lister_relations(Connexion& c, std::int64_t manga_id, const std::vector<ArcLu>& arcs) {
  // Each chapter's place in the story; a chapter outside these arcs sorts last.
  std::unordered_map<std::int64_t, std::size_t> ordre;
  // size() grows with each insertion, so ranks run on across the arcs: chapters 11 and 12 in the
  // first arc and 20 in the second get 0, 1 and 2, and an unknown chapter gets 3 below.
  for (const auto& a : arcs)
    for (const auto& ch : a.chapitres) ordre.emplace(ch.id, ordre.size());
  std::vector<Relation> liens;
  // Positions rather than pointers, because liens may reallocate as it grows.
  std::unordered_map<std::int64_t, std::size_t> index;
  {
    auto& st = c.preparer(SQL_LIENS);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      liens.push_back(TRY(lire_relation(st)));
      index.emplace(liens.back().id, liens.size() - 1);
    }
  }
  struct EtatPlace {
    std::size_t place;
    std::size_t lien;
    EtatRelation etat;
  };
  std::vector<EtatPlace> etats;
  auto& st = c.preparer(SQL_ETATS);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    auto [relation_id, etat] = TRY(lire_etat(st));
    auto it = index.find(relation_id);
    if (it == index.end()) continue;
    EtatPlace& ep = etats.emplace_back();
    ep.lien = it->second;
    ep.etat = std::move(etat);
    auto place = ordre.find(ep.etat.chapitre_id);
    ep.place = place == ordre.end() ? ordre.size() : place->second;
  }
  // SQL_ETATS has no ORDER BY, so the story order comes from here alone. Stable, so states with
  // equal places keep the order they were read in.
  std::ranges::stable_sort(etats, {}, &EtatPlace::place);
  for (auto& ep : etats) liens[ep.lien].etats.push_back(std::move(ep.etat));
  return liens;
}

Resultat<std::vector<Relation>> lister_relations_de(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  std::vector<Relation> liens;
  std::unordered_map<std::int64_t, std::size_t> index;
  {
    auto& st = c.preparer(SQL_LIENS_DE);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    st.bind(2, fiche_id);
    while (st.executeStep()) {
      liens.push_back(TRY(lire_relation(st)));
      index.emplace(liens.back().id, liens.size() - 1);
    }
  }
  // A chapter outside the manga's arcs sorts last, as in the whole network.
  struct EtatPose {
    bool hors;
    PositionChapitre position;
    std::size_t lien;
    EtatRelation etat;
  };
  std::vector<EtatPose> etats;
  auto& st = c.preparer(SQL_ETATS_DE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, fiche_id);
  while (st.executeStep()) {
    auto [relation_id, etat] = TRY(lire_etat(st));
    auto it = index.find(relation_id);
    if (it == index.end()) continue;
    const bool hors = std::get<0>(TRY(lire_fragment<bool>(st, 7)));
    // The position columns are read only for a chapter in the arcs; the others share the default
    // value and are told apart by hors.
    const PositionChapitre position = hors ? PositionChapitre{} : TRY(lire_position(st, 8));
    etats.push_back({hors, position, it->second, std::move(etat)});
  }
  // false sorts before true, so hors puts the outside states last before any position is compared.
  std::ranges::stable_sort(etats, [](const EtatPose& a, const EtatPose& b) {
    return std::tie(a.hors, a.position) < std::tie(b.hors, b.position);
  });
  for (auto& ep : etats) liens[ep.lien].etats.push_back(std::move(ep.etat));
  return liens;
}

}  // namespace zarn
