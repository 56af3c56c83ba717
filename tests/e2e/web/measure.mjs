// SPDX-License-Identifier: MIT
// Measures the page in headless Chromium, for the figures in the docs (not
// a test: it checks nothing):
//   - the page's work with both balls at rest: the main thread's busy share,
//     clock reads, idle callbacks and animation frames a second;
//   - its work while a ball moves: the same, and ticks a second;
//   - where shots end: random drags, each followed by right clicks while the
//     balls move, against the native trace's one tick a millisecond (the
//     largest distance, and how many endings are the same to the bit);
//   - on each screen of the tests' table: the drawing buffer's size, and the
//     main thread's time per frame drawn while a ball moves.
//
// Usage: node measure.mjs SITE_DIR NATIVE_TRACE [SHOTS]   (default 20)

import {resolve} from 'node:path';

import {serve} from '../../../web/serve.mjs';
import {
  atRest, balls, commandLine, counters, launchChromium, openPage, screens,
  sleep, tableBox, taskTime, traceRest,
} from './harness.mjs';

const argv = commandLine(
    'usage: node measure.mjs SITE_DIR NATIVE_TRACE [SHOTS]',
    {min: 2, max: 3, valid: a => a[2] === undefined || /^[1-9][0-9]*$/.test(a[2])});
const [site, trace] = argv;
const shots = Number(argv[2] ?? 20);
const {server, origin} = await serve(resolve(site), {port: 0});
const {browser, close} = await launchChromium();
const page = await openPage(browser, origin + '/');
const box = await tableBox(page);
const time = await taskTime(page);

// The work over ms milliseconds, a second's worth.
async function work(ms) {
  const c0 = await counters(page), t0 = await time.read(), w0 = Date.now();
  await sleep(ms);
  const c1 = await counters(page), t1 = await time.read();
  const s = (Date.now() - w0) / 1000;
  const rate = k => (c1[k] - c0[k]) / s;
  return {
    busy: (t1 - t0) / s, reads: rate('clockReads'), idle: rate('idleCalls'),
    frames: rate('framesAsked'), ticks: rate('ticks'), moving: c1.moving,
  };
}
const show = w => `main thread busy ${(w.busy * 100).toFixed(2)} %, ` +
    `${w.reads.toFixed(1)} clock reads, ${w.idle.toFixed(1)} idle callbacks, ` +
    `${w.frames.toFixed(1)} frames, ${w.ticks.toFixed(0)} ticks a second`;

const drag = async (from, to) => {
  await page.mouse.move(...box.at(...from));
  await page.mouse.down();
  await page.mouse.move(...box.at(...to), {steps: 3});
  await page.mouse.up();
};

await sleep(500);
console.log(`at rest: ${show(await work(3000))}`);

// Corner to corner: about 9 s of motion.
await drag([5, 5], [495, 495]);
await sleep(200);
const moving = await work(2000);
console.log(`while a ball moves: ${show(moving)}` +
            (moving.moving ? '' : ' (the balls stopped within the sample)'));
await atRest(page);

// Random drags, anywhere on the table, each from a fresh table.
let seed = 12345;
const rand = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const pick = (lo, hi) => lo + Math.floor(rand() * (hi - lo + 1));
let worst = 0, same = 0;
for (let i = 0; i < shots; i++) {
  await page.reload({waitUntil: 'load'});
  await page.waitForFunction(() => window.Module?.tumbrixPlatform?.frames > 0);
  const from = [pick(20, 480), pick(20, 480)];
  const to = [pick(20, 480), pick(20, 480)];
  await drag(from, to);
  for (let k = 0; k < 30 && (await counters(page)).moving; k++) {
    await page.mouse.move(...box.at(pick(0, 499), pick(0, 499)));
    await page.mouse.down({button: 'right'});
    await page.mouse.up({button: 'right'});
    await sleep(pick(0, 40));
  }
  const rest = await atRest(page);
  const want = traceRest(trace, from, to);
  let bits = true;
  for (const name of ['cue', 'object']) {
    const p = rest[name], w = want[name];
    worst = Math.max(worst, Math.hypot(p.x - w.x, p.y - w.y));
    bits &&= p.x === Math.fround(w.x) && p.y === Math.fround(w.y);
  }
  if (bits) same++;
}
console.log(`shot endings against the trace, ${shots} random drags with right ` +
            `clicks during the motion: at most ${worst.toExponential(2)} ` +
            `units apart (a pixel is 0.4), ${same} the same to the bit`);
await time.detach();

// Each screen: its buffer, and the main thread's time per frame over 2 s of
// a corner to corner shot.
for (const s of screens) {
  const own = s.browserArgs && await launchChromium({extraArgs: s.browserArgs});
  const p = await openPage(own?.browser ?? browser, origin + '/',
                           {viewport: s.viewport});
  const b = await tableBox(p);
  const t = await taskTime(p);
  await p.mouse.move(...b.at(5, 5));
  await p.mouse.down();
  await p.mouse.move(...b.at(495, 495), {steps: 3});
  await p.mouse.up();
  await sleep(200);
  const buffer = await p.evaluate(() => {
    const c = document.getElementById('canvas');
    return `${c.width} x ${c.height}`;
  });
  const f0 = (await counters(p)).frames, t0 = await t.read();
  await sleep(2000);
  const c1 = await counters(p), t1 = await t.read();
  console.log(`${s.name} (the table ${s.device} device pixels): buffer ` +
              `${buffer}, main thread ${((t1 - t0) * 1000 / (c1.frames - f0))
                  .toFixed(2)} ms a frame over ${c1.frames - f0} frames` +
              (c1.moving ? '' : ' (the balls stopped within the sample)'));
  await t.detach();
  await p.close();
  if (own) await own.close();
}
await close();
server.close();
