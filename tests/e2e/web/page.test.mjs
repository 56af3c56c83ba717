// SPDX-License-Identifier: MIT
// What the page is besides the table: its accessible name, the messages
// without WebGL or JavaScript, its manifest, and what its console says.

import {readFileSync} from 'node:fs';
import {join} from 'node:path';

import {openPage, PNG, sleep, until} from './harness.mjs';
import {
  accessible, browser, check, inChromium, open, origin, otherBrowser, ownPage,
  site, test, watched,
} from './checks.mjs';

test('the table has an accessible name, and the page a description',
     async () => {
  const g = await open();
  const table = await accessible(g, '#canvas');
  // The table takes the keyboard's aim: an application's keys pass to it.
  check(table.role === 'application' &&
            /white cue ball/.test(table.name) && /red object ball/.test(table.name),
        `the canvas is ${table.role} "${table.name}"`);
  const description = await g.page.evaluate(
      () => document.querySelector('meta[name="description"]')?.content);
  check(/table game/.test(description ?? ''), `description "${description}"`);
  await g.page.close();
}, {chromiumOnly: 'the accessibility tree, from the DevTools protocol'});

test('without WebGL a message stands in place of the table; no error, ' +
     'no ticks', async () => {
  // WebGL turned off (in Firefox by its preference), and no GPU nor
  // software rasteriser (Chromium only).
  const ways = [
    {extraArgs: ['--disable-webgl'], prefs: {'webgl.disabled': true}},
    {extraArgs: ['--disable-gpu', '--disable-software-rasterizer']},
  ];
  for (const way of ways.filter(w => inChromium || w.prefs)) {
    const flags = inChromium ? way.extraArgs : JSON.stringify(way.prefs);
    const b = await otherBrowser(way);
    const errors = watched().pageErrors.length;
    const g = await open({inBrowser: b, noGame: true});
    const shown = await until('the message', () => g.page.evaluate(() => {
      const m = document.getElementById('no-webgl');
      const r = m.getBoundingClientRect();
      const seen = id => getComputedStyle(document.getElementById(id))
          .visibility !== 'hidden';
      return !m.hidden && r.width > 0 && {text: m.innerText, x: r.x, y: r.y,
                                          w: r.width, canvas: seen('canvas'),
                                          help: seen('how-to-play'),
                                          loading: seen('loading') &&
                                              !document.getElementById(
                                                  'loading').hidden};
    }), {stop: () => g.page.evaluate(
        () => window.Module?.tumbrixPlatform?.frames > 0 && 'a frame drawn')});
    check(/WebGL/.test(shown.text), `the message says "${shown.text}"`);
    check(!shown.canvas && !shown.help && !shown.loading,
          'the empty table, the how-to-play lines or the loading word still ' +
              'show');
    check(shown.x === g.box.x && shown.y === g.box.y && shown.w === g.box.width,
          'the message is not where the table would be');
    await sleep(500);
    const state = await g.page.evaluate(() => ({
      reads: Module.tumbrixPlatform.clockReads,
      idle: Module.tumbrixPlatform.idleCalls, frames: framesAsked,
    }));
    check(state.reads === 0 && state.idle === 0 && state.frames === 0,
          `with ${flags}: ${JSON.stringify(state)}`);
    check(watched().pageErrors.length === errors,
          `page errors: ${watched().pageErrors.slice(errors)}`);
  }
});

test('without JavaScript a message stands in place of the table', async () => {
  // In Firefox a browser with JavaScript off: its WebDriver BiDi cannot
  // turn it off for one page.
  const g = inChromium ? await open({noGame: true, javaScript: false}) :
      await open({noGame: true, inBrowser: await otherBrowser(
          {prefs: {'javascript.enabled': false}})});
  const p = await g.page.evaluate(() => {
    const m = document.getElementById('no-script');
    const r = m?.getBoundingClientRect();
    const t = document.getElementById('table').getBoundingClientRect();
    const shown = id => getComputedStyle(document.getElementById(id))
        .visibility !== 'hidden';
    return {text: m?.innerText, inTable: !!r && r.x === t.x && r.y === t.y &&
                r.width === t.width, canvas: shown('canvas'),
            help: shown('how-to-play')};
  });
  check(/JavaScript/.test(p.text ?? ''), `the message says "${p.text}"`);
  check(p.inTable, 'the message is not in the table\'s place');
  check(!p.canvas && !p.help, 'the table or how to play shows');
  await g.page.close();
});

test('installable: a manifest with names, start, icons at 192 and 512, ' +
     'standalone, a theme colour', async () => {
  const g = await open();
  const cdp = await g.page.createCDPSession();
  const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0,
        `installability: ${JSON.stringify(installabilityErrors)}`);
  const {url, errors, data} = await cdp.send('Page.getAppManifest');
  check(errors.length === 0, `manifest errors: ${JSON.stringify(errors)}`);
  const m = JSON.parse(data);
  check(m.name === 'Tumbrix' && m.short_name === 'Tumbrix',
        `names ${m.name}, ${m.short_name}`);
  check(m.display === 'standalone' && /^#[0-9a-f]{6}$/i.test(m.theme_color),
        `display ${m.display}, theme ${m.theme_color}`);
  check(new URL(m.start_url, url).href === origin + '/', `start ${m.start_url}`);
  for (const size of [192, 512]) {
    const icon = m.icons.find(i => i.sizes === `${size}x${size}`);
    check(icon, `no icon of ${size}`);
    const png = PNG.sync.read(readFileSync(join(site, icon.src)));
    check(png.width === size && png.height === size,
          `${icon.src} is ${png.width} x ${png.height}`);
  }
  await cdp.detach();
  await g.page.close();
}, {chromiumOnly: 'Chromium\'s installability report'});

test('the console shows the toolchain\'s warnings but its three notes on ' +
     'GL emulation, and what else the page says', async () => {
  // Pages of their own, whose console the check's quiet page leaves out.
  const read = async (path, say) => {
    const own = {requests: [], pageErrors: [], console: []};
    const page = await openPage(browser, origin + path, {watch: own});
    ownPage(page);
    await page.evaluate(say ?? (() => {}));
    await page.close();
    check(own.pageErrors.length === 0, `page errors: ${own.pageErrors}`);
    return own.console.map(m => m.text);
  };
  const notes = /^warn(ing)?: WARNING: using emscripten GL (emulation|immediate mode)/;
  const plain = await read('/plain/');
  const plainly = /^warn(ing)?: (wasm streaming compile failed|falling back to ArrayBuffer instantiation)/;
  check(plain.filter(t => plainly.test(t)).length === 2,
        `without the wasm type the console says ${JSON.stringify(plain)}`);
  const said = await read('/', () => {
    _glTexEnvi(0x2300 /* GL_TEXTURE_ENV */, 0x1234, 0);
    Module.printErr('a note that mentions WARNING: using emscripten GL emulation');
    out('a line of the game\'s output');
    console.error('an error of the page\'s');
  });
  const want = [
    'warn: WARNING: Unhandled `pname` in call to `glTexEnvi`.',
    'warn: a note that mentions WARNING: using emscripten GL emulation',
    'log: a line of the game\'s output',
    'error: an error of the page\'s',
  ].map(t => t.replace(/^warn:/, 'warning:'));
  const got = said.map(t => t.replace(/^warn:/, 'warning:'));
  check(JSON.stringify(got) === JSON.stringify(want) &&
            !plain.concat(said).some(t => notes.test(t)),
        `the console says ${JSON.stringify(said)}, not ${JSON.stringify(want)}`);
});
