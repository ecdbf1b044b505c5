// The navigation tool: a screen word and an optional target become an interface route and a
// breadcrumb. Nothing is written.
#include <array>
#include <charconv>

#include "serveur/commandes/endroits.hpp"
#include "serveur/commandes/outils.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/univers/fiche.hpp"
#include "serveur/univers_agent/arguments.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

// Says how the target completes a route: aucune ignores it, histoire, monde, lore and systeme
// append a number to chemin, while niveau and fiche build a new route in its place.
enum class Etape : std::uint8_t { aucune, histoire, niveau, fiche, monde, lore, systeme };

// One accepted spelling of a screen. Several rows may share a chemin, and a row without a fourth
// value gets Etape::aucune.
struct Ecran {
  std::string_view mot;
  std::string_view chemin;  // after the project route; "#…" for a route of its own
  std::string_view fil;
  Etape etape = Etape::aucune;
};

// destination_aller_a compares mot byte for byte with a folded word, so a new mot must be written
// in the form plier_texte produces or it cannot be reached. Where the Etape appends a number,
// chemin ends in a slash, as "/histoire/" does, because the number is glued straight on.
constexpr Ecran ECRANS[] = {
    {"accueil", "#/", "Projets"},
    {"projets", "#/", "Projets"},
    {"mes mangas", "#/", "Projets"},
    {"tableau de bord", "", "Tableau de bord"},
    {"tableau", "", "Tableau de bord"},
    {"bord", "", "Tableau de bord"},
    {"projet", "", "Tableau de bord"},
    {"manga", "", "Tableau de bord"},
    {"reglages", "#/reglages", "Réglages"},
    {"parametres", "#/reglages", "Réglages"},
    {"agent", "#/reglages/agent", "Réglages › Agent"},
    {"savoir faire", "#/reglages/agent", "Réglages › Agent"},
    {"skills", "#/reglages/agent", "Réglages › Agent"},
    {"chemin", "/histoire", "Histoire › Chemin"},
    {"histoire", "/histoire", "Histoire › Chemin"},
    {"frise", "/histoire/plan", "Histoire › Frise"},
    {"plan", "/histoire/plan", "Histoire › Frise"},
    {"structure", "/histoire/etoiles", "Histoire › Structure"},
    {"etoiles", "/histoire/etoiles", "Histoire › Structure"},
    {"etape", "/histoire/", "Histoire › Structure › Étape", Etape::histoire},
    {"etape de structure", "/histoire/", "Histoire › Structure › Étape", Etape::histoire},
    {"niveau", "", "Histoire › Frise › Chapitre", Etape::niveau},
    {"partie", "", "Histoire › Frise › Chapitre", Etape::niveau},
    {"arc", "", "Histoire › Frise › Chapitre", Etape::niveau},
    {"chapitre", "", "Histoire › Frise › Chapitre", Etape::niveau},
    {"reseau", "/personnages", "Personnages"},
    {"personnages", "/personnages", "Personnages"},
    {"fiche", "", "Fiche", Etape::fiche},
    {"portrait", "", "Fiche", Etape::fiche},
    {"profil", "/profil", "Idées principales"},
    {"idees principales", "/profil", "Idées principales"},
    {"idees", "/idees/seance", "Idées › Séance"},
    {"seance", "/idees/seance", "Idées › Séance"},
    {"reserve", "/idees/reserve", "Idées › Réserve"},
    {"recap", "/idees/recap", "Idées › Récap"},
    {"bible", "/bible", "Bible"},
    {"discussions", "/discussions", "Discussions"},
    {"import", "/importer", "Importer"},
    {"importer", "/importer", "Importer"},
    {"univers", "/univers", "Univers"},
    {"monde", "/univers", "Univers"},
    {"lore", "/univers", "Univers"},
    {"carte", "/univers/carte", "Univers › Carte"},
    {"cartes", "/univers/carte", "Univers › Carte"},
    {"atlas", "/univers/carte", "Univers › Carte"},
    {"carte du monde", "/univers/carte", "Univers › Carte"},
    {"carte univers", "/univers/carte", "Univers › Carte"},
    {"carte du lore", "/univers/carte", "Univers › Carte"},
    {"cartes dessinees", "/univers/carte", "Univers › Carte"},
    {"carte du monde dessinee", "/univers/carte", "Univers › Carte"},
    {"styles", "/univers/carte/styles", "Univers › Carte › Styles"},
    {"styles de la carte", "/univers/carte/styles", "Univers › Carte › Styles"},
    {"chronologie", "/univers/chronologie", "Univers › Chronologie"},
    {"eres", "/univers/chronologie", "Univers › Chronologie"},
    {"chronologie du monde", "/univers/chronologie", "Univers › Chronologie"},
    {"parcours univers", "/univers/etape/", "Univers › Parcours guidé", Etape::monde},
    {"etape monde", "/univers/etape/", "Univers › Parcours guidé", Etape::monde},
    {"fiche lore", "/univers/", "Univers › Fiche", Etape::lore},
    {"pouvoir", "/pouvoir", "Pouvoir"},
    {"pouvoirs", "/pouvoir", "Pouvoir"},
    {"magie", "/pouvoir", "Pouvoir"},
    {"systeme de pouvoir", "/pouvoir", "Pouvoir"},
    {"vision", "/pouvoir/vision", "Pouvoir › Vision"},
    {"vision du pouvoir", "/pouvoir/vision", "Pouvoir › Vision"},
    {"systeme", "/pouvoir/", "Pouvoir › Système", Etape::systeme},
    {"guide", "/pouvoir/", "Pouvoir › Système › Guide", Etape::systeme},
    {"guide du systeme", "/pouvoir/", "Pouvoir › Système › Guide", Etape::systeme},
};

// Both fields serve to find a step; neither appears in the route, which carries the position
// instead.
struct EtapeHistoire {
  std::string_view cle;
  std::string_view titre;
};
// The position gives the step number, index plus one: "heros.desir" at index 2 is step 3.
// Inserting or moving a row therefore changes the numbers of its neighbours in the routes.
constexpr std::array<EtapeHistoire, 15> ETAPES_HISTOIRE{{
    {"heros.faiblesse", "Sa faiblesse"},
    {"heros.besoin", "Son besoin"},
    {"heros.desir", "Son désir"},
    {"autres.adversaire", "L'adversaire"},
    {"autres.allie", "L'allié"},
    {"autres.faux_allie", "Le faux allié"},
    {"monde.regles", "Les règles du monde"},
    {"monde.pouvoirs", "Les pouvoirs"},
    {"monde.prix", "Le prix des pouvoirs"},
    {"histoire.plan", "Le plan"},
    {"histoire.bataille", "La bataille"},
    {"histoire.revelation", "La révélation"},
    {"histoire.equilibre", "Le nouvel équilibre"},
    {"decoupage.arcs", "Les arcs"},
    {"decoupage.rythme", "Le rythme"},
}};
// Upper bound of the guided world steps. A larger number is lowered to it, whereas a story step
// out of range is refused.
constexpr std::uint64_t ETAPES_MONDE = 12;

// "+"? digits; none for anything else or an overflow.
std::optional<std::uint64_t> nombre_non_signe(std::string_view t) {
  t = rogner(t);
  if (t.starts_with('+')) t.remove_prefix(1);
  std::uint64_t n = 0;
  // For an unsigned type from_chars accepts no minus sign, so "-3" fails here, and an overflow
  // sets ec. The comparison of fin with the end rejects "12a", where reading stops after the 2.
  const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (t.empty() || ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
  return n;
}

struct Destination {
  std::string route;
  std::string fil;
};

// A number is tried before the names. With 15 rows, "15" passes while "0" and "16" are refused at
// once, without a look at the titles. A missing target ends in the last refusal, with nothing
// between the quotes.
Resultat<std::string> etape_histoire(const std::optional<std::string>& cible) {
  const std::string montree = cible.value_or("");
  if (cible) {
    if (auto n = nombre_non_signe(*cible)) {
      if (*n == 0 || *n > ETAPES_HISTOIRE.size())
        return refus("Je ne trouve pas l'étape " + entre_guillemets(montree) + ".");
      return std::to_string(*n);
    }
    // The key must match exactly as typed, but the title is folded on both sides. "Le plan", at
    // index 9, gives "10".
    const std::string plie = plier_texte(*cible);
    for (std::size_t i = 0; i < ETAPES_HISTOIRE.size(); ++i)
      if (ETAPES_HISTOIRE[i].cle == *cible || plier_texte(ETAPES_HISTOIRE[i].titre) == plie)
        return std::to_string(i + 1);
  }
  return refus("Je ne trouve pas l'étape " + entre_guillemets(montree) + ".");
}

// Goes from strict to loose: the whole folded name, then a part of a name, then the sole system of
// the project. The result is the id as text, ready to be appended to the route.
Resultat<std::string> systeme_nomme(Connexion& c, std::int64_t manga_id, const std::optional<std::string>& cible) {
  auto etat = charger_etat_pouvoir(c, manga_id);
  if (!etat) return refus(message_erreur(etat.error()).message);
  const std::string q = plier_texte(cible.value_or(""));
  for (const Systeme& s : etat->systemes)
    if (plier_texte(s.nom) == q) return std::to_string(s.id);
  // An empty string is found in every name, so without this test a missing target would pick the
  // first system even when there are several.
  if (!q.empty())
    for (const Systeme& s : etat->systemes)
      if (plier_texte(s.nom).find(q) != std::string::npos) return std::to_string(s.id);
  // With one system there is nothing to choose, so it is taken even if the target is absent or
  // matched nothing. With none or several, the refusal follows.
  if (etat->systemes.size() == 1) return std::to_string(etat->systemes.front().id);
  return refus("Je ne trouve pas le système de pouvoir " + entre_guillemets(cible.value_or("")) + ".");
}

// mot must arrive folded, as aller_a passes it, while cible keeps the author's spelling. The route
// starts from the table row and the switch completes or replaces it.
Resultat<Destination> destination_aller_a(const ContexteOutil& x, std::string_view mot,
                                          const std::optional<std::string>& cible) {
  const std::string_view ecran = rogner(mot);
  if (ecran.empty()) return refus("Dis-moi où aller.");
  const Ecran* trouve = nullptr;
  // The loop does not stop at a match, so if a mot were listed twice the later row would win.
  for (const Ecran& e : ECRANS)
    if (e.mot == ecran) trouve = &e;
  if (!trouve) return refus("Je ne connais pas l'endroit " + entre_guillemets(ecran) + ".");
  const std::string projet = "#/m/" + std::to_string(x.manga_id);
  // With manga_id 4, "frise" gives "#/m/4/histoire/plan", while "reglages" keeps "#/reglages",
  // which names no project.
  std::string route =
      trouve->chemin.starts_with('#') ? std::string(trouve->chemin) : projet + std::string(trouve->chemin);
  switch (trouve->etape) {
    case Etape::aucune: break;
    case Etape::histoire: route += TRY(etape_histoire(cible)); break;
    case Etape::niveau: {
      // Without a target the screen word itself is looked up, so a bare "arc" is passed on as
      // "arc" together with the place held in x.vu.
      const auto d = TRY(designer_endroit(x.monde, cible.value_or(std::string(ecran)), std::nullopt, x.vu.place));
      // Assigned, not appended: lien_niveau receives the project id itself, so the prefix built
      // above is dropped. The fiche case does the same.
      route = lien_niveau(x.manga_id, d.place.niveau, d.place.id);
      break;
    }
    case Etape::fiche: {
      const auto f = TRY(trouver_fiche(x.fiches, cible.value_or("")));
      route = lien_ecran_fiche(x.manga_id, f.fiche);
      break;
    }
    case Etape::monde: {
      const auto n = nombre_non_signe(cible.value_or(""));
      // A missing target, an unreadable one and 0 all lead to step 1; 5 stays 5 and 40 becomes 12.
      // This case has no refusal.
      route += std::to_string(!n || *n == 0 ? 1 : std::min<std::uint64_t>(*n, ETAPES_MONDE));
      break;
    }
    case Etape::lore: {
      // These sheets are loaded on demand, unlike x.fiches, and a loading error is refused before
      // the target is looked at.
      auto fiches = univers::lister_fiches_lore(x.c, x.manga_id);
      if (!fiches) return refus(message_erreur(fiches.error()).message);
      route += std::to_string(TRY(univers_agent::trouver_fiche_lore(*fiches, cible.value_or(""))).id);
      break;
    }
    case Etape::systeme:
      route += TRY(systeme_nomme(x.c, x.manga_id, cible));
      // The rows of this Etape share one chemin, so the word tells them apart. For system 9 of
      // manga 4, "guide" gives "#/m/4/pouvoir/9/guide" and "systeme" stops after the 9.
      if (ecran.starts_with("guide")) route += "/guide";
      break;
  }
  return Destination{std::move(route), std::string(trouve->fil)};
}

}  // namespace

// Only the screen word is folded, since it must match the table. The target stays as typed, for
// the refusals that quote it and for the name shown.
ResultatOutil aller_a(const ContexteOutil& x) {
  // "cible" is among the names accepted for the screen and is read again below as the target.
  const std::string mot = plier_texte(agent::argument_texte(x.arguments, {"ecran", "vers", "cible"}).value_or(""));
  const auto cible = agent::argument_texte(x.arguments, {"cible", "nom"});
  const Destination d = TRY(destination_aller_a(x, mot, cible));
  ResultatAction r;
  // The target as typed is the preferred name; the breadcrumb stands in when there is none.
  r.nom = cible.value_or(d.fil);
  r.lien = d.route;
  r.aller = d.route;
  r.etat = EtatAction::navigation;
  return r;
}

}  // namespace zarn::commandes
