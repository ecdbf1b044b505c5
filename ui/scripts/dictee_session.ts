// One dictation at a time: which fields take one, its start on the engine chosen, its level loop
// (silence stop, nothing heard), finishing and cancelling, and writing a text into the field.
import { choisir_moteur, duree, inserer, type Moteur } from './dictee_logique';
import type { Champ, Dictee, Session } from './dictee_contexte';

export const SEUIL_VOIX = 0.03;
const SANS_VOIX_MS = 10_000;
const DEBUT_SANS_ARRET_MS = 1_500;

export function installer_session(d: Dictee): void {
  const { fen, doc } = d;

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
    const r = d.reglages();
    return {
      champ,
      moteur,
      note,
      maintien,
      auto: !maintien && (r.arret || (r.libre && champ.hasAttribute('data-dictee-envoi'))),
      voix: false,
      calme_depuis: d.maintenant(),
      debut: d.maintenant(),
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
      appui: d.maintenant(),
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
    if (d.session === s) d.session = null;
    d.micro.classList.remove('actif');
    d.effacer_crayon(s);
    d.placer();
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

  const boucle = (s: Session): void => {
    const tour = () => {
      if (d.session !== s || s.termine || s.fini) return;
      const t = d.maintenant();
      const ecoule = t - s.debut;
      d.temps.textContent = `${duree(ecoule)} / ${duree(s.max_ms)}`;
      let lv = 0;
      let donnees: Uint8Array<ArrayBuffer> | null = null;
      if (s.analyseur) {
        donnees = new Uint8Array(s.analyseur.fftSize);
        s.analyseur.getByteTimeDomainData(donnees);
        let somme = 0;
        for (const o of donnees) somme += ((o - 128) / 128) ** 2;
        lv = Math.sqrt(somme / donnees.length);
      } else if (d.android && s.moteur === 'integre') {
        s.lisse = 0.6 * s.lisse + 0.4 * s.niveau;
        lv = s.lisse / 6;
      }
      const silence = d.reglages().silence * 1000;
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
      d.indiquer_niveau(lv, lv > SEUIL_VOIX);
      d.dessiner(donnees, lv);
      fen.requestAnimationFrame(tour);
    };
    fen.requestAnimationFrame(tour);
  };

  // ---- starting, finishing, cancelling ----
  const commencer = (champ?: Champ | null, maintien = false): void => {
    if (d.session) return;
    const cible = champ ?? actif() ?? d.courant;
    if (!cible || !cible.isConnected) return;
    const r = d.reglages();
    const choix = choisir_moteur(r.moteur, d.connu);
    if ('erreur' in choix) {
      d.erreur(choix.erreur, cible);
      void d.lire_etat();
      return;
    }
    const s = nouvelle(cible, choix.moteur, choix.note, maintien);
    d.session = s;
    d.courant = cible;
    d.micro.classList.add('actif');
    d.placer();
    if (s.moteur === 'integre') void d.commencer_integre(s);
    else void d.commencer_cloud(s);
  };

  const finir = (): void => {
    const s = d.session;
    if (!s) return;
    if (s.moteur === 'integre') d.finir_integre(s);
    else d.finir_cloud(s);
  };

  // A quiet cancel says that nothing was heard.
  const annuler_session = (s: Session, discret: boolean): void => {
    if (s.termine) return;
    if (s.moteur === 'integre') d.annuler_integre(s);
    else {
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
    if (discret) d.erreur('rien', s.champ, s.moteur);
    else d.cacher();
  };
  const annuler = (): void => {
    if (d.session) annuler_session(d.session, false);
  };

  Object.assign(d, {
    est_champ,
    eligible,
    actif,
    nouvelle,
    plus_tard,
    liberer,
    finir_session,
    analyser,
    boucle,
    poser_valeur,
    saisie,
    envoyer_formulaire,
    inserer_texte,
    commencer,
    finir,
    annuler,
    annuler_session,
  });
}
