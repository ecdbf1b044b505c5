/*
 * Builds the closing page of a browser sign-in as one self-contained HTML reply. The
 * accept-language header is reduced to a two-letter code, the code picks a row of texts, and the
 * outcome picks the title and message within that row.
 */
#include "serveur/http/page_retour.hpp"

#include <cctype>

namespace zarn {

namespace {

struct Textes {
  std::string_view code, titre_ok, message_ok, titre_echec, message_echec;
};

// Codes must be two lower-case letters, the form langue_page returns, or their row is never found.
// French stands apart because it is the fallback.
constexpr Textes TEXTES[] = {
    {"en", "Connected", "You can close this tab and go back to Zarn.", "Not connected",
     "The sign-in did not work. Go back to Zarn and try again."},
    {"es", "Conectado", "Puedes cerrar esta pestaña y volver a Zarn.", "No conectado",
     "La conexión no funcionó. Vuelve a Zarn e inténtalo de nuevo."},
    {"pt", "Conectado", "Podes fechar este separador e voltar ao Zarn.", "Não conectado",
     "A ligação não funcionou. Volta ao Zarn e tenta de novo."},
    {"de", "Verbunden", "Du kannst diesen Tab schließen und zu Zarn zurückkehren.", "Nicht verbunden",
     "Die Anmeldung hat nicht geklappt. Geh zurück zu Zarn und versuch es noch einmal."},
    {"it", "Connesso", "Puoi chiudere questa scheda e tornare a Zarn.", "Non connesso",
     "L'accesso non è riuscito. Torna a Zarn e riprova."},
};
constexpr Textes FRANCAIS{"fr", "Connecté", "Tu peux fermer cet onglet et revenir dans Zarn.", "Pas connecté",
                          "La connexion n'a pas abouti. Reviens dans Zarn et réessaie."};

}  // namespace

// Takes the first two letters and ignores the quality weights: "pt-BR,en;q=0.9" gives "pt", while
// "*" is too short and gives "fr".
std::string langue_page(const std::string* valeur) {
  if (!valeur || valeur->empty()) return "fr";
  for (unsigned char c : *valeur)
    if (c != '\t' && (c < 32 || c > 126)) return "fr";
  // The size test comes first so that both indexes exist.
  if (valeur->size() < 2 || !std::isalpha(static_cast<unsigned char>((*valeur)[0])) ||
      !std::isalpha(static_cast<unsigned char>((*valeur)[1])))
    return "fr";
  return {static_cast<char>(std::tolower(static_cast<unsigned char>((*valeur)[0]))),
          static_cast<char>(std::tolower(static_cast<unsigned char>((*valeur)[1])))};
}

ReponseHttp page_retour_connexion(const Entetes& entetes, bool succes) {
  auto langue = langue_page(chercher_entete(entetes, "accept-language"));
  const Textes* t = &FRANCAIS;
  // Codes differ from row to row, so at most one matches; "fr" matches none and keeps the French
  // texts.
  for (const auto& candidat : TEXTES)
    if (candidat.code == langue) t = &candidat;
  auto titre = succes ? t->titre_ok : t->titre_echec;
  auto message = succes ? t->message_ok : t->message_echec;

  ReponseHttp r;
  r.entetes = {
      {"content-type", "text/html; charset=utf-8"}, {"cache-control", "no-store"}, {"referrer-policy", "no-referrer"}};
  // Nothing is escaped here: langue is two letters by construction, and the title and message come
  // from the constant tables. Text from a request would need escaping first.
  r.corps = "<!doctype html><html lang=\"" + langue +
            "\"><head><meta charset=\"utf-8\"><title>Zarn</title><meta name=\"viewport\" "
            "content=\"width=device-width,initial-scale=1\"></head><body style=\"font:22px/1.5 "
            "system-ui,sans-serif;max-width:32rem;margin:15vh auto;padding:0 1.5rem\"><h1 "
            "style=\"font-size:2.2rem\">" +
            std::string(titre) + "</h1><p>" + std::string(message) + "</p></body></html>";
  return r;
}

}  // namespace zarn
