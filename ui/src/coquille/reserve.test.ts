import { describe, expect, it } from 'vitest';
import { hauteur_flottants, pas_pour_degager } from './reserve';

const boite = (top: number, height: number) => ({ top, height }) as DOMRect;

describe('the band at the bottom of the view', () => {
  it.each<[string, DOMRect[], number]>([
    ['nothing floats', [], 0],
    ['the corner', [boite(780, 48)], 64],
    // The music pill above the corner on a phone: the highest gives the band.
    ['the pill above the corner', [boite(788, 48), boite(732, 48.4)], 112],
    ['the agent sheet on a phone', [boite(788, 48), boite(192, 532)], 652],
    // The side panel of a wide screen reaches the view's top: it is beside the page.
    ['a side panel', [boite(780, 48), boite(0, 730)], 64],
    ['a part not laid out', [boite(780, 48), boite(500, 0)], 64],
    ['a part below the view', [boite(780, 48), boite(900, 48)], 64],
  ])('%s', (_nom, boites, attendu) => {
    expect(hauteur_flottants(boites, 844)).toBe(attendu);
  });
});

describe('a focused control kept clear of the band', () => {
  it.each<[string, [number, number], number]>([
    ['above the band', [100, 200], 0],
    ['ending on its edge', [600, 700], 0],
    ['its lower part in the band', [650, 720], 20],
    ['wholly under it', [750, 800], 100],
    ['below the view', [1200, 1250], 550],
    // Taller than the part of the view above the band: its top goes to the view's top.
    ['taller than the free part, its top shown', [300, 1100], 300],
    ['taller, its top already above the view', [-50, 1100], 0],
    ['taller, its top above the view and its end above the band', [-400, 500], 0],
  ])('%s', (_nom, [haut, bas], attendu) => {
    expect(pas_pour_degager(haut, bas, 700)).toBe(attendu);
  });

  // From the keyboard, a tall control always shows its top at the view's top; others as above.
  it.each<[string, [number, number], number]>([
    ['its lower part in the band', [650, 720], 20],
    ['above the band', [100, 200], 0],
    ['taller, its top in the view', [300, 1100], 300],
    ['taller, its top above the view (the browser centred it)', [-300, 606], -300],
    ['taller, its top at the view top', [0, 1100], 0],
  ])('from the keyboard: %s', (_nom, [haut, bas], attendu) => {
    expect(pas_pour_degager(haut, bas, 700, true)).toBe(attendu);
  });
});
