/*
 * Turns the marketplace's catalogue JSON into a ranked picker list and a short fall-back list, and
 * takes the author's choice of model. catalogue_modeles_ia reads the body, classer_catalogue
 * computes both lists from it, then the fall-back list goes into the shared account fields while
 * the picker list goes back to the caller. The two choice functions share one helper that checks
 * the id, saves it and notes the outcome. Both paths change etat.champs with etat.verrou held.
 */
#include "serveur/mon_ia/modeles.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

#include "serveur/ia/catalogue.hpp"
#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

using json::Json;

// Added to the creation value of an entry that takes structured output, so that such entries rank
// first. With non-negative values this holds as long as the other entry's value stays below 2^40 =
// 1099511627776.
constexpr std::int64_t BONUS_STRUCTURE = std::int64_t{1} << 40;

// The pointer leads into `e` and lives no longer than it does. A non-null result also proves that
// `e` is an object, which the helpers below rely on when they call find on it.
const std::string* id_texte(const Json& e) {
  if (!e.is_object()) return nullptr;
  auto it = e.find("id");
  if (it == e.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

// One of the three names is enough; a missing or non-array list counts as no support.
bool accepte_sortie_structuree(const Json& e) {
  auto it = e.find("supported_parameters");
  if (it == e.end() || !it->is_array()) return false;
  for (const auto& p : *it)
    if (p.is_string()) {
      const auto& s = p.get_ref<const std::string&>();
      if (s == "structured_outputs" || s == "response_format" || s == "tools") return true;
    }
  return false;
}

// Missing or malformed modality data counts as text only, so the entry stays in. A list that is
// present must be exactly ["text"]: ["text","image"] and [] are both turned away.
bool sortie_texte_seule(const Json& e) {
  auto a = e.find("architecture");
  if (a == e.end() || !a->is_object()) return true;
  auto m = a->find("output_modalities");
  if (m == a->end() || !m->is_array()) return true;
  return m->size() == 1 && (*m)[0].is_string() && (*m)[0].get_ref<const std::string&>() == "text";
}

// Anything that is not an integer ranks as 0, the oldest among non-negative values.
std::int64_t valeur_creation(const Json& e) {
  auto it = e.find("created");
  if (it == e.end()) return 0;
  // is_number_integer is also true for unsigned values, hence the second test: this branch is for
  // signed storage, and larger unsigned values go through the range check below.
  if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
  if (it->is_number_unsigned()) {
    const auto u = it->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : static_cast<std::int64_t>(u);
  }
  return 0;
}

// Saturating: a created value near the top of the range must not wrap.
std::int64_t cle_de_rang(const Json& e) {
  const auto c = valeur_creation(e);
  if (!accepte_sortie_structuree(e)) return c;
  if (c > std::numeric_limits<std::int64_t>::max() - BONUS_STRUCTURE) return std::numeric_limits<std::int64_t>::max();
  return c + BONUS_STRUCTURE;
}

// The first `n` Unicode scalars of a UTF-8 text.
std::string couper_scalaires(const std::string& t, std::size_t n) {
  std::size_t i = 0, compte = 0;
  while (i < t.size() && compte < n) {
    const auto b = static_cast<unsigned char>(t[i]);
    // The lead byte gives the length of the sequence: 0xC3 steps 2 bytes, 0xE2 steps 3. A sequence
    // cut short at the end can carry i past the text, which the min below brings back.
    i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    ++compte;
  }
  return t.substr(0, std::min(i, t.size()));
}

// The two id checks are the ones choisir applies, so the lists and a typed choice follow the same
// rule; the entry itself must pass as free too.
bool eligible(const Json& e, const std::string& id) {
  return identifiant_gratuit(id) && modele_gratuit(e) && identifiant_modele_valide(id);
}

}  // namespace

// Other ids keep their own prefix: "meta/llama:free" gives "meta". Without a slash, find returns
// npos and the whole id comes back.
std::string famille_modele(std::string_view id) {
  if (id.starts_with("anthropic/")) return "claude";
  if (id.starts_with("openai/")) return "gpt";
  if (id.starts_with("google/")) return "gemini";
  if (id.starts_with("mistralai/")) return "mistral";
  if (id.starts_with("moonshotai/")) return "kimi";
  return std::string(id.substr(0, id.find('/')));
}

// A body without a `data` array gives two empty lists, while an empty array still gives the router
// entry. The fall-back list demands structured output and ignores output modalities; the picker
// demands text-only output and merely ranks structured output higher.
CatalogueIa classer_catalogue(const Json& corps) {
  CatalogueIa r;
  if (!corps.is_object()) return r;
  auto d = corps.find("data");
  if (d == corps.end() || !d->is_array()) return r;
  const Json& data = *d;

  struct Candidat {
    std::string id;
    std::int64_t cree;
  };
  std::vector<Candidat> candidats;
  for (const auto& e : data) {
    const auto* id = id_texte(e);
    if (!id || *id == MODELE_LIBRE || !eligible(e, *id) || !accepte_sortie_structuree(e)) continue;
    candidats.push_back({*id, valeur_creation(e)});
  }
  // Newest first; the stable sort keeps catalogue order between equal dates.
  std::stable_sort(candidats.begin(), candidats.end(), [](const auto& a, const auto& b) { return a.cree > b.cree; });
  for (std::size_t i = 0; i < candidats.size() && i < 3; ++i) r.secours.push_back(candidats[i].id);

  // Pushed before the groups, so the limit of 16 cannot drop it.
  r.liste.push_back({std::string(MODELE_LIBRE), "OpenRouter Free", "auto", true, true});

  std::vector<std::string> prefixes;
  for (const auto& e : data) {
    const auto* id = id_texte(e);
    if (!id) continue;
    const auto barre = id->find('/');
    if (barre != std::string::npos) prefixes.push_back(id->substr(0, barre));
  }
  // unique removes adjacent duplicates only, so the sort must come first; a prefix left twice
  // would list its group twice.
  std::sort(prefixes.begin(), prefixes.end());
  prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());

  struct Entree {
    std::string id, nom;
    std::int64_t rang;
  };
  struct Groupe {
    std::vector<Entree> modeles;
    std::int64_t valeur;
  };
  std::vector<Groupe> groupes;
  // Matching on prefix plus "/" keeps "meta" from taking the models of "meta-llama". Ids without a
  // slash give no prefix and are left out of the picker.
  for (const auto& prefixe : prefixes) {
    Groupe g;
    for (const auto& e : data) {
      const auto* id = id_texte(e);
      // The router already heads the list; listing it twice would give the picker two equal keys.
      if (!id || *id == MODELE_LIBRE || !id->starts_with(prefixe + "/") || !eligible(e, *id) || !sortie_texte_seule(e))
        continue;
      auto n = e.find("name");
      std::string nom = (n != e.end() && n->is_string()) ? n->get<std::string>() : *id;
      g.modeles.push_back({*id, std::move(nom), cle_de_rang(e)});
    }
    if (g.modeles.empty()) continue;
    std::stable_sort(g.modeles.begin(), g.modeles.end(), [](const auto& a, const auto& b) { return a.rang > b.rang; });
    if (g.modeles.size() > 3) g.modeles.resize(3);
    // Read after the sort, so a group is placed by its best model.
    g.valeur = g.modeles.front().rang;
    groupes.push_back(std::move(g));
  }
  std::stable_sort(groupes.begin(), groupes.end(), [](const auto& a, const auto& b) { return a.valeur > b.valeur; });

  // Looks the id up again in the catalogue; when an id occurs twice, the first entry decides.
  auto outils_de = [&](const std::string& id) {
    for (const auto& e : data)
      if (const auto* i = id_texte(e); i && *i == id) return accepte_sortie_structuree(e);
    return false;
  };
  for (const auto& g : groupes)
    for (const auto& m : g.modeles) {
      // Leaves the inner loop only; for later groups the same test stops at their first model. The
      // result is the router plus at most 15 models.
      if (r.liste.size() >= 16) break;
      r.liste.push_back({m.id, couper_scalaires(m.nom, 80), famille_modele(m.id), false, outils_de(m.id)});
    }
  if (r.liste.size() > 16) r.liste.resize(16);
  return r;
}

// A failed read returns an empty list and leaves the earlier modeles_secours in place. The lock is
// taken after the read and the ranking, so neither holds up other users of the fields.
std::vector<ModeleIa> catalogue_modeles_ia(const EtatMonIa& etat) {
  auto corps = lire_catalogue_ia(etat);
  if (!corps) return {};
  auto c = classer_catalogue(*corps);
  {
    std::lock_guard<std::mutex> g(etat.verrou);
    etat.champs.modeles_secours = std::move(c.secours);
  }
  return std::move(c.liste);
}

namespace {

// `champ` selects the text or the image model. The shape of the id is tested before its price, so
// a malformed paid id reports "modele_invalide".
std::optional<std::string_view> choisir(const EtatMonIa& etat, std::string_view modele,
                                        std::optional<std::string> ChampsMonIa::*champ) {
  const std::string id(retirer_blancs_unicode(modele));
  std::optional<std::string_view> issue;
  if (!identifiant_modele_valide(id)) {
    issue = "modele_invalide";
  } else if (!identifiant_gratuit(id)) {
    issue = "modele_payant";
  } else {
    std::lock_guard<std::mutex> g(etat.verrou);
    // A choice the file cannot keep would be gone at the next start: it is not taken.
    auto ancien = std::exchange(etat.champs.*champ, id);
    // The write happens under the same lock as the exchange, so no other holder of the lock sees a
    // choice that is then rolled back. `ancien` may be empty, and is restored as such.
    if (!ecrire_reglages_ia(etat)) {
      etat.champs.*champ = std::move(ancien);
      issue = "interne";
    }
  }
  noter_erreur_mon_ia(etat, issue);
  return issue;
}

}  // namespace

std::optional<std::string_view> choisir_modele_ia(const EtatMonIa& etat, std::string_view modele) {
  return choisir(etat, modele, &ChampsMonIa::modele);
}

std::optional<std::string_view> choisir_modele_image_ia(const EtatMonIa& etat, std::string_view modele) {
  return choisir(etat, modele, &ChampsMonIa::modele_image);
}

}  // namespace zarn
