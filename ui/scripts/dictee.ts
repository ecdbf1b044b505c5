// Dictation: a microphone button on the focused text field, one dictation at a time shown in a
// status banner, the result written into the field followed by an input event so that the
// application and the drafts script take it in. Two engines: the built-in one, driven by the
// server, whose words arrive live on an event stream (the hypothesis drawn in pencil over the
// field), and the cloud one, which records a clip, turns it into a 16 kHz mono WAV and sends it.
// Works beside the application, without its help; the application gives the texts.
import {
  action_erreur,
  choisir_moteur,
  code_cloud,
  code_micro,
  duree,
  inserer,
  joindre_final,
  lire_reglages,
  MANQUES,
  REPLI_VERS_CLOUD,
  TEXTES_FR,
  wav_pcm16,
  zone_vivante,
  type Connaissance,
  type Moteur,
  type Reglages,
} from './dictee_logique';

type Champ = HTMLInputElement | HTMLTextAreaElement;
type Fen = Window & typeof globalThis;
type Mode = 'prepare' | 'demande' | 'ecoute' | 'envoi' | 'ecrit' | 'ajoute' | 'erreur';

// The agent's chat: its field and its panel (present only while open, or with the class `cache`).
const CHAMP_AGENT = 'aide-champ';
const BULLE_AGENT = 'aide-bulle';
const SEUIL_VOIX = 0.03;
const SANS_VOIX_MS = 10_000;
const DEBUT_SANS_ARRET_MS = 1_500;
const TYPES_ENREGISTREMENT = ['audio/webm;codecs=opus', 'audio/webm', 'audio/ogg;codecs=opus', 'audio/mp4', 'audio/aac'];

interface Session {
  champ: Champ;
  moteur: Moteur;
  note: string;
  maintien: boolean;
  auto: boolean;
  voix: boolean;
  calme_depuis: number;
  debut: number;
  max_ms: number;
  fini: boolean; // finishing was asked
  termine: boolean; // over, one way or another
  minuteries: number[];
  micro: MediaStream | null;
  contexte: AudioContext | null;
  analyseur: AnalyserNode | null;
  // cloud
  accorde: boolean;
  morceaux: Blob[];
  enregistreur: MediaRecorder | null;
  sel_debut: number | null;
  sel_fin: number | null;
  envoye: boolean;
  // built-in
  appui: number;
  numero: number;
  zone_debut: number;
  zone_long: number;
  fixe: string;
  hypothese: string;
  pret: boolean;
  fin_t: number;
  niveau: number;
  lisse: number;
}

interface EvenementDictee {
  session: number;
  type: string;
  texte?: string;
  niveau?: number;
  code?: string;
}

export interface Options {
  // The clock (tests); the page's own by default.
  maintenant?: () => number;
}

// Resolves once the first reading of the engines' state is over (it may come after the page's
// first use: the field that has the focus already gets its button).
export function installer(fen: Fen, options: Options = {}): Promise<void> {
  const doc = fen.document;
  const maintenant = options.maintenant ?? (() => fen.performance.now());
  const android = /Android/i.test(fen.navigator.userAgent);

  // ---- settings, texts and the server ----
  const lire = (cle: string): string | null => {
    try {
      return fen.localStorage.getItem(cle);
    } catch {
      return null;
    }
  };
  const ecrire = (cle: string, v: string): void => {
    try {
      fen.localStorage.setItem(cle, v);
    } catch {
      // Blocked storage: the setting lasts as long as the page shows it.
    }
  };
  const reglages = (): Reglages => lire_reglages(lire, doc.documentElement.lang || '');
  const texte = (cle: string): string => {
    const k = 'dictee.' + cle;
    let t = fen.zarnDicteeTextes?.[k] ?? TEXTES_FR[k] ?? k;
    t = t.replace('{n}', String(reglages().silence));
    if (t.includes('{systeme}')) t = t.replace('{systeme}', texte(android ? 'systeme_android' : 'systeme_pc'));
    return t;
  };
  const existe = (cle: string): boolean =>
    fen.zarnDicteeTextes?.['dictee.' + cle] !== undefined || TEXTES_FR['dictee.' + cle] !== undefined;

  // The session token: the start address brings it (?k=), the application then keeps it.
  const jeton = (): string | null => {
    const q = fen.location.search.replace(/^\?/, '');
    for (const paire of q.split('&')) {
      const egal = paire.indexOf('=');
      if (egal > 0 && paire.slice(0, egal) === 'k') return paire.slice(egal + 1);
    }
    return lire('zarn-jeton');
  };
  const entetes = (autres: Record<string, string> = {}): Record<string, string> => {
    const e: Record<string, string> = { 'x-zarn-langue': reglages().langue, ...autres };
    const j = jeton();
    if (j) e['x-zarn-jeton'] = j;
    return e;
  };
  const appeler = async (chemin: string, corps?: unknown, signal?: AbortSignal): Promise<Record<string, unknown>> => {
    const r = await fen.fetch('/api' + chemin, {
      method: corps === undefined ? 'GET' : 'POST',
      headers: entetes(corps === undefined ? {} : { 'content-type': 'application/json' }),
      body: corps === undefined ? undefined : JSON.stringify(corps),
      signal,
    });
    try {
      const j: unknown = await r.json();
      return j && typeof j === 'object' ? (j as Record<string, unknown>) : {};
    } catch {
      return {};
    }
  };
  // Measures and settings never show an error.
  const discret = (chemin: string, corps: unknown): void => {
    appeler(chemin, corps).catch(() => {});
  };

  // ---- engine knowledge ----
  const connu: Connaissance = { cloud: null, integre: null };
  let flux_ouvert = false;
  let rechauffe: { langue: string; quand: number } | null = null;

  const lire_etat = async (): Promise<void> => {
    try {
      const r = await appeler('/dictee/etat');
      if (typeof r.disponible === 'boolean') connu.cloud = r.disponible;
      const i = r.integre as { present?: unknown; manque?: unknown; plateforme?: unknown } | undefined;
      if (i && typeof i === 'object') {
        connu.integre =
          i.present === true
            ? { manque: typeof i.manque === 'string' ? i.manque : null, plateforme: typeof i.plateforme === 'string' ? i.plateforme : '' }
            : null;
      }
    } catch {
      return; // what was known stays
    }
    if (connu.integre) {
      ouvrir_flux();
      void rechauffer(true);
    }
  };

  const rechauffer = async (force: boolean): Promise<void> => {
    if (!connu.integre) return;
    const langue = reglages().langue;
    if (!force && rechauffe && rechauffe.langue === langue && maintenant() - rechauffe.quand < 60_000) return;
    rechauffe = { langue, quand: maintenant() };
    try {
      const r = await appeler('/dictee/natif/prechauffer', { langue });
      if (connu.integre) connu.integre.manque = typeof r.code === 'string' ? r.code : null;
    } catch {
      // A failing warm-up is ignored.
    }
  };

  // The stream stays open for the life of the page, so that speaking starts without waiting for
  // a connection. Read with fetch: an EventSource cannot send the session header.
  const ouvrir_flux = (): void => {
    if (flux_ouvert || typeof fen.ReadableStream === 'undefined') return;
    flux_ouvert = true;
    const lire_flux = async (): Promise<void> => {
      try {
        const r = await fen.fetch('/api/dictee/natif/flux', { headers: entetes({ accept: 'text/event-stream' }) });
        if (!r.ok || !r.body) throw new Error(`flux ${r.status}`);
        const lecteur = r.body.getReader();
        const decodeur = new TextDecoder();
        let reste = '';
        for (;;) {
          const { value, done } = await lecteur.read();
          if (done) break;
          reste += decodeur.decode(value, { stream: true }).replace(/\r\n?/g, '\n');
          let fin: number;
          while ((fin = reste.indexOf('\n\n')) >= 0) {
            const bloc = reste.slice(0, fin);
            reste = reste.slice(fin + 2);
            const donnees = bloc
              .split('\n')
              .filter((l) => l.startsWith('data:'))
              .map((l) => l.slice(5).replace(/^ /, ''));
            if (donnees.length === 0) continue;
            try {
              recevoir(JSON.parse(donnees.join('\n')) as EvenementDictee);
            } catch {
              // A message that does not parse is dropped.
            }
          }
        }
      } catch {
        // Dropped: opened again below.
      }
      fen.setTimeout(() => void lire_flux(), 2000);
    };
    void lire_flux();
  };

  // ---- elements ----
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

  const miroir = doc.createElement('div');
  miroir.className = 'dictee-miroir';
  miroir.setAttribute('aria-hidden', 'true');
  miroir.hidden = true;

  const poser = () => {
    doc.body.append(micro, bandeau, miroir);
    rafraichir_controles();
  };

  // ---- state ----
  let courant: Champ | null = null;
  let session: Session | null = null;
  let mode: Mode | '' = '';
  let action_en_cours: (() => void) | null = null;
  let minuterie_cacher = 0;
  let file: EvenementDictee[] = [];

  const est_champ = (n: unknown): n is Champ => n instanceof fen.HTMLTextAreaElement || n instanceof fen.HTMLInputElement;
  const eligible = (n: unknown): n is Champ => {
    if (!est_champ(n)) return false;
    if (n.readOnly || n.disabled || n.closest('[data-sans-dictee]')) return false;
    if (n instanceof fen.HTMLTextAreaElement) return true;
    const type = (n.getAttribute('type') ?? '').toLowerCase();
    if (type !== '' && type !== 'text' && type !== 'search') return false;
    return n.getBoundingClientRect().width >= 220;
  };
  const actif = (): Champ | null => (eligible(doc.activeElement) ? doc.activeElement : null);

  // ---- the banner ----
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
  const montrer = (m: Mode, o: { titre?: string; aide?: string; action?: [string, () => void] } = {}): void => {
    fen.clearTimeout(minuterie_cacher);
    mode = m;
    bandeau.hidden = false;
    bandeau.dataset.mode = m;
    const s = session;
    titre.textContent = o.titre ?? (['demande', 'prepare', 'ecoute', 'envoi', 'ecrit'].includes(m) ? texte(m) : texte('ajoute'));
    let a = o.aide;
    if (a === undefined) {
      if (m === 'demande') a = texte('demande_aide');
      else if (m === 'ecoute' && s) a = texte(s.maintien ? 'maintenir' : s.auto ? 'aide_auto' : 'aide');
      else a = '';
    }
    aide.textContent = a;
    aide.hidden = a === '';
    const avec_moteur = m !== 'erreur' && s !== null;
    etiquette.textContent = avec_moteur && s ? texte('moteur_' + s.moteur) : '';
    etiquette.hidden = !avec_moteur;
    repli.textContent = avec_moteur && s && s.note ? texte(s.note) : '';
    repli.hidden = repli.textContent === '';
    b_finir.textContent = texte('fini');
    b_finir.hidden = m !== 'ecoute';
    b_stop.textContent = texte(m === 'erreur' ? 'ok' : 'annuler');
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
    const c = existe(code) ? code : 'echec';
    const a = action_erreur(c, { integre: connu.integre, source, cible: cible !== null });
    let action: [string, () => void] | undefined;
    if (a === 'ouvrir_reglages') action = [texte(a), () => (fen.location.hash = '#/reglages/dictee')];
    else if (a === 'ouvrir_langue' || a === 'ouvrir_confidentialite' || a === 'ouvrir_micro')
      action = [
        texte(a),
        () => {
          discret('/dictee/natif/reglage', { quoi: a.slice('ouvrir_'.length) });
          fen.setTimeout(() => void rechauffer(true), 4000);
        },
      ];
    else if (a === 'reessayer' && cible) action = [texte(a), () => commencer(cible)];
    fen.zarnDicteeDerniere = c;
    montrer('erreur', { titre: texte(c), aide: existe(c + '_aide') ? texte(c + '_aide') : '', action });
    cacher_dans(15_000);
  };

  // ---- writing into a field ----
  const poser_valeur = (champ: Champ, v: string): void => {
    const proto = champ instanceof fen.HTMLTextAreaElement ? fen.HTMLTextAreaElement.prototype : fen.HTMLInputElement.prototype;
    const ecrire_valeur = Object.getOwnPropertyDescriptor(proto, 'value')?.set;
    if (ecrire_valeur) ecrire_valeur.call(champ, v);
    else champ.value = v;
  };
  const saisie = (champ: Champ): void => {
    champ.dispatchEvent(new fen.Event('input', { bubbles: true }));
  };
  const envoyer_formulaire = (champ: Champ): void => {
    if (!champ.hasAttribute('data-dictee-envoi') || !champ.form) return;
    champ.form.requestSubmit();
  };

  const inserer_texte = (champ: Champ, t: string, sel: [number | null, number | null] = [null, null]): void => {
    const avait = doc.activeElement === champ;
    champ.focus({ preventScroll: true });
    const v = champ.value;
    let [a, b] = avait ? [champ.selectionStart, champ.selectionEnd] : sel;
    if (a === null || b === null) [a, b] = [v.length, v.length];
    const r = inserer(v, a, b, t);
    poser_valeur(champ, r.valeur);
    try {
      champ.setSelectionRange(r.curseur, r.curseur);
    } catch {
      // Fields without a selection.
    }
    saisie(champ);
    envoyer_formulaire(champ);
  };

  // ---- common session steps ----
  const nouvelle = (champ: Champ, moteur: Moteur, note: string, maintien: boolean): Session => {
    const r = reglages();
    return {
      champ,
      moteur,
      note,
      maintien,
      auto: !maintien && (r.arret || (r.libre && champ.hasAttribute('data-dictee-envoi'))),
      voix: false,
      calme_depuis: maintenant(),
      debut: maintenant(),
      max_ms: r.max * 60_000,
      fini: false,
      termine: false,
      minuteries: [],
      micro: null,
      contexte: null,
      analyseur: null,
      accorde: false,
      morceaux: [],
      enregistreur: null,
      sel_debut: null,
      sel_fin: null,
      envoye: false,
      appui: maintenant(),
      numero: 0,
      zone_debut: 0,
      zone_long: 0,
      fixe: '',
      hypothese: '',
      pret: false,
      fin_t: 0,
      niveau: 0,
      lisse: 0,
    };
  };
  const plus_tard = (s: Session, ms: number, f: () => void): void => {
    s.minuteries.push(fen.setTimeout(f, ms));
  };
  const liberer = (s: Session): void => {
    for (const t of s.minuteries) fen.clearTimeout(t);
    s.minuteries = [];
    s.micro?.getTracks().forEach((t) => t.stop());
    s.micro = null;
    s.analyseur = null;
    void s.contexte?.close().catch(() => {});
    s.contexte = null;
  };
  const finir_session = (s: Session): void => {
    s.termine = true;
    liberer(s);
    if (session === s) session = null;
    micro.classList.remove('actif');
    effacer_crayon(s);
    placer();
  };

  // An analyser on the microphone for the level and the waveform; without it only manual
  // stopping works.
  const analyser = async (s: Session): Promise<void> => {
    try {
      if (!s.micro) return;
      const Ctx = fen.AudioContext ?? (fen as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
      if (!Ctx) return;
      const ctx = new Ctx();
      if (ctx.state === 'suspended') await ctx.resume().catch(() => {});
      const a = ctx.createAnalyser();
      a.fftSize = 1024;
      ctx.createMediaStreamSource(s.micro).connect(a);
      if (s.termine) {
        void ctx.close();
        return;
      }
      s.contexte = ctx;
      s.analyseur = a;
    } catch {
      // No analyser.
    }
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

  const boucle = (s: Session): void => {
    const tour = () => {
      if (session !== s || s.termine || s.fini) return;
      const t = maintenant();
      const ecoule = t - s.debut;
      temps.textContent = `${duree(ecoule)} / ${duree(s.max_ms)}`;
      let lv = 0;
      let donnees: Uint8Array<ArrayBuffer> | null = null;
      if (s.analyseur) {
        donnees = new Uint8Array(s.analyseur.fftSize);
        s.analyseur.getByteTimeDomainData(donnees);
        let somme = 0;
        for (const o of donnees) somme += ((o - 128) / 128) ** 2;
        lv = Math.sqrt(somme / donnees.length);
      } else if (android && s.moteur === 'integre') {
        s.lisse = 0.6 * s.lisse + 0.4 * s.niveau;
        lv = s.lisse / 6;
      }
      const silence = reglages().silence * 1000;
      if (s.moteur === 'voxtral' && lv > SEUIL_VOIX) {
        s.voix = true;
        s.calme_depuis = t;
      }
      if (s.auto && s.voix && t - s.calme_depuis > silence && ecoule > DEBUT_SANS_ARRET_MS) {
        finir();
        return;
      }
      const contexte_tourne = s.moteur === 'integre' || s.contexte?.state === 'running';
      if (!s.voix && !s.maintien && ecoule > SANS_VOIX_MS && contexte_tourne) {
        annuler_session(s, true);
        return;
      }
      barre.style.transform = `scaleX(${Math.min(1, 6 * lv)})`;
      bandeau.classList.toggle('dictee-voix', lv > SEUIL_VOIX);
      dessiner(donnees, lv);
      fen.requestAnimationFrame(tour);
    };
    fen.requestAnimationFrame(tour);
  };

  // ---- cloud dictation ----
  const commencer_cloud = async (s: Session): Promise<void> => {
    const md = fen.navigator.mediaDevices;
    if (!md?.getUserMedia || typeof fen.MediaRecorder === 'undefined') {
      finir_session(s);
      erreur('micro_absent', s.champ, 'voxtral');
      return;
    }
    arreter_lecture();
    s.sel_debut = s.champ.selectionStart;
    s.sel_fin = s.champ.selectionEnd;
    fen.zarnDicteeDerniere = '';
    montrer('demande');
    let flux: MediaStream;
    try {
      flux = await md.getUserMedia({ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } });
    } catch (e) {
      if (session !== s || s.termine) return;
      finir_session(s);
      erreur(code_micro((e as { name?: string })?.name ?? ''), s.champ, 'voxtral');
      return;
    }
    if (session !== s || s.termine) {
      flux.getTracks().forEach((t) => t.stop());
      return;
    }
    s.micro = flux;
    s.accorde = true;
    try {
      const type = TYPES_ENREGISTREMENT.find((t) => fen.MediaRecorder.isTypeSupported?.(t));
      const r = new fen.MediaRecorder(flux, type ? { mimeType: type } : undefined);
      r.ondataavailable = (e) => {
        if (e.data && e.data.size > 0) s.morceaux.push(e.data);
      };
      r.onerror = () => {
        if (session !== s) return;
        finir_session(s);
        erreur('echec', s.champ, 'voxtral');
      };
      r.onstop = () => void envoyer(s);
      s.enregistreur = r;
      r.start(250);
    } catch {
      finir_session(s);
      erreur('echec', s.champ, 'voxtral');
      return;
    }
    await analyser(s);
    if (session !== s || s.termine) return;
    s.debut = maintenant();
    s.calme_depuis = s.debut;
    montrer('ecoute');
    temps.textContent = `0:00 / ${duree(s.max_ms)}`;
    boucle(s);
    plus_tard(s, s.max_ms, () => finir());
  };

  const finir_cloud = (s: Session): void => {
    if (!s.accorde) {
      annuler_session(s, false);
      return;
    }
    if (s.fini) return;
    const ecoule = maintenant() - s.debut;
    if (s.analyseur && !s.voix && s.contexte?.state === 'running' && ecoule > 1200) {
      annuler_session(s, true);
      return;
    }
    s.fini = true;
    montrer('envoi');
    const r = s.enregistreur;
    try {
      if (r && r.state !== 'inactive') {
        r.requestData();
        r.stop();
      } else void envoyer(s);
    } catch {
      void envoyer(s);
    }
    const flux = s.micro;
    fen.setTimeout(() => flux?.getTracks().forEach((t) => t.stop()), 50);
    fen.setTimeout(() => void envoyer(s), 2500);
  };

  const en_wav = async (clip: Blob): Promise<Blob> => {
    try {
      const Hors = fen.OfflineAudioContext;
      const Ctx = fen.AudioContext;
      if (!Hors || !Ctx) return clip;
      const ctx = new Ctx();
      let decode: AudioBuffer;
      try {
        decode = await ctx.decodeAudioData(await clip.arrayBuffer());
      } finally {
        void ctx.close().catch(() => {});
      }
      const n = Math.max(1, Math.ceil(decode.duration * 16000));
      const hors = new Hors(1, n, 16000);
      const source = hors.createBufferSource();
      source.buffer = decode;
      source.connect(hors.destination);
      source.start();
      const rendu = await hors.startRendering();
      return new Blob([wav_pcm16(rendu.getChannelData(0))], { type: 'audio/wav' });
    } catch {
      return clip;
    }
  };

  const envoyer = async (s: Session): Promise<void> => {
    if (s.envoye || s.termine) return;
    s.envoye = true;
    const clip = new Blob(s.morceaux, { type: s.enregistreur?.mimeType || s.morceaux[0]?.type || 'audio/webm' });
    liberer(s);
    if (clip.size === 0) {
      finir_session(s);
      erreur('rien', s.champ, 'voxtral');
      return;
    }
    const audio = await en_wav(clip);
    if (session !== s) return;
    montrer('ecrit');
    const r = reglages();
    const q = new URLSearchParams({ langue: r.langue });
    const projet = /^#\/m\/([0-9]+)/.exec(fen.location.hash);
    if (projet) q.set('manga', projet[1]);
    const arret = new AbortController();
    const delai = fen.setTimeout(() => arret.abort(), 90_000);
    let statut = 0;
    let rep: Record<string, unknown> = {};
    try {
      const reponse = await fen.fetch('/api/dictee?' + q.toString(), {
        method: 'POST',
        headers: entetes({ 'content-type': audio.type || 'application/octet-stream' }),
        body: audio,
        signal: arret.signal,
      });
      statut = reponse.status;
      try {
        const j: unknown = await reponse.json();
        if (j && typeof j === 'object') rep = j as Record<string, unknown>;
      } catch {
        rep = {};
      }
    } catch {
      fen.clearTimeout(delai);
      if (session !== s) return;
      finir_session(s);
      erreur(arret.signal.aborted ? 'lent' : fen.navigator.onLine === false ? 'hors_ligne' : 'echec', s.champ, 'voxtral');
      return;
    }
    fen.clearTimeout(delai);
    if (session !== s) return;
    finir_session(s);
    if (statut >= 200 && statut < 300 && typeof rep.texte === 'string') {
      inserer_texte(s.champ, rep.texte, [s.sel_debut, s.sel_fin]);
      montrer('ajoute');
      fen.zarnDicteeDerniere = 'ajoute';
      cacher_dans(1800);
      return;
    }
    const code = typeof rep.code === 'string' ? rep.code : undefined;
    if (s.auto && reglages().libre && (code === 'vide' || code === 'trop_court')) {
      cacher();
      ecouter_encore();
      return;
    }
    if (code === 'sans_cle') connu.cloud = false;
    erreur(code_cloud(statut, code), s.champ, 'voxtral');
  };

  // ---- built-in dictation ----
  const commencer_integre = async (s: Session): Promise<void> => {
    arreter_lecture();
    const v = s.champ.value;
    s.zone_debut = Math.min(s.champ.selectionEnd ?? v.length, v.length);
    s.zone_long = 0;
    file = [];
    fen.zarnDicteeDerniere = '';
    montrer('prepare');
    plus_tard(s, 900, () => {
      if (session === s && !s.pret) montrer('demande');
    });
    let r: Record<string, unknown>;
    try {
      r = await appeler('/dictee/natif/commencer', { langue: reglages().langue });
    } catch {
      echec_integre(s, 'echec');
      return;
    }
    const numero = typeof r.session === 'number' ? r.session : 0;
    if (session !== s || s.termine) {
      if (numero) discret('/dictee/natif/annuler', { session: numero });
      return;
    }
    if (!numero) {
      echec_integre(s, typeof r.code === 'string' ? r.code : 'moteur_absent');
      return;
    }
    s.numero = numero;
    const attente = file;
    file = [];
    for (const e of attente) if (e.session === numero && session === s && !s.termine) traiter(s, e);
  };

  const recevoir = (e: EvenementDictee): void => {
    const s = session;
    if (!s || s.moteur !== 'integre' || s.termine || !e || typeof e.session !== 'number') return;
    if (!s.numero) {
      file.push(e);
      return;
    }
    if (e.session === s.numero) traiter(s, e);
  };

  const traiter = (s: Session, e: EvenementDictee): void => {
    switch (e.type) {
      case 'pret': {
        if (s.pret) return;
        s.pret = true;
        s.debut = maintenant();
        s.calme_depuis = s.debut;
        const ms = Math.round(s.debut - s.appui);
        console.info(`[dictée intégrée] appui → écoute ${ms} ms`);
        discret('/dictee/natif/mesure', { appui_ecoute: ms });
        montrer('ecoute');
        temps.textContent = `0:00 / ${duree(s.max_ms)}`;
        if (!android && fen.navigator.mediaDevices?.getUserMedia)
          fen.navigator.mediaDevices
            .getUserMedia({ audio: true })
            .then((m) => {
              if (s.termine) m.getTracks().forEach((t) => t.stop());
              else {
                s.micro = m;
                void analyser(s);
              }
            })
            .catch(() => {});
        boucle(s);
        plus_tard(s, s.max_ms, () => finir());
        return;
      }
      case 'niveau':
        if (typeof e.niveau === 'number') s.niveau = e.niveau;
        return;
      case 'partiel':
        s.voix = true;
        s.calme_depuis = maintenant();
        s.hypothese = (e.texte ?? '').trim();
        ecrire_vivant(s, false);
        return;
      case 'final': {
        s.voix = true;
        s.calme_depuis = maintenant();
        const avant = s.champ.value.slice(0, s.zone_debut);
        const change = (e.texte ?? '').trim() !== '';
        s.fixe = joindre_final(avant, s.fixe, e.texte ?? '');
        s.hypothese = '';
        ecrire_vivant(s, change);
        return;
      }
      case 'fin':
        terminer(s);
        return;
      case 'erreur':
        echec_integre(s, e.code || 'echec');
        return;
    }
  };

  // Only the dictation's zone of the field is rewritten.
  const ecrire_vivant = (s: Session, fixe_change: boolean): void => {
    const champ = s.champ;
    const v = champ.value;
    const debut = Math.min(s.zone_debut, v.length);
    const avant = v.slice(0, debut);
    const apres = v.slice(Math.min(debut + s.zone_long, v.length));
    const z = zone_vivante(avant, apres, s.fixe, s.hypothese);
    poser_valeur(champ, avant + z.texte + apres);
    s.zone_long = z.texte.length;
    const corps = s.fixe.length + (z.debut_hypothese - z.debut_corps - s.fixe.length) + s.hypothese.length;
    if (doc.activeElement === champ) {
      const c = debut + z.debut_corps + corps;
      try {
        champ.setSelectionRange(c, c);
      } catch {
        // Fields without a selection.
      }
    } else if (champ instanceof fen.HTMLTextAreaElement) champ.scrollTop = champ.scrollHeight;
    if (fixe_change) saisie(champ);
    crayon(s, debut + z.debut_hypothese);
  };

  // The hypothesis in pencil: a layer over the field with the field's text, the hypothesis in its
  // own span; the field's own text turns transparent meanwhile.
  const PROPRIETES = [
    'fontFamily',
    'fontSize',
    'fontWeight',
    'fontStyle',
    'lineHeight',
    'letterSpacing',
    'wordSpacing',
    'textIndent',
    'textTransform',
    'textAlign',
    'direction',
    'tabSize',
    'paddingTop',
    'paddingRight',
    'paddingBottom',
    'paddingLeft',
    'borderTopWidth',
    'borderRightWidth',
    'borderBottomWidth',
    'borderLeftWidth',
    'boxSizing',
    'color',
  ] as const;
  let crayon_de: { s: Session; debut: number } | null = null;
  const crayon = (s: Session, debut_hypothese: number): void => {
    if (s.hypothese === '' || s.termine) {
      effacer_crayon(s);
      return;
    }
    crayon_de = { s, debut: debut_hypothese };
    const champ = s.champ;
    // The field's own colours are read without the class that hides its text.
    champ.classList.remove('dictee-crayon');
    const st = fen.getComputedStyle(champ);
    const m = miroir.style as unknown as Record<string, string>;
    for (const p of PROPRIETES) m[p] = (st as unknown as Record<string, string>)[p];
    champ.classList.add('dictee-crayon');
    const zone_texte = champ instanceof fen.HTMLTextAreaElement;
    miroir.classList.toggle('dictee-miroir-ligne', !zone_texte);
    const barre_defilement = champ.offsetWidth - champ.clientWidth - parseFloat(st.borderLeftWidth) - parseFloat(st.borderRightWidth);
    miroir.style.paddingRight = `${parseFloat(st.paddingRight) + Math.max(0, barre_defilement)}px`;
    const v = champ.value;
    const fin = Math.min(debut_hypothese + s.hypothese.length, v.length);
    miroir.textContent = '';
    miroir.append(doc.createTextNode(v.slice(0, debut_hypothese)));
    const span = doc.createElement('span');
    span.className = 'dictee-hypothese';
    span.textContent = v.slice(debut_hypothese, fin);
    miroir.append(span, doc.createTextNode(v.slice(fin) + (zone_texte ? '\n' : '')));
    miroir.hidden = false;
    placer_crayon();
  };
  const placer_crayon = (): void => {
    if (!crayon_de || miroir.hidden) return;
    const champ = crayon_de.s.champ;
    const r = champ.getBoundingClientRect();
    miroir.style.left = `${r.left}px`;
    miroir.style.top = `${r.top}px`;
    miroir.style.width = `${r.width}px`;
    miroir.style.height = `${r.height}px`;
    miroir.scrollTop = champ.scrollTop;
    miroir.scrollLeft = champ.scrollLeft;
  };
  const effacer_crayon = (s: Session): void => {
    s.champ.classList.remove('dictee-crayon');
    if (crayon_de && crayon_de.s !== s) return;
    crayon_de = null;
    miroir.hidden = true;
    miroir.textContent = '';
  };

  const finir_integre = (s: Session): void => {
    if (!s.pret) {
      annuler_session(s, false);
      return;
    }
    if (s.fini) return;
    s.fini = true;
    s.fin_t = maintenant();
    montrer('ecrit');
    appeler('/dictee/natif/arreter', { session: s.numero }).catch(() => terminer(s));
    plus_tard(s, 4000, () => terminer(s));
  };

  const terminer = (s: Session): void => {
    if (s.termine) return;
    if (s.fini) {
      const ms = Math.round(maintenant() - s.fin_t);
      console.info(`[dictée intégrée] Terminer → texte ${ms} ms`);
      discret('/dictee/natif/mesure', { fin_texte: ms });
    }
    if (s.hypothese !== '') {
      s.fixe = zone_vivante('', '', s.fixe, s.hypothese).texte;
      s.hypothese = '';
      ecrire_vivant(s, true);
    }
    finir_session(s);
    if (s.fixe === '') {
      if (s.auto && reglages().libre) {
        cacher();
        ecouter_encore();
      } else erreur('rien', s.champ, 'integre');
      return;
    }
    montrer('ajoute');
    fen.zarnDicteeDerniere = 'ajoute';
    cacher_dans(1800);
    envoyer_formulaire(s.champ);
  };

  const echec_integre = (s: Session, code: string): void => {
    if (session !== s || s.termine) return;
    if (MANQUES.includes(code) && connu.integre) connu.integre.manque = code;
    if (s.fixe !== '' || s.hypothese !== '') {
      terminer(s);
      return;
    }
    finir_session(s);
    if (connu.cloud === true && reglages().moteur !== 'voxtral' && REPLI_VERS_CLOUD.includes(code)) {
      const n = nouvelle(s.champ, 'voxtral', 'repli_voxtral', s.maintien);
      session = n;
      micro.classList.add('actif');
      void commencer_cloud(n);
      return;
    }
    erreur(code, s.champ, 'integre');
  };

  // ---- starting, finishing, cancelling ----
  const commencer = (champ?: Champ | null, maintien = false): void => {
    if (session) return;
    const cible = champ ?? actif() ?? courant;
    if (!cible || !cible.isConnected) return;
    const r = reglages();
    const choix = choisir_moteur(r.moteur, connu);
    if ('erreur' in choix) {
      erreur(choix.erreur, cible);
      void lire_etat();
      return;
    }
    const s = nouvelle(cible, choix.moteur, choix.note, maintien);
    session = s;
    courant = cible;
    micro.classList.add('actif');
    placer();
    if (s.moteur === 'integre') void commencer_integre(s);
    else void commencer_cloud(s);
  };

  const finir = (): void => {
    const s = session;
    if (!s) return;
    if (s.moteur === 'integre') finir_integre(s);
    else finir_cloud(s);
  };

  // A quiet cancel says that nothing was heard.
  const annuler_session = (s: Session, discret_: boolean): void => {
    if (s.termine) return;
    if (s.moteur === 'integre') {
      if (s.numero) discret('/dictee/natif/annuler', { session: s.numero });
      const v = s.champ.value;
      const debut = Math.min(s.zone_debut, v.length);
      if (s.zone_long > 0) {
        poser_valeur(s.champ, v.slice(0, debut) + v.slice(Math.min(debut + s.zone_long, v.length)));
        s.zone_long = 0;
        if (s.fixe !== '') saisie(s.champ);
      }
    } else {
      try {
        if (s.enregistreur && s.enregistreur.state !== 'inactive') {
          s.enregistreur.onstop = null;
          s.enregistreur.stop();
        }
      } catch {
        // Already stopped.
      }
    }
    finir_session(s);
    if (discret_) erreur('rien', s.champ, s.moteur);
    else cacher();
  };
  const annuler = (): void => {
    if (session) annuler_session(session, false);
  };

  // ---- hands-free and reading aloud ----
  const synthese = (): SpeechSynthesis | null => ('speechSynthesis' in fen ? fen.speechSynthesis : null);
  const arreter_lecture = (): void => {
    try {
      synthese()?.cancel();
    } catch {
      // Nothing was read.
    }
  };
  const champ_agent = (): Champ | null => {
    const c = doc.getElementById(CHAMP_AGENT);
    return est_champ(c) ? c : null;
  };
  const ecouter_encore = (): void => {
    const peut = () => {
      const bulle = doc.getElementById(BULLE_AGENT);
      return reglages().libre && !session && champ_agent() !== null && bulle !== null && !bulle.classList.contains('cache');
    };
    if (!peut()) return;
    fen.setTimeout(() => {
      if (peut()) commencer(champ_agent());
    }, 400);
  };
  const lire_a_voix = (t: string): void => {
    const sy = synthese();
    if (!reglages().voix || !sy || t.trim() === '') {
      ecouter_encore();
      return;
    }
    try {
      sy.cancel();
      const u = new fen.SpeechSynthesisUtterance(t.slice(0, 1200));
      const langue = reglages().langue;
      u.lang = langue;
      const voix = sy.getVoices().find((v) => v.lang.toLowerCase().startsWith(langue));
      if (voix) u.voice = voix;
      u.onend = () => ecouter_encore();
      u.onerror = () => ecouter_encore();
      sy.speak(u);
    } catch {
      ecouter_encore();
    }
  };
  const rafraichir_controles = (): void => {
    const r = reglages();
    doc.querySelectorAll('[data-dictee-libre]').forEach((b) => b.setAttribute('aria-pressed', String(r.libre)));
    doc.querySelectorAll<HTMLElement>('[data-voix]').forEach((b) => {
      b.setAttribute('aria-pressed', String(r.voix));
      b.hidden = synthese() === null;
    });
    doc.querySelectorAll<HTMLInputElement | HTMLSelectElement>('[data-dictee-silence]').forEach((c) => {
      if (doc.activeElement !== c && c.value !== String(r.silence)) c.value = String(r.silence);
    });
  };

  // ---- the button ----
  const placer = (): void => {
    const s = session;
    const champ = s ? s.champ : courant;
    micro.setAttribute('aria-label', texte(s ? 'fini' : 'micro'));
    micro.title = micro.getAttribute('aria-label') ?? '';
    if (!champ || !champ.isConnected) {
      micro.hidden = true;
      return;
    }
    const r = champ.getBoundingClientRect();
    if (r.width === 0) {
      micro.hidden = true;
      return;
    }
    micro.hidden = false;
    micro.style.left = `${r.right - 50}px`;
    const haut = champ instanceof fen.HTMLTextAreaElement && r.height > 60 ? r.bottom - 44 - 6 : r.top + (r.height - 44) / 2;
    micro.style.top = `${haut}px`;
    placer_crayon();
  };

  doc.addEventListener('focusin', (e) => {
    if (!eligible(e.target)) return;
    courant = e.target;
    placer();
    void rechauffer(false);
  });
  doc.addEventListener('focusout', () => {
    fen.setTimeout(() => {
      if (session || actif() || doc.activeElement === micro) return;
      courant = null;
      placer();
    }, 120);
  });
  fen.addEventListener('scroll', placer, true);
  fen.addEventListener('resize', placer);
  fen.setInterval(placer, 400);

  // Presses on the button or on a hold-to-talk button: a short press starts (or finishes), a
  // held one talks while pressed.
  let appui: { fin: boolean; maintien: boolean; minuterie: number } | null = null;
  const cible_appui = (e: Event): Champ | null | undefined => {
    const t = e.target instanceof fen.Element ? e.target : null;
    if (t?.closest('.dictee-micro')) return courant;
    const b = t?.closest('[data-dictee-maintenir]');
    if (!b) return undefined;
    const c = doc.getElementById(b.getAttribute('data-dictee-maintenir') ?? '');
    return est_champ(c) ? c : null;
  };
  let champ_appui: Champ | null = null;
  doc.addEventListener('pointerdown', (e) => {
    const champ = cible_appui(e);
    if (champ === undefined || e.button !== 0) return;
    e.preventDefault(); // the field keeps the focus
    champ_appui = champ;
    if (session) {
      appui = { fin: true, maintien: false, minuterie: 0 };
      return;
    }
    const a = { fin: false, maintien: false, minuterie: 0 };
    a.minuterie = fen.setTimeout(
      () => {
        if (appui === a && !session) {
          a.maintien = true;
          commencer(champ, true);
        }
      },
      e.pointerType === 'touch' ? 550 : 300,
    );
    appui = a;
  });
  doc.addEventListener('pointerup', () => {
    const a = appui;
    if (!a) return;
    appui = null;
    fen.clearTimeout(a.minuterie);
    if (a.fin || a.maintien) finir();
    else commencer(champ_appui);
  });
  doc.addEventListener('pointercancel', () => {
    const a = appui;
    appui = null;
    if (!a) return;
    fen.clearTimeout(a.minuterie);
    if (a.maintien) finir();
  });
  // The focus stays in the field: a mouse press would otherwise move it to the button.
  doc.addEventListener('mousedown', (e) => {
    if (cible_appui(e) !== undefined) e.preventDefault();
  });
  // A click that neither a press nor a key announced (assistive technology) still starts or
  // finishes; the others were handled already.
  let clavier_ms = -Infinity;
  doc.addEventListener('click', (e) => {
    const champ = cible_appui(e);
    if (champ === undefined) return;
    e.preventDefault();
    if (e.detail !== 0 || Date.now() - clavier_ms < 1000) return;
    if (session) finir();
    else commencer(champ);
  });
  doc.addEventListener('keydown', (e) => {
    const champ = cible_appui(e);
    if (champ === undefined || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    clavier_ms = Date.now();
    if (e.repeat) return;
    if (session) finir();
    else commencer(champ);
  });

  fen.addEventListener(
    'keydown',
    (e) => {
      if ((e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'm') {
        e.preventDefault();
        if (session) finir();
        else commencer(actif() ?? courant);
        return;
      }
      if (e.key === 'Escape' && session) {
        e.preventDefault();
        e.stopImmediatePropagation();
        annuler();
      }
    },
    true,
  );

  b_finir.addEventListener('click', () => finir());
  b_stop.addEventListener('click', () => {
    if (session) annuler();
    else cacher();
  });
  b_action.addEventListener('click', () => {
    const a = action_en_cours;
    cacher();
    a?.();
  });

  doc.addEventListener('click', (e) => {
    const t = e.target instanceof fen.Element ? e.target : null;
    if (t?.closest('[data-dictee-libre]')) {
      const oui = !reglages().libre;
      ecrire('zarn-dictee-libre', oui ? '1' : '0');
      const agent = champ_agent();
      if (oui && agent && !session) commencer(agent);
      if (!oui && session?.auto) annuler();
      rafraichir_controles();
    }
    if (t?.closest('[data-voix]')) {
      const oui = !reglages().voix;
      ecrire('zarn-voix', oui ? '1' : '0');
      if (!oui) arreter_lecture();
      rafraichir_controles();
    }
  });
  doc.addEventListener('change', (e) => {
    const t = e.target instanceof fen.Element ? e.target.closest<HTMLInputElement | HTMLSelectElement>('[data-dictee-silence]') : null;
    if (t && /^[0-9]+$/.test(t.value)) ecrire('zarn-dictee-silence', t.value);
  });
  fen.setInterval(rafraichir_controles, 1500);

  fen.addEventListener('zarn-dictee-cle', () => void lire_etat());
  fen.addEventListener('storage', (e) => {
    if (e.key === 'zarn-langue') void rechauffer(true);
  });
  fen.addEventListener('zarn-agent-reponse', (e) => {
    const d = (e as CustomEvent<unknown>).detail;
    const t =
      typeof d === 'string'
        ? d
        : d && typeof d === 'object' && typeof (d as { texte?: unknown }).texte === 'string'
          ? (d as { texte: string }).texte
          : '';
    lire_a_voix(t);
  });

  fen.zarnDicteeInserer = (champ: Champ, t: string) => inserer_texte(champ, t);
  fen.zarnDictee = {
    etape: () => mode,
    moteur: () => session?.moteur ?? '',
    commencer: (champ?: Champ) => commencer(champ ?? null),
    finir,
    annuler,
  };

  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', poser, { once: true });
  else poser();
  const deja = actif();
  if (deja) {
    courant = deja;
    placer();
  }
  return lire_etat();
}

declare global {
  interface Window {
    zarnDicteeDerniere?: string;
    zarnDicteeInserer?: (champ: HTMLInputElement | HTMLTextAreaElement, texte: string) => void;
    zarnDictee?: {
      etape: () => string;
      moteur: () => string;
      commencer: (champ?: HTMLInputElement | HTMLTextAreaElement) => void;
      finir: () => void;
      annuler: () => void;
    };
  }
}
