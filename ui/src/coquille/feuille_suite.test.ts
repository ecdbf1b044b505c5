import { afterEach, describe, expect, it, vi } from 'vitest';

afterEach(() => {
  document.head.replaceChildren();
  vi.resetModules();
});

const page = () => {
  document.head.innerHTML =
    '<link rel="stylesheet" href="/styles-a.css">' +
    '<template id="feuille-suite"><link rel="stylesheet" href="/styles-suite-b.css" integrity="sha384-x"></template>' +
    '<link rel="stylesheet" href="/styles-fin-c.css">';
};

describe('the sheet of the other screens', () => {
  it('is put between the first screen’s two sheets, with its digest, once, and waited for until it came', async () => {
    page();
    const { feuille_suite } = await import('./feuille_suite');
    let prete = false;
    const attente = feuille_suite().then(() => (prete = true));
    expect(feuille_suite()).toBe(feuille_suite());
    const liens = [...document.head.querySelectorAll('link')];
    expect(liens.map((l) => l.getAttribute('href'))).toEqual(['/styles-a.css', '/styles-suite-b.css', '/styles-fin-c.css']);
    expect(liens[1].getAttribute('integrity')).toBe('sha384-x');
    await Promise.resolve();
    expect(prete).toBe(false);
    liens[1].dispatchEvent(new Event('load'));
    await attente;
  });

  it.each(['load', 'error'])('lets the screens be drawn after a %s', async (evenement) => {
    page();
    const { feuille_suite } = await import('./feuille_suite');
    const attente = feuille_suite();
    document.head.querySelectorAll('link')[1].dispatchEvent(new Event(evenement));
    await expect(attente).resolves.toBeUndefined();
  });

  it('is nothing to wait for where the page has none', async () => {
    const { feuille_suite } = await import('./feuille_suite');
    await expect(feuille_suite()).resolves.toBeUndefined();
  });
});
