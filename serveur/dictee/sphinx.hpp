#pragma once
// The offline recogniser of Linux: PocketSphinx, with the models installed under one folder, one
// sub-folder per language as Debian lays them out (<tag>/<tag>/ the acoustic model,
// <tag>/<tag>.lm.bin the language model, <tag>/cmudict-<tag>.dict the pronunciations).
#include <filesystem>

#include "serveur/dictee/reconnaisseur.hpp"

namespace zarn::dictee {

// Where Debian's pocketsphinx-en-us puts its model.
inline constexpr std::string_view DOSSIER_MODELES_SPHINX = "/usr/share/pocketsphinx/model";

class ReconnaisseursSphinx final : public Reconnaisseurs {
 public:
  explicit ReconnaisseursSphinx(std::filesystem::path dossier) : dossier_(std::move(dossier)) {}
  // The folders holding a complete model, in name order.
  std::vector<std::string> langues() override;
  ResultatMoteur<std::unique_ptr<Reconnaisseur>> creer(std::string_view langue) override;

 private:
  std::filesystem::path dossier_;
};

}  // namespace zarn::dictee
