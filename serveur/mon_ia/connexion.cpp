#include "serveur/mon_ia/connexion.hpp"

#include "noyau/secret.hpp"

#include "types/casse.hpp"
#include "types/url.hpp"
#include "types/utf8.hpp"

namespace zarn {

DebutConnexion commencer_connexion_ia(const EtatMonIa& etat) {
  // Nothing is opened: the sign-in would lead to the marketplace's public page.
  if (!etat.base) return {std::nullopt, std::string("adresse_refusee")};
  auto verificateur = aleatoire_base64url(48);
  auto state = verificateur ? aleatoire_base64url(16) : std::nullopt;
  if (!verificateur || !state) return {std::nullopt, std::string("interne")};
  const std::string retour = "http://127.0.0.1:" + std::to_string(etat.port) + "/api/ia/retour";
  const std::string lien = *etat.base + "/auth?callback_url=" + encoder_url(retour) +
                           "&code_challenge=" + defi_pkce(*verificateur) +
                           "&code_challenge_method=S256&state=" + *state;
  {
    std::lock_guard<std::mutex> g(etat.verrou);
    auto& c = etat.champs;
    c.verificateur = std::move(*verificateur);
    c.etat_attendu = std::move(*state);
    c.lien = lien;
    c.debut = etat.horloge();
    c.erreur.reset();
  }
  if (etat.ouvreur) etat.ouvreur->ouvrir(lien);
  return {lien, std::nullopt};
}

namespace {
// The caller holds the state lock.
void effacer_attente(ChampsMonIa& c) {
  c.verificateur.reset();
  c.etat_attendu.reset();
  c.debut.reset();
  c.lien.reset();
}
}  // namespace

std::string_view code_issue_retour(IssueRetour issue) {
  switch (issue) {
    case IssueRetour::Reussi: return "";
    case IssueRetour::Inattendue: return "connexion_inattendue";
    case IssueRetour::Echouee: return "connexion_echouee";
    case IssueRetour::HorsLigne: return "hors_ligne";
    case IssueRetour::Coffre: return "coffre";
  }
  return "connexion_echouee";
}

namespace {

IssueRetour echanger_code(const EtatMonIa& etat, const std::optional<std::string>& code,
                          const std::optional<std::string>& state) {
  ChampsMonIa prise;
  {
    // A state that is not the attempt's belongs to another sign-in: refused. The marketplace may
    // send back the code alone, and such a return is exchanged: the code only turns into a key
    // with this attempt's verifier, so a code made for another challenge gets nothing. Compared
    // and taken out under one holding: returns that come together make one exchange, the others
    // waiting for its outcome.
    std::unique_lock<std::mutex> g(etat.verrou);
    const bool lie_entre_temps = etat.echange.attendre_issue(g);
    auto& c = etat.champs;
    if (!c.verificateur || !c.etat_attendu) return lie_entre_temps ? IssueRetour::Reussi : IssueRetour::Inattendue;
    if (state && !egal_temps_constant(*state, *c.etat_attendu)) return IssueRetour::Inattendue;
    prise.verificateur = std::move(c.verificateur);
    prise.etat_attendu = std::move(c.etat_attendu);
    prise.lien = std::move(c.lien);
    prise.debut = c.debut;
    effacer_attente(c);
    etat.echange.commencer();
  }
  // However it ends, the returns waiting on this exchange go on once its outcome is settled.
  struct Fin {
    const EtatMonIa& etat;
    bool reussi = false;
    ~Fin() {
      std::lock_guard<std::mutex> g(etat.verrou);
      etat.echange.finir(reussi);
    }
  } fin{etat};
  // A return the author may send again (the marketplace out of reach, a code or a reply that does
  // not read) gives the attempt back, unless another one has started since. So does one without
  // state whose code the marketplace refuses: any page can send such a return, and the author's
  // own may still come.
  const auto rendre = [&](IssueRetour issue) {
    std::lock_guard<std::mutex> g(etat.verrou);
    auto& c = etat.champs;
    if (!c.verificateur) {
      c.verificateur = std::move(prise.verificateur);
      c.etat_attendu = std::move(prise.etat_attendu);
      c.lien = std::move(prise.lien);
      c.debut = prise.debut;
    }
    return issue;
  };
  if (!code || code->empty() || code->size() > 511) return rendre(IssueRetour::Echouee);

  // No attempt starts without an address; a code is never sent to the public one.
  if (!etat.base) return rendre(IssueRetour::Echouee);
  json::JsonOrdonne corps = json::JsonOrdonne::object();
  corps["code"] = *code;
  corps["code_challenge_method"] = "S256";
  corps["code_verifier"] = *prise.verificateur;
  http_client::Requete requete{
      "POST", *etat.base + "/api/v1/auth/keys", {{"content-type", "application/json"}}, json::ecrire(corps)};
  static const http_client::ClientHttp client_defaut;
  const http_client::ClientHttp& client = etat.client ? *etat.client : client_defaut;
  auto reponse = client.envoyer(requete);
  if (!reponse) {
    return rendre(reponse.error().genre == http_client::EchecHttp::Genre::Transport ? IssueRetour::HorsLigne
                                                                                    : IssueRetour::Echouee);
  }
  if (reponse->statut < 200 || reponse->statut > 299)
    return state ? IssueRetour::Echouee : rendre(IssueRetour::Echouee);
  auto valeur = json::lire(reponse->corps, json::Doublons::GarderDernier);
  if (!valeur || !valeur->is_object()) return rendre(IssueRetour::Echouee);
  auto cle = valeur->find("key");
  if (cle == valeur->end() || !cle->is_string() || retirer_blancs_unicode(cle->get_ref<const std::string&>()).empty())
    return rendre(IssueRetour::Echouee);
  if (!etat.coffre || !etat.coffre->ecrire_coffre(ENTREE_MON_IA, cle->get_ref<const std::string&>()))
    return IssueRetour::Coffre;
  std::lock_guard<std::mutex> g(etat.verrou);
  auto& c = etat.champs;
  c.erreur.reset();
  if (!c.modele) c.modele = std::string(MODELE_LIBRE);
  // The model a missing file gives too: a failed write changes nothing the author sees.
  (void)ecrire_reglages_ia(etat);
  fin.reussi = true;
  return IssueRetour::Reussi;
}

}  // namespace

IssueRetour retour_connexion_ia(const EtatMonIa& etat, const std::optional<std::string>& code,
                                const std::optional<std::string>& state) {
  const auto issue = echanger_code(etat, code, state);
  if (issue == IssueRetour::Reussi)
    noter_erreur_mon_ia(etat, std::nullopt);
  else if (issue != IssueRetour::Inattendue)
    noter_erreur_mon_ia(etat, code_issue_retour(issue));
  return issue;
}

void demander_connexion_ia(const EtatMonIa& etat) {
  const DebutConnexion debut = commencer_connexion_ia(etat);
  if (debut.erreur)
    noter_erreur_mon_ia(etat, *debut.erreur);
  else
    noter_erreur_mon_ia(etat, std::nullopt);
}

}  // namespace zarn
