/*
 * Builds the shared update state, restores it from disk at start and stops its background tasks at
 * the end. With a platform, demarrer_mise_a_jour restores the downloaded installer, then the
 * follow-up record in maj.json, then the package store described by registre.json. A start moves a
 * waiting package from `prochain` to `actif` on trial, and too many starts without the trial
 * ending bring the former one back. The readers of both files accept the whole file or nothing,
 * and their callers then begin from an empty record.
 */
#include "serveur/mise_a_jour/moteur.hpp"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <sodium.h>

#include "noyau/fichier_atomique.hpp"
#include "noyau/fichier_zarn/format.hpp"
#include "noyau/journal.hpp"
#include "serveur/config/adresses_services.hpp"
#include "types/casse.hpp"
#include "types/version.hpp"

namespace zarn::maj {

namespace {

// The maker's manifest and package signing key (public half).
constexpr std::string_view CLE_INTEGREE = "zCmVaOZW1eq5Pzf03WzCKO4Ae96CDrq7+FChAWRM4uE=";

// The manifest is small, so ten seconds cover the whole exchange. Redirects are off, so the answer
// comes from the configured address itself.
http_client::OptionsClient options_manifeste() {
  http_client::OptionsClient o;
  o.delai = std::chrono::seconds(10);
  o.suivre_redirections = false;
  return o;
}

// No total time-out: a large download may take long as long as bytes keep coming. Redirects are
// followed by hand (https only), so libcurl follows none.
http_client::OptionsClient options_telechargement() {
  http_client::OptionsClient o;
  o.delai = std::chrono::milliseconds(0);
  o.delai_connexion = std::chrono::seconds(15);
  // With no total limit, this is what ends a transfer that has stalled.
  o.delai_inactivite = std::chrono::seconds(60);
  o.suivre_redirections = false;
  return o;
}

// An empty file gives an empty text, not nothing; its readers here then fail at the JSON step.
std::optional<std::string> lire_fichier(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  if (f.bad()) return std::nullopt;
  return s.str();
}

bool ecrire_fichier(const fs::path& p, const std::string& texte) {
  auto r = ecrire_fichier_atomique(p, texte);
  if (!r) journal::erreur("zarn_serveur::maj", "fichier non écrit", {{"erreur", affichage_erreur(r.error())}});
  return r.has_value();
}

// u32 as Rust reads it: digits with an optional leading '+', no overflow.
std::optional<std::uint32_t> lire_numero(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so `n` stays below 43 billion and cannot overflow its 64 bits.
    // 4294967295 passes and 4294967296 does not; "007" reads as 7, while "" and "+" are refused.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

// An unsigned 32-bit JSON number; false for any other value.
bool numero_json(const json::Json& v, std::uint32_t& sortie) {
  if (!v.is_number_unsigned() || v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) return false;
  sortie = static_cast<std::uint32_t>(v.get<std::uint64_t>());
  return true;
}

// True means nothing is wrong, not that a number was found: a missing key or a null leaves
// `sortie` as it was.
bool numero_optionnel(const json::Json& o, const char* cle, std::optional<std::uint32_t>& sortie) {
  const auto it = o.find(cle);
  if (it == o.end() || it->is_null()) return true;
  std::uint32_t n = 0;
  if (!numero_json(*it, n)) return false;
  sortie = n;
  return true;
}

// A missing key keeps the default already in `sortie`; unlike in numero_optionnel, a null is an
// error.
bool booleen(const json::Json& o, const char* cle, bool& sortie) {
  const auto it = o.find(cle);
  if (it == o.end()) return true;
  if (!it->is_boolean()) return false;
  sortie = it->get<bool>();
  return true;
}

json::JsonOrdonne numero_ou_nul(const std::optional<std::uint32_t>& n) {
  return n ? json::JsonOrdonne(*n) : json::JsonOrdonne(nullptr);
}

bool a_refuse(const Registre& r, std::uint32_t n) {
  return std::find(r.refuses.begin(), r.refuses.end(), n) != r.refuses.end();
}

// A folder itself, a symbolic link not counting.
bool est_dossier_reel(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(p, ec));
}

bool est_fichier_reel(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(p, ec));
}

void supprimer(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
}

// Keeps the installer of an earlier run if its note is complete, its version is newer than the
// running one and the file is there. Once that version has been installed it is no longer newer,
// so the next start removes the files. The digest is not recomputed here; telecharger_installeur
// does that before reusing the file.
void reprendre_installeur(MiseAJour& maj, const PlateformeInstalleur& p) {
  const auto info = lire_fichier(p.dossier / "zarn-maj.json");
  std::optional<std::string> version;
  if (info) {
    auto j = json::lire(*info);
    if (j && j->is_object() && j->contains("version") && (*j)["version"].is_string() && j->contains("sha256") &&
        (*j)["sha256"].is_string())
      version = (*j)["version"].get<std::string>();
  }
  if (version && version_plus_recente(*version, maj.version) && est_fichier_reel(p.dossier / "zarn-maj.apk")) {
    maj.version_installeur.poser(version);
    supprimer(p.dossier / "zarn-maj.apk.part");
    return;
  }
  for (const char* nom : {"zarn-maj.apk.part", "zarn-maj.apk", "zarn-maj.json"}) supprimer(p.dossier / nom);
}

void reprendre_suivi(MiseAJour& maj, const PlateformeInstalleur& p) {
  Suivi s = lire_suivi(p.dossier_etat / "maj.json").value_or(Suivi{});
  if (!s.version_vue) {
    s.version_vue = maj.version;
    enregistrer_suivi(p.dossier_etat, s);
  } else if (version_plus_recente(maj.version, *s.version_vue)) {
    QuoiDeNeuf q{maj.version, std::nullopt, std::nullopt};
    // Stored notes are used if they were kept for exactly this version; notes for another one are
    // ignored.
    if (s.notes && s.notes->first == maj.version) q.notes = s.notes->second;
    maj.nouveautes.poser(q);
  }
  // Must come before the next line, which moves `s` away.
  maj.essai.store(s.essai.value_or(false));
  maj.suivi.poser(std::move(s));
}

// The order matters: the trial of the current package is judged first, then a waiting one may take
// its place, and the result is saved before the folders are cleaned.
Magasin reprendre_magasin(const MiseAJour& maj, const PlateformeInstalleur& p) {
  Magasin m{p.dossier_etat / "interface", {}};
  auto lu = lire_registre(m.dossier / "registre.json");
  // The register belongs to one program version. After a program update, or if the file cannot be
  // read, the packages, refusals and notes all start again from nothing.
  if (!lu || lu->apk != maj.version) {
    std::error_code ec;
    fs::remove_all(m.dossier / "paquets", ec);
    lu = Registre{};
    lu->apk = maj.version;
  }
  Registre& r = *lu;
  // Counts the starts made while the trial is still open. A package activated with `lancements` at
  // 0 goes to 1 at the next start and stays; at the one after it reaches 2 and is withdrawn.
  if (r.essai) {
    r.lancements += 1;
    if (r.lancements >= 2) revenir_au_precedent(r);
  }
  // Taken out of the register whether or not it can be used, so an unusable package is not tried
  // again at each start. The refusal test sees a package withdrawn just above.
  const auto prochain = std::exchange(r.prochain, std::nullopt);
  if (prochain && !a_refuse(r, *prochain) && est_dossier_reel(dossier_paquet(m.dossier, *prochain))) {
    // If the waiting package is already the active one, `precedent` is kept; it would otherwise
    // name the same package and leave nothing to go back to.
    if (r.actif != prochain) r.precedent = r.actif;
    r.actif = prochain;
    r.essai = true;
    r.lancements = 0;
  }
  m.registre = std::move(r);
  // Saved before cleaning: a stop between the two leaves spare folders, not a saved register that
  // names deleted ones.
  enregistrer_registre(m);
  nettoyer_paquets(m);
  return m;
}

}  // namespace

// `adresse_` holds either an optional address or a refusal. A refusal leaves `adresse` empty and
// puts the variables concerned in `adresse_refusee`, so the two are not set together.
MiseAJour::MiseAJour(ReglagesMiseAJour reglages,
                     tl::expected<std::optional<std::string>, config::AdresseRefusee> adresse_, OuvreurPartage ouvreur_,
                     std::optional<PlateformeInstalleur> plateforme_)
    : cle_signature(reglages.cle),
      version(std::move(reglages.version)),
      adresse(adresse_.value_or(std::nullopt)),
      adresse_refusee(adresse_ ? std::nullopt : std::optional(adresse_.error().variables)),
      plateforme(std::move(plateforme_)),
      client_manifeste(options_manifeste()),
      client_telechargement(options_telechargement()),
      ouvreur(std::move(ouvreur_)),
      delai_surveillance(reglages.delai_surveillance) {}

// Under the lock, the stop is requested and the threads are taken over, so lancer_tache can add
// none afterwards. Waiting tasks are then woken, or the joins could last as long as their waits.
// The joins happen outside the lock, because a task that calls lancer_tache needs it to finish.
MiseAJour::~MiseAJour() {
  std::vector<std::thread> taches;
  {
    std::lock_guard v(verrou_taches_);
    arret.demander();
    taches = std::move(taches_);
  }
  reveil_.terminer();
  for (auto& t : taches) t.join();
}

// Once a stop has been requested, `f` is dropped without being run, and the caller is not told.
void MiseAJour::lancer_tache(std::function<void()> f) {
  std::lock_guard v(verrou_taches_);
  if (arret.demande()) return;
  taches_.emplace_back(std::move(f));
}

bool MiseAJour::attendre(std::chrono::milliseconds duree) { return !reveil_.attendre_fin(duree); }

// 32 bytes take 44 base64 characters, padding included. The length alone does not settle it, as 44
// characters ending in "==" hold 31 bytes, hence the test on `n`.
std::optional<CleSignature> lire_cle_publique(std::string_view base64) {
  if (sodium_init() < 0 || base64.size() != 44) return std::nullopt;
  CleSignature cle{};
  std::size_t n = 0;
  if (sodium_base642bin(cle.data(), cle.size(), base64.data(), base64.size(), nullptr, &n, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      n != cle.size())
    return std::nullopt;
  // Refuses 32 bytes that are not a proper Ed25519 point, among them points of small order.
  if (crypto_core_ed25519_is_valid_point(cle.data()) != 1) return std::nullopt;
  return cle;
}

// Without a platform, nothing is read from disk and the package store stays empty. An `adresse`
// that holds an error is passed on unchanged and ends up as a refused address.
MiseAJourPartagee demarrer_mise_a_jour(ReglagesMiseAJour reglages, VariableLue adresse, OuvreurPartage ouvreur,
                                       std::optional<PlateformeInstalleur> plateforme) {
  // A blank variable counts as unset: the installer platform still gets its built-in address.
  if (adresse && (!*adresse || que_des_blancs(**adresse)) && plateforme) adresse = std::string(ADRESSE_INTEGREE);
  auto retenue = config::adresse_maj(adresse);
  auto maj =
      std::make_shared<MiseAJour>(std::move(reglages), std::move(retenue), std::move(ouvreur), std::move(plateforme));
  if (!maj->plateforme) return maj;
  const auto& p = *maj->plateforme;
  reprendre_installeur(*maj, p);
  reprendre_suivi(*maj, p);
  // Built without the lock, as the object has not been handed to anyone yet; the lock covers the
  // assignment.
  auto magasin = reprendre_magasin(*maj, p);
  std::lock_guard v(maj->verrou_magasin);
  maj->magasin = std::move(magasin);
  return maj;
}

MiseAJourPartagee creer_mise_a_jour(VariableLue adresse, OuvreurPartage ouvreur) {
  ReglagesMiseAJour r;
  r.version = std::string(VERSION_ZARN);
  r.cle = lire_cle_publique(CLE_INTEGREE);
  return demarrer_mise_a_jour(std::move(r), std::move(adresse), std::move(ouvreur), std::nullopt);
}

// With `actif` 7 and `precedent` 6, this gives `actif` 6, an empty `precedent` and 7 among the
// refused. A second call in a row leaves no active package, and dossier_interface_active then
// returns nothing. `retour` stays set until the news is marked as seen.
void revenir_au_precedent(Registre& r) {
  if (r.actif) r.refuses.push_back(*r.actif);
  r.actif = std::exchange(r.precedent, std::nullopt);
  r.essai = false;
  r.retour = true;
  r.lancements = 0;
}

// `apk` is the one required key; other missing keys keep their defaults. A single value of the
// wrong type rejects the whole file, and reprendre_magasin then deletes the stored packages.
std::optional<Registre> lire_registre(const fs::path& fichier) {
  const auto texte = lire_fichier(fichier);
  if (!texte) return std::nullopt;
  const auto j = json::lire(*texte);
  if (!j || !j->is_object()) return std::nullopt;
  const auto& o = *j;
  Registre r;
  const auto apk = o.find("apk");
  if (apk == o.end() || !apk->is_string()) return std::nullopt;
  r.apk = apk->get<std::string>();
  if (!numero_optionnel(o, "actif", r.actif) || !numero_optionnel(o, "precedent", r.precedent) ||
      !numero_optionnel(o, "prochain", r.prochain) || !numero_optionnel(o, "vu", r.vu) ||
      !booleen(o, "essai", r.essai) || !booleen(o, "retour", r.retour))
    return std::nullopt;
  if (const auto it = o.find("lancements"); it != o.end() && !numero_json(*it, r.lancements)) return std::nullopt;
  if (const auto it = o.find("refuses"); it != o.end()) {
    if (!it->is_array()) return std::nullopt;
    for (const auto& v : *it) {
      std::uint32_t n = 0;
      if (!numero_json(v, n)) return std::nullopt;
      r.refuses.push_back(n);
    }
  }
  if (const auto it = o.find("notes"); it != o.end()) {
    if (!it->is_object()) return std::nullopt;
    for (const auto& [cle, v] : it->items()) {
      // JSON keys are text, so package numbers are read back from their decimal form. If two keys
      // give the same number, such as "7" and "07", the later one wins.
      const auto n = lire_numero(cle);
      if (!n || !v.is_string()) return std::nullopt;
      r.notes[*n] = v.get<std::string>();
    }
  }
  return r;
}

std::string texte_registre(const Registre& r) {
  json::JsonOrdonne j = json::JsonOrdonne::object();
  j["apk"] = r.apk;
  j["actif"] = numero_ou_nul(r.actif);
  j["precedent"] = numero_ou_nul(r.precedent);
  j["prochain"] = numero_ou_nul(r.prochain);
  j["essai"] = r.essai;
  j["lancements"] = r.lancements;
  j["refuses"] = json::JsonOrdonne::array();
  for (auto n : r.refuses) j["refuses"].push_back(n);
  j["retour"] = r.retour;
  j["vu"] = numero_ou_nul(r.vu);
  j["notes"] = json::JsonOrdonne::object();
  for (const auto& [n, t] : r.notes) j["notes"][std::to_string(n)] = t;
  // The replace handler turns invalid UTF-8 into U+FFFD; the default one would throw and the
  // register would not be saved.
  return j.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// The register must not change during the call, so callers hold verrou_magasin once the store is
// shared.
bool enregistrer_registre(const Magasin& m) {
  std::error_code ec;
  fs::create_directories(m.dossier, ec);
  return ecrire_fichier(m.dossier / "registre.json", texte_registre(m.registre));
}

// Each key may be missing or null. A wrong type rejects the file, and reprendre_suivi then treats
// the run as a first start, with no news and the test channel off.
std::optional<Suivi> lire_suivi(const fs::path& fichier) {
  const auto texte = lire_fichier(fichier);
  if (!texte) return std::nullopt;
  const auto j = json::lire(*texte);
  if (!j || !j->is_object()) return std::nullopt;
  const auto& o = *j;
  Suivi s;
  if (const auto it = o.find("version_vue"); it != o.end() && !it->is_null()) {
    if (!it->is_string()) return std::nullopt;
    s.version_vue = it->get<std::string>();
  }
  if (const auto it = o.find("notes"); it != o.end() && !it->is_null()) {
    // The notes are a two-element array, the version first and its text second, as texte_suivi
    // writes them.
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_string() || !(*it)[1].is_string()) return std::nullopt;
    s.notes = std::pair{(*it)[0].get<std::string>(), (*it)[1].get<std::string>()};
  }
  if (const auto it = o.find("essai"); it != o.end() && !it->is_null()) {
    if (!it->is_boolean()) return std::nullopt;
    s.essai = it->get<bool>();
  }
  return s;
}

std::string texte_suivi(const Suivi& s) {
  json::JsonOrdonne j = json::JsonOrdonne::object();
  j["version_vue"] = s.version_vue ? json::JsonOrdonne(*s.version_vue) : json::JsonOrdonne(nullptr);
  j["notes"] = s.notes ? json::JsonOrdonne::array({s.notes->first, s.notes->second}) : json::JsonOrdonne(nullptr);
  j["essai"] = s.essai ? json::JsonOrdonne(*s.essai) : json::JsonOrdonne(nullptr);
  return j.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
}

bool enregistrer_suivi(const fs::path& dossier_etat, const Suivi& s) {
  std::error_code ec;
  fs::create_directories(dossier_etat, ec);
  return ecrire_fichier(dossier_etat / "maj.json", texte_suivi(s));
}

fs::path dossier_paquet(const fs::path& dossier_magasin, std::uint32_t numero) {
  return dossier_magasin / "paquets" / std::to_string(numero);
}

// Keeps the folders of the active, previous and waiting packages. Everything else in "paquets"
// goes, including names that are not numbers: with `actif` at 7, "7" stays and "7.tmp" is removed.
void nettoyer_paquets(const Magasin& m) {
  std::error_code ec;
  fs::directory_iterator it(m.dossier / "paquets", ec);
  if (ec) return;
  std::vector<fs::path> a_supprimer;
  const auto& r = m.registre;
  for (const auto& entree : it) {
    const auto n = lire_numero(entree.path().filename().string());
    // `n` is tested first because two empty optionals compare equal: a name that is not a number
    // would otherwise match an empty `precedent` and be kept.
    if (n && (r.actif == n || r.precedent == n || r.prochain == n)) continue;
    a_supprimer.push_back(entree.path());
  }
  // Removal waits until the listing is over, since deleting entries during the walk may or may not
  // show in the iterator.
  for (const auto& p : a_supprimer) fs::remove_all(p, ec);
}

// The version in memory is not enough, as the file may have been deleted since it was recorded.
bool installeur_deja_telecharge(MiseAJour& maj, std::string_view version) {
  if (!maj.plateforme) return false;
  const auto v = maj.version_installeur.copie();
  return v && *v == version && est_fichier_reel(maj.plateforme->dossier / "zarn-maj.apk");
}

// A package folder without its index.html counts as no active interface, as does a folder that
// cannot be examined.
std::optional<fs::path> dossier_interface_active(const MiseAJour& maj) {
  std::lock_guard v(maj.verrou_magasin);
  if (!maj.magasin || !maj.magasin->registre.actif) return std::nullopt;
  auto d = dossier_paquet(maj.magasin->dossier, *maj.magasin->registre.actif);
  std::error_code ec;
  if (!fs::is_regular_file(d / "index.html", ec)) return std::nullopt;
  return d;
}

}  // namespace zarn::maj
