// What the browser tests share: the tool and the map maker of the build, maps built from tag
// lists, a browser, and a page opened on a report with its problems and requests recorded.
import {execFileSync, spawnSync} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {delimiter, dirname, join, resolve} from 'node:path';
import {fileURLToPath, pathToFileURL} from 'node:url';
import puppeteer from 'puppeteer-core';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const BUILD = resolve(process.env.QUORVEL_BUILD_DIR ?? join(ROOT, 'build/dev'));
export const TOOL = join(BUILD, 'cli/quorvel');
export const MAKE_MAP = join(BUILD, 'tests/support/quorvel-make-sample-map');
export const SHOTS = resolve(process.env.QUORVEL_SCREENSHOTS ?? join(BUILD, 'browser-screenshots'));
export const WORK = mkdtempSync(join(tmpdir(), 'quorvel-browser-'));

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

export function tool(...args) {
  return execFileSync(TOOL, args, {maxBuffer: 1 << 30});
}
export function toolJson(...args) {
  return JSON.parse(tool(...args).toString('utf8'));
}
export function jsonLines(...args) {
  const done = spawnSync(TOOL, args, {maxBuffer: 1 << 30});
  return done.stdout.toString('utf8').split('\n').filter((l) => l).map((l) => JSON.parse(l));
}

// A map of the tags listed: [class, identifier, size, name], the name a string (UTF-8) or a
// Buffer of raw bytes.
export function buildMap(name, tags) {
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
// A synthetic map of `count` tags, made once.
export function syntheticMap(count) {
  const mapPath = join(WORK, `synthetic-${count}.map`);
  if (!existsSync(mapPath)) execFileSync(MAKE_MAP, [mapPath, '--tags', String(count)]);
  return mapPath;
}
export function sampleMap() {
  const mapPath = join(WORK, 'sample.map');
  if (!existsSync(mapPath)) execFileSync(MAKE_MAP, [mapPath]);
  return mapPath;
}
export function reportOf(mapPath) {
  const page = mapPath + '.html';
  spawnSync(TOOL, ['report', mapPath, '-o', page]);
  if (!existsSync(page)) throw new Error('no page written for ' + mapPath);
  return page;
}

export async function launch() {
  mkdirSync(SHOTS, {recursive: true});
  const root = process.getuid?.() === 0;
  return puppeteer.launch({
    executablePath: chromium(),
    headless: true,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', ...(root ? ['--no-sandbox'] : [])],
  });
}

// Opens a report; records console errors, page errors and every request, and whatever the
// page copies (window.copiedTexts).
export async function open(browser, htmlPath, {dark = false, width = 1280, height = 1800} = {}) {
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
export function shot(page, name, options = {}) {
  return page.screenshot({path: join(SHOTS, name + '.png'), ...options});
}

export async function setFilter(page, which, value) {
  await page.$eval(`[data-filter="${which}"]`, (input, text) => {
    input.value = text;
    input.dispatchEvent(new Event('input', {bubbles: true}));
  }, value);
}
export function shownRows(page) {
  return page.$$eval('#tag-body tr[data-number]', (rows) => rows.map((r) => Number(r.dataset.number)));
}
export async function shownCount(page) {
  return Number(await page.$eval('[data-count]', (node) => node.textContent));
}
export function selectedRow(page) {
  return page.$$eval('tr[aria-selected="true"]', (rows) => rows.map((r) => Number(r.dataset.number)));
}
// Waits for the frames the page draws on after a scroll.
export function frames(page, count = 2) {
  return page.evaluate((n) => new Promise((done) => {
    const step = () => (n-- <= 0 ? done() : requestAnimationFrame(step));
    step();
  }), count);
}
// The rows of the table that lie fully inside its scrolled view.
export function rowsInSight(page) {
  return page.evaluate(() => {
    const scroll = document.getElementById('table-scroll');
    const top = scroll.getBoundingClientRect().top + scroll.clientTop;
    const bottom = top + scroll.clientHeight;
    return [...document.querySelectorAll('#tag-body tr')].filter((row) => {
      const box = row.getBoundingClientRect();
      return box.height > 0 && box.top >= top - 0.5 && box.bottom <= bottom + 0.5;
    }).map((row) => (row.dataset.number === undefined ? row.textContent : Number(row.dataset.number)));
  });
}

// A copy of a map with tag table entries changed: edits maps a tag's number to the fields to
// set ({fileOffset, size, id}); header fields by their current value ({header: [[old, new]]}).
export function patchedMap(fromPath, name, edits, headerEdits = []) {
  const bytes = Buffer.from(readFileSync(fromPath));
  const layout = toolJson('layout', fromPath, '--format', 'json');
  const table = layout.Regions.find((r) => r.Kind === 'tag-table').Start;
  const {SecondaryMagic: magic} = toolJson('dump', fromPath, '--format', 'json');
  for (const [tag, change] of Object.entries(edits)) {
    const entry = table + 16 * Number(tag);
    if (change.id !== undefined) bytes.writeInt32LE(change.id | 0, entry + 4);
    if (change.fileOffset !== undefined) bytes.writeInt32LE((change.fileOffset + magic) | 0, entry + 8);
    if (change.size !== undefined) bytes.writeInt32LE(change.size | 0, entry + 12);
  }
  // A header field found by its value and the value after it (two words in a row).
  for (const [first, second, value] of headerEdits) {
    let at = -1;
    for (let i = 0; i + 8 <= 2048 && at < 0; i += 4) {
      if (bytes.readInt32LE(i) === first && bytes.readInt32LE(i + 4) === second) at = i + 4;
    }
    if (at < 0) throw new Error(`no header words ${first}, ${second}`);
    bytes.writeInt32LE(value, at);
  }
  const mapPath = join(WORK, name);
  writeFileSync(mapPath, bytes);
  return mapPath;
}
