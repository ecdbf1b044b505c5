import { createComponent } from 'solid-js';
import { render } from 'solid-js/web';
import { describe, expect, it } from 'vitest';
import { decouper_extrait, Extrait, type Morceau } from './extrait';

const o = '\u0002';
const f = '\u0003';
const texte = (t: string): Morceau => ({ texte: t, trouve: false });
const trouve = (t: string): Morceau => ({ texte: t, trouve: true });

describe('search excerpt', () => {
  it.each<[string, string, Morceau[]]>([
    ['plain text', 'la lame parle', [texte('la lame parle')]],
    ['empty', '', []],
    ['a match inside', `la ${o}lame${f} parle`, [texte('la '), trouve('lame'), texte(' parle')]],
    ['a match at the start', `${o}Kiri${f} dort`, [trouve('Kiri'), texte(' dort')]],
    ['a match at the end', `pour ${o}Kiri${f}`, [texte('pour '), trouve('Kiri')]],
    ['the whole text', `${o}Kiri${f}`, [trouve('Kiri')]],
    ['two matches', `${o}a${f} et ${o}b${f}`, [trouve('a'), texte(' et '), trouve('b')]],
    ['matches side by side join', `${o}ob${f}${o}sidienne${f}`, [trouve('obsidienne')]],
    ['an empty match vanishes', `a${o}${f}b`, [texte('ab')]],
    ['an unclosed match runs to the end', `la ${o}lame parle`, [texte('la '), trouve('lame parle')]],
    ['a stray closing mark is dropped', `la${f} lame`, [texte('la lame')]],
    ['an opening mark inside a match is dropped', `${o}la ${o}lame${f} parle`, [trouve('la lame'), texte(' parle')]],
    ['a closing mark alone', f, []],
    [
      'markup stays text',
      `<b>${o}Kiri${f}</b> &amp; <script>x</script>`,
      [texte('<b>'), trouve('Kiri'), texte('</b> &amp; <script>x</script>')],
    ],
    ['characters beyond the basic plane stay whole', `${o}🗡️${f}é`, [trouve('🗡️'), texte('é')]],
  ])('%s', (_nom, extrait, attendu) => {
    expect(decouper_extrait(extrait)).toEqual(attendu);
  });
});

describe('search excerpt on the page', () => {
  it('draws matches as marks and markup as text', () => {
    const hote = document.createElement('div');
    const fin = render(() => createComponent(Extrait, { texte: `<img src=x onerror=alert(1)> ${o}Kiri${f} <b>dort</b>` }), hote);
    expect(hote.querySelector('img, b')).toBeNull();
    expect([...hote.querySelectorAll('mark')].map((m) => m.textContent)).toEqual(['Kiri']);
    expect(hote.textContent).toBe('<img src=x onerror=alert(1)> Kiri <b>dort</b>');
    fin();
  });
});
