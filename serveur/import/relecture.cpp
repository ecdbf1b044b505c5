/*
 * Has a chat model check an analysis and applies the parts of its reply that can be used. The
 * entities go out as a text list, and the reply comes back as JSON that is cut out of its
 * surrounding text and read into plain records. Kind corrections, then merges, then additions
 * change one analysis in place and append to one shared list of change lines. Entries that name an
 * unknown id or kind are passed over one by one, while a reply that cannot be read leaves the
 * analysis as it came in.
 */
#include "serveur/import/relecture.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "serveur/bible/reponse_ia.hpp"
#include "types/casse.hpp"
#include "types/enregistrement.hpp"
#include "types/import_json.hpp"
#include "types/json_direct.hpp"
#include "types/texte.hpp"

namespace zarn {

using namespace manuscrit;

void champs_json(EcrivainJson& e, const AnalyseRelue& r) {
  e("analyse", r.analyse);
  e("changements", r.changements);
}

std::string lister_entites_ia(const Analyse& a) {
  // Sorts pointers, so the analysis keeps its own order. The sort is stable: counts 3, 7, 3 list
  // the second entity, then the first, then the third, and the cut at the maximum drops the least
  // frequent ones.
  std::vector<const Entite*> ordre;
  ordre.reserve(a.entites.size());
  for (const auto& e : a.entites) ordre.push_back(&e);
  std::stable_sort(ordre.begin(), ordre.end(),
                   [](const Entite* x, const Entite* y) { return x->occurrences > y->occurrences; });
  if (ordre.size() > ENTITES_RELUES_MAX) ordre.resize(ENTITES_RELUES_MAX);
  std::string texte;
  for (const Entite* e : ordre) {
    texte += "- id " + std::to_string(e->id) + " | " + e->nom + " | " + std::string(cle(e->sorte)) + " | « " +
             e->source.texte + " »\n";
  }
  return texte;
}

namespace {

using json::Json;
using json::Lu;

// An element of one of the answer's lists: its required and optional keys, nothing else read.
Lu lire_correction(const json::JsonOrdonne& v, CorrectionIa& c) {
  // The rank passed to the lambda is the key's position in CHAMPS, and the mask has one bit per
  // position for the required keys, so reordering the names means changing both. The kind stays
  // plain text here and is resolved when the correction is applied.
  static constexpr std::array<std::string_view, 2> CHAMPS{"id", "sorte"};
  return json::lire_enregistrement(v, {"Correction", CHAMPS, 0b11}, [&](std::size_t rang, const json::JsonOrdonne& x) {
    return rang == 0 ? json::lire_valeur(x, c.id) : json::lire_valeur(x, c.sorte);
  });
}
Lu lire_fusion(const json::JsonOrdonne& v, FusionIa& f) {
  static constexpr std::array<std::string_view, 2> CHAMPS{"garde", "absorbe"};
  return json::lire_enregistrement(v, {"Fusion", CHAMPS, 0b11}, [&](std::size_t rang, const json::JsonOrdonne& x) {
    return rang == 0 ? json::lire_valeur(x, f.garde) : json::lire_valeur(x, f.absorbe);
  });
}
Lu lire_ajout(const json::JsonOrdonne& v, AjoutIa& a) {
  static constexpr std::array<std::string_view, 3> CHAMPS{"nom", "sorte", "description"};
  // 0b011 requires the name and the kind; the description may be missing and then stays empty.
  return json::lire_enregistrement(v, {"Ajout", CHAMPS, 0b011}, [&](std::size_t rang, const json::JsonOrdonne& x) {
    return rang == 0   ? json::lire_valeur(x, a.nom)
           : rang == 1 ? json::lire_valeur(x, a.sorte)
                       : json::lire_valeur(x, a.description);
  });
}
Lu lire_reponse(const json::JsonOrdonne& v, ReponseRelecture& r) {
  static constexpr std::array<std::string_view, 3> CHAMPS{"corrections", "fusions", "ajouts"};
  if (!v.is_object()) return json::refus_type(v, "struct Reponse");
  // With an empty mask each of the three lists may be left out, so a reply holding just merges is
  // still usable.
  return json::lire_enregistrement(v, {"Reponse", CHAMPS, 0}, [&](std::size_t rang, const json::JsonOrdonne& x) {
    switch (rang) {
      case 0: return json::lire_liste(x, r.corrections, lire_correction);
      case 1: return json::lire_liste(x, r.fusions, lire_fusion);
      default: return json::lire_liste(x, r.ajouts, lire_ajout);
    }
  });
}

}  // namespace

std::optional<ReponseRelecture> lire_reponse_ia_import(std::string_view texte) {
  const auto debut = texte.find('{');
  const auto fin = texte.rfind('}');
  // Text around the object is dropped: 'Voici : {"fusions":[]} Fin' leaves '{"fusions":[]}'. A
  // last closing brace that comes before the first opening one encloses nothing and gives no
  // answer.
  if (debut == std::string_view::npos || fin == std::string_view::npos || fin < debut) return std::nullopt;
  const auto portee = texte.substr(debut, fin - debut + 1);
  // The shared reader of model replies: one JSON value, bounded depth. Then the strict record
  // reader, which sees every key given twice.
  if (!lire_json_reponse_ia(portee, json::Doublons::GarderTous)) return std::nullopt;
  auto valeur = json::lire_ordonne(portee, json::Doublons::GarderTous);
  if (!valeur) return std::nullopt;
  ReponseRelecture r;
  if (!lire_reponse(*valeur, r)) return std::nullopt;
  return r;
}

// An unknown kind, an unknown id or a kind the entity already has is skipped without a change
// line. A real change clears the doubt and lifts the confidence to at least 80: 55 becomes 80, 92
// stays.
void appliquer_corrections(Analyse& a, const std::vector<CorrectionIa>& corrections,
                           std::vector<std::string>& changements) {
  for (const auto& c : corrections) {
    const auto sorte = lire_genre_entite(c.sorte);
    if (!sorte) continue;
    auto it = std::find_if(a.entites.begin(), a.entites.end(), [&](const Entite& e) { return e.id == c.id; });
    if (it == a.entites.end() || it->sorte == *sorte) continue;
    // Built before the assignment below, since it shows the old kind next to the new one.
    changements.push_back(it->nom + " : " + std::string(cle(it->sorte)) + " → " + std::string(cle(*sorte)));
    it->sorte = *sorte;
    it->par_ia = true;
    it->doute.reset();
    it->confiance = std::max<std::uint8_t>(it->confiance, 80);
  }
}

namespace {

// Ids are looked up afresh for each merge because the previous one may have changed the list. An
// id that is no longer present, or a merge of an entity with itself, is skipped.
void appliquer_fusions(Analyse& a, const std::vector<FusionIa>& fusions, std::vector<std::string>& changements) {
  for (const auto& f : fusions) {
    const auto par_id = [&](std::uint32_t id) {
      return std::find_if(a.entites.begin(), a.entites.end(), [&](const Entite& e) { return e.id == id; });
    };
    const auto g = par_id(f.garde);
    const auto ab = par_id(f.absorbe);
    if (f.garde == f.absorbe || g == a.entites.end() || ab == a.entites.end()) continue;
    // Both names are copied before the merge, after which these iterators must not be used.
    std::string ligne = ab->nom + " + " + g->nom;
    fusionner_entites(a, f.garde, f.absorbe);
    changements.push_back(std::move(ligne));
    // Looked up again for the same reason; this relies on the merge leaving the kept entity in the
    // list under its id.
    par_id(f.garde)->par_ia = true;
  }
}

}  // namespace

// New ids start after the highest one in use: 1, 4 and 7 give 8, and an empty analysis gives 1.
// The limit counts the entries looked at, skipped ones included. Names are compared with the
// growing list, so a name given twice in one reply is added once.
void ajouter_entites_ia(Analyse& a, const std::vector<AjoutIa>& ajouts, std::vector<std::string>& changements) {
  std::uint32_t suivant = 1;
  for (const auto& e : a.entites) suivant = std::max(suivant, e.id + 1);
  for (std::size_t i = 0; i < ajouts.size() && i < AJOUTS_RELUS_MAX; ++i) {
    const auto& ajout = ajouts[i];
    const std::string nom(retirer_blancs_unicode(ajout.nom));
    const auto sorte = lire_genre_entite(ajout.sorte);
    if (!sorte || nom.empty()) continue;
    if (std::any_of(a.entites.begin(), a.entites.end(), [&](const Entite& e) { return meme_nom_ascii(e.nom, nom); }))
      continue;
    changements.push_back("+ " + nom + " (" + std::string(cle(*sorte)) + ")");
    Entite e;
    e.id = suivant++;
    e.nom = nom;
    e.sorte = *sorte;
    e.description = std::string(premiers_caracteres(retirer_blancs_unicode(ajout.description), 400));
    e.confiance = 60;
    e.par_ia = true;
    // Unlike a correction, an addition starts unkept and with a modest confidence.
    e.garder = false;
    a.entites.push_back(std::move(e));
  }
}

Resultat<AnalyseRelue> relire_analyse(const DiscussionPartagee& agent, Analyse analyse, std::string_view langue,
                                      const Abandon* abandon) {
  if (!agent) return Echec(Erreur::cle_agent());
  const std::vector<MessageIa> messages{{"system", std::string(CONSIGNE_RELECTURE_IMPORT)},
                                        {"user", lister_entites_ia(analyse)}};
  const auto texte = TRY(agent->discuter_brut(TailleModele::Petit, messages, langue, {FormeReponse::Json, abandon}));
  // The entity list was already built from the analysis above, so it can be moved from here on.
  AnalyseRelue r{std::move(analyse), {}};
  if (auto reponse = lire_reponse_ia_import(texte)) {
    // Corrections run first, while entities about to be absorbed can still be found by id.
    // Additions run last, so they are compared with the names that remain after the merges.
    appliquer_corrections(r.analyse, reponse->corrections, r.changements);
    appliquer_fusions(r.analyse, reponse->fusions, r.changements);
    ajouter_entites_ia(r.analyse, reponse->ajouts, r.changements);
  }
  return r;
}

}  // namespace zarn
