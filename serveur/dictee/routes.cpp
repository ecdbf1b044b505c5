/*
 * Registers the dictation routes on the router and turns each request into one call to the cloud
 * state or to the native hub. The small readers at the top extract a body or query; TRY returns
 * their refusal at once, so a handler acts only on well-formed input. Every handler captures
 * shared pointers by value and stays valid after registration ends. Cloud failures come back as an
 * HTTP status with a code, while the native routes report a missing engine inside an ordinary JSON
 * answer.
 */
#include "serveur/dictee/routes.hpp"

#include "serveur/dictee/client_cloud.hpp"
#include "serveur/dictee/cloud.hpp"
#include "serveur/dictee/commandes.hpp"
#include "serveur/dictee/flux.hpp"
#include "serveur/http/requete.hpp"
#include "types/json_champs.hpp"

namespace zarn {

namespace {

using http::Requete;
using namespace dictee;

// Clips of audio travel to the cloud routes: the whole module takes 25 MiB.
constexpr std::size_t LIMITE_DICTEE = 25u * 1024u * 1024u;

// The code serves as the message too: without a key, the client gets 503 with "sans_cle" in both
// fields.
ReponseHttp refus(const RefusDictee& r) { return json_erreur(r.statut, std::string(r.code), std::string(r.code)); }

http::Extrait<std::string> champ_texte(const Requete& q, std::string_view cle) {
  return http::corps_lu(q, [cle](const json::Json& j) {
    json::Champs c(j);
    auto v = c.texte(cle);
    // The value goes through `fin` so that a field error becomes the refusal: a body holding only
    // "autre" gives 422 on the key route.
    return c.fin(std::move(v));
  });
}

http::Extrait<std::uint64_t> champ_session(const Requete& q) {
  return http::corps_lu(q, [](const json::Json& j) {
    json::Champs c(j);
    auto v = c.entier<std::uint64_t>("session");
    return c.fin(std::move(v));
  });
}

struct MesureInterface {
  std::optional<std::uint64_t> appui_ecoute;
  std::optional<std::uint64_t> fin_texte;
};

http::Extrait<MesureInterface> corps_mesure(const Requete& q) {
  return http::corps_lu(q, [](const json::Json& j) {
    json::Champs c(j);
    MesureInterface m{c.entier_optionnel<std::uint64_t>("appui_ecoute"),
                      c.entier_optionnel<std::uint64_t>("fin_texte")};
    return c.fin(std::move(m));
  });
}

// The query of POST /dictee: `langue` (text) and `manga` (integer), each at most once.
http::Extrait<DemandeDictee> demande_dictee(const Requete& q) {
  DemandeDictee d;
  auto langue = TRY(http::parametre_unique(q, "langue"));
  auto manga = TRY(http::parametre_unique(q, "manga"));
  if (manga) {
    // A value that is present must be a whole number: "abc" and "1.5" end in 400, while an absent
    // one leaves `d.manga` empty and the clip is handled without a project's names.
    d.manga = http::entier_decimal(*manga);
    if (!d.manga)
      return tl::unexpected(
          http::refus_texte(400, "Failed to deserialize query string: manga: invalid digit found in string"));
  }
  d.audio = q.corps;
  d.type_contenu = q.entete("content-type");
  // Absent and empty look the same from here on; the service is then asked in French.
  d.langue = langue.value_or("");
  return d;
}

ReponseHttp json_ok() { return repondre_json(json::JsonOrdonne{{"ok", true}}); }

}  // namespace

void inscrire_routes_dictee(http::Routeur& r, const EtatServeur& etat) {
  // A state built without dictation (tests of other features) answers as a machine without any
  // engine or key.
  std::shared_ptr<EtatDictee> cloud = etat.dictee;
  if (!cloud) {
    cloud = std::make_shared<EtatDictee>();
    cloud->coffre = std::make_shared<CoffreMemoire>();
  }
  // An empty hub stands in for a missing one, so the handlers below can dereference `hub` without
  // testing it.
  auto hub = etat.dictee_native ? etat.dictee_native : HubDicteeNative::creer(nullptr);
  const BasePartagee base = etat.base;
  // Shared by the state route and both key routes, so saving or removing a key answers with the
  // state that results.
  auto etat_json = [cloud, hub] { return repondre_json(etat_dictee(*cloud, *hub)); };

  r.post("/api/dictee",
         [cloud, base](const Requete& q) -> ReponseHttp {
           auto demande = TRY(demande_dictee(q));
           auto texte = dicter(*cloud, base, std::move(demande));
           if (!texte) return refus(texte.error());
           return repondre_json(json::JsonOrdonne{{"texte", std::move(*texte)}});
         },
         {.limite = LIMITE_DICTEE});
  // Answered on the network thread: the state is in memory, behind locks held for a copy only.
  r.get("/api/dictee/etat", [etat_json](const Requete&) { return etat_json(); },
        {.limite = LIMITE_DICTEE, .execution = http::Execution::Immediate});
  r.post("/api/dictee/cle",
         [cloud, etat_json](const Requete& q) -> ReponseHttp {
           auto cle = TRY(champ_texte(q, "cle"));
           // A refused key answers with its code and not with the state, for instance 422
           // "cle_invalide".
           if (auto fait = enregistrer_cle_dictee(*cloud, cle); !fait) return refus(fait.error());
           return etat_json();
         },
         {.limite = LIMITE_DICTEE});
  r.ajouter(http::Methode::Delete, "/api/dictee/cle",
            [cloud, etat_json](const Requete&) {
              effacer_cle_dictee(*cloud);
              return etat_json();
            },
            {.limite = LIMITE_DICTEE});

  r.ajouter_flux(http::Methode::Get, "/api/dictee/natif/flux",
                 [hub](const Requete&) { return preparer_flux_dictee(*hub); });
  r.post("/api/dictee/natif/prechauffer", [hub](const Requete& q) -> ReponseHttp {
    auto langue = TRY(champ_texte(q, "langue"));
    const auto code = prechauffer_natif(*hub, langue);
    // No code means ready: {"code":null,"pret":true}. With a code, `pret` is false and the client
    // learns why.
    return repondre_json(json::JsonOrdonne{
        {"code", code ? json::JsonOrdonne(std::string(*code)) : json::JsonOrdonne(nullptr)}, {"pret", !code}});
  });
  r.post("/api/dictee/natif/commencer", [hub](const Requete& q) -> ReponseHttp {
    auto langue = TRY(champ_texte(q, "langue"));
    if (auto session = commencer_natif(*hub, langue)) return repondre_json(json::JsonOrdonne{{"session", *session}});
    // No session could be opened: the answer carries a code in place of "session", so clients must
    // look at which field is there.
    return repondre_json(json::JsonOrdonne{{"code", CODE_MOTEUR_ABSENT}});
  });
  r.post("/api/dictee/natif/arreter", [hub](const Requete& q) -> ReponseHttp {
    // TRY sits inside the argument: a bad body returns from the handler before the hub is called.
    // The answer is the same whatever the hub makes of the session number.
    arreter_natif(*hub, TRY(champ_session(q)));
    return json_ok();
  });
  r.post("/api/dictee/natif/annuler", [hub](const Requete& q) -> ReponseHttp {
    annuler_natif(*hub, TRY(champ_session(q)));
    return json_ok();
  });
  r.post("/api/dictee/natif/mesure", [hub](const Requete& q) -> ReponseHttp {
    // Either measure may be missing; each is passed on as an optional.
    auto m = TRY(corps_mesure(q));
    noter_mesure(*hub, m.appui_ecoute, m.fin_texte);
    return json_ok();
  });
  r.get("/api/dictee/natif/mesures", [hub](const Requete&) { return repondre_json(lire_mesures(*hub)); });
  r.post("/api/dictee/natif/reglage", [hub](const Requete& q) -> ReponseHttp {
    auto quoi = TRY(champ_texte(q, "quoi"));
    return repondre_json(json::JsonOrdonne{{"ouvert", ouvrir_reglage_natif(*hub, quoi)}});
  });
}

}  // namespace zarn
