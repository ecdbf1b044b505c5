/*
 * Starts the real program as a child process, learns its address from the banner, and sends it
 * HTTP requests on behalf of tests. The free functions take the address or process explicitly; the
 * fixture keeps both, with the data directory and variables, so that it can stop the program and
 * launch it again over the same data. Requests need the address that a launch stores, and each
 * relaunch replaces it. Stopping waits for the process to end before its output is searched for
 * the network-thread fault.
 */
#include "kit_test/zarn_lance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "kit_test/png.hpp"
#include "noyau/fil_reseau.hpp"
#include "types/url.hpp"

namespace zarn::test {

VariablesZarn environnement_zarn(const std::filesystem::path& donnees, VariablesZarn variables) {
  // insert skips keys already present, which is what lets the caller's value win: a ZARN_PORT of
  // 8123 given by a test stays 8123, and "0" is used only when there is none.
  variables.insert({{"ZARN_DONNEES", donnees.string()},
                    {"ZARN_PORT", "0"},
                    {"ZARN_SANS_FENETRE", "1"},
                    {"NO_COLOR", "1"},
                    {"ZARN_COFFRE", "memoire"},
                    {"ZARN_OUVREUR", "journal"}});
  return variables;
}

void par_le_mandataire(VariablesZarn& variables, const std::string& adresse) {
  // Both spellings of each name are set, and assignment overwrites: a proxy already in the map
  // does not survive.
  for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
    variables[v] = adresse;
}

std::optional<AdresseDepart> attendre_banniere(Processus& processus, std::chrono::milliseconds delai) {
  auto ligne = processus.attendre_ligne(BANNIERE_ZARN, delai);
  return ligne ? lire_banniere(*ligne) : std::nullopt;
}

ReponseTest envoyer_zarn(const AdresseDepart& adresse, std::string methode, std::string cible, std::string corps,
                         bool session) {
  RequeteTest r;
  r.methode = std::move(methode);
  r.cible = std::move(cible);
  r.corps = std::move(corps);
  if (session) r.entetes.emplace_back("x-zarn-jeton", adresse.jeton);
  // Without a body there is no content type at all, so a GET carries only the token.
  if (!r.corps.empty()) r.entetes.emplace_back("Content-Type", "application/json");
  return envoyer_http(adresse.port, r);
}

AdresseDepart lancer_zarn(std::optional<Processus>& processus, const std::filesystem::path& donnees,
                          VariablesZarn variables, const std::filesystem::path& programme) {
  // emplace destroys a process already held before starting the new one.
  processus.emplace(programme, std::vector<std::string>{}, environnement_zarn(donnees, std::move(variables)));
  auto adresse = attendre_banniere(*processus);
  // The message carries both output streams, since the process may have died before any banner.
  if (!adresse) throw std::runtime_error("zarn n'a pas démarré : " + processus->sortie() + processus->erreurs());
  return *adresse;
}

// `donnees` reads `temporaire`, so `temporaire` must stay declared before it. Being declared
// before `processus` too, the directory is removed only after the process object is gone.
ZarnLance::ZarnLance(VariablesZarn v, int signal)
    : temporaire(std::in_place), donnees(temporaire->chemin()), signal_arret(signal), variables(std::move(v)) {
  adresse = lancer_zarn(processus, donnees, variables);
}

ZarnLance::ZarnLance(std::filesystem::path d, VariablesZarn v, int signal, std::filesystem::path p)
    : donnees(std::move(d)), signal_arret(signal), programme(std::move(p)), variables(std::move(v)) {
  adresse = lancer_zarn(processus, donnees, variables, programme);
}

ZarnLance::~ZarnLance() { arreter(signal_arret); }

void ZarnLance::arreter(int signal) {
  if (!processus) return;
  // A zero delay only asks whether the program has already ended; a signal is sent only if it has
  // not.
  if (!processus->attendre_fin(std::chrono::milliseconds(0))) {
    processus->signaler(signal);
    processus->attendre_fin();
  }
  // A route answered on the network thread reached the database, the vault or the disk: the
  // program logs it, and no test passes over it.
  const auto sortie = processus->sortie();
  const auto faute = sortie.find(FAUTE_FIL_RESEAU);
  EXPECT_EQ(faute, std::string::npos) << sortie.substr(faute == std::string::npos ? 0 : faute, 200);
  // Makes a second stop a no-op, so the destructor does nothing after an explicit stop.
  processus.reset();
}

void ZarnLance::relancer(int signal, const VariablesZarn& changees) {
  arreter(signal);
  // Changes are written into the member, so they also hold for later restarts.
  for (const auto& [nom, valeur] : changees) variables[nom] = valeur;
  adresse = lancer_zarn(processus, donnees, variables, programme);
}

ReponseTest ZarnLance::envoyer(std::string methode, std::string cible, std::string corps, bool session) const {
  return envoyer_zarn(adresse, std::move(methode), std::move(cible), std::move(corps), session);
}

json::Json ZarnLance::json_de(std::string methode, std::string cible, std::string corps) const {
  auto r = envoyer(std::move(methode), cible, std::move(corps));
  // A non-fatal check: the caller still gets a value, a default Json when the body does not parse.
  EXPECT_EQ(r.statut, 200) << cible << " " << r.corps;
  return json::lire(r.corps).value_or(json::Json());
}

ReponseTest ZarnLance::envoyer_octets(std::string cible, std::string corps) const {
  // Built by hand because envoyer_zarn would label any non-empty body as JSON.
  RequeteTest r;
  r.methode = "POST";
  r.cible = std::move(cible);
  r.corps = std::move(corps);
  r.entetes.emplace_back("x-zarn-jeton", adresse.jeton);
  r.entetes.emplace_back("Content-Type", "application/octet-stream");
  return envoyer_http(adresse.port, r);
}

bool ZarnLance::image_monde(std::int64_t manga, const std::string& nom, std::size_t taille, char motif) const {
  std::string image = entete_png(4000, 3000);
  // Pads the head with `motif` up to exactly `taille` bytes; a `taille` below the head's length
  // would cut the head itself.
  image.resize(taille, motif);
  const auto r = envoyer_octets(
      "/api/mangas/" + std::to_string(manga) + "/univers/images?largeur=4000&hauteur=3000&nom=" + encoder_url(nom),
      std::move(image));
  EXPECT_EQ(r.statut, 200) << nom << " " << r.corps.substr(0, 300);
  return r.statut == 200;
}

void ZarnLance::connecter_service(const std::string& route,
                                  const std::function<std::optional<std::string>(std::string_view)>& consentir) const {
  auto s = json_de("POST", route);
  // A failed ASSERT leaves only this function; the calling test runs on, marked as failed.
  ASSERT_EQ(s["connexion_en_attente"], true) << route;
  const auto retour = consentir(s["lien_connexion"].get<std::string>());
  ASSERT_TRUE(retour) << s["lien_connexion"];
  // Drops the scheme and host, keeping the path from "/api/" on with its query, because the
  // request goes to the known port.
  auto page = envoyer("GET", retour->substr(retour->find("/api/")), {}, /*session=*/false);
  ASSERT_EQ(page.statut, 200) << *retour;
  ASSERT_NE(page.corps.find("Connecté"), std::string::npos) << page.corps;
}

std::int64_t ZarnLance::creer_manga(const std::string& titre) const {
  // The body is the title as a bare JSON string, quotes included, not an object.
  return json_de("POST", "/api/mangas", json::ecrire(json::Json(titre)))["id"].get<std::int64_t>();
}

std::vector<std::string> ZarnLance::titres() const {
  std::vector<std::string> t;
  for (const auto& m : json_de("GET", "/api/mangas")) t.push_back(m["titre"]);
  std::sort(t.begin(), t.end());
  return t;
}

}  // namespace zarn::test
