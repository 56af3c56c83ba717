// SPDX-License-Identifier: MIT
// A small static file server for the page, on 127.0.0.1 only.
//
//   node serve.mjs SITE_DIR [PORT]     serves SITE_DIR (PORT 8000; 0: any)
//
// As a module, serve(site, {port, onRequest}) starts one and resolves to
// {server, origin}. Under /plain/ it serves the same files as a server that
// knows no wasm type would: the wasm as application/octet-stream.

import {readFileSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {extname, join, normalize, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

export function serve(siteDir, {port = 8000, onRequest = () => {}} = {}) {
  const site = resolve(siteDir);
  const server = createServer((req, res) => {
    onRequest(req);
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://host').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    let plain = false;
    if (path.startsWith('/plain/')) {
      plain = true;
      path = path.slice('/plain'.length);
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(site, path));
    let body;
    try {
      if (!file.startsWith(site + '/') || !statSync(file).isFile()) throw 0;
      body = readFileSync(file);
    } catch {
      res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    const ext = extname(file);
    const type = (plain && ext === '.wasm') || !types[ext] ?
        'application/octet-stream' :
        types[ext];
    res.writeHead(200, {'Content-Type': type, 'Cache-Control': 'no-cache'});
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok({
      server,
      origin: `http://127.0.0.1:${server.address().port}`,
    }));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const usage = 'usage: node serve.mjs SITE_DIR [PORT]';
  const args = process.argv.slice(2);
  if (args[0] === '--help') {
    console.log(usage);
    process.exit(0);
  }
  if (args.length < 1 || args.length > 2 || args[0].startsWith('-') ||
      (args[1] !== undefined && !/^[0-9]+$/.test(args[1]))) {
    console.error(usage);
    process.exit(2);
  }
  try {
    const {origin} = await serve(args[0], {port: Number(args[1] ?? 8000)});
    console.log(`serving ${resolve(args[0])} at ${origin}/ (Ctrl-C stops)`);
  } catch (e) {
    console.error(`serve: ${e.message}`);
    process.exit(1);
  }
}
