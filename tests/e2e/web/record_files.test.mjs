// SPDX-License-Identifier: MIT
// Records: the desktop's replays in the page to the bit, and the page's on
// the desktop.

import {execFileSync} from 'node:child_process';
import {mkdtempSync, readdirSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {atRest, counters, traceReplay, until} from './harness.mjs';
import {
  check, cueCentre, dropFile, inChromium, linkOf, longShot, open, pageSays,
  sameBallsBits, shoot, test, touchScreen, trace, watched,
} from './checks.mjs';

// Waits for the replay of the record named name to end, and returns what
// the page then says of it.
const replayEnd = (page, name) => until(`the replay of ${name} to end`, () =>
  page.evaluate(name => {
    const said = document.getElementById('page-message').textContent;
    return document.getElementById('replay-label').textContent ===
        `Replayed ${name}` && said;
  }, name), {deadlineMs: 60000});

// Waits for the replay of the record named name to end; fails at once when
// it did not end as recorded.
async function replayEnds(page, name) {
  const said = await replayEnd(page, name);
  check(said === 'It ended as recorded.', `${name}: "${said}"`);
}

// Whether the console has had an information line that test() accepts.
const consoleHas = test => watched().console.some(
    m => m.text.startsWith('info: ') && test(m.text.slice(6)));

// into; returns the file's path once it is whole.
async function saveRecord(g, into) {
  const cdp = await g.page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
                 {behavior: 'allow', downloadPath: into});
  await g.page.click('#save-record');
  // Named after the date and time it was saved.
  const file = await until('the saved record', () => {
    try {
      const [name, ...more] = readdirSync(into);
      const path = name && join(into, name);
      return !more.length &&
          /^tumbrix-\d{4}-\d\d-\d\d-\d{6}\.txt$/.test(name) &&
          /\nend \d+ [0-9a-f]{16}\n$/.test(readFileSync(path, 'utf8')) &&
          path;
    } catch {
      return false;
    }
  });
  await cdp.detach();
  return file;
}

// A record's input lines.
const inputLines = text => text.split('\n').filter(l => /^\d/.test(l));

test('a record from the desktop replays in the page to the bit, opened or ' +
     'dropped, the pointer ignored meanwhile; a record that does not end as ' +
     'it says and one that is not a record say so', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tumbrix-record-'));
  try {
    // Two shots on the native trace, the second into moving balls.
    const file = join(dir, 'desktop.txt');
    execFileSync(trace, ['--drag', '125,375,75,425', '--click', '300',
                         '--record', file]);
    const want = traceReplay(trace, '--replay', file);
    check(want.status === 0, `the trace's own replay: ${want.out}`);
    const g = await open();
    const [chooser] = await Promise.all([
      g.page.waitForFileChooser(), g.page.click('#open-record'),
    ]);
    await chooser.accept([file]);
    await replayEnds(g.page, 'desktop.txt');
    // The tab's title says the replay is over, as the view does.
    const title = await g.page.evaluate(() => document.title);
    check(title.startsWith('Replayed desktop.txt'),
          `at the replay's end the tab says "${title}"`);
    sameBallsBits(await atRest(g.page), want, 'opened');
    // The address holds the record's last shot, the click into moving balls.
    sameBallsBits(want, traceReplay(trace, '--link', await linkOf(g.page)),
                  'the replay\'s last shot as a link');
    // Dropped on the page, with a drag on the table while it replays. The
    // page's clock stands still until the drag, the touch and the key are
    // in, so that they all come during the replay however slow the machine.
    const text = readFileSync(file, 'utf8');
    await g.page.evaluate(() => {
      const P = Module.tumbrixPlatform, at = P.now(), now = P.now;
      P.now = () => at;
      P.runClock = () => { P.now = now; };
    });
    await dropFile(g.page, 'dropped.txt', text);
    await until('the replay to start',
                () => g.page.evaluate(() => Module._tumbrix_replaying()));
    await shoot(g, [250, 250], [400, 400]);
    // A touch that the system takes away ends no drag of the record's; a
    // key is no input.
    const touch = await touchScreen(g);
    await touch.start([[0, [300, 300]]]);
    await touch.move([[0, [350, 200]]]);
    await touch.cancel();
    await touch.detach();
    await g.page.keyboard.press('x');
    check(await g.page.evaluate(() => Module._tumbrix_replaying()),
          'the replay ended while the clock stood still');
    await g.page.evaluate(() => Module.tumbrixPlatform.runClock());
    await replayEnds(g.page, 'dropped.txt');
    sameBallsBits(await atRest(g.page), want, 'dropped');
    // The page's record starts again from the replay: it holds the record's
    // inputs, and nothing of the player's.
    const saved = readFileSync(await saveRecord(g, join(dir, 'saved')), 'utf8');
    check(inputLines(saved).join('|') === inputLines(text).join('|'),
          `saved after the replay: ${saved}`);
    // The second shot a millisecond late.
    await dropFile(g.page, 'late.txt',
                   text.replace(/^300 (press|release)/gm, '301 $1'));
    // In plain words, and the digests on the console.
    const late = await replayEnd(g.page, 'late.txt');
    check(late === 'It did not end as recorded: this record was made by a ' +
              'different version, or edited.', `late: "${late}"`);
    check(consoleHas(t => /^late\.txt: did not end as recorded: digest [0-9a-f]{16} where the record says [0-9a-f]{16}$/.test(t)),
          'the console has not the late record\'s digests');
    await dropFile(g.page, 'bad.txt', 'tumbrix-record 1\nhello\n');
    const bad = await until('the bad record\'s message', async () => {
      const said = await pageSays(g.page);
      return /^bad\.txt /.test(said) && said;
    });
    check(bad === 'bad.txt cannot be replayed: its line 2 is not as the ' +
              'game writes it; perhaps it was edited. The game goes on as ' +
              'it was.', `bad: "${bad}"`);
    check(consoleHas(t => /^tumbrix: bad\.txt: line 2: [^\n]+$/.test(t)),
          'the console has not the parser\'s line');
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}, {chromiumOnly: 'a cancelled touch, and the download, through the DevTools protocol'});

test('the page\'s saved record replays on the desktop, saved in motion or ' +
     'at rest', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tumbrix-saved-'));
  try {
    const g = await open();
    let saves = 0;
    const save = () => saveRecord(g, join(dir, String(++saves)));
    await shoot(g, cueCentre, longShot);
    // The page's clock stands 200 ms after the shot until the record in
    // motion is saved, so that a slow machine cannot let the balls rest
    // first.
    await g.page.evaluate(() => {
      const P = Module.tumbrixPlatform, now = P.now, at = now() + 200;
      P.lastMs = Math.max(P.lastMs, at);
      P.now = () => at;
      P.runClock = () => { P.now = now; };
    });
    await shoot(g, [300, 300], [310, 330]);
    await g.page.keyboard.press('x');
    const moving = await save();
    check((await counters(g.page)).moving, 'saved at rest, not in motion');
    await g.page.evaluate(() => Module.tumbrixPlatform.runClock());
    const rest = await atRest(g.page);
    const still = await save();
    for (const [what, file] of [['in motion', moving], ['at rest', still]]) {
      const got = traceReplay(trace, '--replay', file);
      check(got.status === 0, `saved ${what}: ${got.out}`);
    }
    sameBallsBits(rest, traceReplay(trace, '--replay', still),
                  'saved at rest');
    const text = readFileSync(still, 'utf8');
    console.log(`  measured: the page's record of two drags and a key, ` +
                `${inputLines(text).length} input lines, ` +
                `${Buffer.byteLength(text)} bytes`);
    check(/^\d+ motion /m.test(text) && /^\d+ key 120$/m.test(text),
          `no aim or key lines in ${text}`);
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
}, {chromiumOnly: 'the download, through the DevTools protocol'});

test('a file dragged over the page is offered a copy, anything else is ' +
     'left to the browser', async () => {
  const g = await open();
  const over = async (what) => g.page.evaluate(what => {
    const data = new DataTransfer();
    if (what === 'file') {
      data.items.add(new File(['x'], 'a.txt', {type: 'text/plain'}));
    } else {
      data.setData('text/plain', 'some words');
    }
    const e = new DragEvent('dragover', {dataTransfer: data, bubbles: true,
                                         cancelable: true});
    // The effect as the page's listener leaves it, read while the event is
    // dispatched (after it, a script's drag data says none).
    let effect = null;
    const seen = event => effect = event.dataTransfer.dropEffect;
    window.addEventListener('dragover', seen);
    document.getElementById('canvas').dispatchEvent(e);
    window.removeEventListener('dragover', seen);
    return {taken: e.defaultPrevented, effect};
  }, what);
  const file = await over('file'), text = await over('text');
  // Chromium keeps a script's drag data at none whatever the page sets:
  // there the effect is Firefox's to check.
  check(file.taken && (file.effect === 'copy' || inChromium),
        `a file dragged over: ${JSON.stringify(file)}`);
  check(!text.taken, `words dragged over: ${JSON.stringify(text)}`);
});
