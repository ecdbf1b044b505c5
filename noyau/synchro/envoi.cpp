#include "noyau/synchro/envoi.hpp"

#include <chrono>
#include <string>
#include <vector>

#include "noyau/journal.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/scellement.hpp"
#include "noyau/synchro/sql.hpp"

namespace zarn::synchro {

namespace {

constexpr const char* CIBLE = "zarn_noyau::synchro";

struct EntreeJournal {
  std::int64_t seq = 0;
  std::string uuid;
  std::string contenu;
};

Resultat<std::vector<EntreeJournal>> entrees_apres(Connexion& c, std::int64_t marque) {
  return sans_exception([&]() -> Resultat<std::vector<EntreeJournal>> {
    auto& st = c.preparer("SELECT seq, uuid, contenu FROM synchro_journal WHERE seq > ?1 ORDER BY seq LIMIT ?2");
    st.bind(1, marque);
    st.bind(2, static_cast<std::int64_t>(ENTREES_PAR_LECTURE));
    std::vector<EntreeJournal> entrees;
    // Read as they are: the journal's own JSON texts (checked by json_valid when written), whose
    // UTF-8 check by the typed reader cost a percent of a 100,000-row push.
    while (st.executeStep())
      entrees.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getString(), st.getColumn(2).getString()});
    return entrees;
  });
}

// The sealed size of a packet of n entries whose texts add up to `total` bytes.
std::size_t taille_scellee(std::size_t total, std::size_t n) { return SURCOUT_PAQUET + total + n + 1; }

// How many of the entries, from the first, go into one packet: the first always (the caller
// refuses it when it is too large for the store alone), the next ones while both limits hold.
std::size_t a_emballer(const std::vector<EntreeJournal>& entrees, std::size_t paquet_max) {
  std::size_t n = 1;
  std::size_t total = entrees.front().contenu.size();
  while (n < entrees.size() && total + entrees[n].contenu.size() <= CONTENU_MAX_PAQUET &&
         taille_scellee(total + entrees[n].contenu.size(), n + 1) <= paquet_max)
    total += entrees[n++].contenu.size();
  return n;
}

// The refusal of a row too large for the store, naming it for the author and the log.
Erreur ligne_trop_grande(Connexion& c, const EntreeJournal& entree, std::size_t taille) {
  std::string table = "?";
  try {
    SQLite::Statement st(c, "SELECT table_nom FROM synchro_ligne WHERE uuid = ?1");
    st.bind(1, entree.uuid);
    if (st.executeStep()) table = st.getColumn(0).getString();
  } catch (const SQLite::Exception&) {
    // The refusal is what matters; the name only helps.
  }
  journal::avert(CIBLE, "ligne trop grande pour le stockage en ligne",
                 {{"table", table}, {"uuid", entree.uuid}, {"octets", std::to_string(taille)}});
  return Erreur::synchro(std::string(CODE_LIGNE_TROP_GRANDE) + " " + table + " " + entree.uuid,
                         CauseSynchro::LigneTropGrande);
}

// The pruning: sent entries more than ENVOYEES_GARDEES below the greatest seq.
void elaguer(Connexion& c) {
  executer_avec(c,
                "DELETE FROM synchro_journal WHERE envoye = 1 AND seq <= (SELECT MAX(seq) FROM synchro_journal) - ?1",
                ENVOYEES_GARDEES);
}

// The store's mark after it accepted the entries up to `derniere`, and the flags; at the end of a
// complete push, the pruning too. Entries that the flags and the pruning would both touch (every
// known store has them and they lie below the kept ones: after a tout_renvoyer, nearly all) are
// removed at once instead of being flagged first.
Resultat<void> noter_envoi(Connexion& c, Voie voie, std::int64_t derniere, bool fin) {
  return sans_exception([&]() -> Resultat<void> {
    PointDeReprise ecriture(c);
    TRY(ecrire_marque_envoi(c, voie, derniere));
    if (fin) {
      if (auto commune = TRY(marque_commune(c)))
        executer_avec(c,
                      "DELETE FROM synchro_journal WHERE seq <= min(?1, (SELECT MAX(seq) FROM synchro_journal) - ?2)",
                      *commune, ENVOYEES_GARDEES);
    }
    TRY(actualiser_drapeaux_envoi(c));
    if (fin) elaguer(c);
    ecriture.valider();
    return {};
  });
}

}  // namespace

Resultat<std::size_t> envoyer_changements(Connexion& c, const CleCompte& cle, TransportPaquets& transport) {
  TRY(relever_changements(c));
  const std::string appareil = TRY(identifiant_appareil(c));
  const Voie voie = transport.voie();
  std::int64_t marque = TRY(lire_marque_envoi(c, voie)).value_or(0);
  // The mark is written at most once per INTERVALLE_MARQUE, and always before the push ends: each
  // write is a commit with its sync to disk, which costs more than a packet to a fast store. A
  // crash in between only sends the last packets again (a receiver ignores a change it holds).
  auto derniere_note = std::chrono::steady_clock::now();
  bool a_noter = false;
  std::size_t envoyes = 0;
  std::string clair;
  // What the store accepted before a failure keeps its mark; the failure is the one reported.
  auto echec = [&](Erreur e) -> Resultat<std::size_t> {
    if (a_noter) (void)noter_envoi(c, voie, marque, false);
    return Echec(std::move(e));
  };
  for (;;) {
    auto lues = entrees_apres(c, marque);
    if (!lues) return echec(std::move(lues.error()));
    const auto& entrees = *lues;
    if (entrees.empty()) break;
    const std::size_t n = a_emballer(entrees, transport.paquet_max());
    clair.assign(1, '[');
    for (std::size_t i = 0; i < n; ++i) {
      if (i) clair += ',';
      clair += entrees[i].contenu;
    }
    clair += ']';
    auto scelle = sceller_paquet(cle.donnees, clair, appareil);
    if (!scelle) return echec(std::move(scelle.error()));
    if (scelle->size() > transport.paquet_max()) return echec(ligne_trop_grande(c, entrees.front(), scelle->size()));
    if (auto r = transport.envoyer_paquet(PaquetSortant{appareil, std::move(*scelle)}); !r)
      return echec(std::move(r.error()));
    marque = entrees[n - 1].seq;
    envoyes += n;
    a_noter = true;
    if (const auto maintenant = std::chrono::steady_clock::now(); maintenant - derniere_note >= INTERVALLE_MARQUE) {
      TRY(noter_envoi(c, voie, marque, false));
      a_noter = false;
      derniere_note = maintenant;
    }
  }
  if (a_noter) {
    TRY(noter_envoi(c, voie, marque, true));
  } else {
    TRY(sans_exception([&]() -> Resultat<void> {
      elaguer(c);
      return {};
    }));
  }
  return envoyes;
}

}  // namespace zarn::synchro
