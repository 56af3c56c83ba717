// SPDX-License-Identifier: MIT
// A resize, a turn or a zoom: the drawing buffer at the new size at once,
// drawn before the browser paints, while a ball moves and at rest.

import {balls, counters, defaultViewport, tableBox} from './harness.mjs';
import {
  check, checkBuffer, checkShown, open, restsAsTraced, shoot, test,
} from './checks.mjs';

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
