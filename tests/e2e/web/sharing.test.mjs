// SPDX-License-Identifier: MIT
// Sharing and saving: after a shot Copy link puts the address on the
// clipboard and says so; Save record names its file after the date and
// time and says it saved.

import {sleep, until} from './harness.mjs';
import {
  browser, check, cueCentre, inChromium, linkOf, open, origin, otherBrowser,
  pageSays, shoot, test,
} from './checks.mjs';

// A browser whose pages may read the clipboard without asking: a context of
// the file's Chromium with the permission, or a Firefox of the check's own
// whose clipboard answers tests.
async function clipboardBrowser() {
  if (!inChromium) {
    return otherBrowser({prefs: {'dom.events.testing.asyncClipboard': true}});
  }
  const context = await browser.createBrowserContext();
  await context.overridePermissions(origin, ['clipboard-read',
                                             'clipboard-write']);
  return context;
}

const copyShown = page => page.evaluate(() => {
  const b = document.getElementById('copy-link');
  return !b.hidden && b.getClientRects().length > 0 && b.textContent;
});

test('Copy link, offered after a shot, puts the address on the clipboard ' +
     'and says so', async () => {
  const context = await clipboardBrowser();
  try {
    const g = await open({inBrowser: context});
    check(!(await copyShown(g.page)), 'Copy link is offered before a shot');
    await shoot(g, cueCentre, [75, 425]);
    const link = await until('the shot\'s link', () => linkOf(g.page));
    check(await copyShown(g.page) === 'Copy link',
          `the control says "${await copyShown(g.page)}"`);
    await g.page.click('#copy-link');
    const said = await until('the word', () => pageSays(g.page));
    check(/^Link copied/.test(said), `the page says "${said}"`);
    const copied = await g.page.evaluate(() => navigator.clipboard.readText());
    const address = await g.page.evaluate(() => location.href);
    check(copied === address && address.endsWith(`#${link}`),
          `the clipboard holds "${copied}", the address is "${address}"`);
    // The next shot takes the word away.
    await sleep(100);
    await shoot(g, [300, 300], [310, 330]);
    await until('the word to go', async () => await pageSays(g.page) === '');
  } finally {
    if (inChromium) await context.close();
  }
});

test('Save record names its file after the date and time and says it saved',
     async () => {
  const g = await open();
  // The name the page gives the download, as its link is clicked.
  await g.page.evaluate(() => {
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function() {
      if (this.download) window.savedAs = this.download;
      else click.call(this);
    };
  });
  await shoot(g, cueCentre, [75, 425]);
  const before = await g.page.evaluate(() => Date.now());
  await g.page.click('#save-record');
  const {name, after} = await g.page.evaluate(() => ({
    name: window.savedAs, after: Date.now(),
  }));
  // The name for each local second the click may have come in.
  const names = await g.page.evaluate((from, to) => {
    const pad = n => String(n).padStart(2, '0');
    const out = [];
    for (let t = Math.floor(from / 1000) * 1000; t <= to; t += 1000) {
      const d = new Date(t);
      out.push(`tumbrix-${d.getFullYear()}-${pad(d.getMonth() + 1)}-` +
               `${pad(d.getDate())}-${pad(d.getHours())}` +
               `${pad(d.getMinutes())}${pad(d.getSeconds())}.txt`);
    }
    return out;
  }, before, after);
  check(names.includes(name), `saved as "${name}", not one of ${names}`);
  const said = await pageSays(g.page);
  check(said === `Saved as ${name}.`, `the page says "${said}"`);
  const about = await g.page.evaluate(
      () => document.getElementById('about-records').textContent);
  check(/record is a text file/.test(about) && /Open record/.test(about) &&
            /desktop/.test(about),
        `what a record is: "${about}"`);
});

test('where the device offers sharing, Share link opens its share sheet ' +
     'with the address', async () => {
  const g = await open();
  // A device's share sheet, as the page meets it from its start:
  // navigator.share, which resolves once the sheet closes.
  await g.page.evaluateOnNewDocument(() => {
    window.shared = [];
    navigator.share = data => {
      window.shared.push(data);
      return Promise.resolve();
    };
  });
  await g.page.reload({waitUntil: 'load'});
  await until('the first frame', () => g.page.evaluate(
      () => window.Module?.tumbrixPlatform?.frames > 0));
  await shoot(g, cueCentre, [75, 425]);
  const link = await until('the shot\'s link', () => linkOf(g.page));
  check(await copyShown(g.page) === 'Share link',
        `the control says "${await copyShown(g.page)}"`);
  await g.page.click('#copy-link');
  const shared = await until('the share sheet', () => g.page.evaluate(
      () => window.shared.length && window.shared));
  const address = await g.page.evaluate(() => location.href);
  check(shared.length === 1 && shared[0].url === address &&
            address.endsWith(`#${link}`),
        `shared ${JSON.stringify(shared)} from ${address}`);
});

test('without the clipboard\'s API (a page not served securely) Copy link ' +
     'copies through the older command, and leaves nothing behind',
     async () => {
  const g = await open();
  await g.page.evaluateOnNewDocument(() => {
    Object.defineProperty(Navigator.prototype, 'clipboard',
                          {get: () => undefined});
    // What the copy command found selected, and the copy done.
    window.copies = [];
    document.execCommand = command => {
      const field = document.activeElement;
      window.copies.push({command, copied: field.value.slice(
          field.selectionStart, field.selectionEnd)});
      return command === 'copy';
    };
  });
  await g.page.reload({waitUntil: 'load'});
  await until('the first frame', () => g.page.evaluate(
      () => window.Module?.tumbrixPlatform?.frames > 0));
  await shoot(g, cueCentre, [75, 425]);
  await until('the shot\'s link', () => linkOf(g.page));
  await g.page.click('#copy-link');
  const said = await until('the word', () => pageSays(g.page));
  const {copies, address, left} = await g.page.evaluate(() => ({
    copies: window.copies, address: location.href,
    left: document.querySelectorAll('textarea').length,
  }));
  check(/^Link copied/.test(said) && copies.length === 1 &&
            copies[0].command === 'copy' && copies[0].copied === address &&
            left === 0,
        `the page says "${said}", copied ${JSON.stringify(copies)} of ` +
            `${address}, ${left} fields left`);
});
