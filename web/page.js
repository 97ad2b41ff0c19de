// The page: runs srcpack, srcunpack and incpack, compiled to WebAssembly, on
// the files the user chose. Every run gets a fresh module instance with its
// own in-memory file system, so nothing carries over from one run to the next.
'use strict';

(function () {
  const PROGRAMS = {
    pack: { name: 'srcpack', factory: 'qrn_srcpack', verb: 'Packed' },
    unpack: { name: 'srcunpack', factory: 'qrn_srcunpack', verb: 'Printed' },
    incpack: { name: 'incpack', factory: 'qrn_incpack', verb: 'Library built' },
  };
  const WORK_DIR = '/work';

  const $ = (id) => document.getElementById(id);
  const form = $('options');
  let chosen = [];      // {name, bytes} of the files chosen last
  let generation = 0;   // a newer conversion makes an older one's results void

  // Compiled code is kept per program; instances are not.
  const compiled = {};
  function compileProgram(program) {
    if (!compiled[program.name]) {
      const url = program.name + '.wasm';
      compiled[program.name] = fetch(url).then((response) => {
        if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
        // From the bytes, so that a host serving .wasm with another type works too.
        return response.arrayBuffer();
      }).then((bytes) => WebAssembly.compile(bytes));
      compiled[program.name].catch(() => { delete compiled[program.name]; });
    }
    return compiled[program.name];
  }

  // Runs one program's main with `args` in WORK_DIR holding `input`.
  // Returns {status, stderr: [lines], outputs: [{name, bytes}]}.
  async function runProgram(program, args, input) {
    const factory = window[program.factory];
    if (typeof factory !== 'function') throw new Error(`${program.name}.js did not load`);
    const wasm = await compileProgram(program);
    const errorBytes = [];   // standard error as written, decoded at the end
    const notes = [];        // what the runtime itself reports
    let exitStatus = null;
    let failInstantiate;
    const instantiateFailed = new Promise((resolve, reject) => { failInstantiate = reject; });
    const module = await Promise.race([instantiateFailed, factory({
      noInitialRun: true,
      thisProgram: program.name,
      print: () => {},
      printErr: (line) => notes.push(line),
      stdin: () => null,  // no one to answer a question: end of input
      stderr: (byte) => { if (byte !== null) errorBytes.push(byte); },
      onExit: (status) => { exitStatus = status; },
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm), failInstantiate);
        return {};
      },
    })]);
    const fs = module.FS;
    fs.mkdir(WORK_DIR);
    fs.chdir(WORK_DIR);
    fs.writeFile(input.name, input.bytes);
    let status;
    try {
      status = module.callMain(args);
    } catch (error) {
      notes.push(`${input.name}: ${program.name} stopped: ${error && error.message ? error.message : error}`);
      status = -1;
    }
    if (exitStatus !== null) status = exitStatus;
    const text = new TextDecoder().decode(new Uint8Array(errorBytes));
    const stderr = text === '' ? [] : text.replace(/\n$/, '').split('\n');
    stderr.push(...notes);
    // The outputs: every file that is new or no longer holds the input.
    // Emscripten's C library starts with the umask 0777, so the files the
    // programs create have no permission bits: read them regardless.
    fs.ignorePermissions = true;
    const outputs = [];
    for (const name of fs.readdir(WORK_DIR).sort()) {
      if (name === '.' || name === '..') continue;
      const path = WORK_DIR + '/' + name;
      if (!fs.isFile(fs.stat(path).mode)) continue;
      const bytes = fs.readFile(path);
      if (name === input.name && sameBytes(bytes, input.bytes)) continue;
      outputs.push({ name, bytes });
    }
    return { status, stderr, outputs };
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // What to do with a file when the user leaves it to the page.
  function modeFor(file) {
    const b = file.bytes;
    const signature = '**TI83F*';
    let isVarFile = b.length >= signature.length;
    for (let i = 0; isVarFile && i < signature.length; i++) isVarFile = b[i] === signature.charCodeAt(i);
    const dot = file.name.lastIndexOf('.');
    const ext = dot >= 0 ? file.name.slice(dot).toLowerCase() : '';
    if (isVarFile || ext === '.8xv') return 'unpack';
    if (ext === '.inc' && holdsEquates(new TextDecoder().decode(b))) return 'incpack';
    return 'pack';
  }

  // An include file of equates: most of its lines are `name equ value`,
  // `name = value` or `#define name value` (other directives and comments aside).
  function holdsEquates(text) {
    let equates = 0, others = 0;
    for (const raw of text.split(/\r?\n/)) {
      const line = raw.replace(/;.*/, '').trim();
      if (line === '') continue;
      if (/^[A-Za-z_][A-Za-z0-9_]*:?[ \t]*(=|\.?equ\b)/i.test(line) ||
          /^#define[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]+\S/i.test(line)) equates++;
      else if (!line.startsWith('#')) others++;
    }
    return equates > 0 && equates >= others;
  }

  // The command line for a file, from the form: each control carries its
  // option in data-option (on the chosen <option> for a choice of flags).
  function argsFor(mode, inputName) {
    const args = [];
    if (mode === 'pack') {
      args.push('-F');
      for (const control of $('srcpack-options').querySelectorAll('select, input')) {
        if (control.type === 'checkbox') {
          if (control.checked) args.push(control.dataset.option);
        } else if (control.dataset.option) {
          if (control.value) args.push(control.dataset.option, control.value);
        } else {
          const option = control.selectedOptions[0];
          if (option && option.dataset.option) args.push(option.dataset.option);
        }
      }
    } else if (mode === 'unpack') {
      args.push('-F');
    } else {
      const name = $('name');
      if (name.value.trim() !== '') args.push(name.dataset.option, name.value.trim());
    }
    // A name that begins with '-' would be read as an option.
    args.push(inputName.startsWith('-') ? './' + inputName : inputName);
    return args;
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

  function showAlert(message) {
    const alert = $('alert');
    alert.textContent = message;
    alert.hidden = !message;
  }

  function statusText(status) {
    return status === -1 ? 'stopped' : `exit status ${status}`;
  }

  // Takes the results of an earlier conversion off the page.
  function clearResults() {
    const outputs = $('outputs');
    for (const a of outputs.querySelectorAll('a[href^="blob:"]')) URL.revokeObjectURL(a.href);
    outputs.replaceChildren();
    $('diagnostics').replaceChildren();
    $('messages-title').hidden = true;
  }

  // Converts every chosen file and shows the results once all are done.
  async function convertAll() {
    const mine = ++generation;
    const results = $('results');
    const diagnostics = $('diagnostics');
    const outputs = $('outputs');
    clearResults();
    if (chosen.length === 0) {
      results.dataset.run = String(mine);
      results.dataset.state = 'idle';
      $('status').textContent = 'Choose files above to convert them.';
      return;
    }
    results.dataset.state = 'working';
    $('status').textContent = `Converting ${chosen.length === 1 ? 'your file' : chosen.length + ' files'}…`;
    const chosenMode = form.elements.mode.value;
    const cards = [], lines = [];
    let failed = 0, problems = 0;
    for (const file of chosen) {
      const mode = chosenMode === 'auto' ? modeFor(file) : chosenMode;
      const program = PROGRAMS[mode];
      const args = argsFor(mode, file.name);
      let result;
      try {
        result = await runProgram(program, args, file);
      } catch (error) {
        result = { status: -1, stderr: [`${file.name}: could not start ${program.name}: ${error.message || error}`], outputs: [] };
      }
      if (mine !== generation) return;
      lines.push(...result.stderr.map((text) => ({ text, file: file.name, failed: result.status !== 0 })));
      if (result.status !== 0) failed++;
      else if (result.stderr.length > 0) problems++;
      cards.push(resultCard(file, program, args, result));
    }
    for (const line of lines) {
      diagnostics.append(element('div', line.failed ? 'diag error' : 'diag warning', line.text));
    }
    $('messages-title').hidden = lines.length === 0;
    outputs.append(...cards);
    const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
    let summary = `${plural(chosen.length, 'file')} converted.`;
    if (failed > 0) {
      summary = `${failed} of ${plural(chosen.length, 'file')} ended with an error: see the messages in red below.`;
    } else if (problems > 0) {
      summary += ` ${plural(problems, 'file')} gave messages: see below.`;
    }
    $('status').textContent = summary;
    $('status').className = failed > 0 ? 'status failed' : problems > 0 ? 'status problems' : 'status ok';
    results.dataset.run = String(mine);
    results.dataset.state = 'done';
  }

  function resultCard(file, program, args, result) {
    const card = element('article', 'card ' + (result.status !== 0 ? 'failed' : result.stderr.length > 0 ? 'problems' : 'ok'));
    card.dataset.status = String(result.status);
    const title = element('h3', null, file.name);
    card.append(title);
    const line = element('p', 'what');
    const outcome = result.status === 0 ? program.verb
      : `${result.outputs.length > 0 ? 'Errors' : 'Failed'} (${statusText(result.status)})`;
    line.append(element('span', 'badge', outcome));
    line.append(` by ${program.name}`);
    if (result.stderr.length > 0) {
      line.append(` · ${result.stderr.length} message${result.stderr.length === 1 ? '' : 's'} below`);
    }
    card.append(line);
    const command = element('p', 'command');
    command.append('Same as: ', element('code', null, [program.name, ...args].map(shellWord).join(' ')));
    card.append(command);
    if (result.outputs.length === 0 && result.status === 0) {
      card.append(element('p', 'note', 'No file was written.'));
    }
    for (const output of result.outputs) {
      const isText = !/\.8x.$/i.test(output.name);
      const blob = new Blob([output.bytes], { type: isText ? 'text/plain' : 'application/octet-stream' });
      const link = element('a', 'download', `Download ${output.name}`);
      link.href = URL.createObjectURL(blob);
      link.download = output.name;
      const size = element('span', 'size', ` ${output.bytes.length} bytes`);
      const p = element('p', 'file');
      p.append(link, size);
      card.append(p);
      if (program.name === 'srcunpack') {
        const pre = element('pre', 'listing', new TextDecoder().decode(output.bytes));
        pre.dataset.file = output.name;
        pre.tabIndex = 0;
        card.append(pre);
      }
    }
    return card;
  }

  async function choose(fileList) {
    const files = Array.from(fileList || []);
    if (files.length === 0) return;
    showAlert('');
    const mine = ++generation;
    clearResults();
    $('results').dataset.state = 'working';
    $('status').textContent = 'Reading files…';
    // A folder or a file that went away cannot be read: say so, take the rest.
    const read = await Promise.all(files.map((f) => f.arrayBuffer().then(
      (buffer) => ({ name: f.name, bytes: new Uint8Array(buffer) }), () => ({ name: f.name, bytes: null }))));
    if (mine !== generation) return;
    chosen = read.filter((f) => f.bytes !== null);
    const unreadable = read.filter((f) => f.bytes === null).map((f) => f.name);
    if (unreadable.length > 0) showAlert(`Could not read ${unreadable.join(', ')} (a folder, or a file that is no longer there).`);
    $('chosen').textContent = chosen.length === 0 ? 'No files chosen yet.'
      : 'Chosen: ' + chosen.map((f) => f.name).join(', ');
    await convertAll();
  }

  function start() {
    if (typeof WebAssembly !== 'object') {
      showAlert('This browser cannot run WebAssembly, which the page needs. Please use a current Chrome, Edge, Firefox or Safari.');
      return;
    }
    if (location.protocol === 'file:') {
      showAlert('Opened as a file, the page cannot load its programs. Open it through a web server, for example: python3 -m http.server, then http://127.0.0.1:8000/');
    }
    const input = $('files');
    input.addEventListener('change', () => {
      const files = Array.from(input.files);
      // Emptied at once, so that the same file can be chosen again and the
      // next choice replaces this one.
      input.value = '';
      choose(files);
    });
    form.addEventListener('change', () => { convertAll(); });
    form.addEventListener('submit', (event) => { event.preventDefault(); convertAll(); });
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
      if (event.dataTransfer && event.dataTransfer.files.length > 0) choose(event.dataTransfer.files);
    });
  }

  start();
})();
