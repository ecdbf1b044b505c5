#pragma once
// A stand-in for the cloud service on 127.0.0.1: the browser sign-in (its page answers with a
// redirect to the return address carrying a ticket bound to the challenge `defi`; the ticket is
// exchanged once, with the verifier whose digest is that challenge), token pairs, their renewal and
// sign-out, the account record, the agent relay (POST /agent: `texte_agent`, one credit a call), and
// the packet store (numbers 1, 2, 3..., pages of `taille_page` packets with `suite`),
// all in memory. Faults are injected per method and path: a status with a body, a delay, a
// dropped connection, an answer held, for the next request only or until cleared; before or after
// the request is done (pannes.hpp). The same controls answer over
// HTTP under /_faux/ (see faux_nuage_programme.cpp), so that browser tests drive it as a process.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit_test/codes_pkce.hpp"
#include "kit_test/faux_serveur.hpp"
#include "kit_test/pannes.hpp"

namespace zarn::test {

struct PaquetNuage {
  std::uint64_t numero = 0;
  std::string appareil;
  std::string donnees;  // base64 as posted
};

using PanneNuage = Panne;

class FauxNuage {
 public:
  FauxNuage();
  ~FauxNuage();
  FauxNuage(const FauxNuage&) = delete;
  FauxNuage& operator=(const FauxNuage&) = delete;

  std::string adresse() const { return serveur_.adresse(); }
  std::uint16_t port() const { return serveur_.port(); }

  // The pair the service accepts now ("acces-1", "renouvellement-1" at the start).
  std::string acces() const;
  std::string renouvellement() const;
  // The access token stops being accepted (the renewal token still is): the next authorised
  // request gets a 401 and the client renews.
  void expirer_acces();
  // Renewals are refused too (401): the sign-in has expired.
  void refuser_renouvellement(bool refuser = true);

  void injecter(PanneNuage panne);
  void effacer_pannes();
  // A fault's held answer (Panne::retenir): until one is held (false once `limite` passed: a broken
  // program), and letting them go.
  bool attendre_reponse_retenue(std::chrono::milliseconds limite = std::chrono::minutes(2)) const;
  void liberer_reponses();

  void taille_page(std::size_t n);
  // A hostile store: the next `pages` fetches are answered with a page of one packet of
  // `octets` junk bytes from `appareil`, numbered right after the position asked, and "suite":
  // true; then the store answers from its own packets again.
  void pages_sans_fin(std::string appareil, std::size_t octets, std::size_t pages);
  // The fetches answered that way so far.
  std::size_t pages_hostiles_servies() const;
  std::vector<PaquetNuage> paquets() const;
  // Stores a packet as if a device had posted it (for hand-made packets).
  std::uint64_t deposer(std::string appareil, std::string donnees_base64);

  std::string email = "auteur@exemple.fr";
  std::int64_t credits = 100;

  // What the sign-in page does when the browser opens `lien` (the studio's sign-in link): the
  // return address with a fresh ticket, or with erreur=refuse once refuser_connexion() was
  // called; nothing when the link is not one the page accepts.
  std::optional<std::string> consentir(std::string_view lien);
  void refuser_connexion(bool refuser = true);
  // The reply text of the relay (POST /agent).
  void texte_agent(std::string texte);
  // Bodies of the sign-outs received (POST /compte/deconnexion), in order.
  std::vector<std::string> deconnexions() const;

  // Every request received, in order (bodies included: a test can look for a plaintext).
  std::vector<RequeteRecue> requetes() const { return serveur_.requetes(); }
  std::size_t nombre_requetes() const { return serveur_.nombre_requetes(); }
  bool attendre_requetes(std::size_t n) const { return serveur_.attendre_requetes(n); }
  void effacer_requetes() { serveur_.effacer_requetes(); }

  // While held, the requests of one method and path (by default the fetches, GET
  // /synchro/paquets) are recorded but wait for relacher() before they are answered: a test can
  // act while a cycle, or a sign-in's ticket exchange, is inside a network exchange.
  void retenir(std::string methode = "GET", std::string chemin = "/synchro/paquets");
  void relacher();

 private:
  ReponseScriptee repondre(const RequeteRecue& r);
  // What the service does with a request; the caller holds verrou_.
  ReponseScriptee traiter(const RequeteRecue& r);
  ReponseScriptee controle(const RequeteRecue& r);
  // The caller holds verrou_.
  ReponseScriptee page_connexion(std::string_view requete);
  ReponseScriptee echanger_ticket(const RequeteRecue& r);

  std::mutex verrou_retenue_;
  std::condition_variable retenue_cv_;
  bool retenu_ = false;
  std::string methode_retenue_, chemin_retenu_;
  mutable std::mutex verrou_;
  std::vector<PaquetNuage> paquets_;
  Pannes pannes_{R"({"erreur":"panne"})", "/synchro/paquets"};
  std::size_t taille_page_ = 100;
  std::string appareil_hostile_;
  std::string paquet_hostile_;  // base64
  std::size_t pages_hostiles_ = 0;
  std::size_t pages_hostiles_servies_ = 0;
  unsigned generation_ = 1;
  std::uint64_t dernier_numero_ = 0;  // never reused, even after a wipe
  bool acces_expire_ = false;
  bool refuser_renouvellement_ = false;
  bool refuser_connexion_ = false;
  CodesPkce<std::monostate> tickets_;  // good once, right or wrong
  std::uint64_t compteur_tickets_ = 0;
  std::string texte_agent_ = R"({"reponse":"Bonjour."})";
  std::vector<std::string> deconnexions_;
  FauxServeur serveur_;  // last: its threads stop before the state goes
};

}  // namespace zarn::test
