/*
 * Finds names, dated events and facts in one text and adds them to the Extracteur. extraire_texte
 * cuts the text into tokens and notes which word lists each belongs to; noms then groups
 * capitalised tokens into names and weighs the words around them, while phrases cuts sentences and
 * tries each as an event and as a fact. Mentions refer to the text by the index it gets when it is
 * stored at the very end. The running line and token numbers carry on from one text to the next.
 */
#include "import/entites/extraction.hpp"

#include <algorithm>
#include <iterator>
#include <span>
#include <unordered_map>

#include "import/entites/relations.hpp"
#include "import/jetons/jetons.hpp"
#include "import/jetons/listes.hpp"
#include "import/jetons/pliage.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn::manuscrit {

namespace {

// Places in the votes array, in the order of GenreEntite. Place 4, the terms, gets no vote here.
constexpr std::size_t PERSONNAGE = 0, LIEU = 1, OBJET = 2, FACTION = 3, POUVOIR = 5;
// Counts capitalised tokens only; particles inside a name are free.
constexpr std::size_t RUN_MAX = 4;
constexpr std::uint8_t INDICE_MAX = 3;
constexpr std::size_t PHRASE_MIN = 12;

// Phrases of the fact rule, matched as whole words of the sentence's match text.
enum GenreIndice : std::uint8_t { REGLE = 1, MAGIE = 2, CONDITION = 4 };

// Written without accents or capitals, like the folded text they are compared with; an accented
// entry would not match. One of these phrases is enough for a rule.
constexpr std::string_view MOTS_REGLES[] = {"jamais",      "toujours",        "personne ne peut", "nul ne peut",
                                            "ne peut pas", "ne peuvent pas",  "il est interdit",  "est interdit",
                                            "interdit de", "chaque fois que", "la loi",           "la regle",
                                            "seul un",     "seule une",       "seuls les",        "never",
                                            "always",      "no one can",      "forbidden",        "only those"};
constexpr std::string_view MOTS_MAGIE[] = {"pouvoir",   "pouvoirs",    "magie",  "technique",  "techniques",
                                           "sortilege", "malediction", "rituel", "invocation", "aura",
                                           "power",     "magic",       "spell",  "curse"};
// These count only in a sentence that also has a word of MOTS_MAGIE.
constexpr std::string_view MOTS_CONDITION[] = {"permet",    "cout",    "coute",      "prix",    "limite",
                                               "faiblesse", "ne peut", "ne peuvent", "grace a", "en echange",
                                               "epuise",    "au prix", "allows",     "costs"};
// Plain substrings of the match text, blanks included; a hyphen reads as a blank there.
constexpr std::string_view MARQUEURS_TEMPS[] = {
    "le lendemain",  "la veille", "plus tard",   "il y a ",    "jadis", "autrefois",        "des siecles",
    "cette nuit la", "next day",  "years later", "later that", " ago",  "a la fin de l'ete"};

struct PhraseIndice {
  // Views into the constant lists above, which live as long as the program.
  std::vector<std::string_view> mots;
  std::uint8_t genre;
};

// The phrases by their first word, built once.
const std::unordered_map<std::string_view, std::vector<PhraseIndice>>& phrases_par_tete() {
  static const auto table = [] {
    std::unordered_map<std::string_view, std::vector<PhraseIndice>> t;
    const auto ajouter = [&](std::span<const std::string_view> liste, std::uint8_t genre) {
      for (std::string_view phrase : liste) {
        PhraseIndice p{{}, genre};
        std::size_t debut = 0;
        while (debut <= phrase.size()) {
          const std::size_t fin = std::min(phrase.find(' ', debut), phrase.size());
          p.mots.push_back(phrase.substr(debut, fin - debut));
          debut = fin + 1;
        }
        // Phrases with the same first word share an entry: "ne" leads to "ne peut pas" and "ne
        // peuvent pas" as rules, and to "ne peut" and "ne peuvent" as conditions.
        t[p.mots.front()].push_back(std::move(p));
      }
    };
    ajouter(MOTS_REGLES, REGLE);
    ajouter(MOTS_MAGIE, MAGIE);
    ajouter(MOTS_CONDITION, CONDITION);
    return t;
  }();
  return table;
}

std::uint32_t somme_saturee(std::uint32_t a, std::size_t b) {
  // Compared before the cast, so a large b is not cut to 32 bits. With a five below the maximum, b
  // = 10 gives the maximum.
  return b >= UINT32_MAX - a ? UINT32_MAX : a + static_cast<std::uint32_t>(b);
}

// The working state for one text. `t` and `listes` run in parallel, one entry per token, and
// `texte` is a reference, so the string must stay in place until the last method has run.
struct TexteEnCours {
  Extracteur& ex;
  std::string_view fichier;
  std::optional<std::size_t> chapitre;
  const std::string& texte;
  std::size_t k;  // the index the text will have in ex.textes
  std::vector<JetonTexte> t;
  std::vector<std::uint32_t> listes;  // listes_du_mot of every token

  // t[b] follows t[a] on the same line with only spaces between them.
  bool suit(std::size_t a, std::size_t b) const {
    if (t[a].ligne != t[b].ligne) return false;
    // Anything but a plain space breaks the link, so "Jean, Marie" gives two names.
    for (std::size_t i = t[a].fin; i < t[b].debut; ++i)
      if (texte[i] != ' ') return false;
    return true;
  }

  bool rejoint(std::size_t dernier, std::size_t j) const {
    return j < t.size() && t[j].majuscule && !t[j].debut_phrase && suit(dernier, j);
  }

  void voter_sortes(std::size_t j, std::int32_t poids, std::array<std::int32_t, NOMBRE_SORTES>& votes) const {
    // Separate tests, since one word may be in several lists and then votes for each kind.
    if (listes[j] & MOT_LIEU) votes[LIEU] += poids;
    if (listes[j] & MOT_OBJET) votes[OBJET] += poids;
    if (listes[j] & MOT_FACTION) votes[FACTION] += poids;
    if (listes[j] & MOT_POUVOIR) votes[POUVOIR] += poids;
  }

  // The run of capitalised tokens from i; gives its last token.
  std::size_t run(std::size_t i) const {
    std::size_t e = i, compte = 1;
    const auto grandir = [&] {
      while (compte < RUN_MAX && rejoint(e, e + 1)) {
        ++e;
        ++compte;
      }
    };
    grandir();
    if (compte < RUN_MAX && (listes[i] & MOTS_SORTES)) {
      // Over particles (Forêt de Valmire, Ordre de la Lune), only after a word of a kind.
      std::size_t j = e;
      // Steps over at most two particles. From "Ordre" at i, "de" and "la" bring j to i + 2, and
      // "Lune" at i + 3 is the furthest word that can still join.
      while (j + 1 < t.size() && j + 1 < i + 3 && (t[j + 1].elide || (listes[j + 1] & MOT_PARTICULE)) && suit(j, j + 1))
        ++j;
      if (j > e && j + 1 <= i + 3 && rejoint(j, j + 1)) {
        e = j + 1;
        // The particles add nothing to the count; the run may then go on growing up to RUN_MAX.
        ++compte;
        grandir();
      }
    }
    return e;
  }

  void noms() {
    for (std::size_t i = 0; i < t.size();) {
      if (!t[i].majuscule) {
        ++i;
        continue;
      }
      const std::size_t s = i, e = run(i);
      // Moved past the run before any `continue`, so a token belongs to one run at most and the
      // loop always advances.
      i = e + 1;
      std::size_t a = s;
      std::optional<std::size_t> titre;
      bool ote = false;
      if (s == e) {
        // A lone capitalised word of MOT_VIDE is no name.
        if (listes[s] & MOT_VIDE) continue;
      } else {
        std::size_t f = s;
        // Such a word opening a sentence is cut from the run, since it may owe its capital to its
        // place alone.
        if ((listes[s] & MOT_VIDE) && t[s].debut_phrase) {
          ote = true;
          f = s + 1;
        }
        if (ote && f == e) {
          if (listes[e] & MOT_VIDE) continue;
          a = e;
        } else if (f < e && (listes[f] & MOT_TITRE)) {
          titre = f;
          a = f + 1;
        } else {
          a = f;
        }
      }
      occurrence(s, a, e, titre, ote);
    }
  }

  void occurrence(std::size_t s, std::size_t a, std::size_t e, std::optional<std::size_t> titre, bool ote) {
    const std::string nom = reduire_espaces(std::string_view(texte).substr(t[a].debut, t[e].fin - t[a].debut));
    std::vector<std::string> mots;
    // Only capitalised tokens become words of the candidate; the particles remain in `nom` and so
    // in the key.
    for (std::size_t j = a; j <= e; ++j)
      if (t[j].majuscule) mots.push_back(t[j].mot);
    // Weak when only the start of the sentence may explain the capital.
    const bool faible = !titre && !ote && t[a].debut_phrase;

    std::array<std::int32_t, NOMBRE_SORTES> votes{};
    std::uint64_t repliques = 0;
    if (e + 1 < t.size() && !t[e + 1].debut_phrase && t[e + 1].ligne == t[e].ligne) {
      if (listes[e + 1] & MOT_PAROLE) {
        votes[PERSONNAGE] += 3;
        ++repliques;
      } else if (listes[e + 1] & MOT_GESTE) {
        votes[PERSONNAGE] += 2;
      }
    }
    const bool avant = s != 0 && !t[s].debut_phrase && t[s - 1].ligne == t[s].ligne;
    std::optional<std::size_t> p1, p2;
    if (avant) {
      p1 = s - 1;
      // Can be empty even when p1 is set, so each use tests it.
      if (s >= 2 && t[s - 2].ligne == t[s - 1].ligne) p2 = s - 2;
    }
    if (p1 && (listes[*p1] & MOT_PAROLE)) {
      votes[PERSONNAGE] += 3;
      ++repliques;
    }
    if (titre || (p1 && (listes[*p1] & MOT_TITRE))) votes[PERSONNAGE] += 4;
    if (p1) {
      // Looks past an article: in "vers la Valmire" it is "vers", not "la", that may point to a
      // place. An article with nothing before it on the line gives no vote.
      const std::optional<std::size_t> regarde = (listes[*p1] & MOT_ARTICLE) ? p2 : p1;
      if (regarde && (listes[*regarde] & MOT_VERS_LIEU))
        votes[LIEU] += 2;
      else if (regarde && (listes[*regarde] & MOT_A_LIEU))
        votes[LIEU] += 1;
      voter_sortes(*p1, 3, votes);
      if (p2) voter_sortes(*p2, 3, votes);
    }
    // The name's own words weigh 4, more than the 3 of a neighbour: "Forêt" inside a name says
    // more than one beside it.
    for (std::size_t j = a; j <= e; ++j)
      if (t[j].majuscule) voter_sortes(j, 4, votes);

    std::array<std::uint8_t, NOMBRE_LIENS> indices{};
    // Eight tokens on each side, on the same line. For a name at tokens 10 and 11 these are 2 to 9
    // and 12 to 19. The test on a keeps the unsigned subtraction from wrapping.
    for (std::size_t j = a >= 8 ? a - 8 : 0; j < std::min(t.size(), e + 9); ++j) {
      if ((j >= a && j <= e) || t[j].ligne != t[a].ligne) continue;
      // The five relation flags follow each other in the bits from MOT_LIEN, in the order of
      // `indices`; each count stops at INDICE_MAX.
      for (std::size_t c = 0; c < NOMBRE_LIENS; ++c)
        if ((listes[j] & (MOT_LIEN << c)) && indices[c] < INDICE_MAX) ++indices[c];
    }

    std::string cle = aplatir_texte(nom);
    const std::size_t rangee = trouver_candidat(ex, std::move(cle), std::move(mots));
    // Taken after trouver_candidat, which may have moved the vector.
    Candidat& c = ex.candidats[rangee];
    compter_graphie(c, nom);
    ++(faible ? c.occurrences_debut : c.occurrences);
    bool capitales = true;
    for (std::size_t j = a; j <= e && capitales; ++j) capitales = t[j].capitales;
    // One occurrence not wholly in capitals clears the flag, and nothing here sets it again.
    if (!capitales) c.capitales_seules = false;
    for (std::size_t v = 0; v < NOMBRE_SORTES; ++v) c.votes[v] += votes[v];
    c.repliques += repliques;
    if (titre) {
      const std::string_view ecrit = std::string_view(texte).substr(t[*titre].debut, t[*titre].fin - t[*titre].debut);
      c.alias.insert(reduire_espaces(std::string(ecrit) + " " + nom));
    }
    if (!c.premiere_source) c.premiere_source = SourceCandidat{chapitre, k, t[a].debut};
    // ex.ordre still holds the count from before this text: with 120, token 5 gets rank 125.
    ex.mentions.push_back(Mention{chapitre, rangee, k, t[a].debut, somme_saturee(ex.ordre, a), t[a].ligne, indices});
  }

  Passage passage(std::size_t debut) const {
    return Passage{std::string(fichier), chapitre, extrait_autour(texte, debut)};
  }

  void evenement(std::string_view phrase, std::size_t debut) {
    if (phrase.find_first_of("0123456789") == std::string_view::npos) return;  // no year without a digit
    // Cut afresh, so the offsets of these tokens count from the start of the sentence and not of
    // the text.
    const std::vector<JetonTexte> j = decouper_jetons(phrase, 0, false).jetons;
    for (std::size_t x = 0; x < j.size(); ++x) {
      if (!j[x].nombre || *j[x].nombre < 1 || *j[x].nombre > 9999) continue;
      const std::uint64_t y = *j[x].nombre;
      std::optional<std::size_t> mot_annee;
      // From 1000 to 2999 a number can stand alone as a year. Outside that range, 845 for
      // instance, it needs a word of MOT_ANNEE before it, with elided tokens skipped in between.
      if (y < 1000 || y > 2999) {
        std::size_t q = x;
        while (q > 0 && j[q - 1].elide) --q;
        if (q == 0 || !(listes_du_mot(j[q - 1].mot) & MOT_ANNEE)) continue;
        mot_annee = q - 1;
      }
      // A number followed by a unit is a quantity, not a year.
      if (x + 1 < j.size() && (listes_du_mot(j[x + 1].mot) & MOT_UNITE)) continue;

      const std::size_t depart = mot_annee ? j[*mot_annee].debut : j[x].debut;
      const std::string marqueur(retirer_blancs_unicode(phrase.substr(depart, j[x].fin - depart)));
      // The title is the whole sentence unless a sign follows the year with more than three
      // characters after it: "1250 : chute de Valmire." gives "chute de Valmire".
      std::string_view source = phrase;
      std::string_view apres = phrase.substr(j[x].fin);
      while (!apres.empty()) {
        std::size_t i = 0;
        if (!blanc(utf8::suivant(apres, i))) break;
        apres.remove_prefix(i);
      }
      for (std::string_view signe : {",", "-", ":", "\u2013", "\u2014"})
        if (apres.starts_with(signe)) {
          const std::string_view reste = retirer_blancs_unicode(apres.substr(signe.size()));
          if (longueur(reste) > 3) source = reste;
          break;
        }
      while (!source.empty() && (source.front() == '.' || source.front() == ' ')) source.remove_prefix(1);
      while (!source.empty() && (source.back() == '.' || source.back() == ' ')) source.remove_suffix(1);
      std::string titre = abreger(source, 110);
      // The same year and title from a later sentence or chapter is not added again.
      if (ex.evenements_vus.insert(std::to_string(y) + '\n' + titre).second)
        ex.evenements.push_back(
            EvenementTrouve{true, static_cast<std::int64_t>(y), marqueur, std::move(titre), chapitre, passage(debut)});
      // At most one event per sentence, from the first number that qualifies.
      return;
    }
  }

  void fait(std::string_view phrase, std::size_t debut) {
    // A sentence that opens like dialogue gives no fact: what a character says is not taken as a
    // rule of the world.
    for (std::string_view dialogue : {"\u2013", "\u2014", "\u201C", "\"", "\u00AB", "- "})
      if (phrase.starts_with(dialogue)) return;
    // The match text: folded, words of letters, digits and apostrophes, one blank around each.
    const std::string plie = aplatir_texte(phrase);
    // Starts with a blank, so back() always has a character to read and a marker with a leading
    // blank, such as " ago", can match. "La règle, dit-on" becomes " la regle dit on ".
    std::string correspondance = " ";
    std::vector<std::string_view> mots;
    for (std::size_t i = 0; i < plie.size();) {
      const std::size_t ici = i;
      const char32_t c = utf8::suivant(plie, i);
      if (c == U'\'' || alphanumerique(c)) {
        correspondance.append(plie, ici, i - ici);
      } else if (correspondance.back() != ' ') {
        correspondance += ' ';
      }
    }
    if (correspondance.back() != ' ') correspondance += ' ';
    for (std::size_t debut_mot = 1; debut_mot < correspondance.size();) {
      // Always finds a blank, because the text ends with one. The views in `mots` point into this
      // string, which must not change from here on.
      const std::size_t fin = correspondance.find(' ', debut_mot);
      mots.push_back(std::string_view(correspondance).substr(debut_mot, fin - debut_mot));
      debut_mot = fin + 1;
    }
    std::uint8_t indices = 0;
    const auto& tetes = phrases_par_tete();
    for (std::size_t w = 0; w < mots.size(); ++w) {
      const auto it = tetes.find(mots[w]);
      if (it == tetes.end()) continue;
      // Every phrase starting with this word is tried, with its length checked first so that the
      // comparison stays inside the sentence.
      for (const PhraseIndice& p : it->second)
        if (w + p.mots.size() <= mots.size() && std::equal(p.mots.begin(), p.mots.end(), mots.begin() + w))
          indices |= p.genre;
    }
    ClasseFait classe;
    // The order decides when several classes fit. "La magie ne peut rien" has magic and a
    // condition and goes to Pouvoirs; "La magie ne peut pas guérir" also holds "ne peut pas" and
    // goes to Regles.
    if (indices & REGLE) {
      classe = ClasseFait::Regles;
    } else if ((indices & MAGIE) && (indices & CONDITION)) {
      classe = ClasseFait::Pouvoirs;
    } else if (std::any_of(std::begin(MARQUEURS_TEMPS), std::end(MARQUEURS_TEMPS),
                           [&](std::string_view m) { return correspondance.find(m) != std::string::npos; })) {
      classe = ClasseFait::Chronologie;
    } else {
      return;
    }
    std::string texte_fait(retirer_blancs_unicode(abreger(phrase, 220)));
    std::size_t& de_la_classe = ex.faits_par_classe[static_cast<std::size_t>(classe)];
    // A full class refuses new facts before they are noted as seen. Repeats are judged on the
    // shortened text.
    if (texte_fait.empty() || de_la_classe >= FAITS_PAR_CLASSE_MAX || ex.faits_vus.contains(texte_fait)) return;
    ex.faits_vus.insert(texte_fait);
    ++de_la_classe;
    ex.faits.push_back(FaitTrouve{false, classe, std::move(texte_fait), passage(debut), false});
  }

  void phrase(std::size_t debut, std::size_t fin) {
    const std::string_view brute = std::string_view(texte).substr(debut, fin - debut);
    const std::string_view p = retirer_blancs_unicode(brute);
    // Measured in characters after trimming, so short cries and stray signs go no further.
    if (p.empty() || longueur(p) < PHRASE_MIN) return;
    evenement(p, debut);
    fait(p, debut);
  }

  // A sentence ends after a line feed, or after . ? ! … at the end of the text or before white
  // space, a straight double quote, a closing parenthesis, ” or ».
  void phrases() {
    std::size_t debut = 0;
    for (std::size_t i = 0; i < texte.size();) {
      const char32_t c = utf8::suivant(texte, i);
      bool fin = c == U'\n';
      if (!fin && (c == U'.' || c == U'?' || c == U'!' || c == U'\u2026')) {
        if (i == texte.size()) {
          fin = true;
        } else {
          // Looks ahead with a copy, leaving the next character to the main loop. "3.5" is not
          // cut, and "?!" ends only after its last sign.
          std::size_t j = i;
          const char32_t suivant = utf8::suivant(texte, j);
          fin = blanc(suivant) || suivant == U'"' || suivant == U')' || suivant == U'\u201D' || suivant == U'\u00BB';
        }
      }
      if (fin) {
        phrase(debut, i);
        debut = i;
      }
    }
    // The last sentence may lack an end mark.
    if (debut < texte.size()) phrase(debut, texte.size());
  }
};

}  // namespace

void extraire_texte(Extracteur& ex, std::string_view fichier, std::optional<std::size_t> chapitre, std::string texte,
                    bool compter_lignes) {
  TexteDecoupe decoupe = decouper_jetons(texte, ex.ligne, compter_lignes);
  // The next text starts one line further, so lines of two texts never share a number below the
  // maximum.
  ex.ligne = somme_saturee(decoupe.ligne, 1);
  TexteEnCours ch{ex, fichier, chapitre, texte, ex.textes.size(), std::move(decoupe.jetons), {}};
  ch.listes.reserve(ch.t.size());
  for (const JetonTexte& j : ch.t) {
    ch.listes.push_back(listes_du_mot(j.mot));
    // Counts folded words of three characters or more written without a capital, over the texts
    // read so far.
    if (!j.majuscule && !j.elide && !j.nombre && longueur(j.mot) >= 3) ++ex.minuscules[j.mot];
  }
  ch.noms();
  ch.phrases();
  // Only after noms, whose ranks start from the old value.
  ex.ordre = somme_saturee(ex.ordre, ch.t.size());
  // Must come last: ch refers to this string until here, and the push gives the text the index k
  // already written in its mentions.
  ex.textes.push_back(TexteExtrait{std::string(fichier), std::move(texte)});
}

}  // namespace zarn::manuscrit
