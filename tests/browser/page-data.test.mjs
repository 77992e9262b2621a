// The report page's data as its users rely on it: the copied command, the page of a map whose
// table cannot be read, and where each finding points. Every map is built here.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {existsSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {delimiter, dirname, join} from 'node:path';
import {TOOL, WORK, buildMap, launch, open, shot, shownRows, syntheticMap, toolJson} from './helpers.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// `report` run in WORK on a path relative to it.
function reportFromWork(name) {
  const done = spawnSync(TOOL, ['report', name, '-o', name + '.html'], {cwd: WORK});
  return {status: done.status, err: done.stderr.toString(), page: join(WORK, name + '.html')};
}
function runShell(command, cwd) {
  return spawnSync('sh', ['-c', command],
      {cwd, env: {...process.env, PATH: dirname(TOOL) + delimiter + process.env.PATH}});
}

describe('the copied command', () => {
  test('extracts exactly its one tag, run from any folder', async () => {
    // Three tags sharing the identifier, two the name as well.
    buildMap('twins.map', [['bitm', 7, 40, 'a\\same'], ['bitm', 7, 50, 'a\\same'],
      ['snd!', 7, 60, 'a\\same']]);
    const report = reportFromWork('twins.map');
    assert.equal(report.status, 0, report.err);
    const {page, problems} = await open(browser, report.page, {width: 1366, height: 768});
    for (const tag of [1, 2, 0]) {
      await page.click(`#tag-body tr[data-number="${tag}"] td.actions button:last-child`);
      const command = await page.evaluate(() => window.copiedTexts.at(-1));
      const out = join(WORK, `twins-out-${tag}`);
      const run = runShell(command.replace('-o extracted', `-o '${out}'`) + ' --format json', '/');
      assert.equal(run.status, 0, `${command}: ${run.stderr}`);
      const lines = run.stdout.toString().split('\n').filter((line) => line);
      assert.deepEqual(lines.map((line) => JSON.parse(line).Number), [tag], command);
      assert.equal(readdirSync(join(out, 'a')).length, 1, command);
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('a map whose table cannot be read', () => {
  let good;
  let dump;
  let table;
  before(() => {
    good = buildMap('readable.map', [['bitm', 1, 64, 'a\\one'], ['snd!', 2, 32, 'a\\two'],
      ['scnr', 3, 16, 'b\\three']]);
    dump = toolJson('dump', good, '--format', 'json');
    table = toolJson('layout', good, '--format', 'json').Regions.find((r) => r.Kind === 'tag-table');
  });
  const cases = [
    {name: 'cut-in-table.map', read: ['header', 'index-header'],
      make: (bytes) => bytes.subarray(0, table.Start + 20)},
    {name: 'huge-count.map', read: ['header', 'index-header'],
      make: (bytes) => { bytes.writeInt32LE(1 << 28, dump.Header.IndexOffset + 24); return bytes; }},
    {name: 'cut-in-index.map', read: ['header'],
      make: (bytes) => bytes.subarray(0, dump.Header.IndexOffset + 10)},
    {name: 'cut-in-header.map', read: [], make: (bytes) => bytes.subarray(0, 100)},
  ];
  for (const c of cases) {
    test(`shows the error, where the reading stopped and what was read: ${c.name}`, async () => {
      writeFileSync(join(WORK, c.name), c.make(Buffer.from(readFileSync(good))));
      const expected = spawnSync(TOOL, ['check', c.name, '--format', 'json'], {cwd: WORK});
      const finding = JSON.parse(expected.stdout.toString().split('\n')[0]);
      rmSync(join(WORK, c.name + '.html'), {force: true});
      const report = reportFromWork(c.name);
      assert.equal(report.status, 1);
      assert.equal(report.err, 'quorvel: ' + finding.Message + '\n', 'the error, once');
      assert.ok(existsSync(report.page));
      const {page, problems} = await open(browser, report.page, {width: 1366, height: 768});
      const shown = await page.$eval('#unreadable', (box) => ({
        text: box.textContent,
        where: box.querySelector('[data-unreadable="offset"]').textContent,
        read: box.querySelector('[data-unreadable="read"]').textContent,
        inSight: box.getBoundingClientRect().bottom <= innerHeight,
      }));
      assert.ok(shown.text.includes(finding.Message), shown.text);
      assert.ok(shown.where.includes('0x' + finding.Offset.toString(16).toUpperCase().padStart(8, '0')), shown.where);
      assert.ok(shown.inSight);
      for (const kind of ['header', 'index-header']) {
        assert.equal(shown.read.includes('the ' + kind + ' ('), c.read.includes(kind), shown.read);
      }
      const fields = await page.$$eval('#summary-header tbody th, #summary-index tbody th', (cells) =>
        cells.map((cell) => cell.textContent));
      if (c.read.includes('header')) assert.ok(fields.includes('IndexOffset'));
      assert.equal(fields.includes('TagsOffset'), c.read.includes('index-header'));
      const listed = await page.$$eval('[data-findings] li', (items) => items.map((i) => i.dataset.check));
      assert.deepEqual(listed, ['unreadable']);
      assert.equal(await page.$eval('[data-count]', (node) => node.textContent), '0');
      assert.deepEqual(problems, []);
      await shot(page, 'unreadable-' + c.name.replace('.map', ''));
      await page.close();
    });
  }
});

describe('sorting by name', () => {
  // Byte order of the names as UTF-8, ties in table order.
  const byBytes = (tags) => tags.map((tag) => [Buffer.from(tag.Name ?? '', 'utf8'), tag.Number])
    .sort((a, b) => Buffer.compare(a[0], b[0]) || a[1] - b[1]).map(([, number]) => number);

  test('orders the names by their bytes, ties in table order, either way', async () => {
    const names = ['b\\x', 'a\\b', 'a-b\\a', 'a', '', 'a\\b', '\u00e9t\u00e9', 'z\u{1F600}', 'z\uFFFD', 'A'];
    const mapPath = buildMap('names.map', names.map((name, i) => ['bitm', i, 16, name]));
    const tags = toolJson('tags', mapPath, '--format', 'json').Objects;
    const {page, problems} = await open(browser, reportFromWork('names.map').page);
    await page.click('[data-sort="name"]');
    assert.deepEqual(await shownRows(page), byBytes(tags));
    await page.click('[data-sort="name"]');
    assert.deepEqual(await shownRows(page), byBytes(tags).reverse());
    assert.deepEqual(problems, []);
    await page.close();
  });

  test('shows that a sort of many tags is under way, then the sorted rows', async () => {
    const mapPath = syntheticMap(100000);
    const tags = toolJson('tags', mapPath, '--format', 'json').Objects;
    spawnSync(TOOL, ['report', mapPath, '-o', mapPath + '.html']);
    const {page, problems} = await open(browser, mapPath + '.html', {width: 1366, height: 768});
    const during = await page.$eval('[data-sort="name"]', (button) => {
      button.click();
      return {text: button.textContent, busy: button.getAttribute('aria-busy')};
    });
    assert.match(during.text, /sorting…/);
    assert.equal(during.busy, 'true');
    await page.waitForFunction(() => !document.body.dataset.sorting, {timeout: 30000});
    await shot(page, 'sorted-by-name');
    const rows = await shownRows(page);
    assert.deepEqual(rows, byBytes(tags).slice(0, rows.length));
    assert.doesNotMatch(await page.$eval('[data-sort="name"]', (b) => b.textContent), /sorting/);
    assert.deepEqual(problems, []);
    await page.close();
  });
});
