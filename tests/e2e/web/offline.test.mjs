// SPDX-License-Identifier: MIT
// Installed and offline: after one visit the page plays without the
// network, under any path of any host, and a rebuild shows on the next
// visit; a server that knows no wasm type serves it too.

import {execFileSync} from 'node:child_process';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {serve} from '../../../web/serve.mjs';
import {firstFrame, repo, tableBox, until} from './harness.mjs';
import {
  check, cueCentre, open, otherBrowser, playAgain, restsAsTraced, shoot,
  site, test,
} from './checks.mjs';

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
async function workerInControl(g) {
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
function newBuildInCharge(g, version) {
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
async function hostCopies(paths, options = {}) {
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
async function visit(g, what, build, url = null) {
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
async function offline(h, pages, off) {
  if (off) await h.down();
  for (const g of pages) await g.page.setOfflineMode(off);
  if (!off) await h.up();
}

test('after one visit it plays offline, under any path; a rebuild shows on ' +
     'the next visit', async () => {
  const h = await hostCopies(['games/tumbrix']);
  try {
    const b = await otherBrowser();
    const g = await open({inBrowser: b, url: h.url('games/tumbrix')});
    await workerInControl(g);
    await offline(h, [g], true);
    await visit(g, 'offline', '1');
    await shoot(g, cueCentre, [75, 425]);
    await restsAsTraced(g, cueCentre, [75, 425], 'offline');
    // Played again offline, the page comes from the worker's cache.
    await playAgain(g, 'click', 'offline');
    await shoot(g, cueCentre, [75, 425]);
    await restsAsTraced(g, cueCentre, [75, 425], 'offline, played again');
    const version = h.rebuild('games/tumbrix', 2);
    await offline(h, [g], false);
    await visit(g, 'the next visit', '2');
    // The new build's worker takes over, its files cached, the old dropped.
    await newBuildInCharge(g, version);
    await offline(h, [g], true);
    await visit(g, 'offline after the rebuild', '2');
  } finally {
    await h.close();
  }
});

// What hosts do beyond the one copy at its plain address, each visited once
// online: the visits after it, online or offline (net: false), with the
// build each must show.
const hostings = [
  {name: 'two copies under two paths of one host keep apart: a rebuild of ' +
       'one, and both offline', paths: ['a/tumbrix', 'b/tumbrix'],
   rebuild: 'a/tumbrix',
   visits: [{path: 'a/tumbrix', net: true, build: '2', newWorker: true},
            {path: 'b/tumbrix', net: true, build: '1'},
            {path: 'b/tumbrix', net: false, build: '1', shot: true},
            {path: 'a/tumbrix', net: false, build: '2', shot: true}]},
  {name: 'opened with a query string, online and offline', paths: ['t'],
   query: '?utm_source=home',
   visits: [{path: 't', query: '?from=a#link', net: true, build: '1'},
            {path: 't', query: '?utm_source=home', net: false, build: '1',
             shot: true},
            {path: 't', query: '?another=one', net: false, build: '1'}]},
  {name: 'open in two tabs, then a rebuild: the new build in charge, offline ' +
       'too', paths: ['t'], tabs: 2, rebuild: 't',
   visits: [{path: 't', net: true, build: '2', newWorker: true},
            {path: 't', net: false, build: '2', shot: true}]},
  {name: 'a host that sends Cache-Control: max-age, then a rebuild',
   paths: ['t'], cacheControl: 'public, max-age=86400', rebuild: 't',
   visits: [{path: 't', net: true, build: '2', newWorker: true},
            {path: 't', net: false, build: '2', shot: true}]},
];
for (const s of hostings) {
  test(`the page ${s.name}`, async () => {
    const h = await hostCopies(s.paths, {cacheControl: s.cacheControl});
    try {
      const b = await otherBrowser();
      const pages = [];
      for (const p of s.paths) {
        const g = await open({inBrowser: b, url: h.url(p) + (s.query ?? '')});
        await workerInControl(g);
        pages.push(g);
      }
      // Further tabs of the first copy, left open.
      const tabs = [];
      for (let i = 1; i < (s.tabs ?? 1); i++) {
        tabs.push(await open({inBrowser: b, url: h.url(s.paths[0])}));
      }
      const version = s.rebuild && h.rebuild(s.rebuild, 2);
      let net = true;
      for (const v of s.visits) {
        const what = `${v.path}${v.query ?? ''} ${v.net ? 'online' : 'offline'}`;
        if (v.net !== net) await offline(h, [...pages, ...tabs], !(net = v.net));
        const g = pages[s.paths.indexOf(v.path)];
        await visit(g, what, v.build, h.url(v.path) + (v.query ?? ''));
        if (v.newWorker) await newBuildInCharge(g, version);
        if (v.shot) {
          await shoot(g, cueCentre, [75, 425]);
          await restsAsTraced(g, cueCentre, [75, 425], what);
        }
      }
    } finally {
      await h.close();
    }
  });
}

test('a server that knows no wasm type serves it too', async () => {
  const g = await open({path: '/plain/'});
  await shoot(g, cueCentre, [125, 425]);
  await restsAsTraced(g, cueCentre, [125, 425], 'the shot');
  await g.page.close();
});
