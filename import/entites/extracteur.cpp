/*
 * Cleans names, folds them into keys and keeps the table of candidates. A declared name goes
 * through inscrire_nom: nettoyer_nom takes off the title, the folded name becomes the key,
 * trouver_candidat gives the row, and the written form, votes, aliases and a mention are added
 * there. Names found in running text share trouver_candidat and compter_graphie, so both kinds
 * meet in the same rows.
 */
#include "import/entites/extracteur.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "import/jetons/listes.hpp"
#include "import/jetons/pliage.hpp"
#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn::manuscrit {

namespace {

icu::UnicodeString unicode(std::string_view t) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(t.data(), static_cast<std::int32_t>(t.size())));
}

// Equal when ASCII letters are compared without regard to case.
bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    const auto bas = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
    if (bas(x) != bas(y)) return false;
  }
  return true;
}

}  // namespace

std::string capitaliser_mots(std::string_view texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  std::size_t debut = 0;
  while (true) {
    const std::size_t fin = std::min(texte.find(' ', debut), texte.size());
    const std::string_view piece = texte.substr(debut, fin - debut);
    // Empty pieces are skipped but their spaces are still written, so double spaces survive.
    if (!piece.empty()) {
      std::size_t i = 0;
      // Moves i past the first character, whatever its length in bytes: "ÉLISE" splits into "É"
      // and "LISE".
      utf8::suivant(piece, i);
      icu::UnicodeString tete = unicode(piece.substr(0, i)), reste = unicode(piece.substr(i));
      // The root locale keeps the result the same under any system language; Turkish, for one, has
      // its own rules for i.
      tete.toUpper(icu::Locale::getRoot());
      reste.toLower(icu::Locale::getRoot());
      tete.append(reste).toUTF8String(sortie);
    }
    if (fin == texte.size()) break;
    sortie += ' ';
    debut = fin + 1;
  }
  return sortie;
}

bool tout_en_capitales(std::string_view texte) {
  bool une_lettre = false;
  for (std::size_t i = 0; i < texte.size();) {
    const char32_t c = utf8::suivant(texte, i);
    // Digits and signs neither help nor harm: "R2-D2" is all capitals, "42" is not.
    if (!lettre(c)) continue;
    if (!majuscule(c)) return false;
    une_lettre = true;
  }
  return une_lettre;
}

std::optional<NomNettoye> nettoyer_nom(std::string_view nom) {
  const std::string r = reduire_espaces(nom);
  if (r.empty()) return std::nullopt;
  NomNettoye n{r, std::nullopt};
  // A title standing alone has no space after it and stays the name.
  if (const std::size_t espace = r.find(' ');
      espace != std::string::npos &&
      (listes_du_mot(aplatir_texte(std::string_view(r).substr(0, espace))) & MOT_TITRE)) {
    n.nom = r.substr(espace + 1);
    // Made from the whole text before the name is recased: "CAPITAINE VORAN" gives the alias
    // "Capitaine Voran" and the name "Voran".
    n.alias = capitaliser_mots(r);
  }
  if (tout_en_capitales(n.nom)) n.nom = capitaliser_mots(n.nom);
  return n;
}

std::vector<std::string> mots_du_nom(std::string_view cle) {
  std::vector<std::string> mots;
  std::size_t debut = 0;
  while (true) {
    const std::size_t fin = std::min(cle.find(' ', debut), cle.size());
    const std::string_view piece = cle.substr(debut, fin - debut);
    if (!(listes_du_mot(piece) & MOT_PARTICULE)) mots.emplace_back(piece);
    if (fin == cle.size()) break;
    debut = fin + 1;
  }
  return mots;
}

std::size_t trouver_candidat(Extracteur& ex, std::string cle, std::vector<std::string> mots) {
  // The value in the index is the row the candidate is about to take, so rows must not be removed
  // or reordered while the index is in use.
  const auto [it, nouveau] = ex.index.try_emplace(std::move(cle), ex.candidats.size());
  if (nouveau) {
    Candidat c;
    c.mots = std::move(mots);
    c.parent = ex.candidats.size();
    // May move the whole vector: a reference to a candidate taken before this call is no longer
    // valid.
    ex.candidats.push_back(std::move(c));
  }
  return it->second;
}

void compter_graphie(Candidat& c, std::string_view graphie) {
  // Differing sizes mean that the forms were changed elsewhere, so their places are worked out
  // again.
  if (c.rang_graphies.size() != c.graphies.size()) {
    c.rang_graphies.clear();
    for (std::size_t i = 0; i < c.graphies.size(); ++i) c.rang_graphies.try_emplace(c.graphies[i].first, i);
  }
  if (const auto place = c.rang_graphies.find(graphie); place != c.rang_graphies.end()) {
    ++c.graphies[place->second].second;
    return;
  }
  // Stored before the form is added, while the size is still the place it will get.
  c.rang_graphies.emplace(graphie, c.graphies.size());
  c.graphies.emplace_back(graphie, 1);
}

void inscrire_nom(Extracteur& ex, std::string_view nom, bool locuteur, std::string_view role,
                  const std::vector<std::string>& alias, std::string_view description,
                  std::optional<std::size_t> chapitre, std::uint64_t repliques) {
  auto propre = nettoyer_nom(nom);
  if (!propre) return;
  std::string cle = aplatir_texte(propre->nom);
  std::vector<std::string> mots = mots_du_nom(cle);
  const std::size_t rangee = trouver_candidat(ex, std::move(cle), std::move(mots));
  Candidat& c = ex.candidats[rangee];
  compter_graphie(c, propre->nom);
  const std::uint32_t rang = ex.ordre;
  // Each registration takes one rank of its own; at the maximum the counter stays put instead of
  // wrapping to 0.
  if (ex.ordre != UINT32_MAX) ++ex.ordre;
  c.capitales_seules = false;
  c.inscrit = true;
  ++c.occurrences;
  c.repliques += repliques;
  if (locuteur) c.sorte_imposee = GenreEntite::Personnage;
  // The first role that is not blank stays.
  if (c.role.empty()) c.role = retirer_blancs_unicode(role);
  // Five votes per call, however many lines of dialogue it reports.
  if (repliques != 0) c.votes[0] += 5;
  if (propre->alias) c.alias.insert(std::move(*propre->alias));
  for (const std::string& a : alias) {
    std::string net = reduire_espaces(a);
    if (!net.empty() && !egal_sans_casse_ascii(net, propre->nom)) c.alias.insert(std::move(net));
  }
  // Once a source is set, later registrations change neither it nor the description.
  if (!c.premiere_source) {
    c.premiere_source = SourceCandidat{chapitre, ex.textes.size(), 0};
    c.description = abreger(description, 240);
  }
  ex.mentions.push_back(Mention{chapitre, rangee, ex.textes.size(), 0, rang, ex.ligne, {}});
}

}  // namespace zarn::manuscrit
