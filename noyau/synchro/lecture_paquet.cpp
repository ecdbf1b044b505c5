#include "noyau/synchro/lecture_paquet.hpp"

#include <cstdint>
#include <utility>

#include "types/utf8.hpp"

namespace zarn::synchro {

namespace {

using json::Json;

enum class Champ { Table, Uuid, Hlc, Efface, Colonnes };
constexpr unsigned bit(Champ c) { return 1u << static_cast<unsigned>(c); }

// Parser events straight into changes. Any event that a packet written by this engine does not
// hold stops the parse: the caller then reads the text the general way.
class Remplisseur {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit Remplisseur(std::vector<Changement>& sortie) : sortie_(sortie) {}

  bool null() { return placer(Json(nullptr)) != nullptr; }
  bool boolean(bool v) {
    if (ou_ != Ou::Changement) return placer(Json(v)) != nullptr;
    if (champ_ != Champ::Efface) return false;
    ch_.efface = v;
    return true;
  }
  bool number_integer(number_integer_t v) { return placer(Json(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return placer(Json(v)) != nullptr; }
  bool number_float(number_float_t v, const string_t&) { return placer(Json(v)) != nullptr; }
  bool string(string_t& v) {
    if (ou_ != Ou::Changement) return placer(Json(std::move(v))) != nullptr;
    switch (champ_) {
      case Champ::Table: ch_.table = std::move(v); return true;
      case Champ::Uuid: ch_.uuid = std::move(v); return true;
      case Champ::Hlc: ch_.hlc = std::move(v); return true;
      default: return false;
    }
  }
  bool binary(binary_t&) { return false; }

  bool start_array(std::size_t) {
    if (ou_ == Ou::Racine) {
      ou_ = Ou::Paquet;
      return true;
    }
    return ouvrir(Json::value_t::array);
  }
  bool end_array() {
    if (ou_ == Ou::Paquet) {
      ou_ = Ou::Fini;
      return true;
    }
    return fermer();
  }
  bool start_object(std::size_t) {
    if (ou_ == Ou::Paquet) {
      ch_ = Changement{};
      vus_ = 0;
      ou_ = Ou::Changement;
      return true;
    }
    if (ou_ == Ou::Changement) {
      if (champ_ != Champ::Colonnes) return false;
      ou_ = Ou::Colonnes;
      return true;
    }
    return ouvrir(Json::value_t::object);
  }
  bool end_object() {
    if (ou_ == Ou::Changement) {
      constexpr unsigned requis = bit(Champ::Table) | bit(Champ::Uuid) | bit(Champ::Hlc);
      if ((vus_ & requis) != requis) return false;
      sortie_.push_back(std::move(ch_));
      ou_ = Ou::Paquet;
      return true;
    }
    if (ou_ == Ou::Colonnes) {
      ou_ = Ou::Changement;
      return true;
    }
    return fermer();
  }
  bool key(string_t& cle) {
    switch (ou_) {
      case Ou::Changement: {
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
        else
          return false;
        if (vus_ & bit(champ_)) return false;
        vus_ |= bit(champ_);
        return true;
      }
      case Ou::Colonnes:
        if (ch_.colonnes.contains(cle)) return false;
        colonne_ = std::move(cle);
        return true;
      case Ou::Valeur: {
        Cadre& c = pile_.back();
        if (c.valeur->contains(cle)) return false;
        c.cle = std::move(cle);
        return true;
      }
      default: return false;
    }
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  bool fini() const { return ou_ == Ou::Fini; }

 private:
  enum class Ou { Racine, Paquet, Changement, Colonnes, Valeur, Fini };
  // Column values are null, numbers, texts or small objects ({"ref": …}, {"b64": …}).
  static constexpr std::size_t PROFONDEUR_VALEUR = 32;

  struct Cadre {
    Json* valeur;
    std::string cle;
  };

  // A value in a column or inside one; anywhere else it is not a packet of ours.
  Json* placer(Json&& v) {
    if (ou_ == Ou::Colonnes) return &ch_.colonnes.emplace(std::move(colonne_), std::move(v)).first->second;
    if (ou_ != Ou::Valeur) return nullptr;
    Cadre& c = pile_.back();
    if (c.valeur->is_array()) {
      auto& tableau = c.valeur->get_ref<Json::array_t&>();
      tableau.push_back(std::move(v));
      return &tableau.back();
    }
    auto& objet = c.valeur->get_ref<Json::object_t&>();
    return &objet.emplace(std::move(c.cle), std::move(v)).first->second;
  }

  bool ouvrir(Json::value_t genre) {
    if (pile_.size() >= PROFONDEUR_VALEUR) return false;
    Json* v = placer(Json(genre));
    if (!v) return false;
    pile_.push_back(Cadre{v, {}});
    ou_ = Ou::Valeur;
    return true;
  }

  bool fermer() {
    if (ou_ != Ou::Valeur) return false;
    pile_.pop_back();
    if (pile_.empty()) ou_ = Ou::Colonnes;
    return true;
  }

  std::vector<Changement>& sortie_;
  Ou ou_ = Ou::Racine;
  Changement ch_;
  unsigned vus_ = 0;
  Champ champ_ = Champ::Table;
  std::string colonne_;
  std::vector<Cadre> pile_;
};

bool lu_directement(std::string_view texte, std::vector<Changement>& sortie) {
  // What the general reader refuses before parsing: left to it.
  if (utf8::premier_octet_invalide(texte) != std::string_view::npos || texte.find('\0') != std::string_view::npos ||
      texte.starts_with("\xEF\xBB\xBF"))
    return false;
  Remplisseur remplisseur(sortie);
  return Json::sax_parse(texte.data(), texte.data() + texte.size(), &remplisseur, Json::input_format_t::json, true,
                         false) &&
         remplisseur.fini();
}

}  // namespace

tl::expected<void, std::string> lire_paquet(std::string_view texte, std::vector<Changement>& sortie) {
  const std::size_t avant = sortie.size();
  if (lu_directement(texte, sortie)) return {};
  sortie.resize(avant);
  auto tableau = json::lire(texte);
  if (!tableau) return tl::unexpected(std::move(tableau.error()));
  if (!tableau->is_array()) return tl::unexpected(std::string("un paquet est un tableau de changements"));
  for (auto& element : *tableau) {
    auto ch = changement_de_json(std::move(element));
    if (!ch) {
      sortie.resize(avant);
      return tl::unexpected(std::move(ch.error().texte));
    }
    sortie.push_back(std::move(*ch));
  }
  return {};
}

}  // namespace zarn::synchro
