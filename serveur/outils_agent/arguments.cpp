/*
 * Reads a text argument of an agent action by trying synonym keys in order. Both overloads end in
 * the span version, and the tool name goes through the same lookup.
 */
#include "serveur/outils_agent/arguments.hpp"

#include "types/casse.hpp"

namespace zarn::agent {

std::optional<std::string> argument_texte(const json::Json& action, std::initializer_list<std::string_view> cles) {
  // The span points into the list's own array, which lives until this call returns.
  return argument_texte(action, std::span<const std::string_view>(cles.begin(), cles.size()));
}

std::optional<std::string> argument_texte(const json::Json& action, std::span<const std::string_view> cles) {
  if (!action.is_object()) return std::nullopt;
  for (std::string_view cle : cles) {
    auto it = action.find(cle);
    if (it == action.end()) continue;
    if (it->is_number()) return json::ecrire(*it);
    if (!it->is_string()) continue;
    auto texte = retirer_blancs_unicode(it->get_ref<const std::string&>());
    if (texte.empty()) return std::nullopt;
    return std::string(texte);
  }
  return std::nullopt;
}

std::string nom_outil(const json::Json& action) {
  return argument_texte(action, {"outil", "tool", "action"}).value_or(std::string());
}

}  // namespace zarn::agent
