// SPDX-License-Identifier: MIT
// Hosts beyond one copy at its plain address: two copies under one host,
// a query string, two tabs open, a host's own caching; each online and
// offline, and through a rebuild.

import {
  hostCopies, newBuildInCharge, offline, visit, workerInControl,
} from './hosts.mjs';
import {
  cueCentre, open, otherBrowser, restsAsTraced, shoot, test,
} from './checks.mjs';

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
