declare module 'virtual:zarn-profil' {
  interface Choix {
    cle: string;
    libelle: string;
    accroche: string;
  }
  interface Question {
    question: string | null;
    choix: Choix[];
  }
  const profil: { genre: Question; monde: Question; theme: Question; heros: Question; tons: Question; tons_max: number };
  export default profil;
}
