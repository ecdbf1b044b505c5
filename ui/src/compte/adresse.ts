// The cloud service's address, checked here by the server's own rule before anything is sent:
// https with no blank, "#", "?", "@" or "\" after it, or http to this computer only
// (127.0.0.1 or localhost, with a port or none). Both sides run types/tests/adresses_nuage.json.
const BLANCS = /\p{White_Space}/u;
const HTTPS = 'https://';
const LOCAUX = ['http://127.0.0.1', 'http://localhost'];

export function adresse_nuage_valide(a: string): boolean {
  if (a.startsWith(HTTPS)) {
    const reste = a.slice(HTTPS.length);
    if (reste === '') return false;
    // A lone surrogate is no character: the server refuses text that is not UTF-8.
    if (/\p{Cs}/u.test(reste)) return false;
    return !BLANCS.test(reste) && !/[#?@\\]/.test(reste);
  }
  for (const hote of LOCAUX) if (a.startsWith(hote)) return /^(:[0-9]*)?$/.test(a.slice(hote.length));
  return false;
}

// As the server stores it: blanks around taken off, then every trailing "/". Empty means "no
// service" and is accepted; otherwise null when the rule refuses it.
export function adresse_a_enregistrer(texte: string): string | null {
  const a = texte.replace(/^\p{White_Space}+|\p{White_Space}+$/gu, '').replace(/\/+$/, '');
  return a === '' || adresse_nuage_valide(a) ? a : null;
}
