// The map's data as the tool wrote it into the page, and what each tag's columns give: its
// name, class, folders and the path and command of its extraction.
const data = JSON.parse(document.getElementById('map-data').textContent);
const tagCount = data.Tags.Name.length;
// The number columns come packed in strings (each value's difference from the one before,
// zig-zag coded, in base-64 digits of five bits, lowest first, 32 set on all but the last):
// typed arrays here, a few milliseconds a column on a million tags.
const T = (function () {
  const digits = new Uint8Array(128);
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  for (let d = 0; d < 64; d++) digits[alphabet.charCodeAt(d)] = d;
  // Reads a column into `into` as far as `upTo(n)` is asked, from where it stopped.
  function reader(text, into) {
    let at = 0;
    let value = 0;
    let done = 0;
    return (upTo) => {
      for (; done < upTo; done++) {
        let coded = 0;
        let scale = 1;
        let digit;
        do {
          digit = digits[text.charCodeAt(at++)];
          coded += (digit & 31) * scale;
          scale *= 32;
        } while (digit & 32);
        value += coded % 2 === 1 ? -(coded + 1) / 2 : coded / 2;
        into[done] = value;
      }
      return into;
    };
  }
  const unpack = (text, into) => reader(text, into)(into.length);
  const packed = data.Tags;
  const columns = {
    Class: unpack(packed.Class, new Uint32Array(tagCount)),
    Identifier: unpack(packed.Identifier, new Int32Array(tagCount)),
    Offset: unpack(packed.Offset, new Int32Array(tagCount)),
    Size: unpack(packed.Size, new Int32Array(tagCount)),
    FileOffset: new Int32Array(tagCount),
    Name: packed.Name,
    File: packed.File,
  };
  // Where the data lies: the stored offset less the secondary magic, wrapping in 32 bits.
  const magic = data.SecondaryMagic;
  for (let i = 0; i < tagCount; i++) columns.FileOffset[i] = columns.Offset[i] - magic;
  // Where the names go, which the first drawing needs for its first rows only: read as far as
  // a tag asked for (folderOf, inFolder), all of it when the column is.
  const folder = reader(packed.Folder, new Uint32Array(tagCount));
  const inFolder = reader(packed.InFolder, new Uint8Array(tagCount));
  Object.defineProperty(columns, 'Folder', {get: () => folder(tagCount)});
  Object.defineProperty(columns, 'InFolder', {get: () => inFolder(tagCount)});
  columns.folderOf = (tag) => folder(tag + 1)[tag];
  columns.inFolder = (tag) => inFolder(tag + 1)[tag] === 1;
  // The tags by name, sorted by the tool: read when first asked for, a copy each time.
  let byName = null;
  columns.nameOrder = () => (byName = byName ?? unpack(data.NameOrder, new Uint32Array(tagCount))).slice();
  return columns;
})();

const classTrimmed = data.Classes.map((code) => code.replace(/ +$/, ''));
// The folders extract makes, each as the path of names joined with '/' (where its files go):
// made when a path is first asked for, not while the page starts.
let folderPaths = null;
function folderPathOf(folder) {
  if (folderPaths === null) {
    folderPaths = [''];
    for (let f = 1; f <= data.Folders.length; f++) {
      const [parent, name] = data.Folders[f - 1];
      folderPaths.push(parent === 0 ? name : folderPaths[parent] + '/' + name);
    }
  }
  return folderPaths[folder];
}
function nameOf(tag) {
  return T.inFolder(tag) ? prefixOf(T.folderOf(tag)) + T.Name[tag] : T.Name[tag];
}
// Every name, for matching and sorting: made a slice at a time once the page is drawn (and
// flattened, as the matcher wants one run of characters, not the joined pieces), or all at
// once when asked for earlier, so that the first keystroke in the name filter is quick too.
const names = new Array(tagCount);
let namesMade = 0;
const flat = /$/;
// What a name in each folder starts with, its folders' names each followed by '\\', made flat
// from the flat one of the parent: joining a tag's name to it then copies two runs, where the
// folders' own strings are trees of pieces as deep as the folder.
// Each made when first asked for: a parent has a lower number than its folders.
const prefixes = new Array(data.Folders.length + 1);
prefixes[0] = '';
function prefixOf(folder) {
  if (prefixes[folder] === undefined) {
    const [parent, name] = data.Folders[folder - 1];
    const prefix = prefixOf(parent) + name + '\\';
    flat.test(prefix);
    prefixes[folder] = prefix;
  }
  return prefixes[folder];
}
let prefixesMade = false;
function makePrefixes() {
  for (let f = 1; f <= data.Folders.length; f++) prefixOf(f);
  prefixesMade = true;
}
function makeNames(upTo) {
  if (!prefixesMade) makePrefixes();
  const inFolder = T.InFolder, folder = T.Folder, rest = T.Name;
  for (; namesMade < upTo; namesMade++) {
    const name = inFolder[namesMade] ? prefixes[folder[namesMade]] + rest[namesMade] : rest[namesMade];
    flat.test(name);
    names[namesMade] = name;
  }
}
function allNames() {
  makeNames(tagCount);
  return names;
}
// Whether each tag's name matches `glob` (a globMatcher), asked before the names are all made:
// the names not made yet are judged first from their pieces, their folder's prefix and their
// own rest (the length, and the literals a match starts with, decided once a folder), and only
// those that pass are joined and matched; so a key pressed at once after the page is drawn does
// not wait for every name.
function nameTester(glob) {
  if (namesMade === tagCount) return (tag) => glob.test(names[tag]);
  if (!prefixesMade) makePrefixes();
  const inFolder = T.InFolder, folder = T.Folder, rest = T.Name;
  const {minLength, maxLength, lead} = glob;
  // Per folder, what the rest must start with for the name to start with `lead`, or null.
  const needs = new Array(prefixes.length);
  const needOf = (prefix) => prefix.length >= lead.length ? (prefix.startsWith(lead) ? '' : null)
      : (lead.startsWith(prefix) ? lead.slice(prefix.length) : null);
  const made = namesMade;
  return (tag) => {
    if (tag < made) return glob.test(names[tag]);
    const f = inFolder[tag] ? folder[tag] : 0;
    const prefix = prefixes[f], own = rest[tag];
    const length = prefix.length + own.length;
    if (length < minLength || length > maxLength) return false;
    let need = needs[f];
    if (need === undefined) need = needs[f] = needOf(prefix);
    if (need === null || !own.startsWith(need)) return false;
    return glob.test(f === 0 ? own : prefix + own);
  };
}
// Slices small enough that a key pressed meanwhile waits a few milliseconds, posted through a
// message channel, which timers' four-millisecond floor does not hold up.
const nameSlices = new MessageChannel();
// A key in the name filter holds them back a little, so that they (and the collection of the
// garbage they leave) fall after the frame that shows its matches.
let slicesHeldUntil = 0;
function holdNameSlices() {
  if (namesMade < tagCount) slicesHeldUntil = performance.now() + 300;
}
nameSlices.port1.onmessage = () => {
  const wait = slicesHeldUntil - performance.now();
  if (wait > 0) {
    setTimeout(() => nameSlices.port2.postMessage(0), wait);
    return;
  }
  makeNames(Math.min(tagCount, namesMade + 20000));
  if (namesMade < tagCount) nameSlices.port2.postMessage(0);
};
function makeNamesLater() {
  if (namesMade < tagCount) nameSlices.port2.postMessage(0);
}
function classOf(tag) {
  return data.Classes[T.Class[tag]];
}
function fileOffsetOf(tag) {
  return T.FileOffset[tag];
}
function fileNameOf(tag) {
  const file = T.File[tag];
  if (file !== 0) return file;
  const name = nameOf(tag);
  const last = name.slice(Math.max(name.lastIndexOf('\\'), name.lastIndexOf('/')) + 1);
  const code = classTrimmed[T.Class[tag]];
  return code === '' ? last : last + '.' + code;
}
function extractPathOf(tag) {
  const folder = T.Folder[tag];
  return folder === 0 ? fileNameOf(tag) : folderPathOf(folder) + '/' + fileNameOf(tag);
}
// A word for a POSIX shell: quoted unless it is plainly safe.
function shellWord(word) {
  if (/^[A-Za-z0-9_\/.:@%+=,-]+$/.test(word)) return word;
  return "'" + word.replace(/'/g, "'\\''") + "'";
}
// The one tag by its number (identifiers and names may repeat), and the map by its absolute
// path, so that the command works from any folder.
function extractCommandOf(tag) {
  const folder = $('extract-folder').value || 'extracted';
  return 'quorvel extract ' + shellWord(data.AbsolutePath) + ' -o ' + shellWord(folder) +
      ' --tag ' + tag;
}
async function copy(text, what) {
  try {
    await navigator.clipboard.writeText(text);
  } catch (e) {
    const area = element('textarea');
    area.value = text;
    document.body.appendChild(area);
    area.select();
    document.execCommand('copy');
    area.remove();
  }
  say('Copied ' + what);
}
