// The page's worker: runs srcpack, srcunpack and incpack, compiled to
// WebAssembly, off the page's thread, one file after the other, and posts
// each file's result as soon as it is done. Every run gets a fresh module
// instance with its own in-memory file system, so nothing carries over from
// one run to the next; the compiled code of a program is kept.
'use strict';

importScripts('explain.js');

const PROGRAMS = {
  pack: { name: 'srcpack', factory: 'qrn_srcpack' },
  unpack: { name: 'srcunpack', factory: 'qrn_srcunpack' },
  incpack: { name: 'incpack', factory: 'qrn_incpack' },
};
const WORK_DIR = '/work';
const SHOWN_MESSAGES = 20;  // a card shows this many at first

// The page's files from the network, or, when the network is gone, from the
// copies the service worker keeps.
async function fetchOwn(url) {
  let response = null;
  try {
    response = await fetch(url);
  } catch (error) {
    response = null;
  }
  if (!response || !response.ok) {
    const kept = self.caches ? await caches.match(url) : undefined;
    if (kept) return kept;
    if (response) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    throw new Error(`${url} could not be fetched (offline?)`);
  }
  return response;
}

// A program's factory script and compiled code, fetched when first needed.
const loaded = {};
function loadProgram(program) {
  if (!loaded[program.name]) {
    // The script and the code are fetched side by side.
    const code = fetchOwn(program.name + '.wasm')
      .then((response) => response.arrayBuffer())
      .then((bytes) => WebAssembly.compile(bytes));  // from the bytes: a host may serve .wasm as any type
    const script = typeof self[program.factory] === 'function' ? Promise.resolve()
      : fetchOwn(program.name + '.js').then((response) => response.blob()).then((blob) => {
        const url = URL.createObjectURL(blob);
        try {
          importScripts(url);
        } finally {
          URL.revokeObjectURL(url);
        }
      });
    loaded[program.name] = Promise.all([code, script]).then(([compiled]) => compiled);
    loaded[program.name].catch(() => { delete loaded[program.name]; });
  }
  return loaded[program.name];
}

// A fresh instance of a program, not yet run, with what it writes to
// standard error collected in `state`.
async function newInstance(program) {
  const wasm = await loadProgram(program);
  const factory = self[program.factory];
  if (typeof factory !== 'function') throw new Error(`${program.name}.js did not load`);
  const state = {
    errorBytes: new Uint8Array(4096),  // standard error as written
    errorLength: 0,
    notes: [],                         // what the runtime itself reports
    marks: [],                         // {at, kind, place} of each message, told by the program
    exitStatus: null,
  };
  let failInstantiate;
  const instantiateFailed = new Promise((resolve, reject) => { failInstantiate = reject; });
  const module = await Promise.race([instantiateFailed, factory({
    noInitialRun: true,
    thisProgram: program.name,
    print: () => {},
    printErr: (line) => state.notes.push(line),
    stdin: () => null,  // no one to answer a question: end of input
    stderr: (byte) => {
      if (byte === null) return;
      if (state.errorLength === state.errorBytes.length) {
        const grown = new Uint8Array(state.errorBytes.length * 2);
        grown.set(state.errorBytes);
        state.errorBytes = grown;
      }
      state.errorBytes[state.errorLength++] = byte;
    },
    onExit: (status) => { state.exitStatus = status; },
    // Just before it writes a message, the program tells its kind and place.
    onMessage: (kind, place, line, count) => { state.marks.push({ at: state.errorLength, kind, place, line, count }); },
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm), failInstantiate);
      return {};
    },
  })]);
  return { module, state };
}

// One unused instance per program is kept ready, so that a file does not
// wait for its program to be set up.
const spare = {};
function takeInstance(program) {
  const ready = spare[program.name] || newInstance(program);
  delete spare[program.name];
  return ready;
}
function prepareSpare(program) {
  if (spare[program.name]) return;
  spare[program.name] = newInstance(program);
  spare[program.name].catch(() => { delete spare[program.name]; });
}

// Runs one program's main with `args` in WORK_DIR holding `input`.
// Returns {status, messages: [{kind, summary, place, line, count, text}],
// outputs: [{name, bytes}]}.
async function runProgram(program, args, input) {
  const { module, state } = await takeInstance(program);
  const notes = state.notes;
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
  if (state.exitStatus !== null) status = state.exitStatus;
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
  const messages = messagesOf(state.errorBytes.subarray(0, state.errorLength), state.marks);
  // What the runtime itself says is no message of the program's: an error.
  for (const text of notes) messages.push({ kind: 'error', place: 0, line: 0, count: 1, text });
  prepareSpare(program);
  return { status, messages, outputs };
}

const KINDS = ['error', 'warning', 'note', 'warning'];

// The lines of standard error, each with the kind, place and line number the
// program told just before writing it (a summary of warnings stands for
// `count` of them); a line the program told nothing of is an error.
function messagesOf(bytes, marks) {
  const messages = [];
  const decoder = new TextDecoder();
  let mark = -1;
  for (let at = 0; at < bytes.length;) {
    let end = bytes.indexOf(10, at);
    if (end < 0) end = bytes.length;
    while (mark + 1 < marks.length && marks[mark + 1].at <= at) mark++;
    const told = mark >= 0 ? marks[mark] : null;
    messages.push({
      kind: told ? KINDS[told.kind] || 'error' : 'error',
      summary: told !== null && told.kind === 3,
      place: told ? told.place : 0,
      line: told ? told.line : 0,
      count: told && told.kind === 3 ? told.count : 1,
      text: decoder.decode(bytes.subarray(at, end)),
    });
    at = end + 1;
  }
  return messages;
}

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

const VARFILE_SIGNATURE = '**TI83F*';

function startsWithSignature(b) {
  if (b.length < VARFILE_SIGNATURE.length) return false;
  for (let i = 0; i < VARFILE_SIGNATURE.length; i++) {
    if (b[i] !== VARFILE_SIGNATURE.charCodeAt(i)) return false;
  }
  return true;
}

// What to do with a file when the user leaves it to the page.
function modeFor(file) {
  const dot = file.name.lastIndexOf('.');
  const ext = dot >= 0 ? file.name.slice(dot).toLowerCase() : '';
  if (startsWithSignature(file.bytes) || ext === '.8xv') return 'unpack';
  if (ext === '.inc' && holdsEquates(new TextDecoder().decode(file.bytes))) return 'incpack';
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

// True for bytes that are no text an editor wrote: NUL bytes beyond a stray
// one or two, or mostly control characters and broken UTF-8. Looks at the
// first 64 KiB.
function looksBinary(bytes) {
  const sample = bytes.subarray(0, 65536);
  if (sample.length === 0) return false;
  let nul = 0, odd = 0;
  for (let i = 0; i < sample.length; i++) {
    const b = sample[i];
    if (b === 0) { nul++; odd++; continue; }
    if (b < 0x20) {
      if (b !== 9 && b !== 10 && b !== 12 && b !== 13 && b !== 0x1a) odd++;
    } else if (b === 0x7f) {
      odd++;
    } else if (b >= 0x80) {
      // A UTF-8 sequence counts as text; any other high byte as odd.
      const need = b >= 0xf0 && b < 0xf5 ? 3 : b >= 0xe0 ? 2 : b >= 0xc2 ? 1 : -1;
      let good = need > 0 && i + need < sample.length;
      for (let k = 1; good && k <= need; k++) good = (sample[i + k] & 0xc0) === 0x80;
      if (good) i += need;
      else odd++;
    }
  }
  return nul > Math.max(2, sample.length / 100) || odd * 10 > sample.length * 3;
}

// The variables of a .8xv: name (as shown on the calculator), type and
// whether it goes to archive memory.
function variablesOf(bytes) {
  const variables = [];
  if (!startsWithSignature(bytes) || bytes.length < 57) return variables;
  const word = (at) => bytes[at] | (bytes[at + 1] << 8);
  const end = Math.min(bytes.length - 2, 55 + word(53));
  for (let at = 55; at + 15 <= end;) {
    const headerLength = word(at);
    const length = word(at + 2);
    let name = '';
    for (let k = 0; k < 8; k++) {
      const c = bytes[at + 5 + k];
      if (c === 0) break;
      name += c === 0x5b ? '\u03b8' : c >= 0x20 && c < 0x7f ? String.fromCharCode(c) : '?';
    }
    variables.push({ name, type: bytes[at + 4], archived: headerLength >= 13 && (bytes[at + 14] & 0x80) !== 0 });
    at += 2 + headerLength + 2 + length;
  }
  return variables;
}

// Messages sorted for a card, errors first, then warnings, then notes; each
// keeps its text exactly as the program printed it. Warnings are counted as
// the program counted them: a summary of repeated ones for all it stands for.
function sortedMessages(messages) {
  const order = { error: 0, warning: 1, note: 2 };
  const index = messages.map((_, i) => i);
  index.sort((a, b) => order[messages[a].kind] - order[messages[b].kind] || a - b);
  let errors = 0, warnings = 0, notes = 0;
  for (const m of messages) {
    if (m.kind === 'error') errors++;
    else if (m.kind === 'warning') warnings += m.count;
    else notes++;
  }
  const shown = index.slice(0, SHOWN_MESSAGES).map((i) => ({ kind: messages[i].kind, text: messages[i].text }));
  // The rest, rendered only when asked, travels as one string, each line
  // led by its kind's letter.
  const rest = index.slice(SHOWN_MESSAGES).map((i) => messages[i].kind[0] + messages[i].text).join('\n');
  return { shown, rest, total: messages.length, errors, warnings, notes };
}

// A message of the page's own about a file, in the programs' form.
function pageMessage(text) {
  return { kind: 'error', place: 1, line: 0, count: 1, text };
}

async function convert(file, settings) {
  const wanted = file.mode || settings.mode;
  const mode = wanted === 'auto' ? modeFor(file) : wanted;
  const program = PROGRAMS[mode];
  const args = settings.args[mode].slice();
  // A name that begins with '-' would be read as an option.
  args.push(file.name.startsWith('-') ? './' + file.name : file.name);
  if (mode === 'pack' && looksBinary(file.bytes)) {
    return {
      program: program.name, args: null, status: null,
      messages: sortedMessages([pageMessage(`${file.name}: this does not look like assembly source`)]),
      explanations: explanationsFor([`${file.name}: this does not look like assembly source`]),
      outputs: [],
    };
  }
  let run;
  try {
    run = await runProgram(program, args, file);
  } catch (error) {
    run = { status: -1, messages: [pageMessage(`${file.name}: could not start ${program.name}: ${error.message || error}`)], outputs: [] };
  }
  const lines = run.messages.map((m) => m.text);
  return {
    program: program.name,
    args,
    status: run.status,
    messages: sortedMessages(run.messages),
    explanations: explanationsFor(lines),
    outputs: run.outputs.map((o) => ({ name: o.name, bytes: o.bytes, variables: variablesOf(o.bytes) })),
  };
}

// The rows of the explanation table that some message matches, in table order.
function explanationsFor(lines) {
  const found = [];
  for (const row of self.QRN_EXPLANATIONS) {
    const count = lines.reduce((n, line) => n + (line.includes(row.message) ? 1 : 0), 0);
    if (count > 0) found.push({ message: row.message, text: row.text, count });
  }
  return found;
}

let queue = Promise.resolve();
self.onmessage = (event) => {
  const job = event.data;
  if (job.type === 'warm') {
    const program = PROGRAMS[job.mode];
    loadProgram(program).then(() => prepareSpare(program), () => {}).then(() => self.postMessage({ type: 'warmed' }));
    return;
  }
  if (job.type !== 'run') return;
  // Runs are done in the order they came, a run's files in slices; the page
  // starts a new worker when it no longer wants the results of a running one.
  queue = queue.then(async () => {
    for (const file of job.files) {
      let result = null;
      try {
        file.bytes = new Uint8Array(await file.file.arrayBuffer());
      } catch (error) {
        // A folder, or a file that went away since it was chosen.
        const line = `${file.name}: could not be read (a folder, or a file that is no longer there)`;
        result = { program: null, args: null, status: null, messages: sortedMessages([pageMessage(line)]), explanations: [], outputs: [] };
      }
      if (!result) result = await convert(file, job.settings);
      const transfer = result.outputs.map((o) => o.bytes.buffer);
      self.postMessage({ type: 'result', run: job.run, index: file.index, result }, transfer);
    }
    if (job.last) self.postMessage({ type: 'done', run: job.run });
  });
};
