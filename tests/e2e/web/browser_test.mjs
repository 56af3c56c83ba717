// SPDX-License-Identifier: MIT
// Plays the browser build in headless Chromium, served from 127.0.0.1 by
// web/serve.mjs, and checks what a player sees and what the page does: the
// pixels of the first frame, aiming, shots, walls and contact, the pacing
// of the ticks, hiding the page, a wall clock that steps, ending the game,
// keys and buttons that do nothing, a server that knows no wasm type, and
// that no request leaves the host.
//
// Positions come from the screen: the white and the red pixels' centres.
// The platform's counters (clock reads, ticks, frames) are read from the
// page. Every wait has a generous deadline; no check depends on speed.
//
// Usage: node browser_test.mjs SITE_DIR   (prints "web: N passed, M failed")

import {readFileSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

import {PNG} from 'pngjs';

import {serve} from '../../../web/serve.mjs';
import {launchChromium} from './chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const usage = 'usage: node browser_test.mjs SITE_DIR';
const argv = process.argv.slice(2);
if (argv[0] === '--help') {
  console.log(usage);
  process.exit(0);
}
if (argv.length !== 1 || argv[0].startsWith('-')) {
  console.error(usage);
  process.exit(2);
}
const site = resolve(argv[0]);

// --- the server --------------------------------------------------------------

const served = [];  // every path asked of the server
const {server, origin} =
    await serve(site, {port: 0, onRequest: req => served.push(req.url)});

// --- the browser -------------------------------------------------------------

const {browser, close} = await launchChromium();
const requests = [];  // every request any page made
const pageErrors = [];

// --- helpers -----------------------------------------------------------------

const sleep = ms => new Promise(ok => setTimeout(ok, ms));

// Waits for cond() to hold, polling; fails with what after the deadline.
async function until(what, cond, deadlineMs = 20000) {
  const end = Date.now() + deadlineMs;
  for (;;) {
    const v = await cond();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(25);
  }
}

function check(ok, message) {
  if (!ok) throw new Error(message);
}

// The tabs the running test opened; closed when it ends, however it ends.
let openPages = [];

// Opens the game in a new tab and waits for its first ticks.
async function open({dpr = 1, path = '/'} = {}) {
  const page = await browser.newPage();
  openPages.push(page);
  await page.setViewport({width: 700, height: 900, deviceScaleFactor: dpr});
  page.on('request', r => requests.push(r.url()));
  page.on('pageerror', e => pageErrors.push(String(e)));
  await page.goto(origin + path, {waitUntil: 'load'});
  await until('the first ticks', () => page.evaluate(
      () => !!window.Module?.tumbrixPlatform &&
          Module.tumbrixPlatform.ticks > 0));
  const box = await page.evaluate(() => {
    const r = document.getElementById('canvas').getBoundingClientRect();
    return {x: r.x, y: r.y};
  });
  return {page, dpr, box};
}

// The canvas as the screen shows it, in drawing-buffer pixels.
async function frame(g) {
  const png = await g.page.screenshot({
    clip: {x: g.box.x, y: g.box.y, width: 500, height: 500},
    type: 'png',
  });
  const img = PNG.sync.read(png);
  const s = img.width / 500;
  const at = (x, y) => {
    const i = (Math.floor(y * s) * img.width + Math.floor(x * s)) * 4;
    return [img.data[i], img.data[i + 1], img.data[i + 2]];
  };
  return {img, at, scale: s};
}

const isWhite = ([r, g, b]) => r > 200 && g > 200 && b > 200;
// The aim line, also where scaling up blends it with the green.
const isLine = ([r, g, b]) => r > 90 && b > 90;
const isRed = ([r, g, b]) => r > 200 && g < 60 && b < 60;

// Centre of the pixels that pass test, in table units, and their number.
function centre(f, test) {
  let n = 0, sx = 0, sy = 0;
  for (let y = 0; y < 500; y++) {
    for (let x = 0; x < 500; x++) {
      if (test(f.at(x + 0.5, y + 0.5))) {
        n++;
        sx += x + 0.5;
        sy += y + 0.5;
      }
    }
  }
  if (!n) return null;
  return {x: sx / n / 2.5 - 100, y: 100 - sy / n / 2.5, n};
}

async function balls(g) {
  const f = await frame(g);
  return {cue: centre(f, isWhite), object: centre(f, isRed), f};
}

const platform = (g, field) =>
  g.page.evaluate(f => Module.tumbrixPlatform[f], field);

async function atRest(g, what) {
  await until(what, async () => !(await platform(g, 'moving')), 30000);
  return balls(g);
}

// Moves to canvas pixel (x, y), counted from the top-left corner.
const moveTo = (g, x, y, steps = 1) =>
  g.page.mouse.move(g.box.x + x, g.box.y + y, {steps});

// A left drag from one canvas pixel to another, released there.
async function shoot(g, from, to) {
  await moveTo(g, ...from);
  await g.page.mouse.down();
  await moveTo(g, ...to, 5);
  await g.page.mouse.up();
}

function near(p, x, y, margin, what) {
  check(p, `${what}: not on the screen`);
  const d = Math.hypot(p.x - x, p.y - y);
  check(d <= margin,
        `${what} at (${p.x.toFixed(1)}, ${p.y.toFixed(1)}), ` +
            `not within ${margin} of (${x}, ${y})`);
}

// The cue ball's centre in canvas pixels: table (-50, -50).
const cueCentre = [125, 375];

// --- the tests ---------------------------------------------------------------

const tests = [];
const test = (name, body) => tests.push({name, body});

test('the page: title, how to play, a 500 x 500 canvas at any pixel ratio',
     async () => {
       for (const dpr of [1, 2, 3]) {
         const g = await open({dpr});
         const p = await g.page.evaluate(() => {
           const c = document.getElementById('canvas');
           const r = c.getBoundingClientRect();
           return {
             title: document.title, w: c.width, h: c.height,
             cssW: r.width, cssH: r.height,
             help: document.getElementById('how-to-play').innerText,
             ended: !document.getElementById('ended').hidden,
           };
         });
         check(p.title === 'Tumbrix', `title ${p.title}`);
         check(p.w === 500 && p.h === 500,
               `drawing buffer ${p.w} x ${p.h} at ratio ${dpr}`);
         check(p.cssW === 500 && p.cssH === 500, `shown ${p.cssW} x ${p.cssH}`);
         check(/left mouse button/.test(p.help) && /\bq\b/.test(p.help),
               'the how-to-play lines');
         check(!p.ended, 'ended at the start');
         await g.page.close();
       }
     });

test('the first frame has the desktop\'s pixels', async () => {
  const g = await open();
  const f = await frame(g);
  const want = PNG.sync.read(
      readFileSync(join(here, '..', '..', '..', 'docs', 'screenshot.png')));
  let differ = 0, first = '';
  for (let y = 0; y < 500; y++) {
    for (let x = 0; x < 500; x++) {
      const i = (y * 500 + x) * 4;
      const w = [want.data[i], want.data[i + 1], want.data[i + 2]];
      const got = f.at(x + 0.5, y + 0.5);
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

test('the aim line ends at the pointer', async () => {
  // Pressed on the cue ball's centre, the line ends where the pointer is.
  for (const dpr of [1, 2]) {
    const g = await open({dpr});
    await moveTo(g, ...cueCentre);
    await g.page.mouse.down();
    const end = [284, 200];
    await moveTo(g, ...end, 6);
    await sleep(100);
    const f = await frame(g);
    // The farthest white pixel from the cue ball's centre.
    let far = null, best = 0;
    for (let y = 0; y < 500; y++) {
      for (let x = 0; x < 500; x++) {
        if (!isLine(f.at(x + 0.5, y + 0.5))) continue;
        const d = Math.hypot(x - cueCentre[0], y - cueCentre[1]);
        if (d > best) best = d, far = [x, y];
      }
    }
    check(far, 'no aim line');
    const off = Math.hypot(far[0] - end[0], far[1] - end[1]);
    check(off <= 3, `at ratio ${dpr} the line ends at ${far}, not ${end}`);
    await g.page.mouse.up();
    await g.page.close();
  }
});

// Drags from the cue ball's centre; the balls' rest positions in table units,
// worked out for back-to-back ticks. The margins are generous: ticks a
// millisecond apart would move them by a fraction of a unit.
const shots = [
  {name: 'a shot leaves opposite the drag and comes to rest',
   to: [125, 425], cue: [-50, 50], object: [0, 0], leaves: [0, 1]},
  {name: 'a shot bounces off the left wall',
   to: [175, 375], cue: [-30, -50], object: [0, 0], leaves: [-1, 0]},
  {name: 'the cue ball strikes the object ball',
   to: [75, 425], cue: [-40.5, -40.5], object: [26.4, 26.4], leaves: [1, 1]},
];
for (const s of shots) {
  test(s.name, async () => {
    const g = await open();
    await shoot(g, cueCentre, s.to);
    // Soon after the release the cue ball has left opposite to the drag.
    const early = await until('the cue ball to leave', async () => {
      const b = await balls(g);
      const dx = b.cue.x + 50, dy = b.cue.y + 50;
      return Math.hypot(dx, dy) > 3 && b;
    });
    const dot = (early.cue.x + 50) * s.leaves[0] + (early.cue.y + 50) * s.leaves[1];
    check(dot > 0, `left toward (${early.cue.x}, ${early.cue.y})`);
    const rest = await atRest(g, 'both balls to rest');
    near(rest.cue, ...s.cue, 3, 'the cue ball at rest');
    near(rest.object, ...s.object, 3, 'the object ball at rest');
    await g.page.close();
  });
}

// Counts animation frames in the page.
async function countFrames(g) {
  await g.page.evaluate(() => {
    window.framesSeen = 0;
    const count = () => {
      window.framesSeen++;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
  });
}

async function sample(g, ms) {
  const read = () => g.page.evaluate(() => ({
    reads: Module.tumbrixPlatform.clockReads,
    frames: window.framesSeen,
    at: performance.now(),
  }));
  const a = await read();
  await sleep(ms);
  const b = await read();
  return {reads: b.reads - a.reads, frames: b.frames - a.frames,
          ms: b.at - a.at};
}

test('ticks run back to back while a ball moves', async () => {
  const g = await open();
  await countFrames(g);
  // The moments of the ticks, seen from outside the game.
  await g.page.evaluate(() => {
    const P = Module.tumbrixPlatform, tick = P.tick;
    window.tickTimes = [];
    P.tick = function() {
      tickTimes.push(performance.now());
      tick.call(P);
    };
  });
  // A long shot: 2.4 s of motion, off the walls.
  await shoot(g, cueCentre, [125, 500]);
  await until('motion', () => platform(g, 'moving'));
  await g.page.evaluate(() => tickTimes.length = 0);
  const s = await sample(g, 1000);
  check(await platform(g, 'moving'), 'the ball stopped within the second');
  // Each tick reads the clock once for each ball. Back to back means more
  // than one tick a millisecond: four times what a 4 ms timer gives.
  const ticks = s.reads / 2;
  check(ticks > s.ms, `${ticks} ticks in ${s.ms.toFixed(0)} ms`);
  // And no regular pauses between bursts of ticks: the gaps of 2 ms or more
  // between ticks take less than 80 % of the time. A 4 ms timer between
  // bursts makes it over 90 %, one tick a frame all of it; a machine loaded
  // twice over with busy processes, about 30 %.
  const pauses = await g.page.evaluate(() => {
    let sum = 0;
    for (let i = 1; i < tickTimes.length; i++) {
      const gap = tickTimes[i] - tickTimes[i - 1];
      if (gap >= 2) sum += gap;
    }
    return sum / (tickTimes[tickTimes.length - 1] - tickTimes[0]);
  });
  check(pauses < 0.8, `pauses between ticks take ${(pauses * 100).toFixed(0)} %`);
  console.log(`  measured: ${Math.round(ticks * 1000 / s.ms)} ticks a second` +
              ` while moving, ${s.frames} frames, pauses ` +
              `${(pauses * 100).toFixed(1)} % of the time`);
  await g.page.close();
});

test('at rest the ticks slow to the frames and the main thread idles',
     async () => {
       const g = await open();
       await countFrames(g);
       const cdp = await g.page.createCDPSession();
       await cdp.send('Performance.enable');
       const busy = async () => {
         const m = await cdp.send('Performance.getMetrics');
         return m.metrics.find(x => x.name === 'TaskDuration').value;
       };
       await sleep(300);
       const t0 = await busy();
       const s = await sample(g, 2000);
       const share = (await busy() - t0) / (s.ms / 1000);
       // At most a tick a frame, give or take the frame in flight.
       check(s.reads / 2 <= s.frames + 2,
             `${s.reads / 2} ticks in ${s.frames} frames at rest`);
       check(share < 0.5, `the main thread busy ${(share * 100).toFixed(0)} %`);
       console.log(`  measured: main thread busy ${(share * 100).toFixed(1)} %` +
                   ` at rest, ${s.reads / 2} ticks in ${s.frames} frames`);
       await cdp.detach();
       await g.page.close();
     });

// Hides the page as minimising its window does, or shows it again.
async function setHidden(g, hidden) {
  const cdp = await g.page.createCDPSession();
  const {windowId} = await cdp.send('Browser.getWindowForTarget');
  await cdp.send('Browser.setWindowBounds',
                 {windowId, bounds: {windowState: hidden ? 'minimized' : 'normal'}});
  await cdp.detach();
  const want = hidden ? 'hidden' : 'visible';
  await until(`the page ${want}`, () => g.page.evaluate(
      w => document.visibilityState === w, want));
}

test('hidden, the game stops; shown again, a moving ball goes on',
     async () => {
       const g = await open();
       // 1.5 s of motion up the table: off the top wall, to rest at y = 5.
       await shoot(g, cueCentre, [125, 450]);
       await until('the cue ball past y = -20',
                   async () => (await balls(g)).cue.y > -20);
       await setHidden(g, true);
       let after;
       try {
         const before = await platform(g, 'clockReads');
         await sleep(1500);
         after = await platform(g, 'clockReads') - before;
       } finally {
         await setHidden(g, false);
       }
       check(after === 0, `${after} clock reads while hidden`);
       check(await platform(g, 'moving'), 'the ball stopped while hidden');
       // Without the stopped clock the first tick would span the hidden
       // time, and the ball would stop where it was hidden.
       const rest = await atRest(g, 'the cue ball to rest');
       near(rest.cue, -50, 5, 3, 'the cue ball at rest');
       await g.page.close();
     });

test('the wall clock stepping moves no ball', async () => {
  // An hour forward, then back: a clock that followed the wall clock would
  // stop the moving ball where it was, or fling it.
  for (const step of [3600000, -3600000]) {
    const g = await open();
    await shoot(g, cueCentre, [125, 425]);
    await until('the cue ball past y = -20',
                async () => (await balls(g)).cue.y > -20);
    await g.page.evaluate(step => {
      const wall = Date.now.bind(Date);
      Date.now = () => wall() + step;
    }, step);
    const rest = await atRest(g, 'the cue ball to rest');
    near(rest.cue, -50, 50, 3, `the cue ball at rest, wall clock ${step} ms`);
    await g.page.close();
  }
});

async function ended(g) {
  return g.page.evaluate(() => {
    const e = document.getElementById('ended');
    return !e.hidden && e.getBoundingClientRect().width > 0 && e.innerText;
  });
}

test('Q and other keys are ignored', async () => {
  const g = await open();
  const keys = [
    ['Q'],                         // Shift and q
    ['KeyQ', {text: 'Q'}],         // Caps Lock and q: q's key, Q typed
    ['a'], ['Escape'], ['Enter'], ['Space'], ['1'], ['ArrowUp'], ['F1'],
  ];
  for (const [key, opts] of keys) await g.page.keyboard.press(key, opts);
  await sleep(300);
  check(!(await ended(g)), 'the game ended');
  const r0 = await platform(g, 'clockReads');
  await until('ticks after the keys',
              async () => await platform(g, 'clockReads') > r0);
  // And a lower-case q typed on the same page still ends it.
  await g.page.keyboard.press('q');
  await until('the ended state', () => ended(g));
  await g.page.close();
});

test('q ends the game: no ticks, input ignored, the ended state shown',
     async () => {
       const g = await open();
       await g.page.keyboard.press('q');
       const text = await until('the ended state', () => ended(g));
       check(/reload/i.test(text), `ended state says "${text}"`);
       const r0 = await platform(g, 'clockReads');
       const before = await balls(g);
       await shoot(g, cueCentre, [125, 450]);
       await sleep(500);
       check(await platform(g, 'clockReads') === r0, 'ticks after q');
       check(!(await platform(g, 'moving')), 'a shot after q');
       const after = await balls(g);
       near(after.cue, before.cue.x, before.cue.y, 0.5, 'the cue ball after q');
       await g.page.close();
     });

test('the right and middle buttons shoot nothing and open no menu',
     async () => {
       const g = await open();
       for (const button of ['right', 'middle']) {
         await moveTo(g, ...cueCentre);
         await g.page.mouse.down({button});
         await moveTo(g, 125, 475, 5);
         await g.page.mouse.up({button});
       }
       await sleep(500);
       check(!(await platform(g, 'moving')), 'a ball moves');
       const b = await balls(g);
       near(b.cue, -50, -50, 0.5, 'the cue ball');
       const prevented = await g.page.evaluate(() => {
         const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
         document.getElementById('canvas').dispatchEvent(e);
         return e.defaultPrevented;
       });
       check(prevented, 'the context menu opens on the canvas');
       await g.page.close();
     });

test('a server that knows no wasm type serves it too', async () => {
  const g = await open({path: '/plain/'});
  await shoot(g, cueCentre, [125, 425]);
  await until('the cue ball to leave',
              async () => (await balls(g)).cue.y > -45);
  const rest = await atRest(g, 'the cue ball to rest');
  near(rest.cue, -50, 50, 3, 'the cue ball at rest');
  await g.page.close();
});

// --- run ---------------------------------------------------------------------

// WEB_TESTS, a regular expression, picks tests by name.
const only = process.env.WEB_TESTS && new RegExp(process.env.WEB_TESTS);
let passed = 0, failed = 0;
for (const t of tests.filter(t => !only || only.test(t.name))) {
  const t0 = Date.now();
  try {
    await t.body();
    passed++;
    console.log(`ok   ${t.name} (${Date.now() - t0} ms)`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${t.name}: ${e.message}`);
  }
  for (const page of openPages) {
    if (!page.isClosed()) await page.close().catch(() => {});
  }
  openPages = [];
}

// Checked last, over everything every page asked for.
{
  const away = requests.filter(u => !u.startsWith(origin + '/'));
  const name = 'no request leaves 127.0.0.1; no page error';
  if (away.length || pageErrors.length || !served.length) {
    failed++;
    console.log(`FAIL ${name}: ${away.slice(0, 5).join(' ')} ` +
                `${pageErrors.slice(0, 5).join(' | ')}`);
  } else {
    passed++;
    console.log(`ok   ${name} (${requests.length} requests)`);
  }
}

await close();
server.close();
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
