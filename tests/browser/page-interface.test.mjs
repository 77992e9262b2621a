// The report page as its users work it: the table's rows after scrolling and filtering, narrow
// windows, the findings' places, piles of overlapping tags, the details, the keys, the wheel
// and the treemap. Every map is built here; the tool's own output is what the page is
// compared with.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {
  WORK, buildMap, frames, launch, open, reportOf, rowsInSight, sampleMap, selectedRow, setFilter,
  shot, shownCount, shownRows, syntheticMap, toolJson,
} from './helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

async function scrollTableTo(page, where) {
  await page.$eval('#table-scroll', (scroll, at) => {
    scroll.scrollTop = at === 'end' ? scroll.scrollHeight : at;
  }, where);
  await frames(page);
}

describe('the table', () => {
  let mapPath;
  let tags;
  let page;
  let problems;
  before(async () => {
    mapPath = syntheticMap(1200);
    tags = toolJson('tags', mapPath, '--format', 'json').Objects;
    ({page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 900}));
  });
  after(async () => page?.close());

  test('shows the first rows that match wherever it was scrolled, and says when none does', async () => {
    const cases = [
      {scroll: 'end', class: 'mod2'},
      {scroll: 9000, class: 'sky'},
      {scroll: 'end', class: 'mod2', id: String(tags.find((t) => t.Class === 'mod2').Identifier)},
      {scroll: 'end', class: 'none'},
      {scroll: 4000, id: '0x12345678'},
      {scroll: 'end', class: ''},
    ];
    for (const c of cases) {
      const label = JSON.stringify(c);
      await setFilter(page, 'class', '');
      await setFilter(page, 'id', '');
      await scrollTableTo(page, c.scroll);
      await setFilter(page, 'class', c.class ?? '');
      await setFilter(page, 'id', c.id ?? '');
      await frames(page);
      const expected = tags.filter((tag) => (!c.class || tag.Class.trim() === c.class) &&
          (!c.id || tag.Identifier === Number(c.id))).map((tag) => tag.Number);
      assert.equal(await shownCount(page), expected.length, label);
      const sight = await rowsInSight(page);
      if (expected.length === 0) {
        assert.deepEqual(sight, ['No tag matches the filter.'], label);
      } else {
        assert.ok(sight.length >= Math.min(expected.length, 10), `${label}: ${sight.length} rows in sight`);
        assert.deepEqual(sight, expected.slice(0, sight.length), label);
      }
    }
    await setFilter(page, 'class', '');
    await setFilter(page, 'id', '');
    assert.deepEqual(problems, []);
  });

  test('shows the last row whole after End, a scroll to the bottom and a selection of it', async () => {
    const last = tags.length - 1;
    await scrollTableTo(page, 'end');
    assert.equal((await rowsInSight(page)).at(-1), last, 'scrolled to the bottom');
    await scrollTableTo(page, 0);
    await page.click('#tag-body tr[data-number="2"]');
    await page.keyboard.press('End');
    await frames(page);
    assert.deepEqual(await selectedRow(page), [last]);
    assert.equal((await rowsInSight(page)).at(-1), last, 'after End');
    await page.keyboard.press('PageUp');
    await page.keyboard.press('End');
    await frames(page);
    assert.equal((await rowsInSight(page)).at(-1), last, 'after PageUp and End');
    // Rows sit where their scroll position puts them: no row is cut at the top at a position
    // that is a whole number of rows.
    await scrollTableTo(page, 24 * 100);
    assert.equal((await rowsInSight(page))[0], 100);
    await shot(page, 'table-last-row');
  });
});
