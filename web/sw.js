// SPDX-License-Identifier: MIT
// The page's service worker: after one visit the page plays offline.
//
// It keeps the page's files in a cache named after the build's content and
// after where the page is hosted (so that copies of the page under two
// paths of one host keep apart). Online, each file comes from the network
// first, so a new build shows on the next visit; the cache answers only
// when the network does not. A new build changes this file (the cache
// name), so the browser installs it afresh: it caches the new build's files
// whole, then drops the caches of earlier builds.
//
// The build writes this file from web/sw.js into the site (the names in
// at signs are filled in there).

const files = [@TUMBRIX_SITE_FILES@];
const scope = self.registration.scope;
const cacheName = `tumbrix @TUMBRIX_SITE_VERSION@ ${scope}`;
// The folder itself, as a link or a home screen opens the page, and each
// file, relative to the folder this file is in: any path on any host.
const urls = ['./', ...files].map(f => new URL(f, self.location).href);

self.addEventListener('install', event => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    await cache.addAll(urls.map(u => new Request(u, {cache: 'no-cache'})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name !== cacheName && name.startsWith('tumbrix ') &&
          name.endsWith(` ${scope}`)) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', event => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  url.search = '';
  url.hash = '';
  if (!urls.includes(url.href)) return;
  event.respondWith((async () => {
    try {
      return await fetch(url.href, {cache: 'no-cache'});
    } catch (offline) {
      const cached = await (await caches.open(cacheName)).match(url.href);
      if (cached) return cached;
      throw offline;
    }
  })());
});
