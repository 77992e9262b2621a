// The report page in a real browser: Debian's chromium, headless, driven by puppeteer-core
// through the page's stable hooks (data-filter, data-count, data-number, aria-selected,
// data-findings, data-check). Every map is built here by the project's map builder, and the
// tool's own output is what the page is compared with.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync, spawnSync} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync, statSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {delimiter, dirname, join, resolve} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const BUILD = resolve(process.env.QUORVEL_BUILD_DIR ?? join(ROOT, 'build/dev'));
const TOOL = join(BUILD, 'cli/quorvel');
const MAKE_MAP = join(BUILD, 'tests/support/quorvel-make-sample-map');
const SHOTS = resolve(process.env.QUORVEL_SCREENSHOTS ?? join(BUILD, 'browser-screenshots'));
const WORK = mkdtempSync(join(tmpdir(), 'quorvel-browser-'));

// The browser: QUORVEL_CHROMIUM, else the first chromium on PATH.
function chromium() {
  if (process.env.QUORVEL_CHROMIUM) return process.env.QUORVEL_CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH: install Debian\'s chromium or set QUORVEL_CHROMIUM');
}

function tool(...args) {
  return execFileSync(TOOL, args, {maxBuffer: 1 << 30});
}
function toolJson(...args) {
  return JSON.parse(tool(...args).toString('utf8'));
}
function jsonLines(...args) {
  const done = spawnSync(TOOL, args, {maxBuffer: 1 << 30});
  return done.stdout.toString('utf8').split('\n').filter((l) => l).map((l) => JSON.parse(l));
}

// A map of the tags listed: [class, identifier, size, name], the name a string (UTF-8) or a
// Buffer of raw bytes.
function buildMap(name, tags) {
  const escape = (bytes) => Array.from(bytes, (b) =>
    b === 0x5c ? '\\\\' : b < 0x20 || b >= 0x7f ? '\\x' + b.toString(16).padStart(2, '0')
      : String.fromCharCode(b)).join('');
  const list = tags.map(([code, id, size, tagName]) => [code, id, size,
    escape(Buffer.isBuffer(tagName) ? tagName : Buffer.from(tagName, 'utf8'))].join('\t'));
  const listPath = join(WORK, name + '.tags');
  writeFileSync(listPath, list.join('\n') + '\n');
  const mapPath = join(WORK, name);
  execFileSync(MAKE_MAP, [mapPath, '--tag-list', listPath]);
  return mapPath;
}
function reportOf(mapPath) {
  const page = mapPath + '.html';
  tool('report', mapPath, '-o', page);
  return page;
}

let browser;
before(async () => {
  mkdirSync(SHOTS, {recursive: true});
  const root = process.getuid?.() === 0;
  browser = await puppeteer.launch({
    executablePath: chromium(),
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...(root ? ['--no-sandbox'] : [])],
  });
});
after(async () => {
  await browser?.close();
});

// Opens a report; records console errors, page errors and every request.
async function open(htmlPath, {dark = false, width = 1280, height = 1800} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width, height});
  await page.emulateMediaFeatures([{name: 'prefers-color-scheme', value: dark ? 'dark' : 'light'}]);
  const problems = [];
  const requests = [];
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warn') problems.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('request', (request) => requests.push(request.url()));
  // Whatever a page's script copies is kept here, so that the tests can read it.
  await page.evaluateOnNewDocument(() => {
    window.copiedTexts = [];
    Object.defineProperty(navigator, 'clipboard', {
      value: {writeText: async (text) => { window.copiedTexts.push(text); }},
    });
  });
  const url = pathToFileURL(htmlPath).href;
  await page.goto(url, {waitUntil: 'load'});
  await page.waitForSelector('body[data-ready="true"]', {timeout: 30000});
  return {page, problems, requests, url};
}

async function setFilter(page, which, value) {
  await page.$eval(`[data-filter="${which}"]`, (input, text) => {
    input.value = text;
    input.dispatchEvent(new Event('input', {bubbles: true}));
  }, value);
}
async function shownRows(page) {
  return page.$$eval('#tag-body tr[data-number]', (rows) => rows.map((r) => Number(r.dataset.number)));
}
async function shownCount(page) {
  return Number(await page.$eval('[data-count]', (node) => node.textContent));
}
async function selectedRow(page) {
  return page.$$eval('tr[aria-selected="true"]', (rows) => rows.map((r) => Number(r.dataset.number)));
}

const sample = () => {
  const path = join(WORK, 'sample.map');
  if (!existsSync(path)) execFileSync(MAKE_MAP, [path]);
  return path;
};

describe('the sample map', () => {
  test('loads with no error and no request beyond the file, and shows the tool\'s values', async () => {
    const mapPath = sample();
    const {page, problems, requests, url} = await open(reportOf(mapPath));
    assert.deepEqual(problems, []);
    assert.deepEqual(requests, [url]);
    const dump = toolJson('dump', mapPath, '--format', 'json');
    assert.equal(await shownCount(page), dump.Objects.length);
    assert.deepEqual(await shownRows(page), dump.Objects.map((tag, i) => i));
    const fields = await page.$$eval('#summary-header tr', (rows) =>
      Object.fromEntries(rows.map((r) => [r.cells[0].textContent, r.cells[1].textContent])));
    for (const [name, value] of Object.entries(dump.Header)) {
      assert.ok(fields[name].startsWith(String(value) + ' '), `${name}: ${fields[name]}`);
    }
    const names = await page.$$eval('#tag-body tr', (rows) => rows.map((r) => r.cells[6].textContent));
    assert.deepEqual(names, dump.Objects.map((t) => t.Name ?? '(no name)'));
    // Every tag with data has its shape on the layout.
    const shapes = await page.$$eval('#layout-svg [data-number]', (s) => s.map((e) => Number(e.dataset.number)));
    assert.deepEqual(shapes.sort((a, b) => a - b), dump.Objects.flatMap((t, i) => (t.Size > 0 ? [i] : [])));
    await page.screenshot({path: join(SHOTS, 'sample.png'), fullPage: true});
    await page.close();
  });

  test('follows a dark system theme', async () => {
    const {page, problems} = await open(reportOf(sample()), {dark: true});
    assert.deepEqual(problems, []);
    const [r, g, b] = await page.evaluate(() =>
      getComputedStyle(document.body).backgroundColor.match(/\d+/g).map(Number));
    assert.ok(r + g + b < 150, `background ${r},${g},${b} is not dark`);
    await page.screenshot({path: join(SHOTS, 'sample-dark.png'), fullPage: true});
    await page.close();
  });
});

describe('the filter', () => {
  // Names that are the texts of the wildcard table the library's tests use, so that each of
  // its patterns matches some and misses others.
  const cases = readFileSync(join(ROOT, 'tests/filter/glob_cases.txt'), 'utf8').split('\n')
      .filter((line) => line && !line.startsWith('#')).map((line) => line.split('\t'));
  const texts = [...new Set(cases.map(([, text]) => text))];
  const codes = ['bitm', 'snd!', 'sky ', 'scnr'];
  const tags = texts.map((text, i) => [codes[i % codes.length], 0xE0000000 + i * 0x10001, 16 + i, text]);
  tags.push(['bitm', -1, 0, '']);  // no name
  let mapPath;
  let page;
  before(async () => {
    mapPath = buildMap('patterns.map', tags);
    ({page} = await open(reportOf(mapPath)));
  });
  after(async () => page?.close());

  const numbersOf = (...filter) =>
    toolJson('tags', mapPath, '--format', 'json', ...filter).Objects.map((t) => t.Number);

  test('a name wildcard takes what `quorvel tags --name` takes', async () => {
    for (const pattern of new Set(cases.map(([p]) => p).filter((p) => p !== ''))) {
      await setFilter(page, 'name', pattern);
      const refused = spawnSync(TOOL, ['tags', mapPath, '--name', pattern]);
      if (refused.status === 2) {
        // What the tool refuses, the page says is wrong, and shows no tag for.
        assert.equal(await shownCount(page), 0, pattern);
        assert.match(await page.$eval('#filter-error', (node) => node.textContent), /^Name: /, pattern);
        continue;
      }
      const expected = numbersOf('--name', pattern);
      assert.equal(await shownCount(page), expected.length, pattern);
      assert.deepEqual(await shownRows(page), expected.slice(0, (await shownRows(page)).length), pattern);
    }
    await setFilter(page, 'name', '');
    assert.equal(await shownCount(page), tags.length);
  });

  test('class codes and identifiers take what `--class` and `--id` take', async () => {
    const combinations = [
      [['bitm'], null, null], [['bitm', 'sky'], null, null], [['sky'], null, null],
      [null, '0xE0000000', null], [null, String(0xE0010001 | 0), null], [null, '0Xe0020002', null],
      [null, '-1', null], [['snd!'], null, '*'], [['bitm'], '-1', '*'], [null, null, 'levels\\*'],
    ];
    for (const [classes, id, name] of combinations) {
      await setFilter(page, 'class', classes ? classes.join(', ') : '');
      await setFilter(page, 'id', id ?? '');
      await setFilter(page, 'name', name ?? '');
      const args = [...(classes ?? []).flatMap((c) => ['--class', c]), ...(id ? ['--id', id] : []),
        ...(name ? ['--name', name] : [])];
      const expected = numbersOf(...args);
      assert.equal(await shownCount(page), expected.length, args.join(' '));
      assert.deepEqual(await shownRows(page), expected, args.join(' '));
    }
    // What the tool refuses as an identifier takes no tag, and says why.
    for (const bad of ['0x1FFFFFFFF', '2147483648', '0x', '12a']) {
      await setFilter(page, 'class', '');
      await setFilter(page, 'name', '');
      await setFilter(page, 'id', bad);
      assert.equal(await shownCount(page), 0, bad);
      assert.equal(await page.$eval('[data-filter="id"]', (i) => i.getAttribute('aria-invalid')), 'true');
      assert.equal(spawnSync(TOOL, ['tags', mapPath, '--id', bad]).status, 2);
    }
    await setFilter(page, 'id', '');
  });

  test('sorts by every column, both ways', async () => {
    const rows = toolJson('tags', mapPath, '--format', 'json').Objects;
    // Each column's heading (data-sort) and the value it sorts by: identifiers and offsets as
    // the unsigned hex the table shows.
    const columns = {
      size: (t) => t.Size, id: (t) => t.Identifier >>> 0, class: (t) => t.Class,
      offset: (t) => t.Offset >>> 0, name: (t) => t.Name ?? '', number: (t) => t.Number,
      fileOffset: (t) => t.FileOffset,
    };
    const sortBy = async (key, descending) => {
      for (let click = 0; click < 3; click++) {
        const [pressed, down] = await page.$eval(`[data-sort="${key}"]`,
            (b) => [b.getAttribute('aria-pressed') === 'true', b.textContent.endsWith('▼')]);
        if (pressed && down === descending) return;
        await page.click(`[data-sort="${key}"]`);
      }
      assert.fail(`${key} does not sort ${descending ? 'down' : 'up'}`);
    };
    for (const [key, valueOf] of Object.entries(columns)) {
      const order = (a, b) => (valueOf(a) < valueOf(b) ? -1 : valueOf(a) > valueOf(b) ? 1 : 0);
      for (const descending of [false, true]) {
        await sortBy(key, descending);
        const shown = (await shownRows(page)).map((n) => rows[n]);
        assert.ok(shown.length > 3);
        for (let i = 1; i < shown.length; i++) {
          const step = order(shown[i - 1], shown[i]);
          assert.ok(descending ? step >= 0 : step <= 0, `${key} ${descending ? 'down' : 'up'} at row ${i}`);
        }
        const expectedFirst = [...rows].sort((a, b) => (descending ? -order(a, b) : order(a, b)))[0];
        assert.equal(valueOf(shown[0]), valueOf(expectedFirst), key);
      }
    }
    await sortBy('number', false);
  });
});

describe('the layout and the table', () => {
  test('a click on a tag selects its row, a row shows its tag, and the keys move the selection', async () => {
    const {page, problems} = await open(reportOf(sample()));
    const shapes = await page.$$('#layout-svg [data-number]');
    for (const shape of [shapes[1], shapes[shapes.length - 1]]) {
      const number = Number(await shape.evaluate((s) => s.dataset.number));
      await shape.click();
      assert.deepEqual(await selectedRow(page), [number]);
    }
    await page.click('#tag-body tr[data-number="3"]');
    assert.deepEqual(await selectedRow(page), [3]);
    assert.equal(await page.$eval('#layout-svg [data-selected="true"]', (s) => s.dataset.number), '3');
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await selectedRow(page), [4]);
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#layout-svg [data-selected="true"]', (s) => s.dataset.number), '4');
    await page.keyboard.press('/');
    assert.equal(await page.evaluate(() => document.activeElement.dataset.filter), 'name');
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('zooms down to single bytes and back', async () => {
    const {page} = await open(reportOf(sample()));
    for (let i = 0; i < 20; i++) await page.click('#zoom-in');
    const range = await page.$eval('#layout-range', (r) => r.textContent);
    assert.match(range, /\(8 bytes\)/);
    await page.click('#zoom-file');
    assert.match(await page.$eval('#layout-range', (r) => r.textContent), /^0x00000000 to 0x0001EF20/);
    await page.close();
  });

  test('1,200 tags: only the rows in sight are in the document, and the last can be reached', async () => {
    const mapPath = join(WORK, 'many.map');
    execFileSync(MAKE_MAP, [mapPath, '--tags', '1200']);
    const {page, problems} = await open(reportOf(mapPath));
    const rows = await shownRows(page);
    assert.ok(rows.length > 5 && rows.length < 60, `${rows.length} rows in the document`);
    await page.click('#tag-body tr[data-number="0"]');
    await page.keyboard.press('End');
    assert.deepEqual(await selectedRow(page), [1199]);
    assert.ok((await shownRows(page)).includes(1199));
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('the treemap', () => {
  test('its cells add up to the tags\' bytes, in all and in a folder', async () => {
    const mapPath = join(WORK, 'many.map');
    if (!existsSync(mapPath)) execFileSync(MAKE_MAP, [mapPath, '--tags', '1200']);
    const {page} = await open(reportOf(mapPath));
    const sizes = toolJson('tags', mapPath, '--format', 'json').Objects.map((t) => t.Size);
    const total = sizes.filter((s) => s > 0).reduce((a, b) => a + b, 0);
    const cellSum = () => page.$$eval('#treemap .cell', (cells) =>
      cells.reduce((sum, c) => sum + Number(c.dataset.bytes), 0));
    assert.equal(await cellSum(), total);
    assert.equal(Number(await page.$eval('#treemap-total', (t) => t.dataset.bytes)), total);
    const folderBytes = await page.$eval('#treemap .cell.folder', (c) => {
      c.click();
      return Number(c.dataset.bytes);
    });
    assert.equal(await cellSum(), folderBytes);
    assert.equal(Number(await page.$eval('#treemap-total', (t) => t.dataset.bytes)), folderBytes);
    await page.click('input[name="treemap-by"][value="class"]');
    assert.equal(await cellSum(), total);
    await page.close();
  });
});

describe('untrusted names', () => {
  const hostile = [
    '</script><script>window.trapScript = 1</script>',
    '<img src=x onerror="window.trapImage = 1">',
    '"><svg onload="window.trapSvg = 1">',
    '<!--<script>window.trapComment = 1</script>',
    'a\u2028b\u2029c & &amp; \' "',
    Buffer.from([0x6c, 0x65, 0x76, 0xff, 0xfe, 0x5c, 0xc3, 0x28]),  // ill-formed UTF-8
    'levels\\..\\..\\CON\\x:y',
    '',
  ];
  test('show as text, run nothing, and copy the paths extract writes to', async () => {
    const tags = hostile.map((name, i) => ['bitm', 0xE1740000 + i, 32, name]);
    const mapPath = buildMap("it's hostile.map", tags);
    const {page, problems, requests, url} = await open(reportOf(mapPath));
    const traps = await page.evaluate(() =>
      ['trapScript', 'trapImage', 'trapSvg', 'trapComment'].filter((name) => name in window));
    assert.deepEqual(traps, []);
    assert.deepEqual(problems, []);
    assert.deepEqual(requests, [url]);
    assert.equal(await page.$$eval('#tag-body img, #tag-body svg, #tag-body script', (e) => e.length), 0);
    const dump = toolJson('dump', mapPath, '--format', 'json');
    const names = await page.$$eval('#tag-body tr', (rows) => rows.map((r) => r.cells[6].textContent));
    assert.deepEqual(names, dump.Objects.map((t) => t.Name ?? '(no name)'));

    const out = join(WORK, 'extracted');
    const manifest = jsonLines('extract', mapPath, '-o', out, '--format', 'json');
    assert.equal(manifest.length, tags.length);
    for (const line of manifest) {
      await page.click(`#tag-body tr[data-number="${line.Number}"] td.actions button:first-child`);
      assert.equal(await page.evaluate(() => window.copiedTexts.at(-1)), line.Path);
    }
    await page.click('#tag-body tr[data-number="0"] td.actions button:last-child');
    const command = await page.evaluate(() => window.copiedTexts.at(-1));
    assert.equal(command, `quorvel extract '${mapPath.replace("'", "'\\''")}' -o extracted --tag 0`);
    const run = spawnSync('sh', ['-c', command.replace('-o extracted', `-o '${out}-cmd'`) + ' --format json'],
      {env: {...process.env, PATH: dirname(TOOL) + delimiter + process.env.PATH}});
    assert.equal(run.status, 0, run.stderr.toString());
    assert.equal(JSON.parse(run.stdout.toString()).Number, 0);
    await page.close();
  });

  test('show their controls as escapes, and no name reorders the text around it', async () => {
    const names = ['rtl\\\u202Egnp.exe', 'csi\u009B2J', 'iso\u2067late', '\u05E9\u05DC\u05D5\u05DD 12',
      'long\\' + '\u00E9'.repeat(300)];
    const mapPath = buildMap('controls.map', names.map((name, i) => ['bitm', 0x100 + i, 16, name]));
    const {page, problems} = await open(reportOf(mapPath));
    assert.deepEqual(problems, []);
    const cells = await page.$$eval('#tag-body tr', (rows) => rows.map((r) => r.cells[6].textContent));
    assert.deepEqual(cells, ['rtl\\\\u{202e}gnp.exe', 'csi\\u{9b}2J', 'iso\\u{2067}late', names[3], names[4]]);
    // The table keeps a long name whole; its tooltip quotes 200 characters and the length.
    const title = await page.$eval('#tag-body tr[data-number="4"] td:nth-child(7)', (cell) => cell.title);
    assert.equal(title, names[4].slice(0, 200) + '\u2026(605 bytes)');
    const rawControls = await page.evaluate(() =>
      /[\u0080-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/.test(document.body.innerText));
    assert.equal(rawControls, false);
    for (let tag = 0; tag < 4; tag++) {
      await page.click(`#tag-body tr[data-number="${tag}"]`);
      // The selected tag's line reads left to right: "name", the name, then "class".
      const boxes = await page.evaluate(() => {
        const spans = [...document.querySelectorAll('#selected-tag > span')];
        const [nameLine, classLine] = spans.filter((s) => /^(name|class) /.test(s.textContent));
        const label = document.createRange();
        label.selectNodeContents(classLine.firstChild);
        const name = nameLine.querySelector('code').getBoundingClientRect();
        const after = label.getBoundingClientRect();
        return {nameLeft: name.left, nameRight: name.right, nameTop: name.top, labelLeft: after.left,
          labelTop: after.top, bidi: getComputedStyle(document.querySelector('#tag-body td:nth-child(7)')).unicodeBidi};
      });
      assert.equal(boxes.labelTop, boxes.nameTop, `tag ${tag}: one line`);
      assert.ok(boxes.labelLeft >= boxes.nameRight - 0.5, `tag ${tag}: ${JSON.stringify(boxes)}`);
      assert.equal(boxes.bidi, 'isolate');
    }
    await page.close();
  });
});

describe('a damaged map', () => {
  test('lists every finding of `quorvel check`, each showing where it lies', async () => {
    const original = readFileSync(sample());
    // Tag 1's data moved onto tag 0's, and the file cut inside the data of the last tags.
    const layout = toolJson('layout', sample(), '--format', 'json');
    const table = layout.Regions.find((r) => r.Kind === 'tag-table').Start;
    const damaged = Buffer.from(original.subarray(0, original.length - 1500));
    damaged.writeInt32LE(original.readInt32LE(table + 8), table + 16 + 8);
    const mapPath = join(WORK, 'damaged.map');
    writeFileSync(mapPath, damaged);
    const findings = jsonLines('check', mapPath, '--format', 'json').filter((f) => f.Check);
    assert.ok(findings.length >= 2);
    const {page, problems} = await open(reportOf(mapPath));
    assert.deepEqual(problems, []);
    const listed = await page.$$eval('[data-findings] > *', (items) => items.map((i) => i.dataset.check));
    assert.deepEqual(listed, findings.map((f) => f.Check));
    const withTag = findings.findIndex((f) => f.Tags.length > 0);
    await page.click(`[data-findings] > :nth-child(${withTag + 1}) button`);
    assert.deepEqual(await selectedRow(page), [findings[withTag].Tags[0]]);
    await page.screenshot({path: join(SHOTS, 'damaged.png'), fullPage: true});
    await page.close();
  });
});

test('a report is written whole or not at all, and never over the map', () => {
  const mapPath = sample();
  const size = statSync(mapPath).size;
  const done = spawnSync(TOOL, ['report', mapPath, '-o', mapPath]);
  assert.equal(done.status, 1);
  assert.match(done.stderr.toString(), /is the map itself/);
  assert.equal(statSync(mapPath).size, size);
  const html = tool('report', mapPath, '-o', '-').toString();
  assert.ok(html.startsWith('<!DOCTYPE html>') && html.trimEnd().endsWith('</html>'));
});
