// The command catalogue, read as the palette's VocabulaireCommandes.
declare module 'virtual:zarn-commandes' {
  const vocabulaire: unknown;
  export default vocabulaire;
}
