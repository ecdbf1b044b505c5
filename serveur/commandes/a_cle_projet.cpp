// The second command executor's commands over the project, its scenes and ideas, and any
// element found by its name alone.
#include <array>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/commandes/a_cle.hpp"
#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/commandes/endroits.hpp"
#include "serveur/commandes/ressemblance.hpp"
#include "serveur/outils_agent/outils.hpp"
#include "types/commandes/catalogue.hpp"
#include "types/commandes/objets.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

// Caps the whole search, not each kind, so the order of the kinds below decides what is kept when
// there are too many matches.
constexpr std::size_t RESULTATS_MAX = 30;
constexpr int SCORE_ELEMENT = 60;

constexpr std::array<std::uint8_t, 9> RECHERCHE_PARTOUT{objet::personnage, objet::chapitre,    objet::arc,
                                                        objet::scene,      objet::fiche_monde, objet::systeme,
                                                        objet::branche,    objet::pouvoir,     objet::idee};
// This order is also the order in which candidates are offered when several elements share a name.
constexpr std::array<std::uint8_t, 15> ELEMENTS_NOMMES{
    objet::personnage, objet::systeme,    objet::branche, objet::pouvoir,  objet::fiche_monde,
    objet::scene,      objet::partie,     objet::arc,     objet::chapitre, objet::ere,
    objet::evenement,  objet::lieu_drame, objet::symbole, objet::echange,  objet::champ};

// The profile answers a command may set, each with its constant statement.
struct ChampProfil {
  // The part of the command's key that follows "profil_"; it is also shown in the result as the
  // place of the change.
  std::string_view cle;
  std::string_view sql;
};
// Each statement creates the profile row if the manga has none, and otherwise sets its one column
// and leaves the other answers alone. All three take the manga as ?1 and the answer as ?2, which
// lets one call run any of them.
constexpr std::array<ChampProfil, 3> CHAMPS_PROFIL{{
    {"theme",
     "INSERT INTO manga_profil (manga_id, theme) VALUES (?1, ?2)\n"
     "             ON CONFLICT (manga_id) DO UPDATE SET theme = excluded.theme"},
    {"heros",
     "INSERT INTO manga_profil (manga_id, heros) VALUES (?1, ?2)\n"
     "             ON CONFLICT (manga_id) DO UPDATE SET heros = excluded.heros"},
    {"monde",
     "INSERT INTO manga_profil (manga_id, monde) VALUES (?1, ?2)\n"
     "             ON CONFLICT (manga_id) DO UPDATE SET monde = excluded.monde"},
}};

std::string projet(std::int64_t manga_id) { return "#/m/" + std::to_string(manga_id); }

IssueCommande info(ResultatAction r) {
  r.etat = EtatAction::info;
  return reussie(std::move(r));
}

// Moves the element out when there is one. Otherwise r is left untouched, so the caller can still
// turn it into its question or refusal.
std::optional<ElementTrouve> trouve(RechercheElement& r) {
  if (auto* e = std::get_if<ElementTrouve>(&r)) return std::move(*e);
  return std::nullopt;
}

IssueCommande heros(const Commande& x) {
  RechercheElement r = trouver_element_argument(x.c, x.manga_id, objet::personnage, x.arguments, "cible", x.vu);
  auto e = trouve(r);
  if (!e) return issue_de_recherche(std::move(r));
  if (auto ecrit = ecrire_champ(x.c, x.manga_id, objet::personnage, "role", e->id, "heros"); !ecrit)
    return refusee(message_erreur(ecrit.error()).message);
  ResultatAction res = fait(e->nom, std::nullopt, TRY(lien_element(x.c, x.manga_id, objet::personnage, e->id)));
  ajouter_note(res, e->note);
  return reussie(std::move(res));
}

IssueCommande ecrire_scene(const Commande& x) {
  RechercheElement r = trouver_element_argument(x.c, x.manga_id, objet::scene, x.arguments, "cible", x.vu);
  auto e = trouve(r);
  if (!e) return issue_de_recherche(std::move(r));
  const std::string texte = lire_argument(x.arguments, "texte").value_or("");
  // Adds to the scene instead of replacing it: an empty scene takes the text as it is, and one
  // holding "A" that receives "B" becomes "A", a blank line, then "B". The manga id in the
  // condition keeps the write inside this project.
  executer_avec(x.c,
                "UPDATE scene SET texte = CASE WHEN texte = '' THEN ?1 ELSE texte || char(10) || char(10) || ?1 END "
                "WHERE id = ?2 AND manga_id = ?3",
                texte, e->id, x.manga_id);
  // The note quotes the start of the added text, not the whole scene.
  return reussie(
      fait(e->nom, std::nullopt, TRY(lien_element(x.c, x.manga_id, objet::scene, e->id)), couper_texte(texte, 80)));
}

IssueCommande idee_en_reserve(const Commande& x) {
  RechercheElement r = trouver_element_argument(x.c, x.manga_id, objet::idee, x.arguments, "cible", x.vu);
  auto e = trouve(r);
  if (!e) return issue_de_recherche(std::move(r));
  // The two writes belong together: an idea put back in the reserve must lose its sheet and its
  // places at once. An exit before the validation leaves neither confirmed.
  PointDeReprise reprise(x.c);
  executer_avec(x.c, "UPDATE idee SET statut = 'reserve', fiche_id = NULL WHERE id = ?1 AND manga_id = ?2", e->id,
                x.manga_id);
  // The idea table is consulted for the manga because the deletion itself selects by idea id.
  executer_avec(x.c,
                "DELETE FROM idee_place WHERE idee_id = ?1 AND idee_id IN (SELECT id FROM idee WHERE manga_id = ?2)",
                e->id, x.manga_id);
  reprise.valider();
  return reussie(fait(couper_texte(e->nom, 60), std::nullopt, projet(x.manga_id) + "/idees/reserve"));
}

IssueCommande renommer_projet(const Commande& x) {
  const std::string titre = lire_argument(x.arguments, "nom").value_or("");
  executer_avec(x.c, "UPDATE manga SET titre = ?1 WHERE id = ?2", titre, x.manga_id);
  return reussie(fait(titre, std::nullopt, projet(x.manga_id)));
}

IssueCommande profil(const Commande& x, std::string_view champ, std::string_view cle) {
  for (const ChampProfil& p : CHAMPS_PROFIL)
    if (p.cle == champ) {
      const std::string valeur = lire_argument(x.arguments, "valeur").value_or("");
      // The statement is one of the constants above and the answer is bound as a value, so no text
      // from the command enters the SQL.
      executer_avec(x.c, p.sql, x.manga_id, valeur);
      return reussie(fait(couper_texte(valeur, 60), std::string(p.cle), projet(x.manga_id) + "/profil"));
    }
  // Only the catalogue's three answers are columns this command may name.
  return refusee("Commande inconnue : " + std::string(cle) + ".");
}

// Expects a statement with the manga as its one parameter and a single number as its result;
// without a row the count is 0.
Resultat<std::int64_t> compte(Connexion& c, std::string_view sql, std::int64_t manga_id) {
  auto& st = c.preparer(sql);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::int64_t n = 0;
  if (st.executeStep()) n = TRY(lire_ligne_seule<std::int64_t>(st));
  return n;
}

IssueCommande etat_projet(const Commande& x) {
  const auto reserve =
      TRY(compte(x.c, "SELECT COUNT(*) FROM idee WHERE manga_id = ?1 AND statut = 'reserve'", x.manga_id));
  const auto reponses = TRY(compte(x.c, "SELECT COUNT(*) FROM campagne_reponse WHERE manga_id = ?1", x.manga_id));
  std::array<std::size_t, 6> n{};
  // The order must match the names unpacked below: swapping two kinds in one place only would
  // still compile and show the counts under the wrong labels.
  constexpr std::array<std::uint8_t, 6> GENRES{objet::personnage, objet::chapitre,    objet::systeme,
                                               objet::pouvoir,    objet::fiche_monde, objet::scene};
  for (std::size_t i = 0; i < GENRES.size(); ++i) {
    auto k = compter_elements(x.c, x.manga_id, GENRES[i]);
    if (!k) return refusee(message_erreur(k.error()).message);
    n[i] = *k;
  }
  const auto [personnages, chapitres, systemes, pouvoirs, mondes, scenes] = n;
  const std::string resume =
      "👤 " + std::to_string(personnages) + " personnage(s) · 🗺 " + std::to_string(chapitres) + " chapitre(s) · 🎬 " +
      std::to_string(scenes) + " scène(s) · 🌍 " + std::to_string(mondes) + " fiche(s) du monde · ⚡ " +
      std::to_string(systemes) + " système(s), " + std::to_string(pouvoirs) + " pouvoir(s) · 💡 " +
      std::to_string(reserve) + " idée(s) à ranger · ✍ " + std::to_string(reponses) + " réponse(s) du parcours";
  std::string suite;
  // The first missing step wins, in the order in which a story is built. With 3 answers, 2
  // characters and no chapter, the advice is to cut the story into chapters, even if ideas are
  // waiting in the reserve.
  if (reponses == 0)
    suite = "Prochaine étape : la prémisse (Atelier › Prémisse).";
  else if (personnages == 0)
    suite = "Prochaine étape : crée ton héros.";
  else if (chapitres == 0)
    suite = "Prochaine étape : découpe l'histoire en chapitres.";
  else if (reserve > 0)
    suite = "Prochaine étape : range les idées de la réserve.";
  else
    suite = "Prochaine étape : avance tes scènes.";
  return info(fait("Où tu en es", std::nullopt, projet(x.manga_id), resume + "\n→ " + suite));
}

// One matching word is enough, and it may sit inside a longer word of the label. A text without
// significant words matches nothing and gives "(rien)".
IssueCommande chercher_partout(const Commande& x) {
  const std::string texte = lire_argument(x.arguments, "texte").value_or("");
  const auto mots = mots_significatifs(texte);
  std::vector<std::string> trouves;
  for (std::uint8_t objet : RECHERCHE_PARTOUT) {
    auto liste = lister_elements(x.c, x.manga_id, objet);
    if (!liste) return refusee(message_erreur(liste.error()).message);
    for (const LigneElement& e : *liste) {
      // Leaves the inner loop only: the remaining kinds are still listed but add nothing. The
      // total shown therefore stops at 30 even when more elements match.
      if (trouves.size() == RESULTATS_MAX) break;
      const std::string plie = plier_texte(e.libelle);
      if (std::any_of(mots.begin(), mots.end(),
                      [&](const std::string& m) { return plie.find(m) != std::string::npos; }))
        trouves.push_back(std::string(objet_par_index(objet).nom_fr) + " " +
                          entre_guillemets(couper_texte(e.libelle, 50)));
    }
  }
  std::string note;
  for (const std::string& t : trouves) note += (note.empty() ? "" : " · ") + t;
  ResultatAction r = fait(entre_guillemets(texte) + " : " + std::to_string(trouves.size()) + " résultat(s)");
  r.note = note.empty() ? "(rien)" : note;
  return info(std::move(r));
}

// Finds the catalogue command that does the key's work on one kind of element, or null when the
// catalogue has none for it. The result points into the catalogue itself.
const CommandeAgent* commande_pour(std::string_view cle, std::uint8_t objet) {
  for (const CommandeAgent& c : catalogue_commandes()) {
    if (cle == "ouvrir_element") {
      const auto* aller = std::get_if<ActionAller>(&c.action);
      // An opening command has no verb to compare, so it is recognised by its shape: its route is
      // nothing but the target, and its first parameter is an element of the wanted kind.
      if (aller && aller->route == "{cible}" && !c.params.empty() &&
          c.params.front().sorte.genre == GenreParam::objet && c.params.front().sorte.objet == objet)
        return &c;
      continue;
    }
    const auto v = verbe_et_objet(c.action);
    // Opening was handled above, so what is neither that nor a deletion is taken as a renaming.
    const VerbeCommande voulu = cle == "supprimer_element" ? VerbeCommande::supprimer : VerbeCommande::renommer;
    if (v && v->verbe == voulu && v->objet == objet) return &c;
  }
  return nullptr;
}

json::Json arguments_candidat(const Commande& x, const ElementNomme& k, bool par_titre) {
  // Starts from the command's own arguments so that the others, such as a new name, reach the
  // chosen command; anything but a filled object is replaced by an empty one.
  json::Json a = x.arguments.is_object() && !x.arguments.empty() ? x.arguments : json::Json::object();
  a["outil"] = k.commande->nom;
  // By title only when asked and for the kinds numbered up to chapitre; otherwise by id, as in
  // "#42". A question needs the id because its candidates may bear the same name.
  a["cible"] = par_titre && k.objet <= objet::chapitre ? k.nom : "#" + std::to_string(k.id);
  return a;
}

}  // namespace

// Each pass runs only when the ones before it found nothing, so a resemblance is not offered
// beside an exact name.
Resultat<std::vector<ElementNomme>> elements_nommes(const Commande& x, std::string_view cle,
                                                    const std::string& reference) {
  std::vector<ElementNomme> liste;
  const std::string plie = plier_texte(reference);
  for (std::uint8_t objet : ELEMENTS_NOMMES)
    for (const LigneElement& e : TRY(lister_elements(x.c, x.manga_id, objet)))
      if (plier_texte(e.libelle) == plie) liste.push_back({objet, e.libelle, e.id});
  // Reached only by a reference that contains a word for a story level and matches no name
  // exactly; it is then read as a place in the story, relative to the one on screen.
  if (liste.empty() && contient_mot_de_niveau(plie)) {
    const Monde monde = TRY(charger_squelette(x.c, x.manga_id));
    // The level is stored directly as the kind, which relies on story levels having the same
    // numbers as their kinds of element.
    if (auto d = designer_endroit(monde, reference, std::nullopt, x.vu.place))
      liste.push_back({static_cast<std::uint8_t>(d->place.niveau), titre_dans_monde(monde, d->place), d->place.id});
  }
  if (liste.empty()) {
    const Requete requete(mots_significatifs(reference));
    // Without significant words there is nothing to score, so the elements are not listed again.
    if (!requete.mots.empty())
      for (std::uint8_t objet : ELEMENTS_NOMMES)
        for (const LigneElement& e : TRY(lister_elements(x.c, x.manga_id, objet)))
          if (score_ressemblance(requete, e.libelle) >= SCORE_ELEMENT) liste.push_back({objet, e.libelle, e.id});
  }
  // Elements without a command for this key are dropped last, after the passes. An exact name of
  // such a kind therefore still prevents the resemblance pass, and the result may be empty.
  std::vector<ElementNomme> executables;
  for (ElementNomme& k : liste)
    if ((k.commande = commande_pour(cle, k.objet))) executables.push_back(std::move(k));
  return executables;
}

namespace {

IssueCommande element_nomme(const Commande& x, std::string_view cle) {
  if (x.arguments.is_object())
    if (auto it = x.arguments.find(agent::CLE_CIBLE); it != x.arguments.end() && it->is_object()) {
      // Confirmed by the author: the element shown, through the command of its kind.
      const std::string genre = it->value("genre", std::string());
      for (std::uint8_t objet : ELEMENTS_NOMMES)
        if (objet_par_index(objet).cle == genre)
          if (const CommandeAgent* commande = commande_pour(cle, objet)) {
            // The copy keeps the settled target and changes the tool's name alone, so the command
            // receives the element that was confirmed.
            json::Json a = x.arguments;
            a["outil"] = commande->nom;
            return executer_creation(x.c, x.manga_id, *commande, a, x.vu, x.demande);
          }
      // Also reached when the kind is unknown or has no command for this key.
      return refusee("Cet élément n'existe plus.");
    }
  const std::string reference = lire_argument(x.arguments, "cible").value_or("");
  auto liste = elements_nommes(x, cle, reference);
  if (!liste) return refusee(message_erreur(liste.error()).message);
  if (liste->empty()) return refusee("Je ne trouve rien qui s'appelle " + entre_guillemets(reference) + ".");
  // A single candidate runs at once, through the same entry point as a command that named its kind
  // from the start.
  if (liste->size() == 1) {
    const ElementNomme& k = liste->front();
    return executer_creation(x.c, x.manga_id, *k.commande, arguments_candidat(x, k, true), x.vu, x.demande);
  }
  // Each choice carries complete arguments, with the tool and the id, so picking one needs no
  // second search. Two elements called "Ren" with ids 3 and 8 become two choices aimed at "#3" and
  // "#8".
  agent::IssueQuestion q{"Plusieurs éléments s'appellent " + entre_guillemets(reference) + ". Lequel ?", {}};
  for (const ElementNomme& k : *liste) {
    // Candidates beyond the limit are left out without a mention in the question.
    if (q.alternatives.size() == CHOIX_MAX) break;
    q.alternatives.push_back({std::string(objet_par_index(k.objet).nom_fr) + " " + entre_guillemets(k.nom),
                              arguments_candidat(x, k, false)});
  }
  return q;
}

}  // namespace

std::optional<IssueCommande> commande_a_cle_projet(const Commande& x, std::string_view cle) {
  if (cle == "personnage_heros") return heros(x);
  if (cle == "ecrire_scene") return ecrire_scene(x);
  if (cle == "idee_en_reserve") return idee_en_reserve(x);
  if (cle == "renommer_projet") return renommer_projet(x);
  if (cle == "etat_projet") return etat_projet(x);
  if (cle == "chercher_partout") return chercher_partout(x);
  if (cle == "renommer_element" || cle == "ouvrir_element" || cle == "supprimer_element") return element_nomme(x, cle);
  // The prefix has 7 characters, so "profil_theme" passes "theme". A key with this prefix but an
  // unknown answer is refused by profil itself and does not fall through to the empty return.
  if (cle.starts_with("profil_")) return profil(x, cle.substr(7), cle);
  return std::nullopt;
}

}  // namespace zarn::commandes
