// Programs of several files on the page: the files of a program (chosen, or
// a folder chosen or dropped) are handed to the worker with their paths, and
// packed into one variable as srcpack --inline packs them; a .8xv that holds
// such a program gets a ZIP of its files, as srcunpack --split writes them.
'use strict';

(function () {
  const MAX_FILES = 2000;             // a folder with more is not a program's folder
  const SCANNED_BYTES = 512 * 1024;   // larger files are not looked into for include lines
  const LISTED = 12;                  // file names listed before "and N more"
  // The include lines srcpack reads: #include "f", .include 'f', include <f>,
  // any case, a label before them too.
  const INCLUDE_LINE = /^[ \t]*(?:[^\s;:"'<]+:[ \t]*)?[#.]?include\b[ \t]*["'<]?([^"'<>;\s]+)/gim;
  // Calculator files, which are never read in place of an include line.
  const CALCULATOR_FILE = /\.(8x.|83.|82.|73.)$/i;
  const CODE_FILE = /\.(asm|z80|s|a80)$/i;

  const $ = (id) => document.getElementById(id);
  const box = $('program-box');
  let files = [];   // the program's files: {path, file}, by path

  function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function names(list) {
    const shown = list.length <= LISTED ? list : list.slice(0, LISTED - 2);
    const rest = list.length - shown.length;
    if (rest > 0) return `${shown.join(', ')} and ${rest} more`;
    return shown.length < 2 ? shown.join('') : `${shown.slice(0, -1).join(', ')} and ${shown[shown.length - 1]}`;
  }

  // A path as the browser gives it, with '/' between its parts and no empty,
  // '.' or '..' part; null for a file in a hidden folder or a hidden file
  // (.git, .DS_Store), which no program includes.
  function cleanPath(path) {
    const parts = path.replace(/\\/g, '/').split('/').filter((p) => p !== '' && p !== '.' && p !== '..');
    if (parts.length === 0 || parts.some((p) => p.startsWith('.'))) return null;
    return parts.join('/');
  }

  // The files with clean paths, relative to the folder they all lie in (a
  // folder chosen or dropped is the program's folder), each path once.
  function programFiles(list) {
    const taken = [];
    for (const f of list) {
      const path = cleanPath(f.path);
      if (path !== null) taken.push({ path, file: f.file });
    }
    const first = (p) => p.slice(0, p.indexOf('/'));
    if (taken.length > 0 && taken.every((f) => f.path.includes('/') && first(f.path) === first(taken[0].path))) {
      const cut = first(taken[0].path).length + 1;
      for (const f of taken) f.path = f.path.slice(cut);
    }
    const byPath = new Map();
    for (const f of taken) byPath.set(f.path, f);
    return Array.from(byPath.values()).sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  }

  // The main file at first: a code file that no other file includes, the one
  // that includes most, nearest the top; else the first code file.
  async function defaultMain(list) {
    const included = new Set();
    const includes = new Map();
    // The files by the last part of their path, in lower case.
    const byName = new Map();
    for (const f of list) {
      const name = f.path.slice(f.path.lastIndexOf('/') + 1).toLowerCase();
      if (!byName.has(name)) byName.set(name, []);
      byName.get(name).push(f);
    }
    for (const f of list) {
      if (CALCULATOR_FILE.test(f.path) || f.file.size > SCANNED_BYTES) continue;
      let text = '';
      try {
        text = await f.file.text();
      } catch (error) {
        continue;  // the worker says that it cannot be read
      }
      let count = 0;
      for (const match of text.matchAll(INCLUDE_LINE)) {
        const name = cleanPath(match[1]);
        if (name === null) continue;
        count++;
        const lower = name.toLowerCase();
        for (const other of byName.get(lower.slice(lower.lastIndexOf('/') + 1)) || []) {
          const path = other.path.toLowerCase();
          if (other !== f && (path === lower || path.endsWith('/' + lower))) included.add(other.path);
        }
      }
      includes.set(f.path, count);
    }
    const depth = (p) => p.split('/').length;
    const candidates = list.filter((f) => CODE_FILE.test(f.path) && !included.has(f.path));
    candidates.sort((a, b) => (includes.get(b.path) || 0) - (includes.get(a.path) || 0) || depth(a.path) - depth(b.path));
    if (candidates.length > 0) return candidates[0].path;
    const code = list.find((f) => CODE_FILE.test(f.path));
    return (code || list.find((f) => !CALCULATOR_FILE.test(f.path)) || list[0]).path;
  }

  // The folders given for --include-dir: separated by commas or blanks.
  function foldersGiven() {
    return $('program-folders').value.split(/[,\s]+/).map((f) => f.replace(/\\/g, '/').replace(/\/+$/, ''))
      .filter((f) => f !== '');
  }

  // `stay`: the focus stays in the box (a main file chosen with the arrow
  // keys packs the program at each step).
  function pack(stay) {
    const main = $('program-main').value;
    const mainFile = files.find((f) => f.path === main);
    if (!mainFile || !self.qrnPage) return;
    self.qrnPage.chooseProgram({
      name: main, file: mainFile.file, mode: 'pack',
      program: { files: files.slice(), main, folders: foldersGiven() },
    }, stay);
  }

  // Takes the files of a program and packs them with `main`, or else the
  // main file found.
  async function take(list, main) {
    const chosen = $('program-chosen');
    box.open = true;
    // Hidden files (a .git folder's thousands) do not count.
    list = list.filter((f) => cleanPath(f.path) !== null);
    if (list.length > MAX_FILES) {
      chosen.textContent = `That folder holds more than ${MAX_FILES} files: choose the folder of the program alone.`;
      return;
    }
    const taken = programFiles(list);
    if (taken.length === 0) {
      chosen.textContent = 'No files to pack: the folder is empty, or holds hidden files only.';
      return;
    }
    files = taken;
    const select = $('program-main');
    select.textContent = '';
    for (const f of files) {
      if (CALCULATOR_FILE.test(f.path)) continue;
      const option = element('option', null, f.path);
      option.value = f.path;
      select.append(option);
    }
    if (select.options.length === 0) {
      // Calculator files alone are printed, each with the files of its program.
      chosen.textContent = 'These are calculator files: they are printed below, each with a ZIP of its files ' +
        'when it holds a program of several files.';
      select.disabled = true;
      $('program-pack').disabled = true;
      files = [];
      if (self.qrnPage) self.qrnPage.choose(taken.map((f) => f.file), false);
      return;
    }
    select.value = main && files.some((f) => f.path === main) ? main : await defaultMain(files);
    select.disabled = false;
    $('program-pack').disabled = false;
    chosen.textContent = `${files.length === 1 ? 'One file' : `${files.length} files`}: ${names(files.map((f) => f.path))}.`;
    pack();
  }

  // The files under a dropped folder, found through the browser's entries.
  async function entryFiles(entry, found) {
    if (found.length > MAX_FILES) return;
    if (entry.isFile) {
      found.push({ path: entry.fullPath, file: await new Promise((resolve, reject) => entry.file(resolve, reject)) });
    } else if (entry.isDirectory && !entry.name.startsWith('.')) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const e of batch) await entryFiles(e, found);
      }
    }
  }

  // A drop on the page: a folder, or files dropped on this box, are a
  // program. Returns false for a drop that is not (page.js takes it).
  function takeDrop(event) {
    const transfer = event.dataTransfer;
    if (!transfer) return false;
    // The entries must be asked for while the drop event lasts.
    const entries = Array.from(transfer.items || [], (item) =>
      (item.kind === 'file' && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    const folder = entries.some((e) => e && e.isDirectory);
    if (!folder && !(event.target instanceof Node && box.contains(event.target))) return false;
    const dropped = Array.from(transfer.files, (file) => ({ path: file.name, file }));
    if (folder) {
      const found = [];
      Promise.all(entries.filter((e) => e).map((e) => entryFiles(e, found))).then(() => take(found),
        (error) => { $('program-chosen').textContent = `The folder could not be read: ${error.message || error}.`; });
    } else if (dropped.length > 0) {
      take(dropped);
    }
    return true;
  }

  function messageList(label, messages) {
    const list = element('ul', 'messages');
    list.setAttribute('aria-label', label);
    const items = messages.shown.map((m) => [m.kind, m.text]);
    if (messages.rest !== '') {
      for (const line of messages.rest.split('\n')) items.push([{ e: 'error', w: 'warning', n: 'note' }[line[0]], line.slice(1)]);
    }
    for (const [kind, text] of items) {
      const item = element('li', 'msg ' + kind);
      item.append(element('span', 'kind', kind), ' ', element('span', 'text', text));
      list.append(item);
    }
    return list;
  }

  function explanations(rows) {
    const explain = element('div', 'explain');
    explain.append(element('h4', null, 'What this means'));
    for (const row of rows) {
      const p = element('p');
      p.dataset.message = row.message;
      p.dataset.text = row.text;
      p.append(element('strong', null, row.message.replace(/^["' ]+|["' :]+$/g, '')), ': ' + row.text);
      explain.append(p);
    }
    return explain;
  }

  function shellWord(word) {
    return /^[A-Za-z0-9_.\/=+-]+$/.test(word) ? word : "'" + word.replace(/'/g, "'\\''") + "'";
  }

  function loadZip() {
    if (self.qrnZip) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'zip.js';
      script.onload = resolve;
      script.onerror = () => reject(new Error('zip.js did not load'));
      document.head.append(script);
    });
  }

  async function downloadZip(name, entries) {
    await loadZip();
    const link = element('a');
    link.href = URL.createObjectURL(new Blob([self.qrnZip.zipStored(entries)], { type: 'application/zip' }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The files of a printed program of several files, under its card's text.
  function splitBox(file, split) {
    const part = element('div', 'program-split');
    part.append(element('h4', null, 'Its files'));
    const paths = split.files.map((f) => f.name.slice(split.folder.length + 1));
    const written = split.files.length > 0 && split.status === 0;
    if (written) {
      part.append(element('p', null, `This variable holds a program of ${paths.length === 1 ? 'one file' : `${paths.length} files`}: ${names(paths)}. ` +
        `The ZIP holds them in the folder ${split.folder}, each at its own path, with its include lines back in place.`));
      const button = element('button', 'secondary split-zip', `Download the ${paths.length === 1 ? 'file' : `${paths.length} files`} as ${split.folder}.zip`);
      button.type = 'button';
      button.addEventListener('click', () => {
        downloadZip(`${split.folder}.zip`, split.files).catch((error) => {
          button.after(element('p', 'note', `Could not make the ZIP: ${error.message || error}`));
        });
      });
      part.append(button);
    } else {
      part.append(element('p', null, 'Its files could not be written back: see the messages below.'));
    }
    const command = element('p', 'command');
    command.append('Same as: ', element('code', null, ['srcunpack', ...split.args].map(shellWord).join(' ')));
    part.append(command);
    if (split.messages.total > 0) part.append(messageList(`Messages for the files of ${file.name}`, split.messages));
    if (split.explanations.length > 0) part.append(explanations(split.explanations));
    return part;
  }

  // Adds to a card what is particular to a program of several files.
  function decorate(card, file, result) {
    if (file.program && result.program === 'srcpack' && result.read) {
      const given = file.program.files.filter((f) => !CALCULATOR_FILE.test(f.path)).length;
      const read = result.read;
      const p = element('p', 'program-read');
      p.dataset.read = read.join('\n');
      p.append(element('strong', null, 'A program of several files: '),
        read.length === 0 ? 'no file was read.'
          : `srcpack read ${read.length === 1 ? 'one file' : `${read.length} files`}, ` +
            `each included one in place of its include line: ${names(read)}` +
            (given > read.length ? ` (${read.length} of the ${given} files given).` : '.') +
            ' The command below gives the same, run in the program\'s folder.');
      const what = card.querySelector('.what');
      if (what) what.after(p);
      else card.append(p);
    }
    // A file of the set that includes others: packed with them, at a click.
    const others = self.qrnPage && !file.program ? self.qrnPage.chosenFiles() : [];
    if (result.program === 'srcpack' && others.length > 1 &&
        result.explanations.some((row) => row.message === '#INCLUDE directive is not supported')) {
      const button = element('button', 'secondary as-program',
        `Pack ${file.name} with the other ${others.length === 2 ? 'file' : `${others.length - 1} files`} chosen, as one program`);
      button.type = 'button';
      button.addEventListener('click', () => take(others, file.name));
      const explain = card.querySelector('.explain');
      if (explain) explain.append(button);
      else card.append(button);
    }
    if (result.split) {
      const shared = card.querySelector('.shared');
      const part = splitBox(file, result.split);
      if (shared) shared.before(part);
      else card.append(part);
    }
  }

  // A browser that cannot choose a folder offers the files alone.
  if (!('webkitdirectory' in $('program-folder'))) {
    $('program-folder').parentElement.hidden = true;
    $('program-files').labels[0].textContent = 'Choose all its files';
  }
  for (const id of ['program-folder', 'program-files']) {
    const input = $(id);
    input.addEventListener('change', () => {
      const list = Array.from(input.files, (file) => ({ path: file.webkitRelativePath || file.name, file }));
      input.value = '';
      if (list.length > 0) take(list);
    });
  }
  $('program-main').addEventListener('change', () => pack(true));
  $('program-form').addEventListener('submit', (event) => {
    event.preventDefault();
    pack();
  });
  // Files dropped on this box are the program's, not files of their own.
  box.addEventListener('dragover', (event) => event.preventDefault());

  self.qrnProject = { decorate, takeDrop };
})();
