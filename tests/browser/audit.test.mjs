// The report page as a user works it at 700, 1366 and 1920 px, the page not scrolled for
// them: what a key moves to is in the window and keeps the focus, the layout's keys answer
// wherever the focus is but in a text field, columns, labels and findings' marks show whole
// and apart, a map with no tag to list says so, and the treemap leaves a bogus size out.
// Every map is built here.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {copyFileSync, mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {
  SHOTS, TOOL, WORK, buildMap, frames, jsonLines, launch, open, patchedMap, reportOf, sampleMap, selectedRow, setFilter, shot,
  syntheticMap, toolJson,
} from './helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// The selected row's box against the window and the table's view, and whether a click at its
// middle would land on it.
function selectedInWindow(page) {
  return page.evaluate(() => {
    const row = document.querySelector('#tag-body tr[aria-selected="true"]');
    if (!row) return {row: null};
    const box = row.getBoundingClientRect();
    const view = document.getElementById('table-scroll').getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + 20, (box.top + box.bottom) / 2)?.closest('tr');
    return {
      row: Number(row.dataset.number),
      inWindow: box.top >= -0.5 && box.bottom <= innerHeight + 0.5,
      inTable: box.top >= view.top - 0.5 && box.bottom <= view.bottom + 0.5,
      hit: hit === row,
    };
  });
}

describe('the table\'s keys', () => {
  const count = 1200;
  for (const [width, height] of [[1366, 768], [1920, 1080], [700, 800]]) {
    test(`bring the row they select into the window: ${width} x ${height}`, async () => {
      const {page, problems} = await open(browser, reportOf(syntheticMap(count)), {width, height});
      // A row the window shows, clicked without scrolling the page.
      const first = await page.evaluate(() => {
        const rows = [...document.querySelectorAll('#tag-body tr[data-number]')];
        return Number(rows.find((r) => r.getBoundingClientRect().bottom <= innerHeight).dataset.number);
      });
      await page.click(`#tag-body tr[data-number="${first}"]`);
      const cases = [
        {key: 'End', row: count - 1},
        {key: 'Home', row: 0},
        {key: 'PageDown'},
        {key: 'PageDown'},
        {key: 'ArrowDown'},
        {key: 'End', row: count - 1},
        {key: 'ArrowUp', row: count - 2},
      ];
      for (const c of cases) {
        await page.keyboard.press(c.key);
        await frames(page);
        const seen = await selectedInWindow(page);
        const label = `${c.key}: ${JSON.stringify(seen)}`;
        if (c.row !== undefined) assert.equal(seen.row, c.row, label);
        assert.deepEqual([seen.inWindow, seen.inTable, seen.hit], [true, true, true], label);
      }
      await page.keyboard.press('End');
      await frames(page);
      await shot(page, `keys-last-row-${width}`);
      assert.deepEqual(await selectedRow(page), [count - 1]);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe('the layout\'s keys', () => {
  test('answer after a tick box, a radio button or a button took the focus, not in a text field', async () => {
    const {page, problems} = await open(browser, reportOf(sampleMap()), {width: 1366, height: 768});
    const shown = async () => {
      const text = await page.$eval('#layout-range', (node) => node.textContent);
      const [, from, to] = /^0x([0-9A-F]+) to 0x([0-9A-F]+)/.exec(text);
      return parseInt(to, 16) - parseInt(from, 16);
    };
    const whole = await shown();
    const cases = [
      {focus: '#filter-findings', click: true},
      {focus: '#name-case', click: true},
      {focus: 'input[name="treemap-by"][value="class"]', click: true},
      {focus: '#zoom-file'},
      {focus: '#theme'},
      {focus: '#filter-class', text: true},
      {focus: '#extract-folder', text: true},
    ];
    for (const c of cases) {
      await page.click('#zoom-file');
      if (c.click) await page.click(c.focus); else await page.focus(c.focus);
      const label = c.focus;
      await page.keyboard.press('+');
      if (c.text) {
        assert.equal(await shown(), whole, label);
        continue;
      }
      assert.ok(await shown() < whole * 0.75, `${label}: + zooms in`);
      await page.keyboard.press('0');
      assert.equal(await shown(), whole, `${label}: 0 shows the whole file`);
    }
    // "/" goes to the name filter from a tick box as from anywhere outside a text field.
    await page.click('#filter-findings');
    await page.click('#filter-findings');
    await page.keyboard.press('/');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'filter-name');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the table\'s columns', () => {
  test('a class code shown with escapes reads whole, as the others do, at 700 and 1366 px', async () => {
    // Codes of four bytes each: controls the page shows as \u{..}, one of four letters.
    const mapPath = buildMap('class-escapes.map', [['ab\u0001\u0002', 1, 10, 'a'], ['\u007f\u001f\u0007\u001b', 2, 10, 'b\\c'],
      ['zzzz', 3, 10, 'd']]);
    for (const width of [700, 1366]) {
      const {page, problems} = await open(browser, reportOf(mapPath), {width, height: 768});
      const cells = await page.$$eval('#tag-body tr[data-number]', (rows) => rows.map((row) => {
        const td = row.cells[1];
        return {text: td.textContent, whole: td.scrollWidth <= td.clientWidth + 1};
      }));
      const label = `${width} px: ${JSON.stringify(cells)}`;
      assert.deepEqual(cells.map((c) => c.text), ['ab\\u{1}\\u{2}', '\\u{7f}\\u{1f}\\u{7}\\u{1b}', 'zzzz'], label);
      assert.ok(cells.every((c) => c.whole), label);
      if (width === 700) await shot(page, 'class-escapes-700');
      assert.deepEqual(problems, []);
      await page.close();
    }
  });
});

describe('the layout\'s labels', () => {
  test('the names of small regions stay inside the drawing, at its right edge too', async () => {
    // A small map: the index header, the tag table, the names and meta lie at the file's end,
    // each a few pixels wide in the whole file's view.
    const mapPath = buildMap('small-regions.map', [['bitm', 1, 10, 'a'], ['snd!', 2, 10, 'b\\c']]);
    for (const width of [700, 1366]) {
      const {page, problems} = await open(browser, reportOf(mapPath), {width, height: 768});
      const labels = await page.$eval('#layout-svg', (svg) => {
        const edge = svg.getBoundingClientRect();
        return [...svg.querySelectorAll('text.small-label')].map((text) => {
          const box = text.getBoundingClientRect();
          return {text: text.textContent, inside: box.left >= edge.left && box.right <= edge.right + 0.5};
        });
      });
      const label = `${width} px: ${JSON.stringify(labels)}`;
      for (const kind of ['index-header', 'tag-table', 'names']) {
        assert.ok(labels.some((l) => l.text.split(', ').includes(kind)), `${kind}: ${label}`);
      }
      assert.ok(labels.every((l) => l.inside), label);
      if (width === 700) await (await page.$('#layout')).screenshot({path: join(SHOTS, 'small-regions-700.png')});
      assert.deepEqual(problems, []);
      await page.close();
    }
  });
});

describe('the layout\'s legend', () => {
  test('its class heading stays on the line of the first class, whatever the width', async () => {
    const {page, problems} = await open(browser, reportOf(sampleMap()), {width: 1366, height: 768});
    for (let width = 600; width <= 1400; width += 20) {
      await page.setViewport({width, height: 768});
      await frames(page);
      const lines = await page.$eval('#layout-legend', (legend) => {
        const heading = [...legend.querySelectorAll('span')].find((s) => s.textContent === 'tags by class:');
        const first = heading.parentNode.querySelector('.legend-item') ?? heading.nextElementSibling;
        return [heading.getBoundingClientRect().top, first.getBoundingClientRect().top].map(Math.round);
      });
      assert.ok(Math.abs(lines[0] - lines[1]) <= 2, `${width} px: ${lines}`);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('a finding\'s mark on the layout', () => {
  test('clicked, shows its finding in the list, marked, or selects the tag it names', async () => {
    // A name table too short for its names: a finding that names no tag. A tag's size made
    // negative: one drawn nowhere, marked at its entry.
    const dump = toolJson('dump', sampleMap(), '--format', 'json');
    const mapPath = patchedMap(sampleMap(), 'marks.map', {3: {size: -5}},
        [[dump.Header.FileTableOffset, dump.Header.FileTableSize, dump.Header.FileTableSize - 20]]);
    const findings = jsonLines('check', mapPath, '--format', 'json').filter((f) => f.Check);
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 768});
    const cases = [
      {check: 'names-past-table'},
      {check: 'negative-size', tag: 3},
    ];
    for (const c of cases) {
      const f = findings.findIndex((finding) => finding.Check === c.check);
      assert.ok(f >= 0, c.check);
      // Its offset shown first: in the whole file's view the two marks lie a pixel or two apart.
      await page.click(`[data-findings] > li:nth-child(${f + 1}) button.finding-offset`);
      await page.evaluate(() => window.scrollTo(0, 0));
      // The list scrolled to its other end first, so that the item is out of its sight.
      await page.$eval('[data-findings]', (list, first) => { list.scrollTop = first ? list.scrollHeight : 0; }, f === 0);
      await page.click(`#layout-svg [data-finding="${f}"]`);
      const item = await page.$eval(`[data-findings] > li:nth-child(${f + 1})`, (li) => {
        const box = li.getBoundingClientRect();
        const list = li.parentNode.getBoundingClientRect();
        return {marked: li.classList.contains('changed'), inSight: box.top >= list.top - 0.5 && box.bottom <= list.bottom + 0.5 &&
          box.top >= 0 && box.bottom <= innerHeight};
      });
      assert.deepEqual(item, {marked: true, inSight: true}, c.check);
      assert.ok(await page.$(`#layout-svg [data-finding="${f}"].active`), c.check);
      if (c.tag !== undefined) assert.deepEqual(await selectedRow(page), [c.tag], c.check);
    }
    await shot(page, 'finding-mark-clicked');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('a map with no tag to list', () => {
  test('the table says why it is empty, not that no tag matches', async () => {
    const good = buildMap('two-tags.map', [['bitm', 1, 64, 'a\\one'], ['snd!', 2, 32, 'a\\two']]);
    const table = toolJson('layout', good, '--format', 'json').Regions.find((r) => r.Kind === 'tag-table');
    const cut = join(WORK, 'cut-table.map');
    writeFileSync(cut, readFileSync(good).subarray(0, table.Start + 20));
    // The index header's count of tags (its seventh word) made 0.
    const none = join(WORK, 'no-tags.map');
    const bytes = Buffer.from(readFileSync(good));
    bytes.writeInt32LE(0, toolJson('dump', good, '--format', 'json').Header.IndexOffset + 24);
    writeFileSync(none, bytes);
    const cases = [
      {map: none, says: /lists no tags/},
      {map: cut, says: /could not be read/},
      {map: good, filter: 'zzzz', says: /^No tag matches the filter\.$/},
    ];
    for (const c of cases) {
      const page = c.map + '.html';
      spawnSync(TOOL, ['report', c.map, '-o', page]);
      const {page: tab, problems} = await open(browser, page, {width: 1366, height: 768});
      if (c.filter) await setFilter(tab, 'class', c.filter);
      const label = c.map;
      assert.match(await tab.$eval('#tag-body .empty-row', (row) => row.textContent), c.says, label);
      if (!c.filter) assert.doesNotMatch(await tab.$eval('#treemap-total', (t) => t.textContent), /\(0 bytes\)/, label);
      if (c.map === cut) await (await tab.$('#tags')).screenshot({path: join(SHOTS, 'no-tags-unreadable.png')});
      assert.deepEqual(problems, [], label);
      await tab.close();
    }
  });
});

describe('the treemap on a bogus size', () => {
  test('a tag whose size runs past the file\'s end is told apart, not drawn: the map shows the other tags\' bytes', async () => {
    // About 2.3 MiB of tags, one early one's size made 2 GiB.
    const base = buildMap('bogus-base.map', Array.from({length: 40}, (_, i) =>
      [i % 2 ? 'bitm' : 'snd!', 0x500 + i, 60000, `f${i % 4}\\t_${i}`]));
    const mapPath = patchedMap(base, 'bogus-2g.map', {2: {size: 0x7FFFFFFF}});
    const {FileLength: length} = toolJson('layout', mapPath, '--format', 'json');
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 768});
    await page.$eval('#space', (space) => space.scrollIntoView());
    for (const by of ['folder', 'class']) {
      await page.click(`input[name="treemap-by"][value="${by}"]`);
      const cells = await page.$$eval('#treemap > .cell', (list) => list.map((c) => {
        const box = c.getBoundingClientRect();
        return {bytes: Number(c.dataset.bytes), area: box.width * box.height, tags: [...c.querySelectorAll('[data-number]')]
          .map((t) => Number(t.dataset.number)).concat(c.dataset.number ? [Number(c.dataset.number)] : [])};
      }));
      const whole = await page.$eval('#treemap', (t) => t.clientWidth * t.clientHeight);
      const sum = cells.reduce((s, c) => s + c.bytes, 0);
      const label = `${by}: ${sum} bytes`;
      assert.equal(sum, 39 * 60000, label);
      assert.ok(sum <= length, label);
      assert.ok(cells.every((c) => !c.tags.includes(2)), label);
      assert.ok(Math.max(...cells.map((c) => c.area)) < whole * 0.6, label);
    }
    const note = await page.$eval('#treemap-total', (t) => t.textContent);
    assert.match(note, /not counted: 2\.0 GiB that 1 tag declares/, note);
    await shot(page, 'treemap-bogus-2g');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('findings\' marks close together', () => {
  test('stand apart, each hovered and clicked as itself', async () => {
    // A negative size (marked at its tag's entry) and a name table too short (marked where
    // the names end): in the whole file's view, a pixel or two apart.
    const dump = toolJson('dump', sampleMap(), '--format', 'json');
    const mapPath = patchedMap(sampleMap(), 'close-marks.map', {3: {size: -5}, 4: {size: -7}},
        [[dump.Header.FileTableOffset, dump.Header.FileTableSize, dump.Header.FileTableSize - 20]]);
    for (const width of [700, 1366]) {
      const {page, problems} = await open(browser, reportOf(mapPath), {width, height: 768});
      const marks = await page.$$eval('#layout-svg [data-finding]', (list) => list.map((mark) => {
        const box = mark.getBoundingClientRect();
        const x = box.left + box.width / 2;
        const y = box.top + box.height / 3;  // the triangle's wide part
        return {f: mark.dataset.finding, hit: document.elementFromPoint(x, y)?.closest('[data-finding]')?.dataset.finding, x, y,
          details: mark.dataset.details};
      }));
      const label = `${width} px: ${JSON.stringify(marks)}`;
      assert.equal(marks.length, 3, label);
      for (const mark of marks) {
        assert.equal(mark.hit, mark.f, label);
        await page.mouse.move(mark.x, mark.y);
        const tip = await page.$eval('#tooltip', (t) => (t.hidden ? '' : t.textContent));
        assert.equal(tip, mark.details, label);
      }
      if (width === 700) await (await page.$('#layout')).screenshot({path: join(SHOTS, 'close-marks-700.png')});
      assert.deepEqual(problems, []);
      await page.close();
    }
  });
});

describe('the keyboard in the table', () => {
  test('a row\'s copy button keeps the focus as the rows are drawn again, and copies its own row', async () => {
    const {page, problems} = await open(browser, reportOf(syntheticMap(1200)), {width: 1366, height: 768});
    await page.focus('#table-scroll');
    await page.keyboard.press('ArrowDown');  // selects the first row
    await page.keyboard.press('Tab');
    const focused = () => page.evaluate(() => {
      const node = document.activeElement;
      return {inTable: node.closest('#table-scroll') !== null, row: node.closest('tr')?.dataset.number ?? null,
        text: node instanceof HTMLButtonElement ? node.textContent : node.id};
    });
    assert.deepEqual(await focused(), {inTable: true, row: '0', text: 'path'});
    // Row 0 stays drawn: its button keeps the focus, and copies row 0's path.
    for (const key of ['ArrowDown', 'ArrowDown']) {
      await page.keyboard.press(key);
      await frames(page);
      assert.deepEqual(await focused(), {inTable: true, row: '0', text: 'path'}, key);
    }
    await page.keyboard.press('Enter');
    const path = await page.evaluate(() => window.copiedTexts.at(-1));
    // Its row gone, the table's view has the focus, and the keys go on moving the selection.
    await page.keyboard.press('End');
    await frames(page);
    assert.deepEqual(await focused(), {inTable: true, row: null, text: 'table-scroll'});
    await page.keyboard.press('Home');
    assert.deepEqual(await selectedRow(page), [0]);
    assert.equal(path, await page.$eval('#selected-tag [data-detail="path"] code', (code) => code.textContent));
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the treemap by keyboard', () => {
  test('keeps the focus in the map as Enter goes into a folder and a step of the path goes back', async () => {
    const mapPath = buildMap('treemap-keys.map', [['bitm', 1, 4000, 'a\\b\\one'], ['bitm', 2, 3000, 'a\\c\\two'],
      ['snd!', 3, 2000, 'd\\three'], ['snd!', 4, 1000, 'four']]);
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 768});
    const where = () => page.evaluate(() => {
      const node = document.activeElement;
      return node.closest('#treemap') ? 'cell ' + (node.dataset.folder ? 'folder' : node.dataset.number ? 'tag' : '')
        : node.closest('#treemap-path') ? 'path ' + node.textContent : node.tagName;
    });
    await page.focus('#treemap > .cell[title^="a/"]');
    await page.keyboard.press('Enter');
    assert.match(await page.$eval('#treemap-path', (p) => p.textContent), /\/a$/);
    assert.match(await where(), /^cell /, 'after Enter on a folder');
    await page.keyboard.press('Enter');  // into a/b or a/c
    assert.match(await where(), /^cell /, 'after Enter on the next folder');
    await page.focus('#treemap-path button');
    await page.keyboard.press('Enter');  // back to the top
    assert.equal(await page.$eval('#treemap-path', (p) => p.textContent), '(output folder)');
    assert.notEqual(await where(), 'BODY', 'after a step of the path');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the details by keyboard', () => {
  test('keep the focus as a tag they link to is selected, on the link back', async () => {
    // Tags 1 and 2 moved over tag 0's data: each overlaps the others.
    const at = toolJson('tags', sampleMap(), '--format', 'json').Objects[0].FileOffset;
    const mapPath = patchedMap(sampleMap(), 'linked.map', {1: {fileOffset: at + 8, size: 64}, 2: {fileOffset: at + 16, size: 64}});
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 768});
    await page.click('#tag-body tr[data-number="0"]');
    await page.focus('#selected-tag button.tag-link[data-number="2"]');
    await page.keyboard.press('Enter');
    assert.deepEqual(await selectedRow(page), [2]);
    const focused = () => page.evaluate(() => {
      const node = document.activeElement;
      return node.closest('#selected-tag') ? node.textContent : node.tagName;
    });
    assert.equal(await focused(), '#0');
    await page.keyboard.press('Enter');
    assert.deepEqual(await selectedRow(page), [0]);
    assert.equal(await focused(), '#2');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the copied rows', () => {
  test('are what the tool writes for names with commas, quotes and controls, as CSV and as JSON Lines', async () => {
    const names = ['a,b', 'q"uote', 'new\nline', 'tab\there', '', 'cr\rx', 'bell\u0007', 'del\u007f', ' lead', 'x\u202ey',
      Buffer.from([0x61, 0xff, 0x62])];
    const mapPath = buildMap('copied-rows.map', names.map((name, i) => ['bitm', i, 10 + i, name]));
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 768});
    await page.click('#copy-csv');
    await page.click('#copy-jsonl');
    const [csv, lines] = await page.evaluate(() => window.copiedTexts.slice(-2));
    const tool = (format) => spawnSync(TOOL, ['tags', mapPath, '--format', format]).stdout.toString();
    assert.equal(csv, tool('csv'));
    assert.deepEqual(lines.split('\n').filter((l) => l).map((l) => JSON.parse(l)), JSON.parse(tool('json')).Objects);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the summary line', () => {
  test('stays one line at 1366 and 1920 px on a long path, which gives way and tells itself whole', async () => {
    const folder = join(WORK, 'a-rather-long-folder-name-for-maps', 'projects', 'campaign-levels-work-in-progress');
    mkdirSync(folder, {recursive: true});
    const mapPath = join(folder, 'the_longest_level_name_of_the_campaign.map');
    copyFileSync(sampleMap(), mapPath);
    for (const width of [1366, 1920]) {
      const {page, problems} = await open(browser, reportOf(mapPath), {width, height: 768});
      const line = await page.$eval('#headline', (headline) => {
        const box = headline.getBoundingClientRect();
        const parts = [...headline.querySelectorAll('[data-summary]')];
        return {
          lines: box.height / parseFloat(getComputedStyle(headline).lineHeight),
          whole: parts.filter((p) => p.dataset.summary !== 'path').every((p) => p.getBoundingClientRect().right <= box.right + 0.5),
          pathTitle: headline.querySelector('[data-summary="path"]').title,
        };
      });
      const label = `${width} px: ${JSON.stringify(line)}`;
      assert.ok(line.lines < 1.5, label);
      assert.equal(line.whole, true, label);
      assert.equal(line.pathTitle, mapPath, label);
      if (width === 1366) await shot(page, 'summary-long-path', {clip: {x: 0, y: 0, width, height: 120}});
      assert.deepEqual(problems, []);
      await page.close();
    }
  });
});
