// The game's page in headless Chromium: it loads, the start screen draws, a touch on the canvas
// reaches the game, and the turn-the-phone notice shows upright. Screenshots go to OUT.
// Usage: node tests/browser/smoke.mjs SITE_DIR OUT_DIR (scripts/browser-smoke.sh runs it).
import {spawn} from 'node:child_process';
import {mkdirSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {chromium} from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
const [site, out] = process.argv.slice(2);
if (!site || !out) {
  console.error('usage: node smoke.mjs SITE_DIR OUT_DIR');
  process.exit(2);
}
mkdirSync(out, {recursive: true});

const PHONE = {
  viewport: {width: 915, height: 412},
  deviceScaleFactor: 2.625,
  hasTouch: true,
  isMobile: true,
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
      'Chrome/126.0 Mobile Safari/537.36',
};
const DESKTOP = {viewport: {width: 1280, height: 720}, deviceScaleFactor: 1};

let failures = 0;
let passes = 0;
function check(ok, what) {
  if (ok) {
    passes++;
    console.log(`ok: ${what}`);
  } else {
    failures++;
    console.log(`FAILED: ${what}`);
  }
}

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [join(here, 'serve.py'), site], {stdio: ['ignore', 'pipe', 'inherit']});
    server.once('error', reject);
    server.stdout.once('data', (chunk) => resolve({server, port: Number(String(chunk).trim())}));
  });
}

// A driver request to the page. A reload or a slow start may leave the page without its driver
// for a moment, or swap the document under an evaluation: wait for the driver and ask again.
async function drive(page, request) {
  for (let attempt = 1; ; attempt++) {
    try {
      await page.waitForFunction(() => window.kanafall && window.kanafall.drive, null, {timeout: 30000});
      return await page.evaluate((r) => window.kanafall.drive(r), request);
    } catch (e) {
      const lost = /context was destroyed|reading 'drive'|navigation/i.test(String(e));
      if (!lost || attempt === 3) throw e;
    }
  }
}

// Where a player touches an object: the centre of its screenRect (CSS pixels), as the driver
// inspects it.
async function touchPoint(page, name) {
  const found = ((await drive(page, {op: 'inspect', name})).objects || [])[0];
  if (!found || !found.screenRect) return null;
  const [x, y, w, h] = found.screenRect;
  return {x: x + w / 2, y: y + h / 2, rect: found.screenRect};
}

// Opens the page and waits for the start screen's first painted frame.
async function openGame(context, url, errors) {
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(String(e)));
  // No game server answers here: the game's own API requests may fail; any other file may not.
  page.on('response', (r) => {
    if (r.status() >= 400 && !new URL(r.url()).pathname.startsWith('/game/')) errors.push(`${r.status()} ${r.url()}`);
  });
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) errors.push(m.text());
  });
  const started = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.kanafall && window.kanafall.drive, null, {timeout: 30000});
  await page.waitForFunction(async () => {
    const answer = await window.kanafall.drive({op: 'screen'});
    return answer.screen === '1-Title' && window.kanafall.paints > 0;
  }, null, {timeout: 30000, polling: 100});
  // Two more animation frames, so the pictures decoded meanwhile are painted.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.waitForTimeout(300);
  return {page, ms: Date.now() - started};
}

const {server, port} = await startServer();
const url = `http://127.0.0.1:${port}/index.html`;
const args = ['--headless', '--no-first-run', '--disable-background-networking', '--disable-component-update',
  '--disable-sync'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args});
try {
  // A phone held sideways.
  {
    const errors = [];
    const context = await browser.newContext(PHONE);
    const {page, ms} = await openGame(context, url, errors);
    console.log(`phone: start screen drawn ${ms} ms after navigation`);
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('game');
      return {width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight};
    });
    check(canvas.width === Math.round(915 * 2.625) && canvas.height === Math.round(412 * 2.625),
        `the canvas has the device's pixels (${canvas.width}x${canvas.height})`);
    await page.screenshot({path: join(out, 'title-915x412@2.625.png')});
    const turn = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display);
    check(turn === 'none', 'no turn-the-phone notice held sideways');

    // The title's objects, as the driver sees them, and the page's drawing of the canvas.
    const items = (await drive(page, {op: 'draw_list'})).items || [];
    check(items.some((i) => i.kind === 'text' && i.text), 'the start screen draws text');
    check(items.some((i) => i.kind === 'sprite'), 'the start screen draws pictures');

    // A real touch at the centre of the title's login button reaches the game.
    const login = await touchPoint(page, 'PrimaryCanvas/LoginButton');
    if (login) {
      const [x0, y0, w0, h0] = login.rect;
      check(x0 > 0 && y0 > 0 && x0 + w0 < 915 && y0 + h0 < 412 && w0 > 100 && h0 > 20,
          `the login button's screenRect is on the page (${login.rect.map((v) => v.toFixed(0)).join(', ')})`);
      const {x, y} = login;
      const before = (await drive(page, {op: 'screen'})).screen;
      await page.touchscreen.tap(x, y);
      await page.waitForTimeout(1500);
      const after = (await drive(page, {op: 'screen'})).screen;
      console.log(`touched the login button at (${x.toFixed(0)}, ${y.toFixed(0)}): ${before} -> ${after}`);
      check(after === '2a-Login', `a touch on the login button opens the login screen (${after})`);
      await page.screenshot({path: join(out, 'after-touch-915x412@2.625.png')});

      // A touch on the login screen's email field gives it the keyboard: keys typed and text an
      // input method inserts both reach it.
      const at = await touchPoint(page, 'PrimaryCanvas/Email');
      if (after === '2a-Login' && at) {
        await page.touchscreen.tap(at.x, at.y);
        await page.waitForTimeout(100);
        await page.keyboard.type('kana@');
        await page.keyboard.insertText('かな');
        await page.waitForTimeout(200);
        const field = ((await drive(page, {op: 'inspect', name: 'PrimaryCanvas/Email'})).objects || [])[0];
        const typed = field && field.components && field.components.TextInput && field.components.TextInput.text;
        check(typed === 'kana@かな', `typing into the touched email field (${JSON.stringify(typed)})`);
        await page.screenshot({path: join(out, 'login-typed-915x412@2.625.png')});
      } else {
        check(false, 'the login screen has an email field');
      }
    } else {
      check(false, 'the start screen has a login button');
    }

    // The play field with a word list, as the server would send it, a few seconds in.
    const words = [['stamp', 'きって', '切手'], ['photograph', 'しゃしん', '写真'], ['coffee', 'コーヒー', '珈琲'],
      ['school', 'がっこう', '学校'], ['today', 'きょう', '今日'], ['travel', 'りょこう', '旅行'],
      ['train', 'でんしゃ', '電車'], ['cat', 'ねこ', '猫'], ['dog', 'いぬ', '犬'], ['Tokyo', 'とうきょう', '東京']];
    const body = JSON.stringify({auth: {success: true, error: '', auth_token: '', status: 200},
      data: words.map(([meaning, kana, kanji], i) => ({id: 101 + i, meaning, kana, kanji, inPlay: false}))});
    const started = await drive(page, {op: 'start_game', mode: 'challenge', words: body});
    check(started.ok === true, `a challenge starts (${started.error || ''})`);
    await page.waitForTimeout(4000);
    const game = await drive(page, {op: 'screen'});
    const blocks = ((await drive(page, {op: 'draw_list'})).items || []).filter((i) => i.kind === 'sprite' && i.world);
    check(game.screen === '6-Game' && blocks.length > 0, `the play field runs in real time (${blocks.length} pictures in the world)`);
    // The page was touched, so its audio runs, and the game's music sounds through it.
    const sounds = await page.evaluate(() => window.kanafall.sounds());
    check(sounds.state === 'running' && sounds.players.some((p) => p.clip === 'GameMusic' && p.sounding),
        `the game's music plays through Web Audio (${JSON.stringify(sounds)})`);
    await page.screenshot({path: join(out, 'game-915x412@2.625.png')});

    // A setting the player changes is still there after the page is reloaded.
    const frames = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const taps = [];
    taps.push(await drive(page, {op: 'tap', name: 'PrimaryCanvas/Pause Button'}));
    await frames();
    // The pause panel, a copy of a template, stands where the template puts it: mid-screen.
    const pause = await touchPoint(page, 'PauseOverlay(Clone)');
    check(pause && Math.abs(pause.x - 915 / 2) < 2, `the pause panel is in the middle (${pause && pause.rect})`);
    taps.push(await drive(page, {op: 'tap', name: 'Settings Button'}));
    await frames();
    const set = await drive(page, {op: 'set', name: 'MusicSlider', value: 0.25});
    await frames();
    taps.push(await drive(page, {op: 'tap', name: 'Back Button'}));
    await frames();
    check(taps.every((t) => t.ok), `pause, settings and back are tapped (${taps.map((t) => t.error || 'ok').join(', ')})`);
    const stored = (await drive(page, {op: 'prefs'})).prefs || {};
    const key = Object.keys(stored).find((k) => Math.abs(stored[k] - 0.25) < 1e-6);
    check(set.ok === true && key !== undefined, `the music volume is stored (${JSON.stringify(stored)})`);

    // The dictionary lists the words in the browser collator's order ("Tokyo" after "cat", where
    // character codes would put it first), and a tap on a row asks the
    // browser's speech synthesis to say its kana.
    const opened = await drive(page, {op: 'tap', name: 'Dictionary Button'});
    await frames();
    const dictionary = (((await drive(page, {op: 'inspect', name: 'Words'})).objects || [])[0] || {}).components;
    const listed = dictionary && dictionary.DictionaryScroll && dictionary.DictionaryScroll.alphabetizedList;
    const sorted = [...(listed || [])].sort(new Intl.Collator(undefined, {usage: 'sort'}).compare);
    check(opened.ok && listed && listed.length === 10 && listed[0] === 'cat' &&
        JSON.stringify(listed) === JSON.stringify(sorted), `the dictionary is in alphabetical order (${JSON.stringify(listed)})`);
    await page.waitForTimeout(800);
    await page.screenshot({path: join(out, 'dictionary-915x412@2.625.png')});
    const said = await drive(page, {op: 'tap', name: 'DictionaryEntry(Clone)'});
    await frames();
    const spoken = (await page.evaluate(() => window.kanafall.sounds())).spoken;
    check(said.ok && spoken.includes('ねこ'), `a dictionary row is spoken (${JSON.stringify(spoken)})`);

    await page.waitForTimeout(1500);
    await page.reload();
    await page.waitForLoadState('load');
    await page.waitForFunction(async () => window.kanafall && window.kanafall.drive &&
        (await window.kanafall.drive({op: 'screen'})).screen === '1-Title', null, {timeout: 30000, polling: 100});
    const kept = (await drive(page, {op: 'prefs'})).prefs || {};
    check(key !== undefined && Math.abs(kept[key] - 0.25) < 1e-6, `stored settings survive a reload (${JSON.stringify(kept)})`);
    check(errors.length === 0, `no page errors (${errors.join(' | ')})`);
    await context.close();
  }
  // A desktop browser window.
  {
    const errors = [];
    const context = await browser.newContext(DESKTOP);
    const {page, ms} = await openGame(context, url, errors);
    console.log(`desktop: start screen drawn ${ms} ms after navigation`);
    await page.screenshot({path: join(out, 'title-1280x720.png')});
    check(errors.length === 0, `no page errors (${errors.join(' | ')})`);
    await context.close();
  }
  // A phone held upright: the page asks to turn it, in text a screen reader reads.
  {
    const context = await browser.newContext({...PHONE, viewport: {width: 412, height: 915}});
    const page = await context.newPage();
    await page.goto(url);
    const notice = await page.evaluate(() => {
      const e = document.getElementById('turn');
      return {display: getComputedStyle(e).display, text: e.innerText};
    });
    check(notice.display !== 'none' && /Turn your phone/.test(notice.text), 'upright, the turn-the-phone notice shows');
    await page.screenshot({path: join(out, 'upright-412x915@2.625.png')});
    await context.close();
  }
} finally {
  await browser.close();
  server.kill();
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
