// SPDX-License-Identifier: MIT
// The page on every screen: the table whole, square and as large as fits,
// the first frame's pixels, a drawing buffer of the table's device size,
// sharp balls and aim line.

import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import {PNG, repo, screens, sleep} from './harness.mjs';
import {
  check, checkBuffer, checkShown, cueCentre, frame, inChromium, isLine, isTable,
  moveTo, open, otherBrowser, restsAsTraced, sizes, test, touchScreen,
} from './checks.mjs';

test('the page at every size: the table whole, square and as large as fits; ' +
     'a drawing buffer of its shown size; no horizontal scroll', async () => {
  for (const s of sizes) {
    const g = await open({viewport: s.viewport});
    const p = await g.page.evaluate(() => {
      const c = document.getElementById('canvas');
      const help = document.getElementById('how-to-play');
      return {
        title: document.title, w: c.width, h: c.height, ratio: devicePixelRatio,
        vw: innerWidth, vh: innerHeight,
        scrollW: document.documentElement.scrollWidth,
        clientW: document.documentElement.clientWidth,
        help: help.innerText, helpBottom: help.getBoundingClientRect().bottom,
        ended: !document.getElementById('ended').hidden,
      };
    });
    const b = g.box, at = `at ${s.name}`;
    check(p.title === 'Tumbrix', `title ${p.title}`);
    check(p.w === p.h && Math.abs(p.w - b.width * p.ratio) <= 0.5,
          `drawing buffer ${p.w} x ${p.h} for ${b.width} CSS pixels at ` +
              `ratio ${p.ratio} ${at}`);
    check(Math.abs(b.width - b.height) < 0.5, `shown ${b.width} x ${b.height} ${at}`);
    check(b.x >= 0 && b.y >= 0 && b.x + b.width <= p.vw &&
              b.y + b.height <= p.vh,
          `the table at (${b.x}, ${b.y}), ${b.width} wide, is not whole in ` +
              `${p.vw} x ${p.vh} ${at}`);
    check(b.width >= Math.min(p.vw, p.vh) - 40,
          `the table ${b.width} wide in ${p.vw} x ${p.vh} ${at}`);
    check(p.scrollW <= p.clientW, `${p.scrollW} wide in ${p.clientW} ${at}`);
    // Which lines show is the device's (keyboard_touch.test.mjs): a finger
    // plays on every one.
    check(/finger/.test(p.help), `the how-to-play lines: "${p.help}"`);
    if (s.helpShown) {
      check(p.helpBottom <= p.vh, `how to play ends at ${p.helpBottom} ${at}`);
    }
    check(!p.ended, 'ended at the start');
    await g.page.close();
  }
});

test('the first frame has the desktop\'s pixels', async () => {
  const g = await open();
  check(g.box.width === 500 && g.box.height === 500,
        `the table shown ${g.box.width} x ${g.box.height}`);
  const f = await frame(g);
  const want = PNG.sync.read(readFileSync(join(repo, 'docs', 'screenshot.png')));
  let differ = 0, first = '';
  for (let y = 0; y < 500; y++) {
    for (let x = 0; x < 500; x++) {
      const i = (y * 500 + x) * 4;
      const w = [want.data[i], want.data[i + 1], want.data[i + 2]];
      const got = f.at(x, y);
      // The table's green rounds 0.7 to 179 here and to 178 there.
      const table = w[0] === 0 && w[1] === 178 && w[2] === 0;
      const same = table ? got[0] === 0 && got[1] >= 178 && got[1] <= 179 &&
              got[2] === 0 :
                           got.every((v, k) => v === w[k]);
      if (!same && !differ++) first = `(${x}, ${y}): ${got} not ${w}`;
    }
  }
  check(differ === 0, `${differ} pixels differ, first at ${first}`);
  await g.page.close();
});

test('on every screen: the buffer at the table\'s device size, sharp balls, ' +
     'a white aim line a CSS pixel wide or more, a finger\'s shot where the ' +
     'trace ends it', async () => {
  // A browser started at a ratio of its own takes Chromium's switch.
  for (const s of screens.filter(s => inChromium || !s.browserArgs)) {
    const inBrowser = s.browserArgs &&
        await otherBrowser({extraArgs: s.browserArgs});
    const g = await open({viewport: s.viewport, inBrowser});
    const z = await checkBuffer(g, s.name);
    check(Math.abs(z.width - s.device) <= 0.5,
          `${s.name}: a buffer of ${z.width}, the table ${s.device} wide`);
    await checkShown(g, s.name);
    // A drag up the table from the cue ball's centre: the line straight up
    // from it. Across it, in every device row between the ball's rim and
    // the line's end: one run of white with green on either side, at most
    // one pixel each side blended with the green (none where the table's
    // device size is whole), its white, the blended pixels' share counted,
    // at least a CSS pixel wide.
    await moveTo(g, cueCentre);
    await g.page.mouse.down();
    await moveTo(g, [cueCentre[0], 150], 4);
    await sleep(100);
    const f = await frame(g);
    const x0 = Math.floor(cueCentre[0] * f.scale);
    const blendable = Number.isInteger(s.device) ? 0 : 1;
    let widest = 0, narrowest = Infinity;
    for (let y = Math.ceil(200 * f.scale); y < 330 * f.scale; y++) {
      const row = [];
      for (let x = x0 - 8; x <= x0 + 8; x++) row.push(f.dev(x, y));
      const first = row.findIndex(p => !isTable(p));
      const last = row.findLastIndex(p => !isTable(p));
      const line = row.slice(first, last + 1);
      const white = line.map(isLine);
      const core = white.indexOf(true), coreEnd = white.lastIndexOf(true);
      const shown = `row ${y}: ${line.map(p => p.join(',')).join(' ')}`;
      check(first > 0 && last < row.length - 1 && core >= 0 &&
                white.slice(core, coreEnd + 1).every(Boolean) &&
                core <= blendable && line.length - 1 - coreEnd <= blendable,
            `${s.name}: the aim line across ${shown}`);
      const width = line.reduce((w, [r]) => w + r / 255, 0);
      widest = Math.max(widest, width);
      narrowest = Math.min(narrowest, width);
    }
    check(narrowest >= f.ratio - 0.05 &&
              widest <= Math.max(f.ratio, f.scale) + 1.05,
          `${s.name}: the aim line ${narrowest.toFixed(2)} to ` +
              `${widest.toFixed(2)} device pixels wide at ratio ${f.ratio}, ` +
              `${f.scale} per window pixel`);
    // Released where it was pressed: a shot of speed 0. (A finger held
    // still while the frame is read may be taken for a long press.)
    await moveTo(g, cueCentre, 4);
    await g.page.mouse.up();
    const touch = await touchScreen(g);
    const to = [60, 430];
    await touch.start([[0, cueCentre]]);
    await touch.move([[0, [100, 420]]]);
    await touch.move([[0, to]]);
    await touch.end();
    await restsAsTraced(g, g.box.reach(...cueCentre), g.box.reach(...to),
                        `${s.name}: the finger's shot`);
    await checkShown(g, `${s.name}: at rest`);
    await touch.detach();
    await g.page.close();
  }
});
