// SPDX-License-Identifier: MIT
// Aiming and shooting with a mouse: the aim line under the pointer at any
// size, straight drags and drags that leave the table.

import {sleep} from './harness.mjs';
import {
  check, checkAim, cueCentre, inChromium, moveTo, open, restsAsTraced, sizes,
  test,
} from './checks.mjs';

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
