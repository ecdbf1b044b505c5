// Cloud dictation: the microphone recorded in pieces, the clip turned into a 16 kHz mono WAV,
// sent in one request, and its text written at the caret (or its refusal shown).
import { transcrire } from '../src/api/dictee';
import { code_cloud, code_micro, duree, wav_pcm16 } from './dictee_logique';
import type { Dictee, Session } from './dictee_contexte';

const TYPES_ENREGISTREMENT = ['audio/webm;codecs=opus', 'audio/webm', 'audio/ogg;codecs=opus', 'audio/mp4', 'audio/aac'];

export function installer_cloud(d: Dictee): void {
  const { fen } = d;

  const commencer_cloud = async (s: Session): Promise<void> => {
    const md = fen.navigator.mediaDevices;
    if (!md?.getUserMedia || typeof fen.MediaRecorder === 'undefined') {
      d.finir_session(s);
      d.erreur('micro_absent', s.champ, 'voxtral');
      return;
    }
    d.arreter_lecture();
    s.sel_debut = s.champ.selectionStart;
    s.sel_fin = s.champ.selectionEnd;
    fen.zarnDicteeDerniere = '';
    d.montrer('demande');
    let flux: MediaStream;
    try {
      flux = await md.getUserMedia({ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } });
    } catch (e) {
      if (d.session !== s || s.termine) return;
      d.finir_session(s);
      d.erreur(code_micro((e as { name?: string })?.name ?? ''), s.champ, 'voxtral');
      return;
    }
    if (d.session !== s || s.termine) {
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
        if (d.session !== s) return;
        d.finir_session(s);
        d.erreur('echec', s.champ, 'voxtral');
      };
      r.onstop = () => void envoyer(s);
      s.enregistreur = r;
      r.start(250);
    } catch {
      d.finir_session(s);
      d.erreur('echec', s.champ, 'voxtral');
      return;
    }
    await d.analyser(s);
    if (d.session !== s || s.termine) return;
    s.debut = d.maintenant();
    s.calme_depuis = s.debut;
    d.montrer('ecoute');
    d.temps.textContent = `0:00 / ${duree(s.max_ms)}`;
    d.boucle(s);
    d.plus_tard(s, s.max_ms, () => d.finir());
  };

  const finir_cloud = (s: Session): void => {
    if (!s.accorde) {
      d.annuler_session(s, false);
      return;
    }
    if (s.fini) return;
    const ecoule = d.maintenant() - s.debut;
    if (s.analyseur && !s.voix && s.contexte?.state === 'running' && ecoule > 1200) {
      d.annuler_session(s, true);
      return;
    }
    s.fini = true;
    d.montrer('envoi');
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
    d.liberer(s);
    if (clip.size === 0) {
      d.finir_session(s);
      d.erreur('rien', s.champ, 'voxtral');
      return;
    }
    const audio = await en_wav(clip);
    if (d.session !== s) return;
    d.montrer('ecrit');
    const q = new URLSearchParams({ langue: d.reglages().langue });
    const projet = /^#\/m\/([0-9]+)/.exec(fen.location.hash);
    if (projet) q.set('manga', projet[1]);
    const arret = new AbortController();
    const delai = fen.setTimeout(() => arret.abort(), 90_000);
    let statut = 0;
    let rep: Record<string, unknown> = {};
    try {
      ({ statut, corps: rep } = await transcrire(audio, '?' + q.toString(), arret.signal));
    } catch {
      fen.clearTimeout(delai);
      if (d.session !== s) return;
      d.finir_session(s);
      d.erreur(arret.signal.aborted ? 'lent' : fen.navigator.onLine === false ? 'hors_ligne' : 'echec', s.champ, 'voxtral');
      return;
    }
    fen.clearTimeout(delai);
    if (d.session !== s) return;
    d.finir_session(s);
    if (statut >= 200 && statut < 300 && typeof rep.texte === 'string') {
      d.inserer_texte(s.champ, rep.texte, [s.sel_debut, s.sel_fin]);
      d.montrer('ajoute');
      fen.zarnDicteeDerniere = 'ajoute';
      d.cacher_dans(1800);
      return;
    }
    const code = typeof rep.code === 'string' ? rep.code : undefined;
    if (s.auto && d.reglages().libre && (code === 'vide' || code === 'trop_court')) {
      d.cacher();
      d.ecouter_encore();
      return;
    }
    if (code === 'sans_cle' || code === 'adresse_refusee') d.connu.cloud = false;
    d.erreur(code_cloud(statut, code), s.champ, 'voxtral');
  };

  Object.assign(d, { commencer_cloud, finir_cloud });
}
