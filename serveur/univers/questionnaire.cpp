/*
 * Keeps the fixed steps of the world questionnaire and stores a manga's answers to them. A step's
 * key prefixes its answer keys, so the table also decides which answers are accepted. Answers live
 * together in one JSON value per manga: saving one reads them all, changes a single entry, writes
 * them all back, then reloads the world.
 */
#include "serveur/univers/questionnaire.hpp"

#include "noyau/base/lectures.hpp"
#include "serveur/univers/chargement.hpp"
#include "serveur/univers/commun.hpp"
#include "serveur/univers/document.hpp"
#include "types/casse.hpp"
#include "types/json_champs.hpp"

namespace zarn::univers {

namespace {

using S = ActionEtape::Sorte;
constexpr ActionEtape RIEN{};
// The genre stays Lieu whatever the tool; only `fiche` takes one that varies.
constexpr ActionEtape outil(std::string_view o) { return {S::OutilCarte, o, GenreLore::Lieu}; }
constexpr ActionEtape fiche(GenreLore g) { return {S::NouvelleFiche, {}, g}; }

// Renaming a step's key orphans its stored answers, since new ones are checked against the new
// key. Each step has two questions, matching the suffixes 1 and 2.
constexpr EtapeMonde ETAPES[] = {
    {"coeur",
     "心",
     "Le cœur du monde",
     {"Qu'est-ce qui rend ton monde unique, en une phrase ?", "Quelle règle de ton monde ne se brise jamais ?"},
     RIEN},
    {"terre",
     "陸",
     "La terre et le relief",
     {"Un continent, des îles, un monde souterrain ? À quoi ressemble la terre ?",
      "Où sont les grandes montagnes et les mers ?"},
     outil("importer")},
    {"climat",
     "気",
     "Climats et paysages",
     {"Où fait-il froid, chaud, humide, sec ?", "Quel paysage tes lecteurs verront le plus ?"},
     outil("region")},
    {"peuples",
     "民",
     "Les peuples",
     {"Qui vit dans ce monde (humains, espèces, esprits) ?", "Qu'est-ce qui les sépare ?"},
     fiche(GenreLore::Peuple)},
    {"lieux",
     "地",
     "Les lieux clés",
     {"Où commence ton histoire ?", "Quelle est la capitale, et pourquoi est-elle là (fleuve, port, col) ?"},
     outil("punaise")},
    {"routes",
     "道",
     "Routes et frontières",
     {"Par où voyage-t-on, et combien de temps ?", "Quelle frontière est disputée ?"},
     outil("chemin")},
    {"pouvoir",
     "党",
     "Le pouvoir",
     {"Qui gouverne, et comment garde-t-il le pouvoir ?", "Qui veut le lui prendre ?"},
     fiche(GenreLore::Faction)},
    {"croyances",
     "神",
     "Croyances et cultures",
     {"Que croit-on, que fête-t-on ?", "Qu'est-ce qui est interdit ou honteux ?"},
     fiche(GenreLore::Religion)},
    {"richesses",
     "財",
     "Richesses et manques",
     {"Qu'est-ce qui est rare, et qui le contrôle ?", "Pour quoi se bat-on vraiment ?"},
     fiche(GenreLore::Economie)},
    {"pouvoirs",
     "魔",
     "Magie et technologie",
     {"Quel pouvoir extraordinaire existe, et quel est son prix ?", "Qu'est-ce qu'il ne peut PAS faire ?"},
     fiche(GenreLore::Magie)},
    {"histoire",
     "史",
     "L'histoire en couches",
     {"Quelles grandes époques avant ton histoire ?", "Quelle chute, quelle guerre a laissé des ruines ?"},
     {S::Chronologie, {}, GenreLore::Lieu}},
    {"secrets",
     "秘",
     "Les secrets",
     {"Quel mensonge tout le monde croit-il ?", "Quelle vérité ton lecteur découvrira-t-il à la fin ?"},
     RIEN},
};

}  // namespace

// The span stays valid for the whole run, as the table is a constant with static storage.
std::span<const EtapeMonde> etapes_monde() { return ETAPES; }

bool cle_monde_connue(std::string_view cle) {
  for (const auto& e : ETAPES) {
    // The size test comes before the index, so a bare "pouvoir" is skipped without reading past
    // its end. The dot test separates keys that share a prefix: "pouvoirs.1" starts with "pouvoir"
    // but has an 's' where the dot belongs, so the loop goes on to "pouvoirs".
    if (!cle.starts_with(e.cle) || cle.size() <= e.cle.size() || cle[e.cle.size()] != '.') continue;
    const auto suite = cle.substr(e.cle.size() + 1);
    // The suffix must match whole: "coeur.1" is accepted, "coeur.12" is not.
    if (suite == "1" || suite == "2" || suite == "fini") return true;
  }
  return false;
}

// The key is not checked against the steps here; repondre_question_monde does that.
tl::expected<ReponseMonde, std::string> lire_reponse_monde(const json::Json& j) {
  json::Champs ch(j);
  ReponseMonde r;
  r.cle = ch.texte("cle");
  r.texte = ch.texte("texte");
  return nommer_refus(ch.fin(std::move(r)), "ReponseMonde");
}

std::string reponses_en_json(const Reponses& reponses) {
  std::string s;
  ecrire_json(s, reponses);
  return s;
}

Resultat<Univers> repondre_question_monde(Connexion& c, std::int64_t manga_id, const ReponseMonde& reponse) {
  TRY(lire_manga(c, manga_id));
  if (!cle_monde_connue(reponse.cle)) return Echec(Erreur::refuse("Cette question n'existe pas."));
  auto reponses = TRY(lire_reponses_monde(c, manga_id));
  // Emptiness is judged after cleaning. An empty answer to "coeur.1" removes that entry and leaves
  // "coeur.2" alone.
  auto texte = nettoyer_champ(reponse.texte, TEXTE_MAX);
  if (texte.empty())
    reponses.erase(reponse.cle);
  else
    reponses[reponse.cle] = std::move(texte);
  // The stored value is replaced whole, so any entry absent from the map read above would be lost.
  auto& st = c.preparer(
      "INSERT INTO lore_monde (manga_id, reponses) VALUES (?1, ?2) "
      "ON CONFLICT (manga_id) DO UPDATE SET reponses = excluded.reponses");
  st.bind(1, manga_id);
  st.bind(2, reponses_en_json(reponses));
  st.exec();
  return charger_univers(c, manga_id);
}

}  // namespace zarn::univers
