#include "noyau/synchro/etat.hpp"

#include <algorithm>

#include "noyau/base/ligne.hpp"
#include "noyau/synchro/decimal.hpp"
#include "noyau/synchro/sql.hpp"
#include "types/json.hpp"

namespace zarn::synchro {

namespace {

std::string cle_de(std::string_view prefixe, Voie v) { return std::string(prefixe) + std::string(nom_voie(v)); }

constexpr Voie VOIES[] = {Voie::Nuage, Voie::Drive};

constexpr std::string_view PREFIXE_AVANT = "avant:";

}  // namespace

std::string_view nom_voie(Voie v) { return v == Voie::Nuage ? "nuage" : "drive"; }

Resultat<std::optional<std::string>> lire_etat_synchro(Connexion& c, std::string_view cle) {
  return sans_exception([&]() -> Resultat<std::optional<std::string>> {
    auto& st = c.preparer("SELECT valeur FROM synchro_etat WHERE cle = ?1");
    const RemiseAZero raz(st);
    st.bind(1, std::string(cle));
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
  auto valeur = TRY(lire_etat_synchro(c, "appareil"));
  if (!valeur) return Echec(Erreur::synchro("appareil inconnu", CauseSynchro::Interne));
  return std::move(*valeur);
}

Resultat<bool> changements_en_attente(Connexion& c, Voie v) {
  const bool complet = TRY(attend_etat_complet(c, v));
  const std::int64_t marque = TRY(lire_marque_envoi(c, v)).value_or(0);
  return sans_exception([&]() -> Resultat<bool> {
    if (complet) return ligne_existe(c, "SELECT 1 FROM synchro_ligne LIMIT 1");
    SQLite::Statement q(c,
                        "SELECT EXISTS (SELECT 1 FROM synchro_ligne WHERE sale = 1) "
                        "OR EXISTS (SELECT 1 FROM synchro_journal WHERE envoye = 0 AND seq > ?1)");
    q.bind(1, marque);
    if (!q.executeStep()) return false;
    return lire_ligne_seule<bool>(q);
  });
}

Resultat<std::optional<std::string>> uuid_de_ligne(Connexion& c, std::string_view table, std::int64_t rowid) {
  return sans_exception([&]() -> Resultat<std::optional<std::string>> {
    auto& st = c.preparer("SELECT uuid FROM synchro_ligne WHERE table_nom = ?1 AND rowid_local = ?2");
    const RemiseAZero raz(st);
    st.bind(1, std::string(table));
    st.bind(2, rowid);
    if (!st.executeStep()) return std::nullopt;
    std::optional<std::string> uuid = TRY(lire_ligne_seule<std::string>(st));
    return uuid;
  });
}

Resultat<std::optional<InscriptionLigne>> inscription_de_ligne(Connexion& c, std::string_view table,
                                                               std::int64_t rowid) {
  return sans_exception([&]() -> Resultat<std::optional<InscriptionLigne>> {
    auto& st = c.preparer("SELECT uuid, hlc FROM synchro_ligne WHERE table_nom = ?1 AND rowid_local = ?2");
    const RemiseAZero raz(st);
    st.bind(1, std::string(table));
    st.bind(2, rowid);
    if (!st.executeStep()) return std::nullopt;
    auto [uuid, hlc] = TRY((lire_ligne<std::string, std::optional<std::string>>(st)));
    return InscriptionLigne{std::move(uuid), hlc.value_or("")};
  });
}

Resultat<std::uint64_t> lire_curseur(Connexion& c, Voie v) {
  auto valeur = TRY(lire_etat_synchro(c, cle_de("curseur:", v)));
  if (!valeur) return 0;
  return lire_decimal<std::uint64_t>(*valeur).value_or(0);
}

Resultat<void> ecrire_curseur(Connexion& c, Voie v, std::uint64_t curseur) {
  return ecrire_etat_synchro(c, cle_de("curseur:", v), std::to_string(curseur));
}

Resultat<std::optional<std::int64_t>> lire_marque_envoi(Connexion& c, Voie v) {
  auto valeur = TRY(lire_etat_synchro(c, cle_de("envoye:", v)));
  if (!valeur) return std::nullopt;
  // Written only by the push; anything else reads as "nothing sent yet".
  return lire_decimal<std::int64_t>(*valeur);
}

Resultat<void> ecrire_marque_envoi(Connexion& c, Voie v, std::int64_t seq) {
  return ecrire_etat_synchro(c, cle_de("envoye:", v), std::to_string(seq));
}

Resultat<std::optional<std::int64_t>> lire_progression_complete(Connexion& c, Voie v) {
  auto valeur = TRY(lire_etat_synchro(c, cle_de("complet:", v)));
  if (!valeur) return std::nullopt;
  // Unreadable: the whole state again from its beginning.
  return lire_decimal<std::int64_t>(*valeur).value_or(0);
}

Resultat<bool> attend_etat_complet(Connexion& c, Voie v) {
  return !TRY(lire_marque_envoi(c, v)) || TRY(lire_progression_complete(c, v));
}

Resultat<void> ecrire_progression_complete(Connexion& c, Voie v, std::int64_t ligne) {
  return ecrire_etat_synchro(c, cle_de("complet:", v), std::to_string(ligne));
}

Resultat<void> finir_progression_complete(Connexion& c, Voie v) {
  return sans_exception([&]() -> Resultat<void> {
    executer_avec(c, "DELETE FROM synchro_etat WHERE cle = ?1", cle_de("complet:", v));
    return {};
  });
}

Resultat<std::int64_t> derniere_seq(Connexion& c) {
  const std::int64_t marque = TRY(plus_grande_marque(c));
  return sans_exception([&]() -> Resultat<std::int64_t> {
    SQLite::Statement st(c, "SELECT COALESCE(MAX(seq), 0) FROM synchro_journal");
    st.executeStep();
    return std::max(marque, TRY(lire_ligne_seule<std::int64_t>(st)));
  });
}

Resultat<std::optional<std::int64_t>> marque_commune(Connexion& c) {
  std::optional<std::int64_t> commune;
  for (Voie v : VOIES)
    if (auto m = TRY(lire_marque_envoi(c, v))) commune = commune ? std::min(*commune, *m) : *m;
  return commune;
}

Resultat<std::int64_t> plus_grande_marque(Connexion& c) {
  std::int64_t plus_grande = 0;
  for (Voie v : VOIES)
    if (auto m = TRY(lire_marque_envoi(c, v))) plus_grande = std::max(plus_grande, *m);
  return plus_grande;
}

Resultat<void> actualiser_drapeaux_envoi(Connexion& c) {
  auto commune = TRY(marque_commune(c));
  if (!commune) return {};
  return sans_exception([&]() -> Resultat<void> {
    executer_avec(c, "UPDATE synchro_journal SET envoye = 1 WHERE envoye = 0 AND seq <= ?1", *commune);
    return {};
  });
}

Resultat<PaquetsRecus> lire_paquets_recus(Connexion& c, Voie v) {
  PaquetsRecus recus;
  const auto texte = TRY(lire_etat_synchro(c, cle_de("recus:", v)));
  if (!texte) return recus;
  const auto valeur = json::lire(*texte);
  if (!valeur || !valeur->is_object()) return recus;
  for (const auto& [id, numero] : valeur->items())
    if (numero.is_number_unsigned()) recus.emplace(id, numero.get<std::uint64_t>());
  return recus;
}

Resultat<void> ecrire_paquets_recus(Connexion& c, Voie v, const PaquetsRecus& recus) {
  json::Json valeur = json::Json::object();
  for (const auto& [id, numero] : recus) valeur[id] = numero;
  return ecrire_etat_synchro(c, cle_de("recus:", v), json::ecrire(valeur));
}

Resultat<std::optional<std::string>> lire_horloge_avant(Connexion& c, std::string_view uuid) {
  return lire_etat_synchro(c, std::string(PREFIXE_AVANT) + std::string(uuid));
}

Resultat<void> noter_horloges_avant(Connexion& c) {
  return sans_exception([&]() -> Resultat<void> {
    // One statement for the whole collection (a large one changes tens of thousands of rows), its
    // keys written in their order rather than scattered over the table's index.
    c.exec(
        "INSERT INTO synchro_etat (cle, valeur) SELECT 'avant:' || uuid, hlc FROM synchro_ligne "
        "WHERE sale = 1 AND hlc IS NOT NULL AND uuid NOT IN (SELECT uuid FROM synchro_journal WHERE envoye = 0) "
        "ORDER BY uuid ON CONFLICT (cle) DO UPDATE SET valeur = excluded.valeur");
    return {};
  });
}

Resultat<void> elaguer_horloges_avant(Connexion& c) {
  return sans_exception([&]() -> Resultat<void> {
    // The keys' range on the primary key, and the unsent uuids read once.
    c.exec(
        "DELETE FROM synchro_etat WHERE cle >= 'avant:' AND cle < 'avant;' "
        "AND substr(cle, 7) NOT IN (SELECT uuid FROM synchro_journal WHERE envoye = 0)");
    return {};
  });
}

Resultat<void> tout_renvoyer(Connexion& c, Voie v) {
  return sans_exception([&]() -> Resultat<void> {
    PointDeReprise ecriture(c);
    executer_avec(c, "DELETE FROM synchro_etat WHERE cle IN (?1, ?2, ?3)", cle_de("envoye:", v), cle_de("complet:", v),
                  cle_de("recus:", v));
    TRY(ecrire_curseur(c, v, 0));
    TRY(actualiser_drapeaux_envoi(c));
    ecriture.valider();
    return {};
  });
}

Resultat<void> oublier_voie(Connexion& c, Voie v) {
  return sans_exception([&]() -> Resultat<void> {
    PointDeReprise ecriture(c);
    executer_avec(c, "DELETE FROM synchro_etat WHERE cle IN (?1, ?2, ?3, ?4)", cle_de("curseur:", v),
                  cle_de("envoye:", v), cle_de("complet:", v), cle_de("recus:", v));
    TRY(actualiser_drapeaux_envoi(c));
    ecriture.valider();
    return {};
  });
}

}  // namespace zarn::synchro
