// Interface sounds: nine gestures, each with two or three choices; one audio context made on the
// first gesture or the first sound, every file fetched and decoded once in the background.
export interface Choix {
  cle: string;
  fichier: string | null; // null: synthesised from noise
  niveau: number;
}
// The interface events a gesture answers: a screen can ask for no other, so that none plays silent.
export type EvenementSon = 0 | 1 | 2 | 4 | 5 | 6 | 7 | 8 | 9;

export interface Geste {
  nom: string;
  niveau: number;
  evenement: EvenementSon;
  choix: Choix[];
}

const c = (cle: string, fichier: string | null, niveau: number): Choix => ({ cle, fichier, niveau });

export const GESTES: Geste[] = [
  {
    nom: 'bascule',
    niveau: 0.5,
    evenement: 4,
    choix: [c('clic_net', 'bascule-net', 1.05), c('clic_verre', 'bascule-verre', 0.98), c('goutte', 'bascule-goutte', 1.15)],
  },
  {
    nom: 'tick',
    niveau: 0.45,
    evenement: 0,
    choix: [c('tick_sec', 'tick-sec', 1.0), c('clic_souris', 'tick-souris', 1.58), c('interrupteur', 'tick-interrupteur', 1.51)],
  },
  {
    nom: 'impact',
    niveau: 0.65,
    evenement: 1,
    choix: [c('poing_lourd', 'impact-poing-lourd', 0.84), c('poing_sec', 'impact-poing-sec', 0.95), c('crochet', 'impact-crochet', 0.83)],
  },
  {
    nom: 'reussite',
    niveau: 0.5,
    evenement: 5,
    choix: [c('carillon', 'reussite-carillon', 0.58), c('brillant', 'reussite-brillant', 0.85), c('eclat', 'reussite-eclat', 0.89)],
  },
  {
    nom: 'erreur',
    niveau: 0.4,
    evenement: 6,
    choix: [c('sourde', 'erreur-sourde', 0.79), c('douce', 'erreur-douce', 1.68), c('descente', 'erreur-descente', 0.66)],
  },
  { nom: 'page', niveau: 0.3, evenement: 7, choix: [c('page_feuille', null, 1), c('page_encre', null, 1), c('page_souffle', null, 1)] },
  {
    nom: 'pop',
    niveau: 0.5,
    evenement: 8,
    choix: [c('bulle', 'pop-bulle', 1.01), c('goutte', 'pop-goutte', 1.06), c('pince', 'pop-pince', 1.5)],
  },
  { nom: 'idee', niveau: 0.4, evenement: 2, choix: [c('montee', 'idee-monte', 0.51), c('ronde', 'idee-ronde', 0.79)] },
  {
    nom: 'saut',
    niveau: 0.45,
    evenement: 9,
    choix: [c('goutte', 'pop-goutte', 1.06), c('ronde', 'idee-ronde', 0.79), c('bulle', 'pop-bulle', 1.01)],
  },
];

// Band-pass centre, width and length of the three synthesised page sounds.
const PAGES: Array<[number, number, number]> = [
  [2400, 0.9, 0.16],
  [900, 1.4, 0.22],
  [5200, 0.6, 0.3],
];

interface Moteur {
  ctx: AudioContext;
  sortie: AudioNode;
  bruit: AudioBuffer;
  tampons: Map<string, AudioBuffer>;
  // Each file's decoded buffer once it has arrived, or null when it could not be read.
  arrivees: Map<string, Promise<AudioBuffer | null>>;
  // The last sound asked for: one asked before its file arrived plays on arrival, unless a later
  // one was asked for meanwhile.
  dernier: object | null;
}

let moteur: Moteur | null = null;

function creer_moteur(): Moteur | null {
  const Ctx = globalThis.AudioContext;
  if (!Ctx) return null;
  const ctx = new Ctx();
  const forme = ctx.createWaveShaper();
  const courbe = new Float32Array(1024);
  for (let i = 0; i < 1024; i++) {
    const x = (i / 1023) * 2 - 1;
    courbe[i] = Math.tanh(1.5 * x) / Math.tanh(1.5);
  }
  forme.curve = courbe;
  forme.oversample = '4x';
  const maitre = ctx.createGain();
  maitre.gain.value = 0.45;
  const comp = ctx.createDynamicsCompressor();
  comp.threshold.value = -16;
  comp.knee.value = 8;
  comp.ratio.value = 4;
  comp.attack.value = 0.003;
  comp.release.value = 0.2;
  forme.connect(maitre).connect(comp).connect(ctx.destination);
  const bruit = ctx.createBuffer(1, Math.floor(ctx.sampleRate * 0.3), ctx.sampleRate);
  const d = bruit.getChannelData(0);
  for (let i = 0; i < d.length; i++) d[i] = Math.random() * 2 - 1;
  const m: Moteur = { ctx, sortie: forme, bruit, tampons: new Map(), arrivees: new Map(), dernier: null };
  const fichiers = new Set(GESTES.flatMap((g) => g.choix.map((ch) => ch.fichier).filter((f): f is string => !!f)));
  for (const f of fichiers) {
    const arrivee = fetch(`/sons/${f}.ogg`)
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(String(r.status)))))
      .then((o) => ctx.decodeAudioData(o))
      .then((b) => {
        m.tampons.set(f, b);
        return b;
      })
      // This choice stays silent.
      .catch(() => null);
    m.arrivees.set(f, arrivee);
  }
  return m;
}

// The engine, made once; null where the page has no audio.
function preparer_moteur(): Moteur | null {
  try {
    moteur ??= creer_moteur();
  } catch {
    return null;
  }
  return moteur;
}

// The engine is made on the author's first press or key: a page may start its audio then, and the
// files are on their way before the first sound is asked for. With sound off, nothing is fetched
// until a gesture finds it on.
export function preparer_sons_au_premier_geste(fen: Window, actif: () => boolean): void {
  const gestes = ['pointerdown', 'keydown'] as const;
  const preparer = () => {
    if (!actif()) return;
    for (const g of gestes) fen.removeEventListener(g, preparer, true);
    preparer_moteur();
  };
  for (const g of gestes) fen.addEventListener(g, preparer, true);
}

function jouer_tampon(m: Moteur, tampon: AudioBuffer, gain: GainNode): void {
  const s = m.ctx.createBufferSource();
  s.buffer = tampon;
  s.playbackRate.value = 0.96 + Math.random() * 0.08;
  s.connect(gain);
  s.start(m.ctx.currentTime + 0.005);
}

function jouer_page(m: Moteur, [freq, q, duree]: [number, number, number], gain: GainNode): void {
  const { ctx } = m;
  const t = ctx.currentTime + 0.005;
  const s = ctx.createBufferSource();
  s.buffer = m.bruit;
  const filtre = ctx.createBiquadFilter();
  filtre.type = 'bandpass';
  filtre.frequency.value = freq;
  filtre.Q.value = q;
  const env = ctx.createGain();
  env.gain.setValueAtTime(0, t);
  env.gain.linearRampToValueAtTime(1, t + 0.012);
  env.gain.exponentialRampToValueAtTime(0.001, t + duree);
  s.connect(filtre).connect(env).connect(gain);
  s.start(t);
  s.stop(t + duree + 0.02);
}

// `volume` is the 0-100 setting; `choix` the nine chosen indices.
export function jouer_son(evenement: number, actif: boolean, volume: number, choix: number[]): void {
  if (!actif) return;
  const i = GESTES.findIndex((g) => g.evenement === evenement);
  if (i < 0) return;
  const geste = GESTES[i];
  const ch = geste.choix[choix[i] ?? 0] ?? geste.choix[0];
  const m = preparer_moteur();
  if (!m) return;
  const demande = {};
  m.dernier = demande;
  try {
    if (m.ctx.state === 'suspended') void m.ctx.resume();
    const gain = m.ctx.createGain();
    gain.gain.value = (volume / 100) * geste.niveau * ch.niveau;
    gain.connect(m.sortie);
    if (!ch.fichier) return jouer_page(m, PAGES[choix[i] ?? 0] ?? PAGES[0], gain);
    const tampon = m.tampons.get(ch.fichier);
    if (tampon) return jouer_tampon(m, tampon, gain);
    void m.arrivees.get(ch.fichier)?.then((b) => {
      if (!b || m.dernier !== demande) return;
      try {
        jouer_tampon(m, b, gain);
      } catch {
        // No audio on this page: stay silent.
      }
    });
  } catch {
    // No audio on this page: stay silent.
  }
}
