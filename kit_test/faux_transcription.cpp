/*
 * Answers the transcription route of a FauxServeur with a set text or a fault, and reads back what
 * the recorded requests carried. Setting a text or a fault replaces the script of that one route,
 * whether a test calls the methods or a client posts to the control routes. Reading goes the other
 * way: the recorded requests are filtered by path, lire_transcription splits the multipart body,
 * and a WAV header gives the audio format. The control handlers call back into the same server,
 * which works because it runs handlers outside its lock.
 */
#include "kit_test/faux_transcription.hpp"

#include <cstring>

#include "types/json.hpp"

namespace zarn::test {

namespace {

ReponseScriptee vide(std::uint16_t statut) { return ReponseScriptee{statut, {}, ""}; }

// Reads n bytes, at most 4, lowest first: 0x80 0x3E gives 0x3E80, or 16000. The caller makes sure
// that i + n stays within the data.
std::uint32_t petit_boutiste(std::string_view o, std::size_t i, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < n; ++k) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(o[i + k])) << (8 * k);
  return v;
}

json::JsonOrdonne json_recue(const TranscriptionRecue& t) {
  json::JsonOrdonne j = {{"langue", t.langue}, {"type", t.type}, {"octets", t.octets}, {"autorisee", t.autorisee}};
  // The audio format appears only when a WAV header was recognised, so a missing "frequence" means
  // another format.
  if (t.frequence) {
    j["frequence"] = *t.frequence;
    j["canaux"] = t.canaux;
    j["bits"] = t.bits;
  }
  return j;
}

// A fault from its control body {"statut","corps","delai_ms","fermer"}.
std::optional<ReponseScriptee> panne_json(const std::string& corps) {
  // Absent fields take defaults, so {} is a 500 with an empty body and no delay. Anything that
  // throws gives nullopt, which the control route turns into a 400.
  try {
    const auto c = json::Json::parse(corps);
    if (!c.is_object()) return std::nullopt;
    ReponseScriptee r;
    r.statut = c.value("statut", std::uint16_t{500});
    r.corps = c.value("corps", std::string());
    r.entetes = {{"Content-Type", "application/json"}};
    r.delai = std::chrono::milliseconds(c.value("delai_ms", std::int64_t{0}));
    r.fermer_sans_repondre = c.value("fermer", false);
    return r;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

ReponseScriptee texte_transcrit(const std::string& texte) {
  return ReponseScriptee::json(json::ecrire(json::JsonOrdonne{{"text", texte}}));
}

}  // namespace

std::vector<PartieMultipart> decouper_multipart(const std::string& corps, const std::string& limite) {
  std::vector<PartieMultipart> r;
  // The line break is part of the marker, so the closing "--limite--" does not match and ends the
  // loop.
  const std::string debut = "--" + limite + "\r\n";
  std::size_t i = 0;
  while ((i = corps.find(debut, i)) != std::string::npos) {
    i += debut.size();
    const auto fin_entetes = corps.find("\r\n\r\n", i);
    if (fin_entetes == std::string::npos) break;
    const auto suivante = corps.find("\r\n--" + limite, fin_entetes);
    // A part with no delimiter after it is dropped, and the parts already read are kept.
    if (suivante == std::string::npos) break;
    std::string entetes = corps.substr(i, fin_entetes - i);
    const auto nom = entetes.find("name=\"");
    if (nom == std::string::npos) break;
    // 6 is the length of name=" itself. In x; name="file" it starts at 3 and the closing quote is
    // at 13, which leaves 13 - 3 - 6 = 4 characters.
    std::string n = entetes.substr(nom + 6, entetes.find('"', nom + 6) - nom - 6);
    r.push_back({std::move(n), std::move(entetes), corps.substr(fin_entetes + 4, suivante - fin_entetes - 4)});
    // Resumes at the delimiter that ended this part, since the same one opens the next.
    i = suivante;
  }
  return r;
}

std::vector<std::pair<std::string, std::string>> parties_multipart(const std::string& corps,
                                                                   const std::string& limite) {
  std::vector<std::pair<std::string, std::string>> r;
  for (auto& p : decouper_multipart(corps, limite)) r.emplace_back(std::move(p.nom), std::move(p.valeur));
  return r;
}

TranscriptionRecue lire_transcription(const RequeteRecue& q) {
  TranscriptionRecue t;
  // Read before the body, so it is filled in even when the request is not multipart and the
  // function returns early.
  t.autorisee = q.entete("authorization") && q.entete("authorization")->starts_with("Bearer ");
  const std::string* type = q.entete("content-type");
  const std::string prefixe = "multipart/form-data; boundary=";
  if (!type || !type->starts_with(prefixe)) return t;
  const std::string limite = type->substr(prefixe.size());
  for (const auto& [nom, entetes, valeur] : decouper_multipart(q.corps, limite)) {
    if (nom == "language") t.langue = valeur;
    if (nom != "file") continue;
    t.octets = valeur.size();
    // 14 is the length of "Content-Type: ". When this is the part's last header no line break
    // follows it, and the oversized length makes substr run to the end.
    if (const auto ligne = entetes.find("Content-Type: "); ligne != std::string::npos)
      t.type = entetes.substr(ligne + 14, entetes.find("\r\n", ligne) - ligne - 14);
    // Finding "fmt " right after "WAVE" is what makes the fixed offsets valid: channels at 22,
    // sample rate at 24, bits per sample at 34. The minimum of 44 bytes keeps these reads inside
    // the data.
    if (valeur.size() >= 44 && valeur.starts_with("RIFF") && valeur.compare(8, 8, "WAVEfmt ") == 0) {
      t.canaux = static_cast<std::uint16_t>(petit_boutiste(valeur, 22, 2));
      t.frequence = petit_boutiste(valeur, 24, 4);
      t.bits = static_cast<std::uint16_t>(petit_boutiste(valeur, 34, 2));
    }
  }
  return t;
}

// The handlers capture this, so the object must stay where it was built; its server member already
// prevents copying.
FauxTranscription::FauxTranscription() {
  transcrire("bonjour");
  serveur_.repondre_avec("POST", "/_faux/texte", [this](const RequeteRecue& q) {
    try {
      // A body that is not JSON, or has no "texte" string, throws before the current answer is
      // replaced.
      transcrire(json::Json::parse(q.corps).at("texte").get<std::string>());
      return vide(204);
    } catch (const std::exception&) {
      return vide(400);
    }
  });
  // The fault answers the next call only when "premiere_fois" is true, every call otherwise.
  serveur_.repondre_avec("POST", "/_faux/panne", [this](const RequeteRecue& q) {
    auto panne = panne_json(q.corps);
    if (!panne) return vide(400);
    // With "statut" 503 and "premiere_fois" true, the first call gets the 503 and all later ones
    // get "texte_ensuite", or "bonjour" if none is given. A field that cannot be read keeps its
    // default.
    bool premiere_fois = false;
    std::string texte = "bonjour";
    try {
      const auto c = json::Json::parse(q.corps);
      premiere_fois = c.value("premiere_fois", false);
      texte = c.value("texte_ensuite", texte);
    } catch (const std::exception&) {
    }
    if (premiere_fois)
      repondre_suite({*panne, texte_transcrit(texte)});
    else
      repondre(*panne);
    return vide(204);
  });
  serveur_.repondre_avec("GET", "/_faux/transcriptions", [this](const RequeteRecue&) {
    // Created as an array so that no requests gives [] rather than null.
    json::JsonOrdonne liste = json::JsonOrdonne::array();
    for (const auto& q : requetes()) liste.push_back(json_recue(lire_transcription(q)));
    return ReponseScriptee::json(json::ecrire(liste));
  });
}

void FauxTranscription::transcrire(const std::string& texte) { repondre(texte_transcrit(texte)); }

void FauxTranscription::repondre(ReponseScriptee reponse) {
  serveur_.repondre("POST", std::string(CHEMIN_TRANSCRIPTION), std::move(reponse));
}

void FauxTranscription::repondre_suite(std::vector<ReponseScriptee> suite) {
  serveur_.repondre_suite("POST", std::string(CHEMIN_TRANSCRIPTION), std::move(suite));
}

std::vector<RequeteRecue> FauxTranscription::requetes() const {
  std::vector<RequeteRecue> r;
  // The server also records the control calls, hence the filter. It hands out a copy, so moving
  // entries out leaves its own record intact.
  for (auto& q : serveur_.requetes())
    if (q.chemin == CHEMIN_TRANSCRIPTION) r.push_back(std::move(q));
  return r;
}

}  // namespace zarn::test
