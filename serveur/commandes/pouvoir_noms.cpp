/*
 * Turns the words an agent's power tool receives into elements of the project: each lookup gives
 * an id, a pointer or a field, paired with an optional note from choisir_meilleur or from a
 * creation. Apart from the system lookup, which goes straight to choisir_meilleur, they compare
 * folded names first and score resemblance only when that fails. No state is kept between calls,
 * and the pointers returned for branches and powers aim into the caller's vectors, which must
 * outlive them unchanged. The smaller functions after the lookups convert tool text into values to
 * store, such as level names, gauge numbers and counts.
 */
#include "serveur/commandes/pouvoir_noms.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "serveur/commandes/endroits.hpp"
#include "serveur/commandes/ressemblance.hpp"
#include "serveur/commandes/resultats.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/pouvoir/creation.hpp"
#include "serveur/pouvoir_libre/champs.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

constexpr std::string_view SYSTEME_PAR_DEFAUT = "Système de pouvoir";

// A failed operation as the power tools show it: its display text.
Echec refus_affiche(const Erreur& e) { return refus(affichage_erreur(e)); }

Resultat<PouvoirTrouve<std::int64_t>> nouveau_systeme(Connexion& c, std::int64_t manga_id, std::string nom) {
  auto cree = creer_systeme(c, manga_id, NouveauSysteme{std::move(nom), NatureSysteme::Autre});
  if (!cree) return refus_affiche(cree.error());
  return PouvoirTrouve<std::int64_t>{cree->id, "Système " + entre_guillemets(cree->nom) + " créé."};
}

// The first candidate whose folded name is the folded query, then the fuzzy pick.
template <class T, class Nom>
std::optional<PouvoirTrouve<std::size_t>> exact_puis_proche(const std::vector<T>& liste, std::string_view requete,
                                                            Nom nom) {
  // The result is a position in liste, not an element, so the caller must index the very list it
  // passed. When two names fold alike the first one wins, and an exact match carries no note.
  const std::string plie = plier_texte(requete);
  for (std::size_t i = 0; i < liste.size(); ++i)
    if (plier_texte(nom(liste[i])) == plie) return PouvoirTrouve<std::size_t>{i, std::nullopt};
  std::vector<Candidat> candidats;
  candidats.reserve(liste.size());
  for (std::size_t i = 0; i < liste.size(); ++i) candidats.push_back({static_cast<std::int64_t>(i), nom(liste[i])});
  auto choisi = choisir_meilleur(requete, candidats);
  if (!choisi) return std::nullopt;
  return PouvoirTrouve<std::size_t>{choisi->index, std::move(choisi->note)};
}

// The query names the holder: one query word is the holder's whole folded name, or a word of
// three bytes or more is shared.
bool nomme_le_porteur(const std::vector<std::string_view>& requete, std::string_view porteur_plie) {
  const auto du_porteur = mots_de(porteur_plie);
  for (std::string_view q : requete) {
    if (q == porteur_plie) return true;
    // Short words are skipped because they are often particles: the query words "feu", "de",
    // "mira" match the holder "mira de lys" through "mira", not "de". A holder called just "li"
    // can still be named, since the whole-name test comes before this one.
    if (q.size() < 3) continue;
    for (std::string_view p : du_porteur)
      if (p == q) return true;
  }
  return false;
}

}  // namespace

Resultat<PouvoirTrouve<std::int64_t>> trouver_systeme(Connexion& c, std::int64_t manga_id,
                                                      const std::vector<Systeme>& systemes, const json::Json& arguments,
                                                      bool creation) {
  const auto nom = agent::argument_texte(arguments, {"systeme", "système", "system"});
  if (!nom) {
    // back() is the newest system only as long as the caller lists them from oldest to newest.
    if (!systemes.empty()) return PouvoirTrouve<std::int64_t>{systemes.back().id, std::nullopt};
    if (!creation) return refus("Il n'y a encore aucun système de pouvoir.");
    return nouveau_systeme(c, manga_id, std::string(SYSTEME_PAR_DEFAUT));
  }
  std::vector<Candidat> candidats;
  for (const Systeme& s : systemes) candidats.push_back({s.id, s.nom});
  if (auto choisi = choisir_meilleur(*nom, candidats))
    return PouvoirTrouve<std::int64_t>{choisi->id, std::move(choisi->note)};
  if (!creation) return refus("Je ne trouve pas le système " + entre_guillemets(*nom) + ".");
  return nouveau_systeme(c, manga_id, *nom);
}

Resultat<PouvoirTrouve<const Rubrique*>> trouver_rubrique(const std::vector<Rubrique>& rubriques,
                                                          std::optional<std::int64_t> systeme_id,
                                                          std::string_view nom) {
  // Filtering comes before matching, so a branch of the same name in another system can neither
  // win nor compete. The position found counts within candidates, not rubriques, and the pointer
  // stored there aims at the caller's element.
  std::vector<const Rubrique*> candidates;
  for (const Rubrique& r : rubriques)
    if (!systeme_id || r.systeme_id == *systeme_id) candidates.push_back(&r);
  auto trouve = exact_puis_proche(candidates, nom, [](const Rubrique* r) -> std::string_view { return r->nom; });
  if (!trouve) return refus("Je ne trouve pas la rubrique " + entre_guillemets(nom) + ".");
  return PouvoirTrouve<const Rubrique*>{candidates[trouve->valeur], std::move(trouve->note)};
}

Resultat<PouvoirTrouve<const FichePouvoir*>> trouver_pouvoir(const EtatPouvoir& etat, std::string_view nom) {
  // Own names are tried over the whole list before any holder, so a power that carries a
  // character's name beats an earlier power held by that character. plie must stay alive through
  // the holder pass, since requete holds views of its words.
  const std::string plie = plier_texte(nom);
  for (const FichePouvoir& f : etat.fiches)
    if (plier_texte(f.nom) == plie) return PouvoirTrouve<const FichePouvoir*>{&f, std::nullopt};
  const auto requete = mots_de(plie);
  // The first sheet whose holder is named is returned, even when that character holds several
  // powers; sheets without a holder wait for the fuzzy pass.
  for (const FichePouvoir& f : etat.fiches) {
    if (!f.fiche_id) continue;
    std::string porteur = "?";
    for (const PersoPouvoir& p : etat.personnages)
      if (p.id == *f.fiche_id) porteur = p.nom;
    if (nomme_le_porteur(requete, plier_texte(porteur))) return PouvoirTrouve<const FichePouvoir*>{&f, std::nullopt};
  }
  auto trouve = exact_puis_proche(etat.fiches, nom, [](const FichePouvoir& f) -> std::string_view { return f.nom; });
  if (!trouve) return refus("Je ne trouve pas le pouvoir " + entre_guillemets(nom) + ".");
  return PouvoirTrouve<const FichePouvoir*>{&etat.fiches[trouve->valeur], std::move(trouve->note)};
}

Resultat<PouvoirTrouve<ChampFiche>> trouver_champ(Connexion& c, const std::vector<ChampFiche>& champs,
                                                  std::int64_t systeme_id, std::string_view nom, bool creation) {
  // Keys and names are compared inside this system only, since another system can have a field
  // with the same key. The result is a copy rather than a pointer because a field created below
  // has no entry in champs.
  std::vector<const ChampFiche*> du_systeme;
  for (const ChampFiche& ch : champs)
    if (ch.systeme_id == systeme_id) du_systeme.push_back(&ch);
  const std::string cle = cle_de_libelle(nom);
  for (const ChampFiche* ch : du_systeme)
    if (ch->cle == cle) return PouvoirTrouve<ChampFiche>{*ch, std::nullopt};
  if (auto trouve =
          exact_puis_proche(du_systeme, nom, [](const ChampFiche* ch) -> std::string_view { return ch->nom; }))
    return PouvoirTrouve<ChampFiche>{*du_systeme[trouve->valeur], std::move(trouve->note)};
  if (!creation) return refus("Je ne trouve pas le champ " + entre_guillemets(nom) + ".");
  auto ajoutee = ajouter_champ(c, systeme_id, nom, GenreChamp::Texte);
  if (!ajoutee) return refus_affiche(ajoutee.error());
  // Rebuilt from what is known here: the system, the key ajouter_champ returned and the name as
  // given. The other members keep what ChampFiche starts with.
  ChampFiche champ;
  champ.systeme_id = systeme_id;
  champ.cle = std::move(*ajoutee);
  champ.nom = std::string(nom);
  return PouvoirTrouve<ChampFiche>{std::move(champ), "Champ " + entre_guillemets(nom) + " ajouté."};
}

Resultat<PouvoirTrouve<std::int64_t>> trouver_porteur(Connexion& c, std::int64_t manga_id,
                                                      const std::vector<PersoPouvoir>& personnages,
                                                      std::string_view nom) {
  if (auto trouve =
          exact_puis_proche(personnages, nom, [](const PersoPouvoir& p) -> std::string_view { return p.nom; }))
    return PouvoirTrouve<std::int64_t>{personnages[trouve->valeur].id, std::move(trouve->note)};
  // There is no creation flag here, unlike for systems and fields: a name too far from every
  // character adds a new sheet, and the note is what tells the user.
  auto fiche = ajouter_fiche(c, manga_id, GenreFiche::Personnage, nom);
  if (!fiche) return refus_affiche(fiche.error());
  return PouvoirTrouve<std::int64_t>{fiche->id, "Fiche personnage " + entre_guillemets(fiche->nom) + " créée."};
}

bool est_racine(std::string_view texte) {
  static constexpr std::array<std::string_view, 8> MOTS{"top",   "haut",   "rien",   "none",
                                                        "aucun", "aucune", "racine", "en haut"};
  // The whole folded text must equal one of the words, so "en haut" counts while "en haut de la
  // liste" does not.
  const std::string plie = plier_texte(texte);
  if (plie.empty()) return true;
  for (std::string_view m : MOTS)
    if (plie == m) return true;
  return false;
}

NatureSysteme nature_systeme_depuis_mot(std::string_view texte) {
  const std::string plie = plier_texte(texte);
  if (plie == "magie") return NatureSysteme::Magie;
  if (plie == "discipline") return NatureSysteme::Discipline;
  if (plie == "don") return NatureSysteme::Don;
  if (plie == "technologie") return NatureSysteme::Technologie;
  if (plie == "pacte") return NatureSysteme::Pacte;
  // An unknown or misspelt word is not an error, it falls back to Autre.
  return NatureSysteme::Autre;
}

std::vector<std::string> decouper_noms_niveaux(std::string_view texte) {
  static constexpr std::string_view CHEVRON = "\u203a";
  std::vector<std::string> noms;
  std::string courant;
  // The index advances in the body because the separators differ in length: "›" takes three bytes
  // in UTF-8 and is tested as a whole, the others take one. Other multi-byte characters pass
  // through byte by byte unharmed, as ASCII separators never occur inside them.
  for (std::size_t i = 0; i < texte.size();) {
    if (texte.substr(i).starts_with(CHEVRON)) {
      noms.emplace_back(rogner(courant));
      courant.clear();
      i += CHEVRON.size();
      continue;
    }
    const char ch = texte[i++];
    if (ch == '>' || ch == ',' || ch == '/') {
      noms.emplace_back(rogner(courant));
      courant.clear();
    } else {
      courant += ch;
    }
  }
  // The last piece has no separator after it. "Bronze › Argent,,Or" gives "Bronze", "Argent", ""
  // and "Or", and an empty text gives one empty name, so the result is never an empty list.
  noms.emplace_back(rogner(courant));
  return noms;
}

std::string valeur_pour_champ(GenreChamp sorte, std::string_view actuelle, std::string_view texte, bool ajouter) {
  const std::string_view nouveau = rogner(texte);
  if ((sorte == GenreChamp::Liste || sorte == GenreChamp::Stades) && ajouter && !rogner(actuelle).empty()) {
    // Only the end of the current value is trimmed, so the new entry lands on the very next line:
    // "Feu\n" plus " Glace " becomes "Feu\nGlace". A blank current value skips this branch and is
    // simply replaced.
    std::string_view garde = actuelle;
    while (!garde.empty() && std::string_view(" \t\n\r\f\v").find(garde.back()) != std::string_view::npos)
      garde.remove_suffix(1);
    return std::string(garde) + "\n" + std::string(nouveau);
  }
  if (sorte != GenreChamp::Jauge) return std::string(nouveau);
  std::string nombre(nouveau);
  // from_chars accepts only a point as decimal mark, whatever the locale. "7,5/10" becomes
  // "7.5/10", is cut to "7.5", and rounds away from zero to "8".
  for (char& ch : nombre)
    if (ch == ',') ch = '.';
  nombre = nombre.substr(0, nombre.find_first_of(" /"));
  double valeur = 0;
  const auto [fin, ec] = std::from_chars(nombre.data(), nombre.data() + nombre.size(), valeur);
  // Text that is no number, or one out of range, counts as 0. from_chars also accepts "inf" and
  // "nan", which must be caught before the clamp, because converting a NaN to an integer is
  // undefined.
  if (ec != std::errc() || !std::isfinite(valeur)) valeur = 0;
  return std::to_string(static_cast<std::int64_t>(std::round(std::clamp(valeur, 0.0, 10.0))));
}

std::string lien_systeme(std::int64_t manga_id, std::int64_t systeme_id) {
  // Same route shape as the one systeme_a_l_ecran reads back, so the two must change together.
  return "#/m/" + std::to_string(manga_id) + "/pouvoir/" + std::to_string(systeme_id);
}

std::optional<std::uint64_t> lire_entier_positif(std::string_view texte) {
  // Only one sign is removed, so "++5" fails; a minus fails too because the target is unsigned.
  // Zero is accepted despite the name.
  if (texte.starts_with('+')) texte.remove_prefix(1);
  if (texte.empty()) return std::nullopt;
  std::uint64_t n = 0;
  const auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), n);
  // from_chars stops at the first non-digit without an error, so "12a" is refused only by the end
  // check.
  if (ec != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
  return n;
}

std::optional<std::string> joindre_liste_notes(const std::vector<std::optional<std::string>>& notes) {
  std::optional<std::string> jointe;
  for (const auto& n : notes) jointe = joindre_notes(std::move(jointe), n);
  return jointe;
}

}  // namespace zarn::commandes
