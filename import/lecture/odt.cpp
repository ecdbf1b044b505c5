/*
 * Reads the content.xml entry of an OpenDocument text as plain text. lire_odt passes on the
 * archive's error, or walks the XML and lets traiter_morceau_odt append to one EtatOdt. The
 * state's depth counts the open headings and paragraphs: text is kept only inside one, while their
 * closing tags add a line feed at any depth.
 */
#include "import/lecture/documents.hpp"

#include <algorithm>
#include <cstdint>

#include "import/lecture/entites.hpp"

namespace zarn {

namespace {

// text:c of text:s: an unsigned decimal number, one leading "+" allowed.
std::optional<std::uint64_t> nombre_espaces(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so that v * 10 + d cannot wrap: with v = 1844674407370955161, a
    // last digit of 5 passes and 6 is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

void traiter_morceau_odt(const MorceauHtml& m, EtatOdt& e) {
  using G = MorceauHtml::Genre;
  switch (m.genre) {
    case G::Ouverture:
      if (m.nom == "text:h") {
        ++e.profondeur;
        e.sortie += "# ";
      } else if (m.nom == "text:p") {
        ++e.profondeur;
      }
      break;
    case G::Fermeture:
      if (m.nom == "text:h" || m.nom == "text:p") {
        if (e.profondeur > 0) --e.profondeur;
        e.sortie += '\n';
      }
      break;
    case G::Autonome:
      // These three act at any depth.
      if (m.nom == "text:s") {
        const auto valeur = lire_attribut(m.attributs, "text:c");
        const auto n = valeur ? nombre_espaces(*valeur) : std::nullopt;
        // A missing or unreadable count gives one space and "0" gives none; the cap of 20 keeps a
        // huge count from swelling the text.
        e.sortie.append(n ? static_cast<std::size_t>(std::min<std::uint64_t>(*n, 20)) : 1, ' ');
      } else if (m.nom == "text:tab") {
        e.sortie += ' ';
      } else if (m.nom == "text:line-break") {
        e.sortie += '\n';
      }
      break;
    case G::Texte:
      if (e.profondeur > 0) ajouter_entites_decodees(e.sortie, m.texte);
      break;
  }
}

TexteLu lire_odt(std::string_view octets, BudgetArchive budget, const Veille& veille) {
  const auto xml = lire_entree_fichier(octets, "content.xml", budget, veille);
  if (!xml) return xml;
  EtatOdt etat;
  parcourir_balisage(
      *xml, [&](const MorceauHtml& m) { traiter_morceau_odt(m, etat); }, veille);
  return std::move(etat.sortie);
}

}  // namespace zarn
