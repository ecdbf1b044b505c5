#pragma once
// The offline recogniser of Linux: PocketSphinx, with the models installed under one folder, one
// sub-folder per language as Debian lays them out (<tag>/<tag>/ the acoustic model,
// <tag>/<tag>.lm.bin the language model, <tag>/cmudict-<tag>.dict the pronunciations).
#include <filesystem>

#include "serveur/dictee/reconnaisseur.hpp"

namespace zarn::dictee {

// Where Debian's pocketsphinx-en-us puts its model.
inline constexpr std::string_view DOSSIER_MODELES_SPHINX = "/usr/share/pocketsphinx/model";

// The model folder is named from outside (ZARN_DICTEE_MODELES) and the decoder opens and closes
// its files by name in this process: every one of them is checked against the live database at
// `chemin_base` first, and the decoder reaches only the files that passed.
class ReconnaisseursSphinx final : public Reconnaisseurs {
 public:
  ReconnaisseursSphinx(std::filesystem::path dossier, std::filesystem::path chemin_base)
      : dossier_(std::move(dossier)), chemin_base_(std::move(chemin_base)) {}
  // The folders holding a complete model, in name order.
  std::vector<std::string> langues() override;
  ResultatMoteur<std::unique_ptr<Reconnaisseur>> creer(std::string_view langue) override;

 private:
  std::filesystem::path dossier_;
  std::filesystem::path chemin_base_;
};

}  // namespace zarn::dictee
