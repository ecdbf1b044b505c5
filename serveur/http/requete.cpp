#include "serveur/http/requete.hpp"

#include <charconv>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/url/parse.hpp>

namespace zarn::http {

namespace {

int valeur_hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view sans_blancs(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// application/json, or any application/<x>+json, parameters allowed.
bool type_json(std::string_view type) {
  type = sans_blancs(type.substr(0, type.find(';')));
  if (boost::iequals(type, "application/json")) return true;
  return boost::istarts_with(type, "application/") && boost::iends_with(type, "+json");
}

}  // namespace

std::optional<std::string> cible_origine(std::string_view cible) {
  if (!cible.empty() && cible.front() == '/') return std::string(cible);
  auto url = boost::urls::parse_absolute_uri(cible);
  if (!url || !url->has_authority()) return std::nullopt;
  if (url->scheme_id() != boost::urls::scheme::http && url->scheme_id() != boost::urls::scheme::https)
    return std::nullopt;
  std::string_view chemin = url->encoded_path();
  if (!chemin.empty() && chemin.front() != '/') return std::nullopt;
  std::string resultat = chemin.empty() ? std::string(1, '/') : std::string(chemin);
  if (url->has_query()) {
    resultat += '?';
    resultat += url->encoded_query();
  }
  return resultat;
}

std::optional<std::string> decoder_pourcent(std::string_view t, bool plus_espace) {
  std::string sortie;
  sortie.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '%') {
      if (i + 2 >= t.size()) return std::nullopt;
      int h = valeur_hexa(t[i + 1]), l = valeur_hexa(t[i + 2]);
      if (h < 0 || l < 0) return std::nullopt;
      sortie.push_back(static_cast<char>(h * 16 + l));
      i += 2;
    } else if (c == '+' && plus_espace) {
      sortie.push_back(' ');
    } else {
      sortie.push_back(c);
    }
  }
  return sortie;
}

const std::string* Requete::parametre(std::string_view nom) const {
  for (const auto& [n, v] : parametres)
    if (n == nom) return &v;
  return nullptr;
}

const std::string* Requete::entete(std::string_view nom) const {
  for (const auto& [n, v] : entetes)
    if (boost::iequals(n, nom)) return &v;
  return nullptr;
}

std::optional<std::string> Requete::parametre_requete(std::string_view nom) const {
  std::string_view reste = requete;
  while (!reste.empty()) {
    auto fin = reste.find('&');
    std::string_view paire = reste.substr(0, fin);
    reste = fin == std::string_view::npos ? std::string_view{} : reste.substr(fin + 1);
    auto egal = paire.find('=');
    auto n = decoder_pourcent(paire.substr(0, egal), true);
    if (!n || *n != nom) continue;
    if (egal == std::string_view::npos) return std::string{};
    if (auto v = decoder_pourcent(paire.substr(egal + 1), true)) return v;
  }
  return std::nullopt;
}

ReponseHttp refus_texte(std::uint16_t statut, std::string texte) {
  ReponseHttp r;
  r.statut = statut;
  r.entetes.emplace_back("content-type", "text/plain; charset=utf-8");
  r.corps = std::move(texte);
  return r;
}

tl::expected<std::int64_t, ReponseHttp> entier_chemin(const Requete& r, std::string_view nom) {
  const std::string* v = r.parametre(nom);
  // A handler asking for a name its route does not have is a programming error.
  if (!v) return tl::unexpected(refus_texte(500, "No path parameter named `" + std::string(nom) + "`"));
  std::int64_t n = 0;
  const char* debut = v->data();
  const char* fin = v->data() + v->size();
  if (debut != fin && *debut == '+') ++debut;
  auto [p, ec] = std::from_chars(debut, fin, n);
  if (debut == fin || ec != std::errc{} || p != fin)
    return tl::unexpected(refus_texte(400, "Invalid URL: Cannot parse `" + *v + "` to a `i64`"));
  return n;
}

tl::expected<json::Json, ReponseHttp> corps_json(const Requete& r) {
  const std::string* type = r.entete("content-type");
  if (!type || !type_json(*type))
    return tl::unexpected(refus_texte(415, "Expected request with `Content-Type: application/json`"));
  auto j = json::lire(r.corps);
  if (!j) return tl::unexpected(refus_texte(400, "Failed to parse the request body as JSON: " + j.error()));
  return std::move(*j);
}

ReponseHttp repondre_json(const json::Json& valeur, std::uint16_t statut) {
  return reponse_json_texte(json::ecrire(valeur), statut);
}

ReponseHttp repondre_json(const json::JsonOrdonne& valeur, std::uint16_t statut) {
  return reponse_json_texte(json::ecrire(valeur), statut);
}

}  // namespace zarn::http
