// SPDX-License-Identifier: MIT
// Measures the page in headless Chromium, for the README's figures (not a
// test: it checks nothing):
//   - ticks a second while a ball moves, and frames a second;
//   - the main thread's busy share with both balls at rest;
//   - how far short of the wall a fast cue ball (at least 0.2 units per
//     millisecond) turns: the gap between its rim and the wall at the last
//     good position a bounce sends it back to, over random fast shots.
// The cue ball's state is read from the wasm memory after every tick: it is
// found at the start by its initial bytes (radius 10, at rest at -50, -50).
//
// Usage: node measure.mjs SITE_DIR [SECONDS_OF_SHOTS]   (default 40)

import {resolve} from 'node:path';

import {serve} from '../../../web/serve.mjs';
import {launchChromium} from './chromium.mjs';

const argv = process.argv.slice(2);
const usage = 'usage: node measure.mjs SITE_DIR [SECONDS_OF_SHOTS]';
if (argv[0] === '--help') {
  console.log(usage);
  process.exit(0);
}
if (argv.length < 1 || argv.length > 2 || argv[0].startsWith('-') ||
    (argv[1] !== undefined && !/^[0-9]+$/.test(argv[1]))) {
  console.error(usage);
  process.exit(2);
}
const seconds = Number(argv[1] ?? 40);
const {server, origin} = await serve(resolve(argv[0]), {port: 0});
const {browser, close} = await launchChromium();
const page = await browser.newPage();
await page.setViewport({width: 700, height: 900});
await page.goto(origin + '/', {waitUntil: 'load'});
await page.waitForFunction(
    () => window.Module?.tumbrixPlatform?.ticks > 0, {timeout: 60000});
const box = await page.evaluate(() => {
  const r = document.getElementById('canvas').getBoundingClientRect();
  return {x: r.x, y: r.y};
});
const sleep = ms => new Promise(ok => setTimeout(ok, ms));

// Busy share at rest, from the main thread's task time.
const cdp = await page.createCDPSession();
await cdp.send('Performance.enable');
const taskTime = async () => (await cdp.send('Performance.getMetrics'))
    .metrics.find(m => m.name === 'TaskDuration').value;
await sleep(500);
const t0 = await taskTime(), w0 = Date.now();
await sleep(3000);
const restShare = (await taskTime() - t0) / ((Date.now() - w0) / 1000);

// Watches every tick: bounces of the fast cue ball, ticks and frames.
await page.evaluate(() => {
  const f = Module.HEAPF32;
  const want = [10, 0, 0, 0, 0, 0, 0, -50, -50, 1, -50, -50, 1];
  let at = -1;
  for (let i = 0; i + want.length < f.length && at < 0; i++) {
    if (want.every((v, k) => f[i + k] === v) && f[i + 16] === 1 &&
        f[i + 17] === 1 && f[i + 18] === 1) {
      at = i;
    }
  }
  if (at < 0) throw new Error('cue ball not found');
  const P = Module.tumbrixPlatform;
  const tick = P.tick;
  const m = window.measured = {gaps: [], frames: 0};
  P.tick = function() {
    const F = Module.HEAPF32;
    const vx = F[at + 4], vy = F[at + 5];
    tick.call(P);
    const nx = F[at + 4], ny = F[at + 5];
    const x = F[at + 7], y = F[at + 8];
    const speed = Math.hypot(vx, vy);
    // A wall bounce mirrors one component and keeps the speed, less one
    // step's deceleration; a contact halves it.
    if (speed >= 0.2 && Math.abs(Math.hypot(nx, ny) - speed) < 0.01 * speed) {
      if (Math.sign(nx) === -Math.sign(vx) && Math.sign(ny) === Math.sign(vy)) {
        m.gaps.push(90 - Math.abs(x));
      } else if (Math.sign(ny) === -Math.sign(vy) &&
                 Math.sign(nx) === Math.sign(vx)) {
        m.gaps.push(90 - Math.abs(y));
      }
    }
  };
  const count = () => {
    m.frames++;
    requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
});

// Random fast shots, a new one every 700 ms; a tick count a second.
let seed = 12345;
const rand = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
const rates = [], fps = [];
const end = Date.now() + seconds * 1000;
while (Date.now() < end) {
  const x0 = 50 + rand() * 400, y0 = 50 + rand() * 400;
  const angle = rand() * 2 * Math.PI, len = 150 + rand() * 200;
  await page.mouse.move(box.x + x0, box.y + y0);
  await page.mouse.down();
  await page.mouse.move(box.x + x0 + len * Math.cos(angle),
                        box.y + y0 + len * Math.sin(angle), {steps: 3});
  await page.mouse.up();
  const a = await page.evaluate(() => ({
    reads: Module.tumbrixPlatform.clockReads, frames: measured.frames,
    at: performance.now()}));
  await sleep(700);
  const b = await page.evaluate(() => ({
    reads: Module.tumbrixPlatform.clockReads, frames: measured.frames,
    at: performance.now(), moving: Module.tumbrixPlatform.moving}));
  if (b.moving) {
    rates.push((b.reads - a.reads) / 2 / ((b.at - a.at) / 1000));
    fps.push((b.frames - a.frames) / ((b.at - a.at) / 1000));
  }
}
const gaps = (await page.evaluate(() => measured.gaps)).sort((p, q) => p - q);
const q = (v, p) => v[Math.min(v.length - 1, Math.floor(p * v.length))];
const sorted = v => [...v].sort((p, r) => p - r);

console.log(`ticks a second while moving: median ${Math.round(q(sorted(rates), 0.5))}` +
            ` (${Math.round(q(sorted(rates), 0))} to ${Math.round(q(sorted(rates), 1))})`);
console.log(`frames a second while moving: median ${Math.round(q(sorted(fps), 0.5))}`);
console.log(`main thread busy at rest: ${(restShare * 100).toFixed(1)} %`);
console.log(`wall gaps of a fast cue ball, ${gaps.length} bounces: median ` +
            `${q(gaps, 0.5).toFixed(2)}, 90th ${q(gaps, 0.9).toFixed(2)}, ` +
            `99th ${q(gaps, 0.99).toFixed(2)}, worst ` +
            `${gaps[gaps.length - 1].toFixed(2)}`);
await close();
server.close();
