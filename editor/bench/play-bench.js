// The largest match tarvex-sim accepts, played by the page's playScenario in headless Chromium
// beside the native `tarvex-sim run` of the same file with --console and --draws (a benchmark,
// not a test: it prints figures and asserts nothing). The match: 64 cars of both teams driving
// across the sample mask's zones for an hour at 120 ticks a second (tarvex-sim's limits), with
// frames drawn through the camera evenly over the hour, as many as the page keeps the draw
// records of (a frame of this camera is 3.3 MB of records; the page keeps 256 MiB).
//
//   node editor/bench/play-bench.js [minutes] [frames]    (after the web and release builds)
//
// FENDRAKE_SIM names the native tarvex-sim (build/release/bin/tarvex-sim by default).

'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const puppeteer = require('puppeteer-core');
const { modulePath, repo } = require('../tests/support');

const minutes = Number(process.argv[2]) || 60;
const frameCount = Number(process.argv[3] ?? 60);
const ticksPerSecond = 120;
const carCount = 64;

// Cars that cross the field corner to corner and back, each on its own line,
// so that every car meets the mask's zones over and over.
function scenario() {
  const seconds = minutes * 60;
  const legSeconds = 8;
  const cars = [];
  for (let car = 0; car < carCount; car++) {
    const x = -3800 + (7600 * car) / (carCount - 1);
    const path = [];
    for (let t = 0, leg = 0; t <= seconds; t += legSeconds, leg++) {
      path.push({ t, at: [leg % 2 ? -x : x, leg % 2 ? 4900 : -4900, 17] });
    }
    cars.push({ player: `P${car}`, team: car % 2, path });
  }
  const frames = Array.from({ length: frameCount }, (_, i) => Math.round(((i + 1) * seconds * ticksPerSecond) / (frameCount + 1)) / ticksPerSecond);
  return {
    description: 'play-bench: 64 cars for as long as tarvex-sim allows',
    dataFolder: '.', ticksPerSecond, seconds, respawnSeconds: 3,
    settings: { 'Enabled': true, 'Hurt Blue': true, 'Hurt Orange': true, 'Draw Debug Rendering': true },
    cars, frames,
    camera: { location: [2000, -3500, 5500], rotation: [-7000, 16384, 0], fov: 90 },
  };
}

(async () => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-play-bench-'));
  const text = JSON.stringify(scenario());
  const maskPath = 'assets/Fendrake/UtopiaStadium_P.bmp';
  const mask = fs.readFileSync(path.join(repo, maskPath));
  fs.mkdirSync(path.join(scratch, 'assets/Fendrake'), { recursive: true });
  fs.writeFileSync(path.join(scratch, maskPath), mask);
  fs.writeFileSync(path.join(scratch, 'scenario.json'), text);

  const sim = path.resolve(process.env.FENDRAKE_SIM || path.join(repo, 'build/release/bin/tarvex-sim'));
  let start = performance.now();
  const native = spawnSync(sim, ['run', path.join(scratch, 'scenario.json'), '--console', path.join(scratch, 'out.console'),
    '--draws', path.join(scratch, 'out.draws')], { encoding: 'utf8', maxBuffer: 1 << 30 });
  const nativeMs = performance.now() - start;
  if (native.status !== 0) throw new Error(`tarvex-sim failed: ${native.stderr}`);
  const drawBytes = fs.statSync(path.join(scratch, 'out.draws')).size;

  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'fendrake-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.FENDRAKE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`],
  });
  try {
    const page = await browser.newPage();
    await page.goto('about:blank');
    await page.addScriptTag({ path: modulePath });
    const played = await page.evaluate(async (text, maskBytes, maskPath) => {
      const module = await createFendrakeModule();
      const files = { [maskPath]: new Uint8Array(maskBytes) };
      const start = performance.now();
      const result = module.playScenario(text, files, {});
      const ms = performance.now() - start;
      return { ms, error: result.error, summary: result.summary, draws: result.draws?.length };
    }, text, [...mask], maskPath);
    if (played.error !== undefined) throw new Error(`the page refused the match: ${played.error}`);
    const demolitions = /^ {2}demolitions: (\d+)$/m.exec(played.summary)?.[1];
    console.log(`match: ${carCount} cars, ${minutes} min at ${ticksPerSecond} ticks a second, ${frameCount} frames ` +
      `(${(drawBytes / 1048576).toFixed(0)} MiB of draw records), ${demolitions} demolitions`);
    console.log(`tarvex-sim run --console --draws: ${(nativeMs / 1000).toFixed(1)} s`);
    console.log(`the page's playScenario (Chromium): ${(played.ms / 1000).toFixed(1)} s, ` +
      `${(played.ms / nativeMs).toFixed(2)} times tarvex-sim's`);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(scratch, { recursive: true, force: true });
  }
})().catch((e) => { console.error(e); process.exit(1); });
