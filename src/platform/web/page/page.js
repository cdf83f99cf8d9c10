// The page around the game: the canvas, the keyboard, fullscreen, the
// sound, and the waits of the game's module (web_platform.cpp calls
// VsPage.idle, nextEvent, present, tone, ...). The game starts at the first
// key or click, as browsers allow sound only after one.
'use strict';

const VsPage = (() => {
  // The last stretch of a wait is not left to a timer (they come back late),
  // but waited out in hops through the event loop.
  const kFinalStretchMs = 2;

  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const message = document.getElementById('message');
  const statusLine = document.getElementById('status');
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
    sound: 'off',     // 'off', 'on' or why not
    idleHistory: null,  // set to [] to record how late each wait came back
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
  // timer set from it is not slowed as nested timers are.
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

  page.idle = (ms) => new Promise((resolve) => {
    const deadline = performance.now() + ms;
    let timer = 0;
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      wake = null;
      clearTimeout(timer);
      if (page.idleHistory) page.idleHistory.push(performance.now() - deadline);
      resolve();
    };
    if (events.length) {
      finish();
      return;
    }
    wake = finish;
    const step = () => {
      if (done) return;
      const left = deadline - performance.now();
      if (left <= 0) {
        finish();
      } else if (left > kFinalStretchMs) {
        timer = setTimeout(() => hop(step), left - kFinalStretchMs);
      } else {
        hop(step);
      }
    };
    hop(step);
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
  page.present = (pixels, width, height, x, y, w, h, stageWidth, stageHeight) => {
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
    if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
  };

  // Sound: an audio worklet renders the tones with the game's synthesizer.
  let audio = null;
  let tones = null;  // the worklet's port, once it runs
  const pendingTones = [];  // tones queued before the worklet ran
  page.tone = (frequency, start, end) => {
    if (tones) tones.postMessage({ tone: [frequency, start, end] });
    else pendingTones.push([frequency, start, end]);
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
      node.connect(audio.destination);
      await audio.resume();
      tones = node.port;
      for (const t of pendingTones) tones.postMessage({ tone: t });
      pendingTones.length = 0;
      page.sound = 'on';
    } catch (e) {
      page.sound = 'no sound: ' + e.message;
      console.warn('Voidskimmer plays silently:', e);
    }
  }

  page.reports = (what, detail, tick, number) => {
    const entry = { what, detail, tick, number, ms: performance.now() };
    page.log.push(entry);
    if (what === 'title') statusLine.textContent = 'Title: ' + detail;
    else if (what === 'doors') statusLine.textContent = 'Doors ' + detail;
    else if (what === 'play') statusLine.textContent = 'Play';
    else if (what === 'end') {
      page.ended = { screen: detail, status: number };
      statusLine.textContent = 'The game has ended (' + detail + '). Reload the page to play again.';
    }
  };

  function start() {
    if (started) return;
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
    module.callMain([]);
  }

  page.load = async () => {
    try {
      const picture = fetch('vskim.vsk').then((r) => (r.ok ? r.arrayBuffer() : null)).catch(() => null);
      module = await createVoidskimmer({
        print: (t) => console.log(t),
        printErr: (t) => console.error(t),
      });
      const bytes = await picture;
      // Without its picture the game shows its own error screen.
      if (bytes) module.FS.writeFile('vskim.vsk', new Uint8Array(bytes));
    } catch (e) {
      message.textContent = 'The game could not be loaded: ' + e.message;
      return;
    }
    page.loadedMs = performance.now();
    message.textContent = 'Press a key to start';
    if (startWhenLoaded) start();
  };

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else stage.requestFullscreen().catch(() => {});
  }

  // Keys the browser would act on itself (scrolling, focus, search, help):
  // everything but the browser's own shortcuts with Ctrl, Alt or Meta, and
  // reloading and its tools.
  function leftToBrowser(e) {
    return e.ctrlKey || e.metaKey || e.altKey || e.key === 'F5' || e.key === 'F12';
  }

  window.addEventListener('keydown', (e) => {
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
    post({ type: 1, key: keyNumber(e.code || e.key), ctrl: e.ctrlKey || e.metaKey, repeat: e.repeat, name: e.key });
  });
  window.addEventListener('keyup', (e) => {
    if (!leftToBrowser(e)) e.preventDefault();
    if (started) post({ type: 2, key: keyNumber(e.code || e.key) });
  });
  // Every key counts as released when the page loses the keyboard.
  window.addEventListener('blur', () => {
    if (started) post({ type: 3 });
  });
  document.addEventListener('visibilitychange', () => {
    if (started && document.hidden) post({ type: 3 });
  });
  stage.addEventListener('click', start);
  canvas.addEventListener('dblclick', toggleFullscreen);
  document.getElementById('fullscreen').addEventListener('click', (e) => {
    e.currentTarget.blur();
    toggleFullscreen();
    start();
  });
  window.addEventListener('resize', sizeCanvas);
  document.addEventListener('fullscreenchange', sizeCanvas);
  sizeCanvas();

  return page;
})();
