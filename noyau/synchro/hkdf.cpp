#include "noyau/synchro/hkdf.hpp"

#include <memory>

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

namespace zarn::synchro {

namespace {

struct LibererContexte {
  void operator()(EVP_KDF_CTX* ctx) const { EVP_KDF_CTX_free(ctx); }
};

OSSL_PARAM octets(const char* nom, std::string_view valeur) {
  // OpenSSL only reads the buffer; its API takes it as mutable.
  return OSSL_PARAM_construct_octet_string(nom, const_cast<char*>(valeur.data()), valeur.size());
}

}  // namespace

Resultat<std::string> hkdf_sha256(std::string_view sel, std::string_view cle, std::string_view info,
                                  std::size_t longueur) {
  EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
  if (kdf == nullptr) return Echec(Erreur::synchro("dérivation", CauseSynchro::Interne));
  std::unique_ptr<EVP_KDF_CTX, LibererContexte> ctx(EVP_KDF_CTX_new(kdf));
  EVP_KDF_free(kdf);
  if (!ctx) return Echec(Erreur::synchro("dérivation", CauseSynchro::Interne));

  char sha256[] = "SHA256";
  OSSL_PARAM parametres[5];
  std::size_t n = 0;
  parametres[n++] = OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, sha256, 0);
  parametres[n++] = octets(OSSL_KDF_PARAM_KEY, cle);
  // An empty salt is HashLen zero bytes, as the RFC says; OpenSSL gives the same when none is set.
  if (!sel.empty()) parametres[n++] = octets(OSSL_KDF_PARAM_SALT, sel);
  if (!info.empty()) parametres[n++] = octets(OSSL_KDF_PARAM_INFO, info);
  parametres[n] = OSSL_PARAM_construct_end();

  std::string sortie(longueur, '\0');
  if (EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char*>(sortie.data()), sortie.size(), parametres) <= 0) {
    OPENSSL_cleanse(sortie.data(), sortie.size());
    return Echec(Erreur::synchro("dérivation", CauseSynchro::Interne));
  }
  return sortie;
}

}  // namespace zarn::synchro
