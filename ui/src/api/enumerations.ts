// The keys of the server's enumerations, exported from its C++ tables at build time: the interface
// never types such a list again. A reply field holding one of them is read as text, so that a
// value this build does not know (a newer server) leaves the rest of the screen readable; the
// screen shows the values it knows and passes over the others.
import enumerations from 'virtual:zarn-enumerations';

export function enumeration(nom: string): readonly string[] {
  const cles = enumerations[nom];
  if (!cles) throw new Error(`énumération absente du vocabulaire : ${nom}`);
  return cles;
}
