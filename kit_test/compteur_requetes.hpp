#pragma once
// Counts the statements a piece of code runs on one connection, through SQLite's trace hook, so
// that a test can hold a reader to its fixed number of queries instead of timing it. Statements
// that triggers run inside a write are not counted: they are part of the statement that fired them.
#include <cstddef>
#include <string>
#include <vector>

#include "noyau/base/connexion.hpp"

namespace zarn::test {

class CompteurRequetes {
 public:
  // Starts counting on c; the hook is removed when the counter goes.
  explicit CompteurRequetes(Connexion& c);
  ~CompteurRequetes();
  CompteurRequetes(const CompteurRequetes&) = delete;
  CompteurRequetes& operator=(const CompteurRequetes&) = delete;

  std::size_t nombre() const { return textes_.size(); }
  // The SQL text of each statement run, in order (to say which one was too many).
  const std::vector<std::string>& textes() const { return textes_; }
  void remettre_a_zero() { textes_.clear(); }

 private:
  static int noter(unsigned genre, void* moi, void* requete, void* texte);
  Connexion& c_;
  std::vector<std::string> textes_;
};

// The SQL text of each statement of the connection stepped to a row and not reset since: what a
// reader left running behind it.
std::vector<std::string> instructions_en_cours(const Connexion& c);

}  // namespace zarn::test
