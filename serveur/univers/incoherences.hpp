#pragma once
// The consistency checker: where the lore contradicts itself or the story. Pure: it reads only
// its arguments, never fails, and gives the same hints for the same world.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "serveur/univers/univers.hpp"

namespace zarn::univers {

// The story as the checker reads it: the text folded for search, its words numbered in order of
// first sight, and the story as the sequence of those numbers. It is fed piece by piece, each
// piece ending a word (a line of corpus_mots_cles), so that a long story's text is never held
// whole; the words are the same as the whole text's.
class MotsHistoire {
 public:
  MotsHistoire();
  ~MotsHistoire();
  MotsHistoire(MotsHistoire&&) noexcept;
  MotsHistoire& operator=(MotsHistoire&&) noexcept;
  void ajouter(std::string_view texte);
  // Folds what is still pending: call before reading.
  void finir();

  struct Index;
  const Index& index() const { return *index_; }

 private:
  void plier_tampon();
  std::string tampon_;
  std::unique_ptr<Index> index_;
};

// The hints in check order and, within a check, in the order of its loop.
std::vector<Incoherence> incoherences_univers(const Univers& monde, const MotsHistoire& histoire);
// The same over one text, such as that of corpus_mots_cles.
std::vector<Incoherence> incoherences_univers(const Univers& monde, std::string_view histoire);

}  // namespace zarn::univers
