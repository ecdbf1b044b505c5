/*
 * Answers update requests from files held in memory, keyed by exact path, and signs content with a
 * key pair made at construction. The constructor installs repondre as the server's default
 * handler. Publishing and fault calls fill maps that repondre reads under the same mutex, so a
 * test can change them between requests. A fault is laid over the reply at answer time and leaves
 * the stored file untouched.
 */
#include "kit_test/faux_hote_maj.hpp"

#include <stdexcept>

#include <sodium.h>

namespace zarn::test {

FauxHoteMaj::FauxHoteMaj() {
  // Must come before the key pair is made. A repeat call returns 1, so only a negative result is a
  // failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium indisponible");
  crypto_sign_keypair(publique_.data(), secrete_.data());
  serveur_.par_defaut([this](const RequeteRecue& q) { return repondre(q); });
}

void FauxHoteMaj::publier(const std::string& chemin, std::string corps) {
  std::lock_guard v(verrou_);
  fichiers_[chemin] = std::move(corps);
}

void FauxHoteMaj::publier_signe(const std::string& chemin, std::string corps) {
  // Signed first, because the next line moves corps away.
  const auto sig = signer(corps);
  publier(chemin, std::move(corps));
  publier(chemin + ".sig", sig);
}

void FauxHoteMaj::panne(const std::string& chemin, PanneHote p) {
  std::lock_guard v(verrou_);
  pannes_[chemin] = std::move(p);
}

void FauxHoteMaj::retirer_panne(const std::string& chemin) {
  std::lock_guard v(verrou_);
  pannes_.erase(chemin);
}

std::string FauxHoteMaj::signer(std::string_view octets) const {
  std::array<unsigned char, crypto_sign_BYTES> sig{};
  crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(octets.data()), octets.size(),
                       secrete_.data());
  // The length counts the closing zero: 64 signature bytes give 88 characters, so 89 here, and the
  // resize below drops the last.
  std::string b64(sodium_base64_ENCODED_LEN(sig.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(b64.data(), b64.size(), sig.data(), sig.size(), sodium_base64_VARIANT_ORIGINAL);
  b64.resize(b64.find('\0'));
  return b64;
}

std::size_t FauxHoteMaj::demandes(const std::string& chemin) const {
  std::lock_guard v(verrou_);
  const auto it = compte_.find(chemin);
  return it == compte_.end() ? 0 : it->second;
}

ReponseScriptee FauxHoteMaj::repondre(const RequeteRecue& q) {
  std::lock_guard v(verrou_);
  // Counted before any lookup, so 404s and faulted requests count too. The rank runs from the
  // path's first request, not from when the fault was set.
  const std::size_t rang = ++compte_[q.chemin];
  ReponseScriptee r;
  const auto f = fichiers_.find(q.chemin);
  if (f == fichiers_.end()) {
    r.statut = 404;
  } else {
    r.corps = f->second;
    r.entetes = {{"Content-Type", "application/octet-stream"}};
  }
  const auto p = pannes_.find(q.chemin);
  if (p == pannes_.end() || (p->second.premiere_seulement && rang > 1)) return r;
  const PanneHote& panne = p->second;
  r.delai = panne.delai;
  if (panne.redirection) {
    r.statut = 302;
    r.corps.clear();
    r.entetes = {{"Location", *panne.redirection}};
    return r;
  }
  if (panne.statut) r.statut = *panne.statut;
  if (panne.corps) r.corps = *panne.corps;
  if (panne.sans_longueur) r.entetes.emplace_back("Transfer-Encoding", "chunked");
  if (panne.longueur) {
    r.entetes.emplace_back("Content-Length", std::to_string(*panne.longueur));
    r.entetes.emplace_back("Connection", "close");
  }
  return r;
}

}  // namespace zarn::test
