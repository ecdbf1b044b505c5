/*
 * Carries sealed packets and a few small records between devices as named Drive files. Sending
 * cuts a packet into pieces under one random id and uploads a marker last; receiving starts from
 * the markers, gathers the pieces bearing a marker's id and joins them into one buffer. The
 * TransportDrive methods wrap these free functions for the sync engine: a receive loads the ids
 * already received and the failure counts, runs one pull, and stores changed counts before handing
 * on the lot or the error.
 */
#include "noyau/synchro/google/transport_drive.hpp"

#include <algorithm>

#include "noyau/journal.hpp"
#include "noyau/synchro/decimal.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/google/drive.hpp"
#include "noyau/synchro/google/outils_drive.hpp"
#include "types/casse.hpp"
#include "types/json.hpp"
#include "types/utf8.hpp"

namespace zarn::google {

namespace {

constexpr std::string_view MORCEAU = "zarn-c";
constexpr std::string_view MARQUEUR = "zarn-m";
constexpr std::string_view PRESENCE = "zarn-a-";
constexpr std::string_view TEMOIN = "zarn-temoin";
constexpr std::string_view CLE = "zarn-cle";
constexpr std::string_view JOURNAL = "zarn_noyau::drive";

std::string requete_nom(std::string_view nom) { return "name = '" + litteral_requete(nom) + "'"; }

std::optional<std::string> propriete(const Fichier& f, const std::string& cle) {
  const auto it = f.appProperties.find(cle);
  if (it == f.appProperties.end()) return std::nullopt;
  return it->second;
}

// A time that does not read, or is not above zero, becomes 0, so the later casts to std::uint64_t
// cannot turn a negative into a huge number.
std::int64_t date_positive(std::string_view createdTime) {
  const auto ms = date_drive_ms(createdTime);
  return ms && *ms > 0 ? *ms : 0;
}

// The marker's pieces in index order, a piece listed twice with the same index once.
Resultat<std::vector<Fichier>> morceaux_de(ClientDrive& client, const std::string& p) {
  return sans_doublons_de_rang(TRY(lister_morceaux(client, MORCEAU, p)));
}

Resultat<std::optional<Fichier>> plus_ancien(ClientDrive& client, std::string_view nom) {
  auto fichiers = TRY(lister_fichiers(client, requete_nom(nom), true));
  if (fichiers.empty()) return std::nullopt;
  return std::move(fichiers.front());
}

Resultat<void> supprimer_tous(ClientDrive& client, const std::vector<Fichier>& fichiers) {
  for (const auto& f : fichiers) TRY(supprimer_fichier(client, f.id));
  return {};
}

}  // namespace

Resultat<std::int64_t> envoyer_paquet_drive(ClientDrive& client, synchro::PaquetSortant paquet) {
  const std::string p = TRY(texte_aleatoire(9));
  auto morceaux = decouper(paquet.donnees, TAILLE_MORCEAU);
  // An empty packet still gets one empty piece: its marker then says n = 1, where a receive takes
  // n = 0 as incomplete.
  if (morceaux.empty()) morceaux.emplace_back();
  // An upload that fails returns before the marker is made: the pieces already sent have no marker
  // naming them, and no receive looks for them.
  for (std::size_t k = 0; k < morceaux.size(); ++k)
    TRY(envoyer_fichier(client, std::nullopt, MORCEAU, json::Json{{"i", std::to_string(k)}, {"p", p}}, morceaux[k]));
  const auto marqueur = TRY(envoyer_fichier(
      client, std::nullopt, MARQUEUR,
      json::Json{{"a", std::move(paquet.appareil)}, {"n", std::to_string(morceaux.size())}, {"p", p}}, "{}"));
  return date_positive(marqueur.createdTime);
}

Resultat<LotDrive> recevoir_lot_drive(ClientDrive& client, std::int64_t apres_ms, std::size_t octets, SuiviPull* suivi,
                                      std::string_view appareil) {
  const std::string requete = requete_nom(MARQUEUR) + " and createdTime > '" + texte_date_drive(apres_ms) + "'";
  LotDrive lot;
  std::size_t tenus = 0;
  std::set<std::string> vus;
  std::optional<std::string> jeton_page;
  do {
    auto page = TRY(lister_page(client, requete, true, jeton_page));
    jeton_page = std::move(page.suivante);
    for (const auto& m : page.fichiers) {
      const auto p = propriete(m, "p");
      const auto n_texte = propriete(m, "n");
      if (!p || !n_texte) continue;
      if (!identifiant_drive_valide(*p)) {
        journal::avert(JOURNAL, "marqueur Drive ignoré : identifiant de paquet invalide", {{"id", m.id}});
        continue;
      }
      // Noted before the skips below, so that a marker still listed keeps its failure count even
      // when it is passed over.
      vus.insert(*p);
      if (suivi && suivi->deja_recus.contains(*p)) continue;
      // Tested before the fetch, so a lot may pass `octets` by one packet: with a limit of 10 MiB
      // and packets of 6, the totals 0 and 6 let two in, and the third marker finds 12 and ends
      // the lot.
      if (tenus >= octets || lot.paquets.size() >= PAQUETS_PAR_LOT) {
        // Full: the next lot lists again from the position the receive reaches with this one.
        lot.suite = true;
        // Returns past the cleanup after the loop: `vus` holds only part of the listing here, and
        // the counts of markers not reached would be lost.
        return lot;
      }
      PaquetDrive paquet{date_positive(m.createdTime), propriete(m, "a").value_or(""), {}, *p};
      // This device's own packets are passed over by the receive: their bytes are not fetched.
      if (!appareil.empty() && paquet.appareil == appareil) {
        lot.paquets.push_back(std::move(paquet));
        continue;
      }
      // A count that does not read becomes 0 and is treated as an incomplete packet. The bound
      // comes before the pieces are listed, and keeps n * TAILLE_MORCEAU at 64 MiB at most.
      const auto n = synchro::lire_decimal<std::uint64_t>(*n_texte).value_or(0);
      if (n > MORCEAUX_MAX)
        return Echec(Erreur::synchro("drive : paquet " + *p + " trop grand (" + *n_texte + " morceaux)",
                                     CauseSynchro::PaquetIllisible));
      auto morceaux = TRY(morceaux_de(client, *p));
      if (n == 0 || n != morceaux.size()) {
        if (!suivi) return Echec(Erreur::synchro("drive : paquet incomplet", CauseSynchro::Service));
        // With a limit of 3, the first two pulls fail at counts 1 and 2; the third reaches 3 and
        // skips the marker, as do later pulls while it stays listed and incomplete.
        if (++suivi->incomplets[*p] < ECHECS_INCOMPLET_MAX)
          return Echec(Erreur::synchro("drive : paquet incomplet", CauseSynchro::Service));
        journal::avert(JOURNAL, "paquet Drive incomplet ignoré après plusieurs essais",
                       {{"paquet", *p}, {"morceaux", std::to_string(morceaux.size())}, {"attendus", *n_texte}});
        continue;
      }
      if (suivi) suivi->incomplets.erase(*p);
      // Straight into the packet: no piece is held apart from it.
      if (auto lu = telecharger_morceaux(client, morceaux, paquet.donnees, n * TAILLE_MORCEAU); !lu) {
        // Only PaquetIllisible is reworded, to name the packet; another cause goes up unchanged.
        if (lu.error().cause != CauseSynchro::PaquetIllisible) return Echec(std::move(lu.error()));
        return Echec(Erreur::synchro("drive : paquet " + *p + " trop grand (morceaux de plus de 4 Mio)",
                                     CauseSynchro::PaquetIllisible));
      }
      tenus += paquet.donnees.size();
      lot.paquets.push_back(std::move(paquet));
    }
  } while (jeton_page);
  // Markers no longer listed are out of the window: their failures are forgotten.
  if (suivi) std::erase_if(suivi->incomplets, [&](const auto& e) { return !vus.contains(e.first); });
  return lot;
}

Resultat<void> publier_appareil(ClientDrive& client, const synchro::Appareil& appareil) {
  const std::string nom = std::string(PRESENCE) + appareil.id;
  // Passing on the id of the oldest file of that name keeps one record per device instead of
  // adding one at each call; with none, a new file is made.
  const auto existant = TRY(plus_ancien(client, nom));
  json::JsonOrdonne record;
  record["id"] = appareil.id;
  record["genre"] = appareil.genre;
  record["vu_ms"] = appareil.vu_ms;
  TRY(envoyer_fichier(client, existant ? std::optional<std::string>(existant->id) : std::nullopt, nom,
                      json::Json::object(), json::ecrire(record)));
  return {};
}

Resultat<std::vector<synchro::Appareil>> lire_appareils(ClientDrive& client) {
  const auto fichiers = TRY(lister_fichiers(client, "name contains '" + litteral_requete(PRESENCE) + "'", false));
  std::vector<synchro::Appareil> appareils;
  for (const auto& f : fichiers) {
    // Drive's contains is a looser match than a prefix of the whole name, so the prefix is checked
    // again here.
    if (!f.name.starts_with(PRESENCE)) continue;
    const auto contenu = TRY(telecharger_fichier(client, f.id));
    const auto valeur = json::lire(contenu);
    if (!valeur || !valeur->is_object()) continue;
    const auto id = valeur->find("id"), genre = valeur->find("genre"), vu = valeur->find("vu_ms");
    if (id == valeur->end() || !id->is_string() || genre == valeur->end() || !genre->is_string() ||
        vu == valeur->end() || !vu->is_number_integer())
      continue;
    appareils.push_back({id->get<std::string>(), genre->get<std::string>(), vu->get<std::int64_t>()});
  }
  std::ranges::stable_sort(appareils, std::ranges::greater{}, &synchro::Appareil::vu_ms);
  return appareils;
}

Resultat<std::optional<std::string>> lire_temoin(ClientDrive& client) {
  const auto fichier = TRY(plus_ancien(client, TEMOIN));
  if (!fichier) return std::nullopt;
  return TRY(telecharger_fichier(client, fichier->id));
}

Resultat<void> ecrire_temoin(ClientDrive& client, std::string_view temoin) {
  // With no id passed, a file already there is not replaced: lire_temoin goes on returning the
  // older one until it is deleted.
  TRY(envoyer_fichier(client, std::nullopt, TEMOIN, json::Json::object(), temoin));
  return {};
}

Resultat<std::optional<std::string>> lire_fichier_cle(ClientDrive& client) {
  const auto fichier = TRY(plus_ancien(client, CLE));
  if (!fichier) return std::nullopt;
  const auto contenu = TRY(telecharger_fichier(client, fichier->id));
  // Checked before the trimming, which reads the text as Unicode. A file of white space alone
  // gives an empty string, not nothing.
  if (utf8::premier_octet_invalide(contenu) != std::string_view::npos) return std::nullopt;
  return std::string(retirer_blancs_unicode(contenu));
}

Resultat<void> effacer_fichiers_cle(ClientDrive& client) {
  // Deleting the oldest alone would not do: the next oldest would become what lire_fichier_cle
  // returns.
  return supprimer_tous(client, TRY(lister_fichiers(client, requete_nom(CLE), true)));
}

// A file with no size, or one that does not read, adds nothing and raises no error.
Resultat<std::uint64_t> espace_utilise(ClientDrive& client) {
  std::uint64_t total = 0;
  for (const auto& f : TRY(lister_fichiers(client, "trashed = false", false)))
    if (f.size)
      if (auto n = synchro::lire_decimal<std::uint64_t>(*f.size)) total += *n;
  return total;
}

Resultat<void> tout_effacer_drive(ClientDrive& client) {
  TRY(supprimer_tous(client, TRY(lister_fichiers(client, requete_nom(MARQUEUR), false))));
  // Listed after the markers are gone, so that they are not named for a second deletion.
  return supprimer_tous(client, TRY(lister_fichiers(client, "trashed = false", false)));
}

Resultat<synchro::LotPaquets> TransportDrive::recevoir_lot(std::uint64_t apres, std::size_t octets) {
  SuiviPull suivi;
  for (auto& [p, numero] : TRY(synchro::lire_paquets_recus(c_, synchro::Voie::Drive))) suivi.deja_recus.insert(p);
  // The failures of incomplete markers, between pulls.
  suivi.incomplets = TRY(synchro::lire_incomplets(c_, synchro::Voie::Drive));
  const auto avant = suivi.incomplets;
  const auto appareil = synchro::identifiant_appareil(c_);
  // No device id gives an empty view, which turns off the passing over of own packets; the view
  // points into `appareil`, which must outlive the call.
  auto lot = recevoir_lot_drive(client_, static_cast<std::int64_t>(apres), octets, &suivi,
                                appareil ? std::string_view(*appareil) : std::string_view());
  // The failures count whatever the pull gave.
  if (suivi.incomplets != avant) TRY(synchro::ecrire_incomplets(c_, synchro::Voie::Drive, suivi.incomplets));
  if (!lot) return Echec(std::move(lot.error()));
  synchro::LotPaquets recus;
  recus.suite = lot->suite;
  recus.paquets.reserve(lot->paquets.size());
  for (auto& p : lot->paquets)
    recus.paquets.push_back(
        {static_cast<std::uint64_t>(p.date_ms), std::move(p.appareil), std::move(p.donnees), std::move(p.identifiant)});
  return recus;
}

Resultat<std::uint64_t> TransportDrive::envoyer_paquet(synchro::PaquetSortant paquet) {
  return static_cast<std::uint64_t>(TRY(envoyer_paquet_drive(client_, std::move(paquet))));
}

Resultat<void> TransportDrive::publier_appareil(const synchro::Appareil& appareil) {
  // The google:: is needed: inside the class, the plain name finds this method and hides the free
  // function.
  return google::publier_appareil(client_, appareil);
}

}  // namespace zarn::google
