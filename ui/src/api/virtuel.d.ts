declare module 'virtual:zarn-enumerations' {
  // Each enumeration of the server by its name ("cadre_embleme"...), its keys in the server's order.
  const enumerations: Record<string, string[]>;
  export default enumerations;
}
