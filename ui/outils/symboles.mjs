// Builds the icon bank (symboles/) from the Iconify icon collection installed by npm:
//   index.json          {auteurs, icones: [[id, auteur, mots anglais, mots français, catégorie]...]}
//   chemins-<c>.json    {id: path data} for the ids beginning with c ("0" for a digit), 27 files
//   credits.json        {licence, auteurs: [[id, nombre]...]}
// The plugin runs it at build time; `node outils/symboles.mjs <dossier>` writes the files by hand.
import { readFileSync, mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const COLLECTION = '@iconify-json/game-icons';

export const CATEGORIES = [
  'autres',
  'armes',
  'corps',
  'objets',
  'elements',
  'symboles',
  'creatures',
  'magie',
  'nature',
  'lieux',
  'personnes',
  'machines',
  'nourriture',
];

export const LETTRES = ['0', ...'abcdefghijklmnopqrstuvwxyz'];

// Keyword rules over the words of an icon name. In English the last noun names the thing
// ("fire-axe" is an axe), so the words are read from the end and the first match wins. Weak words
// only count when no other word of the name matches ("dragon-head" is a creature).
const MOTS = {
  armes: `sword swords axe bow crossbow arrow arrows arrowhead spear dagger daggers knife gun pistol
    rifle shotgun revolver musket cannon grenade bomb missile mace flail halberd trident shuriken saber
    sabers blade katana scimitar rapier sling harpoon boomerang bullet bullets bolas lance pike scythe
    sickle bayonet glaive kunai claymore flamethrower ammo quiver shield helmet helm armor armour
    barbute mail gauntlet dynamite warhammer whip club nunchaku morningstar sai tomahawk machete
    cleaver estoc katar falchion crosshair target turret mortar caltrops war weapon sniper knife blaster
    ak47 ak47u blunderbuss autogun kusarigama spikes backstab`,
  corps: `head skull brain eye eyes face mouth tooth teeth bone bones skeleton ear nose lips tongue hand
    hands fist finger thumb palm arm leg legs foot knee elbow shoulder muscle organ lungs liver
    stomach kidney kidneys spine ribcage heart wound blood bleeding hair beard mustache moustache neck
    body torso jaw pupil iris heel footprint limb brains skin sweat tear tears vomit bandage profile`,
  objets: `key keys book books bag bottle box chest crown ring rings necklace hat boot boots shirt dress
    coat cape cloak glove gloves belt lantern lamp candle torch rope chain chains bucket barrel jar pot
    cup mug bowl plate fork spoon scissors needle pencil pen quill brush paper scroll letter envelope
    mail lock padlock coin coins money gem jewel diamond gold trophy medal flag banner bell clock
    hourglass watch compass map glasses umbrella chair table bed desk throne ladder tool hammer saw
    wrench spanner screwdriver pickaxe pick shovel anvil broom soap dice ball balloon toy kite guitar
    drum piano flute trumpet violin harp tablet backpack suitcase basket crate cage trap hook net
    earrings pendant tie shoe shoes sock socks shorts skirt jacket vest underwear slippers cap hood
    scarf pill syringe thermometer scalpel stethoscope tube magnet bulb candelabra pawn domino jigsaw
    stapler folder archive calendar notebook film ticket gift ribbon card cards mask vase bin
    teapot kettle cauldron flask vial bottles can tin sack purse wallet feather fan mirror comb
    razor brick bricks plank planks log rack wheel tire cart frame pipe tap faucet bench stool
    crutch cane staff stick baton bat racket club golf bowling cork funnel pliers drill tongs chisel
    sewing thread yarn wool cloth carpet pillow blanket tent sleeping ink paint palette easel pen
    sign signpost podium rocking knot screw nail nails bolt nut gavel microscope telescope binoculars
    whistle horn megaphone chalice goblet tiara scepter button disc glass weight scales abacus
    accordion banjo bagpipes bassoon lyre anchor armchair bathtub shower hanger blender bellows amphora
    aerosol astrolabe banknote capsule tape pin marker collar shears pants trousers bandana blindfold`,
  elements: `fire flame flames lightning thunder wind tornado smoke steam explosion blast spark sparks
    snowflake frost frozen ice icicles lava magma storm rain wave waves drop drops splash acid radiation
    radiations electric electrical energy beam laser fog dust gas vapor ember embers plasma sonic
    shockwave whirlwind water burning flaming burn bubbles bubble heat cold freeze frozen poison
    toxic nuclear radioactive light lights rays ray sunbeams shock`,
  symboles: `abstract spiral cross circle triangle square emblem sign symbol infinity yin yang peace
    hieroglyph logo checkmark cancel plus minus clubs spades hearts diamonds triskelion trefoil celtic
    omega alpha ankh zigzag swirl perspective rank badge crest heraldic fleur lys aperture biohazard
    recycle warning hazard star stars moebius knot labyrinth maze glyph runes pictogram arrows rotation
    direction chevron level health life signal note clef`,
  creatures: `dragon monster snake spider bat wolf bird fish dog cat horse bear frog beetle butterfly bug bee
    ant tentacle tentacles kraken squid octopus shark whale crab turtle snail scorpion golem zombie
    ghost vampire demon daemon devil alien goblin orc troll griffin hydra unicorn centaur sphinx
    mermaid minotaur cyclops dinosaur velociraptor raptor rex fox deer boar bull ram pig chicken duck
    eagle owl crow raven dove swan stork goose camel elephant lion tiger monkey gorilla rabbit mouse
    rat lizard croc crocodile worm maggot mite jellyfish oyster seal penguin cow sheep goat paw claw
    claws fangs tusks wing wings tail feathers beast creature animal reptile insect hound armadillo
    ammonite mosquito wasp fly ladybug leech slug snail cobra viper lobster shrimp starfish dolphin
    parrot hen rooster chick horse pony donkey zebra giraffe hippo rhino kangaroo koala panda sloth
    hedgehog squirrel badger beaver otter bison moose elk buffalo gecko chameleon iguana salamander
    newt toad tadpole larva cocoon caterpillar moth cricket grasshopper mantis centipede tick flea
    imp wyvern basilisk chimera phoenix pegasus yeti werewolf mummy skeleton slime blob alligator
    axolotl anteater pelican ibis`,
  magie: `magic spell spellbook wand potion rune orb aura pentagram sorcery wizard witch warlock enchant
    enchanted curse mana holy evil soul spirit portal summon hex totem fairy cauldron vortex tarot
    telepathy psychic levitation resurrection prayer angel halo divine doom necromancy crystal
    magician sorcerer spectre spectral aura amulet talisman charm ritual arcane mystic occult voodoo
    shaman druid oracle prophecy fate cursed haunted teleport invisible invisibility mind`,
  nature: `tree trees flower flowers leaf leaves plant mushroom mushrooms forest grass rose vine vines sprout
    cactus oak pine palm mountain volcano river sea ocean island desert sun moon planet sky cloud
    clouds rainbow seed seeds root roots bamboo lotus lily clover branch wood rock boulder stone stones
    shell coral beach hill cliff valley field meadow swamp cave eclipse comet meteor galaxy nebula
    sunrise sunset earth fossil mineral sand tide horizon lunar solar wheat bud petals thorny thorn
    stump trunk herb weed moss fern ivy acorn pinecone maple willow birch cherry reed crater orbit
    asteroid`,
  lieux: `house castle tower gate door doors bridge temple church city village camp dungeon ruins shrine
    pyramid factory hospital school barn fort fortress prison wall walls stairs road path street
    harbor port lighthouse windmill mill well fountain garden arena stadium theater office kitchen
    library shop store market bank museum palace igloo hut cabin cottage farm barracks bunker
    greenhouse saloon inn tavern garage station airport entrance exit room world globe africa america
    europe asia brazil france egypt algeria angola antarctica australia belgium bolivia corsica
    country continent home building tomb grave graveyard cemetery
    crypt mausoleum chapel cathedral monastery mosque pagoda torii gazebo pavilion stable kennel
    warehouse skyscraper tent trench fence barrier pillar column arch dome pool`,
  personnes: `man woman person people king queen knight ninja pirate viking witch soldier archer samurai
    monk priest cowboy doctor nurse police captain baby family player players team lovers character
    meeple robber thief assassin spy scout guard warrior barbarian princess prince farmer miner
    sailor astronaut diver surfer juggler dwarf elf hobbit human female male crowd templar spartan
    gladiator musketeer jester clown pilgrim beggar merchant emperor empress pharaoh hero heroine
    villain bandit outlaw sheriff detective chef cook waiter dancer singer musician painter
    wrestler boxer fighter reaper minion child children kid girl boy old elder lady lord duke
    skier swimmer runner cyclist hiker climber golfer skater mage paladin rogue ranger cleric bard`,
  machines: `robot car truck tank train plane airplane helicopter rocket satellite ship boat submarine
    bicycle bike motorcycle gear gears cog engine turbine computer cpu phone smartphone tv radio
    camera radar drone mech mecha machine battery plug tesla console gamepad controller keyboard
    microscope telescope projector bus van subway tram tractor crane excavator bulldozer jet glider
    wagon chariot canoe kayak sailboat raft drakkar skateboard scooter ambulance spaceship ufo
    printer speaker microphone headphones circuit chip processor propeller chainsaw cannon vehicle
    motor piston reactor generator antenna laptop monitor mouse joystick cassette vinyl television
    spacecraft shuttle locomotive zeppelin airship hovercraft jeep taxi limousine catapult trebuchet
    ballista pump valve crane elevator escalator clockwork automaton android cyborg`,
  nourriture: `food apple banana bread meat cheese cake pizza burger hamburger egg eggs fruit orange lemon
    cherry grapes carrot corn pepper pumpkin honey milk coffee tea beer wine soda juice candy
    chocolate cookie sandwich sausage noodles rice soup pie donut kebab dumpling sushi butter cream
    beans spices salt sugar meal cooking steak ham bacon watermelon strawberry potato tomato onion
    garlic eggplant avocado coconut peach pear kiwi popcorn croissant cupcake pretzel taco burrito
    fries sandwich toast jelly jam cereal porridge pasta spaghetti lollipop muffin waffle pancake
    olive nut nuts peanut almond chestnut acorn drink cocktail bottle meatballs roast chicken fish
    hotdog artichoke asparagus aubergine beet berry blackcurrant barbecue`,
};

// Words too general to decide alone.
const FAIBLES = new Set(
  `head face hand eye eyes heart wing wings tail claw claws paw fangs horn body
  skull mask ball crystal light lights power star stars circle square cross stone wood rock shell
  water fire flame ice earth sun moon drop bubble energy rune sign wheel gear key ring crown gate
  door chain bones bone blood house tower wall world cloud smoke spark tree leaf egg fish chicken
  orange mouse crane cannon bottle trunk camera microscope telescope knot palm mail arrows old bat
  club pick staff stick tent pool skeleton slime blob reaper tick fly seal bulb`.split(/\s+/),
);

const CATEGORIE_DU_MOT = new Map();
// Earlier categories of MOTS win when one word is listed twice.
for (const [cat, liste] of Object.entries(MOTS)) {
  for (const m of liste.split(/\s+/)) if (m && !CATEGORIE_DU_MOT.has(m)) CATEGORIE_DU_MOT.set(m, cat);
}

// The singular candidates of an English word: "swords" -> sword, "boxes" -> box, "flies" -> fly.
function formes(mot) {
  const r = [mot];
  if (mot.endsWith('ies') && mot.length > 4) r.push(mot.slice(0, -3) + 'y');
  if (mot.endsWith('ves') && mot.length > 4) r.push(mot.slice(0, -3) + 'fe', mot.slice(0, -3) + 'f');
  if (mot.endsWith('es') && mot.length > 3) r.push(mot.slice(0, -2));
  if (mot.endsWith('s') && !mot.endsWith('ss') && mot.length > 2) r.push(mot.slice(0, -1));
  return r;
}

function cat_du_mot(mot) {
  for (const f of formes(mot)) {
    const c = CATEGORIE_DU_MOT.get(f);
    if (c) return { c, faible: FAIBLES.has(f) };
  }
  return null;
}

export function categorie(id) {
  const mots = id.split('-');
  let faible = null;
  for (let i = mots.length - 1; i >= 0; i--) {
    const r = cat_du_mot(mots[i]);
    if (!r) continue;
    if (!r.faible) return r.c;
    faible ??= r.c;
  }
  return faible ?? 'autres';
}

// "word fr1 fr2" lines; a word alone has no French search word; "#" starts a comment.
export function lire_traductions(texte) {
  const t = new Map();
  for (const ligne of texte.split('\n')) {
    const l = ligne.trim();
    if (!l || l.startsWith('#')) continue;
    const [en, ...fr] = l.split(/\s+/);
    t.set(en, fr.join(' '));
  }
  return t;
}

function pluriel(fr) {
  const [premier, ...reste] = fr.split(' ');
  let p = premier;
  if (/[sxz]$/.test(p)) return fr;
  if (/(eau|eu)$/.test(p)) p += 'x';
  else if (/al$/.test(p)) p = p.slice(0, -2) + 'aux';
  else p += 's';
  return [p, ...reste].join(' ');
}

// Small words of French phrases ("boule de feu") that nobody searches for.
const LIAISONS = new Set(['de', 'du', 'des', 'à', 'la', 'le', 'les']);

// French search words of the English words: the table's words, a plural formed from a listed
// singular, or the English word itself when nothing is known.
export function mots_francais(mots, table) {
  const r = [];
  for (const mot of mots) {
    let fr;
    if (table.has(mot)) fr = table.get(mot);
    else {
      const singulier = formes(mot)
        .slice(1)
        .find((f) => table.has(f) && table.get(f));
      fr = singulier ? pluriel(table.get(singulier)) : mot;
    }
    for (const m of fr.split(' ')) if (m && !LIAISONS.has(m) && !r.includes(m)) r.push(m);
  }
  return r.join(' ');
}

const NOMBRE = /[-+]?(?:\d*\.\d+|\d+\.?)(?:[eE][-+]?\d+)?/y;

// A path that starts with a relative move keeps its meaning when it follows another path only if
// the move becomes absolute: "m10 20 5 5" -> "M10 20l5 5" (later pairs of a move are line-tos).
function debut_absolu(d) {
  const s = d.trimStart();
  if (!s.startsWith('m')) return s;
  let i = 1;
  const nombres = [];
  while (nombres.length < 2) {
    while (i < s.length && /[\s,]/.test(s[i])) i++;
    NOMBRE.lastIndex = i;
    const m = NOMBRE.exec(s);
    if (!m) return null;
    nombres.push(m[0]);
    i = NOMBRE.lastIndex;
  }
  const reste = s.slice(i).replace(/^[\s,]+/, '');
  const suite = reste && !/^[a-zA-Z]/.test(reste) ? 'l' + reste : reste;
  return `M${nombres[0]} ${nombres[1]}${suite}`;
}

// One path data string for an icon body, or null when the body is not made only of plain filled
// paths (other elements, strokes, transforms, different fills or fill rules cannot be merged).
export function fusionner_chemins(corps) {
  const elements = corps.match(/<[a-zA-Z][^>]*>/g) ?? [];
  if (!elements.length) return null;
  const chemins = [];
  let remplissage;
  for (const el of elements) {
    const m = /^<path((?:\s+[a-zA-Z:-]+="[^"]*")*)\s*\/?>$/.exec(el);
    if (!m) return null;
    const attrs = Object.fromEntries([...m[1].matchAll(/([a-zA-Z:-]+)="([^"]*)"/g)].map((a) => [a[1], a[2]]));
    for (const cle of Object.keys(attrs)) if (cle !== 'd' && cle !== 'fill') return null;
    const fill = attrs.fill ?? 'currentColor';
    if (fill === 'none') return null;
    if (remplissage !== undefined && fill !== remplissage) return null;
    remplissage = fill;
    if (!attrs.d) return null;
    chemins.push(attrs.d);
  }
  // Closing tags only besides the paths.
  if (
    corps
      .replace(/<[a-zA-Z][^>]*>/g, '')
      .replace(/<\/path>/g, '')
      .trim() !== ''
  )
    return null;
  const parties = [chemins[0].trim()];
  for (const d of chemins.slice(1)) {
    const a = debut_absolu(d);
    if (a === null) return null;
    parties.push(a);
  }
  return parties.join('');
}

export function lettre(id) {
  return /^[0-9]/.test(id) ? '0' : id[0];
}

function identifiant_auteur(nom) {
  return (
    nom
      .toLowerCase()
      .normalize('NFD')
      .replace(/[^a-z0-9]+/g, '-')
      .replace(/^-|-$/g, '') || 'inconnu'
  );
}

// collection: the installed package folder. traductions: the French word table's text.
export function generer_symboles(collection, traductions) {
  const jeu = JSON.parse(readFileSync(join(collection, 'icons.json'), 'utf8'));
  const info = JSON.parse(readFileSync(join(collection, 'info.json'), 'utf8'));
  const version = JSON.parse(readFileSync(join(collection, 'package.json'), 'utf8')).version;
  const table = lire_traductions(traductions);

  // The collection credits its authors as a whole; it has no per-icon authorship.
  const auteur = identifiant_auteur(info.author?.name ?? info.name);
  const auteurs = [auteur];

  // Other names of an icon become search words of the icon.
  const autres_noms = new Map();
  for (const [alias, a] of Object.entries(jeu.aliases ?? {})) {
    if (!a.parent || Object.keys(a).length > 1) continue;
    if (!autres_noms.has(a.parent)) autres_noms.set(a.parent, []);
    autres_noms.get(a.parent).push(alias);
  }

  const icones = [];
  const chemins = Object.fromEntries(LETTRES.map((c) => [c, {}]));
  const ecartees = [];
  for (const id of Object.keys(jeu.icons).sort()) {
    if (!/^[a-z0-9]+(-[a-z0-9]+)*$/.test(id)) {
      ecartees.push(id);
      continue;
    }
    const d = fusionner_chemins(jeu.icons[id].body);
    if (d === null) {
      ecartees.push(id);
      continue;
    }
    const mots = [];
    for (const m of [id, ...(autres_noms.get(id) ?? [])].flatMap((n) => n.split('-'))) if (!mots.includes(m)) mots.push(m);
    icones.push([id, 0, mots.join(' '), mots_francais(mots, table), categorie(id)]);
    chemins[lettre(id)][id] = d;
  }

  const licence =
    `${info.name} (${info.author?.url ?? ''}), version ${version} of the package ${COLLECTION}. ` +
    `The icons are the work of the ${info.author?.name ?? info.name} authors and are published under the ` +
    `${info.license.title} licence (${info.license.spdx}): ${info.license.url}. ` +
    `Any use of these icons must credit their authors.`;

  const fichiers = new Map();
  fichiers.set('index.json', JSON.stringify({ auteurs, icones }));
  for (const c of LETTRES) fichiers.set(`chemins-${c}.json`, JSON.stringify(chemins[c]));
  fichiers.set('credits.json', JSON.stringify({ licence, auteurs: [[auteur, icones.length]] }));

  const compte = Object.fromEntries(CATEGORIES.map((c) => [c, 0]));
  for (const i of icones) compte[i[4]]++;
  return { fichiers, compte, ecartees };
}

export function dossier_collection(racine_ui) {
  return join(racine_ui, 'node_modules', ...COLLECTION.split('/'));
}

export function traductions_par_defaut(racine_ui) {
  return readFileSync(join(racine_ui, 'outils', 'symboles-fr.txt'), 'utf8');
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  const sortie = process.argv[2];
  if (!sortie) {
    console.error('usage : node outils/symboles.mjs <dossier>');
    process.exit(2);
  }
  const ui = join(dirname(fileURLToPath(import.meta.url)), '..');
  const r = generer_symboles(dossier_collection(ui), traductions_par_defaut(ui));
  mkdirSync(sortie, { recursive: true });
  for (const [nom, texte] of r.fichiers) writeFileSync(join(sortie, nom), texte);
  console.log(`symboles : ${JSON.parse(r.fichiers.get('index.json')).icones.length} icônes, ${r.fichiers.size} fichiers`);
  console.log(
    Object.entries(r.compte)
      .sort((a, b) => b[1] - a[1])
      .map(([c, n]) => `${c} ${n}`)
      .join(', '),
  );
  if (r.ecartees.length) console.log(`écartées : ${r.ecartees.join(' ')}`);
}
