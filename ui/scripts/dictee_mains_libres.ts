// Talking with the agent hands-free: the agent's replies read aloud, then listening again in the
// chat's field while the chat is open; the controls that the application puts on its markup
// (hands-free, the voice, the silence length) and their pressed states.
import type { Champ, Dictee } from './dictee_contexte';

// The agent's chat: its field and its bubble (present only while open, or with the class `cache`).
const CHAMP_AGENT = 'aide-champ';
const BULLE_AGENT = 'aide-bulle';

export function installer_mains_libres(d: Dictee): void {
  const { fen, doc } = d;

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
    return d.est_champ(c) ? c : null;
  };
  const ecouter_encore = (): void => {
    const peut = () => {
      const bulle = doc.getElementById(BULLE_AGENT);
      return d.reglages().libre && !d.session && champ_agent() !== null && bulle !== null && !bulle.classList.contains('cache');
    };
    if (!peut()) return;
    fen.setTimeout(() => {
      if (peut()) d.commencer(champ_agent());
    }, 400);
  };
  const lire_a_voix = (t: string): void => {
    const sy = synthese();
    if (!d.reglages().voix || !sy || t.trim() === '') {
      ecouter_encore();
      return;
    }
    try {
      sy.cancel();
      const u = new fen.SpeechSynthesisUtterance(t.slice(0, 1200));
      const langue = d.reglages().langue;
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
    const r = d.reglages();
    doc.querySelectorAll('[data-dictee-libre]').forEach((b) => b.setAttribute('aria-pressed', String(r.libre)));
    doc.querySelectorAll<HTMLElement>('[data-voix]').forEach((b) => {
      b.setAttribute('aria-pressed', String(r.voix));
      b.hidden = synthese() === null;
    });
    doc.querySelectorAll<HTMLInputElement | HTMLSelectElement>('[data-dictee-silence]').forEach((c) => {
      if (doc.activeElement !== c && c.value !== String(r.silence)) c.value = String(r.silence);
    });
  };

  doc.addEventListener('click', (e) => {
    const t = e.target instanceof fen.Element ? e.target : null;
    if (t?.closest('[data-dictee-libre]')) {
      const oui = !d.reglages().libre;
      d.ecrire('zarn-dictee-libre', oui ? '1' : '0');
      const agent = champ_agent();
      if (oui && agent && !d.session) d.commencer(agent);
      if (!oui && d.session?.auto) d.annuler();
      rafraichir_controles();
    }
    if (t?.closest('[data-voix]')) {
      const oui = !d.reglages().voix;
      d.ecrire('zarn-voix', oui ? '1' : '0');
      if (!oui) arreter_lecture();
      rafraichir_controles();
    }
  });
  doc.addEventListener('change', (e) => {
    const t = e.target instanceof fen.Element ? e.target.closest<HTMLInputElement | HTMLSelectElement>('[data-dictee-silence]') : null;
    if (t && /^[0-9]+$/.test(t.value)) d.ecrire('zarn-dictee-silence', t.value);
  });
  fen.setInterval(rafraichir_controles, 1500);

  fen.addEventListener('zarn-agent-reponse', (e) => {
    const v = (e as CustomEvent<unknown>).detail;
    const t =
      typeof v === 'string'
        ? v
        : v && typeof v === 'object' && typeof (v as { texte?: unknown }).texte === 'string'
          ? (v as { texte: string }).texte
          : '';
    lire_a_voix(t);
  });

  Object.assign(d, { arreter_lecture, ecouter_encore, rafraichir_controles });
}
