// SPDX-License-Identifier: MIT
// What the browser tests and the measurements share: their npm packages,
// the command line, headless Chromium and Firefox on a display, opening the
// page, the table's place on it, the balls as the page exposes them, the
// native trace's endings and the main thread's task time.
//
// The npm packages are installed from this folder's lock file into
// build/web/npm of the tree this folder is in (scripts/web.sh does it; a
// tree that links this folder finds them in the linked one's);
// TUMBRIX_NODE_MODULES names another node_modules. CHROMIUM and FIREFOX
// override the browsers' binaries.

import {execFileSync, spawnSync} from 'node:child_process';
import {existsSync, mkdirSync, mkdtempSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {delimiter, dirname, join, resolve} from 'node:path';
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
    if (P.frames === 0 && window.framesRun >= 3) {
      return `${window.framesRun} animation frames ran, and none was drawn`;
    }
    // Every frame asked for has run, yet the glue waits for one.
    if (P.framePending && window.framesAsked === window.framesRun &&
        document.visibilityState === 'visible') {
      return 'a frame is awaited that was never asked for';
    }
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

// The first of names found on PATH, or the first name.
function onPath(...names) {
  for (const name of names) {
    for (const dir of (process.env.PATH ?? '').split(delimiter)) {
      if (dir && existsSync(join(dir, name))) return join(dir, name);
    }
  }
  return names[0];
}

// What Firefox's profile sets besides puppeteer's own preferences (which
// already turn off its studies, updates, safe browsing lists, health report
// and add-on checks): nothing that asks a server for anything. The
// telemetry, the captive portal and connectivity checks, remote settings
// and the blocklist, push, the region and location lookups, DNS over HTTPS,
// prefetching and the media plugins' downloads are off; and every request
// for another host goes to the launcher's trap, which answers none and
// keeps its address (localhost is never proxied).
const firefoxPrefs = trap => ({
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.unified': false,
  'toolkit.telemetry.archive.enabled': false,
  'toolkit.telemetry.server': '',
  'toolkit.telemetry.newProfilePing.enabled': false,
  'toolkit.telemetry.shutdownPingSender.enabled': false,
  'toolkit.telemetry.firstShutdownPing.enabled': false,
  'toolkit.telemetry.updatePing.enabled': false,
  'toolkit.telemetry.bhrPing.enabled': false,
  'datareporting.usage.uploadEnabled': false,
  'app.shield.optoutstudies.enabled': false,
  'app.normandy.enabled': false,
  'app.update.auto': false,
  'app.update.url': '',
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'captivedetect.canonicalURL': '',
  // Honoured with MOZ_REMOTE_SETTINGS_DEVTOOLS set (launchFirefox).
  'services.settings.server': 'data:,#remote-settings-dummy/v1',
  'extensions.blocklist.enabled': false,
  'extensions.systemAddon.update.enabled': false,
  'browser.safebrowsing.update.enabled': false,
  'browser.safebrowsing.downloads.remote.enabled': false,
  'browser.region.update.enabled': false,
  'browser.region.network.url': '',
  'browser.search.geoSpecificDefaults': false,
  'browser.topsites.contile.enabled': false,
  'browser.newtabpage.activity-stream.feeds.topsites': false,
  'browser.discovery.enabled': false,
  'messaging-system.rsexperimentloader.enabled': false,
  'geo.provider.network.url': '',
  'dom.push.enabled': false,
  'dom.push.connection.enabled': false,
  'dom.push.serverURL': '',
  'identity.fxaccounts.enabled': false,
  'network.trr.mode': 5,
  'network.dns.disablePrefetch': true,
  'network.prefetch-next': false,
  'network.predictor.enabled': false,
  'media.gmp-manager.url': '',
  'media.gmp-gmpopenh264.enabled': false,
  'media.gmp-widevinecdm.enabled': false,
  'security.OCSP.enabled': 0,
  'security.remote_settings.crlite_filters.enabled': false,
  'network.proxy.type': 1,
  'network.proxy.http': '127.0.0.1',
  'network.proxy.http_port': trap,
  'network.proxy.ssl': '127.0.0.1',
  'network.proxy.ssl_port': trap,
  'network.proxy.socks_remote_dns': true,
  // The first run's pages and dialogs.
  'browser.aboutwelcome.enabled': false,
  'datareporting.policy.firstRunURL': '',
  'browser.startup.homepage_override.mstone': 'ignore',
});

// Starts Debian's Firefox ESR (FIREFOX, else firefox-esr or firefox on PATH)
// through WebDriver BiDi on the display that DISPLAY names: headless, it
// gets no WebGL on a machine without a GPU. Its profile, home and temporary
// files are in a fresh folder in the temporary folder, removed on close;
// its requests for any host other than this one go to a trap (firefoxPrefs),
// and strays lists them: "METHOD URL". prefs are set in its profile as well.
export async function launchFirefox({prefs = {}} = {}) {
  if (!process.env.DISPLAY) throw new Error('Firefox needs DISPLAY set');
  const strays = [];
  const trap = createServer((req, res) => {
    strays.push(`${req.method} ${req.url}`);
    res.writeHead(403).end();
  });
  trap.on('connect', (req, socket) => {
    strays.push(`CONNECT ${req.url}`);
    socket.destroy();
  });
  await new Promise(ok => trap.listen(0, '127.0.0.1', ok));
  const root = mkdtempSync(join(tmpdir(), 'tumbrix-firefox-'));
  const profile = join(root, 'profile'), home = join(root, 'home');
  for (const dir of [profile, home, join(root, 'tmp')]) mkdirSync(dir);
  const env = {
    ...process.env, HOME: home, TMPDIR: join(root, 'tmp'),
    XDG_CACHE_HOME: join(home, 'cache'), XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'), XDG_STATE_HOME: join(home, 'state'),
    MOZ_CRASHREPORTER_DISABLE: '1', MOZ_REMOTE_SETTINGS_DEVTOOLS: '1',
  };
  delete env.WAYLAND_DISPLAY;
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: process.env.FIREFOX || onPath('firefox-esr', 'firefox'),
      headless: false,
      args: ['--no-remote'],
      env,
      userDataDir: profile,
      extraPrefsFirefox: {...firefoxPrefs(trap.address().port), ...prefs},
      defaultViewport: null,
      protocolTimeout: 60000,
    });
  } catch (e) {
    trap.close();
    rmSync(root, {recursive: true, force: true});
    throw e;
  }
  const close = async () => {
    try {
      await browser.close();
    } finally {
      await new Promise(ok => {
        trap.close(ok);
        trap.closeAllConnections();
      });
      rmSync(root, {recursive: true, force: true});
    }
  };
  return {browser, close, strays};
}

// The engines the browser tests run in, by name.
export const launchers = {chromium: launchChromium, firefox: launchFirefox};

// The viewport the tests open the page in unless told otherwise: wide and
// just high enough that the table shows at the game's window size,
// 500 by 500 CSS pixels.
export const defaultViewport = {width: 900, height: 516};

// Screens of every kind, each with the table's shown size in device pixels
// (its CSS size times the ratio): a phone at ratio 2.625 (the table 344 CSS
// pixels), a tablet at 2 (752), a 1280 x 800 desktop window at 1 (784), a
// window at 2 (584), one whose table is 501 CSS pixels at 1.5, 751.5 device
// pixels, which the browser shows in a pixel more or less; all of them
// emulated in the page, and a ratio of 1.5 that the browser itself has
// (browserArgs, for a browser of its own), where the page lays out in
// device pixels and learns their exact count from the browser.
export const screens = [
  {name: 'a phone at ratio 2.625', device: 903,
   viewport: {width: 360, height: 740, deviceScaleFactor: 2.625,
              isMobile: true, hasTouch: true}},
  {name: 'a tablet at ratio 2', device: 1504,
   viewport: {width: 768, height: 1024, deviceScaleFactor: 2, isMobile: true,
              hasTouch: true}},
  {name: 'a 1280 x 800 desktop window', device: 784,
   viewport: {width: 1280, height: 800, hasTouch: true}},
  {name: 'a window at ratio 2', device: 1168,
   viewport: {width: 900, height: 600, deviceScaleFactor: 2, hasTouch: true}},
  {name: 'a device size of 751.5 pixels', device: 751.5,
   viewport: {width: 900, height: 517, deviceScaleFactor: 1.5,
              hasTouch: true}},
  {name: 'a browser at ratio 1.5', device: 752,
   browserArgs: ['--force-device-scale-factor=1.5'],
   viewport: {width: 900, height: 517, deviceScaleFactor: 0, hasTouch: true}},
];

// With TUMBRIX_COVERAGE set, the parts of the game's script (tumbrix.js,
// the page's glue within it) that each page opened in Chromium ran, as
// puppeteer's JS coverage gives them ({url, ranges: [{start, end}]}),
// taken when the page closes or by takeCoverage().
const coverageTaken = [];
async function coverPage(page) {
  if (!process.env.TUMBRIX_COVERAGE || page.browser().protocol !== 'cdp') return;
  await page.coverage.startJSCoverage({resetOnNavigation: false});
  let taken = false;
  const take = async () => {
    if (taken || page.isClosed()) return;
    taken = true;
    const entries = await page.coverage.stopJSCoverage().catch(() => []);
    for (const e of entries) {
      if (/\/tumbrix\.js$/.test(new URL(e.url).pathname)) {
        coverageTaken.push({url: e.url, ranges: e.ranges});
      }
    }
  };
  page.takeCoverage = take;
  const close = page.close.bind(page);
  page.close = async (...a) => {
    await take();
    return close(...a);
  };
}

// The coverage taken since the last call, of pages closed since and of the
// open pages given, which it stops covering.
export async function takeCoverage(pages = []) {
  for (const page of pages) await page.takeCoverage?.();
  return coverageTaken.splice(0);
}

// Opens the page at url in a new tab of browser, with the viewport given
// (puppeteer's setViewport fields) and, when watch is given, its requests,
// page errors and console messages (with the page's address) pushed to
// watch's lists; then waits for the game's first frame (unless noGame).
// Counts the page's animation frame requests in window.framesAsked from the
// start, and the frames run for them in window.framesRun.
export async function openPage(browser, url, {
  viewport = defaultViewport, watch = null, noGame = false, javaScript = true,
} = {}) {
  const page = await browser.newPage();
  await coverPage(page);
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
    window.framesRun = 0;
    const ask = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = f => {
      window.framesAsked++;
      return ask(t => {
        window.framesRun++;
        f(t);
      });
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

// Where the table is on the page, in CSS pixels, and a window pixel's centre
// there: the game's window pixel (x, y) counts from the top left, 500
// across, whatever the buffer's size. WebDriver BiDi rounds a pointer's
// position to whole CSS pixels, so there at(x, y) is the whole CSS pixel
// nearest the centre that the page's glue takes for window pixel (x, y),
// where the table is shown large enough for one to exist, else the nearest;
// reach(x, y) is the window pixel that at(x, y) lands on ((x, y) itself in
// Chromium).
export async function tableBox(page) {
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return {x: r.x, y: r.y, width: r.width, height: r.height};
  });
  const centre = (start, size, p) => start + (p + 0.5) * size / 500;
  // As the glue takes a position: (clientX - left) * (width / shown).
  const landed = (start, size, c) => Math.floor((c - start) * (500 / size));
  const whole = (start, size, p) => {
    const c = Math.round(centre(start, size, p));
    const near = [c, c - 1, c + 1].filter(k => landed(start, size, k) === p)
        .sort((a, b) => Math.abs(a - centre(start, size, p)) -
                        Math.abs(b - centre(start, size, p)));
    return near.length ? near[0] : c;
  };
  const axes = [[box.x, box.width], [box.y, box.height]];
  if (page.browser().protocol === 'webDriverBiDi') {
    box.at = (...p) => axes.map(([start, size], i) => whole(start, size, p[i]));
    box.reach = (...p) => box.at(...p).map(
        (c, i) => landed(axes[i][0], axes[i][1], c));
  } else {
    box.at = (...p) =>
        axes.map(([start, size], i) => centre(start, size, p[i]));
    box.reach = (...p) => p;
  }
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

// How the native trace replays a record file (trace --replay FILE) or a
// shot link (trace --link LINK): its status (0 when the end matches the
// record's, 1 when not, 2 when it cannot be read), what it printed, and
// where the balls rest, as floats.
export function traceReplay(trace, option, value) {
  const run = spawnSync(trace, [option, value], {encoding: 'utf8'});
  const floats = /^as floats: (\S+) (\S+) (\S+) (\S+)$/m.exec(run.stdout);
  const [cx, cy, ox, oy] = floats ? floats.slice(1).map(Number) : [];
  return {status: run.status, out: run.stdout + run.stderr,
          cue: {x: cx, y: cy}, object: {x: ox, y: oy}};
}

// The main thread's task time so far, in seconds, through a CDP session;
// read() gives it. Null in a browser without the DevTools protocol.
export async function taskTime(page) {
  if (page.browser().protocol !== 'cdp') return null;
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  return {
    read: async () => (await cdp.send('Performance.getMetrics'))
        .metrics.find(m => m.name === 'TaskDuration').value,
    detach: () => cdp.detach(),
  };
}
