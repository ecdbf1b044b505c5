/*
 * Turns a manifest's JSON into checked records, and writes those records back as JSON. Reading
 * runs in two passes: the first looks at presence and JSON types and fails with ILLISIBLE, the
 * second trims the values, tests their content and fails with INCOMPLET. The nested package goes
 * through the same two passes, and a package that fails either one makes the whole manifest fail.
 * Optional texts are more lenient: blank notes or an unknown build profile are dropped without an
 * error.
 */
#include "serveur/mise_a_jour/annonce.hpp"

#include <limits>

#include "serveur/config/adresses_services.hpp"
#include "types/casse.hpp"
#include "types/utf8.hpp"
#include "types/version.hpp"

namespace zarn::maj {

namespace {

constexpr std::size_t ADRESSE_MAX = 2048;

// A member's presence and type; a wrong type makes the file unreadable.
enum class Lu { Absent, Present, Faux };

// On Absent and Faux, `sortie` keeps what it had. A null counts as absent when `nul_permis` is set
// and as a wrong type otherwise: `"notes": null` gives Absent, `"version": null` gives Faux.
Lu texte(const json::Json& o, const char* cle, std::optional<std::string>& sortie, bool nul_permis) {
  const auto it = o.find(cle);
  if (it == o.end()) return Lu::Absent;
  if (it->is_null() && nul_permis) return Lu::Absent;
  if (!it->is_string()) return Lu::Faux;
  sortie = it->get<std::string>();
  return Lu::Present;
}

// The loop has no increment because utf8::suivant moves `i` past the character it decodes. Working
// on characters, not bytes, catches U+0085, which UTF-8 stores as the two bytes C2 85.
bool sans_blanc_ni_controle(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = utf8::suivant(s, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || blanc_unicode(c)) return false;
  }
  return true;
}

std::string rogne(std::string_view s) { return std::string(retirer_blancs_unicode(s)); }

// The length is tested first, so the address check is not run on a text longer than ADRESSE_MAX
// bytes.
bool adresse_valide(std::string_view a) { return a.size() <= ADRESSE_MAX && config::adresse_maj_acceptee(a); }

tl::expected<PaquetAnnonce, std::string> lire_paquet(const json::Json& o) {
  if (!o.is_object()) return tl::unexpected(std::string(ILLISIBLE));
  const auto n = o.find("numero");
  // The range is tested on the 64-bit value, before the cast below: 4294967296 would otherwise be
  // cut down to 0. Negative and fractional numbers fail the unsigned test.
  if (n == o.end() || !n->is_number_unsigned() || n->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
    return tl::unexpected(std::string(ILLISIBLE));
  std::optional<std::string> apk_min, zip, sha, sig, notes;
  // Null is refused for these four, so the dereferences below have a value to read.
  for (auto [cle, cible] : {std::pair{"apk_min", &apk_min}, {"zip", &zip}, {"sha256", &sha}, {"sig", &sig}})
    if (texte(o, cle, *cible, false) != Lu::Present) return tl::unexpected(std::string(ILLISIBLE));
  if (texte(o, "notes", notes, true) == Lu::Faux) return tl::unexpected(std::string(ILLISIBLE));

  PaquetAnnonce p;
  p.numero = static_cast<std::uint32_t>(n->get<std::uint64_t>());
  p.apk_min = rogne(*apk_min);
  p.zip = rogne(*zip);
  p.sig = rogne(*sig);
  const auto empreinte = normaliser_empreinte(*sha);
  // From here on the types are right and the content is judged. A `numero` of 0 passes the type
  // test above and is refused here; `sig` is measured after trimming, 1 to 200 bytes.
  if (p.numero == 0 || !lire_version(p.apk_min) || !adresse_valide(p.zip) || !empreinte || p.sig.empty() ||
      p.sig.size() > 200)
    return tl::unexpected(std::string(INCOMPLET));
  p.sha256 = *empreinte;
  p.notes = nettoyer_texte(notes);
  return p;
}

}  // namespace

std::optional<std::string> nettoyer_texte(const std::optional<std::string>& texte) {
  if (!texte) return std::nullopt;
  std::string r;
  std::size_t n = 0;
  // `n` counts characters while `i` counts bytes. The cut comes before the trim, so leading blanks
  // use up part of the 500: 10 spaces followed by 600 letters give 490 letters.
  for (std::size_t i = 0; i < texte->size() && n < 500; ++n) {
    const char32_t c = utf8::suivant(*texte, i);
    utf8::ajouter(r, (c < 0x20 || (c >= 0x7F && c <= 0x9F)) ? U' ' : c);
  }
  auto propre = rogne(r);
  if (propre.empty()) return std::nullopt;
  return propre;
}

std::optional<std::string> normaliser_empreinte(std::string_view texte) {
  std::string s = rogne(texte);
  if (s.size() != 64) return std::nullopt;
  for (auto& c : s) {
    // Lower-casing in place before the test leaves one letter range to check. The lower-case form
    // matters because the installer's digest is later compared as text.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return s;
}

tl::expected<Annonce, std::string> lire_annonce_json(const json::Json& o) {
  if (!o.is_object()) return tl::unexpected(std::string(ILLISIBLE));
  std::optional<std::string> version, lien, notes, apk, sha, signature;
  if (texte(o, "version", version, false) != Lu::Present || texte(o, "lien", lien, false) != Lu::Present)
    return tl::unexpected(std::string(ILLISIBLE));
  for (auto [cle, cible] : {std::pair{"notes", &notes}, {"apk", &apk}, {"sha256", &sha}, {"signature", &signature}})
    if (texte(o, cle, *cible, true) == Lu::Faux) return tl::unexpected(std::string(ILLISIBLE));
  std::optional<PaquetAnnonce> paquet;
  // Starts as a success, so a missing or null `paquet` passes the final test on `lu_paquet` while
  // `paquet` itself stays empty.
  tl::expected<PaquetAnnonce, std::string> lu_paquet = PaquetAnnonce{};
  if (const auto p = o.find("paquet"); p != o.end() && !p->is_null()) {
    lu_paquet = lire_paquet(*p);
    // An unreadable package ends the reading here; an incomplete one waits in `lu_paquet` until
    // the outer fields have been checked.
    if (!lu_paquet && lu_paquet.error() == ILLISIBLE) return tl::unexpected(lu_paquet.error());
    paquet = lu_paquet ? std::optional(*lu_paquet) : std::nullopt;
  }

  Annonce a;
  a.version = rogne(*version);
  a.lien = rogne(*lien);
  if (!lire_version(a.version)) return tl::unexpected(std::string(INCOMPLET));
  if (a.lien.size() < 9 || a.lien.size() > ADRESSE_MAX || !a.lien.starts_with("https://") ||
      !sans_blanc_ni_controle(a.lien))
    return tl::unexpected(std::string(INCOMPLET));
  // The installer's address and digest come together or not at all, since a download without a
  // digest could not be checked.
  if (apk.has_value() != sha.has_value()) return tl::unexpected(std::string(INCOMPLET));
  if (apk) {
    a.apk = rogne(*apk);
    a.sha256 = normaliser_empreinte(*sha);
    if (!adresse_valide(*a.apk) || !a.sha256) return tl::unexpected(std::string(INCOMPLET));
  }
  if (!lu_paquet) return tl::unexpected(lu_paquet.error());
  a.paquet = std::move(paquet);
  a.notes = nettoyer_texte(notes);
  // Any other value, "Debug" included, leaves `a.signature` empty and does not fail the manifest.
  if (signature) {
    auto s = rogne(*signature);
    if (s == "debug" || s == "release") a.signature = std::move(s);
  }
  return a;
}

tl::expected<Annonce, std::string> lire_annonce(std::string_view octets) {
  auto j = json::lire(octets, json::Doublons::Refuser);
  if (!j) return tl::unexpected(std::string(ILLISIBLE));
  return lire_annonce_json(*j);
}

void champs_json(EcrivainJson& e, const PaquetAnnonce& p) {
  e("numero", p.numero);
  e("apk_min", p.apk_min);
  e("zip", p.zip);
  e("sha256", p.sha256);
  e("sig", p.sig);
  e("notes", p.notes);
}

// The keys are those lire_annonce_json looks up, so that a record written to derniere.json can be
// read back through it. A key renamed here must be renamed there too.
void champs_json(EcrivainJson& e, const Annonce& a) {
  e("version", a.version);
  e("lien", a.lien);
  e("notes", a.notes);
  // The installer and the package are absent, not null, when not announced.
  if (a.apk) e("apk", *a.apk);
  if (a.sha256) e("sha256", *a.sha256);
  if (a.signature) e("signature", *a.signature);
  if (a.paquet) e("paquet", *a.paquet);
}

}  // namespace zarn::maj
