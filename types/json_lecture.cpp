// Strict reader on nlohmann's SAX interface: the values are built here so that a key given
// twice is seen as it arrives, with its place in the document.
#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "types/json.hpp"
#include "types/json_cueillette.hpp"
#include "types/utf8.hpp"

namespace zarn::json {

namespace {

using Genre = ErreurLecture::Genre;

// An iterator over the text that tells how far the parser has read, so that a duplicate key
// can be placed: when the key arrives, the parser has just read its closing quote.
class CurseurCompte {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CurseurCompte(const char* p, const char** lu) : p_(p), lu_(lu) {}
  reference operator*() const { return *p_; }
  CurseurCompte& operator++() {
    ++p_;
    *lu_ = p_;
    return *this;
  }
  CurseurCompte operator++(int) {
    auto copie = *this;
    ++*this;
    return copie;
  }
  bool operator==(const CurseurCompte& autre) const { return p_ == autre.p_; }
  bool operator!=(const CurseurCompte& autre) const { return p_ != autre.p_; }

 private:
  const char* p_;
  const char** lu_;
};

std::string segment_pointeur(std::string_view cle) {
  std::string s;
  s.reserve(cle.size() + 1);
  s += '/';
  for (char c : cle) {
    if (c == '~')
      s += "~0";
    else if (c == '/')
      s += "~1";
    else
      s += c;
  }
  return s;
}

std::string dans(const std::string& chemin) { return chemin.empty() ? "à la racine" : "dans " + chemin; }

template <class J>
class Constructeur {
 public:
  using number_integer_t = typename J::number_integer_t;
  using number_unsigned_t = typename J::number_unsigned_t;
  using number_float_t = typename J::number_float_t;
  using string_t = typename J::string_t;
  using binary_t = typename J::binary_t;

  Constructeur(std::string_view texte, const RegleDoublons& regle, const char** lu,
               const Cueillette* cueillette = nullptr)
      : texte_(texte), regle_(regle), lu_(lu), cueillette_(cueillette) {}

  bool null() { return scalaire(J(nullptr)); }
  bool boolean(bool v) { return scalaire(J(v)); }
  bool number_integer(number_integer_t v) { return scalaire(J(v)); }
  bool number_unsigned(number_unsigned_t v) { return scalaire(J(v)); }
  bool number_float(number_float_t v, const string_t&) { return scalaire(J(v)); }
  bool string(string_t& v) { return scalaire(J(std::move(v))); }
  bool binary(binary_t& v) { return scalaire(J::binary(std::move(v))); }

  bool start_object(std::size_t) { return ouvrir(J::value_t::object); }
  bool start_array(std::size_t) { return ouvrir(J::value_t::array); }
  bool end_object() {
    // Only now: every value of a marked key had to be read, and the last one replaced the others.
    Cadre& cadre = pile_.back();
    for (const auto& cle : cadre.marquees) (*cadre.valeur)[cle] = J(J::value_t::discarded);
    pile_.pop_back();
    element_lu();
    return true;
  }
  bool end_array() {
    pile_.pop_back();
    element_lu();
    return true;
  }

  bool key(string_t& cle) {
    Cadre& cadre = pile_.back();
    bool deja;
    if constexpr (std::is_same_v<J, JsonOrdonne>)
      deja = cadre.deja_vue(cle);
    else
      deja = cadre.valeur->contains(cle);
    const Doublons choix = deja ? regle_(chemin_ouvert()) : Doublons::Refuser;
    if (deja && choix == Doublons::Refuser) {
      erreur_.genre = Genre::Doublon;
      erreur_.octet = position_lue();
      erreur_.chemin = chemin_ouvert();
      erreur_.cle = cle;
      erreur_.message =
          "clé « " + cle + " » en double " + dans(erreur_.chemin) + " (octet " + std::to_string(erreur_.octet) + ")";
      return false;
    }
    cadre.cle = std::move(cle);
    // GarderTous appends the value as one more member of an ordered object.
    cadre.doublon = deja && (choix == Doublons::GarderDernier || choix == Doublons::Marquer);
    if (deja && choix == Doublons::Marquer &&
        std::find(cadre.marquees.begin(), cadre.marquees.end(), cadre.cle) == cadre.marquees.end())
      cadre.marquees.push_back(cadre.cle);
    return true;
  }

  bool parse_error(std::size_t position, const std::string& dernier, const nlohmann::detail::exception& ex) {
    // The position counts the bytes read, the failing one included.
    erreur_.octet = position > 0 ? position - 1 : 0;
    erreur_.chemin = chemin_ouvert();
    if (ex.id == 406) {
      // The number has been read whole: point at its first byte.
      erreur_.genre = Genre::Nombre;
      erreur_.octet = position >= dernier.size() ? position - dernier.size() : 0;
      erreur_.message = "nombre hors des limites d'un flottant 64 bits à l'octet " + std::to_string(erreur_.octet) +
                        " : « " + dernier + " »";
      return false;
    }
    const bool fin = erreur_.octet >= texte_.size();
    const std::string ou = fin ? "à la fin du texte" : "à l'octet " + std::to_string(erreur_.octet);
    if (racine_faite_ && pile_.empty()) {
      erreur_.genre = Genre::Suite;
      erreur_.message = "caractères en trop après le document JSON " + ou;
    } else if (texte_.find_first_not_of(" \t\n\r") == std::string_view::npos) {
      erreur_.genre = Genre::Syntaxe;
      erreur_.message = "document JSON vide";
    } else {
      erreur_.genre = Genre::Syntaxe;
      erreur_.message = "JSON mal formé " + ou;
      if (!fin) erreur_.message += " près de « " + voisinage(erreur_.octet) + " »";
      if (!erreur_.chemin.empty()) erreur_.message += " (" + dans(erreur_.chemin) + ")";
    }
    return false;
  }

  bool en_erreur() const { return !erreur_.message.empty(); }
  ErreurLecture& erreur() { return erreur_; }
  J& racine() { return racine_; }

 private:
  struct Cadre {
    J* valeur;
    string_t cle;                    // object: the key whose value comes next
    bool doublon = false;            // the value replaces the one already under that key
    std::vector<string_t> marquees;  // Marquer: the keys given twice, marked when the object closes
    // Ordered objects only, whose lookup is linear: the keys of a large one, made when it grows.
    std::unordered_set<string_t> cles;

    // Whether the object already holds the key; every key of an ordered object passes here.
    bool deja_vue(const string_t& cle) {
      auto& membres = valeur->template get_ref<typename J::object_t&>();
      if (cles.empty()) {
        if (membres.size() < CLES_CHERCHEES_SUR_PLACE)
          return std::any_of(membres.begin(), membres.end(), [&](const auto& m) { return m.first == cle; });
        for (const auto& m : membres) cles.insert(m.first);
      }
      return !cles.insert(cle).second;
    }
  };
  // A small object is searched in place: no set to build for the many records of a few keys.
  static constexpr std::size_t CLES_CHERCHEES_SUR_PLACE = 16;

  // A few bytes before and after the failing one, cut on character boundaries.
  std::string voisinage(std::size_t octet) const {
    const auto suite = [&](std::size_t i) {
      return i < texte_.size() && (static_cast<unsigned char>(texte_[i]) & 0xC0) == 0x80;
    };
    std::size_t debut = octet > 8 ? octet - 8 : 0;
    while (suite(debut)) ++debut;
    std::size_t fin = std::min(texte_.size(), octet + 8);
    while (suite(fin)) ++fin;
    return std::string(texte_.substr(debut, fin - debut));
  }

  std::size_t position_lue() const { return static_cast<std::size_t>(*lu_ - texte_.data()); }

  std::string chemin_ouvert() const {
    std::string chemin;
    for (std::size_t i = 0; i + 1 < pile_.size(); ++i) {
      const Cadre& c = pile_[i];
      if (c.valeur->is_object())
        chemin += segment_pointeur(c.cle);
      else {
        chemin += '/';
        chemin += std::to_string(c.valeur->size() - 1);
      }
    }
    return chemin;
  }

  bool scalaire(J&& v) {
    if (!placer(std::move(v))) return false;
    element_lu();
    return true;
  }

  // A value has just been read whole: when it is an element of an array at the depth asked
  // for, the reader of the records takes it.
  void element_lu() {
    if constexpr (std::is_same_v<J, JsonOrdonne>) {
      if (!cueillette_ || pile_.size() != cueillette_->profondeur + 1) return;
      J& tableau = *pile_.back().valeur;
      if (!tableau.is_array()) return;
      std::vector<std::string> chemin;
      chemin.reserve(cueillette_->profondeur);
      for (std::size_t i = 0; i + 1 < pile_.size(); ++i) {
        const Cadre& c = pile_[i];
        chemin.push_back(c.valeur->is_object() ? std::string(c.cle) : std::to_string(c.valeur->size() - 1));
      }
      cueillette_->prendre(chemin, tableau, tableau.size() - 1);
    }
  }

  bool ouvrir(typename J::value_t genre) {
    J* v = placer(J(genre));
    if (!v) return false;
    if (pile_.size() >= PROFONDEUR_MAX) {
      erreur_.genre = Genre::Profondeur;
      erreur_.octet = position_lue() > 0 ? position_lue() - 1 : 0;
      erreur_.chemin = chemin_ouvert();
      erreur_.message = "document JSON trop imbriqué (plus de " + std::to_string(PROFONDEUR_MAX) +
                        " niveaux) à l'octet " + std::to_string(erreur_.octet);
      return false;
    }
    pile_.push_back(Cadre{v, {}, false, {}, {}});
    return true;
  }

  // Puts a value where the document is: the top, the next element of an array, or the value
  // of the last key read. Pointers stay valid: a parent is not touched while a child is open.
  J* placer(J&& v) {
    if (pile_.empty()) {
      racine_ = std::move(v);
      racine_faite_ = true;
      return &racine_;
    }
    Cadre& c = pile_.back();
    if (c.valeur->is_array()) {
      auto& tableau = c.valeur->template get_ref<typename J::array_t&>();
      tableau.push_back(std::move(v));
      return &tableau.back();
    }
    auto& objet = c.valeur->template get_ref<typename J::object_t&>();
    if constexpr (std::is_same_v<J, JsonOrdonne>) {
      if (c.doublon) {
        // The last value wins and keeps the place of the first.
        J& cible = objet.find(c.cle)->second;
        cible = std::move(v);
        return &cible;
      }
      auto& elements = static_cast<std::vector<typename JsonOrdonne::object_t::value_type>&>(objet);
      elements.emplace_back(c.cle, std::move(v));
      return &elements.back().second;
    } else {
      J& cible = objet[c.cle];
      cible = std::move(v);
      return &cible;
    }
  }

  std::string_view texte_;
  const RegleDoublons& regle_;
  const char** lu_;
  const Cueillette* cueillette_;
  std::vector<Cadre> pile_;
  J racine_;
  bool racine_faite_ = false;
  ErreurLecture erreur_;
};

template <class J>
tl::expected<J, ErreurLecture> lire_strict(std::string_view texte, const RegleDoublons& doublons,
                                           const Cueillette* cueillette = nullptr) {
  if (const auto mauvais = utf8::premier_octet_invalide(texte); mauvais != std::string_view::npos) {
    ErreurLecture e;
    e.genre = Genre::Utf8;
    e.octet = mauvais;
    e.message = "texte UTF-8 invalide à l'octet " + std::to_string(mauvais);
    return tl::unexpected(std::move(e));
  }
  // The parser takes a NUL byte for the end of the text: what follows would go unseen.
  if (const auto nul = texte.find('\0'); nul != std::string_view::npos) {
    auto avant = lire_strict<J>(texte.substr(0, nul), doublons, cueillette);
    if (!avant && avant.error().octet < nul) return avant;
    ErreurLecture e;
    e.genre = avant ? Genre::Suite : Genre::Syntaxe;
    e.octet = nul;
    e.message = avant ? "caractères en trop après le document JSON à l'octet " + std::to_string(nul)
                      : "JSON mal formé à l'octet " + std::to_string(nul) + " : caractère nul";
    return tl::unexpected(std::move(e));
  }
  // The parser would skip a byte order mark; a document starts with white space or a value.
  if (texte.substr(0, 3) == "\xEF\xBB\xBF") {
    ErreurLecture e;
    e.message = "JSON mal formé à l'octet 0 : marque d'ordre des octets (BOM) refusée";
    return tl::unexpected(std::move(e));
  }
  const char* lu = texte.data();
  Constructeur<J> constructeur(texte, doublons, &lu, cueillette);
  CurseurCompte debut(texte.data(), &lu), fin(texte.data() + texte.size(), &lu);
  const bool ok = J::sax_parse(debut, fin, &constructeur, nlohmann::json::input_format_t::json, true, false);
  if (!ok || constructeur.en_erreur()) {
    if (!constructeur.en_erreur()) constructeur.erreur().message = "JSON mal formé";
    return tl::unexpected(std::move(constructeur.erreur()));
  }
  return std::move(constructeur.racine());
}

// The parser's events counted, nothing kept: how deep the document is, and where it stopped.
class Verificateur {
 public:
  Verificateur(const char* debut, const char** lu) : debut_(debut), lu_(lu) {}

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
  bool string(Json::string_t&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool key(Json::string_t&) { return true; }
  bool start_object(std::size_t) { return ouvrir(); }
  bool start_array(std::size_t) { return ouvrir(); }
  bool end_object() { return fermer(); }
  bool end_array() { return fermer(); }
  bool parse_error(std::size_t position, const std::string& dernier, const nlohmann::detail::exception& ex) {
    // As the strict reader places it: a number out of range at its first byte.
    if (ex.id == 406)
      arret_ = position >= dernier.size() ? position - dernier.size() : 0;
    else
      arret_ = position > 0 ? position - 1 : 0;
    return false;
  }

  std::optional<std::size_t> arret() const { return arret_; }

 private:
  bool ouvrir() {
    if (profondeur_ >= PROFONDEUR_MAX) {
      const auto lu = static_cast<std::size_t>(*lu_ - debut_);
      arret_ = lu > 0 ? lu - 1 : 0;
      return false;
    }
    ++profondeur_;
    return true;
  }
  bool fermer() {
    --profondeur_;
    return true;
  }

  const char* debut_;
  const char** lu_;
  std::size_t profondeur_ = 0;
  std::optional<std::size_t> arret_;
};

RegleDoublons partout(Doublons doublons) {
  return [doublons](std::string_view) { return doublons; };
}

}  // namespace

tl::expected<Json, ErreurLecture> lire_detail(std::string_view texte, const RegleDoublons& regle) {
  return lire_strict<Json>(texte, regle);
}

tl::expected<JsonOrdonne, ErreurLecture> lire_ordonne_detail(std::string_view texte, const RegleDoublons& regle) {
  return lire_strict<JsonOrdonne>(texte, regle);
}

tl::expected<Json, ErreurLecture> lire_detail(std::string_view texte, Doublons doublons) {
  return lire_strict<Json>(texte, partout(doublons));
}

tl::expected<JsonOrdonne, ErreurLecture> lire_ordonne_detail(std::string_view texte, Doublons doublons) {
  return lire_strict<JsonOrdonne>(texte, partout(doublons));
}

std::optional<std::size_t> arret_lecture(std::string_view texte) {
  if (texte.substr(0, 3) == "\xEF\xBB\xBF") return 0;
  const char* lu = texte.data();
  Verificateur verificateur(texte.data(), &lu);
  CurseurCompte debut(texte.data(), &lu), fin(texte.data() + texte.size(), &lu);
  const bool ok = Json::sax_parse(debut, fin, &verificateur, nlohmann::json::input_format_t::json, true, false);
  if (!ok) return verificateur.arret().value_or(static_cast<std::size_t>(lu - texte.data()));
  // The parser takes a NUL byte for the end of the text: stopping short of the end is one.
  const auto jusqua = static_cast<std::size_t>(lu - texte.data());
  if (jusqua < texte.size() || (jusqua > 0 && texte[jusqua - 1] == '\0')) return jusqua > 0 ? jusqua - 1 : 0;
  return std::nullopt;
}

tl::expected<JsonOrdonne, ErreurLecture> lire_ordonne_cueilli(std::string_view texte, Doublons doublons,
                                                              const Cueillette& cueillette) {
  return lire_strict<JsonOrdonne>(texte, partout(doublons), &cueillette);
}

tl::expected<Json, std::string> lire(std::string_view texte, Doublons doublons) {
  auto r = lire_strict<Json>(texte, partout(doublons));
  if (!r) return tl::unexpected(std::move(r.error().message));
  return std::move(*r);
}

tl::expected<JsonOrdonne, std::string> lire_ordonne(std::string_view texte, Doublons doublons) {
  auto r = lire_strict<JsonOrdonne>(texte, partout(doublons));
  if (!r) return tl::unexpected(std::move(r.error().message));
  return std::move(*r);
}

std::optional<std::int64_t> entier_signe(const Json& valeur) {
  if (valeur.is_number_unsigned()) {
    const auto n = valeur.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (valeur.is_number_integer()) return valeur.get<std::int64_t>();
  return std::nullopt;
}

}  // namespace zarn::json
