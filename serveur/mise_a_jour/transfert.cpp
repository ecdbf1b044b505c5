/*
 * Fetches over HTTP for the update engine, either into a bounded string or piece by piece through
 * callbacks. Both ways build the same GET request, then judge the reply in two stages: the header
 * and body callbacks may stop the transfer early and note why, and the code after the send turns
 * that note, the transport error or the status into the result. The bounded read treats a redirect
 * as an error, while the streamed one loops, one request per address, until a reply is final or a
 * redirect is refused.
 */
#include "serveur/mise_a_jour/transfert.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>

#include "noyau/attente_longue.hpp"

namespace zarn::maj {

namespace {

http_client::Requete requete_get(const MiseAJour& maj, const std::string& adresse) {
  http_client::Requete q;
  q.adresse = adresse;
  q.entetes = {{"User-Agent", "Zarn/" + maj.version}};
  // The request holds a pointer into the engine, so the engine must outlive the transfer.
  q.abandon = &maj.arret;
  return q;
}

bool statut_ok(long s) { return s >= 200 && s <= 299; }

// The redirect target as an absolute address; nothing when it does not parse.
std::optional<std::string> resoudre(const std::string& base, const std::string& location) {
  // The base must be absolute, but the target may be relative: y.zip received from a page at
  // /d/x.zip resolves to /d/y.zip on the same host.
  auto b = boost::urls::parse_uri(base);
  auto r = boost::urls::parse_uri_reference(location);
  if (!b || !r) return std::nullopt;
  boost::urls::url cible;
  if (!boost::urls::resolve(*b, *r, cible)) return std::nullopt;
  return std::string(cible.buffer());
}

}  // namespace

tl::expected<std::string, std::string> telecharger_borne(const MiseAJour& maj, const std::string& adresse,
                                                         std::size_t plafond) {
  std::string corps;
  std::optional<std::string> raison;
  auto q = requete_get(maj, adresse);
  // Returning false here refuses the reply before its body is read.
  q.entetes_recus = [&](long statut, std::optional<std::uint64_t> longueur) {
    if (!statut_ok(statut))
      raison = "réponse en erreur";
    else if (longueur && *longueur > plafond)
      raison = "fichier trop gros";
    return !raison;
  };
  q.morceau = [&](std::string_view m) {
    // The length header may be missing, so the bytes are counted as well. Testing before the
    // append keeps corps within plafond at all times.
    if (corps.size() + m.size() > plafond) {
      raison = "fichier trop gros";
      return false;
    }
    corps.append(m);
    return true;
  };
  const auto r = [&] {
    // The update host may be slow: a check asked from the settings lends its pool seat meanwhile.
    AttenteLongue attente;
    return maj.client_manifeste.envoyer(q);
  }();
  // The noted reason comes first: a transfer stopped by a callback may also come back as an error,
  // which would otherwise be reported as a cut read.
  if (raison) return tl::unexpected(*raison);
  if (!r) return tl::unexpected(std::string(r.error().reponse_commencee ? "lecture coupée" : "pas de réponse"));
  if (!statut_ok(r->statut)) return tl::unexpected(std::string("réponse en erreur"));
  return corps;
}

bool redirection_https(std::string_view cible, std::size_t visitees) {
  auto u = boost::urls::parse_uri(cible);
  // The count includes the address that sent the redirect, so it is 1 at the first redirect and 4
  // at the fourth; the fifth arrives with 5 and is refused.
  return u && u->scheme() == "https" && visitees <= 4;
}

IssueFlux telecharger_flux(const MiseAJour& maj, const std::string& adresse,
                           const std::function<bool(std::optional<std::uint64_t>)>& debut,
                           const std::function<bool(std::string_view)>& morceau) {
  std::vector<std::string> visitees;
  std::string courante = adresse;
  for (;;) {
    // Both flags start afresh for each address, or one redirect would make the next reply's body
    // be skipped.
    bool redirection = false;
    bool arretee = false;
    auto q = requete_get(maj, courante);
    q.entetes_recus = [&](long statut, std::optional<std::uint64_t> longueur) {
      if (statut >= 300 && statut <= 399) {
        redirection = true;
        return true;  // its small body is skipped; the head carries the target
      }
      if (!statut_ok(statut)) return true;
      if (!debut(longueur)) arretee = true;
      return !arretee;
    };
    q.morceau = [&](std::string_view m) {
      if (redirection) return true;
      if (!morceau(m)) arretee = true;
      return !arretee;
    };
    const auto r = [&] {
      AttenteLongue attente;
      return maj.client_telechargement.envoyer(q);
    }();
    // Tested before the transport result, so that a stop asked for by a callback isn't taken for a
    // broken connection.
    if (arretee) return IssueFlux::Arretee;
    if (!r) return r.error().reponse_commencee ? IssueFlux::Coupee : IssueFlux::PasDeReponse;
    if (statut_ok(r->statut)) return IssueFlux::Terminee;
    if (!redirection) return IssueFlux::Refusee;
    const auto* location = r->entete("location");
    // Recorded before the limit is tested, as redirection_https expects the current address to be
    // counted.
    visitees.push_back(courante);
    const auto cible = location ? resoudre(courante, *location) : std::nullopt;
    if (!cible || !redirection_https(*cible, visitees.size())) return IssueFlux::Refusee;
    courante = *cible;
  }
}

}  // namespace zarn::maj
