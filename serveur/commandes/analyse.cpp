/*
 * Turns a typed message into JSON tool calls by comparing its words with fixed multilingual lists.
 * The message is split into words, courtesies are dropped, the words are cut into orders, and the
 * first word of an order chooses the handler that builds the action. Each word travels in two
 * forms: the folded one decides, the typed one supplies the names. The Mots passed around are
 * views, so the vector from mots_commande must outlive them. Orders are read from left to right
 * because a pronoun can refer to the name in the action before it.
 */
#include "serveur/commandes/analyse.hpp"

#include <algorithm>
#include <array>

#include "serveur/commandes/arguments.hpp"
#include "types/commandes/catalogue.hpp"
#include "types/commandes/forme.hpp"
#include "types/commandes/objets.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

template <std::size_t N>
bool parmi(const std::array<std::string_view, N>& liste, std::string_view mot) {
  return std::find(liste.begin(), liste.end(), mot) != liste.end();
}

// Skipped at the head of a message, so that "peux-tu ouvrir la carte" starts at its verb. Entries
// are compared with the folded form and must be written that way.
constexpr std::array<std::string_view, 20> POLITESSE{
    "j",    "tu",   "je",    "ok",    "stp",   "svp",    "can",     "you",      "bon",      "peux",
    "veux", "zarn", "merci", "alors", "agent", "please", "peux-tu", "voudrais", "aimerais", "pourrais-tu"};

// As a first word "new", "nouveau" and "nouvel" mean create; after a verb they are skipped, since
// DETERMINANTS lists them too. "cree un nouveau chapitre" thus comes down to "chapitre".
constexpr std::array<std::string_view, 20> CREER{
    "met",    "add",    "new",    "cree",   "fais",    "mets",    "make",    "creer",   "creez",    "faire",
    "ajoute", "create", "nouvel", "insere", "ajouter", "rajoute", "nouveau", "invente", "rajouter", "nouvelle"};
constexpr std::array<std::string_view, 4> RENOMMER{"renomme", "rename", "renommer", "rebaptise"};
constexpr std::array<std::string_view, 11> SUPPRIMER{"jette",   "efface",  "retire",  "enleve",   "delete",   "remove",
                                                     "effacer", "retirer", "enlever", "supprime", "supprimer"};
constexpr std::array<std::string_view, 6> DONNER{"give", "donne", "donner", "assign", "attribue", "attribuer"};
// These verbs lead to navigation. The lists are tested in a fixed order in analyser_commande, with
// this one last, so a word added here and in an earlier list would go to the earlier handler.
constexpr std::array<std::string_view, 38> OUVRIR{
    "va",        "vas",     "aller",    "allons",  "ouvre", "ouvrir", "montre",  "affiche", "afficher", "retourne",
    "open",      "go",      "show",     "display", "abre",  "abrir",  "ve",      "ir",      "vamos",    "muestra",
    "muestrame", "mostrar", "ensename", "abra",    "vai",   "mostra", "mostre",  "offne",   "oeffne",   "offnen",
    "geh",       "gehe",    "zeig",     "zeige",   "apri",  "aprire", "andiamo", "mostrami"};

constexpr std::array<std::string_view, 27> DETERMINANTS{
    "a",   "l",   "le",  "la",  "un",  "ma",  "ta",  "sa",  "ce",    "an",    "my",    "les",    "une",    "des",
    "mon", "mes", "ton", "son", "ses", "cet", "the", "new", "cette", "notre", "autre", "nouvel", "nouveau"};

// Skipped only at the head of what follows an opening verb. The first word outside the list ends
// the skipping, so a small word inside a name survives.
constexpr std::array<std::string_view, 85> PETITS_OUVRIR{
    "a",      "au",   "aux", "dans",  "sur",  "vers", "en",    "chez", "moi",   "le",    "la",   "les",    "l",
    "un",     "une",  "des", "du",    "mon",  "ma",   "mes",   "to",   "into",  "in",    "on",   "at",     "me",
    "the",    "my",   "al",  "hacia", "el",   "los",  "las",   "mi",   "mis",   "ao",    "aos",  "para",   "pra",
    "em",     "no",   "na",  "nos",   "nas",  "o",    "os",    "as",   "meu",   "minha", "meus", "minhas", "zu",
    "zum",    "zur",  "im",  "ins",   "nach", "auf",  "mir",   "der",  "die",   "das",   "den",  "dem",    "meine",
    "meinen", "alla", "ai",  "agli",  "alle", "nel",  "nella", "nei",  "negli", "nelle", "sul",  "sulla",  "il",
    "lo",     "i",    "gli", "mio",   "mia",  "miei", "mie"};

// Works with MOTS_DE: ouvrir drops the pair in "fiche de Kai" and keeps "Kai".
constexpr std::array<std::string_view, 11> MOTS_FICHE{
    "page", "fiche", "sheet", "ficha", "scheda", "profile", "retrato", "portrat", "portrait", "ritratto", "steckbrief"};
constexpr std::array<std::string_view, 9> MOTS_DE{"de", "du", "of", "di", "do", "da", "d", "von", "del"};

// Unlike PETITS_OUVRIR, these are removed anywhere in a phrase. plier_ecran applies them to the
// request and to the synonyms alike, so "boite a idee" in the table is compared as "boite idee".
constexpr std::array<std::string_view, 55> PETITS_ECRAN{
    "le",  "la",    "les",   "l",   "un",    "une", "des", "du",  "de",  "d",     "mon", "ma",  "mes", "the",
    "of",  "my",    "a",     "el",  "los",   "las", "del", "mi",  "o",   "os",    "as",  "do",  "da",  "dos",
    "das", "meu",   "minha", "der", "die",   "das", "den", "dem", "von", "meine", "il",  "lo",  "gli", "i",
    "di",  "della", "dello", "dei", "delle", "mio", "mia", "et",  "and", "y",     "e",   "und", "&"};

// cle is appended to "aller_" to form the tool name, so it has to agree with a command of that
// name.
struct LigneEcran {
  std::string_view cle;
  std::string_view synonymes;  // separated by '|'
};

// The first row with an equal synonym wins, so the order matters if two rows share one. Adjacent
// literals are joined by the compiler: in "story " followed by "path", the space before the quote
// is part of the synonym "story path".
constexpr std::array<LigneEcran, 24> ECRANS{{
    {"tableau",
     "tableau bord|tableau|accueil manga|manga|dashboard|panel|panel control|painel|ubersicht|uebersicht|pannello"},
    {"histoire",
     "histoire|chemin|chemin histoire|mode histoire|story|story "
     "path|path|historia|camino|caminho|geschichte|weg|storia|percorso"},
    {"frise",
     "frise|frise chronologique|plan histoire|plan manga|timeline|story timeline|linea|linea tiempo|linha|linha "
     "tempo|zeitleiste|zeitstrahl|linea tempo"},
    {"structure", "structure|etoile|7 etape|7 step|estructura|estrutura|struktur|struttura"},
    {"scenes", "scene|escena|cena|szene|szenen|scena"},
    {"atelier", "atelier|workshop|taller|oficina|werkstatt|laboratorio"},
    {"premisse", "premisse|premise|premisa|premissa|pramisse|premessa"},
    {"moral", "argument moral|moral|moral argument|argumento moral|moralisches argument|argomento morale|morale"},
    {"symboles", "symbole|symbol|simbolo|simboli"},
    {"intrigue", "intrigue|revelation|plot|trama|enredo|handlung|intreccio"},
    {"dialogue", "dialogue|dialog|dialogo|dialoge|dialoghi"},
    {"lieux_drame", "lieux drame|lieu drame|story place|lugare drama|lugare historia|orte drama|luoghi dramma"},
    {"idees",
     "idee|boite idee|boite a idee|idea|idea box|caja idea|ideia|caixa ideia|ideen|ideenbox|ideenkiste|scatola "
     "idee|idee box"},
    {"reserve",
     "reserve|reserve idee|idea stash|stash|reserva|reserva idea|reserva ideia|vorrat|ideenreserve|riserva|riserva "
     "idee"},
    {"personnages",
     "personnage|perso|reseau|character|personaje|personagem|personagens|figuren|figur|charaktere|personaggi|"
     "personaggio"},
    {"bible", "bible|bible manga|manga bible|biblia|biblia manga|bibel|manga-bibel|bibbia|bibbia manga"},
    {"profil",
     "fiche projet|idee principale|profil|project sheet|main idea|idea principale|ideia "
     "principai|hauptideen|grundideen|idee principali"},
    {"univers",
     "univers|monde|lore|univers lore|world|universe|universe lore|world lore|universo|universo lore|welt|welt lore"},
    {"carte",
     "carte|carte monde|plan|plan monde|map|world map|mapa|mapa "
     "mundo|karte|karten|weltkarte|weltkarten|mappa|mappe|mappa mondo|mappe mondo|carte dessinee|drawn map|mapa "
     "dibujado|mapa desenhado|gezeichnete karten|mappe disegnate"},
    {"chronologie_monde",
     "chronologie|chronologie monde|ere|chronology|world timeline|cronologia|cronologia mundo|cronologia "
     "mondo|zeitleiste welt|chronologie welt"},
    {"pouvoir",
     "pouvoir|systeme pouvoir|systeme|power|power system|system|poder|sistema "
     "poder|sistema|macht|kraft|krafte|machtsystem|potere|poteri|sistema potere"},
    {"vision_pouvoir",
     "vision pouvoir|vision|power vision|vision poder|visao|visao poder|machtvision|vision macht|visione|visione "
     "potere"},
    {"reglages",
     "reglage|parametre|option|setting|ajuste|configuracion|configuracao|configuracoes|einstellungen|impostazioni"},
    {"projets", "projet|liste projet|project|proyecto|projeto|projekte|progetti"},
}};

bool verbe_de_commande(std::string_view v) {
  return parmi(CREER, v) || parmi(RENOMMER, v) || parmi(SUPPRIMER, v) || parmi(DONNER, v) || parmi(OUVRIR, v);
}

bool point_final(char c) { return c == '!' || c == ',' || c == '.' || c == ':' || c == ';' || c == '?'; }

// Strips each end on its own, so an unpaired mark goes too. A pass is repeated after a removal
// because a mark tested earlier in the list may now be at the edge: with «"Kai"», the first pass
// takes « and the second takes the straight quote.
std::string_view sans_guillemets_autour(std::string_view t) {
  // Held as strings, not characters, because the typographic marks take several bytes in UTF-8 and
  // must be removed whole.
  static constexpr std::array<std::string_view, 5> MARQUES{"\"", "«", "»", "“", "”"};
  for (bool encore = true; encore;) {
    encore = false;
    for (std::string_view m : MARQUES)
      if (t.starts_with(m)) t.remove_prefix(m.size()), encore = true;
  }
  for (bool encore = true; encore;) {
    encore = false;
    for (std::string_view m : MARQUES)
      if (t.ends_with(m)) t.remove_suffix(m.size()), encore = true;
  }
  return t;
}

// The tool name goes under "outil" and the arguments sit beside it in the same object, so no
// argument may itself be called "outil".
json::Json action(std::string outil, std::initializer_list<std::pair<std::string_view, std::string>> valeurs) {
  json::Json a = json::Json::object();
  a["outil"] = std::move(outil);
  for (const auto& [cle, valeur] : valeurs) a[std::string(cle)] = valeur;
  return a;
}

// Finds the kind of object in the first word after the determiners and leaves the rest to
// lectures_creation. An unknown kind gives no action.
std::optional<json::Json> creer(Mots r) {
  const Mots rp = sauter_determinants(r);
  if (rp.empty()) return std::nullopt;
  const std::string t = normaliser_commande(sans_elision(rp[0].texte));
  // The two-word spelling consumes two words and the joined ones consume one; both end in kind 15
  // with the last argument true, which the ordinary path passes as false.
  if (t == "sous" && rp.size() > 1 && rp[1].plie.starts_with("branche"))
    return lectures_creation(15, rp.subspan(2), true);
  if (t == "sousbranche" || t == "sous-branche") return lectures_creation(15, rp.subspan(1), true);
  const std::uint8_t objet = objet_du_mot(rp[0].texte);
  if (objet == AUCUN_OBJET || objet == 5 || objet == 18 || objet == 19) return std::nullopt;
  return lectures_creation(objet, rp.subspan(1), false);
}

// Splits at the first "par", "en" or "to". In "renomme le chapitre 3 en Le duel", the words left
// are "chapitre 3 en Le duel", so k is 2, the target comes from the two words before it and the
// name is "Le duel".
std::optional<json::Json> renommer(Mots r) {
  const Mots rp = sauter_determinants(r);
  if (rp.empty()) return std::nullopt;
  auto sep = std::find_if(rp.begin(), rp.end(),
                          [](const MotCommande& m) { return m.plie == "par" || m.plie == "en" || m.plie == "to"; });
  if (sep == rp.end()) return std::nullopt;
  const std::size_t k = static_cast<std::size_t>(sep - rp.begin());
  // The new name stays as the author typed it ("Le duel"), trimmed of quotes and punctuation.
  const std::string nom = texte_des_mots(rp.subspan(k + 1));
  // Both sides are needed: k is 0 when nothing precedes the separator, and nom is empty when
  // nothing usable follows it.
  if (k == 0 || nom.empty()) return std::nullopt;
  const std::uint8_t objet = objet_du_mot(rp[0].texte);
  // With k at 1 the kind word has no name after it, so it may be the target itself. That case, an
  // unknown kind and a kind that cannot be renamed use the generic tool with the full text.
  if (objet == AUCUN_OBJET || k < 2 || !objet_par_index(objet).renommable)
    return action("renommer_element", {{"cible", texte_des_mots(rp.first(k))}, {"nom", nom}});
  // Kinds 0 to 2 keep their kind word in the target; for higher ones it is dropped, because the
  // tool name already states it.
  const Mots cible = objet > 2 ? rp.subspan(1, k - 1) : rp.first(k);
  return action(nom_outil_objet("renommer", objet), {{"cible", texte_des_mots(cible)}, {"nom", nom}});
}

// Follows the same rule for the target as renommer. A word that names no kind, as in "supprime
// Kai", or a kind word standing alone goes to the generic tool.
std::optional<json::Json> supprimer(Mots r) {
  const Mots rp = sauter_determinants(r);
  if (rp.empty()) return std::nullopt;
  const std::uint8_t objet = objet_du_mot(rp[0].texte);
  if (objet == AUCUN_OBJET || rp.size() == 1) return action("supprimer_element", {{"cible", texte_des_mots(rp)}});
  const Mots cible = objet > 2 ? rp.subspan(1) : rp;
  return action(nom_outil_objet("supprimer", objet), {{"cible", texte_des_mots(cible)}});
}

// The power stands before the first "a", "au" or "to" and the character after it. pronom says that
// the verb carried a pronoun, as in "donne-le a Kai"; the power is then nom_precedent.
std::optional<json::Json> donner(Mots r, bool pronom, const std::optional<std::string>& nom_precedent) {
  if (r.empty()) return std::nullopt;
  auto sep = std::find_if(r.begin(), r.end(),
                          [](const MotCommande& m) { return m.plie == "a" || m.plie == "au" || m.plie == "to"; });
  if (sep == r.end()) return std::nullopt;
  const std::size_t j = static_cast<std::size_t>(sep - r.begin());
  std::string pouvoir;
  // Catches the pronoun written as a separate word, "donne le a Kai". It must be alone before the
  // separator, since in "donne le Feu a Kai" the same word is an article.
  const bool renvoi = j == 1 && (r[0].plie == "le" || r[0].plie == "la" || r[0].plie == "les" || r[0].plie == "lui");
  if (pronom || renvoi) {
    // A pronoun with no earlier name refers to nothing, so the order stays unread.
    if (!nom_precedent) return std::nullopt;
    pouvoir = *nom_precedent;
  } else {
    Mots avant = sauter_determinants(r.first(j));
    // Kind 16 is the power itself: its kind word is dropped so that only the name remains.
    if (!avant.empty() && objet_du_mot(avant[0].texte) == 16) avant = avant.subspan(1);
    pouvoir = texte_des_mots(avant);
  }
  const std::string personnage = texte_des_mots(sauter_determinants(r.subspan(j + 1)));
  if (pouvoir.empty() || personnage.empty()) return std::nullopt;
  return action("pouvoir_donner", {{"pouvoir", pouvoir}, {"personnage", personnage}});
}

// Looks for a parameterless navigation command by its French label, without the leading "Ouvrir ".
// The result points at the catalogue entry, not at a copy.
std::optional<const CommandeAgent*> commande_aller_par_libelle(std::string_view p) {
  for (const CommandeAgent& c : catalogue_commandes()) {
    if (!c.nom.starts_with("aller_") || !c.params.empty()) continue;
    std::string_view libelle = c.libelle_fr;
    while (libelle.starts_with("Ouvrir ")) libelle.remove_prefix(7);
    const std::string forme = normaliser_commande(libelle);
    if (forme == p) return &c;
    // ouvrir has already removed the leading article from p, while the label may still have one,
    // so p is tried again with each article in front.
    for (std::string_view article : {"le ", "la ", "les ", "l "})
      if (forme == normaliser_commande(std::string(article) + std::string(p))) return &c;
  }
  return std::nullopt;
}

// Tries a known screen, then a command label, and finally treats the words as the name of an
// element. Once a word remains after the fillers, an action is always returned.
std::optional<json::Json> ouvrir(Mots r) {
  while (!r.empty() && parmi(PETITS_OUVRIR, r[0].plie)) r = r.subspan(1);
  if (r.empty()) return std::nullopt;
  // Must come before the "fiche de" pair is dropped: "fiche du projet" folds to "fiche projet", a
  // synonym of profil, whereas the remaining "projet" alone would open projets.
  if (auto ecran = ecran_des_mots(texte_des_mots(r))) return action("aller_" + std::string(*ecran), {});
  // Three words at least, so that a name is left once the pair is removed.
  if (r.size() >= 3 && parmi(MOTS_FICHE, r[0].plie) && parmi(MOTS_DE, r[1].plie)) r = r.subspan(2);
  const std::string p = normaliser_commande(texte_des_mots(r));
  if (auto commande = commande_aller_par_libelle(p)) return action((*commande)->nom, {});
  return action("ouvrir_element", {{"cible", texte_des_mots(r)}});
}

}  // namespace

// Keeps the typed piece for names and its folded form for comparisons. Hold the result in a
// variable for as long as a Mots made from it is in use.
std::vector<MotCommande> mots_commande(std::string_view message) {
  std::vector<MotCommande> mots;
  for (std::string_view piece : pieces(message)) mots.push_back({std::string(piece), normaliser_commande(piece)});
  return mots;
}

Mots retirer_politesse(Mots mots) {
  while (!mots.empty() && parmi(POLITESSE, mots[0].plie)) mots = mots.subspan(1);
  return mots;
}

// Only the part before the first hyphen counts, so "donne-le" is recognised through "donne".
// Without a hyphen, find returns npos and substr keeps the whole word.
bool intention_du_verbe(std::string_view plie) { return verbe_de_commande(plie.substr(0, plie.find('-'))); }

// Cuts at a conjunction or a comma only when a command verb follows. "cree Kai et Rin" stays one
// order, while "cree Kai et ouvre la carte" becomes two.
std::vector<Mots> couper_ordres(Mots mots) {
  std::vector<Mots> ordres;
  std::size_t s = 0;
  auto finir = [&](std::size_t fin) {
    if (fin > s) ordres.push_back(mots.subspan(s, fin - s));
  };
  for (std::size_t i = 0; i < mots.size(); ++i) {
    const std::string& p = mots[i].plie;
    if (i > s && (p == "et" || p == "and" || p == "puis" || p == "then") && i + 1 < mots.size()) {
      std::size_t verbe = i + 1;
      // Lets "et puis ouvre" count as one link between two orders.
      if (mots[verbe].plie == "puis") ++verbe;
      if (verbe < mots.size() && intention_du_verbe(mots[verbe].plie)) {
        finir(i);
        s = verbe;
        // The loop's own increment then lands on the verb, which starts the next order; the
        // conjunction belongs to neither.
        i = verbe - 1;
        continue;
      }
    }
    if (mots[i].texte.ends_with(',') && i + 1 < mots.size() && intention_du_verbe(mots[i + 1].plie)) {
      // The word with the comma stays in the order that ends here; texte_des_mots removes the
      // comma later.
      finir(i + 1);
      s = i + 1;
    }
  }
  finir(mots.size());
  return ordres;
}

// Returns nothing if the first word is no known verb or if its handler cannot read the rest.
// nom_precedent serves donner alone.
std::optional<json::Json> analyser_commande(Mots mots, const std::optional<std::string>& nom_precedent) {
  if (mots.empty()) return std::nullopt;
  std::string_view v = mots[0].plie;
  bool pronom = false;
  if (const auto tiret = v.find('-'); tiret != std::string_view::npos) {
    const std::string_view suite = v.substr(tiret + 1);
    // Splits "donne-le" into the verb "donne" and a pronoun. Other suffixes are left attached to
    // the word.
    if (suite == "le" || suite == "la" || suite == "les" || suite == "lui") {
      v = v.substr(0, tiret);
      pronom = true;
    }
  }
  const Mots r = mots.subspan(1);
  if (parmi(CREER, v)) return creer(r);
  if (parmi(RENOMMER, v)) return renommer(r);
  if (parmi(SUPPRIMER, v)) return supprimer(r);
  if (parmi(DONNER, v)) return donner(r, pronom, nom_precedent);
  if (parmi(OUVRIR, v)) return ouvrir(r);
  return std::nullopt;
}

// Keeps the orders it could read even if others failed; entiers tells the caller whether the whole
// message was understood.
OrdresLus lire_ordres_un_par_un(std::string_view message) {
  const auto mots = mots_commande(message);
  OrdresLus lus;
  bool manque = false;
  for (Mots ordre : couper_ordres(retirer_politesse(mots))) {
    std::optional<std::string> precedent;
    // The name comes from the last action that was read, and only if that action has a text "nom";
    // otherwise a pronoun in this order has nothing to refer to.
    if (!lus.actions.empty())
      if (auto it = lus.actions.back().find("nom"); it != lus.actions.back().end() && it->is_string())
        precedent = it->get<std::string>();
    auto a = analyser_commande(retirer_politesse(ordre), precedent);
    if (a)
      lus.actions.push_back(std::move(*a));
    else
      manque = true;
  }
  // A message with no order at all misses nothing, so the second test keeps it from counting as
  // understood.
  lus.entiers = !manque && !lus.actions.empty();
  return lus;
}

// All or nothing: one unread order discards the others, so a caller does not carry out half a
// message.
std::optional<std::vector<json::Json>> lire_ordres(std::string_view message) {
  auto lus = lire_ordres_un_par_un(message);
  if (!lus.entiers) return std::nullopt;
  return std::move(lus.actions);
}

// May return an empty view when there are only determiners, so callers test for that before
// reading the first word.
Mots sauter_determinants(Mots mots) {
  while (!mots.empty() && parmi(DETERMINANTS, mots[0].plie)) mots = mots.subspan(1);
  return mots;
}

// Joins the typed words with single spaces. Final punctuation goes before the quotes, so "Kai".
// with its full stop outside becomes Kai, while a full stop inside the quotes is kept.
std::string texte_des_mots(Mots mots) {
  std::string joint;
  for (const MotCommande& m : mots) {
    if (!joint.empty()) joint += ' ';
    joint += m.texte;
  }
  std::string_view t = rogner(joint);
  while (!t.empty() && point_final(t.back())) t.remove_suffix(1);
  t = sans_guillemets_autour(rogner(t));
  return std::string(rogner(t));
}

// Accepts the straight and the typographic apostrophe and removes one prefix at most: "l'arc"
// gives "arc".
std::string_view sans_elision(std::string_view texte) {
  for (std::string_view e : {"l'", "d'", "qu'", "l’", "d’", "qu’"})
    if (texte.starts_with(e)) return texte.substr(e.size());
  return texte;
}

// Compares the folded word with the space-separated words of each object and returns the first
// match. Whole words must be equal, so a plural counts only if it is listed.
std::uint8_t objet_du_mot(std::string_view typed) {
  const std::string w = normaliser_commande(sans_elision(typed));
  if (w.empty()) return AUCUN_OBJET;
  for (const ObjetAgent& o : OBJETS_AGENT) {
    std::string_view mots = o.mots;
    while (!mots.empty()) {
      const std::size_t fin = std::min(mots.find(' '), mots.size());
      if (mots.substr(0, fin) == w) return o.index;
      // fin is the full size at the last word; the min keeps remove_prefix from going past the end
      // of the view, which would be undefined behaviour.
      mots.remove_prefix(std::min(fin + 1, mots.size()));
    }
  }
  return AUCUN_OBJET;
}

// Builds the name as prefix, verb and key, the prefix depending on the object's screen. Kind 16
// has no key, giving "pouvoir_supprimer", and kind 7 has its own name for creation and takes no
// "monde_" for the other verbs.
std::string nom_outil_objet(std::string_view verbe, std::uint8_t objet) {
  const ObjetAgent& o = objet_par_index(objet);
  if (objet == 16) return "pouvoir_" + std::string(verbe);
  if (objet == 7 && verbe == "creer") return "creer_fiche_monde";
  std::string prefixe;
  if (o.ecran == GenreEcran::atelier) prefixe = "atelier_";
  if (o.ecran == GenreEcran::fiche && objet != 7) prefixe = "monde_";
  if (o.ecran == GenreEcran::pouvoir) prefixe = "pouvoir_";
  return prefixe + std::string(verbe) + "_" + std::string(o.cle);
}

// Reduces a phrase to its significant words: "Les cartes du monde" becomes "carte monde".
std::string plier_ecran(std::string_view texte) {
  const std::string forme = normaliser_commande(texte);
  std::string sortie;
  std::string_view reste = forme;
  while (!reste.empty()) {
    const std::size_t fin = std::min(reste.find(' '), reste.size());
    std::string_view mot = reste.substr(0, fin);
    reste.remove_prefix(std::min(fin + 1, reste.size()));
    if (mot.empty() || parmi(PETITS_ECRAN, mot)) continue;
    // A crude singular that also cuts words whose s is not a plural. This does no harm to the
    // comparison because the synonyms pass through the same function. Shorter words keep their s.
    if (mot.size() >= 4 && mot.ends_with('s')) mot.remove_suffix(1);
    if (!sortie.empty()) sortie += ' ';
    sortie += mot;
  }
  return sortie;
}

// The whole folded phrase must equal a synonym, so "carte de Kai" is not taken for the map. The
// returned view points into the constant table and stays valid.
std::optional<std::string_view> ecran_des_mots(std::string_view texte) {
  const std::string phrase = plier_ecran(texte);
  // A request made only of small words folds to nothing and names no screen.
  if (phrase.empty()) return std::nullopt;
  for (const LigneEcran& ligne : ECRANS) {
    std::string_view reste = ligne.synonymes;
    while (!reste.empty()) {
      const std::size_t fin = std::min(reste.find('|'), reste.size());
      if (plier_ecran(reste.substr(0, fin)) == phrase) return ligne.cle;
      reste.remove_prefix(std::min(fin + 1, reste.size()));
    }
  }
  return std::nullopt;
}

}  // namespace zarn::commandes
