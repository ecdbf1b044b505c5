import { createRoot, createSignal } from 'solid-js';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { image_api } from './fichiers';

// Object URLs as jsdom lacks them: each made is numbered, each revoked is noted.
function urls() {
  let n = 0;
  const revoquees: string[] = [];
  URL.createObjectURL = () => `blob:essai/${++n}`;
  URL.revokeObjectURL = (u: string) => void revoquees.push(u);
  return revoquees;
}

const attendre = async (condition: () => boolean) => {
  for (let i = 0; i < 200 && !condition(); i++) await new Promise((ok) => setTimeout(ok, 5));
};

describe('pictures of the API', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    localStorage.clear();
  });

  it('fetches each picture with the session header and releases every object URL it made', async () => {
    localStorage.setItem('zarn-jeton', 'jeton-de-session');
    const revoquees = urls();
    const demandes: Array<[string, string | undefined]> = [];
    vi.stubGlobal('fetch', async (adresse: string, init: RequestInit) => {
      demandes.push([adresse, (init.headers as Record<string, string>)['x-zarn-jeton']]);
      return adresse.endsWith('/absente') ? new Response('{"code":"introuvable","message":"x"}', { status: 404 }) : new Response('png');
    });
    await createRoot(async (fin) => {
      const [adresse, poser] = createSignal<string | null>('/api/a');
      const url = image_api(adresse);
      await attendre(() => url() !== null);
      expect(url()).toBe('blob:essai/1');
      // The next picture replaces the previous one once it has come.
      poser('/api/b');
      expect(url()).toBe('blob:essai/1');
      await attendre(() => url() === 'blob:essai/2');
      expect(revoquees).toEqual(['blob:essai/1']);
      poser('/api/absente');
      await attendre(() => url() === null);
      expect(revoquees).toEqual(['blob:essai/1', 'blob:essai/2']);
      poser('/api/c');
      await attendre(() => url() !== null);
      fin();
      expect(revoquees).toEqual(['blob:essai/1', 'blob:essai/2', 'blob:essai/3']);
    });
    expect(demandes).toEqual([
      ['/api/a', 'jeton-de-session'],
      ['/api/b', 'jeton-de-session'],
      ['/api/absente', 'jeton-de-session'],
      ['/api/c', 'jeton-de-session'],
    ]);
  });
});
