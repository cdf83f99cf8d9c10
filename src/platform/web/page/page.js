// The page around the game: the canvas, the keyboard and the touch
// controls, fullscreen, the sound, the screenshot, what the player set (kept
// in the browser's storage), the words under the picture, and the waits of
// the game's module (web_platform.cpp calls VsPage.idle, nextEvent, present,
// tone, ...). The game starts at the first key or tap, as browsers allow
// sound only after one. Served by the score board, the page offers the
// closing screen's sending (U) and today's challenge (page_runs.js talks to
// the board).
'use strict';

const VsPage = (() => {
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const message = document.getElementById('message');
  const statusLine = document.getElementById('status');
  const hint = document.getElementById('hint');
  const soundLine = document.getElementById('sound');
  const againButton = document.getElementById('again');
  const sendButton = document.getElementById('send');
  const challengeButton = document.getElementById('challenge');
  const touch = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
  if (touch) document.body.classList.add('touch');
  const picture = document.createElement('canvas');  // the picture at its own size
  const pictureContext = picture.getContext('2d');
  let pictureData = null;
  const enlarged = document.createElement('canvas');  // enlarged by whole factors
  const enlargedContext = enlarged.getContext('2d');

  const page = {
    log: [],          // what the game reported: {what, detail, tick, number, ms}
    loadedMs: null,   // when the module was ready
    startedMs: null,  // when the player started the game
    firstFrameMs: null,
    ended: null,      // {screen, status} once the game has ended
    soundState: 'off',  // 'off', 'on', or 'no sound' and why
    phase: 'before',  // 'title', 'banner', 'play', 'closing', 'end': what the game waits for
  };

  let module = null;
  let started = false;
  let startWhenLoaded = false;

  // Events for the game, taken by nextEvent().
  const events = [];
  let wake = null;  // ends the wait in progress
  const keyNumbers = new Map();
  function keyNumber(code) {
    if (!keyNumbers.has(code)) keyNumbers.set(code, keyNumbers.size + 1);
    return keyNumbers.get(code);
  }
  function post(event) {
    events.push(event);
    if (wake) wake();
  }

  // Hops through the event loop: a posted message comes back at once, and a
  // timer set from it (or from what it calls) is not slowed as nested timers
  // are.
  const channel = new MessageChannel();
  let onHop = null;
  channel.port1.onmessage = () => {
    const f = onHop;
    onHop = null;
    if (f) f();
  };
  function hop(f) {
    onHop = f;
    channel.port2.postMessage(0);
  }

  // The game's wait: until the next event, or one timer to the moment
  // (in whole milliseconds, rounded up). The game's time is paced by the
  // clock, not by when this comes back: a wait that ends late only shows
  // the picture later. The timer's callback hops, so that the game's next
  // wait is set from a hop and never from a timer's own callback.
  page.idle = (ms) => new Promise((resolve) => {
    if (events.length) {
      resolve();
      return;
    }
    let timer = 0;
    const finish = () => {
      if (wake !== finish) return;
      wake = null;
      clearTimeout(timer);
      resolve();
    };
    wake = finish;
    timer = setTimeout(() => hop(finish), Math.ceil(ms));
  });

  page.nextEvent = () => events.shift() || null;

  // The canvas holds the device's pixels: CSS size times the pixel ratio.
  function sizeCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const r = stage.getBoundingClientRect();
    const width = Math.max(1, Math.round(r.width * ratio));
    const height = Math.max(1, Math.round(r.height * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      context.fillStyle = '#000';
      context.fillRect(0, 0, width, height);
      if (started) post({ type: 4 });
    }
  }
  page.canvasWidth = () => canvas.width;
  page.canvasHeight = () => canvas.height;

  // The picture (RGBA) goes into the target rectangle: enlarged by whole
  // factors with the nearest pixel, then to the rectangle with linear
  // filtering; straight with the nearest pixel when the layout says so.
  // A notice (RGBA) goes over it at its place.
  let shown = { width: 0, height: 0 };  // the picture's rectangle on the canvas
  page.present = (pixels, width, height, x, y, w, h, stageWidth, stageHeight,
                  notice, noticeWidth, noticeHeight, noticeX, noticeY) => {
    shown = { width: w, height: h };
    if (picture.width !== width || picture.height !== height || !pictureData) {
      picture.width = width;
      picture.height = height;
      pictureData = pictureContext.createImageData(width, height);
    }
    pictureData.data.set(pixels);
    pictureContext.putImageData(pictureData, 0, 0);
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    if (stageWidth > 0) {
      if (enlarged.width !== stageWidth || enlarged.height !== stageHeight) {
        enlarged.width = stageWidth;
        enlarged.height = stageHeight;
      }
      enlargedContext.imageSmoothingEnabled = false;
      enlargedContext.drawImage(picture, 0, 0, stageWidth, stageHeight);
      context.imageSmoothingEnabled = true;
      context.imageSmoothingQuality = 'low';
      context.drawImage(enlarged, x, y, w, h);
    } else {
      context.imageSmoothingEnabled = false;
      context.drawImage(picture, x, y, w, h);
    }
    if (notice) {
      const image = context.createImageData(noticeWidth, noticeHeight);
      image.data.set(notice);
      context.putImageData(image, noticeX, noticeY);
    }
    if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
  };

  // The picture last shown, at 4:3 as the window saves it (1280x960, or as
  // shown when larger), enlarged sharp, as a PNG download; its file's name.
  page.screenshot = () => {
    if (!picture.width) return '';
    const large = shown.width >= 1280 && shown.height >= 960;
    const width = large ? shown.width : 1280, height = large ? shown.height : 960;
    const sharp = document.createElement('canvas');
    sharp.width = picture.width * Math.max(1, Math.floor(width / picture.width));
    sharp.height = picture.height * Math.max(1, Math.floor(height / picture.height));
    const sharpContext = sharp.getContext('2d');
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(picture, 0, 0, sharp.width, sharp.height);
    const out = document.createElement('canvas');
    out.width = width;
    out.height = height;
    const outContext = out.getContext('2d', { alpha: false });
    outContext.imageSmoothingEnabled = true;
    outContext.drawImage(sharp, 0, 0, width, height);
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const name = `Voidskimmer ${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ` +
                 `${two(d.getHours())}-${two(d.getMinutes())}-${two(d.getSeconds())}.png`;
    out.toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
    return name;
  };

  // What the player set, kept in the browser's storage: the volume (0..10),
  // mute, a second key for any of the game's keys ({gameKey, key}: the
  // game key's name, the browser's name of the key, as "w" or "Shift"), and
  // the name on the score board.
  const kStored = 'voidskimmer.settings';
  const gameKeys = { up: 'ArrowUp', down: 'ArrowDown', left: 'ArrowLeft', right: 'ArrowRight',
                     fire: ' ', enter: 'Enter', escape: 'Escape' };
  function readSettings() {
    const s = { volume: 10, muted: false, keys: [], name: '' };
    try {
      const stored = JSON.parse(localStorage.getItem(kStored) || '{}');
      if (Number.isInteger(stored.volume)) s.volume = Math.min(10, Math.max(0, stored.volume));
      if (typeof stored.muted === 'boolean') s.muted = stored.muted;
      if (typeof stored.name === 'string' && stored.name.length <= 64) s.name = stored.name;
      if (Array.isArray(stored.keys)) {
        s.keys = stored.keys.slice(0, 64).filter((b) => b && gameKeys[b.gameKey] &&
                                                      typeof b.key === 'string' && b.key.length <= 24);
      }
    } catch (e) {
      console.warn('Voidskimmer: the stored settings are unusable, the defaults serve:', e.message);
    }
    return s;
  }
  const settings = readSettings();
  function keepSettings() {
    try {
      // Over what is kept, which may have changed since the page read it.
      const kept = JSON.parse(localStorage.getItem(kStored) || '{}');
      const s = kept && typeof kept === 'object' && !Array.isArray(kept) ? kept : {};
      localStorage.setItem(kStored, JSON.stringify({ ...s, volume: settings.volume, muted: settings.muted,
                                                     ...(settings.name ? { name: settings.name } : {}) }));
    } catch (e) {
      console.warn('Voidskimmer: the settings cannot be kept (' + e.message + ')');
    }
  }
  page.playerName = () => settings.name;
  page.keepName = (name) => {
    settings.name = name;
    keepSettings();
  };
  page.setting = (name) => (name === 'volume' ? settings.volume : name === 'muted' ? (settings.muted ? 1 : 0) : 0);
  // The bound key's name as the game key's, or the key's own.
  function boundName(e) {
    if (e.ctrlKey || e.metaKey || e.altKey) return e.key;
    const b = settings.keys.find((k) => k.key === e.key);
    return b ? gameKeys[b.gameKey] : e.key;
  }

  // Sound: an audio worklet renders the tones with the game's synthesizer,
  // through a gain for the volume. A context that does not start within a
  // second (its resume() never settles, as without an output device) gives
  // no sound: the page says so and queues no more tones.
  const kSoundStartsWithinMs = 1000;
  let audio = null;
  let gain = null;
  let tones = null;  // the worklet's port, once it runs
  let silent = false;  // no sound, for good
  const pendingTones = [];  // tones queued before the worklet ran
  page.tonesQueued = 0;
  page.tone = (frequency, start, end) => {
    if (silent) return;
    page.tonesQueued++;
    if (tones) tones.postMessage({ tone: [frequency, start, end] });
    else if (pendingTones.length < 4096) pendingTones.push([frequency, start, end]);
  };
  // The volume and mute (kept), and the sound held while the game is paused.
  let held = false;
  page.sound = (volume, muted, hold) => {
    if (volume !== settings.volume || muted !== settings.muted) {
      settings.volume = volume;
      settings.muted = muted;
      keepSettings();
    }
    if (gain) gain.gain.value = muted ? 0 : (volume / 10) * (volume / 10);
    if (audio && tones && hold !== held) (hold ? audio.suspend() : audio.resume()).catch(() => {});
    held = hold;
  };
  page.stopTones = () => {
    pendingTones.length = 0;
    if (tones) tones.postMessage({ stop: true });
  };
  // How many samples of sound the worklet has rendered so far (for tests).
  page.samplesSounded = () => new Promise((resolve) => {
    if (!tones) {
      resolve(0);
      return;
    }
    tones.onmessage = (e) => resolve(e.data.sounding);
    tones.postMessage({ count: true });
  });

  async function startSound() {
    try {
      audio = new AudioContext({ latencyHint: 'interactive' });
      const synth = fetch('tone_synth.wasm').then((r) => {
        if (!r.ok) throw new Error('tone_synth.wasm: ' + r.status);
        return r.arrayBuffer();
      });
      await audio.audioWorklet.addModule('tone_worklet.js');
      const node = new AudioWorkletNode(audio, 'voidskimmer-tones', {
        numberOfInputs: 0,
        outputChannelCount: [1],
        processorOptions: { synth: await synth },
      });
      gain = audio.createGain();
      page.sound(settings.volume, settings.muted, held);
      node.connect(gain).connect(audio.destination);
      let timer = 0;
      const started = await Promise.race([
        audio.resume().then(() => true),
        new Promise((resolve) => { timer = setTimeout(() => resolve(false), kSoundStartsWithinMs); }),
      ]);
      clearTimeout(timer);
      if (!started) throw new Error('the sound did not start');
      tones = node.port;
      if (held) audio.suspend().catch(() => {});
      for (const t of pendingTones) tones.postMessage({ tone: t });
      pendingTones.length = 0;
      page.soundState = 'on';
    } catch (e) {
      silent = true;
      pendingTones.length = 0;
      if (audio) audio.close().catch(() => {});
      page.soundState = 'no sound: ' + e.message;
      soundLine.textContent = 'no sound';
      soundLine.title = e.message;
      console.warn('Voidskimmer plays silently:', e);
    }
  }

  // The words under the picture, as a player would say them, and the keys:
  // the window's own texts (key_help.json, written by the native build from
  // them).
  let help = { title: '', banner: '', closing: '', list: '' };
  function showKeys(list) {
    // The list's lines: a heading, or two spaces, the keys, two spaces or
    // more, and what they do.
    const keys = document.getElementById('keys');
    keys.textContent = '';
    for (const line of list.split('\n').filter((l) => l)) {
      const row = /^  (.+?)  +(.+)$/.exec(line);
      const dt = document.createElement('dt');
      dt.textContent = row ? row[1] : line;
      if (row) {
        const dd = document.createElement('dd');
        dd.textContent = row[2];
        keys.append(dt, dd);
      } else {
        dt.className = 'group';
        keys.append(dt);
      }
    }
  }
  let words = '';  // what the status says when not paused
  function say(text, hintText) {
    words = text;
    statusLine.textContent = text;
    if (hintText !== undefined) hint.textContent = hintText;
  }
  // The touch controls the game waits for: Esc in play, Enter at the title
  // and the closing screen.
  function showWaitedControls() {
    document.getElementById('enter').hidden = !['title', 'closing'].includes(page.phase);
    document.getElementById('escape').hidden = page.phase !== 'play';
    againButton.hidden = !['closing', 'end'].includes(page.phase);
    sendButton.hidden = !sendOffered();
    challengeButton.hidden = !VsRuns.board || VsRuns.holdsLink ||
                             (started && !['closing', 'end'].includes(page.phase));
    document.getElementById('name-button').hidden = !VsRuns.board;
  }
  page.showWaitedControls = showWaitedControls;

  // The closing screen's offer, where the score board served the page: U or
  // the Send button sends the game's run as it stands, closed at that
  // moment. One game is sent once: asked again, the page says its answer
  // again, and sends again only when no answer came.
  let paused = false;
  let games = 0;      // the games started
  let sent = null;    // {game, line}: a game's answer for good
  let sending = -1;   // the game whose run is on its way
  const sendOffered = () => Boolean(VsRuns.board) && page.phase === 'closing' && !paused;
  // The board's words show on the status line, and whole over the picture
  // for a while, as the window's notice.
  const notice = document.getElementById('notice');
  let noticeTimer = 0;
  function sayOfBoard(text, ms = 8000) {
    say(text);
    notice.textContent = text;
    notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { notice.hidden = true; }, ms);
  }
  async function sendScore() {
    const game = games;
    if (!sendOffered()) return;
    if (sent && sent.game === game) return sayOfBoard(sent.line);
    if (sending === game) return sayOfBoard('The score is on its way to the board');
    const run = VsRuns.gameNow();
    if (!run) return;
    sending = game;
    const a = await VsRuns.send(run.text, run.challenge, (t) => sayOfBoard(t, 60000));
    if (sending === game) sending = -1;
    if (a.answered) sent = { game, line: a.line };
    sayOfBoard(a.line);
  }

  // Today's challenge: a game from the day's start tick, its title skipped.
  async function playChallenge() {
    const c = await VsRuns.findChallenge();
    if (!c) return sayOfBoard('No challenge: the score board did not answer');
    VsRuns.nextChallenge = c;
    if (!started) start(['--start-tick', String(c.start_tick)]);
    else if (['closing', 'end'].includes(page.phase)) post({ type: 8, key: c.start_tick });
  }

  page.reports = (what, detail, tick, number) => {
    const entry = { what, detail, tick, number, ms: performance.now() };
    page.log.push(entry);
    VsRuns.report(entry);
    if (what === 'start') {
      page.ended = null;
      page.phase = 'title';
      paused = false;
      games++;
      say('Title', help.title);
    } else if (what === 'title') {
      if (page.phase !== 'title') say('Title', help.title);
      page.phase = 'title';
    } else if (what === 'waitKey') {
      page.phase = 'banner';
      const day = VsRuns.challengeOfGame();
      say(day ? `The daily challenge of ${day}: press a key` : 'Level one: press a key', help.banner);
    } else if (what === 'doors' || what === 'play') {
      if (page.phase !== 'play') say('Playing', '');
      page.phase = 'play';
    } else if (what === 'closing') {
      page.phase = 'closing';
      say(`Game over: ${number.toLocaleString('en-US')} points`, VsRuns.board ? help.closingSends : help.closing);
    } else if (what === 'paused') {
      paused = true;
      statusLine.textContent = 'Paused';
    } else if (what === 'resumed') {
      paused = false;
      statusLine.textContent = words;
    } else if (what === 'end') {
      page.ended = { screen: detail, status: number };
      page.phase = 'end';
      say('You left the game', '');
    }
    showWaitedControls();
  };

  // Starts the game's module with `args`.
  function start(args = []) {
    // A page opened from a run's link shows that run, and plays no game.
    if (started || VsRuns.holdsLink) return;
    if (!module) {
      startWhenLoaded = true;
      message.textContent = 'Loading…';
      return;
    }
    started = true;
    page.startedMs = performance.now();
    message.style.display = 'none';
    statusLine.textContent = '';
    startSound();
    showWaitedControls();
    module.callMain(args);
  }

  // Watches a recorded run (its text) in place of a game: the game's module
  // plays it back, the keys steering the watching. False once a game has
  // started.
  page.watch = (text) => {
    if (started || !module) return false;
    started = true;
    page.startedMs = performance.now();
    message.style.display = 'none';
    module.FS.writeFile('watch.run', text);
    module.callMain(['--watch', 'watch.run']);
    return true;
  };
  page.post = post;

  page.load = async () => {
    try {
      const picture = fetch('vskim.vsk').then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null);
      const keyHelp = fetch('key_help.json').then((r) => (r.ok ? r.json() : null)).catch(() => null);
      module = await createVoidskimmer({
        print: (t) => console.log(t),
        printErr: (t) => console.error(t),
      });
      const bytes = await picture;
      // Without its picture the game shows its own error screen.
      if (bytes) module.FS.writeFile('vskim.vsk', new Uint8Array(bytes));
      help = { ...help, ...(await keyHelp) };
    } catch (e) {
      message.textContent = 'The game could not be loaded: ' + e.message;
      return;
    }
    showKeys(help.list);
    hint.textContent = help.banner;
    await VsRuns.ready(module);
    page.loadedMs = performance.now();
    if (!VsRuns.holdsLink) message.textContent = touch ? 'Tap to start' : 'Press a key to start';
    if (startWhenLoaded) start();
    // The one question to the board until the player asks: is there one.
    VsRuns.findBoard();
  };

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else stage.requestFullscreen().catch(() => {});
  }

  // Keys the browser would act on itself (scrolling, focus, search, help):
  // everything but the browser's own shortcuts with Ctrl, Alt or Meta, and
  // reloading.
  function leftToBrowser(e) {
    return e.ctrlKey || e.metaKey || e.altKey || e.key === 'F5';
  }

  // The name's form takes its keys.
  const typed = (e) => Boolean(e.target.closest?.('#name-form'));
  window.addEventListener('keydown', (e) => {
    if (typed(e)) return;
    if (e.key === 'u' && !leftToBrowser(e) && !e.repeat && sendOffered()) {
      e.preventDefault();
      sendScore();
      return;
    }
    if (e.key === 'F11' || (e.key === 'Enter' && e.altKey)) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (!leftToBrowser(e)) e.preventDefault();
    if (!started) {
      if (!e.repeat && !['Shift', 'Control', 'Alt', 'Meta'].includes(e.key)) start();
      return;
    }
    post({ type: 1, key: keyNumber(e.code || e.key), ctrl: e.ctrlKey || e.metaKey, repeat: e.repeat, name: boundName(e) });
  });
  window.addEventListener('keyup', (e) => {
    if (typed(e)) return;
    if (!leftToBrowser(e)) e.preventDefault();
    if (started) post({ type: 2, key: keyNumber(e.code || e.key) });
  });
  // Every key counts as released when the page loses the keyboard, and the
  // game pauses.
  window.addEventListener('blur', () => {
    if (started) post({ type: 3 });
  });
  document.addEventListener('visibilitychange', () => {
    if (started && document.hidden) post({ type: 3 });
  });

  // The touch controls: each held is its key held, the last one pressed
  // repeating as on a keyboard.
  for (const [i, button] of [...document.querySelectorAll('#controls button')].entries()) {
    const key = 1000 + i;  // numbers of their own, apart from the keyboard's
    const up = () => {
      if (!button.classList.contains('pressed')) return;
      button.classList.remove('pressed');
      if (started) post({ type: 2, key });
    };
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      button.setPointerCapture?.(e.pointerId);
      button.classList.add('pressed');
      if (!started) start();
      else post({ type: 1, key, name: button.dataset.key });
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, up);
  }
  const controls = document.getElementById('controls');
  for (const type of ['touchstart', 'touchmove', 'contextmenu', 'dblclick']) {
    controls.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  }

  // A tap on the picture: it starts the game; where the game waits for any
  // key it is Space, at the closing screen Enter.
  const tapKey = 2000;
  stage.addEventListener('click', () => {
    if (!started) {
      start();
      return;
    }
    const name = page.phase === 'banner' ? ' ' : page.phase === 'closing' ? 'Enter' : null;
    if (!name) return;
    post({ type: 1, key: tapKey, name });
    post({ type: 2, key: tapKey });
  });
  canvas.addEventListener('dblclick', (e) => {
    if (!touch) toggleFullscreen();
    e.preventDefault();
  });
  const button = (id, f) => document.getElementById(id).addEventListener('click', (e) => {
    e.currentTarget.blur();
    f();
  });
  button('fullscreen', () => {
    toggleFullscreen();
    start();
  });
  button('again', () => post({ type: 5 }));
  button('send', sendScore);
  button('challenge', playChallenge);
  button('name-button', () => VsRuns.changeName());
  button('shot', () => {
    if (started) post({ type: 6 });
  });
  button('keys-button', () => document.body.classList.toggle('help'));
  window.addEventListener('resize', sizeCanvas);
  document.addEventListener('fullscreenchange', sizeCanvas);
  new ResizeObserver(sizeCanvas).observe(stage);
  sizeCanvas();

  // Installed, or offline after one visit: the service worker keeps the
  // page's files.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('Voidskimmer: no offline play:', e.message));
  }

  return page;
})();
