// The rules of every screen but the first one, and of what the shell draws after it, come in a
// sheet of their own: the page keeps its link in a template (#feuille-suite), so that neither the
// first paint nor the application waits for it, and it is put in its place (between the first
// screen's two sheets, which keeps the cascade's order) once the application runs. Every other
// screen, and what the shell draws after the first screen, waits until it is there.

let prete: Promise<void> | undefined;

// Inserts the sheet once; settles when it is there, or failed to come (the screens are drawn
// then as they are, rather than never), or at once where the page has none (a screen on its own).
export function feuille_suite(doc: Document = document): Promise<void> {
  prete ??= new Promise((ok) => {
    const modele = doc.getElementById('feuille-suite');
    const lien = modele instanceof HTMLTemplateElement ? modele.content.querySelector('link') : null;
    if (!modele || !lien) return ok();
    const insere = doc.importNode(lien, true);
    insere.addEventListener('load', () => ok(), { once: true });
    insere.addEventListener('error', () => ok(), { once: true });
    modele.before(insere);
  });
  return prete;
}
