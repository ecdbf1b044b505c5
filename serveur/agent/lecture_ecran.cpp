/*
 * Turns the route of the author's screen into the Ecran the agent works with. The route is cut
 * into segments, a leading manga prefix is dropped, the older-looking "idees" form is rewritten,
 * and the first segment left picks the page. Nothing fails: a missing or unreadable detail falls
 * back to a broader page, and an unknown page gives Autre.
 */
#include "serveur/agent/lecture_ecran.hpp"

#include <charconv>
#include <vector>

#include "serveur/http/requete.hpp"
#include "types/enumerations.hpp"
#include "types/lecons.hpp"

namespace zarn::agent {

namespace {

// An unsigned decimal position: an optional "+", then digits.
std::optional<std::size_t> position(std::string_view texte) {
  if (texte.starts_with('+')) texte.remove_prefix(1);
  // One plus was already removed, so "++3" and "+-3" are refused here, as is a lone "+".
  if (texte.empty() || texte.front() == '+' || texte.front() == '-') return std::nullopt;
  std::size_t n = 0;
  auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), n);
  // The whole text must be digits that fit: "3a" and an overflowing number both give nothing.
  if (ec != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
  return n;
}

Ecran de_page(PageEcran page) {
  Ecran e;
  e.page = page;
  return e;
}

// Expects p[0] to be "histoire". A numeric third segment makes the second a level name, and an
// unknown level then gives Histoire without being tried as a position. Otherwise the second
// segment is read as a lesson's rank, and the screen keeps that lesson's key.
Ecran histoire(const std::vector<std::string_view>& p) {
  if (p.size() < 2) return de_page(PageEcran::Histoire);
  if (p.size() >= 3)
    if (auto id = http::entier_decimal(p[2])) {
      auto niveau = niveau_du_segment(p[1]);
      if (!niveau) return de_page(PageEcran::Histoire);
      Ecran e = de_page(PageEcran::HistoireNiveau);
      e.niveau = Place{*niveau, *id};
      return e;
    }
  auto k = position(p[1]);
  if (!k) return de_page(PageEcran::Histoire);
  auto lecon = lecon_au_rang(*k);
  if (!lecon) return de_page(PageEcran::Histoire);
  Ecran e = de_page(PageEcran::HistoireEtape);
  e.etape = lecon->lecon.cle;
  return e;
}

}  // namespace

std::optional<NiveauPlace> niveau_du_segment(std::string_view mot) { return valeur_de_cle<NiveauPlace>(mot); }

Ecran lire_ecran(std::string_view route) {
  while (route.starts_with('#')) route.remove_prefix(1);
  std::vector<std::string_view> p;
  while (!route.empty()) {
    const auto barre = route.find('/');
    const auto segment = route.substr(0, barre);
    // Empty segments are skipped: "#/m/12//fiche/7" gives m, 12, fiche, 7 and ends as Fiche with
    // id 7.
    if (!segment.empty()) p.push_back(segment);
    if (barre == std::string_view::npos) break;
    route.remove_prefix(barre + 1);
  }
  if (p.empty()) return de_page(PageEcran::Autre);
  if (p.size() >= 2 && p[0] == "m" && http::entier_decimal(p[1])) {
    p.erase(p.begin(), p.begin() + 2);
    // Also guards the reads of p[0] below, since the erase may have left nothing.
    if (p.empty()) return de_page(PageEcran::Bord);
  }
  // "idees" alone becomes "seance"; otherwise only its second segment is kept, so "idees/fiche/7"
  // loses the 7 and ends on Bord.
  if (p[0] == "idees") {
    if (p.size() == 1)
      p[0] = "seance";
    else
      p = {p[1]};
  }
  const std::string_view page = p[0];
  const std::optional<std::int64_t> suivant = p.size() >= 2 ? http::entier_decimal(p[1]) : std::nullopt;
  if (page == "bord" || page == "manga") return de_page(PageEcran::Bord);
  if (page == "accueil" || page == "nouvelle") return de_page(PageEcran::Accueil);
  if (page == "profil") return de_page(PageEcran::Profil);
  if (page == "seance") return de_page(PageEcran::Seance);
  if (page == "recap") return de_page(PageEcran::Recap);
  if (page == "reserve") return de_page(PageEcran::Reserve);
  if (page == "cartes") return de_page(PageEcran::Cartes);
  if (page == "univers") return de_page(PageEcran::Univers);
  if (page == "pouvoir") return de_page(PageEcran::Pouvoir);
  if (page == "bible") return de_page(PageEcran::Bible);
  if (page == "discussions") return de_page(PageEcran::Discussions);
  if (page == "fiche") {
    if (!suivant) return de_page(PageEcran::Bord);
    Ecran e = de_page(PageEcran::Fiche);
    e.fiche_id = *suivant;
    return e;
  }
  // The number only chooses between the two pages; the Ecran does not carry it, unlike a fiche's.
  if (page == "personnages") return de_page(suivant ? PageEcran::Personnage : PageEcran::Personnages);
  if (page == "histoire") return histoire(p);
  return de_page(PageEcran::Autre);
}

}  // namespace zarn::agent
