declare module 'virtual:zarn-enumerations' {
  // Each enumeration of the server by its name ("cadre_embleme"...), its keys in the server's order.
  const enumerations: Record<string, string[]>;
  export default enumerations;
}

declare module 'virtual:zarn-codes-erreur' {
  // The server's error codes whose sentence never changes ("introuvable"...): each has its text
  // "erreur.<code>" in every language.
  const codes: string[];
  export default codes;
}
