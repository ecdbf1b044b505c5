#include "noyau/synchro/envoi.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "noyau/base/ligne.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/description.hpp"
#include "noyau/synchro/effacement.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/histoire.hpp"
#include "noyau/synchro/horloge.hpp"
#include "noyau/synchro/lecture_ligne.hpp"
#include "noyau/synchro/non_envoyees.hpp"
#include "noyau/synchro/pages_bornees.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/scellement.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/substituts.hpp"

namespace zarn::synchro {

namespace {

constexpr const char* CIBLE = "zarn_noyau::synchro";

// One change to send: its place in what is sent (a journal entry's seq, or a registration's rowid
// in synchro_ligne for the whole state), its row's uuid and its text.
struct EntreeEnvoi {
  std::int64_t seq = 0;
  std::string uuid;
  std::string contenu;
};

using Tampon = std::deque<EntreeEnvoi>;

std::size_t octets(const Tampon& tampon) {
  std::size_t total = 0;
  for (const auto& e : tampon) total += e.contenu.size();
  return total;
}

// Up to `nombre` journal entries after `lu`, appended to `tampon` when they are not yet sent to the
// store (`non_envoyees`: the changes it gave, passed on to the others, never are); `lu` moves to the
// last one read, so that the store's mark goes past those too. Gives whether the journal's end was
// reached.
Resultat<bool> entrees_apres(Connexion& c, std::int64_t& lu, std::size_t nombre, Tampon& tampon,
                             const NonEnvoyeesA& non_envoyees) {
  return sans_exception([&]() -> Resultat<bool> {
    // A picture's change is read with few pages kept.
    const PagesBornees bornees(c);
    // The text of an entry the store has is not read (contenu is never NULL).
    auto& st = c.preparer("SELECT seq, uuid, CASE WHEN " + non_envoyees.condition +
                          " THEN contenu END FROM synchro_journal WHERE seq > ?3 ORDER BY seq LIMIT ?4");
    const RemiseAZero raz(st);
    non_envoyees.lier(st);
    st.bind(3, lu);
    st.bind(4, static_cast<std::int64_t>(nombre));
    std::size_t lues = 0;
    // Read as they are: the journal's own JSON texts (checked by json_valid when written), whose
    // UTF-8 check by the typed reader cost a percent of a 100,000-row push.
    while (st.executeStep()) {
      lu = st.getColumn(0).getInt64();
      ++lues;
      if (st.getColumn(2).isNull()) continue;
      tampon.push_back({lu, st.getColumn(1).getString(), st.getColumn(2).getString()});
    }
    return lues < nombre;
  });
}

// A read of several statements that sees one state of the database: each registration with the
// columns of its row as of that registration's clock.
class LectureCoherente {
 public:
  explicit LectureCoherente(Connexion& c) : c_(c), ouverte_(!c.dans_transaction()) {
    if (ouverte_) c_.exec("BEGIN DEFERRED");
  }
  ~LectureCoherente() {
    if (!ouverte_) return;
    c_.liberer_requetes();
    sqlite3_exec(c_.poignee(), "COMMIT", nullptr, nullptr, nullptr);
  }
  LectureCoherente(const LectureCoherente&) = delete;
  LectureCoherente& operator=(const LectureCoherente&) = delete;

 private:
  Connexion& c_;
  bool ouverte_;
};

// The current state after registration `lu`, in the order of the registrations, appended to
// `tampon` until `nombre` registrations were read or a packet's worth of text waits: each
// registration with a readable clock, under that clock, as the change that made it (a live row
// with its columns; a deletion, or a row gone without a trigger, as a deletion; naming the version
// it was made from and its line's rank, as far as this device knows its history), unless the store
// holds that very change (`tenus`). A registration waiting to be collected is left to the journal,
// where its change lands past the mark. `lu` moves to the last registration read. Gives whether
// the state's end was reached.
Resultat<bool> etat_apres(Connexion& c, std::int64_t& lu, std::size_t nombre, Tampon& tampon,
                          CacheDescriptions& descriptions, const ChangementsTenus* tenus,
                          const MarquesHistoire& marques) {
  return sans_exception([&]() -> Resultat<bool> {
    // A row that may carry a picture is read with few pages kept (lire_colonnes); the others keep
    // the connection's cache, where the histories of the rows read stay from one page to the next.
    LectureCoherente lecture(c);
    // The uuids of one read: the registrations it reads stay as they are while it reads.
    CacheUuids uuids;
    std::vector<std::string> refusees;
    std::string colonnes_ecrites;
    const Substituts substituts = TRY(lire_substituts(c));
    std::size_t total = octets(tampon);
    auto& st = c.preparer(
        "SELECT l.rowid, l.table_nom, l.uuid, l.rowid_local, l.hlc, s.valeur FROM synchro_ligne l "
        "LEFT JOIN synchro_etat s ON s.cle = 'suit:' || l.uuid "
        "WHERE l.rowid > ?1 AND l.sale = 0 AND l.hlc IS NOT NULL ORDER BY l.rowid LIMIT ?2");
    const RemiseAZero raz(st);
    st.bind(1, lu);
    st.bind(2, static_cast<std::int64_t>(nombre));
    std::size_t lues = 0;
    bool plein = false;
    while (!plein && st.executeStep()) {
      ++lues;
      auto [ligne, table, uuid, rowid_local, hlc, texte_histoire] = TRY(
          (lire_ligne<std::int64_t, std::string, std::string, EntierNul, std::string, std::optional<std::string_view>>(
              st)));
      lu = ligne;
      // A clock no device could read stays here (the change it stands for never left either).
      if (!lire_hlc(hlc) || (tenus && tenus->contient(uuid, hlc))) continue;
      Changement ch{std::move(table), std::move(uuid), std::move(hlc), true, {}};
      if (texte_histoire) ch.base = base_du_texte(*texte_histoire);
      if (const auto rang = marques.rangs.find(ch.uuid); rang != marques.rangs.end())
        ch.rang = rang_a_porter(ch.hlc, {}, rang->second);
      ch.garde = marques.gardes.contains(ch.uuid);
      EntreeEnvoi e{ligne, ch.uuid, {}};
      bool ecrites = false;
      if (rowid_local) {
        const DescriptionTable* d = TRY(decrire_table(descriptions, c, ch.table));
        const auto substitut = substituts.find({ch.table, ch.uuid});
        // Written as they are read, as the collection does (releve.cpp).
        bool directes = !d->images && substitut == substituts.end();
        if (directes) switch (TRY(ecrire_colonnes(c, *d, *rowid_local, &uuids, colonnes_ecrites))) {
            case ColonnesEcrites::Ecrites: ecrites = true; break;
            case ColonnesEcrites::Absente: break;
            case ColonnesEcrites::Autrement: directes = false; break;
          }
        if (!directes) {
          refusees.clear();
          auto colonnes = TRY(lire_colonnes(c, *d, *rowid_local, &uuids, &refusees));
          // A picture the cleaner refuses stays on this device, as the collection keeps it; so does
          // one standing in for a picture not kept here.
          if (!refusees.empty()) continue;
          if (colonnes && substitut != substituts.end()) retirer_substitut(*colonnes, substitut->second);
          if (colonnes) {
            ch.efface = false;
            ch.colonnes = std::move(*colonnes);
          }
        }
      }
      if (ecrites) {
        ch.efface = false;
        ajouter_changement(e.contenu, ch, colonnes_ecrites);
        colonnes_ecrites.clear();
      } else {
        ajouter_changement(e.contenu, ch);
      }
      total += e.contenu.size();
      tampon.push_back(std::move(e));
      plein = total > CONTENU_MAX_PAQUET;
    }
    return !plein && lues < nombre;
  });
}

// The sealed size of a packet of n entries whose texts add up to `total` bytes.
std::size_t taille_scellee(std::size_t total, std::size_t n) { return SURCOUT_PAQUET + total + n + 1; }

// How many of the entries, from the first, go into one packet: the first always (the caller
// refuses it when it is too large for the store alone), the next ones while both limits hold.
std::size_t a_emballer(const Tampon& entrees, std::size_t paquet_max) {
  std::size_t n = 1;
  std::size_t total = entrees.front().contenu.size();
  while (n < entrees.size() && total + entrees[n].contenu.size() <= CONTENU_MAX_PAQUET &&
         taille_scellee(total + entrees[n].contenu.size(), n + 1) <= paquet_max)
    total += entrees[n++].contenu.size();
  return n;
}

// The refusal of a row too large for the store, naming it for the author and the log.
Erreur ligne_trop_grande(Connexion& c, const EntreeEnvoi& entree, std::size_t taille) {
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
// known store has them and they lie below the kept ones: after a whole state, nearly all) are
// removed at once instead of being flagged first.
Resultat<void> noter_envoi(Connexion& c, Voie voie, std::int64_t derniere, bool fin) {
  return sans_exception([&]() -> Resultat<void> {
    // Flagging an entry rewrites it whole, a picture's change too; removing one reads its pages.
    const PagesBornees bornees(c);
    PointDeReprise ecriture(c);
    TRY(ecrire_marque_envoi(c, voie, derniere));
    if (fin) {
      if (auto commune = TRY(marque_commune(c)))
        executer_avec(c,
                      "DELETE FROM synchro_journal WHERE seq <= min(?1, (SELECT MAX(seq) FROM synchro_journal) - ?2)",
                      *commune, ENVOYEES_GARDEES);
    }
    TRY(actualiser_drapeaux_envoi(c));
    if (fin) {
      elaguer(c);
      TRY(elaguer_horloges_avant(c));
      // The store's own changes passed on lie below its mark now.
      auto retenues = TRY(lire_retenues(c, voie));
      if (std::erase_if(retenues, [&](const auto& p) { return p.second <= derniere; }) > 0)
        TRY(ecrire_retenues(c, voie, retenues));
    }
    ecriture.valider();
    return {};
  });
}

// What the store accepted of one series: how many entries, up to which place.
struct Emis {
  std::size_t nombre = 0;
  std::int64_t jusqua = 0;
};

// Hands the store, in packets, the entries that `lire` reads in order after `depuis` (moving its
// place), read ahead while less than a packet's worth waits (ENTREES_PAR_LECTURE at most).
// `noter` records the place of the last entry the store accepted, at most once per
// INTERVALLE_MARQUE and at the first failure; the caller records the end.
template <class Lire, class Noter>
Resultat<Emis> emettre(Connexion& c, const CleCompte& cle, TransportPaquets& transport, const std::string& appareil,
                       std::int64_t depuis, Lire&& lire, Noter&& noter) {
  // Each note is a commit with its sync to disk, which costs more than a packet to a fast store.
  // A crash in between only sends the last packets again (a receiver ignores a change it holds).
  auto derniere_note = std::chrono::steady_clock::now();
  Emis emis{0, depuis};
  bool a_noter = false;
  // What the store accepted before a failure keeps its note; the failure is the one reported.
  auto echec = [&](Erreur e) -> Resultat<Emis> {
    if (a_noter) (void)noter(emis.jusqua);
    return Echec(std::move(e));
  };
  Tampon tampon;
  std::int64_t lu = depuis;
  bool fin = false;
  for (;;) {
    while (!fin && tampon.size() < ENTREES_PAR_LECTURE && octets(tampon) <= CONTENU_MAX_PAQUET) {
      if (auto arret = transport.arret()) return echec(std::move(*arret));
      auto r = lire(lu, ENTREES_PAR_LECTURE - tampon.size(), tampon);
      if (!r) return echec(std::move(r.error()));
      fin = *r;
    }
    if (tampon.empty()) return emis;
    // Nothing more is sealed for a store whose exchanges were stopped: the packet could not leave.
    if (auto arret = transport.arret()) return echec(std::move(*arret));
    const std::size_t n = a_emballer(tampon, transport.paquet_max());
    // One buffer is the packet's text, then the packet: a change alone (a picture's) is framed and
    // sealed where it was read.
    std::string paquet;
    if (n == 1) {
      paquet = std::move(tampon.front().contenu);
      paquet.insert(paquet.begin(), '[');
    } else {
      std::size_t total = 0;
      for (std::size_t i = 0; i < n; ++i) total += tampon[i].contenu.size();
      paquet.reserve(taille_scellee(total, n));
      for (std::size_t i = 0; i < n; ++i) {
        paquet += i ? ',' : '[';
        paquet += tampon[i].contenu;
      }
    }
    paquet += ']';
    if (auto scelle = sceller_sur_place(cle.donnees, paquet, appareil); !scelle)
      return echec(std::move(scelle.error()));
    if (paquet.size() > transport.paquet_max()) return echec(ligne_trop_grande(c, tampon.front(), paquet.size()));
    if (auto r = transport.envoyer_paquet(PaquetSortant{appareil, std::move(paquet)}); !r)
      return echec(std::move(r.error()));
    emis.jusqua = tampon[n - 1].seq;
    emis.nombre += n;
    tampon.erase(tampon.begin(), tampon.begin() + static_cast<std::ptrdiff_t>(n));
    a_noter = true;
    if (const auto maintenant = std::chrono::steady_clock::now(); maintenant - derniere_note >= INTERVALLE_MARQUE) {
      TRY(noter(emis.jusqua));
      a_noter = false;
      derniere_note = maintenant;
    }
  }
}

// The whole current state to a store that has no mark, or the rest of it when it was under way.
// Its mark is the journal's end when it begins (so that what changes meanwhile waits in the
// journal, past it), and stays there when it ends.
Resultat<std::size_t> envoyer_etat_complet(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                           const std::string& appareil, const ChangementsTenus* tenus) {
  const Voie voie = transport.voie();
  auto progression = TRY(lire_progression_complete(c, voie));
  if (!progression) {
    TRY(sans_exception([&]() -> Resultat<void> {
      PointDeReprise ecriture(c);
      TRY(ecrire_marque_envoi(c, voie, TRY(derniere_seq(c))));
      TRY(ecrire_progression_complete(c, voie, 0));
      ecriture.valider();
      return {};
    }));
    progression = 0;
  }
  CacheDescriptions descriptions;
  // The rows' ranks and kept texts, read once for the whole state (few rows have one).
  const MarquesHistoire marques = TRY(lire_marques_histoire(c));
  const Emis emis = TRY(emettre(
      c, cle, transport, appareil, *progression,
      [&](std::int64_t& lu, std::size_t nombre, Tampon& tampon) {
        return etat_apres(c, lu, nombre, tampon, descriptions, tenus, marques);
      },
      [&](std::int64_t ligne) { return ecrire_progression_complete(c, voie, ligne); }));
  TRY(finir_progression_complete(c, voie));
  journal::info(CIBLE, "état complet envoyé",
                {{"magasin", std::string(nom_voie(voie))}, {"changements", std::to_string(emis.nombre)}});
  return emis.nombre;
}

}  // namespace

Resultat<std::size_t> envoyer_changements(Connexion& c, const CleCompte& cle, TransportPaquets& transport,
                                          const ChangementsTenus* tenus) {
  TRY(relever_changements(c));
  const std::string appareil = TRY(identifiant_appareil(c));
  const Voie voie = transport.voie();
  // The other devices learn that the store was emptied before they get anything else of it.
  TRY(envoyer_marque_effacement(c, cle, transport));
  std::size_t envoyes = 0;
  if (TRY(attend_etat_complet(c, voie))) envoyes += TRY(envoyer_etat_complet(c, cle, transport, appareil, tenus));

  const std::int64_t marque = TRY(lire_marque_envoi(c, voie)).value_or(0);
  const NonEnvoyeesA non_envoyees = TRY(non_envoyees_a(c, voie));
  std::int64_t fin_lue = marque;
  const Emis emis = TRY(emettre(
      c, cle, transport, appareil, marque,
      [&](std::int64_t& lu, std::size_t nombre, Tampon& tampon) {
        auto r = entrees_apres(c, lu, nombre, tampon, non_envoyees);
        fin_lue = lu;
        return r;
      },
      [&](std::int64_t seq) { return noter_envoi(c, voie, seq, false); }));
  // The push is complete: the mark (past the entries the store gave, too), the flags, the pruning.
  TRY(noter_envoi(c, voie, std::max(emis.jusqua, fin_lue), true));
  return envoyes + emis.nombre;
}

}  // namespace zarn::synchro
