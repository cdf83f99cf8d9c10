// The page's recorded runs: every game that reached play is kept in the
// browser's storage (IndexedDB) as the game goes: its start tick and each
// key as the game took it (told by the game as 'runKey'), so that nothing is
// lost when the page is closed in the middle. At the game's end, or at the
// next visit for a game the page was closed in, the game's module makes the
// run file from them, as the window writes it (vs_record_run). The list
// shows each run's date, score, ending and length, the best marked; each
// downloads as a .run file, or goes into a link: '#run=' and the run's text
// deflated (raw) in base64url, which stays in the browser (a fragment never
// reaches a server). A .run file opened or dropped, or a link opened, is
// verified by replaying it (vs_verify_run), as the runner verifies one.
//
// Served by the score board (its API beside the page's folder, '../api/'),
// the page offers to send a game's run to it, as the window does: the run
// as it stands, closed at that moment, with the player's name (kept with
// the page's settings); and today's challenge, a game from the day's start
// tick. It asks the board nothing but the day's challenge until the player
// asks; each request is bounded in time and its answer in size.
'use strict';

const VsRuns = (() => {
  // The largest run a link or a file may hold: the score board's.
  const kMostRunBytes = 65536;
  // A link's fragment holds at most the deflated largest run in base64url
  // (stored blocks grow it by a few bytes in 64 KB).
  const kMostLinkChars = Math.ceil((kMostRunBytes + 64) * 4 / 3);
  const kSecondsPerTick = 65536 / 1193182;

  const runs = {
    list: [],         // the kept runs, newest first
    verdict: null,    // {status, message} of the run last verified
    linkProblem: null,  // why the page's link holds no run
    holdsLink: location.hash.startsWith('#run='),
    board: null,      // today's challenge ({day, start_tick, ends, ...}) once the board served it
    nextChallenge: null,  // the challenge the next game starts for
  };
  let module = null;
  // The game in progress: {id, date, startTick, keys, lastTick, played,
  // text}, with the moment of its last report (lastMs), whether it is
  // paused (held), and the day of the challenge it was started for.
  let current = null;
  let ended = false;

  // The storage: one record a game, by the time it started.
  const opened = new Promise((resolve) => {
    let request;
    try {
      request = indexedDB.open('voidskimmer', 1);
    } catch (e) {
      console.warn('Voidskimmer: runs are not kept (' + e.message + ')');
      resolve(null);
      return;
    }
    request.onupgradeneeded = () => request.result.createObjectStore('runs', { keyPath: 'id' });
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => {
      console.warn('Voidskimmer: runs are not kept (' + request.error + ')');
      resolve(null);
    };
  });
  // A write is queued at once and needs no waiting for: the browser
  // finishes it even as the page goes. `done` hears when it is over.
  function keep(record, done = () => {}) {
    opened.then((db) => {
      if (!db) return done();
      try {
        const write = db.transaction('runs', 'readwrite');
        write.oncomplete = write.onerror = write.onabort = () => done();
        write.objectStore('runs').put({ ...record, keys: [...record.keys] });
      } catch (e) {
        console.warn('Voidskimmer: a run is not kept (' + e.message + ')');
        done();
      }
    });
  }
  // The game in progress is written as its keys come, one write at a time:
  // the keys that come while one is under way go into the next, and what is
  // left when the page goes is written then. A long game so costs a write
  // now and then, not a copy of all its keys for each key.
  let progressWriting = false;
  let progressWanted = null;
  function keepProgress(record) {
    progressWanted = record;
    if (progressWriting) return;
    progressWriting = true;
    progressWanted = null;
    keep(record, () => {
      progressWriting = false;
      if (progressWanted) keepProgress(progressWanted);
    });
  }
  addEventListener('pagehide', () => {
    if (progressWanted) keep(progressWanted);
    progressWanted = null;
  });
  function forget(id) {
    opened.then((db) => db && db.transaction('runs', 'readwrite').objectStore('runs').delete(id));
  }
  function allKept() {
    return opened.then((db) => new Promise((resolve) => {
      if (!db) {
        resolve([]);
        return;
      }
      const request = db.transaction('runs').objectStore('runs').getAll();
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve([]);
    }));
  }

  // What a run file's header says: its outcome.
  function outcomeOf(text) {
    const m = /^# outcome (\w+) score (\d+) ticks (\d+)$/m.exec(text);
    return m ? { ended: m[1], score: Number(m[2]), ticks: Number(m[3]) } : null;
  }
  function lengthText(ticks) {
    const tenths = Math.floor(ticks * kSecondsPerTick * 10);
    return `${Math.floor(tenths / 600)}:${String(Math.floor(tenths / 10) % 60).padStart(2, '0')}.${tenths % 10}`;
  }

  // The game's module turns a key script (its start tick in its header)
  // into the run file of its game, left at tick `stopAt` (none when
  // negative).
  runs.runOfKeys = (script, stopAt = -1) => {
    const keys = module.allocateUTF8(script);
    const made = module._vs_record_run(keys, stopAt);
    module._free(keys);
    const text = module.UTF8ToString(made);
    module._free(made);
    return text;
  };
  function recordRun(record, stopAt) {
    return runs.runOfKeys(`# start-tick ${record.startTick}\n${record.keys.join('\n')}\n`, stopAt);
  }
  function verify(text) {
    const run = module.allocateUTF8(text);
    const said = module._vs_verify_run(run);
    module._free(run);
    const answer = module.UTF8ToString(said);
    module._free(said);
    const tab = answer.indexOf('\t');
    return { status: Number(answer.slice(0, tab)), message: answer.slice(tab + 1) };
  }
  function finish(record, stopAt) {
    progressWanted = null;  // the game's end is its last write
    record.text = recordRun(record, stopAt);
    const outcome = outcomeOf(record.text);
    if (!record.text || !outcome) {
      console.warn('Voidskimmer: a game could not be kept as a run');
      forget(record.id);
      return;
    }
    Object.assign(record, outcome);
    keep(record);
  }

  // Watching a run: what the page says of it, and the scrubber.
  const statusLine = document.getElementById('status');
  const scrub = document.getElementById('scrub');
  scrub.addEventListener('input', () => VsPage.post({ type: 7, key: Number(scrub.value) }));
  function watchReport(entry) {
    if (entry.what === 'watchStart') {
      scrub.max = String(entry.number);
      scrub.hidden = false;
      statusLine.textContent = runs.verdictWords || 'Watching a run';
      document.getElementById('hint').textContent =
        'Space pauses · + - speed · ← → 5 s · PgUp PgDn 30 s · Home End · . one tick · Esc leaves';
    } else if (entry.what === 'watchLeft') {
      statusLine.textContent = `Watching: the game left the recorded checks at tick ${entry.tick}`;
    } else if (entry.what === 'watchSeek') {
      scrub.value = String(entry.tick);
    } else if (entry.what === 'watchEnd') {
      scrub.value = String(entry.tick);
      statusLine.textContent = entry.detail === 'exact' ? 'Watched to the end: replayed exactly'
        : statusLine.textContent;
    } else if (entry.what === 'watchRefused') {
      statusLine.textContent = `This run cannot be watched: ${entry.detail}`;
    } else if (entry.what === 'watchLeave') {
      scrub.hidden = true;
      statusLine.textContent = 'You left the run';
    }
  }

  // What the game reports (page.js hands each report on).
  runs.report = (entry) => {
    if (entry.what.startsWith('watch')) {
      watchReport(entry);
      return;
    }
    if (entry.what === 'start') {
      const date = new Date();
      const c = runs.nextChallenge;
      current = { id: date.getTime() + Math.random(), date: date.toISOString(), startTick: entry.tick,
                  keys: [], lastTick: 0, lastMs: entry.ms, held: false, played: false, text: null,
                  challenge: c && c.start_tick === entry.tick ? c.day : null };
      runs.nextChallenge = null;
      ended = false;
      return;
    }
    if (!current || ended) return;
    current.lastTick = Math.max(current.lastTick, entry.tick);
    current.lastMs = entry.ms;
    if (entry.what === 'paused' || entry.what === 'resumed') current.held = entry.what === 'paused';
    if (entry.what === 'runKey') {
      current.keys.push(`${entry.tick} ${entry.detail}`);
      if (current.played) keepProgress(current);
    } else if (entry.what === 'play' && !current.played) {
      // Only a game that reached play is kept.
      current.played = true;
      keepProgress(current);
    } else if (entry.what === 'end') {
      ended = true;
      if (current.played) {
        finish(current, entry.tick + 1);
        showList();
      }
    }
  };

  // Downloads `text` as the file `name`.
  function download(text, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }
  function fileName(record) {
    return `Voidskimmer ${record.date.slice(0, 19).replace('T', ' ').replaceAll(':', '-')}.run`;
  }

  // The bytes of `stream`, or null once they are more than `most` (the
  // stream is then given up).
  async function readAtMost(stream, most) {
    const reader = stream.getReader();
    const parts = [];
    for (let size = 0; ;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > most) {
        reader.cancel().catch(() => {});
        return null;
      }
      parts.push(value);
    }
    return new Uint8Array(await new Blob(parts).arrayBuffer());
  }

  // '#run=' and the run's text deflated (raw), in base64url without padding.
  runs.linkOf = async (text) => {
    const deflated = new Uint8Array(await new Response(
      new Blob([text]).stream().pipeThrough(new CompressionStream('deflate-raw'))).arrayBuffer());
    let binary = '';
    for (const b of deflated) binary += String.fromCharCode(b);
    const base64 = btoa(binary).replaceAll('+', '-').replaceAll('/', '_').replace(/=+$/, '');
    return `${location.origin}${location.pathname}#run=${base64}`;
  };
  // The run a fragment holds, or an Error saying why it holds none.
  runs.runOfFragment = async (fragment) => {
    const coded = fragment.slice('#run='.length);
    if (coded.length > kMostLinkChars) throw new Error('the link holds more than a run of 64 KB');
    if (!/^[A-Za-z0-9_-]*$/.test(coded) || coded.length % 4 === 1 || coded.length === 0) {
      throw new Error('the link is not a run in base64url');
    }
    const binary = atob(coded.replaceAll('-', '+').replaceAll('_', '/') + '='.repeat((4 - coded.length % 4) % 4));
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    const all = await readAtMost(stream, kMostRunBytes).catch(() => {
      throw new Error('the link is cut short or not deflated');
    });
    if (!all) throw new Error('the link holds more than a run of 64 KB');
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(all);
    } catch {
      throw new Error('the link\'s run is not text');
    }
  };

  // The list of kept runs, newest first, the best score (above zero, every
  // run of it) marked.
  function showList() {
    allKept().then((kept) => {
      runs.list = kept.filter((r) => r.text).sort((a, b) => b.id - a.id);
      const best = Math.max(0, ...runs.list.map((r) => r.score));
      const table = document.getElementById('run-list');
      table.textContent = '';
      document.getElementById('runs-empty').hidden = runs.list.length > 0;
      for (const r of runs.list) {
        const row = table.insertRow();
        row.className = 'run';
        const when = new Date(r.date);
        const cells = [when.toLocaleString('en-GB', { dateStyle: 'short', timeStyle: 'medium' }),
                       r.score.toLocaleString('en-US'), r.ended, lengthText(r.ticks),
                       best > 0 && r.score === best ? 'best' : ''];
        for (const c of cells) row.insertCell().textContent = c;
        const actions = row.insertCell();
        const action = (label, title, f) => {
          const b = document.createElement('button');
          b.type = 'button';
          b.tabIndex = -1;
          b.textContent = label;
          b.title = title;
          b.addEventListener('click', (e) => {
            e.currentTarget.blur();
            f();
          });
          actions.append(b);
        };
        action('Watch', 'Watch this run', () => watch(r.text, `Watching the run of ${cells[0]}`));
        action('Download', 'Save this run as a .run file', () => download(r.text, fileName(r)));
        action('Copy link', 'Copy a link that holds this run', async () => {
          runs.lastLink = await runs.linkOf(r.text);
          navigator.clipboard?.writeText(runs.lastLink).catch(() => {});
          say('The link is copied: it holds the whole run');
        });
        if (runs.board) {
          action('Send', 'Send this run to the score board', async () => {
            // For the day's board too while its challenge lasts.
            const day = r.challenge === runs.board.day ? r.challenge : null;
            say((await runs.send(r.text, day, say)).line);
          });
        }
      }
    });
  }
  function say(text) {
    document.getElementById('runs-said').textContent = text;
  }

  // A run given to the page (a file, a link): verified by replaying it.
  function verifyGiven(text, from) {
    const v = verify(text);
    runs.verdict = v;
    let words;
    if (v.status === 0) words = `${from}: replayed exactly (${v.message.replace(/^replayed exactly: /, '')})`;
    else if (v.status === 5) {
      // The first tick the runner's line names is where the replay left.
      const tick = /tick (\d+)/.exec(v.message);
      words = `${from} left the recorded checks${tick ? ` at tick ${tick[1]}` : ''} ` +
              `(${v.message.replace(/^check failed: /, '')})`;
    }
    else words = `${from} cannot be replayed: ${v.message}`;
    return words;
  }

  // A .run file chosen or dropped: at most a run of the largest size.
  async function openFile(file) {
    if (!module) return;
    if (file.size > kMostRunBytes) {
      say(`${file.name} is larger than a run of 64 KB: not opened`);
      return;
    }
    const text = await file.text();
    const words = verifyGiven(text, file.name);
    if (runs.verdict.status === 2) say(words);
    else await watch(text, words);
  }
  // Watches `text`, saying `words` of it; once a game has started, the page
  // offers the run's link, which opens the page again to watch it.
  async function watch(text, words) {
    runs.verdictWords = words;
    if (VsPage.watch(text)) {
      say(words);
      return;
    }
    const link = document.createElement('a');
    link.href = await runs.linkOf(text);
    link.textContent = 'Watch it';
    say(words);
    document.getElementById('runs-said').append(' ', link);
  }
  // A run's link opened in this page: the page opens again to watch it.
  window.addEventListener('hashchange', () => {
    if (location.hash.startsWith('#run=')) location.reload();
  });

  // Once the game's module is there: the games the page was closed in are
  // kept as closed where they were left, and a link's run is verified.
  runs.ready = async (m) => {
    module = m;
    for (const r of await allKept()) {
      if (r.text) continue;
      if (r.played) finish(r, r.lastTick + 1);
      else forget(r.id);
    }
    showList();
    if (runs.holdsLink) {
      const message = document.getElementById('message');
      try {
        const text = await runs.runOfFragment(location.hash);
        runs.linkSaid = runs.verdictWords = verifyGiven(text, 'The linked run');
        statusLine.textContent = runs.linkSaid;
        message.textContent = '';
        if (runs.verdict.status !== 2) VsPage.watch(text);
        else message.textContent = runs.linkSaid;
        return;
      } catch (e) {
        runs.linkProblem = e.message;
        message.textContent = `This link holds no run that can be watched: ${e.message}.`;
      }
      runs.linkSaid = message.textContent;
    }
  };

  // The score board: an answer of at most 64 KiB, read within `ms`, as
  // {status, json}; an Error in the player's words when there is none.
  const kMostAnswerBytes = 64 * 1024;
  async function ask(url, init, ms) {
    const signal = AbortSignal.timeout(ms);
    const failed = (why) => () => {
      throw new Error(signal.aborted ? 'the board did not answer in time' : why);
    };
    const r = await fetch(new URL(url, location.href), { ...init, signal, cache: 'no-store', credentials: 'omit' })
      .catch(failed(`the board at ${location.host} cannot be reached`));
    const body = !r.body ? new Uint8Array() : await readAtMost(r.body, kMostAnswerBytes)
      .catch(failed('the board\'s answer did not come in time, or broke off'));
    if (body === null) throw new Error(`the board's answer is larger than ${kMostAnswerBytes / 1024} KiB`);
    let json = null;
    try {
      json = JSON.parse(new TextDecoder().decode(body));
    } catch {}
    return { status: r.status, json };
  }
  // Today's challenge, as the board gives it; null when the page was not
  // served by a board (none answers beside it, or not in time).
  runs.findChallenge = async () => {
    try {
      const { status, json: c } = await ask('../api/challenge', {}, 3000);
      const ok = status === 200 && c && /^\d{4}-\d\d-\d\d$/.test(c.day) && Number.isInteger(c.start_tick) &&
                 c.start_tick >= 0 && c.start_tick < 1573040;
      return ok ? c : null;
    } catch {
      return null;
    }
  };

  // Whether the page was served by a board: its buttons show once it is.
  runs.findBoard = async () => {
    runs.board = await runs.findChallenge();
    if (!runs.board) return;
    showList();
    VsPage.showWaitedControls();
  };
  runs.challengeOfGame = () => (current && !ended ? current.challenge : null);

  // Why the board would refuse `name`, in its words; '' when it would not:
  // 1 to 16 letters (with their marks), digits, punctuation and inner
  // spaces, without control or markup characters.
  runs.nameRefusal = (name) => {
    if (typeof name !== 'string' || name === '') return 'the name is empty';
    if (new TextEncoder().encode(name).length > 64) return 'the name is longer than 16 characters';
    let count = 0;
    for (const c of name) {
      if (/\p{Cs}/u.test(c)) return 'the name is not valid UTF-8';
      if (++count > 16) return 'the name is longer than 16 characters';
      if (c === ' ' || (!/[<>&"']/.test(c) && /[\p{L}\p{Mn}\p{Mc}\p{Nd}\p{P}+=$^`|~]/u.test(c))) continue;
      if (/[\p{Cc}\p{Cf}]/u.test(c)) return 'the name holds a control character';
      if (/[<>&"']/.test(c)) return 'the name holds a markup character (< > & " \')';
      return 'the name holds a character that is not a letter, a digit or punctuation';
    }
    if (name.startsWith(' ') || name.endsWith(' ')) return 'the name begins or ends with a space';
    return '';
  };

  // The player's name for the board: the kept one, or asked for (null when
  // the player does not give one).
  const nameForm = document.getElementById('name-form');
  const nameField = document.getElementById('name');
  let named = null;  // ends the question in progress
  function askName(why) {
    if (named) named(null);
    nameField.value = VsPage.playerName();
    document.getElementById('name-said').textContent = why;
    nameForm.hidden = false;
    nameField.focus();
    return new Promise((resolve) => {
      named = (name) => {
        named = null;
        nameForm.hidden = true;
        nameField.blur();
        resolve(name);
      };
    });
  }
  nameForm.addEventListener('submit', (e) => {
    e.preventDefault();
    const name = nameField.value;
    const why = runs.nameRefusal(name);
    if (why) {
      document.getElementById('name-said').textContent = `Not a name for the board: ${why}`;
      return;
    }
    VsPage.keepName(name);
    if (named) named(name);
    else nameForm.hidden = true;
  });
  const noName = () => (named ? named(null) : (nameForm.hidden = true));
  document.getElementById('name-cancel').addEventListener('click', noName);
  nameField.addEventListener('keydown', (e) => e.key === 'Escape' && noName());
  runs.changeName = () => askName('Your name on the score board');

  // Sends the run `text` to the board (for the challenge of `day`, when
  // given), under the player's name; says `sending` while it goes. The
  // board's answer in the window's words, {line, answered}: answered when
  // the board took the run or refused it for good.
  runs.send = async (text, day, sending) => {
    let name = VsPage.playerName();
    const why = runs.nameRefusal(name);
    if (why) name = await askName(name ? `Not a name for the board: ${why}` : 'Your name on the score board');
    if (!name) return { line: 'Not sent: no name for the board', answered: false };
    if (new TextEncoder().encode(text).length > kMostRunBytes) return { line: 'Not sent: the run is larger than 64 KB', answered: true };
    sending(`Sending the score to ${location.host}...`);
    let a;
    try {
      a = await ask('../api/runs', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                     body: JSON.stringify({ name, run: text, ...(day ? { challenge: day } : {}) }) }, 40000);
    } catch (e) {
      return { line: `Not sent: ${e.message}`, answered: false };
    }
    const j = a.json && typeof a.json === 'object' ? a.json : {};
    if ((a.status === 200 || a.status === 201) && Number.isInteger(j.rank)) {
      let line = `${j.duplicate === true ? 'Sent before: ' : 'Sent: '}rank ${j.rank} on the board`;
      if (Number.isInteger(j.challenge_rank)) line += `, rank ${j.challenge_rank} on the day's board`;
      if (Number.isInteger(j.score)) line += `, ${j.score} points`;
      return { line, answered: true };
    }
    // Too slow, too many, or the board's own failure: it may go another time.
    const answered = a.status >= 400 && a.status < 500 && a.status !== 408 && a.status !== 429;
    if (typeof j.error === 'string' && j.error) return { line: `Not sent: ${j.error}`, answered };
    return { line: `Not sent: the board answered with status ${a.status}`, answered };
  };

  // The game in progress as a run closed now (at the closing screen), and
  // the challenge it was started for.
  runs.gameNow = () => {
    if (!current || !current.played || ended) return null;
    const ticks = current.held ? 0 : Math.floor((performance.now() - current.lastMs) / (kSecondsPerTick * 1000));
    return { text: recordRun(current, current.lastTick + ticks + 1), challenge: current.challenge };
  };

  document.getElementById('runs-button').addEventListener('click', (e) => {
    e.currentTarget.blur();
    document.body.classList.toggle('runs');
  });
  const picker = document.getElementById('run-file');
  picker.addEventListener('change', () => {
    if (picker.files[0]) openFile(picker.files[0]);
    picker.value = '';
  });
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => {
    e.preventDefault();
    const file = e.dataTransfer?.files?.[0];
    if (file) openFile(file);
  });

  return runs;
})();
