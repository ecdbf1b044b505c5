/*
 * Decodes packets, each a JSON array of changes, into flat tables where records refer to a shared
 * text arena, a list of column names and a list of images by position. lire_paquet first streams
 * the text through an event handler that accepts one narrow shape and writes straight into the
 * tables. If the handler refuses, the tables are cut back to their earlier sizes and the packet is
 * parsed as a tree, whose changes go in through ajouter. Both routes leave a change's columns
 * contiguous and sorted by name, so the reading methods at the end need not know which one was
 * taken.
 */
#include "noyau/synchro/recus.hpp"

#include <algorithm>

#include "noyau/lecture_json.hpp"
#include "types/base64.hpp"
#include "types/utf8.hpp"

namespace zarn::synchro {

using Genre = VueValeur::Genre;

namespace {

enum class Champ { Table, Uuid, Hlc, Efface, Colonnes, Remplace, Base, Rang, Redatee, Garde };
// One bit per field, by its place in the enum: Table gives 1, Uuid 2, Hlc 4. The handler uses them
// to note which keys a change has shown.
constexpr unsigned bit(Champ c) { return 1u << static_cast<unsigned>(c); }

}  // namespace

// Parser events straight into the compact form. Anything a packet of this engine does not hold
// (a value that is an array or another object, a key given twice, a wrong type…) stops the parse:
// the packet is then read the general way, whose changes and refusals are the reference.
class RemplisseurCompact {
 public:
  using Json = json::Json;
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Over `texte`, read through `lecture` when a picture's text is to be stepped over.
  RemplisseurCompact(ChangementsRecus& r, LectureJson* lecture, std::string_view texte)
      : r_(r), lecture_(lecture), texte_(texte) {}

  // A null is accepted only as a column's value; for a field of the change itself, valeur refuses
  // it.
  bool null() { return valeur(Genre::Nul); }
  bool boolean(bool v) {
    if (ou_ == Ou::Changement) {
      auto& ch = r_.changements_.back();
      // The key just read decides where the flag goes. A boolean under a text field such as "uuid"
      // is a wrong type and ends the fast route.
      switch (champ_) {
        case Champ::Efface: ch.efface = v; return true;
        case Champ::Redatee: ch.redatee = v; return true;
        case Champ::Garde: ch.garde = v; return true;
        default: return false;
      }
    }
    return valeur(Genre::Booleen, [&](ChangementsRecus::Valeur& x) { x.entier = v ? 1 : 0; });
  }
  // The JSON parser sends negative whole numbers here and the others to number_unsigned: -5 is
  // kept as Entier, 5 as NonSigne.
  bool number_integer(number_integer_t v) {
    return valeur(Genre::Entier, [&](ChangementsRecus::Valeur& x) { x.entier = v; });
  }
  bool number_unsigned(number_unsigned_t v) {
    return valeur(Genre::NonSigne, [&](ChangementsRecus::Valeur& x) { x.non_signe = v; });
  }
  bool number_float(number_float_t v, const string_t&) {
    return valeur(Genre::Reel, [&](ChangementsRecus::Valeur& x) { x.reel = v; });
  }
  bool string(string_t& v) {
    switch (ou_) {
      case Ou::Changement: {
        auto& ch = r_.changements_.back();
        switch (champ_) {
          case Champ::Table: ch.table = r_.garder(v); return true;
          case Champ::Uuid: ch.uuid = r_.garder(v); return true;
          case Champ::Hlc: ch.hlc = r_.garder(v); return true;
          case Champ::Remplace: ch.remplace = r_.garder(v); return true;
          case Champ::Base: ch.base = r_.garder(v); return true;
          case Champ::Rang: ch.rang = r_.garder(v); return true;
          default: return false;
        }
      }
      case Ou::Colonnes: return valeur(Genre::Texte, [&](ChangementsRecus::Valeur& x) { x.texte = r_.garder(v); });
      case Ou::Objet:
        if (genre_objet_ == Genre::Nul || objet_plein_) return false;
        objet_plein_ = true;
        if (genre_objet_ == Genre::Image) return garder_image(v);
        texte_objet_ = r_.garder(v);
        return true;
      default: return false;
    }
  }
  bool binary(binary_t&) { return false; }

  bool start_array(std::size_t) {
    // The only array accepted is the outermost one, so a column holding an array sends the packet
    // to the general reader.
    if (ou_ != Ou::Racine) return false;
    ou_ = Ou::Paquet;
    return true;
  }
  bool end_array() {
    if (ou_ != Ou::Paquet) return false;
    ou_ = Ou::Fini;
    return true;
  }
  bool start_object(std::size_t) {
    switch (ou_) {
      case Ou::Paquet:
        r_.changements_.push_back({});
        // The change's values will start at the current end of valeurs_. Changes never nest, so
        // its run stays contiguous until end_object counts it.
        r_.changements_.back().premiere = static_cast<std::uint32_t>(r_.valeurs_.size());
        vus_ = 0;
        ou_ = Ou::Changement;
        return true;
      case Ou::Changement:
        // Only "colonnes" may hold an object among the fields of a change.
        if (champ_ != Champ::Colonnes) return false;
        ou_ = Ou::Colonnes;
        return true;
      case Ou::Colonnes:
        genre_objet_ = Genre::Nul;
        objet_plein_ = false;
        // Must be cleared for each object: garder_image sets `octets` only when decoding succeeds,
        // so a flag left by an earlier picture would make an undecodable one point at the wrong
        // image.
        image_objet_ = {};
        ou_ = Ou::Objet;
        return true;
      default: return false;
    }
  }
  bool end_object() {
    switch (ou_) {
      case Ou::Changement: {
        constexpr unsigned requis = bit(Champ::Table) | bit(Champ::Uuid) | bit(Champ::Hlc);
        // The mask is 1 | 2 | 4 = 7. A change with only "table" and "hlc" has 5 and is refused.
        // "colonnes" is not required; without it the run of values is empty.
        if ((vus_ & requis) != requis) return false;
        auto& ch = r_.changements_.back();
        ch.nombre = static_cast<std::uint32_t>(r_.valeurs_.size() - ch.premiere);
        // A column name given twice is caught here rather than in key(), once the names are
        // sorted.
        if (!r_.ranger_dernier()) return false;
        ou_ = Ou::Paquet;
        return true;
      }
      case Ou::Colonnes: ou_ = Ou::Changement; return true;
      case Ou::Objet: {
        // An empty object has no value to keep and is refused.
        if (!objet_plein_) return false;
        // The state goes back to Colonnes before valeur is called, because valeur accepts nothing
        // elsewhere. nom_ still holds the column's name, as the keys inside the object do not
        // touch it.
        ou_ = Ou::Colonnes;
        const Tranche t = texte_objet_;
        const ChangementsRecus::Valeur image = image_objet_;
        return valeur(genre_objet_, [&](ChangementsRecus::Valeur& x) {
          if (genre_objet_ != Genre::Image) {
            x.texte = t;
          } else if (image.octets) {
            x.octets = true;
            x.image = image.image;
          } else {
            x.texte = image.texte;
          }
        });
      }
      default: return false;
    }
  }
  bool key(string_t& cle) {
    switch (ou_) {
      case Ou::Changement:
        if (cle == "table")
          champ_ = Champ::Table;
        else if (cle == "uuid")
          champ_ = Champ::Uuid;
        else if (cle == "hlc")
          champ_ = Champ::Hlc;
        else if (cle == "efface")
          champ_ = Champ::Efface;
        else if (cle == "colonnes")
          champ_ = Champ::Colonnes;
        else if (cle == "remplace")
          champ_ = Champ::Remplace;
        else if (cle == "base")
          champ_ = Champ::Base;
        else if (cle == "rang")
          champ_ = Champ::Rang;
        else if (cle == "redatee")
          champ_ = Champ::Redatee;
        else if (cle == "garde")
          champ_ = Champ::Garde;
        else
          return false;
        // A repeated key would overwrite a field or open a second run of columns, so the general
        // reader decides what it means.
        if (vus_ & bit(champ_)) return false;
        vus_ |= bit(champ_);
        return true;
      case Ou::Colonnes: nom_ = r_.nom(cle); return true;
      case Ou::Objet:
        // Only {"ref": text} and {"b64": text}.
        if (genre_objet_ != Genre::Nul) return false;
        if (cle == "ref")
          genre_objet_ = Genre::Reference;
        else if (cle == "b64") {
          genre_objet_ = Genre::Image;
          // The skip has to be requested at the key, before the parser reads the string that
          // follows. lecture_ is null when the text lacks a literal "b64"; a key spelt with
          // escapes can still arrive here, and its text then comes through string().
          if (lecture_) lecture_->sauter_chaine();
        } else
          return false;
        return true;
      default: return false;
    }
  }
  // The parser's message is dropped; the general reader parses the text again and gives the error
  // that is reported.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool fini() const { return ou_ == Ou::Fini; }

 private:
  using Tranche = ChangementsRecus::Tranche;
  // Normal path: Racine, Paquet, then Changement, Colonnes and Objet entered and left as objects
  // open and close, and Fini at the closing bracket. An event that does not fit the current state
  // returns false, which stops the parser.
  enum class Ou { Racine, Paquet, Changement, Colonnes, Objet, Fini };

  // A column's value; anywhere else it is not a packet of ours.
  template <class F = void (*)(ChangementsRecus::Valeur&)>
  bool valeur(
      Genre genre, F remplir = [](ChangementsRecus::Valeur&) {}) {
    if (ou_ != Ou::Colonnes) return false;
    ChangementsRecus::Valeur v;
    v.nom = nom_;
    v.genre = genre;
    remplir(v);
    r_.valeurs_.push_back(v);
    return true;
  }

  // A picture's text, stepped over by the parser (read by it when it holds an escape).
  bool garder_image(const string_t& v) {
    // The range is a position in texte_, so a skipped picture is decoded directly from the
    // packet's text without passing through a parser string.
    const auto plage = lecture_ ? lecture_->saut() : std::nullopt;
    r_.garder_image(image_objet_, plage ? texte_.substr(plage->debut, plage->longueur) : std::string_view(v));
    return true;
  }

  ChangementsRecus& r_;
  LectureJson* lecture_;
  std::string_view texte_;
  Ou ou_ = Ou::Racine;
  unsigned vus_ = 0;
  Champ champ_ = Champ::Table;
  std::uint32_t nom_ = 0;
  Genre genre_objet_ = Genre::Nul;
  bool objet_plein_ = false;
  Tranche texte_objet_;
  ChangementsRecus::Valeur image_objet_;  // a picture: its bytes, or its text
};

// Returns a position and a length rather than a pointer, so earlier slices stay right when the
// arena grows and moves.
ChangementsRecus::Tranche ChangementsRecus::garder(std::string_view texte) {
  const Tranche t{static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(texte.size())};
  arena_.append(texte);
  return t;
}

// Gives each distinct name one rank for the life of the tables. If "titre" comes first it gets 0,
// "texte" gets 1, and a later "titre" gets 0 again; equal ranks therefore mean equal names.
std::uint32_t ChangementsRecus::nom(const std::string& n) {
  const auto [it, nouveau] = rangs_noms_.try_emplace(n, static_cast<std::uint32_t>(noms_.size()));
  if (nouveau) noms_.push_back(n);
  return it->second;
}

// Text that does not decode is kept as it came instead of failing the packet; `octets` tells the
// readers which of the two forms is held.
void ChangementsRecus::garder_image(Valeur& v, std::string_view b64) {
  if (auto octets = lire_base64_standard(b64)) {
    v.octets = true;
    v.image = static_cast<std::uint32_t>(images_.size());
    images_.push_back(std::move(*octets));
  } else {
    v.texte = garder(b64);
  }
}

// Sorts the last change's run by name, the order the map of a Changement gives, then looks for
// equal neighbours. `premiere` and `nombre` must be set before the call. False means a duplicate
// name.
bool ChangementsRecus::ranger_dernier() {
  const Recu& ch = changements_.back();
  const auto debut = valeurs_.begin() + ch.premiere;
  const auto fin = debut + ch.nombre;
  std::sort(debut, fin, [&](const Valeur& a, const Valeur& b) { return noms_[a.nom] < noms_[b.nom]; });
  return std::adjacent_find(debut, fin, [](const Valeur& a, const Valeur& b) { return a.nom == b.nom; }) == fin;
}

// Takes the sizes noted before a packet and drops what came after. Names are not removed: a rank
// without users does no harm, and earlier values keep theirs.
void ChangementsRecus::retirer_depuis(std::size_t changements, std::size_t valeurs, std::size_t arena,
                                      std::size_t autres, std::size_t images) {
  changements_.resize(changements);
  valeurs_.resize(valeurs);
  arena_.resize(arena);
  autres_.resize(autres);
  images_.resize(images);
}

void ChangementsRecus::ajouter_valeur(std::uint32_t nom, const json::Json& j) {
  const VueValeur vue = vue_valeur(j);
  Valeur v;
  v.nom = nom;
  v.genre = vue.genre;
  switch (vue.genre) {
    case Genre::Nul: break;
    case Genre::Booleen:
    // Booleans share the integer field, as 1 or 0.
    case Genre::Entier: v.entier = vue.entier; break;
    case Genre::NonSigne: v.non_signe = vue.non_signe; break;
    case Genre::Reel: v.reel = vue.reel; break;
    case Genre::Texte:
    case Genre::Reference: v.texte = garder(vue.texte); break;
    case Genre::Image: garder_image(v, vue.texte); break;
    case Genre::Autre:
      // Only this route produces Autre, a value kept as its JSON tree; the event handler refuses
      // such shapes.
      v.autre = static_cast<std::uint32_t>(autres_.size());
      autres_.push_back(j);
      break;
  }
  valeurs_.push_back(v);
}

void ChangementsRecus::ajouter(const Changement& ch) {
  Recu r;
  r.table = garder(ch.table);
  r.uuid = garder(ch.uuid);
  r.hlc = garder(ch.hlc);
  r.remplace = garder(ch.remplace);
  r.base = garder(ch.base);
  r.rang = garder(ch.rang);
  r.efface = ch.efface;
  r.redatee = ch.redatee;
  r.garde = ch.garde;
  r.premiere = static_cast<std::uint32_t>(valeurs_.size());
  // The map keeps the names in byte order already.
  for (const auto& [n, v] : ch.colonnes) ajouter_valeur(nom(n), v);
  r.nombre = static_cast<std::uint32_t>(valeurs_.size() - r.premiere);
  changements_.push_back(r);
}

tl::expected<void, std::string> ChangementsRecus::lire_paquet(std::string_view texte) {
  // These sizes make a packet all or nothing. With 10 changes held and a bad third element in the
  // new packet, the two already added are removed and 10 remain.
  const std::size_t changements = changements_.size(), valeurs = valeurs_.size(), arena = arena_.size(),
                    autres = autres_.size(), images = images_.size();
  // What the general reader refuses before parsing is left to it.
  if (utf8::premier_octet_invalide(texte) == std::string_view::npos && texte.find('\0') == std::string_view::npos &&
      !texte.starts_with("\xEF\xBB\xBF")) {
    bool lu = false;
    // Stepping over a string costs the parser a call per byte: done only where a picture may be.
    if (texte.find("\"b64\"") == std::string_view::npos) {
      RemplisseurCompact remplisseur(*this, nullptr, texte);
      // The parser is told to refuse text after the array and to reject comments. fini() also
      // requires that the outer array was closed.
      lu = json::Json::sax_parse(texte.data(), texte.data() + texte.size(), &remplisseur,
                                 json::Json::input_format_t::json, true, false) &&
           remplisseur.fini();
    } else {
      LectureJson lecture(texte);
      RemplisseurCompact remplisseur(*this, &lecture, texte);
      lu = json::Json::sax_parse(lecture.debut(), lecture.fin(), &remplisseur, json::Json::input_format_t::json, true,
                                 false) &&
           remplisseur.fini();
    }
    if (lu) return {};
  }
  // The handler may have stopped halfway through a change, so its partial records must go before
  // the general reader adds the same packet again.
  retirer_depuis(changements, valeurs, arena, autres, images);
  auto tableau = json::lire(texte);
  if (!tableau) return tl::unexpected(std::move(tableau.error()));
  if (!tableau->is_array()) return tl::unexpected(std::string("un paquet est un tableau de changements"));
  for (auto& element : *tableau) {
    auto ch = changement_de_json(std::move(element));
    if (!ch) {
      retirer_depuis(changements, valeurs, arena, autres, images);
      return tl::unexpected(std::move(ch.error().texte));
    }
    ajouter(*ch);
  }
  return {};
}

// The texts are views into the tables, not copies; adding a packet may move the arena and leave
// them dangling.
ChangementsRecus::Vue ChangementsRecus::vue(std::size_t rang) const {
  const Recu& r = changements_[rang];
  return {texte(r.table), texte(r.uuid), texte(r.hlc), r.efface, texte(r.remplace),
          texte(r.base),  texte(r.rang), r.redatee,    r.garde};
}

void ChangementsRecus::colonnes(std::size_t rang, std::vector<ColonneVue>& sortie) const {
  // The caller's vector is cleared and refilled, so one vector can serve change after change
  // without a new allocation each time.
  sortie.clear();
  const Recu& r = changements_[rang];
  for (std::uint32_t i = r.premiere; i < r.premiere + r.nombre; ++i) {
    const Valeur& v = valeurs_[i];
    ColonneVue c{noms_[v.nom], {}};
    c.valeur.genre = v.genre;
    switch (v.genre) {
      case Genre::Nul: break;
      case Genre::Booleen:
      case Genre::Entier: c.valeur.entier = v.entier; break;
      case Genre::NonSigne: c.valeur.non_signe = v.non_signe; break;
      case Genre::Reel: c.valeur.reel = v.reel; break;
      case Genre::Texte:
      case Genre::Reference: c.valeur.texte = texte(v.texte); break;
      case Genre::Image:
        c.valeur.octets = v.octets;
        // The same field carries raw bytes when `octets` is true and base64 text otherwise, so a
        // reader must check the flag first.
        c.valeur.texte = v.octets ? std::string_view(images_[v.image]) : texte(v.texte);
        break;
      case Genre::Autre: c.valeur.autre = &autres_[v.autre]; break;
    }
    sortie.push_back(c);
  }
}

// Builds an independent copy that no longer depends on the tables. References and pictures get
// their {"ref": …} and {"b64": …} objects back, with decoded images encoded again.
Changement ChangementsRecus::changement(std::size_t rang) const {
  const Recu& r = changements_[rang];
  Changement ch{
      std::string(texte(r.table)),    std::string(texte(r.uuid)), std::string(texte(r.hlc)),  r.efface,  {},
      std::string(texte(r.remplace)), std::string(texte(r.base)), std::string(texte(r.rang)), r.redatee, r.garde};
  for (std::uint32_t i = r.premiere; i < r.premiere + r.nombre; ++i) {
    const Valeur& v = valeurs_[i];
    json::Json j;
    switch (v.genre) {
      case Genre::Nul: break;
      case Genre::Booleen: j = v.entier != 0; break;
      case Genre::Entier: j = v.entier; break;
      case Genre::NonSigne: j = v.non_signe; break;
      case Genre::Reel: j = v.reel; break;
      case Genre::Texte: j = std::string(texte(v.texte)); break;
      case Genre::Reference: j = json::Json::object({{"ref", std::string(texte(v.texte))}}); break;
      case Genre::Image:
        j = json::Json::object({{"b64", v.octets ? base64_standard(images_[v.image]) : std::string(texte(v.texte))}});
        break;
      case Genre::Autre: j = autres_[v.autre]; break;
    }
    // Names within a change are unique, which both routes guarantee, so emplace drops no value.
    ch.colonnes.emplace(noms_[v.nom], std::move(j));
  }
  return ch;
}

}  // namespace zarn::synchro
