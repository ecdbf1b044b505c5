import { createEffect, createMemo, createSignal, onCleanup, onMount } from 'solid-js';
import { fermer_flux_rythme, ouvrir_flux_rythme, type EvenementRythme } from '../api/flux';
import { utiliser_zarn } from '../contexte';
import type { Rythme } from '../reglages/locaux';

// The frame beats at this fixed pace when the machine's sound cannot be heard.
export const PAS_FIXE_MS = 625;
const FRAPPE_MS = 2500;
const IMPULSION_MS = 260;
const ECLAIR_MS = 380;
const ONOMATOPEE_MS = 700;

// The last state the stream gave ("ecoute", "silence", "permission", "refuse", "indisponible"), or
// null while none came (or the effect is off).
export const [etat_rythme, poser_etat_rythme] = createSignal<string | null>(null);
// "Autoriser": the stream is opened again asking for the capture.
export const [demande_rythme, poser_demande_rythme] = createSignal(0);

// Calm mode, or the system's reduced motion: no effect at all.
export function calme_effectif(calme: boolean): boolean {
  return calme || (typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches);
}

export const etat_sans_musique = (etat: string | null) => etat === 'refuse' || etat === 'indisponible';

export interface Effets {
  impulsion: number; // the frame's strength, over 260 ms
  eclair: number | null; // the flash's opacity, over 380 ms
  onomatopee: 'BOUM' | 'BAM' | null;
}

// What each beat draws, given the author's typing and the last onomatopoeia: kept apart from the
// page so that its rules are tested alone. Times in milliseconds.
export function suivi_rythme() {
  let derniere_frappe = -Infinity;
  let derniere_onomatopee: number | null = null;
  let onomatopees = 0;
  return {
    frappe(maintenant: number) {
      derniere_frappe = maintenant;
    },
    battement(mode: Exclude<Rythme, 'coupe'>, b: { f: number; gros: boolean }, maintenant: number): Effets {
      if (maintenant - derniere_frappe < FRAPPE_MS) return { impulsion: 0.16, eclair: null, onomatopee: null };
      const fort = mode === 'fort';
      const impulsion = fort ? 0.45 + 0.5 * b.f : 0.2 + 0.3 * b.f;
      const eclair = b.gros || (fort && b.f > 0.35) ? (fort ? 0.85 : 0.5) : null;
      const ecart = fort ? 5000 : 12000;
      if (!b.gros || (derniere_onomatopee !== null && maintenant - derniere_onomatopee <= ecart))
        return { impulsion, eclair, onomatopee: null };
      derniere_onomatopee = maintenant;
      return { impulsion, eclair, onomatopee: onomatopees++ % 2 === 0 ? 'BOUM' : 'BAM' };
    },
  };
}

// The frame of the page pulsing with the music the machine plays, fed by the server's rhythm stream.
export function EffetRythme() {
  const z = utiliser_zarn();
  const r = z.reglages;
  let cadre: HTMLDivElement | undefined;
  let eclair: HTMLDivElement | undefined;
  let mot: HTMLDivElement | undefined;
  const suivi = suivi_rythme();
  let onomatopees = 0;
  let pulsations = 0;
  let pas_fixe: ReturnType<typeof setInterval> | undefined;

  const noter_frappe = () => suivi.frappe(performance.now());
  onMount(() => document.addEventListener('keydown', noter_frappe, true));
  onCleanup(() => document.removeEventListener('keydown', noter_frappe, true));

  const impulsion = (force: number) => {
    if (!cadre) return;
    pulsations++;
    cadre.dataset.pulsations = String(pulsations);
    cadre.animate([{ opacity: Math.min(1, force) }, { opacity: 0 }], { duration: IMPULSION_MS, easing: 'ease-out' });
  };
  const arreter_pas_fixe = () => {
    clearInterval(pas_fixe);
    pas_fixe = undefined;
  };
  const lancer_pas_fixe = () => {
    if (pas_fixe !== undefined) return;
    if (cadre) cadre.dataset.rythme = 'fixe';
    pas_fixe = setInterval(() => impulsion(0.16), PAS_FIXE_MS);
  };

  const battement = (mode: Exclude<Rythme, 'coupe'>, b: { f: number; gros: boolean }) => {
    arreter_pas_fixe();
    if (cadre) cadre.dataset.rythme = 'musique';
    const e = suivi.battement(mode, b, performance.now());
    impulsion(e.impulsion);
    if (e.eclair !== null && eclair) eclair.animate([{ opacity: e.eclair }, { opacity: 0 }], { duration: ECLAIR_MS, easing: 'ease-out' });
    if (e.onomatopee && mot) {
      mot.textContent = e.onomatopee;
      mot.dataset.onomatopees = String(++onomatopees);
      mot.animate(
        [
          { opacity: 0, transform: 'translateY(12px) scale(0.6) rotate(-8deg)' },
          { opacity: 1, transform: 'translateY(0) scale(1.08) rotate(-8deg)', offset: 0.4 },
          { opacity: 0, transform: 'translateY(-10px) scale(1) rotate(-8deg)' },
        ],
        { duration: ONOMATOPEE_MS, easing: 'ease-out' },
      );
    }
  };

  // Open while the effect is on; switching between "Fort" and "Doux" keeps the same stream.
  const actif = createMemo(() => r.rythme[0]() !== 'coupe' && !calme_effectif(r.calme[0]()));
  createEffect(() => {
    const demander = demande_rythme() > 0;
    if (!actif()) {
      fermer_flux_rythme();
      arreter_pas_fixe();
      poser_etat_rythme(null);
      if (cadre) delete cadre.dataset.rythme;
      return;
    }
    ouvrir_flux_rythme(demander, (e: EvenementRythme) => {
      if (e.t === 'etat') {
        poser_etat_rythme(e.etat);
        if (etat_sans_musique(e.etat)) lancer_pas_fixe();
        else {
          arreter_pas_fixe();
          if (cadre) cadre.dataset.rythme = 'musique';
        }
        return;
      }
      const mode = r.rythme[0]();
      if (mode !== 'coupe') battement(mode, e);
    });
  });
  onCleanup(() => {
    fermer_flux_rythme();
    arreter_pas_fixe();
  });

  return (
    <div class="rythme" aria-hidden="true">
      <div ref={cadre} class="rythme-cadre" />
      <div ref={eclair} class="rythme-eclair" />
      <div ref={mot} class="rythme-onomatopee" />
    </div>
  );
}
