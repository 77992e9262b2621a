// The filter: the tool's rules for --class, --name and --id, as the page's three inputs take
// them.
// A shell wildcard as the tool matches names: the whole name, `*` any run of characters, `?`
// one, `[abc]`, `[a-z]`, `[!abc]` (or `[^abc]`) one of or not of a set, `]` first in a set
// standing for itself, an unclosed `[` an ordinary character, backslash ordinary too.
// Characters are code points. Made into an equivalent regular expression.
function globRegExp(pattern) {
  const chars = Array.from(pattern);
  const literal = (c) => '\\u{' + c.codePointAt(0).toString(16) + '}';
  let source = '';
  for (let p = 0; p < chars.length;) {
    const c = chars[p];
    if (c === '*') {
      source += '[^]*';
      p++;
    } else if (c === '?') {
      source += '[^]';
      p++;
    } else if (c === '[') {
      let i = p + 1;
      const negated = i < chars.length && (chars[i] === '!' || chars[i] === '^');
      if (negated) i++;
      let members = '';
      let first = true;
      while (i < chars.length && (chars[i] !== ']' || first)) {
        first = false;
        const low = chars[i++];
        let high = low;
        if (i + 1 < chars.length && chars[i] === '-' && chars[i + 1] !== ']') {
          high = chars[i + 1];
          i += 2;
        }
        // A range whose ends are the wrong way round holds nothing.
        if (low.codePointAt(0) <= high.codePointAt(0)) {
          members += low === high ? literal(low) : literal(low) + '-' + literal(high);
        }
      }
      if (i >= chars.length) {
        source += literal('[');
        p++;
      } else {
        source += (negated ? '[^' : '[') + members + ']';
        p = i + 1;
      }
    } else {
      source += literal(c);
      p++;
    }
  }
  return new RegExp('^' + source + '$', 'u');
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
