declare module 'virtual:zarn-langue/*' {
  const groupes: Array<{ nom: string; texte: string }>;
  export default groupes;
}
