/*
 * Sends one HTTP request through libcurl and gives back either a response or a typed failure. Each
 * call builds its own handle, header list and callback state on the stack, runs the transfer, then
 * works out the outcome. The callbacks cannot return a reason to libcurl, only stop it, so they
 * leave flags in the shared state, and these are read before libcurl's own code. Bodies are
 * gathered in memory up to a limit or streamed to the caller piece by piece. A stop request or a
 * long silence ends the transfer early.
 */
#include "noyau/http_client.hpp"
#include "types/entetes.hpp"
#include "types/texte.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace zarn::http_client {

namespace {

void initialiser_curl() {
  static std::once_flag une_fois;
  // libcurl's global setup must be finished before any handle is made; call_once makes clients
  // built at the same time on other threads wait for it.
  std::call_once(une_fois, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// ASCII only and independent of the locale, as header names require.
char minuscule(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string en_minuscules(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = minuscule(c);
  return r;
}

// State shared by the body and header callbacks for one transfer. The pointers aim at objects in
// the sending method's frame, so it must not outlive that call. The flags record why a callback
// stopped the transfer, since libcurl reports each such stop as the same write error.
struct Collecte {
  std::string* corps;
  Entetes* entetes;
  std::size_t taille_max;
  CURL* poignee;
  bool corps_des_refus;
  const Requete* requete;
  bool suivre;
  bool trop_long = false;
  bool refus_coupe = false;
  bool arretee = false;
  bool commencee = false;
};

// Returning anything but the full byte count makes libcurl end the transfer.
std::size_t recevoir_corps(char* donnees, std::size_t taille, std::size_t n, void* opaque) {
  auto* c = static_cast<Collecte*>(opaque);
  const std::size_t total = taille * n;
  // A streamed body is neither stored nor measured against taille_max, and its status is not
  // looked at here: the caller can judge that in entetes_recus.
  if (c->requete->morceau) {
    if (!c->requete->morceau(std::string_view(donnees, total))) {
      c->arretee = true;
      return 0;
    }
    return total;
  }
  // When bodies of refusals are not wanted, the status is looked at before the first piece is
  // stored, and a 404 or 500 stops the download there.
  if (!c->corps_des_refus && c->corps->empty()) {
    long statut = 0;
    curl_easy_getinfo(c->poignee, CURLINFO_RESPONSE_CODE, &statut);
    if (statut < 200 || statut > 299) {
      c->refus_coupe = true;
      return 0;
    }
  }
  // The pieces arrive already decompressed, so a small gzip body that swells is counted at its
  // real size. With a limit of 100, 90 bytes held and 20 arriving, the transfer stops and the 20
  // are not stored.
  if (c->corps->size() + total > c->taille_max) {
    c->trop_long = true;
    return 0;  // makes libcurl stop with a write error
  }
  c->corps->append(donnees, total);
  return total;
}

// libcurl calls this once per header line. The blank line closing a block is where the final
// response is recognised and announced to the caller, before any of its body.
std::size_t recevoir_entete(char* donnees, std::size_t taille, std::size_t n, void* opaque) {
  auto* c = static_cast<Collecte*>(opaque);
  const std::size_t total = taille * n;
  std::string_view ligne(donnees, total);
  if (ligne == "\r\n" || ligne == "\n") {
    long statut = 0;
    curl_easy_getinfo(c->poignee, CURLINFO_RESPONSE_CODE, &statut);
    if (statut < 200 || c->commencee) return total;  // 100-continue before, trailers after
    char* suite = nullptr;
    curl_easy_getinfo(c->poignee, CURLINFO_REDIRECT_URL, &suite);
    if (c->suivre && suite != nullptr) return total;  // a redirect libcurl is about to follow
    // Set once per call, so entetes_recus runs at most once, even when trailers bring another
    // blank line.
    c->commencee = true;
    if (c->requete->entetes_recus) {
      curl_off_t longueur = -1;
      curl_easy_getinfo(c->poignee, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &longueur);
      std::optional<std::uint64_t> exacte;
      // libcurl gives -1 when the server declared no length; the caller then receives an empty
      // optional, distinct from a declared 0.
      if (longueur >= 0) exacte = static_cast<std::uint64_t>(longueur);
      if (!c->requete->entetes_recus(statut, exacte)) {
        c->arretee = true;
        return 0;
      }
    }
    return total;
  }
  if (ligne.starts_with("HTTP/")) {
    c->entetes->clear();  // a new response of a redirect chain or after 100-continue
    return total;
  }
  const auto deux_points = ligne.find(':');
  // A line without a colon carries no field and is skipped without failing the response.
  if (deux_points == std::string_view::npos) return total;
  auto nom = ligne.substr(0, deux_points);
  auto valeur = ligne.substr(deux_points + 1);
  valeur = rogner(valeur, " \t\r\n");
  // Names are stored in lower case because the lookup in Reponse compares them that way. A
  // repeated header keeps one pair for each occurrence.
  c->entetes->emplace_back(en_minuscules(nom), std::string(valeur));
  return total;
}

// The body handed to libcurl from its source, from wherever libcurl asks.
struct LectureCorps {
  const SourceCorps* source;
  std::uint64_t position = 0;
};

// Gives libcurl the next piece; 0 tells it the body is over. The position never passes the
// source's size, so the subtraction cannot wrap. A body of 100000 bytes with a 65536-byte buffer
// goes out as 65536, then 34464, then 0.
std::size_t fournir_corps(char* tampon, std::size_t taille, std::size_t n, void* opaque) {
  auto* l = static_cast<LectureCorps*>(opaque);
  const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(taille * n, l->source->taille - l->position));
  if (k > 0) l->source->lire(l->position, tampon, k);
  l->position += k;
  return k;
}

// libcurl calls this to rewind when it must send the body again, for instance after a redirect;
// without it such a resend would fail. An offset equal to the size is accepted: the next read then
// gives 0.
int placer_corps(void* opaque, curl_off_t decalage, int origine) {
  auto* l = static_cast<LectureCorps*>(opaque);
  if (origine != SEEK_SET || decalage < 0 || static_cast<std::uint64_t>(decalage) > l->source->taille)
    return CURL_SEEKFUNC_FAIL;
  l->position = static_cast<std::uint64_t>(decalage);
  return CURL_SEEKFUNC_OK;
}

struct LibererListe {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct LibererCurl {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct LibererMulti {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

}  // namespace

// The lookup ignores case and gives the first match, or null. The pointer aims inside this
// response and is valid only while its headers are left unchanged.
const std::string* Reponse::entete(std::string_view nom) const {
  const auto cle = en_minuscules(nom);
  for (const auto& [n, v] : entetes)
    if (n == cle) return &v;
  return nullptr;
}

// Refuses control characters but the tab. A CR or LF in a value would otherwise end the line and
// start another header.
bool entete_valide(std::string_view texte) {
  // Read as unsigned char, so that UTF-8 bytes from 0x80 up do not turn negative and fail the
  // lower bound.
  for (unsigned char c : texte)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  return true;
}

std::string liste_sans_proxy() {
  std::string liste;
  for (const char* nom : {"no_proxy", "NO_PROXY"}) {
    if (const char* v = std::getenv(nom); v != nullptr && *v != '\0') {
      liste = v;
      break;
    }
  }
  // libcurl takes the star as "every host" only when it stands alone, so nothing may be appended
  // to it.
  if (liste == "*") return liste;
  if (!liste.empty()) liste += ",";
  liste += "127.0.0.0/8,localhost,::1";
  return liste;
}

namespace {

// What stops a call (the caller's abandon, the client's closing) and the inactivity limit,
// checked as the transfer goes.
struct Surveillance {
  const Abandon* appel = nullptr;
  const Abandon* client = nullptr;
  std::chrono::milliseconds inactivite{0};
  curl_off_t octets = 0;  // moved so far, both ways
  std::chrono::steady_clock::time_point dernier_octet;
  bool inactive = false;
  bool arret_demande() const { return (appel && appel->demande()) || (client && client->demande()); }
};

// libcurl calls this about once a second, and more often while bytes move. Its own low-speed
// check averages over several seconds, so a silence would be noticed seconds late: the limit is
// kept here, from the last byte that moved either way.
int surveiller(void* opaque, curl_off_t, curl_off_t recus, curl_off_t, curl_off_t envoyes) {
  auto* s = static_cast<Surveillance*>(opaque);
  // A non-zero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK. The silence below ends the
  // same way, and only the inactive flag tells the two apart.
  if (s->arret_demande()) return 1;
  if (s->inactivite.count() > 0) {
    const auto maintenant = std::chrono::steady_clock::now();
    // Any change of the sum counts as movement, even a fall, so counters that start again do not
    // look like silence.
    if (recus + envoyes != s->octets) {
      s->octets = recus + envoyes;
      s->dernier_octet = maintenant;
    } else if (maintenant - s->dernier_octet >= s->inactivite) {
      s->inactive = true;
      return 1;
    }
  }
  return 0;
}

// How often a transfer that something may stop looks at it, at the least.
constexpr int PERIODE_SURVEILLANCE_MS = 50;

// The transfer. libcurl's own loop would notice a stop only at its next progress call, a second
// late while no byte moves (a silent service at the closing deadline): with something that may
// stop it, the transfer runs in this loop, which looks every PERIODE_SURVEILLANCE_MS.
CURLcode transferer(CURL* h, const Surveillance& s) {
  // With nothing that can stop the call, libcurl's own loop is enough; the inactivity limit still
  // works there through the progress callback.
  if (!s.appel && !s.client) return curl_easy_perform(h);
  std::unique_ptr<CURLM, LibererMulti> m(curl_multi_init());
  if (!m || curl_multi_add_handle(m.get(), h) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode code = CURLE_OK;
  for (;;) {
    int actifs = 0;
    if (curl_multi_perform(m.get(), &actifs) != CURLM_OK) {
      code = CURLE_OUT_OF_MEMORY;
      break;
    }
    if (actifs == 0) {
      int restants = 0;
      // The multi interface does not return the transfer's result: it has to be taken from the
      // completion message.
      while (const CURLMsg* message = curl_multi_info_read(m.get(), &restants))
        if (message->msg == CURLMSG_DONE) code = message->data.result;
      break;
    }
    // Looked at after the finished case, so a transfer that has just completed keeps its result
    // even if a stop came meanwhile.
    if (s.arret_demande()) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Wakes as soon as a socket is ready; the period only bounds the wait when nothing moves.
    curl_multi_poll(m.get(), nullptr, 0, PERIODE_SURVEILLANCE_MS, nullptr);
  }
  // The handle must leave the multi before either is destroyed, which is why the loop exits by
  // break and not by return.
  curl_multi_remove_handle(m.get(), h);
  return code;
}

}  // namespace

EchecHttp echec_abandonne() { return EchecHttp{EchecHttp::Genre::Abandonnee, "appel abandonné"}; }

ClientHttp::ClientHttp(OptionsClient options) : options_(options) { initialiser_curl(); }

// Checks the headers, sets up the handle, runs the transfer and sorts out its end. Whatever
// libcurl keeps a pointer to (header list, error buffer, callback state, the request's body) must
// live until the transfer is over.
tl::expected<Reponse, EchecHttp> ClientHttp::envoyer(const Requete& requete) const {
  using G = EchecHttp::Genre;
  for (const auto& [nom, valeur] : requete.entetes) {
    // A colon inside a name would move the boundary between name and value, so it is refused with
    // the control characters.
    if (nom.empty() || nom.find(':') != std::string::npos || !entete_valide(nom) || !entete_valide(valeur))
      return tl::unexpected(EchecHttp{G::Requete, "en-tête invalide : caractère de contrôle refusé"});
  }
  std::unique_ptr<CURL, LibererCurl> curl(curl_easy_init());
  if (!curl) return tl::unexpected(EchecHttp{G::Requete, "client HTTP indisponible"});
  CURL* h = curl.get();

  curl_slist* brute = nullptr;
  for (const auto& [nom, valeur] : requete.entetes) {
    // libcurl reads "X-Nom:" as an order to remove the header; "X-Nom;" is its way of sending one
    // with an empty value.
    const std::string ligne = valeur.empty() ? nom + ";" : nom + ": " + valeur;
    // On failure the append returns null and leaves the old list alone, so brute is replaced only
    // once the result is known.
    curl_slist* suite = curl_slist_append(brute, ligne.c_str());
    if (suite == nullptr) {
      curl_slist_free_all(brute);
      return tl::unexpected(EchecHttp{G::Requete, "client HTTP : mémoire insuffisante"});
    }
    brute = suite;
  }
  // No 100-continue round trip on bodies.
  brute = curl_slist_append(brute, "Expect:");
  // A request without a body says nothing of a body's type: libcurl would otherwise add a form type.
  const bool type_donne =
      std::ranges::any_of(requete.entetes, [](const auto& e) { return meme_nom_entete(e.first, "content-type"); });
  const bool sans_corps = requete.corps.empty() && !requete.source.lire;
  if (requete.methode != "GET" && sans_corps && !type_donne) brute = curl_slist_append(brute, "Content-Type:");
  std::unique_ptr<curl_slist, LibererListe> liste(brute);

  Reponse reponse;
  const bool en_flux = static_cast<bool>(requete.morceau);
  Collecte collecte{&reponse.corps,
                    &reponse.entetes,
                    options_.taille_max,
                    h,
                    options_.corps_des_refus && !en_flux,
                    &requete,
                    options_.suivre_redirections};
  LectureCorps lecture_corps{&requete.source};
  char tampon_erreur[CURL_ERROR_SIZE] = {0};
  const std::string sans_proxy = liste_sans_proxy();

  curl_easy_setopt(h, CURLOPT_URL, requete.adresse.c_str());
  // Keeps libcurl from using signals for its timeouts, which would be unsound in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, tampon_erreur);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, options_.suivre_redirections ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl decodes (gzip...)
  curl_easy_setopt(h, CURLOPT_NOPROXY, sans_proxy.c_str());
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.delai.count()));
  if (options_.delai_connexion.count() > 0)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.delai_connexion.count()));
  // This refuses on the declared length, before the body. It is left off when bodies of refusals
  // are dropped, because a long 404 page would then come back as too long instead of as its
  // status; a streamed body has no size limit.
  if (options_.corps_des_refus && !en_flux)
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.taille_max));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, liste.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, recevoir_corps);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &collecte);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, recevoir_entete);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &collecte);
  Surveillance surveillance{requete.abandon, options_.arret.get(), options_.delai_inactivite, 0,
                            std::chrono::steady_clock::now()};
  if (surveillance.appel || surveillance.client || options_.delai_inactivite.count() > 0) {
    // libcurl does not call the progress callback unless this is switched off.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, surveiller);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &surveillance);
  }
  if (requete.methode == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    // Changes only the word sent as the method; the body is still set up by the POST options
    // below.
    if (requete.methode != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, requete.methode.c_str());
    if (requete.source.lire) {
      curl_easy_setopt(h, CURLOPT_POST, 1L);
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requete.source.taille));
      curl_easy_setopt(h, CURLOPT_READFUNCTION, fournir_corps);
      curl_easy_setopt(h, CURLOPT_READDATA, &lecture_corps);
      curl_easy_setopt(h, CURLOPT_SEEKFUNCTION, placer_corps);
      curl_easy_setopt(h, CURLOPT_SEEKDATA, &lecture_corps);
    } else {
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(requete.corps.size()));
      // libcurl keeps this pointer without copying the bytes. The explicit size lets the body
      // contain NUL bytes.
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, requete.corps.data());
    }
  }

  // A stop already asked for ends here, before any connection is opened.
  if (surveillance.arret_demande()) return tl::unexpected(echec_abandonne());
  const auto debut = std::chrono::steady_clock::now();
  // The silence is counted from the start of the transfer, not from the setup above.
  surveillance.dernier_octet = debut;
  const CURLcode code = transferer(h, surveillance);
  const auto duree = std::chrono::steady_clock::now() - debut;
  // The callbacks' flags come before the libcurl code, which would show these ends as a mere write
  // error.
  if (collecte.arretee)
    return tl::unexpected(EchecHttp{G::Arretee, "transfert arrêté par l'appelant", false, collecte.commencee});
  // A refusal whose body was cut is still a response: the caller gets the status and headers with
  // an empty body.
  if (collecte.refus_coupe) {
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reponse.statut);
    reponse.corps.clear();
    return reponse;
  }
  if (collecte.trop_long || code == CURLE_FILESIZE_EXCEEDED)
    return tl::unexpected(EchecHttp{G::TropLong, "réponse trop longue"});
  // The message gives whole seconds: a limit of 1500 ms is shown as 1 s.
  if (code == CURLE_ABORTED_BY_CALLBACK && surveillance.inactive)
    return tl::unexpected(EchecHttp{
        G::Transport, "aucun octet échangé pendant " + std::to_string(options_.delai_inactivite.count() / 1000) + " s",
        true, collecte.commencee});
  if (code == CURLE_ABORTED_BY_CALLBACK) return tl::unexpected(echec_abandonne());
  if (code != CURLE_OK) {
    // libcurl does not fill the buffer for every error; its general text for the code stands in
    // then.
    std::string texte = tampon_erreur[0] != '\0' ? std::string(tampon_erreur) : curl_easy_strerror(code);
    const auto genre = (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) ? G::Requete : G::Transport;
    const bool injoignable = code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY ||
                             code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT;
    // libcurl says "timed out" for the connection's limit too; only the whole bound runs its full
    // length (libcurl counts elapsed time in milliseconds rounded up: one more is allowed for). It
    // tells of bytes still moving only under a shorter inactivity limit, which a silence meets first.
    const auto& o = options_;
    // With a whole bound of 60000 ms and an inactivity limit of 10000 ms, a timeout after 60000 ms
    // sets this, while a connection limit met after 5000 ms does not.
    const bool duree_depassee = code == CURLE_OPERATION_TIMEDOUT && o.delai_inactivite.count() > 0 &&
                                o.delai_inactivite < o.delai && duree + std::chrono::milliseconds(1) >= o.delai;
    return tl::unexpected(EchecHttp{genre, std::move(texte), injoignable, collecte.commencee, duree_depassee});
  }
  // Any status counts as success at this level: a 404 or 500 is returned as a response, for the
  // caller to judge.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reponse.statut);
  return reponse;
}

}  // namespace zarn::http_client
