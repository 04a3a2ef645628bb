// The browser side of the web front end (linked with --js-library): the canvas and its 2D
// context, pictures decoded by the browser, text drawn and measured with the device's Japanese
// font, pointer and keyboard events, fetch and Intl.Collator. C++ calls these functions; they
// call back into C++ through the kf_web_* functions it exports.

mergeInto(LibraryManager.library, {
  $KF__postset: 'KF.init();',
  $KF__deps: ['$FS', '$IDBFS'],
  $KF: {
    FONTS: '"Noto Sans CJK JP", "Hiragino Sans", "Yu Gothic", sans-serif',
    canvas: null,
    ctx: null,
    sprites: [],
    rasters: null,
    rasterPixels: 0,
    metrics: null,
    layouts: null,
    changed: true,
    collator: null,
    requests: null,
    fields: null,
    fieldsAt: -1,
    // The library's objects are written out as source: maps are made when the page starts.
    init: function () {
      KF.rasters = new Map();
      KF.metrics = new Map();
      KF.layouts = new Map();
      KF.requests = new Map();
      KF.collator = new Intl.Collator(undefined, {usage: 'sort'});
      // The player's files (settings, login, kept lists, queued saves) are kept in the origin's
      // IndexedDB: read back before the game starts, written back a second after a change at the
      // latest and when the page is hidden.
      addOnPreRun(function () {
        try {
          FS.mkdir('/data');
          FS.mount(IDBFS, {}, '/data');
        } catch (e) {
          console.warn('kanafall: no stored files: ' + e);
          return;
        }
        addRunDependency('kanafall-storage');
        FS.syncfs(true, function (error) {
          if (error) console.warn('kanafall: stored files not read: ' + error);
          removeRunDependency('kanafall-storage');
          KF.storage = true;
        });
      });
      setInterval(KF.store, 1000);
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') KF.store();
      });
      window.addEventListener('pagehide', KF.store);
    },
    storage: false,
    storing: false,
    // Writes the player's files back to IndexedDB (only what changed is written).
    store: function () {
      if (!KF.storage || KF.storing) return;
      KF.storing = true;
      FS.syncfs(false, function (error) {
        KF.storing = false;
        if (error) console.warn('kanafall: stored files not written: ' + error);
      });
    },
    canvasElement: function () {
      if (!KF.canvas) {
        KF.canvas = document.getElementById('game');
        KF.ctx = KF.canvas.getContext('2d', {alpha: false});
      }
      return KF.canvas;
    },
    font: function (bold, px) {
      return (bold ? 'bold ' : '') + px + 'px ' + KF.FONTS;
    },
    // Ascent and line height of the font at a size, measured once per font.
    lineMetrics: function (bold, px) {
      var key = (bold ? 'b' : 'r') + px;
      var m = KF.metrics.get(key);
      if (m) return m;
      var ctx = KF.ctx;
      ctx.font = KF.font(bold, px);
      var t = ctx.measureText('あAg');
      var ascent = t.fontBoundingBoxAscent || px * 0.88;
      var descent = t.fontBoundingBoxDescent || px * 0.24;
      m = {ascent: ascent, skip: Math.max(ascent + descent, px * 1.2)};
      if (KF.metrics.size > 512) KF.metrics.clear();
      KF.metrics.set(key, m);
      return m;
    },
    // <b>…</b> marks bold runs when `markup`.
    runs: function (text, markup, bold) {
      if (!markup) return [{text: text, bold: bold}];
      var out = [];
      var re = /<\/?b>/g;
      var at = 0;
      var inBold = bold;
      var m;
      while ((m = re.exec(text)) !== null) {
        if (m.index > at) out.push({text: text.slice(at, m.index), bold: inBold});
        inBold = m[0] === '<b>' ? true : bold;
        at = m.index + m[0].length;
      }
      if (at < text.length) out.push({text: text.slice(at), bold: inBold});
      return out;
    },
    width: function (text, bold, px) {
      var ctx = KF.ctx;
      ctx.font = KF.font(bold, px);
      return ctx.measureText(text).width;
    },
    breaksAnywhere: function (c) {
      return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
          (c >= 0xFF00 && c <= 0xFFEF) || c >= 0x20000;
    },
    JOINERS: 'ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶー、。」』）！？・',
    // The text cut into pieces a line may break between: words, single kana or kanji (small kana
    // and closing marks kept with the one before), and spaces.
    atoms: function (runs) {
      var atoms = [];
      runs.forEach(function (run) {
        var current = null;
        for (var ch of run.text) {
          var c = ch.codePointAt(0);
          if (ch === ' ' || ch === '\n') {
            current = null;
            atoms.push({text: ch, bold: run.bold, space: true, newline: ch === '\n'});
          } else if (KF.JOINERS.indexOf(ch) >= 0 && atoms.length && !atoms[atoms.length - 1].space) {
            atoms[atoms.length - 1].text += ch;
          } else if (KF.breaksAnywhere(c)) {
            current = null;
            atoms.push({text: ch, bold: run.bold});
          } else {
            if (!current || current.bold !== run.bold) {
              current = {text: '', bold: run.bold};
              atoms.push(current);
            }
            current.text += ch;
          }
        }
      });
      return atoms;
    },
    // Lines of [pieces] no wider than `wrapWidth` (0: no wrapping), and each line's width.
    layout: function (runs, px, wrapWidth) {
      var lines = [[]];
      var widths = [0];
      KF.atoms(runs).forEach(function (atom) {
        var line = lines.length - 1;
        if (atom.newline) {
          lines.push([]);
          widths.push(0);
          return;
        }
        var w = KF.width(atom.text, atom.bold, px);
        if (wrapWidth > 0 && widths[line] > 0 && widths[line] + w > wrapWidth + 0.5) {
          if (atom.space) return;
          lines.push([]);
          widths.push(0);
          line++;
        }
        lines[line].push({text: atom.text, bold: atom.bold, width: w});
        widths[line] += w;
      });
      // Spaces at a line's end take no room.
      lines.forEach(function (line, i) {
        while (line.length && line[line.length - 1].text === ' ') widths[i] -= line.pop().width;
      });
      return {lines: lines, widths: widths};
    },
    // The text's layout, kept while it is drawn again: a frame that shows the same text lays out
    // and measures nothing.
    laidOut: function (text, markup, bold, px, wrapWidth) {
      var key = px + '|' + wrapWidth + '|' + (bold ? 'b' : 'r') + (markup ? 'm' : 'p') + '|' + text;
      var laid = KF.layouts.get(key);
      if (laid) return laid;
      laid = KF.layout(KF.runs(text, markup, bold), px, wrapWidth);
      laid.width = Math.max.apply(null, laid.widths);
      if (KF.layouts.size > 1024) KF.layouts.clear();
      KF.layouts.set(key, laid);
      return laid;
    },
    // Calls `fn` with the text as UTF-8 in the module's memory, given back after.
    withUTF8: function (text, fn) {
      var size = lengthBytesUTF8(text) + 1;
      var ptr = _malloc(size);
      stringToUTF8(text, ptr, size);
      try {
        return fn(ptr);
      } finally {
        _free(ptr);
      }
    },
    rgba: function (r, g, b, a) {
      return 'rgba(' + Math.round(r * 255) + ',' + Math.round(g * 255) + ',' + Math.round(b * 255) + ',' + a + ')';
    },
    // The item's clip and turn; the caller restores the context.
    place: function (f) {
      var ctx = KF.ctx;
      ctx.save();
      ctx.beginPath();
      ctx.rect(f[12], f[13], f[14], f[15]);
      ctx.clip();
      if (f[5] !== 0) {
        ctx.translate(f[6], f[7]);
        ctx.rotate(-f[5] * Math.PI / 180);
        ctx.translate(-f[6], -f[7]);
      }
    },
    roundRect: function (ctx, x, y, w, h, r) {
      r = Math.min(r, w / 2, h / 2);
      ctx.beginPath();
      if (r < 0.5) {
        ctx.rect(x, y, w, h);
        return;
      }
      ctx.moveTo(x + r, y);
      ctx.arcTo(x + w, y, x + w, y + h, r);
      ctx.arcTo(x + w, y + h, x, y + h, r);
      ctx.arcTo(x, y + h, x, y, r);
      ctx.arcTo(x, y, x + w, y, r);
      ctx.closePath();
    },
    // The picture drawn at w x h pixels and multiplied by the tint's colour, kept for reuse.
    raster: function (sprite, w, h, r, g, b) {
      w = Math.max(1, Math.ceil(w));
      h = Math.max(1, Math.ceil(h));
      var key = sprite.id + '|' + w + 'x' + h + '|' + r + ',' + g + ',' + b;
      var got = KF.rasters.get(key);
      if (got) return got;
      if (KF.rasterPixels > 64 * 1024 * 1024 / 4) {
        KF.rasters.clear();
        KF.rasterPixels = 0;
      }
      var c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      var x = c.getContext('2d');
      x.drawImage(sprite.image, 0, 0, w, h);
      if (r < 1 || g < 1 || b < 1) {
        x.globalCompositeOperation = 'multiply';
        x.fillStyle = KF.rgba(r, g, b, 1);
        x.fillRect(0, 0, w, h);
        x.globalCompositeOperation = 'destination-in';
        x.drawImage(sprite.image, 0, 0, w, h);
      }
      KF.rasters.set(key, c);
      KF.rasterPixels += w * h;
      return c;
    },
    paintSprite: function (f) {
      var sprite = KF.sprites[f[16]];
      if (!sprite || !sprite.ready) return;
      var ctx = KF.ctx;
      var x = f[1], y = f[2], w = f[3], h = f[4];
      var r = f[8], g = f[9], b = f[10];
      var nw = sprite.image.naturalWidth || 1;
      var nh = sprite.image.naturalHeight || 1;
      ctx.globalAlpha = Math.min(1, Math.max(0, f[11]));
      var sliced = f[22] > 0 || f[23] > 0 || f[24] > 0 || f[25] > 0;
      if (sliced) {
        // Borders in picture pixels (left, bottom, right, top) and as drawn.
        var sl = f[22], sb = f[23], sr = f[24], st = f[25];
        var dl = f[26], db = f[27], dr = f[28], dt = f[29];
        var widest = Math.max(sl, sb, sr, st);
        var zoom = widest > 0 ? Math.max(dl, db, dr, dt) / widest : 1;
        if (dl + dr > w) { var k = w / (dl + dr); dl *= k; dr *= k; }
        if (dt + db > h) { var k2 = h / (dt + db); dt *= k2; db *= k2; }
        var pic = KF.raster(sprite, nw * zoom, nh * zoom, r, g, b);
        var kx = pic.width / nw, ky = pic.height / nh;
        var tl = Math.round(sl * kx), tr = Math.round(sr * kx), tt = Math.round(st * ky), tb = Math.round(sb * ky);
        var sx = [0, tl, pic.width - tr, pic.width];
        var sy = [0, tt, pic.height - tb, pic.height];
        var dx = [x, x + dl, x + w - dr, x + w];
        var dy = [y, y + dt, y + h - db, y + h];
        for (var row = 0; row < 3; row++) {
          for (var col = 0; col < 3; col++) {
            var sw = sx[col + 1] - sx[col], shh = sy[row + 1] - sy[row];
            var dw = dx[col + 1] - dx[col], dh = dy[row + 1] - dy[row];
            if (sw <= 0 || shh <= 0 || dw <= 0 || dh <= 0) continue;
            ctx.drawImage(pic, sx[col], sy[row], sw, shh, dx[col], dy[row], dw, dh);
          }
        }
        ctx.globalAlpha = 1;
        return;
      }
      if (f[17] > 0) {
        // Fitted inside the rect, keeping the picture's proportions.
        var aspect = nw / nh;
        var fw = Math.min(w, h * aspect);
        var fh = fw / aspect;
        x += (w - fw) / 2;
        y += (h - fh) / 2;
        w = fw;
        h = fh;
      }
      var part = !(f[18] === 0 && f[19] === 0 && f[20] === 1 && f[21] === 1);
      var tinted = r < 1 || g < 1 || b < 1;
      if (!part && !tinted) {
        ctx.drawImage(sprite.image, x, y, w, h);
      } else {
        var pw = part ? w / f[20] : w;
        var ph = part ? h / f[21] : h;
        var src = KF.raster(sprite, pw, ph, r, g, b);
        if (part) {
          var qx = f[18] * src.width, qw = f[20] * src.width;
          var qh = f[21] * src.height, qy = (1 - f[19] - f[21]) * src.height;
          ctx.drawImage(src, qx, qy, qw, qh, x, y, w, h);
        } else {
          ctx.drawImage(src, x, y, w, h);
        }
      }
      ctx.globalAlpha = 1;
    },
    paintText: function (f, text) {
      var ctx = KF.ctx;
      var x = f[1], y = f[2], w = f[3], h = f[4];
      var px = f[16];
      if (!(px > 0) || !text) return;
      var bold = f[17] > 0, markup = f[18] > 0, wrap = f[19] > 0, shrink = f[20] > 0;
      var minShrink = f[21], align = f[22], valign = f[23];
      var laid = KF.laidOut(text, markup, bold, px, wrap ? w : 0);
      var m = KF.lineMetrics(false, px);
      var lw = laid.width;
      var lh = m.skip * laid.lines.length;
      // The fitted size (as the engine's FittedTextSize).
      var fw = lw, fh = lh;
      if (shrink) {
        if (fw > w && w > 0) {
          fh *= Math.max(w / fw, minShrink);
          fw = w;
        }
        if (wrap && fh > px * 1.8 && fh > h && h > 0) {
          fw *= h / fh;
          fh = h;
        }
      }
      var sx = lw > 0 ? fw / lw : 1;
      var sy = lh > 0 ? fh / lh : 1;
      var top = valign === 0 ? y : valign === 2 ? y + h - fh : y + (h - fh) / 2;
      ctx.fillStyle = KF.rgba(f[8], f[9], f[10], Math.min(1, Math.max(0, f[11])));
      ctx.textBaseline = 'alphabetic';
      laid.lines.forEach(function (line, i) {
        var width = laid.widths[i] * sx;
        var left = align === 0 ? x : align === 2 ? x + w - width : x + (w - width) / 2;
        var base = top + (i * m.skip + m.ascent) * sy;
        ctx.save();
        ctx.translate(left, base);
        ctx.scale(sx, sy);
        var at = 0;
        line.forEach(function (piece) {
          ctx.font = KF.font(piece.bold, px);
          ctx.fillText(piece.text, at, 0);
          at += piece.width;
        });
        ctx.restore();
      });
    },
  },

  kf_web_canvas_size__deps: ['$KF'],
  kf_web_canvas_size: function (out) {
    var canvas = KF.canvasElement();
    var dpr = window.devicePixelRatio || 1;
    var w = Math.max(1, Math.round(canvas.clientWidth * dpr));
    var h = Math.max(1, Math.round(canvas.clientHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      KF.changed = true;
    }
    HEAP32[out >> 2] = w;
    HEAP32[(out >> 2) + 1] = h;
  },

  // Web Audio: one gain node per engine player, clips fetched from Sounds/ and decoded once.
  kf_web_audio_start__deps: ['$KF', '$KFAudio'],
  kf_web_audio_start: function () {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    KF.audio = {ctx: new Context(), buffers: new Map(), players: new Map()};
    // Browsers let a page make sound only after a touch or a key.
    var unlock = function () {
      if (KF.audio.ctx.state !== 'running') KF.audio.ctx.resume().catch(function () {});
    };
    ['pointerdown', 'keydown', 'touchend'].forEach(function (type) {
      window.addEventListener(type, unlock, {capture: true});
    });
    // What sounds now, for tests: the audio's state and each player's clip with a source started.
    window.kanafall = window.kanafall || {};
    window.kanafall.sounds = function () {
      var players = [];
      KF.audio.players.forEach(function (p, id) {
        players.push({player: id, clip: p.clip, sounding: !!p.source, paused: p.paused});
      });
      return {state: KF.audio.ctx.state, players: players, spoken: KFAudio.spoken.slice()};
    };
  },
  $KFAudio__deps: ['$KF'],
  $KFAudio: {
    buffer: function (clip) {
      var a = KF.audio;
      var got = a.buffers.get(clip);
      if (got) return got;
      got = fetch('Sounds/' + encodeURIComponent(clip) + '.wav').then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.arrayBuffer();
      }).then(function (bytes) {
        return a.ctx.decodeAudioData(bytes);
      }).catch(function (e) {
        console.warn('kanafall: the sound ' + clip + ' cannot be played: ' + e);
        return null;
      });
      a.buffers.set(clip, got);
      return got;
    },
    // A spoken word ("Speech/<text>") is said by the browser's speech synthesis with a Japanese
    // voice where the device has one; without speech synthesis it stays silent.
    SPEECH: 'Speech/',
    speak: function (text, volume) {
      if (!window.speechSynthesis || !window.SpeechSynthesisUtterance) return;
      var utterance = new SpeechSynthesisUtterance(text);
      utterance.lang = 'ja-JP';
      var voice = speechSynthesis.getVoices().find(function (v) { return /^ja\b/i.test(v.lang); });
      if (voice) utterance.voice = voice;
      utterance.volume = Math.min(1, Math.max(0, volume));
      KFAudio.spoken.push(text);
      if (KFAudio.spoken.length > 32) KFAudio.spoken.shift();
      speechSynthesis.speak(utterance);
    },
    spoken: [],
    player: function (id) {
      var a = KF.audio;
      var p = a.players.get(id);
      if (!p) {
        p = {gain: a.ctx.createGain(), source: null, clip: '', loop: false, startedAt: 0, offset: 0,
          paused: false, ended: true, token: 0};
        p.gain.connect(a.ctx.destination);
        a.players.set(id, p);
      }
      return p;
    },
    halt: function (p) {
      if (p.source) {
        p.source.onended = null;
        try { p.source.stop(); } catch (e) {}
        p.source.disconnect();
        p.source = null;
      }
    },
    // Starts the player's clip `offset` seconds in, after `delay` seconds.
    start: function (p, delay, offset) {
      var a = KF.audio;
      var token = ++p.token;
      p.ended = false;
      KFAudio.buffer(p.clip).then(function (buffer) {
        if (token !== p.token || p.paused) return;
        if (!buffer) {
          p.ended = true;
          return;
        }
        var source = a.ctx.createBufferSource();
        source.buffer = buffer;
        source.loop = p.loop;
        source.connect(p.gain);
        source.onended = function () {
          if (p.source === source) {
            p.source = null;
            p.ended = true;
          }
        };
        var when = a.ctx.currentTime + Math.max(0, delay);
        source.start(when, offset % buffer.duration);
        p.source = source;
        p.startedAt = when - offset;
      });
    },
  },
  kf_web_audio_play__deps: ['$KF', '$KFAudio'],
  kf_web_audio_play: function (id, clip, volume, loop, delay) {
    var name = UTF8ToString(clip);
    if (name.startsWith(KFAudio.SPEECH)) {
      KFAudio.speak(name.slice(KFAudio.SPEECH.length), volume);
      return;
    }
    if (!KF.audio) return;
    var p = KFAudio.player(id);
    KFAudio.halt(p);
    p.clip = name;
    p.loop = loop !== 0;
    p.paused = false;
    p.gain.gain.value = volume;
    KFAudio.start(p, delay, 0);
  },
  kf_web_audio_one_shot__deps: ['$KF', '$KFAudio'],
  kf_web_audio_one_shot: function (id, clip, volume) {
    var name = UTF8ToString(clip);
    if (name.startsWith(KFAudio.SPEECH)) {
      KFAudio.speak(name.slice(KFAudio.SPEECH.length), volume);
      return;
    }
    if (!KF.audio) return;
    var a = KF.audio;
    var p = KFAudio.player(id);
    KFAudio.buffer(name).then(function (buffer) {
      if (!buffer) return;
      var gain = a.ctx.createGain();
      gain.gain.value = volume;
      gain.connect(p.gain);
      var source = a.ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(gain);
      source.onended = function () { gain.disconnect(); };
      source.start();
    });
  },
  kf_web_audio_stop__deps: ['$KF', '$KFAudio'],
  kf_web_audio_stop: function (id, forget) {
    if (!KF.audio) return;
    var p = KF.audio.players.get(id);
    if (!p) return;
    p.token++;
    KFAudio.halt(p);
    p.ended = true;
    if (forget) {
      p.gain.disconnect();
      KF.audio.players.delete(id);
    }
  },
  kf_web_audio_pause__deps: ['$KF', '$KFAudio'],
  kf_web_audio_pause: function (id, pause) {
    if (!KF.audio) return;
    var p = KF.audio.players.get(id);
    if (!p || p.ended) return;
    if (pause && !p.paused) {
      p.offset = p.source ? Math.max(0, KF.audio.ctx.currentTime - p.startedAt) : 0;
      p.token++;
      KFAudio.halt(p);
      p.paused = true;
    } else if (!pause && p.paused) {
      p.paused = false;
      KFAudio.start(p, 0, p.offset);
    }
  },
  kf_web_audio_volume__deps: ['$KF'],
  kf_web_audio_volume: function (id, volume) {
    if (!KF.audio) return;
    var p = KF.audio.players.get(id);
    if (p) p.gain.gain.value = volume;
  },
  kf_web_audio_ended__deps: ['$KF'],
  kf_web_audio_ended: function (id) {
    if (!KF.audio) return 0;
    var p = KF.audio.players.get(id);
    return p && p.ended && !p.paused ? 1 : 0;
  },

  // Where the canvas is in the page: its left and top, and CSS pixels per canvas pixel.
  kf_web_canvas_place__deps: ['$KF'],
  kf_web_canvas_place: function (out) {
    var canvas = KF.canvasElement();
    var r = canvas.getBoundingClientRect();
    HEAPF32[out >> 2] = r.left;
    HEAPF32[(out >> 2) + 1] = r.top;
    HEAPF32[(out >> 2) + 2] = r.width / Math.max(1, canvas.width);
    HEAPF32[(out >> 2) + 3] = r.height / Math.max(1, canvas.height);
  },

  // True when something outside the draw list changed what the canvas shows (a picture
  // decoded, the canvas resized); reading clears it.
  kf_web_take_changed__deps: ['$KF'],
  kf_web_take_changed: function () {
    var changed = KF.changed;
    KF.changed = false;
    return changed ? 1 : 0;
  },

  kf_web_begin_frame__deps: ['$KF'],
  kf_web_begin_frame: function (r, g, b, vx, vy, vw, vh) {
    // How many frames the page has painted, for tests that wait for the first one.
    window.kanafall = window.kanafall || {};
    window.kanafall.paints = (window.kanafall.paints || 0) + 1;
    var ctx = KF.ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.globalAlpha = 1;
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, KF.canvas.width, KF.canvas.height);
    ctx.fillStyle = KF.rgba(r, g, b, 1);
    ctx.fillRect(vx, vy, vw, vh);
  },

  // One item: `fields` points at its numbers (see WebCanvas.cpp), `text` at its UTF-8 text.
  kf_web_paint__deps: ['$KF'],
  kf_web_paint: function (fields, text, textLength) {
    // The view over the numbers is made again only when they move or the memory grows, not for
    // every item of every frame.
    var at = fields >> 2;
    if (KF.fieldsAt !== at || KF.fields.buffer !== HEAPF32.buffer) {
      KF.fields = HEAPF32.subarray(at, at + 32);
      KF.fieldsAt = at;
    }
    var f = KF.fields;
    var ctx = KF.ctx;
    KF.place(f);
    if (f[0] === 0) {
      ctx.fillStyle = KF.rgba(f[8], f[9], f[10], Math.min(1, Math.max(0, f[11])));
      KF.roundRect(ctx, f[1], f[2], f[3], f[4], f[16]);
      ctx.fill();
    } else if (f[0] === 1) {
      KF.paintSprite(f);
    } else {
      KF.paintText(f, UTF8ToString(text, textLength));
    }
    ctx.restore();
  },

  kf_web_measure__deps: ['$KF'],
  kf_web_measure: function (text, length, bold, markup, px) {
    KF.canvasElement();
    var total = 0;
    KF.runs(UTF8ToString(text, length), markup, bold).forEach(function (run) {
      total += KF.width(run.text, run.bold, px);
    });
    return total;
  },

  // A picture's bytes, decoded by the browser; painted once it has loaded.
  kf_web_sprite_load__deps: ['$KF'],
  kf_web_sprite_load: function (id, bytes, length, mime) {
    var data = HEAPU8.slice(bytes, bytes + length);
    var url = URL.createObjectURL(new Blob([data], {type: UTF8ToString(mime)}));
    var image = new Image();
    var sprite = {id: id, image: image, ready: false};
    KF.sprites[id] = sprite;
    image.onload = function () {
      sprite.ready = true;
      KF.changed = true;
    };
    image.onerror = function () {
      console.warn('kanafall: a picture could not be decoded (' + id + ')');
    };
    image.src = url;
  },

  kf_web_sprite_drop__deps: ['$KF'],
  kf_web_sprite_drop: function (id) {
    var sprite = KF.sprites[id];
    if (!sprite) return;
    URL.revokeObjectURL(sprite.image.src);
    delete KF.sprites[id];
    KF.rasters.forEach(function (v, k) {
      if (k.startsWith(id + '|')) KF.rasters.delete(k);
    });
  },

  kf_web_collate__deps: ['$KF'],
  kf_web_collate: function (a, aLength, b, bLength) {
    return KF.collator.compare(UTF8ToString(a, aLength), UTF8ToString(b, bLength));
  },

  // Pointer events (mouse, touch and pen) and keys, handed to C++ as they come.
  kf_web_listen__deps: ['$KF'],
  kf_web_listen: function () {
    var canvas = KF.canvasElement();
    var toPixels = function (e) {
      var r = canvas.getBoundingClientRect();
      var x = (e.clientX - r.left) * canvas.width / Math.max(1, r.width);
      var y = (e.clientY - r.top) * canvas.height / Math.max(1, r.height);
      return [x, canvas.height - y];
    };
    var send = function (kind, e) {
      var p = toPixels(e);
      Module['_kf_web_pointer'](kind, e.pointerId, e.pointerType === 'mouse' ? 0 : 1, e.isPrimary ? 1 : 0, p[0], p[1]);
    };
    var sendText = function (text) {
      if (text) KF.withUTF8(text, Module['_kf_web_text']);
    };
    var askedFullScreen = false;
    canvas.addEventListener('pointerdown', function (e) {
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      // The first touch asks for the whole screen held sideways, where the browser allows it.
      if (!askedFullScreen && e.pointerType === 'touch' && document.documentElement.requestFullscreen) {
        askedFullScreen = true;
        document.documentElement.requestFullscreen({navigationUI: 'hide'}).then(function () {
          if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
        }).catch(function () {});
      }
      canvas.setPointerCapture(e.pointerId);
      send(0, e);
      e.preventDefault();
    });
    canvas.addEventListener('pointermove', function (e) { send(1, e); });
    canvas.addEventListener('pointerup', function (e) { send(2, e); });
    canvas.addEventListener('pointercancel', function (e) { send(3, e); });
    canvas.addEventListener('wheel', function (e) {
      var p = toPixels(e);
      var notch = e.deltaMode === 0 ? 100 : e.deltaMode === 1 ? 3 : 1;
      Module['_kf_web_wheel'](p[0], p[1], -e.deltaX / notch, -e.deltaY / notch);
      e.preventDefault();
    }, {passive: false});
    canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    window.addEventListener('keydown', function (e) {
      if (e.isComposing) return;
      var keys = {Enter: 0, Backspace: 1, Escape: 2};
      var code = keys[e.key];
      var handled = false;
      if (code !== undefined) {
        Module['_kf_web_key'](code, e.repeat ? 1 : 0);
        handled = true;
      } else if (e.key.length >= 1 && [...e.key].length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
        sendText(e.key);
        handled = true;
      }
      if (handled) e.preventDefault();
    });
    window.addEventListener('resize', function () { KF.changed = true; });

    // A text field's keyboard: a text element of the page, over the field while it has the
    // keyboard, carries what is typed (the phone's own keyboard and input methods included).
    var field = document.getElementById('keyboard');
    if (!field) return;
    var compose = function (text) {
      KF.withUTF8(text, Module['_kf_web_compose']);
    };
    field.addEventListener('beforeinput', function (e) {
      if (e.isComposing) return;
      if (e.inputType === 'insertText' || e.inputType === 'insertReplacementText') {
        sendText(e.data || (e.dataTransfer && e.dataTransfer.getData('text/plain')) || '');
        e.preventDefault();
      } else if (e.inputType === 'deleteContentBackward') {
        Module['_kf_web_key'](1, 0);
        e.preventDefault();
      } else if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph') {
        Module['_kf_web_key'](0, 0);
        e.preventDefault();
      }
    });
    field.addEventListener('compositionupdate', function (e) { compose(e.data || ''); });
    field.addEventListener('compositionend', function (e) {
      compose('');
      sendText(e.data || '');
      field.value = '';
    });
    field.addEventListener('input', function (e) {
      if (!e.isComposing) field.value = '';
    });
    field.addEventListener('paste', function (e) {
      sendText(e.clipboardData ? e.clipboardData.getData('text/plain') : '');
      e.preventDefault();
    });
  },

  // A text field took the keyboard (at that rectangle of canvas pixels, y down) or gave it back.
  kf_web_focus_text__deps: ['$KF'],
  kf_web_focus_text: function (focused, x, y, w, h) {
    var field = document.getElementById('keyboard');
    if (!field) return;
    if (!focused) {
      field.blur();
      field.style.display = 'none';
      return;
    }
    var canvas = KF.canvasElement();
    var r = canvas.getBoundingClientRect();
    var kx = r.width / Math.max(1, canvas.width);
    var ky = r.height / Math.max(1, canvas.height);
    field.style.display = 'block';
    field.style.left = (r.left + x * kx) + 'px';
    field.style.top = (r.top + y * ky) + 'px';
    field.style.width = Math.max(1, w * kx) + 'px';
    field.style.height = Math.max(1, h * ky) + 'px';
    field.value = '';
    field.focus({preventScroll: true});
  },

  // HTTP through fetch; the answer goes back to C++ from the event loop, between frames.
  kf_web_fetch__deps: ['$KF'],
  kf_web_fetch: function (id, method, url, headers, body, bodyLength, timeoutMs, maxBytes) {
    var init = {method: UTF8ToString(method), headers: JSON.parse(UTF8ToString(headers)), credentials: 'same-origin'};
    if (bodyLength > 0) init.body = HEAPU8.slice(body, body + bodyLength);
    var controller = new AbortController();
    init.signal = controller.signal;
    var timer = setTimeout(function () { controller.abort(); }, timeoutMs);
    KF.requests.set(id, controller);
    var done = function (status, failed, bytes, type, error) {
      clearTimeout(timer);
      if (!KF.requests.has(id)) return;
      KF.requests.delete(id);
      var n = bytes ? bytes.length : 0;
      var ptr = _malloc(Math.max(1, n));
      if (n) HEAPU8.set(bytes, ptr);
      try {
        KF.withUTF8(type, function (typePtr) {
          KF.withUTF8(error, function (errorPtr) {
            Module['_kf_web_fetched'](id, status, failed, ptr, n, typePtr, errorPtr);
          });
        });
      } finally {
        _free(ptr);
      }
    };
    // The body is read as it comes and given up at the limit, so an endless answer is never
    // held whole.
    var readBody = function (response) {
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (buffer) {
          return buffer.byteLength > maxBytes ? null : new Uint8Array(buffer);
        });
      }
      var reader = response.body.getReader();
      var chunks = [];
      var total = 0;
      var next = function () {
        return reader.read().then(function (part) {
          if (part.done) {
            var bytes = new Uint8Array(total);
            var at = 0;
            for (var i = 0; i < chunks.length; i++) {
              bytes.set(chunks[i], at);
              at += chunks[i].length;
            }
            return bytes;
          }
          total += part.value.length;
          if (total > maxBytes) {
            reader.cancel().catch(function () {});
            return null;
          }
          chunks.push(part.value);
          return next();
        });
      };
      return next();
    };
    fetch(UTF8ToString(url), init).then(function (response) {
      return readBody(response).then(function (bytes) {
        if (!bytes) {
          done(0, 1, null, '', 'the answer is larger than the game accepts');
          return;
        }
        done(response.status, 0, bytes, response.headers.get('Content-Type') || '', '');
      });
    }).catch(function (e) {
      done(0, 1, null, '', String(e && e.message || e));
    });
  },

  kf_web_fetch_cancel__deps: ['$KF'],
  kf_web_fetch_cancel: function (id) {
    var controller = KF.requests.get(id);
    if (!controller) return;
    KF.requests.delete(id);
    controller.abort();
  },

  // The page's origin ("https://host:port"), where the game's API is.
  kf_web_origin: function (out, size) {
    stringToUTF8(location.origin, out, size);
  },

  // window.kanafall.drive(request): a driver request object in, a Promise of its answer out.
  kf_web_expose_driver__deps: ['$KF'],
  kf_web_expose_driver: function () {
    window.kanafall = window.kanafall || {};
    window.kanafall.drive = function (request) {
      return new Promise(function (resolve) {
        KF.withUTF8(JSON.stringify(request), function (ptr) {
          resolve(JSON.parse(UTF8ToString(Module['_kf_web_drive'](ptr))));
        });
      });
    };
  },
});
