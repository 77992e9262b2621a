// The report page as its users work it: the table's rows after scrolling and filtering, narrow
// windows, the findings' places, piles of overlapping tags, the details, the keys, the wheel
// and the treemap. Every map is built here; the tool's own output is what the page is
// compared with.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync, writeFileSync} from 'node:fs';
import {join} from 'node:path';
import {
  SHOTS, WORK, buildMap, frames, jsonLines, launch, tool, open, patchedMap, reportOf, rowsInSight, sampleMap,
  selectedRow, setFilter, shot, shownCount, shownRows, syntheticMap, toolJson,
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
        if (c.class === 'none') await (await page.$('#tags')).screenshot({path: join(SHOTS, 'table-no-match.png')});
      } else {
        if (c.class === 'mod2' && !c.id) await (await page.$('#tags')).screenshot({path: join(SHOTS, 'table-filtered-after-scroll.png')});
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

// Per column: whether its heading and every cell in sight show whole, and how wide each is.
function columnsRead(page) {
  return page.evaluate(() => {
    const heads = [...document.querySelectorAll('#head-row th')];
    const cut = (node) => node.scrollWidth > node.clientWidth + 1;
    const rows = [...document.querySelectorAll('#tag-body tr[data-number]')].slice(0, 12);
    const context = document.createElement('canvas').getContext('2d');
    context.font = getComputedStyle(rows[0].cells[6]).font;
    return {
      titles: heads.map((th) => th.textContent),
      cutHeadings: heads.filter((th) => cut(th.querySelector('button') ?? th)).map((th) => th.textContent),
      overlapping: heads.slice(1).filter((th, i) =>
        th.getBoundingClientRect().left < heads[i].getBoundingClientRect().right - 0.5).map((th) => th.textContent),
      cutCells: rows.flatMap((row) => [...row.cells].filter((td, i) => i !== 6 && cut(td))
          .map((td) => heads[td.cellIndex].textContent + ': ' + td.textContent)),
      nameWidth: rows[0].cells[6].clientWidth,
      sixteen: context.measureText('abcdefghijklmnop').width,
      sideways: document.querySelector('.table-frame').scrollWidth > document.querySelector('.table-frame').clientWidth,
      copyInRows: rows[0].querySelector('td.actions') !== null,
    };
  });
}

describe('narrow windows', () => {
  test('every column reads whole and Name keeps 16 characters, the copy buttons in the details below 900 px', async () => {
    const mapPath = syntheticMap(1200);
    for (const width of [700, 900, 1366, 1920]) {
      const {page, problems} = await open(browser, reportOf(mapPath), {width, height: 800});
      const read = await columnsRead(page);
      const label = `${width} px: ${JSON.stringify(read)}`;
      assert.deepEqual(read.cutHeadings, [], label);
      assert.deepEqual(read.overlapping, [], label);
      assert.deepEqual(read.cutCells, [], label);
      assert.ok(read.nameWidth >= read.sixteen, label);
      assert.equal(read.sideways, false, label);
      assert.equal(read.copyInRows, width > 900, label);
      // Wherever the copy buttons are, they copy this tag's command.
      await page.click('#tag-body tr[data-number="3"]');
      await page.click(width > 900 ? '#tag-body tr[data-number="3"] td.actions button:last-child'
        : '#selected-tag [data-copy="command"]');
      assert.match(await page.evaluate(() => window.copiedTexts.at(-1)), /^quorvel extract /, label);
      if (width === 700) await shot(page, 'narrow-700');
      assert.deepEqual(problems, [], label);
      await page.close();
    }
  });
});

// The bytes the layout shows, from its range line.
async function layoutRange(page) {
  const text = await page.$eval('#layout-range', (node) => node.textContent);
  const [, from, to] = /^(-?0x[0-9A-F]+) to (-?0x[0-9A-F]+)/.exec(text);
  const value = (hex) => (hex.startsWith('-') ? -Number(hex.slice(1)) : Number(hex));
  return [value(from), value(to)];
}
// The sample with a tag moved over the header, a negative size, a duplicated identifier and
// a name table too short for its names (a finding with no tag).
function damagedSample(name = 'findings.map') {
  const dump = toolJson('dump', sampleMap(), '--format', 'json');
  return patchedMap(sampleMap(), name, {
    2: {fileOffset: 100},
    3: {size: -5},
    5: {id: dump.Objects[1].Identifier},
  }, [[dump.Header.FileTableOffset, dump.Header.FileTableSize, dump.Header.FileTableSize - 20]]);
}

describe('findings', () => {
  test('each goes to its place: the tag it is about, or its offset marked', async () => {
    const mapPath = damagedSample();
    const findings = jsonLines('check', mapPath, '--format', 'json').filter((f) => f.Check);
    const checks = new Set(findings.map((f) => f.Check));
    for (const check of ['negative-size', 'duplicate-id', 'names-past-table', 'tag-over-structure']) {
      assert.ok(checks.has(check), check);
    }
    const tags = toolJson('tags', mapPath, '--format', 'json').Objects;
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 900});
    // A finding with no tag is marked on the whole file's layout.
    const marked = await page.$$eval('#layout-svg [data-finding]', (marks) => marks.map((m) => Number(m.dataset.finding)));
    findings.forEach((finding, f) => {
      if (finding.Tags.length === 0) assert.ok(marked.includes(f), `${finding.Check} has no mark`);
    });
    for (const [f, finding] of findings.entries()) {
      const label = `${finding.Check}: ${finding.Message}`;
      const item = `[data-findings] > li:nth-child(${f + 1})`;
      // The tag a message is about is the first it names.
      const about = /^tag (\d+)/.exec(finding.Message);
      await page.click(`${item} button`);
      const [from, to] = await layoutRange(page);
      if (about) {
        const tag = Number(about[1]);
        assert.deepEqual(await selectedRow(page), [tag], label);
        const start = tags[tag].FileOffset;
        if (tags[tag].Size > 0) {
          assert.ok(from <= start && start + tags[tag].Size <= to, `${label}: ${from} to ${to}`);
          assert.equal(await page.$eval('#layout-svg [data-selected="true"]', (s) => s.dataset.number), String(tag));
        } else {
          // Drawn nowhere: the finding's offset is shown and marked.
          assert.ok(from <= finding.Offset && finding.Offset <= to, `${label}: ${from} to ${to}`);
          assert.ok(await page.$(`#layout-svg [data-finding="${f}"].active`), label);
        }
      } else {
        assert.ok(from <= finding.Offset && finding.Offset <= to, `${label}: ${from} to ${to}`);
        assert.ok(await page.$(`#layout-svg [data-finding="${f}"].active`), label);
      }
      // The offset button goes to the offset, marked.
      await page.click(`${item} button.finding-offset`);
      const [a, b] = await layoutRange(page);
      assert.ok(a <= finding.Offset && finding.Offset <= b, `${label}: ${a} to ${b}`);
      assert.ok(await page.$(`#layout-svg [data-finding="${f}"].active`), label);
    }
    // A tag over the header is marked as an overlap with it.
    await page.click('#zoom-file');
    const marks = await page.$$eval('#layout-svg .overlap', (shapes) => shapes.map((s) => s.dataset.details));
    assert.ok(marks.some((m) => m.startsWith('overlap: tag 2 and header')), JSON.stringify(marks));
    await shot(page, 'findings-places', {fullPage: true});
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('a pile of overlapping tags', () => {
  test('every tag of a pile of 10 can be hovered and clicked, and the details list the others', async () => {
    const base = buildMap('pile-base.map',
        Array.from({length: 40}, (_, i) => ['bitm', 0x100 + i, 256, `pile\\tag_${i}`]));
    const at = toolJson('tags', base, '--format', 'json').Objects[20].FileOffset;
    const pile = Array.from({length: 10}, (_, k) => 20 + k);
    const mapPath = patchedMap(base, 'pile.map',
        Object.fromEntries(pile.map((tag, k) => [tag, {fileOffset: at + 16 * k, size: 512}])));
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 900});
    await scrollTableTo(page, 24 * 15);  // row 20 in sight, not redrawn as the click scrolls
    await page.click('#tag-body tr[data-number="20"]');
    await page.keyboard.press('Enter');  // shows it on the layout
    for (const tag of pile) {
      const hit = await page.evaluate((number) => {
        const shape = document.querySelector(`#layout-svg [data-number="${number}"]`);
        if (!shape) return 'not drawn';
        const box = shape.getBoundingClientRect();
        const x = box.left + box.width / 2;
        const y = box.top + box.height / 2;
        const found = document.elementFromPoint(x, y)?.closest('[data-number]');
        return {height: box.height, found: found ? Number(found.dataset.number) : null, x, y};
      }, tag);
      assert.equal(hit.found, tag, `tag ${tag}: ${JSON.stringify(hit)}`);
      assert.ok(hit.height >= 4, `tag ${tag}: ${JSON.stringify(hit)}`);
      await page.mouse.click(hit.x, hit.y);
      assert.deepEqual(await selectedRow(page), [tag]);
    }
    await (await page.$('#layout')).screenshot({path: join(SHOTS, 'pile-of-ten-layout.png')});
    const listed = await page.$$eval('#selected-tag [data-detail="overlaps"] button', (b) => b.map((x) => Number(x.dataset.number)));
    assert.deepEqual(listed.sort((a, b) => a - b), pile.slice(0, -1));
    await page.click('#selected-tag [data-detail="overlaps"] button');
    assert.deepEqual(await selectedRow(page), [listed[0]]);
    await shot(page, 'pile-of-ten');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the details and the findings filter', () => {
  let mapPath;
  let page;
  let problems;
  let tags;
  let findings;
  before(async () => {
    mapPath = damagedSample('details.map');
    tags = toolJson('tags', mapPath, '--format', 'json').Objects;
    findings = jsonLines('check', mapPath, '--format', 'json').filter((f) => f.Check);
    ({page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 900}));
  });
  after(async () => page?.close());

  test('a tag\'s details give its identifier, end, overlaps and findings', async () => {
    for (const tag of [0, 2, 3, 6]) {
      await page.click(`#tag-body tr[data-number="${tag}"]`);
      const shown = await page.$eval('#selected-tag', (box) => Object.fromEntries(
          [...box.querySelectorAll('[data-detail]')].map((node) => [node.dataset.detail, node.textContent])));
      const t = tags[tag];
      const label = `tag ${tag}: ${JSON.stringify(shown)}`;
      assert.match(shown.id, new RegExp('0x' + (t.Identifier >>> 0).toString(16).toUpperCase().padStart(8, '0')), label);
      const end = t.FileOffset + Math.max(0, t.Size);
      assert.match(shown.end, new RegExp('0x' + end.toString(16).toUpperCase().padStart(8, '0')), label);
      const own = findings.filter((f) => f.Tags.includes(tag));
      assert.equal(shown.findings === undefined ? 0 : await page.$$eval('#selected-tag [data-detail="findings"] li', (l) => l.length),
          own.length, label);
      for (const f of own) assert.ok(shown.findings.includes(f.Message), label);
    }
    // Tag 2 lies over the header and over tag 0.
    await page.click('#tag-body tr[data-number="2"]');
    const overlaps = await page.$eval('#selected-tag [data-detail="overlaps"]', (row) => row.textContent);
    assert.match(overlaps, /header/);
    assert.match(overlaps, /#0/);
    await shot(page, 'details');
  });

  test('"with findings" takes the tags a finding names, and the rows mark them', async () => {
    const named = [...new Set(findings.flatMap((f) => f.Tags))].sort((a, b) => a - b);
    await page.click('#filter-findings');
    assert.deepEqual(await shownRows(page), named);
    const marked = await page.$$eval('#tag-body td.flagged', (cells) => cells.map((c) => Number(c.textContent)));
    assert.deepEqual(marked, named);
    await (await page.$('#tags')).screenshot({path: join(SHOTS, 'with-findings.png')});
    await page.click('#filter-findings');
    assert.equal(await shownCount(page), tags.length);
  });

  test('#N goes to tag N; a number no identifier has offers it', async () => {
    const cases = [
      {typed: '#4', rows: [4], selected: [4]},
      {typed: '# 6', rows: [6], selected: [6]},
      {typed: '#99', rows: [], invalid: true},
      {typed: '5', rows: [], hint: '#5'},
    ];
    for (const c of cases) {
      await setFilter(page, 'id', c.typed);
      const label = JSON.stringify(c);
      assert.deepEqual(await shownRows(page), c.rows, label);
      if (c.selected) assert.deepEqual(await selectedRow(page), c.selected, label);
      assert.equal(await page.$eval('#filter-id', (i) => i.getAttribute('aria-invalid')), c.invalid ? 'true' : null, label);
      if (c.hint) {
        await page.click('#filter-note button');
        assert.equal(await page.$eval('#filter-id', (i) => i.value), c.hint, label);
        assert.deepEqual(await selectedRow(page), [Number(c.hint.slice(1))], label);
      }
    }
    await setFilter(page, 'id', '');
    assert.deepEqual(problems, []);
  });
});

describe('keys and the wheel', () => {
  test('layout keys work outside text fields, Enter and ArrowDown in a filter go to the table', async () => {
    const {page, problems} = await open(browser, reportOf(sampleMap()), {width: 1366, height: 900});
    const width = async () => { const [a, b] = await layoutRange(page); return b - a; };
    const whole = await width();
    await page.click('#tags-title');
    await page.keyboard.press('+');
    assert.ok(await width() < whole * 0.75, 'zoomed in from the page');
    await page.keyboard.press('0');
    assert.equal(await width(), whole);
    // Typed in a field, the keys are text.
    await page.click('#filter-name');
    await page.keyboard.type('+0');
    assert.equal(await width(), whole);
    assert.equal(await page.$eval('#filter-name', (i) => i.value), '+0');
    await setFilter(page, 'name', '');
    for (const key of ['Enter', 'ArrowDown']) {
      await setFilter(page, 'class', 'snd!, sky');
      await page.focus('#filter-class');
      await page.keyboard.press(key);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'table-scroll', key);
      assert.deepEqual(await selectedRow(page), [(await shownRows(page))[0]], key);
      await page.keyboard.press('ArrowDown');
      assert.deepEqual(await selectedRow(page), [(await shownRows(page))[1]], key);
      await page.click('#tags-title');
      await setFilter(page, 'class', '');
    }
    // Every button takes the focus from the keyboard.
    await page.click('#tag-body tr[data-number="1"]');
    const unreachable = await page.$$eval('button', (buttons) =>
      buttons.filter((b) => b.tabIndex < 0 || b.disabled).map((b) => b.textContent));
    assert.deepEqual(unreachable, []);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('the wheel scrolls the page over the layout, and zooms with Ctrl or in the focused layout', async () => {
    const {page, problems} = await open(browser, reportOf(sampleMap()), {width: 1366, height: 700});
    const box = await page.$eval('#layout-view', (v) => {
      v.scrollIntoView({block: 'center'});
      const r = v.getBoundingClientRect();
      return [r.left, r.top, r.width];
    });
    const over = [box[0] + box[2] / 2, box[1] + 8];  // the structure row's margin: no shape
    const before = await layoutRange(page);
    const scrolled = await page.evaluate(() => window.scrollY);
    await page.mouse.move(...over);
    await page.mouse.wheel({deltaY: 240});
    await page.waitForFunction((y) => window.scrollY > y, {timeout: 3000}, scrolled);
    assert.deepEqual(await layoutRange(page), before, 'no zoom');
    const cases = [
      {how: 'ctrl', ctrl: true},
      {how: 'focused', focus: true},
    ];
    for (const c of cases) {
      await page.click('#zoom-file');
      if (c.focus) await page.focus('#layout-view');
      const boxNow = await page.$eval('#layout-view', (v) => { const r = v.getBoundingClientRect(); return [r.left + r.width / 2, r.top + 8]; });
      await page.mouse.move(...boxNow);
      const y = await page.evaluate(() => window.scrollY);
      if (c.ctrl) await page.keyboard.down('Control');
      await page.mouse.wheel({deltaY: -240});
      if (c.ctrl) await page.keyboard.up('Control');
      await frames(page);
      const [a, b] = await layoutRange(page);
      assert.ok(b - a < before[1] - before[0], `${c.how}: ${a} to ${b}`);
      assert.equal(await page.evaluate(() => window.scrollY), y, c.how);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the name filter', () => {
  // Names searched at once for "contains": a match in the first and the last, two in one, one
  // in no name, and, in the second map, a letter whose lower case is longer than itself.
  const base = ['weapons\\rifle\\rifle', 'weapons\\Rifle_scope', '', 'sound\\rifle_fire', 'sky\\clear',
    'caf\u00e9\\rifle', 'RIFLE'];
  for (const names of [base, [...base, '\u0130STANBUL\\Rifle']]) {
    test(`matches as the tool's wildcard or as "contains", with case or without, and says which (${names.length} names)`, async () => {
      const mapPath = buildMap(`names-${names.length}.map`, names.map((name, i) => ['bitm', 0x200 + i, 32, name]));
      const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 900});
      const tool = (pattern) => toolJson('tags', mapPath, '--format', 'json', '--name', pattern).Objects.map((t) => t.Number);
      const having = (part, anyCase) => names.flatMap((name, i) =>
        ((anyCase ? name.toLowerCase().includes(part.toLowerCase()) : name.includes(part)) ? [i] : []));
      const cases = [
        {mode: 'wildcard', anyCase: false, typed: 'rifle', rows: tool('rifle'), hint: true},
        {mode: 'wildcard', anyCase: false, typed: '*rifle*', rows: tool('*rifle*')},
        {mode: 'wildcard', anyCase: true, typed: '*RIFLE*', rows: having('rifle', true)},
        {mode: 'contains', anyCase: false, typed: 'rifle', rows: having('rifle', false)},
        {mode: 'contains', anyCase: true, typed: 'rifle', rows: having('rifle', true)},
        {mode: 'contains', anyCase: true, typed: 'RIFLE', rows: having('rifle', true)},
        {mode: 'contains', anyCase: false, typed: '\u00e9\\r', rows: having('\u00e9\\r', false)},
        {mode: 'contains', anyCase: false, typed: 'e\\', rows: having('e\\', false)},
        {mode: 'contains', anyCase: false, typed: '[z-a]', rows: []},
      ];
      for (const c of cases) {
        const label = JSON.stringify(c);
        await page.select('#name-mode', c.mode);
        if (await page.$eval('#name-case', (box) => box.checked) !== c.anyCase) await page.click('#name-case');
        await setFilter(page, 'name', c.typed);
        assert.deepEqual(await shownRows(page), c.rows, label);
        assert.equal(await page.$eval('#filter-error', (e) => e.textContent), '', label);
        // The input says how it matches.
        const title = await page.$eval('#filter-name', (i) => i.title);
        assert.match(title, c.mode === 'contains' ? /contain/ : /wildcard/, label);
        assert.match(title, c.anyCase ? /any case/ : /case as typed/, label);
        const hint = await page.$('#filter-note button[data-hint="contains"]');
        assert.equal(Boolean(hint), Boolean(c.hint), label);
        if (hint) {
          await (await page.$('#tags')).screenshot({path: join(SHOTS, 'name-filter-hint.png')});
          await hint.click();
          assert.equal(await page.$eval('#name-mode', (s) => s.value), 'contains', label);
          assert.deepEqual(await shownRows(page), having(c.typed, false), label);
        }
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe('the first view', () => {
  test('at 1366 x 768: the summary in one line, the layout and the table\'s top; the fields fold out', async () => {
    const mapPath = damagedSample('first-view.map');
    const findings = jsonLines('check', mapPath, '--format', 'json').filter((f) => f.Check);
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 768});
    const view = await page.evaluate(() => {
      const box = (selector) => document.querySelector(selector).getBoundingClientRect();
      const line = document.getElementById('headline');
      return {
        headline: line.textContent,
        lineHeight: parseFloat(getComputedStyle(line).lineHeight),
        headlineHeight: box('#headline').height,
        layoutBottom: box('#layout-svg').bottom,
        rowsInView: [...document.querySelectorAll('#tag-body tr')].filter((r) => r.getBoundingClientRect().bottom <= innerHeight).length,
        fieldsOpen: document.getElementById('summary-fields').open,
      };
    });
    const label = JSON.stringify(view);
    const errors = findings.filter((f) => f.Severity === 'error').length;
    const warnings = findings.length - errors;
    const length = toolJson('layout', mapPath, '--format', 'json').FileLength.toLocaleString('en-US');
    for (const part of [mapPath, `${length} bytes`, '7 tags', `${errors} errors`, `${warnings} warning`]) {
      assert.ok(view.headline.includes(part), `${part}: ${label}`);
    }
    assert.ok(view.headlineHeight < view.lineHeight * 1.5, label);
    assert.ok(view.layoutBottom <= 768, label);
    assert.ok(view.rowsInView >= 3, label);
    assert.equal(view.fieldsOpen, false, label);
    await shot(page, 'first-view');
    await page.click('#summary-fields summary');
    assert.ok(await page.$eval('#summary-header', (t) => t.getBoundingClientRect().height > 100));
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the smaller things', () => {
  test('the filtered tags\' bytes, and their rows copied as the tool writes CSV and JSON', async () => {
    const mapPath = syntheticMap(1200);
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 900});
    const cases = [[], ['--class', 'mod2'], ['--class', 'sky', '--class', 'bitm'], ['--id', '0x12345678']];
    for (const args of cases) {
      const label = args.join(' ') || 'all';
      const classes = args.filter((a, i) => args[i - 1] === '--class');
      await setFilter(page, 'class', classes.join(' '));
      await setFilter(page, 'id', args.includes('--id') ? args.at(-1) : '');
      const rows = toolJson('tags', mapPath, '--format', 'json', ...args).Objects;
      const bytes = rows.reduce((sum, t) => sum + Math.max(0, t.Size), 0);
      assert.equal(Number(await page.$eval('#shown-bytes', (s) => s.dataset.bytes)), bytes, label);
      await page.click('#copy-csv');
      await page.click('#copy-jsonl');
      const [csv, lines] = await page.evaluate(() => window.copiedTexts.slice(-2));
      assert.equal(csv, tool('tags', mapPath, '--format', 'csv', ...args).toString(), label);
      assert.deepEqual(lines.split('\n').filter((l) => l).map((l) => JSON.parse(l)), rows, label);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('a legend, tooltips inside the window, and a theme switch that is kept', async () => {
    const long = 'weapons\\' + 'x'.repeat(3000);
    const mapPath = buildMap('long-name.map', [['bitm', 1, 4096, 'short'], ['snd!', 2, 64, long], ['bitm', 3, 256, 'third']]);
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1000, height: 700});
    const legend = await page.$$eval('#layout-legend .legend-item', (items) => items.map((i) => i.textContent));
    for (const word of ['header', 'tag-table', 'names', 'gap', 'bitm', 'snd!']) assert.ok(legend.includes(word), `${word}: ${legend}`);
    // Hovered near the right edge and the bottom, the long name's tooltip stays in the window.
    await page.click('#tag-body tr[data-number="1"]');
    await page.keyboard.press('Enter');  // shows it on the layout
    const shape = await page.$eval('#layout-svg [data-number="1"]', (s) => { const r = s.getBoundingClientRect(); return [r.right - 2, r.top + 4]; });
    await page.mouse.move(...shape);
    const tip = await page.$eval('#tooltip', (t) => { const r = t.getBoundingClientRect(); return {hidden: t.hidden, left: r.left, right: r.right, top: r.top, bottom: r.bottom}; });
    assert.equal(tip.hidden, false);
    assert.ok(tip.left >= 0 && tip.right <= 1000 && tip.top >= 0 && tip.bottom <= 700, JSON.stringify(tip));
    // The theme chosen is the next page's too.
    await page.select('#theme', 'dark');
    const dark = () => page.evaluate(() => getComputedStyle(document.body).backgroundColor.match(/\d+/g).map(Number).reduce((a, b) => a + b) < 150);
    assert.equal(await dark(), true);
    await shot(page, 'theme-dark');
    await page.reload({waitUntil: 'load'});
    await page.waitForSelector('body[data-ready="true"]');
    assert.equal(await dark(), true);
    assert.equal(await page.$eval('#theme', (s) => s.value), 'dark');
    await page.select('#theme', '');
    assert.equal(await dark(), false);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the treemap', () => {
  const cellsSum = (page, selector = '#treemap > .cell') =>
    page.$$eval(selector, (cells) => cells.reduce((sum, c) => sum + Number(c.dataset.bytes), 0));

  test('counts only tags whose data lies within the file, and tells a bogus size apart', async () => {
    const mapPath = patchedMap(sampleMap(), 'bogus-size.map', {1: {size: 0x7FFFFFFF}});
    const {FileLength: length} = toolJson('layout', mapPath, '--format', 'json');
    const within = toolJson('tags', mapPath, '--format', 'json').Objects.map((t) =>
      (t.Size > 0 && t.FileOffset >= 0 && t.FileOffset + t.Size <= length ? t.Size : 0));
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 900});
    for (const by of ['folder', 'class']) {
      await page.click(`input[name="treemap-by"][value="${by}"]`);
      assert.equal(await cellsSum(page), within.reduce((a, b) => a + b, 0), by);
      const largest = await page.$$eval('#treemap > .cell', (cells) => Math.max(...cells.map((c) => c.getBoundingClientRect().width * c.getBoundingClientRect().height)));
      const whole = await page.$eval('#treemap', (t) => t.clientWidth * t.clientHeight);
      assert.ok(largest < whole * 0.9, `${by}: one cell fills the map`);
    }
    const note = await page.$eval('#treemap-total', (t) => [Number(t.dataset.outside), t.textContent]);
    assert.equal(note[0], 0x7FFFFFFF);
    assert.match(note[1], /outside the file/);
    await shot(page, 'treemap-bogus-size', {fullPage: true});
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('shows folders nested with percentages, enters a chain in one click, opens the rest, and marks what a click changed', async () => {
    const chain = Array.from({length: 30}, (_, i) => `l${i}`).join('\\');
    const tags = [
      ...Array.from({length: 300}, (_, i) => ['bitm', 0x1000 + i, 64 + i, `loose_${i}`]),
      ...Array.from({length: 6}, (_, i) => ['snd!', 0x2000 + i, 40000 + 1000 * i, `sound\\fx\\s_${i}`]),
      ['scnr', 0x3000, 30000, `deep\\${chain}\\end`],
      ['scnr', 0x3001, 20000, `deep\\${chain}\\end_too`],
    ];
    const mapPath = buildMap('treemap.map', tags);
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 900});
    // A folder's cell holds its children, and cells give their share.
    const sound = await page.$('#treemap > .cell.folder[title^="sound/fx/"]');
    assert.ok(sound, 'the sound/fx/ chain is one cell');
    assert.equal(await sound.$$eval('.subcell.tag', (c) => c.length), 6);
    assert.match(await sound.$eval('.cell-size', (s) => s.textContent), /%/);
    await (await page.$('#space')).screenshot({path: join(SHOTS, 'treemap-folders.png')});
    // The rest of the loose tags: one cell that opens them.
    const rest = await page.$eval('#treemap > .cell.rest', (c) => Number(c.dataset.bytes));
    await page.click('#treemap > .cell.rest');
    assert.equal(await cellsSum(page), rest);
    assert.ok(await page.$$eval('#treemap > .cell.tag', (c) => c.length) > 10);
    await page.click('#treemap-path button');  // back to the top
    // A chain of 30 folders is entered in one click.
    // (on its name: inside, the cells are its tags)
    const deep = await page.$eval('#treemap > .cell.folder[title^="deep/"]', (c) => { const r = c.getBoundingClientRect(); return [r.left + 6, r.top + 6]; });
    await page.mouse.click(...deep);
    const crumbs = await page.$$eval('#treemap-path button', (b) => b.map((x) => x.textContent));
    assert.equal(crumbs.at(-1), 'l29');
    assert.deepEqual(await page.$$eval('#treemap > .cell', (c) => c.map((x) => Number(x.dataset.number)).sort((a, b) => a - b)), [306, 307]);
    // A tag's cell selects it, brings its row into sight and marks it.
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await page.click('#treemap > .cell[data-number="306"]');
    assert.deepEqual(await selectedRow(page), [306]);
    const row = await page.$eval('#tag-body tr[aria-selected="true"]', (r) => {
      const box = r.getBoundingClientRect();
      return {inSight: box.top >= 0 && box.bottom <= innerHeight, marked: r.classList.contains('changed')};
    });
    assert.deepEqual(row, {inSight: true, marked: true});
    // A class's cell filters by it, in sight.
    await page.click('input[name="treemap-by"][value="class"]');
    await page.click('#treemap > .cell[data-class="snd!"]');
    assert.equal(await shownCount(page), 6);
    assert.ok(await page.$eval('#filter-class', (i) => i.classList.contains('changed') && i.getBoundingClientRect().top >= 0));
    await shot(page, 'treemap-nested');
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the layout\'s structure', () => {
  test('overlapping regions stand apart and are marked; small regions are labelled and show their details on hover', async () => {
    const dump = toolJson('dump', sampleMap(), '--format', 'json');
    // The name table moved into the tag table.
    const mapPath = patchedMap(sampleMap(), 'structure-overlap.map', {},
        [[dump.Header.FileCount, dump.Header.FileTableOffset, dump.Index.TagsOffset + 50]]);
    const layout = toolJson('layout', mapPath, '--format', 'json');
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 900});
    const shapes = await page.$$eval('#layout-svg rect.region', (rects) => Object.fromEntries(rects.map((r) => {
      const box = r.getBoundingClientRect();
      return [r.getAttribute('class').split(' ')[1], {top: box.top, bottom: box.bottom, x: box.left + box.width / 2}];
    })));
    assert.ok(shapes['tag-table'].bottom <= shapes.names.top || shapes.names.bottom <= shapes['tag-table'].top,
        JSON.stringify(shapes));
    const marks = await page.$$eval('#layout-svg .overlap', (m) => m.map((x) => x.dataset.details));
    assert.ok(marks.some((m) => m.startsWith('overlap: tag-table and names')), JSON.stringify(marks));
    const labels = await page.$$eval('#layout-svg text', (t) => t.map((x) => x.textContent));
    for (const region of layout.Regions.filter((r) => r.Kind !== 'tag' && r.Length > 0)) {
      const {x, top, bottom} = shapes[region.Kind];
      await page.mouse.move(x, (top + bottom) / 2);
      const tip = await page.$eval('#tooltip', (t) => (t.hidden ? '' : t.textContent));
      assert.ok(tip.split('\n\n').some((part) => part.startsWith(region.Kind + '\n')), `${region.Kind}: ${tip}`);
      assert.ok(labels.some((label) => label.split(', ').includes(region.Kind)), `${region.Kind}: ${labels}`);
    }
    await (await page.$('#layout')).screenshot({path: join(SHOTS, 'structure-overlap.png')});
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('a hundred thousand tags', () => {
  test('filtered after a scroll the table shows its first rows; copies stop at 100,000 rows', async () => {
    const mapPath = syntheticMap(100001);
    const {page, problems} = await open(browser, reportOf(mapPath), {width: 1366, height: 900});
    await scrollTableTo(page, 'end');
    await setFilter(page, 'class', 'mod2');
    await frames(page);
    const count = await shownCount(page);
    const sight = await rowsInSight(page);
    assert.ok(count > 1000 && sight.length >= 15, `${count} tags, ${sight.length} rows in sight`);
    assert.deepEqual(sight, (await shownRows(page)).slice(0, sight.length));
    await setFilter(page, 'class', '');
    await page.click('#copy-csv');
    const csv = await page.evaluate(() => window.copiedTexts.at(-1));
    const lines = csv.split('\n');
    assert.equal(lines.length, 100000 + 2);  // the heading, the rows and the last newline's empty end
    assert.match(lines.at(-2), /^[^,]*,99999,/);
    assert.match(await page.$eval('#status', (s) => s.textContent), /first 100,000 of 100,001/);
    assert.deepEqual(problems, []);
    await page.close();
  });
});
