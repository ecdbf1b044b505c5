#pragma once
// The agent's eighteen skill documents and the catalogue that names them. The documents are
// French Markdown files of competences/, built into the program; the catalogue adds to each its
// one-line summary and the keywords that the skill choice looks for.
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn {

struct Skill {
  std::string_view nom;                         // lower-case words joined by hyphens, unique
  std::string_view document;                    // the whole Markdown document, front matter included
  std::string_view resume;                      // when the skill applies
  std::span<const std::string_view> mots_cles;  // in plier_mots_cles form; a keyword counts when it starts a word
};

inline constexpr std::size_t NOMBRE_SKILLS = 18;

// The eighteen records in index order; indices 0 and 1 go into every system message.
std::span<const Skill> table_skills();

// The position of the record of that name, compared byte for byte; 0 for an unknown name.
std::size_t index_skill(std::string_view nom);

// For each known name, in the given order, the name and its document; unknown names are skipped.
std::vector<std::pair<std::string_view, std::string_view>> documents_skills(std::span<const std::string_view> noms);

// The rest of the document's first line that starts with "description:", trimmed; empty when
// there is none.
std::string_view description_skill(std::string_view document);

// One document file built into the program; the table is sorted by `nom` in byte order.
struct DocumentIntegre {
  std::string_view nom;  // the file name without ".md"
  std::string_view texte;
};
std::span<const DocumentIntegre> documents_integres();

}  // namespace zarn
