// SPDX-License-Identifier: MIT
// Plays the browser build in one browser engine: every *.test.mjs file of
// this folder, on node:test, several files at once, each in a browser and
// on a server (web/serve.mjs, on 127.0.0.1) of its own. The files check
// what a player sees and what the page does; checks.mjs is what they share.
//
// Usage: node run_checks.mjs SITE_DIR NATIVE_TRACE [chromium|firefox]
//   prints a line for each check ("ok   NAME (MS ms)", "FAIL NAME: WHY",
//   "--   NAME: Chromium only (WHY)"), what the checks measured, and
//   "web: N passed, M failed in BROWSER VERSION" (with how many checks it
//   left to Chromium); exits 1 when a check failed.
// Firefox plays on the display DISPLAY names, driven through WebDriver
// BiDi; a check that needs what only Chromium offers (its DevTools
// protocol) says so, and Firefox skips it.
//
// WEB_TESTS, a regular expression, picks checks by name; TUMBRIX_WEB_FILES,
// file names, the files to run and their order. WEB_STOP_AT_FAILURE set
// stops the run at the first check that fails. TUMBRIX_WEB_JOBS files run
// at once; by default half the parallel level (CTEST_PARALLEL_LEVEL, else
// the cores), at least one, since CTest plays both engines at once.

import {setMaxListeners} from 'node:events';
import {
  mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import {availableParallelism, tmpdir} from 'node:os';
import {dirname, join, relative, resolve} from 'node:path';
import {run} from 'node:test';
import {fileURLToPath} from 'node:url';

import {commandLine, launchers} from './harness.mjs';

const [site, trace, engine = 'chromium'] = commandLine(
    'usage: node run_checks.mjs SITE_DIR NATIVE_TRACE [chromium|firefox]',
    {min: 2, max: 3,
     valid: a => a.length < 3 || Object.hasOwn(launchers, a[2])});
const here = dirname(fileURLToPath(import.meta.url));
const all = readdirSync(here).filter(f => f.endsWith('.test.mjs')).sort();
// TUMBRIX_WEB_FILES, names of files here, runs those alone, in its order.
const named = process.env.TUMBRIX_WEB_FILES?.split(/\s+/).filter(Boolean);
const files = (named ? named.filter(f => all.includes(f)) : all)
    .map(f => join(here, f));

const whole = v => /^[1-9][0-9]*$/.test(v ?? '') ? Number(v) : null;
const level = whole(process.env.CTEST_PARALLEL_LEVEL) ?? availableParallelism();
const jobs = whole(process.env.TUMBRIX_WEB_JOBS) ?? Math.max(1, level >> 1);

// The files' processes read their settings from the environment.
Object.assign(process.env, {
  TUMBRIX_SITE: resolve(site), TUMBRIX_TRACE: resolve(trace),
  TUMBRIX_ENGINE: engine,
});

const stop = new AbortController();
// Each file's process listens to it.
setMaxListeners(files.length + 10, stop.signal);
let passed = 0, failed = 0, left = 0, browserName = null;
// node:test tells of a file's checks only once the files before it have
// ended; a check that fails also writes a line to this file at once, which
// is read every 100 ms, so that a failure stops the run at once.
const told = mkdtempSync(join(tmpdir(), 'tumbrix-checks-'));
const failures = join(told, 'failed');
writeFileSync(failures, '');
process.env.TUMBRIX_WEB_FAILURES = failures;
const failedNames = new Set();
const fail = (name, message) => {
  if (failedNames.has(name)) return;
  failedNames.add(name);
  failed++;
  console.log(`FAIL ${name}: ${message}`);
  if (process.env.WEB_STOP_AT_FAILURE) stop.abort();
};
const watcher = setInterval(() => {
  for (const line of readFileSync(failures, 'utf8').split('\n')) {
    if (line) fail(JSON.parse(line).name, JSON.parse(line).message);
  }
}, 100);
let worstOff = 0, sameBits = 0, endings = 0;
const t0 = Date.now();
const events = run({files, concurrency: Math.min(jobs, files.length) || 1,
                    signal: stop.signal});
for await (const {type, data} of events) {
  if (type === 'test:stdout') {
    // A line of a file's own: its browser, the endings it measured, or
    // what a check measured.
    for (const line of data.message.split('\n').filter(Boolean)) {
      const b = /^browser: (.*)$/.exec(line);
      const e = /^endings: (\S+) (\d+) (\d+)$/.exec(line);
      if (b) {
        browserName ??= b[1];
      } else if (e) {
        worstOff = Math.max(worstOff, Number(e[1]));
        sameBits += Number(e[2]);
        endings += Number(e[3]);
      } else {
        console.log(line);
      }
    }
  } else if (type === 'test:stderr') {
    process.stderr.write(data.message);
  } else if (type === 'test:pass' && data.nesting === 0 &&
             data.name !== data.file) {
    // (A file with no check to run passes as itself.)
    if (data.skip) {
      left++;
      console.log(`--   ${data.name}: ${data.skip}`);
    } else {
      passed++;
      console.log(`ok   ${data.name} (${Math.round(data.details.duration_ms)} ms)`);
    }
  } else if (type === 'test:fail' && data.nesting === 0 && !stop.signal.aborted) {
    const error = data.details.error;
    // A file that fails outside its checks is named by its path.
    const name = data.name === data.file ? relative(here, data.file) : data.name;
    fail(name, (error?.cause ?? error)?.message);
  }
}
clearInterval(watcher);
rmSync(told, {recursive: true, force: true});
if (endings) {
  console.log(`  measured: the balls rested at most ${worstOff.toExponential(2)}` +
              ` units from the trace's; ${sameBits} of ${endings} endings the ` +
              'same to the bit');
}
const name = browserName ?? (engine === 'chromium' ? 'Chromium' : 'Firefox');
console.log(`web: ${passed} passed, ${failed} failed in ${name} (` +
            (left ? `${left} left to Chromium; ` : '') +
            `${files.length} files, ${Math.min(jobs, files.length)} at once, ` +
            `${((Date.now() - t0) / 1000).toFixed(0)} s)`);
process.exit(failed || !passed ? 1 : 0);
