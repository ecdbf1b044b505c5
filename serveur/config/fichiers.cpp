#include "serveur/config/fichiers.hpp"

#include <algorithm>
#include <cctype>

#include "noyau/base/base.hpp"
#include "noyau/environnement.hpp"
#include "noyau/fichier_exterieur.hpp"
#include "serveur/config/adresses_services.hpp"
#include "types/json.hpp"
#include "types/url.hpp"

namespace zarn::config {

namespace {

// Reads a JSON object; nothing when the file is absent or invalid in any way.
std::optional<json::Json> lire_objet(const std::filesystem::path& fichier) {
  auto texte = lire_fichier_texte(fichier);
  if (!texte) return std::nullopt;
  auto lu = json::lire(*texte);
  if (!lu || !lu->is_object()) return std::nullopt;
  return *lu;
}

// A member is absent when missing or null; a wrong type makes the whole record invalid.
struct Lecteur {
  const json::Json& objet;
  bool valide = true;

  std::optional<std::string> texte(const char* cle) {
    auto it = objet.find(cle);
    if (it == objet.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) {
      valide = false;
      return std::nullopt;
    }
    return it->get<std::string>();
  }
  std::optional<std::int64_t> entier(const char* cle) {
    auto it = objet.find(cle);
    if (it == objet.end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) {
      valide = false;
      return std::nullopt;
    }
    if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      valide = false;
      return std::nullopt;
    }
    return it->get<std::int64_t>();
  }
  bool drapeau(const char* cle) {
    auto it = objet.find(cle);
    if (it == objet.end() || it->is_null()) return false;
    if (!it->is_boolean()) {
      valide = false;
      return false;
    }
    return it->get<bool>();
  }
};

std::optional<std::string> non_blanc(std::optional<std::string> v) {
  if (!v) return std::nullopt;
  auto r = rogner(*v);
  if (r.empty()) return std::nullopt;
  return std::string(r);
}

}  // namespace

std::optional<std::string> lire_fichier_texte(const std::filesystem::path& fichier) {
  // Read while the database beside it is open: a settings name linked to one of its files must
  // not drop SQLite's locks.
  auto s = lire_fichier_exterieur(fichier, fichier.parent_path() / FICHIER_BASE, TAILLE_MAX_FICHIER_TEXTE);
  if (!s || !utf8_valide(*s)) return std::nullopt;
  return std::move(*s);
}

ReglagesCompte lire_compte(const std::filesystem::path& fichier) {
  auto o = lire_objet(fichier);
  if (!o) return {};
  Lecteur l{*o};
  ReglagesCompte r{l.texte("adresse"), l.texte("email"), l.entier("derniere_synchro")};
  return l.valide ? r : ReglagesCompte{};
}

FichierClient lire_client_google(const std::filesystem::path& fichier) {
  auto o = lire_objet(fichier);
  if (!o) return {};
  Lecteur l{*o};
  FichierClient r{l.texte("client_id"), l.texte("client_secret"), l.texte("client_id_android")};
  return l.valide ? r : FichierClient{};
}

ReglagesGoogle lire_google(const std::filesystem::path& fichier) {
  auto o = lire_objet(fichier);
  if (!o) return {};
  Lecteur l{*o};
  ReglagesGoogle r{l.texte("sub"), l.texte("email"), l.entier("derniere_synchro"), l.drapeau("accueil_vu"),
                   l.drapeau("rappel_vu")};
  return l.valide ? r : ReglagesGoogle{};
}

tl::expected<std::optional<std::string>, std::string> adresse_nuage(const ReglagesCompte& compte,
                                                                    const VariableLue& variable) {
  // The file's address passes the same check as the variable: a hand-edited file must not send
  // the account's tokens to a plain-http host.
  if (compte.adresse && !compte.adresse->empty())
    if (auto lue = adresse_de_service(*compte.adresse)) return std::move(*lue);
  if (!variable) return tl::unexpected(std::string(RAISON_ILLISIBLE));
  auto v = verifier_adresse_service(*variable);
  if (!v || *v) return v;
  if (compte.adresse && compte.adresse->empty()) return compte.adresse;
  return std::nullopt;
}

tl::expected<FichierClient, VariableIllisible> client_google_environnement() {
  FichierClient r;
  for (auto [nom, champ] :
       {std::pair{"ZARN_GOOGLE_CLIENT_ID", &r.client_id}, std::pair{"ZARN_GOOGLE_CLIENT_SECRET", &r.client_secret},
        std::pair{"ZARN_GOOGLE_CLIENT_ID_ANDROID", &r.client_id_android}}) {
    auto v = lire_variable_stricte(nom);
    if (!v) return tl::unexpected(std::move(v.error()));
    *champ = std::move(*v);
  }
  return r;
}

std::optional<ClientGoogle> choisir_client_google(const FichierClient& environnement, const FichierClient& fichier) {
  for (const auto* r : {&environnement, &fichier}) {
    auto id = non_blanc(r->client_id);
    if (id) return ClientGoogle{*id, non_blanc(r->client_secret)};
  }
  return std::nullopt;
}

std::optional<std::string> choisir_client_spotify(const std::optional<std::string>& variable,
                                                  const std::filesystem::path& fichier) {
  if (auto v = non_blanc(variable)) return v;
  auto texte = lire_fichier_texte(fichier);
  if (!texte) return std::nullopt;
  auto id = rogner(*texte);
  if (id.size() < 16 || id.size() > 64) return std::nullopt;
  if (!std::all_of(id.begin(), id.end(), [](unsigned char c) { return c < 0x80 && std::isalnum(c); }))
    return std::nullopt;
  return std::string(id);
}

}  // namespace zarn::config
