#pragma once
// The agent's conversation thread of a manga as every agent route answers it: the exchanges
// since the author last started a new thread, each with its actions and the choices offered.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "noyau/base/connexion.hpp"
#include "noyau/erreur.hpp"
#include "serveur/bible/textes_fixes.hpp"
#include "serveur/communs/choix.hpp"
#include "serveur/outils_agent/outils.hpp"
#include "types/json.hpp"
#include "types/json_enregistrement.hpp"

namespace zarn::agent {

using zarn::ecrire_json;
using zarn::to_json;

struct ActionVue {
  std::int64_t id = 0;
  std::string outil;
  std::string nom;
  std::optional<std::string> ou;
  std::optional<std::string> note;
  std::optional<std::string> lien;
  EtatAction etat = EtatAction::refuse;
};

struct Replique {
  std::int64_t id = 0;
  std::string demande;
  std::string ecran;
  std::string reponse;
  // The answer's key when it is one of the agent's fixed texts, said in the author's language.
  std::optional<CleTexte> reponse_cle;
  std::optional<std::string> question;
  std::vector<ActionVue> actions;  // by rang
  std::string cree_le;
  std::vector<ChoixAgent> choix;
  std::optional<std::int64_t> choix_pris;
};

struct VueFil {
  std::vector<Replique> repliques;  // oldest first
  std::uint64_t plus_anciennes = 0;
  std::uint64_t proposes = 0;  // plain proposals of the exchange just stored
  std::optional<std::string> aller;
};

void champs_json(EcrivainJson& e, const ActionVue& a);
void champs_json(EcrivainJson& e, const Replique& r);
void champs_json(EcrivainJson& e, const VueFil& v);

// The state shown for a stored `etat` and the genre of its supplement row, if any.
EtatAction etat_affiche(std::string_view etat, std::optional<std::string_view> supplement);

inline constexpr std::uint64_t LIMITE_FIL = 30;

// The newest `limite` exchanges of the current thread, oldest first, and how many older ones.
Resultat<std::pair<std::vector<Replique>, std::uint64_t>> lire_repliques(Connexion& c, std::int64_t manga_id,
                                                                         std::uint64_t limite);
// The thread view of an existing manga (Introuvable otherwise), `aller` absent, `proposes` 0.
Resultat<VueFil> lire_fil(Connexion& c, std::int64_t manga_id);
// Starts a fresh thread: nothing is deleted, the older exchanges are only no longer listed.
Resultat<VueFil> nouveau_fil(Connexion& c, std::int64_t manga_id);

}  // namespace zarn::agent
