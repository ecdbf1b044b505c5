#include "import/lecture/documents.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "import/lecture/html.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

// What one reading of a spine document costs the file's budget at the least, so that a spine of
// millions of references to an empty document stops too.
constexpr std::uint64_t COUT_MINIMAL_DOCUMENT = 1024;

constexpr std::array<std::string_view, 1> ROOTFILE = {"rootfile"};
constexpr std::array<std::string_view, 1> ITEM = {"item"};
constexpr std::array<std::string_view, 1> ITEMREF = {"itemref"};

bool ouvrante(const MorceauHtml& m) {
  return m.genre == MorceauHtml::Genre::Ouverture || m.genre == MorceauHtml::Genre::Autonome;
}

int valeur_hexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string decoder_pourcents(std::string_view t) {
  std::string octets;
  octets.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 2 < t.size() && valeur_hexa(t[i + 1]) >= 0 && valeur_hexa(t[i + 2]) >= 0) {
      octets += static_cast<char>(valeur_hexa(t[i + 1]) * 16 + valeur_hexa(t[i + 2]));
      i += 2;
    } else {
      octets += t[i];
    }
  }
  return utf8::remplacer_invalides(octets);
}

void traiter_morceau_conteneur(const MorceauHtml& m, EtatEpub& e) {
  if (!ouvrante(m) || e.chemin_opf || !balise_parmi(m.nom, ROOTFILE)) return;
  if (const auto chemin = lire_attribut(m.attributs, "full-path")) e.chemin_opf = std::string(*chemin);
}

void traiter_morceau_opf(const MorceauHtml& m, EtatEpub& e) {
  if (!ouvrante(m)) return;
  if (balise_parmi(m.nom, ITEM)) {
    const auto id = lire_attribut(m.attributs, "id");
    const auto href = lire_attribut(m.attributs, "href");
    if (id && href) e.liste_manifeste.emplace_back(*id, *href);
  } else if (balise_parmi(m.nom, ITEMREF)) {
    if (const auto idref = lire_attribut(m.attributs, "idref")) e.ordre_lecture.emplace_back(*idref);
  }
}

TexteLu lire_epub(std::string_view octets, BudgetArchive budget, const Veille& veille) {
  auto archive = ouvrir_archive(octets);
  if (!archive) return EchecLecture(CodeLecture::Abime);
  EtatEpub etat;
  {
    auto conteneur = lire_entree_archive(*archive, "META-INF/container.xml", budget, veille);
    if (!conteneur) return conteneur;
    if (conteneur->empty()) return EchecLecture(CodeLecture::Abime);
    parcourir_balisage(*conteneur, [&](const MorceauHtml& m) { traiter_morceau_conteneur(m, etat); });
  }
  if (!etat.chemin_opf) return EchecLecture(CodeLecture::Abime);
  const std::size_t barre = etat.chemin_opf->rfind('/');
  if (barre != std::string::npos) etat.dossier_opf = etat.chemin_opf->substr(0, barre + 1);
  {
    auto opf = lire_entree_archive(*archive, *etat.chemin_opf, budget, veille);
    if (!opf) return opf;
    if (!parcourir_balisage(
            *opf, [&](const MorceauHtml& m) { traiter_morceau_opf(m, etat); }, veille))
      return EchecLecture(CodeLecture::Abime);
  }
  // The first item of each id; a spine of millions of references must not scan the manifest
  // for each of them.
  std::unordered_map<std::string_view, std::string_view> href_de;
  href_de.reserve(etat.liste_manifeste.size());
  for (const auto& [id, href] : etat.liste_manifeste) href_de.try_emplace(id, href);

  for (const std::string& idref : etat.ordre_lecture) {
    // Each document counts for at least its cost, so that a spine of empty documents is watched.
    if (!veille.avancer(COUT_MINIMAL_DOCUMENT)) return EchecLecture(CodeLecture::Abime);
    const auto it = href_de.find(idref);
    if (it == href_de.end()) continue;
    const std::string nom = etat.dossier_opf + decoder_pourcents(it->second);
    auto document = lire_entree_archive(*archive, nom, budget, veille);
    // A spine that repeats a large document stops here instead of exhausting memory.
    if (budget.epuise) return EchecLecture(CodeLecture::TropGros);
    if (!document) continue;
    std::string texte = html_en_texte(*document, veille);
    if (veille.arretee()) return EchecLecture(CodeLecture::Abime);
    if (!imputer_budget(budget, std::max<std::uint64_t>(texte.size() + 1, COUT_MINIMAL_DOCUMENT)))
      return EchecLecture(CodeLecture::TropGros);
    etat.sortie += texte;
    etat.sortie += '\n';
  }
  return std::move(etat.sortie);
}

}  // namespace zarn
