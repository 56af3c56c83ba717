// SPDX-License-Identifier: MIT
// Records as large as a long evening of play and as odd as an editor or a
// stranger makes them: one drag of a quarter of a million moves plays on and
// is saved whole, a record of megabytes opens, and every edge-case record of
// tests/records/edge gets in the page the verdict it gets on the desktop.

import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {atRest, counters, repo, traceReplay, until} from './harness.mjs';
import {
  check, cueCentre, dropFile, open, test, trace, watched,
} from './checks.mjs';

// What the page says of the record file named name once it has judged it:
// the word at the end of its replay, or why it cannot be replayed (which
// names the file first); and the line the console got for it, the
// desktop's, when it cannot.
const wordOn = async (page, name, shown = name) => {
  const said = await until(`the page's word on ${shown}`, () =>
    page.evaluate((name, shown) => {
      const said = document.getElementById('page-message').textContent;
      const label = document.getElementById('replay-label').textContent;
      return (label === `Replayed ${name}` || said.startsWith(`${shown} `)) &&
          said;
    }, name, shown), {deadlineMs: 60000});
  const line = watched().console.map(m => m.text)
      .filter(t => t.startsWith(`info: tumbrix: ${shown}: `)).at(-1);
  return {said, line: line?.slice('info: '.length)};
};

// Drops a file of these bytes (an array of numbers) with that name on the
// table, as a player drops a file.
const dropBytes = (page, name, bytes) => page.evaluate((name, bytes) => {
  const data = new DataTransfer();
  data.items.add(new File([new Uint8Array(bytes)], name));
  document.getElementById('canvas').dispatchEvent(new DragEvent(
      'drop', {dataTransfer: data, bubbles: true, cancelable: true}));
}, name, bytes);

// The record the page's Save record hands out, as bytes (the download's
// blob, caught on its way out, in any browser).
const savedRecord = page => page.evaluate(async () => {
  let blob = null;
  const click = HTMLAnchorElement.prototype.click;
  const make = URL.createObjectURL;
  HTMLAnchorElement.prototype.click = function() {};
  URL.createObjectURL = b => {
    blob = b;
    return make.call(URL, b);
  };
  try {
    document.getElementById('save-record').click();
  } finally {
    HTMLAnchorElement.prototype.click = click;
    URL.createObjectURL = make;
  }
  const bytes = new Uint8Array(await blob.arrayBuffer());
  return Array.from(bytes, b => String.fromCharCode(b)).join('');
});

// The page's memory: the game's heap and, where the browser tells it, the
// page's JavaScript heap, in MB.
const memory = page => page.evaluate(() => ({
  heap: Module.HEAPU8.length / 1e6,
  js: performance.memory ? performance.memory.usedJSHeapSize / 1e6 : null,
}));

// Moves the pointer that is down n times, in pieces of an animation frame's
// worth, so the game ticks and draws between them as it would: pointer
// events as the browser hands them to the page (the pointer's own id, the
// left button held), zigzagging over the table away from the cue ball.
async function dragMoves(page, n) {
  const done = await page.evaluate(async n => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const at = (x, y) => ({clientX: box.left + x * box.width / 500,
                           clientY: box.top + y * box.height / 500});
    const event = (type, x, y) => canvas.dispatchEvent(new PointerEvent(
        type, {pointerId: 77, isPrimary: true, pointerType: 'mouse',
               button: type === 'pointermove' ? -1 : 0,
               buttons: type === 'pointerup' ? 0 : 1, bubbles: true,
               ...at(x, y)}));
    event('pointerdown', 400, 100);
    let i = 0;
    while (i < n) {
      for (const end = Math.min(n, i + 5000); i < end; i++) {
        event('pointermove', 300 + i % 180, 60 + (i >> 3) % 150);
      }
      await new Promise(ok => requestAnimationFrame(ok));
    }
    event('pointerup', 400, 100);
    return i;
  }, n);
  check(done === n, `${done} moves of ${n}`);
}

test('one drag of 250,000 pointer moves plays on, Save record hands it out ' +
     'whole, and it replays natively as recorded', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'tumbrix-long-drag-'));
  try {
    const g = await open();
    const before = await memory(g.page);
    const moves = 250000;
    await dragMoves(g.page, moves);
    const after = await memory(g.page);
    // The game goes on: a shot after the drag rolls and rests.
    await g.page.mouse.move(...g.box.at(...cueCentre));
    await g.page.mouse.down();
    await g.page.mouse.move(...g.box.at(60, 440), {steps: 5});
    await g.page.mouse.up();
    await until('the shot to roll', async () => (await counters(g.page)).moving);
    const rest = await atRest(g.page);
    const text = await savedRecord(g.page);
    const lines = text.split('\n');
    const motions = lines.filter(l => / motion /.test(l)).length;
    check(motions >= moves && /^end \d+ [0-9a-f]{16}$/.test(lines.at(-2)) &&
              lines.at(-1) === '',
          `the saved record holds ${motions} motions of ${moves}, ` +
              `its end line '${lines.at(-2)}'`);
    const file = join(dir, 'long.txt');
    writeFileSync(file, text, 'latin1');
    const got = traceReplay(trace, '--replay', file);
    check(got.status === 0, `replayed natively: ${got.out.slice(0, 300)}`);
    check(Math.fround(got.cue.x) === Math.fround(rest.cue.x) &&
              Math.fround(got.cue.y) === Math.fround(rest.cue.y),
          `the replay rests the cue ball at (${got.cue.x}, ${got.cue.y}), ` +
              `the page at (${rest.cue.x}, ${rest.cue.y})`);
    console.log(`  measured: ${moves} moves in one drag, a record of ` +
                `${(text.length / 1e6).toFixed(1)} MB; the game's heap ` +
                `${before.heap.toFixed(0)} MB before, ` +
                `${after.heap.toFixed(0)} MB after` +
                (after.js === null ? '' :
                 `; the page's JavaScript heap ${after.js.toFixed(0)} MB`));
  } finally {
    rmSync(dir, {recursive: true, force: true});
  }
});

test('a record of 3 MB opened on the page replays as recorded', async () => {
  const g = await open();
  // The opening table, 180,000 motions of a right-button drag (which the
  // game ignores) within a second, and the end: the opening table's digest.
  const plain = readFileSync(join(repo, 'tests/records/edge/plain.rec'),
                             'latin1');
  const [head, end] = [plain.slice(0, plain.lastIndexOf('end ')),
                       plain.slice(plain.lastIndexOf('end '))];
  let body = '0 press right 400 100\n';
  for (let i = 0; i < 180000; i++) {
    body += `${Math.floor(i / 180)} motion ${300 + i % 180} ${60 + i % 150}\n`;
  }
  body += '999 release right 400 100\n';
  const text = head + body + end.replace(/^end 0 /, 'end 999 ');
  check(text.length > 3e6, `${text.length} bytes`);
  const t0 = Date.now();
  await dropFile(g.page, 'three.rec', text);
  const {said} = await wordOn(g.page, 'three.rec');
  check(said === 'It ended as recorded.', said);
  console.log(`  measured: a record of ${(text.length / 1e6).toFixed(1)} MB ` +
              `opened and replayed in ${Date.now() - t0} ms`);
});

// The table of edge-case records and what every reader says of each.
function edgeCases() {
  const folder = join(repo, 'tests/records/edge');
  return readFileSync(join(folder, 'verdicts.txt'), 'utf8').split('\n')
      .filter(l => l && !l.startsWith('#')).map(l => {
        const at = l.indexOf(': ');
        const name = l.slice(0, at);
        return {name, verdict: l.slice(at + 2),
                bytes: [...readFileSync(join(folder, name))]};
      });
}

test('every edge-case record gets the verdict it gets on the desktop: ' +
     'a byte-order mark, CRLF, a last line without its newline, trailing ' +
     'spaces, control bytes and invalid UTF-8, a line too long', async () => {
  const g = await open();
  for (const c of edgeCases()) {
    await dropBytes(g.page, c.name, c.bytes);
    const {said, line} = await wordOn(g.page, c.name);
    if (c.verdict === 'plays') {
      check(said === 'It ended as recorded.',
            `${c.name}: the page says '${said}'`);
    } else {
      // In plain words on the page, the desktop's line on the console.
      check(!/tumbrix:/.test(said) && / The game goes on as it was\.$/.test(said),
            `${c.name}: the page says '${said}'`);
      const want = `tumbrix: ${c.name}: ${c.verdict}`;
      check(line === want, `${c.name}: the console has '${line}', not '${want}'`);
    }
    await atRest(g.page);
  }
  // A name that would speak to a terminal is shown escaped, on one line.
  const nul = edgeCases().find(c => c.name === 'nul-byte.rec');
  await dropBytes(g.page, 'a\u001b]0;x\u0007\nb.rec', nul.bytes);
  const shown = 'a\\x1b]0;x\\x07\\x0ab.rec';
  const {said, line} = await wordOn(g.page, null, shown);
  check(said === `${shown} cannot be replayed: its line 4 is not as the ` +
                 'game writes it; perhaps it was edited. The game goes on ' +
                 'as it was.', `the page says '${said}'`);
  check(line === `tumbrix: ${shown}: line 4: '1\\x002' is not a number`,
        `the console has '${line}'`);
});
