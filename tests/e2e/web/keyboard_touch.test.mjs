// SPDX-License-Identifier: MIT
// The page for every player: New game on a phone and during a replay, the
// how-to-play lines for the device in hand, the keyboard's aim and shot on
// the focused table (the same shot, record and link as the same drag by
// mouse), Esc taking the aim back, every control's focus ring, and the
// loading word until the first frame.

import {createServer, request} from 'node:http';

import {
  atRest, balls, defaultViewport, PNG, sleep, stalled, tableBox,
  traceRest, until,
} from './harness.mjs';
import {
  accessible, aimEnd, browser, check, cueCentre, inChromium, open, origin,
  otherBrowser, ownPage, sameBallsBits, shoot, test, trace,
} from './checks.mjs';

// A phone: in Chromium by its emulation (a coarse primary pointer, touch);
// in Firefox, which emulates neither, a browser of its own whose primary
// pointer is coarse.
const phoneViewport = {width: 360, height: 640, deviceScaleFactor: 2,
                       isMobile: true, hasTouch: true};
const phoneBrowser = () => !inChromium && otherBrowser({prefs: {
  'ui.primaryPointerCapabilities': 1,  // coarse, no hover
  'ui.allPointerCapabilities': 1,
}});

// The balls as a game opens.
const opening = {cue: {x: -50, y: -50, vx: 0, vy: 0},
                 object: {x: 0, y: 0, vx: 0, vy: 0}};

const moving = page => page.evaluate(
    () => Module.tumbrixPlatform.idleRegistered());
const link = page => page.evaluate(() => location.hash);
const recordText = page => page.evaluate(
    () => UTF8ToString(Module._tumbrix_record_text()));
// The record's input lines without their milliseconds.
const inputs = text => text.split('\n').filter(l => /^\d+ /.test(l))
    .map(l => l.replace(/^\d+ /, ''));

// Frames drawn so far, and whether one is asked for.
const drawn = page => page.evaluate(() => ({
  frames: Module.tumbrixPlatform.frames,
  pending: Module.tumbrixPlatform.framePending,
}));

// Waits for a frame drawn after since (a count of frames) with none asked
// for after it, then checks that its aim line ends within 3 window pixels
// of end, or that it shows none (end null). Fails at once when no frame
// was drawn or asked for since.
async function aimShows(g, since, end, what) {
  await until(`${what}: a frame`, async () => {
    const d = await drawn(g.page);
    check(d.frames > since || d.pending, `${what}: no frame asked for`);
    return d.frames > since && !d.pending;
  }, {stop: () => stalled(g.page)});
  // The cue ball's own white reaches 25 window pixels from its centre.
  const line = await aimEnd(g);
  const far = line.best > 27 ? line.far : null;
  if (!end) {
    check(!far, `${what}: an aim line to ${far}`);
    return;
  }
  check(far && Math.hypot(far[0] - end[0], far[1] - end[1]) <= 3,
        `${what}: the aim line ends at ${far}, not ${end}`);
}

// Presses key count times, with Shift held when shift.
async function press(page, key, count = 1, shift = false) {
  if (shift) await page.keyboard.down('Shift');
  for (let i = 0; i < count; i++) await page.keyboard.press(key);
  if (shift) await page.keyboard.up('Shift');
}

// The keyboard's aim from the cue ball to (115, 475): five large steps
// down, five small ones left.
const keyAim = async page => {
  await press(page, 'ArrowDown', 5, true);
  await press(page, 'ArrowLeft', 5);
};
const keyAimEnd = [115, 475];

const focused = page => page.evaluate(() => document.activeElement.id);

// The link of a mouse's shot from the cue ball to window pixel to, played
// on a page of its own.
async function linkOfShot(to) {
  const m = await open();
  await shoot(m, cueCentre, to);
  const shot = await until('the shot\'s link', async () => {
    const l = await link(m.page);
    return l.length > 1 && l;
  });
  await m.page.close();
  return shot;
}

// Does act, which presses New game, and waits for the new game's page and
// its first frame (a page's own history entries, a shot's link among them,
// are no new page); checks that the game opens at the opening table. Fails
// at once when the press came and the page stays (3 s on).
async function newGameAfter(g, act, what) {
  await g.page.evaluate(() => {
    window.oldGame = true;
    window.pressedAt = null;
    document.getElementById('new-game').addEventListener(
        'click', () => window.pressedAt = performance.now());
  });
  await act();
  await until(`${what}: the new game's first frame`, async () => {
    const s = await g.page.evaluate(() => ({
      old: window.oldGame === true,
      late: typeof pressedAt == 'number' && performance.now() - pressedAt > 3000,
      drawn: window.Module?.tumbrixPlatform?.frames > 0,
    })).catch(() => null);  // between the two pages
    check(!s?.old || !s.late, `${what}: New game was pressed and the page stays`);
    return s && !s.old && s.drawn;
  });
  const b = await balls(g.page);
  check(JSON.stringify(b) === JSON.stringify(opening),
        `${what}: the new game opens with ${JSON.stringify(b)}`);
  const address = await link(g.page);
  check(address === '', `${what}: the address keeps ${address}`);
  check(!(await g.page.evaluate(() => Module._tumbrix_replaying())),
        `${what}: a replay runs`);
  check(!(await moving(g.page)), `${what}: a ball moves`);
  g.box = await tableBox(g.page);
}

// The visible text of the how-to-play lines and where New game is.
const sideShown = page => page.evaluate(() => {
  const r = document.getElementById('new-game').getBoundingClientRect();
  return {
    text: document.getElementById('how-to-play').innerText,
    button: {x: r.x, y: r.y, w: r.width, h: r.height},
    inView: r.width > 0 && r.x >= 0 && r.y >= 0 && r.right <= innerWidth &&
        r.bottom <= innerHeight,
  };
});

test('the lines speak of the device in hand, and New game is in view on ' +
     'every screen', async () => {
  const touch = [
    [/finger/, 'a finger'], [/New game/, 'New game'],
  ];
  const desk = [
    [/left mouse button/, 'the mouse button'], [/\bq\b/, 'q'],
    [/arrow keys/, 'the arrow keys'], [/Enter/, 'Enter'], [/Esc/, 'Esc'],
  ];
  const never = {touch: [/mouse/i, /\bq\b/, /keyboard|arrow|Esc/i], desk: []};
  const phoneIn = await phoneBrowser();
  const cases = [
    {name: 'a 360 x 640 phone', viewport: phoneViewport, in: phoneIn,
     lines: 'touch'},
    {name: 'a 320 x 568 phone', in: phoneIn, lines: 'touch',
     viewport: {...phoneViewport, width: 320, height: 568}},
    {name: 'a phone held sideways', in: phoneIn, lines: 'touch',
     viewport: {...phoneViewport, width: 640, height: 360}},
    {name: 'a desktop window', viewport: defaultViewport, lines: 'desk'},
    {name: 'a low wide window', viewport: {width: 1000, height: 300},
     lines: 'desk'},
  ];
  for (const c of cases) {
    const g = await open({viewport: c.viewport, inBrowser: c.in || undefined});
    const shown = await sideShown(g.page);
    check(shown.inView, `${c.name}: New game at ` +
          `${JSON.stringify(shown.button)} is not in view`);
    for (const [want, what] of c.lines === 'touch' ? touch : desk) {
      check(want.test(shown.text),
            `${c.name}: the lines name no ${what}: "${shown.text}"`);
    }
    for (const not of never[c.lines]) {
      check(!not.test(shown.text), `${c.name}: "${shown.text}" says ${not}`);
    }
    await g.page.close();
  }
});

test('on a phone New game, tapped after a finger\'s shot and during the ' +
     'shot\'s replay, gives the opening table at once', async () => {
  const g = await open({viewport: phoneViewport,
                        inBrowser: await phoneBrowser() || undefined});
  const at = p => g.box.at(...p);
  const finger = await g.page.touchscreen.touchStart(...at(cueCentre));
  for (let k = 1; k <= 4; k++) await finger.move(...at([125, 375 + 20 * k]));
  // Held still before it lifts: a finger that lifts moving flings, and
  // Chromium takes the next tap for stopping the fling.
  await sleep(200);
  await finger.end();
  await until('the finger\'s shot', () => moving(g.page),
              {stop: () => stalled(g.page)});
  const shot = await link(g.page);
  check(shot.length > 1, `the shot left the address's fragment "${shot}"`);
  const tap = async what => {
    const r = await g.page.evaluate(() => {
      const b = document.getElementById('new-game');
      b.scrollIntoView({block: 'nearest'});
      const r = b.getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];
    });
    await newGameAfter(g, () => g.page.touchscreen.tap(...r.map(Math.round)),
                       what);
  };
  await tap('while the shot rolls');
  await g.page.goto(`${origin}/${shot}`, {waitUntil: 'load'});
  // Once the replay has shot, the cue ball rolling.
  await until('the shot\'s replay', () => g.page.evaluate(
      () => Module._tumbrix_replaying() === 1 &&
          Module._tumbrix_ball(0, 3) !== 0),
      {stop: () => stalled(g.page)});
  await tap('during the replay');
  await g.page.close();
});

test('keyboard alone: Tab to the table, the arrows aim as a drag would, ' +
     'Enter or Space shoots; the shot ends, records and links as the same ' +
     'drag by mouse', async () => {
  // The drag by mouse, pressed and released where the keyboard's is.
  const m = await open();
  await shoot(m, cueCentre, keyAimEnd);
  const byMouse = {rest: await atRest(m.page), link: await link(m.page),
                   inputs: inputs(await recordText(m.page))};
  await m.page.close();
  sameBallsBits(byMouse.rest, traceRest(trace, cueCentre, keyAimEnd),
                'the mouse\'s shot');
  const ends = l => l.filter(i => /^(press|release) /.test(i));
  for (const key of ['Enter', ' ']) {
    const what = key === ' ' ? 'Space' : key;
    const g = await open();
    await g.page.keyboard.press('Tab');
    const first = await focused(g.page);
    check(first === 'canvas', `${what}: Tab takes the focus to "${first}"`);
    const table = await accessible(g, '#canvas');
    check(!table || table.role === 'application' &&
              /white cue ball.*red object ball/.test(table.name),
          `${what}: the table is ${table?.role} "${table?.name}"`);
    const since = (await drawn(g.page)).frames;
    await keyAim(g.page);
    await aimShows(g, since, keyAimEnd, what);
    check(!(await moving(g.page)), `${what}: the aim shot`);
    await g.page.keyboard.press(key);
    check(await moving(g.page), `${what}: no shot`);
    const rest = await atRest(g.page, `${what}: the balls to rest`);
    sameBallsBits(rest, byMouse.rest, `${what}, against the mouse's`);
    const keyLink = await link(g.page);
    check(keyLink === byMouse.link,
          `${what}: the link ${keyLink}, the mouse's ${byMouse.link}`);
    const keyed = inputs(await recordText(g.page));
    check(JSON.stringify(ends(keyed)) === JSON.stringify(ends(byMouse.inputs)),
          `${what}: the record's press and release ${ends(keyed)}, the ` +
              `mouse's ${ends(byMouse.inputs)}`);
    check(!keyed.some(i => /^key /.test(i)),
          `${what}: a key reached the game: ${keyed.join(', ')}`);
    const y = await g.page.evaluate(() => scrollY);
    check(y === 0, `${what}: the keys scrolled the page to ${y}`);
    await g.page.close();
  }
});

test('Esc, the focus leaving the table or a pointer pressing on it takes ' +
     'the keyboard\'s aim back: no shot, no aim line; the next arrow aims ' +
     'afresh from the cue ball, and the aim stays on the table', async () => {
  const g = await open();
  await g.page.keyboard.press('Tab');
  for (const [how, takeBack] of [
    ['Esc', () => g.page.keyboard.press('Escape')],
    ['the focus leaving', async () => {
      await g.page.keyboard.press('Tab');
      const next = await focused(g.page);
      check(next !== 'canvas', 'Tab stays on the table');
      await g.page.keyboard.down('Shift');
      await g.page.keyboard.press('Tab');
      await g.page.keyboard.up('Shift');
      const back = await focused(g.page);
      check(back === 'canvas', `Shift+Tab from ${next} goes to "${back}"`);
    }],
    // The mouse's own drag instead, a click: a shot of speed 0.
    ['a pointer pressing', async () => {
      await g.page.mouse.move(...g.box.at(300, 300));
      await g.page.mouse.down();
      await g.page.mouse.up();
    }],
  ]) {
    let since = (await drawn(g.page)).frames;
    await keyAim(g.page);
    await aimShows(g, since, keyAimEnd, `${how}: the aim`);
    since = (await drawn(g.page)).frames;
    await takeBack();
    await aimShows(g, since, null, `${how}: taken back`);
    // Nothing left to shoot.
    await g.page.keyboard.press('Enter');
    await g.page.keyboard.press(' ');
    await sleep(300);
    const b = await balls(g.page);
    check(!(await moving(g.page)) &&
              JSON.stringify(b) === JSON.stringify(opening),
          `${how}: the balls after Enter and Space ${JSON.stringify(b)}`);
  }
  // The click's release alone, and no key.
  const made = inputs(await recordText(g.page));
  const [x, y] = g.box.reach(300, 300);
  check(JSON.stringify(made.filter(i => /^(release|key) /.test(i))) ===
            JSON.stringify([`release left ${x} ${500 - y}`]),
        `the game got ${made.join(', ')}`);
  // The next aim starts at the cue ball again, up to the table's edge and
  // no farther, and shoots from there (y counts up in the record).
  const since = (await drawn(g.page)).frames;
  await press(g.page, 'ArrowUp', 20, true);
  await aimShows(g, since, [125, 0], 'the next aim');
  await g.page.keyboard.press('Enter');
  check(await moving(g.page), 'no shot');
  const last = inputs(await recordText(g.page))
      .filter(i => /^(press|release) /.test(i)).slice(-2);
  check(JSON.stringify(last) ===
            JSON.stringify(['press left 125 125', 'release left 125 500']),
        `the shot's drag is ${last.join(', ')}`);
  await g.page.close();
});

test('a replay that begins while the keyboard aims takes the aim away; at ' +
     'its end the arrows play on, aiming from the cue ball where it rests',
     async () => {
  const shot = await linkOfShot([125, 400]);
  const g = await open();
  await g.page.keyboard.press('Tab');
  const since = (await drawn(g.page)).frames;
  await keyAim(g.page);
  await aimShows(g, since, keyAimEnd, 'the aim');
  await g.page.evaluate(l => location.hash = l, shot);
  await until('the replay', () => g.page.evaluate(
      () => Module._tumbrix_replaying() === 1));
  // Meanwhile the keys aim and shoot nothing.
  await press(g.page, 'ArrowRight', 3);
  await g.page.keyboard.press('Enter');
  await until('the replay\'s end', () => g.page.evaluate(
      () => Module._tumbrix_replay_at_end() === 1), {stop: () => stalled(g.page)});
  const {cue} = await atRest(g.page, 'the balls to rest at the replay\'s end');
  const before = inputs(await recordText(g.page)).length;
  await keyAim(g.page);
  await g.page.keyboard.press('Enter');
  check(await moving(g.page), 'no shot at the replay\'s end');
  const replaying = await g.page.evaluate(() => Module._tumbrix_replaying());
  check(!replaying, 'the replay goes on');
  // The press at the cue ball's centre, to the nearest pixel, and the
  // release five large steps down and five small ones left (y up).
  const x = Math.round((cue.x + 100) * 2.5), y = Math.round((cue.y + 100) * 2.5);
  const made = inputs(await recordText(g.page)).slice(before)
      .filter(i => /^(press|release|key) /.test(i));
  check(JSON.stringify(made) === JSON.stringify(
            [`press left ${x} ${y}`, `release left ${x - 10} ${y - 100}`]),
        `from the cue ball at (${cue.x}, ${cue.y}) the game got ` +
            `${made.join(', ')}`);
});

// The relative luminance of an sRGB colour [r, g, b], 0 to 255 each, and the
// contrast of two.
const luminance = c => {
  const [r, g, b] = c.map(v => {
    const s = v / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
};
const contrast = (a, b) => {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
};
const page = [0x20, 0x20, 0x20];

// The page's screenshot, and where the focused control is on it.
async function focusShot(page) {
  const shot = PNG.sync.read(await page.screenshot({type: 'png'}));
  const r = await page.evaluate(() => {
    const b = document.activeElement.getBoundingClientRect();
    return {x: b.x, y: b.y, w: b.width, h: b.height};
  });
  return {shot, r};
}

// Checks the focus ring of the control focused in focusShot, as the screen
// shows it: the pixels that differ from base outside its box, across its
// left and its top edge from the middle, each a run at least 2 pixels wide,
// each pixel's colour contrasting with the page at 3:1 or more.
function ringShown({shot, r}, base, what) {
  const px = (img, x, y) => {
    const i = (y * img.width + x) * 4;
    return [img.data[i], img.data[i + 1], img.data[i + 2]];
  };
  const across = [
    ['left', k => [Math.floor(r.x) - k, Math.round(r.y + r.h / 2)]],
    ['top', k => [Math.round(r.x + r.w / 2), Math.floor(r.y) - k]],
  ];
  for (const [edge, at] of across) {
    const ring = [];
    for (let k = 1; k <= 12; k++) {
      const [x, y] = at(k);
      if (x < 0 || y < 0) break;
      const a = px(shot, x, y), b = px(base, x, y);
      if (a.some((v, i) => v !== b[i])) ring.push(a);
      else if (ring.length) break;
    }
    check(ring.length >= 2,
          `${what}: the ring across the ${edge} edge is ${ring.length} px`);
    for (const c of ring) {
      check(contrast(c, page) >= 3,
            `${what}: the ring's ${c} on the page's ${page}: ` +
                `${contrast(c, page).toFixed(2)} to 1`);
    }
  }
}

// Tabs through every control of the page from the start, and checks each
// one's focus ring against base, the page with nothing focused. Returns
// the controls' ids, in Tab order.
async function ringsByTab(g, base, what) {
  const seen = [];
  for (;;) {
    await g.page.keyboard.press('Tab');
    const id = await g.page.evaluate(() => {
      const e = document.activeElement;
      return e === document.body || !e ? null : e.id || e.outerHTML;
    });
    if (!id || seen.includes(id)) return seen;
    seen.push(id);
    const scrolled = await g.page.evaluate(() => scrollY);
    check(scrolled === 0, `${what}, ${id}: the page scrolled to ${scrolled}`);
    const style = await g.page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return {style: s.outlineStyle, width: parseFloat(s.outlineWidth)};
    });
    check(style.style !== 'none' && style.width >= 2,
          `${what}, ${id}: the outline is ${JSON.stringify(style)}`);
    ringShown(await focusShot(g.page), base, `${what}, ${id}`);
  }
}

test('every control\'s focus ring is at least 2 px wide and stands out from ' +
     'the page: at the start, in a replay\'s view and in the ended state',
     async () => {
  // A shot that rolls long enough to pause its replay, and its link.
  const shot = await linkOfShot(keyAimEnd);
  const states = [
    {name: 'at the start', path: '/',
     want: ['canvas', 'new-game', 'save-record', 'open-record']},
    // Paused, so that nothing moves between the screenshots.
    {name: 'in a replay\'s view', path: `/${shot}`,
     ready: page => page.evaluate(() => {
       if (!Module._tumbrix_replaying()) return false;
       document.getElementById('replay-pause').click();
       return true;
     }),
     want: ['canvas', 'new-game', 'replay-pause', 'replay-speed',
            'replay-stop', 'replay-time', 'copy-link', 'save-record']},
  ];
  // Tall enough that no control needs the page scrolled to it.
  const viewport = {width: 1400, height: 800};
  for (const state of states) {
    const g = await open({path: state.path, viewport});
    if (state.ready) await until(state.name, () => state.ready(g.page));
    await until(`${state.name}: the page at rest`, async () => {
      const d = await drawn(g.page);
      return !d.pending && !(await moving(g.page));
    });
    const base = PNG.sync.read(await g.page.screenshot({type: 'png'}));
    const seen = await ringsByTab(g, base, state.name);
    for (const id of state.want) {
      check(seen.includes(id),
            `${state.name}: Tab reaches ${seen.join(', ')}, not ${id}`);
    }
    await g.page.close();
  }
  // Play again, which the ended state focuses.
  const g = await open();
  await g.page.keyboard.press('q');
  await until('the ended state', () => g.page.evaluate(
      () => document.activeElement.id === 'play-again'));
  const playAgain = await focusShot(g.page);
  await g.page.evaluate(() => document.activeElement.blur());
  const ended = PNG.sync.read(await g.page.screenshot({type: 'png'}));
  ringShown(playAgain, ended, 'play-again');
});

// A server in front of the page's that holds the wasm back: until
// release() is called, or for ever, answering 404 on fail().
async function heldServer() {
  let open, gate = new Promise(ok => open = ok);
  const proxy = createServer((req, res) => {
    const forward = () => {
      const up = request(`${origin}${req.url}`, {method: req.method},
                         answer => {
                           res.writeHead(answer.statusCode, answer.headers);
                           answer.pipe(res);
                         });
      up.end();
    };
    if (!req.url.endsWith('.wasm')) return forward();
    gate.then(how => how === 'fail' ? res.writeHead(404).end() : forward());
  });
  await new Promise(ok => proxy.listen(0, '127.0.0.1', ok));
  return {
    url: `http://127.0.0.1:${proxy.address().port}/`,
    release: () => open('release'), fail: () => open('fail'),
    close: () => {
      open('fail');
      proxy.closeAllConnections();
      proxy.close();
    },
  };
}

// What stands in the table's square: the shown messages, and whether they
// cover the table.
const square = page => page.evaluate(() => {
  const t = document.getElementById('table').getBoundingClientRect();
  return [...document.querySelectorAll('#table .message')]
      .filter(m => !m.hidden && m.getBoundingClientRect().width > 0)
      .map(m => {
        const r = m.getBoundingClientRect();
        return {id: m.id, text: m.innerText.replace(/\s+/g, ' '),
                covers: r.x === t.x && r.y === t.y && r.width === t.width &&
                    r.height === t.height};
      });
});

test('while the wasm is on its way the table\'s square says it is loading, ' +
     'the first frame takes the word away; a wasm that never comes leaves ' +
     'the words that say the game cannot start', async () => {
  for (const how of ['release', 'fail']) {
    const held = await heldServer();
    // A page of its own: a wasm refused is an error on it.
    const page = await browser.newPage();
    ownPage(page);
    try {
      await page.setViewport(defaultViewport);
      await page.goto(held.url, {waitUntil: 'load'});
      const loading = await square(page);
      check(loading.length === 1 && loading[0].id === 'loading' &&
                loading[0].covers && /Loading/.test(loading[0].text),
            `${how}: the square shows ${JSON.stringify(loading)}`);
      held[how]();
      if (how === 'release') {
        await until('the first frame', () => page.evaluate(
            () => window.Module?.tumbrixPlatform?.frames > 0),
            {stop: () => stalled(page)});
        const after = await square(page);
        check(!after.length, `${how}: after the first frame the square ` +
                                 `shows ${JSON.stringify(after)}`);
      } else {
        const shown = await until('the words that say so', async () => {
          const s = await square(page);
          return s.length === 1 && s[0].id !== 'loading' && s;
        });
        check(shown[0].covers && /could not start/.test(shown[0].text),
              `${how}: the square shows ${JSON.stringify(shown)}`);
      }
    } finally {
      await page.close();
      held.close();
    }
  }
});
