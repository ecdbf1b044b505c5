declare module 'virtual:zarn-lecons' {
  interface LeconVocabulaire {
    cle: string;
    titre: string;
    principe: string;
    exemple: string;
    questions: string[];
  }
  interface GroupeVocabulaire {
    numero: number;
    titre: string;
    // The method the group's steps follow, one line (a gap check's rule when the model gives none).
    methode: string;
    lecons: LeconVocabulaire[];
  }
  const lecons: GroupeVocabulaire[];
  export default lecons;
}
