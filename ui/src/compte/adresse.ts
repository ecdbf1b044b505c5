// The cloud service's address, checked here by the server's own rule before anything is sent:
// https and a URI as RFC 3986 writes it (a character outside ASCII standing for its
// percent-encoded bytes), with a host (a name, an IPv4 address or an IPv6 literal) and no user,
// query or fragment; or http to this computer only (127.0.0.1, localhost or [::1]). A host name
// holds no percent escape; it is read by one rule in its ASCII form (for one written with
// characters outside ASCII, its IDNA form as the browser reads it): labels of letters, digits and
// hyphens, with the lengths and the "xn--" form checked (nom_ascii_valide). No blank or control
// character anywhere; a port, if any, from 1 to 65535. Both sides run
// types/tests/adresses_nuage.json.
const BLANCS = /\p{White_Space}/u;
const CONTROLES = /\p{Cc}/u;
const HTTPS = 'https://';
const HTTP = 'http://';
const LOCAUX = ['127.0.0.1', 'localhost', '[::1]'];

// RFC 3986's pieces: a host name, then the path's segments (which may hold ":" and "@").
const ECHAPPE = '%[0-9A-Fa-f]{2}';
const HORS_ASCII = '[^\\x00-\\x7f]';
const NOM = `(?:[A-Za-z0-9\\-._~!$&'()*+,;=]|${HORS_ASCII})+`;
const SEGMENT = `(?:[A-Za-z0-9\\-._~!$&'()*+,;=:@]|${ECHAPPE}|${HORS_ASCII})*`;
const ADRESSE_HTTPS = new RegExp(`^(${NOM}|\\[[^\\]]*\\])(?::([^/]*))?((?:/${SEGMENT})*)$`, 'u');

// One to five digits, from 1 to 65535.
function port_valide(chiffres: string): boolean {
  return /^[0-9]{1,5}$/.test(chiffres) && Number(chiffres) >= 1 && Number(chiffres) <= 65535;
}

// RFC 3986's IPv6address: eight groups of one to four hex digits, the last two of which an IPv4
// address may stand for, and one "::" at most for one or more groups of zeros.
function ipv6_valide(texte: string): boolean {
  const octet = '(?:25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])';
  const ipv4 = new RegExp(`^(.*:)${octet}(?:\\.${octet}){3}$`).exec(texte);
  const groupes = ipv4 ? `${ipv4[1]}0:0` : texte;
  const moities = groupes.split('::');
  if (moities.length > 2) return false;
  const liste = (m: string) => (m === '' ? [] : m.split(':'));
  const lues = moities.map(liste);
  if (!lues.flat().every((g) => /^[0-9A-Fa-f]{1,4}$/.test(g))) return false;
  const n = lues.flat().length;
  return moities.length === 2 ? n <= 7 : n === 8;
}

// The one rule on a host name in ASCII form, whatever script it was written in: at most 253
// characters, labels of 1 to 63 letters, digits and hyphens, no hyphen at either end, and an
// "xn--" label only when it is the ASCII form of an internationalised one (the browser's reader
// refuses one that is not).
function nom_ascii_valide(ascii: string): boolean {
  if (ascii.length > 253) return false;
  return ascii.split('.').every((e) => {
    if (!/^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$/.test(e)) return false;
    if (!/^xn--/i.test(e)) return true;
    try {
      return new URL(`https://${e}/`).hostname === e.toLowerCase();
    } catch {
      return false;
    }
  });
}

// An internationalised name's ASCII form (IDNA, as the browser reads it), read by the same rule.
// IDNA also refuses, in such a name, a label with a hyphen at either end or two in third and
// fourth place, which the browser's reader lets through: the server's refuses them.
function nom_international_valide(hote: string): boolean {
  const etiquettes = hote.normalize('NFKC').split(/[.\u3002]/u);
  if (etiquettes.some((e) => e.startsWith('-') || e.endsWith('-') || e.slice(2, 4) === '--')) return false;
  let ascii: string;
  try {
    ascii = new URL(`https://${hote}/`).hostname;
  } catch {
    return false;
  }
  return nom_ascii_valide(ascii);
}

export function adresse_nuage_valide(a: string): boolean {
  // A lone surrogate is no character: the server refuses text that is not UTF-8.
  if (/\p{Cs}/u.test(a) || BLANCS.test(a) || CONTROLES.test(a)) return false;
  if (a.startsWith(HTTPS)) {
    const lue = ADRESSE_HTTPS.exec(a.slice(HTTPS.length));
    if (!lue) return false;
    const [, hote, port] = lue;
    if (hote.startsWith('[') && !ipv6_valide(hote.slice(1, -1))) return false;
    if (!hote.startsWith('[')) {
      const international = new RegExp(HORS_ASCII, 'u').test(hote);
      if (!(international ? nom_international_valide(hote) : nom_ascii_valide(hote))) return false;
    }
    return port === undefined || port_valide(port);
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
