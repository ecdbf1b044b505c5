/*
 * Turns stored or received text into enumeration values, and a discussion kind into its title. The
 * readers look for an exact key first, and some then try a synonym table. Readers that return an
 * optional leave unknown text to the caller, while the others replace it with a fixed value.
 */
#include "types/enumerations.hpp"

#include <string>

#include "types/casse.hpp"

namespace zarn {

namespace {

template <EnumerationCles E, std::size_t N>
std::optional<E> avec_synonymes(std::string_view texte, const std::array<Synonyme, N>& synonymes) {
  if (auto v = valeur_de_cle<E>(texte)) return v;
  for (const auto& s : synonymes) {
    // The order is cast without a check, so a synonym table must hold only valid positions of E:
    // "pouvoir" has order 2, which is ClasseFait::Pouvoirs.
    if (s.texte == texte) return static_cast<E>(s.ordre);
  }
  return std::nullopt;
}

// " Règle " becomes "règle", which the synonyms of ClasseFait then match.
std::string forme_souple(std::string_view texte) { return minuscules_unicode(retirer_blancs_unicode(texte)); }

}  // namespace

std::optional<Ton> lire_ton(std::string_view texte) { return valeur_de_cle<Ton>(texte); }

std::optional<ClasseFait> lire_classe_fait_souple(std::string_view texte) {
  return avec_synonymes<ClasseFait>(forme_souple(texte), SYNONYMES_CLASSE_FAIT);
}

std::optional<GenreEntite> lire_genre_entite(std::string_view texte) { return valeur_de_cle<GenreEntite>(texte); }

std::optional<NatureLienLore> lire_nature_lien_lore(std::string_view texte) {
  return valeur_de_cle<NatureLienLore>(texte);
}

SortePropositionPouvoir lire_sorte_proposition(std::string_view texte) {
  return valeur_de_cle<SortePropositionPouvoir>(texte).value_or(SortePropositionPouvoir::Reformulation);
}

EtatPropositionPouvoir lire_etat_proposition(std::string_view texte) {
  return valeur_de_cle<EtatPropositionPouvoir>(texte).value_or(EtatPropositionPouvoir::Attente);
}

GenreChamp lire_genre_champ(std::string_view texte) {
  return avec_synonymes<GenreChamp>(forme_souple(texte), SYNONYMES_GENRE_CHAMP).value_or(GenreChamp::Texte);
}

std::optional<StyleCarte> lire_style_carte(std::string_view texte) {
  // The text is compared as it stands: "neon" gives Nuit, but "Neon" gives nothing.
  return avec_synonymes<StyleCarte>(texte, SYNONYMES_STYLE_CARTE);
}

SchemaSysteme lire_schema_systeme(std::string_view texte) {
  return valeur_de_cle<SchemaSysteme>(texte).value_or(SchemaSysteme::Flux);
}

std::optional<EtatChapitre> lire_etat_chapitre(std::string_view texte) { return valeur_de_cle<EtatChapitre>(texte); }

std::string_view titre_discussion(std::string_view genre) {
  // Kinds are compared byte for byte, and an unlisted one gets the default title.
  for (const auto& t : TITRES_DISCUSSION) {
    if (t.genre == genre) return t.titre;
  }
  return TITRE_DISCUSSION_DEFAUT;
}

}  // namespace zarn
