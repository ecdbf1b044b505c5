// A test program, never installed: Zarn headless with a scripted built-in dictation engine, so
// that browser and process tests drive dictation end to end on a machine without a speech
// engine. The script is the JSON text of ZARN_DICTEE_SCRIPT; the shipped `zarn` never reads it.
//
//   {"preparer": {"de": "langue_absente"},            what preparer answers per language
//    "commencer": [{"type": "pret"}, {"type": "partiel", "texte": "…"}, …],
//    "arreter": [{"type": "final", "texte": "…", "ms": 20}, {"type": "fin"}],
//    "reglages": ["micro"]}                            pages ouvrir_reglage knows
#include <iostream>

#include "app/essai/servir_essai.hpp"
#include "noyau/environnement.hpp"
#include "noyau/journal.hpp"
#include "serveur/dictee/tests/moteur_scripte.hpp"
#include "types/json.hpp"

namespace {

using namespace zarn;
using namespace zarn::dictee;

std::optional<TypeEvenement> type_de(std::string_view nom) {
  for (auto t : {TypeEvenement::Pret, TypeEvenement::Partiel, TypeEvenement::Final, TypeEvenement::Niveau,
                 TypeEvenement::Fin, TypeEvenement::Erreur})
    if (nom_type_evenement(t) == nom) return t;
  return std::nullopt;
}

std::vector<EvenementDictee> evenements(const json::Json& liste) {
  std::vector<EvenementDictee> r;
  if (!liste.is_array()) return r;
  for (const auto& e : liste) {
    EvenementDictee ev;
    ev.type = type_de(e.value("type", "")).value_or(TypeEvenement::Erreur);
    if (e.contains("texte")) ev.texte = e["texte"].get<std::string>();
    if (e.contains("niveau")) ev.niveau = e["niveau"].get<float>();
    if (e.contains("code")) ev.code = e["code"].get<std::string>();
    if (e.contains("ms")) ev.ms = e["ms"].get<std::uint64_t>();
    r.push_back(std::move(ev));
  }
  return r;
}

std::optional<essai::ScriptDictee> lire_script(const std::string& texte) {
  auto j = json::lire(texte);
  if (!j || !j->is_object()) return std::nullopt;
  try {
    essai::ScriptDictee s;
    if (auto p = j->find("preparer"); p != j->end())
      for (const auto& [langue, code] : p->items()) s.refus_preparer.emplace(langue, code.get<std::string>());
    if (auto c = j->find("commencer"); c != j->end()) s.a_commencer = evenements(*c);
    if (auto a = j->find("arreter"); a != j->end()) s.a_arreter = evenements(*a);
    if (auto g = j->find("reglages"); g != j->end()) s.reglages_connus = g->get<std::vector<std::string>>();
    return s;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The server starts the running program as its sound capture's child.
  if (const auto capture = zarn::servir_si_capture_son(argc, argv)) return *capture;
  journal::installer();
  lancement::bloquer_signaux_arret();
  auto script = lire_script(lire_variable("ZARN_DICTEE_SCRIPT").value_or("{}"));
  if (!script) {
    std::cerr << "Error: ZARN_DICTEE_SCRIPT n'est pas un script de dictée" << std::endl;
    return 2;
  }
  zarn::lancement::OptionsDemarrage options;
  options.moteur_dictee = std::make_shared<essai::MoteurScripte>(std::move(*script));
  return zarn::servir_programme_essai(std::move(options));
}
