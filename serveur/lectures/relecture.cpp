/*
 * Asks the model to compare what is known of a manga with its bible, and turns the answer into
 * proposals. relire_bible drives the steps: contexte_relecture reads the database,
 * messages_relecture builds the prompt from that copy alone, and the reply is then read twice, by
 * lire_relecture for the proposals and by texte_reponse_ia for the sentence to the author. The two
 * readings are independent, so a reply may give one without the other. The proposals are stored
 * before the exchange is kept in the history.
 */
#include "serveur/lectures/relecture.hpp"

#include "serveur/bible/discussions.hpp"
#include "serveur/communs/faits_bible.hpp"
#include "serveur/memoire/choix_skills.hpp"
#include "serveur/memoire/contexte_ecran.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "types/casse.hpp"

namespace zarn {

// lire_liste looks up the entry keys named here, so both must change together. The limit of three
// is enforced there through PROPOSITIONS_RELECTURE_MAX; classe and source are passed on as the
// model wrote them.
const std::string_view CONSIGNE_RELECTURE =
    "# Ta réponse, maintenant — RELECTURE DE LA BIBLE\n"
    "\n"
    "L'auteur tient une Bible : les faits établis de son manga. Tu relis ce que tu sais de son manga\n"
    "(passages cités avec leur origine entre crochets) et la Bible, puis tu proposes :\n"
    "- des faits clairs, déjà écrits par l'auteur, que la Bible n'a pas encore ;\n"
    "- les contradictions que tu vois (entre deux passages, ou entre un passage et la Bible).\n"
    "Réponds uniquement par un objet JSON de cette forme, sans rien autour :\n"
    "\n"
    "{\"texte\":\"une ou deux phrases pour l'auteur\",\n"
    " \"faits\":[{\"classe\":\"personnages, monde, pouvoirs, chronologie ou regles\",\"texte\":\"le fait, dans ses "
    "mots\",\"source\":\"l'origine, telle qu'écrite entre crochets\"}],\n"
    " \"contradictions\":[{\"classe\":\"…\",\"texte\":\"ce qui se contredit, en une phrase, sans "
    "trancher\",\"source\":\"les deux origines\"}]}\n"
    "\n"
    "Contraintes : français, tutoiement, trois faits au plus, trois contradictions au plus.\n"
    "Tu n'inventes rien : chaque fait vient d'un passage cité, avec son origine. Ne propose pas un\n"
    "fait déjà dans la Bible. Tu ne tranches jamais une contradiction : tu la signales. S'il n'y a\n"
    "rien de sûr, rends des listes vides et dis-le.";

namespace {

// The bible and the context have separate budgets, so that a long bible can't take the room of the
// cited passages.
constexpr std::size_t BUDGET_BIBLE = 3000;
constexpr std::size_t BUDGET_CONTEXTE = 9000;

// One list of the reply, or nothing when it is not a list of entries of the expected form.
std::optional<std::vector<PropositionFait>> lire_liste(const json::Json& liste, bool contradiction) {
  if (!liste.is_array()) return std::nullopt;
  std::vector<PropositionFait> gardees;
  for (const auto& entree : liste) {
    // One malformed entry refuses the whole list, even after three proposals are kept, because the
    // loop goes on checking the remaining entries.
    if (!entree.is_object()) return std::nullopt;
    PropositionFait p;
    p.contradiction = contradiction;
    // Pairs each key with the member it fills. A missing key leaves the member empty, while a
    // value that is not a string, null included, refuses the list.
    for (auto [cle, champ] : {std::pair{"texte", &p.texte}, {"classe", &p.classe}, {"source", &p.source}}) {
      auto it = entree.find(cle);
      if (it == entree.end()) continue;
      if (!it->is_string()) return std::nullopt;
      *champ = it->get<std::string>();
    }
    // Blank entries don't use up a place: of five entries whose second is blank, the first, third
    // and fourth are kept.
    if (gardees.size() < PROPOSITIONS_RELECTURE_MAX && !retirer_blancs_unicode(p.texte).empty())
      gardees.push_back(std::move(p));
  }
  return gardees;
}

}  // namespace

// Takes everything the prompt needs in one go on the caller's connection, so that nothing has to
// be read again once the model is being asked.
Resultat<ContexteRelecture> contexte_relecture(Connexion& c, std::int64_t manga_id) {
  ContexteRelecture x;
  x.manga = TRY(lire_manga(c, manga_id));
  x.bible = TRY(section_bible(c, manga_id, BUDGET_BIBLE));
  x.contexte = TRY(contexte_ecran(c, manga_id, Regard{}, BUDGET_CONTEXTE));
  return x;
}

std::vector<MessageIa> messages_relecture(const ContexteRelecture& x) {
  ContexteSkills skills;
  skills.moment.sorte = SorteMoment::RelectureBible;
  skills.ecran.page = PageEcran::Bible;
  skills.profil_rempli = x.manga.profil && x.manga.profil->genre.has_value();
  skills.avec_memoire = true;
  std::string utilisateur = texte_profil_manga(x.manga);
  utilisateur += "\n\nLa Bible, telle que l'auteur l'a validée :\n";
  // An empty bible is stated in words, so the heading is not left with nothing under it. Both
  // branches are string_views to give the conditional one type without copying the bible.
  utilisateur +=
      retirer_blancs_unicode(x.bible).empty() ? std::string_view("(vide pour l'instant)\n") : std::string_view(x.bible);
  utilisateur += "\n\nCe que tu sais du manga (le plus utile d'abord) :\n";
  utilisateur += x.contexte;
  return {composer_consigne_agent(skills, CONSIGNE_RELECTURE), MessageIa{"user", std::move(utilisateur)}};
}

std::vector<PropositionFait> lire_relecture(std::string_view reponse) {
  const auto brut = lire_json_reponse_ia(retirer_cloture_code(reponse), json::Doublons::Refuser);
  if (!brut) return {};
  // Both point into brut, and null means the list was not given, which reads as an empty list and
  // not as a malformed reply.
  const json::Json* faits = nullptr;
  const json::Json* contradictions = nullptr;
  if (brut->is_object()) {
    if (auto it = brut->find("faits"); it != brut->end()) faits = &*it;
    if (auto it = brut->find("contradictions"); it != brut->end()) contradictions = &*it;
  } else if (brut->is_array() && brut->size() <= 2) {
    // In the array form the position decides: facts first, contradictions second. The elements
    // must themselves be lists, so a bare array holding one fact object is refused by lire_liste.
    if (brut->size() > 0) faits = &(*brut)[0];
    if (brut->size() > 1) contradictions = &(*brut)[1];
  } else {
    return {};
  }
  const json::Json vide = json::Json::array();
  auto f = lire_liste(faits ? *faits : vide, false);
  auto k = lire_liste(contradictions ? *contradictions : vide, true);
  // The two lists stand or fall together: good facts beside a "contradictions" that is a string
  // give no proposal at all.
  if (!f || !k) return {};
  f->insert(f->end(), std::make_move_iterator(k->begin()), std::make_move_iterator(k->end()));
  // f is an optional, so its vector has to be moved out explicitly to avoid a copy.
  return std::move(*f);
}

void champs_json(EcrivainJson& e, const BibleRelue& r) {
  e("texte", r.texte);
  e("proposes", r.proposes);
  e("texte_cle", r.texte_cle);
}

Resultat<BibleRelue> relire_bible(const BasePartagee& base, const Discussion* agent, std::int64_t manga_id,
                                  std::string_view langue) {
  if (!agent) return Echec(Erreur::cle_agent());
  const ContexteRelecture contexte =
      TRY(avec_base(base, [&](Connexion& c) { return contexte_relecture(c, manga_id); }));
  const std::string reponse = TRY(agent->discuter(TailleModele::Petit, messages_relecture(contexte), langue));
  // An unreadable reply gives an empty list here, not an error; the review goes on and can still
  // show the model's prose.
  const std::vector<PropositionFait> propositions = lire_relecture(reponse);
  std::optional<CleTexte> cle;
  std::string texte;
  if (auto prose = texte_reponse_ia(reponse)) {
    texte = std::move(*prose);
  } else {
    // Without prose, the sentence depends on whether there are proposals to show, and its key is
    // kept with it. When the model did write prose, cle stays empty.
    const TexteFixe& fixe = propositions.empty() ? texte_fixe::BIBLE_RIEN : texte_fixe::BIBLE_VOICI;
    texte = ecrire_texte_fixe(fixe);
    cle = CleTexte{std::string(fixe.cle), {}};
  }
  // All of the proposals or none: proposer_fait writes them in one transaction.
  const std::uint64_t proposes =
      TRY(avec_base(base, [&](Connexion& c) { return proposer_fait(c, manga_id, propositions); }));
  // Reached only once proposer_fait has succeeded, so a failed write leaves no exchange claiming a
  // review. It must also come before the return, which moves texte away.
  garder_echange(base, manga_id, "bible", ecrire_texte_fixe(texte_fixe::BIBLE_ECRAN),
                 ecrire_texte_fixe(texte_fixe::BIBLE_DEMANDE), texte);
  return BibleRelue{std::move(texte), proposes, std::move(cle)};
}

}  // namespace zarn
