// The worker's part for programs of several files: a program's files laid
// out at their paths, packed as srcpack --inline packs them; and a printed
// program of several files written back into its files by srcunpack --split,
// for a ZIP. Uses worker.js's runProgram and message helpers.
'use strict';

// The line srcunpack prints where an included file begins.
const FILE_MARKER = ';#FILE "';

// Files the program could never read in place of an include line: calculator
// files (the program's own output among them) are not laid out.
const NOT_LAID_OUT = /\.(8x.|83.|82.|73.)$/i;

// A program's files, read from the File objects the page handed over: the
// bytes of each that could be read, and the paths of those that could not.
async function readProgramFiles(files) {
  const read = [];
  const unread = [];
  for (const f of files) {
    if (NOT_LAID_OUT.test(f.path)) continue;
    try {
      read.push({ name: f.path, bytes: new Uint8Array(await f.file.arrayBuffer()) });
    } catch (error) {
      unread.push(f.path);
    }
  }
  return { read, unread };
}

// Packs a program of several files: `entry.program` holds {files: [{path,
// file}], main, folders}, the main file's path among them and the folders
// given to --include-dir. The result has the form of convert's, and `read`:
// the program's files that srcpack read, main file first.
async function convertProgram(entry, settings) {
  const program = PROGRAMS.pack;
  const { files, main, folders } = entry.program;
  const { read, unread } = await readProgramFiles(files);
  const args = argumentsFor('pack', settings, entry.own);
  args.push('-j');
  for (const folder of folders) args.push('--include-dir', folder);
  args.push(main.startsWith('-') ? './' + main : main);
  const mainFile = read.find((f) => f.name === main);
  const failed = (text) => {
    const messages = [pageMessage(text)];
    return { program: program.name, args: null, status: null, identity: null, read: [],
      messages: sortedMessages(messages, 0), explanations: explanationsFor(messages, 0), outputs: [] };
  };
  if (!mainFile) return failed(`${main}: could not be read (a folder, or a file that is no longer there)`);
  if (looksBinary(mainFile.bytes)) return failed(`${main}: this does not look like assembly source`);
  let run;
  try {
    run = await runProgram(program, args, read);
  } catch (error) {
    run = { status: -1, messages: [pageMessage(`${main}: could not start ${program.name}: ${error.message || error}`)],
      outputs: [], opened: [] };
  }
  // The page's own word on files the browser could not give it.
  for (const path of unread) {
    run.messages.push(pageMessage(`${path}: could not be read (a folder, or a file that is no longer there)`));
  }
  const laidOut = new Set(read.map((f) => f.name));
  const opened = [];
  for (const path of run.opened) {
    const name = path.startsWith(WORK_DIR + '/') ? path.slice(WORK_DIR.length + 1) : path.replace(/^\.\//, '');
    if (laidOut.has(name) && !opened.includes(name)) opened.push(name);
  }
  const decisive = decisiveMessage(run.messages, run.status, run.outputs);
  return {
    program: program.name,
    args,
    status: run.status,
    identity: null,
    read: opened,
    messages: sortedMessages(run.messages, decisive),
    explanations: explanationsFor(run.messages, decisive),
    outputs: run.outputs.map((o) => ({ name: o.name, bytes: o.bytes, variables: variablesOf(o.bytes) })),
  };
}

// The folder a printed program's files go into: named after the .8xv.
function splitFolderFor(name) {
  const base = name.slice(name.lastIndexOf('/') + 1).replace(/\.[^.]*$/, '');
  return base === '' || base.startsWith('-') || base === '.' || base === '..' ? 'files' : base;
}

// For a .8xv whose printed text holds a program of several files: the files
// srcunpack --split writes, {folder, args, status, files: [{name, bytes}],
// messages, explanations}, with the messages the printing run did not give
// already. Null for any other .8xv.
async function splitProgram(file, printed, settings) {
  const decoder = new TextDecoder();
  if (!printed.outputs.some((o) => decoder.decode(o.bytes).includes(FILE_MARKER))) return null;
  const folder = splitFolderFor(file.name);
  const args = settings.args.unpack.concat(['--split', folder, file.name.startsWith('-') ? './' + file.name : file.name]);
  let run;
  try {
    run = await runProgram(PROGRAMS.unpack, args, file);
  } catch (error) {
    run = { status: -1, messages: [pageMessage(`${file.name}: could not start srcunpack: ${error.message || error}`)], outputs: [] };
  }
  const said = new Set(printed.messages.map((m) => m.text));
  const messages = run.messages.filter((m) => !said.has(m.text));
  const decisive = decisiveMessage(messages, run.status, run.outputs);
  return {
    folder,
    args,
    status: run.status,
    files: run.outputs.filter((o) => o.name.startsWith(folder + '/')),
    messages: sortedMessages(messages, decisive),
    explanations: explanationsFor(messages, decisive),
  };
}
