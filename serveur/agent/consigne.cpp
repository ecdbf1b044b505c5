/*
 * Builds the prompt of the agent that can act on a manga. commandes_utiles comes first: it picks
 * the commands to describe from the message and the route. contexte_manager takes that list, reads
 * the manga, its structure, sheets, reserve, memory and past exchanges, and derives from the
 * commands which existing names to show. consigne_manager then does no database work: it lays
 * everything out as one system message, the recent exchanges as turns, and the new message last.
 * Several sections are cut to a length of their own, so that one of them cannot crowd out the
 * others.
 */
#include "serveur/agent/consigne.hpp"

#include <algorithm>
#include <array>

#include "noyau/base/lectures.hpp"
#include "serveur/agent/echange.hpp"
#include "serveur/agent/textes.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/commandes/endroits.hpp"
#include "serveur/commandes/texte_pouvoir.hpp"
#include "serveur/ia/presentation.hpp"
#include "serveur/idees/listes.hpp"
#include "serveur/memoire/choix_skills.hpp"
#include "serveur/memoire/memoire_agent.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "types/casse.hpp"
#include "types/commandes/catalogue.hpp"
#include "types/commandes/ecrans.hpp"
#include "types/commandes/forme.hpp"
#include "types/commandes/suggestion.hpp"
#include "types/lecons.hpp"
#include "types/texte.hpp"

namespace zarn::manager {

namespace {

// Matched at the start of the message or after a space: "how" is found in "and how" but not in
// "show". The blank that ends "que " keeps "quel" and "quelque" from matching it.
constexpr std::array<std::string_view, 16> MOTS_QUESTION{
    "que ",    "quoi",     "comment",  "pourquoi", "est-ce", "est ce", "penses", "avis",
    "conseil", "aide-moi", "aide moi", "explique", "what",   "how",    "why",    "should"};

// The newest exchanges go out as real user and assistant turns; older ones are folded into a
// summary in the system message.
constexpr std::size_t ECHANGES_EN_TOURS = 8;
// Compared with the chapters of the whole manga, not of one arc: at 60 all the titles are listed,
// at 61 none are and the arcs show only their ranges.
constexpr std::size_t CHAPITRES_DETAILLES = 60;
// The query in contexte_manager carries the same 40 in its LIMIT, so raising this value alone adds
// no idea to the prompt.
constexpr std::size_t IDEES_EN_RESERVE = 40;

// The switch has no default, so a compiler can warn about a state added without its words; the
// last return covers a value outside the enum.
std::string_view etat_en_mots(agent::EtatAction etat) {
  using agent::EtatAction;
  switch (etat) {
    case EtatAction::fait: return "fait";
    case EtatAction::annule: return "annulé par l'auteur";
    case EtatAction::refuse: return "refusé";
    case EtatAction::propose: return "proposé";
    case EtatAction::navigation: return "écran ouvert";
    case EtatAction::a_confirmer: return "attend le oui de l'auteur";
    case EtatAction::info: return "lu";
  }
  return "refusé";
}

// The separator goes in only once `s` has text, so empty parts at the front leave no trace: "",
// "a", "b" joined with ", " gives "a, b".
std::string joindre(const std::vector<std::string>& parties, std::string_view entre) {
  std::string s;
  for (const auto& p : parties) {
    if (!s.empty()) s += entre;
    s += p;
  }
  return s;
}

// A trailing "?" marks an optional argument, as the heading in consigne_manager tells the model. A
// required text `nom` and an optional number `rang` give {"nom","rang":nombre?}. Kinds other than
// number and choice show the key alone.
std::string ligne_commande(const CommandeAgent& c) {
  std::vector<std::string> arguments;
  for (const ParamCommande& p : c.params) {
    std::string a = "\"" + p.cle + "\"";
    if (p.sorte.genre == GenreParam::nombre) {
      a += ":nombre";
    } else if (p.sorte.genre == GenreParam::choix) {
      std::string valeurs;
      for (const auto& v : p.sorte.choix) valeurs += (valeurs.empty() ? "" : "|") + v;
      a += ":" + valeurs;
    }
    if (!p.requis) a += "?";
    arguments.push_back(std::move(a));
  }
  return "- " + c.nom + " {" + joindre(arguments, ",") + "}  " + c.libelle_fr;
}

std::string texte_fiches(const std::vector<Fiche>& fiches) {
  if (fiches.empty()) return "(aucune)";
  std::vector<std::string> noms;
  for (const Fiche& f : fiches) noms.push_back(f.nom + " (" + std::string(cle(f.genre)) + ")");
  return couper_texte(joindre(noms, ", "), 1500);
}

// Each line starts with the idea's id, which is what lets the model point at one idea in an
// action.
std::string texte_reserve(const std::vector<Idee>& reserve) {
  if (reserve.empty()) return "(vide)\n";
  std::string s;
  for (std::size_t k = 0; k < reserve.size() && k < IDEES_EN_RESERVE; ++k)
    s += "#" + std::to_string(reserve[k].id) + " : " + couper_texte(reserve[k].texte, 100) + "\n";
  return s;
}

std::string texte_lecons() {
  std::string s;
  for (const auto& groupe : GROUPES_LECONS)
    for (const auto& lecon : groupe.lecons) s += std::string(lecon.cle) + " : " + std::string(lecon.titre) + "\n";
  return s;
}

// One line per exchange with each part cut short, then a second cut on the whole, so the summary
// does not grow with the length of the thread.
std::string resume_echanges(const std::vector<agent::Replique>& anciens) {
  std::vector<std::string> lignes;
  for (const auto& r : anciens) {
    std::string l = "- L'auteur (" + couper_texte(r.ecran, 40) + ") : " + couper_texte(r.demande, 120) +
                    " → toi : " + couper_texte(r.reponse, 100);
    if (!r.actions.empty()) l += " [" + joindre(lignes_actions(r.actions), " ; ") + "]";
    lignes.push_back(std::move(l));
  }
  return couper_texte(joindre(lignes, "\n"), 1500);
}

// The outcomes are written into the assistant's turn, so the model reads that an action was
// refused or undone and does not rely on its earlier words alone.
std::string reponse_en_tour(const agent::Replique& r) {
  std::string s = couper_texte(r.reponse, 600);
  if (r.question) s += " " + *r.question;
  if (!r.actions.empty()) s += "\n[Actions : " + joindre(lignes_actions(r.actions), " ; ") + "]";
  return s;
}

// `maximum` bounds the names printed, not the rows read. An empty list gives "(aucun)", so the
// model is told that nothing exists instead of meeting a blank.
Resultat<std::string> noms_elements(Connexion& c, std::int64_t manga_id, std::uint8_t objet, std::size_t maximum) {
  const auto lignes = TRY(commandes::lister_elements(c, manga_id, objet));
  if (lignes.empty()) return std::string("(aucun)");
  std::vector<std::string> libelles;
  for (std::size_t k = 0; k < lignes.size() && k < maximum; ++k)
    libelles.push_back(couper_texte(lignes[k].libelle, 50));
  return joindre(libelles, ", ");
}

}  // namespace

// The question mark is looked for in the trimmed raw text, the words in the normalised form. "Tu
// en penses quoi" has no mark but contains " penses", so it counts; "Crée un arc" does not.
bool demande_avis(std::string_view message) {
  const std::string_view fin = retirer_blancs_unicode(message);
  if (fin.ends_with('?')) return true;
  const std::string forme = normaliser_commande(message);
  for (std::string_view mot : MOTS_QUESTION)
    if (forme.starts_with(mot) || forme.find(" " + std::string(mot)) != std::string::npos) return true;
  return false;
}

// Shared by the summary and the full turns, so both describe an action alike, for example:
// noter_idee « Rin ment » : fait.
std::vector<std::string> lignes_actions(const std::vector<agent::ActionVue>& actions) {
  std::vector<std::string> lignes;
  for (const auto& a : actions) {
    std::string l = a.outil + " « " + couper_texte(a.nom, 60) + " »";
    if (a.ou) l += " (" + *a.ou + ")";
    l += " : ";
    l += etat_en_mots(a.etat);
    lignes.push_back(std::move(l));
  }
  return lignes;
}

// Writes the numbers the model is told to use in its actions. Arcs and chapters are numbered by
// position across the whole manga, whatever their part, so the order of monde.arcs is the
// numbering.
std::string chronologie(const Monde& monde) {
  if (monde.parties.empty() && monde.arcs.empty()) return "(vide : ni partie, ni arc, ni chapitre)\n";
  // The total is needed before the first arc is written, since listing the titles is decided once
  // for the whole timeline.
  std::size_t total = 0;
  for (const auto& arc : monde.arcs) total += arc.chapitres.size();
  std::string s;
  std::size_t chapitres = 0;
  std::optional<std::int64_t> partie_precedente;
  for (std::size_t n = 0; n < monde.arcs.size(); ++n) {
    const ArcLu& arc = monde.arcs[n];
    // A part's heading is printed when the part changes from one arc to the next, so the arcs of
    // one part must follow each other or its heading appears again.
    if (arc.partie_id && arc.partie_id != partie_precedente)
      s += commandes::libelle_niveau(monde, NiveauPlace::Partie, *arc.partie_id) + "\n";
    partie_precedente = arc.partie_id;
    const std::string retrait = arc.partie_id ? "  " : "";
    const std::size_t k = arc.chapitres.size();
    // `chapitres` counts those of the arcs before this one: arcs of 3 and 2 chapters give
    // "chapitres 1 à 3" and "chapitres 4 à 5". An empty arc has its own wording because the
    // formula would give "4 à 3".
    const std::string etendue =
        k == 0 ? std::string("aucun chapitre")
               : "chapitres " + std::to_string(chapitres + 1) + " à " + std::to_string(chapitres + k);
    s += retrait + "Arc " + std::to_string(n + 1) + " « " + arc.titre + " » (" + etendue + ")\n";
    if (total <= CHAPITRES_DETAILLES)
      for (std::size_t i = 0; i < k; ++i)
        s += retrait + "  Chapitre " + std::to_string(chapitres + i + 1) + " « " + arc.chapitres[i].titre + " »\n";
    // Advanced even when the titles are left out, otherwise the next arc's range would start too
    // low.
    chapitres += k;
  }
  // The loop above reaches parts only through their arcs, so the parts without any are added here.
  for (const PartieLue& partie : monde.parties)
    if (std::none_of(monde.arcs.begin(), monde.arcs.end(), [&](const ArcLu& a) { return a.partie_id == partie.id; }))
      s += commandes::libelle_niveau(monde, NiveauPlace::Partie, partie.id) + " (aucun arc)\n";
  return couper_texte(s, 3000);
}

// Sections come in the order of `ecrans`, and a screen given twice would be printed twice, so the
// caller removes duplicates. Screens without a case add nothing. A single failed listing fails the
// whole call.
Resultat<std::string> noms_existants(Connexion& c, std::int64_t manga_id, const std::vector<GenreEcran>& ecrans) {
  namespace o = commandes::objet;
  std::string s;
  for (GenreEcran ecran : ecrans) {
    switch (ecran) {
      case GenreEcran::histoire: s += "### Scènes\n" + TRY(noms_elements(c, manga_id, o::scene, 40)) + "\n"; break;
      case GenreEcran::pouvoir: {
        // With the ids the agent needs to name a system, a branch or a power.
        s += "### Pouvoirs (ce que l'auteur a déjà)\n" + TRY(commandes::texte_systemes_pouvoir(c, manga_id, false, 0)) +
             "\n";
        s += "Personnages : " + TRY(noms_elements(c, manga_id, o::personnage, 40)) + "\n";
        break;
      }
      case GenreEcran::personnages:
        s += "### Personnages\n" + TRY(noms_elements(c, manga_id, o::personnage, 60)) + "\n";
        s += "Liens : " + TRY(noms_elements(c, manga_id, o::relation, 30)) + "\n";
        break;
      case GenreEcran::fiche:
        s += "### Fiches du monde\n" + TRY(noms_elements(c, manga_id, o::fiche_monde, 60)) + "\n";
        s += "Ères : " + TRY(noms_elements(c, manga_id, o::ere, 20)) + "\n";
        s += "Événements : " + TRY(noms_elements(c, manga_id, o::evenement, 20)) + "\n";
        break;
      case GenreEcran::atelier:
        s += "### Atelier\n";
        s += "Lieux du drame : " + TRY(noms_elements(c, manga_id, o::lieu_drame, 20)) + "\n";
        s += "Symboles : " + TRY(noms_elements(c, manga_id, o::symbole, 20)) + "\n";
        s += "Révélations : " + TRY(noms_elements(c, manga_id, o::revelation, 20)) + "\n";
        s += "Échanges : " + TRY(noms_elements(c, manga_id, o::echange, 20)) + "\n";
        break;
      default: break;
    }
  }
  return couper_texte(s, 4000);
}

std::vector<MessageIa> consigne_manager(const EntreesManager& e) {
  const auto& d = e.demande;
  // The role set here serves the branch without skills; the other branch replaces the whole
  // message.
  MessageIa systeme{"system", ""};
  // Only a message that asks for an opinion or an explanation gets the skills; a plain order gets
  // a fixed opening. Both branches carry TACHE_MANAGER, so the rules for answering are the same.
  if (demande_avis(d.message)) {
    ContexteSkills skills;
    skills.moment.sorte = SorteMoment::Libre;
    skills.ecran = e.ecran;
    skills.message = d.message;
    skills.avec_memoire = true;
    skills.profil_rempli = e.manga.profil && e.manga.profil->genre.has_value();
    systeme = composer_consigne_agent(skills, TACHE_MANAGER);
  } else {
    systeme.content = std::string(OUVERTURE_SANS_SKILLS) + std::string(TACHE_MANAGER);
  }
  // Bound to systeme's own text, so it must not be used once systeme is moved into `messages`
  // below.
  std::string& s = systeme.content;
  s += "\n\nÉcran de l'auteur (le lieu) :\n" + couper_texte(d.lieu, 1500) + "\n";
  s += "\n" + texte_profil_manga(e.manga) + "\n";
  s += "\n## La chronologie (numéros à utiliser)\n" + chronologie(e.monde);
  std::vector<std::string> commandes;
  for (const CommandeAgent& c : e.commandes) commandes.push_back(ligne_commande(c));
  s += "\n## Les commandes utiles pour cette demande (\"?\" : facultatif)\n" + joindre(commandes, "\n") + "\n";
  s += "\n" + std::string(d.direct ? MODE_DIRECT : MODE_VARIANTES) + "\n";
  if (!retirer_blancs_unicode(e.noms_existants).empty())
    s += "\n## Ce que l'auteur a déjà (garde ses noms, son style, ses champs)\n" + std::string(e.noms_existants) + "\n";
  s += "\n## Les fiches\n" + texte_fiches(e.fiches) + "\n";
  s += "\n## La réserve d'idées (n° : texte)\n" + texte_reserve(e.reserve);
  s += "\n## Les étoiles de structure (clé : titre)\n" + texte_lecons();
  s += "\n## Ce que tu sais du manga (le plus utile d'abord)\n" + couper_texte(e.memoire, 3000) + "\n";
  const std::size_t n = e.echanges.size();
  // With 11 exchanges, the first 3 are summarised and the other 8 become turns. The comparison
  // also keeps the unsigned subtraction from wrapping when there are 8 or fewer.
  const std::size_t anciens = n > ECHANGES_EN_TOURS ? n - ECHANGES_EN_TOURS : 0;
  if (anciens > 0) {
    const std::vector<agent::Replique> resume(e.echanges.begin(),
                                              e.echanges.begin() + static_cast<std::ptrdiff_t>(anciens));
    s += "\n## Plus tôt dans votre discussion (résumé)\n" + resume_echanges(resume) + "\n";
  }
  if (auto ligne = consigne_langue_reponse(d.langue))
    s += "\n" + std::string(*ligne) + std::string(SUITE_LANGUE) + "\n";

  std::vector<MessageIa> messages{std::move(systeme)};
  for (std::size_t k = anciens; k < n; ++k) {
    const auto& r = e.echanges[k];
    messages.push_back({"user", "[Écran : " + r.ecran + "] " + couper_texte(r.demande, 800)});
    messages.push_back({"assistant", reponse_en_tour(r)});
  }
  // The new message is trimmed but not cut, unlike the past requests, so the model gets the whole
  // of it.
  messages.push_back(
      {"user", "[Écran : " + agent::premiere_ligne(d.lieu) + "] " + std::string(retirer_blancs_unicode(d.message))});
  return messages;
}

// Gathers from three sources, in order: the suggestions for the message, the building commands of
// the current screen, then four commands that are present whatever the message. Names already in
// the list are not added again.
CommandesUtiles commandes_utiles(std::string_view message, std::string_view route) {
  CommandesUtiles liste = suggerer_commandes(message, route, 14);
  auto deja = [&](std::string_view nom) {
    return std::any_of(liste.begin(), liste.end(), [&](const CommandeAgent& c) { return c.nom == nom; });
  };
  if (const auto ecran = ecran_depuis_route(route)) {
    for (const CommandeAgent& c : catalogue_commandes()) {
      // Tested before each addition, so the screen's commands stop once the list holds 16. The
      // four fixed ones below ignore this limit and can bring it to 20.
      if (liste.size() > 15) break;
      // The screen's list leaves out removals, read-only commands, field edits, moves and
      // navigation: what is left is what the author builds on that screen.
      const GenreAction genre = genre_action(c.action);
      if (c.ecran != *ecran || c.destructif || c.lecture_seule || genre == GenreAction::modifier ||
          genre == GenreAction::supprimer || genre == GenreAction::deplacer || genre == GenreAction::aller)
        continue;
      // The list holds references to catalogue entries, not copies, so the catalogue must outlive
      // it.
      if (!deja(c.nom)) liste.push_back(std::cref(c));
    }
  }
  // A name the catalogue does not have is passed over without an error.
  for (std::string_view nom : {"noter_idee", "ouvrir_element", "renommer_element", "etat_projet"})
    if (!deja(nom))
      for (const CommandeAgent& c : catalogue_commandes())
        if (c.nom == nom) {
          liste.push_back(std::cref(c));
          break;
        }
  return liste;
}

Resultat<std::vector<MessageIa>> contexte_manager(Connexion& c, std::int64_t manga_id,
                                                  const agent::DemandeAgent& demande, const CommandesUtiles& commandes,
                                                  const Ecran& ecran) {
  // Read first, so that a manga that cannot be read ends the call before the rest is loaded.
  const MangaLu manga = TRY(lire_manga(c, manga_id));
  const Monde monde = TRY(charger_squelette(c, manga_id));
  const auto fiches = TRY(lister_fiches(c, manga_id));
  // Only the newest reserve ideas reach the prompt: the rest is not read.
  auto& st = c.preparer("SELECT " COLONNES_IDEE
                        " FROM idee WHERE statut = 'reserve' AND manga_id = ?1 ORDER BY id DESC LIMIT 40");
  st.bind(1, manga_id);
  const auto reserve = TRY(collecter_idees(st));
  const std::string memoire = TRY(memoire_agent(c, manga_id, demande.lieu, demande.message, demande.place));
  std::vector<GenreEcran> ecrans;
  // Keeps each screen once, in order of arrival: those of the useful commands first, then the one
  // the author is on. noms_existants relies on this to avoid repeated sections.
  auto ajouter = [&](GenreEcran g) {
    if (std::find(ecrans.begin(), ecrans.end(), g) == ecrans.end()) ecrans.push_back(g);
  };
  for (const CommandeAgent& commande : commandes) ajouter(commande.ecran);
  if (auto g = ecran_depuis_route(demande.ecran)) ajouter(*g);
  // The names only help the model: a failed listing leaves the section out.
  const std::string noms = noms_existants(c, manga_id, ecrans).value_or(std::string());
  // If 40 exchanges come back, consigne_manager summarises 32 and sends 8 as turns.
  const auto echanges = TRY(agent::lire_repliques(c, manga_id, 40)).first;
  return consigne_manager(
      EntreesManager{demande, manga, monde, fiches, reserve, memoire, echanges, ecran, commandes, noms});
}

}  // namespace zarn::manager
