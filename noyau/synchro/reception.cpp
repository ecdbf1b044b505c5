#include "noyau/synchro/reception.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/code_echec.hpp"
#include "noyau/synchro/decimal.hpp"
#include "noyau/synchro/dependants.hpp"
#include "noyau/synchro/ecriture_ligne.hpp"
#include "noyau/synchro/effacement.hpp"
#include "noyau/synchro/en_avance.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/histoire.hpp"
#include "noyau/synchro/inscription_directe.hpp"
#include "noyau/synchro/recherche_differee.hpp"
#include "noyau/synchro/recus.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/scellement.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/substituts.hpp"
#include "noyau/synchro/tables.hpp"

namespace zarn::synchro {

namespace {

constexpr const char* CIBLE = "zarn_noyau::synchro";

using Genre = IssueChangement::Genre;

// `cause`: CleInvalide when the packet does not open under the key (sealed under another, or altered).
Erreur paquet_illisible(std::uint64_t numero, std::string_view pourquoi,
                        CauseSynchro cause = CauseSynchro::PaquetIllisible) {
  return Erreur::synchro(
      std::string(CODE_PAQUET_ILLISIBLE) + " " + std::to_string(numero) + " : " + std::string(pourquoi), cause);
}

// The packets of the other devices from `debut`, opened and read in order until they hold `lot`
// changes or LOT_OCTETS bytes or more (a packet is never split), or up to another device's mark
// that it erased the store (effacement.hpp); the store's new position after them.
struct Recus {
  ChangementsRecus changements;
  std::uint64_t curseur = 0;
  std::size_t fin = 0;  // the first packet not read
  bool efface = false;  // the last packet read is an erase mark
};

Resultat<Recus> ouvrir_paquets(std::vector<PaquetRecu>& paquets, std::size_t debut, const CleCompte& cle,
                               const std::string& appareil, std::uint64_t curseur, std::size_t lot) {
  Recus recus;
  recus.curseur = curseur;
  recus.fin = debut;
  std::size_t octets = 0;
  while (recus.fin < paquets.size() && recus.changements.size() < lot && octets < LOT_OCTETS) {
    auto& p = paquets[recus.fin++];
    recus.curseur = std::max(recus.curseur, p.numero);
    if (p.appareil == appareil) continue;
    octets += p.donnees.size();
    // Opened where it lies: the packet becomes its text, never held twice.
    if (auto ouvert = ouvrir_sur_place(cle.donnees, p.donnees, p.appareil); !ouvert)
      return Echec(paquet_illisible(p.numero, ouvert.error().texte, ouvert.error().cause));
    const std::size_t avant = recus.changements.size();
    if (auto lu = recus.changements.lire_paquet(p.donnees); !lu) return Echec(paquet_illisible(p.numero, lu.error()));
    // Read: its text is done with.
    std::string().swap(p.donnees);
    // A packet of no change: the store was emptied there. The lot ends with it, so that what came
    // before and what comes after are told apart.
    if (recus.changements.size() == avant) {
      recus.efface = true;
      break;
    }
  }
  return recus;
}

// The device that stamped a clock's text; the whole text when it is not a clock.
std::string appareil_de(std::string_view hlc) {
  auto h = lire_hlc(hlc);
  return h ? std::move(h->appareil) : std::string(hlc);
}

// Unsent as the store being received from sees it: an entry it was handed (up to its mark) is the
// past of what it brings back, not a local change that clashes with it. While the whole state is
// still on its way there, its mark says nothing of what it has.
Resultat<NonEnvoyes> lire_non_envoyes(Connexion& c, Voie voie) {
  NonEnvoyes uuids;
  const auto non_envoyees = TRY(non_envoyees_a(c, voie));
  SQLite::Statement st(c, "SELECT uuid, hlc FROM synchro_journal WHERE " + non_envoyees.condition);
  non_envoyees.lier(st);
  while (st.executeStep()) {
    auto [uuid, hlc] = TRY((lire_ligne<std::string, std::string_view>(st)));
    uuids.insert_or_assign(std::move(uuid), appareil_de(hlc));
  }
  return uuids;
}

// The waiting changes appended to `recus`, removed from the table (rewritten at the end of the
// receive); how many.
Resultat<std::size_t> reprendre_attente(Connexion& c, ChangementsRecus& recus) {
  std::size_t n = 0;
  {
    SQLite::Statement st(c, "SELECT contenu FROM synchro_attente");
    while (st.executeStep())
      if (auto ch = lire_changement(TRY(lire_ligne_seule<std::string_view>(st)))) {
        recus.ajouter(*ch);
        ++n;
      }
  }
  c.exec("DELETE FROM synchro_attente");
  return n;
}

// A clock too far ahead is left out: its change waits (appliquer) and lifts nothing. A counter
// beyond COMPTEUR_MAX lifts this device's to COMPTEUR_MAX only: its next stamp goes to the next
// millisecond, past the received clock, instead of staying stuck on a saturated counter. Gives
// whether a clock was too far ahead.
Resultat<bool> relever_horloge(Connexion& c, const ChangementsRecus& recus, std::uint64_t maintenant) {
  std::optional<Hlc> plus_grande;
  bool en_avance = false;
  for (std::size_t i = 0; i < recus.size(); ++i) {
    auto h = lire_hlc(recus.vue(i).hlc);
    if (!h) continue;
    if (trop_en_avance(*h, maintenant))
      en_avance = true;
    else if (!plus_grande || *h > *plus_grande)
      plus_grande = std::move(h);
  }
  if (!plus_grande) return en_avance;
  plus_grande = borner_compteur(std::move(*plus_grande));
  const auto stockee = TRY(lire_horloge(c));
  // A stored clock beyond the bound (this machine's date once ran ahead) is never stamped from again.
  if (!stockee || trop_en_avance(*stockee, maintenant) || *plus_grande > *stockee) TRY(ecrire_horloge(c, *plus_grande));
  return en_avance;
}

// The row's change not yet handed to the store received from, as the incoming change meets it.
struct NonEnvoye {
  bool present = false;
  // Stamped by another device than the incoming one: made beside it (an edit here, or another
  // device's change passed on from the other store), and the loser's texts are kept. The incoming
  // device's own change passed on from the other store is only an earlier or later version of it.
  bool a_cote = false;
};

NonEnvoye non_envoye_de(Connexion& c, std::string_view uuid, std::string_view appareil, NonEnvoyes* non_envoyes) {
  // A cold device has nothing unsent: no key to build.
  if (non_envoyes) {
    if (non_envoyes->empty()) return {};
    const auto it = non_envoyes->find(std::string(uuid));
    if (it == non_envoyes->end()) return {};
    return {true, it->second != appareil};
  }
  auto& st = c.preparer("SELECT hlc FROM synchro_journal WHERE uuid = ?1 AND " + non_envoyee("0"));
  const RemiseAZero raz(st);
  st.bind(1, std::string(uuid));
  if (!st.executeStep()) return {};
  return {true, appareil_de(st.getColumn(0).getString()) != appareil};
}

// Whether the change is the history of the row's unsent local change rather than an edit made
// elsewhere meanwhile: its clock is not above the one the row had here before that change (a
// store read again from its beginning brings back what this device applied long ago), and it was
// not made from that version or a later one below its own clock (Changement::remplace).
Resultat<bool> deja_applique(Connexion& c, std::string_view uuid, const Hlc& entrant, std::string_view remplace) {
  const auto avant = TRY(lire_horloge_avant(c, uuid));
  if (!avant || entrant > *avant) return false;
  const auto base = remplace.empty() ? std::nullopt : lire_hlc(remplace);
  return !base || *base < *avant;
}

// The versions of rows that another change of the same lot (or of those waiting) names as the one
// it was made from, below it (Changement::remplace): the store holds them first, and the later one
// replaces them whatever their clocks say. Keyed by uuid, then clock text.
class Remplacees {
 public:
  explicit Remplacees(const ChangementsRecus& recus) {
    for (std::size_t i = 0; i < recus.size(); ++i)
      if (const auto v = recus.vue(i); !v.remplace.empty()) versions_[std::string(v.uuid)].emplace_back(v.remplace);
  }
  bool contient(std::string_view uuid, std::string_view hlc) const {
    if (versions_.empty()) return false;
    const auto it = versions_.find(std::string(uuid));
    return it != versions_.end() && std::ranges::find(it->second, hlc) != it->second.end();
  }

 private:
  std::unordered_map<std::string, std::vector<std::string>> versions_;
};

// The lot's versions of the rows it brings more than once, each with the version it was made from:
// the decision follows a base through them to the version held here (a device that missed nothing
// receives every version of a row in one lot when it reads a store again, or joins), and the work
// list takes each after the one it was made from, whatever their clocks say.
class LiensDuLot {
 public:
  LiensDuLot() = default;
  explicit LiensDuLot(const ChangementsRecus& recus) {
    bool bases = false;
    for (std::size_t i = 0; i < recus.size() && !bases; ++i) bases = !recus.vue(i).base.empty();
    // Changes of older builds alone, or every row once (a store read the first time): nothing to follow.
    if (!bases) return;
    std::unordered_map<std::string_view, std::uint32_t> nombres;
    nombres.reserve(recus.size());
    for (std::size_t i = 0; i < recus.size(); ++i) ++nombres[recus.vue(i).uuid];
    for (std::size_t i = 0; i < recus.size(); ++i) {
      const auto v = recus.vue(i);
      if (nombres[v.uuid] > 1) versions_[std::string(v.uuid)].push_back({std::string(v.hlc), std::string(v.base)});
    }
  }

  // The base of the lot's version `hlc` of row `uuid`, when the lot holds it.
  std::optional<std::string> base_de(std::string_view uuid, std::string_view hlc) const {
    if (versions_.empty()) return std::nullopt;
    const auto it = versions_.find(std::string(uuid));
    if (it == versions_.end()) return std::nullopt;
    for (const auto& [h, base] : it->second)
      if (h == hlc) return base;
    return std::nullopt;
  }

  // The work list, each version of a row that the lot holds more than once after the one it was made
  // from, the others where they are.
  void ordonner(std::vector<std::uint32_t>& travail, const ChangementsRecus& recus) const {
    if (versions_.empty()) return;
    // Places in the list of the versions to follow, by uuid and clock.
    std::unordered_map<std::string, std::vector<std::pair<std::string_view, std::size_t>>> places;
    for (std::size_t i = 0; i < travail.size(); ++i) {
      const auto v = recus.vue(travail[i]);
      if (versions_.contains(std::string(v.uuid))) places[std::string(v.uuid)].emplace_back(v.hlc, i);
    }
    const auto place_de = [&](std::string_view uuid, std::string_view hlc) -> std::optional<std::size_t> {
      const auto it = places.find(std::string(uuid));
      if (it == places.end()) return std::nullopt;
      for (const auto& [h, i] : it->second)
        if (h == hlc) return i;
      return std::nullopt;
    };
    std::vector<std::uint32_t> ordre;
    ordre.reserve(travail.size());
    std::vector<char> pris(travail.size(), 0);
    std::vector<std::size_t> chaine;
    for (std::size_t i = 0; i < travail.size(); ++i) {
      if (pris[i]) continue;
      // The line of versions before it that the lot holds and that are not placed yet, nearest first.
      chaine.assign(1, i);
      for (;;) {
        const auto v = recus.vue(travail[chaine.back()]);
        const auto avant = v.base.empty() ? std::nullopt : place_de(v.uuid, v.base);
        if (!avant || pris[*avant] || std::ranges::find(chaine, *avant) != chaine.end()) break;
        chaine.push_back(*avant);
      }
      for (auto it = chaine.rbegin(); it != chaine.rend(); ++it) {
        pris[*it] = 1;
        ordre.push_back(travail[*it]);
      }
    }
    travail = std::move(ordre);
  }

 private:
  // uuid -> (clock, base) of each of its versions in the lot.
  std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> versions_;
};

// The decisions of a lot that the clocks took for want of history, said once at its end.
struct Devinettes {
  std::size_t sans_base = 0;      // an older build's change met a version held here
  std::size_t base_inconnue = 0;  // made from a version never met here
  std::string exemple;            // the first: table, uuid and clock
  void noter(Parente p, const ChangementsRecus::Vue& ch) {
    (p == Parente::SansBase ? sans_base : base_inconnue) += 1;
    if (exemple.empty()) exemple = std::string(ch.table) + " " + std::string(ch.uuid) + " " + std::string(ch.hlc);
  }
  void dire() const {
    if (sans_base == 0 && base_inconnue == 0) return;
    journal::info(CIBLE, "réception : versions départagées par les horloges faute d'histoire",
                  {{"sans_base", std::to_string(sans_base)},
                   {"base_inconnue", std::to_string(base_inconnue)},
                   {"exemple", exemple}});
  }
};

// One change as the decision reads it: its columns viewed, and the whole change at hand for the
// rare paths that need it in its travelling form.
struct AAppliquer {
  ChangementsRecus::Vue ch;
  std::span<const ColonneVue> colonnes;
  const Changement* complet = nullptr;
  const ChangementsRecus* recus = nullptr;
  std::size_t rang = 0;
  // A dependant's version kept while its parent was out (dependants.hpp): the row's own current
  // version written again, neither older than it nor in conflict with its unsent change.
  bool reprise = false;

  // The lot's versions that a later change of theirs was made from (Remplacees).
  const Remplacees* remplacees = nullptr;
  // The lot's versions of rows it holds more than once, and the decisions to say.
  const LiensDuLot* liens = nullptr;
  Devinettes* devinettes = nullptr;
  // The lot's ranks and kept texts, read once (cles_etat.hpp: lire_marques_histoire).
  MarquesHistoire* marques = nullptr;

  ColonnesChangement colonnes_json() const { return complet ? complet->colonnes : recus->changement(rang).colonnes; }
};

// The row waits in synchro_attente (of two waiting changes of one row, the later stays).
void mettre_en_attente(Connexion& c, const Changement& ch, const std::string& raison) {
  executer_avec(c,
                "INSERT INTO synchro_attente (uuid, hlc, contenu, raison) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (uuid) DO UPDATE SET hlc = excluded.hlc, contenu = excluded.contenu, "
                "raison = excluded.raison WHERE excluded.hlc > synchro_attente.hlc",
                ch.uuid, ch.hlc, ecrire_changement(ch), raison);
}

// The change applied through a parent buried here by a clash (the reference cleared, or the row
// buried with it) is kept under that parent, to be written again if the parent comes back.
Resultat<void> garder_sous_parents_evinces(Connexion& c, const AAppliquer& a,
                                           const std::vector<ParentEnterre>& enterres) {
  std::optional<Changement> ch;
  for (const auto& p : enterres) {
    const auto parent = TRY(lire_ligne_synchro(c, p.table, p.uuid));
    if (!parent || !parent->hlc || !horloge_d_eviction(*parent->hlc)) continue;
    if (!ch)
      ch = Changement{std::string(a.ch.table), std::string(a.ch.uuid), std::string(a.ch.hlc), false, a.colonnes_json()};
    TRY(garder_dependant(c, p.table, p.uuid, *ch));
  }
  return {};
}

// The registration of the written row takes the incoming uuid and clock, clean; an older
// registration of the same uuid (buried, or for another local row) goes. `connue`: the uuid had a
// registration before the write (a cold device's changes mostly have none: one statement less).
void rattacher(Connexion& c, const ChangementsRecus::Vue& ch, std::int64_t rowid, bool connue) {
  const std::string table(ch.table), uuid(ch.uuid);
  if (connue)
    executer_avec(c,
                  "DELETE FROM synchro_ligne WHERE table_nom = ?1 AND uuid = ?2 "
                  "AND (rowid_local IS NULL OR rowid_local <> ?3)",
                  table, uuid, rowid);
  executer_avec(c,
                "UPDATE synchro_ligne SET uuid = ?1, hlc = ?2, sale = 0, efface = 0 "
                "WHERE table_nom = ?3 AND rowid_local = ?4",
                uuid, std::string(ch.hlc), table, rowid);
}

// The awaited identity, set for the writes of one new row and cleared on every path.
class Attendre {
 public:
  Attendre(IdentiteAttendue* a, const ChangementsRecus::Vue& ch) : a_(a) {
    if (!a_) return;
    a_->active = true;
    a_->table = ch.table;
    a_->uuid = ch.uuid;
    a_->hlc = ch.hlc;
  }
  ~Attendre() {
    if (a_) a_->active = false;
  }
  Attendre(const Attendre&) = delete;
  Attendre& operator=(const Attendre&) = delete;
  // Before each attempt: a statement rolled back gave its row back.
  void essai() {
    if (a_) a_->prise.reset();
  }
  std::optional<std::int64_t> prise() const { return a_ ? a_->prise : std::nullopt; }

 private:
  IdentiteAttendue* a_;
};

// A written row whose received picture could not be kept: its sender keeps the picture and names it
// to the author; the log names it here.
void noter_images_vides(const ChangementsRecus::Vue& ch, const std::vector<std::string>& colonnes, bool gardee) {
  for (const auto& colonne : colonnes)
    journal::avert(CIBLE,
                   gardee ? "image reçue illisible ou refusée par le nettoyage : celle d'ici est gardée"
                          : "image reçue illisible ou refusée par le nettoyage : laissée vide ici",
                   {{"table", std::string(ch.table)}, {"uuid", std::string(ch.uuid)}, {"colonne", colonne}});
}

Resultat<IssueChangement> appliquer(Connexion& c, CacheDescriptions& cache, const AAppliquer& a,
                                    std::vector<TexteGarde>& gardes, NonEnvoyes* non_envoyes,
                                    IdentiteAttendue* attendue, SuiviEnAvance* en_avance = nullptr);

// A row written with a received picture: the empty drawing standing in for one not kept (its columns
// noted), or a picture kept, which ends an earlier stand-in.
Resultat<void> noter_substitut(Connexion& c, const ChangementsRecus::Vue& ch, std::span<const ColonneVue> colonnes,
                               const std::vector<std::string>& images_vides) {
  const bool image =
      std::ranges::any_of(colonnes, [](const ColonneVue& v) { return v.valeur.genre == VueValeur::Genre::Image; });
  if (!image) return {};
  auto substituts = TRY(lire_substituts(c));
  const LigneImageRefusee ligne{std::string(ch.table), std::string(ch.uuid)};
  if (!images_vides.empty())
    substituts[ligne] = colonnes_substituees(ch.table, images_vides.front());
  else if (substituts.erase(ligne) == 0)
    return {};
  return ecrire_substituts(c, substituts);
}

// A whole change through appliquer.
Resultat<IssueChangement> appliquer_complet(Connexion& c, CacheDescriptions& cache, const Changement& ch,
                                            std::vector<TexteGarde>& gardes, NonEnvoyes* non_envoyes,
                                            IdentiteAttendue* attendue, bool reprise) {
  std::vector<ColonneVue> colonnes;
  colonnes.reserve(ch.colonnes.size());
  for (const auto& [nom, valeur] : ch.colonnes) colonnes.push_back({nom, vue_valeur(valeur)});
  AAppliquer a{
      {ch.table, ch.uuid, ch.hlc, ch.efface, ch.remplace, ch.base, ch.rang, ch.redatee, ch.garde}, colonnes, &ch};
  a.reprise = reprise;
  return appliquer(c, cache, a, gardes, non_envoyes, attendue);
}

// (table, uuid) came back after a clash took it out: the rows that depended on it come back as
// they were. One that cannot be written yet waits like any received change, at no clock of its
// own here, so that its retry is not taken for a change already applied.
Resultat<void> rendre_dependants(Connexion& c, CacheDescriptions& cache, std::string_view table, std::string_view uuid,
                                 std::vector<TexteGarde>& gardes, NonEnvoyes* non_envoyes, IdentiteAttendue* attendue) {
  for (const auto& d : TRY(reprendre_dependants(c, table, uuid))) {
    auto issue = TRY(appliquer_complet(c, cache, d, gardes, non_envoyes, attendue, true));
    if (issue.genre != Genre::EnAttente) continue;
    executer_avec(c, "UPDATE synchro_ligne SET hlc = NULL WHERE table_nom = ?1 AND uuid = ?2", d.table, d.uuid);
    mettre_en_attente(c, d, issue.raison);
  }
  return {};
}

// `attendue`: the receive's insert triggers give a new row its registration at once. `en_avance`:
// the lot's rows whose change waits beyond the bound.
Resultat<IssueChangement> appliquer(Connexion& c, CacheDescriptions& cache, const AAppliquer& a,
                                    std::vector<TexteGarde>& gardes, NonEnvoyes* non_envoyes,
                                    IdentiteAttendue* attendue, SuiviEnAvance* en_avance) {
  const auto& ch = a.ch;
  if (!est_table_synchro(ch.table))
    return IssueChangement{Genre::EnAttente, "table inconnue : " + std::string(ch.table)};
  const auto entrant = lire_hlc(ch.hlc);
  if (!entrant) return IssueChangement{Genre::Ignoree, {}};
  const bool trop_tot = trop_en_avance(*entrant, heure_murale_ms());
  const bool suivie = en_avance && !en_avance->vide() && !a.reprise;
  if (trop_tot && !suivie) return IssueChangement{Genre::EnAttente, std::string(RAISON_EN_AVANCE)};
  // A version its successor in the lot replaces (one beyond the bound is left to en_avance).
  if (!trop_tot && a.remplacees && a.remplacees->contient(ch.uuid, ch.hlc)) return IssueChangement{Genre::Ignoree, {}};
  const auto ligne = TRY(lire_ligne_synchro(c, ch.table, ch.uuid));
  const IssueEnAvance issue_en_avance =
      suivie ? en_avance->decider(ch.uuid, *entrant, trop_tot, a.rang, ligne ? ligne->hlc : std::nullopt)
             : IssueEnAvance::Sans;
  if (issue_en_avance == IssueEnAvance::Remplacee) return IssueChangement{Genre::Ignoree, {}};
  if (trop_tot) return IssueChangement{Genre::EnAttente, std::string(RAISON_EN_AVANCE)};
  const std::optional<std::int64_t> rowid = ligne ? ligne->rowid_local : std::nullopt;
  const NonEnvoye non_envoye = a.reprise ? NonEnvoye{} : non_envoye_de(c, ch.uuid, entrant->appareil, non_envoyes);

  // The history decides where a version is held here; a dependant written again is the row's own
  // version (reprise).
  const bool tenue = !a.reprise && ligne && ligne->hlc;
  HistoireLigne histoire;
  std::string texte_tenu;
  Parente parente_ = Parente::SansBase;
  if (tenue) {
    texte_tenu = texte_hlc(*ligne->hlc);
    histoire = a.marques ? TRY(lire_suite_histoire(c, ch.uuid, *a.marques)) : TRY(lire_histoire(c, ch.uuid));
    const BaseDansLeLot dans_le_lot = [&](std::string_view hlc) -> std::optional<std::string> {
      return a.liens ? a.liens->base_de(ch.uuid, hlc) : std::nullopt;
    };
    parente_ = *ligne->hlc == *entrant ? Parente::Connue
                                       : parente(texte_tenu, histoire, ch.hlc, ch.base, ch.redatee, dans_le_lot);
  }
  // A version set aside here joins the versions known (rank and kept text unchanged).
  const auto noter = [&]() -> Resultat<void> {
    if (!noter_vue(histoire, ch.hlc)) return {};
    return ecrire_suite_histoire(c, ch.uuid, histoire);
  };
  // Old here: the version held, one it follows, or one met and set aside.
  if (parente_ == Parente::Connue) {
    TRY(noter());
    return IssueChangement{Genre::Ignoree, {}};
  }
  const bool par_l_histoire = parente_ == Parente::Successeur || parente_ == Parente::Concurrente;
  if (tenue && !par_l_histoire && a.devinettes) a.devinettes->noter(parente_, ch);
  // Made from the very version here (named as its base, or, by an older build, as what it replaces
  // below it): its successor, whatever the clocks say.
  const bool successeur =
      parente_ == Parente::Successeur || (!par_l_histoire && !ch.remplace.empty() && ligne && ligne->hlc &&
                                          lire_hlc(ch.remplace) == ligne->hlc && *ligne->hlc > *entrant);
  // The version here was made beside the incoming one: whichever loses leaves its texts.
  const bool a_cote =
      !successeur && (parente_ == Parente::Concurrente || issue_en_avance == IssueEnAvance::ACote || non_envoye.a_cote);
  const std::string rang_entrant = rang_de_changement(ch.hlc, ch.remplace, ch.rang);
  // What the row's history becomes once it holds the incoming version.
  const auto suivre = [&]() -> Resultat<void> {
    if (a.reprise) return {};
    HistoireLigne suite = tenue ? histoire_suivante(texte_tenu, histoire, ch.hlc, ch.base) : HistoireLigne{};
    suite.base = ch.base;
    // A successor's line goes on from the held version's, whatever its device said of it.
    suite.rang = rang_a_porter(
        ch.hlc, {}, parente_ == Parente::Successeur ? rang_de(rang_entrant, texte_tenu, histoire.rang) : rang_entrant);
    suite.garde = ch.garde;
    // Only what changed is written: a row new here, its first version naming nothing, writes
    // nothing more (a cold device's receive). A registration without a clock is written whole.
    if (!tenue && ligne) return ecrire_histoire(c, ch.uuid, suite);
    return a.marques ? ecrire_histoire_suivie(c, ch.uuid, suite, histoire, *a.marques)
                     : ecrire_histoire(c, ch.uuid, suite, &histoire);
  };

  const bool tenue_l_emporte_ =
      tenue && !successeur &&
      (parente_ == Parente::Concurrente ? tenue_l_emporte(*ligne->hlc, histoire.rang, *entrant, rang_entrant)
                                        : *ligne->hlc >= *entrant);
  if (tenue_l_emporte_) {
    // A version made beside this one, or that may have been (its base never met here: nothing of it
    // is lost on a guess), leaves its texts.
    const bool garder = !ch.efface && rowid &&
                        (parente_ == Parente::Concurrente || parente_ == Parente::BaseInconnue ||
                         (a_cote && (issue_en_avance == IssueEnAvance::ACote ||
                                     !TRY(deja_applique(c, ch.uuid, *entrant, ch.remplace)))));
    if (garder)
      if (auto locale = TRY(lire_ligne_locale(c, cache, ch.table, *rowid)))
        TRY(garder_textes(c, cache, ch.table, *rowid, {ch.uuid, ch.hlc, ch.base}, a.colonnes_json(), *locale, gardes));
    TRY(noter());
    return IssueChangement{Genre::Ignoree, {}};
  }

  if (a_cote && rowid)
    if (auto locale = TRY(lire_ligne_locale(c, cache, ch.table, *rowid))) {
      const std::string hlc_local = ligne->hlc ? texte_hlc(*ligne->hlc) : std::string();
      TRY(garder_textes(c, cache, ch.table, *rowid, {ch.uuid, hlc_local, histoire.base}, *locale,
                        ch.efface ? ColonnesChangement{} : a.colonnes_json(), gardes));
    }
  if (non_envoye.present) {
    // Lost, or an earlier version of the incoming change: it never leaves.
    executer_avec(c, "DELETE FROM synchro_journal WHERE uuid = ?1 AND " + non_envoyee("0"), std::string(ch.uuid));
    if (non_envoyes) non_envoyes->erase(std::string(ch.uuid));
  }

  if (ch.efface) {
    if (rowid) {
      // A deletion a clash gave: what depends on the row is kept against its return.
      if (horloge_d_eviction(*entrant)) TRY(garder_dependants(c, cache, ch.table, *rowid, ch.uuid));
      SQLite::Statement st(c, "DELETE FROM " + identifiant_sql(ch.table) + " WHERE rowid = ?1");
      st.bind(1, static_cast<std::int64_t>(*rowid));
      st.exec();
    } else if (ligne && !horloge_d_eviction(*entrant)) {
      // Out already, now deleted by the author: it does not come back.
      TRY(oublier_dependants(c, ch.table, ch.uuid));
    }
    TRY(enterrer_ligne(c, ch.table, ch.uuid, ch.hlc));
    TRY(suivre());
    return IssueChangement{Genre::Appliquee, {}};
  }

  const DescriptionTable* d = TRY(decrire_table(cache, c, ch.table));
  std::vector<std::string> images_vides;
  std::vector<ParentEnterre> enterres;
  auto valeurs = TRY(valeurs_de_vues(c, *d, a.colonnes, &images_vides, &enterres));
  if (auto* raison = std::get_if<RaisonAttente>(&valeurs)) return IssueChangement{Genre::EnAttente, raison->texte};
  if (auto* refus = std::get_if<ValeurRefusee>(&valeurs)) {
    journal::avert(CIBLE, "changement reçu refusé",
                   {{"table", std::string(ch.table)}, {"uuid", std::string(ch.uuid)}, {"raison", refus->texte}});
    return IssueChangement{Genre::Ignoree, {}};
  }
  if (std::holds_alternative<ParentEfface>(valeurs)) {
    if (!enterres.empty()) TRY(garder_sous_parents_evinces(c, a, enterres));
    TRY(enterrer_ligne(c, ch.table, ch.uuid, ch.hlc));
    TRY(suivre());
    return IssueChangement{Genre::Ignoree, {}};
  }
  auto& ligne_valeurs = std::get<ValeursLigne>(valeurs);
  // A picture that cannot be kept leaves a row already here its own, with what describes it, and a
  // new row the empty one, noted as standing in.
  const bool image_gardee = rowid && !images_vides.empty();
  if (image_gardee) {
    std::vector<std::string> gardees;
    for (const auto& image : images_vides)
      std::ranges::move(colonnes_substituees(ch.table, image), std::back_inserter(gardees));
    std::erase_if(ligne_valeurs, [&](const auto& v) { return std::ranges::find(gardees, v.first) != gardees.end(); });
  }
  if (ligne_valeurs.empty()) {
    if (!image_gardee) return IssueChangement{Genre::EnAttente, "aucune colonne connue"};
    // Nothing else to write: the row is at the incoming version all the same.
    rattacher(c, ch, *rowid, true);
    noter_images_vides(ch, images_vides, true);
    TRY(suivre());
    return IssueChangement{Genre::Appliquee, {}};
  }

  // Only a uuid unknown here: a known one (buried) keeps its line, re-keyed below.
  Attendre attendre(ligne ? nullptr : attendue, ch);
  attendre.essai();
  auto ecrit = ecrire_ligne(c, ch.table, rowid, ligne_valeurs);
  if (!ecrit && echec_contrainte(ecrit.error())) {
    switch (TRY(resoudre_unicite(c, cache, ch.table, rowid, ligne_valeurs, *entrant, gardes, non_envoyes))) {
      case Unicite::TenueParPlusRecente: return IssueChangement{Genre::EnAttente, std::string(RAISON_CLE_TENUE)};
      case Unicite::SansConflit:
        TRY(enterrer_ligne(c, ch.table, ch.uuid, ch.hlc));
        TRY(suivre());
        return IssueChangement{Genre::Ignoree, {}};
      case Unicite::Liberee: break;
    }
    attendre.essai();
    ecrit = ecrire_ligne(c, ch.table, rowid, ligne_valeurs);
  }
  if (!ecrit) return IssueChangement{Genre::EnAttente, ecrit.error().texte};
  if (const auto prise = attendre.prise(); !prise)
    rattacher(c, ch, *ecrit, ligne.has_value());
  else if (*prise != *ecrit)
    // Another row inserted into the table by the same statement took the identity.
    return Echec(Erreur::synchro("inscription de " + std::string(ch.table) + " prise par une autre ligne",
                                 CauseSynchro::Interne));
  TRY(suivre());
  noter_images_vides(ch, images_vides, image_gardee);
  if (!image_gardee) TRY(noter_substitut(c, ch, a.colonnes, images_vides));
  if (!enterres.empty()) TRY(garder_sous_parents_evinces(c, a, enterres));
  // Back from its burial (a clash may have taken it out): what depended on it comes back too.
  if (ligne && !rowid) TRY(rendre_dependants(c, cache, ch.table, ch.uuid, gardes, non_envoyes, attendue));
  return IssueChangement{Genre::Appliquee, {}};
}

struct Attente {
  std::uint32_t rang;  // in the lot's changes
  std::string raison;
};

// The received packets to remember for the next fetch over the overlap: those it can meet again.
PaquetsRecus paquets_a_retenir(const PaquetsRecus& avant, std::span<const PaquetRecu> paquets, std::uint64_t curseur,
                               std::uint64_t recouvrement) {
  const std::uint64_t seuil = curseur > recouvrement ? curseur - recouvrement : 0;
  PaquetsRecus retenus;
  for (const auto& [id, numero] : avant)
    if (numero > seuil) retenus.emplace(id, numero);
  for (const auto& p : paquets)
    if (!p.identifiant.empty() && p.numero > seuil) retenus[p.identifiant] = p.numero;
  return retenus;
}

// Whether another store than `voie` has a mark: this device uses it, and what it receives is owed
// to it too.
Resultat<bool> autre_voie_servie(Connexion& c, Voie voie) {
  for (Voie v : VOIES)
    if (v != voie && TRY(lire_marque_envoi(c, v))) return true;
  return false;
}

// The changes applied (their ranks, in the order applied) go to the journal as they came, each with
// its own clock, for the other stores this device uses: a device on both stores carries each one's
// changes to the other. Those received from `voie` now are never sent back to it (its retenues);
// those that waited here may have come from either store, and go to both (one met again is the
// same change, and ignored).
Resultat<void> transmettre(Connexion& c, Voie voie, const ChangementsRecus& recus, std::vector<std::uint32_t> rangs,
                           std::size_t nombre_recus) {
  std::ranges::stable_partition(rangs, [&](std::uint32_t r) { return r < nombre_recus; });
  std::int64_t seq = TRY(derniere_seq(c));
  const std::int64_t premiere = seq + 1;
  std::int64_t derniere_recue = seq;
  const std::string effacer = "DELETE FROM synchro_journal WHERE uuid = ?1 AND " + non_envoyee("0");
  for (const std::uint32_t rang : rangs) {
    const auto vue = recus.vue(rang);
    // The row's earlier version that some store still waits for: this one replaces it.
    executer_avec(c, effacer, std::string(vue.uuid));
    inscrire_au_journal(c, ++seq, std::string(vue.uuid), std::string(vue.hlc),
                        ecrire_changement(recus.changement(rang)));
    if (rang < nombre_recus) derniere_recue = seq;
  }
  if (derniere_recue >= premiere) {
    auto retenues = TRY(lire_retenues(c, voie));
    // Following the last range (nothing journalled here in between): one range still.
    if (!retenues.empty() && retenues.back().second + 1 == premiere)
      retenues.back().second = derniere_recue;
    else
      retenues.emplace_back(premiere, derniere_recue);
    TRY(ecrire_retenues(c, voie, retenues));
  }
  return {};
}

// Everything between BEGIN and COMMIT.
Resultat<BilanReception> appliquer_tout(Connexion& c, Voie voie, ChangementsRecus& recus) {
  BilanReception bilan;
  bilan.recus = recus.size();
  TRY(relever_changements(c));
  NonEnvoyes non_envoyes = TRY(lire_non_envoyes(c, voie));

  // The waiting changes go after the received ones in the store and before them in the work list.
  const std::size_t nombre_recus = recus.size();
  const std::size_t nombre_attente = TRY(reprendre_attente(c, recus));
  std::vector<std::uint32_t> travail;
  travail.reserve(recus.size());
  for (std::size_t i = 0; i < nombre_attente; ++i) travail.push_back(static_cast<std::uint32_t>(nombre_recus + i));
  for (std::size_t i = 0; i < nombre_recus; ++i) travail.push_back(static_cast<std::uint32_t>(i));
  std::ranges::stable_sort(travail, {}, [&](std::uint32_t i) { return recus.vue(i).hlc; });
  const LiensDuLot liens(recus);
  liens.ordonner(travail, recus);
  Devinettes devinettes;
  MarquesHistoire marques = TRY(lire_marques_histoire(c));
  const std::uint64_t maintenant = heure_murale_ms();
  const bool trop_tot = TRY(relever_horloge(c, recus, maintenant));
  // Only a lot where a change waits, or arrives beyond the bound, has anything to follow.
  SuiviEnAvance en_avance;
  const bool a_suivre = trop_tot || nombre_attente > 0;
  if (a_suivre) {
    const std::string appareil = TRY(identifiant_appareil(c));
    // An edit made here and not yet sent: what the row was before it is what a waiting change met.
    en_avance = TRY(SuiviEnAvance::preparer(c, recus, nombre_recus, maintenant, [&](std::string_view uuid) {
      const auto it = non_envoyes.find(std::string(uuid));
      return Resultat<bool>(it != non_envoyes.end() && it->second == appareil);
    }));
  }

  const RechercheDifferee recherche = TRY(differer_recherche(c));
  // Nothing to insert (a receive with nothing new): the schema stays untouched.
  const InscriptionsDirectes inscriptions = travail.empty() ? InscriptionsDirectes{} : TRY(inscrire_directement(c));
  TRY(pause_synchro(c, true));
  CacheDescriptions cache;
  std::vector<TexteGarde> gardes;
  std::vector<Attente> attente;
  std::vector<ColonneVue> colonnes;
  const bool a_transmettre = !travail.empty() && TRY(autre_voie_servie(c, voie));
  const Remplacees remplacees(recus);
  std::vector<std::uint32_t> appliques;
  // The rows of which a version waits in this pass (for anything but the time of its clock): a later
  // version of the row made from it waits behind it, so that each is decided against the one it was
  // made from (LiensDuLot).
  std::unordered_map<std::string_view, std::size_t> rangees;
  for (;;) {
    bool progres = false;
    attente.clear();
    rangees.clear();
    for (const std::uint32_t rang : travail) {
      const auto vue = recus.vue(rang);
      if (!vue.base.empty() && !rangees.empty())
        if (const auto it = rangees.find(vue.uuid); it != rangees.end()) {
          attente.push_back({rang, attente[it->second].raison});
          continue;
        }
      recus.colonnes(rang, colonnes);
      AAppliquer a{recus.vue(rang), colonnes, nullptr, &recus, rang};
      a.remplacees = &remplacees;
      a.liens = &liens;
      a.devinettes = &devinettes;
      a.marques = &marques;
      auto issue = TRY(sans_exception(
          [&] { return appliquer(c, cache, a, gardes, &non_envoyes, inscriptions.attendue, &en_avance); }));
      // Statements handed out for one change are done with: their snapshots go.
      c.liberer_requetes();
      switch (issue.genre) {
        case Genre::Appliquee:
          ++bilan.appliques;
          if (a_transmettre) appliques.push_back(rang);
          [[fallthrough]];
        case Genre::Ignoree: progres = true; break;
        case Genre::EnAttente:
          if (issue.raison != RAISON_EN_AVANCE) rangees.try_emplace(vue.uuid, attente.size());
          attente.push_back({rang, std::move(issue.raison)});
          break;
      }
    }
    if (attente.empty() || !progres) break;
    travail.clear();
    for (const auto& a : attente) travail.push_back(a.rang);
  }
  TRY(pause_synchro(c, false));

  for (const auto& a : attente) mettre_en_attente(c, recus.changement(a.rang), a.raison);
  bilan.en_attente = attente.size();
  if (a_suivre) {
    std::unordered_set<std::string> attendent;
    for (const auto& a : attente)
      if (a.raison == RAISON_EN_AVANCE) attendent.emplace(recus.vue(a.rang).uuid);
    TRY(en_avance.ecrire(c, attendent));
  }
  if (!appliques.empty()) TRY(transmettre(c, voie, recus, std::move(appliques), nombre_recus));
  bilan.conflits = TRY(ecrire_gardes(c, gardes));
  c.liberer_requetes();
  TRY(retablir_inscriptions(c, inscriptions));
  TRY(rattraper_recherche(c, recherche));
  TRY(relever_changements(c));
  devinettes.dire();
  return bilan;
}

}  // namespace

std::size_t lot_changements_configure() {
  const auto texte = lire_variable("ZARN_SYNCHRO_LOT");
  if (!texte) return LOT_CHANGEMENTS;
  const auto lot = lire_decimal<std::size_t>(*texte);
  return lot && *lot > 0 ? *lot : LOT_CHANGEMENTS;
}

std::optional<std::uint64_t> numero_paquet_illisible(const Erreur& e) {
  if (e.genre != Erreur::Genre::Synchro) return std::nullopt;
  std::string_view t = e.texte;
  if (!t.starts_with(CODE_PAQUET_ILLISIBLE) || !t.substr(CODE_PAQUET_ILLISIBLE.size()).starts_with(' '))
    return std::nullopt;
  t.remove_prefix(CODE_PAQUET_ILLISIBLE.size() + 1);
  // The number ends where its digits do, whichever space comes before the reason.
  const auto fin = t.find_first_not_of("0123456789");
  return lire_decimal<std::uint64_t>(t.substr(0, fin));
}

Resultat<std::optional<LigneSynchro>> lire_ligne_synchro(Connexion& c, std::string_view table, std::string_view uuid) {
  return sans_exception([&]() -> Resultat<std::optional<LigneSynchro>> {
    auto& st = c.preparer("SELECT rowid_local, hlc FROM synchro_ligne WHERE table_nom = ?1 AND uuid = ?2");
    const RemiseAZero raz(st);
    st.bind(1, std::string(table));
    st.bind(2, std::string(uuid));
    if (!st.executeStep()) return std::nullopt;
    const auto [rowid_local, hlc] = TRY((lire_ligne<EntierNul, std::optional<std::string_view>>(st)));
    LigneSynchro l{rowid_local, hlc ? lire_hlc(*hlc) : std::nullopt};
    return l;
  });
}

Resultat<void> pause_synchro(Connexion& c, bool actif) {
  return sans_exception([&]() -> Resultat<void> {
    executer_avec(c, "UPDATE synchro_pause SET actif = ?1 WHERE id = 1", actif ? 1 : 0);
    return {};
  });
}

Resultat<IssueChangement> appliquer_changement(Connexion& c, CacheDescriptions& cache, const Changement& ch,
                                               std::vector<TexteGarde>& gardes, NonEnvoyes* non_envoyes) {
  return sans_exception([&]() { return appliquer_complet(c, cache, ch, gardes, non_envoyes, nullptr, false); });
}

namespace {

// One lot in one write transaction, the store's position and received packets with it. The
// transaction's write lock is taken before anything is read (BEGIN IMMEDIATE), so a write of the
// studio's own connection in between cannot make its first write fail as busy.
Resultat<BilanReception> appliquer_lot(Connexion& c, Voie voie, Recus recus, const PaquetsRecus* retenus) {
  return sans_exception([&]() -> Resultat<BilanReception> {
    TransactionEcriture ecriture(c);
    auto bilan = sans_exception([&]() -> Resultat<BilanReception> {
      auto bilan = TRY(appliquer_tout(c, voie, recus.changements));
      if (recus.efface) TRY(magasin_efface_ailleurs(c, voie));
      if (retenus) TRY(ecrire_paquets_recus(c, voie, *retenus));
      TRY(ecrire_curseur(c, voie, recus.curseur));
      return bilan;
    });
    // Done with, however the lot ended: a statement left running would keep its changes from the
    // commit, or its snapshot from the rollback.
    c.liberer_requetes();
    if (bilan) ecriture.valider();
    return bilan;
  });
}

}  // namespace

namespace {

Resultat<BilanReception> recevoir_depuis(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                         std::size_t lot, ChangementsTenus* tenus, std::uint64_t& curseur) {
  const std::string appareil = TRY(identifiant_appareil(c));
  const Voie voie = transport.voie();
  curseur = TRY(lire_curseur(c, voie));
  // The store is owed the whole state: what it holds need not go again. It is owed it from an erase
  // mark on too, and holds only what comes after the mark.
  ChangementsTenus* const tenus_complet = tenus;
  if (tenus && !TRY(attend_etat_complet(c, voie))) tenus = nullptr;
  // A store whose packets can show up late is read again from a little before the position; what
  // was received there already is skipped, and what this fetch received is remembered with the
  // changes it brought (same transaction), so a packet is applied once.
  const std::uint64_t recouvrement = transport.recouvrement();
  PaquetsRecus deja = recouvrement ? TRY(lire_paquets_recus(c, voie)) : PaquetsRecus{};

  BilanReception bilan;
  bool premier = true;
  for (;;) {
    auto paquets = TRY(transport.recevoir_lot(curseur > recouvrement ? curseur - recouvrement : 0, LOT_OCTETS));
    std::erase_if(paquets.paquets,
                  [&](const PaquetRecu& p) { return !p.identifiant.empty() && deja.contains(p.identifiant); });
    // Lot after lot, each applied and committed before the next is read: memory stays bounded
    // whatever the store sends. A receive with nothing new still runs one, for the waiting changes.
    std::size_t debut = 0;
    while (premier || debut < paquets.paquets.size()) {
      premier = false;
      auto recus = TRY(ouvrir_paquets(paquets.paquets, debut, cle, appareil, curseur, lot));
      if (tenus)
        for (std::size_t i = 0; i < recus.changements.size(); ++i)
          tenus->ajouter(recus.changements.vue(i).uuid, recus.changements.vue(i).hlc);
      const std::span<const PaquetRecu> lus(paquets.paquets.data() + debut, recus.fin - debut);
      std::optional<PaquetsRecus> retenus;
      if (recouvrement) retenus = paquets_a_retenir(deja, lus, recus.curseur, recouvrement);
      debut = recus.fin;
      const std::uint64_t nouveau = recus.curseur;
      const bool efface = recus.efface;
      const auto partiel = TRY(appliquer_lot(c, voie, std::move(recus), retenus ? &*retenus : nullptr));
      curseur = nouveau;
      if (efface && tenus_complet) {
        tenus = tenus_complet;
        tenus->vider();
      }
      if (retenus) deja = std::move(*retenus);
      bilan.recus += partiel.recus;
      bilan.appliques += partiel.appliques;
      bilan.en_attente = partiel.en_attente;
      bilan.conflits += partiel.conflits;
    }
    // A store that says more follows without bringing anything new would be asked for ever.
    if (!paquets.suite || paquets.paquets.empty()) return bilan;
  }
}

}  // namespace

Resultat<BilanReception> recevoir_changements(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                              std::size_t lot, ChangementsTenus* tenus) {
  std::uint64_t curseur = 0;
  auto bilan = recevoir_depuis(c, cle, transport, lot, tenus, curseur);
  // What was applied before the stop stays, the position with it; the next receive starts there.
  if (!bilan)
    journal::avert(CIBLE, "réception arrêtée",
                   {{"magasin", std::string(nom_voie(transport.voie()))},
                    {"position", std::to_string(curseur)},
                    {"code", std::string(code_echec_synchro(bilan.error()))},
                    {"cause", affichage_erreur(bilan.error())}});
  return bilan;
}

}  // namespace zarn::synchro
