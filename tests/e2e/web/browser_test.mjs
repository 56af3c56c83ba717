// SPDX-License-Identifier: MIT
// Plays the browser build in headless Chromium, served from 127.0.0.1 by
// web/serve.mjs, and checks what a player sees and what the page does: the
// page at every size from a phone to a wide window, the pixels of the first
// frame, a drawing buffer of the table's device size on every screen, sharp
// and redrawn at once on a resize, aiming and shooting with a mouse, a
// finger and a pen, where shots end, the page's work at rest and while
// hidden, a wall clock that steps, ending the game and playing again, keys
// and buttons that do nothing, the table's accessible name, no WebGL and no
// JavaScript, installing the page and playing it offline, a server that
// knows no wasm type, a clean console, and that no request leaves the host.
//
// Where a shot ends is checked against the native trace (NATIVE_TRACE
// --drag), which plays the same drag with one tick a millisecond: the page
// must rest both balls within a pixel of it. The balls are read through
// the functions the page's glue exports for its tests; what a player sees
// (the first frame, the balls' edges, the aim line) from screenshots, in
// device pixels. Every wait has a
// generous deadline; no check depends on speed.
//
// Shot links and records are checked against the native trace too (--link,
// --replay, and --record for the desktop's record): to the bit.
//
// Usage: node browser_test.mjs SITE_DIR NATIVE_TRACE [chromium|firefox]
//        (prints "web: N passed, M failed in BROWSER VERSION", and how
//        many checks it left to Chromium)
// WEB_TESTS, a regular expression, picks tests by name. The same checks
// play in Firefox (on the display DISPLAY names), driven through WebDriver
// BiDi; a check that needs what only Chromium offers (its DevTools protocol)
// says so, and why, in its entry's chromiumOnly, and Firefox skips it.
// WEB_STOP_AT_FAILURE set stops them at the first that fails.

import {execFileSync} from 'node:child_process';
import {cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';

import {serve} from '../../../web/serve.mjs';
import {
  atRest, balls, commandLine, counters, defaultViewport, firstFrame,
  launchers, openPage, PNG, repo, screens, sleep, stalled, tableBox, taskTime,
  traceReplay,
  traceRest, until,
} from './harness.mjs';

const [siteArg, trace, engine = 'chromium'] = commandLine(
    'usage: node browser_test.mjs SITE_DIR NATIVE_TRACE [chromium|firefox]',
    {min: 2, max: 3,
     valid: a => a.length < 3 || Object.hasOwn(launchers, a[2])});
const site = resolve(siteArg);
const inChromium = engine === 'chromium';

// Every request, page error and console message of every page.
const watch = {requests: [], pageErrors: [], console: []};
const served = [];  // every path asked of the server
const {server, origin} =
    await serve(site, {port: 0, onRequest: req => served.push(req.url)});
// Every browser launched, whose requests for other hosts the last check
// looks at.
const launched = [];
async function launch(options) {
  const b = await launchers[engine](options);
  launched.push(b);
  return b;
}
const {browser, close} = await launch();
const browserName = `${inChromium ? 'Chromium' : 'Firefox'} ` +
    (await browser.version()).replace(/^.*\//, '');

// --- helpers -----------------------------------------------------------------

function check(ok, message) {
  if (!ok) throw new Error(message);
}

// The browsers and tabs the running test opened; closed when it ends,
// however it ends.
let openPages = [];
let openBrowsers = [];

// Opens the game in a new tab; returns the tab and the table's place on it.
async function open({viewport = defaultViewport, path = '/', url, inBrowser,
                     noGame = false, javaScript = true} = {}) {
  const page = await openPage(inBrowser ?? browser, url ?? origin + path,
                              {viewport, watch, noGame, javaScript});
  openPages.push(page);
  return {page, box: await tableBox(page)};
}

async function otherBrowser(options) {
  const b = await launch(options);
  openBrowsers.push(b);
  return b.browser;
}

// The viewport as the screen shows it, in device pixels, and the table in
// it: its drawing buffer's size, and where its top left device pixel is (its
// CSS place times the ratio). dev(x, y) is the colour of the table's device
// pixel (x, y) from its top left, outside the table too; at(x, y) the one
// under window pixel coordinates (x, y), 500 across. (Captured within the
// viewport: a capture beyond it lays the page out in a taller one.)
async function frame(g) {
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
const isLine = ([r, g, b]) => r === 255 && g === 255 && b === 255;

// The cue ball's centre in window pixels: table (-50, -50).
const cueCentre = [125, 375];

// The line's device pixel farthest from the cue ball's centre, in window
// pixels.
async function aimEnd(g) {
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
async function checkAim(g, end, what) {
  const {far} = await aimEnd(g);
  check(far, `${what}: no aim line`);
  const margin = Math.max(3, 1.5 * 500 / g.box.width);
  const off = Math.hypot(far[0] - end[0], far[1] - end[1]);
  check(off <= margin, `${what}: the line ends at ${far}, not ${end}`);
}

// Moves the mouse to window pixel p.
const moveTo = (g, p, steps = 1) => g.page.mouse.move(...g.box.at(...p), {steps});

// A left drag from one window pixel to another, released there.
async function shoot(g, from, to) {
  await moveTo(g, from);
  await g.page.mouse.down();
  await moveTo(g, to, 5);
  await g.page.mouse.up();
}

// The largest distance between where the page and the trace rested a ball,
// in table units, over the run (a pixel is 0.4 units); and how many endings
// were the same to the bit, of how many.
let worstOff = 0, sameBits = 0, endings = 0;
const pixel = 200 / 500;

// Waits for both balls to rest and checks them against the trace's drag.
async function restsAsTraced(g, from, to, what) {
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

// A CDP session's touch screen: fingers as lists of [id, window pixel]. In
// Firefox, WebDriver BiDi's fingers (puppeteer's touch screen), one action
// a finger, which cannot cancel.
async function touchScreen(g) {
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

// What the page shows of its scrolling and zoom.
const viewState = g => g.page.evaluate(
    () => [scrollX, scrollY, visualViewport.scale, visualViewport.offsetLeft,
           visualViewport.offsetTop].join(' '));

// The pointer types of the canvas's pointer events, recorded in the page.
const recordPointerTypes = g => g.page.evaluate(() => {
  window.pointerTypes = new Set();
  document.getElementById('canvas').addEventListener(
      'pointerdown', e => pointerTypes.add(e.pointerType));
});

const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
               hasTouch: true};

// --- the tests ---------------------------------------------------------------

const tests = [];
// A check; chromiumOnly, where it needs what only Chromium has, says what.
const test = (name, body, {chromiumOnly} = {}) =>
  tests.push({name, body, chromiumOnly});

const sizes = [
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

test('the page at every size: the table whole, square and as large as fits; ' +
     'a drawing buffer of its shown size; no horizontal scroll', async () => {
  for (const s of sizes) {
    const g = await open({viewport: s.viewport});
    const p = await g.page.evaluate(() => {
      const c = document.getElementById('canvas');
      const help = document.getElementById('how-to-play');
      return {
        title: document.title, w: c.width, h: c.height, ratio: devicePixelRatio,
        vw: innerWidth, vh: innerHeight,
        scrollW: document.documentElement.scrollWidth,
        clientW: document.documentElement.clientWidth,
        help: help.innerText, helpBottom: help.getBoundingClientRect().bottom,
        ended: !document.getElementById('ended').hidden,
      };
    });
    const b = g.box, at = `at ${s.name}`;
    check(p.title === 'Tumbrix', `title ${p.title}`);
    check(p.w === p.h && Math.abs(p.w - b.width * p.ratio) <= 0.5,
          `drawing buffer ${p.w} x ${p.h} for ${b.width} CSS pixels at ` +
              `ratio ${p.ratio} ${at}`);
    check(Math.abs(b.width - b.height) < 0.5, `shown ${b.width} x ${b.height} ${at}`);
    check(b.x >= 0 && b.y >= 0 && b.x + b.width <= p.vw &&
              b.y + b.height <= p.vh,
          `the table at (${b.x}, ${b.y}), ${b.width} wide, is not whole in ` +
              `${p.vw} x ${p.vh} ${at}`);
    check(b.width >= Math.min(p.vw, p.vh) - 40,
          `the table ${b.width} wide in ${p.vw} x ${p.vh} ${at}`);
    check(p.scrollW <= p.clientW, `${p.scrollW} wide in ${p.clientW} ${at}`);
    check(/left mouse button/.test(p.help) && /finger/.test(p.help) &&
              /\bq\b/.test(p.help),
          'the how-to-play lines');
    if (s.helpShown) {
      check(p.helpBottom <= p.vh, `how to play ends at ${p.helpBottom} ${at}`);
    }
    check(!p.ended, 'ended at the start');
    await g.page.close();
  }
});

test('the first frame has the desktop\'s pixels', async () => {
  const g = await open();
  check(g.box.width === 500 && g.box.height === 500,
        `the table shown ${g.box.width} x ${g.box.height}`);
  const f = await frame(g);
  const want = PNG.sync.read(readFileSync(join(repo, 'docs', 'screenshot.png')));
  let differ = 0, first = '';
  for (let y = 0; y < 500; y++) {
    for (let x = 0; x < 500; x++) {
      const i = (y * 500 + x) * 4;
      const w = [want.data[i], want.data[i + 1], want.data[i + 2]];
      const got = f.at(x, y);
      // The table's green rounds 0.7 to 179 here and to 178 there.
      const table = w[0] === 0 && w[1] === 178 && w[2] === 0;
      const same = table ? got[0] === 0 && got[1] >= 178 && got[1] <= 179 &&
              got[2] === 0 :
                           got.every((v, k) => v === w[k]);
      if (!same && !differ++) first = `(${x}, ${y}): ${got} not ${w}`;
    }
  }
  check(differ === 0, `${differ} pixels differ, first at ${first}`);
  await g.page.close();
});

test('at any size a drag aims exactly and shoots from where it was released',
     async () => {
  // Pressed on the cue ball's centre, the line ends where the pointer is;
  // the shot goes from where the drag is released.
  for (const s of sizes.filter(s => !s.viewport.hasTouch)) {
    const g = await open({viewport: s.viewport});
    // Where a pointer can be at this size (in Firefox, whole CSS pixels).
    const [press, end, release] =
        [cueCentre, [284, 200], [150, 350]].map(p => g.box.reach(...p));
    await moveTo(g, press);
    await g.page.mouse.down();
    await moveTo(g, end, 6);
    await sleep(100);
    // Firefox, showing the table on fewer device pixels than its buffer's,
    // blends the thin line's tip into the green: there the ending alone
    // checks the drag.
    const shown = g.box.width * (s.viewport.deviceScaleFactor ?? 1);
    if (inChromium || shown >= 500) await checkAim(g, end, `at ${s.name}`);
    await moveTo(g, release, 3);
    await g.page.mouse.up();
    await restsAsTraced(g, press, release, `at ${s.name}`);
    await g.page.close();
  }
});

// The table's green, which rounds 0.7 to 178 or 179.
const isTable = ([r, g, b]) => r === 0 && (g === 178 || g === 179) && b === 0;
const isRed = ([r, g, b]) => r === 255 && g === 0 && b === 0;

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
async function checkShown(g, what) {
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
async function checkBuffer(g, what) {
  const z = await sizesNow(g);
  check(Math.abs(z.width - z.shown) <= 0.5 &&
            Math.abs(z.height - z.shownHigh) <= 0.5,
        `${what}: a buffer of ${z.width} x ${z.height} for ${z.shown} x ` +
            `${z.shownHigh} device pixels`);
  check(z.window[0] === 500 && z.window[1] === 500,
        `${what}: the game's window ${z.window[0]} x ${z.window[1]}`);
  return z;
}

test('on every screen: the buffer at the table\'s device size, sharp balls, ' +
     'a white aim line a CSS pixel wide or more, a finger\'s shot where the ' +
     'trace ends it', async () => {
  // A browser started at a ratio of its own takes Chromium's switch.
  for (const s of screens.filter(s => inChromium || !s.browserArgs)) {
    const inBrowser = s.browserArgs &&
        await otherBrowser({extraArgs: s.browserArgs});
    const g = await open({viewport: s.viewport, inBrowser});
    const z = await checkBuffer(g, s.name);
    check(Math.abs(z.width - s.device) <= 0.5,
          `${s.name}: a buffer of ${z.width}, the table ${s.device} wide`);
    await checkShown(g, s.name);
    // A drag up the table from the cue ball's centre: the line straight up
    // from it. Across it, in every device row between the ball's rim and
    // the line's end: one run of white with green on either side, at most
    // one pixel each side blended with the green (none where the table's
    // device size is whole), its white, the blended pixels' share counted,
    // at least a CSS pixel wide.
    await moveTo(g, cueCentre);
    await g.page.mouse.down();
    await moveTo(g, [cueCentre[0], 150], 4);
    await sleep(100);
    const f = await frame(g);
    const x0 = Math.floor(cueCentre[0] * f.scale);
    const blendable = Number.isInteger(s.device) ? 0 : 1;
    let widest = 0, narrowest = Infinity;
    for (let y = Math.ceil(200 * f.scale); y < 330 * f.scale; y++) {
      const row = [];
      for (let x = x0 - 8; x <= x0 + 8; x++) row.push(f.dev(x, y));
      const first = row.findIndex(p => !isTable(p));
      const last = row.findLastIndex(p => !isTable(p));
      const line = row.slice(first, last + 1);
      const white = line.map(isLine);
      const core = white.indexOf(true), coreEnd = white.lastIndexOf(true);
      const shown = `row ${y}: ${line.map(p => p.join(',')).join(' ')}`;
      check(first > 0 && last < row.length - 1 && core >= 0 &&
                white.slice(core, coreEnd + 1).every(Boolean) &&
                core <= blendable && line.length - 1 - coreEnd <= blendable,
            `${s.name}: the aim line across ${shown}`);
      const width = line.reduce((w, [r]) => w + r / 255, 0);
      widest = Math.max(widest, width);
      narrowest = Math.min(narrowest, width);
    }
    check(narrowest >= f.ratio - 0.05 &&
              widest <= Math.max(f.ratio, f.scale) + 1.05,
          `${s.name}: the aim line ${narrowest.toFixed(2)} to ` +
              `${widest.toFixed(2)} device pixels wide at ratio ${f.ratio}, ` +
              `${f.scale} per window pixel`);
    // Released where it was pressed: a shot of speed 0. (A finger held
    // still while the frame is read may be taken for a long press.)
    await moveTo(g, cueCentre, 4);
    await g.page.mouse.up();
    const touch = await touchScreen(g);
    const to = [60, 430];
    await touch.start([[0, cueCentre]]);
    await touch.move([[0, [100, 420]]]);
    await touch.move([[0, to]]);
    await touch.end();
    await restsAsTraced(g, g.box.reach(...cueCentre), g.box.reach(...to),
                        `${s.name}: the finger's shot`);
    await checkShown(g, `${s.name}: at rest`);
    await touch.detach();
    await g.page.close();
  }
});

test('a drag straight across or straight down the table aims where the ' +
     'pointer is', async () => {
  // Every move changes one coordinate only.
  for (const end of [[200, 375], [125, 450]]) {
    const g = await open();
    await moveTo(g, cueCentre);
    await g.page.mouse.down();
    await moveTo(g, end, 5);
    await sleep(100);
    await checkAim(g, end, `dragged to ${end}`);
    await g.page.mouse.up();
    await restsAsTraced(g, cueCentre, end, `dragged to ${end}`);
    await g.page.close();
  }
});

// Counts, in the page, every change of the canvas's buffer size after which
// nothing was drawn before the task that made it ended: the cleared buffer
// would show.
const watchBlank = g => g.page.evaluate(() => {
  const c = document.getElementById('canvas');
  const gl = c.getContext('webgl');
  window.blankAfterResize = 0;
  let drawn = true;
  for (const f of ['drawArrays', 'drawElements']) {
    const own = gl[f].bind(gl);
    gl[f] = (...a) => {
      drawn = true;
      return own(...a);
    };
  }
  for (const k of ['width', 'height']) {
    const d = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, k);
    Object.defineProperty(c, k, {
      get() { return d.get.call(this); },
      set(v) {
        d.set.call(this, v);
        drawn = false;
        queueMicrotask(() => { if (!drawn) blankAfterResize++; });
      },
    });
  }
});

// Waits for the page's next frame to be laid out and painted: its resize
// observers have run.
const laidOut = g => g.page.evaluate(() => new Promise(
    ok => requestAnimationFrame(() => requestAnimationFrame(() => ok()))));

// A window resized, turned, zoomed to 125 % and put back, as the browser
// lays the page out each time.
const resizes = [
  {width: 700, height: 420}, {width: 420, height: 700},
  {width: 560, height: 336, deviceScaleFactor: 1.25}, defaultViewport,
];

test('a resize, a turn or a zoom redraws at once at the new size, while a ' +
     'ball moves and at rest; the shot ends as traced', async () => {
  const g = await open();
  await watchBlank(g);
  // Corner to corner: about 9 s of motion.
  const from = [5, 5], to = [495, 495];
  await shoot(g, from, to);
  for (const v of resizes) {
    await g.page.setViewport(v);
    await laidOut(g);
    check((await counters(g.page)).moving,
          'the balls stopped before the resizes');
    await checkBuffer(g, `moving, at ${JSON.stringify(v)}`);
  }
  await restsAsTraced(g, from, to, 'after the resizes');
  const rest = await balls(g.page);
  for (const v of resizes) {
    const c0 = await counters(g.page);
    await g.page.setViewport(v);
    await laidOut(g);
    g.box = await tableBox(g.page);
    await checkBuffer(g, `at rest, at ${JSON.stringify(v)}`);
    await checkShown(g, `at rest, at ${JSON.stringify(v)}`);
    const c1 = await counters(g.page);
    check(c1.ticks === c0.ticks && c1.clockReads === c0.clockReads &&
              !c1.moving,
          `at rest, a resize read the clock ${c1.clockReads - c0.clockReads} ` +
              `times and ran ${c1.ticks - c0.ticks} ticks`);
  }
  check(JSON.stringify(await balls(g.page)) === JSON.stringify(rest),
        'a resize at rest moved a ball');
  const blank = await g.page.evaluate(() => blankAfterResize);
  check(blank === 0, `${blank} buffer sizes left undrawn`);
  await g.page.close();
});

// Drags from the cue ball's centre, and the way the cue ball leaves.
const shots = [
  {name: 'a shot leaves opposite the drag and comes to rest', to: [125, 425],
   leaves: [0, 1]},
  {name: 'a shot bounces off the left wall', to: [175, 375], leaves: [-1, 0]},
  {name: 'the cue ball strikes the object ball', to: [75, 425], leaves: [1, 1]},
];
for (const s of shots) {
  test(`${s.name}, one tick a millisecond, where the trace rests it`,
       async () => {
    const g = await open();
    const t0 = (await counters(g.page)).ticks;
    await shoot(g, cueCentre, s.to);
    const {cue} = await balls(g.page);
    check(cue.vx * s.leaves[0] + cue.vy * s.leaves[1] > 0,
          `left at (${cue.vx}, ${cue.vy})`);
    const {want} = await restsAsTraced(g, cueCentre, s.to, s.name);
    // Every millisecond of the shot had its tick, and only those.
    const ticks = (await counters(g.page)).ticks - t0;
    check(Math.abs(ticks - want.ticks) <= 1,
          `${ticks} ticks, the trace ${want.ticks}`);
    await g.page.close();
  });
}

test('right clicks during the motion change nothing: both balls rest where ' +
     'the trace rests them', async () => {
  const g = await open();
  // Off two walls and into the object ball.
  const from = [300, 200], to = [150, 320];
  await shoot(g, from, to);
  for (let i = 0; i < 30 && (await counters(g.page)).moving; i++) {
    await moveTo(g, [50 + 13 * i, 450 - 11 * i]);
    await g.page.mouse.down({button: 'right'});
    await g.page.mouse.up({button: 'right'});
    await sleep(20);
  }
  await restsAsTraced(g, from, to, 'after the right clicks');
  await g.page.close();
});

test('a drag that leaves the table ends where it is released', async () => {
  const g = await open();
  // Out over the right edge, into the how-to-play lines, released there.
  const from = [470, 300], out = [545, 290];
  await moveTo(g, from);
  await g.page.mouse.down();
  await moveTo(g, [495, 295], 2);
  await moveTo(g, out, 4);
  const selected = await g.page.evaluate(() => String(getSelection()));
  await g.page.mouse.up();
  check(selected === '', `the drag selected "${selected}"`);
  await restsAsTraced(g, from, out, 'released off the table');
  await g.page.close();
});

test('a right press during a left drag neither ends nor changes it',
     async () => {
  const g = await open();
  await moveTo(g, cueCentre);
  await g.page.mouse.down();
  await moveTo(g, [150, 420], 3);
  await g.page.mouse.down({button: 'right'});
  await moveTo(g, [160, 430], 3);
  await g.page.mouse.up({button: 'right'});
  await sleep(100);
  check(!(await counters(g.page)).moving, 'a shot before the left release');
  await checkAim(g, [160, 430], 'after the right click');
  await g.page.mouse.up();
  await restsAsTraced(g, cueCentre, [160, 430], 'the shot');
  await g.page.close();
});

// The counters' changes over ms milliseconds.
async function work(g, ms) {
  const a = await counters(g.page);
  await sleep(ms);
  const b = await counters(g.page);
  return Object.fromEntries(
      Object.keys(a).filter(k => k !== 'moving').map(k => [k, b[k] - a[k]]));
}
const none = w => Object.values(w).every(v => v === 0);

test('at rest the page does nothing: no clock reads, ticks or frames',
     async () => {
  const g = await open();
  await shoot(g, cueCentre, [125, 425]);
  await atRest(g.page);
  await sleep(100);
  // The task time only where the DevTools protocol tells it.
  const time = await taskTime(g.page);
  const t0 = await time?.read(), w0 = Date.now();
  const w = await work(g, 2000);
  check(none(w), `at rest: ${JSON.stringify(w)}`);
  if (time) {
    const share = (await time.read() - t0) / ((Date.now() - w0) / 1000);
    console.log(`  measured: main thread busy ${(share * 100).toFixed(2)} % ` +
                `at rest, ${w.clockReads} clock reads, ${w.framesAsked} frames`);
    await time.detach();
  }
  await g.page.close();
});

// Waits for the cue ball to pass y on its way up the table; fails at once
// when the balls rest first or the game stalls.
function cuePast(g, y) {
  return until(`the cue ball past y = ${y}`,
               async () => (await balls(g.page)).cue.y > y, {stop: async () =>
                 (await stalled(g.page)) ??
                 (!(await counters(g.page)).moving && 'the balls rest first')});
}

// Hides the page as minimising its window does (in Chromium) or another tab
// in front of it does (in Firefox, whose WebDriver BiDi cannot minimise),
// or shows it again.
async function setHidden(g, hidden) {
  if (inChromium) {
    const cdp = await g.page.createCDPSession();
    const {windowId} = await cdp.send('Browser.getWindowForTarget');
    const windowState = hidden ? 'minimized' : 'normal';
    await cdp.send('Browser.setWindowBounds',
                   {windowId, bounds: {windowState}});
    await cdp.detach();
  } else if (hidden) {
    g.cover = await g.page.browser().newPage();
    openPages.push(g.cover);
  } else {
    await g.cover.close();
    await g.page.bringToFront();
  }
  const want = hidden ? 'hidden' : 'visible';
  await until(`the page ${want}`, () => g.page.evaluate(
      w => document.visibilityState === w, want));
}

test('hidden, nothing runs; shown again, a moving ball goes on to where ' +
     'the trace rests it', async () => {
  const g = await open();
  // 1.5 s of motion up the table: off the top wall, to rest at y = 5.
  const to = [125, 450];
  await shoot(g, cueCentre, to);
  await cuePast(g, -20);
  // The game's clock, the page's own and the time hidden, read together.
  const clocks = () => g.page.evaluate(() => {
    const P = Module.tumbrixPlatform;
    return {game: P.now(), wall: performance.now(), hidden: P.hiddenMs};
  });
  const before = await clocks();
  await setHidden(g, true);
  let w;
  try {
    w = await work(g, 1500);
  } finally {
    await setHidden(g, false);
  }
  const after = await clocks();
  check(none(w), `while hidden: ${JSON.stringify(w)}`);
  check((await counters(g.page)).moving, 'the ball stopped while hidden');
  const hidden = after.hidden - before.hidden;
  const shown = after.wall - before.wall - hidden;
  check(hidden >= 1500 && after.game - before.game <= shown + 2,
        `the game's clock moved ${after.game - before.game} ms in ` +
        `${shown.toFixed(1)} ms shown and ${hidden.toFixed(1)} ms hidden`);
  await restsAsTraced(g, cueCentre, to, 'shown again');
  await g.page.close();
});

test('the wall clock stepping moves no ball', async () => {
  // An hour forward, then back: a clock that followed the wall clock would
  // stop the moving ball where it was, or fling it.
  for (const step of [3600000, -3600000]) {
    const g = await open();
    await shoot(g, cueCentre, [125, 425]);
    await cuePast(g, -20);
    await g.page.evaluate(step => {
      const wall = Date.now.bind(Date);
      Date.now = () => wall() + step;
    }, step);
    await restsAsTraced(g, cueCentre, [125, 425], `wall clock ${step} ms`);
    await g.page.close();
  }
});

async function ended(g) {
  return g.page.evaluate(() => {
    const e = document.getElementById('ended');
    return !e.hidden && e.getBoundingClientRect().width > 0 && e.innerText;
  });
}

// Waits for the ended state after a q, whose key press the page has handled
// by the time it is pressed: the game has ended then, or it goes on.
const endedByQ = g => until('the ended state', () => ended(g), {
  stop: async () => !(await g.page.evaluate(
      () => Module.tumbrixPlatform.ended)) && 'the game goes on after q',
});

test('Q and other keys are ignored', async () => {
  const g = await open();
  const before = await balls(g.page);
  const keys = [
    ['Q'],                         // Shift and q
    // Caps Lock and q: q's key, Q typed (WebDriver BiDi types a key's own
    // character: Chromium only).
    ...inChromium ? [['KeyQ', {text: 'Q'}]] : [],
    ['a'], ['Escape'], ['Enter'], [' '], ['1'], ['ArrowUp'], ['F1'],
    // Characters beyond one byte whose low byte is q's: Hungarian u with
    // double acute, and hiragana pa.
    ['KeyU', {text: '\u0171'}], ['KeyA', {text: '\u3071'}],
  ];
  for (const [key, opts] of keys) await g.page.keyboard.press(key, opts);
  // Chromium types nothing for q with Ctrl, Alt or Meta; other browsers
  // send the key press with its character, as these do.
  await g.page.evaluate(() => {
    for (const mod of ['ctrlKey', 'altKey', 'metaKey']) {
      window.dispatchEvent(new KeyboardEvent(
          'keypress', {key: 'q', charCode: 113, [mod]: true, bubbles: true}));
    }
  });
  await sleep(300);
  check(!(await ended(g)), 'the game ended');
  check(!(await counters(g.page)).moving, 'a key started the game ticking');
  check(JSON.stringify(await balls(g.page)) === JSON.stringify(before),
        'a key moved a ball');
  // And a lower-case q typed on the same page still ends it.
  await g.page.keyboard.press('q');
  await endedByQ(g);
  await g.page.close();
});

test('q ends the game: no ticks, input ignored, the ended state shown',
     async () => {
  const g = await open();
  await g.page.keyboard.press('q');
  const text = await endedByQ(g);
  check(/Game ended/.test(text) && /Play again/.test(text),
        `ended state says "${text}"`);
  const before = await balls(g.page);
  const c0 = await counters(g.page);
  await shoot(g, cueCentre, [125, 450]);
  await sleep(500);
  const c1 = await counters(g.page);
  check(c1.clockReads === c0.clockReads && c1.ticks === c0.ticks &&
            !c1.moving,
        'a shot after q');
  check(JSON.stringify(await balls(g.page)) === JSON.stringify(before),
        'a ball moved after q');
  await g.page.close();
});

// The accessibility tree's node for a selector: its role and name. Null in
// Firefox: the tree comes through the DevTools protocol.
async function accessible(g, selector) {
  if (!inChromium) return null;
  const node = await g.page.accessibility.snapshot(
      {root: await g.page.$(selector), interestingOnly: false});
  return {role: node?.role, name: node?.name};
}

// Ends the game with q, then uses the Play again button (how: 'click', or
// a key pressed with the button focused) and waits for the new game's first
// frame; checks the new game opens with the balls at rest where they start.
// what names the case in messages.
async function playAgain(g, how, what = how) {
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

test('Play again, by click, Enter or Space, starts a new game from the ' +
         'opening table, and a drag shoots',
     async () => {
  for (const how of ['click', 'Enter', 'Space']) {
    const g = await open();
    await shoot(g, cueCentre, [125, 425]);
    await playAgain(g, how);
    await shoot(g, cueCentre, [125, 425]);
    check((await counters(g.page)).moving, `${how}: the drag shot nothing`);
    await restsAsTraced(g, cueCentre, [125, 425], `${how}: the new game`);
    await g.page.close();
  }
});

test('the table has an accessible name, and the page a description',
     async () => {
  const g = await open();
  const table = await accessible(g, '#canvas');
  check(table.role === 'image' &&
            /white cue ball/.test(table.name) && /red object ball/.test(table.name),
        `the canvas is ${table.role} "${table.name}"`);
  const description = await g.page.evaluate(
      () => document.querySelector('meta[name="description"]')?.content);
  check(/table game/.test(description ?? ''), `description "${description}"`);
  await g.page.close();
}, {chromiumOnly: 'the accessibility tree, from the DevTools protocol'});

test('the right and middle buttons shoot nothing and open no menu',
     async () => {
  const g = await open();
  for (const button of ['right', 'middle']) {
    await moveTo(g, cueCentre);
    await g.page.mouse.down({button});
    await moveTo(g, [125, 475], 5);
    await g.page.mouse.up({button});
  }
  await sleep(500);
  check(!(await counters(g.page)).moving, 'a ball moves');
  const {cue} = await balls(g.page);
  check(cue.x === -50 && cue.y === -50, `the cue ball at ${cue.x}, ${cue.y}`);
  const prevented = await g.page.evaluate(() => {
    const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
    document.getElementById('canvas').dispatchEvent(e);
    return e.defaultPrevented;
  });
  check(prevented, 'the context menu opens on the canvas');
  await g.page.close();
});

test('on a phone a finger aims and shoots, and the page neither scrolls ' +
     'nor zooms', async () => {
  const g = await open({viewport: phone});
  // Room to scroll, so that a drag that scrolled the page would show.
  await g.page.evaluate(() => document.body.style.paddingBottom = '2000px');
  g.box = await tableBox(g.page);
  await recordPointerTypes(g);
  const view = await viewState(g);
  const touch = await touchScreen(g);
  // Up the table by 80 CSS pixels, in steps.
  const up = Math.round(80 * 500 / g.box.width);
  // Where a finger can be (in Firefox, whole CSS pixels).
  const from = g.box.reach(...cueCentre);
  const to = g.box.reach(cueCentre[0], cueCentre[1] - up);
  await touch.start([[0, from]]);
  for (let k = 1; k <= 5; k++) {
    await touch.move([[0, [cueCentre[0], cueCentre[1] - Math.round(up * k / 5)]]]);
  }
  await sleep(100);
  await checkAim(g, to, 'under the finger');
  check(await viewState(g) === view, `scrolled or zoomed: ${await viewState(g)}`);
  await touch.end();
  check(await g.page.evaluate(() => [...pointerTypes].join()) === 'touch',
        'not a touch');
  await restsAsTraced(g, from, to, 'the finger\'s shot');
  check(await viewState(g) === view, `scrolled or zoomed: ${await viewState(g)}`);
  await touch.detach();
  await g.page.close();
});

test('a second finger during a drag changes nothing, nor one that presses ' +
     'while it stays', async () => {
  const g = await open({viewport: phone});
  const view = await viewState(g);
  const touch = await touchScreen(g);
  const from = g.box.reach(...cueCentre), to = g.box.reach(75, 425);
  await touch.start([[0, from]]);
  await touch.move([[0, [100, 400]]]);
  await touch.start([[0, [100, 400]], [1, [400, 100]]]);
  await touch.move([[0, [90, 410]], [1, [300, 250]]]);
  await touch.move([[0, to], [1, [300, 250]]]);
  // The second finger moves last, alone.
  await touch.move([[0, to], [1, [450, 50]]]);
  await sleep(100);
  await checkAim(g, to, 'under the first finger');
  check(!(await counters(g.page)).moving, 'a shot before the first finger lifted');
  await touch.end([[0, to]]);
  // With the second finger still down, a third one drags: it is no primary
  // pointer either.
  await touch.start([[1, [450, 50]], [2, [300, 300]]]);
  await touch.move([[1, [450, 50]], [2, [350, 200]]]);
  await touch.end();
  await restsAsTraced(g, from, to, 'the first finger\'s shot');
  check(await viewState(g) === view, `scrolled or zoomed: ${await viewState(g)}`);
  await touch.detach();
  await g.page.close();
});

test('a pen aims and shoots as a finger does', async () => {
  const g = await open({viewport: {...defaultViewport, hasTouch: true}});
  await recordPointerTypes(g);
  const cdp = await g.page.createCDPSession();
  const pen = (type, p, buttons) => cdp.send('Input.dispatchMouseEvent', {
    type, x: g.box.at(...p)[0], y: g.box.at(...p)[1], button: 'left',
    buttons, clickCount: 1, pointerType: 'pen',
  });
  const to = [60, 300];
  await pen('mousePressed', cueCentre, 1);
  for (const p of [[110, 360], [90, 330], to]) await pen('mouseMoved', p, 1);
  await sleep(100);
  await checkAim(g, to, 'under the pen');
  await pen('mouseReleased', to, 0);
  check(await g.page.evaluate(() => [...pointerTypes].join()) === 'pen',
        'not a pen');
  await restsAsTraced(g, cueCentre, to, 'the pen\'s shot');
  await cdp.detach();
  await g.page.close();
}, {chromiumOnly: 'a pen, which Firefox\'s WebDriver BiDi cannot drive yet'});

test('a cancelled touch ends its drag without a shot, and the balls go on',
     async () => {
  const g = await open({viewport: phone});
  // A shot in motion; meanwhile a drag that the system takes away.
  const to = [75, 425];
  await shoot(g, cueCentre, to);
  const touch = await touchScreen(g);
  await touch.start([[0, [300, 300]]]);
  await touch.move([[0, [350, 200]]]);
  await touch.cancel();
  await restsAsTraced(g, cueCentre, to, 'the shot before the cancel');
  await sleep(100);
  // No aim line: nothing white beyond the cue ball's rim.
  const {cue} = await balls(g.page);
  const centre = [(cue.x + 100) / pixel, (100 - cue.y) / pixel];
  const f = await frame(g);
  let line = 0;
  for (let y = 0; y < f.size; y++) {
    for (let x = 0; x < f.size; x++) {
      const d = Math.hypot((x + 0.5) / f.scale - centre[0],
                           (y + 0.5) / f.scale - centre[1]);
      if (d > 10 / pixel + 2 && isLine(f.dev(x, y))) line++;
    }
  }
  check(line === 0, `${line} pixels of an aim line after the cancel`);
  // The next drag plays as any other.
  const rest = await balls(g.page);
  await touch.start([[0, [250, 250]]]);
  await touch.move([[0, [250, 260]]]);
  await touch.end();
  await atRest(g.page, 'the next shot');
  const after = await balls(g.page);
  check(after.cue.x !== rest.cue.x || after.cue.y !== rest.cue.y,
        'the next drag shot nothing');
  await touch.detach();
  await g.page.close();
}, {chromiumOnly: 'a cancelled touch: WebDriver BiDi cannot cancel one'});

test('without WebGL a message stands in place of the table; no error, ' +
     'no ticks', async () => {
  // WebGL turned off (in Firefox by its preference), and no GPU nor
  // software rasteriser (Chromium only).
  const ways = [
    {extraArgs: ['--disable-webgl'], prefs: {'webgl.disabled': true}},
    {extraArgs: ['--disable-gpu', '--disable-software-rasterizer']},
  ];
  for (const way of ways.filter(w => inChromium || w.prefs)) {
    const flags = inChromium ? way.extraArgs : JSON.stringify(way.prefs);
    const b = await otherBrowser(way);
    const errors = watch.pageErrors.length;
    const g = await open({inBrowser: b, noGame: true});
    const shown = await until('the message', () => g.page.evaluate(() => {
      const m = document.getElementById('no-webgl');
      const r = m.getBoundingClientRect();
      const seen = id => getComputedStyle(document.getElementById(id))
          .visibility !== 'hidden';
      return !m.hidden && r.width > 0 && {text: m.innerText, x: r.x, y: r.y,
                                          w: r.width, canvas: seen('canvas'),
                                          help: seen('how-to-play')};
    }), {stop: () => g.page.evaluate(
        () => window.Module?.tumbrixPlatform?.frames > 0 && 'a frame drawn')});
    check(/WebGL/.test(shown.text), `the message says "${shown.text}"`);
    check(!shown.canvas && !shown.help,
          'the empty table or the how-to-play lines still show');
    check(shown.x === g.box.x && shown.y === g.box.y && shown.w === g.box.width,
          'the message is not where the table would be');
    await sleep(500);
    const state = await g.page.evaluate(() => ({
      reads: Module.tumbrixPlatform.clockReads,
      idle: Module.tumbrixPlatform.idleCalls, frames: framesAsked,
    }));
    check(state.reads === 0 && state.idle === 0 && state.frames === 0,
          `with ${flags}: ${JSON.stringify(state)}`);
    check(watch.pageErrors.length === errors,
          `page errors: ${watch.pageErrors.slice(errors)}`);
  }
});

test('without JavaScript a message stands in place of the table', async () => {
  // In Firefox a browser with JavaScript off: its WebDriver BiDi cannot
  // turn it off for one page.
  const g = inChromium ? await open({noGame: true, javaScript: false}) :
      await open({noGame: true, inBrowser: await otherBrowser(
          {prefs: {'javascript.enabled': false}})});
  const p = await g.page.evaluate(() => {
    const m = document.getElementById('no-script');
    const r = m?.getBoundingClientRect();
    const t = document.getElementById('table').getBoundingClientRect();
    const shown = id => getComputedStyle(document.getElementById(id))
        .visibility !== 'hidden';
    return {text: m?.innerText, inTable: !!r && r.x === t.x && r.y === t.y &&
                r.width === t.width, canvas: shown('canvas'),
            help: shown('how-to-play')};
  });
  check(/JavaScript/.test(p.text ?? ''), `the message says "${p.text}"`);
  check(p.inTable, 'the message is not in the table\'s place');
  check(!p.canvas && !p.help, 'the table or how to play shows');
  await g.page.close();
});

test('installable: a manifest with names, start, icons at 192 and 512, ' +
     'standalone, a theme colour', async () => {
  const g = await open();
  const cdp = await g.page.createCDPSession();
  const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0,
        `installability: ${JSON.stringify(installabilityErrors)}`);
  const {url, errors, data} = await cdp.send('Page.getAppManifest');
  check(errors.length === 0, `manifest errors: ${JSON.stringify(errors)}`);
  const m = JSON.parse(data);
  check(m.name === 'Tumbrix' && m.short_name === 'Tumbrix',
        `names ${m.name}, ${m.short_name}`);
  check(m.display === 'standalone' && /^#[0-9a-f]{6}$/i.test(m.theme_color),
        `display ${m.display}, theme ${m.theme_color}`);
  check(new URL(m.start_url, url).href === origin + '/', `start ${m.start_url}`);
  for (const size of [192, 512]) {
    const icon = m.icons.find(i => i.sizes === `${size}x${size}`);
    check(icon, `no icon of ${size}`);
    const png = PNG.sync.read(readFileSync(join(site, icon.src)));
    check(png.width === size && png.height === size,
          `${icon.src} is ${png.width} x ${png.height}`);
  }
  await cdp.detach();
  await g.page.close();
}, {chromiumOnly: 'Chromium\'s installability report'});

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

// --- records and shot links --------------------------------------------------

// The address's fragment, without its '#'; the page's message.
const linkOf = page => page.evaluate(() => location.hash.slice(1));
const pageSays = page => page.evaluate(
    () => document.getElementById('page-message').textContent);

// Whether a shot link's table has a ball moving: its flags byte, the first
// after the version character, from the link's base64url.
function linkMoves(link) {
  const digits =
      'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  const flags = digits.indexOf(link[1]) << 2 | digits.indexOf(link[2]) >> 4;
  return (flags & 5) !== 0;
}

// Checks that both balls rest where want says, to the bit (either may be
// the trace's floats, printed to 9 digits).
function sameBallsBits(rest, want, what) {
  const f = Math.fround;
  for (const name of ['cue', 'object']) {
    check(f(rest[name].x) === f(want[name].x) &&
              f(rest[name].y) === f(want[name].y),
          `${what}: the ${name} ball rests at (${rest[name].x}, ` +
              `${rest[name].y}), not (${want[name].x}, ${want[name].y})`);
  }
}

// Waits for the page's message to say how the replay of the record named
// name ended; fails at once when it did not end as recorded.
async function replayEnds(page, name) {
  const said = await until(`the replay of ${name} to end`, async () => {
    const text = await pageSays(page);
    return text.startsWith(`Replayed ${name}: `) && text;
  }, 60000);
  check(said.endsWith(': it ended as recorded.'), `${name}: "${said}"`);
}

// Drops a file with that name and text on the table.
const dropFile = (page, name, text) => page.evaluate((name, text) => {
  const data = new DataTransfer();
  data.items.add(new File([text], name, {type: 'text/plain'}));
  document.getElementById('canvas').dispatchEvent(new DragEvent(
      'drop', {dataTransfer: data, bubbles: true, cancelable: true}));
}, name, text);

// Saves the page's record with its Save record control into the folder
// into; returns the file's path once it is whole.
async function saveRecord(g, into) {
  const cdp = await g.page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
                 {behavior: 'allow', downloadPath: into});
  await g.page.click('#save-record');
  const file = join(into, 'tumbrix-record.txt');
  await until('the saved record', () => {
    try {
      return /\nend \d+ [0-9a-f]{16}\n$/.test(readFileSync(file, 'utf8'));
    } catch {
      return false;
    }
  });
  await cdp.detach();
  return file;
}

// A record's input lines.
const inputLines = text => text.split('\n').filter(l => /^\d/.test(l));

// A shot long enough to still move a second on, from the cue ball's centre.
const longShot = [25, 475];

test('a shot link, from rest and into moving balls, replays in a fresh ' +
     'browser context as it played and as the desktop computes it; the ' +
     'address takes no new history entry; a pasted link plays too',
     async () => {
  const g = await open();
  const entries = await g.page.evaluate(() => history.length);
  await shoot(g, cueCentre, longShot);
  const fromRest = await until('the first shot\'s link', () => linkOf(g.page));
  check(!linkMoves(fromRest), `the first shot's table moves: ${fromRest}`);
  await sleep(200);
  check((await counters(g.page)).moving, 'the balls rest before the 2nd shot');
  await shoot(g, [300, 300], [310, 330]);
  const intoMotion = await until('the second shot\'s link', async () => {
    const link = await linkOf(g.page);
    return link !== fromRest && link;
  });
  check(linkMoves(intoMotion), `the second shot's table rests: ${intoMotion}`);
  const now = await g.page.evaluate(() => history.length);
  check(now === entries, `${now - entries} history entries for two shots`);
  const played = await atRest(g.page, 'the shot into moving balls');
  console.log(`  measured: shot links of ${fromRest.length} characters ` +
              `(from rest) and ${intoMotion.length} (into moving balls)`);

  const context = await browser.createBrowserContext();
  try {
    const fresh = await open({inBrowser: context,
                              path: `/#${intoMotion}`});
    const rest = await atRest(fresh.page, 'the link into moving balls');
    sameBallsBits(rest, played, 'the link against the page that shot it');
    sameBallsBits(rest, traceReplay(trace, '--link', intoMotion),
                  'the link against the native trace');
    // Pasted into the open page, the first shot's link plays in turn.
    await fresh.page.evaluate(link => location.hash = link, fromRest);
    await until('the pasted link to play', async () => {
      const b = await balls(fresh.page);
      return b.cue.x !== rest.cue.x || b.cue.y !== rest.cue.y;
    });
    const pasted = await atRest(fresh.page, 'the pasted link');
    const want = traceReplay(trace, '--link', fromRest);
    check(want.status === 0, `the trace: ${want.out}`);
    sameBallsBits(pasted, want, 'the pasted link against the native trace');
    check(await linkOf(fresh.page) === fromRest &&
              await pageSays(fresh.page) === '',
          'the address or the message changed');
  } finally {
    await context.close();
  }
});

test('a damaged link shows a message that names it, leaves the opening ' +
     'table and raises no error', async () => {
  const g = await open();
  await shoot(g, cueCentre, [75, 425]);
  const good = await until('a shot link', () => linkOf(g.page));
  const flip = (s, i) => s.slice(0, i) + (s[i] === 'A' ? 'B' : 'A') +
      s.slice(i + 1);
  const cases = [
    ['hello', /not a shot link/],
    [`2${good.slice(1)}`, /later version/],
    [flip(good, 10), /damaged/],
    [good.slice(0, -3), /cut short|damaged/],
    [`${good.slice(0, 6)}*${good.slice(7)}`, /character/],
    [`${good}AAAA`, /longer/],
  ];
  const errors = watch.pageErrors.length;
  for (const [link, why] of cases) {
    const d = await open({path: `/#${link}`});
    const said = await until(`the message for #${link}`,
                             () => pageSays(d.page));
    const named = `#${link.length <= 40 ? link : link.slice(0, 39)}`;
    check(said.includes(named) && why.test(said),
          `for #${link} the page says "${said}"`);
    await sleep(200);
    const c = await counters(d.page);
    const b = await balls(d.page);
    check(!c.moving && c.ticks === 0 && b.cue.x === -50 && b.cue.y === -50 &&
              b.object.x === 0 && b.object.y === 0,
          `#${link}: ${c.ticks} ticks, the balls at ${JSON.stringify(b)}`);
    await d.page.close();
  }
  // Pasted into a page whose balls rest where a shot left them.
  const before = await atRest(g.page, 'the shot');
  await g.page.evaluate(link => location.hash = link, cases[2][0]);
  await until('the message for the pasted link', () => pageSays(g.page));
  check(JSON.stringify(await balls(g.page)) === JSON.stringify(before),
        'the pasted damaged link moved a ball');
  // The next shot takes the message away.
  await shoot(g, cueCentre, [75, 425]);
  await until('the message to go', async () => await pageSays(g.page) === '');
  check(watch.pageErrors.length === errors,
        `page errors: ${watch.pageErrors.slice(errors)}`);
});

test('once the game has ended, Open record is off, and a pasted link and a ' +
     'dropped record play nothing', async () => {
  const g = await open();
  await shoot(g, cueCentre, [75, 425]);
  const link = await until('a shot link', () => linkOf(g.page));
  await atRest(g.page, 'the shot');
  const record = await g.page.evaluate(
      () => UTF8ToString(_tumbrix_record_text()));
  await g.page.keyboard.press('q');
  await endedByQ(g);
  check(await g.page.evaluate(
            () => document.getElementById('open-record').disabled),
        'Open record is still offered after q');
  const still = JSON.stringify(await balls(g.page));
  const c0 = await counters(g.page);
  await g.page.evaluate(() => location.hash = '');
  await g.page.evaluate(link => location.hash = link, link);
  await dropFile(g.page, 'after.txt', record);
  await sleep(500);
  const c1 = await counters(g.page);
  check(c1.ticks === c0.ticks && !c1.moving &&
            JSON.stringify(await balls(g.page)) === still,
        `after q: ${c1.ticks - c0.ticks} ticks, the balls ` +
            `${JSON.stringify(await balls(g.page))}`);
  check(await pageSays(g.page) === '',
        `after q the page says "${await pageSays(g.page)}"`);
  await g.page.close();
});

test('a record from the desktop replays in the page to the bit, opened or ' +
     'dropped, the pointer ignored meanwhile; a record that does not end as ' +
     'it says and one that is not a record say so', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tumbrix-record-'));
  try {
    // Two shots on the native trace, the second into moving balls.
    const file = join(dir, 'desktop.txt');
    execFileSync(trace, ['--drag', '125,375,75,425', '--click', '300',
                         '--record', file]);
    const want = traceReplay(trace, '--replay', file);
    check(want.status === 0, `the trace's own replay: ${want.out}`);
    const g = await open();
    const [chooser] = await Promise.all([
      g.page.waitForFileChooser(), g.page.click('#open-record'),
    ]);
    await chooser.accept([file]);
    await replayEnds(g.page, 'desktop.txt');
    sameBallsBits(await atRest(g.page), want, 'opened');
    // The address holds the record's last shot, the click into moving balls.
    sameBallsBits(want, traceReplay(trace, '--link', await linkOf(g.page)),
                  'the replay\'s last shot as a link');
    // Dropped on the page, with a drag on the table while it replays.
    const text = readFileSync(file, 'utf8');
    await dropFile(g.page, 'dropped.txt', text);
    await until('the replay to start',
                () => g.page.evaluate(() => Module._tumbrix_replaying()));
    await shoot(g, [250, 250], [400, 400]);
    // A touch that the system takes away ends no drag of the record's; a
    // key is no input.
    const touch = await touchScreen(g);
    await touch.start([[0, [300, 300]]]);
    await touch.move([[0, [350, 200]]]);
    await touch.cancel();
    await touch.detach();
    await g.page.keyboard.press('x');
    await replayEnds(g.page, 'dropped.txt');
    sameBallsBits(await atRest(g.page), want, 'dropped');
    // The page's record starts again from the replay: it holds the record's
    // inputs, and nothing of the player's.
    const saved = readFileSync(await saveRecord(g, join(dir, 'saved')), 'utf8');
    check(inputLines(saved).join('|') === inputLines(text).join('|'),
          `saved after the replay: ${saved}`);
    // The second shot a millisecond late.
    await dropFile(g.page, 'late.txt',
                   text.replace(/^300 (press|release)/gm, '301 $1'));
    const late = await until('the late record\'s end', async () => {
      const said = await pageSays(g.page);
      return said.startsWith('Replayed late.txt: ') && said;
    }, 60000);
    check(/: it did not end as recorded \(its digest there is [0-9a-f]{16}\)/
              .test(late), `late: "${late}"`);
    await dropFile(g.page, 'bad.txt', 'tumbrix-record 1\nhello\n');
    const bad = await until('the bad record\'s message', async () => {
      const said = await pageSays(g.page);
      return /^tumbrix: bad/.test(said) && said;
    });
    check(/^tumbrix: bad\.txt: line 2: [^\n]+$/.test(bad), `bad: "${bad}"`);
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}, {chromiumOnly: 'a cancelled touch, and the download, through the DevTools protocol'});

test('the page\'s saved record replays on the desktop, saved in motion or ' +
     'at rest', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tumbrix-saved-'));
  try {
    const g = await open();
    let saves = 0;
    const save = () => saveRecord(g, join(dir, String(++saves)));
    await shoot(g, cueCentre, longShot);
    await sleep(200);
    await shoot(g, [300, 300], [310, 330]);
    await g.page.keyboard.press('x');
    const moving = await save();
    check((await counters(g.page)).moving, 'saved at rest, not in motion');
    const rest = await atRest(g.page);
    const still = await save();
    for (const [what, file] of [['in motion', moving], ['at rest', still]]) {
      const got = traceReplay(trace, '--replay', file);
      check(got.status === 0, `saved ${what}: ${got.out}`);
    }
    sameBallsBits(rest, traceReplay(trace, '--replay', still),
                  'saved at rest');
    const text = readFileSync(still, 'utf8');
    console.log(`  measured: the page's record of two drags and a key, ` +
                `${inputLines(text).length} input lines, ` +
                `${Buffer.byteLength(text)} bytes`);
    check(/^\d+ motion /m.test(text) && /^\d+ key 120$/m.test(text),
          `no aim or key lines in ${text}`);
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}, {chromiumOnly: 'the download, through the DevTools protocol'});
// Mouse buttons pressed and released in other orders than one at a time,
// and a left click while another button is held: the left button's drag
// aims and shoots as it does alone. Each step presses or releases a button
// where the mouse is, or (move) drags it from the cue ball's centre to the
// drag's end, where the aim line must then end.
const buttonOrders = [
  {name: 'left, right pressed; left, right released',
   steps: ['left down', 'right down', 'move', 'left up', 'right up']},
  {name: 'right, left pressed; right, left released',
   steps: ['right down', 'left down', 'right up', 'move', 'left up']},
  {name: 'right held through a left drag',
   steps: ['right down', 'left down', 'move', 'left up', 'right up']},
  {name: 'middle held through a left drag',
   steps: ['middle down', 'left down', 'move', 'left up', 'middle up']},
  {name: 'a left click while right is held, then a left drag',
   steps: ['right down', 'left down', 'left up', 'right up', 'left down',
           'move', 'left up']},
];
test('buttons pressed and released in either order: the left drag aims and ' +
     'shoots as it does alone', async () => {
  const to = [75, 425];
  for (const o of buttonOrders) {
    const g = await open();
    await moveTo(g, cueCentre);
    const release = o.steps.lastIndexOf('left up');
    for (const [i, step] of o.steps.entries()) {
      const {cue} = await balls(g.page);
      check(i > release || (cue.vx === 0 && cue.vy === 0),
            `${o.name}: a shot before ${step}`);
      if (step === 'move') {
        await moveTo(g, to, 4);
        await sleep(100);
        await checkAim(g, to, o.name);
        continue;
      }
      const [button, how] = step.split(' ');
      await g.page.mouse[how]({button});
    }
    await restsAsTraced(g, cueCentre, to, o.name);
    await g.page.close();
  }
});

test('on a page that scrolls, keys that type nothing scroll it, keys that ' +
     'type a character do not; no ball moves, and q still ends the game',
     async () => {
  // The how-to-play lines below the table, out of the viewport; each key's
  // scroll done by the time the key is.
  const b = await otherBrowser({extraArgs: ['--disable-smooth-scrolling']});
  const g = await open({inBrowser: b, viewport: {width: 400, height: 300}});
  const room = await g.page.evaluate(
      () => document.documentElement.scrollHeight - innerHeight);
  check(room > 100, `the page scrolls ${room} px`);
  const before = await balls(g.page);
  const scrollY = () => g.page.evaluate(() => scrollY);
  const scrollTo = y => g.page.evaluate(y => {
    scrollTo(0, y);
    return scrollY;
  }, y);
  // The key, where the page is scrolled to first, and which way it goes.
  const keys = [['ArrowDown', 0, 1], ['PageDown', 0, 1], ['End', 0, 1],
                ['ArrowUp', room, -1], ['PageUp', room, -1], ['Home', room, -1],
                ['Space', 0, 0], ['a', 0, 0], ['Q', 0, 0]];
  for (const [key, from, way] of keys) {
    const start = await scrollTo(from);
    await g.page.keyboard.press(key);
    if (way) {
      await until(`${key} to scroll the page`,
                  async () => Math.sign(await scrollY() - start) === way);
    } else {
      await sleep(300);
      const y = await scrollY();
      check(y === start, `${key} scrolled the page from ${start} to ${y}`);
    }
  }
  check(!(await ended(g)), 'a key ended the game');
  check(!(await counters(g.page)).moving, 'a key started the game ticking');
  check(JSON.stringify(await balls(g.page)) === JSON.stringify(before),
        'a key moved a ball');
  await scrollTo(0);
  await g.page.keyboard.press('q');
  await endedByQ(g);
  await g.page.close();
}, {chromiumOnly: 'a browser without smooth scrolling, by Chromium\'s switch'});

test('q while the balls roll ends the game there: the table stands still, ' +
     'nothing runs, input, hiding and showing change nothing', async () => {
  const g = await open();
  await shoot(g, cueCentre, [75, 425]);
  await cuePast(g, -40);
  await g.page.keyboard.press('q');
  await endedByQ(g);
  // The Play again button's focus ring goes with a click beside it: the
  // table's pixels are what must stay.
  await g.page.evaluate(() => document.activeElement.blur());
  const still = JSON.stringify(await balls(g.page));
  const shown = (await frame(g)).img.data;
  const w0 = await work(g, 300);
  await shoot(g, [300, 300], [350, 200]);
  const selected = await g.page.evaluate(() => String(getSelection()));
  check(selected === '', `the drag selected "${selected}"`);
  await g.page.keyboard.press('q');
  await setHidden(g, true);
  await setHidden(g, false);
  const w1 = await work(g, 300);
  check(none(w0) && none(w1),
        `after q: ${JSON.stringify(w0)}, then ${JSON.stringify(w1)}`);
  check(JSON.stringify(await balls(g.page)) === still, 'a ball moved after q');
  check((await frame(g)).img.data.equals(shown), 'the table changed after q');
  check(await ended(g), 'the ended state went');
  await g.page.close();
});

test('hidden and shown again and again, at rest and moving: nothing runs ' +
     'hidden, the game\'s clock counts only the time shown, the shot ends ' +
     'where the trace rests it', async () => {
  const g = await open();
  const clocks = () => g.page.evaluate(
      () => ({game: Module.tumbrixPlatform.now(), wall: performance.now()}));
  // Hidden for ms, then shown: what ran while hidden.
  const hide = async ms => {
    await setHidden(g, true);
    try {
      return await work(g, ms);
    } finally {
      await setHidden(g, false);
    }
  };
  const start = await clocks();
  let hiddenFor = 0;
  for (let i = 0; i < 2; i++) {
    const w = await hide(400);
    hiddenFor += 400;
    const shown = await work(g, 200);
    check(none(w) && none(shown),
          `at rest: ${JSON.stringify(w)} hidden, ${JSON.stringify(shown)} shown`);
  }
  const to = [125, 450];
  await shoot(g, cueCentre, to);
  for (const y of [-40, -20]) {
    await cuePast(g, y);
    const w = await hide(400);
    hiddenFor += 400;
    check(none(w), `hidden past y = ${y}: ${JSON.stringify(w)}`);
    check((await counters(g.page)).moving, `the ball stopped past y = ${y}`);
  }
  await restsAsTraced(g, cueCentre, to, 'shown again');
  const end = await clocks();
  check(end.game - start.game <= end.wall - start.wall - hiddenFor + 2,
        `the game's clock moved ${end.game - start.game} ms in ` +
        `${(end.wall - start.wall).toFixed(1)} ms, ${hiddenFor} ms of them hidden`);
  check(none(await work(g, 200)), 'at rest after the shot');
  await g.page.close();
});

test('the console shows the toolchain\'s warnings but its three notes on ' +
     'GL emulation, and what else the page says', async () => {
  // Pages of their own, whose console the last check does not read.
  const read = async (path, say) => {
    const own = {requests: [], pageErrors: [], console: []};
    const page = await openPage(browser, origin + path, {watch: own});
    openPages.push(page);
    await page.evaluate(say ?? (() => {}));
    await page.close();
    check(own.pageErrors.length === 0, `page errors: ${own.pageErrors}`);
    return own.console.map(m => m.text);
  };
  const notes = /^warn(ing)?: WARNING: using emscripten GL (emulation|immediate mode)/;
  const plain = await read('/plain/');
  const plainly = /^warn(ing)?: (wasm streaming compile failed|falling back to ArrayBuffer instantiation)/;
  check(plain.filter(t => plainly.test(t)).length === 2,
        `without the wasm type the console says ${JSON.stringify(plain)}`);
  const said = await read('/', () => {
    _glTexEnvi(0x2300 /* GL_TEXTURE_ENV */, 0x1234, 0);
    Module.printErr('a note that mentions WARNING: using emscripten GL emulation');
    out('a line of the game\'s output');
    console.error('an error of the page\'s');
  });
  const want = [
    'warn: WARNING: Unhandled `pname` in call to `glTexEnvi`.',
    'warn: a note that mentions WARNING: using emscripten GL emulation',
    'log: a line of the game\'s output',
    'error: an error of the page\'s',
  ].map(t => t.replace(/^warn:/, 'warning:'));
  const got = said.map(t => t.replace(/^warn:/, 'warning:'));
  check(JSON.stringify(got) === JSON.stringify(want) &&
            !plain.concat(said).some(t => notes.test(t)),
        `the console says ${JSON.stringify(said)}, not ${JSON.stringify(want)}`);
});

// --- run ---------------------------------------------------------------------

const only = process.env.WEB_TESTS && new RegExp(process.env.WEB_TESTS);
let passed = 0, failed = 0, left = 0;
for (const t of tests.filter(t => !only || only.test(t.name))) {
  if (t.chromiumOnly && !inChromium) {
    left++;
    console.log(`--   ${t.name}: Chromium only (${t.chromiumOnly})`);
    continue;
  }
  const t0 = Date.now();
  try {
    await t.body();
    passed++;
    console.log(`ok   ${t.name} (${Date.now() - t0} ms)`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${t.name}: ${e.message}`);
  }
  if (failed && process.env.WEB_STOP_AT_FAILURE) break;
  for (const page of openPages) {
    if (!page.isClosed()) await page.close().catch(() => {});
  }
  openPages = [];
  for (const b of openBrowsers) await b.close().catch(() => {});
  openBrowsers = [];
}

// Checked last, over everything every page asked for and said.
{
  // The browser's own requests for other hosts, which its launcher traps,
  // and the pages' (a data: address is no request; Firefox lists them).
  const away = [...launched.flatMap(b => b.strays ?? []),
                ...watch.requests.filter(
                    u => !/^(http:\/\/127\.0\.0\.1:|data:)/.test(u))];
  // The page without the wasm type is told, on its console, that it loads
  // the slower way; every other load says nothing.
  const said = watch.console
      .filter(m => !new URL(m.url).pathname.startsWith('/plain/'))
      .map(m => m.text).filter(t => /^(warn|warning|error): /.test(t));
  const name = 'no request leaves 127.0.0.1; no page error; a quiet console';
  if (away.length || watch.pageErrors.length || said.length || !served.length) {
    failed++;
    console.log(`FAIL ${name}: ${away.slice(0, 5).join(' ')} ` +
                `${watch.pageErrors.slice(0, 5).join(' | ')} ` +
                `${said.slice(0, 5).join(' | ')}`);
  } else {
    passed++;
    console.log(`ok   ${name} (${watch.requests.length} requests)`);
  }
}
console.log(`  measured: the balls rested at most ${worstOff.toExponential(2)}` +
            ` units from the trace's; ${sameBits} of ${endings} endings the ` +
            'same to the bit');

await close();
server.close();
console.log(`web: ${passed} passed, ${failed} failed in ${browserName}` +
            (left ? ` (${left} left to Chromium)` : ''));
process.exit(failed ? 1 : 0);
