// SPDX-License-Identifier: MIT
// The page's work: none at rest, none while hidden; the game's clock counts
// only the time shown.

import {atRest, counters, sleep, taskTime} from './harness.mjs';
import {
  check, cueCentre, cuePast, none, open, restsAsTraced, setHidden, shoot, test,
  work,
} from './checks.mjs';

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
