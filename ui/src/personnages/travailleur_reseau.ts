// The network's layout off the page's thread: the course runs in slices, answering the page's
// messages between them, and sends the positions at most every ENVOI_MS and once settled, so that
// the page only draws and stays free for the author.
import { lancer_course, tenir_course, tranche, en_mouvement, type Course } from './course';
import type { DemandeReseau, PositionsReseau } from './moteur_reseau';

const TRANCHE_MS = 12;
const ENVOI_MS = 100;

let course: Course | null = null;
let version = 0;
let centre = { x: 0, y: 0 };
let suite: ReturnType<typeof setTimeout> | undefined;
let envoi = 0;

const envoyer = (c: Course) => {
  const message: PositionsReseau = { version, x: c.d.x.slice(), y: c.d.y.slice(), posee: !en_mouvement(c) };
  (self as unknown as Worker).postMessage(message, [message.x.buffer, message.y.buffer]);
  envoi = performance.now();
};

const avancer = () => {
  suite = undefined;
  if (!course) return;
  course = tranche(course, centre, performance.now() + TRANCHE_MS);
  const bouge = en_mouvement(course);
  if (!bouge || performance.now() - envoi >= ENVOI_MS) envoyer(course);
  if (bouge) suite = setTimeout(avancer, 0);
};
const reprendre = () => {
  if (suite === undefined) suite = setTimeout(avancer, 0);
};

self.onmessage = (e: MessageEvent<DemandeReseau>) => {
  const m = e.data;
  if (m.genre === 'lancer') {
    version = m.version;
    centre = m.centre;
    course = lancer_course(m.d);
    envoi = performance.now();
    reprendre();
  } else if (m.genre === 'tenir' && course && m.version === version) {
    course = tenir_course(course, m.i, m.p);
    reprendre();
  } else if (m.genre === 'arreter') {
    course = null;
  }
};
