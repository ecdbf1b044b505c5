#include "types/atelier.hpp"

#include <algorithm>
#include <bitset>
#include <limits>
#include <unordered_map>

#include <unicode/uchar.h>

#include "types/casse.hpp"
#include "types/json_champs.hpp"
#include "types/json_direct.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

// Stems, or whole words when they end with "=". Lower case, no accents.
constexpr std::string_view MOTS_SYMBOLE[] = {"symbol",   "objet",      "motif",  "embleme",  "talisman", "pendentif",
                                             "collier",  "cicatric",   "object", "necklace", "scar",     "objeto",
                                             "cicatriz", "gegenstand", "narbe",  "oggetto",  "cicatrice"};

struct MotsEtape {
  std::string_view cle;
  std::span<const std::string_view> mots;
};
constexpr std::string_view MOTS_FAIBLESSE[] = {"faibless", "defaut", "peur",    "besoin", "weak",    "flaw",
                                               "fear",     "need",   "debilid", "miedo",  "fraquez", "medo",
                                               "schwach",  "angst",  "debolez", "paura"};
constexpr std::string_view MOTS_DESIR[] = {"veut", "desir",  "reve=",  "reves=", "rever=", "objectif",
                                           "want", "desire", "dream",  "goal",   "quiere", "sueno",
                                           "quer", "sonho",  "wunsch", "traum",  "vuole",  "sogno"};
constexpr std::string_view MOTS_ADVERSAIRE[] = {"adversair", "ennemi",  "rival",   "mechant",  "oppos",
                                                "enemy",     "villain", "enemigo", "inimigo",  "vilao",
                                                "gegner",    "feind",   "nemico",  "avversari"};
constexpr std::string_view MOTS_PLAN[] = {"plan=",  "plans=", "strateg",   "piege", "ruse",    "trap",
                                          "scheme", "trampa", "armadilha", "falle", "trappola"};
constexpr std::string_view MOTS_COMBAT[] = {"combat", "affront",  "bataille", "duel",      "battle",
                                            "fight",  "showdown", "batalla",  "pelea",     "batalha",
                                            "luta",   "kampf",    "schlacht", "battaglia", "scontro"};
constexpr std::string_view MOTS_REVELATION[] = {"revel",   "comprend", "decouvr", "realis",  "secret",
                                                "learn",   "discover", "realiz",  "descubr", "entiende",
                                                "entende", "erkennt",  "entdeck", "scopr",   "capisc"};
constexpr std::string_view MOTS_EQUILIBRE[] = {"equilibre", "apres",  "epilog", "aftermath", "ending",
                                               "despues",   "depois", "danach", "dopo"};
constexpr MotsEtape MOTS_ETAPES[] = {
    {"etapes.faiblesse", MOTS_FAIBLESSE}, {"etapes.desir", MOTS_DESIR},   {"etapes.adversaire", MOTS_ADVERSAIRE},
    {"etapes.plan", MOTS_PLAN},           {"etapes.combat", MOTS_COMBAT}, {"etapes.revelation", MOTS_REVELATION},
    {"etapes.equilibre", MOTS_EQUILIBRE},
};

constexpr std::string_view MOTS_MONDE[] = {
    "monde",  "ville", "village", "royaume", "pays",   "planete", "lieu",  "ecole", "magie", "regle",  "epoque",
    "world",  "city",  "kingdom", "planet",  "place",  "school",  "magic", "rule",  "mundo", "ciudad", "reino",
    "cidade", "welt",  "stadt",   "reich",   "schule", "mondo",   "citta", "regno", "scuola"};

bool mot_cle_correspond(std::string_view mot, std::string_view cle) {
  if (cle.ends_with('=')) return mot == cle.substr(0, cle.size() - 1);
  return mot.starts_with(cle);
}

// A keyword table split by first byte: a word is only compared with the keywords that begin
// like it (a keyword is never empty).
class TableMots {
 public:
  explicit TableMots(std::span<const std::string_view> cles) {
    for (auto c : cles) par_initiale_[static_cast<unsigned char>(c.front())].push_back(c);
  }
  bool correspond(std::string_view mot) const {
    if (mot.empty()) return false;
    const auto& cles = par_initiale_[static_cast<unsigned char>(mot.front())];
    return std::any_of(cles.begin(), cles.end(), [&](std::string_view c) { return mot_cle_correspond(mot, c); });
  }

 private:
  std::array<std::vector<std::string_view>, 256> par_initiale_;
};

struct TablesMots {
  TableMots symbole{MOTS_SYMBOLE};
  std::vector<TableMots> etapes;
  TableMots monde{MOTS_MONDE};
  TablesMots() {
    for (const auto& e : MOTS_ETAPES) etapes.emplace_back(e.mots);
  }
};

const TablesMots& tables_mots() {
  static const TablesMots tables;
  return tables;
}

char32_t replier_caractere(char32_t c) {
  if (c == 0xDF) return U's';
  if (c >= 0xE0 && c <= 0xE4) return U'a';
  if (c == 0xE7) return U'c';
  if (c >= 0xE8 && c <= 0xEB) return U'e';
  if (c >= 0xEC && c <= 0xEF) return U'i';
  if (c == 0xF1) return U'n';
  if (c >= 0xF2 && c <= 0xF6) return U'o';
  if (c >= 0xF9 && c <= 0xFC) return U'u';
  if (c == 0x2019) return U'\'';
  return c;
}

// Words of a folded name: the runs between Unicode white space, punctuation kept.
std::vector<std::string> mots_de_nom(std::string_view plie) {
  return decouper_mots(plie, [](char32_t c) { return !u_isUWhiteSpace(static_cast<UChar32>(c)); });
}

// Without the marks a model wraps a keyword in: quotes, full stops, back-quotes.
std::string_view sans_marques(std::string_view ligne) {
  constexpr std::string_view MARQUES = "\".`";
  const auto debut = ligne.find_first_not_of(MARQUES);
  if (debut == std::string_view::npos) return {};
  const auto fin = ligne.find_last_not_of(MARQUES);
  return ligne.substr(debut, fin - debut + 1);
}

std::optional<std::int64_t> premier_egal(std::span<const IdNom> liste, std::string_view cible_pliee) {
  for (const auto& [id, nom] : liste)
    if (replier_accents(nom) == cible_pliee) return id;
  return std::nullopt;
}

std::string phrase_vers() {
  std::string s = "« vers » doit être l'une de ces places : ";
  const auto& cles = TableCles<VersPlace>::cles;
  for (std::size_t i = 0; i < cles.size(); ++i) {
    if (i > 0) s += ", ";
    s += cles[i];
  }
  return s;
}

}  // namespace

bool cle_etape_connue(std::string_view cle) {
  return std::find(CLES_ETAPES.begin(), CLES_ETAPES.end(), cle) != CLES_ETAPES.end();
}

namespace {

// The value form read back from the one-pass writer: one mapping for both forms.
template <class R>
json::JsonOrdonne relu(const R& r) {
  std::string texte;
  ecrire_json(texte, r);
  return *json::lire_ordonne(texte);
}

}  // namespace

void to_json(json::JsonOrdonne& j, const PlaceAtelier& p) { j = relu(p); }

void to_json(json::JsonOrdonne& j, const PropositionRangement& p) { j = relu(p); }

void ecrire_json(std::string& s, const PlaceAtelier& p) {
  // The keys of VersPlace are plain words: written as they stand, without the escape scan.
  s += "{\"vers\":\"";
  s += cle(p.vers);
  s += '"';
  switch (p.vers) {
    case VersPlace::Etape: ecrire_champ(s, ",\"cible\":", p.etape); break;
    case VersPlace::Personnage:
    case VersPlace::Scene:
    case VersPlace::Fiche: ecrire_champ(s, ",\"cible\":", p.cible); break;
    case VersPlace::Symbole:
    case VersPlace::Monde: break;
  }
  s += '}';
}

void ecrire_json(std::string& s, const PropositionRangement& p) {
  ecrire_champ(s, "{\"place\":", p.place);
  ecrire_champ(s, ",\"indice\":", p.indice);
  ecrire_champ(s, ",\"par_l_ia\":", p.par_l_ia);
  s += '}';
}

tl::expected<std::optional<PlaceAtelier>, std::string> place_atelier_depuis_json(const json::Json& valeur) {
  using R = tl::expected<std::optional<PlaceAtelier>, std::string>;
  auto refus = [](std::string raison) { return R(tl::unexpect, std::move(raison)); };
  if (valeur.is_null()) return std::nullopt;

  const json::Json* vers = nullptr;
  const json::Json* cible = nullptr;
  if (valeur.is_array()) {
    if (valeur.size() != 2) return refus("une place en liste a deux éléments : vers, puis cible");
    vers = &valeur[0];
    cible = &valeur[1];
  } else if (valeur.is_object()) {
    auto v = json::membre(valeur, "vers");
    if (!v) return refus(std::move(v.error()));
    auto c = json::membre(valeur, "cible");
    if (!c) return refus(std::move(c.error()));
    vers = *v;
    cible = *c;
    if (!vers) return refus("champ « vers » manquant");
  } else {
    return refus("une place est attendue (objet, liste ou null)");
  }

  const auto genre = vers->is_string() ? valeur_de_cle<VersPlace>(vers->get_ref<const std::string&>()) : std::nullopt;
  if (!genre) return refus(phrase_vers());
  switch (*genre) {
    case VersPlace::Symbole:
    case VersPlace::Monde:
      if (cible && !cible->is_null()) return refus("« cible » n'a pas de valeur pour " + std::string(cle(*genre)));
      return PlaceAtelier::sans_cible(*genre);
    case VersPlace::Etape:
      if (!cible) return refus("champ « cible » manquant");
      if (!cible->is_string()) return refus("« cible » doit être un texte pour etape");
      return PlaceAtelier::vers_etape(cible->get<std::string>());
    case VersPlace::Personnage:
    case VersPlace::Scene:
    case VersPlace::Fiche: {
      if (!cible) return refus("champ « cible » manquant");
      const auto id = json::entier_signe(*cible);
      if (!id) return refus("« cible » doit être un entier de 64 bits pour " + std::string(cle(*genre)));
      return PlaceAtelier::vers_id(*genre, *id);
    }
  }
  return refus(phrase_vers());
}

namespace {

// replier_accents into `sortie` (emptied first), so a box of ideas reuses one buffer.
void replier_dans(std::string_view texte, std::string& sortie) {
  sortie.clear();
  sortie.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    if (const auto octet = static_cast<unsigned char>(texte[i]); octet < 0x80) {  // ASCII: one byte, no decoding
      sortie += static_cast<char>(octet >= 'A' && octet <= 'Z' ? octet + 32 : octet);
      ++i;
      continue;
    }
    const char32_t c = utf8::suivant(texte, i);
    if (c < 0xC0) {
      utf8::ajouter(sortie, c);
      continue;
    }
    if (c <= 0xFF) {  // Latin-1 capitals: their lower case is 0x20 further, as the full mapping says
      utf8::ajouter(sortie, replier_caractere(c <= 0xDE && c != 0xD7 ? c + 0x20 : c));
      continue;
    }
    char32_t minuscules[3];
    const std::size_t n = minuscules_caractere(c, minuscules);
    for (std::size_t k = 0; k < n; ++k) utf8::ajouter(sortie, replier_caractere(minuscules[k]));
  }
}

// The words of a folded text as mots_alphanumeriques cuts them, as views into it (no copy per
// word), into `mots` (emptied first).
void mots_dans(std::string_view plie, std::vector<std::string_view>& mots) {
  mots.clear();
  std::size_t debut = std::string_view::npos;
  for (std::size_t i = 0; i < plie.size();) {
    const std::size_t ici = i;
    const auto octet = static_cast<unsigned char>(plie[i]);
    bool lettre;
    if (octet < 0x80) {
      lettre = (octet >= 'a' && octet <= 'z') || (octet >= 'A' && octet <= 'Z') || (octet >= '0' && octet <= '9');
      ++i;
    } else {
      lettre = alphanumerique(utf8::suivant(plie, i));
    }
    if (lettre) {
      if (debut == std::string_view::npos) debut = ici;
    } else if (debut != std::string_view::npos) {
      mots.push_back(plie.substr(debut, ici - debut));
      debut = std::string_view::npos;
    }
  }
  if (debut != std::string_view::npos) mots.push_back(plie.substr(debut));
}

}  // namespace

std::string replier_accents(std::string_view texte) {
  std::string sortie;
  replier_dans(texte, sortie);
  return sortie;
}

// The folded words of the names and titles, and for each list the entries keyed by the one word
// a match cannot do without (a name's first word, a title's first kept word): an idea is then
// compared only with the entries that one of its own words points to.
struct ClasseurRangement::Index {
  struct Nom {
    std::vector<std::string> mots;
    bool premier_long = false;  // first word of 3 characters or more: matching it is enough
  };
  // Looked up by the idea's words as views, without making a string of each.
  struct Hachage {
    using is_transparent = void;
    std::size_t operator()(std::string_view mot) const noexcept { return std::hash<std::string_view>{}(mot); }
  };
  using ParMot = std::unordered_map<std::string, std::vector<std::size_t>, Hachage, std::equal_to<>>;
  std::vector<Nom> personnages;
  ParMot personnages_par_mot;
  std::vector<std::vector<std::string>> scenes;  // words of 3 characters or more
  ParMot scenes_par_mot;
  // The first bytes of each map's keys: most of an idea's words are turned away without hashing.
  std::bitset<256> initiales_personnages, initiales_scenes;

  static bool peut_etre(const std::bitset<256>& initiales, std::string_view mot) {
    return initiales[static_cast<unsigned char>(mot.front())];
  }
};

ClasseurRangement::ClasseurRangement(std::span<const IdNom> personnages, std::span<const IdNom> scenes)
    : personnages_(personnages), scenes_(scenes), index_(std::make_unique<Index>()) {
  Index& x = *index_;
  x.personnages.reserve(personnages.size());
  for (std::size_t i = 0; i < personnages.size(); ++i) {
    Index::Nom& nom = x.personnages.emplace_back();
    nom.mots = mots_de_nom(replier_accents(retirer_blancs_unicode(personnages[i].second)));
    if (nom.mots.empty()) continue;
    nom.premier_long = utf8::nombre_caracteres(nom.mots[0]) >= 3;
    x.personnages_par_mot[nom.mots[0]].push_back(i);
    x.initiales_personnages.set(static_cast<unsigned char>(nom.mots[0].front()));
  }
  x.scenes.reserve(scenes.size());
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    auto& mots = x.scenes.emplace_back(mots_alphanumeriques(replier_accents(scenes[i].second)));
    std::erase_if(mots, [](const std::string& m) { return utf8::nombre_caracteres(m) < 3; });
    if (mots.empty()) continue;
    x.scenes_par_mot[mots[0]].push_back(i);
    x.initiales_scenes.set(static_cast<unsigned char>(mots[0].front()));
  }
}

ClasseurRangement::~ClasseurRangement() = default;

std::optional<PropositionRangement> ClasseurRangement::proposer(std::string_view idee) const {
  const Index& x = *index_;
  // The idea folded once and cut into views of that text: no string per word.
  std::string plie;
  std::vector<std::string_view> mots;
  replier_dans(idee, plie);
  mots_dans(plie, mots);
  if (mots.empty()) return std::nullopt;
  constexpr std::size_t AUCUN = std::numeric_limits<std::size_t>::max();

  // Characters: the first by sheet id whose name words stand side by side in the idea, or whose
  // long first word is one of its words.
  std::size_t meilleur = AUCUN;
  for (std::size_t p = 0; p < mots.size(); ++p) {
    if (!Index::peut_etre(x.initiales_personnages, mots[p])) continue;
    const auto it = x.personnages_par_mot.find(mots[p]);
    if (it == x.personnages_par_mot.end()) continue;
    for (std::size_t i : it->second) {
      if (i >= meilleur) break;
      const Index::Nom& nom = x.personnages[i];
      bool trouve = nom.premier_long;
      if (!trouve && p + nom.mots.size() <= mots.size())
        trouve = std::equal(nom.mots.begin(), nom.mots.end(), mots.begin() + static_cast<std::ptrdiff_t>(p));
      if (trouve) meilleur = i;
    }
  }
  if (meilleur != AUCUN) {
    const IdNom& p = personnages_[meilleur];
    return PropositionRangement{PlaceAtelier::vers_id(VersPlace::Personnage, p.first), p.second, false};
  }

  // Scenes: the first in story order whose every long title word is among the idea's words. The
  // smallest index wins whatever the order the words are tried in. A short idea's words are
  // searched as they stand (most comparisons stop at the length); a long one's are sorted first.
  constexpr std::size_t MOTS_SANS_TRI = 48;
  std::vector<std::string_view> tries;
  if (mots.size() > MOTS_SANS_TRI) {
    tries.assign(mots.begin(), mots.end());
    std::sort(tries.begin(), tries.end());
  }
  const auto present = [&](std::string_view m) {
    if (tries.empty()) return std::find(mots.begin(), mots.end(), m) != mots.end();
    return std::binary_search(tries.begin(), tries.end(), m);
  };
  for (std::string_view mot : mots) {
    // A title's first kept word has 3 characters or more, so 3 bytes or more.
    if (mot.size() < 3 || !Index::peut_etre(x.initiales_scenes, mot)) continue;
    const auto it = x.scenes_par_mot.find(mot);
    if (it == x.scenes_par_mot.end()) continue;
    for (std::size_t i : it->second) {
      if (i >= meilleur) break;
      const auto& titre = x.scenes[i];
      if (std::all_of(titre.begin(), titre.end(), present)) meilleur = i;
    }
  }
  if (meilleur != AUCUN) {
    const IdNom& s = scenes_[meilleur];
    return PropositionRangement{PlaceAtelier::vers_id(VersPlace::Scene, s.first), s.second, false};
  }

  const TablesMots& t = tables_mots();
  for (const auto mot : mots)
    if (t.symbole.correspond(mot))
      return PropositionRangement{PlaceAtelier::sans_cible(VersPlace::Symbole), std::string(mot), false};
  for (std::size_t e = 0; e < t.etapes.size(); ++e)
    for (const auto mot : mots)
      if (t.etapes[e].correspond(mot))
        return PropositionRangement{PlaceAtelier::vers_etape(std::string(MOTS_ETAPES[e].cle)), std::string(mot), false};
  for (const auto mot : mots)
    if (t.monde.correspond(mot))
      return PropositionRangement{PlaceAtelier::sans_cible(VersPlace::Monde), std::string(mot), false};
  return std::nullopt;
}

std::optional<PropositionRangement> proposer_rangement(std::string_view idee, std::span<const IdNom> personnages,
                                                       std::span<const IdNom> scenes) {
  return ClasseurRangement(personnages, scenes).proposer(idee);
}

std::optional<PlaceAtelier> lire_reponse_rangement(std::string_view reponse, std::span<const IdNom> personnages,
                                                   std::span<const IdNom> scenes) {
  if (auto objet = json::lire_ordonne(retirer_blancs_unicode(reponse), json::Doublons::GarderDernier);
      objet && objet->is_object()) {
    for (const auto& [cle, valeur] : objet->items())
      if (valeur.is_string()) return lire_reponse_rangement(valeur.get_ref<const std::string&>(), personnages, scenes);
    return std::nullopt;
  }
  std::string_view ligne;
  for (std::size_t debut = 0; debut <= reponse.size();) {
    std::size_t fin = reponse.find('\n', debut);
    if (fin == std::string_view::npos) fin = reponse.size();
    std::string_view l = reponse.substr(debut, fin - debut);
    if (fin < reponse.size() && l.ends_with('\r')) l.remove_suffix(1);
    l = sans_marques(retirer_blancs_unicode(l));
    if (!l.empty()) {
      ligne = l;
      break;
    }
    debut = fin + 1;
  }
  if (ligne.empty()) return std::nullopt;

  const auto deux_points = ligne.find(':');
  const std::string cle_pliee = replier_accents(retirer_blancs_unicode(ligne.substr(0, deux_points)));
  const std::string_view cible = deux_points == std::string_view::npos
                                     ? std::string_view()
                                     : retirer_blancs_unicode(ligne.substr(deux_points + 1));

  if (cle_pliee == "monde") return PlaceAtelier::sans_cible(VersPlace::Monde);
  if (cle_pliee == "symbole") return PlaceAtelier::sans_cible(VersPlace::Symbole);
  if (cle_pliee == "scene") {
    if (auto id = premier_egal(scenes, replier_accents(cible))) return PlaceAtelier::vers_id(VersPlace::Scene, *id);
    return std::nullopt;
  }
  if (cle_pliee == "personnage") {
    if (auto id = premier_egal(personnages, replier_accents(cible)))
      return PlaceAtelier::vers_id(VersPlace::Personnage, *id);
    return std::nullopt;
  }
  if (cle_etape_connue(cle_pliee)) return PlaceAtelier::vers_etape(cle_pliee);
  return std::nullopt;
}

}  // namespace zarn
