// Formatting numbers, sizes and offsets, and making elements: the helpers the rest of the
// page uses. Map strings only ever become text (textContent), never markup.
const $ = (id) => document.getElementById(id);
const SVG = 'http://www.w3.org/2000/svg';

function hex32(value) {
  return '0x' + (value >>> 0).toString(16).toUpperCase().padStart(8, '0');
}
// A file offset: may be negative, or past 4 GiB for an end.
function signedHex(value) {
  const magnitude = Math.abs(value);
  const digits = magnitude.toString(16).toUpperCase().padStart(8, '0');
  return (value < 0 ? '-0x' : '0x') + digits;
}
function grouped(value) {
  return String(value).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}
function humanBytes(value) {
  const units = ['bytes', 'KiB', 'MiB', 'GiB', 'TiB'];
  let unit = 0;
  let amount = value;
  while (Math.abs(amount) >= 1024 && unit < units.length - 1) {
    amount /= 1024;
    unit++;
  }
  if (unit === 0) return value === 1 ? '1 byte' : value + ' bytes';
  return (amount >= 100 ? amount.toFixed(0) : amount.toFixed(1)) + ' ' + units[unit];
}
// A map's text as the page shows it: the controls the tool's text output escapes (C0, DEL, C1
// and the bidirectional ones) as \u{..}, so that no name moves or reverses the text around it.
// What is copied or matched stays the name itself.
const HIDDEN_CONTROLS = /[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;
function visible(text) {
  return text.replace(HIDDEN_CONTROLS, (c) => '\\u{' + c.codePointAt(0).toString(16) + '}');
}
// A name as a tooltip quotes it, as the tool's messages do: its first `most` characters, and
// for a longer one an ellipsis and its length in bytes. The table shows names whole.
function quoted(name, most = 200) {
  let end = 0;
  for (let count = 0; end < name.length && count < most; count++) {
    end += name.codePointAt(end) > 0xFFFF ? 2 : 1;
  }
  if (end >= name.length) return visible(name);
  return visible(name.slice(0, end)) + '\u2026(' + new TextEncoder().encode(name).length + ' bytes)';
}
// Whether the keys typed at a node are its own text (a text field), not the page's: a tick
// box, a radio button or a list leaves the page's keys to the page.
function isTextField(node) {
  if (node instanceof HTMLTextAreaElement) return true;
  return node instanceof HTMLInputElement &&
      !['checkbox', 'radio', 'button', 'submit', 'reset', 'range', 'color', 'file'].includes(node.type);
}
function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}
function svgElement(tag, attributes) {
  const node = document.createElementNS(SVG, tag);
  for (const key in attributes) node.setAttribute(key, attributes[key]);
  return node;
}
let statusTimer = 0;
function say(text) {
  const status = $('status');
  status.textContent = text;
  status.classList.add('shown');
  clearTimeout(statusTimer);
  statusTimer = setTimeout(() => status.classList.remove('shown'), 1800);
}
