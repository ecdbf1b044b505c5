#pragma once
// The fixed French texts that the readings keep in the history of exchanges (the place a reading
// was asked from, the request it stands for), that the bible's review answers when the model
// wrote no prose, and that the agent answers when no model answered. Rows keep the French text,
// as every version writes and reads them; each text also has a key that the interface says in
// the author's language. A kept text is recognised by the kind of its exchange and its form,
// with either width of no-break space, so that rows kept before the keys existed are said in the
// author's language as well.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "types/json_enregistrement.hpp"

namespace zarn {

// A fixed text: the words before and after its one slot, if it has one.
enum class Emplacement : std::uint8_t { Aucun, Nombre, Nom };

struct TexteFixe {
  std::string_view cle;
  std::string_view avant;
  Emplacement emplacement = Emplacement::Aucun;
  std::string_view apres = {};
};

namespace texte_fixe {

inline constexpr TexteFixe TROUS_ECRAN{"trous.ecran", "Mode Histoire, chapitre ", Emplacement::Nombre};
inline constexpr TexteFixe TROUS_DEMANDE{"trous.demande", "Cherche les trous"};
inline constexpr TexteFixe RECAP_ECRAN{"recap.ecran", "Récap de la séance"};
inline constexpr TexteFixe RECAP_DEMANDE{"recap.demande", "", Emplacement::Nombre, " idée(s) à ranger"};
inline constexpr TexteFixe REBOND_ECRAN{"rebond.ecran", "Séance d'idées en vrac"};
inline constexpr TexteFixe BIBLE_ECRAN{"bible.ecran", "La Bible du manga"};
inline constexpr TexteFixe BIBLE_DEMANDE{"bible.demande", "Relis la Bible et propose."};
inline constexpr TexteFixe BIBLE_RIEN{"bible.rien", "Je n'ai rien trouvé de sûr à proposer."};
inline constexpr TexteFixe BIBLE_VOICI{"bible.voici", "Voici ce que je propose. Tu décides."};
inline constexpr TexteFixe CONSEIL_ECRAN{"conseil.ecran", "Tableau de bord"};
inline constexpr TexteFixe CONSEIL_DEMANDE{"conseil.demande", "Par où continuer ?"};
inline constexpr TexteFixe PORTRAIT_ECRAN{"portrait.ecran", "Portrait de ", Emplacement::Nom};
inline constexpr TexteFixe PORTRAIT_DEMANDE{"portrait.demande", "Résume ce personnage."};
// The slot holds both names, "Rin → Kaito".
inline constexpr TexteFixe LIEN_ECRAN{"lien.ecran", "Lien ", Emplacement::Nom};
inline constexpr TexteFixe LIEN_DEMANDE{"lien.demande", "Que comprends-tu de ce lien ?"};
// The agent's answer when no model answered, kept in its thread: the quota, no model, no reply.
inline constexpr TexteFixe AIDE_QUOTA{
    "aide.quota",
    "⏳ Le quota gratuit de l'IA est atteint pour aujourd'hui. Les demandes simples marchent toujours sans IA "
    "(« crée un personnage Rin »). Sinon, fais-le à la main : l'écran est juste en dessous."};
inline constexpr TexteFixe AIDE_SANS_MODELE{
    "aide.sans_modele",
    "🔌 Aucune IA n'est branchée, et je n'ai pas compris cette demande toute seule. Redis-la simplement "
    "(« ajoute une branche Feu à mon système »), ou fais-la à la main : l'écran est juste en dessous. Tu peux "
    "aussi brancher une IA gratuite dans Réglages › IA et coach."};
inline constexpr TexteFixe AIDE_SANS_REPONSE{"aide.sans_reponse",
                                             "⚠️ L'IA n'a pas répondu (réseau ou modèle saturé). Les demandes "
                                             "simples marchent sans IA ; sinon, fais-le "
                                             "à la main : l'écran est juste en dessous."};

}  // namespace texte_fixe

// The French text, its slot filled with `valeur`.
std::string ecrire_texte_fixe(const TexteFixe& t, std::string_view valeur = {});

// A kept text recognised: its key, and what its slot held (empty without one).
struct CleTexte {
  std::string cle;
  std::string valeur;
  bool operator==(const CleTexte&) const = default;
};
void champs_json(EcrivainJson& e, const CleTexte& c);

enum class ChampEchange : std::uint8_t { Ecran, Demande, Reponse };

// The fixed text that an exchange of kind `genre` keeps in `champ`, if `texte` is one.
std::optional<CleTexte> reconnaitre_texte_fixe(std::string_view genre, ChampEchange champ, std::string_view texte);

}  // namespace zarn
