// The page: hands the chosen files to the worker, which runs srcpack,
// srcunpack and incpack on them, and shows each file's result as it comes:
// a card with its downloads, what the calculator will show, and its messages.
'use strict';

(function () {
  const PROGRAM_FOR = { pack: 'srcpack', unpack: 'srcunpack', incpack: 'incpack' };
  const VERB = { srcpack: 'Packed', srcunpack: 'Printed', incpack: 'Library built' };
  const RENDER_BUDGET_MS = 8;  // main-thread work per frame while results come in

  const $ = (id) => document.getElementById(id);
  const form = $('options');
  const results = $('results');
  let outputs = $('outputs');   // replaced by an empty one for each conversion
  let blobUrls = [];            // the download links' URLs, given back on the next conversion
  let chosen = [];      // {name, file, mode?} of the files in the set; the worker reads them
  let generation = 0;   // a newer conversion makes an older one's results void
  let worker = null;
  let current = null;   // the conversion under way or shown last
  let warmed = () => {};  // called once the worker has srcpack ready

  function newWorker() {
    const w = new Worker('worker.js');
    w.onmessage = (event) => received(event.data);
    w.onerror = (event) => {
      event.preventDefault();
      showAlert(`The converter stopped: ${event.message || 'it could not be loaded'}. Reload the page to try again.`);
      if (current && !current.finished) finish(current, 'stopped');
    };
    return w;
  }

  // The command-line options from the form, for each program but the input
  // name: each control carries its option in data-option (on the chosen
  // <option> for a choice of flags).
  function settingsFromForm() {
    const optionsOf = (controls) => {
      const args = [];
      for (const control of controls) {
        if (control.type === 'checkbox') {
          if (control.checked) args.push(control.dataset.option);
        } else if (control.dataset.option) {
          if (control.value.trim()) args.push(control.dataset.option, control.value.trim());
        } else {
          const option = control.selectedOptions[0];
          if (option && option.dataset.option) args.push(option.dataset.option);
        }
      }
      return args;
    };
    const name = optionsOf([$('name')]);
    const pack = ['-F', ...optionsOf($('srcpack-options').querySelectorAll('select, input')), ...name];
    const incpack = [...optionsOf($('incpack-options').querySelectorAll('input')), ...name];
    return { mode: form.elements.mode.value, args: { pack, unpack: ['-F'], incpack } };
  }

  function shellWord(word) {
    return /^[A-Za-z0-9_.\/=+-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'";
  }

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // 47281 as 47,281 (without Intl, whose first use costs a frame).
  function count(n) {
    return String(n).replace(/\B(?=(\d{3})+$)/g, ',');
  }

  function plural(n, word) {
    return `${count(n)} ${word}${n === 1 ? '' : 's'}`;
  }

  function showAlert(message) {
    const alert = $('alert');
    alert.textContent = message;
    alert.hidden = !message;
  }

  function setSummary(text, state) {
    for (const id of ['summary', 'status']) {
      $(id).textContent = text;
      $(id).dataset.state = state;
    }
  }

  // Takes the results of an earlier conversion off the page. A new, empty
  // container takes the old one's place at once; the old one, no longer
  // rendered, is taken apart a slice per frame, as tens of thousands of
  // messages taken off at once would hold the page up.
  function clearResults() {
    for (const url of blobUrls) URL.revokeObjectURL(url);
    blobUrls = [];
    $('errors-only-row').hidden = true;
    $('download-all').hidden = true;
    const old = outputs;
    if (!old.firstChild) return;
    outputs = old.cloneNode(false);
    old.removeAttribute('id');
    old.className = 'retired';
    old.before(outputs);
    const step = () => {
      const started = performance.now();
      while (old.lastChild && performance.now() - started < RENDER_BUDGET_MS / 2) {
        const card = old.lastChild;
        if (card.lastChild) card.lastChild.remove();
        else card.remove();
      }
      if (old.lastChild) requestAnimationFrame(step);
      else old.remove();
    };
    requestAnimationFrame(step);
  }

  // Converts every file of the set; `look` moves the focus to the outcome
  // when done (after a choice, not after an option change).
  function convertAll(look) {
    const mine = ++generation;
    if (current && !current.finished) {
      // Its results are not wanted any more: stop it where it is.
      worker.terminate();
      worker = null;
    }
    clearResults();
    current = null;
    if (chosen.length === 0) {
      results.dataset.run = String(mine);
      results.dataset.state = 'idle';
      setSummary('Choose files above to convert them.', 'idle');
      $('cancel').hidden = true;
      return;
    }
    if (!worker) worker = newWorker();
    current = {
      run: mine, look, total: chosen.length, files: chosen.slice(), received: 0, rendered: 0,
      pending: [], finished: false, workerDone: false,
      failed: 0, withErrors: 0, withWarnings: 0, warnings: 0, downloads: [], names: new Map(), cards: [],
    };
    results.dataset.state = 'working';
    setSummary(progressText(current), 'working');
    $('cancel').hidden = false;
    const settings = settingsFromForm();
    // Source typed in the paste box is always packed.
    const files = current.files.map((f, index) => ({ index, name: f.name, file: f.file, mode: f.mode }));
    // Handed over in slices, one per task: passing hundreds of files in one
    // message holds the page up.
    const run = current;
    const SLICE = 25;
    const post = (from) => {
      if (run !== current || run.finished) return;
      const last = from + SLICE >= files.length;
      worker.postMessage({ type: 'run', run: mine, settings, files: files.slice(from, from + SLICE), last });
      if (!last) setTimeout(() => post(from + SLICE), 0);
    };
    post(0);
  }

  function progressText(run) {
    return run.total === 1 ? 'Converting your file…' : `Converting: ${run.received} of ${run.total}`;
  }

  function received(message) {
    if (message.type === 'warmed') {
      warmed();
      return;
    }
    const run = current;
    if (!run || message.run !== run.run || run.finished) return;
    if (message.type === 'result') {
      run.received++;
      run.pending.push(message);
      setSummary(progressText(run), 'working');
      scheduleRender(run);
    } else if (message.type === 'done') {
      run.workerDone = true;
      scheduleRender(run);
    }
  }

  // Cards are made as results come in, within a time budget and a number
  // of cards per frame, so that the page keeps answering and no frame has
  // too many new cards to lay out; what is left waits for the next frame.
  const CARDS_PER_FRAME = 20;
  let frameStart = 0, frameSpent = 0, frameCards = 0;
  function scheduleRender(run) {
    if (run.scheduled) return;
    if (renderSome(run)) return;
    run.scheduled = true;
    requestAnimationFrame(() => {
      run.scheduled = false;
      frameSpent = 0;
      frameCards = 0;
      frameStart = performance.now();
      if (run === current && !run.finished) scheduleRender(run);
    });
  }

  // Returns true when nothing is left to do for now.
  function renderSome(run) {
    if (run !== current || run.finished) return true;
    const now = performance.now();
    if (now - frameStart > 16) {
      frameStart = now;
      frameSpent = 0;
      frameCards = 0;
    }
    const started = now;
    while (run.pending.length > 0 && frameCards < CARDS_PER_FRAME &&
           frameSpent + performance.now() - started < RENDER_BUDGET_MS) {
      const message = run.pending.shift();
      const card = resultCard(run, run.files[message.index], message.result);
      run.cards.push(card);
      outputs.append(card);
      run.rendered++;
      frameCards++;
    }
    frameSpent += performance.now() - started;
    if (run.pending.length > 0) return false;
    if (run.workerDone) finish(run, 'done');
    return true;
  }

  function finish(run, how) {
    run.finished = true;
    $('cancel').hidden = true;
    const parts = [];
    if (how === 'done') {
      parts.push(`${plural(run.total, 'file')} converted`);
    } else {
      parts.push(`${how === 'cancelled' ? 'Cancelled' : 'Stopped'}: ${run.rendered} of ${plural(run.total, 'file')} converted`);
    }
    if (run.withErrors > 0) parts.push(`${run.withErrors} with errors`);
    if (run.withWarnings > 0) parts.push(`${run.withWarnings} with warnings`);
    setSummary(parts.join(', '), run.withErrors > 0 ? 'failed' : run.withWarnings > 0 ? 'problems' : 'ok');
    $('errors-only-row').hidden = run.warnings === 0;
    $('download-all').hidden = run.downloads.length === 0;
    results.dataset.run = String(run.run);
    results.dataset.state = how === 'done' ? 'done' : 'cancelled';
    if (run.look && run.cards.length > 0) {
      const target = run.cards.find((c) => c.classList.contains('failed') || c.classList.contains('errors')) || run.cards[0];
      target.scrollIntoView({ block: 'start' });
      target.focus({ preventScroll: true });
    }
  }

  function cancel() {
    const run = current;
    if (!run || run.finished) return;
    worker.terminate();
    worker = null;
    // What has come in is shown; the rest is dropped.
    while (run.pending.length > 0) {
      const message = run.pending.shift();
      const card = resultCard(run, run.files[message.index], message.result);
      run.cards.push(card);
      outputs.append(card);
      run.rendered++;
    }
    finish(run, 'cancelled');
  }

  // The message text, with the line number kept in one piece when it wraps.
  function messageText(text, fileName) {
    const span = element('span', 'text');
    const prefix = fileName + ':';
    const number = text.startsWith(prefix) ? /^(\d+):/.exec(text.slice(prefix.length)) : null;
    if (number) {
      span.append(element('span', 'where', fileName), element('span', 'line-no', `:${number[1]}:`),
        text.slice(prefix.length + number[0].length));
    } else {
      span.textContent = text;
    }
    return span;
  }

  function messageItem(kind, text, fileName) {
    const item = element('li', 'msg ' + kind);
    item.append(element('span', 'kind', kind), ' ', messageText(text, fileName));
    return item;
  }

  // Renders the rest of a card's messages, a slice per frame, in lists of
  // their own that the browser lays out only when they are on screen.
  function showRest(button, list, rest, fileName) {
    button.disabled = true;
    const lines = rest.split('\n');
    const CHUNK = 100;
    let at = 0;
    const step = () => {
      const started = performance.now();
      const part = document.createDocumentFragment();
      while (at < lines.length && performance.now() - started < RENDER_BUDGET_MS) {
        const chunk = element('ul', 'messages chunk');
        chunk.setAttribute('aria-label', `Messages for ${fileName}, continued`);
        for (const end = Math.min(at + CHUNK, lines.length); at < end; at++) {
          const line = lines[at];
          const kind = { e: 'error', w: 'warning', n: 'note' }[line[0]];
          chunk.append(messageItem(kind, line.slice(1), fileName));
        }
        part.append(chunk);
      }
      button.before(part);
      if (at < lines.length) {
        button.textContent = `Showing ${count(at)} of ${count(lines.length)} more…`;
        requestAnimationFrame(step);
      } else {
        button.remove();
      }
    };
    requestAnimationFrame(step);
  }

  function nextStep(program, output, variable) {
    if (program === 'srcpack') {
      return `Next: send ${output.name} to the calculator with your link software, then open ${variable.name} in Quarn.`;
    }
    if (program === 'incpack') {
      return `Next: send ${output.name} to the calculator with your link software; Quarn programs can then import ${variable.name}.`;
    }
    return '';
  }

  function resultCard(run, file, result) {
    const m = result.messages;
    const failed = result.status !== 0;
    const kind = failed ? 'failed' : m.errors > 0 ? 'errors' : m.warnings > 0 ? 'warnings' : 'ok';
    if (failed || m.errors > 0) run.withErrors++;
    else if (m.warnings > 0) run.withWarnings++;
    run.warnings += m.warnings;
    const card = element('article', 'card ' + kind);
    card.dataset.status = result.status === null ? 'not-run' : String(result.status);
    card.tabIndex = -1;
    card.append(element('h3', null, file.name));

    const line = element('p', 'what');
    const written = result.outputs.some((o) => o.bytes.length > 0);
    const badge = result.status === null ? 'Not converted'
      : failed ? (written ? `${VERB[result.program]}, with errors (exit status ${result.status})`
        : `Failed (exit status ${result.status})`)
        : m.errors > 0 ? `${VERB[result.program]}, with errors` : VERB[result.program];
    line.append(element('span', 'badge', badge));
    if (result.status !== null) line.append(` by ${result.program}`);
    const counts = [];
    if (m.errors > 0) counts.push(plural(m.errors, 'error'));
    if (m.warnings > 0) counts.push(plural(m.warnings, 'warning'));
    if (m.notes > 0) counts.push(plural(m.notes, 'note'));
    if (counts.length > 0) line.append(' · ' + counts.join(', '));
    card.append(line);

    // A failed run's empty file is nothing to download.
    const offered = result.outputs.filter((o) => !(failed && o.bytes.length === 0));
    if (offered.length === 0 && result.status === 0) card.append(element('p', 'note', 'No file was written.'));
    for (const output of offered) {
      const isText = !/\.8x.$/i.test(output.name);
      const blob = new Blob([output.bytes], { type: isText ? 'text/plain' : 'application/octet-stream' });
      const link = element('a', 'download', `Download ${output.name}`);
      link.href = URL.createObjectURL(blob);
      blobUrls.push(link.href);
      link.download = output.name;
      const p = element('p', 'file');
      p.append(link, element('span', 'size', `${plural(output.bytes.length, 'byte')}`));
      card.append(p);
      run.downloads.push(output);
      for (const variable of output.variables) {
        const where = variable.archived ? 'archived' : 'in RAM';
        const v = element('p', 'variable');
        v.dataset.name = variable.name;
        v.dataset.archived = String(variable.archived);
        v.append('On the calculator: ', element('strong', 'var-name', variable.name),
          `${variable.type === 0x15 ? ' (AppVar)' : ''}, ${where}.`);
        const next = nextStep(result.program, output, variable);
        if (next) v.append(' ' + next);
        card.append(v);
      }
      if (result.program === 'srcunpack') {
        const pre = element('pre', 'listing', new TextDecoder().decode(output.bytes));
        pre.dataset.file = output.name;
        pre.tabIndex = 0;
        pre.setAttribute('aria-label', `Text of ${output.name}`);
        card.append(pre);
      }
      sameName(run, output.name, file.name, card);
    }
    if (result.program === 'srcpack' && !failed && m.errors > 0 && offered.length > 0) {
      card.append(element('p', 'note', 'The lines with errors are kept in the .8xv as comments beginning with *.'));
    }
    if (result.args) {
      const command = element('p', 'command');
      command.append('Same as: ', element('code', null, [result.program, ...result.args].map(shellWord).join(' ')));
      card.append(command);
    }

    if (m.total > 0) {
      const list = element('ul', 'messages');
      list.setAttribute('aria-label', `Messages for ${file.name}`);
      for (const message of m.shown) list.append(messageItem(message.kind, message.text, file.name));
      card.append(list);
      if (m.rest !== '') {
        const more = element('button', 'more', `Show all ${count(m.total)} messages`);
        more.type = 'button';
        more.addEventListener('click', () => showRest(more, list, m.rest, file.name));
        card.append(more);
      }
    }
    if (result.explanations.length > 0) {
      const box = element('div', 'explain');
      box.append(element('h4', null, 'What this means'));
      for (const row of result.explanations) {
        const p = element('p');
        p.dataset.message = row.message;
        p.append(element('strong', null, row.message.replace(/ '$/, '')), ': ' + row.text);
        box.append(p);
      }
      card.append(box);
    }
    return card;
  }

  // Two results that download under one name say so, both of them.
  function sameName(run, name, fileName, card) {
    const key = name.toLowerCase();
    const earlier = run.names.get(key);
    if (!earlier) {
      run.names.set(key, { fileName, card });
      return;
    }
    const note = (c, other) => c.append(element('p', 'note duplicate',
      `Another result, from ${other}, is also downloaded as ${name}: rename one of them after saving, or use "Download all".`));
    if (!earlier.noted) {
      note(earlier.card, fileName);
      earlier.noted = true;
    }
    note(card, earlier.fileName);
  }

  // All offered downloads in one ZIP; a name taken twice gets " (2)" and so on.
  async function downloadAll() {
    const run = current;
    if (!run || run.downloads.length === 0) return;
    if (!self.qrnZip) {
      await new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'zip.js';
        script.onload = resolve;
        script.onerror = () => reject(new Error('zip.js did not load'));
        document.head.append(script);
      });
    }
    const taken = new Set();
    const files = run.downloads.map((o) => {
      let name = o.name;
      const dot = name.lastIndexOf('.');
      for (let n = 2; taken.has(name.toLowerCase()); n++) {
        name = dot > 0 ? `${o.name.slice(0, dot)} (${n})${o.name.slice(dot)}` : `${o.name} (${n})`;
      }
      taken.add(name.toLowerCase());
      return { name, bytes: o.bytes };
    });
    const zip = self.qrnZip.zipStored(files);
    const link = element('a');
    link.href = URL.createObjectURL(new Blob([zip], { type: 'application/zip' }));
    link.download = 'qrntools-results.zip';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function listChosen() {
    $('chosen').textContent = chosen.length === 0 ? 'No files chosen yet.'
      : chosen.length <= 12 ? 'Chosen: ' + chosen.map((f) => f.name).join(', ')
        : `Chosen: ${chosen.slice(0, 10).map((f) => f.name).join(', ')} and ${chosen.length - 10} more`;
    $('clear').hidden = chosen.length === 0;
    $('add-files').hidden = chosen.length === 0;
  }

  // `add`: the files join the set instead of replacing it. The files are
  // read by the worker, off the page's thread.
  function choose(fileList, add) {
    const files = Array.from(fileList || []);
    if (files.length === 0) return;
    showAlert('');
    const taken = files.map((f) => ({ name: f.name, file: f }));
    chosen = add ? chosen.concat(taken) : taken;
    listChosen();
    convertAll(true);
  }

  function packPasted() {
    const text = $('paste').value;
    if (text.trim() === '') {
      $('paste').focus();
      return;
    }
    let name = $('paste-name').value.trim().replace(/[\/\\]/g, '_') || 'pasted.asm';
    if (!/\.[A-Za-z0-9]+$/.test(name)) name += '.asm';
    const file = { name, mode: 'pack', file: new File([text.endsWith('\n') ? text : text + '\n'], name) };
    chosen = chosen.filter((f) => f.name !== name).concat([file]);
    listChosen();
    convertAll(true);
  }

  function start() {
    if (typeof WebAssembly !== 'object' || typeof Worker !== 'function') {
      showAlert('This browser cannot run WebAssembly in a worker, which the page needs. Please use a current Chrome, Edge, Firefox or Safari.');
      return;
    }
    if (location.protocol === 'file:') {
      showAlert('Opened as a file, the page cannot load its programs. Open it through a web server, for example: python3 -m http.server, then http://127.0.0.1:8000/');
    }
    worker = newWorker();
    const input = $('files');
    const more = $('more-files');
    for (const [control, add] of [[input, false], [more, true]]) {
      control.addEventListener('change', () => {
        const files = Array.from(control.files);
        // Emptied at once, so that the same file can be chosen again.
        control.value = '';
        choose(files, add);
      });
    }
    $('add-files').addEventListener('click', () => more.click());
    $('clear').addEventListener('click', () => {
      chosen = [];
      listChosen();
      convertAll(false);
    });
    $('cancel').addEventListener('click', cancel);
    $('download-all').addEventListener('click', () => {
      downloadAll().catch((error) => showAlert(`Could not make the ZIP: ${error.message || error}`));
    });
    $('errors-only').addEventListener('change', (event) => {
      results.classList.toggle('errors-only', event.target.checked);
    });
    $('paste-form').addEventListener('submit', (event) => {
      event.preventDefault();
      packPasted();
    });
    form.addEventListener('change', () => { convertAll(false); });
    form.addEventListener('submit', (event) => { event.preventDefault(); convertAll(false); });
    // A file dropped anywhere on the page is taken, never opened in its place.
    const drop = $('drop');
    let depth = 0;
    document.addEventListener('dragenter', (event) => {
      event.preventDefault();
      if (++depth === 1) drop.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => {
      if (--depth <= 0) { depth = 0; drop.classList.remove('dragging'); }
    });
    document.addEventListener('dragover', (event) => { event.preventDefault(); });
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      depth = 0;
      drop.classList.remove('dragging');
      if (event.dataTransfer && event.dataTransfer.files.length > 0) choose(event.dataTransfer.files, false);
    });
    // What was chosen or dropped while this script was still loading.
    const early = window.qrnEarly || [];
    window.qrnEarly = null;
    if (input.files.length > 0) {
      const files = Array.from(input.files);
      input.value = '';
      choose(files, false);
    } else if (early.length > 0) {
      choose(early[early.length - 1], false);
    }
    // Once the page has shown: srcpack, the program most files need, is
    // made ready in idle time, and the service worker keeps a copy of the
    // page and the programs for offline use.
    const afterLoad = () => {
      const idle = window.requestIdleCallback || ((f) => setTimeout(f, 1));
      idle(() => { if (worker) worker.postMessage({ type: 'warm', mode: 'pack' }); }, { timeout: 500 });
      // After the warm-up, or a while after the page has shown without one.
      warmed = () => {
        warmed = () => {};
        if ('serviceWorker' in navigator && location.protocol !== 'file:') {
          navigator.serviceWorker.register('sw.js').catch(() => {});
        }
      };
      setTimeout(() => warmed(), 3000);
    };
    if (document.readyState === 'complete') afterLoad();
    else addEventListener('load', afterLoad, { once: true });
  }

  start();
})();
