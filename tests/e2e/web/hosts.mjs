// SPDX-License-Identifier: MIT
// What the checks of an installed page share: copies of the site on hosts
// of their own, visits online and offline, and the service worker's state.

import {execFileSync} from 'node:child_process';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {serve} from '../../../web/serve.mjs';
import {firstFrame, repo, tableBox, until} from './harness.mjs';
import {check, site} from './checks.mjs';

// A stop for until() that holds only when stop() gives a reason at two polls
// in a row: for states that the page passes through on the way.
function twice(stop) {
  let last = null;
  return async () => {
    const why = await stop();
    const both = why && last;
    last = why;
    return both ? why : null;
  };
}

// Waits for the page's service worker to control it; fails at once when a
// worker that was installing has gone.
export async function workerInControl(g) {
  let seen = false;
  await until('the service worker in control', () => g.page.evaluate(
      () => !!navigator.serviceWorker.controller), {stop: twice(async () => {
    const has = await g.page.evaluate(async () => {
      const r = await navigator.serviceWorker.getRegistration();
      return !!(r && (r.installing || r.waiting || r.active));
    });
    seen ||= has;
    return seen && !has && 'the service worker failed to install';
  })});
}

// Waits for the build whose worker has version to be in charge: its worker
// active, its files in the one cache of the page's path; fails at once when
// that worker has settled with other caches beside its own.
export function newBuildInCharge(g, version) {
  const state = () => g.page.evaluate(async version => {
    const r = await navigator.serviceWorker.getRegistration();
    const names = (await caches.keys()).filter(n => n.endsWith(` ${r?.scope}`));
    return {
      ours: names.some(n => n.includes(` ${version} `)), names,
      settled: r?.active?.state === 'activated' && !r.installing && !r.waiting,
    };
  }, version);
  return until('the new build\'s worker in charge', async () => {
    const s = await state();
    return s.ours && s.settled && s.names.length === 1;
  }, {stop: twice(async () => {
    const s = await state();
    return s.ours && s.settled && s.names.length !== 1 &&
        `the caches ${JSON.stringify(s.names)}`;
  })});
}

// Copies of the site under paths of one host of their own (a temporary
// folder served on 127.0.0.1 with serve()'s options), to take down, bring
// back on the same port and rebuild. Closed by close().
export async function hostCopies(paths, options = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'tumbrix-host-'));
  for (const p of paths) cpSync(site, join(folder, p), {recursive: true});
  let server = null, port = 0;
  const h = {
    url: p => `http://127.0.0.1:${port}/${p}${p ? '/' : ''}`,
    up: async () => {
      server = (await serve(folder, {...options, port})).server;
      port = server.address().port;
    },
    down: () => new Promise(ok => {
      server.close(ok);
      server.closeAllConnections();
      server = null;
    }),
    // Rebuilds the copy at path with a change: its page says build n, and
    // the build writes its service worker. Returns the worker's version.
    rebuild: (p, n) => {
      const copy = join(folder, p);
      const index = join(copy, 'index.html');
      writeFileSync(index, readFileSync(index, 'utf8').replace(
          '<title>', `<meta name="build" content="${n}">\n<title>`));
      const worker = join(copy, 'sw.js');
      const before = readFileSync(worker, 'utf8');
      const files = /const files = \[([^\]]*)\]/.exec(before)[1]
          .split(',').map(f => f.trim().slice(1, -1));
      execFileSync('cmake', [
        `-DSITE=${copy}`, `-DTEMPLATE=${join(repo, 'web', 'sw.js')}`,
        `-DFILES=${files.join(';')}`, '-P',
        join(repo, 'web', 'site_worker.cmake'),
      ]);
      const after = readFileSync(worker, 'utf8');
      check(after !== before, 'the rebuild wrote the same service worker');
      return /tumbrix (\w+) /.exec(after)[1];
    },
    close: async () => {
      if (server) await h.down();
      rmSync(folder, {recursive: true, force: true});
    },
  };
  await h.up();
  return h;
}

// Goes to url in g's tab (or reloads it), waits for the first frame and
// checks the build the page says it is (1 unless a rebuild changed it).
export async function visit(g, what, build, url = null) {
  // Shown, as the tab a player goes to is.
  await g.page.bringToFront();
  if (url) {
    await g.page.goto(url, {waitUntil: 'load'});
  } else {
    await g.page.reload({waitUntil: 'load'});
  }
  await firstFrame(g.page, `${what}: the first frame`);
  const got = await g.page.evaluate(
      () => document.querySelector('meta[name=build]')?.content ?? '1');
  check(got === build, `${what}: build ${got}, not ${build}`);
  g.box = await tableBox(g.page);
  await g.page.evaluate(() => Module._tumbrix_ticks());
}

// Takes the network away from the pages (and the host's server down), or
// gives it back.
export async function offline(h, pages, off) {
  if (off) await h.down();
  for (const g of pages) await g.page.setOfflineMode(off);
  if (!off) await h.up();
}
