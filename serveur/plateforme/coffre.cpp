/*
 * Keeps named secrets in a mutex-guarded map or in the desktop secret service, reached through
 * libsecret's blocking calls; an environment variable picks which. Reads, writes and removals call
 * verifier_hors_fil_reseau before they take a lock or reach the service. The libsecret variant
 * keeps no value between calls, only a note per name of whether an entry was there, which reads,
 * successful writes and removals refresh. Its mutex guards those notes and is not held during
 * service calls, so when two threads work on one name the last to record its outcome sets the
 * note.
 */
#include "serveur/plateforme/coffre.hpp"

#include <cstdlib>
#include <cstring>

#include <libsecret/secret.h>

#include "noyau/fil_reseau.hpp"

namespace zarn {

std::optional<std::string> CoffreMemoire::lire_coffre(std::string_view nom) const {
  // In place of the system's vault: reached where the system's would be.
  verifier_hors_fil_reseau("le coffre");
  std::lock_guard<std::mutex> g(verrou_);
  // The map's std::less<> comparator lets the string_view be looked up directly, without building
  // a std::string for the key.
  auto it = entrees_.find(nom);
  if (it == entrees_.end()) return std::nullopt;
  return it->second;
}

bool CoffreMemoire::ecrire_coffre(std::string_view nom, std::string_view valeur) const {
  verifier_hors_fil_reseau("le coffre");
  std::lock_guard<std::mutex> g(verrou_);
  // A refused write leaves any earlier value of that name in place.
  if (refuse_) return false;
  entrees_.insert_or_assign(std::string(nom), std::string(valeur));
  return true;
}

void CoffreMemoire::effacer_coffre(std::string_view nom) const {
  verifier_hors_fil_reseau("le coffre");
  std::lock_guard<std::mutex> g(verrou_);
  if (auto it = entrees_.find(nom); it != entrees_.end()) entrees_.erase(it);
}

bool CoffreMemoire::contient_coffre(std::string_view nom) const {
  // Known in memory, as the system vault's answer is once learnt.
  std::lock_guard<std::mutex> g(verrou_);
  // Only the key counts: an entry whose value is an empty string is still there.
  return entrees_.find(nom) != entrees_.end();
}

// Entries already stored stay readable and removable while writes are refused.
void CoffreMemoire::refuser_ecritures(bool refuser) const {
  std::lock_guard<std::mutex> g(verrou_);
  refuse_ = refuser;
}

namespace {

// The item is found by these two attributes only; the schema name is not matched, so the
// composition stays stable whatever the schema is called later.
const SecretSchema* schema_zarn() {
  // Static, so the pointer handed to libsecret stays valid after the return. The attribute with a
  // null name ends the list.
  static const SecretSchema schema = {"zarn.Coffre",
                                      SECRET_SCHEMA_DONT_MATCH_NAME,
                                      {
                                          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                      },
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

constexpr const char* SERVICE = "Zarn";

}  // namespace

std::optional<std::string> CoffreSysteme::lire_coffre(std::string_view nom) const {
  verifier_hors_fil_reseau("le coffre");
  const std::string n(nom);
  GError* erreur = nullptr;
  // A null result without an error means that no entry matches, so failure and absence are told
  // apart by `erreur`. The last nullptr ends the variadic list of attribute names and values.
  gchar* mot =
      secret_password_lookup_sync(schema_zarn(), nullptr, &erreur, "service", SERVICE, "username", n.c_str(), nullptr);
  if (erreur != nullptr) {
    // A service that does not answer is an empty vault until it takes a write.
    retenir(nom, false);
    g_error_free(erreur);
    if (mot) secret_password_free(mot);
    return std::nullopt;
  }
  if (mot == nullptr) {
    retenir(nom, false);
    return std::nullopt;
  }
  // Copied first, since the buffer belongs to libsecret and is gone once freed.
  std::string valeur(mot);
  secret_password_free(mot);
  // An entry that is not text is read as none, and counted so.
  const bool lisible = g_utf8_validate(valeur.data(), static_cast<gssize>(valeur.size()), nullptr);
  retenir(nom, lisible);
  if (!lisible) return std::nullopt;
  return valeur;
}

bool CoffreSysteme::ecrire_coffre(std::string_view nom, std::string_view valeur) const {
  verifier_hors_fil_reseau("le coffre");
  const std::string n(nom);
  const std::string v(valeur);
  const std::string libelle = std::string(SERVICE) + " : " + n;
  GError* erreur = nullptr;
  const gboolean ok = secret_password_store_sync(schema_zarn(), SECRET_COLLECTION_DEFAULT, libelle.c_str(), v.c_str(),
                                                 nullptr, &erreur, "service", SERVICE, "username", n.c_str(), nullptr);
  // The presence note is left as it was: a failed store says nothing new about an older entry.
  if (erreur != nullptr) {
    g_error_free(erreur);
    return false;
  }
  if (ok == TRUE) retenir(nom, true);
  return ok == TRUE;
}

void CoffreSysteme::effacer_coffre(std::string_view nom) const {
  verifier_hors_fil_reseau("le coffre");
  const std::string n(nom);
  GError* erreur = nullptr;
  // Finding nothing to remove is not an error here, so that case also ends with the name noted as
  // absent.
  secret_password_clear_sync(schema_zarn(), nullptr, &erreur, "service", SERVICE, "username", n.c_str(), nullptr);
  if (erreur != nullptr) {
    g_error_free(erreur);
    // Whatever the service holds now is not known.
    std::lock_guard<std::mutex> g(verrou_);
    // With the note dropped, the next contient_coffre asks the service again; retenir could only
    // record a yes or a no.
    if (auto it = presences_.find(nom); it != presences_.end()) presences_.erase(it);
    return;
  }
  retenir(nom, false);
}

bool CoffreSysteme::contient_coffre(std::string_view nom) const {
  {
    // The inner block releases the mutex before lire_coffre runs: that call ends in retenir, which
    // locks the same non-recursive mutex and would deadlock.
    std::lock_guard<std::mutex> g(verrou_);
    if (auto it = presences_.find(nom); it != presences_.end()) return it->second;
  }
  return lire_coffre(nom).has_value();
}

void CoffreSysteme::retenir(std::string_view nom, bool present) const {
  std::lock_guard<std::mutex> g(verrou_);
  presences_.insert_or_assign(std::string(nom), present);
}

CoffrePartage creer_coffre() {
  const char* choix = std::getenv("ZARN_COFFRE");
  if (choix != nullptr && std::strcmp(choix, "memoire") == 0) return std::make_shared<CoffreMemoire>();
  return std::make_shared<CoffreSysteme>();
}

}  // namespace zarn
