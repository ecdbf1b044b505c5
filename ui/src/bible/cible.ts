// After a search hit opens its screen, the element it names (a fact, an exchange) is brought into
// view and given the focus as soon as that screen has drawn it. A screen that never draws it
// (the exchange sits on a later page, the element is gone) is left as it is.
const ATTENTE_MAX_MS = 10_000;

export function montrer_cible(id: string, racine: HTMLElement = document.body): void {
  const essayer = (): boolean => {
    const e = document.getElementById(id);
    if (!e || !racine.contains(e)) return false;
    // The mark plays once each time the class is put back.
    e.classList.remove('saut-cible');
    void e.offsetWidth;
    e.classList.add('saut-cible');
    e.scrollIntoView({ block: 'center' });
    e.focus({ preventScroll: true });
    return true;
  };
  if (essayer()) return;
  const veille = new MutationObserver(() => {
    if (essayer()) fin();
  });
  const delai = setTimeout(() => fin(), ATTENTE_MAX_MS);
  const fin = () => {
    veille.disconnect();
    clearTimeout(delai);
  };
  veille.observe(racine, { childList: true, subtree: true });
}
