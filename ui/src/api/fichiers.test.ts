import { createRoot, createSignal } from 'solid-js';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { image_api, image_api_etat } from './fichiers';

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

  it("says the server's error once its answer has come, and nothing while a picture is awaited", async () => {
    urls();
    const reponses = new Map<string, (r: Response) => void>();
    vi.stubGlobal('fetch', (adresse: string) => new Promise<Response>((ok) => reponses.set(adresse, ok)));
    const non_dessinee = () => new Response('{"code":"image_non_dessinee","message":"x"}', { status: 422 });
    await createRoot(async (fin) => {
      const [adresse, poser] = createSignal<string | null>('/api/lourde');
      const image = image_api_etat(adresse);
      await attendre(() => reponses.has('/api/lourde'));
      expect([image.url(), image.erreur()]).toEqual([null, null]);
      reponses.get('/api/lourde')!(non_dessinee());
      await attendre(() => image.erreur() !== null);
      expect(image.erreur()?.code).toBe('image_non_dessinee');
      expect(image.url()).toBeNull();
      // Another picture asked: the error goes at once, nothing is said while it comes.
      poser('/api/legere');
      expect(image.erreur()).toBeNull();
      await attendre(() => reponses.has('/api/legere'));
      reponses.get('/api/legere')!(new Response('png'));
      await attendre(() => image.url() !== null);
      expect(image.erreur()).toBeNull();
      fin();
    });
  });
});
