// What a file is: which reader it needs, and what kind of text or image it holds.
#include <algorithm>
#include <unordered_set>

#include "import/analyse/analyse.hpp"
#include "import/analyse/lignes.hpp"
#include "import/decoupage/decoupage.hpp"
#include "import/decoupage/fiche.hpp"
#include "import/jetons/pliage.hpp"
#include "import/lecture/decodage.hpp"
#include "import/lecture/documents.hpp"
#include "import/lecture/html.hpp"
#include "types/casse.hpp"

namespace zarn::manuscrit {

namespace {

// Finds a word anywhere in the text, even inside a longer one: "map" is found in "world_map.jpg".
bool contient(std::string_view texte, std::initializer_list<std::string_view> mots) {
  return std::any_of(mots.begin(), mots.end(),
                     [&](std::string_view m) { return texte.find(m) != std::string_view::npos; });
}

// Takes only a whole folded name for a script word; the driver in analyse.cpp also tests the first
// word alone.
bool mot_de_script(std::string_view plie) {
  return std::find(MOTS_SCRIPT.begin(), MOTS_SCRIPT.end(), plie) != MOTS_SCRIPT.end();
}

}  // namespace

TexteLu lire_manuscrit(std::string_view nom, std::string_view octets, const LecteurPdf& lecteur_pdf,
                       const Veille& veille) {
  const std::size_t point = nom.rfind('.');
  // Without a dot the bytes are never sniffed: a PDF named "notes" is decoded as text.
  if (point == std::string_view::npos) return decoder_texte(octets, veille);
  const std::string extension = minuscules_unicode(nom.substr(point + 1));
  const auto est = [&](std::initializer_list<std::string_view> liste) {
    return std::find(liste.begin(), liste.end(), extension) != liste.end();
  };
  // A name that ends in a dot gives the empty extension, which reads as plain text.
  if (est({"", "md", "txt", "text", "markdown"})) return decoder_texte(octets, veille);
  if (est({"htm", "html", "xhtml"})) return html_en_texte(decoder_texte(octets, veille), veille);
  if (extension == "docx") return lire_docx(octets, {}, veille);
  if (extension == "odt") return lire_odt(octets, {}, veille);
  if (extension == "epub") return lire_epub(octets, {}, veille);
  if (extension == "pdf") return lire_pdf(octets, lecteur_pdf, veille);
  if (est({"doc", "rtf", "pages"})) return EchecLecture(CodeLecture::Format);
  // Only an extension not listed above gets here, so the first bytes never override a known one.
  if (octets.size() >= 4 && octets.starts_with("%PDF")) return lire_pdf(octets, lecteur_pdf, veille);
  if (octets.size() >= 2 && octets.starts_with("PK")) return EchecLecture(CodeLecture::Format);
  return decoder_texte(octets, veille);
}

GenreFichier genre_du_texte(std::string_view texte, const Veille& veille) {
  std::size_t L = 0, H = 0, S = 0, I = 0, C = 0, M = 0;
  std::unordered_set<std::string> noms;
  pour_chaque_ligne(texte, veille, [&](std::string_view brute) {
    const std::string_view ligne = retirer_blancs_unicode(brute);
    if (ligne.empty()) return;
    ++L;
    if (est_marque_page(ligne)) ++H;
    if (auto fiche = lire_ligne_fiche(ligne)) {
      // Folded, so that "AIKO" and "Aiko" make one name in V.
      std::string plie = aplatir_texte(fiche->nom);
      if (!mot_de_script(plie)) {
        ++S;
        noms.insert(std::move(plie));
      }
    }
    if ((ligne.starts_with('*') || ligne.starts_with('-') || ligne.starts_with("\u2022")) && !est_separateur(ligne))
      ++I;
    if (longueur(ligne) < 70) ++C;
    if (niveau_diese(ligne) != 0) ++M;
  });
  const std::size_t V = noms.size();
  if (H >= 2) return GenreFichier::Script;
  // Speakers must recur, twice each on average: 4 speaker lines of 2 names among 5 lines pass, as
  // 16 >= 5 and 4 <= 4. Six lines of six names fail here (12 > 6) and reach the notes rule below.
  if (S >= 4 && 4 * S >= L && 2 * V <= S) return GenreFichier::Script;
  if (I >= 4 && 3 * I >= L) return GenreFichier::Notes;
  if (S >= 3 && 10 * V >= 7 * S && 10 * C >= 6 * L) return GenreFichier::Notes;
  // Headings are taken off the total: 3 items and 2 headings in 6 lines give 6 >= 4. The guard
  // keeps the unsigned subtraction from wrapping.
  if (M >= 2 && I >= 3 && 2 * I >= (M > L ? 0 : L - M)) return GenreFichier::Notes;
  return GenreFichier::Recit;
}

GenreImageTrouvee genre_de_l_image(std::string_view nom) {
  const std::string plie = aplatir_texte(nom);
  // Tested first, so a name with words of both lists is a map.
  if (contient(plie, {"carte", "map", "mapa", "karte", "mappa", "atlas"})) return GenreImageTrouvee::Carte;
  if (contient(plie, {"croquis", "sketch", "design", "perso", "character", "boceto", "skizze", "schizzo", "ref"}))
    return GenreImageTrouvee::Croquis;
  return GenreImageTrouvee::Planche;
}

std::optional<std::uint64_t> chapitre_de_planche(std::string_view nom, std::size_t chapitres) {
  const std::string plie = aplatir_texte(nom);
  if (plie.find("ch") == std::string::npos) return std::nullopt;
  // The first digits anywhere in the name count, not those after "ch": "Ch2_p07" gives 2.
  const std::size_t debut = plie.find_first_of("0123456789");
  if (debut == std::string::npos) return std::nullopt;
  std::uint64_t n = 0;
  for (std::size_t i = debut; i < plie.size() && plie[i] >= '0' && plie[i] <= '9'; ++i) {
    const auto chiffre = static_cast<std::uint64_t>(plie[i] - '0');
    // Checked before the multiplication, so a long run of digits gives nothing instead of a
    // wrapped number.
    if (n > (UINT64_MAX - chiffre) / 10) return std::nullopt;
    n = n * 10 + chiffre;
  }
  // Names count from 1 and the result from 0.
  if (n < 1 || n > chapitres) return std::nullopt;
  return n - 1;
}

}  // namespace zarn::manuscrit
