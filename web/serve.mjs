// SPDX-License-Identifier: MIT
// A small static file server for the page, on 127.0.0.1 only.
//
//   node serve.mjs SITE_DIR [PORT]   serves SITE_DIR (PORT 8000; 0: any free
//                                    port); prints the address it serves at
//   node serve.mjs --check PORT      exits 0 when PORT can be served on, else
//                                    1 with the reason
//
// GET and HEAD only (anything else: 405, with Allow), each answer with its
// length. A file is served only when its real path, symbolic links
// followed, lies inside the site. Under /plain/ it serves the same files as
// a server that knows no wasm type would: the wasm as
// application/octet-stream.
//
// As a module, serve(site, {port, onRequest, cacheControl}) starts one and
// resolves to {server, origin}; cacheControl is what each file's
// Cache-Control says (no-cache unless told), as a host may set it.

import {readFileSync, realpathSync, statSync} from 'node:fs';
import {createServer} from 'node:http';
import {extname, join, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};
const methods = ['GET', 'HEAD'];

// The file inside site (a real path) that a request's decoded path names, or
// null.
function fileFor(site, path) {
  try {
    const file = realpathSync(join(site, path));
    return file.startsWith(site + sep) && statSync(file).isFile() ? file : null;
  } catch {
    return null;  // not there, or not a name at all (a NUL in it)
  }
}

export function serve(siteDir, {
  port = 8000, onRequest = () => {}, cacheControl = 'no-cache',
} = {}) {
  const site = realpathSync(resolve(siteDir));
  const server = createServer((req, res) => {
    onRequest(req);
    const answer = (status, headers, body) => {
      res.writeHead(status, {...headers, 'Content-Length': body.length});
      res.end(req.method === 'HEAD' ? undefined : body);
    };
    const text = 'text/plain; charset=utf-8';
    if (!methods.includes(req.method)) {
      answer(405, {'Content-Type': text, Allow: methods.join(', ')},
             'method not allowed\n');
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://host').pathname);
    } catch {
      answer(400, {'Content-Type': text}, 'bad request\n');
      return;
    }
    const plain = path.startsWith('/plain/');
    if (plain) path = path.slice('/plain'.length);
    if (path.endsWith('/')) path += 'index.html';
    const file = fileFor(site, path);
    if (file === null) {
      answer(404, {'Content-Type': text}, 'not found\n');
      return;
    }
    const ext = extname(file);
    const type = (plain && ext === '.wasm') || !types[ext] ?
        'application/octet-stream' :
        types[ext];
    answer(200, {'Content-Type': type, 'Cache-Control': cacheControl},
           readFileSync(file));
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => ok({
      server,
      origin: `http://127.0.0.1:${server.address().port}`,
    }));
  });
}

// Why a server could not listen, in a few words.
const reason = e => e.code === 'EADDRINUSE' ? 'in use' :
    e.code === 'EACCES' ? 'not allowed' : e.message;

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const usage = 'usage: node serve.mjs SITE_DIR [PORT] | --check PORT | --help\n' +
      '  serves SITE_DIR on 127.0.0.1:PORT (default 8000; 0: any free port);\n' +
      '  --check PORT exits 0 when PORT is free to serve on, else 1';
  const args = process.argv.slice(2);
  const refuse = message => {
    console.error(`serve: ${message}\n${usage}`);
    process.exit(2);
  };
  if (args[0] === '--help') {
    console.log(usage);
    process.exit(0);
  }
  const check = args[0] === '--check';
  if (check ? args.length !== 2 : args.length < 1 || args.length > 2) {
    refuse('wrong number of arguments');
  }
  if (!check && args[0].startsWith('-')) refuse(`unknown option ${args[0]}`);
  const portText = args[1] ?? '8000';
  const port = Number(portText);
  if (!/^[0-9]+$/.test(portText) || port > 65535) {
    refuse(`port ${portText} is not a number from 0 to 65535`);
  }
  if (!check && !statSync(args[0], {throwIfNoEntry: false})?.isDirectory()) {
    console.error(`serve: ${args[0]} is not a folder`);
    process.exit(1);
  }
  const listen = () => new Promise((ok, fail) => {
    const probe = createServer().once('error', fail);
    probe.listen(port, '127.0.0.1', () => probe.close(ok));
  });
  try {
    if (check) {
      await listen();
    } else {
      const {origin} = await serve(args[0], {port});
      console.log(`serving ${resolve(args[0])} at ${origin}/ (Ctrl-C stops)`);
    }
  } catch (e) {
    console.error(`serve: port ${port} on 127.0.0.1: ${reason(e)}`);
    process.exit(1);
  }
}
