// SPDX-License-Identifier: MIT
// The replay's view: a replay says what it replays and offers pause, speed,
// a timeline and Stop (or Esc); every speed ends where 1x does, a seek
// shows the table as the replay stands there, and no replay locks the
// player out.

import {execFileSync} from 'node:child_process';
import {mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {atRest, balls, counters, sleep, traceReplay, until} from './harness.mjs';
import {
  browser, check, cueCentre, dropFile, endedByQ, linkOf, longShot, open,
  pageSays, sameBallsBits, shoot, test, trace,
} from './checks.mjs';

// A link whose cue ball rolls for days: valid, built by hand.
const daysLong = '1AAAASMIAAEjCAAAAAAAAAAAAAAAAAAAAAAAAgEsAAIBLlKI';

// What the replay's view shows: whether it is shown, its label, the
// controls' state, the timeline's value and length, and the time it says.
const view = page => page.evaluate(() => {
  const $ = id => document.getElementById(id);
  const shown = !$('replay').hidden && $('replay').getClientRects().length > 0;
  return {
    shown, label: $('replay-label').textContent,
    pause: $('replay-pause').textContent, paused: $('replay-pause').disabled,
    speeds: [...$('replay-speed').options].map(o => o.textContent),
    speed: $('replay-speed').value, stop: !!$('replay-stop'),
    time: Number($('replay-time').value), length: Number($('replay-time').max),
    clock: $('replay-clock').textContent, hint: $('replay-hint').textContent,
    title: document.title,
  };
});

// Waits for the replay's view on page, and returns it.
const replayShown = page => until('the replay\'s view', async () => {
  const v = await view(page);
  return v.shown && v;
});

// A drag straight up from the cue ball, whose shot rolls down and up the
// table for seven seconds, touching no other ball: a replay that no slow
// machine sees end before the check is done with it.
const slowShot = [125, 25];

// The link of a shot played on a page of its own: from rest (to the drag's
// end given), or (into) a short one into the balls the long shot set
// moving.
async function shotLink({into = false, to = longShot} = {}) {
  const g = await open();
  await shoot(g, cueCentre, to);
  const first = await until('the shot\'s link', () => linkOf(g.page));
  if (!into) {
    await g.page.close();
    return first;
  }
  await sleep(200);
  await shoot(g, [300, 300], [310, 330]);
  const link = await until('the second shot\'s link', async () => {
    const l = await linkOf(g.page);
    return l !== first && l;
  });
  await g.page.close();
  return link;
}

// Sets the replay's speed as a player does, through the select.
const setSpeed = (page, value) => page.select('#replay-speed', String(value));

// The timeline moved by its keys, with the focus on it.
async function timelineKey(page, key) {
  await page.focus('#replay-time');
  await page.keyboard.press(key);
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
// Whether a ball (as balls() gives it) moves.
const rolls = b => b.vx !== 0 || b.vy !== 0;

test('a shared shot in a fresh browser context says so and shows the ' +
     'controls; paused, the table stands still; Stop gives the player the ' +
     'table and an empty address, and a reload a game of the player\'s',
     async () => {
  const link = await shotLink({to: slowShot});
  const context = await browser.createBrowserContext();
  try {
    const g = await open({inBrowser: context, path: `/#${link}`});
    const v = await replayShown(g.page);
    check(v.label === 'Replaying a shared shot' &&
              /^Replaying a shared shot/.test(v.title),
          `the label "${v.label}", the title "${v.title}"`);
    check(same(v.speeds, ['¼×', '½×', '1×', '2×', '4×']) && v.speed === '4' &&
              v.pause === 'Pause' && v.stop && v.length > 0,
          `the controls: ${JSON.stringify(v)}`);
    check(/Stop/.test(v.hint) && /Esc/.test(v.hint), `the hint "${v.hint}"`);
    await until('the replay to move on', async () => (await view(g.page)).time > 0);
    await g.page.click('#replay-pause');
    const held = await balls(g.page);
    const c0 = await counters(g.page);
    const at = await view(g.page);
    check(at.pause === 'Resume' && rolls(held.cue),
          `paused: ${JSON.stringify(at)}, ${JSON.stringify(held)}`);
    await sleep(400);
    const c1 = await counters(g.page);
    check(same(await balls(g.page), held) && c1.ticks === c0.ticks &&
              !c1.moving && (await view(g.page)).time === at.time,
          `paused, ${c1.ticks - c0.ticks} ticks ran and the balls went from ` +
              `${JSON.stringify(held)} to ${JSON.stringify(await balls(g.page))}`);
    const tenths = ms => (Math.floor(ms / 100) / 10).toFixed(1);
    check(at.clock === `${tenths(at.time)} of ${tenths(at.length)} s`,
          `the time says "${at.clock}" at ${at.time} of ${at.length} ms`);
    await g.page.click('#replay-pause');
    await until('the replay to go on', async () =>
      !same(await balls(g.page), held));
    await g.page.click('#replay-stop');
    const after = await view(g.page);
    check(!after.shown && after.title === 'Tumbrix',
          `after Stop: ${JSON.stringify(after)}`);
    check(await linkOf(g.page) === '', `the address keeps ${await linkOf(g.page)}`);
    // The player's table: the balls roll on from where the replay stood.
    const stopped = await balls(g.page);
    await until('the balls to roll on', async () =>
      !same(await balls(g.page), stopped), {stop: async () =>
        !(await counters(g.page)).moving && 'the balls stand still'});
    // The address, loaded again, opens the player's own game, not the link
    // (in a tab of its own, as a reload would load it: the checks' record
    // of what each reaches in the page is of the tab's last document).
    const address = await g.page.evaluate(() => location.href);
    const again = await open({inBrowser: context, url: address});
    await sleep(200);
    const fresh = await balls(again.page);
    check(!(await view(again.page)).shown && fresh.cue.x === -50 &&
              fresh.cue.y === -50 && !rolls(fresh.cue),
          `${address} opens with ${JSON.stringify(fresh)}`);
  } finally {
    await context.close();
  }
});

// Speeds, as the select's values (quarters of real time), changed during
// the replay at its start and after a while: each ends to the bit where
// 1x does.
const speedCases = [
  {name: '2×', speeds: [8]},
  {name: '4×', speeds: [16]},
  {name: '½×', speeds: [2]},
  {name: '¼× then 4×', speeds: [1, 16]},
  {name: '4× then ½× then 2×', speeds: [16, 2, 8]},
];

test('at every speed, and speeds changed on the way, a replay ends to the ' +
     'bit where 1x ends it', async () => {
  const link = await shotLink({into: true});
  const want = traceReplay(trace, '--link', link);
  check(want.status === 0, `the trace: ${want.out}`);
  const play = async speeds => {
    const g = await open({path: `/#${link}`});
    await replayShown(g.page);
    const t0 = Date.now();
    for (const [i, s] of speeds.entries()) {
      if (i) await sleep(150);
      await setSpeed(g.page, s);
    }
    const rest = await atRest(g.page, `the replay at ${speeds}`);
    const ms = Date.now() - t0;
    await g.page.close();
    return {rest, ms};
  };
  const plain = await play([]);
  sameBallsBits(plain.rest, want, '1× against the native trace');
  const times = [`1×: ${plain.ms} ms`];
  for (const c of speedCases) {
    const got = await play(c.speeds);
    sameBallsBits(got.rest, plain.rest, `${c.name} against 1×`);
    times.push(`${c.name}: ${got.ms} ms`);
  }
  console.log(`  measured: a shot's replay to rest, ${times.join(', ')}`);
});

test('seeking to the end shows the rest, back to the start the opening ' +
     'table, and back to a moment the table exactly as it stood there; the ' +
     'timeline answers its keys', async () => {
  const link = await shotLink({to: slowShot});
  const want = traceReplay(trace, '--link', link);
  const g = await open({path: `/#${link}`});
  await replayShown(g.page);
  await until('the replay to move on', async () =>
    (await view(g.page)).time > 300);
  await g.page.click('#replay-pause');
  const moment = await view(g.page);
  const there = await balls(g.page);
  check(rolls(there.cue), `at ${moment.time} ms the cue ball rests`);
  await timelineKey(g.page, 'End');
  await until('the end', async () => {
    const v = await view(g.page);
    return v.time === v.length && v.label === 'The shared shot has played out';
  });
  sameBallsBits(await balls(g.page), want, 'sought to the end');
  await timelineKey(g.page, 'Home');
  const start = await balls(g.page);
  check(start.cue.x === -50 && start.cue.y === -50 && start.object.x === 0 &&
            start.object.y === 0 && (await view(g.page)).time === 0,
        `back at the start: ${JSON.stringify(start)}`);
  check((await view(g.page)).label === 'Replaying a shared shot',
        'back from the end the label does not say it replays');
  // Page Up and Down step a second.
  for (const [key, to] of [['PageUp', 1000], ['PageDown', 0]]) {
    await timelineKey(g.page, key);
    const t = (await view(g.page)).time;
    check(t === to, `${key} took the time to ${t}, not ${to}`);
  }
  // The timeline dragged through the end to the moment, as a drag's
  // inputs come, several before a frame: the last one holds.
  // The seek comes with the next animation frame; paused, the replay then
  // stands there.
  await g.page.evaluate(async ms => {
    const t = document.getElementById('replay-time');
    for (const to of [Number(t.max), ms + 500, ms]) {
      t.value = to;
      t.dispatchEvent(new Event('input', {bubbles: true}));
    }
    for (let i = 0; i < 2; i++) await new Promise(requestAnimationFrame);
  }, moment.time);
  const sought = await view(g.page);
  check(sought.time === moment.time,
        `the drag left the replay at ${sought.time}, not ${moment.time} ms`);
  check(same(await balls(g.page), there),
        `at ${moment.time} ms the table is ${JSON.stringify(await balls(g.page))}` +
            `, not ${JSON.stringify(there)}`);
  // The arrows step a tenth of a second.
  for (const [key, by] of [['ArrowRight', 100], ['ArrowLeft', -100],
                           ['ArrowUp', 100], ['ArrowDown', -100]]) {
    const from = (await view(g.page)).time;
    await timelineKey(g.page, key);
    const to = (await view(g.page)).time;
    check(to === from + by, `${key} took the time from ${from} to ${to}`);
  }
  check(same(await balls(g.page), there),
        'a step forth and back left another table');
  // A ten-minute replay's seeks, timed in the page through the timeline's
  // keys: to the end, back to the start, to the middle, from there back
  // by a tenth of a second.
  const long = await open({path: `/#${daysLong}`});
  await replayShown(long.page);
  await long.page.click('#replay-pause');
  const took = [];
  for (const [from, key] of [[null, 'End'], [null, 'Home'],
                             [299900, 'ArrowRight'], [null, 'ArrowLeft'],
                             [null, 'End']]) {
    took.push(await long.page.evaluate((from, key) => {
      const t = document.getElementById('replay-time');
      if (from !== null) t.value = from;
      const t0 = performance.now();
      t.dispatchEvent(new KeyboardEvent('keydown', {key, bubbles: true}));
      return performance.now() - t0;
    }, from, key));
  }
  const v = await view(long.page);
  check(v.length === 600000 && v.time === v.length,
        `the ten-minute replay stands at ${v.time} of ${v.length} ms`);
  console.log(`  measured: seeks in a ten-minute replay, ${
    took.map(ms => ms.toFixed(0)).join(', ')} ms (to the end, to the ` +
              'start, to the middle, a tenth back, to the end)');
});

// Whether the element's box is whole within the viewport.
const inView = (page, id) => page.evaluate(id => {
  const r = document.getElementById(id).getBoundingClientRect();
  return r.width > 0 && r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight &&
      r.right <= innerWidth;
}, id);

test('no lockout: the days-long link stops in one action, by Stop or by ' +
     'Esc, on a 360 x 640 screen, and the player shoots at once; Esc in the ' +
     'player\'s own game changes nothing', async () => {
  const own = await open();
  await shoot(own, cueCentre, [75, 425]);
  const link = await until('the player\'s shot', () => linkOf(own.page));
  await own.page.keyboard.press('Escape');
  await sleep(100);
  check(await linkOf(own.page) === link && await pageSays(own.page) === '',
        `Esc in a game: the address holds "${await linkOf(own.page)}", the ` +
            `page says "${await pageSays(own.page)}"`);
  for (const how of ['Stop', 'Esc']) {
    const g = await open({path: `/#${daysLong}`,
                          viewport: {width: 360, height: 640}});
    await replayShown(g.page);
    for (const id of ['replay-label', 'replay-stop', 'replay-hint']) {
      check(await inView(g.page, id), `${id} is out of view at 360 x 640`);
    }
    if (how === 'Stop') {
      await g.page.click('#replay-stop');
    } else {
      // With the focus on the table, whose keys aim when it is the
      // player's.
      await g.page.focus('#canvas');
      await g.page.keyboard.press('Escape');
    }
    check(!(await view(g.page)).shown && await linkOf(g.page) === '',
          `${how}: the view or the link stays`);
    await shoot(g, cueCentre, [75, 425]);
    await until(`${how}: the player's shot`, () => linkOf(g.page));
    await g.page.close();
  }
});

test('a drag on the table during a replay shoots nothing, and the word how ' +
     'to stop shows; at the end a drag plays on', async () => {
  const link = await shotLink({to: slowShot});
  const want = traceReplay(trace, '--link', link);
  const g = await open({path: `/#${link}`});
  await replayShown(g.page);
  await shoot(g, [250, 250], [400, 400]);
  const hint = await g.page.evaluate(() => {
    const h = document.getElementById('replay-hint');
    const r = h.getBoundingClientRect();
    return {asked: h.classList.contains('asked'), text: h.textContent,
            inView: r.top >= 0 && r.bottom <= innerHeight && r.width > 0};
  });
  check(hint.asked && hint.inView && /Stop/.test(hint.text),
        `the hint after a drag: ${JSON.stringify(hint)}`);
  sameBallsBits(await atRest(g.page, 'the replay'), want,
                'the replay with a drag in it');
  check(await linkOf(g.page) === link, 'the drag became a shot');
  // At its end the table is the player's: a drag shoots.
  await until('the end', async () => (await view(g.page)).label ===
              'The shared shot has played out');
  await shoot(g, [250, 250], [260, 270]);
  await until('the player\'s shot', async () => {
    const l = await linkOf(g.page);
    return l !== link && l;
  });
  check(!(await view(g.page)).shown, 'the view stays once the player shot');
});

test('q during a replay ends the game, and nothing stale stays beside ' +
     '"Game ended"', async () => {
  const g = await open({path: `/#${daysLong}`});
  await replayShown(g.page);
  await g.page.keyboard.press('q');
  await endedByQ(g);
  const v = await view(g.page);
  check(!v.shown && v.title === 'Tumbrix' && await pageSays(g.page) === '',
        `after q: ${JSON.stringify(v)}, "${await pageSays(g.page)}"`);
});

test('stopped part way, or sought back first, a record\'s replay leaves the ' +
     'page a record of its own that ends as the player played it',
     async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tumbrix-stopped-'));
  try {
    // Two shots on the native trace, the second 300 ms in.
    const file = join(dir, 'two.txt');
    execFileSync(trace, ['--drag', '125,375,75,425', '--click', '300',
                         '--record', file]);
    const text = execFileSync('cat', [file], {encoding: 'utf8'});
    for (const how of ['stopped', 'sought back, then stopped']) {
      const g = await open();
      await dropFile(g.page, 'two.txt', text);
      await replayShown(g.page);
      await setSpeed(g.page, 2);
      await until(`${how}: the second shot`, async () =>
        (await view(g.page)).time > 400);
      if (how !== 'stopped') await timelineKey(g.page, 'Home');
      await g.page.click('#replay-stop');
      await sleep(100);
      await shoot(g, [300, 300], [320, 330]);
      const rest = await atRest(g.page, `${how}: the player's shot`);
      const saved = join(dir, 'saved.txt');
      writeFileSync(saved, await g.page.evaluate(
          () => UTF8ToString(_tumbrix_record_text())));
      const got = traceReplay(trace, '--replay', saved);
      check(got.status === 0, `${how}: the page's record: ${got.out}`);
      sameBallsBits(rest, got, `${how}: the page's record on the trace`);
      await g.page.close();
    }
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
});
