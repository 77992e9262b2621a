// The filter: the tool's rules for --class, --name and --id, as the page's three inputs take
// them.
// A shell wildcard as the tool matches names: the whole name, `*` any run of characters, `?`
// one, `[abc]`, `[a-z]`, `[!abc]` (or `[^abc]`) one of or not of a set, `]` first in a set
// standing for itself, an unclosed `[` an ordinary character, backslash ordinary too.
// Characters are code points. The pattern is cut at its stars into runs of fixed length:
// the first must start the name, the last end it, and each between is taken where it first
// fits (a run of literals through indexOf), in time linear in name x pattern whatever the
// pattern (a regular expression of `*a*a*a...` would backtrack without end).
function globMatcher(pattern) {
  // Stars alone take every name: no name needs the general matcher then.
  if (pattern !== '' && /^\*+$/.test(pattern)) {
    return {minLength: 0, maxLength: Infinity, lead: '', all: true, test: () => true};
  }
  const chars = Array.from(pattern, (c) => c.codePointAt(0));
  const close = 0x5D;
  const lastClose = chars.lastIndexOf(close);
  // Each run: a string when it holds only literals, else a list of parts: a code point, -1
  // for `?`, or [negated, lows, highs] for a set.
  const runs = [];
  let run = [];
  const endRun = () => {
    runs.push(run.every((part) => typeof part === 'number' && part >= 0) ?
        String.fromCodePoint(...run) : run);
    run = [];
  };
  for (let p = 0; p < chars.length;) {
    const c = chars[p];
    if (c === 0x2A) {
      endRun();
      p++;
    } else if (c === 0x3F) {
      run.push(-1);
      p++;
    } else if (c === 0x5B) {
      let i = p + 1;
      const negated = i < chars.length && (chars[i] === 0x21 || chars[i] === 0x5E);
      if (negated) i++;
      // A set closes at the first `]` past its first member: none past it, and `[` is itself.
      if (lastClose <= i) {
        run.push(c);
        p++;
        continue;
      }
      const lows = [], highs = [];
      let first = true;
      while (chars[i] !== close || first) {
        first = false;
        const low = chars[i++];
        let high = low;
        if (chars[i] === 0x2D && i + 1 < chars.length && chars[i + 1] !== close) {
          high = chars[i + 1];
          i += 2;
        }
        lows.push(low);
        highs.push(high);  // the wrong way round, a range holds nothing
      }
      run.push([negated, lows, highs]);
      p = i + 1;
    } else {
      run.push(c);
      p++;
    }
  }
  endRun();
  // Where `run` ends if it fits the text at t, else -1.
  const fitAt = (run, text, t) => {
    if (typeof run === 'string') return text.startsWith(run, t) ? t + run.length : -1;
    for (const part of run) {
      if (t >= text.length) return -1;
      const c = text.codePointAt(t);
      if (typeof part === 'number') {
        if (part >= 0 && part !== c) return -1;
      } else {
        const [negated, lows, highs] = part;
        let found = false;
        for (let k = 0; k < lows.length && !found; k++) found = lows[k] <= c && c <= highs[k];
        if (found === negated) return -1;
      }
      t += c > 0xFFFF ? 2 : 1;
    }
    return t;
  };
  // Where the last run would start to end the text: as many characters back as it holds.
  const lastStart = (run, text) => {
    if (typeof run === 'string') return text.length - run.length;
    let t = text.length;
    for (let k = 0; k < run.length; k++) {
      if (t <= 0) return -1;
      const low = text.charCodeAt(t - 1);
      t -= low >= 0xDC00 && low <= 0xDFFF && t >= 2 && text.codePointAt(t - 2) > 0xFFFF ? 2 : 1;
    }
    return t;
  };
  const last = runs.length - 1;
  // What any matching name has, for judging a name from its pieces before joining them: its
  // length in UTF-16 units (`?` and sets take one or two) and the literals it starts with.
  let minLength = 0, maxLength = last > 0 ? Infinity : 0;
  for (const run of runs) {
    if (typeof run === 'string') {
      minLength += run.length;
      maxLength += run.length;
    } else {
      for (const part of run) {
        minLength += typeof part === 'number' && part > 0xFFFF ? 2 : 1;
        maxLength += typeof part === 'number' && part >= 0 && part <= 0xFFFF ? 1 : 2;
      }
    }
  }
  // Literals and stars alone, as most patterns are, in the shapes a name can be judged by
  // without the general matcher: 'starts' (abc*), 'ends' (*abc) and 'contains' (*abc*).
  let shape = null;
  const middle = runs.slice(1, last).filter((run) => run !== '');
  if (last > 0 && runs.every((run) => typeof run === 'string') && middle.length <= 1) {
    if (middle.length === 0 && runs[last] === '') shape = {kind: 'starts', text: runs[0]};
    else if (middle.length === 0 && runs[0] === '') shape = {kind: 'ends', text: runs[last]};
    else if (runs[0] === '' && runs[last] === '') shape = {kind: 'contains', text: middle[0]};
  }
  return {
    minLength,
    maxLength,
    shape,
    lead: typeof runs[0] === 'string' ? runs[0] : '',
    // The longest literal between stars, which every matching name holds, or ''.
    inner: middle.reduce((most, run) => (typeof run === 'string' && run.length > most.length ? run : most), ''),
    // Whether a name that ends with `text` can match, from `text` alone: false when the last
    // run does not fit its end, null when it cannot tell (no star, or `text` too short for
    // that run).
    endFits(text) {
      if (last === 0) return null;
      const end = lastStart(runs[last], text);
      return end < 0 ? null : fitAt(runs[last], text, end) === text.length;
    },
    test(text) {
      let t = fitAt(runs[0], text, 0);
      if (last === 0 || t < 0) return t === text.length;
      const end = lastStart(runs[last], text);
      if (end < t || fitAt(runs[last], text, end) !== text.length) return false;
      for (let r = 1; r < last; r++) {
        const run = runs[r];
        if (typeof run === 'string') {
          const at = text.indexOf(run, t);
          if (at < 0 || at + run.length > end) return false;
          t = at + run.length;
          continue;
        }
        let found = -1;
        for (; t <= end && found < 0; t += text.codePointAt(t) > 0xFFFF ? 2 : 1) {
          found = fitAt(run, text, t);
          if (found > end) found = -1;
          if (t === text.length) break;
        }
        if (found < 0) return false;
        t = found;
      }
      return true;
    },
  };
}

// A tag identifier as the tool takes it: decimal (signed 32-bit) or 0x hex (32 bits).
function parseIdentifier(text) {
  if (text.length > 2 && text[0] === '0' && (text[1] === 'x' || text[1] === 'X')) {
    const digits = text.slice(2);
    if (!/^[0-9A-Fa-f]+$/.test(digits)) return null;
    const value = parseInt(digits.replace(/^0+(?=.)/, ''), 16);
    return value > 0xFFFFFFFF ? null : value | 0;
  }
  if (!/^-?[0-9]+$/.test(text)) return null;
  const value = Number(text);
  return value < -2147483648 || value > 2147483647 ? null : value;
}
// Class codes as typed: separated by commas or spaces, each padded to four characters with
// spaces as the file pads them.
function parseClasses(text) {
  return text.split(/[\s,]+/).filter((code) => code !== '').map(
      (code) => code.length < 4 ? code.padEnd(4, ' ') : code);
}
