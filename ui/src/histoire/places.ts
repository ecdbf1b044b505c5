// The places of the idea cards of a list, read together: the cards drawn at the same time ask in
// one request, not one each. A placement's answer is kept at once; when the list is read anew,
// its cards read their places again.
import { batch, createSignal, type Accessor } from 'solid-js';
import type { Reponse } from '../api/client';
import { lire_places, PLACES_PAR_LECTURE, type Place, type PlaceDeLIdee } from '../api/histoire';
import type { Id } from '../routes';
import { traduire } from '../traduction';

export interface PlacesPartagees {
  // The idea's place as read; undefined until its read came back.
  de: (idee: Id) => Reponse<Place | null> | undefined;
  // Asks for the idea's place with every other card drawn in the same turn (once per reading).
  demander: (idee: Id) => void;
  // A placement's answer.
  poser: (idee: Id, place: Place | null) => void;
  // The cards read their places again (the list was read anew).
  oublier: () => void;
}

type Lecture = (m: Id, idees: readonly Id[]) => Promise<Reponse<PlaceDeLIdee[]>>;

export function places_a_la_demande(m: Accessor<Id>, lire: Lecture = lire_places): PlacesPartagees {
  const [lues, poser_lues] = createSignal(new Map<Id, Reponse<Place | null>>());
  const [generation, poser_generation] = createSignal(0);
  // Asked for in this reading and not answered yet, and those still to send this turn.
  let demandees = new Set<Id>();
  let a_envoyer: Id[] = [];

  const garder = (reponses: Array<[Id, Reponse<Place | null>]>) => {
    const carte = new Map(lues());
    for (const [i, r] of reponses) carte.set(i, r);
    poser_lues(carte);
  };
  const envoyer = async () => {
    const ids = a_envoyer;
    a_envoyer = [];
    const ma = generation();
    const manga = m();
    for (let debut = 0; debut < ids.length; debut += PLACES_PAR_LECTURE) {
      const lot = ids.slice(debut, debut + PLACES_PAR_LECTURE);
      const r = await lire(manga, lot);
      // Forgotten meanwhile: the cards have asked again.
      if (ma !== generation()) return;
      if (!r.ok) {
        garder(lot.map((i) => [i, r]));
        continue;
      }
      const par_idee = new Map(r.valeur.map((p) => [p.idee, p.place]));
      // An idea the project no longer has: said as the server says a missing element.
      const absente: Reponse<Place | null> = { ok: false, erreur: { code: 'introuvable', message: traduire('erreur.introuvable') } };
      garder(lot.map((i) => [i, par_idee.has(i) ? { ok: true, valeur: par_idee.get(i) ?? null } : absente]));
    }
  };

  return {
    de: (idee) => lues().get(idee),
    demander: (idee) => {
      generation();
      if (demandees.has(idee)) return;
      demandees.add(idee);
      a_envoyer.push(idee);
      // The cards drawn in this turn are all asked for by then.
      if (a_envoyer.length === 1) queueMicrotask(() => void envoyer());
    },
    poser: (idee, place) => garder([[idee, { ok: true, valeur: place }]]),
    oublier: () =>
      batch(() => {
        demandees = new Set();
        a_envoyer = [];
        poser_lues(new Map());
        poser_generation((g) => g + 1);
      }),
  };
}
