import { afterEach, describe, expect, it } from 'vitest';
import { jeton_de_requete, jeton_session, prendre_jeton } from './jeton';

describe('session token', () => {
  afterEach(() => {
    localStorage.clear();
    history.replaceState(null, '', '/');
  });

  it.each<[string, string | null]>([
    ['?k=abc', 'abc'],
    ['?a=1&k=abc', 'abc'],
    ['?k&k=abc', 'abc'],
    ['?k=abc&k=autre', 'abc'],
    ['?k=', ''],
    ['?K=abc', null],
    ['?kk=abc', null],
    ['', null],
    ['?k=a%2Db', 'a%2Db'],
  ])('reads %j as the server does', (recherche, attendu) => {
    expect(jeton_de_requete(recherche)).toBe(attendu);
  });

  it('takes the token out of the start address, keeps it, and leaves the fragment', () => {
    history.replaceState(null, '', '/?k=jeton-43#/ouvrir-zarn?f=%2Ftmp%2Fa.zarn');
    prendre_jeton(window);
    expect(jeton_session()).toBe('jeton-43');
    expect(location.search).toBe('');
    expect(location.hash).toBe('#/ouvrir-zarn?f=%2Ftmp%2Fa.zarn');
    expect(document.cookie).toBe('');

    // A later page of the same origin, without the address's token, still has it.
    history.replaceState(null, '', '/#/m/1');
    prendre_jeton(window);
    expect(jeton_session()).toBe('jeton-43');
  });
});
