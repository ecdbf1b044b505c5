#pragma once
// The update manifest (an announcement of a program version and of its interface package): its
// reading with the field checks, and its JSON form.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::maj {

using zarn::ecrire_json;
using zarn::to_json;

// An interface package as the manifest announces it.
struct PaquetAnnonce {
  std::uint32_t numero = 0;  // at least 1
  std::string apk_min;       // the oldest program version that runs it
  std::string zip;           // archive address
  std::string sha256;        // 64 lower-case hexadecimal digits
  std::string sig;           // detached Ed25519 signature of the archive, base64
  std::optional<std::string> notes;
  bool operator==(const PaquetAnnonce&) const = default;
};

struct Annonce {
  std::string version;
  std::string lien;  // the download page
  std::optional<std::string> notes;
  std::optional<std::string> apk;        // installer address, always with sha256
  std::optional<std::string> sha256;     // of the installer
  std::optional<std::string> signature;  // build profile: "debug" or "release"
  std::optional<PaquetAnnonce> paquet;
  bool operator==(const Annonce&) const = default;
};

// The failure texts of a manifest's reading.
inline constexpr std::string_view ILLISIBLE = "fichier illisible";
inline constexpr std::string_view INCOMPLET = "fichier incomplet";

// Reads a manifest's bytes: "fichier illisible" for JSON that does not read as the record (wrong
// type, a key given twice, a missing `version` or `lien`), "fichier incomplet" for a field that
// fails its check. The result holds the trimmed and normalised values.
tl::expected<Annonce, std::string> lire_annonce(std::string_view octets);
// The same from a JSON value already read (derniere.json's `annonce`).
tl::expected<Annonce, std::string> lire_annonce_json(const json::Json& valeur);

// Control characters become spaces, then the first 500 characters, trimmed; empty is absent.
std::optional<std::string> nettoyer_texte(const std::optional<std::string>& texte);
// Trimmed, exactly 64 hexadecimal digits, given in lower case; anything else is nothing.
std::optional<std::string> normaliser_empreinte(std::string_view texte);

void champs_json(EcrivainJson& e, const PaquetAnnonce& p);
void champs_json(EcrivainJson& e, const Annonce& a);

}  // namespace zarn::maj
