import { describe, expect, it } from 'vitest';
import { plus_long_que } from './scenes';

// Characters as the server counts them before it cuts a scene's text: Unicode scalar values.
describe('a text longer than n characters', () => {
  it.each<[string, string, number, boolean]>([
    ['as long', 'abc', 3, false],
    ['one more', 'abcd', 3, true],
    ['empty', '', 0, false],
    ['a pair of surrogates is one character', '𝄞𝄞𝄞', 3, false],
    ['one more outside the basic plane', '𝄞𝄞𝄞𝄞', 3, true],
    ['a lone surrogate is one character', '\ud800ab', 3, false],
    ['a lone surrogate before a pair', '\udc00𝄞a', 3, false],
  ])('%s', (_cas, texte, n, attendu) => {
    expect(plus_long_que(texte, n)).toBe(attendu);
  });
});
