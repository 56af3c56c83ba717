// SPDX-License-Identifier: MIT
// Starts Debian's Chromium in the new headless mode with software GL, a
// fresh profile and its background networking off, through puppeteer-core
// (which downloads no browser of its own). CHROMIUM overrides the binary.

import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import puppeteer from 'puppeteer-core';

export async function launchChromium() {
  const profile = mkdtempSync(join(tmpdir(), 'tumbrix-chromium-'));
  const args = [
    '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update',
    '--disable-default-apps', '--disable-domain-reliability',
    '--disable-sync', '--disable-extensions', '--no-first-run',
    '--no-default-browser-check', '--metrics-recording-only',
    '--disable-client-side-phishing-detection', '--no-pings',
    `--user-data-dir=${profile}`,
  ];
  // The sandbox cannot start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/lib/chromium/chromium',
    headless: false,  // the flags above choose the new headless mode
    ignoreDefaultArgs: ['--headless'],
    args,
    userDataDir: profile,
    defaultViewport: null,
    protocolTimeout: 30000,
  });
  const close = async () => {
    await browser.close();
    rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close};
}
