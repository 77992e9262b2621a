// The name filter before the page has made its names (it makes them a slice at a time once it
// is drawn, and a key pressed sooner judges the rest from their folders and own names): the
// same tags match as once they are all made. The page's slices are held back here by a
// message channel that never delivers.
import {after, before, test} from 'node:test';
import assert from 'node:assert/strict';
import {pathToFileURL} from 'node:url';
import {buildMap, frames, launch, reportOf, setFilter, shot, shownCount, shownRows}
  from './helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

async function openPage(html, holdNames) {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 1800});
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  if (holdNames) {
    await page.evaluateOnNewDocument(() => {
      window.MessageChannel = class {
        constructor() {
          this.port1 = {onmessage: null};
          this.port2 = {postMessage() {}};
        }
      };
    });
  }
  await page.goto(pathToFileURL(html).href, {waitUntil: 'load'});
  await page.waitForSelector('body[data-ready="true"]', {timeout: 30000});
  return {page, problems};
}

test('a wildcard typed before the names are made matches the tags it matches after', async () => {
  const names = ['sky\\cloud\\big', 'sky\\cloud\\b', 'sky\\sun', 'skyline', 'sky', 'top',
    'a\\b\\c\\d', 'a\\b', '\u00e9\\\u00df', 'x\\\u{1F600}', 'x\\ab', 'x\\a', 'x\\[', '[x]\\y'];
  const html = reportOf(buildMap('early-names.map', names.map((name, i) => ['bitm', i, 16, name])));
  const held = await openPage(html, true);
  const made = await openPage(html, false);
  await frames(made.page);
  const cases = ['sky\\*', 'sky\\cloud\\b', 'sky\\cloud\\?', 'sky\\cloud\\b*', 's*', 'sky', 'sk',
    'sky\\clo', '*\\b', '*b', '?', 't', 'top', 'x\\?', 'x\\??', 'x\\[!a]*', 'x\\[', '[',
    '[[]x]\\y', '\u00e9\\\u00df', '\u00e9*', '?\\?', 'x\\\u{1F600}', 'x\\\u{1F600}?', '*', '**',
    'a\\b\\c\\d', 'a\\b\\c\\d?', 'a\\*\\d', '[a-c]\\b*'];
  for (const pattern of cases) {
    const results = [];
    for (const {page} of [held, made]) {
      await setFilter(page, 'name', pattern);
      results.push([await shownCount(page), (await shownRows(page)).sort((x, y) => x - y)]);
    }
    assert.deepEqual(results[0], results[1], pattern);
  }
  // Not a setup that matches nothing: some patterns above take several tags.
  await setFilter(held.page, 'name', 'sky\\*');
  assert.deepEqual((await shownRows(held.page)).sort((x, y) => x - y), [0, 1, 2]);
  assert.deepEqual([...held.problems, ...made.problems], []);
  await made.page.close();
  await held.page.bringToFront();
  await shot(held.page, 'names-before-made');
  await held.page.close();
});
