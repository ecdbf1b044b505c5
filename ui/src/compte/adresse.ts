// The cloud service's address, checked here by the server's own rule before anything is sent:
// https with no blank, "#", "?", "@" or "\" after it, or http to this computer only
// (127.0.0.1, localhost or [::1]); a port, if any, from 1 to 65535. Both sides run
// types/tests/adresses_nuage.json.
const BLANCS = /\p{White_Space}/u;
const HTTPS = 'https://';
const HTTP = 'http://';
const LOCAUX = ['127.0.0.1', 'localhost', '[::1]'];

// One to five digits, from 1 to 65535.
function port_valide(chiffres: string): boolean {
  return /^[0-9]{1,5}$/.test(chiffres) && Number(chiffres) >= 1 && Number(chiffres) <= 65535;
}

// "host", "host:port", "[v6]" or "[v6]:port": a port given must be valid.
function autorite_valide(autorite: string): boolean {
  if (autorite.startsWith('[')) {
    const fin = autorite.indexOf(']');
    if (fin < 0) return true;
    const reste = autorite.slice(fin + 1);
    return reste === '' || (reste.startsWith(':') && port_valide(reste.slice(1)));
  }
  const deux_points = autorite.lastIndexOf(':');
  return deux_points < 0 || port_valide(autorite.slice(deux_points + 1));
}

export function adresse_nuage_valide(a: string): boolean {
  if (a.startsWith(HTTPS)) {
    const reste = a.slice(HTTPS.length);
    if (reste === '') return false;
    // A lone surrogate is no character: the server refuses text that is not UTF-8.
    if (/\p{Cs}/u.test(reste)) return false;
    if (BLANCS.test(reste) || /[#?@\\]/.test(reste)) return false;
    const barre = reste.indexOf('/');
    return autorite_valide(barre < 0 ? reste : reste.slice(0, barre));
  }
  if (!a.startsWith(HTTP)) return false;
  const reste = a.slice(HTTP.length);
  for (const hote of LOCAUX) {
    if (!reste.startsWith(hote)) continue;
    const port = reste.slice(hote.length);
    return port === '' || (port.startsWith(':') && port_valide(port.slice(1)));
  }
  return false;
}

// As the server stores it: blanks around taken off, then every trailing "/". Empty means "no
// service" and is accepted; otherwise null when the rule refuses it.
export function adresse_a_enregistrer(texte: string): string | null {
  const a = texte.replace(/^\p{White_Space}+|\p{White_Space}+$/gu, '').replace(/\/+$/, '');
  return a === '' || adresse_nuage_valide(a) ? a : null;
}
