// SPDX-License-Identifier: MIT
// Binds the game to its page: the canvas it draws on, no context menu over
// the table, the loading word until the first frame, the ended state once
// the game ends (with a button that starts a new game), the New game
// button, a message in place of the table when the browser has no WebGL or
// the game cannot start, and the service worker that keeps the page's files
// for playing offline.
var Module = typeof Module != 'undefined' ? Module : {};
(function() {
  var canvas = document.getElementById('canvas');
  Module['canvas'] = canvas;
  canvas.addEventListener('contextmenu', function(event) {
    event.preventDefault();
  });
  // A new game is a new page: the page loads afresh (from the worker's
  // cache when offline), without the address's shot, so the game starts
  // from its opening table. Play again, in the ended state, takes the
  // focus, so Enter or Space plays again at once; New game, beside the
  // title, does the same at any time, also during a replay, and is a touch
  // screen's way to end a game and start again, where a keyboard has q.
  var newGame = function() {
    location.replace(location.pathname + location.search);
  };
  var playAgain = document.getElementById('play-again');
  playAgain.addEventListener('click', newGame);
  document.getElementById('new-game').addEventListener('click', newGame);
  var loading = document.getElementById('loading');
  var drawn = false;
  Module['onFirstFrame'] = function() {
    drawn = true;
    loading.hidden = true;
  };
  // The game's files did not load or it failed on its way to the first
  // frame: the loading word would wait for ever.
  Module['onAbort'] = function() {
    if (drawn) return;
    loading.hidden = true;
    document.body.classList.add('no-game');
    document.getElementById('no-start').hidden = false;
  };
  Module['onGameEnded'] = function() {
    document.getElementById('ended').hidden = false;
    playAgain.focus();
  };
  Module['onNoWebGL'] = function() {
    loading.hidden = true;
    document.body.classList.add('no-webgl', 'no-game');
    document.getElementById('no-webgl').hidden = false;
  };
  // The toolchain's GL emulation announces itself on every load with three
  // warnings meant for the game's developers, not its players; anything else
  // goes to the console as before.
  Module['printErr'] = function(text) {
    if (/^WARNING: using emscripten GL (emulation|immediate mode)/.test(text)) {
      return;
    }
    console.warn(text);
  };
  // Where the browser allows one (HTTPS or localhost), a worker keeps the
  // page's files so that it plays offline; without it the page plays online.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function() {});
  }
})();
// Records, shot links and the replay's view. The game does the work
// (tumbrix_* in src/web_page.cpp; a replay's time, speed, pause and seek in
// the game's session); this passes text and values between it and the
// page: each shot's link into the address (replacing the entry, adding
// none), a link in the address to the game, at load and when the address's
// fragment changes, a record out as a file to download, a record in from
// the file chooser or a file dropped on the page, the link to the clipboard
// or the device's share sheet; and while a replay runs, its view: what
// replays, pause, speed, the timeline and Stop (or Esc).
(function() {
  var started = false;
  var byId = function(id) { return document.getElementById(id); };
  var message = byId('page-message');
  var openButton = byId('open-record');
  var chooser = byId('record-file');
  var copyButton = byId('copy-link');
  var view = byId('replay'), label = byId('replay-label');
  var pauseButton = byId('replay-pause'), speed = byId('replay-speed');
  var timeline = byId('replay-time'), clock = byId('replay-clock');
  var hint = byId('replay-hint');
  var title = document.title;
  var over = function() { return Module['tumbrixPlatform'].ended; };
  var say = function(text) { message.textContent = text; };
  // Says what the game said, and gives its details to the console.
  var sayGame = function(text) {
    var details = UTF8ToString(_tumbrix_page_details());
    if (details) console.info(details);
    say(text);
  };
  var give = function(slot, text) {
    var size = lengthBytesUTF8(text);
    stringToUTF8(text, _tumbrix_page_text(slot, size), size + 1);
  };
  // The address holds the link of a shot (or none): Copy link is offered
  // while it does.
  var setLink = function(link) {
    history.replaceState(history.state, '', location.pathname +
                         location.search + (link ? '#' + link : ''));
    copyButton.hidden = !link;
  };

  // --- the replay's view ---
  // The view's state: a replay shown, paused, at its end (where a press on
  // the table plays on), the animation frame that follows its time, and
  // the timeline held by a pointer.
  var replay = {on: false, paused: false, atEnd: false, name: '', frame: 0,
                scrubbing: false};
  // The time as "3.2 of 8.3 s", or for a minute or more "1:05.0 of 10:00.0".
  var timeText = function(now, length) {
    var tenths = function(ms) { return Math.floor(ms / 100); };
    if (length < 60000) {
      var s = function(ms) { return (tenths(ms) / 10).toFixed(1); };
      return s(now) + ' of ' + s(length) + ' s';
    }
    var m = function(ms) {
      var t = tenths(ms), sec = t % 600;
      return Math.floor(t / 600) + ':' + (sec < 100 ? '0' : '') +
          (sec / 10).toFixed(1);
    };
    return m(now) + ' of ' + m(length);
  };
  var showTime = function() {
    var now = _tumbrix_replay_time(), length = _tumbrix_replay_length();
    var text = timeText(now, length);
    timeline.max = length;
    if (!replay.scrubbing) timeline.value = now;
    timeline.setAttribute('aria-valuetext', text);
    clock.textContent = text;
  };
  var follow = function() {
    replay.frame = 0;
    if (!replay.on) return;
    showTime();
    if (!replay.paused && !replay.atEnd) {
      replay.frame = requestAnimationFrame(follow);
    }
  };
  var showPaused = function(paused) {
    replay.paused = paused;
    pauseButton.textContent = paused ? 'Resume' : 'Pause';
    pauseButton.setAttribute('aria-pressed', paused ? 'true' : 'false');
    if (!paused && !replay.frame) follow();
  };
  var hints = {
    playing: hint.innerHTML,
    atEnd: 'The replay is over: drag on the table to play on from here, or ' +
        'take the timeline back to watch again.',
  };
  // Shows the replay running or standing at its end.
  var showEnd = function(atEnd) {
    replay.atEnd = atEnd;
    var name = replay.name;
    label.textContent = atEnd ?
        (name ? 'Replayed ' + name : 'The shared shot has played out') :
        (name ? 'Replaying ' + name : 'Replaying a shared shot');
    document.title = label.textContent + ' \u2013 ' + title;
    hint.classList.remove('asked');
    hint.innerHTML = atEnd ? hints.atEnd : hints.playing;
    pauseButton.disabled = atEnd;
    if (!atEnd && !replay.paused && !replay.frame) follow();
  };
  // Shows the view of the replay that has just started: name, the record's
  // file name, or empty for a shot link.
  var viewReplay = function(name) {
    replay.name = name;
    replay.on = true;
    speed.value = '4';
    view.hidden = false;
    showEnd(false);
    showPaused(false);
  };
  var endView = function() {
    if (!replay.on) return;
    replay.on = false;
    if (replay.frame) cancelAnimationFrame(replay.frame);
    replay.frame = 0;
    // The focus, on a control that goes, goes to the table.
    var focused = view.contains(document.activeElement);
    view.hidden = true;
    document.title = title;
    if (focused) byId('canvas').focus();
  };
  // The replay ends where it stands, and the player plays on from there;
  // the address drops the link, so a reload opens a game of the player's.
  var stop = function() {
    if (!replay.on || !_tumbrix_replaying() || over()) return;
    _tumbrix_replay_stop();
    endView();
    setLink('');
    say('Stopped: the table is yours to play on.');
  };
  pauseButton.addEventListener('click', function() {
    if (!replay.on || replay.atEnd || over()) return;
    _tumbrix_replay_pause(replay.paused ? 0 : 1);
    showPaused(!replay.paused);
    showTime();
  });
  speed.addEventListener('change', function() {
    if (replay.on && !over()) _tumbrix_replay_speed(Number(speed.value));
  });
  byId('replay-stop').addEventListener('click', stop);
  // Esc stops it wherever the focus is: taken first, on its way down.
  window.addEventListener('keydown', function(event) {
    if (event.key != 'Escape' || !replay.on || over()) return;
    event.preventDefault();
    stop();
  }, true);
  // A seek shows the table as the replay stands at that millisecond; the
  // timeline's drag asks for one a frame at most.
  var seekTo = -1, seekFrame = 0;
  var seek = function(ms) {
    if (!replay.on || over()) return;
    _tumbrix_replay_seek(ms);
    // Back from the end, the replay runs again and its verdict is to come.
    if (replay.atEnd && !_tumbrix_replay_at_end()) {
      say('');
      showEnd(false);
    }
    showTime();
  };
  timeline.addEventListener('input', function() {
    seekTo = Number(timeline.value);
    if (seekFrame) return;
    seekFrame = requestAnimationFrame(function() {
      seekFrame = 0;
      if (seekTo >= 0) seek(seekTo);
      seekTo = -1;
    });
  });
  timeline.addEventListener('pointerdown', function() {
    replay.scrubbing = true;
  });
  var scrubbed = function() {
    replay.scrubbing = false;
  };
  timeline.addEventListener('pointerup', scrubbed);
  timeline.addEventListener('pointercancel', scrubbed);
  timeline.addEventListener('change', scrubbed);
  // The keys move the time by a tenth of a second (arrows), a second (Page
  // Up and Down), or to either end (Home, End).
  timeline.addEventListener('keydown', function(event) {
    var now = Number(timeline.value), length = Number(timeline.max);
    var to = {
      ArrowLeft: now - 100, ArrowDown: now - 100, ArrowRight: now + 100,
      ArrowUp: now + 100, PageDown: now - 1000, PageUp: now + 1000,
      Home: 0, End: length,
    }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    timeline.value = Math.max(0, Math.min(length, to));
    seek(Number(timeline.value));
  });
  // A press on the table during a replay shoots nothing: the hint says how
  // to play.
  byId('canvas').addEventListener('pointerdown', function() {
    if (replay.on) hint.classList.add('asked');
  });

  // --- links and records ---
  var playLink = function(fresh) {
    var link = location.hash.slice(1);
    if (!started || !link || over()) return;
    give(0, link);
    var said = UTF8ToString(_tumbrix_play_link(fresh ? 1 : 0));
    if (said) {
      // A link that plays nothing leaves the address as the game stands.
      setLink(UTF8ToString(_tumbrix_link()));
      sayGame(said);
      return;
    }
    say('');
    copyButton.hidden = false;
    viewReplay('');
  };
  var openRecord = function(file) {
    if (!started || over()) return;
    give(1, file.name);
    // A file larger than any record is refused unread.
    var refused = UTF8ToString(_tumbrix_record_too_large(file.size));
    if (refused) {
      sayGame(refused);
      return;
    }
    // The file's bytes as they are, for the game to judge as the desktop
    // does: no decoding, no byte-order mark taken off.
    file.arrayBuffer().then(function(buffer) {
      if (over()) return;
      var bytes = new Uint8Array(buffer);
      var at = _tumbrix_page_text(0, bytes.length);
      HEAPU8.set(bytes, at);
      bytes = buffer = null;
      give(1, file.name);
      var said = UTF8ToString(_tumbrix_open_record());
      if (said) {
        sayGame(said);
        return;
      }
      // A record replaying is no shot of this address.
      setLink('');
      say('');
      viewReplay(file.name);
    }, function() {
      say('The file ' + file.name + ' cannot be read. The game goes on as ' +
          'it was.');
    });
  };
  // The game's news, by its word (src/web_page.cpp): a shot's link for the
  // address, a replay over, or a replay's end and its message.
  Module['onPageNews'] = function(what) {
    if (what == 'shot') {
      setLink(UTF8ToString(_tumbrix_link()));
      if (!_tumbrix_replaying()) say('');
    } else if (what == 'replay-over') {
      endView();
    } else {
      showEnd(true);
      showTime();
      sayGame(UTF8ToString(_tumbrix_replay_message()));
    }
  };
  var ended = Module['onGameEnded'];
  Module['onGameEnded'] = function() {
    ended();
    openButton.disabled = true;
    endView();
    say('');
  };
  Module['postRun'] = [function() {
    if (over()) return;
    _tumbrix_page_start();
    started = true;
    playLink(true);
  }];
  window.addEventListener('hashchange', function() { playLink(false); });

  // --- sharing and saving ---
  var pad = function(n) { return (n < 10 ? '0' : '') + n; };
  // The file's name for a record saved at date: its date and time.
  var recordName = function(date) {
    return 'tumbrix-' + date.getFullYear() + '-' + pad(date.getMonth() + 1) +
        '-' + pad(date.getDate()) + '-' + pad(date.getHours()) +
        pad(date.getMinutes()) + pad(date.getSeconds()) + '.txt';
  };
  byId('save-record').addEventListener('click', function() {
    if (!started) return;
    var at = _tumbrix_record_text();
    var bytes = HEAPU8.slice(at, at + _tumbrix_record_size());
    var url = URL.createObjectURL(new Blob([bytes], {type: 'text/plain'}));
    var a = document.createElement('a');
    a.href = url;
    a.download = recordName(new Date());
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 1000);
    say('Saved as ' + a.download + '.');
  });
  var copied = function() {
    say('Link copied: whoever opens it watches your shot play out.');
  };
  // Without the clipboard's API (a page not served securely), the older
  // copy command; failing that, the player copies the address by hand.
  var copyByHand = function(url) {
    var field = document.createElement('textarea');
    field.value = url;
    field.setAttribute('readonly', '');
    field.style.position = 'fixed';
    field.style.opacity = '0';
    document.body.appendChild(field);
    field.select();
    var done = false;
    try {
      done = document.execCommand('copy');
    } catch (e) {
      done = false;
    }
    field.remove();
    if (done) {
      copied();
    } else {
      say('This browser lets no page copy: the link to your shot is the ' +
          'page\'s address; copy it from there.');
    }
  };
  var copy = function(url) {
    if (!navigator.clipboard || !navigator.clipboard.writeText) {
      copyByHand(url);
      return;
    }
    navigator.clipboard.writeText(url).then(copied, function() {
      copyByHand(url);
    });
  };
  var canShare = typeof navigator.share == 'function';
  if (canShare) copyButton.textContent = 'Share link';
  copyButton.addEventListener('click', function() {
    if (!location.hash.slice(1)) return;
    var url = location.href;
    if (!canShare) {
      copy(url);
      return;
    }
    say('');
    navigator.share({title: title, text: 'A shot in ' + title, url: url})
        .catch(function(e) {
          if (e.name != 'AbortError') copy(url);
        });
  });
  openButton.addEventListener('click', function() { chooser.click(); });
  chooser.addEventListener('change', function() {
    if (chooser.files.length) openRecord(chooser.files[0]);
    chooser.value = '';
  });
  var hasFiles = function(event) {
    return event.dataTransfer &&
        Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
  };
  window.addEventListener('dragover', function(event) {
    if (!hasFiles(event)) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  window.addEventListener('drop', function(event) {
    if (!hasFiles(event)) return;
    event.preventDefault();
    if (event.dataTransfer.files.length) openRecord(event.dataTransfer.files[0]);
  });
})();
