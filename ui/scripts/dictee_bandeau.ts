// The microphone button on the current field and the status banner of the dictation: its mode,
// texts, level bar and waveform, and the error sentences with their one action.
import { action_erreur, partie_libre, type Moteur } from './dictee_logique';
import type { Champ, Dictee, Mode, OptionsBandeau } from './dictee_contexte';

export function installer_bandeau(d: Dictee): { micro: HTMLButtonElement; bandeau: HTMLElement } {
  const { fen, doc } = d;
  const micro = doc.createElement('button');
  micro.type = 'button';
  micro.className = 'dictee-micro';
  micro.hidden = true;
  micro.innerHTML =
    '<svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true" focusable="false"><path fill="currentColor" d="M12 14a3 3 0 0 0 3-3V5a3 3 0 0 0-6 0v6a3 3 0 0 0 3 3zm5-3a5 5 0 0 1-10 0H5a7 7 0 0 0 6 6.92V21h2v-3.08A7 7 0 0 0 19 11z"/></svg>';

  const bandeau = doc.createElement('div');
  bandeau.className = 'dictee-bandeau';
  bandeau.setAttribute('role', 'status');
  bandeau.setAttribute('aria-live', 'polite');
  bandeau.hidden = true;
  const el = <K extends keyof HTMLElementTagNameMap>(balise: K, classe: string, parent: HTMLElement = bandeau) => {
    const e = doc.createElement(balise);
    e.className = classe;
    parent.appendChild(e);
    return e;
  };
  const tete = el('div', 'dictee-tete');
  el('span', 'dictee-point', tete).setAttribute('aria-hidden', 'true');
  const titre = el('strong', 'dictee-titre', tete);
  const temps = el('span', 'dictee-temps', tete);
  const etiquette = el('span', 'dictee-moteur', tete);
  const niveau = el('div', 'dictee-niveau');
  niveau.setAttribute('aria-hidden', 'true');
  const barre = el('span', '', niveau);
  const onde = el('canvas', 'dictee-onde');
  onde.width = 240;
  onde.height = 44;
  onde.setAttribute('aria-hidden', 'true');
  const aide = el('p', 'dictee-aide');
  const repli = el('p', 'dictee-repli');
  const actions = el('div', 'dictee-actions');
  const b_finir = el('button', 'dictee-finir', actions);
  const b_action = el('button', 'dictee-action', actions);
  const b_stop = el('button', 'dictee-stop discret', actions);
  for (const b of [b_finir, b_action, b_stop]) b.type = 'button';

  let mode: Mode | '' = '';
  let action_en_cours: (() => void) | null = null;
  let minuterie_cacher = 0;

  const cacher = (): void => {
    fen.clearTimeout(minuterie_cacher);
    bandeau.hidden = true;
    bandeau.classList.remove('dictee-voix');
    mode = '';
    action_en_cours = null;
  };
  const cacher_dans = (ms: number): void => {
    fen.clearTimeout(minuterie_cacher);
    minuterie_cacher = fen.setTimeout(cacher, ms);
  };
  const montrer = (m: Mode, o: OptionsBandeau = {}): void => {
    fen.clearTimeout(minuterie_cacher);
    mode = m;
    bandeau.hidden = false;
    bandeau.dataset.mode = m;
    const s = d.session;
    titre.textContent = o.titre ?? (['demande', 'prepare', 'ecoute', 'envoi', 'ecrit'].includes(m) ? d.texte(m) : d.texte('ajoute'));
    let a = o.aide;
    if (a === undefined) {
      if (m === 'demande') a = d.texte('demande_aide');
      else if (m === 'ecoute' && s) a = d.texte(s.maintien ? 'maintenir' : s.auto ? 'aide_auto' : 'aide');
      else a = '';
    }
    aide.textContent = a;
    aide.hidden = a === '';
    const avec_moteur = m !== 'erreur' && s !== null;
    etiquette.textContent = avec_moteur && s ? d.texte('moteur_' + s.moteur) : '';
    etiquette.hidden = !avec_moteur;
    repli.textContent = avec_moteur && s && s.note ? d.texte(s.note) : '';
    repli.hidden = repli.textContent === '';
    b_finir.textContent = d.texte('fini');
    b_finir.hidden = m !== 'ecoute';
    b_stop.textContent = d.texte(m === 'erreur' ? 'ok' : 'annuler');
    b_stop.hidden = m === 'ajoute';
    action_en_cours = o.action ? o.action[1] : null;
    b_action.textContent = o.action ? o.action[0] : '';
    b_action.hidden = !o.action;
    const vivant = m === 'ecoute';
    temps.hidden = !vivant;
    niveau.hidden = !vivant;
    onde.hidden = !vivant;
    if (!vivant) bandeau.classList.remove('dictee-voix');
    placer();
  };

  const erreur = (code: string, cible: Champ | null, source: Moteur | '' = ''): void => {
    const c = d.existe(code) ? code : 'echec';
    const a = action_erreur(c, { integre: d.connu.integre, source, cible: cible !== null });
    let action: [string, () => void] | undefined;
    if (a === 'ouvrir_reglages') action = [d.texte(a), () => (fen.location.hash = '#/reglages/dictee')];
    else if (a === 'ouvrir_langue' || a === 'ouvrir_confidentialite' || a === 'ouvrir_micro')
      action = [d.texte(a), () => d.ouvrir_reglage(a.slice('ouvrir_'.length) as 'langue' | 'confidentialite' | 'micro')];
    else if (a === 'reessayer' && cible) action = [d.texte(a), () => d.commencer(cible)];
    fen.zarnDicteeDerniere = c;
    montrer('erreur', { titre: d.texte(c), aide: d.existe(c + '_aide') ? d.texte(c + '_aide') : '', action });
    cacher_dans(15_000);
  };

  const dessiner = (echantillons: Uint8Array<ArrayBuffer> | null, niveau_: number): void => {
    const c = onde.getContext('2d');
    if (!c) return;
    c.clearRect(0, 0, onde.width, onde.height);
    c.fillStyle = fen.getComputedStyle(bandeau).getPropertyValue('--dictee-onde').trim() || '#fc6';
    const calme = doc.documentElement.hasAttribute('data-calme') || fen.matchMedia?.('(prefers-reduced-motion: reduce)').matches;
    const n = 30;
    const largeur = onde.width / n;
    for (let i = 0; i < n; i++) {
      let h: number;
      if (calme || !echantillons) h = Math.min(4 * niveau_, 0.6);
      else h = (Math.abs(echantillons[Math.floor((i * echantillons.length) / n)] - 128) / 128) * 2.2;
      const haut = Math.max(3, Math.min(1, h) * onde.height);
      c.fillRect(i * largeur + 1, (onde.height - haut) / 2, largeur - 2, haut);
    }
  };
  const indiquer_niveau = (lv: number, voix: boolean): void => {
    barre.style.transform = `scaleX(${Math.min(1, 6 * lv)})`;
    bandeau.classList.toggle('dictee-voix', voix);
  };

  // The button sits on the right edge of the field in use, 44 px square, in the part of the field
  // that what floats over the page leaves free (the agent's panel, the corner, the music): never
  // over one of their controls. Without room there it hides until the field shows again.
  const placer = (): void => {
    const s = d.session;
    const champ = s ? s.champ : d.courant;
    micro.setAttribute('aria-label', d.texte(s ? 'fini' : 'micro'));
    micro.title = micro.getAttribute('aria-label') ?? '';
    if (!champ || !champ.isConnected) {
      micro.hidden = true;
      return;
    }
    const entier = champ.getBoundingClientRect();
    // The floating parts carry this mark (the application's coquille/reserve.ts).
    const dessus = champ.closest('[data-flottant]')
      ? []
      : [...doc.querySelectorAll('[data-flottant]')].map((f) => f.getBoundingClientRect());
    const r = partie_libre(entier, dessus);
    if (entier.width === 0 || r.right - r.left < 50 || r.bottom - r.top < 44) {
      micro.hidden = true;
      return;
    }
    micro.hidden = false;
    micro.style.left = `${r.right - 50}px`;
    const haut = champ instanceof fen.HTMLTextAreaElement && entier.height > 60 ? r.bottom - 44 - 6 : r.top + (r.bottom - r.top - 44) / 2;
    micro.style.top = `${Math.max(r.top, haut)}px`;
    d.placer_crayon();
  };

  b_finir.addEventListener('click', () => d.finir());
  b_stop.addEventListener('click', () => {
    if (d.session) d.annuler();
    else cacher();
  });
  b_action.addEventListener('click', () => {
    const a = action_en_cours;
    cacher();
    a?.();
  });

  Object.assign(d, {
    micro,
    temps,
    montrer,
    cacher,
    cacher_dans,
    erreur,
    mode: () => mode,
    placer,
    dessiner,
    indiquer_niveau,
  });
  return { micro, bandeau };
}
