// The transcription stand-in: what it answers, what it tells of the requests it got, its faults,
// and the program the browser tests start.
#include "kit_test/faux_transcription.hpp"

#include <gtest/gtest.h>

#include "kit_test/client_http.hpp"
#include "kit_test/processus.hpp"
#include "types/json.hpp"

namespace zarn::test {
namespace {

// A WAV header of that rate, channels and bits, then a few samples.
std::string wav(std::uint32_t frequence, std::uint16_t canaux, std::uint16_t bits) {
  std::string o = "RIFF....WAVEfmt ";
  auto ajouter = [&](std::uint32_t v, int n) {
    // Lowest byte first, as WAV wants: 16000 is 0x3E80 and goes out as 80 3E 00 00 on four bytes.
    for (int i = 0; i < n; ++i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  // The format block is 16 bytes long, and the 1 that follows means plain PCM.
  ajouter(16, 4);
  ajouter(1, 2);
  ajouter(canaux, 2);
  ajouter(frequence, 4);
  // Bytes per second, then bytes per sample frame: 16000 Hz, one channel and 16 bits give 32000
  // and 2.
  ajouter(frequence * canaux * bits / 8, 4);
  ajouter(canaux * bits / 8, 2);
  ajouter(bits, 2);
  o += "data";
  // Eight bytes of samples after a 44-byte header make the 52 bytes that the test below expects in
  // `octets`.
  ajouter(8, 4);
  o += std::string(8, '\x01');
  return o;
}

RequeteTest transcription(const std::string& fichier, const std::string& type, const std::string& langue) {
  RequeteTest r;
  r.methode = "POST";
  r.cible = std::string(CHEMIN_TRANSCRIPTION);
  r.entetes = {{"Authorization", "Bearer k"}, {"Content-Type", "multipart/form-data; boundary=L"}};
  // The L after the dashes must be the boundary named in the header. The line break before each
  // closing delimiter belongs to the delimiter and not to the file, so "OggS..." counts as 7
  // bytes.
  r.corps = "--L\r\nContent-Disposition: form-data; name=\"language\"\r\n\r\n" + langue +
            "\r\n--L\r\nContent-Disposition: form-data; name=\"file\"; filename=\"voix.x\"\r\nContent-Type: " + type +
            "\r\n\r\n" + fichier + "\r\n--L--\r\n";
  return r;
}

ReponseTest controle(std::uint16_t port, std::string methode, std::string cible, std::string corps = {}) {
  RequeteTest r;
  r.methode = std::move(methode);
  r.cible = std::move(cible);
  r.corps = std::move(corps);
  return envoyer_http(port, r);
}

// The last colon is the one before the port, past the one in "http:". std::stoi stops at the first
// character that is not a digit.
std::uint16_t port_de(const std::string& adresse) {
  return static_cast<std::uint16_t>(std::stoi(adresse.substr(adresse.rfind(':') + 1)));
}

}  // namespace

TEST(FauxTranscription, TexteFichiersEtPannes) {
  FauxTranscription faux;
  const auto port = port_de(faux.adresse());
  // "bonjour" is the text given until a test sets another.
  EXPECT_EQ(envoyer_http(port, transcription(wav(16000, 1, 16), "audio/wav", "fr")).corps, R"({"text":"bonjour"})");
  EXPECT_EQ(controle(port, "POST", "/_faux/texte", R"({"texte":"il pleut"})").statut, 204);
  // A refused body leaves the text as it was: the next transcription still says "il pleut".
  EXPECT_EQ(controle(port, "POST", "/_faux/texte", "pas du json").statut, 400);
  EXPECT_EQ(envoyer_http(port, transcription("OggS...", "audio/ogg", "en")).corps, R"({"text":"il pleut"})");

  // The list keeps the order of arrival and leaves out the control calls. Rate, channels and bits
  // appear for the WAV file only; the Ogg entry has no such keys.
  const auto liste = json::Json::parse(controle(port, "GET", "/_faux/transcriptions").corps);
  EXPECT_EQ(liste, json::Json::parse(R"([
    {"langue":"fr","type":"audio/wav","octets":52,"autorisee":true,"frequence":16000,"canaux":1,"bits":16},
    {"langue":"en","type":"audio/ogg","octets":7,"autorisee":true}])"));
  EXPECT_EQ(faux.nombre_requetes(), 2u);

  // A fault on the next call only, then the text given with it.
  EXPECT_EQ(
      controle(port, "POST", "/_faux/panne", R"({"statut":429,"corps":"{}","premiere_fois":true,"texte_ensuite":"ok"})")
          .statut,
      204);
  // The fault serves one call, then `texte_ensuite` replaces "il pleut" as the text for the calls
  // after it.
  EXPECT_EQ(envoyer_http(port, transcription("x", "audio/wav", "fr")).statut, 429);
  EXPECT_EQ(envoyer_http(port, transcription("x", "audio/wav", "fr")).corps, R"({"text":"ok"})");
  // On every call until the text is set again; a cut connection answers nothing.
  EXPECT_EQ(controle(port, "POST", "/_faux/panne", R"({"fermer":true})").statut, 204);
  // Status 0 is how the test client reports a connection closed without an answer. The second call
  // shows that this fault, set without `premiere_fois`, stays.
  EXPECT_EQ(envoyer_http(port, transcription("x", "audio/wav", "fr")).statut, 0);
  EXPECT_EQ(envoyer_http(port, transcription("x", "audio/wav", "fr")).statut, 0);
  // Valid JSON is not enough: an array is refused as a fault.
  EXPECT_EQ(controle(port, "POST", "/_faux/panne", "[]").statut, 400);
  // Setting the text also lifts the standing fault, so the next call is answered again.
  faux.transcrire("de retour");
  EXPECT_EQ(envoyer_http(port, transcription("x", "audio/wav", "fr")).corps, R"({"text":"de retour"})");
}

TEST(FauxTranscription, ProgrammeAutonome) {
  const char* dir = std::getenv("ZARN_BINAIRE_DIR");
  Processus p(std::filesystem::path(dir ? dir : "build") / "kit_test" / "faux_transcription", {}, {});
  auto ligne = p.attendre_ligne("faux_transcription ");
  ASSERT_TRUE(ligne) << p.erreurs();
  // The program's line is a name followed by a JSON object, so parsing starts at the first brace.
  auto adresse = json::lire(ligne->substr(ligne->find('{')));
  ASSERT_TRUE(adresse) << *ligne;
  const auto port = port_de((*adresse)["adresse"].get<std::string>());
  EXPECT_EQ(controle(port, "POST", "/_faux/texte", R"({"texte":"Kiri"})").statut, 204);
  EXPECT_EQ(envoyer_http(port, transcription("x", "audio/wav", "fr")).corps, R"({"text":"Kiri"})");
}

}  // namespace zarn::test
