// SPDX-License-Identifier: MIT
// Plays games in the page, in headless Chromium with the mouse, and keeps
// each as its Save record saves it: the page's games among the test tree's
// records (tests/records/), which every later build must end as recorded.
// A record version that means to move endings makes them again with this.
//
// Usage: node tests/e2e/web/record_games.mjs SITE FOLDER
//   SITE    the built page (build/web/site)
//   FOLDER  where the records go, one file per game (page-NAME.rec)

import {mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync}
  from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {serve} from '../../../web/serve.mjs';
import {
  atRest, commandLine, launchChromium, openPage, sleep, tableBox, until,
} from './harness.mjs';

const [site, folder] = commandLine(
    'usage: node tests/e2e/web/record_games.mjs SITE FOLDER', {min: 2, max: 2});

// The games: each a list of steps, [from, to] a left drag between window
// pixels, a number a pause of that many milliseconds, 'rest' a wait for
// both balls to rest.
const games = {
  // A drag into the object ball, then a second shot into the moving balls.
  'second-shot': [[[125, 375], [75, 425]], 350, [[200, 300], [300, 220]],
                  'rest'],
  // A long drag that sends the cue ball round the table off three walls.
  'three-walls': [[[125, 375], [60, 480]], 'rest', [[100, 100], [40, 60]],
                  'rest'],
};

const dir = mkdtempSync(join(tmpdir(), 'tumbrix-records-'));
const {server} = await serve(site, {port: 0});
const {browser, close} = await launchChromium();
try {
  for (const [name, steps] of Object.entries(games)) {
    const page = await openPage(
        browser, `http://127.0.0.1:${server.address().port}/`);
    const box = await tableBox(page);
    const to = (p, n = 1) => page.mouse.move(...box.at(...p), {steps: n});
    for (const step of steps) {
      if (step === 'rest') {
        await atRest(page);
      } else if (typeof step === 'number') {
        await sleep(step);
      } else {
        await to(step[0]);
        await page.mouse.down();
        await to(step[1], 8);
        await page.mouse.up();
      }
    }
    const into = join(dir, name);
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
                   {behavior: 'allow', downloadPath: into});
    await page.click('#save-record');
    const text = await until(`the saved record of ${name}`, () => {
      try {
        const [file] = readdirSync(into).filter(f => !f.endsWith('.crdownload'));
        const t = file && readFileSync(join(into, file), 'utf8');
        return /\nend \d+ [0-9a-f]{16}\n$/.test(t) && t;
      } catch {
        return false;
      }
    });
    await cdp.detach();
    await page.close();
    writeFileSync(join(folder, `page-${name}.rec`), text);
    console.log(`page-${name}.rec: ${text.split('\n').length - 1} lines`);
  }
} finally {
  await close();
  server.close();
  rmSync(dir, {recursive: true, force: true});
}
