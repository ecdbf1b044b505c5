/*
 * Decides what update, if any, to report. The check fetches the stable manifest and, on the test
 * channel, the test one, verifies signatures when there is a platform, and picks one announcement.
 * That announcement goes through conclure_verification, which stores it in the engine and derives
 * the state written out as JSON. Package offers are judged separately from new versions, against
 * the store's register. The follow-up record and the store are each used under their own lock.
 */
#include "serveur/mise_a_jour/verification.hpp"

#include <algorithm>
#include <array>

#include <sodium.h>

#include "noyau/journal.hpp"
#include "serveur/mise_a_jour/transfert.hpp"
#include "types/casse.hpp"
#include "types/utf8.hpp"
#include "types/version.hpp"

namespace zarn::maj {

namespace {

constexpr const char* CIBLE = "zarn_serveur::mise_a_jour";
constexpr std::string_view STABLE = "version.json";

// An unreadable version equals nothing, not even the same text, so package numbers are then not
// compared.
bool meme_version(const std::string& a, const std::string& b) {
  const auto va = lire_version(a), vb = lire_version(b);
  return va && vb && *va == *vb;
}

EtatMiseAJour etat_vide(const MiseAJour& maj, bool configuree) {
  EtatMiseAJour e;
  e.actuelle = maj.version;
  e.configuree = configuree;
  e.adresse_refusee = maj.adresse_refusee;
  return e;
}

}  // namespace

bool verifier_signature(const MiseAJour& maj, std::string_view octets, std::string_view signature) {
  const auto texte = retirer_blancs_unicode(signature);
  std::array<unsigned char, crypto_sign_BYTES> sig{};
  std::size_t n = 0;
  // sodium_init returns 1 when the library is already initialised, so only a negative value is a
  // failure.
  if (sodium_init() < 0) return false;
  // With no ignored characters and no end pointer, the whole text must decode, and more than 64
  // bytes is an error. The test on n catches a signature that is too short.
  if (sodium_base642bin(sig.data(), sig.size(), texte.data(), texte.size(), nullptr, &n, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      n != sig.size())
    return false;
  if (!maj.cle_signature) return false;
  return crypto_sign_verify_detached(sig.data(), reinterpret_cast<const unsigned char*>(octets.data()), octets.size(),
                                     maj.cle_signature->data()) == 0;
}

tl::expected<Annonce, std::string> verifier_manifeste(const MiseAJour& maj, const std::string& adresse) {
  auto corps = telecharger_borne(maj, adresse, TAILLE_MAX_MANIFESTE);
  if (!corps) return tl::unexpected(corps.error());
  if (maj.plateforme) {
    const auto sig = telecharger_borne(maj, adresse + ".sig", TAILLE_MAX_SIGNATURE);
    if (!sig) return tl::unexpected(std::string("signature absente"));
    // Verified over the bytes exactly as received and before they are parsed, so nothing is read
    // from a manifest whose signature is wrong.
    if (!verifier_signature(maj, *corps, utf8::remplacer_invalides(*sig)))
      return tl::unexpected(std::string("signature fausse"));
  }
  return lire_annonce(*corps);
}

EtatMiseAJour verifier_mises_a_jour(MiseAJour& maj) {
  if (!maj.adresse) return etat_vide(maj, false);
  const std::string& adresse = *maj.adresse;
  const auto stable = verifier_manifeste(maj, adresse);
  // Two layers: the outer one is empty when the test manifest wasn't asked for, the inner one
  // holds an error when it was asked for but couldn't be used.
  std::optional<tl::expected<Annonce, std::string>> essai;
  // The test manifest is the neighbour of the stable one: maj/version.json gives
  // maj/version-essai.json. An address with another ending has none.
  if (adresse.ends_with(STABLE) && maj.essai.load())
    essai = verifier_manifeste(maj, adresse.substr(0, adresse.size() - STABLE.size()) + "version-essai.json");
  const bool essai_ok = essai && essai->has_value();

  if (!stable && !essai_ok) {
    // Reached only when no manifest is usable; the text logged is the stable one's error.
    journal::info(CIBLE, "vérification de mise à jour impossible : " + stable.error());
    auto e = etat_vide(maj, true);
    e.echec = true;
    return e;
  }
  if (!stable) return conclure_verification(maj, **essai);
  if (!essai_ok) return conclure_verification(maj, *stable);
  const Annonce& s = *stable;
  const Annonce& t = **essai;
  // No package counts as 0, so at equal versions a manifest with a package numbered 1 or more
  // beats one without.
  const auto numero = [](const Annonce& a) { return a.paquet ? a.paquet->numero : 0u; };
  // The comparisons are strict, so a full tie stays with the stable manifest.
  const bool prendre_essai =
      version_plus_recente(t.version, s.version) || (meme_version(t.version, s.version) && numero(t) > numero(s));
  return conclure_verification(maj, prendre_essai ? t : s);
}

EtatMiseAJour conclure_verification(MiseAJour& maj, const std::optional<Annonce>& annonce) {
  // Kept even when it isn't newer than the running version; an empty announcement replaces the
  // previous one.
  maj.derniere_annonce.poser(annonce);
  std::optional<Annonce> nouvelle;
  if (annonce && version_plus_recente(annonce->version, maj.version)) nouvelle = annonce;
  if (nouvelle && nouvelle->notes && maj.plateforme) {
    std::lock_guard v(maj.suivi.verrou);
    const std::pair paire{nouvelle->version, *nouvelle->notes};
    // The file is written only when the version or its notes changed, so repeated checks of one
    // manifest don't rewrite it. The lock covers both the comparison and the write.
    if (maj.suivi.valeur.notes != paire) {
      maj.suivi.valeur.notes = paire;
      enregistrer_suivi(maj.plateforme->dossier_etat, maj.suivi.valeur);
    }
  }
  // Set even when empty, which clears a version announced by an earlier check.
  maj.annonce_nouvelle.poser(nouvelle);
  auto e = etat_vide(maj, true);
  e.installable = nouvelle && maj.plateforme && nouvelle->apk;
  // The && matters: nouvelle is dereferenced only once installable has shown that it holds a
  // value.
  e.prete = e.installable && installeur_deja_telecharge(maj, nouvelle->version);
  // Moved from last, since the lines above still read it.
  e.nouvelle = std::move(nouvelle);
  // Based on annonce rather than nouvelle, so a package can be offered for the version already
  // running.
  if (annonce) e.paquet = offre_paquet(maj, *annonce);
  return e;
}

bool peut_installer(const Registre& r, std::uint32_t numero) {
  // With actif 4 and prochain 6, number 5 is refused and 7 passes unless it is in refuses. An
  // absent entry counts as 0, so number 0 never passes.
  return numero > r.actif.value_or(0) && numero > r.prochain.value_or(0) &&
         std::find(r.refuses.begin(), r.refuses.end(), numero) == r.refuses.end();
}

std::optional<PaquetTrouve> offre_paquet(const MiseAJour& maj, const Annonce& annonce) {
  if (!annonce.paquet) return std::nullopt;
  const auto& p = *annonce.paquet;
  if (!lire_version(p.apk_min) || !lire_version(maj.version) || !lire_version(annonce.version)) return std::nullopt;
  // The running version must lie between apk_min and the announced version, both included: 0.1.6
  // fits a package with apk_min 0.1.0 announced under 0.1.6 or 0.2.0, but not one with apk_min
  // 0.2.0.
  if (version_plus_recente(p.apk_min, maj.version) || version_plus_recente(maj.version, annonce.version))
    return std::nullopt;
  // Held until the return, because r refers directly to the store's register.
  std::lock_guard v(maj.verrou_magasin);
  if (!maj.magasin) return std::nullopt;
  const auto& r = maj.magasin->registre;
  bool pret = false;
  // Tested first because peut_installer refuses a number equal to prochain, which would hide a
  // package that is already in place.
  if (r.prochain == p.numero)
    pret = true;
  else if (!peut_installer(r, p.numero))
    return std::nullopt;
  return PaquetTrouve{annonce.version, p.numero, p.notes, pret};
}

void champs_json(EcrivainJson& e, const PaquetTrouve& p) {
  e("version", p.version);
  e("numero", p.numero);
  e("notes", p.notes);
  e("pret", p.pret);
}

void champs_json(EcrivainJson& ecr, const EtatMiseAJour& e) {
  // The tests compare the whole text, so the order of these keys matters, and an empty optional is
  // written as null rather than left out.
  ecr("actuelle", e.actuelle);
  ecr("configuree", e.configuree);
  ecr("nouvelle", e.nouvelle);
  ecr("echec", e.echec);
  ecr("installable", e.installable);
  ecr("prete", e.prete);
  ecr("paquet", e.paquet);
  ecr("passage_release", e.passage_release);
  ecr("adresse_refusee", e.adresse_refusee);
}

}  // namespace zarn::maj
