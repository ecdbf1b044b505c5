/*
 * Inserts the agent's proposed facts and ties a free-text source to the sheet or chapter it names.
 * proposer_fait skips blank and already stored texts, then asks trouver_cible_designee for the
 * link and stores it beside the source text. A source that names nothing known is no error: the
 * fact is kept with an empty target.
 */
#include "serveur/bible/propositions.hpp"

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/communs/ordre.hpp"
#include "types/casse.hpp"
#include "types/enumerations.hpp"
#include "types/texte.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

// Blanks go first, then the run of brackets at each end, paired or not: "[fiche Lune, scène 2]"
// gives "fiche Lune, scène 2". The result is a view into the caller's text.
std::string_view sans_crochets(std::string_view texte) {
  texte = retirer_blancs_unicode(texte);
  while (texte.starts_with('[')) texte.remove_prefix(1);
  while (texte.ends_with(']')) texte.remove_suffix(1);
  return texte;
}

std::string_view rogner_ascii(std::string_view t) { return rogner(t); }

}  // namespace

Resultat<CibleDesignee> trouver_cible_designee(Connexion& c, std::int64_t manga_id, std::string_view texte) {
  const std::string_view brut = sans_crochets(texte);
  const std::string plie = plier_mots_cles(brut);
  if (plie.starts_with("fiche ") && plie.size() > 5) {
    // The folding keeps every character in place, so the comma is looked for in the raw text.
    std::size_t apres = 0;
    // Steps over the word "fiche" by characters, not bytes, because an accented letter in the raw
    // text may take more bytes than its folded form. The space left in front is trimmed below.
    for (int k = 0; k < 5; ++k) utf8::suivant(brut, apres);
    std::string_view nom = brut.substr(apres);
    // With no comma, find gives npos and the whole rest is the name.
    nom = nom.substr(0, nom.find(','));
    const std::string cherche(rogner_ascii(plier_mots_cles(nom)));
    auto fiches = TRY(lister_fiches(c, manga_id));
    // When several sheets fold to the same name, the first one listed wins.
    for (const Fiche& f : fiches)
      if (rogner_ascii(plier_mots_cles(f.nom)) == cherche) return CibleDesignee{"fiche", f.id};
    return CibleDesignee{};
  }
  if (plie.starts_with("chapitre ") && plie.size() > 8) {
    std::size_t i = 9, fin = 9;
    while (fin < plie.size() && plie[fin] >= '0' && plie[fin] <= '9') ++fin;
    std::int64_t n = 0;
    // Stopping once n reaches 1,000,000,000 keeps it under ten billion, so a long run of digits
    // cannot overflow.
    for (; i < fin && n < 1'000'000'000; ++i) n = n * 10 + (plie[i] - '0');
    if (fin == 9 || n < 1) return CibleDesignee{};
    auto& st = c.preparer(
        "SELECT ch.id FROM chapitre ch JOIN arc a ON a.id = ch.arc_id "
        "LEFT JOIN partie p ON p.id = a.partie_id WHERE a.manga_id = ?1 ORDER BY " POSITION_CHAPITRE
        " LIMIT 1 OFFSET ?2");
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    // Chapters are counted from 1 and offsets from 0: "chapitre 3" skips two rows. A number past
    // the last chapter finds no row and leaves the target empty.
    st.bind(2, n - 1);
    CibleDesignee cible;
    if (st.executeStep()) cible = {"chapitre", TRY(lire_ligne_seule<std::int64_t>(st))};
    return cible;
  }
  return CibleDesignee{};
}

Resultat<std::uint64_t> proposer_fait(Connexion& c, std::int64_t manga_id, const std::vector<PropositionFait>& faits) {
  std::uint64_t inseres = 0;
  // A failing TRY in the loop returns before valider, so the batch is confirmed only once the
  // whole list has gone through.
  PointDeReprise reprise(c);
  for (const PropositionFait& f : faits) {
    // The cut comes before the duplicate test, so the text compared is the text stored: two facts
    // that differ only after the 1000th character count as one.
    const std::string texte = std::string(premiers_caracteres(f.texte, 1000));
    if (retirer_blancs_unicode(texte).empty() ||
        ligne_existe(c, "SELECT 1 FROM fait WHERE manga_id = ?1 AND texte = ?2", manga_id, texte))
      continue;
    // An unreadable class falls back to Monde instead of losing the fact.
    const ClasseFait classe = lire_classe_fait_souple(f.classe).value_or(ClasseFait::Monde);
    const CibleDesignee cible = TRY(trouver_cible_designee(c, manga_id, f.source));
    const std::string source(premiers_caracteres(sans_crochets(f.source), 120));
    auto& st = c.preparer(
        "INSERT INTO fait (manga_id, classe, genre, texte, origine, statut, source, source_genre, source_id) "
        "VALUES (?1, ?2, ?3, ?4, 'agent', 'propose', ?5, ?6, ?7)");
    st.bind(1, manga_id);
    st.bind(2, std::string(cle(classe)));
    st.bind(3, std::string(f.contradiction ? "contradiction" : "fait"));
    st.bind(4, texte);
    st.bind(5, source);
    lier(st, 6, cible.genre);
    lier(st, 7, cible.id);
    st.exec();
    ++inseres;
  }
  reprise.valider();
  return inseres;
}

}  // namespace zarn
