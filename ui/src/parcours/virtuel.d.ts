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
    lecons: LeconVocabulaire[];
  }
  const lecons: GroupeVocabulaire[];
  export default lecons;
}
