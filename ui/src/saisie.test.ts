import { createRoot, createSignal } from 'solid-js';
import { describe, expect, it } from 'vitest';
import { formulaire, reprendre_saisie } from './saisie';

type Sys = { version: string; source: string; canal: string; acces: string[]; paliers: Array<{ nom: string }> };
const lu: Sys = { version: 'v0', source: '', canal: '', acces: [], paliers: [] };

describe('the input over the record as it is now', () => {
  const cas: Array<{ quoi: string; saisie: Partial<Sys>; actuel: Partial<Sys>; attendu: Partial<Sys>; conflits?: string[] }> = [
    { quoi: 'nothing changed anywhere', saisie: {}, actuel: {}, attendu: {} },
    { quoi: 'only the author', saisie: { source: 'Le sang' }, actuel: {}, attendu: { source: 'Le sang' } },
    { quoi: 'only elsewhere', saisie: {}, actuel: { canal: 'les veines' }, attendu: { canal: 'les veines' } },
    {
      quoi: 'each side its own field',
      saisie: { source: 'Le sang' },
      actuel: { canal: 'les veines' },
      attendu: { source: 'Le sang', canal: 'les veines' },
    },
    { quoi: 'both sides the same way', saisie: { source: 'Le sang' }, actuel: { source: 'Le sang' }, attendu: { source: 'Le sang' } },
    {
      quoi: 'both sides their own way: the input stays, named',
      saisie: { source: 'Le sang' },
      actuel: { source: 'Les anciens' },
      attendu: { source: 'Le sang' },
      conflits: ['source'],
    },
    {
      quoi: 'ticks on each side add up',
      saisie: { acces: ['objet'] },
      actuel: { acces: ['contrat'] },
      attendu: { acces: ['contrat', 'objet'] },
    },
    {
      quoi: 'a tick taken off here, another added there',
      saisie: { acces: ['inne'] },
      actuel: { acces: ['appris', 'inne', 'objet'] },
      attendu: { acces: ['inne', 'objet'] },
    },
    {
      quoi: 'a list of records is one value',
      saisie: { paliers: [{ nom: 'Brise' }] },
      actuel: { paliers: [{ nom: 'Tempête' }] },
      attendu: { paliers: [{ nom: 'Brise' }] },
      conflits: ['paliers'],
    },
  ];
  it('takes an object of texts key by key', () => {
    const base = { version: 'v0', champs: { but: '', chef: 'Ryo' } as Record<string, string> };
    const r = reprendre_saisie(
      base,
      { ...base, champs: { but: 'Tenir le port', chef: 'Ryo' } },
      { version: 'v1', champs: { but: '', chef: 'Ryo', faille: 'Le sel' } },
    );
    expect(r).toEqual({ valeur: { version: 'v1', champs: { but: 'Tenir le port', chef: 'Ryo', faille: 'Le sel' } }, conflits: [] });
    const les_deux = reprendre_saisie(
      base,
      { ...base, champs: { but: 'Tenir', chef: 'Ryo' } },
      { version: 'v1', champs: { but: 'Fuir', chef: 'Ryo' } },
    );
    expect(les_deux).toEqual({ valeur: { version: 'v1', champs: { but: 'Tenir', chef: 'Ryo' } }, conflits: ['champs'] });
  });

  for (const c of cas)
    it(c.quoi, () => {
      const base = { ...lu, acces: c.quoi.includes('taken off') ? ['appris', 'inne'] : [] };
      const r = reprendre_saisie(base, { ...base, ...c.saisie }, { ...base, ...c.actuel, version: 'v1' });
      expect(r.valeur).toEqual({ ...base, ...c.attendu, version: 'v1' });
      expect(r.conflits).toEqual(c.conflits ?? []);
    });
});

describe('a form over a record', () => {
  it('shows the record as it is now under the input, and takes a tick as the author made it', () =>
    createRoot((fin) => {
      const [actuel, poser] = createSignal<Sys>({ ...lu });
      const f = formulaire(actuel);
      poser({ ...lu, version: 'v1', acces: ['contrat'], canal: 'les veines' });
      expect(f.valeur()).toMatchObject({ version: 'v1', acces: ['contrat'], canal: 'les veines' });
      f.changer('acces', ['contrat', 'objet']);
      // The contract ticked elsewhere is taken off there: the object ticked here stays alone.
      poser({ ...actuel(), version: 'v2', acces: [] });
      expect(f.valeur().acces).toEqual(['objet']);
      expect(f.a_envoyer()).toMatchObject({ version: 'v2', acces: ['objet'], canal: 'les veines' });
      fin();
    }));

  it('sends the current record under the input, and stops once on a field changed on both sides', () =>
    createRoot((fin) => {
      let actuel: Sys = { ...lu };
      const f = formulaire(() => actuel);
      f.changer('source', 'Le sang des anciens');
      actuel = { ...actuel, version: 'v1', canal: 'les veines' };
      expect(f.a_envoyer()).toEqual({ ...lu, version: 'v1', source: 'Le sang des anciens', canal: 'les veines' });
      actuel = { ...actuel, version: 'v2', source: 'Les anciens' };
      expect(f.a_envoyer()).toBeNull();
      // Asked once: the input stays over what is stored, and goes on the next write.
      expect(f.valeur().source).toBe('Le sang des anciens');
      expect(f.a_envoyer()).toEqual({ ...actuel, source: 'Le sang des anciens' });
      fin();
    }));

  it('keeps the input over the record read again, and takes the record once saved', () =>
    createRoot((fin) => {
      let actuel: Sys = { ...lu };
      const f = formulaire(() => actuel);
      f.changer('acces', ['objet']);
      actuel = { ...lu, version: 'v1', source: 'Le sang des anciens', acces: ['contrat'] };
      f.reprendre();
      expect(f.valeur()).toEqual({ ...actuel, acces: ['contrat', 'objet'] });
      actuel = { ...f.valeur(), version: 'v2' };
      f.enregistre();
      actuel = { ...actuel, version: 'v3', canal: 'le souffle' };
      expect(f.a_envoyer()).toEqual(actuel);
      fin();
    }));
});
