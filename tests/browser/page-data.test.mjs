// The report page's data as its users rely on it: the copied command, the page of a map whose
// table cannot be read, and where each finding points. Every map is built here.
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {existsSync, readdirSync} from 'node:fs';
import {delimiter, dirname, join} from 'node:path';
import {TOOL, WORK, buildMap, jsonLines, launch, open, shot} from './helpers.mjs';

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
