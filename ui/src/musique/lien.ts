// A pasted music link read into the one thing the embedded player needs: its service, kind and
// id. The player's address is then built from those three alone, on a fixed host, so that no part
// of the pasted text ever reaches the page.

export type Service = 'youtube' | 'spotify' | 'deezer';
export type Genre = 'playlist' | 'video' | 'album' | 'track' | 'artist';

export interface Lecteur {
  service: Service;
  genre: Genre;
  id: string;
}

// The hosts the embedded players come from; the page's content policy allows exactly these frames.
export const HOTES_LECTEURS = ['https://www.youtube-nocookie.com', 'https://open.spotify.com', 'https://widget.deezer.com'];

const HOTES_YOUTUBE = new Set(['youtube.com', 'www.youtube.com', 'm.youtube.com', 'music.youtube.com']);
const COURT_YOUTUBE = 'youtu.be';
const HOTES_SPOTIFY = new Set(['open.spotify.com']);
const HOTES_DEEZER = new Set(['deezer.com', 'www.deezer.com']);
const GENRES_SPOTIFY_DEEZER: readonly Genre[] = ['playlist', 'album', 'track', 'artist'];

const ID = /^[A-Za-z0-9_-]{1,64}$/;
const ID_SPOTIFY = /^[A-Za-z0-9]{1,64}$/;
const ID_DEEZER = /^[0-9]{1,20}$/;
// A language segment of a Deezer address: "fr", "en", "pt-br"…
const LANGUE_DEEZER = /^[a-z]{2}(-[a-z]{2})?$/;

interface Decoupe {
  hote: string;
  segments: string[];
  requete: URLSearchParams;
}

// Scheme (http, https or none), host and path as written: lower case only, no user, no port.
function decouper(lien: string): Decoupe | null {
  const m = /^(?:https?:\/\/)?([a-z0-9.-]+)(\/[^?#\s]*)?(\?[^#\s]*)?(#\S*)?$/.exec(lien);
  if (!m) return null;
  const chemin = m[2] ?? '';
  const segments = chemin.split('/').filter((s) => s !== '');
  return { hote: m[1], segments, requete: new URLSearchParams(m[3] ?? '') };
}

function youtube(d: Decoupe): Lecteur | null {
  const liste = d.requete.get('list');
  if (liste !== null) return ID.test(liste) ? { service: 'youtube', genre: 'playlist', id: liste } : null;
  if (d.hote === COURT_YOUTUBE) {
    const [video, ...reste] = d.segments;
    return reste.length === 0 && video !== undefined && ID.test(video) ? { service: 'youtube', genre: 'video', id: video } : null;
  }
  const v = d.requete.get('v');
  if (d.segments.length === 1 && d.segments[0] === 'watch' && v !== null && ID.test(v))
    return { service: 'youtube', genre: 'video', id: v };
  return null;
}

function spotify(d: Decoupe): Lecteur | null {
  const s = d.segments[0]?.startsWith('intl-') ? d.segments.slice(1) : d.segments;
  if (s.length !== 2) return null;
  const [genre, id] = s as [Genre, string];
  return GENRES_SPOTIFY_DEEZER.includes(genre) && ID_SPOTIFY.test(id) ? { service: 'spotify', genre, id } : null;
}

function deezer(d: Decoupe): Lecteur | null {
  const s = d.segments.length === 3 && LANGUE_DEEZER.test(d.segments[0]) ? d.segments.slice(1) : d.segments;
  if (s.length !== 2) return null;
  const [genre, id] = s as [Genre, string];
  return GENRES_SPOTIFY_DEEZER.includes(genre) && ID_DEEZER.test(id) ? { service: 'deezer', genre, id } : null;
}

// The player of a pasted link, or null when the link is not one the panel knows.
export function lire_lien(texte: string): Lecteur | null {
  const d = decouper(texte.trim());
  if (!d) return null;
  if (HOTES_YOUTUBE.has(d.hote) || d.hote === COURT_YOUTUBE) return youtube(d);
  if (HOTES_SPOTIFY.has(d.hote)) return spotify(d);
  if (HOTES_DEEZER.has(d.hote)) return deezer(d);
  return null;
}

// The embedded player's address, from the checked service, kind and id only.
export function adresse_lecteur(l: Lecteur): string | null {
  const id = encodeURIComponent(l.id);
  switch (l.service) {
    case 'youtube':
      if (!ID.test(l.id)) return null;
      return l.genre === 'playlist' ? `${HOTES_LECTEURS[0]}/embed/videoseries?list=${id}` : `${HOTES_LECTEURS[0]}/embed/${id}`;
    case 'spotify':
      if (!ID_SPOTIFY.test(l.id) || !GENRES_SPOTIFY_DEEZER.includes(l.genre)) return null;
      return `${HOTES_LECTEURS[1]}/embed/${l.genre}/${id}`;
    case 'deezer':
      if (!ID_DEEZER.test(l.id) || !GENRES_SPOTIFY_DEEZER.includes(l.genre)) return null;
      return `${HOTES_LECTEURS[2]}/widget/auto/${l.genre}/${id}`;
  }
}
