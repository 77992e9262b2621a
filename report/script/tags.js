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
// Every name, for the wildcard: made a slice at a time once the page is drawn (and flattened,
// as the matcher wants one run of characters, not the joined pieces). A key pressed before
// they are made does without them (nameTester, containsTester), so that the first keystroke
// in the name filter is quick too.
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
// The pieces in lower case, for "ignore case": lowering a name piece by piece gives what
// lowering it whole does, as the '\\' between them is no letter.
const lowRests = new Array(tagCount);
const lowFolderNames = new Array(data.Folders.length + 1);
lowFolderNames[0] = '';
function lowRestOf(tag) {
  const low = lowRests[tag];
  return low === undefined ? (lowRests[tag] = T.Name[tag].toLowerCase()) : low;
}
function lowFolderNameOf(folder) {
  const low = lowFolderNames[folder];
  return low === undefined ? (lowFolderNames[folder] = data.Folders[folder - 1][1].toLowerCase()) : low;
}
const lowPrefixes = new Array(data.Folders.length + 1);
lowPrefixes[0] = '';
function lowPrefixOf(folder) {
  if (lowPrefixes[folder] === undefined) {
    const prefix = lowPrefixOf(data.Folders[folder - 1][0]) + lowFolderNameOf(folder) + '\\';
    flat.test(prefix);
    lowPrefixes[folder] = prefix;
  }
  return lowPrefixes[folder];
}
// Pieces (the tags' own rests, the folders' names) joined with NUL, which no name holds, a
// chunk of them a string, as is and lowered: the engine's own search then runs over a chunk
// from match to match, each naming the piece whose span holds it, where a search piece by
// piece costs a call each. Chunks made in the page's slices; until one is, its pieces are
// read one by one (`lowPieceOf` gives one lowered), as joining them would cost a key more.
function joinedPieces(count, pieceOf, lowPieceOf) {
  const size = 16384;  // 1 << 14
  const chunks = [[], []];
  const starts = new Int32Array(count + 1);  // within its chunk; a chunk's end past its last
  const chunkOf = (c, low) => {
    let text = chunks[+low][c];
    if (text !== undefined) return text;
    if (low) {
      const lowered = chunkOf(c, false).toLowerCase();
      // Lowering that changes a length moves the starts: that chunk is searched piece by piece.
      text = lowered.length === chunkOf(c, false).length ? lowered : null;
    } else {
      const from = c * size, to = Math.min(count, from + size);
      const list = new Array(to - from);
      let at = 0;
      for (let i = from; i < to; i++) {
        const piece = pieceOf(i);
        list[i - from] = piece;
        starts[i] = at;
        at += piece.length + 1;
      }
      text = list.join('\0');
    }
    return (chunks[+low][c] = text);
  };
  // A chunk as made, or for a search lowered now from the one as is when that is made (one
  // call for the chunk, where lowering its pieces one by one costs a call and a string each).
  const madeChunk = (c, low) => {
    const text = chunks[+low][c];
    return text === undefined && low && chunks[0][c] !== undefined ? chunkOf(c, true) : text;
  };
  const chunkCount = Math.ceil(count / size);
  const made = [0, 0];  // chunks made by makeSome, as is and lowered
  return {
    // Sets hits[first + i] for each piece i that holds `text` (lowered for `low`, as it is).
    mark(text, low, hits, first) {
      for (let c = 0; c < chunkCount; c++) {
        const all = madeChunk(c, low);
        const from = c * size, to = Math.min(count, from + size);
        if (all == null) {
          for (let i = from; i < to; i++) if ((low ? lowPieceOf(i) : pieceOf(i)).includes(text)) hits[first + i] = 1;
          continue;
        }
        let i = from;
        for (let at = all.indexOf(text); at >= 0; at = all.indexOf(text, starts[i])) {
          // The piece holding `at`: the last to start at or before it, by steps that double
          // from the one before (matches lie mostly a piece or a few on), then halving.
          let lo = i, step = 1;
          while (lo + step < to && starts[lo + step] <= at) {
            lo += step;
            step *= 2;
          }
          let hi = Math.min(to - 1, lo + step - 1);
          while (lo < hi) {
            const mid = (lo + hi + 1) >> 1;
            if (starts[mid] <= at) lo = mid; else hi = mid - 1;
          }
          hits[first + lo] = 1;
          i = lo + 1;
          if (i >= to) break;
        }
      }
    },
    // A piece's length, and whether it starts with `text` at `at`, read from its chunk, which
    // lies in one run of memory, where the pieces' own strings lie all over it.
    lengthOf(i, low) {
      const c = i >> 14;
      const all = chunks[+low][c];
      if (all == null) return (low ? lowPieceOf(i) : pieceOf(i)).length;
      return (i + 1 < Math.min(count, (c + 1) * size) ? starts[i + 1] - 1 : all.length) - starts[i];
    },
    hasAt(i, low, text, at) {
      const all = chunks[+low][i >> 14];
      return all == null ? (low ? lowPieceOf(i) : pieceOf(i)).startsWith(text, at) : all.startsWith(text, starts[i] + at);
    },
    // Whether lowering keeps every piece's length (each chunk lowered, as is made first).
    lowersInPlace() {
      for (let c = 0; c < chunkCount; c++) if (chunkOf(c, true) === null) return false;
      return true;
    },
    // Makes chunks until `until`; true when all are made.
    makeSome(until, low) {
      while (made[+low] < chunkCount) {
        chunkOf(made[+low]++, low);
        if (performance.now() > until) break;
      }
      return made[+low] === chunkCount;
    },
  };
}
// A piece lowered for a search, not kept (keeping a million strings costs more than the
// lowering): the slices keep them.
const joinedRests = joinedPieces(tagCount, (tag) => T.Name[tag],
    (tag) => lowRests[tag] ?? T.Name[tag].toLowerCase());
const joinedFolderNames = joinedPieces(data.Folders.length, (f) => data.Folders[f][1],
    (f) => lowFolderNames[f + 1] ?? data.Folders[f][1].toLowerCase());
// Each folder's parent, 0 for none.
let parentsOf = null;
function folderParents() {
  if (parentsOf === null) {
    parentsOf = new Int32Array(data.Folders.length + 1);
    for (let f = 1; f <= data.Folders.length; f++) parentsOf[f] = data.Folders[f - 1][0];
  }
  return parentsOf;
}
// Whole names in lower case: made in slices once "ignore case" is first used.
const lowNames = new Array(tagCount);
let lowNamesMade = 0;
let lowNamesWanted = false;
// Each folder's prefix length, as is or lowered: made once, whole (a few milliseconds).
const prefixLengths = [null, null];
function prefixLengthsOf(anyCase) {
  // Lowering that keeps each folder name's length keeps each prefix's: the same lengths then.
  if (anyCase && prefixLengths[1] === null && joinedFolderNames.lowersInPlace()) prefixLengths[1] = prefixLengthsOf(false);
  if (prefixLengths[+anyCase] === null) {
    const lengths = new Float64Array(data.Folders.length + 1);
    for (let f = 1; f <= data.Folders.length; f++) {
      const [parent, name] = data.Folders[f - 1];
      lengths[f] = lengths[parent] + (anyCase ? lowFolderNameOf(f) : name).length + 1;
    }
    prefixLengths[+anyCase] = lengths;
  }
  return prefixLengths[+anyCase];
}
function nameOf(tag) {
  return T.inFolder(tag) ? prefixOf(T.folderOf(tag)) + T.Name[tag] : T.Name[tag];
}
// Whether each tag's name (lowered for `anyCase`, as the pattern is) matches `glob` (a
// globMatcher). Names not made yet are judged first from their pieces, their folder's prefix
// length and their own rest (the length, and the literals a match starts with, followed down
// the folders once each), and only those that pass are joined and matched.
function nameTester(glob, anyCase) {
  if (glob.all) return () => true;
  if (glob.shape && glob.shape.kind === 'contains') {
    const hits = containsTester(glob.shape.text, anyCase);
    return (tag) => hits[tag] === 1;
  }
  const full = anyCase ? lowNames : names;
  const made = anyCase ? lowNamesMade : namesMade;
  if (made === tagCount) return (tag) => glob.test(full[tag]);
  const inFolder = T.InFolder, folder = T.Folder, rest = T.Name;
  const shape = glob.shape ? glob.shape.kind : '';
  const ends = shape === 'ends' ? glob.shape.text : '';
  // A literal between stars: the names that hold it, found as contains finds them, so that
  // only those are joined and matched.
  const inner = shape === '' && glob.inner !== '' ? containsTester(glob.inner, anyCase) : null;
  const {minLength, maxLength, lead} = glob;
  const lengths = prefixLengthsOf(anyCase);
  const prefix = anyCase ? lowPrefixOf : prefixOf;
  // Per folder, what the rest must start with for the name to start with `lead`, or null:
  // followed down the folders (a parent first), each piece compared while some is left.
  const needs = new Array(data.Folders.length + 1);
  needs[0] = lead;
  const parents = folderParents();
  for (let f = 1; f <= data.Folders.length; f++) {
    const above = needs[parents[f]];
    if (above === null || above === '') {
      needs[f] = above;
      continue;
    }
    const piece = (anyCase ? lowFolderNameOf(f) : data.Folders[f - 1][1]) + '\\';
    needs[f] = above.length <= piece.length ? (piece.startsWith(above) ? '' : null)
      : (above.startsWith(piece) ? above.slice(piece.length) : null);
  }
  return (tag) => {
    if (tag < made) return glob.test(full[tag]);
    const f = inFolder[tag] ? folder[tag] : 0;
    const need = needs[f];
    if (need === null) return false;
    const ownLength = joinedRests.lengthOf(tag, anyCase);
    const length = lengths[f] + ownLength;
    if (length < minLength || length > maxLength) return false;
    // A name that ends with a literal does so within its own rest, mostly.
    if (shape === 'ends' && ownLength >= ends.length) {
      return joinedRests.hasAt(tag, anyCase, ends, ownLength - ends.length);
    }
    if (need.length > ownLength || (need !== '' && !joinedRests.hasAt(tag, anyCase, need, 0))) return false;
    if (shape === 'starts') return true;
    if (inner !== null && inner[tag] === 0) return false;
    const own = anyCase ? lowRestOf(tag) : rest[tag];
    if (f !== 0 && glob.endFits(own) === false) return false;
    return glob.test(f === 0 ? own : prefix(f) + own);
  };
}
// Which tags' names contain `text` (both lowered for `anyCase`), 1 in a list by tag, found
// from the pieces without the names: a Knuth-Morris-Pratt pass down the folders gives, per
// folder, whether its prefix holds the text or else how much of the text's start it ends
// with; a tag then matches when its folder's prefix does, its own rest does, or the rest goes
// on with what the prefix began (each of those starts the search would fall back to, in turn).
function containsTester(text, anyCase) {
  const m = text.length;
  if (m === 0) return new Uint8Array(tagCount).fill(1);
  // No name holds a NUL (the file ends each with one), which the joined pieces lie between.
  if (text.includes('\0')) return new Uint8Array(tagCount);
  const codes = new Uint16Array(m);
  for (let k = 0; k < m; k++) codes[k] = text.charCodeAt(k);
  // border[k]: the longest proper border of the text's first k units.
  const border = new Int32Array(m + 1);
  border[0] = -1;
  for (let k = 1, b = -1; k <= m; k++) {
    while (b >= 0 && codes[b] !== codes[k - 1]) b = border[b];
    border[k] = ++b;
  }
  const tails = [];
  for (let b = 0; b < m; b++) tails.push(text.slice(b));
  // Per folder: how much of the text its prefix ends with, or -1 when the prefix holds it.
  const folders = data.Folders;
  const states = new Int32Array(folders.length + 1);
  const backslash = 0x5C;
  if (!text.includes('\\')) {
    // Every prefix ends with the '\\' the text lacks, so none ends with a start of it: a
    // prefix holds the text where its parent's or its folder's own name does.
    const own = new Uint8Array(folders.length + 1);
    joinedFolderNames.mark(text, anyCase, own, 1);
    const parents = folderParents();
    for (let f = 1; f <= folders.length; f++) states[f] = states[parents[f]] < 0 || own[f] ? -1 : 0;
  } else for (let f = 1; f <= folders.length; f++) {
    let q = states[folders[f - 1][0]];
    if (q >= 0) {
      const piece = anyCase ? lowFolderNameOf(f) : folders[f - 1][1];
      for (let i = 0; i <= piece.length && q >= 0; i++) {
        const c = i < piece.length ? piece.charCodeAt(i) : backslash;
        while (q >= 0 && codes[q] !== c) q = border[q];
        if (++q === m) q = -1;
      }
    }
    states[f] = q;
  }
  const inFolder = T.InFolder, folder = T.Folder, rest = T.Name;
  const hits = new Uint8Array(tagCount);
  joinedRests.mark(text, anyCase, hits, 0);
  for (let tag = 0; tag < tagCount; tag++) {
    if (hits[tag] === 1 || inFolder[tag] === 0) continue;
    const q = states[folder[tag]];
    if (q < 0) {
      hits[tag] = 1;
    } else if (q > 0) {
      const own = anyCase ? lowRestOf(tag) : rest[tag];
      for (let b = q; b > 0 && hits[tag] === 0; b = border[b]) if (own.startsWith(tails[b])) hits[tag] = 1;
    }
  }
  return hits;
}
// What the page makes once it is drawn, a slice at a time, in the order a key needs them:
// the pieces joined and the prefixes' lengths, the same lowered, the rests lowered one by one,
// the prefixes, the names, then (once asked for) the names lowered.
let lowRestsMade = 0, lowFoldersMade = 0, prefixesMade = 0;
let foldersRead = 0;
function makeSome(until) {
  // The folder columns first, read a part a slice (whole, one task of some 30 ms a million).
  while (foldersRead < tagCount) {
    foldersRead = Math.min(tagCount, foldersRead + 65536);
    T.folderOf(foldersRead - 1);
    T.inFolder(foldersRead - 1);
    if (performance.now() > until) return false;
  }
  const inFolder = T.InFolder, folder = T.Folder, rest = T.Name;
  const folderCount = data.Folders.length;
  if (!joinedRests.makeSome(until, false) || !joinedFolderNames.makeSome(until, false)) return false;
  folderParents();
  if (performance.now() > until) return false;
  prefixLengthsOf(false);
  if (performance.now() > until) return false;
  if (!joinedRests.makeSome(until, true) || !joinedFolderNames.makeSome(until, true)) return false;
  while (lowFoldersMade < folderCount) {
    const upTo = Math.min(folderCount, lowFoldersMade + 4096);
    for (; lowFoldersMade < upTo; lowFoldersMade++) lowFolderNameOf(lowFoldersMade + 1);
    if (performance.now() > until) return false;
  }
  prefixLengthsOf(true);
  if (performance.now() > until) return false;
  while (lowRestsMade < tagCount) {
    const upTo = Math.min(tagCount, lowRestsMade + 4096);
    for (; lowRestsMade < upTo; lowRestsMade++) lowRestOf(lowRestsMade);
    if (performance.now() > until) return false;
  }
  while (prefixesMade < folderCount) {
    const upTo = Math.min(folderCount, prefixesMade + 4096);
    for (; prefixesMade < upTo; prefixesMade++) prefixOf(prefixesMade + 1);
    if (performance.now() > until) return false;
  }
  while (namesMade < tagCount) {
    const upTo = Math.min(tagCount, namesMade + 4096);
    for (; namesMade < upTo; namesMade++) {
      const name = inFolder[namesMade] ? prefixes[folder[namesMade]] + rest[namesMade] : rest[namesMade];
      flat.test(name);
      names[namesMade] = name;
    }
    if (performance.now() > until) return false;
  }
  if (!lowNamesWanted) return true;
  while (lowNamesMade < tagCount) {
    const upTo = Math.min(tagCount, lowNamesMade + 4096);
    for (; lowNamesMade < upTo; lowNamesMade++) lowNames[lowNamesMade] = names[lowNamesMade].toLowerCase();
    if (performance.now() > until) return false;
  }
  return true;
}
// Slices of some 5 ms, so that a key pressed meanwhile waits little, posted through a message
// channel, which timers' four-millisecond floor does not hold up.
const nameSlices = new MessageChannel();
// A key in the name filter holds them back a little, so that they (and the collection of the
// garbage they leave) fall after the frame that shows its matches.
let slicesHeldUntil = 0;
let slicesDone = false;
let slicePosted = false;
function holdNameSlices() {
  if (!slicesDone) slicesHeldUntil = performance.now() + 300;
}
function postSlice() {
  if (slicePosted || slicesDone) return;
  slicePosted = true;
  nameSlices.port2.postMessage(0);
}
nameSlices.port1.onmessage = () => {
  const wait = slicesHeldUntil - performance.now();
  if (wait > 0) {
    setTimeout(() => nameSlices.port2.postMessage(0), wait);
    return;
  }
  slicePosted = false;
  slicesDone = makeSome(performance.now() + 5);
  postSlice();
};
function makeNamesLater() {
  postSlice();
}
// "Ignore case" ticked: the lowered names join what the slices make.
function wantLowNames() {
  if (lowNamesWanted) return;
  lowNamesWanted = true;
  slicesDone = false;
  postSlice();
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
