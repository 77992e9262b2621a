// Times the report page in headless chromium: how long after navigation a report is ready
// (its table and layout drawn), and how long a keystroke in the name filter takes to update
// the table, for maps of 100,000 and 1,000,000 tags built by the project's map builder: the
// first key at once after ready in each of the filter's modes (wildcard, contains, either in
// any case), each on a page of its own, and, on a page left alone, the longest task the page
// runs in the two seconds from ready (what a key pressed then may wait for). Also the page's weight per tag, and how long a sort
// by a column takes. Run by bench/report.sh, which builds and installs what it needs.
import {execFileSync} from 'node:child_process';
import {createRequire} from 'node:module';
import {existsSync, statSync} from 'node:fs';
import {delimiter, dirname, join, resolve} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const puppeteer = createRequire(join(ROOT, 'tests/browser/package.json'))('puppeteer-core');
const BUILD = resolve(process.env.QUORVEL_BUILD_DIR ?? join(ROOT, 'build/release'));
const TOOL = join(BUILD, 'cli/quorvel');
const MAKE_MAP = join(BUILD, 'tests/support/quorvel-make-sample-map');
const WORK = resolve(process.env.QUORVEL_BENCH_DIR ?? join(BUILD, 'bench-report'));
const counts = (process.env.QUORVEL_BENCH_TAGS ?? '100000,1000000').split(',').map(Number);
const runs = Number(process.env.QUORVEL_BENCH_RUNS ?? 3);

function chromium() {
  if (process.env.QUORVEL_CHROMIUM) return process.env.QUORVEL_CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    if (existsSync(join(folder, 'chromium'))) return join(folder, 'chromium');
  }
  throw new Error('no chromium on PATH');
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await puppeteer.launch({
  executablePath: chromium(),
  headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync',
    ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  protocolTimeout: 600000,
});
execFileSync('mkdir', ['-p', WORK]);
for (const count of counts) {
  const map = join(WORK, `${count}.map`);
  const html = join(WORK, `${count}.html`);
  if (!existsSync(map)) execFileSync(MAKE_MAP, [map, '--tags', String(count)]);
  execFileSync(TOOL, ['report', map, '-o', html]);
  const bytes = statSync(html).size;
  const ready = [];
  const keystroke = [];
  const firstKeystroke = [];
  const sorts = [];
  // Per mode: the first keystroke and the next two.
  // Each with its keys, each changing the count: the first at once after ready.
  const modes = {'wildcard': [false, false], 'contains': [true, false, ['l', 'v', 'Backspace']],
    'wildcard, any case': [false, true, ['B', '*', 'Backspace']],
    'contains, any case': [true, true, ['L', 'V', 'Backspace']]};
  const perMode = Object.fromEntries(Object.keys(modes).map((mode) => [mode, {first: [], next: []}]));
  const longestTask = [];
  const open = async () => {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 900});
    // Tasks of 50 ms or more, as the browser reports them, with their starts.
    await page.evaluateOnNewDocument(() => {
      window.benchTasks = [];
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.benchTasks.push([entry.startTime, entry.duration]);
      }).observe({type: 'longtask', buffered: true});
    });
    await page.goto(pathToFileURL(html).href, {waitUntil: 'load', timeout: 600000});
    await page.waitForSelector('body[data-ready="true"]', {timeout: 600000});
    return page;
  };
  // From the key's event to the next frame after the count changed.
  const press = async (page, key) => {
    const before = await page.$eval('[data-count]', (c) => c.textContent);
    const started = await page.evaluate(() => performance.now());
    await page.keyboard.press(key);
    await page.waitForFunction((was) => document.querySelector('[data-count]').textContent !== was,
        {polling: 'raf', timeout: 60000}, before);
    return page.evaluate((t0) => performance.now() - t0, started);
  };
  // The longest task (its part from ready on) in the first two seconds after ready.
  const longestAfterReady = async (page) => {
    await new Promise((done) => setTimeout(done, 2000));
    return page.evaluate(() => {
      const ready = Number(document.body.dataset.readyAt);
      return Math.max(0, ...window.benchTasks.filter(([start, length]) => start + length > ready)
          .map(([start, length]) => start + length - Math.max(start, ready)));
    });
  };
  for (let run = 0; run < runs; run++) {
    for (const [mode, [contains, anyCase, keys]] of Object.entries(modes)) {
      if (mode === 'wildcard') continue;  // measured on the page below
      const page = await open();
      // The mode set and a key pressed as at once after ready as the page lets them.
      await page.evaluate((contains, anyCase) => {
        const select = document.getElementById('name-mode');
        select.value = contains ? 'contains' : 'wildcard';
        select.dispatchEvent(new Event('change'));
        const box = document.getElementById('name-case');
        if (box.checked !== anyCase) box.click();
      }, contains, anyCase);
      await page.focus('[data-filter="name"]');
      perMode[mode].first.push(await press(page, keys[0]));
      for (const key of keys.slice(1)) perMode[mode].next.push(await press(page, key));
      await page.close();
    }
    const idle = await open();
    longestTask.push(await longestAfterReady(idle));
    await idle.close();
    const page = await open();
    // From the start of navigation to the moment the page said it was ready, by the page's
    // own clock, after the frame that draws it.
    ready.push(await page.evaluate(() => new Promise((done) =>
      requestAnimationFrame(() => done(Number(document.body.dataset.readyAt))))));
    // Keystrokes: from the key's event to the next frame after the count changed. "l" (the
    // first, which takes no tag), Backspace (every tag again), then after "*" (every tag),
    // "1" (a tenth of them) and Backspace.
    await page.focus('[data-filter="name"]');
    firstKeystroke.push(await press(page, 'l'));
    keystroke.push(await press(page, 'Backspace'));
    perMode.wildcard.first.push(firstKeystroke.at(-1));
    perMode.wildcard.next.push(keystroke.at(-1));
    await page.keyboard.type('*');
    await new Promise((done) => setTimeout(done, 1000));
    keystroke.push(await press(page, '1'));
    keystroke.push(await press(page, 'Backspace'));
    // Sorting: from the heading's click to the frame after the sort, by each column and back.
    for (const key of ['name', 'name', 'class', 'size', 'id', 'number']) {
      sorts.push(await page.evaluate((column) => new Promise((done) => {
        const started = performance.now();
        document.querySelector(`[data-sort="${column}"]`).click();
        const wait = () => (document.body.dataset.sorting ? requestAnimationFrame(wait)
          : requestAnimationFrame(() => done(performance.now() - started)));
        wait();
      }), key));
    }
    await page.close();
  }
  console.log(`${count} tags: page ${(bytes / 1024 / 1024).toFixed(1)} MiB (${(bytes / count).toFixed(1)} bytes a tag), ` +
      `ready ${median(ready).toFixed(0)} ms after navigation, name filter: first keystroke ${median(firstKeystroke).toFixed(0)} ms, ` +
      `others ${median(keystroke).toFixed(0)} ms, sorting: median ${median(sorts).toFixed(0)} ms, slowest ${Math.max(...sorts).toFixed(0)} ms ` +
      `(medians of ${runs} runs)`);
  const list = (values) => values.map((v) => v.toFixed(0)).join(' ');
  for (const [mode, {first, next}] of Object.entries(perMode)) {
    console.log(`  ${mode}: first keystroke ${list(first)} ms, next ${list(next)} ms`);
  }
  console.log(`  ready ${list(ready)} ms; longest task in the 2 s from ready ${list(longestTask)} ms`);
}
await browser.close();
