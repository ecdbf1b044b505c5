#include "noyau/synchro/page_nuage.hpp"

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "noyau/lecture_json.hpp"
#include "noyau/secret.hpp"
#include "types/json.hpp"

namespace zarn::synchro {

namespace {

// What an open object or list of the page is.
enum class Cadre : std::uint8_t { Page, Liste, Paquet, Autre };

// The parser's events, followed through the page's shape. A packet's base64 text is stepped over
// by the parser and decoded from the file as it is read there, so that its bytes alone are held;
// the packet is kept once its object closes.
class LecteurPage {
 public:
  using Json = json::Json;

  LecteurPage(PageNuage& page, const FichierDeverse& fichier, LectureJson& lecture)
      : page_(page), fichier_(fichier), lecture_(lecture) {}

  bool null() { return scalaire(); }
  bool boolean(bool v) {
    if (dans(Cadre::Page, "suite")) {
      suite_ = v;
      return true;
    }
    return scalaire();
  }
  bool number_integer(Json::number_integer_t) { return scalaire(); }
  bool number_unsigned(Json::number_unsigned_t v) {
    if (dans(Cadre::Paquet, "numero")) {
      numero_ = v;
      return true;
    }
    return scalaire();
  }
  bool number_float(Json::number_float_t, const Json::string_t&) { return scalaire(); }
  bool binary(Json::binary_t&) { return scalaire(); }
  bool string(Json::string_t& v) {
    if (dans(Cadre::Paquet, "donnees")) {
      if (const auto plage = lecture_.saut()) return decoder(*plage);
      donnees_vues_ = true;
      octets_ = lire_base64_standard(v);
      return true;
    }
    if (dans(Cadre::Paquet, "appareil")) {
      appareil_ = std::move(v);
      return true;
    }
    return scalaire();
  }

  bool start_object(std::size_t) {
    if (pile_.empty()) return ouvrir(Cadre::Page, true);
    if (pile_.back().genre == Cadre::Liste) {
      numero_.reset();
      donnees_vues_ = false;
      octets_.reset();
      appareil_.reset();
      return ouvrir(Cadre::Paquet, true);
    }
    return valeur_composee(true);
  }
  bool start_array(std::size_t) {
    if (pile_.empty()) return refuser("objet JSON attendu");
    if (dans(Cadre::Page, "paquets")) {
      paquets_vus_ = true;
      return ouvrir(Cadre::Liste, false);
    }
    return valeur_composee(false);
  }
  bool end_object() {
    const Cadre genre = pile_.back().genre;
    pile_.pop_back();
    return genre == Cadre::Paquet ? garder_paquet() : true;
  }
  bool end_array() {
    pile_.pop_back();
    return true;
  }
  bool key(Json::string_t& cle) {
    auto& cadre = pile_.back();
    if (!cadre.cles.insert(cle).second) return refuser("clé « " + cle + " » en double");
    cadre.cle = std::move(cle);
    if (dans(Cadre::Paquet, "donnees")) lecture_.sauter_chaine();
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    syntaxe_ = e.what();
    return false;
  }

  // The reader's own refusal (the page's shape, a packet's bytes): never the cut's doing.
  std::optional<Erreur> refus;
  // The JSON parser's: the text is not JSON, or ends too soon.
  std::optional<std::string> syntaxe_;

  bool paquets_vus() const { return paquets_vus_; }
  const std::optional<bool>& suite() const { return suite_; }

 private:
  struct Ouvert {
    Cadre genre;
    bool objet;
    std::set<std::string> cles;
    std::string cle;  // the key whose value comes next
  };

  bool dans(Cadre genre, std::string_view cle) const {
    return !pile_.empty() && pile_.back().genre == genre && pile_.back().cle == cle;
  }

  bool ouvrir(Cadre genre, bool objet) {
    if (pile_.size() >= json::PROFONDEUR_MAX) return refuser("page trop profonde");
    pile_.push_back({genre, objet, {}, {}});
    return true;
  }

  // A value of a known key must be of that key's type; any other is skipped whatever it holds.
  std::optional<std::string> type_attendu() const {
    if (pile_.empty()) return "objet JSON attendu";
    const auto& cadre = pile_.back();
    switch (cadre.genre) {
      case Cadre::Page:
        if (cadre.cle == "paquets") return "« paquets » doit être une liste";
        if (cadre.cle == "suite") return "« suite » doit être true ou false";
        return std::nullopt;
      case Cadre::Liste: return "chaque paquet doit être un objet";
      case Cadre::Paquet:
        if (cadre.cle == "numero") return "« numero » doit être un entier de 0 à 18446744073709551615";
        if (cadre.cle == "donnees" || cadre.cle == "appareil") return "« " + cadre.cle + " » doit être un texte";
        return std::nullopt;
      case Cadre::Autre: return std::nullopt;
    }
    return std::nullopt;
  }

  bool scalaire() {
    if (auto refus = type_attendu()) return refuser(std::move(*refus));
    return true;
  }
  bool valeur_composee(bool objet) {
    if (auto refus = type_attendu()) return refuser(std::move(*refus));
    return ouvrir(Cadre::Autre, objet);
  }

  // The packet's text, stepped over in the file, read from there into its bytes: room for them
  // once, and no copy of the text.
  bool decoder(LectureJson::Plage plage) {
    donnees_vues_ = true;
    std::string octets;
    octets.reserve(static_cast<std::size_t>(plage.longueur / 4 * 3));
    LecteurBase64 base64(octets);
    if (auto lu = fichier_.lire_plage(plage.debut, plage.longueur,
                                      [&](std::string_view morceau) { return base64.ajouter(morceau); });
        !lu) {
      refus = std::move(lu.error());
      return false;
    }
    if (base64.finir()) octets_ = std::move(octets);
    return true;
  }

  bool garder_paquet() {
    for (const auto& [present, cle] : {std::pair{numero_.has_value(), "numero"}, std::pair{donnees_vues_, "donnees"},
                                       std::pair{appareil_.has_value(), "appareil"}})
      if (!present) return refuser(std::string("champ « ") + cle + " » manquant");
    if (!octets_) {
      refus =
          Erreur::synchro("base64 invalide dans le paquet " + std::to_string(*numero_), CauseSynchro::PaquetIllisible);
      return false;
    }
    page_.paquets.push_back({*numero_, std::move(*appareil_), std::move(*octets_)});
    octets_.reset();
    return true;
  }

  bool refuser(std::string raison) {
    refus = Erreur::synchro("page de paquets : " + std::move(raison), CauseSynchro::Service);
    return false;
  }

  PageNuage& page_;
  const FichierDeverse& fichier_;
  LectureJson& lecture_;
  std::vector<Ouvert> pile_;
  bool paquets_vus_ = false;
  std::optional<bool> suite_;
  std::optional<std::uint64_t> numero_;
  bool donnees_vues_ = false;
  std::optional<std::string> octets_;  // none when the text is no canonical base64
  std::optional<std::string> appareil_;
};

}  // namespace

Resultat<PageNuage> lire_page_nuage(const FichierDeverse& fichier, bool coupee) {
  PageNuage page;
  LectureJson lecture(fichier);
  LecteurPage lecteur(page, fichier, lecture);
  json::Json::sax_parse(lecture.debut(), lecture.fin(), &lecteur, json::Json::input_format_t::json, true, false);
  if (lecture.echec()) return Echec(*lecture.echec());
  if (lecteur.refus) return Echec(std::move(*lecteur.refus));
  if (coupee) {
    // Cut short: only where the text stops may it stop reading as JSON.
    if (lecteur.syntaxe_ && lecture.lus() < fichier.taille())
      return Echec(Erreur::synchro("page de paquets : " + *lecteur.syntaxe_, CauseSynchro::Service));
    page.suite = true;
    return page;
  }
  if (lecteur.syntaxe_) return Echec(Erreur::synchro("page de paquets : " + *lecteur.syntaxe_, CauseSynchro::Service));
  if (!lecteur.paquets_vus())
    return Echec(Erreur::synchro("page de paquets : champ « paquets » manquant", CauseSynchro::Service));
  if (!lecteur.suite())
    return Echec(Erreur::synchro("page de paquets : champ « suite » manquant", CauseSynchro::Service));
  page.suite = *lecteur.suite();
  return page;
}

}  // namespace zarn::synchro
