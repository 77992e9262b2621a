// Times the report page in headless chromium: how long after navigation a report is ready
// (its table and layout drawn), and how long a keystroke in the name filter takes to update
// the table, for maps of 100,000 and 1,000,000 tags built by the project's map builder. Also
// the page's weight per tag, and how long a sort by a column takes. Run by bench/report.sh,
// which builds and installs what it needs.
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
  for (let run = 0; run < runs; run++) {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 900});
    await page.goto(pathToFileURL(html).href, {waitUntil: 'load', timeout: 600000});
    await page.waitForSelector('body[data-ready="true"]', {timeout: 600000});
    // From the start of navigation to the moment the page said it was ready, by the page's
    // own clock, after the frame that draws it.
    ready.push(await page.evaluate(() => new Promise((done) =>
      requestAnimationFrame(() => done(Number(document.body.dataset.readyAt))))));
    // Keystrokes: from the key's event to the next frame after the count changed. "l" (the
    // first, which takes no tag), Backspace (every tag again), then after "*" (every tag),
    // "1" (a tenth of them) and Backspace.
    await page.focus('[data-filter="name"]');
    const press = async (key) => {
      const before = await page.$eval('[data-count]', (c) => c.textContent);
      const started = await page.evaluate(() => performance.now());
      await page.keyboard.press(key);
      await page.waitForFunction((was) => document.querySelector('[data-count]').textContent !== was,
          {polling: 'raf', timeout: 60000}, before);
      return page.evaluate((t0) => performance.now() - t0, started);
    };
    firstKeystroke.push(await press('l'));
    keystroke.push(await press('Backspace'));
    await page.keyboard.type('*');
    await new Promise((done) => setTimeout(done, 1000));
    keystroke.push(await press('1'));
    keystroke.push(await press('Backspace'));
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
}
await browser.close();
