// SPDX-License-Identifier: MIT
// What the browser tests and the measurements share: their npm packages,
// the command line, headless Chromium, opening the page, the table's place
// on it, the balls as the page exposes them, the native trace's endings and
// the main thread's task time.
//
// The npm packages are installed from this folder's lock file into
// build/web/npm of the tree this folder is in (scripts/web.sh does it; a
// tree that links this folder finds them in the linked one's);
// TUMBRIX_NODE_MODULES names another node_modules. CHROMIUM overrides the
// browser's binary.

import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
export const repo = resolve(here, '..', '..', '..');
const modules = resolve(process.env.TUMBRIX_NODE_MODULES ||
                        join(repo, 'build', 'web', 'npm', 'node_modules'));
const require = createRequire(join(dirname(modules), 'package.json'));
const puppeteerModule = require('puppeteer-core');
const puppeteer = puppeteerModule.default ?? puppeteerModule;
export const {PNG} = require('pngjs');

export const sleep = ms => new Promise(ok => setTimeout(ok, ms));

// Checks the command line: --help prints the usage and exits 0; fewer than
// min or more than max arguments, an option, or arguments that valid()
// refuses print it to stderr and exit 2. Returns the arguments.
export function commandLine(usage, {min, max, valid = () => true}) {
  const argv = process.argv.slice(2);
  if (argv.length === 1 && argv[0] === '--help') {
    console.log(usage);
    process.exit(0);
  }
  if (argv.length < min || argv.length > max ||
      argv.some(a => a.startsWith('-')) || !valid(argv)) {
    console.error(usage);
    process.exit(2);
  }
  return argv;
}

// The open pages that have had an error (a page error, or the tab crashed),
// with the first: a wait fails at once while one is open.
const broken = new Map();

// Waits for cond() to hold, polling, and returns what it gave. Fails after
// the deadline, and at once when an open page has had an error or when
// stop() gives why the awaited condition can no longer come true.
export async function until(what, cond, {deadlineMs = 30000, stop} = {}) {
  const end = Date.now() + deadlineMs;
  for (;;) {
    const v = await cond();
    if (v) return v;
    for (const [page, error] of broken) {
      if (!page.isClosed()) throw new Error(`${what}: ${error}`);
    }
    const why = stop && await stop();
    if (why) throw new Error(`${what}: ${why}`);
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(25);
  }
}

// Why the game on page can no longer go on, or null: the page loaded is not
// the game's (a browser's error page), the game has ended, or a ball moves
// on a page that is shown and no animation frame is asked for.
export function stalled(page) {
  return page.evaluate(() => {
    const P = window.Module?.tumbrixPlatform;
    if (!document.getElementById('canvas') && document.readyState === 'complete') {
      return `not the game's page but "${document.title}"`;
    }
    if (!P) return window.Module?.calledRun ? 'the game did not start' : null;
    if (P.ended) return 'the game ended';
    const stuck = !P.framePending && document.visibilityState === 'visible';
    if (stuck && P.idleRegistered()) return 'a ball moves, and no frame comes';
    if (stuck && P.frames === 0) return 'no first frame comes';
    return null;
  });
}

// A fresh folder for a browser's profile and its own temporary files (the
// sockets among them, whose paths hold at most 107 bytes): under
// TUMBRIX_SHORT_TMPDIR, which the scripts point at a short folder whatever
// the checkout's path, else under the temporary folder. The browser's
// close() removes it.
export function browserFolder(name) {
  return mkdtempSync(join(process.env.TUMBRIX_SHORT_TMPDIR || tmpdir(), name));
}

// Starts Debian's Chromium in its headless mode with software GL, a fresh
// profile in a folder of its own and its background networking off,
// through puppeteer-core (which downloads no browser of its own). It gets
// no display: DISPLAY and WAYLAND_DISPLAY are left out of its environment,
// so a display that is gone (or any other) plays no part. extraArgs go to
// Chromium as well.
export async function launchChromium({extraArgs = []} = {}) {
  const profile = browserFolder('chromium-');
  const args = [
    '--headless=new', '--ozone-platform=headless', '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-default-apps',
    '--disable-domain-reliability', '--disable-sync', '--disable-extensions',
    '--no-first-run', '--no-default-browser-check', '--metrics-recording-only',
    '--disable-client-side-phishing-detection', '--no-pings',
    `--user-data-dir=${profile}`, ...extraArgs,
  ];
  // The sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  // Its singleton socket and other temporary files in the profile's folder.
  const env = {...process.env, TMPDIR: profile};
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/lib/chromium/chromium',
    headless: false,  // the flags above choose the headless mode
    ignoreDefaultArgs: ['--headless'],
    args,
    env,
    userDataDir: profile,
    defaultViewport: null,
    protocolTimeout: 60000,
  });
  const close = async () => {
    await browser.close();
    rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}

// The viewport the tests open the page in unless told otherwise: wide and
// just high enough that the table shows at its drawing buffer's own size,
// 500 by 500 CSS pixels.
export const defaultViewport = {width: 900, height: 516};

// Opens the page at url in a new tab of browser, with the viewport given
// (puppeteer's setViewport fields) and, when watch is given, its requests,
// page errors and console messages (with the page's address) pushed to
// watch's lists; then waits for the game's first frame (unless noGame).
// Counts the page's animation frame requests in window.framesAsked from the
// start.
export async function openPage(browser, url, {
  viewport = defaultViewport, watch = null, noGame = false, javaScript = true,
} = {}) {
  const page = await browser.newPage();
  const fail = what => broken.has(page) || broken.set(page, what);
  page.on('pageerror', e => fail(`page error: ${e}`));
  page.on('error', e => fail(`the tab crashed: ${e}`));
  page.once('close', () => broken.delete(page));
  await page.setViewport(viewport);
  if (watch) {
    page.on('request', r => watch.requests.push(r.url()));
    page.on('pageerror', e => watch.pageErrors.push(String(e)));
    page.on('console', m => watch.console.push(
        {url: page.url(), text: `${m.type()}: ${m.text()}`}));
  }
  if (!javaScript) await page.setJavaScriptEnabled(false);
  await page.evaluateOnNewDocument(() => {
    window.framesAsked = 0;
    const ask = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = f => {
      window.framesAsked++;
      return ask(f);
    };
  });
  await page.goto(url, {waitUntil: 'load'});
  if (!noGame) {
    await firstFrame(page);
    await page.evaluate(() => Module._tumbrix_ticks());
  }
  return page;
}

// Waits for the game's first frame on page (after a load or a reload).
export function firstFrame(page, what = 'the first frame') {
  return until(what, () => page.evaluate(
      () => window.Module?.tumbrixPlatform?.frames > 0), {stop: () => stalled(page)});
}

// Where the table is on the page, in CSS pixels, and a drawing-buffer pixel's
// centre there: buffer pixel (x, y) counts from the top left, 500 across.
export async function tableBox(page) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height};
  });
  box.at = (x, y) => [box.x + (x + 0.5) * box.width / 500,
                      box.y + (y + 0.5) * box.height / 500];
  return box;
}

// The balls' centres and velocities, in table units, as the game holds them.
export function balls(page) {
  return page.evaluate(() => {
    const b = which => ({
      x: Module._tumbrix_ball(which, 0), y: Module._tumbrix_ball(which, 1),
      vx: Module._tumbrix_ball(which, 2), vy: Module._tumbrix_ball(which, 3),
    });
    return {cue: b(0), object: b(1)};
  });
}

// What the page's platform counts: clock reads, idle callbacks, frames
// drawn, ticks, animation frames asked for; and whether a ball moves (the
// game's idle callback is registered).
export function counters(page) {
  return page.evaluate(() => {
    const P = Module.tumbrixPlatform;
    return {
      clockReads: P.clockReads, idleCalls: P.idleCalls, frames: P.frames,
      ticks: Module._tumbrix_ticks(), framesAsked: window.framesAsked,
      moving: P.idleRegistered(),
    };
  });
}

// Waits until both balls rest and the game has taken its idle callback off;
// fails at once when the game stalls, or when stop() gives a reason.
export async function atRest(page, what = 'both balls to rest', stop = null) {
  return until(what, async () => {
    const c = await counters(page);
    if (c.moving) return null;
    const b = await balls(page);
    const still = p => p.vx === 0 && p.vy === 0;
    return still(b.cue) && still(b.object) && b;
  }, {deadlineMs: 60000,
      stop: async () => (await stalled(page)) ?? (stop && await stop())});
}

// Where the native trace rests both balls after a drag from window pixel
// (x0, y0) to (x1, y1) (trace --drag), and after how many ticks.
export function traceRest(trace, [x0, y0], [x1, y1]) {
  const out = execFileSync(trace, ['--drag', `${x0},${y0},${x1},${y1}`],
                           {encoding: 'utf8'});
  const ticks = / (\d+) ticks\b/.exec(out);
  const floats = /^as floats: (\S+) (\S+) (\S+) (\S+)$/m.exec(out);
  if (!ticks || !floats) throw new Error(`the trace printed ${out}`);
  const [cx, cy, ox, oy] = floats.slice(1).map(Number);
  return {ticks: Number(ticks[1]), cue: {x: cx, y: cy}, object: {x: ox, y: oy}};
}

// The main thread's task time so far, in seconds, through a CDP session;
// read() gives it.
export async function taskTime(page) {
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  return {
    read: async () => (await cdp.send('Performance.getMetrics'))
        .metrics.find(m => m.name === 'TaskDuration').value,
    detach: () => cdp.detach(),
  };
}
