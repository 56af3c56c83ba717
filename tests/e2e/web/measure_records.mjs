// SPDX-License-Identifier: MIT
// Measures the page's memory with long games and large records, in headless
// Chromium, for the figures in the docs (not a test: it checks nothing):
//   - one drag of MOVES pointer moves (default a million): the game's heap
//     and the page's JavaScript heap before and after, the record's size,
//     and how long Save record takes to hand it out;
//   - records of SIZES megabytes (default 3 16 64 128 256, 256 MiB being the
//     most a record may hold) dropped on the page: how long until the replay
//     runs, the heap then, and what the page said.
//
// Usage: node measure_records.mjs SITE_DIR [MOVES [SIZES...]]

import {resolve} from 'node:path';

import {serve} from '../../../web/serve.mjs';
import {commandLine, launchChromium, openPage, until} from './harness.mjs';

const argv = commandLine(
    'usage: node measure_records.mjs SITE_DIR [MOVES [SIZES...]]',
    {min: 1, max: 20, valid: a => a.slice(1).every(v => /^[0-9]+$/.test(v))});
const site = argv[0];
const moves = Number(argv[1] ?? 1000000);
const sizes = argv.length > 2 ? argv.slice(2).map(Number) : [3, 16, 64, 128, 256];
const {server, origin} = await serve(resolve(site), {port: 0});
const {browser, close} = await launchChromium();

const memory = page => page.evaluate(() => ({
  heap: Module.HEAPU8.length / 1e6,
  js: performance.memory.usedJSHeapSize / 1e6,
}));
const mb = m => `the game's heap ${m.heap.toFixed(0)} MB, the page's ` +
    `JavaScript heap ${m.js.toFixed(0)} MB`;

// One drag of n moves, in pieces of 5000 an animation frame.
{
  const page = await openPage(browser, origin + '/');
  await until('the game to start', () => page.evaluate(
      () => typeof Module._tumbrix_ticks === 'function'));
  const before = await memory(page);
  const t0 = Date.now();
  await page.evaluate(async n => {
    const canvas = document.getElementById('canvas');
    const box = canvas.getBoundingClientRect();
    const event = (type, x, y) => canvas.dispatchEvent(new PointerEvent(
        type, {pointerId: 77, isPrimary: true, pointerType: 'mouse',
               button: type === 'pointermove' ? -1 : 0,
               buttons: type === 'pointerup' ? 0 : 1, bubbles: true,
               clientX: box.left + x * box.width / 500,
               clientY: box.top + y * box.height / 500}));
    event('pointerdown', 400, 100);
    for (let i = 0; i < n;) {
      for (const end = Math.min(n, i + 5000); i < end; i++) {
        event('pointermove', 300 + i % 180, 60 + (i >> 3) % 150);
      }
      await new Promise(ok => requestAnimationFrame(ok));
    }
    event('pointerup', 400, 100);
  }, moves);
  const played = Date.now() - t0;
  const after = await memory(page);
  const t1 = Date.now();
  const size = await page.evaluate(() => {
    let blob = null;
    const make = URL.createObjectURL;
    const click = HTMLAnchorElement.prototype.click;
    URL.createObjectURL = b => (blob = b, make.call(URL, b));
    HTMLAnchorElement.prototype.click = function() {};
    document.getElementById('save-record').click();
    URL.createObjectURL = make;
    HTMLAnchorElement.prototype.click = click;
    return blob.size;
  });
  const saved = Date.now() - t1;
  const later = await memory(page);
  console.log(`${moves} moves in one drag (${played} ms): before, ` +
              `${mb(before)}; after, ${mb(after)}; the record ` +
              `${(size / 1e6).toFixed(1)} MB, handed out by Save record in ` +
              `${saved} ms; then ${mb(later)}`);
  await page.close();
}

// A record of about mb megabytes: the opening table, motions of a right
// drag (which the game ignores), 200 a millisecond, and its end.
for (const size of sizes) {
  const page = await openPage(browser, origin + '/');
  await until('the game to start', () => page.evaluate(
      () => typeof Module._tumbrix_ticks === 'function'));
  const t0 = Date.now();
  const said = await page.evaluate(async size => {
    const head = 'tumbrix-record 1\n' +
        'cue at -0x1.9p+5 -0x1.9p+5 good -0x1.9p+5 -0x1.9p+5 v 0x0p+0 0x0p+0 ' +
        'a 0x0p+0 0x0p+0 stamps 0 0\n' +
        'object at 0x0p+0 0x0p+0 good 0x0p+0 0x0p+0 v 0x0p+0 0x0p+0 a 0x0p+0 ' +
        '0x0p+0 stamps 0 0\n0 press right 400 100\n';
    // Lines in blocks of 200 a millisecond, each block made once.
    const parts = [head];
    let bytes = head.length, ms = 0;
    while (bytes < size * 1e6 - 200) {
      let block = '';
      for (let i = 0; i < 200; i++) block += `${ms} motion ${300 + i} 250\n`;
      parts.push(block);
      bytes += block.length;
      ms++;
    }
    parts.push(`${ms} release right 400 100\nend ${ms} 0e57f6102876fd85\n`);
    const file = new File(parts, `${size}.rec`);
    const data = new DataTransfer();
    data.items.add(file);
    const message = document.getElementById('page-message');
    const start = performance.now();
    document.getElementById('canvas').dispatchEvent(new DragEvent(
        'drop', {dataTransfer: data, bubbles: true, cancelable: true}));
    while (!Module._tumbrix_replaying() && !message.textContent.startsWith('tumbrix:')) {
      await new Promise(ok => setTimeout(ok, 5));
    }
    return {size: file.size, ms: performance.now() - start,
            text: message.textContent.slice(0, 120)};
  }, size);
  const m = await memory(page);
  console.log(`a record of ${(said.size / 1e6).toFixed(1)} MB: ` +
              `${said.ms.toFixed(0)} ms from the drop to its replay ` +
              `(${Date.now() - t0} ms with making it), ${mb(m)}; the page ` +
              `says '${said.text}'`);
  await page.close();
}

await close();
server.close();
