// Generated music: five pieces described as data, played without end by a small step sequencer on
// the browser's audio synthesis. No audio file is stored or fetched. The application drives it
// through window.zarnMusique (regler, etat) and keeps the author's choices itself.

import { borner_piste, borner_volume, ETAT_INITIAL, PISTES, type EtatMusique, type Reglage } from './musique_reglage';

export { borner_piste, borner_volume, PISTES, type EtatMusique, type Reglage };

export interface ApiMusique {
  pistes: ReadonlyArray<{ id: string; cle: string }>;
  regler: (o: Reglage) => void;
  etat: () => EtatMusique;
}

// Mulberry32: numbers in [0, 1) from a 32-bit state, so that a piece sounds the same each time.
export function generateur(graine: number): () => number {
  let a = graine >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export const GAMMES = {
  majeure: [0, 2, 4, 5, 7, 9, 11],
  mineure: [0, 2, 3, 5, 7, 8, 10],
  phrygienne: [0, 1, 3, 5, 7, 8, 10],
  pentatonique: [0, 2, 4, 7, 9],
};

export const frequence = (m: number) => 440 * Math.pow(2, (m - 69) / 12);

export interface Piece {
  tempo: number;
  tonique: number;
  gamme: number[];
  graine: number;
  duree_accord: number;
  accords: number[][];
  pas: (s: Scene, p: number, mesure: number) => void;
}

export const degre = (piece: Pick<Piece, 'tonique' | 'gamme'>, d: number): number => {
  const n = piece.gamme.length;
  return piece.tonique + piece.gamme[((d % n) + n) % n] + 12 * Math.floor(d / n);
};

export const accord_de = (piece: Pick<Piece, 'accords' | 'duree_accord'>, mesure: number): number[] =>
  piece.accords[Math.floor(mesure / piece.duree_accord) % piece.accords.length];

export interface OptionsNote {
  vol?: number;
  filtre?: BiquadFilterType;
  coupe?: number;
  q?: number;
  attaque?: number;
  relache?: number;
  tenue?: number;
  formes?: OscillatorType[];
  desaccord?: number;
  glisse?: number;
  vibrato?: number;
  coupe_fin?: number;
  reverb?: number;
  echo?: number;
}

export interface NoteJouee {
  temps: number;
  midi: number;
  duree: number;
}

// The melody of a measure: [step, degree, length in steps] in order. The draws are made in this
// exact order, so the melody repeats every two passes through the chord list.
export function melodie(piece: Piece, mesure: number, densite: number, decalage: number): Array<[number, number, number]> {
  const hasard = generateur(piece.graine * 131 + (mesure % (2 * piece.duree_accord * piece.accords.length)) * 17);
  const accord = accord_de(piece, mesure);
  const au_hasard = () => accord[Math.floor(hasard() * accord.length)] + decalage;
  let courant = au_hasard();
  const notes: Array<[number, number, number]> = [];
  for (let p = 0; p < 16; p += 2) {
    if (hasard() >= densite) continue;
    const saut = (hasard() < 0.65 ? 1 : 2) * (hasard() < 0.5 ? -1 : 1);
    if (hasard() < 0.25) courant = au_hasard();
    courant += saut;
    notes.push([p, courant, hasard() < 0.3 ? 4 : 2]);
  }
  return notes;
}

// What a piece's step rule plays with: notes, drums and breaths at a time, in the piece's bus.
export interface Scene {
  piece: Piece;
  t: number; // time of the step
  pas: number; // length of a step, in seconds
  note: (t: number, midi: number, duree: number, o: OptionsNote) => void;
  souffle: (t: number, duree: number, volume: number, coupe: number, filtre?: BiquadFilterType, q?: number) => void;
  grosse_caisse: (t: number, volume: number) => void;
  caisse_claire: (t: number, volume: number) => void;
  charleston: (t: number, volume: number, long: boolean) => void;
  claquement: (t: number, volume: number) => void;
}

// The melody's note of this step, if any.
function melodie_au_pas(s: Scene, p: number, mesure: number, densite: number, decalage: number, facteur: number, o: OptionsNote) {
  for (const [q, d, l] of melodie(s.piece, mesure, densite, decalage)) if (q === p) s.note(s.t, degre(s.piece, d), l * facteur, o);
}
const premiere_mesure_accord = (piece: Piece, mesure: number) => mesure % piece.duree_accord === 0;

export const PIECES: Piece[] = [
  {
    // plume
    tempo: 66,
    tonique: 57,
    gamme: GAMMES.pentatonique,
    graine: 5,
    duree_accord: 2,
    accords: [
      [0, 2, 4],
      [-2, 0, 2],
      [-1, 1, 3],
      [-3, -1, 1],
    ],
    pas(s, p, mesure) {
      const accord = accord_de(this, mesure);
      if (p === 0 && premiere_mesure_accord(this, mesure)) {
        for (const d of accord) {
          s.note(s.t, degre(this, d - 5), 30.4, {
            formes: ['sine'],
            vol: 0.1,
            attaque: 1.4,
            relache: 1.8,
            tenue: 0.9,
            coupe: 900,
            reverb: 0.8,
          });
          s.note(s.t, degre(this, d), 30.4, {
            formes: ['sine', 'triangle'],
            desaccord: 6,
            vol: 0.05,
            attaque: 1.8,
            relache: 2,
            tenue: 0.9,
            coupe: 1400,
            reverb: 0.9,
          });
        }
      }
      if (p % 2 === 0 && !(p % 4 === 2 && (mesure + p) % 3 === 0)) {
        const i = (p / 2) % 6;
        const d = accord[[0, 1, 2, 1, 2, 1][i]] + 5;
        s.note(s.t, degre(this, d), 3, {
          formes: ['sine'],
          vol: 0.1,
          attaque: 0.004,
          relache: 0.9,
          tenue: 0.15,
          coupe: 4200,
          reverb: 0.55,
          echo: 0.3,
        });
      }
      melodie_au_pas(s, p, mesure, 0.3, 7, 1.6, {
        formes: ['sine'],
        vol: 0.09,
        attaque: 0.01,
        relache: 1.1,
        tenue: 0.25,
        coupe: 3500,
        reverb: 0.7,
        echo: 0.35,
      });
    },
  },
  {
    // heros
    tempo: 148,
    tonique: 50,
    gamme: GAMMES.mineure,
    graine: 11,
    duree_accord: 1,
    accords: [
      [0, 2, 4],
      [5, 7, 9],
      [2, 4, 6],
      [6, 8, 10],
      [0, 2, 4],
      [5, 7, 9],
      [3, 5, 7],
      [4, 6, 8],
    ],
    pas(s, p, mesure) {
      const accord = accord_de(this, mesure);
      if (p === 0 || p === 8) s.grosse_caisse(s.t, 0.55);
      if (p === 6 || p === 14) s.grosse_caisse(s.t, 0.35);
      if (p === 4 || p === 12) s.caisse_claire(s.t, 0.3);
      if (p % 2 === 0) s.charleston(s.t, 0.06, false);
      if (mesure % 4 === 3 && p >= 12) s.caisse_claire(s.t, 0.2);
      if (p % 2 === 0)
        s.note(s.t, degre(this, accord[0] - 7), 1.8, {
          formes: ['sawtooth'],
          vol: 0.2,
          attaque: 0.005,
          relache: 0.08,
          tenue: 0.5,
          coupe: 520,
          q: 2,
        });
      if (p === 0 || p === 6 || p === 10) {
        for (const d of accord)
          s.note(s.t, degre(this, d), p === 10 ? 3.5 : 5.5, {
            formes: ['sawtooth', 'square'],
            desaccord: 8,
            vol: 0.055,
            attaque: 0.01,
            relache: 0.15,
            tenue: 0.7,
            coupe: 1800,
            reverb: 0.2,
          });
      }
      melodie_au_pas(s, p, mesure, 0.7, 9, 0.95, {
        formes: ['square', 'sawtooth'],
        desaccord: 5,
        vol: 0.075,
        attaque: 0.01,
        relache: 0.12,
        tenue: 0.7,
        coupe: 2800,
        vibrato: 5.5,
        reverb: 0.25,
        echo: 0.2,
      });
    },
  },
  {
    // brume
    tempo: 72,
    tonique: 52,
    gamme: GAMMES.phrygienne,
    graine: 23,
    duree_accord: 2,
    accords: [
      [0, 2, 4],
      [1, 3, 5],
      [0, 2, 4],
      [-1, 1, 3],
    ],
    pas(s, p, mesure) {
      const accord = accord_de(this, mesure);
      if (p === 0 && premiere_mesure_accord(this, mesure)) {
        const duree = 32 * 0.98;
        const grave = degre(this, accord[0] - 7);
        s.note(s.t, grave, duree, { formes: ['sine'], vol: 0.16, attaque: 2, relache: 2.5, tenue: 0.95, coupe: 400 });
        s.note(s.t, grave + 0.07, duree, {
          formes: ['triangle'],
          vol: 0.06,
          attaque: 2.5,
          relache: 2.5,
          tenue: 0.95,
          coupe: 600,
          vibrato: 0.35,
        });
        for (const d of accord)
          s.note(s.t, degre(this, d), duree, {
            formes: ['sawtooth', 'sawtooth'],
            desaccord: 14,
            vol: 0.022,
            attaque: 3,
            relache: 3,
            tenue: 0.9,
            coupe: 700,
            coupe_fin: 1300,
            vibrato: 0.2,
            reverb: 0.9,
          });
      }
      if (p === 0 && mesure % 3 === 0) s.souffle(s.t, 4.5, 0.012, 2500, 'bandpass', 2);
      if (p % 4 === 0) {
        const hasard = generateur(this.graine * 97 + mesure * 13 + p);
        if (hasard() < 0.36) {
          let d = accord.slice(0, 3)[Math.floor(hasard() * Math.min(3, accord.length))] + 7;
          if (hasard() < 0.3) d += 2;
          const m = degre(this, d);
          s.note(s.t, m, 8, { formes: ['sine'], vol: 0.11, attaque: 0.003, relache: 2.4, tenue: 0.1, coupe: 6000, reverb: 0.9, echo: 0.5 });
          s.note(s.t, m + 12.3, 4, { formes: ['sine'], vol: 0.04, attaque: 0.003, relache: 1.5, tenue: 0.1, coupe: 6000, reverb: 0.9 });
        }
      }
      if (p === 8 && mesure % 2 === 1) s.grosse_caisse(s.t, 0.12);
    },
  },
  {
    // matin
    tempo: 126,
    tonique: 55,
    gamme: GAMMES.majeure,
    graine: 31,
    duree_accord: 1,
    accords: [
      [0, 2, 4],
      [4, 6, 8],
      [5, 7, 9],
      [3, 5, 7],
    ],
    pas(s, p, mesure) {
      const accord = accord_de(this, mesure);
      if (p % 4 === 0) s.grosse_caisse(s.t, 0.42);
      if (p === 4 || p === 12) s.claquement(s.t, 0.22);
      if (p % 2 === 0) {
        if (p % 4 === 2) s.charleston(s.t, 0.1, true);
        else s.charleston(s.t, 0.05, false);
      }
      const decalages: Record<number, number> = { 0: 0, 3: 0, 8: 0, 11: 2, 6: 4, 14: 4 };
      if (p in decalages)
        s.note(s.t, degre(this, accord[0] - 7 + decalages[p]), 1.7, {
          formes: ['triangle'],
          vol: 0.26,
          attaque: 0.005,
          relache: 0.06,
          tenue: 0.4,
          coupe: 700,
        });
      if (p === 2 || p === 6 || p === 10 || p === 14)
        for (const d of accord)
          s.note(s.t, degre(this, d + 7), 1.2, {
            formes: ['square'],
            vol: 0.03,
            attaque: 0.004,
            relache: 0.08,
            tenue: 0.3,
            coupe: 2400,
            reverb: 0.15,
          });
      melodie_au_pas(s, p, mesure, 0.75, 8, 0.7, {
        formes: ['triangle', 'sine'],
        vol: 0.13,
        attaque: 0.006,
        relache: 0.15,
        tenue: 0.5,
        coupe: 3800,
        glisse: 0.97,
        reverb: 0.2,
        echo: 0.15,
      });
    },
  },
  {
    // crepuscule
    tempo: 82,
    tonique: 53,
    gamme: GAMMES.mineure,
    graine: 41,
    duree_accord: 1,
    accords: [
      [0, 2, 4, 6],
      [5, 7, 9, 11],
      [2, 4, 6, 8],
      [6, 8, 10, 12],
    ],
    pas(s, p, mesure) {
      const accord = accord_de(this, mesure);
      if (p === 0) {
        s.note(s.t, degre(this, accord[0] - 7), 15, { formes: ['sine'], vol: 0.2, attaque: 0.02, relache: 0.8, tenue: 0.8, coupe: 500 });
        for (const d of accord)
          s.note(s.t, degre(this, d), 15, {
            formes: ['triangle', 'sine'],
            desaccord: 4,
            vol: 0.05,
            attaque: 0.6,
            relache: 1.2,
            tenue: 0.85,
            coupe: 1500,
            reverb: 0.6,
            vibrato: 4,
          });
      }
      if (p === 0 || p === 6 || p === 10)
        accord.forEach((d, i) =>
          s.note(s.t + 0.012 * i, degre(this, d + 7), 4, {
            formes: ['sine', 'triangle'],
            vol: 0.055,
            attaque: 0.004,
            relache: 0.5,
            tenue: 0.2,
            coupe: 3000,
            reverb: 0.4,
            echo: 0.25,
          }),
        );
      if (p === 8) s.grosse_caisse(s.t, 0.1);
      if (p === 4 || p === 12) s.souffle(s.t, 0.1, 0.03, 4000, 'bandpass', 1.2);
      melodie_au_pas(s, p, mesure, 0.35, 8, 1.4, {
        formes: ['sine', 'triangle'],
        desaccord: 3,
        vol: 0.1,
        attaque: 0.015,
        relache: 0.9,
        tenue: 0.4,
        coupe: 2800,
        vibrato: 4.6,
        reverb: 0.55,
        echo: 0.3,
      });
    },
  },
];

// The master gain's target for a volume in 0…1.
export const gain_cible = (volume: number, actif: boolean) => (actif ? Math.pow(volume, 1.6) * 0.9 : 0);

interface Graphe {
  ctx: AudioContext;
  maitre: GainNode;
  reverb: ConvolverNode;
  echo: DelayNode;
  bruit: AudioBuffer;
}

interface Lecture {
  bus: GainNode;
  piece: Piece;
  debut: number;
  prochain: number; // next step to schedule
  minuterie: ReturnType<typeof setInterval>;
}

const AVANCE_S = 0.4;
const TOUR_MS = 60;

export function installer(fen: Window & typeof globalThis): void {
  const Contexte: typeof AudioContext | undefined =
    fen.AudioContext ?? (fen as unknown as { webkitAudioContext?: typeof AudioContext }).webkitAudioContext;
  let { actif, piste, volume } = ETAT_INITIAL;
  let graphe: Graphe | null = null;
  let lecture: Lecture | null = null;
  let piste_jouee = -1;
  let attente_geste = false;

  const creer_graphe = (): Graphe | null => {
    if (graphe) return graphe;
    if (!Contexte) return null;
    const ctx = new Contexte();
    const maitre = ctx.createGain();
    maitre.gain.value = 0;
    const compresseur = ctx.createDynamicsCompressor();
    compresseur.threshold.value = -18;
    compresseur.ratio.value = 4;
    maitre.connect(compresseur).connect(ctx.destination);
    // Reverberation: 2.6 s of decaying two-channel noise, always the same.
    const reverb = ctx.createConvolver();
    const n = Math.floor(2.6 * ctx.sampleRate);
    const impulsion = ctx.createBuffer(2, n, ctx.sampleRate);
    const hasard = generateur(7);
    for (let c = 0; c < 2; c++) {
      const d = impulsion.getChannelData(c);
      for (let i = 0; i < n; i++) d[i] = (2 * hasard() - 1) * Math.pow(1 - i / n, 2.6);
    }
    reverb.buffer = impulsion;
    const retour_reverb = ctx.createGain();
    retour_reverb.gain.value = 0.45;
    reverb.connect(retour_reverb).connect(maitre);
    const echo = ctx.createDelay(1);
    echo.delayTime.value = 0.375;
    const reinjection = ctx.createGain();
    reinjection.gain.value = 0.32;
    echo.connect(reinjection).connect(echo);
    const retour_echo = ctx.createGain();
    retour_echo.gain.value = 0.35;
    echo.connect(retour_echo);
    retour_echo.connect(maitre);
    retour_echo.connect(reverb);
    const bruit = ctx.createBuffer(1, ctx.sampleRate, ctx.sampleRate);
    const h = generateur(3);
    const b = bruit.getChannelData(0);
    for (let i = 0; i < b.length; i++) b[i] = 2 * h() - 1;
    graphe = { ctx, maitre, reverb, echo, bruit };
    return graphe;
  };

  const scene = (g: Graphe, bus: GainNode, piece: Piece, t: number, pas: number): Scene => {
    const { ctx } = g;
    const envois = (source: AudioNode, reverb?: number, echo?: number) => {
      if (reverb) {
        const r = ctx.createGain();
        r.gain.value = reverb;
        source.connect(r).connect(g.reverb);
      }
      if (echo) {
        const e = ctx.createGain();
        e.gain.value = echo;
        source.connect(e).connect(g.echo);
      }
    };
    const souffle: Scene['souffle'] = (t0, duree, vol, coupe, filtre = 'highpass', q = 0.7) => {
      const src = ctx.createBufferSource();
      src.buffer = g.bruit;
      src.loop = true;
      const f = ctx.createBiquadFilter();
      f.type = filtre;
      f.frequency.value = coupe;
      f.Q.value = q;
      const env = ctx.createGain();
      env.gain.setValueAtTime(vol, t0);
      env.gain.exponentialRampToValueAtTime(0.0001, t0 + duree);
      src.connect(f).connect(env).connect(bus);
      src.start(t0);
      src.stop(t0 + duree + 0.05);
    };
    const tom = (t0: number, vol: number) => {
      const o = ctx.createOscillator();
      o.type = 'triangle';
      o.frequency.setValueAtTime(210, t0);
      o.frequency.exponentialRampToValueAtTime(130, t0 + 0.08);
      const env = ctx.createGain();
      env.gain.setValueAtTime(vol, t0);
      env.gain.exponentialRampToValueAtTime(0.0001, t0 + 0.12);
      o.connect(env).connect(bus);
      o.start(t0);
      o.stop(t0 + 0.15);
    };
    return {
      piece,
      t,
      pas,
      note(t0, midi, duree_pas, o) {
        const duree = duree_pas * pas;
        const vol = o.vol ?? 0.2;
        const attaque = o.attaque ?? 0.01;
        const relache = o.relache ?? 0.2;
        const tenue = o.tenue ?? 0.6;
        const f0 = frequence(midi);
        const filtre = ctx.createBiquadFilter();
        filtre.type = o.filtre ?? 'lowpass';
        filtre.frequency.value = o.coupe ?? 3000;
        filtre.Q.value = o.q ?? 0.7;
        if (o.coupe_fin !== undefined) filtre.frequency.setTargetAtTime(o.coupe_fin, t0, duree / 2);
        const env = ctx.createGain();
        env.gain.setValueAtTime(0.0001, t0);
        env.gain.linearRampToValueAtTime(vol, t0 + attaque);
        env.gain.setTargetAtTime(vol * tenue, t0 + attaque, Math.max(0.02, 0.35 * duree));
        env.gain.setTargetAtTime(0.0001, t0 + duree, relache / 3);
        filtre.connect(env).connect(bus);
        envois(env, o.reverb, o.echo);
        const fin = t0 + duree + 1.5 * relache;
        (o.formes ?? ['triangle']).forEach((forme, i) => {
          const osc = ctx.createOscillator();
          osc.type = forme;
          if (o.glisse) {
            osc.frequency.setValueAtTime(f0 * o.glisse, t0);
            osc.frequency.exponentialRampToValueAtTime(f0, t0 + 0.08);
          } else osc.frequency.setValueAtTime(f0, t0);
          if (o.desaccord) osc.detune.value = i % 2 === 0 ? -o.desaccord : o.desaccord;
          if (o.vibrato) {
            const lfo = ctx.createOscillator();
            lfo.frequency.value = o.vibrato;
            const prof = ctx.createGain();
            prof.gain.value = f0 * 0.006;
            lfo.connect(prof).connect(osc.frequency);
            lfo.start(t0);
            lfo.stop(fin);
          }
          osc.connect(filtre);
          osc.start(t0);
          osc.stop(fin);
        });
      },
      souffle,
      grosse_caisse(t0, vol) {
        const o = ctx.createOscillator();
        o.type = 'sine';
        o.frequency.setValueAtTime(150, t0);
        o.frequency.exponentialRampToValueAtTime(45, t0 + 0.12);
        const env = ctx.createGain();
        env.gain.setValueAtTime(vol, t0);
        env.gain.exponentialRampToValueAtTime(0.0001, t0 + 0.28);
        o.connect(env).connect(bus);
        o.start(t0);
        o.stop(t0 + 0.3);
      },
      caisse_claire(t0, vol) {
        souffle(t0, 0.16, vol, 1800, 'bandpass', 0.8);
        tom(t0, vol / 2);
      },
      charleston(t0, vol, long) {
        souffle(t0, long ? 0.18 : 0.05, vol, 7000, 'highpass');
      },
      claquement(t0, vol) {
        souffle(t0, 0.02, vol, 1400, 'bandpass', 1);
        souffle(t0 + 0.012, 0.14, vol, 1400, 'bandpass', 1);
      },
    };
  };

  const programmer = (g: Graphe, l: Lecture) => {
    const pas = 60 / l.piece.tempo / 4;
    while (l.debut + l.prochain * pas < g.ctx.currentTime + AVANCE_S) {
      const n = l.prochain++;
      try {
        l.piece.pas.call(l.piece, scene(g, l.bus, l.piece, l.debut + n * pas, pas), n % 16, Math.floor(n / 16));
      } catch {
        // One failed step does not stop the music.
      }
    }
  };

  const arreter_piece = (rapide: boolean) => {
    const l = lecture;
    if (!l || !graphe) return;
    lecture = null;
    piste_jouee = -1;
    clearInterval(l.minuterie);
    const t = graphe.ctx.currentTime;
    const g = l.bus.gain;
    g.cancelScheduledValues(t);
    g.setValueAtTime(Math.max(g.value, 0.0001), t);
    const fondu = rapide ? 0.35 : 0.8;
    g.linearRampToValueAtTime(0.0001, t + fondu);
    setTimeout(() => l.bus.disconnect(), (fondu + 3.2) * 1000);
  };

  const demarrer_piece = (g: Graphe, i: number) => {
    arreter_piece(true);
    const piece = PIECES[i] ?? PIECES[0];
    const bus = g.ctx.createGain();
    const t = g.ctx.currentTime;
    bus.gain.setValueAtTime(0.0001, t);
    bus.gain.linearRampToValueAtTime(1, t + 1.2);
    bus.connect(g.maitre);
    const l: Lecture = { bus, piece, debut: t + 0.15, prochain: 0, minuterie: 0 as unknown as ReturnType<typeof setInterval> };
    l.minuterie = setInterval(() => programmer(g, l), TOUR_MS);
    lecture = l;
    piste_jouee = PIECES[i] ? i : 0;
    programmer(g, l);
  };

  const appliquer_volume = () => {
    if (!graphe) return;
    const p = graphe.maitre.gain;
    p.cancelScheduledValues(graphe.ctx.currentTime);
    p.setTargetAtTime(gain_cible(volume, actif), graphe.ctx.currentTime, 0.12);
  };

  const jouer = (g: Graphe) => {
    if (!actif) return;
    if (!lecture) demarrer_piece(g, piste);
    appliquer_volume();
  };

  const attendre_geste = () => {
    if (attente_geste) return;
    attente_geste = true;
    const evenements = ['pointerdown', 'keydown', 'touchend'] as const;
    const suite = () => {
      for (const e of evenements) fen.removeEventListener(e, suite, true);
      attente_geste = false;
      demarrer();
    };
    for (const e of evenements) fen.addEventListener(e, suite, true);
  };

  function demarrer(): void {
    if (!actif) return;
    const g = creer_graphe();
    if (!g) return;
    if (g.ctx.state === 'running') return jouer(g);
    g.ctx.resume().then(
      () => {
        if (g.ctx.state === 'running') jouer(g);
        else attendre_geste();
      },
      () => attendre_geste(),
    );
    // A browser that waits for a gesture leaves the promise pending: wait for the gesture too.
    if ((g.ctx.state as AudioContextState) !== 'running') attendre_geste();
  }

  const regler = (o: Reglage) => {
    if (!o || typeof o !== 'object') return;
    const avant = piste;
    if ('piste' in o) piste = borner_piste(o.piste, piste);
    if ('volume' in o) volume = borner_volume(o.volume, volume);
    if ('actif' in o) actif = Boolean(o.actif);
    if (actif) {
      if (piste !== avant && lecture && graphe) {
        demarrer_piece(graphe, piste);
        appliquer_volume();
        if (graphe.ctx.state !== 'running') demarrer();
      } else if (!graphe || graphe.ctx.state !== 'running' || !lecture) demarrer();
      else appliquer_volume();
      return;
    }
    if (graphe) {
      appliquer_volume();
      arreter_piece(false);
      const g = graphe;
      setTimeout(() => {
        if (!actif && g.ctx.state === 'running') void g.ctx.suspend();
      }, 1200);
    }
  };

  fen.document.addEventListener('visibilitychange', () => {
    if (!graphe || !actif) return;
    if (fen.document.hidden) void graphe.ctx.suspend();
    else void graphe.ctx.resume();
  });

  const api: ApiMusique = {
    pistes: PISTES,
    regler,
    etat: () => ({ actif, piste, volume, joue: piste_jouee >= 0 && graphe?.ctx.state === 'running' }),
  };
  (fen as unknown as { zarnMusique: ApiMusique }).zarnMusique = api;
}
