// The fake update host (build/kit_test/faux_hote_maj) for the browser tests: started on a free
// port of 127.0.0.1, steered over HTTP, stopped when its standard input closes.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { RACINE } from './harnais';

const PROGRAMME = join(process.env.ZARN_BINAIRE_DIR ?? join(RACINE, 'build'), 'kit_test', 'faux_hote_maj');
const ATTENTE_MS = 8000;

export interface Panne {
  statut?: number;
  corps?: string;
  delai_ms?: number;
  premiere_seulement?: boolean;
}

export interface HoteMaj {
  adresse: string;
  manifeste: string; // <adresse>/version.json, the address zarn is given
  cle: string; // public key of the host's signatures, standard base64
  publier: (chemin: string, corps: string, signe?: boolean) => Promise<void>;
  // An interface package archive made of these files, signed; its digest and signature.
  paquet: (chemin: string, fichiers: Record<string, string>) => Promise<{ sha256: string; sig: string }>;
  panne: (chemin: string, p: Panne) => Promise<void>;
  retirer_panne: (chemin: string) => Promise<void>;
  demandes: (chemin: string) => Promise<number>;
  arreter: () => Promise<void>;
}

export async function demarrer_hote_maj(): Promise<HoteMaj> {
  if (!existsSync(PROGRAMME)) throw new Error(`faux hôte introuvable : ${PROGRAMME} (construis la cible faux_hote_maj)`);
  const proc = spawn(PROGRAMME, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const ligne = await new Promise<string | null>((ok) => {
    const t = setTimeout(() => ok(null), ATTENTE_MS);
    createInterface({ input: proc.stdout }).on('line', (l) => {
      if (l.startsWith('faux_hote_maj ')) {
        clearTimeout(t);
        ok(l.slice('faux_hote_maj '.length));
      }
    });
    proc.once('exit', () => ok(null));
  });
  const arreter = async () => {
    if (proc.exitCode !== null || proc.signalCode !== null) return;
    const fini = new Promise((r) => proc.once('exit', r));
    proc.stdin.end();
    // A host that ignores the closed input must not hold the suite.
    const t = setTimeout(() => proc.kill('SIGTERM'), 5000);
    await fini;
    clearTimeout(t);
  };
  if (!ligne) {
    await arreter();
    throw new Error(`faux hôte : pas d'adresse en ${ATTENTE_MS} ms`);
  }
  const { adresse, cle } = JSON.parse(ligne) as { adresse: string; cle: string };
  const ordre = async (chemin: string, corps: unknown) => {
    const r = await fetch(adresse + chemin, { method: 'POST', body: JSON.stringify(corps) });
    if (!r.ok) throw new Error(`faux hôte ${chemin} : ${r.status} ${await r.text()}`);
    return r.json() as Promise<unknown>;
  };
  return {
    adresse,
    manifeste: adresse + '/version.json',
    cle,
    publier: async (chemin, corps, signe = false) => void (await ordre('/_faux/publier', { chemin, corps, signe })),
    paquet: async (chemin, fichiers) => (await ordre('/_faux/paquet', { chemin, fichiers })) as { sha256: string; sig: string },
    panne: async (chemin, p) => void (await ordre('/_faux/panne', { chemin, ...p })),
    retirer_panne: async (chemin) => void (await ordre('/_faux/retirer_panne', { chemin })),
    demandes: async (chemin) => {
      const r = await fetch(`${adresse}/_faux/demandes?chemin=${encodeURIComponent(chemin)}`);
      return ((await r.json()) as { n: number }).n;
    },
    arreter,
  };
}

// A manifest as the update host publishes it.
export const manifeste = (version: string, plus: Record<string, unknown> = {}) =>
  JSON.stringify({ version, lien: `https://exemple.org/zarn/${version}`, notes: null, ...plus });
