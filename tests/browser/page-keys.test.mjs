// The name filter's matching from the names' pieces (folder names and each tag's own rest, the
// rests joined a chunk of 16384 at a time): "contains" and "ignore case" find what a search of
// the whole names finds, on a page that has made none of its pieces ahead (its slices held
// back by a message channel that never delivers) as on one that has made them all. The names
// lie across the first chunk's end, and some lower to a different length.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {pathToFileURL} from 'node:url';
import {buildMap, frames, launch, reportOf, setFilter, shot} from './helpers.mjs';

let browser;
let html;
// Names that put the search across its pieces' edges: a match over a folder's end, over
// several, from a prefix into the rest, where the search must fall back within the text
// (aab\aab\aac), names of two units a character (U+1F600), one without a folder and one
// empty; at the start, over the first chunk's end and at the end. Then names whose lowering
// changes their length (U+0130), in the last chunk only, which is then searched name by name.
const crafted = ['sky\\cloud\\big', 'sky\\cloud\\b', 'sky\\sun', 'skyline', 'SKY\\Cloud\\Rain',
  'aab\\aab\\aac', 'ab\\ab\\abc', 'ab\\abc', '\u00c9t\u00e9\\\u00c9T\u00c9', 'x\\\u{1F600}y',
  'weapons\\rifle\\Rifle_Scope', 'RIFLE', ''];
const names = [];
for (let i = 0; i < 16400; i++) names.push(`fill\\f${i % 97}\\n${i}`);
names.splice(0, 0, ...crafted);
names.splice(16378, 0, ...crafted);
names.push(...crafted, 'x\\\u0130stanbul\\map', '\u0130\\a', 'a\\\u0130b', 'sky\\\u0130');

before(async () => {
  browser = await launch();
  html = reportOf(buildMap('page-keys.map', names.map((name, i) => ['bitm', i, 16, name])));
});
after(async () => { await browser?.close(); });

async function openPage(holdPieces) {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 1400});
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  await page.evaluateOnNewDocument((hold) => {
    window.copiedTexts = [];
    Object.defineProperty(navigator, 'clipboard', {
      value: {writeText: async (text) => { window.copiedTexts.push(text); }},
    });
    if (hold) {
      window.MessageChannel = class {
        constructor() {
          this.port1 = {onmessage: null};
          this.port2 = {postMessage() {}};
        }
      };
    }
  }, holdPieces);
  await page.goto(pathToFileURL(html).href, {waitUntil: 'load'});
  await page.waitForSelector('body[data-ready="true"]', {timeout: 30000});
  return {page, problems};
}
// Every tag the filter takes, as "Copy JSON Lines" gives them. Set within the page, as the
// two pages of a test cannot both be in front for puppeteer's clicks.
async function matches(page, mode, anyCase, typed) {
  await page.evaluate((mode, anyCase) => {
    const select = document.getElementById('name-mode');
    if (select.value !== mode) {
      select.value = mode;
      select.dispatchEvent(new Event('change'));
    }
    const box = document.getElementById('name-case');
    if (box.checked !== anyCase) box.click();
  }, mode, anyCase);
  await setFilter(page, 'name', typed);
  const text = await page.evaluate(async () => {
    const copied = window.copiedTexts.length;
    document.getElementById('copy-jsonl').click();
    while (window.copiedTexts.length === copied) await new Promise((done) => setTimeout(done, 1));
    return window.copiedTexts.at(-1);
  });
  return text.split('\n').filter((line) => line).map((line) => JSON.parse(line).Number);
}
const having = (pick) => names.flatMap((name, i) => (pick(name) ? [i] : []));

test('contains, with case and without, finds the names that hold the text, pieces made or not', async () => {
  const held = await openPage(true);
  const made = await openPage(false);
  // The slices of a small map are done in a few frames once the hold after a key has passed.
  await new Promise((done) => setTimeout(done, 400));
  await frames(made.page);
  const texts = ['sky', 'y\\c', 'd\\b', 'sky\\cloud\\', '\\', 'UD\\R', 'aab\\aac', 'b\\aab\\a',
    'ab\\abc', 'b\\ab', 'i\u0307stanbul\\m', '\u0130stanbul\\', '\u0130', 'n\\m', '\u00e9t\u00e9\\\u00e9',
    '\u{1F600}y', 'rifle', 'RIFLE', 'e\\r', 'n16385', 'f3\\n1638', 'zzz', 'b\u0000s'];
  for (const typed of texts) {
    for (const anyCase of [false, true]) {
      const lowered = typed.toLowerCase();
      const expected = having((name) => (anyCase ? name.toLowerCase().includes(lowered) : name.includes(typed)));
      for (const [which, {page}] of [['held', held], ['made', made]]) {
        assert.deepEqual(await matches(page, 'contains', anyCase, typed), expected,
            `${JSON.stringify(typed)}, ${anyCase ? 'any case' : 'case as typed'}, pieces ${which}`);
      }
    }
  }
  // Not a search that finds nothing: the crafted names are found in all three places.
  assert.equal((await matches(held.page, 'contains', true, 'rifle')).length, 2 * 3);
  assert.deepEqual([...held.problems, ...made.problems], []);
  await made.page.close();
  await held.page.bringToFront();
  await shot(held.page, 'contains-any-case-before-pieces');
  await held.page.close();
});

test('a wildcard in any case takes the same tags whether the names are made or not', async () => {
  const held = await openPage(true);
  const made = await openPage(false);
  // "Ignore case" makes the lowered names in the slices of the page that has them.
  await matches(made.page, 'wildcard', true, 'x');
  await new Promise((done) => setTimeout(done, 600));
  await frames(made.page);
  // The shapes judged from the pieces (abc*, *abc, *abc*) and the general matcher.
  const cases = [
    ['SKY*', (n) => n.startsWith('sky')], ['sky\\c*', (n) => n.startsWith('sky\\c')],
    ['*BIG', (n) => n.endsWith('big')], ['*D\\B', (n) => n.endsWith('d\\b')],
    ['*\\AAC', (n) => n.endsWith('\\aac')], ['*CLOUD*', (n) => n.includes('cloud')],
    ['*\u0130*', (n) => n.includes('i\u0307')], ['\u0130*', (n) => n.startsWith('i\u0307')],
    ['*N16385', (n) => n.endsWith('n16385')], ['fill\\f3\\*', (n) => n.startsWith('fill\\f3\\')],
    ['s?y\\*', null], ['*\\[bc]*', null], ['rifle', null], ['*e\\r*e*', null], ['x\\?y', null],
    ['x\\??y', null], ['[a-c]*\\a*', null], ['\u00e9t\u00e9\\\u00e9t\u00e9', null],
    // Judged by the end of the rest, or by the rest too short for the last run.
    ['*l?', null], ['*d\\?', null], ['*\\?', null], ['*\u{1F600}?', null], ['sky*[gn]', null],
    ['*[!a-z]', null], ['*cloud*?', null],
  ];
  for (const [typed, pick] of cases) {
    for (const anyCase of [true, false]) {
      const results = [];
      for (const {page} of [held, made]) results.push(await matches(page, 'wildcard', anyCase, typed));
      const label = `${typed}, ${anyCase ? 'any case' : 'case as typed'}`;
      assert.deepEqual(results[0], results[1], label);
      if (pick && anyCase) assert.deepEqual(results[0], having((name) => pick(name.toLowerCase())), label);
    }
  }
  // Not a setup that matches nothing: the wildcard finds the rifles in any case.
  assert.equal((await matches(held.page, 'wildcard', true, 'rifle')).length, 3);
  assert.deepEqual([...held.problems, ...made.problems], []);
  await made.page.close();
  await held.page.close();
});
