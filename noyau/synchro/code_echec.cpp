#include "noyau/synchro/code_echec.hpp"

#include "noyau/synchro/envoi.hpp"
#include "noyau/synchro/reception.hpp"

namespace zarn::synchro {

std::optional<std::string_view> code_echec_synchro(const Erreur& e) {
  if (e.genre != Erreur::Genre::Synchro) return std::nullopt;
  const std::string_view t = e.texte;
  if (t.starts_with(CODE_LIGNE_TROP_GRANDE)) return CODE_LIGNE_TROP_GRANDE;
  if (t.starts_with("hors ligne") && t.ends_with("réponse trop longue")) return "serveur";
  if (t.starts_with(CODE_PAQUET_ILLISIBLE))
    // Sealed under another key, or altered: the key is the likely cause.
    return t.find("clé différente") == std::string_view::npos ? std::optional(CODE_PAQUET_ILLISIBLE) : std::nullopt;
  if (t.starts_with("base64 invalide") || t == "image abîmée") return CODE_PAQUET_ILLISIBLE;
  return std::nullopt;
}

}  // namespace zarn::synchro
