// @vitest-environment node
// The proxy's addresses; a real call through it to a real zarn is in e2e/mandataire.test.ts.
import { describe, expect, it } from 'vitest';
import { mandataire_zarn } from './mandataire';

describe('dev proxy', () => {
  it.each([['ftp://127.0.0.1:1/?k=a'], ['http://127.0.0.1:1/'], ['pas une adresse']])('refuses %s', (a) => {
    expect(() => mandataire_zarn(a)).toThrow('ZARN_ADRESSE');
  });
  it('is off without an address', () => {
    expect(mandataire_zarn(undefined)).toBeUndefined();
  });
});
