// SPDX-License-Identifier: MIT
// A finger, two fingers, a pen and a cancelled touch.

import {
  atRest, balls, counters, defaultViewport, sleep, tableBox,
} from './harness.mjs';
import {
  check, checkAim, cueCentre, frame, isLine, open, phone, pixel, restsAsTraced,
  shoot, test, touchScreen,
} from './checks.mjs';

// What the page shows of its scrolling and zoom.
const viewState = g => g.page.evaluate(
    () => [scrollX, scrollY, visualViewport.scale, visualViewport.offsetLeft,
           visualViewport.offsetTop].join(' '));

// The pointer types of the canvas's pointer events, recorded in the page.
const recordPointerTypes = g => g.page.evaluate(() => {
  window.pointerTypes = new Set();
  document.getElementById('canvas').addEventListener(
      'pointerdown', e => pointerTypes.add(e.pointerType));
});

test('on a phone a finger aims and shoots, and the page neither scrolls ' +
     'nor zooms', async () => {
  const g = await open({viewport: phone});
  // Room to scroll, so that a drag that scrolled the page would show.
  await g.page.evaluate(() => document.body.style.paddingBottom = '2000px');
  g.box = await tableBox(g.page);
  await recordPointerTypes(g);
  const view = await viewState(g);
  const touch = await touchScreen(g);
  // Up the table by 80 CSS pixels, in steps.
  const up = Math.round(80 * 500 / g.box.width);
  // Where a finger can be (in Firefox, whole CSS pixels).
  const from = g.box.reach(...cueCentre);
  const to = g.box.reach(cueCentre[0], cueCentre[1] - up);
  await touch.start([[0, from]]);
  for (let k = 1; k <= 5; k++) {
    await touch.move([[0, [cueCentre[0], cueCentre[1] - Math.round(up * k / 5)]]]);
  }
  await sleep(100);
  await checkAim(g, to, 'under the finger');
  check(await viewState(g) === view, `scrolled or zoomed: ${await viewState(g)}`);
  await touch.end();
  check(await g.page.evaluate(() => [...pointerTypes].join()) === 'touch',
        'not a touch');
  await restsAsTraced(g, from, to, 'the finger\'s shot');
  check(await viewState(g) === view, `scrolled or zoomed: ${await viewState(g)}`);
  await touch.detach();
  await g.page.close();
});

test('a second finger during a drag changes nothing, nor one that presses ' +
     'while it stays', async () => {
  const g = await open({viewport: phone});
  const view = await viewState(g);
  const touch = await touchScreen(g);
  const from = g.box.reach(...cueCentre), to = g.box.reach(75, 425);
  await touch.start([[0, from]]);
  await touch.move([[0, [100, 400]]]);
  await touch.start([[0, [100, 400]], [1, [400, 100]]]);
  await touch.move([[0, [90, 410]], [1, [300, 250]]]);
  await touch.move([[0, to], [1, [300, 250]]]);
  // The second finger moves last, alone.
  await touch.move([[0, to], [1, [450, 50]]]);
  await sleep(100);
  await checkAim(g, to, 'under the first finger');
  check(!(await counters(g.page)).moving, 'a shot before the first finger lifted');
  await touch.end([[0, to]]);
  // With the second finger still down, a third one drags: it is no primary
  // pointer either.
  await touch.start([[1, [450, 50]], [2, [300, 300]]]);
  await touch.move([[1, [450, 50]], [2, [350, 200]]]);
  await touch.end();
  await restsAsTraced(g, from, to, 'the first finger\'s shot');
  check(await viewState(g) === view, `scrolled or zoomed: ${await viewState(g)}`);
  await touch.detach();
  await g.page.close();
});

test('a pen aims and shoots as a finger does', async () => {
  const g = await open({viewport: {...defaultViewport, hasTouch: true}});
  await recordPointerTypes(g);
  const cdp = await g.page.createCDPSession();
  const pen = (type, p, buttons) => cdp.send('Input.dispatchMouseEvent', {
    type, x: g.box.at(...p)[0], y: g.box.at(...p)[1], button: 'left',
    buttons, clickCount: 1, pointerType: 'pen',
  });
  const to = [60, 300];
  await pen('mousePressed', cueCentre, 1);
  for (const p of [[110, 360], [90, 330], to]) await pen('mouseMoved', p, 1);
  await sleep(100);
  await checkAim(g, to, 'under the pen');
  await pen('mouseReleased', to, 0);
  check(await g.page.evaluate(() => [...pointerTypes].join()) === 'pen',
        'not a pen');
  await restsAsTraced(g, cueCentre, to, 'the pen\'s shot');
  await cdp.detach();
  await g.page.close();
}, {chromiumOnly: 'a pen, which Firefox\'s WebDriver BiDi cannot drive yet'});

test('a cancelled touch ends its drag without a shot, and the balls go on',
     async () => {
  const g = await open({viewport: phone});
  // A shot in motion; meanwhile a drag that the system takes away.
  const to = [75, 425];
  await shoot(g, cueCentre, to);
  const touch = await touchScreen(g);
  await touch.start([[0, [300, 300]]]);
  await touch.move([[0, [350, 200]]]);
  await touch.cancel();
  await restsAsTraced(g, cueCentre, to, 'the shot before the cancel');
  await sleep(100);
  // No aim line: nothing white beyond the cue ball's rim.
  const {cue} = await balls(g.page);
  const centre = [(cue.x + 100) / pixel, (100 - cue.y) / pixel];
  const f = await frame(g);
  let line = 0;
  for (let y = 0; y < f.size; y++) {
    for (let x = 0; x < f.size; x++) {
      const d = Math.hypot((x + 0.5) / f.scale - centre[0],
                           (y + 0.5) / f.scale - centre[1]);
      if (d > 10 / pixel + 2 && isLine(f.dev(x, y))) line++;
    }
  }
  check(line === 0, `${line} pixels of an aim line after the cancel`);
  // The next drag plays as any other.
  const rest = await balls(g.page);
  await touch.start([[0, [250, 250]]]);
  await touch.move([[0, [250, 260]]]);
  await touch.end();
  await atRest(g.page, 'the next shot');
  const after = await balls(g.page);
  check(after.cue.x !== rest.cue.x || after.cue.y !== rest.cue.y,
        'the next drag shot nothing');
  await touch.detach();
  await g.page.close();
}, {chromiumOnly: 'a cancelled touch: WebDriver BiDi cannot cancel one'});
