// `npm run dev` against a running zarn: ZARN_ADRESSE is the address zarn prints
// ("http://127.0.0.1:<port>/?k=<token>"). Vite serves the interface from the sources and passes
// every /api request to that zarn as if it came from zarn's own page: its Host and Origin, and the
// token in x-zarn-jeton (zarn refuses any other origin, and /api without that header).
import type { ProxyOptions } from 'vite';
import { ENTETE_JETON } from '../src/api/jeton';

export function mandataire_zarn(adresse: string | undefined): Record<string, ProxyOptions> | undefined {
  if (!adresse) return undefined;
  let url: URL;
  try {
    url = new URL(adresse);
  } catch {
    throw new Error(`ZARN_ADRESSE illisible : ${adresse}`);
  }
  const jeton = url.searchParams.get('k');
  if (url.protocol !== 'http:' || !jeton) throw new Error(`ZARN_ADRESSE doit être l'adresse que zarn affiche, avec ?k=… : ${adresse}`);
  const origine = url.origin;
  return {
    '/api': {
      target: origine,
      changeOrigin: true,
      configure: (proxy) => {
        proxy.on('proxyReq', (requete) => {
          requete.setHeader('origin', origine);
          requete.setHeader(ENTETE_JETON, jeton);
        });
      },
    },
  };
}
