// SPDX-License-Identifier: MIT
// Shot links: a shot's address replays it, a damaged one says so, and once
// the game has ended nothing replays.

import {
  atRest, balls, counters, sleep, traceReplay, until,
} from './harness.mjs';
import {
  browser, check, cueCentre, dropFile, endedByQ, linkOf, longShot, open,
  pageSays, sameBallsBits, shoot, test, trace, watched,
} from './checks.mjs';

// Whether a shot link's table has a ball moving: its flags byte, the first
// after the version character, from the link's base64url.
function linkMoves(link) {
  const digits =
      'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
  const flags = digits.indexOf(link[1]) << 2 | digits.indexOf(link[2]) >> 4;
  return (flags & 5) !== 0;
}

// Checks that both balls rest where want says, to the bit (either may be
// the trace's floats, printed to 9 digits).

test('a shot link, from rest and into moving balls, replays in a fresh ' +
     'browser context as it played and as the desktop computes it; the ' +
     'address takes no new history entry; a pasted link plays too',
     async () => {
  const g = await open();
  const entries = await g.page.evaluate(() => history.length);
  await shoot(g, cueCentre, longShot);
  const fromRest = await until('the first shot\'s link', () => linkOf(g.page));
  check(!linkMoves(fromRest), `the first shot's table moves: ${fromRest}`);
  await sleep(200);
  check((await counters(g.page)).moving, 'the balls rest before the 2nd shot');
  await shoot(g, [300, 300], [310, 330]);
  const intoMotion = await until('the second shot\'s link', async () => {
    const link = await linkOf(g.page);
    return link !== fromRest && link;
  });
  check(linkMoves(intoMotion), `the second shot's table rests: ${intoMotion}`);
  const now = await g.page.evaluate(() => history.length);
  check(now === entries, `${now - entries} history entries for two shots`);
  const played = await atRest(g.page, 'the shot into moving balls');
  console.log(`  measured: shot links of ${fromRest.length} characters ` +
              `(from rest) and ${intoMotion.length} (into moving balls)`);

  const context = await browser.createBrowserContext();
  try {
    const fresh = await open({inBrowser: context,
                              path: `/#${intoMotion}`});
    const rest = await atRest(fresh.page, 'the link into moving balls');
    sameBallsBits(rest, played, 'the link against the page that shot it');
    sameBallsBits(rest, traceReplay(trace, '--link', intoMotion),
                  'the link against the native trace');
    // Pasted into the open page, the first shot's link plays in turn.
    await fresh.page.evaluate(link => location.hash = link, fromRest);
    await until('the pasted link to play', async () => {
      const b = await balls(fresh.page);
      return b.cue.x !== rest.cue.x || b.cue.y !== rest.cue.y;
    });
    const pasted = await atRest(fresh.page, 'the pasted link');
    const want = traceReplay(trace, '--link', fromRest);
    check(want.status === 0, `the trace: ${want.out}`);
    sameBallsBits(pasted, want, 'the pasted link against the native trace');
    check(await linkOf(fresh.page) === fromRest &&
              await pageSays(fresh.page) === '',
          'the address or the message changed');
  } finally {
    await context.close();
  }
});

test('a damaged link says so in plain words, in view on a 360 x 640 ' +
     'screen, the details on the console; it leaves the opening table and ' +
     'raises no error', async () => {
  const g = await open();
  await shoot(g, cueCentre, [75, 425]);
  const good = await until('a shot link', () => linkOf(g.page));
  const flip = (s, i) => s.slice(0, i) + (s[i] === 'A' ? 'B' : 'A') +
      s.slice(i + 1);
  const damaged = 'This link is damaged: perhaps it was cut off when copied.';
  const noShot = 'This address holds no shot of Tumbrix.';
  // Each link, what the page says of it, and what the console gets.
  const cases = [
    ['hello', noShot, /not a shot link/],
    [`2${good.slice(1)}`, 'This link was made by a later version of ' +
     'Tumbrix, which this page cannot play.', /later version/],
    [flip(good, 10), damaged, /damaged/],
    [good.slice(0, -3), damaged, /cut short|damaged/],
    [`${good.slice(0, 6)}*${good.slice(7)}`, noShot, /character/],
    [`${good}AAAA`, damaged, /longer/],
  ];
  const errors = watched().pageErrors.length;
  for (const [link, words, details] of cases) {
    const d = await open({path: `/#${link}`,
                          viewport: {width: 360, height: 640}});
    const said = await until(`the message for #${link}`,
                             () => pageSays(d.page));
    check(said === `${words} Here is a fresh table.`,
          `for #${link} the page says "${said}"`);
    const shown = await d.page.evaluate(() => {
      const r = document.getElementById('page-message').getBoundingClientRect();
      return {top: r.top, bottom: r.bottom, height: innerHeight};
    });
    check(shown.top >= 0 && shown.bottom <= shown.height,
          `#${link}: the message stands at ${shown.top} to ${shown.bottom} ` +
              `of a viewport ${shown.height} high`);
    check(watched().console.some(
              m => m.text.startsWith(`info: the link #${link} holds no shot: `) &&
                  details.test(m.text)),
          `#${link}: the console has no details`);
    await sleep(200);
    const c = await counters(d.page);
    const b = await balls(d.page);
    check(!c.moving && c.ticks === 0 && b.cue.x === -50 && b.cue.y === -50 &&
              b.object.x === 0 && b.object.y === 0,
          `#${link}: ${c.ticks} ticks, the balls at ${JSON.stringify(b)}`);
    await d.page.close();
  }
  // Pasted into a page whose balls rest where a shot left them.
  const before = await atRest(g.page, 'the shot');
  await g.page.evaluate(link => location.hash = link, cases[2][0]);
  const pasted = await until('the message for the pasted link',
                             () => pageSays(g.page));
  check(pasted === `${damaged} The game goes on as it was.`,
        `for the pasted link the page says "${pasted}"`);
  check(JSON.stringify(await balls(g.page)) === JSON.stringify(before),
        'the pasted damaged link moved a ball');
  check(await linkOf(g.page) === good,
        `the address holds ${await linkOf(g.page)}, not the last shot`);
  // The next shot takes the message away.
  await shoot(g, cueCentre, [75, 425]);
  await until('the message to go', async () => await pageSays(g.page) === '');
  check(watched().pageErrors.length === errors,
        `page errors: ${watched().pageErrors.slice(errors)}`);
});

test('once the game has ended, Open record is off, and a pasted link and a ' +
     'dropped record play nothing', async () => {
  const g = await open();
  await shoot(g, cueCentre, [75, 425]);
  const link = await until('a shot link', () => linkOf(g.page));
  await atRest(g.page, 'the shot');
  const record = await g.page.evaluate(
      () => UTF8ToString(_tumbrix_record_text()));
  await g.page.keyboard.press('q');
  await endedByQ(g);
  check(await g.page.evaluate(
            () => document.getElementById('open-record').disabled),
        'Open record is still offered after q');
  const still = JSON.stringify(await balls(g.page));
  const c0 = await counters(g.page);
  await g.page.evaluate(() => location.hash = '');
  await g.page.evaluate(link => location.hash = link, link);
  await dropFile(g.page, 'after.txt', record);
  await sleep(500);
  const c1 = await counters(g.page);
  check(c1.ticks === c0.ticks && !c1.moving &&
            JSON.stringify(await balls(g.page)) === still,
        `after q: ${c1.ticks - c0.ticks} ticks, the balls ` +
            `${JSON.stringify(await balls(g.page))}`);
  check(await pageSays(g.page) === '',
        `after q the page says "${await pageSays(g.page)}"`);
  await g.page.close();
});

test('the game ended by q takes a message the page showed away', async () => {
  const d = await open({path: '/#hello'});
  await until('the message for #hello', () => pageSays(d.page));
  await d.page.keyboard.press('q');
  await endedByQ(d);
  const said = await pageSays(d.page);
  check(said === '', `beside "Game ended" the page still says "${said}"`);
});

test('a link pasted during a paused replay, or after a stopped one, plays ' +
     'at once: its view says Pause, not Resume, and its time runs',
     async () => {
  const g = await open();
  // A slow shot up the table: seven seconds of replay.
  await shoot(g, cueCentre, [125, 25]);
  const link = await until('the shot\'s link', () => linkOf(g.page));
  await g.page.close();
  const r = await open({path: `/#${link}`});
  const pause = () => r.page.evaluate(() => {
    const b = document.getElementById('replay-pause');
    return {text: b.textContent, pressed: b.getAttribute('aria-pressed')};
  });
  const time = () => r.page.evaluate(
      () => Number(document.getElementById('replay-time').value));
  await until('the replay\'s view', async () => (await pause()).text);
  await r.page.click('#replay-pause');
  await until('the replay paused', async () =>
    (await pause()).text === 'Resume');
  // The same link again: the address cleared, then given it.
  await r.page.evaluate(() => location.hash = '');
  await r.page.evaluate(link => location.hash = link, link);
  await sleep(300);
  const p = await pause();
  check(p.text === 'Pause' && p.pressed === 'false',
        `the new replay's button says ${p.text}, pressed ${p.pressed}`);
  const runs = async what => {
    const t1 = await time();
    await sleep(500);
    const t2 = await time();
    check(t2 > t1, `${what}: the time stands at ${t1}, then ${t2}`);
  };
  await runs('the new replay');
  // Stopped, and the link given again: its time runs too.
  await r.page.click('#replay-stop');
  await r.page.evaluate(() => location.hash = '');
  await r.page.evaluate(link => location.hash = link, link);
  await sleep(300);
  await runs('the replay after a stop');
});
