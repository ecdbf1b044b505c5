/*
 * Turns the guided path and a few counters into the one step the dashboard proposes.
 * etapes_du_bord flattens the chapters into a single numbered list, and prochaine_etape tries its
 * rules from top to bottom, returning at the first that holds. premiere_question recounts the same
 * chapters in the same order, so a rang taken from the list finds the same step again. Both
 * arguments of prochaine_etape must therefore come from the same chapters.
 */
#include "serveur/bord/prochaine.hpp"

#include "types/casse.hpp"
#include "types/json_direct.hpp"
#include "types/lecons.hpp"

namespace zarn::bord {

namespace {

// "1 idée attend…" or "{n} idées attendent…": the two forms of one sentence.
std::string selon_nombre(std::uint64_t n, std::string_view un, std::string_view plusieurs) {
  // Only 1 takes the singular, which already holds its digit; the plural starts with a space
  // because the number is put before it.
  if (n == 1) return std::string(un);
  return std::to_string(n) + std::string(plusieurs);
}

// The pointer leads into etapes, so it is valid only while that vector lives unchanged.
const EtapeBord* premiere_ouverte(const std::vector<EtapeBord>& etapes, Jauge jauge) {
  for (const auto& e : etapes)
    if (e.ouverte && e.jauge == jauge) return &e;
  return nullptr;
}

}  // namespace

void ecrire_json(std::string& s, const Cible& c) {
  switch (c.genre) {
    case Cible::Genre::Seance: s += "\"seance\""; return;
    case Cible::Genre::Recap: s += "\"recap\""; return;
    case Cible::Genre::Reserve: s += "\"reserve\""; return;
    case Cible::Genre::Etape:
      // The literal carries the opening brace with the key, so the closing one is added by hand:
      // step 2 gives {"etape":2}.
      ecrire_champ(s, "{\"etape\":", c.etape);
      s += '}';
      return;
  }
}

void champs_json(EcrivainJson& e, const Prochaine& p) {
  e("titre", p.titre);
  e("pourquoi", p.pourquoi);
  e("cible", p.cible);
}

void champs_json(EcrivainJson& ecr, const EtapeBord& e) {
  ecr("rang", e.rang);
  ecr("titre", e.titre);
  ecr("jauge", e.jauge);
  ecr("ouverte", e.ouverte);
}

std::vector<EtapeBord> etapes_du_bord(const std::vector<ChapitreParcours>& chapitres) {
  std::vector<EtapeBord> etapes;
  std::uint64_t rang = 0;
  for (const auto& ch : chapitres)
    for (const auto& e : ch.etapes) {
      const auto lecon = lecon_par_cle(e.cle);
      etapes.push_back({++rang, std::string(lecon ? lecon->lecon.titre : e.cle), e.jauge, e.ouverte});
    }
  return etapes;
}

std::optional<std::string_view> premiere_question(const std::vector<ChapitreParcours>& chapitres, std::uint64_t rang) {
  std::uint64_t n = 0;
  for (const auto& ch : chapitres)
    for (const auto& e : ch.etapes) {
      // Counting starts at 1 and runs across chapters: after a first chapter of three steps, rang
      // 4 is the second chapter's first step. Rang 0 or one past the end matches nothing.
      if (++n != rang) continue;
      const auto lecon = lecon_par_cle(e.cle);
      if (!lecon || lecon->lecon.questions.empty()) return std::nullopt;
      return lecon->lecon.questions.front();
    }
  return std::nullopt;
}

Prochaine prochaine_etape(const SituationBord& situation, const std::vector<ChapitreParcours>& chapitres,
                          const std::vector<EtapeBord>& etapes) {
  using G = Cible::Genre;
  // No open session and an open one with an empty notebook both fall through to the next rules.
  if (situation.carnet && *situation.carnet > 0)
    return {"Fais le récap de ta séance",
            selon_nombre(*situation.carnet, "1 idée attend d'être rangée.", " idées attendent d'être rangées."),
            {G::Recap}};
  if (situation.idees == 0)
    return {"Lance ta première séance", "Dis tes idées en vrac. Le rangement vient après.", {G::Seance}};
  // Empty steps come before the reserve, and half-filled ones after it.
  if (const auto* e = premiere_ouverte(etapes, Jauge::Vide))
    return {"Mode Histoire : " + minuscules_unicode(e->titre),
            std::string(premiere_question(chapitres, e->rang).value_or("Une étape t'attend.")),
            {G::Etape, e->rang}};
  if (situation.reserve > 0)
    return {"Trie ta réserve d'idées",
            selon_nombre(situation.reserve, "1 idée n'a pas encore de place.", " idées n'ont pas encore de place."),
            {G::Reserve}};
  if (const auto* e = premiere_ouverte(etapes, Jauge::Commencee))
    return {"Renforce : " + minuscules_unicode(e->titre),
            "Une deuxième réponse rend cette étape solide.",
            {G::Etape, e->rang}};
  return {"Ouvre une séance", "Ton parcours est solide. Place aux nouvelles idées.", {G::Seance}};
}

}  // namespace zarn::bord
