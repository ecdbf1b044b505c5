#pragma once
// The changes of one receive's lot, held compactly from their packets until their turn: every text
// in one arena, each column as the value it will be bound as (a reference keeps its uuid, a picture
// its bytes, decoded from the packet's text where it lies, out of the arena), each column name
// stored once. A large receive holds thousands of changes at once: a map of JSON values per change
// cost ten times the packet's own size, and a picture's text held again by the parser and the
// arena cost several times the picture.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tl/expected.hpp>

#include "noyau/synchro/changement.hpp"
#include "noyau/synchro/vue_valeur.hpp"

namespace zarn::synchro {

class ChangementsRecus {
 public:
  // What a change holds, its columns viewed in the byte order of their names (the views last as
  // long as the object and until the next change is added).
  struct Vue {
    std::string_view table;
    std::string_view uuid;
    std::string_view hlc;
    bool efface = false;
    std::string_view remplace;  // empty when the change has none
    std::string_view base;      // the same
    std::string_view rang;      // the same
    bool redatee = false;
    bool garde = false;
  };

  std::size_t size() const { return changements_.size(); }
  bool empty() const { return changements_.empty(); }
  Vue vue(std::size_t rang) const;
  // The columns of that change into `sortie` (emptied first).
  void colonnes(std::size_t rang, std::vector<ColonneVue>& sortie) const;
  // The change in its travelling form again, for the rare paths that need it whole (a waiting
  // row, the texts kept in a conflict).
  Changement changement(std::size_t rang) const;

  // Appends one change.
  void ajouter(const Changement& ch);
  // Appends the changes of a packet's opened text, `[change, change…]`, or gives why the packet
  // is refused and keeps none of them. A packet as this engine writes it is filled while the text
  // is parsed, without a document of the whole packet; anything else (a key this build does not
  // write, a key given twice, a wrong type, bad UTF-8…) is read again by the general reader and
  // lire_changement's rules, so that the result and the refusal stay theirs.
  tl::expected<void, std::string> lire_paquet(std::string_view texte);

 private:
  friend class RemplisseurCompact;

  struct Tranche {
    std::uint32_t debut = 0;
    std::uint32_t longueur = 0;
  };
  struct Valeur {
    std::uint32_t nom = 0;  // in noms_
    VueValeur::Genre genre = VueValeur::Genre::Nul;
    bool octets = false;  // Image: its bytes, in images_
    union {
      std::int64_t entier;
      std::uint64_t non_signe;
      double reel;
      Tranche texte;
      std::uint32_t autre;  // in autres_
      std::uint32_t image;  // in images_
    };
    Valeur() : entier(0) {}
  };
  struct Recu {
    Tranche table, uuid, hlc, remplace, base, rang;
    bool efface = false;
    bool redatee = false;
    bool garde = false;
    std::uint32_t premiere = 0;  // its values in valeurs_
    std::uint32_t nombre = 0;
  };

  Tranche garder(std::string_view texte);
  // A picture's canonical base64 kept as its bytes, out of the arena; any other text as it is,
  // for the conversion to refuse.
  void garder_image(Valeur& v, std::string_view b64);
  std::string_view texte(Tranche t) const { return std::string_view(arena_).substr(t.debut, t.longueur); }
  std::uint32_t nom(const std::string& n);
  void ajouter_valeur(std::uint32_t nom, const json::Json& v);
  // Sorts the last change's values by name; false when a name is given twice.
  bool ranger_dernier();
  void retirer_depuis(std::size_t changements, std::size_t valeurs, std::size_t arena, std::size_t autres,
                      std::size_t images);

  std::string arena_;
  std::vector<std::string> noms_;
  std::unordered_map<std::string, std::uint32_t> rangs_noms_;
  std::vector<Valeur> valeurs_;
  std::vector<json::Json> autres_;   // values of another shape, which no device of ours sends
  std::vector<std::string> images_;  // pictures' bytes
  std::vector<Recu> changements_;
};

}  // namespace zarn::synchro
