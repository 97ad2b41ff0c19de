// The page's worker: runs srcpack, srcunpack and incpack, compiled to
// WebAssembly, off the page's thread, one file after the other, and posts
// each file's result as soon as it is done. Every run gets a fresh module
// instance with its own in-memory file system, so nothing carries over from
// one run to the next; the compiled code of a program is kept.
'use strict';

// The explanations are read when first needed (in the warm-up after the
// page has shown, or by the first conversion), not with the page itself.
function explanations() {
  if (!self.QRN_EXPLANATIONS) importScripts('explain.js');
  return self.QRN_EXPLANATIONS;
}

// The part for programs of several files, loaded when first needed.
function loadProgramPart() {
  if (typeof convertProgram !== 'function') importScripts('project-worker.js');
}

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

// Runs one program's main with `args` in WORK_DIR holding `input`, one file
// {name, bytes} or a list of them, each name a path under WORK_DIR.
// Returns {status, messages: [{kind, summary, place, line, count, text}],
// outputs: [{name, bytes}], opened: [paths the program opened]}.
async function runProgram(program, args, input) {
  const inputs = Array.isArray(input) ? input : [input];
  const { module, state } = await takeInstance(program);
  const notes = state.notes;
  const fs = module.FS;
  fs.mkdir(WORK_DIR);
  fs.chdir(WORK_DIR);
  for (const file of inputs) {
    const parts = file.name.split('/');
    for (let i = 1; i < parts.length; i++) {
      const folder = parts.slice(0, i).join('/');
      if (!fs.analyzePath(folder).exists) fs.mkdir(folder);
    }
    fs.writeFile(file.name, file.bytes);
  }
  // Which files the program opens (the included files it read).
  const opened = [];
  const open = fs.open;
  fs.open = function (path, ...rest) {
    if (typeof path === 'string') opened.push(path);
    return open.call(this, path, ...rest);
  };
  let status;
  try {
    status = module.callMain(args);
  } catch (error) {
    notes.push(`${inputs[0].name}: ${program.name} stopped: ${error && error.message ? error.message : error}`);
    status = -1;
  }
  fs.open = open;
  if (state.exitStatus !== null) status = state.exitStatus;
  // The outputs: every file that is new or no longer holds its input.
  // Emscripten's C library starts with the umask 0777, so the files the
  // programs create have no permission bits: read them regardless.
  fs.ignorePermissions = true;
  const given = new Map(inputs.map((file) => [file.name, file.bytes]));
  const outputs = [];
  for (const name of filesUnder(fs, WORK_DIR)) {
    const bytes = fs.readFile(WORK_DIR + '/' + name);
    if (given.has(name) && sameBytes(bytes, given.get(name))) continue;
    outputs.push({ name, bytes });
  }
  const messages = messagesOf(state.errorBytes.subarray(0, state.errorLength), state.marks);
  // What the runtime itself says is no message of the program's: an error.
  for (const text of notes) messages.push({ kind: 'error', place: 0, line: 0, count: 1, text });
  prepareSpare(program);
  return { status, messages, outputs, opened };
}

// The paths of the files under `folder`, relative to it, sorted; links are
// not followed.
function filesUnder(fs, folder) {
  const found = [];
  const walk = (path, relative) => {
    for (const name of fs.readdir(path)) {
      if (name === '.' || name === '..') continue;
      const mode = fs.lstat(path + '/' + name).mode;
      if (fs.isDir(mode)) walk(path + '/' + name, relative + name + '/');
      else if (fs.isFile(mode)) found.push(relative + name);
    }
  };
  walk(folder, '');
  return found.sort();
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

function startsWith(b, text) {
  if (b.length < text.length) return false;
  for (let i = 0; i < text.length; i++) {
    if (b[i] !== text.charCodeAt(i)) return false;
  }
  return true;
}

function startsWithSignature(b) {
  return startsWith(b, VARFILE_SIGNATURE);
}

// The first bytes of other calculators' files, and what they are.
const OTHER_SIGNATURES = [
  ['**TIFL**', 'a Flash application or operating system for a TI calculator'],
  ['**TI83**', 'a file for the TI-83 (not the TI-83 Plus)'],
  ['**TI82**', 'a file for the TI-82'],
  ['**TI73**', 'a file for the TI-73'],
  ['**TI85**', 'a file for the TI-85'],
  ['**TI86**', 'a file for the TI-86'],
  ['**TI89**', 'a file for the TI-89'],
  ['**TI92P*', 'a file for the TI-92 Plus or Voyage 200'],
  ['**TI92**', 'a file for the TI-92'],
];

// TI-83 Plus variable types, by the type byte of a variable's entry.
const VARIABLE_TYPES = {
  0x00: 'real number', 0x01: 'list', 0x02: 'matrix', 0x03: 'equation', 0x04: 'string',
  0x05: 'program', 0x06: 'program', 0x07: 'picture', 0x08: 'graph database', 0x0c: 'complex number',
  0x0d: 'complex list', 0x0f: 'window setting', 0x10: 'saved window', 0x11: 'table setting',
  0x13: 'backup', 0x15: 'AppVar', 0x17: 'group',
};
const APPVAR_TYPE = 0x15;
const PROGRAM_TYPES = [0x05, 0x06];

// A variable's name as the calculator shows it: the token names of lists,
// matrices, pictures, strings and the like, else its characters.
function variableName(type, raw) {
  const n = raw[1];
  if (raw[0] === 0x5d && n <= 5) return `L${n + 1}`;                          // L1..L6
  if (raw[0] === 0x5d) raw = raw.subarray(1);                                  // a named list
  if (raw[0] === 0x5c && n <= 9) return `[${String.fromCharCode(65 + n)}]`;   // [A]..[J]
  if (raw[0] === 0x60 && n <= 9) return `Pic${(n + 1) % 10}`;
  if (raw[0] === 0x61 && n <= 9) return `GDB${(n + 1) % 10}`;
  if (raw[0] === 0xaa && n <= 9) return `Str${(n + 1) % 10}`;
  if (raw[0] === 0x5e) return 'Y=';
  let name = '';
  for (const c of raw) {
    if (c === 0) break;
    name += c === 0x5b ? '\u03b8' : c >= 0x20 && c < 0x7f ? String.fromCharCode(c) : '?';
  }
  return name;
}

// What a calculator file is, by its first bytes and the type bytes of its
// variables: null for a file that is not one.
// {kind: 'sources' | 'programs' | 'group' | 'others' | 'other calculator', text, what}
function identify(bytes, variables, fileName) {
  const group = /\.8xg$/i.test(fileName);
  for (const [signature, text] of OTHER_SIGNATURES) {
    if (startsWith(bytes, signature)) return { kind: signature === '**TIFL**' ? 'flash' : 'other calculator', text };
  }
  if (!startsWithSignature(bytes)) return null;
  const named = (v) => `${VARIABLE_TYPES[v.type] ? '' : 'a variable of type '}${VARIABLE_TYPES[v.type] || v.type.toString(16).toUpperCase().padStart(2, '0') + 'h'} named ${v.name}`;
  if (variables.length === 0) {
    // Cut short before its first variable: srcunpack's message says so.
    const empty = bytes.length >= 57 && bytes[53] === 0 && bytes[54] === 0;
    return empty ? { kind: 'others', text: 'a TI-83 Plus variable file that holds no variable' } : null;
  }
  if (variables.every((v) => v.type === APPVAR_TYPE) && !group) {
    return { kind: 'sources', text: variables.length === 1 ? `a TI-83 Plus AppVar named ${variables[0].name}`
      : `a TI-83 Plus file of ${variables.length} AppVars (${variables.map((v) => v.name).join(', ')})` };
  }
  if (variables.length === 1 && PROGRAM_TYPES.includes(variables[0].type)) {
    return { kind: 'programs', text: `a TI-83 Plus program named ${variables[0].name}` };
  }
  if (variables.length === 1 && !group) {
    const v = variables[0];
    return { kind: v.type === 0x17 ? 'group' : 'others', text: `a TI-83 Plus ${named(v).replace(/^a variable/, 'variable')}` };
  }
  return { kind: 'group', text: `a TI-83 Plus group of ${variables.length} variable${variables.length === 1 ? '' : 's'}: ` +
    variables.map((v) => `${v.name} (${VARIABLE_TYPES[v.type] || 'type ' + v.type.toString(16).toUpperCase() + 'h'})`).join(', ') };
}

// What to do with a file when the user leaves it to the page: a calculator
// file of any kind goes to srcunpack, which prints what it can and says why not.
function modeFor(file) {
  const dot = file.name.lastIndexOf('.');
  const ext = dot >= 0 ? file.name.slice(dot).toLowerCase() : '';
  if (startsWith(file.bytes, '**TI') || /^\.(8x.|83.|82.|73.|85.|86.|89.|9x.|92.|v2.)$/.test(ext)) return 'unpack';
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

// The variables of a .8xv: name (as shown on the calculator), type, size and
// whether it goes to archive memory.
function variablesOf(bytes) {
  const variables = [];
  if (!startsWithSignature(bytes) || bytes.length < 57) return variables;
  const word = (at) => bytes[at] | (bytes[at + 1] << 8);
  const end = Math.min(bytes.length - 2, 55 + word(53));
  for (let at = 55; at + 15 <= end;) {
    const headerLength = word(at);
    const length = word(at + 2);
    const type = bytes[at + 4];
    const name = variableName(type, bytes.subarray(at + 5, at + 13));
    // The size the calculator and the link programs give: the variable's data.
    variables.push({ name, type, size: length, archived: headerLength >= 13 && (bytes[at + 14] & 0x80) !== 0 });
    at += 2 + headerLength + 2 + length;
  }
  return variables;
}

// The message that decided a run that wrote nothing: the last error about
// the whole file or run (the one the program stopped on), else its last error.
function decisiveMessage(messages, status, outputs) {
  if (status === 0 || outputs.some((o) => o.bytes.length > 0)) return -1;
  let last = -1;
  for (let i = messages.length - 1; i >= 0; i--) {
    if (messages[i].kind !== 'error') continue;
    if (messages[i].place < 2) return i;
    if (last < 0) last = i;
  }
  return last;
}

// Messages sorted for a card: the decisive one first, then errors, warnings
// and notes; each keeps its text exactly as the program printed it. Warnings
// are counted as the program counted them: a summary of repeated ones for
// all it stands for. `lines`: the lines with errors (kept as comments).
function sortedMessages(messages, decisive = -1) {
  const order = { error: 0, warning: 1, note: 2 };
  const rank = (i) => (i === decisive ? -1 : order[messages[i].kind]);
  const index = messages.map((_, i) => i);
  index.sort((a, b) => rank(a) - rank(b) || a - b);
  let errors = 0, warnings = 0, notes = 0;
  const lines = new Set();
  for (const m of messages) {
    if (m.kind === 'error') {
      errors++;
      if (m.place === 2) lines.add(m.line);
    } else if (m.kind === 'warning') {
      warnings += m.count;
    } else {
      notes++;
    }
  }
  const shown = index.slice(0, SHOWN_MESSAGES).map((i) => ({ kind: messages[i].kind, text: messages[i].text, decisive: i === decisive }));
  // The rest, rendered only when asked, travels as one string, each line
  // led by its kind's letter.
  const rest = index.slice(SHOWN_MESSAGES).map((i) => messages[i].kind[0] + messages[i].text).join('\n');
  return { shown, rest, total: messages.length, errors, warnings, notes, errorLines: lines.size };
}

// A message of the page's own about a file, in the programs' form.
function pageMessage(text) {
  return { kind: 'error', place: 1, line: 0, count: 1, text };
}

// The explanation row of a message: the first row whose text it holds.
function rowOf(text) {
  return explanations().find((row) => text.includes(row.message)) || null;
}

// A message without the file and line it points at, nor its kind's word.
function messageBody(m) {
  let text = m.text;
  if (m.place === 2) text = text.replace(/^.*?:\d+: /, '');
  else if (m.place === 1) text = text.replace(/^.*?: /, '');
  return text.replace(/^(warning|note): /, '');
}

// The rows that explain some message, each once, the decisive message's
// first, then in table order.
function explanationsFor(messages, decisive) {
  const counts = new Map();
  const examples = new Map();  // the first message of each row, as the card's heading of its words
  for (const m of messages) {
    const row = rowOf(m.text);
    if (!row) continue;
    counts.set(row, (counts.get(row) || 0) + 1);
    if (!examples.has(row)) examples.set(row, messageBody(m));
  }
  const first = decisive >= 0 ? rowOf(messages[decisive].text) : null;
  const found = [];
  for (const row of explanations()) {
    if (!counts.has(row)) continue;
    const item = { message: row.message, text: row.text, count: counts.get(row), decisive: row === first,
      example: examples.get(row) };
    if (row.retry) item.retry = row.retry;
    if (row.short) item.short = row.short;
    if (row === first) found.unshift(item);
    else found.push(item);
  }
  return found;
}

// The program's arguments with the card's own choices: a variable name
// (-n) and an assembler (-f) given for this file alone.
function argumentsFor(mode, settings, own) {
  const args = settings.args[mode].slice();
  const replace = (option, value) => {
    const at = args.indexOf(option);
    if (at >= 0) args.splice(at, 2);
    if (value) args.push(option, value);
  };
  if (own && own.name !== undefined && (mode === 'pack' || mode === 'incpack')) replace('-n', own.name);
  if (own && own.format !== undefined && mode === 'pack') replace('-f', own.format);
  return args;
}

async function convert(file, settings) {
  if (file.program) {
    loadProgramPart();
    return convertProgram(file, settings);
  }
  const wanted = file.mode || settings.mode;
  const mode = wanted === 'auto' ? modeFor(file) : wanted;
  const program = PROGRAMS[mode];
  const args = argumentsFor(mode, settings, file.own);
  // A name that begins with '-' would be read as an option.
  args.push(file.name.startsWith('-') ? './' + file.name : file.name);
  const identity = identify(file.bytes, variablesOf(file.bytes), file.name);
  if (mode === 'pack' && !identity && looksBinary(file.bytes)) {
    const messages = [pageMessage(`${file.name}: this does not look like assembly source`)];
    return {
      program: program.name, args: null, status: null, identity,
      messages: sortedMessages(messages, 0), explanations: explanationsFor(messages, 0), outputs: [],
    };
  }
  let run;
  try {
    run = await runProgram(program, args, file);
  } catch (error) {
    run = { status: -1, messages: [pageMessage(`${file.name}: could not start ${program.name}: ${error.message || error}`)], outputs: [] };
  }
  const decisive = decisiveMessage(run.messages, run.status, run.outputs);
  if (mode === 'unpack') loadProgramPart();
  return {
    program: program.name,
    args,
    status: run.status,
    identity,
    messages: sortedMessages(run.messages, decisive),
    explanations: explanationsFor(run.messages, decisive),
    outputs: run.outputs.map((o) => ({ name: o.name, bytes: o.bytes, variables: variablesOf(o.bytes) })),
    split: mode === 'unpack' ? await splitProgram(file, run, settings) : null,
  };
}

let queue = Promise.resolve();
self.onmessage = (event) => {
  const job = event.data;
  if (job.type === 'warm') {
    const program = PROGRAMS[job.mode];
    loadProgram(program).then(() => prepareSpare(program), () => {}).then(() => {
      try {
        explanations();
      } catch (error) {
        // Offline without a copy: the first conversion tries again.
      }
      self.postMessage({ type: 'warmed' });
    });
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
        const messages = [pageMessage(line)];
        result = { program: null, args: null, status: null, identity: null, messages: sortedMessages(messages, 0),
          explanations: explanationsFor(messages, 0), outputs: [] };
      }
      if (!result) result = await convert(file, job.settings);
      const transfer = result.outputs.map((o) => o.bytes.buffer);
      if (result.split) for (const f of result.split.files) transfer.push(f.bytes.buffer);
      self.postMessage({ type: 'result', run: job.run, again: job.again, index: file.index, result }, transfer);
    }
    if (job.last) self.postMessage({ type: 'done', run: job.run, again: job.again });
  });
};
