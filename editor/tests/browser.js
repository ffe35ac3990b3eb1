// Debian's Chromium, headless and offline, driven by puppeteer-core; the page
// opened from its file as a player opens it.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { pagePath } = require('./support');

const chromium = process.env.FENDRAKE_CHROMIUM || '/usr/bin/chromium';

// `touch`: a touch screen, whose fingers come as the DevTools protocol's touch events.
// `phone`: a touch screen's viewport, laid out by the page's own viewport setting.
async function openEditor({ width = 1400, height = 1000, touch = false, phone = false } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`],
  });
  const page = await browser.newPage();
  await page.setViewport(phone ? { width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3 }
    : { width, height, hasTouch: touch });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto('file://' + pagePath);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 60000 });
  const close = async () => { await browser.close(); fs.rmSync(profile, { recursive: true, force: true }); };
  return { browser, page, errors, close };
}

module.exports = { openEditor };
