// SPDX-License-Identifier: MIT
// Where shots end: one tick a millisecond, off a wall and into the object
// ball, where the native trace rests them, whatever the wall clock does.

import {counters} from './harness.mjs';
import {
  check, cueCentre, cuePast, open, restsAsTraced, shoot, test,
} from './checks.mjs';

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
    // The cue ball's velocity as the release leaves it, read in the page
    // right after the glue's own listener: on a busy machine the ball may
    // have struck or bounced by the time the test could ask.
    await g.page.evaluate(() => document.getElementById('canvas')
        .addEventListener('pointerup', () => {
          window.leftAt = [2, 3].map(i => Module._tumbrix_ball(0, i));
        }, {once: true}));
    await shoot(g, cueCentre, s.to);
    const [vx, vy] = await g.page.evaluate(() => window.leftAt);
    check(vx * s.leaves[0] + vy * s.leaves[1] > 0, `left at (${vx}, ${vy})`);
    const {want} = await restsAsTraced(g, cueCentre, s.to, s.name);
    // Every millisecond of the shot had its tick, and only those.
    const ticks = (await counters(g.page)).ticks - t0;
    check(Math.abs(ticks - want.ticks) <= 1,
          `${ticks} ticks, the trace ${want.ticks}`);
    await g.page.close();
  });
}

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
