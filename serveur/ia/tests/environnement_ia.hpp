#pragma once
// Every test of the model routes starts with no provider configured, so a developer's own
// key can never produce a real request.
#include <cstdlib>
#include <optional>
#include <string>

namespace zarn::test {

inline void effacer_variables_fournisseurs() {
  for (const char* nom : {"ZARN_FOURNISSEUR",
                          "ZARN_FOURNISSEUR_CLE",
                          "ZARN_FOURNISSEUR_ADRESSE",
                          "ZARN_OPENROUTER_ADRESSE",
                          "ZARN_MODELE_PETIT",
                          "ZARN_MODELE_GRAND",
                          "MISTRAL_API_KEY",
                          "OPENAI_API_KEY",
                          "GEMINI_API_KEY",
                          "GOOGLE_API_KEY",
                          "MOONSHOT_API_KEY",
                          "KIMI_API_KEY",
                          "ANTHROPIC_API_KEY",
                          "OPENROUTER_API_KEY",
                          "http_proxy",
                          "https_proxy",
                          "HTTP_PROXY",
                          "HTTPS_PROXY",
                          "ALL_PROXY",
                          "all_proxy"})
    ::unsetenv(nom);
}

// Sets (or unsets, with nothing) one variable for the life of the object.
class Variable {
 public:
  Variable(const char* nom, std::optional<std::string> valeur) : nom_(nom) {
    if (const char* v = std::getenv(nom)) ancienne_ = v;
    if (valeur)
      ::setenv(nom, valeur->c_str(), 1);
    else
      ::unsetenv(nom);
  }
  ~Variable() {
    if (ancienne_)
      ::setenv(nom_, ancienne_->c_str(), 1);
    else
      ::unsetenv(nom_);
  }
  Variable(const Variable&) = delete;
  Variable& operator=(const Variable&) = delete;

 private:
  const char* nom_;
  std::optional<std::string> ancienne_;
};

}  // namespace zarn::test
