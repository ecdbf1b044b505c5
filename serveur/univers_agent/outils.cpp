/*
 * Carries out one named world tool for the agent, from raw JSON arguments to a result with a title
 * and a link into the interface. executer_outil_monde loads the manga's sheets, puts them with the
 * connection and the arguments in an OutilMonde, and calls the method for the tool. Each method
 * reads and checks its arguments, resolves sheet names against that loaded list, then hands a
 * filled record to the universe or map writers. Free words for kinds, natures, questions and
 * styles go through folded lookup tables, mostly with a default instead of a failure. Errors come
 * back as refusals phrased for the author.
 */
#include "serveur/univers_agent/outils.hpp"

#include <array>
#include <charconv>

#include "serveur/carte_monde/propositions.hpp"
#include "serveur/carte_monde/stockage.hpp"
#include "serveur/univers/eres.hpp"
#include "serveur/univers/evenements.hpp"
#include "serveur/univers/fiche.hpp"
#include "serveur/univers/fiches.hpp"
#include "serveur/univers/genres.hpp"
#include "serveur/univers/liens.hpp"
#include "serveur/univers/questionnaire.hpp"
#include "serveur/univers_agent/arguments.hpp"
#include "types/texte.hpp"

namespace zarn::univers_agent {

namespace {

using univers::FicheLore;
using univers::GenreLore;
using univers::NatureLien;
using Issue = Resultat<agent::ResultatAction>;

// Shown with proposed landmarks and labels, since these tools add a proposal and leave the map's
// own lists alone.
constexpr std::string_view NOTE_PROPOSE = "Proposé sur la carte : à toi d'accepter ou non.";
constexpr std::string_view NOTE_STYLE = "À essayer dans les styles de la carte : l'original reste gardé.";

Echec refus(std::string phrase) { return Echec(Erreur::refuse(std::move(phrase))); }
std::string cite(std::string_view texte) { return "« " + std::string(texte) + " »"; }
// A writer's failure as the author reads it.
template <class T>
Resultat<T> message(Resultat<T> r) {
  // Rebuilds the error as a refusal holding only its readable message; a success passes through
  // untouched, so the call can sit inside TRY.
  if (!r) return refus(message_erreur(r.error()).message);
  return r;
}

agent::ResultatAction issue(std::string nom, std::string lien, std::optional<std::string> note = std::nullopt) {
  return agent::ResultatAction{std::move(nom),          std::nullopt, std::move(note), std::move(lien),
                               agent::EtatAction::fait, std::nullopt};
}

// The comparison form used throughout these tools. Both sides of a comparison need it, or the
// table must already be written in that form.
std::string plie(std::string_view texte) { return std::string(rogner(normaliser_recherche(texte))); }

struct NatureNommee {
  std::string_view mot;
  NatureLien nature;
};
// Matched by equality on the whole folded text, which is why "en guerre" has an entry beside
// "guerre". New words must be written in folded form, without capitals or accents, or they will
// not be found.
constexpr NatureNommee NATURES[] = {
    {"ami", NatureLien::Allie},
    {"allie", NatureLien::Allie},
    {"allies", NatureLien::Allie},
    {"alliance", NatureLien::Allie},
    {"rival", NatureLien::Ennemi},
    {"ennemi", NatureLien::Ennemi},
    {"ennemis", NatureLien::Ennemi},
    {"rivaux", NatureLien::Ennemi},
    {"guerre", NatureLien::Guerre},
    {"en guerre", NatureLien::Guerre},
    {"dirige", NatureLien::Controle},
    {"domine", NatureLien::Controle},
    {"controle", NatureLien::Controle},
    {"gouverne", NatureLien::Controle},
    {"possede la region", NatureLien::Controle},
    {"dans", NatureLien::Dans},
    {"partie", NatureLien::Dans},
    {"membre", NatureLien::Dans},
    {"fait partie de", NatureLien::Dans},
    {"se trouve dans", NatureLien::Dans},
    {"ne de", NatureLien::Origine},
    {"origine", NatureLien::Origine},
    {"vient de", NatureLien::Origine},
    {"echange", NatureLien::Commerce},
    {"commerce", NatureLien::Commerce},
    {"marchand", NatureLien::Commerce},
    {"prie", NatureLien::Venere},
    {"adore", NatureLien::Venere},
    {"venere", NatureLien::Venere},
    {"a", NatureLien::Possede},
    {"possede", NatureLien::Possede},
    {"detient", NatureLien::Possede},
};
// Indexed by the numeric value of NatureLien, so the order must follow the enum. A new nature
// needs its label at the same position, and the array size raised with it.
constexpr std::array<std::string_view, 10> LIBELLES_NATURE{"est allié de",  "est ennemi de",  "est en guerre contre",
                                                           "contrôle",      "fait partie de", "vient de",
                                                           "commerce avec", "vénère",         "possède",
                                                           "est lié à"};

// A missing or unknown word gives Autre, so a link is still made, with the label "est lié à",
// instead of the call being refused.
NatureLien nature_depuis_mot(const std::optional<std::string>& texte) {
  if (!texte) return NatureLien::Autre;
  const std::string mot = plie(*texte);
  for (const auto& n : NATURES)
    if (n.mot == mot) return n.nature;
  return NatureLien::Autre;
}

struct GenreNomme {
  std::string_view mot;
  GenreLore genre;
};
// Looked up by the first word only, so a phrase such as "en guerre" could not match here. Some
// words also stand in NATURES with another sense: "guerre" is an event as a sheet and a state of
// war as a link.
constexpr GenreNomme GENRES[] = {
    {"pays", GenreLore::Region},
    {"province", GenreLore::Region},
    {"royaume", GenreLore::Region},
    {"continent", GenreLore::Region},
    {"territoire", GenreLore::Region},
    {"region", GenreLore::Region},
    {"clan", GenreLore::Faction},
    {"ordre", GenreLore::Faction},
    {"armee", GenreLore::Faction},
    {"guilde", GenreLore::Faction},
    {"groupe", GenreLore::Faction},
    {"empire", GenreLore::Faction},
    {"faction", GenreLore::Faction},
    {"organisation", GenreLore::Faction},
    {"race", GenreLore::Peuple},
    {"tribu", GenreLore::Peuple},
    {"peuple", GenreLore::Peuple},
    {"espece", GenreLore::Peuple},
    {"nation", GenreLore::Peuple},
    {"culture", GenreLore::Culture},
    {"coutume", GenreLore::Culture},
    {"coutumes", GenreLore::Culture},
    {"tradition", GenreLore::Culture},
    {"foi", GenreLore::Religion},
    {"dieu", GenreLore::Religion},
    {"mythe", GenreLore::Religion},
    {"culte", GenreLore::Religion},
    {"religion", GenreLore::Religion},
    {"croyance", GenreLore::Religion},
    {"langue", GenreLore::Langue},
    {"langage", GenreLore::Langue},
    {"dialecte", GenreLore::Langue},
    {"monnaie", GenreLore::Economie},
    {"economie", GenreLore::Economie},
    {"commerce", GenreLore::Economie},
    {"richesse", GenreLore::Economie},
    {"ressource", GenreLore::Economie},
    {"tech", GenreLore::Technologie},
    {"machine", GenreLore::Technologie},
    {"invention", GenreLore::Technologie},
    {"technologie", GenreLore::Technologie},
    {"sort", GenreLore::Magie},
    {"magie", GenreLore::Magie},
    {"pouvoir", GenreLore::Magie},
    {"systeme", GenreLore::Magie},
    {"energie", GenreLore::Magie},
    {"arme", GenreLore::Objet},
    {"objet", GenreLore::Objet},
    {"tresor", GenreLore::Objet},
    {"relique", GenreLore::Objet},
    {"artefact", GenreLore::Objet},
    {"chute", GenreLore::Evenement},
    {"guerre", GenreLore::Evenement},
    {"bataille", GenreLore::Evenement},
    {"evenement", GenreLore::Evenement},
    {"catastrophe", GenreLore::Evenement},
    {"roi", GenreLore::Personnage},
    {"reine", GenreLore::Personnage},
    {"heros", GenreLore::Personnage},
    {"figure", GenreLore::Personnage},
    {"personnage", GenreLore::Personnage},
};

GenreLore genre_lore_depuis_mot(const std::optional<std::string>& texte) {
  if (!texte) return GenreLore::Lieu;
  const std::string mots = plie(*texte);
  // "Royaume du Nord" is looked up as "royaume" and gives Region. Without a blank, find_first_of
  // returns npos and substr keeps the whole word.
  const std::string premier = mots.substr(0, mots.find_first_of(" \t\n\r"));
  for (const auto& g : GENRES)
    if (g.mot == premier) return g.genre;
  // Place is the default kind, so an unusual word does not prevent the sheet from being created.
  return GenreLore::Lieu;
}

// The answer key of a free question on a sheet of that kind: "resume", "secret", a key, or the
// question text that holds most of its words (the later one on a tie).
std::optional<std::string> question_de_fiche_lore(GenreLore genre, std::string_view question) {
  const std::string q = plie(question);
  // These two are fields of the sheet itself and not entries of its answers, so they are accepted
  // for every kind before the question list is read.
  if (q == "resume" || q == "secret") return q;
  const auto questions = univers::questions_du_genre(genre);
  for (const auto& ql : questions)
    if (ql.cle == q) return std::string(ql.cle);
  std::vector<std::string_view> mots;
  std::size_t debut = 0;
  while (debut < q.size()) {
    std::size_t fin = q.find(' ', debut);
    if (fin == std::string::npos) fin = q.size();
    // Words of one or two bytes, such as "le" or "de", are dropped because they would be found in
    // almost any question. The same test drops the empty pieces that double spaces leave.
    if (fin - debut > 2) mots.push_back(std::string_view(q).substr(debut, fin - debut));
    debut = fin + 1;
  }
  std::optional<std::string> meilleure;
  std::size_t score_max = 0;
  for (const auto& ql : questions) {
    // The question is folded like the words sought in it. The search is by substring, so a word
    // also counts inside a longer one: "nom" is found in "noms".
    const std::string texte = normaliser_recherche(ql.question);
    std::size_t score = 0;
    for (std::string_view m : mots)
      if (texte.find(m) != std::string::npos) ++score;
    // Requiring a score above zero keeps a text with no matching word, or with only short words,
    // from picking a question; the caller then gets nullopt and refuses.
    if (score > 0 && score >= score_max) {
      score_max = score;
      meilleure = std::string(ql.cle);
    }
  }
  return meilleure;
}

// Accepts only a text that is a number from end to end. A minus sign, trailing text, an empty text
// or a value beyond 64 bits gives nullopt; "+2" gives 2, as the plus that from_chars rejects is
// removed first.
std::optional<std::uint64_t> entier_non_signe(std::string_view t) {
  if (t.starts_with('+')) t.remove_prefix(1);
  std::uint64_t n = 0;
  const auto [fin, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (t.empty() || ec != std::errc() || fin != t.data() + t.size()) return std::nullopt;
  return n;
}

// The key under which the interface knows a drawing style; "ia" is one the image model draws
// from the instruction.
std::string_view cle_de_style(std::string_view mot) {
  struct Style {
    std::string_view mot;
    std::string_view cle;
  };
  static constexpr Style STYLES[] = {
      {"parchemin", "parchemin"},
      {"lavis", "sumie"},
      {"sumie", "sumie"},
      {"trame", "trame"},
      {"aquarelle", "aquarelle"},
      {"nuit", "nuit"},
      {"neon", "nuit"},
      {"couleurs", "couleurs"},
      {"biomes", "couleurs"},
      {"etat-major", "etat_major"},
      {"etat_major", "etat_major"},
      {"etatmajor", "etat_major"},
  };
  // The table's words are folded as well, since some hold a hyphen or an underscore and must go
  // through the same change as the word received.
  const std::string plie_mot = plie(mot);
  for (const Style& s : STYLES)
    if (plie(s.mot) == plie_mot) return s.cle;
  return "ia";
}

// Where a proposed landmark or label goes: the given percentages of the map, else the place
// named under `dans`, `region` or `pres_de` (a zone's centre, or a landmark of the sheet), else
// the map's centre.
Resultat<carte_monde::Point> placer_proposition(Connexion& c, std::int64_t manga_id,
                                                const std::vector<FicheLore>& fiches, const json::Json& a) {
  // The map is loaded on each call because percentages and the default centre depend on its
  // current width and height.
  const carte_monde::CarteMonde carte = TRY(carte_monde::charger_carte_monde(c, manga_id));
  const carte_monde::Point centre{carte.largeur / 2, carte.hauteur / 2};
  const auto x = pourcentage_argument(a, "x");
  const auto y = pourcentage_argument(a, "y");
  // Both coordinates are needed; one alone is ignored and the named place is tried. On a map 800
  // wide and 600 high, "25 %" and "50 %" give (200, 300).
  if (x && y) return carte_monde::Point{*x * carte.largeur, *y * carte.hauteur};
  const auto mot = argument_texte(a, {"dans", "region", "pres_de"});
  if (!mot) return centre;
  // The sheet may be found by an approximate name, while a zone's own name must equal the folded
  // word. A zone without a sheet can thus still be reached.
  const auto fiche = fiche_lore_facultative(fiches, *mot);
  const std::string nom = plie(*mot);
  if (nom.empty() && !fiche) return centre;
  // Zones come before landmarks, and the first zone that matches by sheet or by name wins. The
  // point is the mean of its outline's points, which can lie outside a strongly concave zone.
  for (const carte_monde::Zone& z : carte.zones)
    if ((fiche && z.fiche_id == fiche->id) || (!nom.empty() && plie(z.nom) == nom)) return point_moyen(z.points);
  if (fiche)
    for (const carte_monde::Repere& r : carte.reperes)
      if (r.fiche_id == fiche->id) return carte_monde::Point{r.x, r.y};
  return centre;
}

// The context of a single tool call. The connection and the arguments are held by reference, so
// the object must not outlive the call. The sheets are a snapshot taken before the tool runs, and
// a sheet created by a method is not added to it.
struct OutilMonde {
  Connexion& c;
  std::int64_t manga_id;
  const json::Json& a;
  std::vector<FicheLore> fiches;

  std::string univers() const { return "#/m/" + std::to_string(manga_id) + "/univers"; }
  std::string lien_fiche(std::int64_t id) const { return univers() + "/" + std::to_string(id); }

  // Writes one answer of a sheet under an already resolved key. Kind and contents are read again
  // from the database instead of taken from the snapshot, so it also works on a sheet creer_fiche
  // has just made. Errors leave here unphrased; the callers wrap the call in message.
  Resultat<void> remplir_champ_lore(std::int64_t fiche_id, const std::string& cle, const std::string& texte) const {
    const GenreLore genre = TRY(univers::genre_de_fiche_lore(c, manga_id, fiche_id));
    const FicheLore f = TRY(univers::lire_fiche_lore(c, fiche_id));
    // The change carries the whole sheet, so it starts as a copy of the current contents and only
    // the targeted field is replaced. Leaving a field out here would send it empty.
    univers::ChangementLore ch{f.nom, f.resume, f.champs, f.secret, f.couleur, {}};
    if (cle == "resume") {
      ch.resume = texte;
    } else if (cle == "secret") {
      ch.secret = texte;
    } else {
      // The key is checked against the questions of the kind just read, so no answer is sent under
      // a key which that kind does not ask.
      bool connue = false;
      for (const auto& q : univers::questions_du_genre(genre)) connue = connue || q.cle == cle;
      if (!connue) return refus("La fiche " + cite(f.nom) + " n'a pas de question " + cite(cle) + ".");
      ch.champs[cle] = texte;
    }
    TRY(univers::changer_fiche_lore(c, manga_id, fiche_id, ch));
    return {};
  }

  Issue creer_fiche() const {
    const auto nom = TRY(argument_monde_requis(a, {"nom", "titre"}, "le nom de la fiche"));
    // Two names that fold alike count as the same sheet, whatever their kinds. The comparison is
    // by equality and not by trouver_fiche_lore, whose prefix and near matches would refuse a new
    // name merely resembling an old one.
    const std::string forme = plie(nom);
    for (const auto& f : fiches)
      if (plie(f.nom) == forme) return refus("La fiche " + cite(f.nom) + " existe déjà.");
    const auto genre = genre_lore_depuis_mot(argument_texte(a, {"genre", "sorte", "type"}));
    const FicheLore f = TRY(message(univers::creer_fiche_lore(c, manga_id, {genre, nom})));
    // The creation takes only a kind and a name, so the summary is a second write that needs the
    // id of the new sheet.
    if (auto resume = argument_texte(a, {"resume"})) TRY(message(remplir_champ_lore(f.id, "resume", *resume)));
    return issue(f.nom, lien_fiche(f.id));
  }

  Issue remplir_fiche() const {
    const auto nom = argument_texte(a, {"fiche", "nom", "cible"});
    if (!nom) return refus("Il manque la fiche.");
    const FicheLore f = TRY(trouver_fiche_lore(fiches, *nom));
    const auto texte = TRY(argument_monde_requis(a, {"texte", "reponse"}, "le texte"));
    const auto question = TRY(argument_monde_requis(a, {"question", "champ", "cle"}, "la question"));
    // The agent may give a key or a question in its own words; the sheet's kind decides which
    // questions are candidates.
    const auto cle = question_de_fiche_lore(f.genre, question);
    if (!cle) return refus("La fiche " + cite(f.nom) + " n'a pas de question " + cite(question) + ".");
    TRY(message(remplir_champ_lore(f.id, *cle, texte)));
    return issue(f.nom, lien_fiche(f.id));
  }

  Issue dater() const {
    const auto titre = argument_texte(a, {"titre", "quoi"});
    if (!titre) return refus("Il manque ce qui s'est passé.");
    const auto annee = nombre_argument(a, {"annee", "an"});
    if (!annee) return refus("Il manque l'année.");
    std::optional<std::int64_t> fiche_id;
    // A sheet that is named but not found refuses the whole event, while leaving the argument out
    // gives an event tied to no sheet.
    if (auto fiche = argument_texte(a, {"fiche", "cible"})) fiche_id = TRY(trouver_fiche_lore(fiches, *fiche)).id;
    univers::NouvelEvenement e{*annee,
                               *titre,
                               fiche_id,
                               nombre_argument(a, {"fin"}),
                               argument_texte(a, {"recit"}).value_or(""),
                               argument_texte(a, {"verite"}).value_or("")};
    TRY(message(univers::creer_evenement_lore(c, manga_id, e)));
    // Shows the year as it was parsed, so "vers l'an -300" comes back as "an -300" and the author
    // can see how it was understood.
    return issue("an " + std::to_string(*annee) + " : " + *titre, univers() + "/chronologie");
  }

  // The direction counts: `de` is the subject of the sentence and `vers` its object, as in "A
  // contrôle B". Both ends must be found among the sheets before anything is written, and the
  // result links to the first.
  Issue lier() const {
    const auto de = argument_texte(a, {"de", "a"});
    if (!de) return refus("Il manque la première fiche.");
    const FicheLore f_de = TRY(trouver_fiche_lore(fiches, *de));
    const auto vers = TRY(argument_monde_requis(a, {"vers", "b"}, "la seconde fiche"));
    const FicheLore f_vers = TRY(trouver_fiche_lore(fiches, vers));
    const NatureLien nature = nature_depuis_mot(argument_texte(a, {"nature", "lien"}));
    univers::NouveauLienLore lien{f_de.id, f_vers.id, nature, nombre_argument(a, {"debut", "depuis"}),
                                  nombre_argument(a, {"fin", "jusqu_a"})};
    TRY(message(univers::lier_fiches_lore(c, manga_id, lien)));
    return issue(f_de.nom + " " + std::string(LIBELLES_NATURE[static_cast<std::size_t>(nature)]) + " " + f_vers.nom,
                 lien_fiche(f_de.id));
  }

  Issue ere() const {
    const auto nom = TRY(argument_monde_requis(a, {"nom", "titre"}, "le nom de l'ère"));
    // The start year is required, but an end that is absent or holds no number stays empty, which
    // means the era runs until today.
    const auto debut = nombre_argument(a, {"debut", "annee"});
    if (!debut) return refus("Il manque l'année de début.");
    univers::NouvelleEre e{nom, *debut, nombre_argument(a, {"fin"}), argument_texte(a, {"resume"}).value_or("")};
    TRY(message(univers::creer_ere(c, manga_id, e)));
    return issue(nom, univers() + "/chronologie");
  }

  Issue repondre() const {
    const auto etape = argument_texte(a, {"etape"});
    if (!etape) return refus("Il manque l'étape.");
    const std::string cle_etape = plie(*etape);
    const auto etapes = univers::etapes_monde();
    // The position serves twice: it gives the step's key and title, and, plus one, its number in
    // the link, so the first step opens /etape/1.
    std::size_t position = 0;
    while (position < etapes.size() && etapes[position].cle != cle_etape) ++position;
    if (position == etapes.size()) return refus("L'étape " + cite(normaliser_recherche(*etape)) + " n'existe pas.");
    // "2" or more: the second question; anything else (a word, 0, 1) the first.
    const auto n = entier_non_signe(argument_texte(a, {"question", "n"}).value_or(""));
    const std::uint64_t index = n && *n >= 2 ? 1 : 0;
    const auto texte = TRY(argument_monde_requis(a, {"texte", "reponse"}, "la réponse"));
    // The answer's key is built from the step's key and the zero-based question index, not from
    // the number the agent wrote.
    TRY(message(univers::repondre_question_monde(c, manga_id, {nom_numerote(etapes[position].cle, index), texte})));
    return issue(std::string(etapes[position].titre), univers() + "/etape/" + std::to_string(position + 1));
  }

  Issue proposer_style() const {
    const std::string cle(cle_de_style(argument_texte(a, {"style"}).value_or("ia")));
    const auto consigne = argument_texte(a, {"consigne", "direction"});
    // Only "ia" depends on an instruction. As a missing or unknown style also becomes "ia", such a
    // call is refused when it has no instruction; with a known style the instruction is optional
    // and is still passed on.
    if (cle == "ia" && !consigne) return refus("Il manque la consigne du style.");
    carte_monde::PropositionStyle p{cle, consigne.value_or(""), argument_texte(a, {"pourquoi", "raison"}).value_or("")};
    TRY(message(carte_monde::ajouter_proposition(c, manga_id, p)));
    return issue(cle, univers() + "/carte/styles", std::string(NOTE_STYLE));
  }

  Issue proposer_repere() const {
    const auto nom = argument_texte(a, {"nom", "titre"});
    if (!nom) return refus("Il manque le nom du lieu.");
    std::optional<std::int64_t> fiche_id;
    // Unlike in dater, a sheet that is not found is dropped without a refusal, and the landmark is
    // proposed with no sheet attached.
    if (auto fiche = argument_texte(a, {"fiche"}))
      if (auto f = fiche_lore_facultative(fiches, *fiche)) fiche_id = f->id;
    // A place that cannot be found falls back to the map's centre, so a refusal here comes from
    // loading the map.
    const carte_monde::Point point = TRY(message(placer_proposition(c, manga_id, fiches, a)));
    carte_monde::Repere repere;
    repere.nom = *nom;
    repere.x = point.x;
    repere.y = point.y;
    repere.fiche_id = fiche_id;
    // An absent or unknown word gives the general Interet symbol, so the symbol never blocks the
    // proposal.
    repere.symbole = symbole_depuis_mot(argument_texte(a, {"symbole", "genre"}).value_or(""));
    carte_monde::PropositionRepere p{std::move(repere), argument_texte(a, {"pourquoi", "raison"}).value_or("")};
    TRY(message(carte_monde::ajouter_proposition(c, manga_id, std::move(p))));
    return issue(*nom, univers() + "/carte", std::string(NOTE_PROPOSE));
  }

  Issue proposer_etiquette() const {
    const auto texte = TRY(argument_monde_requis(a, {"texte", "nom"}, "le texte"));
    // Placed by the same rules as a landmark, but a label holds no sheet: one named under `dans`,
    // `region` or `pres_de` serves only to find the point.
    const carte_monde::Point point = TRY(message(placer_proposition(c, manga_id, fiches, a)));
    carte_monde::Etiquette etiquette;
    etiquette.texte = texte;
    etiquette.x = point.x;
    etiquette.y = point.y;
    carte_monde::PropositionEtiquette p{std::move(etiquette), argument_texte(a, {"pourquoi", "raison"}).value_or("")};
    TRY(message(carte_monde::ajouter_proposition(c, manga_id, std::move(p))));
    return issue(texte, univers() + "/carte", std::string(NOTE_PROPOSE));
  }
};

}  // namespace

Resultat<agent::ResultatAction> executer_outil_monde(Connexion& c, std::int64_t manga_id, std::string_view outil,
                                                     const json::Json& arguments) {
  // Loaded before the tool name is looked at, so a failure to read the sheets is reported even for
  // an unknown tool.
  auto fiches = univers::lister_fiches_lore(c, manga_id);
  if (!fiches) return refus(message_erreur(fiches.error()).message);
  const OutilMonde o{c, manga_id, arguments, std::move(*fiches)};
  if (outil == "creer_fiche_lore") return o.creer_fiche();
  if (outil == "remplir_fiche_lore") return o.remplir_fiche();
  if (outil == "dater_lore") return o.dater();
  if (outil == "lier_lore") return o.lier();
  if (outil == "creer_ere") return o.ere();
  if (outil == "repondre_monde") return o.repondre();
  if (outil == "proposer_style") return o.proposer_style();
  if (outil == "proposer_repere") return o.proposer_repere();
  if (outil == "proposer_etiquette") return o.proposer_etiquette();
  return refus("Je n'ai pas d'outil " + cite(outil) + ".");
}

}  // namespace zarn::univers_agent
