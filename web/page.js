// The page: hands the chosen files to the worker, which runs srcpack,
// srcunpack and incpack on them, and shows each file's result as it comes:
// a card with its downloads, what the calculator will show, and its messages.
'use strict';

(function () {
  const PROGRAM_FOR = { pack: 'srcpack', unpack: 'srcunpack', incpack: 'incpack' };
  const VERB = { srcpack: 'Packed', srcunpack: 'Printed', incpack: 'Library built' };
  const RENDER_BUDGET_MS = 8;  // main-thread work per frame while results come in
  // The page's own stretches of work are measured (User Timing) as
  // qrn-hand-over, qrn-render and qrn-finish, for the page test's figures.
  const HAND_OVER_MS = 4;       // main-thread work per task while files go to the worker
  const HAND_OVER_FILES = 3;    // files per message to the worker

  const $ = (id) => document.getElementById(id);
  const form = $('options');
  const results = $('results');
  let outputs = $('outputs');   // replaced by an empty one for each conversion
  let blobUrls = [];            // the download links' URLs, given back on the next conversion
  let chosen = [];      // {name, file, mode?} of the files in the set; the worker reads them
  let generation = 0;   // a newer conversion makes an older one's results void
  let shownRuns = 0;    // results shown in full so far, each conversion and each card converted again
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
          const choice = control.selectedOptions ? control.selectedOptions[0] : null;
          if (choice && 'none' in choice.dataset) continue;  // the default, by another name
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
      results.dataset.run = String(++shownRuns);
      results.dataset.state = 'idle';
      setSummary('Choose files above to convert them.', 'idle');
      $('cancel').hidden = true;
      return;
    }
    if (!worker) worker = newWorker();
    current = {
      run: mine, look, total: chosen.length, files: chosen.slice(), received: 0, rendered: 0,
      pending: [], finished: false, workerDone: false,
      // By the file's index: its card, its tally, its downloads and the
      // names its outputs take (download names, calculator variables).
      cards: [], tallies: [], downloads: [], keys: [],
      groups: { download: new Map(), variable: new Map() },
    };
    results.dataset.state = 'working';
    setSummary(progressText(current), 'working');
    $('cancel').hidden = false;
    const settings = settingsFromForm();
    // Source typed in the paste box is always packed.
    const files = current.files.map((f, index) => ({ index, name: f.name, file: f.file, mode: f.mode, own: f.own, program: f.program }));
    // Handed over a few at a time, for at most HAND_OVER_MS a task: passing
    // hundreds of files back to back holds the page up.
    const run = current;
    let next = 0;
    const post = () => {
      if (run !== current || run.finished) return;
      const started = performance.now();
      do {
        const slice = files.slice(next, next + HAND_OVER_FILES);
        next += slice.length;
        worker.postMessage({ type: 'run', run: mine, settings, files: slice, last: next >= files.length });
      } while (next < files.length && performance.now() - started < HAND_OVER_MS);
      performance.measure('qrn-hand-over', { start: started });
      if (next < files.length) setTimeout(post, 0);
    };
    post();
  }

  // Converts one file of the shown results again with its own choices
  // (`own`: a variable name, an assembler); its card is replaced in place.
  function convertAgain(index, own, focus) {
    const run = current;
    if (!run || !run.finished || !worker) return;
    const entry = run.files[index];
    entry.own = Object.assign({}, entry.own, own);
    run.finished = false;
    run.again = { index, focus };
    results.dataset.state = 'working';
    setSummary(`Converting ${entry.name} again…`, 'working');
    worker.postMessage({
      type: 'run', run: run.run, again: true, settings: settingsFromForm(), last: true,
      files: [{ index, name: entry.name, file: entry.file, mode: entry.mode, own: entry.own, program: entry.program }],
    });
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
    if (message.again) {
      if (!run.again || run.finished) return;
      if (message.type === 'result') {
        const old = run.cards[message.index];
        const card = resultCard(run, run.files[message.index], message.result, message.index);
        for (const link of old.querySelectorAll('a[download]')) URL.revokeObjectURL(link.href);
        old.replaceWith(card);
        run.cards[message.index] = card;
        regroup(run, message.index);
      } else if (message.type === 'done') {
        const { index, focus } = run.again;
        run.again = null;
        finish(run, 'done');
        const card = run.cards[index];
        const target = (focus && card.querySelector(focus)) || card;
        target.focus();
      }
      return;
    }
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
      addCard(run, message);
      frameCards++;
    }
    frameSpent += performance.now() - started;
    performance.measure('qrn-render', { start: started });
    if (run.pending.length > 0) return false;
    if (run.workerDone) finish(run, 'done');
    return true;
  }

  function addCard(run, message) {
    const card = resultCard(run, run.files[message.index], message.result, message.index);
    run.cards[message.index] = card;
    outputs.append(card);
    run.rendered++;
    regroup(run, message.index);
  }

  // What happened to the files, counted: "0 of 4 converted, 4 could not be read".
  function summaryOf(run, how) {
    let converted = 0, unread = 0, unwritten = 0, other = 0, withErrors = 0, withWarnings = 0;
    for (const tally of run.tallies) {
      if (!tally) continue;
      if (tally.converted) {
        converted++;
        if (tally.errors) withErrors++;
        else if (tally.warnings) withWarnings++;
      } else if (tally.why === 'read') {
        unread++;
      } else if (tally.why === 'write') {
        unwritten++;
      } else {
        other++;
      }
    }
    const parts = [how === 'done' ? `${count(converted)} of ${count(run.total)} converted`
      : `${how === 'cancelled' ? 'Cancelled' : 'Stopped'}: ${count(run.rendered)} of ${plural(run.total, 'file')} done, ${count(converted)} converted`];
    if (unread > 0) parts.push(`${count(unread)} could not be read`);
    if (unwritten > 0) parts.push(`${count(unwritten)} could not be written`);
    if (other > 0) parts.push(`${count(other)} not converted`);
    if (withErrors > 0) parts.push(`${count(withErrors)} with errors`);
    if (withWarnings > 0) parts.push(`${count(withWarnings)} with warnings`);
    const state = converted < run.rendered || withErrors > 0 ? 'failed' : withWarnings > 0 ? 'problems' : 'ok';
    return { text: parts.join(', '), state };
  }

  function finish(run, how) {
    const started = performance.now();
    run.finished = true;
    $('cancel').hidden = true;
    const summary = summaryOf(run, how);
    setSummary(summary.text, summary.state);
    $('errors-only-row').hidden = !run.tallies.some((t) => t && t.warnings + t.notes > 0);
    // One file's downloads are on its card; a ZIP is for several.
    $('download-all').hidden = run.downloads.flat().length < 2;
    results.dataset.run = String(++shownRuns);
    results.dataset.state = how === 'done' ? 'done' : 'cancelled';
    if (run.look && run.cards.length > 0) {
      run.look = false;
      const cards = run.cards.filter((c) => c);
      const target = cards.find((c) => c.classList.contains('failed') || c.classList.contains('errors')) || cards[0];
      target.scrollIntoView({ block: 'start' });
      target.focus({ preventScroll: true });
    }
    performance.measure('qrn-finish', { start: started });
  }

  function cancel() {
    const run = current;
    if (!run || run.finished) return;
    worker.terminate();
    worker = null;
    // What has come in is shown; the rest is dropped.
    while (run.pending.length > 0) addCard(run, run.pending.shift());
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
    // Not disabled, which would drop the focus: the focus moves on to the
    // first message shown.
    if (button.dataset.busy) return;
    button.dataset.busy = 'yes';
    button.setAttribute('aria-disabled', 'true');
    let first = null;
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
      if (!first && part.firstChild) first = part.firstChild.firstChild;
      button.before(part);
      if (first && document.activeElement === button) {
        first.tabIndex = -1;
        first.focus();
      }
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

  // Why a file was not converted, in a few words: the decisive message's
  // explanation, what the file is, or what the exit status means.
  function reasonOf(result) {
    const identity = result.identity;
    if (identity && identity.kind !== 'sources' && identity.kind !== 'group') return identity.text;
    const decisive = result.explanations.find((row) => row.decisive && row.short);
    if (decisive) return decisive.short;
    return {
      1: 'the options are not right', 2: result.program === 'srcunpack' ? 'not a file srcunpack reads' : 'the file could not be read',
      3: 'no definitions read', 4: 'the output could not be written',
    }[result.status] || 'the program stopped';
  }

  // What to do with a calculator file that holds no Quarn source.
  const IDENTITY_ADVICE = {
    programs: 'It is a program, not a Quarn source: run it on the calculator (an assembly program with Asm( ). ' +
      'Its source is the .asm or .z80 file it was built from: choose that one here to pack it for Quarn.',
    group: 'srcunpack prints every Quarn source in it and leaves the other variables out. ' +
      'To use the others, ungroup it on the calculator (2nd, Mem, Ungroup) or open it in your link program.',
    others: 'It holds calculator data, not assembly source: open it on the calculator or in your link program. ' +
      'To print a Quarn source, choose the AppVar (.8xv) that Quarn or srcpack wrote.',
    flash: 'Send it to the calculator with your link program as it is; it holds no source that these programs read.',
    'other calculator': 'Quarn and these programs are for the TI-83 Plus and TI-84 Plus: this file is of no use to them. ' +
      'Choose your .asm source or a .8xv AppVar instead.',
  };

  function resultCard(run, file, result, index) {
    const m = result.messages;
    // Downloads: a failed run's empty file is nothing to download.
    const offered = result.outputs.filter((o) => !(result.status !== 0 && o.bytes.length === 0));
    const converted = offered.length > 0;
    const why = result.status === null || result.status === 2 ? 'read' : result.status === 4 ? 'write' : 'other';
    const kind = !converted ? 'failed' : m.errors > 0 ? 'errors' : m.warnings > 0 ? 'warnings' : 'ok';
    run.tallies[index] = { converted, why, errors: m.errors, warnings: m.warnings, notes: m.notes };
    run.downloads[index] = offered;
    const card = element('article', 'card ' + kind);
    card.dataset.status = result.status === null ? 'not-run' : String(result.status);
    card.dataset.index = String(index);
    card.tabIndex = -1;
    card.append(element('h3', null, file.name));

    const line = element('p', 'what');
    const verb = VERB[result.program];
    let badge;
    if (!converted) badge = `Not converted: ${reasonOf(result)}`;
    else if (m.errors === 0) badge = verb;
    else if (result.program === 'srcpack' && m.errorLines > 0) {
      badge = `${verb}; ${plural(m.errorLines, 'line')} kept as comments (they need fixing on the calculator)`;
    } else if (result.program === 'incpack' && m.errorLines > 0) {
      badge = `${verb}; ${plural(m.errorLines, 'line')} could not be read`;
    } else badge = `${verb}, with ${plural(m.errors, 'error')}`;
    line.append(element('span', 'badge', badge));
    if (result.status !== null) line.append(` by ${result.program}`);
    const counts = [];
    if (m.errors > 0) counts.push(plural(m.errors, 'error'));
    if (m.warnings > 0) counts.push(plural(m.warnings, 'warning'));
    if (m.notes > 0) counts.push(plural(m.notes, 'note'));
    if (counts.length > 0) line.append(' · ' + counts.join(', '));
    card.append(line);

    // The message that decided the outcome, first, in plain words.
    const decisive = result.explanations.find((row) => row.decisive);
    const identified = result.identity && result.identity.kind !== 'sources';
    if (!converted && decisive && !identified) {
      const reason = element('p', 'reason');
      reason.dataset.message = decisive.message;
      reason.dataset.text = decisive.text;
      reason.append(element('strong', null, 'Why: '), decisive.text);
      card.append(reason);
    }
    if (identified) {
      const box = element('p', 'identity');
      box.append(element('strong', null, 'What this file is: '), `${result.identity.text}. ${IDENTITY_ADVICE[result.identity.kind]}`);
      card.append(box);
    }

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
      for (const variable of output.variables) {
        const where = variable.archived ? 'archived' : 'in RAM';
        const v = element('p', 'variable');
        v.dataset.name = variable.name;
        v.dataset.archived = String(variable.archived);
        v.dataset.size = String(variable.size);
        v.append('On the calculator: ', element('strong', 'var-name', variable.name),
          `${variable.type === 0x15 ? ' (AppVar)' : ''}, ${plural(variable.size, 'byte')}, ${where}.`);
        const next = nextStep(result.program, output, variable);
        if (next) v.append(' ' + next);
        card.append(v);
      }
      if (result.program === 'srcunpack') {
        const pre = element('pre', 'listing', new TextDecoder().decode(output.bytes));
        pre.dataset.file = output.name;
        pre.tabIndex = 0;
        pre.setAttribute('aria-label', `Text of ${output.name}`);
        card.append(pre, element('p', 'scroll-hint', 'Long lines: scroll the text sideways.'));
      }
    }
    // The clashes with other cards' names, filled in by regroup.
    card.append(element('div', 'shared'));
    if (result.program === 'srcpack' && converted && m.errors > 0) {
      card.append(element('p', 'note', 'The lines with errors are kept in the .8xv as comments beginning with *.'));
    }
    const variable = offered.length === 1 && offered[0].variables.length === 1 ? offered[0].variables[0] : null;
    if (variable && (result.program === 'srcpack' || result.program === 'incpack')) card.append(nameForm(index, file, variable));
    if (result.args) {
      const command = element('p', 'command');
      command.append('Same as: ', element('code', null, [result.program, ...result.args].map(shellWord).join(' ')));
      card.append(command);
    }

    if (m.total > 0) {
      const list = element('ul', 'messages');
      list.setAttribute('aria-label', `Messages for ${file.name}`);
      for (const message of m.shown) {
        const item = messageItem(message.kind, message.text, file.name);
        if (message.decisive) item.classList.add('decisive');
        list.append(item);
      }
      card.append(list);
      if (m.rest !== '') {
        const more = element('button', 'more', `Show all ${count(m.total)} messages`);
        more.type = 'button';
        more.addEventListener('click', () => showRest(more, list, m.rest, file.name));
        card.append(more);
      }
    }
    const rows = result.explanations.filter((row) => !(row === decisive && !converted && !identified));
    if (rows.length > 0) {
      const box = element('div', 'explain');
      box.append(element('h4', null, 'What this means'));
      for (const row of rows) {
        const p = element('p');
        p.dataset.message = row.message;
        p.dataset.text = row.text;
        p.append(element('strong', null, row.example || row.message), ' ' + row.text);
        box.append(p);
        if (row.retry && result.program === 'srcpack' && !(file.own && file.own.format === row.retry.format)) {
          const again = element('button', 'secondary retry', row.retry.label);
          again.type = 'button';
          again.dataset.format = row.retry.format;
          again.addEventListener('click', () => convertAgain(index, { format: row.retry.format }, 'button.retry'));
          box.append(again);
        }
      }
      card.append(box);
    }
    if (self.qrnProject) self.qrnProject.decorate(card, file, result);
    return card;
  }

  // The variable name of one card, set for that file alone and checked by
  // the program itself when the file is converted again with it.
  function nameForm(index, file, variable) {
    const form = element('form', 'own-name');
    const id = `own-name-${index}`;
    const label = element('label', null, 'Name on the calculator');
    label.htmlFor = id;
    const input = element('input');
    input.type = 'text';
    input.id = id;
    input.value = file.own && file.own.name !== undefined ? file.own.name : variable.name;
    input.spellcheck = false;
    input.autocomplete = 'off';
    input.setAttribute('aria-describedby', `${id}-hint`);
    const button = element('button', 'secondary', 'Rename');
    button.type = 'submit';
    const hint = element('span', 'hint', 'Empty: named after the file.');
    hint.id = `${id}-hint`;
    form.append(label, input, button, hint);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      convertAgain(index, { name: input.value.trim() }, '.own-name input');
    });
    return form;
  }

  // Names that two cards share: a download name (the second download
  // replaces the first in a folder) and a calculator variable (the second
  // sent replaces the first). Both cards say so; regroup keeps the notes
  // right as a card is added or converted again.
  function keysOf(run, index) {
    const keys = { download: [], variable: [] };
    for (const output of run.downloads[index] || []) {
      keys.download.push(output.name.toLowerCase());
      for (const v of output.variables) keys.variable.push(`${v.type}:${v.name}`);
    }
    return keys;
  }

  function regroup(run, index) {
    const touched = [];
    const old = run.keys[index] || { download: [], variable: [] };
    const now = keysOf(run, index);
    for (const kind of ['download', 'variable']) {
      for (const key of old[kind]) {
        const members = run.groups[kind].get(key).filter((i) => i !== index);
        run.groups[kind].set(key, members);
        touched.push([kind, key]);
      }
      for (const key of now[kind]) {
        const members = run.groups[kind].get(key) || [];
        if (!members.includes(index)) members.push(index);
        members.sort((a, b) => a - b);
        run.groups[kind].set(key, members);
        touched.push([kind, key]);
      }
    }
    run.keys[index] = now;
    const cards = new Set();
    for (const [kind, key] of touched) for (const i of run.groups[kind].get(key)) cards.add(i);
    cards.add(index);
    for (const i of cards) sharedNotes(run, i);
  }

  function sharedNotes(run, index) {
    const card = run.cards[index];
    if (!card) return;
    const box = card.querySelector('.shared');
    box.textContent = '';
    const keys = run.keys[index];
    const nameOf = (i) => run.files[i].name;
    for (const key of new Set(keys.variable)) {
      const members = run.groups.variable.get(key);
      if (members.length < 2) continue;
      const name = key.slice(key.indexOf(':') + 1);
      const files = members.map(nameOf);
      const text = members.length === 2
        ? `${files[0]} and ${files[1]} both become the variable ${name} on the calculator; the second replaces the first. Give one of them another name.`
        : `${files.slice(0, -1).join(', ')} and ${files[files.length - 1]} all become the variable ${name} on the calculator; each one sent replaces the one before. Give each its own name.`;
      const p = element('p', 'clash', text);
      p.dataset.variable = name;
      box.append(p);
    }
    for (const key of new Set(keys.download)) {
      const members = run.groups.download.get(key);
      if (members.length < 2) continue;
      const others = members.filter((i) => i !== index).map(nameOf);
      const name = (run.downloads[index].find((o) => o.name.toLowerCase() === key) || { name: key }).name;
      box.append(element('p', 'note duplicate',
        `Another result, from ${others.join(', ')}, is also downloaded as ${name}: rename one of them after saving, or use "Download all".`));
    }
  }

  // All offered downloads in one ZIP; a name taken twice gets " (2)" and so on.
  async function downloadAll() {
    const run = current;
    if (!run || run.downloads.flat().length === 0) return;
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
    const files = run.downloads.flat().map((o) => {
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
    const named = (f) => (f.program ? `${f.name} (a program of ${f.program.files.length} files)` : f.name);
    $('chosen').textContent = chosen.length === 0 ? 'No files chosen yet.'
      : chosen.length <= 12 ? 'Chosen: ' + chosen.map(named).join(', ')
        : `Chosen: ${chosen.slice(0, 10).map(named).join(', ')} and ${chosen.length - 10} more`;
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

  // A program of several files, from project.js: one entry of the set,
  // packed as one variable. `stay`: the focus is left where it is.
  function chooseProgram(entry, stay) {
    showAlert('');
    chosen = [entry];
    listChosen();
    convertAll(!stay);
  }
  // The files of the set, as the files of a program.
  const chosenFiles = () => chosen.filter((f) => !f.program).map((f) => ({ path: f.name, file: f.file }));
  self.qrnPage = { chooseProgram, chosenFiles, choose };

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
    // Tab in the paste box indents, as in an editor; Esc, then Tab, leaves it.
    let leaving = false;
    $('paste').addEventListener('keydown', (event) => {
      if (event.key === 'Escape') {
        leaving = true;
        return;
      }
      if (event.key === 'Tab' && !event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey && !leaving) {
        event.preventDefault();
        const box = event.target;
        box.setRangeText('\t', box.selectionStart, box.selectionEnd, 'end');
        return;
      }
      if (event.key !== 'Shift') leaving = false;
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
      // A folder dropped is a program of several files.
      if (self.qrnProject && self.qrnProject.takeDrop(event)) return;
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
