// SPDX-License-Identifier: MIT
// The page's server, web/serve.mjs, asked over raw HTTP: GET and HEAD only,
// every answer with its length, nothing from outside the site whichever way
// a parent folder is spelt or a symbolic link points, the wasm with its type
// and under /plain/ without it, and its command line.
//
// Usage: node serve_test.mjs SITE_DIR WORK_DIR
//   SITE_DIR is the built page; WORK_DIR, a folder the test may fill, gets
//   a site of its own with a secret beside it.
// Prints "serve: N passed, M failed".

import {spawn, spawnSync} from 'node:child_process';
import {mkdirSync, readFileSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {serve} from '../../../web/serve.mjs';

const serveScript = resolve(dirname(fileURLToPath(import.meta.url)),
                            '../../../web/serve.mjs');
const usage = 'usage: node serve_test.mjs SITE_DIR WORK_DIR';
const argv = process.argv.slice(2);
if (argv[0] === '--help') {
  console.log(usage);
  process.exit(0);
}
if (argv.length !== 2 || argv.some(a => a.startsWith('-'))) {
  console.error(usage);
  process.exit(2);
}
const [realSite, work] = argv.map(a => resolve(a));

// The work folder: site/ with a page, a wasm file, a link inside the site
// and links out of it; secret.txt beside site/.
const secret = 'the secret beside the site\n';
rmSync(work, {recursive: true, force: true});
const site = join(work, 'site');
mkdirSync(join(site, 'sub'), {recursive: true});
writeFileSync(join(work, 'secret.txt'), secret);
writeFileSync(join(site, 'index.html'), '<p>the page</p>\n');
writeFileSync(join(site, 'sub', 'index.html'), '<p>below</p>\n');
writeFileSync(join(site, 'game.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
writeFileSync(join(site, 'notes.xyz'), 'no type known\n');
symlinkSync('index.html', join(site, 'same.html'));
symlinkSync('../secret.txt', join(site, 'out.txt'));
symlinkSync('..', join(site, 'up'));

// One request with exactly this path, as a client that does not tidy it up
// would send it; resolves to {status, headers, body}.
function ask(origin, path, method = 'GET') {
  return new Promise((ok, fail) => {
    const req = request(origin + '/', {method, path}, res => {
      const parts = [];
      res.on('data', d => parts.push(d));
      res.on('end', () => ok({status: res.statusCode, headers: res.headers,
                              body: Buffer.concat(parts)}));
    });
    req.on('error', fail);
    req.end();
  });
}

function check(ok, message) {
  if (!ok) throw new Error(message);
}

const tests = [];
const test = (name, body) => tests.push({name, body});
const {server, origin} = await serve(site, {port: 0});
const real = await serve(realSite, {port: 0});

test('GET and HEAD answer with the length; HEAD without the body', async () => {
  const page = readFileSync(join(site, 'index.html'));
  for (const path of ['/', '/index.html', '/plain/', '/same.html']) {
    const get = await ask(origin, path);
    check(get.status === 200 && get.body.equals(page), `GET ${path}: ${get.status}`);
    check(get.headers['content-length'] === String(page.length),
          `GET ${path}: length ${get.headers['content-length']}`);
    const head = await ask(origin, path, 'HEAD');
    check(head.status === 200 && head.body.length === 0, `HEAD ${path}: ${head.status}`);
    check(head.headers['content-length'] === String(page.length),
          `HEAD ${path}: length ${head.headers['content-length']}`);
    check(head.headers['content-type'] === 'text/html; charset=utf-8',
          `HEAD ${path}: type ${head.headers['content-type']}`);
  }
  const below = await ask(origin, '/sub/');
  check(below.body.toString() === '<p>below</p>\n', 'a folder\'s index.html');
});

test('other methods get 405 with Allow: GET, HEAD', async () => {
  for (const method of ['POST', 'PUT', 'DELETE', 'PATCH', 'OPTIONS']) {
    const r = await ask(origin, '/index.html', method);
    check(r.status === 405, `${method}: ${r.status}`);
    check(r.headers.allow === 'GET, HEAD', `${method}: Allow ${r.headers.allow}`);
    check(r.headers['content-length'] === String(r.body.length),
          `${method}: length`);
    check(!r.body.toString().includes('the page'), `${method}: the file sent`);
  }
});

test('a parent folder in any spelling reaches nothing outside the site', async () => {
  const paths = [
    '/../secret.txt', '/../../secret.txt', '/sub/../../secret.txt',
    '/%2e%2e/secret.txt', '/%2E%2E/secret.txt', '/.%2e/secret.txt',
    '/..%2fsecret.txt', '/..%2Fsecret.txt', '/%2e%2e%2fsecret.txt',
    '/sub/..%2f..%2fsecret.txt', '/..%5csecret.txt', '/..%5c..%5csecret.txt',
    '/%252e%252e%252fsecret.txt', '/..%252fsecret.txt', '/....//secret.txt',
    '/..%2f..%2f..%2f..%2f..%2f..%2f..%2f..%2f' + work.slice(1) + '/secret.txt',
    '/plain/../secret.txt', '/plain/..%2fsecret.txt', '/plain/%2e%2e/secret.txt',
    '/plain/..%5csecret.txt', '/%00/../secret.txt', '/..%00/secret.txt',
  ];
  for (const path of paths) {
    const get = await ask(origin, path);
    check(get.status === 404 || get.status === 400, `GET ${path}: ${get.status}`);
    check(!get.body.toString().includes('secret beside'), `GET ${path}: the secret`);
    check(get.headers['content-length'] === String(get.body.length), `GET ${path}: length`);
    const head = await ask(origin, path, 'HEAD');
    check(head.status === get.status, `HEAD ${path}: ${head.status}`);
    check(head.headers['content-length'] === get.headers['content-length'],
          `HEAD ${path}: length ${head.headers['content-length']}`);
  }
});

test('a symbolic link out of the site reaches nothing; one inside does', async () => {
  for (const path of ['/out.txt', '/up/secret.txt', '/plain/out.txt',
                      '/plain/up/secret.txt']) {
    const r = await ask(origin, path);
    check(r.status === 404, `${path}: ${r.status}`);
    check(!r.body.toString().includes('secret beside'), `${path}: the secret`);
  }
  const inside = await ask(origin, '/same.html');
  check(inside.status === 200, `a link inside the site: ${inside.status}`);
});

test('the wasm has its type, and under /plain/ has none', async () => {
  for (const [at, path] of [[origin, '/game.wasm'], [real.origin, '/tumbrix.wasm']]) {
    const typed = await ask(at, path);
    const plain = await ask(at, '/plain' + path);
    check(typed.status === 200 && plain.status === 200, `${path}: ${typed.status} ${plain.status}`);
    check(typed.headers['content-type'] === 'application/wasm',
          `${path}: ${typed.headers['content-type']}`);
    check(plain.headers['content-type'] === 'application/octet-stream',
          `/plain${path}: ${plain.headers['content-type']}`);
    check(plain.body.equals(typed.body), `/plain${path}: other bytes`);
  }
  const other = await ask(origin, '/notes.xyz');
  check(other.headers['content-type'] === 'application/octet-stream',
        `an unknown type: ${other.headers['content-type']}`);
  for (const [path, type] of [['/tumbrix.js', 'text/javascript; charset=utf-8'],
                              ['/icon.png', 'image/png'],
                              ['/plain/tumbrix.js', 'text/javascript; charset=utf-8']]) {
    const r = await ask(real.origin, path, 'HEAD');
    check(r.headers['content-type'] === type, `${path}: ${r.headers['content-type']}`);
  }
});

test('what is not there, or not a file, is 404', async () => {
  for (const path of ['/nothing.html', '/sub', '/plain', '/plain/nothing.wasm']) {
    const r = await ask(origin, path);
    check(r.status === 404, `${path}: ${r.status}`);
  }
  const bad = await ask(origin, '/%zz');
  check(bad.status === 400, `a path that does not decode: ${bad.status}`);
});

// The command line, run as a user would.
const run = args => spawnSync(process.execPath, [serveScript, ...args],
                              {encoding: 'utf8', timeout: 30000});

test('port 0 serves on a free port and prints it', async () => {
  const child = spawn(process.execPath, [serveScript, site, '0']);
  try {
    const line = await new Promise((ok, fail) => {
      let out = '';
      child.stdout.on('data', d => {
        out += d;
        if (out.includes('\n')) ok(out);
      });
      child.on('exit', code => fail(new Error(`exited with ${code}`)));
    });
    const m = /at (http:\/\/127\.0\.0\.1:([0-9]+))\//.exec(line);
    check(m && Number(m[2]) > 0, `printed ${line}`);
    const r = await ask(m[1], '/');
    check(r.status === 200, `the printed address: ${r.status}`);
  } finally {
    child.kill();
  }
});

test('the command line: a taken port, bad ports and options refused', async () => {
  const taken = String(server.address().port);
  for (const args of [[site, taken], ['--check', taken]]) {
    const r = run(args);
    check(r.status === 1 && r.stderr.includes(`port ${taken} on 127.0.0.1: in use`),
          `${args.join(' ')}: ${r.status} ${r.stderr}`);
  }
  const free = run(['--check', '0']);
  check(free.status === 0 && free.stderr === '', `--check 0: ${free.status} ${free.stderr}`);
  for (const args of [[site, '65536'], [site, 'abc'], [site, '-1'], [site, '8000', 'x'],
                      ['--test', site], ['--check'], ['--check', '1', '2'], []]) {
    const r = run(args);
    check(r.status === 2 && r.stderr.includes('usage: node serve.mjs'),
          `${args.join(' ')}: ${r.status} ${r.stderr}`);
  }
  const help = run(['--help']);
  check(help.status === 0 && help.stdout.startsWith('usage: node serve.mjs'),
        `--help: ${help.status}`);
  const missing = run([join(work, 'nothing'), '0']);
  check(missing.status === 1 && missing.stderr.includes('is not a folder'),
        `a site that is not there: ${missing.status} ${missing.stderr}`);
});

let passed = 0, failed = 0;
for (const t of tests) {
  try {
    await t.body();
    passed++;
    console.log(`ok   ${t.name}`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${t.name}: ${e.message}`);
  }
}
server.close();
real.server.close();
rmSync(work, {recursive: true, force: true});
console.log(`serve: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
