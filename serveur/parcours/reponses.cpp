/*
 * Reads the bodies of the guided path's writes and applies them to the database. Each of the three
 * writes opens its transaction, makes its checks, changes rows, reloads the view on the same
 * connection and calls valider last, so a return through Echec or TRY leaves before that call.
 * Attaching and answering share verifier_etape_ouverte and rattacher_reponse, which open no
 * transaction themselves and count on the caller's.
 */
#include "serveur/parcours/reponses.hpp"

#include <limits>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "types/casse.hpp"
#include "types/json_champs.hpp"

namespace zarn {

namespace {

// The conflict target needs a unique key on exactly (idee_id, etape). A repeated link then
// succeeds without touching the row, so the question stored first stays.
constexpr const char* SQL_LIER =
    "INSERT INTO histoire_reponse (manga_id, idee_id, etape, question)\n"
    "    VALUES (?1, ?2, ?3, ?4)\n"
    "    ON CONFLICT (idee_id, etape) DO NOTHING";
// EXISTS yields one row holding 0 or 1. An unknown idea, another project's idea, one without a
// sheet and one with another status all give 0, hence one shared refusal.
constexpr const char* SQL_IDEE_RANGEE =
    "SELECT EXISTS (SELECT 1 FROM idee WHERE id = ?1 AND manga_id = ?2\n"
    "    AND fiche_id IS NOT NULL AND statut IN " STATUTS_GARDES ")";
constexpr const char* SQL_DELIER = "DELETE FROM histoire_reponse WHERE manga_id = ?1 AND idee_id = ?2 AND etape = ?3";
// The typed text becomes an ordinary filed idea. Its columns are set so that it also meets the
// condition of SQL_IDEE_RANGEE, provided the sheet id is not null.
constexpr const char* SQL_IDEE_REPONSE =
    "INSERT INTO idee (manga_id, fiche_id, texte, origine, statut, valide_par_auteur)\n"
    "    VALUES (?1, ?2, ?3, 'auteur', 'brouillon', 1)";

// The sheet that receives a typed answer.
Resultat<Fiche> fiche_receveuse(Connexion& c, std::int64_t manga_id, const Rangement& r) {
  // The reserve and discard choices leave the switch for the refusal below, because an answer must
  // end in a sheet.
  switch (r.vers) {
    case Vers::Fiche: return charger_fiche(c, manga_id, r.fiche_id);
    case Vers::NouvelleFiche: return fiche_par_nom(c, manga_id, r.genre, r.nom);
    case Vers::Reserve:
    case Vers::Ecarter: break;
  }
  return Echec(Erreur::refuse("Choisis une fiche pour ranger ta réponse."));
}

}  // namespace

tl::expected<Rattachement, std::string> lire_rattachement(const json::Json& corps) {
  const auto objet = TRY(json::objet_ou_positions(corps, {"idee_id", "etape"}));
  json::Champs champs(objet);
  Rattachement r;
  // The readers hand back plain values, so a bad member shows only in the result of fin; r must
  // not be used before that.
  r.idee_id = champs.entier<std::int64_t>("idee_id");
  r.etape = champs.texte("etape");
  return champs.fin(std::move(r));
}

tl::expected<NouvelleReponseParcours, std::string> lire_nouvelle_reponse_parcours(const json::Json& corps) {
  const auto objet = TRY(json::objet_ou_positions(corps, {"etape", "question", "texte", "rangement"}));
  json::Champs champs(objet);
  NouvelleReponseParcours r;
  r.etape = champs.texte("etape");
  r.question = champs.entier_optionnel<std::uint64_t>("question");
  r.texte = champs.texte("texte");
  r.rangement = rangement_membre(champs, "rangement");
  return champs.fin(std::move(r));
}

Resultat<LeconTrouvee> verifier_etape_ouverte(Connexion& c, std::int64_t manga_id, std::string_view etape) {
  const auto lecon = lecon_par_cle(etape);
  if (!lecon) return Echec(Erreur::refuse("Cette étape n'existe pas."));
  // The whole view is loaded for one step because openness depends on the answers to other steps.
  // A missing project also fails here.
  const auto vue = TRY(charger_parcours(c, manga_id));
  const EtapeParcours* trouvee = etape_de(vue, lecon->lecon.cle);
  if (!trouvee || !trouvee->ouverte)
    return Echec(Erreur::refuse("Cette étape n'est pas encore ouverte. Commence par celle d'avant."));
  return *lecon;
}

Resultat<void> rattacher_reponse(Connexion& c, std::int64_t manga_id, std::int64_t idee_id, std::string_view etape,
                                 std::optional<std::uint64_t> question) {
  auto& st = c.preparer(SQL_LIER);
  st.bind(1, manga_id);
  st.bind(2, idee_id);
  st.bind(3, std::string(etape));
  // A value above the signed 64-bit maximum would turn negative in the cast, so it is stored as
  // NULL, just like no question. repondre_etape has already bounded its index; this covers other
  // callers.
  if (question && *question <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    st.bind(4, static_cast<std::int64_t>(*question));
  else
    st.bind(4);
  st.exec();
  return {};
}

Resultat<VueParcours> rattacher(Connexion& c, std::int64_t manga_id, const Rattachement& r) {
  TransactionEcriture transaction(c);
  TRY(verifier_etape_ouverte(c, manga_id, r.etape));
  auto& rangee = c.preparer(SQL_IDEE_RANGEE);
  // The SELECT is stepped once and stays active until reset, and SQLite refuses new bindings on an
  // active statement. The guard covers the early returns too.
  const RemiseAZero raz_rangee(rangee);
  rangee.bind(1, r.idee_id);
  rangee.bind(2, manga_id);
  if (!rangee.executeStep() || !TRY(lire_ligne_seule<bool>(rangee)))
    return Echec(Erreur::refuse("Cette idée n'est pas rangée dans une fiche de ce manga."));
  TRY(rattacher_reponse(c, manga_id, r.idee_id, r.etape, std::nullopt));
  auto vue = TRY(charger_parcours(c, manga_id));
  transaction.valider();
  return vue;
}

Resultat<VueParcours> detacher(Connexion& c, std::int64_t manga_id, const Rattachement& r) {
  TransactionEcriture transaction(c);
  auto& st = c.preparer(SQL_DELIER);
  st.bind(1, manga_id);
  st.bind(2, r.idee_id);
  st.bind(3, r.etape);
  // Zero deleted rows means that this project, idea and step had no link together.
  if (st.exec() == 0) return Echec(Erreur::introuvable());
  auto vue = TRY(charger_parcours(c, manga_id));
  transaction.valider();
  return vue;
}

Resultat<VueParcours> repondre_etape(Connexion& c, std::int64_t manga_id, const NouvelleReponseParcours& r) {
  // Trimming serves only this test; the text is stored as typed, outer blanks included.
  if (retirer_blancs_unicode(r.texte).empty()) return Echec(Erreur::refuse("Ta réponse est vide."));
  TransactionEcriture transaction(c);
  const auto lecon = TRY(verifier_etape_ouverte(c, manga_id, r.etape));
  // Indexes start at 0: with two questions, 0 and 1 pass and 2 is refused. The comparison is
  // unsigned, so huge values are refused before any cast.
  if (r.question && *r.question >= lecon.lecon.questions.size())
    return Echec(Erreur::refuse("Cette question n'existe pas."));
  // This may insert a sheet, so it runs inside the transaction and after the cheaper refusals.
  const auto fiche = TRY(fiche_receveuse(c, manga_id, r.rangement));
  auto& ajout = c.preparer(SQL_IDEE_REPONSE);
  ajout.bind(1, manga_id);
  ajout.bind(2, fiche.id);
  ajout.bind(3, r.texte);
  ajout.exec();
  // The row id is read as an argument, before the link's own INSERT can replace it.
  TRY(rattacher_reponse(c, manga_id, c.getLastInsertRowid(), lecon.lecon.cle, r.question));
  auto vue = TRY(charger_parcours(c, manga_id));
  transaction.valider();
  return vue;
}

}  // namespace zarn
