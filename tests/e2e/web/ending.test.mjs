// SPDX-License-Identifier: MIT
// Keys and the game's end: q ends it, at rest or while the balls roll,
// other keys are ignored or scroll the page, and Play again starts anew.

import {balls, counters, sleep, until} from './harness.mjs';
import {
  check, cueCentre, cuePast, ended, endedByQ, frame, inChromium, none, open,
  otherBrowser, playAgain, restsAsTraced, setHidden, shoot, test, work,
} from './checks.mjs';

test('Q and other keys are ignored', async () => {
  const g = await open();
  const before = await balls(g.page);
  const keys = [
    ['Q'],                         // Shift and q
    // Caps Lock and q: q's key, Q typed (WebDriver BiDi types a key's own
    // character: Chromium only).
    ...inChromium ? [['KeyQ', {text: 'Q'}]] : [],
    ['a'], ['Escape'], ['Enter'], [' '], ['1'], ['ArrowUp'], ['F1'],
    // Characters beyond one byte whose low byte is q's: Hungarian u with
    // double acute, and hiragana pa.
    ['KeyU', {text: '\u0171'}], ['KeyA', {text: '\u3071'}],
  ];
  for (const [key, opts] of keys) await g.page.keyboard.press(key, opts);
  // Chromium types nothing for q with Ctrl, Alt or Meta; other browsers
  // send the key press with its character, as these do.
  await g.page.evaluate(() => {
    for (const mod of ['ctrlKey', 'altKey', 'metaKey']) {
      window.dispatchEvent(new KeyboardEvent(
          'keypress', {key: 'q', charCode: 113, [mod]: true, bubbles: true}));
    }
  });
  await sleep(300);
  check(!(await ended(g)), 'the game ended');
  check(!(await counters(g.page)).moving, 'a key started the game ticking');
  check(JSON.stringify(await balls(g.page)) === JSON.stringify(before),
        'a key moved a ball');
  // And a lower-case q typed on the same page still ends it.
  await g.page.keyboard.press('q');
  await endedByQ(g);
  await g.page.close();
});

test('q ends the game: no ticks, input ignored, the ended state shown',
     async () => {
  const g = await open();
  await g.page.keyboard.press('q');
  const text = await endedByQ(g);
  check(/Game ended/.test(text) && /Play again/.test(text),
        `ended state says "${text}"`);
  const before = await balls(g.page);
  const c0 = await counters(g.page);
  await shoot(g, cueCentre, [125, 450]);
  await sleep(500);
  const c1 = await counters(g.page);
  check(c1.clockReads === c0.clockReads && c1.ticks === c0.ticks &&
            !c1.moving,
        'a shot after q');
  check(JSON.stringify(await balls(g.page)) === JSON.stringify(before),
        'a ball moved after q');
  await g.page.close();
});

test('Play again, by click, Enter or Space, starts a new game from the ' +
         'opening table, and a drag shoots',
     async () => {
  for (const how of ['click', 'Enter', 'Space']) {
    const g = await open();
    await shoot(g, cueCentre, [125, 425]);
    await playAgain(g, how);
    await shoot(g, cueCentre, [125, 425]);
    check((await counters(g.page)).moving, `${how}: the drag shot nothing`);
    await restsAsTraced(g, cueCentre, [125, 425], `${how}: the new game`);
    await g.page.close();
  }
});

test('on a page that scrolls, keys that type nothing scroll it, keys that ' +
     'type a character do not; no ball moves, and q still ends the game',
     async () => {
  // The how-to-play lines below the table, out of the viewport; each key's
  // scroll done by the time the key is.
  const b = await otherBrowser({extraArgs: ['--disable-smooth-scrolling']});
  const g = await open({inBrowser: b, viewport: {width: 400, height: 300}});
  const room = await g.page.evaluate(
      () => document.documentElement.scrollHeight - innerHeight);
  check(room > 100, `the page scrolls ${room} px`);
  const before = await balls(g.page);
  const scrollY = () => g.page.evaluate(() => scrollY);
  const scrollTo = y => g.page.evaluate(y => {
    scrollTo(0, y);
    return scrollY;
  }, y);
  // The key, where the page is scrolled to first, and which way it goes.
  const keys = [['ArrowDown', 0, 1], ['PageDown', 0, 1], ['End', 0, 1],
                ['ArrowUp', room, -1], ['PageUp', room, -1], ['Home', room, -1],
                ['Space', 0, 0], ['a', 0, 0], ['Q', 0, 0]];
  for (const [key, from, way] of keys) {
    const start = await scrollTo(from);
    await g.page.keyboard.press(key);
    if (way) {
      await until(`${key} to scroll the page`,
                  async () => Math.sign(await scrollY() - start) === way);
    } else {
      await sleep(300);
      const y = await scrollY();
      check(y === start, `${key} scrolled the page from ${start} to ${y}`);
    }
  }
  check(!(await ended(g)), 'a key ended the game');
  check(!(await counters(g.page)).moving, 'a key started the game ticking');
  check(JSON.stringify(await balls(g.page)) === JSON.stringify(before),
        'a key moved a ball');
  await scrollTo(0);
  await g.page.keyboard.press('q');
  await endedByQ(g);
  await g.page.close();
}, {chromiumOnly: 'a browser without smooth scrolling, by Chromium\'s switch'});

test('q while the balls roll ends the game there: the table stands still, ' +
     'nothing runs, input, hiding and showing change nothing', async () => {
  const g = await open();
  await shoot(g, cueCentre, [75, 425]);
  await cuePast(g, -40);
  await g.page.keyboard.press('q');
  await endedByQ(g);
  // The Play again button's focus ring goes with a click beside it: the
  // table's pixels are what must stay.
  await g.page.evaluate(() => document.activeElement.blur());
  const still = JSON.stringify(await balls(g.page));
  const shown = (await frame(g)).img.data;
  const w0 = await work(g, 300);
  await shoot(g, [300, 300], [350, 200]);
  const selected = await g.page.evaluate(() => String(getSelection()));
  check(selected === '', `the drag selected "${selected}"`);
  await g.page.keyboard.press('q');
  await setHidden(g, true);
  await setHidden(g, false);
  const w1 = await work(g, 300);
  check(none(w0) && none(w1),
        `after q: ${JSON.stringify(w0)}, then ${JSON.stringify(w1)}`);
  check(JSON.stringify(await balls(g.page)) === still, 'a ball moved after q');
  check((await frame(g)).img.data.equals(shown), 'the table changed after q');
  check(await ended(g), 'the ended state went');
  await g.page.close();
});

test('on the focused table, arrows and Enter with Ctrl, Alt or Meta held ' +
     'neither aim nor shoot: they are the browser\'s', async () => {
  const g = await open();
  await g.page.focus('#canvas');
  const before = await balls(g.page);
  for (const modifier of ['Control', 'Alt', 'Meta']) {
    await g.page.keyboard.down(modifier);
    for (const key of ['ArrowDown', 'ArrowLeft', 'Enter']) {
      await g.page.keyboard.press(key);
    }
    await g.page.keyboard.up(modifier);
    const aim = await g.page.evaluate(() => Module.tumbrixPlatform.keyAim);
    check(!aim, `with ${modifier} held the arrows aim: ${JSON.stringify(aim)}`);
  }
  // Enter alone with no aim shoots nothing either; the balls never moved.
  await g.page.keyboard.press('Enter');
  await sleep(300);
  check(!(await counters(g.page)).moving &&
            JSON.stringify(await balls(g.page)) === JSON.stringify(before),
        'a modified key moved a ball');
});
