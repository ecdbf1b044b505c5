/*
 * Turns one file's text into chapters of scenes by narrowing views step by step. decouper splits
 * the text into lines and tests each for a heading; regler_dieses then settles the provisional
 * number-sign headings, sections cuts the line list between the headings, and scenes copies each
 * section's lines into scene texts. Until that copy, lines and sections are views, so the text and
 * the line vector must outlive them. The book title is filled along the way: regler_dieses has the
 * first say, and sections sets it only when it is still unset.
 */
#include "import/decoupage/decoupage.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <span>

#include "import/jetons/pliage.hpp"
#include "import/lecture/decodage.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn::manuscrit {

namespace {

using Lignes = std::span<const std::string_view>;

// Chapter keywords a number must follow, chapter keywords that stand alone, part keywords.
constexpr std::array<std::string_view, 8> CHAPITRES_NUMEROTES{"chapitre", "chapter", "capitulo", "capitolo",
                                                              "kapitel",  "chap",    "cap",      "episode"};
// The hyphen in "avant-propos" works because mot_cle keeps "-" inside a keyword.
constexpr std::array<std::string_view, 7> CHAPITRES_SEULS{"prologue",  "prologo",      "epilogue",    "epilogo",
                                                          "interlude", "avant-propos", "introduction"};
constexpr std::array<std::string_view, 11> PARTIES{"partie", "part", "parte", "livre", "book", "tome",
                                                   "volume", "teil", "saga",  "acte",  "arc"};

// Applies only when no heading is left after regler_dieses; a text of exactly 6000 words stays
// whole.
constexpr std::size_t MAX_MOTS_SANS_INTERTITRE = 6000;
// A chunk closes before the next scene once it holds more than this, so from 3000 words on. Scenes
// are not split, so a chunk can be much longer.
constexpr std::size_t MOTS_PAR_MORCEAU = 2999;

bool parmi(std::string_view mot, std::span<const std::string_view> liste) {
  return std::find(liste.begin(), liste.end(), mot) != liste.end();
}

bool vide(std::string_view ligne) { return que_des_blancs(ligne); }

// The first `n` words of a text (runs without white space).
std::vector<std::string_view> premiers_mots(std::string_view texte, std::size_t n) {
  std::vector<std::string_view> mots;
  std::size_t debut = std::string_view::npos;
  for (std::size_t i = 0; i < texte.size() && mots.size() < n;) {
    const std::size_t ici = i;
    if (blanc(utf8::suivant(texte, i))) {
      if (debut != std::string_view::npos) mots.push_back(texte.substr(debut, ici - debut));
      debut = std::string_view::npos;
    } else if (debut == std::string_view::npos) {
      debut = ici;
    }
  }
  // A word that runs to the end of the text has no white space after it to close it in the loop.
  if (debut != std::string_view::npos && mots.size() < n) mots.push_back(texte.substr(debut));
  return mots;
}

// The keyword of a folded heading: its longest prefix of letters, digits and "-".
std::string_view mot_cle(std::string_view plie) {
  // i has already passed the character under test, so fin trails it and marks the end of the last
  // accepted one: "chap.3" gives "chap".
  std::size_t i = 0, fin = 0;
  while (i < plie.size()) {
    const char32_t c = utf8::suivant(plie, i);
    if (c != U'-' && !alphanumerique(c)) break;
    fin = i;
  }
  return plie.substr(0, fin);
}

// `texte` without the characters of `retires` at its end.
std::string_view sans_fin(std::string_view texte, std::string_view retires) {
  while (!texte.empty() && retires.find(texte.back()) != std::string_view::npos) texte.remove_suffix(1);
  return texte;
}

// The last character of the text, white space at the end ignored; 0 for none.
char32_t dernier_caractere(std::string_view texte) {
  texte = retirer_blancs_unicode(texte);
  if (texte.empty()) return 0;
  // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte; "…" takes three bytes,
  // so two steps.
  std::size_t debut = texte.size() - 1;
  while (debut > 0 && (static_cast<unsigned char>(texte[debut]) & 0xC0) == 0x80) --debut;
  return utf8::suivant(texte, debut);
}

// Diese is provisional: regler_dieses turns every one into a part or a chapter or erases it, so
// sections can treat whatever is not a Chapitre as a part.
enum class Sorte { Chapitre, Partie, Diese };

struct Intertitre {
  std::string titre;
  // Index into the line vector. Headings are collected in line order and erasing keeps that order,
  // which sections needs to compute its spans.
  std::size_t ligne = 0;
  std::size_t niveau = 0;
  Sorte sorte = Sorte::Chapitre;
};

// The lines exclude the heading itself. An empty title marks text that stands under no heading;
// decouper then uses the file name's title.
struct Section {
  std::string titre;
  std::optional<std::string> arc;
  Lignes lignes;
};

// The heading that line i gives, if any.
std::optional<Intertitre> intertitre(const std::vector<std::string_view>& lignes, std::size_t i, GenreFichier genre) {
  const std::string_view t = retirer_blancs_unicode(lignes[i]);
  if (t.empty()) return std::nullopt;
  // The start and end of the text count as blank neighbours.
  const bool isolee = (i == 0 || vide(lignes[i - 1])) && (i + 1 == lignes.size() || vide(lignes[i + 1]));
  const std::size_t niveau = niveau_diese(t);
  std::string_view h = t;
  while (h.starts_with('#')) h.remove_prefix(1);
  h = retirer_blancs_unicode(h);
  const auto accepte = [&](Sorte sorte) { return Intertitre{titre_de_ligne(t), i, niveau, sorte}; };
  if (!h.empty() && longueur(h) <= 90) {
    const std::string plie = aplatir_texte(h);
    const std::string_view cle = mot_cle(plie);
    // Six words are enough: the number is the second word, and a sixth shows that a stand-alone
    // keyword line exceeds five.
    const auto mots = premiers_mots(h, 6);
    const bool numero = mots.size() >= 2 && est_numero(mots[1]);
    const bool chapitre =
        (parmi(cle, CHAPITRES_NUMEROTES) && numero) || (parmi(cle, CHAPITRES_SEULS) && mots.size() <= 5);
    // A chapter line inside running text passes if it is under 60 characters; a part line gets no
    // such allowance and needs a number sign or blank neighbours.
    if (chapitre && (niveau > 0 || isolee || longueur(t) < 60)) return accepte(Sorte::Chapitre);
    if (parmi(cle, PARTIES) && numero && (niveau > 0 || isolee)) return accepte(Sorte::Partie);
  }
  // "# * * *" has a level of 1 but is a separator, so it is left for scenes to handle.
  if (niveau > 0 && !est_separateur(t)) return accepte(Sorte::Diese);
  if (genre == GenreFichier::Recit && isolee) {
    // "12." and "IV)" are tested as "12" and "IV", while the title keeps the line's own
    // punctuation.
    const std::string_view u = sans_fin(t, ".)");
    if (!u.empty() && longueur(u) <= 6 && u.find(' ') == std::string_view::npos && est_numero(u))
      return accepte(Sorte::Chapitre);
  }
  return std::nullopt;
}

// The number-sign headings settled into parts and chapters, or dropped; may give the title.
void regler_dieses(std::vector<Intertitre>& intertitres, std::optional<std::string>& titre) {
  const auto est = [](Sorte s) { return [s](const Intertitre& x) { return x.sorte == s; }; };
  const auto premier_chapitre = std::find_if(intertitres.begin(), intertitres.end(), est(Sorte::Chapitre));
  if (premier_chapitre != intertitres.end()) {
    // One lone number-sign heading ahead of the first chapter is the book title; two or more are
    // parts.
    if (std::count_if(intertitres.begin(), premier_chapitre, est(Sorte::Diese)) == 1) {
      const auto seul = std::find_if(intertitres.begin(), premier_chapitre, est(Sorte::Diese));
      titre = seul->titre;
      // The title is copied first because erasing ends the heading's life; premier_chapitre is
      // invalid from here on too.
      intertitres.erase(seul);
    }
    for (auto& x : intertitres)
      if (x.sorte == Sorte::Diese) x.sorte = Sorte::Partie;
    return;
  }
  // The map is sorted by level, so the search below meets the shallowest repeated level first.
  // With one "#", three "##" and five "###", level 2 is chosen: "##" become chapters, "#" a part,
  // and "###" lines stay as body text.
  std::map<std::size_t, std::size_t> par_niveau;
  for (const auto& x : intertitres)
    if (x.sorte == Sorte::Diese) ++par_niveau[x.niveau];
  const auto partage = std::find_if(par_niveau.begin(), par_niveau.end(), [](const auto& n) { return n.second >= 2; });
  if (partage != par_niveau.end()) {
    const std::size_t niveau = partage->first;
    // Deeper headings must go before the conversion below, which would otherwise make them parts.
    std::erase_if(intertitres, [&](const Intertitre& x) { return x.sorte == Sorte::Diese && x.niveau > niveau; });
    for (auto& x : intertitres)
      if (x.sorte == Sorte::Diese) x.sorte = x.niveau == niveau ? Sorte::Chapitre : Sorte::Partie;
    return;
  }
  const auto dieses = std::count_if(intertitres.begin(), intertitres.end(), est(Sorte::Diese));
  if (dieses == 1) {
    const auto seul = std::find_if(intertitres.begin(), intertitres.end(), est(Sorte::Diese));
    // Only a heading among the first five lines counts as a title.
    if (seul->ligne < 5) titre = seul->titre;
  }
  std::erase_if(intertitres, est(Sorte::Diese));
}

std::vector<Section> sections(const std::vector<std::string_view>& lignes, const std::vector<Intertitre>& intertitres,
                              std::optional<std::string>& titre) {
  const Lignes toutes(lignes);
  std::vector<Section> sortie;
  if (intertitres.empty()) {
    sortie.push_back({{}, std::nullopt, toutes});
    return sortie;
  }
  const Lignes preface = toutes.first(intertitres.front().ligne);
  std::size_t pleines = 0;
  std::string_view pleine;
  for (std::string_view l : preface)
    if (!vide(l)) {
      ++pleines;
      pleine = l;
    }
  // A single short line without closing punctuation is taken for a title and makes no chapter.
  // This also absorbs the "# Mon roman" line whose heading regler_dieses erased: its title is
  // already set, so the line is just left out.
  if (pleines == 1 && nombre_de_mots(pleine) <= 10 &&
      std::u32string_view(U".!?\u2026").find(dernier_caractere(pleine)) == std::u32string_view::npos) {
    if (!titre) titre = titre_de_ligne(pleine);
  } else if (pleines > 0) {
    sortie.push_back({{}, std::nullopt, preface});
  }
  // Holds from one part heading to the next; chapters before the first part have none.
  std::optional<std::string> arc;
  for (std::size_t k = 0; k < intertitres.size(); ++k) {
    const Intertitre& x = intertitres[k];
    const std::size_t fin = k + 1 < intertitres.size() ? intertitres[k + 1].ligne : lignes.size();
    // Two headings on adjacent lines give an empty span.
    const Lignes propres = toutes.subspan(x.ligne + 1, fin - (x.ligne + 1));
    if (x.sorte == Sorte::Chapitre) {
      sortie.push_back({x.titre, arc, propres});
      continue;
    }
    arc = x.titre;
    // A part with text but no chapter right after it becomes a chapter itself, filed under its own
    // name.
    const bool suivi_d_un_chapitre = k + 1 < intertitres.size() && intertitres[k + 1].sorte == Sorte::Chapitre;
    if (!suivi_d_un_chapitre && std::any_of(propres.begin(), propres.end(), [](auto l) { return !vide(l); }))
      sortie.push_back({x.titre, x.titre, propres});
  }
  return sortie;
}

bool entete_scenario(std::string_view ligne) {
  if (est_marque_page(ligne)) return true;
  if (longueur(ligne) > 90) return false;
  // Four characters take in the full stop or space after the abbreviation, so "Interdit" does not
  // match.
  const std::string debut = aplatir_texte(premiers_caracteres(ligne, 4));
  return debut.starts_with("int.") || debut.starts_with("ext.") || debut.starts_with("int ") ||
         debut.starts_with("ext ");
}

// Gathers trimmed lines in a buffer and closes it at each break. Blank lines are kept as line
// feeds, so paragraph gaps survive inside a scene while trimming removes them at its ends.
std::vector<SceneDecoupee> scenes(Lignes lignes, GenreFichier genre, const Veille& veille) {
  std::vector<SceneDecoupee> sortie;
  std::string tampon, titre;
  std::size_t blancs = 0;
  // Skips a blank buffer, so consecutive or leading separators give no empty scenes. It uses the
  // current titre, so callers must close before changing the title.
  const auto fermer = [&] {
    const std::string_view t = retirer_blancs_unicode(tampon);
    if (!t.empty()) sortie.push_back({titre, std::string(t)});
    tampon.clear();
  };
  for (std::string_view ligne : lignes) {
    // The extra 1 stands for the line feed. A stop returns a partial list, which decouper
    // discards.
    if (!veille.avancer(ligne.size() + 1)) return sortie;
    const std::string_view t = retirer_blancs_unicode(ligne);
    if (t.empty()) {
      tampon += '\n';
      ++blancs;
      continue;
    }
    if (est_separateur(t)) {
      fermer();
      titre.clear();
    } else if (genre == GenreFichier::Script && entete_scenario(t)) {
      fermer();
      titre = t;
    } else {
      // Tested on the first text line after the gap, so trailing blank lines do not open a scene.
      if (genre == GenreFichier::Recit && blancs >= 3) {
        fermer();
        titre.clear();
      }
      tampon += t;
      tampon += '\n';
    }
    blancs = 0;
  }
  fermer();
  return sortie;
}

std::size_t mots_des_scenes(const std::vector<SceneDecoupee>& scenes) {
  std::size_t n = 0;
  for (const auto& s : scenes) n += nombre_de_mots(s.texte);
  return n;
}

}  // namespace

std::size_t niveau_diese(std::string_view ligne) {
  std::size_t i = 0;
  while (i < ligne.size()) {
    // Probes with a copy, so i stays on the first character that is not white space.
    std::size_t j = i;
    if (!blanc(utf8::suivant(ligne, j))) break;
    i = j;
  }
  std::size_t n = 0;
  while (i + n < ligne.size() && ligne[i + n] == '#') ++n;
  // "### Titre" gives 3; "#3" and a bare "###" give 0.
  return n > 0 && i + n < ligne.size() && ligne[i + n] == ' ' ? n : 0;
}

std::string titre_de_ligne(std::string_view ligne) {
  std::string_view t = retirer_blancs_unicode(ligne);
  while (t.starts_with('#')) t.remove_prefix(1);
  // White space must go before the "*" can be reached: "## ** Le duel **" becomes "** Le duel **",
  // then "Le duel" after the last trim.
  t = retirer_blancs_unicode(t);
  t = rogner_caractere(t, U'*');
  return std::string(retirer_blancs_unicode(t));
}

// "(XII)." is reduced to "XII" and accepted; "3e" fails both tests, since digits and letters may
// not mix.
bool est_numero(std::string_view mot) {
  // Characters that are not letters or digits off both ends.
  std::size_t debut = 0, fin = mot.size();
  while (debut < fin) {
    std::size_t j = debut;
    if (alphanumerique(utf8::suivant(mot, j))) break;
    debut = j;
  }
  while (fin > debut) {
    std::size_t d = fin - 1;
    while (d > debut && (static_cast<unsigned char>(mot[d]) & 0xC0) == 0x80) --d;
    std::size_t j = d;
    if (alphanumerique(utf8::suivant(mot, j))) break;
    fin = d;
  }
  const std::string_view reste = mot.substr(debut, fin - debut);
  // Needed because all_of is true for an empty range, so pure punctuation would pass as a number.
  if (reste.empty()) return false;
  if (std::all_of(reste.begin(), reste.end(), [](char c) { return c >= '0' && c <= '9'; })) return true;
  return reste.size() <= 6 && std::all_of(reste.begin(), reste.end(), [](char c) {
           return std::string_view("IVXLCDMivxlcdm").find(c) != std::string_view::npos;
         });
}

bool est_separateur(std::string_view ligne) {
  const std::string_view t = retirer_blancs_unicode(ligne);
  // Below three characters only these two marks count.
  if (longueur(t) < 3) return t == "#" || t == "\u00A7";
  std::size_t restants = 0;
  for (std::size_t i = 0; i < t.size();) {
    const char32_t c = utf8::suivant(t, i);
    if (blanc(c)) continue;
    if (std::u32string_view(U"#*-=_~\u00B7\u2022").find(c) == std::u32string_view::npos) return false;
    ++restants;
  }
  // White space is not counted: "* * *" has three marks and passes, "* *" has two and fails.
  return restants >= 3;
}

bool est_marque_page(std::string_view ligne) {
  if (longueur(ligne) > 40) return false;
  const auto mots = premiers_mots(retirer_blancs_unicode(ligne), 2);
  if (mots.size() < 2) return false;
  const std::string premier = aplatir_texte(mots[0]);
  return (premier == "p" || premier == "pl" || premier == "page" || premier == "planche") && est_numero(mots[1]);
}

std::size_t nombre_de_mots(std::string_view texte) {
  std::size_t n = 0;
  bool dans_mot = false;
  for (std::size_t i = 0; i < texte.size();) {
    const auto o = static_cast<unsigned char>(texte[i]);
    // ASCII bytes skip the decoder, so the index has to be advanced here.
    const char32_t c = o < 0x80 ? (++i, o) : utf8::suivant(texte, i);
    const bool b = blanc(c);
    // Counts a word at its first character, so runs of white space add nothing.
    n += !b && !dans_mot;
    dans_mot = !b;
  }
  return n;
}

std::string_view rogner_caractere(std::string_view texte, char32_t c) {
  std::string s;
  // The encoded form must not be empty: every text starts with an empty string, and the loops
  // below would not end.
  utf8::ajouter(s, c);
  while (texte.starts_with(s)) texte.remove_prefix(s.size());
  while (texte.ends_with(s)) texte.remove_suffix(s.size());
  return texte;
}

// The result has at least one line, even for an empty text; "a\r\nb\n" gives "a", "b" and "".
std::vector<std::string_view> lignes_du_texte(std::string_view texte) {
  std::vector<std::string_view> lignes;
  std::size_t debut = 0;
  while (true) {
    const std::size_t lf = texte.find('\n', debut);
    std::string_view l = texte.substr(debut, lf == std::string_view::npos ? std::string_view::npos : lf - debut);
    if (lf != std::string_view::npos && l.ends_with('\r')) l.remove_suffix(1);
    lignes.push_back(l);
    if (lf == std::string_view::npos) break;
    debut = lf + 1;
  }
  return lignes;
}

std::string titre_de_fichier(std::string_view nom) {
  // Only the last extension goes: "mon_roman.v2.txt" becomes "mon roman.v2".
  const std::size_t point = nom.rfind('.');
  return std::string(retirer_blancs_unicode(
      remplacer_par_espace(point == std::string_view::npos ? nom : nom.substr(0, point), U'_', U'-')));
}

Decoupage decouper(std::string_view nom_fichier, std::string_view texte, GenreFichier genre, const Veille& veille) {
  Decoupage d;
  if (genre == GenreFichier::Notes) return d;
  const std::string titre_fichier = titre_de_fichier(nom_fichier);

  const std::vector<std::string_view> lignes = lignes_du_texte(texte);
  std::vector<Intertitre> intertitres;
  for (std::size_t i = 0; i < lignes.size(); ++i) {
    // The result is still empty if the watch stops here.
    if (!veille.avancer(lignes[i].size() + 1)) return d;
    if (auto x = intertitre(lignes, i, genre)) intertitres.push_back(std::move(*x));
  }
  regler_dieses(intertitres, d.titre);
  // Read after regler_dieses, since dropped headings must not exempt a long text from chunking.
  const bool avec_intertitres = !intertitres.empty();

  for (Section& s : sections(lignes, intertitres, d.titre)) {
    std::vector<SceneDecoupee> sc = scenes(s.lignes, genre, veille);
    // Checked before the scenes are used, because a list cut short looks like a complete one.
    if (veille.arretee()) return d;
    const std::size_t mots = mots_des_scenes(sc);
    // A section without words, such as a heading followed only by separators, gives no chapter;
    // this keeps each chapter's scene list non-empty.
    if (mots == 0) continue;
    if (s.titre.empty()) s.titre = titre_fichier;
    if (mots <= MAX_MOTS_SANS_INTERTITRE || avec_intertitres) {
      d.chapitres.push_back({std::move(s.titre), std::move(sc), std::move(s.arc)});
      continue;
    }
    std::vector<SceneDecoupee> morceau;
    std::size_t compte = 0, numero = 0;
    const auto fermer = [&] {
      // The title is copied because further chunks reuse it. The clear that follows puts the
      // moved-from vector back into a known state.
      d.chapitres.push_back({s.titre + " (" + std::to_string(++numero) + ")", std::move(morceau), s.arc});
      morceau.clear();
    };
    for (auto& scene : sc) {
      // Tested before adding the scene: scenes of 2000, 1500 and 3100 words give chunks of 3500
      // and 3100, numbered (1) and (2).
      if (compte > MOTS_PAR_MORCEAU && !morceau.empty()) {
        fermer();
        compte = 0;
      }
      compte += nombre_de_mots(scene.texte);
      morceau.push_back(std::move(scene));
    }
    // The last chunk holds at least one scene, since each pass of the loop ends by adding one.
    fermer();
  }
  return d;
}

}  // namespace zarn::manuscrit
