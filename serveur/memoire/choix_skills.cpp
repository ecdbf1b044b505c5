/*
 * Scores the skills against the author's message, screen and current moment, and builds the system
 * message from the best ones. Keywords, screen and moment add points to one array indexed like the
 * skill table, then a last pass adds points that depend on those totals. skills_choisis keeps the
 * highest scores above a floor. composer_consigne_agent puts the table's first two skills ahead of
 * them, whatever their score, and ends with the caller's task.
 */
#include "serveur/memoire/choix_skills.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

struct Bonus {
  std::string_view skill;
  std::uint32_t points;
};

using Scores = std::array<std::uint32_t, NOMBRE_SKILLS>;

// Bonuses add up, so a skill favoured by both the screen and the moment gets the sum. The names
// must be those of the skill table, since index_skill turns each one into an array position.
void ajouter(Scores& scores, std::initializer_list<Bonus> bonus) {
  for (const auto& b : bonus) scores[index_skill(b.skill)] += b.points;
}

std::uint32_t score(const Scores& scores, std::string_view skill) { return scores[index_skill(skill)]; }

// The character just before byte `position` (a character boundary, not 0).
char32_t caractere_avant(std::string_view texte, std::size_t position) {
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the first byte of the character. For a
  // two-byte letter ending just before position 2, it goes from byte 1 to byte 0 and decodes the
  // letter whole.
  std::size_t debut = position - 1;
  while (debut > 0 && (static_cast<unsigned char>(texte[debut]) & 0xC0) == 0x80) --debut;
  return utf8::suivant(texte, debut);
}

// Whether the keyword starts a word somewhere in the searched text. Keywords are ASCII, so an
// occurrence always starts on a character boundary.
bool debut_de_mot(std::string_view cherche, std::string_view mot) {
  // Goes on past a match in the middle of a word, since a later one may start a word. Only the
  // start is checked: a keyword "art" would count in "artiste" but not in "part".
  for (std::size_t p = cherche.find(mot); p != std::string_view::npos; p = cherche.find(mot, p + 1)) {
    if (p == 0 || !alphanumerique(caractere_avant(cherche, p))) return true;
  }
  return false;
}

// Each page gives its own fixed bonus, at most 5 to any one skill, and the points already in the
// array are left alone.
void bonus_ecran(Scores& s, const Ecran& ecran) {
  switch (ecran.page) {
    case PageEcran::Autre: return;
    case PageEcran::Accueil: return ajouter(s, {{"import-existant", 1}});
    case PageEcran::Bord: return ajouter(s, {{"rythme-feuilleton", 1}, {"univers-coherence", 1}});
    case PageEcran::Profil: return ajouter(s, {{"genres-manga", 3}, {"theme-et-message", 2}});
    case PageEcran::Seance: return ajouter(s, {{"scene-et-dramaturgie", 1}});
    case PageEcran::Recap: return ajouter(s, {{"memoire-et-continuite", 2}});
    case PageEcran::Fiche:
      switch (ecran.sorte_fiche) {
        case SorteFicheEcran::Univers: return ajouter(s, {{"univers-coherence", 3}});
        case SorteFicheEcran::Personnage: return ajouter(s, {{"tovik-personnages", 3}, {"personnage-manga", 2}});
        case SorteFicheEcran::Indeterminee: return ajouter(s, {{"memoire-et-continuite", 1}});
      }
      // Reached only if sorte_fiche holds none of the listed values; without it, control would
      // fall through into the bonus for Reserve.
      return;
    case PageEcran::Reserve: return ajouter(s, {{"memoire-et-continuite", 2}});
    case PageEcran::Cartes: return ajouter(s, {{"univers-coherence", 3}});
    case PageEcran::Univers: return ajouter(s, {{"univers-coherence", 4}, {"systeme-de-pouvoirs", 1}});
    case PageEcran::Histoire: return ajouter(s, {{"tovik-structure", 2}, {"rythme-feuilleton", 2}});
    case PageEcran::HistoireEtape: {
      // Keys are compared whole, so a step not listed here gets only the general structure bonus
      // at the end of the chain.
      const std::string_view e = ecran.etape;
      if (e == "heros.desir" || e == "heros.besoin" || e == "heros.faiblesse")
        return ajouter(s, {{"tovik-personnages", 3}, {"personnage-manga", 1}});
      if (e == "autres.allie" || e == "autres.faux_allie")
        return ajouter(s, {{"tovik-personnages", 3}, {"mystere-et-indices", 1}});
      if (e == "autres.adversaire") return ajouter(s, {{"antagonistes-et-conflit", 3}, {"tovik-personnages", 3}});
      if (e == "monde.regles") return ajouter(s, {{"univers-coherence", 3}});
      if (e == "monde.pouvoirs" || e == "monde.prix")
        return ajouter(s, {{"systeme-de-pouvoirs", 3}, {"univers-coherence", 1}});
      if (e == "histoire.plan" || e == "histoire.bataille" || e == "histoire.equilibre")
        return ajouter(s, {{"tovik-structure", 3}, {"theme-et-message", 1}});
      if (e == "histoire.revelation") return ajouter(s, {{"mystere-et-indices", 3}, {"tovik-structure", 2}});
      if (e == "decoupage.arcs") return ajouter(s, {{"rythme-feuilleton", 3}, {"tovik-structure", 1}});
      if (e == "decoupage.rythme") return ajouter(s, {{"rythme-feuilleton", 3}, {"script-case-par-case", 2}});
      return ajouter(s, {{"tovik-structure", 2}});
    }
    case PageEcran::HistoireNiveau:
      switch (ecran.niveau.niveau) {
        case NiveauPlace::Partie: return ajouter(s, {{"rythme-feuilleton", 3}, {"tovik-structure", 2}});
        case NiveauPlace::Arc: return ajouter(s, {{"rythme-feuilleton", 3}, {"tovik-structure", 1}});
        case NiveauPlace::Chapitre: return ajouter(s, {{"script-case-par-case", 2}, {"scene-et-dramaturgie", 2}});
      }
      return;
    case PageEcran::Personnages:
    case PageEcran::Personnage: return ajouter(s, {{"tovik-personnages", 3}, {"personnage-manga", 1}});
    case PageEcran::Bible: return ajouter(s, {{"memoire-et-continuite", 3}, {"univers-coherence", 2}});
    case PageEcran::Discussions: return ajouter(s, {{"memoire-et-continuite", 2}});
    case PageEcran::Pouvoir: return ajouter(s, {{"systeme-de-pouvoirs", 5}, {"univers-coherence", 1}});
  }
}

// A bonus of 100 puts a skill out of reach of the others, since keywords bring at most 6 points
// and a screen at most 5. The other bonuses stay between 1 and 4 and only shift the ranking.
void bonus_moment(Scores& s, const Moment& moment) {
  switch (moment.sorte) {
    case SorteMoment::Seance: return ajouter(s, {{"seance-de-travail", 100}});
    case SorteMoment::Recap: return ajouter(s, {{"seance-de-travail", 100}, {"memoire-et-continuite", 3}});
    case SorteMoment::Histoire:
      switch (moment.chapitre) {
        case 1: return ajouter(s, {{"tovik-personnages", 3}});
        case 2: return ajouter(s, {{"tovik-personnages", 3}, {"antagonistes-et-conflit", 3}});
        case 3: return ajouter(s, {{"univers-coherence", 3}, {"systeme-de-pouvoirs", 3}});
        case 4: return ajouter(s, {{"tovik-structure", 3}, {"mystere-et-indices", 1}});
        // Takes chapter 5 and also any number outside 1 to 4, so an unexpected chapter still gets
        // a bonus.
        default: return ajouter(s, {{"rythme-feuilleton", 3}, {"script-case-par-case", 2}});
      }
    case SorteMoment::Libre: return;
    case SorteMoment::Tableau: return ajouter(s, {{"tovik-structure", 2}, {"rythme-feuilleton", 1}});
    case SorteMoment::Personnages: return ajouter(s, {{"tovik-personnages", 3}, {"personnage-manga", 2}});
    case SorteMoment::Noms: return ajouter(s, {{"personnage-manga", 2}, {"univers-coherence", 1}});
    case SorteMoment::Resume: return ajouter(s, {{"memoire-et-continuite", 3}});
    case SorteMoment::RelectureBible:
      return ajouter(s, {{"memoire-et-continuite", 100}, {"univers-coherence", 4}, {"systeme-de-pouvoirs", 1}});
  }
}

// Each sees the effect of the ones before.
void ajustements(Scores& s, const ContexteSkills& contexte) {
  // One point is below SCORE_MINIMUM, so this alone never selects the skill; it tips the balance
  // when the screen, the moment or a keyword has already given it something.
  if (contexte.avec_memoire && contexte.ecran.page != PageEcran::Accueil) ajouter(s, {{"memoire-et-continuite", 1}});
  if (score(s, "antagonistes-et-conflit") >= 3) ajouter(s, {{"tovik-personnages", 1}});
  if (score(s, "mystere-et-indices") >= 3) ajouter(s, {{"memoire-et-continuite", 2}});
  // Chapter 2 on the Histoire page, with a filled profile, memory and no message:
  // "tovik-personnages" has 3 from the moment and 1 from the antagonist rule above, so
  // "genres-manga" gets 2 and just reaches the minimum.
  if (contexte.profil_rempli && (score(s, "tovik-structure") >= 3 || score(s, "tovik-personnages") >= 3))
    ajouter(s, {{"genres-manga", 2}});
}

// The first two skills of the table are put in by composer_consigne_agent in every case; starting
// at 2 keeps them from appearing twice or taking one of the four places.
constexpr std::size_t PREMIER_CANDIDAT = 2;
constexpr std::uint32_t SCORE_MINIMUM = 2;
constexpr std::size_t SKILLS_CHOISIS_MAX = 4;

}  // namespace

Scores scores_skills(const ContexteSkills& contexte) {
  Scores scores{};
  // The message is framed by spaces so that a keyword written with a space at its edge can still
  // match the first or last word.
  std::string cherche = " ";
  cherche += plier_mots_cles(contexte.message);
  cherche += ' ';
  const auto table = table_skills();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Counts the keywords found, not their occurrences: one keyword repeated five times gives 3
    // points, two different ones give 6, and a third adds nothing.
    const auto trouves = std::count_if(table[i].mots_cles.begin(), table[i].mots_cles.end(),
                                       [&](std::string_view mot) { return debut_de_mot(cherche, mot); });
    scores[i] += 3 * static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(trouves, 2));
  }
  bonus_ecran(scores, contexte.ecran);
  bonus_moment(scores, contexte.moment);
  // Has to come last, because its thresholds read the totals of the keywords, the screen and the
  // moment.
  ajustements(scores, contexte);
  return scores;
}

std::vector<std::size_t> skills_choisis(const ContexteSkills& contexte) {
  const Scores scores = scores_skills(contexte);
  std::vector<std::size_t> candidats;
  for (std::size_t i = PREMIER_CANDIDAT; i < NOMBRE_SKILLS; ++i)
    if (scores[i] >= SCORE_MINIMUM) candidats.push_back(i);
  // Candidates enter in table order and the sort is stable, so equal scores keep that order and
  // the same context gives the same choice. With scores 4, 3, 2, 2, 2, the cut to four drops the
  // last of the tied skills in the table.
  std::stable_sort(candidats.begin(), candidats.end(),
                   [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
  if (candidats.size() > SKILLS_CHOISIS_MAX) candidats.resize(SKILLS_CHOISIS_MAX);
  return candidats;
}

MessageIa composer_consigne_agent(const ContexteSkills& contexte, std::string_view consigne) {
  // The message carries at most six skills, these two and up to four chosen ones; when nothing
  // reaches the minimum, these two go alone.
  std::vector<std::string_view> noms{table_skills()[0].nom, table_skills()[1].nom};
  for (std::size_t i : skills_choisis(contexte)) noms.push_back(table_skills()[i].nom);
  std::string texte(OUVERTURE_CONSIGNE);
  for (const auto& [nom, document] : documents_skills(noms)) {
    texte += "===== skill : ";
    texte += nom;
    texte += " =====\n";
    texte += document;
    texte += "\n\n";
  }
  // The task closes the message, after the skill documents; the route's test relies on this when
  // it checks how the system message ends.
  texte += consigne;
  return MessageIa{"system", std::move(texte)};
}

}  // namespace zarn
