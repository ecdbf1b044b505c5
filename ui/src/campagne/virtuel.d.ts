declare module 'virtual:zarn-campagne' {
  interface MissionVocabulaire {
    verification: string | null;
    nombre: number;
    domaine: number;
    cle: string;
    lecon: string | null;
  }
  interface MondeVocabulaire {
    cle: string;
    kanji: string;
    missions: MissionVocabulaire[];
    numero: number;
  }
  const campagne: MondeVocabulaire[];
  export default campagne;
}
