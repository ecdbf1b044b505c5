/*
 * Turns a list of chat messages into one HTTP call to a model provider and the answer into plain
 * text or an error. Calls through a Fournisseur go from discuter_brut to discuter_fournisseur,
 * which runs echanger once and, for an OpenRouter refusal that may come from JSON mode, a second
 * time without it. echanger writes either the Anthropic body or the OpenAI-style one, and the
 * matching reader extracts the text. Separately, fournisseur_environnement picks a provider, key
 * and address from environment variables and builds it through creer_fournisseur.
 */
#include "serveur/ia/fournisseurs.hpp"

#include <algorithm>

#include "noyau/attente_longue.hpp"
#include "noyau/environnement.hpp"
#include "serveur/config/adresses_services.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

// profil_fournisseur indexes this array with the enum's value, so the rows must stay in the order
// of GenreFournisseur and each kind needs its row.
constexpr ProfilFournisseur PROFILS[] = {
    {"https://api.mistral.ai", "/v1/chat/completions", "mistral-small-latest", "mistral-large-latest", "mistral"},
    {"https://api.openai.com", "/v1/chat/completions", "gpt-5-mini", "gpt-5", "openai"},
    {"https://generativelanguage.googleapis.com", "/v1beta/openai/chat/completions", "gemini-2.5-flash",
     "gemini-2.5-pro", "gemini"},
    {"https://api.moonshot.ai", "/v1/chat/completions", "kimi-k2-turbo-preview", "kimi-k2-0905-preview", "kimi"},
    {"https://api.anthropic.com", "/v1/messages", "claude-haiku-5-5", "claude-sonnet-5-5", "claude"},
    {"https://openrouter.ai", "/api/v1/chat/completions", "openrouter/free", "openrouter/free", "openrouter"},
};

using json::Json;
using json::JsonOrdonne;

// A reply and, for HTTP refusals, the status that caused it.
struct Issue {
  Resultat<std::string> resultat;
  // Stays 0 when no HTTP answer came back, which keeps a transport failure out of the retry on 400
  // or 404.
  long statut = 0;
};

bool est_objet_de_type_texte(const Json& e) {
  // The key is tested before it is read: operator[] on a const Json requires the key to exist.
  return e.is_object() && e.contains("type") && e["type"].is_string() &&
         e["type"].get_ref<const std::string&>() == "text";
}

// Reply text of an OpenAI-style answer; nothing when there is no usable content.
std::optional<std::string> texte_compatible(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  auto c = v.find("choices");
  if (c == v.end() || !c->is_array() || c->empty()) return std::nullopt;
  const Json& premier = (*c)[0];
  if (!premier.is_object()) return std::nullopt;
  auto m = premier.find("message");
  if (m == premier.end() || !m->is_object()) return std::nullopt;
  auto contenu = m->find("content");
  if (contenu == m->end()) return std::nullopt;
  if (contenu->is_string()) return contenu->get<std::string>();
  // Content may also be a list of parts. Those that are not text are skipped, so a list without
  // text gives an empty string, not nothing; echanger then rejects it as blank.
  if (contenu->is_array()) {
    std::string t;
    for (const auto& e : *contenu)
      if (est_objet_de_type_texte(e) && e.contains("text") && e["text"].is_string())
        t += e["text"].get_ref<const std::string&>();
    return t;
  }
  return std::nullopt;
}

// Reply text of an Anthropic answer: the text parts concatenated; nothing when `content`
// does not read as a list of parts.
std::optional<std::string> texte_anthropic(const Json& v) {
  if (!v.is_object()) return std::nullopt;
  auto c = v.find("content");
  if (c == v.end() || !c->is_array()) return std::nullopt;
  std::string t;
  for (const auto& e : *c) {
    // Stricter than texte_compatible: a part that is not an object, has no textual type or carries
    // a "text" of another type voids the whole reply. A well-formed part of another type is merely
    // left out.
    if (!e.is_object()) return std::nullopt;
    auto type = e.find("type");
    if (type == e.end() || !type->is_string()) return std::nullopt;
    auto texte = e.find("text");
    if (texte != e.end() && !texte->is_null() && !texte->is_string()) return std::nullopt;
    if (type->get_ref<const std::string&>() == "text" && texte != e.end() && texte->is_string())
      t += texte->get_ref<const std::string&>();
  }
  return t;
}

// The reference returned points either into `f` or into `tampon`, so both must outlive its use.
// The buffer is needed because the profile holds its names in another type than std::string.
const std::string& modele_pour(const Fournisseur& f, TailleModele taille, std::string& tampon) {
  const auto& choisi = taille == TailleModele::Grand ? f.modele_grand : f.modele_petit;
  if (choisi) return *choisi;
  const auto& p = profil_fournisseur(f.genre);
  tampon = std::string(taille == TailleModele::Grand ? p.modele_grand : p.modele_petit);
  return tampon;
}

// One exchange, without retry. `json_natif` matters to OpenRouter alone: it allows the
// response_format field and the list of fallback models, the two things the second attempt drops.
Issue echanger(const Fournisseur& f, TailleModele taille, const std::vector<MessageIa>& messages, bool json_natif,
               const OptionsAppel& options) {
  const bool en_json = options.forme == FormeReponse::Json;
  std::string tampon;
  const std::string& modele = modele_pour(f, taille, tampon);
  const auto& profil = profil_fournisseur(f.genre);
  http_client::Requete requete;
  requete.methode = "POST";
  requete.abandon = options.abandon;
  // An address set on the provider is the full URL, path included; the profile's path is added
  // only to the public address.
  requete.adresse = f.adresse ? *f.adresse : std::string(profil.adresse_publique) + std::string(profil.chemin);

  // Anthropic's API takes the system text as a field of its own, not as a message, so system
  // messages are pulled out and joined while the others keep their order.
  if (f.genre == GenreFournisseur::Anthropic) {
    requete.entetes = {{"x-api-key", f.cle}, {"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}};
    std::string systeme;
    JsonOrdonne autres = JsonOrdonne::array();
    for (const auto& m : messages) {
      if (m.role == "system") {
        systeme += m.content;
        systeme += "\n\n";
      } else {
        autres.push_back(ecrire_message_ia(m));
      }
    }
    // Each system message left a blank line behind it. Messages "A" and "B" give "A", blank line,
    // "B", blank line, then the JSON instruction; in text form the last separator is cut, leaving
    // "A", blank line, "B".
    if (en_json)
      systeme += CONSIGNE_JSON;
    else if (systeme.ends_with("\n\n"))
      systeme.resize(systeme.size() - 2);
    JsonOrdonne corps = JsonOrdonne::object();
    corps["model"] = modele;
    corps["max_tokens"] = 4096;
    // In text form with no system message the field is left out instead of being sent empty.
    if (en_json || !systeme.empty()) corps["system"] = systeme;
    corps["messages"] = std::move(autres);
    requete.corps = json::ecrire(corps);
  } else {
    requete.entetes = {{"authorization", "Bearer " + f.cle}, {"X-Title", "Zarn"}, {"content-type", "application/json"}};
    // These two kinds get the JSON instruction in the messages. Gemini gets no response_format at
    // all, and OpenRouter can lose it on the second attempt, when the instruction is all that
    // still asks for JSON.
    const bool consigne = en_json && (f.genre == GenreFournisseur::Gemini || f.genre == GenreFournisseur::Openrouter);
    JsonOrdonne corps = JsonOrdonne::object();
    corps["model"] = modele;
    corps["messages"] = messages_relais(consigne ? exiger_json(messages) : messages);
    const bool format =
        en_json && (f.genre == GenreFournisseur::Mistral || f.genre == GenreFournisseur::Openai ||
                    f.genre == GenreFournisseur::Moonshot || (f.genre == GenreFournisseur::Openrouter && json_natif));
    if (format) corps["response_format"] = JsonOrdonne{{"type", "json_object"}};
    // The chosen model goes first and is not repeated: with "a" chosen and fallbacks "a" and "b",
    // the list sent is "a", "b".
    if (f.genre == GenreFournisseur::Openrouter && json_natif && !f.modeles.empty()) {
      JsonOrdonne liste = JsonOrdonne::array();
      liste.push_back(modele);
      for (const auto& m : f.modeles)
        if (m != modele) liste.push_back(m);
      corps["models"] = std::move(liste);
    }
    requete.corps = json::ecrire(corps);
  }

  // Built once, on first use, and shared by the providers that have no client of their own. It is
  // given no `arret`, so only the request's own `abandon` is passed along with a call made through
  // it.
  static const http_client::ClientHttp client_defaut([] {
    http_client::OptionsClient o;
    o.delai = DELAI_FOURNISSEUR;
    o.suivre_redirections = false;
    o.corps_des_refus = false;
    return o;
  }());
  const http_client::ClientHttp& client = f.client ? *f.client : client_defaut;
  // The model may take minutes: the request pool lends this thread's seat meanwhile.
  auto reponse = [&] {
    AttenteLongue attente;
    return client.envoyer(requete);
  }();
  if (!reponse) return {Echec(Erreur::agent(reponse.error().texte)), 0};
  const long statut = reponse->statut;
  if (statut < 200 || statut > 299) {
    // Refusals are sorted by what the user can act on: the key (401, 403), the quota (402, 429),
    // anything else as a plain agent error. Only this last genre can lead to the second attempt in
    // discuter_fournisseur.
    if (statut == 401 || statut == 403) return {Echec(Erreur::cle_agent()), statut};
    if (statut == 402 || statut == 429) return {Echec(Erreur::quota_atteint()), statut};
    return {Echec(Erreur::agent("réponse " + std::to_string(statut))), statut};
  }
  auto valeur = json::lire(reponse->corps, json::Doublons::GarderDernier);
  if (!valeur) return {Echec(Erreur::agent(valeur.error())), statut};
  auto texte = f.genre == GenreFournisseur::Anthropic ? texte_anthropic(*valeur) : texte_compatible(*valeur);
  if (!texte) return {Echec(Erreur::agent("réponse vide")), statut};
  // A reply made only of blanks counts as empty, so a success from here holds some visible text.
  if (retirer_blancs_unicode(*texte).empty()) return {Echec(Erreur::agent("réponse vide")), statut};
  return {std::move(*texte), statut};
}

}  // namespace

const ProfilFournisseur& profil_fournisseur(GenreFournisseur g) { return PROFILS[static_cast<std::size_t>(g)]; }

// The language is ignored here, as the interface leaves it to the assistant wrapper.
Resultat<std::string> Fournisseur::discuter_brut(TailleModele taille, const std::vector<MessageIa>& messages,
                                                 std::string_view, const OptionsAppel& options) const {
  return discuter_fournisseur(*this, taille, messages, options);
}

// A key that is blank once trimmed gives null, which callers must test. The trimmed key is the one
// stored, so a stray newline around it does not end up in a header.
std::shared_ptr<Fournisseur> creer_fournisseur(GenreFournisseur genre, std::string_view cle,
                                               std::shared_ptr<const Abandon> arret) {
  const auto propre = retirer_blancs_unicode(cle);
  if (propre.empty()) return nullptr;
  auto f = std::make_shared<Fournisseur>();
  f->genre = genre;
  f->cle = std::string(propre);
  http_client::OptionsClient o;
  o.delai = DELAI_FOURNISSEUR;
  o.suivre_redirections = false;  // keys travel in headers
  o.corps_des_refus = false;
  o.arret = std::move(arret);
  f->client = std::make_shared<http_client::ClientHttp>(o);
  auto lire_modele = [](const char* nom) -> std::optional<std::string> {
    auto v = lire_variable(nom);
    if (!v || retirer_blancs_unicode(*v).empty()) return std::nullopt;
    return v;  // kept as read, surrounding spaces included
  };
  // Left unset, a size falls back to the profile's model in modele_pour. Both variables apply
  // whatever the kind of provider.
  f->modele_petit = lire_modele("ZARN_MODELE_PETIT");
  f->modele_grand = lire_modele("ZARN_MODELE_GRAND");
  return f;
}

// A single attempt with the caller's choice of JSON mode: no second try, and no way to abandon it
// through the options.
Resultat<std::string> appeler_fournisseur(const Fournisseur& f, TailleModele taille,
                                          const std::vector<MessageIa>& messages, bool json_natif, FormeReponse forme) {
  return echanger(f, taille, messages, json_natif, OptionsAppel{forme, nullptr}).resultat;
}

// The first attempt uses native JSON mode. Only an OpenRouter agent error with status 400 or 404
// leads to a second one, whose result is final; a 429, for example, is returned at once as a quota
// error.
Resultat<std::string> discuter_fournisseur(const Fournisseur& f, TailleModele taille,
                                           const std::vector<MessageIa>& messages, const OptionsAppel& options) {
  auto premier = echanger(f, taille, messages, true, options);
  // Retried on the status itself, so a transport error whose text merely holds "400"
  // (a port number, a delay) is not taken for a refused JSON mode.
  if (f.genre == GenreFournisseur::Openrouter && !premier.resultat &&
      premier.resultat.error().genre == Erreur::Genre::Agent && (premier.statut == 400 || premier.statut == 404))
    return echanger(f, taille, messages, false, options).resultat;
  return premier.resultat;
}

// Works on a copy and touches only the first system message, adding the instruction unless it is
// already there, so applying it twice changes nothing more. Without a system message, one holding
// just the instruction is put at the front.
std::vector<MessageIa> exiger_json(const std::vector<MessageIa>& messages) {
  std::vector<MessageIa> copie = messages;
  for (auto& m : copie) {
    if (m.role != "system") continue;
    if (m.content.find(CONSIGNE_JSON) == std::string::npos) {
      m.content += "\n\n";
      m.content += CONSIGNE_JSON;
      m.content += "\n";
    }
    return copie;
  }
  copie.insert(copie.begin(), MessageIa{"system", std::string(CONSIGNE_JSON)});
  return copie;
}

// Three outcomes: a provider, nothing when no key is set, or a refusal with its message when a
// setting cannot be honoured. Callers must keep the last two apart, since a refusal means the
// author did ask for something.
tl::expected<std::optional<FournisseurEnvironnement>, RefusFournisseur> fournisseur_environnement(
    const std::shared_ptr<const Abandon>& arret) {
  using Issue = tl::expected<std::optional<FournisseurEnvironnement>, RefusFournisseur>;
  struct Variables {
    GenreFournisseur genre;
    std::vector<const char*> noms;
  };
  // The order is a priority: with no provider named, the first kind that has a key wins, and
  // within a kind the first variable that is not blank.
  static const Variables VARIABLES[] = {
      {GenreFournisseur::Mistral, {"MISTRAL_API_KEY"}},
      {GenreFournisseur::Openai, {"OPENAI_API_KEY"}},
      {GenreFournisseur::Gemini, {"GEMINI_API_KEY", "GOOGLE_API_KEY"}},
      {GenreFournisseur::Moonshot, {"MOONSHOT_API_KEY", "KIMI_API_KEY"}},
      {GenreFournisseur::Anthropic, {"ANTHROPIC_API_KEY"}},
      {GenreFournisseur::Openrouter, {"OPENROUTER_API_KEY"}},
  };
  // A variable that does not read names something all the same: the start goes without an agent
  // rather than with another key, kind or model than the one the author set.
  const auto illisible = [](const VariableIllisible& v) -> Issue {
    return tl::unexpected(
        RefusFournisseur{REFUS_VARIABLE_ILLISIBLE,
                         message_illisible(v, "Zarn démarre sans agent, et aucun autre n'est pris à sa place")});
  };
  // The key a variable holds: nothing when unset or blank, its refusal when it does not read.
  const auto cle_de = [](const char* nom) -> VariableLue {
    // A blank value becomes "unset" so the search moves on: a blank GEMINI_API_KEY lets
    // GOOGLE_API_KEY be read. An unreadable one is passed on as an error and ends the search.
    auto v = lire_variable_stricte(nom);
    if (v && *v && retirer_blancs_unicode(**v).empty()) return std::nullopt;
    return v;
  };
  // A provider set elsewhere reaches only that address: refused, it is not built at all.
  auto terminer = [&](std::shared_ptr<Fournisseur> f) -> Issue {
    if (!f) return std::nullopt;
    // creer_fournisseur has already read these two without reporting a failure; the strict reading
    // here turns an unreadable one into a refusal. It runs only once a key was found.
    for (const char* modele : {"ZARN_MODELE_PETIT", "ZARN_MODELE_GRAND"})
      if (auto v = lire_variable_stricte(modele); !v) return illisible(v.error());
    const auto& p = profil_fournisseur(f->genre);
    auto base = config::lire_adresse_service("ZARN_FOURNISSEUR_ADRESSE");
    if (!base)
      return tl::unexpected(RefusFournisseur{
          REFUS_ADRESSE, config::message_adresse_refusee("ZARN_FOURNISSEUR_ADRESSE", base.error(),
                                                         "l'agent " + std::string(p.nom) +
                                                             " n'est pas branché, pour que la clé et le texte ne "
                                                             "partent pas à son adresse publique")});
    // Only the base comes from the variable; the provider's own path is appended, since echanger
    // uses `adresse` as it stands.
    if (*base) f->adresse = **base + std::string(p.chemin);
    return FournisseurEnvironnement{std::move(f), p.nom};
  };

  const auto lu = lire_variable_stricte("ZARN_FOURNISSEUR");
  if (!lu) return illisible(lu.error());
  const auto& choix = *lu;
  if (choix && !retirer_blancs_unicode(*choix).empty()) {
    std::string nom(retirer_blancs_unicode(*choix));
    // Only ASCII letters are lowered, which is enough to match names such as "Mistral" to
    // "mistral" without depending on the locale.
    for (auto& c : nom)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto connu = std::ranges::find(NOMS_FOURNISSEURS, nom, &NomFournisseur::nom);
    if (connu == std::end(NOMS_FOURNISSEURS)) {
      std::string liste;
      for (const auto& n : NOMS_FOURNISSEURS) liste += (liste.empty() ? "" : ", ") + std::string(n.nom);
      return tl::unexpected(RefusFournisseur{
          REFUS_NOM_INCONNU,
          "ZARN_FOURNISSEUR inconnu : « " + nom + " » ; noms acceptés : " + liste + ". Zarn démarre sans cet agent"});
    }
    const auto genre = connu->genre;
    // The dedicated key comes first, then the usual variables of the chosen kind. Other kinds'
    // variables are not consulted, so a key is not sent to a provider it was not set for.
    std::vector<const char*> noms{"ZARN_FOURNISSEUR_CLE"};
    for (const auto& v : VARIABLES)
      if (v.genre == genre) noms.insert(noms.end(), v.noms.begin(), v.noms.end());
    for (const char* n : noms) {
      auto cle = cle_de(n);
      if (!cle) return illisible(cle.error());
      if (*cle) return terminer(creer_fournisseur(genre, **cle, arret));
    }
    // A provider named without a key gives nothing; the scan below is not reached, so another
    // provider does not take its place.
    return std::nullopt;
  }
  // Reached only when ZARN_FOURNISSEUR is unset or blank. ZARN_FOURNISSEUR_CLE is not read on this
  // path, as it does not tell which kind it belongs to.
  for (const auto& v : VARIABLES) {
    for (const char* n : v.noms) {
      auto cle = cle_de(n);
      if (!cle) return illisible(cle.error());
      if (!*cle) continue;
      auto f = creer_fournisseur(v.genre, **cle, arret);
      if (!f) break;  // this kind yields nothing: go on with the next kind
      return terminer(std::move(f));
    }
  }
  return std::nullopt;
}

}  // namespace zarn
