import { describe, expect, it } from 'vitest';
import { adresse_lecteur, HOTES_LECTEURS, lire_lien } from './lien';

const LISTE = 'PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG';
const SP = '37i9dQZF1DXcBWIGoYBM5M';

describe('lire_lien', () => {
  it.each([
    // YouTube and YouTube Music: the list wins over a video, with or without the scheme.
    [`https://www.youtube.com/playlist?list=${LISTE}`, `https://www.youtube-nocookie.com/embed/videoseries?list=${LISTE}`],
    [`https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=${LISTE}`, `https://www.youtube-nocookie.com/embed/videoseries?list=${LISTE}`],
    [`https://music.youtube.com/playlist?list=${LISTE}&si=abc`, `https://www.youtube-nocookie.com/embed/videoseries?list=${LISTE}`],
    [`m.youtube.com/watch?v=dQw4w9WgXcQ`, 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ'],
    [`youtube.com/watch?v=dQw4w9WgXcQ&t=42`, 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ'],
    [`http://youtu.be/dQw4w9WgXcQ?si=x`, 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ'],
    [`https://youtu.be/dQw4w9WgXcQ?list=${LISTE}`, `https://www.youtube-nocookie.com/embed/videoseries?list=${LISTE}`],
    [`  https://music.youtube.com/watch?v=dQw4w9WgXcQ  `, 'https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ'],
    // Spotify: kind and id, a language segment skipped, the query dropped.
    [`https://open.spotify.com/playlist/${SP}?si=1234`, `https://open.spotify.com/embed/playlist/${SP}`],
    [`https://open.spotify.com/intl-fr/album/${SP}`, `https://open.spotify.com/embed/album/${SP}`],
    [`open.spotify.com/track/${SP}`, `https://open.spotify.com/embed/track/${SP}`],
    [`https://open.spotify.com/artist/${SP}/`, `https://open.spotify.com/embed/artist/${SP}`],
    // Deezer: with or without www, an optional language.
    ['https://www.deezer.com/fr/playlist/1479458365', 'https://widget.deezer.com/widget/auto/playlist/1479458365'],
    ['https://deezer.com/album/302127', 'https://widget.deezer.com/widget/auto/album/302127'],
    ['www.deezer.com/en-gb/track/3135556', 'https://widget.deezer.com/widget/auto/track/3135556'],
    ['https://www.deezer.com/artist/27?utm=1', 'https://widget.deezer.com/widget/auto/artist/27'],
  ])('%s', (lien, attendu) => {
    const l = lire_lien(lien);
    expect(l).not.toBeNull();
    expect(adresse_lecteur(l!)).toBe(attendu);
  });

  it.each([
    '',
    'bonjour',
    // Another kind, app links, another site, capitals, no list, no kind.
    `https://open.spotify.com/show/${SP}`,
    `https://open.spotify.com/episode/${SP}`,
    `https://open.spotify.com/intl-fr/${SP}`,
    `https://open.spotify.com/intl-fr`,
    `spotify:playlist:${SP}`,
    `https://open.spotify.com/embed/playlist/${SP}`,
    `https://open.spotify.com/playlist/${SP}/extra`,
    `https://open.spotify.com/playlist/a"onload="x`,
    `HTTPS://WWW.YOUTUBE.COM/playlist?list=${LISTE}`,
    `https://WWW.youtube.com/playlist?list=${LISTE}`,
    'https://www.youtube.com/playlist',
    'https://www.youtube.com/',
    'https://www.youtube.com/watch',
    'https://www.youtube.com/watch?v=',
    'https://www.youtube.com/watch?v=a/../../x',
    'https://www.youtube.com/playlist?list=a%22b',
    'https://youtu.be/',
    'https://youtu.be/abc/def',
    'https://www.youtube.com.evil.example/playlist?list=PL1',
    'https://evil.example/?u=https://www.youtube.com/playlist?list=PL1',
    'https://user@www.youtube.com/watch?v=dQw4w9WgXcQ',
    'https://www.youtube.com:8443/watch?v=dQw4w9WgXcQ',
    'javascript:alert(1)',
    'ftp://www.deezer.com/playlist/1',
    'https://www.deezer.com/fr/podcast/1',
    'https://www.deezer.com/playlist/abc',
    'https://www.deezer.com/fr/playlist',
    'https://deezer.page.link/abc',
    'https://soundcloud.com/x/sets/y',
    `https://www.youtube.com/watch?v=${'a'.repeat(65)}`,
  ])('refuses %j', (lien) => {
    expect(lire_lien(lien)).toBeNull();
  });
});

describe('adresse_lecteur', () => {
  it('builds addresses on the fixed hosts only, and refuses an id it did not check', () => {
    expect(adresse_lecteur({ service: 'youtube', genre: 'video', id: 'a/b' })).toBeNull();
    expect(adresse_lecteur({ service: 'spotify', genre: 'playlist', id: 'x?y' })).toBeNull();
    expect(adresse_lecteur({ service: 'deezer', genre: 'video', id: '12' })).toBeNull();
    const a = adresse_lecteur(lire_lien(`https://open.spotify.com/playlist/${SP}`)!)!;
    expect(HOTES_LECTEURS.some((h) => a.startsWith(h + '/'))).toBe(true);
  });
});
