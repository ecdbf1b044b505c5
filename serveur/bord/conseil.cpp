/*
 * Asks a model for the one next step to take on a manga, and keeps the exchange in the history.
 * The profile and the dashboard are read from the database, turned into a French text and sent
 * after the instructions; the reply must be a JSON object with a title and a reason. Each stage
 * can end the request with an error, and the exchange is kept only once a reply has been read as
 * advice.
 */
#include "serveur/bord/conseil.hpp"

#include "serveur/bible/discussions.hpp"
#include "serveur/bible/textes_fixes.hpp"
#include "serveur/memoire/choix_skills.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "types/casse.hpp"
#include "types/enregistrement.hpp"
#include "types/json_direct.hpp"
#include "types/texte.hpp"

namespace zarn::bord {

namespace {

using json::JsonOrdonne;

constexpr std::size_t COUPE_POINT = 400;
// The order matters: lire_conseil uses a field's position here to choose the member it fills.
constexpr std::array<std::string_view, 2> CHAMPS_CONSEIL{"titre", "pourquoi"};
// Indexed by the numeric value of Jauge, so the labels must follow the order of that enum and
// cover each of its values.
constexpr std::array<std::string_view, 3> LIBELLES_JAUGE{"Vide", "Commencée", "Solide"};

}  // namespace

const std::string_view TACHE_CONSEIL =
    "# Ta réponse, maintenant — TABLEAU DE BORD\n"
    "\n"
    "L'auteur ouvre son manga et te demande par où continuer aujourd'hui.\n"
    "Tu regardes l'état de son travail et tu proposes UNE seule prochaine étape, petite et faisable.\n"
    "Réponds uniquement par un objet JSON de cette forme, sans rien autour :\n"
    "\n"
    "{\"titre\":\"l'étape à faire, en moins de dix mots, à l'impératif\",\n"
    " \"pourquoi\":\"une ou deux phrases courtes : ce que ça débloque, avec la règle de scénario concernée\"}\n"
    "\n"
    "Contraintes : français, tutoiement, phrases courtes, aucun reproche, aucun compteur de jours.\n"
    "Tu n'écris JAMAIS à la place de l'auteur : aucune idée d'histoire, aucun exemple de réponse.\n"
    "Tu indiques seulement où porter son attention. Cite ses mots tels quels si tu les reprends.";

void champs_json(EcrivainJson& e, const Conseil& c) {
  e("titre", c.titre);
  e("pourquoi", c.pourquoi);
}

// The figures and the path are written even when they are zero or empty, while the decisions and
// the last session get a heading only if there is something to put under it. The reserve's size is
// taken from `idees_en_reserve`, not from the few texts the dashboard shows.
std::string texte_conseil(const MangaLu& manga, const TableauDeBord& bord) {
  std::string s = texte_profil_manga(manga) + "\n\nEn chiffres : " + std::to_string(bord.chiffres.idees) + " idées, " +
                  std::to_string(bord.chiffres.fiches) + " fiches, " + std::to_string(bord.chiffres.seances) +
                  " séances terminées, " + std::to_string(bord.idees_en_reserve) + " idées en réserve.\n";
  s += "\nParcours du mode Histoire (vide, commencée ou solide) :\n";
  for (const ChapitreBord& ch : bord.chapitres) {
    s += "Chapitre " + std::to_string(ch.numero) + " — " + ch.titre + " :";
    for (const EtapeBord& e : ch.etapes)
      s += " " + e.titre + " (" + std::string(LIBELLES_JAUGE[static_cast<std::size_t>(e.jauge)]) + ") ;";
    s += "\n";
  }
  if (!bord.points.empty()) {
    s += "\nCe que l'auteur a déjà décidé :\n";
    for (const PointImportant& p : bord.points)
      s += "- " + p.etiquette + " : " + couper_texte(p.texte, COUPE_POINT) + "\n";
  }
  if (bord.derniere) {
    s += "\nSa dernière séance :\n";
    for (const auto& ligne : bord.derniere->lignes) s += "- " + ligne + "\n";
  }
  return s;
}

Resultat<Conseil> lire_conseil(std::string_view reponse) {
  const auto valeur = json::lire_ordonne(retirer_blancs_unicode(reponse), json::Doublons::GarderTous);
  if (!valeur) return Echec(Erreur::agent("réponse illisible"));
  static constexpr json::FormeEnregistrement forme{"Conseil", CHAMPS_CONSEIL, 0b11};
  Conseil c;
  // `rang` is the field's position in CHAMPS_CONSEIL: 0 fills the title, 1 the reason.
  const auto lu = json::lire_enregistrement(*valeur, forme, [&](std::size_t rang, const JsonOrdonne& x) {
    return json::lire_valeur(x, rang == 0 ? c.titre : c.pourquoi);
  });
  if (!lu) return Echec(Erreur::agent("réponse illisible"));
  // A title made only of blanks counts as no advice; the reason is not tested in this way.
  if (retirer_blancs_unicode(c.titre).empty()) return Echec(Erreur::agent("réponse vide"));
  return c;
}

Resultat<Conseil> conseil_du_jour(const EtatServeur& etat, std::int64_t manga_id, std::string_view langue) {
  // No route to a model is told first, before the project is looked for.
  if (!etat.agent || !etat.agent->disponible()) return Echec(Erreur::cle_agent());
  struct Lecture {
    MangaLu manga;
    TableauDeBord bord;
  };
  // Both reads happen inside this one call, which ends before the model is asked: the connection
  // plays no part in the wait for the reply.
  const auto lu = TRY(avec_base(etat.base, [&](Connexion& c) -> Resultat<Lecture> {
    MangaLu manga = TRY(lire_manga(c, manga_id));
    return Lecture{std::move(manga), TRY(charger_bord(c, manga_id))};
  }));
  ContexteSkills skills;
  skills.moment.sorte = SorteMoment::Tableau;
  skills.ecran.page = PageEcran::Bord;
  skills.profil_rempli = lu.manga.profil && lu.manga.profil->genre.has_value();
  skills.avec_memoire = true;
  // The instructions come first, then the state of the work as the user's message.
  const std::vector<MessageIa> messages{composer_consigne_agent(skills, TACHE_CONSEIL),
                                        {"user", texte_conseil(lu.manga, lu.bord)}};
  const auto reponse = TRY(etat.agent->discuter(TailleModele::Petit, messages, langue));
  auto conseil = TRY(lire_conseil(reponse));
  // Comes after lire_conseil, so an unreadable or empty reply keeps no exchange. The kind
  // "conseil" and these two texts match rows of the table used by reconnaitre_texte_fixe; changing
  // one side alone would stop them from being recognised.
  garder_echange(etat.base, manga_id, "conseil", ecrire_texte_fixe(texte_fixe::CONSEIL_ECRAN),
                 ecrire_texte_fixe(texte_fixe::CONSEIL_DEMANDE), conseil.titre + " — " + conseil.pourquoi);
  return conseil;
}

}  // namespace zarn::bord
