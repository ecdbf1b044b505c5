import { afterEach, describe, expect, it, vi } from 'vitest';
import { est_svg_donnees, prendre_rendu, RENDUS_GARDES, svg_de_donnees } from './rendu_embleme';

const SVG = '<svg xmlns="http://www.w3.org/2000/svg"><rect width="1" height="1"/></svg>';
const b64 = (t: string) => btoa(String.fromCharCode(...new TextEncoder().encode(t)));
const texte = (o: Uint8Array | null) => (o ? new TextDecoder().decode(o) : null);

describe("an emblem's SVG data URL", () => {
  it.each([
    ['base64', `data:image/svg+xml;base64,${b64(SVG)}`, SVG],
    ['percent-encoded', `data:image/svg+xml,${encodeURIComponent(SVG)}`, SVG],
    ['raw text', `data:image/svg+xml;utf8,${SVG}`, SVG],
    ['charset then base64', `data:image/svg+xml;charset=utf-8;base64,${b64('é')}`, 'é'],
    ['letter case and blanks', `DATA:Image/SVG+XML ;BASE64,${b64(SVG)}`, SVG],
    ['escaped header', `data:image/svg%2Bxml;base64,${b64(SVG)}`, SVG],
    ['tabs and line breaks dropped', `data:image/svg+xml;base64,\n${b64(SVG).slice(0, 8)}\t${b64(SVG).slice(8)}`, SVG],
    ['bytes that are no UTF-8', 'data:image/svg+xml,%FF%FE', '\uFFFD\uFFFD'],
  ])('is read as the server reads it: %s', (_, adresse, attendu) => {
    expect(est_svg_donnees(adresse)).toBe(true);
    expect(texte(svg_de_donnees(adresse))).toBe(attendu);
  });

  it.each([
    ['bad base64', 'data:image/svg+xml;base64,@@@'],
    ['bad escape', 'data:image/svg+xml,%G0'],
  ])('cannot be decoded: %s', (_, adresse) => {
    expect(est_svg_donnees(adresse)).toBe(true);
    expect(svg_de_donnees(adresse)).toBeNull();
  });

  it.each([
    'data:image/png;base64,iVBORw0KGgo=',
    'data:image/svg+xmlz,<svg/>',
    'data:text/plain,<svg/>',
    'image/svg+xml,<svg/>',
    'data:image/svg+xml',
  ])('is not one: %s', (adresse) => {
    expect(est_svg_donnees(adresse)).toBe(false);
  });
});

describe('drawings of SVG emblems kept page-wide', () => {
  afterEach(() => vi.unstubAllGlobals());

  // The server: a PNG for each SVG, or the answer the test gives; object URLs numbered.
  function serveur(reponse: (svg: string) => Response = () => new Response('png', { headers: { 'content-type': 'image/png' } })) {
    const envoyes: Array<{ adresse: string; svg: string }> = [];
    const revoquees: string[] = [];
    let n = 0;
    URL.createObjectURL = () => `blob:essai/${++n}`;
    URL.revokeObjectURL = (u: string) => void revoquees.push(u);
    vi.stubGlobal('fetch', async (adresse: string, init: RequestInit) => {
      // jsdom's Blob is read by its FileReader only.
      const svg = await new Promise<string>((ok) => {
        const l = new FileReader();
        l.onload = () => ok(l.result as string);
        l.readAsText(init.body as Blob);
      });
      envoyes.push({ adresse, svg });
      expect(init.method).toBe('POST');
      return reponse(svg);
    });
    return { envoyes, revoquees };
  }

  it('asks the server once per picture, shows its PNG, and lets go of the oldest past the bound', async () => {
    const { envoyes, revoquees } = serveur();
    const adresse = (i: number) => `data:image/svg+xml;base64,${b64(`<svg id="a${i}"/>`)}`;
    const premiere = prendre_rendu(adresse(0));
    const encore = prendre_rendu(adresse(0));
    expect(await premiere.promesse).toEqual({ ok: true, url: 'blob:essai/1' });
    expect(await encore.promesse).toEqual({ ok: true, url: 'blob:essai/1' });
    expect(envoyes).toEqual([{ adresse: '/api/rendus/svg?cote=256', svg: '<svg id="a0"/>' }]);
    premiere.rendre();
    // Shown again later (a redraw): no new request.
    const plus_tard = prendre_rendu(adresse(0));
    expect(await plus_tard.promesse).toEqual({ ok: true, url: 'blob:essai/1' });
    plus_tard.rendre();
    // Past the bound the oldest goes; one still shown is released only once no longer shown.
    for (let i = 1; i <= RENDUS_GARDES; i++) {
      const p = prendre_rendu(adresse(i));
      await p.promesse;
      p.rendre();
    }
    expect(envoyes.length).toBe(RENDUS_GARDES + 1);
    expect(revoquees).toEqual([]);
    encore.rendre();
    expect(revoquees).toEqual(['blob:essai/1']);
    encore.rendre();
    expect(revoquees).toEqual(['blob:essai/1']);
    // Let go, so asked again.
    const revenue = prendre_rendu(adresse(0));
    expect(await revenue.promesse).toEqual({ ok: true, url: `blob:essai/${RENDUS_GARDES + 2}` });
    revenue.rendre();
    expect(envoyes.length).toBe(RENDUS_GARDES + 2);
  });

  it("keeps the server's refusal, asks again after no answer, and posts nothing it cannot decode", async () => {
    let coupe = true;
    const { envoyes } = serveur((svg) =>
      svg.includes('lourd')
        ? new Response(JSON.stringify({ code: 'image_non_dessinee', message: 'x' }), { status: 422 })
        : coupe
          ? new Response('', { status: 502 })
          : new Response('png'),
    );
    const lourd = `data:image/svg+xml,${encodeURIComponent('<svg id="lourd"/>')}`;
    for (let i = 0; i < 2; i++) {
      const p = prendre_rendu(lourd);
      const r = await p.promesse;
      p.rendre();
      expect(r.ok).toBe(false);
      if (!r.ok) expect(r.erreur.code).toBe('image_non_dessinee');
    }
    expect(envoyes.length).toBe(1);
    const passager = `data:image/svg+xml,${encodeURIComponent('<svg id="passager"/>')}`;
    const sans_reponse = prendre_rendu(passager);
    expect((await sans_reponse.promesse).ok).toBe(false);
    sans_reponse.rendre();
    coupe = false;
    const ensuite = prendre_rendu(passager);
    expect((await ensuite.promesse).ok).toBe(true);
    ensuite.rendre();
    expect(envoyes.length).toBe(3);
    const illisible = prendre_rendu('data:image/svg+xml;base64,@@@');
    expect((await illisible.promesse).ok).toBe(false);
    illisible.rendre();
    expect(envoyes.length).toBe(3);
  });
});
