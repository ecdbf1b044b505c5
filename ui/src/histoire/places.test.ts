import { createRoot } from 'solid-js';
import { describe, expect, it } from 'vitest';
import type { Reponse } from '../api/client';
import type { PlaceDeLIdee } from '../api/histoire';
import type { Id } from '../routes';
import { traduire } from '../traduction';
import { places_a_la_demande } from './places';

// A read of places that the test answers when it wants, and that records what was asked.
function lecture() {
  const appels: Array<{ m: Id; ids: Id[]; repondre: (r: Reponse<PlaceDeLIdee[]>) => void }> = [];
  const lire = (m: Id, ids: readonly Id[]) => new Promise<Reponse<PlaceDeLIdee[]>>((ok) => appels.push({ m, ids: [...ids], repondre: ok }));
  return { appels, lire };
}

const tour = () => new Promise<void>((ok) => setTimeout(ok, 0));
const chapitre = (id: string) => ({ niveau: 'chapitre' as const, id });

describe('places of a list of idea cards', () => {
  it('reads the cards drawn together in one request, each idea once, and keeps a placement', async () => {
    const { appels, lire } = lecture();
    const p = createRoot(() => places_a_la_demande(() => '7', lire));
    for (const i of ['1', '2', '3', '2']) p.demander(i);
    await tour();
    expect(appels.map((a) => [a.m, a.ids])).toEqual([['7', ['1', '2', '3']]]);
    expect(p.de('1')).toBeUndefined();
    // The project no longer has idea 3.
    appels[0].repondre({
      ok: true,
      valeur: [
        { idee: '1', place: chapitre('4') },
        { idee: '2', place: null },
      ],
    });
    await tour();
    expect(p.de('1')).toEqual({ ok: true, valeur: chapitre('4') });
    expect(p.de('2')).toEqual({ ok: true, valeur: null });
    expect(p.de('3')).toEqual({ ok: false, erreur: { code: 'introuvable', message: traduire('erreur.introuvable') } });
    // Asked again, nothing is read again; a placement's answer shows at once.
    p.demander('1');
    p.poser('2', chapitre('5'));
    await tour();
    expect(appels).toHaveLength(1);
    expect(p.de('2')).toEqual({ ok: true, valeur: chapitre('5') });
    // Cards drawn later (the next page) make one request of their own.
    for (const i of ['8', '9']) p.demander(i);
    await tour();
    expect(appels.map((a) => a.ids)).toEqual([
      ['1', '2', '3'],
      ['8', '9'],
    ]);
  });

  it('gives each card a failed read, and reads again once forgotten, dropping a late answer', async () => {
    const { appels, lire } = lecture();
    const p = createRoot(() => places_a_la_demande(() => '1', lire));
    p.demander('1');
    p.demander('2');
    await tour();
    const refus = { ok: false as const, erreur: { code: 'hors_ligne', message: 'Zarn ne répond pas.' } };
    appels[0].repondre(refus);
    await tour();
    expect([p.de('1'), p.de('2')]).toEqual([refus, refus]);

    p.oublier();
    expect(p.de('1')).toBeUndefined();
    p.demander('1');
    await tour();
    expect(appels.map((a) => a.ids)).toEqual([['1', '2'], ['1']]);
    // Forgotten again before this answer came: the answer is not kept.
    p.oublier();
    appels[1].repondre({ ok: true, valeur: [{ idee: '1', place: null }] });
    await tour();
    expect(p.de('1')).toBeUndefined();
  });

  it('splits a long list into reads the server takes', async () => {
    const { appels, lire } = lecture();
    const p = createRoot(() => places_a_la_demande(() => '1', lire));
    for (let i = 1; i <= 450; i++) p.demander(String(i));
    await tour();
    appels[0].repondre({ ok: true, valeur: [] });
    await tour();
    appels[1].repondre({ ok: true, valeur: [] });
    await tour();
    expect(appels.map((a) => a.ids.length)).toEqual([200, 200, 50]);
  });
});
