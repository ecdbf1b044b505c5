/*
 * Reads CSS text and records, for each selector key, which references, transforms and geometry its
 * rules may bring to an element. Feuilles::lire strips comments, follows the nested blocks and
 * files each rule under an id, a class, an element name or the common entry. Declarations pass
 * through lire_declarations to poser, which fills a Reglages. Feuilles::pour then merges the
 * entries that concern one element. There is no cascade: order and specificity are ignored and
 * settings only accumulate, so the result tells what may apply, not what finally wins.
 */
#include "types/feuille_svg.hpp"

#include <algorithm>
#include <locale>

#include <boost/algorithm/string/case_conv.hpp>

#include "types/geometrie_svg.hpp"
#include "types/texte.hpp"
#include "types/url.hpp"

namespace zarn::svg {

namespace {

std::string minuscules(std::string_view s) {
  // The classic locale changes ASCII letters only and keeps the length, so a position found in the
  // lowered copy is also valid in the original text.
  return boost::algorithm::to_lower_copy(std::string(s), std::locale::classic());
}

std::string_view blancs(std::string_view s) { return rogner(s, " \t\n\r\f"); }

// The fragments every url() of a value names (a sheet holds no escape: the cleaner keeps none).
std::vector<std::string> fragments(std::string_view valeur) {
  std::vector<std::string> f;
  const std::string bas = minuscules(valeur);
  for (std::size_t p = bas.find("url("); p != std::string::npos; p = bas.find("url(", p + 4)) {
    // The search runs on the lowered copy but the link is cut from the original, because ids are
    // case-sensitive.
    std::string_view reste = blancs(valeur.substr(p + 4));
    std::size_t fin = 0;
    if (!reste.empty() && (reste.front() == '"' || reste.front() == '\'')) {
      const char guillemet = reste.front();
      reste.remove_prefix(1);
      fin = reste.find(guillemet);
    } else {
      fin = reste.find(')');
    }
    // When the closing quote or parenthesis is missing, fin is npos and the link runs to the end
    // of the value.
    const std::string_view lien = blancs(reste.substr(0, fin));
    // Links to anything but a fragment of the same document are left out: url(#a) gives "a",
    // url(b.svg#a) gives nothing.
    if (!lien.starts_with('#')) continue;
    // A fragment that cannot be decoded is kept as written rather than lost.
    f.push_back(decoder_pourcent(lien.substr(1), false).value_or(std::string(lien.substr(1))));
  }
  return f;
}

// The index of the next `c` at the top level of `t` from `debut` (outside quotes, brackets and
// parentheses), or t.size().
std::size_t suivant_au_niveau(std::string_view t, std::size_t debut, std::string_view arrets) {
  // One counter serves both parentheses and brackets, so their kinds are not matched against each
  // other.
  int profondeur = 0;
  for (std::size_t i = debut; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '"' || c == '\'') {
      const auto fin = t.find(c, i + 1);
      // An unclosed quote swallows the rest of the text, so no stop is found after it.
      if (fin == std::string_view::npos) return t.size();
      i = fin;
    } else if (c == '(' || c == '[') {
      ++profondeur;
    } else if ((c == ')' || c == ']') && profondeur > 0) {
      // At depth zero a closing character skips this branch and can itself be a stop, which is how
      // apres_groupe finds the end of its group.
      --profondeur;
    } else if (profondeur == 0 && arrets.find(c) != std::string_view::npos) {
      return i;
    }
  }
  return t.size();
}

// Past the bracket or parenthesis that opens at `i` and what it holds.
std::size_t apres_groupe(std::string_view t, std::size_t i) {
  const std::size_t fin = suivant_au_niveau(t, i + 1, t[i] == '[' ? "]" : ")");
  // The minimum covers a group that never closes, where fin is already t.size().
  return std::min(fin + 1, t.size());
}

bool caractere_nom(char c) {
  // Bytes from 0x80 up count as name characters, which keeps UTF-8 names whole.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Where the rules of one selector go: by its last compound's id, else its first class, else its
// element name; nothing for every element.
struct Cle {
  enum { Partout, Id, Classe, Nom } genre = Partout;
  std::string valeur;
};

// "g.a > rect#b:hover" gives the id b, "svg .x" gives the class x, and "*" gives Partout. The
// conditions that are dropped can only widen the set of elements reached, so a rule is filed too
// broadly rather than missed.
Cle cle_du_selecteur(std::string_view selecteur) {
  // Trimming comes first, as a trailing blank would count as a combinator and leave the last
  // compound empty.
  selecteur = blancs(selecteur);
  // The last compound starts after the last combinator at the top level.
  std::size_t debut = 0;
  for (std::size_t i = 0; i < selecteur.size();) {
    const std::size_t j = suivant_au_niveau(selecteur, i, " \t\n\r\f>+~");
    if (j >= selecteur.size()) break;
    // Runs of separators move the start one step at a time: in "a > b" it goes to 2, 3 and then 4,
    // where "b" begins.
    debut = j + 1;
    i = j + 1;
  }
  std::string_view compose = selecteur.substr(debut);
  // A namespace prefix ("svg|rect") is not part of the name.
  if (const auto barre = suivant_au_niveau(compose, 0, "|"); barre < compose.size()) compose.remove_prefix(barre + 1);
  Cle cle;
  std::string nom;
  // Advances the caller's index past the name; the result is empty when no name character stands
  // there.
  const auto identifiant = [&](std::size_t& i) {
    const std::size_t d = i;
    while (i < compose.size() && caractere_nom(compose[i])) ++i;
    return std::string(compose.substr(d, i - d));
  };
  std::size_t i = 0;
  if (i < compose.size() && caractere_nom(compose[i])) nom = identifiant(i);
  while (i < compose.size()) {
    const char c = compose[i++];
    if (c == '#') {
      // The first id wins, and it replaces a class found earlier in the same compound.
      if (auto id = identifiant(i); !id.empty() && cle.genre != Cle::Id) cle = {Cle::Id, std::move(id)};
    } else if (c == '.') {
      if (auto classe = identifiant(i); !classe.empty() && cle.genre == Cle::Partout)
        cle = {Cle::Classe, std::move(classe)};
    } else if (c == '[' || c == '(') {
      // The index has already passed the opening character, hence the step back. Skipping the
      // group keeps the "#a" in [href="#a"] from being read as an id.
      i = apres_groupe(compose, i - 1);
    } else if (c == ':') {
      while (i < compose.size() && (compose[i] == ':' || caractere_nom(compose[i]))) ++i;
      // Arguments are skipped too, so in "rect:not(.x)" the key is rect and not the class x.
      if (i < compose.size() && compose[i] == '(') i = apres_groupe(compose, i);
    }
  }
  // Element names are lowered here and again in Feuilles::pour, so both sides of the lookup agree.
  if (cle.genre == Cle::Partout && !nom.empty()) cle = {Cle::Nom, minuscules(nom)};
  return cle;
}

}  // namespace

namespace {

void ajouter_cible(Reglages& r, Reglage& reglage, const std::string& cible) {
  // The duplicate test precedes the limit test, so repeating a known target in a full list does
  // not set deborde.
  if (std::ranges::find(reglage.cibles, cible) != reglage.cibles.end()) return;
  if (reglage.cibles.size() == CIBLES_MAX)
    r.deborde = true;
  else
    reglage.cibles.push_back(cible);
}

}  // namespace

// Merging is cumulative: flags are joined by "or", targets are united up to CIBLES_MAX, and path
// sizes keep the larger value. Merging the same settings twice changes nothing more.
void Reglages::ajouter(const Reglages& autres) {
  deborde = deborde || autres.deborde;
  for (std::size_t p = 0; p < NB_PROPRIETES; ++p) {
    proprietes[p].mentionne = proprietes[p].mentionne || autres.proprietes[p].mentionne;
    proprietes[p].pose = proprietes[p].pose || autres.proprietes[p].pose;
    proprietes[p].contexte = proprietes[p].contexte || autres.proprietes[p].contexte;
    for (const auto& c : autres.proprietes[p].cibles) ajouter_cible(*this, proprietes[p], c);
  }
  transforme = transforme || autres.transforme;
  geometrie = geometrie || autres.geometrie;
  sommets_trace = std::max(sommets_trace, autres.sommets_trace);
  octets_trace = std::max(octets_trace, autres.octets_trace);
}

std::optional<Propriete> propriete_nommee(std::string_view nom) {
  const std::string bas = minuscules(blancs(nom));
  if (bas == "clip-path") return Propriete::ClipPath;
  // Several names share one entry, so their targets are gathered together.
  if (bas == "mask" || bas == "mask-image") return Propriete::Mask;
  if (bas == "filter" || bas == "backdrop-filter") return Propriete::Filter;
  if (bas == "fill") return Propriete::Fill;
  if (bas == "stroke") return Propriete::Stroke;
  // "marker" maps to the start marker alone here; poser spreads it over all three.
  if (bas == "marker-start" || bas == "marker") return Propriete::MarkerStart;
  if (bas == "marker-mid") return Propriete::MarkerMid;
  if (bas == "marker-end") return Propriete::MarkerEnd;
  return std::nullopt;
}

void poser(Reglages& r, std::string_view nom, std::string_view valeur) {
  std::string bas = minuscules(blancs(nom));
  for (std::string_view prefixe : {"-webkit-", "-moz-", "-ms-", "-o-"})
    if (bas.starts_with(prefixe)) bas.erase(0, prefixe.size());
  // For these only the fact that they appear is kept, whatever the value, so "transform: none"
  // sets the flag as well.
  if (bas == "transform" || bas == "scale" || bas == "rotate" || bas == "translate" || bas == "zoom" ||
      bas.starts_with("offset")) {
    r.transforme = true;
    return;
  }
  if (bas == "d") {
    // Competing paths are not added up: the vertex count and the byte count each keep their own
    // maximum, which may come from different declarations.
    r.sommets_trace = std::max(r.sommets_trace, sommets_chemin(valeur));
    r.octets_trace = std::max<std::uint64_t>(r.octets_trace, valeur.size());
    return;
  }
  if (bas == "width" || bas == "height" || bas == "x" || bas == "y" || bas == "r" || bas == "rx" || bas == "ry" ||
      bas == "cx" || bas == "cy") {
    r.geometrie = true;
    return;
  }
  const auto p = propriete_nommee(bas);
  if (!p) return;
  // The fragments are taken from the original value to keep the case of ids, while keywords are
  // compared in lower case below.
  const auto cibles = fragments(valeur);
  const std::string valeur_bas = minuscules(blancs(valeur));
  // These take the value from elsewhere, as no value of its own would.
  const bool herite = valeur_bas == "inherit" || valeur_bas == "unset" || valeur_bas.starts_with("revert");
  const bool contexte = valeur_bas.find("context-") != std::string::npos;
  // "marker" sets the three markers.
  const auto touchees = bas == "marker"
                            ? std::vector{Propriete::MarkerStart, Propriete::MarkerMid, Propriete::MarkerEnd}
                            : std::vector{*p};
  for (const auto t : touchees) {
    Reglage& reglage = r[t];
    reglage.mentionne = true;
    // "fill: inherit" sets mentionne alone, while "fill: red" sets pose too. Once set, pose is not
    // cleared by a later inherit.
    reglage.pose = reglage.pose || !herite;
    reglage.contexte = reglage.contexte || contexte;
    for (const auto& c : cibles) ajouter_cible(r, reglage, c);
  }
}

Reglages lire_declarations(std::string_view texte) {
  Reglages r;
  for (std::size_t i = 0; i < texte.size();) {
    // Splitting at the top level keeps a semicolon inside quotes or parentheses, as in
    // url(data:a;b), within its value.
    const std::size_t fin = suivant_au_niveau(texte, i, ";");
    const std::string_view declaration = texte.substr(i, fin - i);
    // The first colon ends the name, so later ones stay in the value; a piece without a colon is
    // ignored.
    if (const auto deux_points = declaration.find(':'); deux_points != std::string_view::npos) {
      std::string_view valeur = declaration.substr(deux_points + 1);
      // The suffix must go before poser compares keywords, or "inherit !important" would not be
      // recognised as inherit.
      if (const auto important = minuscules(valeur).rfind("!important"); important != std::string::npos)
        valeur = valeur.substr(0, important);
      poser(r, declaration.substr(0, deux_points), valeur);
    }
    i = fin + 1;
  }
  return r;
}

// Adds to the tables already held, so reading several sheets in turn accumulates their rules.
void Feuilles::lire(std::string_view feuille) {
  // Comments go first: they may stand anywhere.
  std::string t;
  t.reserve(feuille.size());
  for (std::size_t i = 0; i < feuille.size();) {
    if (feuille.substr(i, 2) == "/*") {
      const auto fin = feuille.find("*/", i + 2);
      // An unclosed comment drops everything after it.
      if (fin == std::string_view::npos) break;
      i = fin + 2;
      // The space keeps the words on either side of a comment from joining into one name.
      t += ' ';
    } else {
      t += feuille[i++];
    }
  }
  // Blocks nest without recursion: each open one says what it holds and where its declarations go.
  enum class Bloc : std::uint8_t { Regles, ImagesCles, Declarations, Ignore };
  struct Ouvert {
    Bloc bloc;
    // These point to partout or to map values; an unordered_map keeps its elements in place when
    // it grows, so later insertions do not break them.
    std::vector<Reglages*> cibles;
  };
  std::vector<Ouvert> pile{{Bloc::Regles, {}}};
  const auto declarer = [&](const Ouvert& o, std::string_view declaration) {
    // Text outside a declaration block, such as an @import statement, is dropped here.
    if (o.bloc != Bloc::Declarations || blancs(declaration).empty()) return;
    const Reglages r = lire_declarations(declaration);
    for (Reglages* c : o.cibles) c->ajouter(r);
  };
  for (std::size_t i = 0; i < t.size();) {
    const std::size_t j = suivant_au_niveau(t, i, "{};");
    const std::string_view morceau = std::string_view(t).substr(i, j - i);
    // The end of the text acts as a closing brace, so a last declaration left open still counts.
    const char arret = j < t.size() ? t[j] : '}';
    // This reference dies when the stack grows or shrinks, so it must not be used after push_back
    // or pop_back.
    Ouvert& o = pile.back();
    if (arret == ';') {
      declarer(o, morceau);
    } else if (arret == '}') {
      declarer(o, morceau);
      // The bottom entry stays even with surplus closing braces, so pile.back() is valid on each
      // turn.
      if (pile.size() > 1) pile.pop_back();
    } else {
      // A block opens: what it is depends on where it stands and on its prelude.
      const std::string prelude = minuscules(blancs(morceau));
      // At-rules not recognised below keep Ignore, and so do the blocks nested inside them.
      Ouvert nouveau{Bloc::Ignore, {}};
      if (o.bloc == Bloc::Regles && prelude.starts_with('@')) {
        // Searching the whole prelude also catches prefixed forms such as @-webkit-keyframes.
        if (prelude.find("keyframes") != std::string::npos)
          nouveau.bloc = Bloc::ImagesCles;
        else if (prelude.starts_with("@media") || prelude.starts_with("@supports") || prelude.starts_with("@layer") ||
                 prelude.starts_with("@container") || prelude.starts_with("@scope") ||
                 prelude.starts_with("@document") || prelude.starts_with("@starting-style"))
          nouveau.bloc = Bloc::Regles;
      } else if (o.bloc == Bloc::Regles) {
        nouveau.bloc = Bloc::Declarations;
        // Selectors are cut from the original text because the lowered prelude would change the
        // case of ids and classes.
        const std::string_view selecteurs = blancs(morceau);
        // The bound is inclusive so that an empty selector list still runs once and lands in
        // partout. "#a, .b rect" gives two targets, the id a and the name rect.
        for (std::size_t k = 0; k <= selecteurs.size();) {
          const std::size_t virgule = suivant_au_niveau(selecteurs, k, ",");
          const Cle cle = cle_du_selecteur(selecteurs.substr(k, virgule - k));
          switch (cle.genre) {
            case Cle::Id: nouveau.cibles.push_back(&par_id[cle.valeur]); break;
            case Cle::Classe: nouveau.cibles.push_back(&par_classe[cle.valeur]); break;
            case Cle::Nom: nouveau.cibles.push_back(&par_nom[cle.valeur]); break;
            case Cle::Partout: nouveau.cibles.push_back(&partout); break;
          }
          k = virgule + 1;
        }
      } else if (o.bloc == Bloc::ImagesCles || o.bloc == Bloc::Declarations) {
        // A keyframe, or a rule nested in another: it may end up on any element.
        nouveau = {Bloc::Declarations, {&partout}};
      }
      pile.push_back(std::move(nouveau));
    }
    i = j + 1;
  }
}

Reglages Feuilles::pour(std::string_view nom, std::string_view id, std::string_view classes) const {
  // Starting from a copy of partout gives each element the rules that have no narrower key.
  Reglages r = partout;
  const auto chercher = [&](const std::unordered_map<std::string, Reglages>& table, const std::string& cle) {
    // find is used because operator[] would insert an entry, which a const method cannot do.
    if (auto it = table.find(cle); it != table.end()) r.ajouter(it->second);
  };
  if (!id.empty()) chercher(par_id, std::string(id));
  for (std::size_t i = 0; i < classes.size();) {
    const auto debut = classes.find_first_not_of(" \t\n\r\f", i);
    if (debut == std::string_view::npos) break;
    // The minimum turns npos into the end of the list for the last class.
    const auto fin = std::min(classes.find_first_of(" \t\n\r\f", debut), classes.size());
    chercher(par_classe, std::string(classes.substr(debut, fin - debut)));
    i = fin;
  }
  chercher(par_nom, minuscules(nom));
  return r;
}

}  // namespace zarn::svg
