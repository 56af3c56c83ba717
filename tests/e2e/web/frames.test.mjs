// SPDX-License-Identifier: MIT
// The page's frames while a ball moves: no more asked for than the browser
// shows, and the balls moving on the screen frame after frame, also while
// the player holds a drag during a roll.

import {atRest, balls, counters, sleep} from './harness.mjs';
import {check, frame, isLine, moveTo, open, shoot, test} from './checks.mjs';

// Counts the animation frames the browser runs, from now on, with a frame
// callback of the check's own, which asks for one each frame (through the
// page's counted requestAnimationFrame); read() gives the frames run and
// the frames the page asked for besides, over the same span.
async function frameCount(page) {
  await page.evaluate(() => {
    window.shownFrames = 0;
    window.ownAsks = 1;
    const count = () => {
      shownFrames++;
      if (window.stopCounting) return;
      ownAsks++;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
  });
  const read = () => page.evaluate(() => ({
    shown: shownFrames, asked: framesAsked - ownAsks,
  }));
  const start = await read();
  return {
    read: async () => {
      const now = await read();
      return {shown: now.shown - start.shown, asked: now.asked - start.asked};
    },
    stop: () => page.evaluate(() => window.stopCounting = true),
  };
}

test('a shot asks for one animation frame a frame the browser shows, ' +
     'aiming and moving the pointer during the roll too', async () => {
  const g = await open();
  const frames = await frameCount(g.page);
  // One frame may be asked for ahead of the frames counted.
  const flood = async () => {
    const f = await frames.read();
    return f.asked > f.shown + 2 &&
        `${f.asked} animation frames asked for in ${f.shown} frames`;
  };
  // Corner to corner: about 9 s of motion, and a drag during it whose
  // every move asks for its aim line to be drawn.
  await shoot(g, [5, 5], [495, 495]);
  await sleep(300);
  await moveTo(g, [300, 300]);
  await g.page.mouse.down();
  for (let i = 0; i < 20; i++) {
    await moveTo(g, [300 + 7 * i, 300 - 5 * i]);
    const why = await flood();
    check(!why, `while aiming during the roll: ${why}`);
  }
  // Released where it was pressed: a shot of speed 0 stops the cue ball.
  await moveTo(g, [300, 300], 3);
  await g.page.mouse.up();
  await atRest(g.page, 'both balls to rest', flood);
  const f = await frames.read();
  check(f.asked <= f.shown + 2 && f.shown > 0,
        `${f.asked} animation frames asked for in ${f.shown} frames`);
  await frames.stop();
});

// The cue ball's centre as the screen shows it, in window pixels: the
// middle of its white pixels whose neighbours two pixels around are white
// as well, which the aim line's are not. Null where none shows.
async function cueShown(g) {
  const f = await frame(g);
  const white = (x, y) => x >= 0 && y >= 0 && x < f.size && y < f.size &&
      isLine(f.dev(x, y));
  let n = 0, sx = 0, sy = 0;
  const inner = Math.max(2, Math.round(f.scale * 3));
  for (let y = 0; y < f.size; y++) {
    for (let x = 0; x < f.size; x++) {
      if (!white(x, y) || !white(x - inner, y) || !white(x + inner, y) ||
          !white(x, y - inner) || !white(x, y + inner)) {
        continue;
      }
      n++, sx += x, sy += y;
    }
  }
  return n ? [sx / n / f.scale, sy / n / f.scale] : null;
}

test('while a drag is held during a roll the balls go on moving on the ' +
     'screen, frame after frame', async () => {
  const g = await open();
  // Corner to corner: about 9 s of the cue ball's motion.
  await shoot(g, [5, 5], [495, 495]);
  await sleep(200);
  await moveTo(g, [400, 100]);
  await g.page.mouse.down();
  let last = null;
  for (let i = 0; i < 8; i++) {
    // Held still, then moved a little, then still again.
    if (i === 4) await moveTo(g, [380, 130], 2);
    const c = await counters(g.page);
    check(c.moving, `the balls rest ${i} looks into the hold`);
    const shown = await cueShown(g);
    const {cue} = await balls(g.page);
    check(shown, `look ${i}: no cue ball on the screen`);
    const now = {shown, cue, frames: c.frames};
    if (last) {
      const moved = Math.hypot(now.cue.x - last.cue.x,
                               now.cue.y - last.cue.y) / (200 / 500);
      const seen = Math.hypot(now.shown[0] - last.shown[0],
                              now.shown[1] - last.shown[1]);
      check(now.frames > last.frames,
            `look ${i}: no frame drawn while the cue ball moved ` +
                `${moved.toFixed(1)} pixels`);
      check(moved < 3 || seen >= 1,
            `look ${i}: the cue ball stands at (${now.shown.map(Math.round)}) ` +
                `on the screen while it moved ${moved.toFixed(1)} pixels`);
    }
    last = now;
    await sleep(100);
  }
  await g.page.mouse.up();
});
