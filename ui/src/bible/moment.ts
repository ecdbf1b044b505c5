// When an exchange took place (an ISO 8601 instant from the server), in the author's language
// and time zone; a text that is no such instant is shown as it is.
import type { LangueInterface } from '../langue';

export function moment_lisible(instant: string, langue: LangueInterface, fuseau?: string): string {
  if (!/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(:\d{2})?(\.\d+)?Z$/.test(instant)) return instant;
  const date = new Date(instant);
  // Dates roll over (31 February reads as 3 March): the day must come back as written.
  if (Number.isNaN(date.getTime()) || date.toISOString().slice(0, 10) !== instant.slice(0, 10)) return instant;
  return new Intl.DateTimeFormat(langue, { dateStyle: 'long', timeStyle: 'short', timeZone: fuseau }).format(date);
}
