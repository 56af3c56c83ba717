// SPDX-License-Identifier: MIT
// The mouse's other buttons: right and middle presses, alone, during a
// left drag or a roll, in any order, shoot nothing and change no drag.

import {balls, counters, sleep} from './harness.mjs';
import {
  check, checkAim, cueCentre, moveTo, open, restsAsTraced, shoot, test,
} from './checks.mjs';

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
