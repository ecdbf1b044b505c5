/*
 * Appends the hand-written commands to the agent's catalogue. Each group function calls the Ajout
 * functor with a name, a screen, French and English labels, an example, search words, parameters
 * and an action, and the functor turns them into one entry at the end of the caller's vector.
 * Families of similar commands come from small constexpr tables or from the campaign and object
 * tables, and the others are written out one by one. The order of the group calls and of the table
 * rows is the order of the entries.
 */
#include "types/commandes/manuelles.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "types/campagne.hpp"
#include "types/commandes/grammaire.hpp"

namespace zarn {

namespace {

using E = GenreEcran;
using Params = std::vector<ParamCommande>;
using Paires = std::vector<std::pair<std::string, std::string>>;

// Positions in OBJETS_AGENT: ouverture_objets uses these same numbers as subscripts, so they must
// change together with the order of that table. A stale number would still compile and would
// quietly point to another kind.
constexpr std::uint8_t PERSONNAGE = 4, CHAPITRE = 2, SCENE = 3, IDEE = 6, FICHE_MONDE = 7, SYSTEME = 14, BRANCHE = 15,
                       POUVOIR = 16;

// The helpers from here to choix fill ParamCommande in its member order: key, French label,
// English label, kind, required flag. A parameter is required unless the caller passes false.
ParamCommande texte(std::string cle, std::string fr, std::string en, bool requis = true) {
  return {std::move(cle), std::move(fr), std::move(en), SorteParam{GenreParam::texte, 0, {}}, requis};
}
ParamCommande long_(std::string cle, std::string fr, std::string en, bool requis = true) {
  return {std::move(cle), std::move(fr), std::move(en), SorteParam{GenreParam::texte_long, 0, {}}, requis};
}
// The index tells which kind of object is expected. The other helpers put 0 there, which is also
// the position of a real kind, so the number has a meaning only when the genre is objet.
ParamCommande objet(std::string cle, std::string fr, std::string en, std::uint8_t index, bool requis = true) {
  return {std::move(cle), std::move(fr), std::move(en), SorteParam{GenreParam::objet, index, {}}, requis};
}
// The values form a closed list of unaccented keys, unlike texte, which leaves the wording open.
ParamCommande choix(std::string cle, std::string fr, std::string en, std::vector<std::string> valeurs,
                    bool requis = true) {
  return {std::move(cle), std::move(fr), std::move(en), SorteParam{GenreParam::choix, 0, std::move(valeurs)}, requis};
}

// One list shared by the commands that create, change and evolve a link between characters, so
// that they offer the same tones.
std::vector<std::string> tons() { return {"allie", "rival", "amour", "famille", "mentor", "neutre"}; }
// The keys "de" and "vers" name the two ends of a link in the character commands below; the labels
// tell first from second in French only.
ParamCommande de_personnage() { return objet("de", "premier personnage", "character", PERSONNAGE); }
ParamCommande vers_personnage() { return objet("vers", "second personnage", "character", PERSONNAGE); }
ParamCommande chapitre() { return objet("chapitre", "chapitre", "chapter", CHAPITRE); }
ParamCommande pouvoir() { return objet("pouvoir", "pouvoir", "power", POUVOIR); }
ParamCommande reponse_auteur() { return long_("texte", "réponse de l'auteur", "author's answer"); }

// Works byte by byte, which is sound on UTF-8 as long as both characters are ASCII, since an ASCII
// byte never occurs inside a longer sequence.
std::string remplacer(std::string texte, char de, char par) {
  std::replace(texte.begin(), texte.end(), de, par);
  return texte;
}

// Bytes outside A to Z are left alone, so an accented capital would stay a capital.
std::string minuscules_ascii(std::string texte) {
  for (char& c : texte) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return texte;
}

// Wraps a single key and value as the list that outil expects for its fixed arguments.
Paires outil_fixe(std::string cle, std::string valeur) { return {{std::move(cle), std::move(valeur)}}; }

// Keeps a reference to the caller's vector, which must outlive this object. The group functions
// share one instance, so their entries land in the same catalogue in call order.
class Ajout {
 public:
  explicit Ajout(std::vector<CommandeAgent>& sortie) : sortie_(sortie) {}

  // Returns the entry just stored so that a caller can set a rarer flag on it. The reference holds
  // only until the next call, because push_back may move the vector's elements. An entry counts as
  // modifying the project unless lecture_seule is passed as true.
  CommandeAgent& operator()(std::string nom, E ecran, std::string fr, std::string en, std::string exemple,
                            std::string_view mots, Params params, ActionCommande action, bool lecture_seule = false) {
    CommandeAgent c;
    // Must come before nom is moved from on the next line. The name's own words join the search
    // words: "noter_idee" adds "noter idee" after the words given by the caller.
    c.recherche = std::string(mots) + " " + remplacer(nom, '_', ' ');
    c.nom = std::move(nom);
    c.libelle_fr = std::move(fr);
    c.libelle_en = std::move(en);
    c.params = std::move(params);
    c.exemple = std::move(exemple);
    c.action = std::move(action);
    c.lecture_seule = lecture_seule;
    c.ecran = ecran;
    sortie_.push_back(std::move(c));
    return sortie_.back();
  }

 private:
  std::vector<CommandeAgent>& sortie_;
};

// renommes pairs a parameter key of the command with a different argument name, as in "pouvoir" to
// "fiche". fixes holds arguments whose value the command settles itself, so the author is not
// asked for them.
ActionOutil outil(std::string nom, Paires renommes = {}, Paires fixes = {}) {
  return {std::move(nom), std::move(renommes), std::move(fixes)};
}
ActionOperation operation(std::string nom) { return {std::move(nom)}; }

// 2a
void marques_chapitre(Ajout& ajout) {
  // The rows are string views on literals, which lets the table be constexpr; they are copied into
  // strings when the command is built.
  struct Marque {
    std::string_view cle, fr, en, mots;
  };
  static constexpr std::array<Marque, 3> MARQUES{{
      {"fini", "Marquer un chapitre fini", "Mark a chapter done", "fini termine done"},
      {"en_cours", "Marquer un chapitre en cours", "Mark a chapter in progress", "en cours commence"},
      {"a_venir", "Marquer un chapitre à venir", "Mark a chapter upcoming", "a venir plus tard"},
  }};
  // The three commands use the same tool and differ by the fixed "marque". For "en_cours" the name
  // is "marquer_chapitre_en_cours" and the example reads "marque le chapitre 3 en cours", the
  // underscore having become a space.
  for (const Marque& m : MARQUES) {
    const std::string cle(m.cle);
    ajout("marquer_chapitre_" + cle, E::histoire, std::string(m.fr), std::string(m.en),
          "marque le chapitre 3 " + remplacer(cle, '_', ' '), "marque marquer chapitre " + std::string(m.mots),
          {chapitre()}, outil("marquer_chapitre", {}, outil_fixe("marque", cle)));
  }
}

// 2b
void etapes_structure(Ajout& ajout) {
  struct Etape {
    std::string_view cle, titre;
  };
  static constexpr std::array<Etape, 7> ETAPES{{
      {"etapes.faiblesse", "Faiblesse et besoin"},
      {"etapes.desir", "Désir"},
      {"etapes.adversaire", "Adversaire"},
      {"etapes.plan", "Plan"},
      {"etapes.combat", "Combat"},
      {"etapes.revelation", "Révélation"},
      {"etapes.equilibre", "Nouvel équilibre"},
  }};
  constexpr std::string_view MOTS = "etape etoile poser place structure";
  // Collects the full keys during the loop, to serve as the closed list of the general command
  // added after it.
  std::vector<std::string> cles;
  for (const Etape& e : ETAPES) {
    const std::string cle(e.cle);
    // Keeps what follows the dot: "etapes.desir" gives "desir" for the name and the search words,
    // while the tool still receives the full key. A key without a dot would be kept whole, since
    // npos + 1 wraps round to 0.
    const std::string courte = cle.substr(cle.find('.') + 1);
    const std::string titre(e.titre);
    ajout("poser_etape_" + courte, E::histoire, "Poser l'étape « " + titre + " » sur un chapitre",
          "Place the « " + courte + " » step on a chapter", "l'étape " + titre + " est au chapitre 4",
          std::string(MOTS) + " " + courte, {chapitre()}, outil("poser_etoile", {}, outil_fixe("etape", cle)));
    cles.push_back(cle);
  }
  // Same tool as the seven commands above, but the step is a parameter here instead of a fixed
  // value. This call has to stay after the loop, because it moves the filled list away.
  ajout("poser_etape", E::histoire, "Poser une des 7 étapes sur un chapitre", "Place one of the 7 steps on a chapter",
        "le combat final est au chapitre 12", MOTS, {choix("etape", "étape", "step", std::move(cles)), chapitre()},
        outil("poser_etoile"));
}

// 2c
void scenes_idees_liens(Ajout& ajout) {
  // The dictated text uses the long kind, since it may run to whole paragraphs, and the scene is
  // an object parameter because only one kind can be the target.
  ajout("ecrire_scene", E::histoire, "Écrire dans une scène le texte que l'auteur dicte",
        "Write the dictated text into a scene", "écris dans la scène La fuite : …", "ecris ecrire dicte texte scene",
        {objet("cible", "scène", "scene", SCENE), long_("texte", "texte dicté", "dictated text")},
        operation("ecrire_scene"));
  // The destination may be a part, an arc, a chapter or a sheet. An object parameter carries a
  // single kind index, so the place is taken as free text; left out, the idea goes to the reserve.
  ajout("noter_idee", E::seance, "Noter une idée de l'auteur (réserve, ou un endroit)",
        "Note an idea from the author (reserve, or a place)", "note l'idée : le marché flotte",
        "note noter idee garde retiens reserve",
        {long_("texte", "l'idée, ses mots", "the idea, their words"),
         texte("vers", "partie, arc, chapitre ou fiche", "part, arc, chapter or sheet", false)},
        outil("noter_idee"));
  // Unlike in noter_idee, the destination is required here, and the idea is an existing object
  // that can be given by number or by words.
  ajout("ranger_idee", E::seance, "Ranger une idée (n°) dans une partie, un arc, un chapitre ou une fiche",
        "File an idea (no.) into a part, arc, chapter or sheet", "range l'idée 12 dans l'arc 2",
        "range ranger classe idee reserve dans",
        {objet("idee", "n° ou mots de l'idée", "idea no. or words", IDEE),
         texte("vers", "où la ranger", "where to file it")},
        outil("ranger_idee"));
  ajout("idee_en_reserve", E::seance, "Remettre une idée dans la réserve", "Put an idea back in the reserve",
        "remets l'idée 12 dans la réserve", "reserve remets idee", {objet("cible", "idée", "idea", IDEE)},
        operation("idee_en_reserve"));
  // The nature is the author's own wording and is required; the tone comes from the closed list
  // and may be left out, as may the starting chapter.
  ajout("relier_personnages", E::personnages, "Créer un lien entre deux personnages", "Link two characters",
        "Rin et Kai sont rivaux", "relie relier lien relation entre rivaux amis allie link",
        {de_personnage(), vers_personnage(), texte("nature", "nature du lien", "nature of the link"),
         choix("ton", "ton", "tone", tons(), false),
         objet("debut", "chapitre où il naît", "chapter where it starts", CHAPITRE, false)},
        outil("creer_relation"));
  // Nature and tone are both optional, so one can be given without the other; the two characters
  // are what identify the link.
  ajout("changer_lien", E::personnages, "Changer la nature ou le ton d'un lien",
        "Change a relationship's nature or tone", "Rin et Kai deviennent alliés", "change lien relation deviennent",
        {de_personnage(), vers_personnage(), texte("nature", "nature", "nature", false),
         choix("ton", "ton", "tone", tons(), false)},
        outil("changer_relation"));
  // The chapter is required here, which sets this apart from changer_lien: the change is attached
  // to a point in the story.
  ajout("faire_evoluer_lien", E::personnages, "Noter qu'un lien change à un chapitre",
        "Note a relationship change at a chapter", "au chapitre 8, Rin et Kai se réconcilient",
        "evolue evolution lien chapitre change",
        {de_personnage(), vers_personnage(), chapitre(), texte("nature", "nouvelle nature", "new nature"),
         choix("ton", "ton", "tone", tons(), false)},
        outil("evolution_relation"));
  // Shares its tool with faire_evoluer_lien. The break is expressed by two fixed arguments, so
  // only the characters and the chapter are asked for; "true" is text because fixed values are
  // pairs of strings.
  ajout("rompre_lien", E::personnages, "Rompre un lien à un chapitre", "Break a relationship at a chapter",
        "au chapitre 10, Rin rompt avec Kai", "rompt rompre rupture lien casse",
        {de_personnage(), vers_personnage(), chapitre()},
        outil("evolution_relation", {}, {{"rompue", "true"}, {"nature", "rompu"}}));
  ajout("personnage_heros", E::personnages, "Faire d'un personnage le héros", "Make a character the hero",
        "Rin est le héros", "heros principal protagoniste hero",
        {objet("cible", "personnage", "character", PERSONNAGE)}, operation("personnage_heros"));
  // Between two sheets the nature is picked from a closed list, whereas between two characters it
  // is free text.
  ajout("relier_monde", E::fiche, "Relier deux fiches du monde", "Link two world sheets",
        "le royaume est en guerre contre l'empire", "relie lien allie ennemi guerre dans commerce monde",
        {objet("de", "première fiche", "first sheet", FICHE_MONDE),
         objet("vers", "seconde fiche", "second sheet", FICHE_MONDE),
         choix("nature", "nature", "nature",
               {"allie", "ennemi", "guerre", "controle", "dans", "origine", "commerce", "venere", "possede", "autre"})},
        outil("lier_lore"));
  // The answer goes under the key "texte", the one that reponse_auteur gives to the other
  // answering commands too.
  ajout("remplir_fiche_monde", E::fiche, "Répondre à une question d'une fiche du monde",
        "Answer a question of a world sheet", "pour le marché flottant, qui le dirige : la guilde",
        "remplis repond fiche monde question",
        {objet("fiche", "fiche", "sheet", FICHE_MONDE), texte("question", "question", "question"), reponse_auteur()},
        outil("remplir_fiche_lore"));
}

// 2d
void parcours_monde(Ajout& ajout) {
  // The theme is used as it stands in the name, the labels, the search words and the fixed "etape"
  // argument, so renaming one changes the command's name as well as what the tool receives.
  static constexpr std::array<std::string_view, 12> THEMES{"coeur",     "terre",    "climat",   "peuples",
                                                           "lieux",     "routes",   "pouvoir",  "croyances",
                                                           "richesses", "pouvoirs", "histoire", "secrets"};
  for (std::string_view t : THEMES) {
    const std::string theme(t);
    // Twelve themes with two questions each make 24 commands, from "monde_repondre_coeur_1" to
    // "monde_repondre_secrets_2". The question number is sent as text and counts from 1, unlike in
    // reponses_campagne, where the action counts from 0.
    for (int n = 1; n <= 2; ++n) {
      const std::string num = std::to_string(n);
      ajout("monde_repondre_" + theme + "_" + num, E::fiche,
            "Parcours du monde : répondre à « " + theme + " », question " + num,
            "World path: answer « " + theme + " », question " + num, "pour le monde, " + theme + " : …",
            "monde parcours repond reponse " + theme, {reponse_auteur()},
            outil("repondre_monde", {}, {{"etape", theme}, {"question", num}}));
    }
  }
}

// 2e
void carte_et_pouvoirs(Ajout& ajout) {
  // Shared by the two commands that take a kind of road; choix receives its list by value, so each
  // of them gets its own copy.
  const std::vector<std::string> routes{"route", "sentier", "maritime", "secret"};
  // Map places are given by name as free text, not as object parameters, and only the name of the
  // new place is required.
  ajout("carte_ajouter_lieu", E::fiche, "Ajouter un lieu sur la carte", "Add a place on the map",
        "ajoute la ville Kiri sur la carte près du port", "carte ville lieu ajoute place map",
        {texte("nom", "nom", "name"), texte("pres_de", "près de", "near", false),
         texte("relier_a", "relier à", "connect to", false), choix("route", "route", "road", routes, false)},
        outil("carte_ajouter_lieu"));
  // The kind of road has the key "genre" here but "route" in carte_ajouter_lieu, so the two
  // parameter lists cannot be swapped.
  ajout("carte_relier", E::fiche, "Relier deux lieux de la carte par une route", "Connect two map places with a road",
        "relie Kiri au port par une route", "carte route relie chemin map road",
        {texte("de", "premier lieu", "first place"), texte("vers", "second lieu", "second place"),
         choix("genre", "genre", "kind", routes, false)},
        outil("carte_relier"));
  ajout("carte_renommer", E::fiche, "Renommer un lieu de la carte", "Rename a map place",
        "renomme le Nord en Terres gelées sur la carte", "carte renomme map rename",
        {texte("ancien", "nom actuel", "current name"), texte("nouveau", "nouveau nom", "new name")},
        outil("carte_renommer"));
  // mots_verbe supplies the search words for creating, so this entry follows any change to that
  // shared list. The spellings with a hyphen, joined and apart are all listed because the folded
  // form keeps hyphens.
  ajout("pouvoir_creer_sous_branche", E::pouvoir, "Créer une sous-branche dans une branche",
        "Create a sub-branch inside a branch", "ajoute une sous-branche Lave dans Feu",
        std::string(mots_verbe(VerbeCommande::creer)) + " sous-branche sousbranche sous branche",
        {texte("nom", "nom", "name"), objet("branche", "branche parente", "parent branch", BRANCHE)},
        operation("creer_sous_branche"));
  // Giving and taking back have the same two parameters; only the operation and the search words
  // tell them apart.
  ajout("pouvoir_donner", E::pouvoir, "Donner un pouvoir à un personnage", "Give a power to a character",
        "donne Régénération à Rin", "donne donner attribue offre porteur possede give assign",
        {pouvoir(), objet("personnage", "personnage", "character", PERSONNAGE)}, operation("pouvoir_donner"));
  ajout("pouvoir_reprendre", E::pouvoir, "Retirer un pouvoir à un personnage", "Take a power away from a character",
        "Rin n'a plus Régénération", "reprend reprendre enleve retire porteur perd take away",
        {pouvoir(), objet("personnage", "personnage", "character", PERSONNAGE)}, operation("pouvoir_reprendre"));
  // The target must be a branch; pouvoir_detacher is the reverse and needs only the power.
  ajout("pouvoir_ranger", E::pouvoir, "Ranger un pouvoir dans une branche", "File a power into a branch",
        "range Régénération dans Adaptabilité", "range ranger met mettre classe pouvoir branche",
        {pouvoir(), objet("branche", "branche", "branch", BRANCHE)}, operation("pouvoir_ranger"));
  ajout("pouvoir_detacher", E::pouvoir, "Sortir un pouvoir de sa branche (pouvoir libre)",
        "Take a power out of its branch (free power)", "sors Régénération de sa branche",
        "detache detacher sors libre sans branche", {pouvoir()}, operation("pouvoir_detacher"));
  // The two conversions mirror each other, but the parameter changes kind: this one takes a power,
  // the next one a branch.
  ajout("pouvoir_convertir_en_branche", E::pouvoir, "Convertir un pouvoir en branche", "Turn a power into a branch",
        "fais de Régénération une branche", "convertis convertir transforme branche", {pouvoir()},
        operation("en_branche"));
  ajout("pouvoir_convertir_branche_en_pouvoir", E::pouvoir, "Convertir une branche en pouvoir",
        "Turn a branch into a power", "fais de Lave un pouvoir", "convertis convertir transforme pouvoir",
        {objet("branche", "branche", "branch", BRANCHE)}, operation("en_pouvoir"));
  // General form, where the field is named by the author in free text. The parameter is called
  // "pouvoir" for the command and is mapped to the tool's "fiche" argument.
  ajout("pouvoir_remplir", E::pouvoir, "Remplir un champ de la fiche d'un pouvoir (effet, limites, coût…)",
        "Fill a field of a power's sheet (effect, limits, cost…)",
        "la limite de Régénération : pas plus de trois fois par jour",
        "remplis effet limite limites cout faiblesse condition eveil fiche champ",
        {pouvoir(), texte("champ", "champ (effet, limites, cout, faiblesse…)", "field"),
         long_("valeur", "valeur, mots de l'auteur", "value, author's words")},
        outil("pouvoir_remplir", {{"pouvoir", "fiche"}}));

  // The French text carries its article because it follows "Écrire " directly; the English one has
  // none because "Set the " already supplies it.
  struct Champ {
    std::string_view cle, fr, en;
  };
  static constexpr std::array<Champ, 6> CHAMPS{{
      {"effet", "l'effet", "effect"},
      {"limites", "les limites", "limits"},
      {"cout", "le coût", "cost"},
      {"faiblesse", "la faiblesse", "weakness"},
      {"conditions", "les conditions", "conditions"},
      {"eveil", "l'éveil", "awakening"},
  }};
  // One command per field, with the field fixed instead of asked. For "cout" this gives
  // "pouvoir_modifier_cout", the label "Écrire le coût d'un pouvoir" and the example "le coût de
  // Régénération : …". The same two texts also label the value parameter.
  for (const Champ& f : CHAMPS) {
    const std::string cle(f.cle), fr(f.fr), en(f.en);
    ajout("pouvoir_modifier_" + cle, E::pouvoir, "Écrire " + fr + " d'un pouvoir", "Set the " + en + " of a power",
          fr + " de Régénération : …", std::string(mots_verbe(VerbeCommande::modifier)) + " " + cle + " pouvoir",
          {pouvoir(), long_("valeur", fr, en)},
          outil("pouvoir_remplir", {{"pouvoir", "fiche"}}, outil_fixe("champ", cle)));
  }
}

// 2f
void systeme_bible_projet(Ajout& ajout) {
  // The target may be a system, a branch or a power, which a single kind index cannot express, so
  // it is taken as text. The lambda builds a fresh parameter for each command that uses it.
  const auto element = [] { return texte("cible", "système, branche ou pouvoir", "system, branch or power"); };
  // All level names travel in one text, separated by ›, because a command has a fixed list of
  // parameters while the number of levels varies.
  ajout("pouvoir_niveaux", E::pouvoir, "Nommer les niveaux de l'arbre (ex. Catégorie › Type)",
        "Name the tree levels (e.g. Category › Type)", "les niveaux sont École › Style",
        "niveaux niveau profondeur nomme levels",
        {texte("noms", "noms séparés par ›", "names separated by ›"),
         objet("systeme", "système", "system", SYSTEME, false)},
        outil("pouvoir_niveaux"));
  // The target is the element that receives the emblem and the model is the one it comes from: in
  // the example, Lave is "cible" and Feu is "modele".
  ajout("pouvoir_embleme_copier", E::pouvoir, "Donner à un élément l'emblème d'un autre",
        "Copy an emblem from another element", "même emblème que Feu pour Lave", "embleme symbole icone meme copie",
        {element(), texte("modele", "élément modèle", "model element")}, operation("embleme_copier"));
  ajout("pouvoir_embleme_couleur", E::pouvoir, "Changer la couleur de l'emblème", "Change the emblem colour",
        "l'emblème de Feu en rouge", "embleme couleur rouge bleu vert colour",
        {element(), texte("couleur", "couleur (#rrggbb ou nom)", "colour")}, operation("embleme_couleur"));
  ajout("pouvoir_embleme_retirer", E::pouvoir, "Retirer l'emblème d'un élément", "Remove an element's emblem",
        "enlève l'emblème de Feu", "embleme retire enleve supprime", {element()}, operation("embleme_retirer"));
  // The last argument marks the entry as read-only. The system is optional, so the request can be
  // made without naming one.
  ajout("pouvoir_etat_systeme", E::pouvoir, "Résumer un système : arbre, pouvoirs, porteurs, trous",
        "Summarise a system: tree, powers, owners, gaps", "montre-moi mon système de combat",
        "resume montre arbre systeme etat summary", {objet("systeme", "système", "system", SYSTEME, false)},
        operation("etat_systeme"), true);
  ajout("pouvoirs_de_personnage", E::pouvoir, "Lister les pouvoirs d'un personnage", "List a character's powers",
        "quels pouvoirs a Rin ?", "pouvoirs de quels possede personnage",
        {objet("personnage", "personnage", "character", PERSONNAGE)}, operation("pouvoirs_de"), true);
  // The source is filled in by the command itself, so a fact added this way is recorded as the
  // author's request. The shelf may be left out.
  ajout("proposer_fait", E::bible, "Proposer un fait pour la Bible (l'auteur dit oui ou non)",
        "Suggest a Bible fact (the author accepts or not)", "ajoute à la Bible : le Ki ne ressuscite pas",
        "bible fait regle canon ajoute",
        {texte("texte", "le fait", "the fact"),
         choix("classe", "rayon", "shelf", {"personnages", "monde", "pouvoirs", "chronologie", "regles"}, false)},
        outil("proposer_fait", {}, outil_fixe("source", "demande de l'auteur")));
  ajout("retenir", E::bible, "Retenir une décision de l'auteur (mémoire du projet)",
        "Remember an author's decision (project memory)", "retiens : pas de mort définitive",
        "retiens retenir souviens memoire memo remember", {texte("texte", "la décision", "the decision")},
        outil("retenir"));
  // Goes to its own operation instead of through the "profil_" family built further down, because
  // the title is a short text and not a long one.
  ajout("renommer_projet", E::profil, "Renommer le projet (titre du manga)", "Rename the project (manga title)",
        "le titre du manga devient Cendres", "titre projet manga renomme rename title",
        {texte("nom", "nouveau titre", "new title")}, operation("renommer_projet"));

  struct Reponse {
    std::string_view cle, fr, en;
  };
  static constexpr std::array<Reponse, 3> PROFIL{{
      {"theme", "le thème", "theme"},
      {"heros", "le héros (profil)", "hero (profile)"},
      {"monde", "le monde (profil)", "world (profile)"},
  }};
  // The operation name is derived from the row: "heros" gives the command "projet_modifier_heros"
  // and the operation "profil_heros". A new row therefore needs an operation with the matching
  // name.
  for (const Reponse& r : PROFIL) {
    const std::string cle(r.cle), fr(r.fr), en(r.en);
    ajout("projet_modifier_" + cle, E::profil, "Changer " + fr + " du projet", "Set the project's " + en,
          fr + " du manga : …", std::string(mots_verbe(VerbeCommande::modifier)) + " projet profil " + cle,
          {long_("valeur", fr, en)}, operation("profil_" + cle));
  }

  // Used by the commands that accept an element of whatever kind: the name is free text, since no
  // kind is known in advance.
  const auto nom_element = [] { return texte("cible", "nom de l'élément", "element name"); };
  ajout("etat_projet", E::profil, "Où j'en suis : chiffres du projet et prochaine étape",
        "Where am I: project figures and next step", "où j'en suis ?",
        "ou en suis etat avancement resume bilan point progress status", {}, operation("etat_projet"), true);
  // Searches under the shared renaming words plus "element", which keeps it apart from a command
  // that renames one given kind.
  ajout("renommer_element", E::profil, "Renommer n'importe quel élément par son nom", "Rename any element by name",
        "renomme Kai en Kaito", std::string(mots_verbe(VerbeCommande::renommer)) + " element",
        {nom_element(), texte("nom", "nouveau nom", "new name")}, operation("renommer_element"));
  // The flag is set through the reference returned by the call, in the same statement, before
  // another entry can move the vector's elements. This is the one entry here marked as
  // destructive.
  ajout("supprimer_element", E::profil, "Supprimer n'importe quel élément par son nom", "Delete any element by name",
        "supprime Kai", std::string(mots_verbe(VerbeCommande::supprimer)) + " element", {nom_element()},
        operation("supprimer_element"))
      .destructif = true;
  // Opening changes no data, so it is marked read-only, as are the navigation entries further
  // down.
  ajout("ouvrir_element", E::profil, "Ouvrir n'importe quel élément par son nom", "Open any element by name",
        "ouvre la fiche de Rin", "ouvre ouvrir va aller montre open go show element", {nom_element()},
        operation("ouvrir_element"), true);
  ajout("chercher_partout", E::profil, "Chercher des mots dans tout le projet", "Search words in the whole project",
        "cherche « marché » partout", "cherche partout recherche trouve search", {texte("texte", "mots", "words")},
        operation("chercher_partout"), true);
}

// 2g
void reponses_campagne(Ajout& ajout) {
  // Walks the campaign's worlds and their missions in table order, so adding a mission or raising
  // its question count adds commands without touching this function.
  for (const MondeCampagne& monde : MONDES_CAMPAGNE)
    for (const Mission& m : monde.missions) {
      // Verification missions get no answering command.
      if (m.verification) continue;
      const std::string cle(m.cle);
      // Dots and underscores both become spaces for the labels and search words: a key of the form
      // "a.b_c" reads "a b c" there and gives the name "repondre_a_b_c_1".
      const std::string espacee = remplacer(remplacer(cle, '.', ' '), '_', ' ');
      // A mission with no questions adds nothing, since the loop starts at 1.
      for (unsigned n = 1; n <= m.nombre; ++n) {
        const std::string num = std::to_string(n);
        // Name and label count questions from 1, but the action stores n - 1, so question 1 is
        // index 0. The action also keeps the original dotted key, not the spaced one. Missions of
        // the "etapes" world belong to the story screen, the others to the workshop.
        ajout("repondre_" + remplacer(cle, '.', '_') + "_" + num, monde.cle == "etapes" ? E::histoire : E::atelier,
              "Répondre à « " + espacee + " », question " + num, "Answer « " + espacee + " », question " + num,
              "pour " + espacee + " : …", "repond reponse question mission " + espacee + " " + std::string(monde.cle),
              {reponse_auteur()}, ActionRepondre{cle, n - 1});
      }
    }
}

// 2h
void navigation(Ajout& ajout) {
  // The French name includes its article, so that "Ouvrir " and "ouvre " can be put straight in
  // front of it.
  struct Destination {
    std::string_view cle, fr, en, mots, route;
  };
  // The size must match the number of rows: an extra row does not compile, but a size left too
  // large would pad the table with empty rows and so create a command named just "aller_". Routes
  // are stored as written, with "{m}" left in place; those of the settings and of the project list
  // do not contain it.
  static constexpr std::array<Destination, 25> DESTINATIONS{{
      {"tableau", "le tableau de bord", "the dashboard", "tableau bord accueil projet", "#/m/{m}"},
      {"histoire", "le chemin de l'histoire", "the story path", "histoire chemin", "#/m/{m}/histoire"},
      {"frise", "la frise", "the timeline", "frise plan chronologie", "#/m/{m}/histoire/plan"},
      {"structure", "les 7 étapes", "the 7 steps", "etapes etoiles structure", "#/m/{m}/histoire/etoiles"},
      {"scenes", "les scènes", "the scenes", "scenes", "#/m/{m}/histoire/scenes"},
      {"atelier", "l'atelier", "the workshop", "atelier outils", "#/m/{m}/atelier"},
      {"premisse", "la prémisse", "the premise", "premisse", "#/m/{m}/atelier/premisse"},
      {"moral", "l'argument moral", "the moral argument", "moral argument", "#/m/{m}/atelier/moral"},
      {"symboles", "les symboles", "the symbols", "symboles", "#/m/{m}/atelier/symboles"},
      {"intrigue", "l'intrigue", "the plot", "intrigue revelations", "#/m/{m}/atelier/intrigue"},
      {"dialogue", "le dialogue", "the dialogue", "dialogue voix", "#/m/{m}/atelier/dialogue"},
      {"lieux_drame", "les lieux du drame", "the story places", "lieux drame", "#/m/{m}/atelier/monde"},
      {"idees", "la boîte à idées", "the idea box", "idees boite", "#/m/{m}/idees"},
      {"reserve", "la réserve", "the reserve", "reserve", "#/m/{m}/idees/reserve"},
      {"personnages", "les personnages", "the characters", "personnages reseau", "#/m/{m}/personnages"},
      {"bible", "la Bible", "the Bible", "bible faits", "#/m/{m}/bible"},
      {"profil", "la fiche du projet", "the project sheet", "profil fiche projet", "#/m/{m}/profil"},
      {"univers", "l'univers", "the world", "univers monde lore", "#/m/{m}/univers"},
      {"carte", "la carte du monde", "the world map", "carte map", "#/m/{m}/univers/carte"},
      {"chronologie_monde", "la chronologie du monde", "the world timeline", "chronologie eres",
       "#/m/{m}/univers/chronologie"},
      {"pouvoir", "les systèmes de pouvoir", "the power systems", "pouvoir systemes", "#/m/{m}/pouvoir"},
      {"vision_pouvoir", "la vision du pouvoir", "the power vision", "vision", "#/m/{m}/pouvoir/vision"},
      {"reglages", "les réglages", "the settings", "reglages parametres", "#/reglages"},
      {"reglages_ia", "Réglages › IA et coach", "Settings › AI and coach", "ia mon ia modele coach", "#/reglages/ia"},
      {"projets", "la liste des projets", "the project list", "projets mangas liste", "#/"},
  }};
  // No parameters are needed, since the destination is fixed by the row. For "frise" this gives
  // "aller_frise", the label "Ouvrir la frise" and the example "ouvre la frise".
  for (const Destination& d : DESTINATIONS) {
    const std::string fr(d.fr);
    ajout("aller_" + std::string(d.cle), E::aller, "Ouvrir " + fr, "Open " + std::string(d.en), "ouvre " + fr,
          "aller va ouvre ouvrir montre " + std::string(d.mots), {}, ActionAller{std::string(d.route)}, true);
  }
}

// 2i
void ouverture_objets(Ajout& ajout) {
  // Lists the kinds that can be opened by name, in the order their commands appear in the
  // catalogue, which is not the order of the object table.
  static constexpr std::array<std::uint8_t, 9> KINDS{PERSONNAGE, SYSTEME, FICHE_MONDE, CHAPITRE, 1,
                                                     0,          SCENE,   BRANCHE,     POUVOIR};
  for (std::uint8_t i : KINDS) {
    const ObjetAgent& o = OBJETS_AGENT[i];
    const std::string article(o.article_fr);
    // The "pouvoir" kind is named "ouvrir_pouvoir_precis" while the others use their own key. The
    // route is just "{cible}", which matches the key of the single parameter; the two must keep
    // the same name. Labels use the indefinite article and the example the definite one, followed
    // by the kind's sample name.
    ajout("ouvrir_" + std::string(o.cle == "pouvoir" ? "pouvoir_precis" : o.cle), E::aller, "Ouvrir " + article,
          "Open " + un_en(o.nom_en), "ouvre " + defini_fr(o) + " " + std::string(o.exemple),
          "aller va ouvre ouvrir montre " + std::string(o.mots),
          {objet("cible", std::string(o.nom_fr), std::string(o.nom_en), o.index)}, ActionAller{"{cible}"}, true);
  }
}

// 2j
void reglages(Ajout& ajout) {
  // nom is the command's own name, while cle and valeur form the setting that the action carries.
  struct Reglage {
    std::string_view nom, cle, valeur, fr, en, mots;
  };
  // Each setting key has two rows, one per value, so a change of state is a command without
  // parameters. Values are text, including "1" and "0" for on and off.
  static constexpr std::array<Reglage, 8> REGLAGES{{
      {"reglage_theme_sombre", "theme", "sombre", "Passer au thème sombre", "Switch to dark theme",
       "theme sombre nuit dark"},
      {"reglage_theme_clair", "theme", "clair", "Passer au thème clair", "Switch to light theme",
       "theme clair jour light"},
      {"reglage_mode_direct_oui", "mode_direct", "1", "Mode direct : l'agent exécute sans proposer", "Direct mode on",
       "mode direct execute sans proposer"},
      {"reglage_mode_direct_non", "mode_direct", "0", "Mode direct coupé : l'agent peut proposer des variantes",
       "Direct mode off", "mode direct variantes propose"},
      {"reglage_sons_oui", "sons", "1", "Activer les sons", "Turn sounds on", "sons son bruit active"},
      {"reglage_sons_non", "sons", "0", "Couper les sons", "Turn sounds off", "sons son coupe silence muet"},
      {"reglage_texte_grand", "taille", "grand", "Texte plus grand", "Bigger text", "texte grand taille police"},
      {"reglage_texte_normal", "taille", "normal", "Texte de taille normale", "Normal text size",
       "texte normal taille police"},
  }};
  // The French label serves twice, as it stands for display and lowered as the example: "Texte
  // plus grand" gives "texte plus grand". These entries change a setting, so they are not marked
  // read-only.
  for (const Reglage& r : REGLAGES) {
    const std::string fr(r.fr);
    // The labels' only capitals are ASCII, so ASCII lowering gives their full lower case.
    ajout(std::string(r.nom), E::reglages, fr, std::string(r.en), minuscules_ascii(fr),
          "reglage " + std::string(r.mots), {}, ActionReglage{std::string(r.cle), std::string(r.valeur)});
  }
}

}  // namespace

// Only appends: entries already in the catalogue stay in front and untouched, and a second call on
// the same vector would add the whole set again. Moving one of the calls below moves its whole
// group in the catalogue.
void ajouter_commandes_manuelles(std::vector<CommandeAgent>& catalogue) {
  Ajout ajout(catalogue);
  marques_chapitre(ajout);
  etapes_structure(ajout);
  scenes_idees_liens(ajout);
  parcours_monde(ajout);
  carte_et_pouvoirs(ajout);
  systeme_bible_projet(ajout);
  reponses_campagne(ajout);
  navigation(ajout);
  ouverture_objets(ajout);
  reglages(ajout);
}

}  // namespace zarn
