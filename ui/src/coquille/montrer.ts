// A part of the page that has just opened under its button (a small form) is brought into view
// whole, as the browser brings a focused field: it stops above the floating corner, whose height
// the page's scroll padding keeps. Used as the opened part's `ref`: it runs once the part is in
// the page.
export function montrer_ouvert(e: HTMLElement): void {
  queueMicrotask(() => {
    if (e.isConnected) e.scrollIntoView({ block: 'nearest' });
  });
}
