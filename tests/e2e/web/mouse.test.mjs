// SPDX-License-Identifier: MIT
// Aiming and shooting with a mouse: the aim line under the pointer at any
// size, drags that leave the table, and the other buttons, in any order,
// which neither shoot nor change the left button's drag.

import {balls, counters, sleep} from './harness.mjs';
import {
  check, checkAim, cueCentre, inChromium, moveTo, open, restsAsTraced, shoot,
  sizes, test,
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
