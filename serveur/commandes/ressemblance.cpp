/*
 * Both sides are cut into folded words without stop words, and the two word lists are compared to
 * give the score. classer keeps the best score of a list; choisir_meilleur applies the threshold
 * and words the note for ties. The sheet and idea lookups turn their rows into candidates, then
 * use the index or id that comes back to reach the row. Candidates only view the names, so the
 * rows must outlive the search.
 */
#include "serveur/commandes/ressemblance.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "serveur/commandes/elements.hpp"
#include "serveur/commandes/endroits.hpp"
#include "serveur/commandes/resultats.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

constexpr std::array<std::string_view, 22> VIDES{"a",   "d",   "l",   "le",  "la",   "un",  "de",  "du",
                                                 "of",  "ma",  "au",  "en",  "les",  "une", "des", "the",
                                                 "mon", "mes", "sur", "aux", "dans", "pour"};

bool vide(std::string_view mot) { return std::find(VIDES.begin(), VIDES.end(), mot) != VIDES.end(); }

template <class Garder>
std::vector<std::string> mots_gardes(std::string_view plie, Garder garder) {
  std::vector<std::string> mots;
  std::size_t debut = 0;
  while (debut < plie.size()) {
    std::size_t fin = plie.find(' ', debut);
    if (fin == std::string_view::npos) fin = plie.size();
    const std::string_view mot = plie.substr(debut, fin - debut);
    if (!mot.empty() && garder(mot)) mots.emplace_back(mot);
    debut = fin + 1;
  }
  return mots;
}

// Words of three bytes or fewer must be equal; longer ones also match when either begins the
// other, so "temp" touches "tempete" but "arc" does not touch "arcane".
bool touche(std::string_view q, std::string_view c) {
  if (q == c) return true;
  if (q.size() <= 3 || c.size() <= 3) return false;
  return c.starts_with(q) || q.starts_with(c);
}

}  // namespace

// Level words leave the query but stay in candidates. A query made only of dropped words becomes
// empty and scores 0 everywhere.
std::vector<std::string> mots_sans_vides(std::string_view plie) {
  return mots_gardes(plie, [](std::string_view m) { return !vide(m) && !niveau_du_mot(m); });
}

std::vector<std::string> mots_candidat(std::string_view plie) {
  return mots_gardes(plie, [](std::string_view m) { return !vide(m); });
}

// mots is declared before jointe, so it is already filled when joindre reads it; the field order
// must stay.
Requete::Requete(std::vector<std::string> m) : mots(std::move(m)), jointe(joindre(mots, " ")) {}

int score_ressemblance(const Requete& requete, std::string_view candidat) {
  return score_plie(requete, plier_texte(candidat));
}

int score_plie(const Requete& requete, std::string_view candidat_plie) {
  const auto mots = mots_candidat(candidat_plie);
  if (mots.empty() || requete.mots.empty()) return 0;
  const std::string c = joindre(mots, " ");
  const std::string& q = requete.jointe;
  if (q == c) return 100;
  // A plain substring test with no word boundary: "vent" inside "inventaire" also gives 80.
  if (c.find(q) != std::string::npos || q.find(c) != std::string::npos) return 80;
  std::size_t touches = 0;
  for (const auto& mq : requete.mots)
    if (std::any_of(mots.begin(), mots.end(), [&](const std::string& mc) { return touche(mq, mc); })) ++touches;
  // Dividing by the longer list makes extra words on either side cost: one word touched out of two
  // gives 60 / 2 = 30, just enough for the threshold, and one out of three gives 20.
  return static_cast<int>(touches * 60 / std::max(requete.mots.size(), mots.size()));
}

std::optional<Classement> classer(const Requete& requete, std::span<const Candidat> candidats) {
  std::optional<Classement> c;
  for (std::size_t i = 0; i < candidats.size(); ++i) {
    const int s = score_ressemblance(requete, candidats[i].texte);
    // Strictly greater keeps the first of equals and restarts the count: scores 40, 80, 80 end
    // with index 1 and egaux 2.
    if (!c || s > c->score)
      c = Classement{i, s, 1};
    else if (s == c->score)
      ++c->egaux;
  }
  return c;
}

std::optional<Choisi> choisir_meilleur(std::string_view requete, std::span<const Candidat> candidats) {
  const auto c = classer(Requete(mots_sans_vides(plier_texte(requete))), candidats);
  if (!c || c->score < SEUIL_RESSEMBLANCE) return std::nullopt;
  Choisi choisi{candidats[c->index].id, c->index, std::nullopt};
  if (c->egaux > 1)
    choisi.note = entre_guillemets(rogner(requete)) + " : il y en a " + std::to_string(c->egaux) + ", j'ai pris " +
                  entre_guillemets(candidats[c->index].texte) + ".";
  return choisi;
}

Resultat<FicheTrouvee> trouver_fiche(const std::vector<Fiche>& fiches, std::string_view nom) {
  std::vector<Candidat> candidats;
  candidats.reserve(fiches.size());
  for (const Fiche& f : fiches) candidats.push_back({f.id, f.nom});
  auto choisi = choisir_meilleur(nom, candidats);
  if (!choisi) return refus("Je ne trouve pas la fiche " + entre_guillemets(rogner(nom)) + ".");
  return FicheTrouvee{fiches[choisi->index], std::move(choisi->note)};
}

// The pointer leads into fiches and holds only while that vector is left unchanged; null when no
// name matches.
const Fiche* trouver_par_nom(const std::vector<Fiche>& fiches, std::string_view nom) {
  const std::string plie = plier_texte(nom);
  for (const Fiche& f : fiches)
    if (plier_texte(f.nom) == plie) return &f;
  return nullptr;
}

std::optional<std::int64_t> entier_strict(std::string_view texte) {
  if (texte.starts_with('+')) texte.remove_prefix(1);
  if (texte.empty() || texte == "-") return std::nullopt;
  std::int64_t n = 0;
  // from_chars takes no plus sign, hence the strip above. "12a" stops short of the end and a
  // number past 64 bits sets ec, so both give nothing.
  auto [fin, ec] = std::from_chars(texte.data(), texte.data() + texte.size(), n);
  if (ec != std::errc() || fin != texte.data() + texte.size()) return std::nullopt;
  return n;
}

Resultat<std::int64_t> trouver_idee(Connexion& c, std::int64_t manga_id, std::string_view reference) {
  std::string_view reste = rogner(reference);
  for (;;) {
    if (reste.starts_with('#'))
      reste.remove_prefix(1);
    else if (reste.starts_with("№"))
      reste.remove_prefix(std::string_view("№").size());
    else
      break;
  }
  reste = rogner(reste);
  // A number is settled by id alone: an id that is absent or belongs to another project is
  // refused, not searched as words.
  if (auto n = entier_strict(reste)) {
    if (!ligne_existe(c, "SELECT id FROM idee WHERE id = ?1 AND manga_id = ?2", *n, manga_id))
      return refus("Je ne trouve pas l'idée n° " + std::to_string(*n) + ".");
    return *n;
  }
  // The same ideas as the element listing: the 2000 newest kept ones.
  const auto idees = TRY(lister_elements(c, manga_id, objet::idee));
  std::vector<Candidat> candidats;
  candidats.reserve(idees.size());
  for (const LigneElement& i : idees) candidats.push_back({i.id, i.libelle});
  auto choisi = choisir_meilleur(reference, candidats);
  if (!choisi) return refus("Je ne trouve pas l'idée " + entre_guillemets(couper_texte(reference, 60)) + ".");
  return choisi->id;
}

}  // namespace zarn::commandes
