#pragma once
// Signing in to a Google account (OAuth 2.0 code with PKCE S256, the return on the loopback
// address), signing out (the refresh token revoked, the account's local history cleared, the
// account key kept), and wiping everything the studio keeps on Drive.
#include <optional>
#include <string>

#include "noyau/base/base.hpp"
#include "serveur/communs/source_base.hpp"
#include "serveur/google/etat.hpp"

namespace zarn::google {

// Google's Drive application-data access, with the identity the status shows.
inline constexpr std::string_view PORTEE_GOOGLE = "openid email https://www.googleapis.com/auth/drive.appdata";
// The revocation at sign-out waits this long at most; its outcome is ignored.
inline constexpr std::chrono::seconds DELAI_REVOCATION{10};
// An authorisation code longer than this is no code.
inline constexpr std::size_t TAILLE_CODE_MAX = 2047;

// "http://127.0.0.1:<port>/api/google/retour": the sign-in's and the code exchange's redirect.
std::string adresse_retour_google(const EtatGoogle& etat);

// A new pending sign-in (verifier, challenge, state value) replacing any other, its link in the
// status and in the browser; "google_non_configure" without a client.
ResultatGoogle<void> lien_connexion_google(EtatGoogle& etat);

// The browser's return. "connexion_inattendue" (nothing recorded, the pending sign-in untouched)
// unless `state` is the pending sign-in's; otherwise the sign-in ends, successful or not, and a
// failure's code is recorded: "connexion_refusee", "connexion_echouee", a mapped token failure,
// "coffre". Success stores the refresh token and wakes the background sync; signed in to another
// account than before, the database forgets the previous Drive's position and mark first, and a
// database that cannot take it fails the sign-in ("base_occupee").
ResultatGoogle<void> retour_connexion_google(EtatGoogle& etat, const BasePartagee& base,
                                             const std::optional<std::string>& code,
                                             const std::optional<std::string>& state,
                                             const std::optional<std::string>& error);

// Forgets the Drive's position and mark first, so that the journal no longer waits for it: when
// the database cannot take it (another program holds it), nothing changes, the author stays signed
// in, and its failure comes back. Then completes locally, online or not.
Resultat<void> deconnecter_google(EtatGoogle& etat, const BasePartagee& base);
Resultat<void> deconnecter_google(EtatGoogle& etat, const SourceBase& source);

// Receives what Drive holds, forgets what Drive was sent (the next push gives it the whole current
// state) and the project copies' marks, deletes every file of the application folder, leaves the
// mark that tells the other devices (effacement.hpp), then signs out. Refused on a device without
// the Drive's key ("effacement_sans_cle"). The erase is recorded before Drive deletes anything: a
// failure after that leaves the author signed in with the erase still owed (effacer_magasin); a
// delete without an answer says Drive may have been emptied ("effacement_incertain"), a mark that
// did not follow the wipe that the erase waits for it ("effacement_inacheve": the next run posts it
// and signs out). Not while a run goes ("deja_en_cours").
ResultatGoogle<void> effacer_google_en_ligne(EtatGoogle& etat, const SourceBase& source);

// Google ended the sign-in: the database forgets the Drive's position and mark, so that the journal
// no longer waits for it. When the database cannot take it (another program holds it), the
// request stays (drive_a_oublier) until a later call, or the next run, has done it. A request lost
// with the process costs nothing but the journal's wait: the account id stays, so that another
// account's sign-in forgets the Drive all the same.
void oublier_drive(EtatGoogle& etat, const SourceBase& source);

// code_erreur_google, and when Google ended the sign-in ("session_expiree"), the Drive left as the
// author's sign-out leaves it.
std::string code_erreur_drive(EtatGoogle& etat, const Erreur& erreur, const SourceBase& source);

}  // namespace zarn::google
