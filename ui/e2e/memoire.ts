// The memory of the browser's page processes, as the browser tests hold a page to it: the tab's
// own counters, the resident memory of its renderers now and at their peak, and a guard that
// stops a renderer running away with the machine's memory instead of letting it swap.
import { readFileSync } from 'node:fs';
import type { Browser, Page } from 'playwright-core';

// What one page may hold, drawing included.
export const BUDGET_PAGE = 400 * 1024 * 1024;

// The renderers' process ids.
export async function rendus(navigateur: Browser): Promise<number[]> {
  const session = await navigateur.newBrowserCDPSession();
  const { processInfo } = (await session.send('SystemInfo.getProcessInfo')) as { processInfo: Array<{ type: string; id: number }> };
  await session.detach();
  return processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
}

// A line of /proc/<pid>/status in bytes (0 once the process is gone).
function statut(pid: number, champ: 'VmRSS' | 'VmHWM'): number {
  try {
    return Number(new RegExp(`${champ}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) * 1024;
  } catch {
    return 0;
  }
}

// What the page holds once drawn: the tab's own counters (nodes, script heap) through the DevTools
// protocol, the resident memory of the browser's page processes, and their peak since they started.
// `autres`: renderers that were there before the page's context opened (another page's), left out.
export async function memoire_page(navigateur: Browser, page: Page, autres: number[] = []) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  await cdp.detach();
  const mesure = Object.fromEntries(metrics.map((x) => [x.name, x.value]));
  const pids = (await rendus(navigateur)).filter((p) => !autres.includes(p));
  return {
    noeuds: mesure.Nodes,
    tas_js: mesure.JSHeapUsedSize,
    rendu_max: Math.max(...pids.map((p) => statut(p, 'VmRSS'))),
    pic: Math.max(...pids.map((p) => statut(p, 'VmHWM'))),
  };
}

// Runs `corps` while no renderer may go past `plafond`: one that does is killed at once (its page
// then fails), and the call fails saying so.
export async function sous_plafond<T>(navigateur: Browser, plafond: number, corps: () => Promise<T>): Promise<T> {
  let depasse = 0;
  let pids = await rendus(navigateur);
  let releve = false;
  const garde = setInterval(() => {
    for (const p of pids) {
      const residente = statut(p, 'VmRSS');
      if (residente > plafond) {
        depasse = Math.max(depasse, residente);
        try {
          process.kill(p, 'SIGKILL');
        } catch {
          // already gone
        }
      }
    }
    // New pages bring new renderers.
    if (!releve) {
      releve = true;
      void rendus(navigateur)
        .then((r) => (pids = r))
        .catch(() => undefined)
        .finally(() => (releve = false));
    }
  }, 100);
  try {
    const valeur = await corps();
    if (depasse) throw new Error(`un rendu a dépassé ${plafond >> 20} Mio (${depasse >> 20} Mio) : arrêté`);
    return valeur;
  } catch (e) {
    if (depasse) throw new Error(`un rendu a dépassé ${plafond >> 20} Mio (${depasse >> 20} Mio) : arrêté ; ${String(e)}`);
    throw e;
  } finally {
    clearInterval(garde);
  }
}
