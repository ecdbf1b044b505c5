/*
 * Turns a phrase such as "chapitre 2 arc 3" into a part, an arc or a chapter of the project's map,
 * or into a sheet. The phrase is folded and cut into words, then tried in turn as a pointer to the
 * place on screen, as a level with a number, and as a title to match. Sheets are tried before all
 * this, but only when the phrase has no level word. The functions work on the map they receive and
 * keep no state; labels and links for the places found are built here too.
 */
#include "serveur/commandes/endroits.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "types/texte.hpp"

namespace zarn::commandes {

// The views point into the text received, so the caller must keep that text alive while it uses
// the words. Several spaces in a row give no empty words.
std::vector<std::string_view> mots_de(std::string_view plie) {
  std::vector<std::string_view> mots;
  std::size_t debut = 0;
  while (debut < plie.size()) {
    std::size_t fin = plie.find(' ', debut);
    if (fin == std::string_view::npos) fin = plie.size();
    if (fin > debut) mots.push_back(plie.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return mots;
}

namespace {

struct OrdinalMot {
  std::string_view mot;
  std::int64_t rang;  // 0: the last
};

// The words are lowercase and without accents and are compared exactly, so the word looked up must
// already be folded. Plain numbers are included, so that "chapitre deux" works like "chapitre 2".
constexpr std::array<OrdinalMot, 27> ORDINAUX{{
    {"premier", 1},   {"premiere", 1},  {"first", 1},    {"deuxieme", 2}, {"second", 2},    {"seconde", 2},
    {"deux", 2},      {"troisieme", 3}, {"third", 3},    {"trois", 3},    {"quatrieme", 4}, {"quatre", 4},
    {"cinquieme", 5}, {"cinq", 5},      {"sixieme", 6},  {"six", 6},      {"septieme", 7},  {"sept", 7},
    {"huitieme", 8},  {"huit", 8},      {"neuvieme", 9}, {"neuf", 9},     {"dixieme", 10},  {"dix", 10},
    {"dernier", 0},   {"derniere", 0},  {"last", 0},
}};

// Endings accepted after digits, French and English: "2eme", "1er", "3rd", "2e".
constexpr std::array<std::string_view, 8> SUFFIXES{"eme", "er", "re", "nd", "st", "rd", "th", "e"};
// Words that point to what is on screen, as in "ce chapitre".
constexpr std::array<std::string_view, 7> DESIGNANTS{"ci", "ce", "ici", "cet", "cette", "here", "this"};

const ArcLu* arc_par_id(const Monde& m, std::int64_t id) {
  for (const ArcLu& a : m.arcs)
    if (a.id == id) return &a;
  return nullptr;
}

// The chapter's arc in the map.
const ArcLu* arc_du_chapitre(const Monde& m, std::int64_t chapitre_id) {
  for (const ArcLu& a : m.arcs)
    for (const ChapitreLu& ch : a.chapitres)
      if (ch.id == chapitre_id) return &a;
  return nullptr;
}

std::string_view article_niveau(NiveauPlace n) {
  switch (n) {
    case NiveauPlace::Partie: return "la partie";
    case NiveauPlace::Arc: return "l'arc";
    case NiveauPlace::Chapitre: return "le chapitre";
  }
  return "le chapitre";
}

// A level word found in the phrase, with the number next to it if there is one.
struct Mention {
  NiveauPlace niveau;
  std::optional<Ordinal> ordinal;
};

// The candidates of the title match, in map order.
std::vector<Place> elements_du_niveau(const Monde& m, std::optional<NiveauPlace> niveau) {
  std::vector<Place> places;
  if (!niveau || *niveau == NiveauPlace::Partie)
    for (const PartieLue& p : m.parties) places.push_back({NiveauPlace::Partie, p.id});
  if (!niveau || *niveau == NiveauPlace::Arc)
    for (const ArcLu& a : m.arcs) places.push_back({NiveauPlace::Arc, a.id});
  if (!niveau || *niveau == NiveauPlace::Chapitre)
    for (const ArcLu& a : m.arcs)
      for (const ChapitreLu& ch : a.chapitres) places.push_back({NiveauPlace::Chapitre, ch.id});
  return places;
}

// Last resort: compares the words with the titles of the level, or of all three levels when none
// is given. Below SEUIL_RESSEMBLANCE it refuses rather than return a weak match.
Resultat<EndroitDesigne> par_titre(const Monde& m, std::string_view phrase, const std::vector<std::string>& mots,
                                   std::optional<NiveauPlace> niveau) {
  const auto places = elements_du_niveau(m, niveau);
  std::vector<std::string> titres;
  titres.reserve(places.size());
  for (const Place& p : places) titres.push_back(titre_dans_monde(m, p));
  std::vector<Candidat> candidats;
  candidats.reserve(places.size());
  // places, titres and candidats share the same index, which is how c->index leads back to the
  // place.
  for (std::size_t i = 0; i < places.size(); ++i) candidats.push_back({places[i].id, titres[i]});
  const auto c = classer(Requete(mots), candidats);
  const std::string_view rognee = rogner(phrase);
  if (!c || c->score < SEUIL_RESSEMBLANCE) return refus("Je ne trouve pas " + entre_guillemets(rognee) + ".");
  EndroitDesigne d{places[c->index], std::nullopt};
  // Several titles match equally well: one is taken all the same, and the note tells the user how
  // many there were and which was chosen.
  if (c->egaux > 1)
    d.note = entre_guillemets(rognee) + " : il y en a " + std::to_string(c->egaux) + ", j'ai pris " +
             entre_guillemets(libelle_niveau(m, d.place.niveau, d.place.id)) + ".";
  return d;
}

}  // namespace

// Exact comparison with lowercase words, so the word must be folded first.
std::optional<NiveauPlace> niveau_du_mot(std::string_view mot) {
  if (mot == "part" || mot == "tome" || mot == "partie" || mot == "parties") return NiveauPlace::Partie;
  if (mot == "arc" || mot == "arcs") return NiveauPlace::Arc;
  if (mot == "ch" || mot == "chap" || mot == "chapitre" || mot == "chapitres" || mot == "chapter" || mot == "episode")
    return NiveauPlace::Chapitre;
  return std::nullopt;
}

bool contient_mot_de_niveau(std::string_view plie) {
  for (std::string_view mot : mots_de(plie))
    if (niveau_du_mot(mot)) return true;
  return false;
}

// Tries the word list first, then digits with an optional ending. "2eme" has one digit and the
// ending "eme", which gives rank 2; "3x" is refused for its ending. "0" is read as rank 0, not as
// the last one, and element_au_rang then finds nothing for it.
std::optional<Ordinal> ordinal_depuis_mot(std::string_view mot) {
  for (const OrdinalMot& o : ORDINAUX)
    if (o.mot == mot) return o.rang == 0 ? Ordinal{true, 0} : Ordinal{false, o.rang};
  std::size_t chiffres = 0;
  while (chiffres < mot.size() && mot[chiffres] >= '0' && mot[chiffres] <= '9') ++chiffres;
  if (chiffres == 0) return std::nullopt;
  const std::string_view suffixe = mot.substr(chiffres);
  if (!suffixe.empty() && std::find(SUFFIXES.begin(), SUFFIXES.end(), suffixe) == SUFFIXES.end()) return std::nullopt;
  std::int64_t n = 0;
  auto [fin, ec] = std::from_chars(mot.data(), mot.data() + chiffres, n);
  if (ec != std::errc()) return std::nullopt;
  return Ordinal{false, n};
}

// Goes from the place on screen up to the level asked for, never down: a chapter leads to its arc
// or its part, but an arc does not choose one of its chapters. Without a level the place itself is
// returned. An arc that belongs to no part gives nothing when a part is asked for.
std::optional<Place> monter_au_niveau(const Monde& m, const Place& vu, std::optional<NiveauPlace> indice) {
  // A place that is not in this project's map (another project's) stands for nothing here.
  if (!dans_monde(m, vu)) return std::nullopt;
  if (!indice) return vu;
  switch (vu.niveau) {
    case NiveauPlace::Partie: return *indice == NiveauPlace::Partie ? std::optional<Place>(vu) : std::nullopt;
    case NiveauPlace::Arc: {
      if (*indice == NiveauPlace::Arc) return vu;
      if (*indice == NiveauPlace::Chapitre) return std::nullopt;
      const ArcLu* a = arc_par_id(m, vu.id);
      if (a && a->partie_id) return Place{NiveauPlace::Partie, *a->partie_id};
      return std::nullopt;
    }
    case NiveauPlace::Chapitre: {
      if (*indice == NiveauPlace::Chapitre) return vu;
      const ArcLu* a = arc_du_chapitre(m, vu.id);
      if (!a) return std::nullopt;
      if (*indice == NiveauPlace::Arc) return Place{NiveauPlace::Arc, a->id};
      if (a->partie_id) return Place{NiveauPlace::Partie, *a->partie_id};
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// Ranks count from 1 in map order, within the parent if it applies. With arcs of 3 and 4 chapters,
// chapter 5 without a parent is the second chapter of the second arc, the same as chapter 2 with
// that arc as parent. A parent that is not above the level asked for is ignored.
std::optional<Place> element_au_rang(const Monde& m, NiveauPlace niveau, Ordinal ordinal, std::optional<Place> parent) {
  std::vector<std::int64_t> ids;
  switch (niveau) {
    case NiveauPlace::Partie:
      for (const PartieLue& p : m.parties) ids.push_back(p.id);
      break;
    case NiveauPlace::Arc:
      for (const ArcLu& a : m.arcs)
        if (!parent || parent->niveau != NiveauPlace::Partie || a.partie_id == parent->id) ids.push_back(a.id);
      break;
    case NiveauPlace::Chapitre:
      for (const ArcLu& a : m.arcs) {
        if (parent && parent->niveau == NiveauPlace::Arc && a.id != parent->id) continue;
        // An arc without a part never equals the parent's id, so its chapters are left out when a
        // part is given.
        if (parent && parent->niveau == NiveauPlace::Partie && a.partie_id != parent->id) continue;
        for (const ChapitreLu& ch : a.chapitres) ids.push_back(ch.id);
      }
      break;
  }
  if (ordinal.dernier) {
    if (ids.empty()) return std::nullopt;
    return Place{niveau, ids.back()};
  }
  // Checks the lower bound before the cast to unsigned, where a negative rank would become a huge
  // number.
  if (ordinal.rang < 1 || static_cast<std::uint64_t>(ordinal.rang) > ids.size()) return std::nullopt;
  return Place{niveau, ids[static_cast<std::size_t>(ordinal.rang - 1)]};
}

// The order of the attempts matters: the place on screen, then a numbered level, then the titles.
// The level in indice, when given, wins over the level words of the phrase.
Resultat<EndroitDesigne> designer_endroit(const Monde& m, std::string_view phrase, std::optional<NiveauPlace> indice,
                                          const std::optional<Place>& vu) {
  const std::string plie = plier_texte(phrase);
  const auto mots = mots_de(plie);
  if (mots.empty()) {
    if (vu)
      if (auto p = monter_au_niveau(m, *vu, indice)) return EndroitDesigne{*p, std::nullopt};
    return par_titre(m, phrase, {}, indice);
  }
  const bool designe = std::any_of(mots.begin(), mots.end(), [](std::string_view w) {
    return std::find(DESIGNANTS.begin(), DESIGNANTS.end(), w) != DESIGNANTS.end();
  });
  // Limited to three words so that a longer phrase, perhaps a title containing "ce", is still
  // compared with the titles. If nothing is on screen, or the level cannot be reached from there,
  // the search goes on below.
  if (designe && mots.size() <= 3 && vu)
    if (auto p = monter_au_niveau(m, *vu, indice)) return EndroitDesigne{*p, std::nullopt};

  std::vector<Mention> mentions;
  for (std::size_t i = 0; i < mots.size(); ++i) {
    auto niveau = niveau_du_mot(mots[i]);
    if (!niveau) continue;
    std::optional<Ordinal> ordinal;
    // The word after the level is tried first, then the word before it: "chapitre 2" and "2e
    // chapitre" both give rank 2.
    if (i + 1 < mots.size()) ordinal = ordinal_depuis_mot(mots[i + 1]);
    if (!ordinal && i > 0) ordinal = ordinal_depuis_mot(mots[i - 1]);
    mentions.push_back({*niveau, ordinal});
  }
  std::optional<NiveauPlace> niveau = indice;
  // Without a level from the caller, the first one named is the one sought: "chapitre 2 arc 3"
  // asks for a chapter.
  if (!niveau && !mentions.empty()) niveau = mentions.front().niveau;
  if (niveau) {
    auto choisie = std::find_if(mentions.begin(), mentions.end(),
                                [&](const Mention& x) { return x.niveau == *niveau && x.ordinal; });
    if (choisie != mentions.end()) {
      std::optional<Place> parent;
      // A second numbered level narrows the search. In "chapitre 2 arc 3" the arc is found first,
      // by its rank in the whole story, then chapter 2 is counted inside it.
      auto autre = std::find_if(mentions.begin(), mentions.end(),
                                [&](const Mention& x) { return x.niveau != *niveau && x.ordinal; });
      if (autre != mentions.end()) parent = element_au_rang(m, autre->niveau, *autre->ordinal, std::nullopt);
      if (auto p = element_au_rang(m, *niveau, *choisie->ordinal, parent)) return EndroitDesigne{*p, std::nullopt};
      // Once a level has a number, a miss is refused here and not tried as a title, so that asking
      // for chapter 40 cannot open some chapter with a similar title.
      if (choisie->ordinal->dernier) return refus("Il n'y a pas encore de " + std::string(cle(*niveau)) + ".");
      return refus("Je ne trouve pas " + std::string(article_niveau(*niveau)) + " " +
                   std::to_string(choisie->ordinal->rang) + ".");
    }
  }
  // Title match with the words that mots_sans_vides keeps; a level found above still limits the
  // candidates.
  return par_titre(m, phrase, mots_sans_vides(plie), niveau);
}

// A level word sends the phrase straight to the places, so "arc 2" cannot be taken for the name of
// a sheet. Otherwise a sheet found by name wins, then the word "fiche" stands for the sheet on
// screen, and last comes the search for a place.
Resultat<EndroitOuFiche> resoudre_endroit(const Monde& m, const std::vector<Fiche>& fiches, std::string_view phrase,
                                          const LieuVu& vu) {
  const std::string plie = plier_texte(phrase);
  if (!contient_mot_de_niveau(plie)) {
    if (auto f = trouver_fiche(fiches, phrase)) return EndroitOuFiche(std::move(*f));
    const auto mots = mots_de(plie);
    if (vu.fiche && std::find(mots.begin(), mots.end(), "fiche") != mots.end())
      for (const Fiche& f : fiches)
        if (f.id == *vu.fiche) return EndroitOuFiche(FicheTrouvee{f, std::nullopt});
  }
  return EndroitOuFiche(TRY(designer_endroit(m, phrase, std::nullopt, vu.place)));
}

// The number shown is the position in the map, not the id. Chapters are counted through all the
// arcs, as element_au_rang does without a parent, so the number can be used again in a phrase.
std::string libelle_niveau(const Monde& m, NiveauPlace niveau, std::int64_t id) {
  std::string mot;
  std::size_t position = 0;
  std::string titre;
  switch (niveau) {
    case NiveauPlace::Partie:
      mot = "Partie";
      for (std::size_t i = 0; i < m.parties.size(); ++i)
        if (m.parties[i].id == id) position = i + 1, titre = m.parties[i].titre;
      break;
    case NiveauPlace::Arc:
      mot = "Arc";
      for (std::size_t i = 0; i < m.arcs.size(); ++i)
        if (m.arcs[i].id == id) position = i + 1, titre = m.arcs[i].titre;
      break;
    case NiveauPlace::Chapitre: {
      mot = "Chapitre";
      std::size_t n = 0;
      for (const ArcLu& a : m.arcs)
        for (const ChapitreLu& ch : a.chapitres) {
          ++n;
          if (ch.id == id) position = n, titre = ch.titre;
        }
      break;
    }
  }
  // Positions start at 1, so 0 means the id was not found, and the label is then just the level
  // word.
  if (position == 0) return mot;
  return mot + " " + std::to_string(position) + " " + entre_guillemets(titre);
}

std::string lien_niveau(std::int64_t manga_id, NiveauPlace niveau, std::int64_t id) {
  return "#/m/" + std::to_string(manga_id) + "/histoire/" + std::string(cle(niveau)) + "/" + std::to_string(id);
}

// Looks only among places of the same level, since a part and a chapter may have the same id.
bool dans_monde(const Monde& m, const Place& place) {
  for (const Place& p : elements_du_niveau(m, place.niveau))
    if (p.id == place.id) return true;
  return false;
}

// Returns empty text for a place that is not in the map.
std::string titre_dans_monde(const Monde& m, const Place& place) {
  switch (place.niveau) {
    case NiveauPlace::Partie:
      for (const PartieLue& p : m.parties)
        if (p.id == place.id) return p.titre;
      break;
    case NiveauPlace::Arc:
      if (const ArcLu* a = arc_par_id(m, place.id)) return a->titre;
      break;
    case NiveauPlace::Chapitre:
      for (const ArcLu& a : m.arcs)
        for (const ChapitreLu& ch : a.chapitres)
          if (ch.id == place.id) return ch.titre;
      break;
  }
  return {};
}

}  // namespace zarn::commandes
