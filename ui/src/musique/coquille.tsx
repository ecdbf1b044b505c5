import { EffetRythme } from './rythme';
import { MiniLecteur } from './lecteur';

// What of the music follows every screen: the rhythm effect on the frame and the small player.
export default function MusiqueCoquille() {
  return (
    <>
      <EffetRythme />
      <MiniLecteur />
    </>
  );
}
