/*
 * Keeps the small persistent state of synchronisation as text values in the key-value table
 * synchro_etat, under fixed keys or under a prefix followed by a channel or a row's uuid. Single
 * keys go through lire_etat_synchro, ecrire_etat_synchro and effacer_cle, while work on many rows
 * uses SQL over a range of keys, sometimes fed from synchro_ligne and synchro_journal. In several
 * places the presence of a key is itself the information, whatever its value. Nothing here opens a
 * transaction, so a caller whose writes must stand or fall together has to hold one.
 */
#include "noyau/synchro/cles_etat.hpp"

#include <algorithm>
#include <limits>

#include "noyau/base/ligne.hpp"
#include "noyau/synchro/decimal.hpp"
#include "noyau/synchro/non_envoyees.hpp"
#include "noyau/synchro/sql.hpp"
#include "types/json.hpp"

namespace zarn::synchro {

namespace {

constexpr std::string_view CLE_APPAREIL = "appareil";
constexpr std::string_view CLE_HORLOGE = "hlc";
// From here to PREFIXE_INCOMPLETS, cle_de appends the channel's name, as in "curseur:nuage".
// Changing a prefix or a name leaves the values already stored out of reach.
constexpr std::string_view PREFIXE_CURSEUR = "curseur:";
constexpr std::string_view PREFIXE_MARQUE = "envoye:";
constexpr std::string_view PREFIXE_COMPLET = "complet:";
constexpr std::string_view PREFIXE_RECUS = "recus:";
constexpr std::string_view PREFIXE_EFFACEMENT = "effacement:";
constexpr std::string_view PREFIXE_RETENUES = "retenues:";
constexpr std::string_view PREFIXE_INCOMPLETS = "incomplets:";
// From here to PREFIXE_GARDE, a row's uuid follows. The SQL below spells these prefixes out again
// and skips them by their length in substr, so a change here must be made there too.
constexpr std::string_view PREFIXE_AVANT = "avant:";
constexpr std::string_view PREFIXE_EN_AVANCE = "avance:";
constexpr std::string_view PREFIXE_HISTOIRE = "suit:";
constexpr std::string_view PREFIXE_RANG = "rang:";
constexpr std::string_view PREFIXE_GARDE = "garde:";
// Followed by a table, a row's uuid and the uuid of the change kept under that row.
constexpr std::string_view PREFIXE_EVINCEE = "evincee:";
constexpr std::string_view CLE_IMAGES_REFUSEES = "images_refusees";
constexpr std::string_view CLE_NETTOYAGE = "nettoyage_svg";
constexpr std::string_view CLE_SUBSTITUTS = "substituts";

std::string cle_de(std::string_view prefixe, Voie v) { return std::string(prefixe) + std::string(nom_voie(v)); }

// A missing key deletes nothing and is still a success, so callers need not look first.
Resultat<void> effacer_cle(Connexion& c, const std::string& cle) {
  return sans_exception([&]() -> Resultat<void> {
    executer_avec(c, "DELETE FROM synchro_etat WHERE cle = ?1", cle);
    return {};
  });
}

// The keys of what is kept under one row: [debut, fin).
struct Plage {
  std::string debut, fin;
};

// ';' is the byte right after ':', so the range holds exactly the keys that begin with the prefix
// and a colon. For table "t" and uuid "u1" it runs from "evincee:t:u1:" up to "evincee:t:u1;", and
// a key of "u10" stays outside because '0' sorts before ':'.
Plage plage_evincees(std::string_view table, std::string_view uuid) {
  const std::string prefixe = std::string(PREFIXE_EVINCEE) + std::string(table) + ":" + std::string(uuid);
  return {prefixe + ":", prefixe + ";"};
}

}  // namespace

std::string_view nom_voie(Voie v) { return v == Voie::Nuage ? "nuage" : "drive"; }

Resultat<std::optional<std::string>> lire_etat_synchro(Connexion& c, std::string_view cle) {
  return sans_exception([&]() -> Resultat<std::optional<std::string>> {
    auto& st = c.preparer("SELECT valeur FROM synchro_etat WHERE cle = ?1");
    const RemiseAZero raz(st);
    st.bind(1, std::string(cle));
    // No row gives nothing, which is distinct from a row holding an empty text: the kept-text mark
    // and the versions ahead rely on that difference.
    if (!st.executeStep()) return std::nullopt;
    std::optional<std::string> valeur = TRY(lire_ligne_seule<std::string>(st));
    return valeur;
  });
}

Resultat<void> ecrire_etat_synchro(Connexion& c, std::string_view cle, std::string_view valeur) {
  return sans_exception([&]() -> Resultat<void> {
    executer_avec(c,
                  "INSERT INTO synchro_etat (cle, valeur) VALUES (?1, ?2) "
                  "ON CONFLICT (cle) DO UPDATE SET valeur = excluded.valeur",
                  std::string(cle), std::string(valeur));
    return {};
  });
}

Resultat<std::string> identifiant_appareil(Connexion& c) {
  auto valeur = TRY(lire_etat_synchro(c, CLE_APPAREIL));
  // Nothing here creates the identifier: it must have been written under this key beforehand.
  if (!valeur) return Echec(Erreur::synchro("appareil inconnu", CauseSynchro::Interne));
  return std::move(*valeur);
}

Resultat<std::optional<Hlc>> lire_horloge(Connexion& c) {
  auto texte = TRY(lire_texte_horloge(c));
  // Nothing comes back both when no clock is stored and when its text cannot be read;
  // lire_texte_horloge tells the two apart.
  if (!texte) return std::nullopt;
  return lire_hlc(*texte);
}

Resultat<std::optional<std::string>> lire_texte_horloge(Connexion& c) { return lire_etat_synchro(c, CLE_HORLOGE); }

Resultat<void> ecrire_horloge(Connexion& c, const Hlc& h) { return ecrire_etat_synchro(c, CLE_HORLOGE, texte_hlc(h)); }

Resultat<void> oublier_horloge(Connexion& c) { return effacer_cle(c, std::string(CLE_HORLOGE)); }

Resultat<std::uint64_t> lire_curseur(Connexion& c, Voie v) {
  auto valeur = TRY(lire_etat_synchro(c, cle_de(PREFIXE_CURSEUR, v)));
  if (!valeur) return 0;
  // A missing or unreadable cursor both give 0, so the caller starts again from the beginning
  // instead of failing.
  return lire_decimal<std::uint64_t>(*valeur).value_or(0);
}

Resultat<void> ecrire_curseur(Connexion& c, Voie v, std::uint64_t curseur) {
  return ecrire_etat_synchro(c, cle_de(PREFIXE_CURSEUR, v), std::to_string(curseur));
}

Resultat<std::optional<std::int64_t>> lire_marque_envoi(Connexion& c, Voie v) {
  auto valeur = TRY(lire_etat_synchro(c, cle_de(PREFIXE_MARQUE, v)));
  if (!valeur) return std::nullopt;
  // An unreadable mark counts as no mark, unlike the cursor: the caller can tell "none" from a
  // mark of 0.
  return lire_decimal<std::int64_t>(*valeur);
}

Resultat<void> ecrire_marque_envoi(Connexion& c, Voie v, std::int64_t seq) {
  return ecrire_etat_synchro(c, cle_de(PREFIXE_MARQUE, v), std::to_string(seq));
}

Resultat<void> effacer_marque_envoi(Connexion& c, Voie v) { return effacer_cle(c, cle_de(PREFIXE_MARQUE, v)); }

Resultat<std::optional<std::int64_t>> lire_progression_complete(Connexion& c, Voie v) {
  auto valeur = TRY(lire_etat_synchro(c, cle_de(PREFIXE_COMPLET, v)));
  if (!valeur) return std::nullopt;
  // The key's presence says that a full pass is under way, so an unreadable value gives 0 and not
  // nothing: the pass restarts instead of looking finished.
  return lire_decimal<std::int64_t>(*valeur).value_or(0);
}

Resultat<void> ecrire_progression_complete(Connexion& c, Voie v, std::int64_t ligne) {
  return ecrire_etat_synchro(c, cle_de(PREFIXE_COMPLET, v), std::to_string(ligne));
}

// Removing the key is what marks the end; writing 0 would mean a pass still at its start.
Resultat<void> finir_progression_complete(Connexion& c, Voie v) { return effacer_cle(c, cle_de(PREFIXE_COMPLET, v)); }

Resultat<PaquetsRecus> lire_paquets_recus(Connexion& c, Voie v) {
  PaquetsRecus recus;
  const auto texte = TRY(lire_etat_synchro(c, cle_de(PREFIXE_RECUS, v)));
  if (!texte) return recus;
  const auto valeur = json::lire(*texte);
  // A text that is no JSON object gives an empty map, not an error. Below, an entry whose number
  // is negative or not a number is dropped alone, and the others are kept.
  if (!valeur || !valeur->is_object()) return recus;
  for (const auto& [id, numero] : valeur->items())
    if (numero.is_number_unsigned()) recus.emplace(id, numero.get<std::uint64_t>());
  return recus;
}

Resultat<void> ecrire_paquets_recus(Connexion& c, Voie v, const PaquetsRecus& recus) {
  // An empty map is stored as "{}"; the key stays, unlike with ecrire_retenues and
  // ecrire_incomplets.
  json::Json valeur = json::Json::object();
  for (const auto& [id, numero] : recus) valeur[id] = numero;
  return ecrire_etat_synchro(c, cle_de(PREFIXE_RECUS, v), json::ecrire(valeur));
}

Resultat<std::optional<MarqueEffacement>> lire_marque_effacement(Connexion& c, Voie v) {
  const auto texte = TRY(lire_etat_synchro(c, cle_de(PREFIXE_EFFACEMENT, v)));
  if (!texte) return std::nullopt;
  // Once the key exists a mark is returned, even if its text is damaged: each field that is
  // missing or of the wrong type keeps its default. This agrees with marque_effacement_due, which
  // looks at the key alone.
  MarqueEffacement m;
  if (const auto j = json::lire(*texte); j && j->is_object()) {
    if (const auto it = j->find("compte"); it != j->end() && it->is_string()) m.compte = it->get<std::string>();
    if (const auto it = j->find("sortie"); it != j->end() && it->is_boolean()) m.sortie = it->get<bool>();
  }
  return m;
}

Resultat<void> ecrire_marque_effacement(Connexion& c, Voie v, const MarqueEffacement& marque) {
  return ecrire_etat_synchro(c, cle_de(PREFIXE_EFFACEMENT, v),
                             json::ecrire(json::Json{{"compte", marque.compte}, {"sortie", marque.sortie}}));
}

Resultat<bool> marque_effacement_due(Connexion& c, Voie v) {
  return TRY(lire_etat_synchro(c, cle_de(PREFIXE_EFFACEMENT, v))).has_value();
}

// Setting the mark again writes a default one over the old, so a `compte` or `sortie` noted
// earlier is lost; ecrire_marque_effacement is the way to keep them.
Resultat<void> devoir_marque_effacement(Connexion& c, Voie v, bool due) {
  if (!due) return effacer_cle(c, cle_de(PREFIXE_EFFACEMENT, v));
  return ecrire_marque_effacement(c, v, {});
}

Resultat<PlagesSeq> lire_retenues(Connexion& c, Voie v) {
  PlagesSeq plages;
  const auto texte = TRY(lire_etat_synchro(c, cle_de(PREFIXE_RETENUES, v)));
  if (!texte) return plages;
  const auto valeur = json::lire(*texte);
  if (!valeur || !valeur->is_array()) return plages;
  // Ranges are stored as pairs: "[[10,14],[20,20]]" gives two. An element that is not exactly two
  // integers is skipped, and neither the order of the pairs nor that of their bounds is checked.
  for (const auto& p : *valeur)
    if (p.is_array() && p.size() == 2 && p[0].is_number_integer() && p[1].is_number_integer())
      plages.emplace_back(p[0].get<std::int64_t>(), p[1].get<std::int64_t>());
  return plages;
}

Resultat<void> ecrire_retenues(Connexion& c, Voie v, const PlagesSeq& plages) {
  // No ranges means no key, which lire_retenues reads back as an empty list.
  if (plages.empty()) return effacer_cle(c, cle_de(PREFIXE_RETENUES, v));
  json::Json valeur = json::Json::array();
  for (const auto& [debut, fin] : plages) valeur.push_back(json::Json::array({debut, fin}));
  return ecrire_etat_synchro(c, cle_de(PREFIXE_RETENUES, v), json::ecrire(valeur));
}

Resultat<MarqueursIncomplets> lire_incomplets(Connexion& c, Voie v) {
  MarqueursIncomplets incomplets;
  const auto texte = TRY(lire_etat_synchro(c, cle_de(PREFIXE_INCOMPLETS, v)));
  if (!texte) return incomplets;
  const auto valeur = json::lire(*texte);
  if (!valeur || !valeur->is_object()) return incomplets;
  // The bound is tested on 64 bits before narrowing: with a 32-bit unsigned, 4294967296 would
  // otherwise become 0. Such an entry is left out.
  for (const auto& [p, n] : valeur->items())
    if (n.is_number_unsigned() && n.get<std::uint64_t>() <= std::numeric_limits<unsigned>::max())
      incomplets.emplace(p, n.get<unsigned>());
  return incomplets;
}

Resultat<void> ecrire_incomplets(Connexion& c, Voie v, const MarqueursIncomplets& incomplets) {
  if (incomplets.empty()) return effacer_cle(c, cle_de(PREFIXE_INCOMPLETS, v));
  json::Json valeur = json::Json::object();
  for (const auto& [p, n] : incomplets) valeur[p] = n;
  return ecrire_etat_synchro(c, cle_de(PREFIXE_INCOMPLETS, v), json::ecrire(valeur));
}

// The erasure mark and the incomplete markers also have a key per channel but are not in this
// list, so whoever works through it leaves them alone. A new key per channel must be added here if
// it should share the fate of these five.
std::vector<std::string> cles_de_voie(Voie v) {
  return {cle_de(PREFIXE_CURSEUR, v), cle_de(PREFIXE_MARQUE, v), cle_de(PREFIXE_COMPLET, v), cle_de(PREFIXE_RECUS, v),
          cle_de(PREFIXE_RETENUES, v)};
}

Resultat<std::optional<Hlc>> lire_horloge_avant(Connexion& c, std::string_view uuid) {
  const auto texte = TRY(lire_etat_synchro(c, std::string(PREFIXE_AVANT) + std::string(uuid)));
  if (!texte) return std::nullopt;
  return lire_hlc(*texte);
}

// Copies the clock each changed row has at this moment, so it must run before those rows receive a
// new one. A row that already has an unsent journal entry is passed over: its current clock
// belongs to a change not yet sent, and the one noted earlier must survive.
Resultat<void> noter_horloges_avant(Connexion& c) {
  return sans_exception([&]() -> Resultat<void> {
    // One statement for the whole collection (a large one changes tens of thousands of rows), its
    // keys written in their order rather than scattered over the table's index.
    c.exec(
        "INSERT INTO synchro_etat (cle, valeur) SELECT 'avant:' || uuid, hlc FROM synchro_ligne "
        "WHERE sale = 1 AND hlc IS NOT NULL AND uuid NOT IN (SELECT uuid FROM synchro_journal WHERE " +
        non_envoyee("0") + ") ORDER BY uuid ON CONFLICT (cle) DO UPDATE SET valeur = excluded.valeur");
    return {};
  });
}

// The counterpart of noter_horloges_avant: a noted clock goes once its row has no unsent entry
// left. "avant:" is 6 characters long, so the uuid starts at the 7th.
Resultat<void> elaguer_horloges_avant(Connexion& c) {
  return sans_exception([&]() -> Resultat<void> {
    // The keys' range on the primary key, and the unsent uuids read once.
    c.exec(
        "DELETE FROM synchro_etat WHERE cle >= 'avant:' AND cle < 'avant;' "
        "AND substr(cle, 7) NOT IN (SELECT uuid FROM synchro_journal WHERE " +
        non_envoyee("0") + ")");
    return {};
  });
}

Resultat<HistoireLigne> lire_histoire(Connexion& c, std::string_view uuid) {
  return sans_exception([&]() -> Resultat<HistoireLigne> {
    HistoireLigne h;
    // One query fetches the three keys, and their first letter tells them apart: s, r, and g for
    // what remains. A further prefix in this list would need an initial of its own and a branch
    // below.
    auto& st = c.preparer(
        "SELECT substr(cle, 1, 1), valeur FROM synchro_etat "
        "WHERE cle IN ('suit:' || ?1, 'rang:' || ?1, 'garde:' || ?1)");
    const RemiseAZero raz(st);
    st.bind(1, std::string(uuid));
    while (st.executeStep()) {
      // Both views point into the statement's current row and are good only until the next step,
      // so what is kept must be copied within this turn.
      const auto [genre, valeur] = TRY((lire_ligne<std::string_view, std::string_view>(st)));
      if (genre == "s") {
        auto lue = lire_texte_histoire(valeur);
        h.base = std::move(lue.base);
        h.vues = std::move(lue.vues);
      } else if (genre == "r") {
        // A rank that is no readable clock is treated as absent, as lire_marques_histoire does.
        if (lire_hlc(valeur)) h.rang = valeur;
      } else {
        h.garde = true;
      }
    }
    return h;
  });
}

Resultat<void> ecrire_suite_histoire(Connexion& c, std::string_view uuid, const HistoireLigne& h) {
  const std::string cle = std::string(PREFIXE_HISTOIRE) + std::string(uuid);
  // Tests the base and the views alone: the rank and the kept-text mark live under their own keys
  // and are not touched here.
  if (h.base.empty() && h.vues.empty()) return effacer_cle(c, cle);
  return ecrire_etat_synchro(c, cle, texte_histoire(h));
}

// Without `avant` the three keys are written or deleted outright. With it, a part that is equal on
// both sides costs no statement, so `avant` must be what the table really holds: a stale one would
// leave an old value in place.
Resultat<void> ecrire_histoire(Connexion& c, std::string_view uuid, const HistoireLigne& h,
                               const HistoireLigne* avant) {
  const std::string u(uuid);
  if (!avant || avant->base != h.base || avant->vues != h.vues) TRY(ecrire_suite_histoire(c, uuid, h));
  if (!avant || avant->rang != h.rang) {
    if (h.rang.empty())
      TRY(effacer_cle(c, std::string(PREFIXE_RANG) + u));
    else
      TRY(ecrire_etat_synchro(c, std::string(PREFIXE_RANG) + u, h.rang));
  }
  if (!avant || avant->garde != h.garde) {
    // The mark is the key itself, and its empty text is never looked at. This is why false must
    // delete the key and not write another value.
    if (h.garde)
      TRY(ecrire_etat_synchro(c, std::string(PREFIXE_GARDE) + u, ""));
    else
      TRY(effacer_cle(c, std::string(PREFIXE_GARDE) + u));
  }
  return {};
}

// Puts each changed row's present clock in front of its stored history: with "B A" stored and the
// clock C, the text becomes "C B A". Rows without a history yet get the clock alone. It reads
// synchro_ligne.hlc as it stands, so it must run before the row is given its next clock.
Resultat<void> noter_histoires_relevees(Connexion& c, std::string_view appareil, std::int64_t marque) {
  return sans_exception([&]() -> Resultat<void> {
    // The row's clock, then the old text (its base and views), cut by bytes (lire_texte_histoire
    // leaves out a clock cut there). The unsent uuids are read once (the journal has no index on uuid).
    SQLite::Statement st(
        c,
        "INSERT INTO synchro_etat (cle, valeur) "
        "SELECT 'suit:' || uuid, hlc FROM synchro_ligne WHERE sale = 1 AND hlc IS NOT NULL "
        "AND uuid NOT IN (SELECT uuid FROM synchro_journal WHERE envoye = 0 AND seq > ?1 AND hlc LIKE ?2) "
        "ORDER BY uuid ON CONFLICT (cle) DO UPDATE SET valeur = excluded.valeur || ' ' || "
        "substr(synchro_etat.valeur, 1, " +
            std::to_string(VUES_GARDEES * 41) + ")");
    st.bind(1, marque);
    // Matches clocks that end with a dash and this device's identifier. Together with the bound on
    // seq, a row is passed over only for an unsent entry of this device after `marque`; entries of
    // other devices do not count.
    st.bind(2, "%-" + std::string(appareil));
    st.exec();
    return {};
  });
}

// Loads the ranks and kept-text marks of the whole table in two range reads, so that going through
// many rows with lire_suite_histoire costs one lookup per row.
Resultat<MarquesHistoire> lire_marques_histoire(Connexion& c) {
  return sans_exception([&]() -> Resultat<MarquesHistoire> {
    MarquesHistoire m;
    {
      // "rang:" has 5 characters, so the uuid starts at the 6th; for "garde:" below it starts at
      // the 7th.
      SQLite::Statement st(c, "SELECT substr(cle, 6), valeur FROM synchro_etat WHERE cle >= 'rang:' AND cle < 'rang;'");
      while (st.executeStep()) {
        auto [uuid, rang] = TRY((lire_ligne<std::string, std::string>(st)));
        if (lire_hlc(rang)) m.rangs.emplace(std::move(uuid), std::move(rang));
      }
    }
    SQLite::Statement st(c, "SELECT substr(cle, 7) FROM synchro_etat WHERE cle >= 'garde:' AND cle < 'garde;'");
    while (st.executeStep()) m.gardes.insert(TRY(lire_ligne_seule<std::string>(st)));
    return m;
  });
}

// Gives what lire_histoire would, as long as `marques` matches the table. Rows written in between
// must therefore go through ecrire_histoire_suivie, which keeps the two in step.
Resultat<HistoireLigne> lire_suite_histoire(Connexion& c, std::string_view uuid, const MarquesHistoire& marques) {
  return sans_exception([&]() -> Resultat<HistoireLigne> {
    HistoireLigne h;
    {
      auto& st = c.preparer("SELECT valeur FROM synchro_etat WHERE cle = 'suit:' || ?1");
      const RemiseAZero raz(st);
      st.bind(1, std::string(uuid));
      if (st.executeStep()) h = lire_texte_histoire(TRY(lire_ligne_seule<std::string_view>(st)));
    }
    if (const auto r = marques.rangs.find(uuid); r != marques.rangs.end()) h.rang = r->second;
    h.garde = marques.gardes.contains(uuid);
    return h;
  });
}

Resultat<void> ecrire_histoire_suivie(Connexion& c, std::string_view uuid, const HistoireLigne& h,
                                      const HistoireLigne& avant, MarquesHistoire& marques) {
  // The table comes first: if a write fails, `marques` is left as it was. It does not follow a
  // rollback either, so after one it has to be read again.
  TRY(ecrire_histoire(c, uuid, h, &avant));
  if (h.rang != avant.rang) {
    if (h.rang.empty())
      marques.rangs.erase(std::string(uuid));
    else
      marques.rangs.insert_or_assign(std::string(uuid), h.rang);
  }
  if (h.garde != avant.garde) {
    if (h.garde)
      marques.gardes.emplace(uuid);
    else
      marques.gardes.erase(std::string(uuid));
  }
  return {};
}

Resultat<VersionsEnAvance> lire_versions_en_avance(Connexion& c) {
  return sans_exception([&]() -> Resultat<VersionsEnAvance> {
    VersionsEnAvance versions;
    // The keys' range on the primary key: nothing read while no row waits.
    auto& st = c.preparer("SELECT substr(cle, 8), valeur FROM synchro_etat WHERE cle >= 'avance:' AND cle < 'avance;'");
    const RemiseAZero raz(st);
    while (st.executeStep()) {
      auto [uuid, valeur] = TRY((lire_ligne<std::string, std::string_view>(st)));
      // The row is listed even when its value is empty or unreadable, with no clock beside it: the
      // key alone says that it waits.
      versions.emplace(std::move(uuid), lire_hlc(valeur));
    }
    return versions;
  });
}

Resultat<void> noter_version_en_avance(Connexion& c, std::string_view uuid, const std::optional<Hlc>& avant) {
  // A row with no earlier version gets an empty text and not a missing key, as a missing key would
  // mean that it does not wait at all.
  return ecrire_etat_synchro(c, std::string(PREFIXE_EN_AVANCE) + std::string(uuid), avant ? texte_hlc(*avant) : "");
}

Resultat<void> oublier_version_en_avance(Connexion& c, std::string_view uuid) {
  return effacer_cle(c, std::string(PREFIXE_EN_AVANCE) + std::string(uuid));
}

Resultat<void> ecrire_evincee(Connexion& c, std::string_view table, std::string_view uuid, const Changement& ch) {
  // `table` and `uuid` name the row the change is kept under, and ch.uuid completes the key.
  // Several changes can thus wait under one row, but a second one with the same uuid replaces the
  // first.
  return ecrire_etat_synchro(c, plage_evincees(table, uuid).debut + ch.uuid, ecrire_changement(ch));
}

// Hands over the changes kept under a row and removes them, so a second call finds none of those
// it returned. Reading and deleting are two statements: without a transaction around them, a
// failure of the delete leaves the changes stored.
Resultat<std::vector<Changement>> retirer_evincees(Connexion& c, std::string_view table, std::string_view uuid) {
  const Plage p = plage_evincees(table, uuid);
  return sans_exception([&]() -> Resultat<std::vector<Changement>> {
    std::vector<Changement> gardes;
    {
      // This block ends before the DELETE so that the guard has released the reading statement by
      // then. A text that lire_changement refuses is skipped without failing the call.
      auto& st = c.preparer("SELECT valeur FROM synchro_etat WHERE cle >= ?1 AND cle < ?2");
      const RemiseAZero raz(st);
      st.bind(1, p.debut);
      st.bind(2, p.fin);
      while (st.executeStep())
        if (auto ch = lire_changement(TRY(lire_ligne_seule<std::string_view>(st)))) gardes.push_back(std::move(*ch));
    }
    if (!gardes.empty()) executer_avec(c, "DELETE FROM synchro_etat WHERE cle >= ?1 AND cle < ?2", p.debut, p.fin);
    return gardes;
  });
}

// Drops the same range as retirer_evincees without reading it, for a caller that has no use for
// the changes.
Resultat<void> effacer_evincees(Connexion& c, std::string_view table, std::string_view uuid) {
  const Plage p = plage_evincees(table, uuid);
  return sans_exception([&]() -> Resultat<void> {
    executer_avec(c, "DELETE FROM synchro_etat WHERE cle >= ?1 AND cle < ?2", p.debut, p.fin);
    return {};
  });
}

Resultat<ImagesRefusees> lire_images_refusees(Connexion& c) {
  ImagesRefusees images;
  const auto texte = TRY(lire_etat_synchro(c, CLE_IMAGES_REFUSEES));
  if (!texte) return images;
  const auto valeur = json::lire(*texte);
  if (!valeur || !valeur->is_array()) return images;
  for (const auto& e : *valeur) {
    if (!e.is_object()) continue;
    const auto table = e.find("table"), uuid = e.find("uuid");
    // An element needs both texts to name a row; one without them is passed over and the rest of
    // the list is still read.
    if (table == e.end() || !table->is_string() || uuid == e.end() || !uuid->is_string()) continue;
    images.insert({table->get<std::string>(), uuid->get<std::string>()});
  }
  return images;
}

Resultat<void> ecrire_images_refusees(Connexion& c, const ImagesRefusees& images) {
  if (images.empty()) return effacer_cle(c, std::string(CLE_IMAGES_REFUSEES));
  json::Json liste = json::Json::array();
  for (const auto& i : images) liste.push_back(json::Json{{"table", i.table}, {"uuid", i.uuid}});
  return ecrire_etat_synchro(c, CLE_IMAGES_REFUSEES, json::ecrire(liste));
}

Resultat<Substituts> lire_substituts(Connexion& c) {
  Substituts substituts;
  const auto texte = TRY(lire_etat_synchro(c, CLE_SUBSTITUTS));
  if (!texte) return substituts;
  const auto valeur = json::lire(*texte);
  if (!valeur || !valeur->is_array()) return substituts;
  for (const auto& e : *valeur) {
    if (!e.is_object()) continue;
    const auto table = e.find("table"), uuid = e.find("uuid"), colonnes = e.find("colonnes");
    // An element is taken whole or not at all: one column that is not a text, or an empty list,
    // discards it, so a row never appears with part of its columns.
    if (table == e.end() || !table->is_string() || uuid == e.end() || !uuid->is_string() || colonnes == e.end() ||
        !colonnes->is_array() || colonnes->empty() ||
        !std::ranges::all_of(*colonnes, [](const json::Json& c) { return c.is_string(); }))
      continue;
    // Reached through operator[], so two elements naming the same row add up in one list of
    // columns instead of the second being ignored.
    auto& liste = substituts[{table->get<std::string>(), uuid->get<std::string>()}];
    for (const auto& c : *colonnes) liste.push_back(c.get<std::string>());
  }
  return substituts;
}

Resultat<void> ecrire_substituts(Connexion& c, const Substituts& substituts) {
  // With nothing to keep, the key is deleted, and lire_substituts then returns an empty map.
  if (substituts.empty()) return effacer_cle(c, std::string(CLE_SUBSTITUTS));
  json::Json liste = json::Json::array();
  for (const auto& [ligne, colonnes] : substituts)
    liste.push_back(json::Json{{"table", ligne.table}, {"uuid", ligne.uuid}, {"colonnes", colonnes}});
  return ecrire_etat_synchro(c, CLE_SUBSTITUTS, json::ecrire(liste));
}

Resultat<int> lire_version_nettoyage(Connexion& c) {
  const auto texte = TRY(lire_etat_synchro(c, CLE_NETTOYAGE));
  // A missing or unreadable version is 0, which compares as older than any positive one.
  return texte ? lire_decimal<int>(*texte).value_or(0) : 0;
}

Resultat<void> ecrire_version_nettoyage(Connexion& c, int version) {
  return ecrire_etat_synchro(c, CLE_NETTOYAGE, std::to_string(version));
}

}  // namespace zarn::synchro
