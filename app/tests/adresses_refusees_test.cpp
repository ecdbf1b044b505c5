// Every settable service address, as the real program starts with it. Set but refused (a value
// that is not UTF-8 included, which is never taken for an unset one), its service is off: nothing
// goes anywhere, never to the vendor's public address, and the log and that service's status say
// why; the other services work as before. Any outside call would go through the proxy, a fake that
// counts what comes; the accepted addresses are one fake on this machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit_test/faux_serveur.hpp"
#include "kit_test/zarn_lance.hpp"
#include "serveur/config/adresses_services.hpp"
#include "types/json.hpp"
#include "types/url.hpp"

using namespace zarn;
using namespace zarn::test;
using json::Json;

namespace {

// What a service is asked for, that would reach its address; `refus` is the status's
// adresse_refusee when the service is off, nothing when it is on.
using Essai = std::function<void(const ZarnLance&, const std::string& ici, const std::optional<std::string>& refus)>;

struct Service {
  std::string nom;
  std::vector<std::string> variables;  // its address variables
  std::string chemin;                  // accepted: the path of its variables' address at the fake
  std::string requetes;                // the start of the paths of its calls to the fake (none: links only)
  Essai essayer;
};

bool commence_par(const Json& lien, const std::string& debut) {
  return lien.is_string() && lien.get<std::string>().starts_with(debut);
}

const std::vector<Service>& services() {
  static const std::vector<Service> liste{
      {"place de marché",
       {"ZARN_OPENROUTER_ADRESSE"},
       "",
       "/api/v1/",
       [](const ZarnLance& z, const std::string& ici, const std::optional<std::string>& refus) {
         const auto s = z.json_de("POST", "/api/ia/connexion");
         EXPECT_EQ(z.json_de("GET", "/api/ia/modeles")["modeles"], Json::array());
         EXPECT_EQ(s["adresse_refusee"], refus ? Json(*refus) : Json(nullptr));
         if (refus) {
           EXPECT_EQ(s["erreur"], "adresse_refusee");
           EXPECT_EQ(s["lien_connexion"], nullptr);
         } else {
           EXPECT_TRUE(commence_par(s["lien_connexion"], ici + "/auth?")) << s;
         }
       }},
      {"dictée",
       {"ZARN_DICTEE_ADRESSE"},
       "",
       "/v1/audio/",
       [](const ZarnLance& z, const std::string&, const std::optional<std::string>& refus) {
         const auto dictee = z.envoyer("POST", "/api/dictee?langue=fr", std::string(800, 'a'));
         const auto cle = z.envoyer("POST", "/api/dictee/cle", R"({"cle":"cle-mistral-9876543210"})");
         const auto e = z.json_de("GET", "/api/dictee/etat");
         EXPECT_EQ(e["adresse_refusee"], refus ? Json(*refus) : Json(nullptr));
         EXPECT_EQ(e["disponible"], !refus);
         EXPECT_EQ(z.json_de("GET", "/api/sante")["dictee_disponible"], !refus);
         if (refus) {
           for (const auto& r : {dictee, cle}) {
             EXPECT_EQ(r.statut, 503) << r.corps;
             EXPECT_NE(r.corps.find(R"("code":"adresse_refusee")"), std::string::npos) << r.corps;
           }
         } else {
           EXPECT_EQ(dictee.statut, 502) << dictee.corps;  // the fake answers 404
           EXPECT_EQ(cle.statut, 200) << cle.corps;
         }
       }},
      {"musique",
       {"ZARN_SPOTIFY_COMPTES_ADRESSE", "ZARN_SPOTIFY_API_ADRESSE"},
       "",
       "",
       [](const ZarnLance& z, const std::string& ici, const std::optional<std::string>& refus) {
         const auto s = z.json_de("POST", "/api/musique/spotify/connexion");
         const auto l = z.json_de("GET", "/api/musique/spotify/lecteur");
         EXPECT_EQ(s["adresse_refusee"], refus ? Json(*refus) : Json(nullptr));
         EXPECT_EQ(s["disponible"], !refus);
         if (refus) {
           EXPECT_EQ(s["erreur"], "adresse_refusee");
           EXPECT_EQ(s["lien_connexion"], nullptr);
           EXPECT_EQ(l["erreur"], "adresse_refusee");
         } else {
           EXPECT_TRUE(commence_par(s["lien_connexion"], ici + "/authorize?")) << s;
           EXPECT_EQ(l["erreur"], "pas_connecte");
         }
       }},
      {"Google",
       {"ZARN_GOOGLE_COMPTES_ADRESSE", "ZARN_GOOGLE_JETON_ADRESSE", "ZARN_GOOGLE_API_ADRESSE"},
       "",
       "",
       [](const ZarnLance& z, const std::string& ici, const std::optional<std::string>& refus) {
         const auto s = z.json_de("POST", "/api/google/connexion");
         EXPECT_EQ(s["adresse_refusee"], refus ? Json(*refus) : Json(nullptr));
         if (refus) {
           EXPECT_EQ(s["erreur"], "adresse_refusee");
           EXPECT_EQ(s["lien_connexion"], nullptr);
         } else {
           EXPECT_TRUE(commence_par(s["lien_connexion"], ici + "/o/oauth2/v2/auth?")) << s;
         }
       }},
      {"compte en ligne",
       {"ZARN_NUAGE_ADRESSE"},
       "",
       "",
       [](const ZarnLance& z, const std::string& ici, const std::optional<std::string>& refus) {
         const auto s = z.json_de("POST", "/api/compte/connexion");
         EXPECT_EQ(s["adresse_refusee"], refus ? Json(*refus) : Json(nullptr));
         if (refus) {
           EXPECT_EQ(s["adresse"], "");
           EXPECT_EQ(s["erreur"], "adresse_absente");
           EXPECT_EQ(s["lien_connexion"], nullptr);
         } else {
           EXPECT_EQ(s["adresse"], ici);
           EXPECT_TRUE(commence_par(s["lien_connexion"], ici + "/compte/google/debut?")) << s;
         }
       }},
      {"mises à jour",
       {"ZARN_MAJ_ADRESSE"},
       "/version.json",
       "/version.json",
       [](const ZarnLance& z, const std::string&, const std::optional<std::string>& refus) {
         const auto m = z.json_de("GET", "/api/mise-a-jour");
         EXPECT_EQ(m["adresse_refusee"], refus ? Json(*refus) : Json(nullptr));
         EXPECT_EQ(m["configuree"], !refus);
         EXPECT_EQ(m["echec"], !refus);  // the fake answers 404
       }},
  };
  return liste;
}

// What the services need besides their addresses to do anything: keys and client ids.
const VariablesZarn BESOINS{{"MISTRAL_API_KEY", "cle-mistral-0123456789"},
                            {"ZARN_SPOTIFY_CLIENT_ID", "identifiantclient0123"},
                            {"ZARN_GOOGLE_CLIENT_ID", "client-essai"}};

}  // namespace

TEST(AdressesRefusees, UnServiceRefuseNeJointRienEtDitPourquoi) {
  FauxServeur ici;         // every accepted address
  FauxServeur mandataire;  // the way out to every other address
  // Malformed ones too, which a URL reader would refuse only at the first call: an unclosed IPv6
  // literal, a control character. Each with the reason the log gives.
  struct Refusee {
    std::string valeur, raison;
  };
  const std::vector<Refusee> refusees{{"http://example.com:9", std::string(RAISON_HTTP_DISTANT)},
                                      {"ftp://127.0.0.1:9", std::string(RAISON_SCHEMA)},
                                      {"pas une adresse", std::string(RAISON_SCHEMA)},
                                      {"http://127.0.0.1:0", "port invalide (de 1 à 65535)"},
                                      {"https://[::1", "adresse illisible"},
                                      {"https://nuage\x07.exemple", "espace ou caractère de contrôle dans l'adresse"}};
  // Hosts that would name another host once decoded or mapped, or no host at all: escaped signs,
  // full-width signs, invisible and direction marks; and host names that can never be called,
  // whatever their script: signs that are no part of a name, labels too long or empty, a hyphen
  // at an end, an "xn--" label that is no name's ASCII form. One rule reads every variable: each
  // is tried on one variable, in turn.
  const std::string signe = "refusé dans le nom d'hôte (lettres, chiffres, tirets et points seulement)";
  const std::vector<Refusee> hostiles{
      {"https://good.example%40evil.example", "hôte écrit avec des % : écrivez-le en clair"},
      {"https://good.example%2Fevil.example", "hôte écrit avec des % : écrivez-le en clair"},
      {"https://good.example%00", "hôte écrit avec des % : écrivez-le en clair"},
      {"https://good.example\uff20evil.example", "nom d'hôte international invalide"},
      {"https://\uff47\uff4f\uff4f\uff44\uff0f\uff45\uff56\uff49\uff4c", "nom d'hôte international invalide"},
      {"https://good\u202eelpmaxe.evil", "nom d'hôte international invalide"},
      {"https://go\u200cod.example", "nom d'hôte international invalide"},
      {"https://good.example!evil.example", "caractère « ! » " + signe},
      {"https://good.example,evil.example", "caractère « , » " + signe},
      {"https://good_example.evil", "caractère « _ » " + signe},
      {"https://" + std::string(64, 'a') + ".example", "nom d'hôte avec une étiquette de plus de 63 caractères"},
      {"https://" + std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
           std::string(62, 'd'),
       "nom d'hôte de plus de 253 caractères"},
      {"https://good..example", "nom d'hôte avec une étiquette vide (un point au début, à la fin ou deux de suite)"},
      {"https://-good.example", "nom d'hôte avec une étiquette qui commence ou finit par un tiret"},
      {"https://xn--a.example",
       "nom d'hôte avec une étiquette xn-- qui n'est la forme ASCII d'aucun nom international"}};
  // A user before the host: the update manifest's variable refuses it as the others do (it used
  // to call the host after the "@").
  const Refusee identifiants{"https://good.example@evil.example/version.json", std::string(RAISON_IDENTIFIANTS)};
  // A local address with a path is refused for its path (the update manifest's rule keeps it).
  const Refusee chemin{"http://127.0.0.1:9/v1",
                       "une adresse http:// locale s'arrête à son port : ni chemin, ni requête, ni fragment"};

  struct Cas {
    std::string variable;  // refused, with `valeur`; empty: every address accepted
    std::string valeur;
    std::string ligne;  // in the log
  };
  const auto ligne = [](const std::string& variable, const std::string& raison) {
    return variable + " refusée (" + raison + ") : ";
  };
  std::vector<Cas> cas{{"", "", ""}};
  std::vector<std::string> toutes;
  for (const auto& s : services())
    for (const auto& v : s.variables) {
      for (const auto& r : refusees) cas.push_back({v, r.valeur, ligne(v, r.raison)});
      // The accepted address but for one byte that is not UTF-8 ("é" in Latin-1).
      cas.push_back({v, ici.adresse() + s.chemin + "\xE9", ligne(v, "valeur illisible : ce n'est pas du texte UTF-8")});
      if (toutes.empty()) cas.push_back({v, chemin.valeur, ligne(v, chemin.raison)});
      if (v == config::VARIABLE_MAJ) cas.push_back({v, identifiants.valeur, ligne(v, identifiants.raison)});
      toutes.push_back(v);
    }
  for (std::size_t i = 0; i < hostiles.size(); ++i) {
    const auto& v = toutes[i % toutes.size()];
    cas.push_back({v, hostiles[i].valeur, ligne(v, hostiles[i].raison)});
  }

  for (const auto& c : cas) {
    SCOPED_TRACE(c.variable.empty() ? "toutes acceptées" : c.variable + "=" + c.valeur);
    ici.effacer_requetes();
    VariablesZarn variables = BESOINS;
    for (const auto& s : services())
      for (const auto& v : s.variables) variables[v] = v == c.variable ? c.valeur : ici.adresse() + s.chemin;
    par_le_mandataire(variables, mandataire.adresse());
    ZarnLance z(variables);

    for (const auto& s : services()) {
      SCOPED_TRACE(s.nom);
      const bool coupe = std::ranges::find(s.variables, c.variable) != s.variables.end();
      s.essayer(z, ici.adresse(), coupe ? std::optional(c.variable) : std::nullopt);
      if (s.requetes.empty()) continue;
      std::size_t vues = 0;
      for (const auto& r : ici.requetes()) vues += r.chemin.starts_with(s.requetes);
      if (coupe) {
        EXPECT_EQ(vues, 0u);
      } else {
        EXPECT_GT(vues, 0u);
      }
    }
    const std::string journal = z.processus->sortie();
    if (!c.variable.empty())
      EXPECT_NE(journal.find(c.ligne), std::string::npos) << journal;
    else
      EXPECT_EQ(journal.find("refusée"), std::string::npos) << journal;
    EXPECT_EQ(mandataire.nombre_requetes(), 0u);
  }
}

// An internationalised host name is called by its ASCII form, as a browser would: the call the
// update check makes reaches the proxy (the only way out) for that form, the cloud account shows
// it, and nothing is refused or logged as refused. A zero-width space, invisible, is no part of the
// name.
TEST(AdressesRefusees, UnNomInternationalEstAppeleSousSaFormeAscii) {
  FauxServeur mandataire;  // the way out: it sees the update check's tunnel, and answers 404
  VariablesZarn variables{{"ZARN_MAJ_ADRESSE", "https://mises-\u00e0-jour.example/version.json"},
                          {"ZARN_NUAGE_ADRESSE", "https://\uff4e\uff55\uff41\uff47\uff45.exa\u200bmple"}};
  par_le_mandataire(variables, mandataire.adresse());
  ZarnLance z(variables);
  EXPECT_EQ(z.json_de("POST", "/api/compte/connexion")["adresse"], "https://nuage.example");
  const auto m = z.json_de("GET", "/api/mise-a-jour");
  EXPECT_EQ(m["adresse_refusee"], nullptr);
  EXPECT_EQ(m["configuree"], true);
  ASSERT_TRUE(mandataire.attendre_requetes(1));
  const auto vue = mandataire.requetes().front();
  EXPECT_EQ(vue.methode, "CONNECT");
  EXPECT_EQ(vue.cible, "xn--mises--jour-d7a.example:443");
  EXPECT_EQ(z.processus->sortie().find("refusée"), std::string::npos) << z.processus->sortie();
}
