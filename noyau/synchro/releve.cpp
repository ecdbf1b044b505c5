#include "noyau/synchro/releve.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "noyau/base/ligne.hpp"
#include "noyau/base/pragma_tenu.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/description.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/histoire.hpp"
#include "noyau/synchro/horloge.hpp"
#include "noyau/synchro/images_refusees.hpp"
#include "noyau/synchro/lecture_ligne.hpp"
#include "noyau/synchro/pages_bornees.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/substituts.hpp"

namespace zarn::synchro {

namespace {

constexpr const char* CIBLE = "zarn_noyau::synchro";

Resultat<std::vector<LigneSale>> lignes_sales(Connexion& c) {
  std::vector<LigneSale> lignes;
  SQLite::Statement st(c,
                       "SELECT rowid, table_nom, uuid, rowid_local, modifie_ms, hlc FROM synchro_ligne WHERE sale = 1 "
                       "ORDER BY modifie_ms, rowid");
  while (st.executeStep()) {
    auto [ligne, table_nom, uuid, rowid_local, modifie_ms, hlc] = TRY(
        (lire_ligne<std::int64_t, std::string, std::string, EntierNul, std::int64_t, std::optional<std::string>>(st)));
    lignes.push_back({ligne, std::move(table_nom), std::move(uuid), rowid_local, modifie_ms, std::move(hlc)});
  }
  return lignes;
}

// A row's entries not flagged sent, and whether one is this device's own change that no store was
// handed (past `marque`, the largest store mark): the version it holds then never left this device.
struct NonEnvoyeesDeLigne {
  std::vector<std::int64_t> seqs;
  bool jamais_partie = false;
};

// The unsent entries by uuid, read once: looking each dirty row's entry up in the journal, which
// has no index on uuid, would make the collection quadratic.
Resultat<std::unordered_map<std::string, NonEnvoyeesDeLigne>> entrees_non_envoyees(Connexion& c,
                                                                                   std::string_view appareil,
                                                                                   std::int64_t marque) {
  std::unordered_map<std::string, NonEnvoyeesDeLigne> entrees;
  SQLite::Statement st(c, "SELECT seq, uuid, hlc FROM synchro_journal WHERE " + non_envoyee("0"));
  while (st.executeStep()) {
    auto [seq, uuid, hlc] = TRY((lire_ligne<std::int64_t, std::string, std::string_view>(st)));
    auto& e = entrees[std::move(uuid)];
    e.seqs.push_back(seq);
    // As noter_histoires_relevees tells it (hlc LIKE '%-' || appareil).
    if (seq > marque && hlc.size() > appareil.size() && hlc.ends_with(appareil) &&
        hlc[hlc.size() - appareil.size() - 1] == '-')
      e.jamais_partie = true;
  }
  return entrees;
}

// The column's check (json_valid) set aside while one large entry is written: it would hold a whole
// copy of the text beside this one and SQLite's record of it. The text is this writer's own, valid
// by construction, as every smaller entry that the check still reads.
class SansControle : PragmaTenu {
 public:
  explicit SansControle(Connexion& c) : PragmaTenu(c, "ignore_check_constraints", 1) {}
};

// This device's date ran ahead and is right again: every row whose version it stamped then, its
// clock still beyond the bound, is collected again as it stands, now. The other devices hold that
// version waiting for its time (reception.hpp): this one replaces it with a clock of today, so that
// nobody waits days on it, and the edits made anywhere afterwards win over it. Gives their lines
// (synchro_ligne's rowids), in order: their changes are that version again (Changement::redatee).
Resultat<std::vector<std::int64_t>> reprendre_versions_en_avance(Connexion& c, std::string_view appareil,
                                                                 std::uint64_t maintenant) {
  std::vector<std::int64_t> lignes;
  {
    SQLite::Statement st(c, "SELECT rowid, hlc FROM synchro_ligne WHERE sale = 0 AND hlc IS NOT NULL");
    while (st.executeStep()) {
      const auto [ligne, hlc] = TRY((lire_ligne<std::int64_t, std::string_view>(st)));
      if (const auto h = lire_hlc(hlc); h && h->appareil == appareil && trop_en_avance(*h, maintenant))
        lignes.push_back(ligne);
    }
  }
  for (const auto ligne : lignes) executer_avec(c, "UPDATE synchro_ligne SET sale = 1 WHERE rowid = ?1", ligne);
  std::ranges::sort(lignes);
  return lignes;
}

}  // namespace

void inscrire_au_journal(Connexion& c, std::int64_t seq, const std::string& uuid, const std::string& hlc,
                         const std::string& contenu) {
  std::optional<PagesBornees> bornees;
  std::optional<SansControle> sans_controle;
  if (contenu.size() >= VALEUR_GRANDE) {
    bornees.emplace(c);
    sans_controle.emplace(c);
  }
  auto& st = c.preparer("INSERT INTO synchro_journal (seq, uuid, hlc, contenu) VALUES (?1, ?2, ?3, ?4)");
  st.bind(1, seq);
  st.bind(2, uuid);
  st.bind(3, hlc);
  // Known to end where it does (a JSON text holds no NUL): SQLite reads it in place instead of a
  // copy it would end itself.
  st.bindNoCopy(4, contenu.c_str());
  // The text was lent: the statement lets go of it however it ends.
  try {
    st.exec();
  } catch (...) {
    st.tryReset();
    st.clearBindings();
    throw;
  }
  st.reset();
  st.clearBindings();
}

Resultat<std::size_t> relever_changements(Connexion& c) {
  return sans_exception([&]() -> Resultat<std::size_t> {
    PointDeReprise ecriture(c);
    const std::string appareil = TRY(identifiant_appareil(c));
    const auto stockee = TRY(lire_texte_horloge(c));
    std::optional<Hlc> horloge = stockee ? lire_hlc(*stockee) : std::nullopt;
    const std::uint64_t maintenant = heure_murale_ms();
    // A stored clock beyond the bound is never stamped from; it goes once this run is over.
    const bool remise = horloge && trop_en_avance(*horloge, maintenant);
    std::vector<std::int64_t> redatees;
    if (remise) {
      horloge.reset();
      // The rows changed meanwhile are noted before the versions taken up again join them: the
      // clock those had before says nothing of what came before them.
      TRY(noter_horloges_avant(c));
      redatees = TRY(reprendre_versions_en_avance(c, appareil, maintenant));
    }
    const std::int64_t marque = TRY(plus_grande_marque(c));
    TRY(noter_histoires_relevees(c, appareil, marque));
    const auto lignes = TRY(lignes_sales(c));
    std::size_t journalisees = 0;
    if (!lignes.empty()) {
      // Before their clocks are replaced; a row that already has an unsent change keeps its note.
      if (!remise) TRY(noter_horloges_avant(c));
      auto non_envoyees = TRY(entrees_non_envoyees(c, appareil, marque));
      const MarquesHistoire marques = TRY(lire_marques_histoire(c));
      const auto& rangs = marques.rangs;
      const auto& gardes = marques.gardes;
      ImagesRefusees refusees = TRY(lire_images_refusees(c));
      const ImagesRefusees refusees_avant = refusees;
      Substituts substituts = TRY(lire_substituts(c));
      const std::size_t substituts_avant = substituts.size();
      std::vector<std::string> colonnes_refusees;
      std::int64_t seq = TRY(derniere_seq(c));
      CacheDescriptions descriptions;
      CacheUuids uuids;
      std::string contenu;
      std::string texte_colonnes;
      // Every entry is this writer's own text: the column's check (json_valid) would only read each
      // again.
      const SansControle sans_controle(c);
      for (const auto& ligne : lignes) {
        std::optional<ColonnesChangement> colonnes;
        bool ecrites = false;
        colonnes_refusees.clear();
        texte_colonnes.clear();
        const LigneImageRefusee cle{ligne.table_nom, ligne.uuid};
        if (ligne.rowid_local) {
          const DescriptionTable* d = TRY(decrire_table(descriptions, c, ligne.table_nom));
          // Written as they are read, but a row that may hold a picture (cleaned as it leaves) or
          // one standing in for a picture not kept here, which go through the columns' map.
          bool directes = !d->images && !substituts.contains(cle);
          if (directes) switch (TRY(ecrire_colonnes(c, *d, *ligne.rowid_local, &uuids, texte_colonnes))) {
              case ColonnesEcrites::Ecrites: ecrites = true; break;
              case ColonnesEcrites::Absente: break;
              case ColonnesEcrites::Autrement: directes = false; break;
            }
          if (!directes) colonnes = TRY(lire_colonnes(c, *d, *ligne.rowid_local, &uuids, &colonnes_refusees));
        }
        // Its earlier unsent version goes whatever comes next: replaced, or held back with it.
        bool remplacait = false, jamais_partie = false;
        if (auto it = non_envoyees.find(ligne.uuid); it != non_envoyees.end()) {
          remplacait = true;
          jamais_partie = it->second.jamais_partie;
          for (auto ancienne : it->second.seqs)
            executer_avec(c, "DELETE FROM synchro_journal WHERE seq = ?1", ancienne);
          non_envoyees.erase(it);
        }
        if (!colonnes_refusees.empty()) {
          // A picture no device could keep stays here, named to the author; the row's clock stays
          // that of its last version sent, and the next edit of the row tries again.
          journal::avert(CIBLE, "image refusée par le nettoyage : gardée sur cet appareil",
                         {{"table", ligne.table_nom}, {"uuid", ligne.uuid}, {"colonne", colonnes_refusees.front()}});
          refusees.insert(cle);
          executer_avec(c, "UPDATE synchro_ligne SET sale = 0 WHERE rowid = ?1", ligne.ligne);
          continue;
        }
        refusees.erase(cle);
        // A picture standing in for one not kept here never leaves; once the author put one of
        // their own there (or the row is gone), the row is no stand-in any more.
        if (auto s = substituts.find(cle); s != substituts.end())
          if (!colonnes || !retirer_substitut(*colonnes, s->second)) substituts.erase(s);

        const auto propre = ligne.hlc ? lire_hlc(*ligne.hlc) : std::nullopt;
        const Hlc h = estampiller_borne(horloge, ligne.modifie_ms, propre, appareil, maintenant);
        Changement ch{ligne.table_nom, ligne.uuid, texte_hlc(h), true, {}};
        // Below the version the other devices hold (the row's clock, or the one before its change
        // not yet sent): it names that version, so that they take it as its successor. Only a clock
        // of this device's own beyond the bound is not gone past (estampiller_borne).
        if (const auto base = remplacait ? TRY(lire_horloge_avant(c, ligne.uuid)) : propre; base && h < *base)
          ch.remplace = texte_hlc(*base);
        // The version held when the row was changed, or, when that one never left this device, the
        // one it was made from (noter_histoires_relevees), with the rank of its line.
        if (ligne.hlc) {
          ch.base = jamais_partie ? TRY(lire_histoire(c, ligne.uuid)).base : *ligne.hlc;
          const auto rang = rangs.find(ligne.uuid);
          ch.rang =
              rang_a_porter(ch.hlc, ch.remplace,
                            rang_de(ch.hlc, *ligne.hlc, rang == rangs.end() ? "" : std::string_view(rang->second)));
          // The same version again only when it is the base (it left this device before).
          ch.redatee = ch.base == *ligne.hlc && std::ranges::binary_search(redatees, ligne.ligne);
        }
        // A kept text wrote the row's first version; once the author changed it, it is theirs.
        if (gardes.contains(ligne.uuid)) {
          ch.garde = !ligne.hlc;
          if (ligne.hlc) executer_avec(c, "DELETE FROM synchro_etat WHERE cle = 'garde:' || ?1", ligne.uuid);
        }
        // The run's clock stays within the bound: a row whose own clock ran ahead leaves it be.
        if (!horloge || !trop_en_avance(h, maintenant)) horloge = h;
        if (colonnes) {
          ch.efface = false;
          ch.colonnes = std::move(*colonnes);
        }
        contenu.clear();
        if (ecrites) {
          ch.efface = false;
          ajouter_changement(contenu, ch, texte_colonnes);
        } else {
          ajouter_changement(contenu, ch);
        }
        // Its columns are in the text now: a picture is not held twice while it is written.
        ch.colonnes.clear();
        inscrire_au_journal(c, ++seq, ligne.uuid, ch.hlc, contenu);
        // A picture's text is not kept, as room, beside the next row's picture.
        if (contenu.size() >= VALEUR_GRANDE) std::string().swap(contenu);
        ++journalisees;
        // The line read above, by its rowid rather than its (table_nom, uuid) key: the same row.
        executer_avec(c, "UPDATE synchro_ligne SET sale = 0, hlc = ?1, efface = ?2 WHERE rowid = ?3", ch.hlc,
                      ch.efface ? 1 : 0, ligne.ligne);
      }
      if (refusees != refusees_avant) TRY(ecrire_images_refusees(c, refusees));
      if (substituts.size() != substituts_avant) TRY(ecrire_substituts(c, substituts));
    }
    // Written back even when nothing was stamped, so a stored clock comes back in its normal form.
    if (horloge) {
      if (texte_hlc(*horloge) != stockee) TRY(ecrire_horloge(c, *horloge));
    } else if (remise) {
      TRY(oublier_horloge(c));
    }
    ecriture.valider();
    return journalisees;
  });
}

Resultat<void> journaliser_effacement(Connexion& c, std::string_view table, std::string_view uuid,
                                      const std::string& hlc) {
  return sans_exception([&]() -> Resultat<void> {
    PointDeReprise ecriture(c);
    std::string contenu;
    ajouter_changement(contenu, Changement{std::string(table), std::string(uuid), hlc, true, {}});
    executer_avec(c, "DELETE FROM synchro_journal WHERE uuid = ?1 AND " + non_envoyee("0"), std::string(uuid));
    inscrire_au_journal(c, TRY(derniere_seq(c)) + 1, std::string(uuid), hlc, contenu);
    executer_avec(c,
                  "UPDATE synchro_ligne SET rowid_local = NULL, efface = 1, sale = 0, hlc = ?1 "
                  "WHERE table_nom = ?2 AND uuid = ?3",
                  hlc, std::string(table), std::string(uuid));
    ecriture.valider();
    return {};
  });
}

}  // namespace zarn::synchro
