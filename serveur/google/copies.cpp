/*
 * Builds, lists and reads back the sealed project copies kept on Drive. Sending takes one project
 * at a time: two marks in the sync state decide whether a copy is due, then the export is sealed
 * in place, cut into pieces and uploaded, and the marks are written last. Reading follows the
 * head's v and n properties to the pieces, joins them in one buffer and opens it with the account
 * key. Both directions must rebuild the same associated data and settle on the same oldest head,
 * or a copy could not be found or opened again.
 */
#include "serveur/google/copies.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>

#include "noyau/base/ligne.hpp"
#include "noyau/fichier_zarn/export.hpp"
#include "noyau/fichier_zarn/format.hpp"
#include "noyau/fichier_zarn/lecture.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/decimal.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/google/outils_drive.hpp"
#include "noyau/synchro/google/transport_drive.hpp"
#include "noyau/synchro/pages_bornees.hpp"
#include "noyau/synchro/scellement.hpp"

namespace zarn::google {

namespace {

constexpr const char* CIBLE = "zarn_serveur::google";
// Fixed words of the associated data, the same on every device.
constexpr std::string_view MOT_COPIE = "zarn-copie";
// The two words differ so that a sealed header cannot pass for a body, nor the reverse. Changing
// either one makes the copies already on Drive impossible to open.
constexpr std::string_view PARTIE_ENTETE = "entete";
constexpr std::string_view PARTIE_CORPS = "corps";
// What a sealed project file can weigh: the largest project file and the seal.
constexpr std::uint64_t CORPS_SCELLE_MAX = TAILLE_MAX_FICHIER_ZARN + 41;

std::string nom_tete(std::string_view projet) { return std::string(PREFIXE_TETE_COPIE) + std::string(projet); }

// A missing property is left to the caller to judge: the writer skips that head's pieces, the
// reader fails.
std::optional<std::string> propriete(const Fichier& f, const std::string& cle) {
  const auto it = f.appProperties.find(cle);
  if (it == f.appProperties.end()) return std::nullopt;
  return it->second;
}

// Every head of the project, oldest first.
Resultat<std::vector<Fichier>> tetes_du_projet(ClientDrive& client, std::string_view projet) {
  return lister_fichiers(client, "name = '" + litteral_requete(nom_tete(projet)) + "'", true);
}

// The whole text must be one number: "", "12x" and a value beyond 64 bits all give nothing.
std::optional<std::int64_t> lire_ms(std::string_view texte) {
  std::int64_t n = 0;
  const auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), n);
  if (texte.empty() || ec != std::errc{} || fin != texte.data() + texte.size()) return std::nullopt;
  return n;
}

// A mark up to 10 minutes away counts; one further ahead comes from a clock set wrong since, and
// must not hold the copies back until that date.
bool marque_recente(const std::optional<std::string>& marque, std::int64_t maintenant_ms) {
  // A missing or unreadable mark makes the copy due instead of blocking it.
  if (!marque) return false;
  const auto ms = lire_ms(*marque);
  if (!ms) return false;
  // Both bounds are strict: at 1 000 000 ms, marks from 400 001 to 1 599 999 are recent, while 400
  // 000, exactly ten minutes old, lets the copy go.
  return *ms > maintenant_ms - ESPACEMENT_COPIES_MS && *ms < maintenant_ms + ESPACEMENT_COPIES_MS;
}

// Both marks change in one transaction, so a new digest is not stored without its time. Without
// `contenu` the stored digest stays and only the time moves.
Resultat<void> ecrire_marques(Connexion& c, const std::string& projet, std::optional<std::string_view> contenu,
                              std::int64_t maintenant_ms) {
  try {
    TransactionEcriture tx(c);
    if (contenu) TRY(synchro::ecrire_etat_synchro(c, std::string(MARQUE_COPIE_EMPREINTE) + projet, *contenu));
    TRY(synchro::ecrire_etat_synchro(c, std::string(MARQUE_COPIE_MS) + projet, std::to_string(maintenant_ms)));
    tx.valider();
    return {};
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

// True when a copy was uploaded, false when none was due.
Resultat<bool> envoyer_copie_projet(Connexion& c, ClientDrive& client, const synchro::CleCompte& cle,
                                    std::int64_t manga_id, std::int64_t maintenant_ms) {
  const std::string projet = TRY(uuid_manga(c, manga_id));
  // The identifier becomes part of the head's name, of the Drive query and of the associated data,
  // so another shape stops here.
  if (!identifiant_projet_valide(projet))
    return Echec(Erreur::base("projet " + std::to_string(manga_id) + " sans ligne de synchronisation"));
  // Tested before the export, which is the costly step: a recent mark spares it altogether.
  if (marque_recente(TRY(synchro::lire_etat_synchro(c, std::string(MARQUE_COPIE_MS) + projet)), maintenant_ms))
    return false;
  // The project file is sealed where it lies and sent from there, never held twice; its pictures
  // are read with few of SQLite's pages kept beside it.
  std::string corps;
  {
    const synchro::PagesBornees bornees(c);
    corps = TRY(exporter_projet(c, manga_id));
  }
  // The manifest has to be read now, while corps is still plain; after sceller_sur_place it holds
  // sealed bytes.
  const auto manifeste = TRY(lire_manifeste_octets(corps));
  if (TRY(synchro::lire_etat_synchro(c, std::string(MARQUE_COPIE_EMPREINTE) + projet)) == manifeste.contenu) {
    // Same content as the last copy sent: only the time is renewed, so that the next export of
    // this project waits another ten minutes.
    TRY(ecrire_marques(c, projet, std::nullopt, maintenant_ms));
    return false;
  }
  // corps.size() is taken before the sealing, since the header announces the size of the plain
  // project file.
  const EnteteCopie entete{projet, manifeste.titre, manifeste.cree_ms, corps.size(), manifeste.contenu};
  const auto entete_scellee =
      TRY(synchro::sceller_paquet(cle.donnees, ecrire_entete_copie(entete), donnees_associees_entete(projet)));
  TRY(synchro::sceller_sur_place(cle.donnees, corps, donnees_associees_corps(projet)));
  TRY(ecrire_copie_drive(client, projet, entete_scellee, corps));
  // Written only once the upload has succeeded: a failure before this leaves the old marks and the
  // project still due. If this write itself fails, the next pass sends the same content again.
  TRY(ecrire_marques(c, projet, manifeste.contenu, maintenant_ms));
  return true;
}

// The identifiers are collected first, so that no SELECT stays open on the connection during the
// exports and mark writes that follow.
Resultat<std::vector<std::int64_t>> ids_des_projets(Connexion& c) {
  try {
    std::vector<std::int64_t> ids;
    SQLite::Statement q(c, "SELECT id FROM manga ORDER BY id");
    while (q.executeStep()) ids.push_back(TRY(lire_ligne_seule<std::int64_t>(q)));
    return ids;
  } catch (const SQLite::Exception& e) {
    return Echec(erreur_sql(e));
  }
}

bool drive_injoignable(const Erreur& e) {
  return e.genre == Erreur::Genre::Synchro && e.cause == CauseSynchro::HorsLigne;
}

}  // namespace

std::string ecrire_entete_copie(const EnteteCopie& e) {
  // The ordered type keeps the keys as they are inserted, so the order of these assignments is the
  // order of the text.
  json::JsonOrdonne j;
  j["projet"] = e.projet;
  j["titre"] = e.titre;
  j["cree_ms"] = e.cree_ms;
  j["taille"] = e.taille;
  j["contenu"] = e.contenu;
  return json::ecrire(j);
}

std::optional<EnteteCopie> lire_entete_copie(std::string_view texte) {
  const auto valeur = json::lire(texte);
  if (!valeur || !valeur->is_object()) return std::nullopt;
  // The pointer returned looks into `valeur` and holds only as long as it does; a key of another
  // type counts as absent.
  const auto texte_de = [&](const char* cle) -> const json::Json* {
    const auto it = valeur->find(cle);
    return it != valeur->end() && it->is_string() ? &*it : nullptr;
  };
  const auto* projet = texte_de("projet");
  const auto* titre = texte_de("titre");
  const auto* contenu = texte_de("contenu");
  const auto cree = valeur->find("cree_ms");
  const auto taille = valeur->find("taille");
  if (!projet || !titre || !contenu || cree == valeur->end() || taille == valeur->end()) return std::nullopt;
  const auto cree_ms = json::entier_signe(*cree);
  // A size such as -1 or 12.0 is not an unsigned number and refuses the whole header.
  if (!cree_ms || !taille->is_number_unsigned()) return std::nullopt;
  return EnteteCopie{projet->get<std::string>(), titre->get<std::string>(), *cree_ms, taille->get<std::uint64_t>(),
                     contenu->get<std::string>()};
}

void champs_json(EcrivainJson& e, const CopieDrive& c) {
  e("projet", c.projet);
  e("titre", c.titre);
  e("cree_ms", c.cree_ms);
  e("taille", c.taille);
  e("ici", c.ici);
}

bool identifiant_projet_valide(std::string_view projet) {
  return projet.size() == 32 &&
         std::ranges::all_of(projet, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Gives "zarn-copie:entete:" and the project. lire_entetes rebuilds it from the head's name, so a
// header placed under another project's name does not open.
std::string donnees_associees_entete(std::string_view projet) {
  return std::string(MOT_COPIE) + ":" + std::string(PARTIE_ENTETE) + ":" + std::string(projet);
}

std::string donnees_associees_corps(std::string_view projet) {
  return std::string(MOT_COPIE) + ":" + std::string(PARTIE_CORPS) + ":" + std::string(projet);
}

Resultat<std::size_t> envoyer_copies(Connexion& c, ClientDrive& client, const synchro::CleCompte& cle,
                                     std::int64_t maintenant_ms) {
  std::size_t envoyees = 0;
  std::optional<Erreur> premiere;
  for (const auto id : TRY(ids_des_projets(c))) {
    auto envoi = envoyer_copie_projet(c, client, cle, id, maintenant_ms);
    if (envoi) {
      // A project that was not due counts for nothing, yet is no failure.
      envoyees += *envoi ? 1 : 0;
      continue;
    }
    journal::avert(CIBLE, "copie .zarn non envoyée : " + affichage_erreur(envoi.error()),
                   {{"manga", std::to_string(id)}});
    // Later failures reach the journal only; the caller gets the first.
    if (!premiere) premiere = envoi.error();
    // Without Drive the next projects would only wait out the same failure.
    if (drive_injoignable(envoi.error())) break;
  }
  // A failure replaces the count: with two copies sent and one failed, only the error comes back,
  // though the two copies keep their marks.
  if (premiere) return Echec(std::move(*premiere));
  return envoyees;
}

Resultat<void> ecrire_copie_drive(ClientDrive& client, std::string_view projet, std::string_view entete_scellee,
                                  std::string_view corps_scelle) {
  // A fresh version keeps the new pieces apart from those the current head names, so an upload cut
  // short leaves the previous copy readable.
  const std::string version = TRY(texte_aleatoire(9));
  auto morceaux = decouper(corps_scelle, TAILLE_MORCEAU);
  // An empty body still gets one empty piece, because lire_copie refuses a count of 0.
  if (morceaux.empty()) morceaux.emplace_back();
  for (std::size_t i = 0; i < morceaux.size(); ++i)
    TRY(envoyer_fichier(client, std::nullopt, NOM_MORCEAU_COPIE, json::Json{{"i", std::to_string(i)}, {"p", version}},
                        morceaux[i]));
  const auto tetes = TRY(tetes_du_projet(client, projet));
  // This is the switch to the new version. Three pieces, ranked "0" to "2", give n "3"; without an
  // earlier head, a new one is created.
  TRY(envoyer_fichier(client, tetes.empty() ? std::nullopt : std::optional<std::string>(tetes.front().id),
                      nom_tete(projet), json::Json{{"n", std::to_string(morceaux.size())}, {"v", version}},
                      entete_scellee));
  // The listing dates from before the switch, so even the head just updated still shows its former
  // v here, and those pieces can go. Rank 0 itself stays; each other head is deleted before its
  // pieces, so that no head names a set being removed.
  for (std::size_t k = 0; k < tetes.size(); ++k) {
    if (k > 0) TRY(supprimer_fichier(client, tetes[k].id));
    const auto ancienne = propriete(tetes[k], "v");
    if (!ancienne) continue;
    // An invalid version is not used to look pieces up; they stay on Drive and the pass goes on.
    if (!identifiant_drive_valide(*ancienne)) {
      journal::avert(CIBLE, "tête de copie ignorée : version invalide", {{"id", tetes[k].id}});
      continue;
    }
    for (const auto& m : TRY(lister_morceaux_copie(client, *ancienne))) TRY(supprimer_fichier(client, m.id));
  }
  return {};
}

Resultat<std::vector<Fichier>> lister_morceaux_copie(ClientDrive& client, std::string_view version) {
  return lister_morceaux(client, NOM_MORCEAU_COPIE, version);
}

Resultat<std::vector<EnteteCopie>> lire_entetes(ClientDrive& client, const synchro::CleCompte& cle) {
  const auto fichiers =
      TRY(lister_fichiers(client, "name contains '" + litteral_requete(PREFIXE_TETE_COPIE) + "'", false));
  // By project: the oldest head, the one a restore follows.
  struct Trouvee {
    std::int64_t cree_drive;
    std::size_t rang;
    EnteteCopie entete;
  };
  std::map<std::string, Trouvee> par_projet;
  for (std::size_t rang = 0; rang < fichiers.size(); ++rang) {
    const auto& f = fichiers[rang];
    // The query says "contains", so the prefix is checked again before the project is cut out of
    // the name.
    if (!f.name.starts_with(PREFIXE_TETE_COPIE)) continue;
    const std::string projet = f.name.substr(PREFIXE_TETE_COPIE.size());
    if (!identifiant_projet_valide(projet)) continue;
    const auto scelle = TRY(telecharger_fichier(client, f.id));
    const auto clair = synchro::ouvrir_paquet(cle.donnees, scelle, donnees_associees_entete(projet));
    // A head that does not open with this key, or whose header has another shape, is left out
    // without failing the listing.
    if (!clair) continue;
    auto entete = lire_entete_copie(*clair);
    if (!entete) continue;
    // An unreadable date counts as the latest possible, so that any dated head wins over it.
    const auto cree_drive = date_drive_ms(f.createdTime).value_or(std::numeric_limits<std::int64_t>::max());
    auto [it, nouveau] = par_projet.try_emplace(projet, Trouvee{cree_drive, rang, *entete});
    // The older head replaces the header but keeps the rank of the first one seen: created 500 at
    // rank 0, then 200 at rank 3, gives 200 at rank 0. On equal dates the first listed stays.
    if (!nouveau && cree_drive < it->second.cree_drive) it->second = Trouvee{cree_drive, it->second.rang, *entete};
  }
  std::vector<Trouvee> trouvees;
  for (auto& [projet, t] : par_projet) trouvees.push_back(std::move(t));
  // Listing order among equal export times.
  std::ranges::sort(trouvees, {}, &Trouvee::rang);
  // The map gave identifier order, hence the sort by rank first and a stable one here: exports
  // 300, 100, 300 at ranks 0, 1, 2 come out as ranks 0, 2, 1.
  std::ranges::stable_sort(trouvees, std::ranges::greater{}, [](const Trouvee& t) { return t.entete.cree_ms; });
  std::vector<EnteteCopie> entetes;
  entetes.reserve(trouvees.size());
  for (auto& t : trouvees) entetes.push_back(std::move(t.entete));
  return entetes;
}

std::vector<CopieDrive> copies_de(const std::vector<EnteteCopie>& entetes) {
  std::vector<CopieDrive> copies;
  copies.reserve(entetes.size());
  for (const auto& e : entetes) copies.push_back({e.projet, e.titre, e.cree_ms, e.taille, false});
  return copies;
}

// A synchro_ligne row alone is not enough: without a rowid_local the project does not count as
// here.
void marquer_ici(Connexion& c, std::vector<CopieDrive>& copies) {
  for (auto& copie : copies)
    copie.ici = ligne_existe(
        c, "SELECT 1 FROM synchro_ligne WHERE table_nom = 'manga' AND uuid = ?1 AND rowid_local IS NOT NULL",
        copie.projet);
}

Resultat<std::string> lire_copie(ClientDrive& client, const synchro::CleCompte& cle, std::string_view projet) {
  if (!identifiant_projet_valide(projet)) return Echec(Erreur::introuvable());
  const auto tetes = TRY(tetes_du_projet(client, projet));
  if (tetes.empty()) return Echec(Erreur::introuvable());
  // The oldest head is the one ecrire_copie_drive updates in place, so it names the current
  // version.
  const auto& tete = tetes.front();
  const auto version = propriete(tete, "v");
  const auto n_texte = propriete(tete, "n");
  if (!version || !n_texte || !identifiant_drive_valide(*version))
    return Echec(Erreur::synchro("drive : copie sans tête", CauseSynchro::Service));
  // A count that cannot be read becomes 0 and is refused below as incomplete.
  const auto n = synchro::lire_decimal<std::uint64_t>(*n_texte).value_or(0);
  // The listing keeps doubles, so they are dropped before the count is compared: ranks 0, 1, 1, 2
  // are whole for n "3".
  const auto morceaux = sans_doublons_de_rang(TRY(lister_morceaux_copie(client, *version)));
  if (n == 0 || morceaux.size() != n) return Echec(Erreur::synchro("drive : copie incomplète", CauseSynchro::Service));
  // The pieces straight into one buffer, opened where it lies: the project file is held once.
  std::string copie;
  if (auto lu = telecharger_morceaux(client, morceaux, copie, CORPS_SCELLE_MAX); !lu) {
    // Unreadable pieces are reported as a damaged project file, like a body that fails to open;
    // other failures, such as being offline, keep their own error.
    if (lu.error().cause == CauseSynchro::PaquetIllisible) return Echec(Erreur::fichier(ZARN_ABIME));
    return Echec(std::move(lu.error()));
  }
  if (!synchro::ouvrir_sur_place(cle.donnees, copie, donnees_associees_corps(projet)))
    return Echec(Erreur::fichier(ZARN_ABIME));
  return copie;
}

Resultat<ProjetOuvert> restaurer_copie(const BasePartagee& base, ClientDrive& client, const synchro::CleCompte& cle,
                                       std::string_view projet) {
  // The database is not touched until the whole copy has been fetched and opened.
  const auto octets = TRY(lire_copie(client, cle, projet));
  return ouvrir_octets_projet(base, octets);
}

}  // namespace zarn::google
