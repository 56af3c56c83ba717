// SPDX-License-Identifier: MIT
// What the browser checks' topic files (*.test.mjs, on node:test) share:
// test(), which runs one check standing alone, and the helpers more
// than one topic uses. run_checks.mjs runs the files; each file runs its
// checks one after another, in a browser of its own on a server of its own.
//
// The run's settings come from the environment, which run_checks.mjs sets:
// TUMBRIX_SITE (the built site), TUMBRIX_TRACE (the native trace, which
// the page's shots are held to), TUMBRIX_ENGINE (chromium or firefox);
// WEB_TESTS, a regular expression, picks checks by name; with
// WEB_STOP_AT_FAILURE set, a file runs no check after one has failed.
//
// Each check gets fresh pages (open()) and browsers (otherBrowser()),
// closed when it ends however it ends, and is held to a quiet page of its
// own: when its body has passed, no request of its pages or its browsers
// left 127.0.0.1, no page of its had an error, and none said a warning or
// an error on its console (but a page without the wasm type, which is told
// it loads the slower way).

import {appendFileSync, writeFileSync} from 'node:fs';
import {basename, join, resolve} from 'node:path';
import {test as nodeTest} from 'node:test';

import {serve} from '../../../web/serve.mjs';
import {
  atRest, balls, counters, defaultViewport, launchers, openPage, PNG,
  sleep, stalled, tableBox, takeCoverage, traceRest, until,
} from './harness.mjs';

export const site = resolve(process.env.TUMBRIX_SITE ?? '');
export const trace = process.env.TUMBRIX_TRACE;
export const engine = process.env.TUMBRIX_ENGINE ?? 'chromium';
if (!process.env.TUMBRIX_SITE || !trace || !Object.hasOwn(launchers, engine)) {
  throw new Error('the browser checks run through run_checks.mjs, which ' +
                  'sets TUMBRIX_SITE, TUMBRIX_TRACE and TUMBRIX_ENGINE');
}
export const inChromium = engine === 'chromium';

export function check(ok, message) {
  if (!ok) throw new Error(message);
}

// The file's browser and server, started for its first check: the page's
// origin and the browser, which the checks' pages open in unless told
// otherwise.
export let browser = null;
export let origin = null;
let started = null;
let server = null, closeBrowser = null, mainStrays = [];

async function start() {
  server = (await serve(site, {port: 0})).server;
  origin = `http://127.0.0.1:${server.address().port}`;
  const b = await launchers[engine]();
  browser = b.browser;
  closeBrowser = b.close;
  mainStrays = b.strays ?? [];
  const name = `${inChromium ? 'Chromium' : 'Firefox'} ` +
      (await browser.version()).replace(/^.*\//, '');
  // For run_checks.mjs's summary line.
  console.log(`browser: ${name}`);
}

// The running check's own: every request, page error and console message
// of its pages (watch), its tabs and its other browsers.
let current = null;
export const watched = () => current.watch;

// Opens the game in a new tab; returns the tab and the table's place on it.
export async function open({viewport = defaultViewport, path = '/', url,
                            inBrowser, noGame = false, javaScript = true} = {}) {
  const page = await openPage(inBrowser ?? browser, url ?? origin + path,
                              {viewport, watch: current.watch, noGame,
                               javaScript});
  current.pages.push(page);
  current.opened++;
  return {page, box: await tableBox(page)};
}

// A browser of the check's own, with launch options of its engine's
// launcher; closed when the check ends.
export async function otherBrowser(options) {
  const b = await launchers[engine](options);
  current.browsers.push(b);
  return b.browser;
}

// A tab the check opened otherwise, to close when it ends.
export const ownPage = page => current.pages.push(page);

// The check's quiet page: nothing left the host, no page error, a quiet
// console.
function quiet(c) {
  const away = [
    ...mainStrays.slice(c.strays), ...c.browsers.flatMap(b => b.strays ?? []),
    ...c.watch.requests.filter(u => !/^(http:\/\/127\.0\.0\.1:|data:)/.test(u)),
  ];
  const said = c.watch.console
      .filter(m => !new URL(m.url).pathname.startsWith('/plain/'))
      .map(m => m.text).filter(t => /^(warn|warning|error): /.test(t));
  check(!away.length && !c.watch.pageErrors.length && !said.length,
        'no request leaves 127.0.0.1, no page error, a quiet console: ' +
            `${away.slice(0, 5).join(' ')} ` +
            `${c.watch.pageErrors.slice(0, 5).join(' | ')} ` +
            `${said.slice(0, 5).join(' | ')}`);
  check(!c.opened || c.watch.requests.length,
        'the check\'s pages made no request that was seen');
}

// With TUMBRIX_COVERAGE naming a folder, each check writes there what its
// pages ran of the game's script: a JSON file {name, file, ranges: [[start,
// end], ...]}, character offsets into tumbrix.js, merged.
const coverage = process.env.TUMBRIX_COVERAGE;
let covered = 0;
async function cover(name, c) {
  const open = c.pages.filter(p => !p.isClosed());
  const all = (await takeCoverage(open)).flatMap(e => e.ranges)
      .map(r => [r.start, r.end]).sort((a, b) => a[0] - b[0]);
  const ranges = [];
  for (const [s, e] of all) {
    const last = ranges[ranges.length - 1];
    if (last && s <= last[1]) {
      last[1] = Math.max(last[1], e);
    } else {
      ranges.push([s, e]);
    }
  }
  const file = basename(process.argv[1]);
  writeFileSync(join(coverage, `${file}-${++covered}.json`),
                JSON.stringify({name, file, ranges}));
}

const only = process.env.WEB_TESTS && new RegExp(process.env.WEB_TESTS);
let failedOne = false;

// A check named name: body() runs with fresh pages of its own; chromiumOnly,
// where it needs what only Chromium has, says what, and Firefox skips it.
export function test(name, body, {chromiumOnly} = {}) {
  if (only && !only.test(name)) return;
  const skip = chromiumOnly && !inChromium && `Chromium only (${chromiumOnly})`;
  nodeTest(name, {skip}, async () => {
    check(!(failedOne && process.env.WEB_STOP_AT_FAILURE),
          'not run: a check before it failed');
    started ??= start();
    await started;
    current = {watch: {requests: [], pageErrors: [], console: []}, pages: [],
               opened: 0, browsers: [], strays: mainStrays.length};
    const c = current;
    try {
      await body();
      quiet(c);
    } catch (e) {
      failedOne = true;
      // Told at once to run_checks.mjs, which hears of a file's checks
      // only once the files before it have ended.
      if (process.env.TUMBRIX_WEB_FAILURES) {
        appendFileSync(process.env.TUMBRIX_WEB_FAILURES,
                       `${JSON.stringify({name, message: e.message})}\n`);
      }
      throw e;
    } finally {
      if (coverage) await cover(name, c);
      for (const page of c.pages) {
        if (!page.isClosed()) await page.close().catch(() => {});
      }
      for (const b of c.browsers) await b.close().catch(() => {});
      current = null;
    }
  });
}

nodeTest.after(async () => {
  if (started) {
    await started.catch(() => {});
    await closeBrowser?.();
    server?.close();
    server?.closeAllConnections();
  }
  if (endings) {
    // For run_checks.mjs's summary line.
    console.log(`endings: ${worstOff} ${sameBits} ${endings}`);
  }
});

// --- what a player sees ------------------------------------------------------

// The viewport as the screen shows it, in device pixels, and the table in
// it: its drawing buffer's size, and where its top left device pixel is (its
// CSS place times the ratio). dev(x, y) is the colour of the table's device
// pixel (x, y) from its top left, outside the table too; at(x, y) the one
// under window pixel coordinates (x, y), 500 across. (Captured within the
// viewport: a capture beyond it lays the page out in a taller one.)
export async function frame(g) {
  const png = await g.page.screenshot(
      {type: 'png', captureBeyondViewport: false});
  const img = PNG.sync.read(png);
  const {size, ratio} = await g.page.evaluate(() => ({
    size: document.getElementById('canvas').width, ratio: devicePixelRatio,
  }));
  const left = Math.round(g.box.x * ratio), top = Math.round(g.box.y * ratio);
  const scale = size / 500;
  const dev = (x, y) => {
    const i = ((top + y) * img.width + left + x) * 4;
    return [img.data[i], img.data[i + 1], img.data[i + 2]];
  };
  const at = (x, y) => dev(Math.floor(x * scale), Math.floor(y * scale));
  return {img, size, ratio, scale, dev, at};
}

// The aim line's white.
export const isLine = ([r, g, b]) => r === 255 && g === 255 && b === 255;
// The table's green, which rounds 0.7 to 178 or 179.
export const isTable = ([r, g, b]) =>
  r === 0 && (g === 178 || g === 179) && b === 0;
export const isRed = ([r, g, b]) => r === 255 && g === 0 && b === 0;

// The cue ball's centre in window pixels: table (-50, -50).
export const cueCentre = [125, 375];

// A table unit's share of a window pixel: a pixel is 0.4 units.
export const pixel = 200 / 500;

// The line's device pixel farthest from the cue ball's centre, in window
// pixels, and how far it is (the cue ball's own white reaches 25).
export async function aimEnd(g) {
  const f = await frame(g);
  let far = null, best = 0;
  for (let y = 0; y < f.size; y++) {
    for (let x = 0; x < f.size; x++) {
      if (!isLine(f.dev(x, y))) continue;
      const p = [(x + 0.5) / f.scale, (y + 0.5) / f.scale];
      const d = Math.hypot(p[0] - cueCentre[0], p[1] - cueCentre[1]);
      if (d > best) best = d, far = p.map(Math.floor);
    }
  }
  return {far, best};
}

// Checks that the aim line ends under end (window pixels), within three
// window pixels or one and a half shown pixels, whichever is more.
export async function checkAim(g, end, what) {
  const {far} = await aimEnd(g);
  check(far, `${what}: no aim line`);
  const margin = Math.max(3, 1.5 * 500 / g.box.width);
  const off = Math.hypot(far[0] - end[0], far[1] - end[1]);
  check(off <= margin, `${what}: the line ends at ${far}, not ${end}`);
}

// Where a ball shows on a line of device pixels through its centre, from
// before(0) to before(length - 1) of the table's: the run of the ball's
// colour and the pixels between it and the table's green on either side,
// which blend the two.
function acrossBall(length, pixelAt, isBall) {
  const ball = [];
  for (let i = 0; i < length; i++) if (isBall(pixelAt(i))) ball.push(i);
  if (!ball.length) return null;
  const first = ball[0], last = ball[ball.length - 1];
  let before = 0, after = 0;
  while (first - before > 0 && !isTable(pixelAt(first - before - 1))) before++;
  while (last + after < length - 1 && !isTable(pixelAt(last + after + 1))) {
    after++;
  }
  return {across: last - first + 1, runs: ball.length === last - first + 1,
          blended: Math.max(before, after)};
}

// Checks the frame on the screen against the game: the table the buffer's
// size in device pixels where it starts (a table whose device size is not
// whole shows a pixel more or less), both balls where the game has them and
// their edges sharp: on the lines of device pixels through each centre, one
// run of the ball's colour no more than one blended pixel from the green,
// as wide as high and as wide as the ball.
export async function checkShown(g, what) {
  const f = await frame(g);
  const background = ([r, g, b]) => r === 0x20 && g === 0x20 && b === 0x20;
  const middle = f.size >> 1;
  for (const [dir, at] of [['across', i => f.dev(i, middle)],
                           ['down', i => f.dev(middle, i)]]) {
    let first = -3, last = f.size + 2;
    while (first < 3 && background(at(first))) first++;
    while (last > f.size - 4 && background(at(last))) last--;
    check(Math.abs(first) <= 1 && Math.abs(last - (f.size - 1)) <= 1 &&
              isTable(at(first + 1)) && isTable(at(last - 1)),
          `${what}: ${dir}, the table from device pixel ${first} to ${last} ` +
              `of a ${f.size} buffer`);
  }
  const b = await balls(g.page);
  const diameter = 20 / pixel * f.scale;
  for (const [name, isBall] of [['cue', isLine], ['object', isRed]]) {
    const centre = [Math.floor((b[name].x + 100) / pixel * f.scale),
                    Math.floor((100 - b[name].y) / pixel * f.scale)];
    const row = acrossBall(f.size, i => f.dev(i, centre[1]), isBall);
    const column = acrossBall(f.size, i => f.dev(centre[0], i), isBall);
    check(row && column,
          `${what}: the ${name} ball is not at (${centre}) of ${f.size}`);
    for (const [dir, r] of [['across', row], ['down', column]]) {
      check(r.runs && r.blended <= 1 && Math.abs(r.across - diameter) <= 2,
            `${what}: ${dir} the ${name} ball, ${r.across} device pixels ` +
                `for ${diameter.toFixed(1)}, ${r.blended} blended` +
                (r.runs ? '' : ', broken'));
    }
    check(Math.abs(row.across - column.across) <= 1,
          `${what}: the ${name} ball ${row.across} wide, ` +
              `${column.across} high`);
  }
  return f;
}

// The buffer's size, and the window's as the game's GLUT tells it.
const sizesNow = g => g.page.evaluate(() => {
  const c = document.getElementById('canvas');
  const r = c.getBoundingClientRect();
  return {width: c.width, height: c.height, shown: r.width * devicePixelRatio,
          shownHigh: r.height * devicePixelRatio,
          window: [0, 1].map(Module._tumbrix_window_size)};
});

// Checks the buffer against the canvas's shown size in device pixels, and
// that the game's window stays 500 by 500.
export async function checkBuffer(g, what) {
  const z = await sizesNow(g);
  check(Math.abs(z.width - z.shown) <= 0.5 &&
            Math.abs(z.height - z.shownHigh) <= 0.5,
        `${what}: a buffer of ${z.width} x ${z.height} for ${z.shown} x ` +
            `${z.shownHigh} device pixels`);
  check(z.window[0] === 500 && z.window[1] === 500,
        `${what}: the game's window ${z.window[0]} x ${z.window[1]}`);
  return z;
}

// --- input -------------------------------------------------------------------

// Moves the mouse to window pixel p.
export const moveTo = (g, p, steps = 1) =>
  g.page.mouse.move(...g.box.at(...p), {steps});

// A left drag from one window pixel to another, released there.
export async function shoot(g, from, to) {
  await moveTo(g, from);
  await g.page.mouse.down();
  await moveTo(g, to, 5);
  await g.page.mouse.up();
}

// A CDP session's touch screen: fingers as lists of [id, window pixel]. In
// Firefox, WebDriver BiDi's fingers (puppeteer's touch screen), one action
// a finger, which cannot cancel.
export async function touchScreen(g) {
  if (!inChromium) return bidiTouchScreen(g);
  const cdp = await g.page.createCDPSession();
  const points = fingers => fingers.map(
      ([id, p]) => ({id, ...Object.fromEntries(
          ['x', 'y'].map((k, i) => [k, g.box.at(...p)[i]]))}));
  const send = (type, fingers = []) => cdp.send(
      'Input.dispatchTouchEvent', {type, touchPoints: points(fingers)});
  return {
    start: fingers => send('touchStart', fingers),
    move: fingers => send('touchMove', fingers),
    // Lifts the fingers given, or every finger.
    end: (fingers = []) => send('touchEnd', fingers),
    cancel: () => send('touchCancel'),
    detach: () => cdp.detach(),
  };
}

function bidiTouchScreen(g) {
  const down = new Map();  // id: the finger's handle
  const at = p => g.box.at(...p);
  return {
    // Presses the fingers given that are not down yet.
    start: async fingers => {
      for (const [id, p] of fingers) {
        if (down.has(id)) continue;
        down.set(id, await g.page.touchscreen.touchStart(...at(p)));
      }
    },
    move: async fingers => {
      for (const [id, p] of fingers) await down.get(id).move(...at(p));
    },
    end: async (fingers = [...down.keys()].map(id => [id])) => {
      for (const [id] of fingers) {
        await down.get(id).end();
        down.delete(id);
      }
    },
    cancel: () => {
      throw new Error('WebDriver BiDi cannot cancel a touch');
    },
    detach: async () => {},
  };
}

// A phone's viewport.
export const phone = {width: 390, height: 844, deviceScaleFactor: 3,
                      isMobile: true, hasTouch: true};

// The page at sizes from a phone to a wide window; helpShown where the
// how-to-play lines show whole beside the table.
export const sizes = [
  {name: 'default', viewport: defaultViewport},
  {name: 'default at ratio 2', viewport: {...defaultViewport, deviceScaleFactor: 2}},
  {name: 'default at ratio 3', viewport: {...defaultViewport, deviceScaleFactor: 3}},
  {name: '320 x 568 phone', viewport: {...phone, width: 320, height: 568, deviceScaleFactor: 2}},
  {name: '390 x 844 phone', viewport: phone},
  {name: '844 x 390 phone in landscape', viewport: {...phone, width: 844, height: 390}, helpShown: true},
  {name: '400 x 400', viewport: {width: 400, height: 400}},
  {name: '1280 x 720', viewport: {width: 1280, height: 720}, helpShown: true},
  {name: '1000 x 300', viewport: {width: 1000, height: 300}, helpShown: true},
];

// --- where shots end ---------------------------------------------------------

// The largest distance between where the page and the trace rested a ball,
// in table units, over the file's checks; and how many endings were the
// same to the bit, of how many.
let worstOff = 0, sameBits = 0, endings = 0;

// Waits for both balls to rest and checks them against the trace's drag.
export async function restsAsTraced(g, from, to, what) {
  const want = traceRest(trace, from, to);
  // The trace rests the balls want.ticks milliseconds of the game's clock
  // after the release, which came before this reading; long after that a
  // ball that still moves will not rest as traced.
  const clock = () => g.page.evaluate(() => Module.tumbrixPlatform.now());
  const released = await clock();
  const rest = await atRest(g.page, `${what}: both balls to rest`, async () => {
    const late = await clock() - released - want.ticks;
    return late > 5000 && `a ball moves ${late} ms after the trace rests it`;
  });
  endings++;
  if (['cue', 'object'].every(
          n => rest[n].x === Math.fround(want[n].x) &&
              rest[n].y === Math.fround(want[n].y))) {
    sameBits++;
  }
  for (const name of ['cue', 'object']) {
    const off = Math.hypot(rest[name].x - want[name].x,
                           rest[name].y - want[name].y);
    worstOff = Math.max(worstOff, off);
    check(off <= pixel,
          `${what}: the ${name} ball rests at (${rest[name].x}, ` +
              `${rest[name].y}), the trace at (${want[name].x}, ` +
              `${want[name].y})`);
  }
  return {rest, want};
}

// Waits for the cue ball to pass y on its way up the table; fails at once
// when the balls rest first or the game stalls.
export function cuePast(g, y) {
  return until(`the cue ball past y = ${y}`,
               async () => (await balls(g.page)).cue.y > y, {stop: async () =>
                 (await stalled(g.page)) ??
                 (!(await counters(g.page)).moving && 'the balls rest first')});
}

// --- the page's work ---------------------------------------------------------

// The counters' changes over ms milliseconds.
export async function work(g, ms) {
  const a = await counters(g.page);
  await sleep(ms);
  const b = await counters(g.page);
  return Object.fromEntries(
      Object.keys(a).filter(k => k !== 'moving').map(k => [k, b[k] - a[k]]));
}
export const none = w => Object.values(w).every(v => v === 0);

// Hides the page as minimising its window does (in Chromium) or another tab
// in front of it does (in Firefox, whose WebDriver BiDi cannot minimise),
// or shows it again.
export async function setHidden(g, hidden) {
  if (inChromium) {
    const cdp = await g.page.createCDPSession();
    const {windowId} = await cdp.send('Browser.getWindowForTarget');
    const windowState = hidden ? 'minimized' : 'normal';
    await cdp.send('Browser.setWindowBounds',
                   {windowId, bounds: {windowState}});
    await cdp.detach();
  } else if (hidden) {
    g.cover = await g.page.browser().newPage();
    ownPage(g.cover);
  } else {
    await g.cover.close();
    await g.page.bringToFront();
  }
  const want = hidden ? 'hidden' : 'visible';
  await until(`the page ${want}`, () => g.page.evaluate(
      w => document.visibilityState === w, want));
}

// --- the game's end ----------------------------------------------------------

// The ended state's text, where it shows.
export async function ended(g) {
  return g.page.evaluate(() => {
    const e = document.getElementById('ended');
    return !e.hidden && e.getBoundingClientRect().width > 0 && e.innerText;
  });
}

// Waits for the ended state after a q, whose key press the page has handled
// by the time it is pressed: the game has ended then, or it goes on.
export const endedByQ = g => until('the ended state', () => ended(g), {
  stop: async () => !(await g.page.evaluate(
      () => Module.tumbrixPlatform.ended)) && 'the game goes on after q',
});

// The accessibility tree's node for a selector: its role and name. Null in
// Firefox: the tree comes through the DevTools protocol.
export async function accessible(g, selector) {
  if (!inChromium) return null;
  const node = await g.page.accessibility.snapshot(
      {root: await g.page.$(selector), interestingOnly: false});
  return {role: node?.role, name: node?.name};
}

// Ends the game with q, then uses the Play again button (how: 'click', or
// a key pressed with the button focused) and waits for the new game's first
// frame; checks the new game opens with the balls at rest where they start.
// what names the case in messages.
export async function playAgain(g, how, what = how) {
  await g.page.keyboard.press('q');
  await until(`${what}: the ended state`, () => ended(g));
  const button = await accessible(g, '#play-again');
  check(!button || button.role === 'button' && button.name === 'Play again',
        `${what}: the button is ${button?.role} "${button?.name}"`);
  const focused = await g.page.evaluate(() => document.activeElement.id);
  check(focused === 'play-again', `${what}: the focus is on "${focused}"`);
  const reloaded = g.page.waitForNavigation({waitUntil: 'load'});
  if (how === 'click') {
    await g.page.click('#play-again');
  } else {
    // WebDriver BiDi knows the space bar by its character alone.
    await g.page.keyboard.press(how === 'Space' ? ' ' : how);
  }
  await reloaded;
  await until(`${what}: the new game's first frame`, () => g.page.evaluate(
      () => window.Module?.tumbrixPlatform?.frames > 0));
  await g.page.evaluate(() => Module._tumbrix_ticks());
  check(!(await ended(g)), `${what}: the ended state shows in the new game`);
  const b = await balls(g.page);
  check(b.cue.x === -50 && b.cue.y === -50 && b.cue.vx === 0 &&
            b.cue.vy === 0 && b.object.x === 0 && b.object.y === 0 &&
            b.object.vx === 0 && b.object.vy === 0,
        `${what}: the new game opens with ${JSON.stringify(b)}`);
  g.box = await tableBox(g.page);
}

// --- shot links and records --------------------------------------------------

// The address's fragment, without its '#'; the page's message.
export const linkOf = page => page.evaluate(() => location.hash.slice(1));
export const pageSays = page => page.evaluate(
    () => document.getElementById('page-message').textContent);

// Drops a file with that name and text on the table.
export const dropFile = (page, name, text) => page.evaluate((name, text) => {
  const data = new DataTransfer();
  data.items.add(new File([text], name, {type: 'text/plain'}));
  document.getElementById('canvas').dispatchEvent(new DragEvent(
      'drop', {dataTransfer: data, bubbles: true, cancelable: true}));
}, name, text);

// Checks that both balls rest where want says, to the bit (either may be
// the trace's floats, printed to 9 digits).
export function sameBallsBits(rest, want, what) {
  const f = Math.fround;
  for (const name of ['cue', 'object']) {
    check(f(rest[name].x) === f(want[name].x) &&
              f(rest[name].y) === f(want[name].y),
          `${what}: the ${name} ball rests at (${rest[name].x}, ` +
              `${rest[name].y}), not (${want[name].x}, ${want[name].y})`);
  }
}

// A shot long enough to still move a second on, from the cue ball's centre.
export const longShot = [25, 475];
