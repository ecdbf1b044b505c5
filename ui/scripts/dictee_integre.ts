// Built-in dictation: a session of the server's engine, whose events arrive on the engines'
// stream; the words are written live into the dictation's zone of the field, the hypothesis
// drawn in pencil over it, and the fixed text kept once the engine ends.
import { annuler_dictee_native, arreter_dictee_native, commencer_dictee_native, mesurer_dictee_native } from '../src/api/dictee';
import { duree, joindre_final, MANQUES, REPLI_VERS_CLOUD, zone_vivante } from './dictee_logique';
import type { Dictee, EvenementDictee, Session } from './dictee_contexte';

// The pencil layer copies these from the field, so that its text lies exactly over the field's.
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

export function installer_integre(d: Dictee): { miroir: HTMLElement } {
  const { fen, doc } = d;
  // Events that came before the server gave the session its number.
  let file: EvenementDictee[] = [];

  const miroir = doc.createElement('div');
  miroir.className = 'dictee-miroir';
  miroir.setAttribute('aria-hidden', 'true');
  miroir.hidden = true;

  const commencer_integre = async (s: Session): Promise<void> => {
    d.arreter_lecture();
    const v = s.champ.value;
    s.zone_debut = Math.min(s.champ.selectionEnd ?? v.length, v.length);
    s.zone_long = 0;
    file = [];
    fen.zarnDicteeDerniere = '';
    d.montrer('prepare');
    d.plus_tard(s, 900, () => {
      if (d.session === s && !s.pret) d.montrer('demande');
    });
    const r = await commencer_dictee_native(d.reglages().langue);
    if (!r.ok) {
      // Nothing came back: a plain failure; a refusal: its code.
      echec_integre(s, r.erreur.code === 'hors_ligne' ? 'echec' : r.erreur.code);
      return;
    }
    const numero = 'session' in r.valeur ? r.valeur.session : 0;
    if (d.session !== s || s.termine) {
      if (numero) void annuler_dictee_native(numero);
      return;
    }
    if (!numero) {
      echec_integre(s, 'code' in r.valeur ? r.valeur.code : 'moteur_absent');
      return;
    }
    s.numero = numero;
    const attente = file;
    file = [];
    for (const e of attente) if (e.session === numero && d.session === s && !s.termine) traiter(s, e);
  };

  const recevoir = (e: EvenementDictee): void => {
    const s = d.session;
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
        s.debut = d.maintenant();
        s.calme_depuis = s.debut;
        const ms = Math.round(s.debut - s.appui);
        console.info(`[dictée intégrée] appui → écoute ${ms} ms`);
        void mesurer_dictee_native({ appui_ecoute: ms });
        d.montrer('ecoute');
        d.temps.textContent = `0:00 / ${duree(s.max_ms)}`;
        if (!d.android && fen.navigator.mediaDevices?.getUserMedia)
          fen.navigator.mediaDevices
            .getUserMedia({ audio: true })
            .then((m) => {
              if (s.termine) m.getTracks().forEach((t) => t.stop());
              else {
                s.micro = m;
                void d.analyser(s);
              }
            })
            .catch(() => {});
        d.boucle(s);
        d.plus_tard(s, s.max_ms, () => d.finir());
        return;
      }
      case 'niveau':
        if (typeof e.niveau === 'number') s.niveau = e.niveau;
        return;
      case 'partiel':
        s.voix = true;
        s.calme_depuis = d.maintenant();
        s.hypothese = (e.texte ?? '').trim();
        ecrire_vivant(s, false);
        return;
      case 'final': {
        s.voix = true;
        s.calme_depuis = d.maintenant();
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
    d.poser_valeur(champ, avant + z.texte + apres);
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
    if (fixe_change) d.saisie(champ);
    crayon(s, debut + z.debut_hypothese);
  };

  // The hypothesis in pencil: a layer over the field with the field's text, the hypothesis in its
  // own span; the field's own text turns transparent meanwhile.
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

  // Asks the engine to end; its end event brings the last words, or the end comes after 4 s.
  const finir_integre = (s: Session): void => {
    if (!s.pret) {
      d.annuler_session(s, false);
      return;
    }
    if (s.fini) return;
    s.fini = true;
    s.fin_t = d.maintenant();
    d.montrer('ecrit');
    void arreter_dictee_native(s.numero).then((r) => {
      if (!r.ok && r.erreur.code === 'hors_ligne') terminer(s);
    });
    d.plus_tard(s, 4000, () => terminer(s));
  };

  const terminer = (s: Session): void => {
    if (s.termine) return;
    if (s.fini) {
      const ms = Math.round(d.maintenant() - s.fin_t);
      console.info(`[dictée intégrée] Terminer → texte ${ms} ms`);
      void mesurer_dictee_native({ fin_texte: ms });
    }
    if (s.hypothese !== '') {
      s.fixe = zone_vivante('', '', s.fixe, s.hypothese).texte;
      s.hypothese = '';
      ecrire_vivant(s, true);
    }
    d.finir_session(s);
    if (s.fixe === '') {
      if (s.auto && d.reglages().libre) {
        d.cacher();
        d.ecouter_encore();
      } else d.erreur('rien', s.champ, 'integre');
      return;
    }
    d.montrer('ajoute');
    fen.zarnDicteeDerniere = 'ajoute';
    d.cacher_dans(1800);
    d.envoyer_formulaire(s.champ);
  };

  const echec_integre = (s: Session, code: string): void => {
    if (d.session !== s || s.termine) return;
    if (MANQUES.includes(code) && d.connu.integre) d.connu.integre.manque = code;
    if (s.fixe !== '' || s.hypothese !== '') {
      terminer(s);
      return;
    }
    d.finir_session(s);
    if (d.connu.cloud === true && d.reglages().moteur !== 'voxtral' && REPLI_VERS_CLOUD.includes(code)) {
      const n = d.nouvelle(s.champ, 'voxtral', 'repli_voxtral', s.maintien);
      d.session = n;
      d.micro.classList.add('actif');
      void d.commencer_cloud(n);
      return;
    }
    d.erreur(code, s.champ, 'integre');
  };

  // Cancelling removes every word this dictation wrote.
  const annuler_integre = (s: Session): void => {
    if (s.numero) void annuler_dictee_native(s.numero);
    const v = s.champ.value;
    const debut = Math.min(s.zone_debut, v.length);
    if (s.zone_long > 0) {
      d.poser_valeur(s.champ, v.slice(0, debut) + v.slice(Math.min(debut + s.zone_long, v.length)));
      s.zone_long = 0;
      if (s.fixe !== '') d.saisie(s.champ);
    }
  };

  Object.assign(d, {
    commencer_integre,
    recevoir,
    finir_integre,
    annuler_integre,
    effacer_crayon,
    placer_crayon,
  });
  return { miroir };
}
