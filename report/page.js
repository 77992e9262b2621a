// The report page: builds the summary, findings, layout, tag table and treemap of one map from
// the JSON the tool wrote into the page. Everything a map says is untrusted, so its strings only
// ever become text nodes (textContent, createTextNode), never markup.
(function () {
  'use strict';

  const data = JSON.parse(document.getElementById('map-data').textContent);
  const T = data.Tags;
  const tagCount = T.Class.length;
  const $ = (id) => document.getElementById(id);
  const SVG = 'http://www.w3.org/2000/svg';

  // ---- formatting ----------------------------------------------------------------------------

  function hex32(value) {
    return '0x' + (value >>> 0).toString(16).toUpperCase().padStart(8, '0');
  }
  // A file offset: may be negative, or past 4 GiB for an end.
  function signedHex(value) {
    const magnitude = Math.abs(value);
    const digits = magnitude.toString(16).toUpperCase().padStart(8, '0');
    return (value < 0 ? '-0x' : '0x') + digits;
  }
  function grouped(value) {
    return String(value).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  }
  function humanBytes(value) {
    const units = ['bytes', 'KiB', 'MiB', 'GiB', 'TiB'];
    let unit = 0;
    let amount = value;
    while (Math.abs(amount) >= 1024 && unit < units.length - 1) {
      amount /= 1024;
      unit++;
    }
    if (unit === 0) return value === 1 ? '1 byte' : value + ' bytes';
    return (amount >= 100 ? amount.toFixed(0) : amount.toFixed(1)) + ' ' + units[unit];
  }
  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }
  function svgElement(tag, attributes) {
    const node = document.createElementNS(SVG, tag);
    for (const key in attributes) node.setAttribute(key, attributes[key]);
    return node;
  }
  let statusTimer = 0;
  function say(text) {
    const status = $('status');
    status.textContent = text;
    status.classList.add('shown');
    clearTimeout(statusTimer);
    statusTimer = setTimeout(() => status.classList.remove('shown'), 1800);
  }

  // ---- the tags ------------------------------------------------------------------------------

  const classTrimmed = data.Classes.map((code) => code.replace(/ +$/, ''));
  // The folders extract makes, each as the path of names joined with '/' (where its files go)
  // and with '\\' (what a tag's name in it starts with).
  const folderPaths = [''];
  const folderNames = [''];
  for (let f = 1; f <= data.Folders.length; f++) {
    const [parent, name] = data.Folders[f - 1];
    folderPaths.push(parent === 0 ? name : folderPaths[parent] + '/' + name);
    folderNames.push(parent === 0 ? name : folderNames[parent] + '\\' + name);
  }
  function nameOf(tag) {
    return T.InFolder[tag] ? folderNames[T.Folder[tag]] + '\\' + T.Name[tag] : T.Name[tag];
  }
  // Every name, for matching and sorting: made a slice at a time once the page is drawn (and
  // flattened, as the matcher wants one run of characters, not the joined pieces), or all at
  // once when asked for earlier, so that the first keystroke in the name filter is quick too.
  const names = new Array(tagCount);
  let namesMade = 0;
  const flat = /$/;
  function makeNames(upTo) {
    for (; namesMade < upTo; namesMade++) {
      const name = nameOf(namesMade);
      flat.test(name);
      names[namesMade] = name;
    }
  }
  function allNames() {
    makeNames(tagCount);
    return names;
  }
  function makeNamesLater() {
    makeNames(Math.min(tagCount, namesMade + 50000));
    if (namesMade < tagCount) setTimeout(makeNamesLater, 0);
  }
  function classOf(tag) {
    return data.Classes[T.Class[tag]];
  }
  function fileOffsetOf(tag) {
    return T.FileOffset[tag];
  }
  function fileNameOf(tag) {
    const file = T.File[tag];
    if (file !== 0) return file;
    const name = nameOf(tag);
    const last = name.slice(Math.max(name.lastIndexOf('\\'), name.lastIndexOf('/')) + 1);
    const code = classTrimmed[T.Class[tag]];
    return code === '' ? last : last + '.' + code;
  }
  function extractPathOf(tag) {
    const folder = T.Folder[tag];
    return folder === 0 ? fileNameOf(tag) : folderPaths[folder] + '/' + fileNameOf(tag);
  }
  // A word for a POSIX shell: quoted unless it is plainly safe.
  function shellWord(word) {
    if (/^[A-Za-z0-9_\/.:@%+=,-]+$/.test(word)) return word;
    return "'" + word.replace(/'/g, "'\\''") + "'";
  }
  function extractCommandOf(tag) {
    const folder = $('extract-folder').value || 'extracted';
    return 'quorvel extract ' + shellWord(data.FilePath) + ' -o ' + shellWord(folder) + ' --id ' +
        hex32(T.Identifier[tag]);
  }
  async function copy(text, what) {
    try {
      await navigator.clipboard.writeText(text);
    } catch (e) {
      const area = element('textarea');
      area.value = text;
      document.body.appendChild(area);
      area.select();
      document.execCommand('copy');
      area.remove();
    }
    say('Copied ' + what);
  }

  // ---- the filter: the tool's --class, --name and --id -----------------------------------------

  // A shell wildcard as the tool matches names: the whole name, `*` any run of characters, `?`
  // one, `[abc]`, `[a-z]`, `[!abc]` (or `[^abc]`) one of or not of a set, `]` first in a set
  // standing for itself, an unclosed `[` an ordinary character, backslash ordinary too.
  // Characters are code points. Made into an equivalent regular expression.
  function globRegExp(pattern) {
    const chars = Array.from(pattern);
    const literal = (c) => '\\u{' + c.codePointAt(0).toString(16) + '}';
    let source = '';
    for (let p = 0; p < chars.length;) {
      const c = chars[p];
      if (c === '*') {
        source += '[^]*';
        p++;
      } else if (c === '?') {
        source += '[^]';
        p++;
      } else if (c === '[') {
        let i = p + 1;
        const negated = i < chars.length && (chars[i] === '!' || chars[i] === '^');
        if (negated) i++;
        let members = '';
        let first = true;
        while (i < chars.length && (chars[i] !== ']' || first)) {
          first = false;
          const low = chars[i++];
          let high = low;
          if (i + 1 < chars.length && chars[i] === '-' && chars[i + 1] !== ']') {
            high = chars[i + 1];
            i += 2;
          }
          // A range whose ends are the wrong way round holds nothing.
          if (low.codePointAt(0) <= high.codePointAt(0)) {
            members += low === high ? literal(low) : literal(low) + '-' + literal(high);
          }
        }
        if (i >= chars.length) {
          source += literal('[');
          p++;
        } else {
          source += (negated ? '[^' : '[') + members + ']';
          p = i + 1;
        }
      } else {
        source += literal(c);
        p++;
      }
    }
    return new RegExp('^' + source + '$', 'u');
  }

  // A tag identifier as the tool takes it: decimal (signed 32-bit) or 0x hex (32 bits).
  function parseIdentifier(text) {
    if (text.length > 2 && text[0] === '0' && (text[1] === 'x' || text[1] === 'X')) {
      const digits = text.slice(2);
      if (!/^[0-9A-Fa-f]+$/.test(digits)) return null;
      const value = parseInt(digits.replace(/^0+(?=.)/, ''), 16);
      return value > 0xFFFFFFFF ? null : value | 0;
    }
    if (!/^-?[0-9]+$/.test(text)) return null;
    const value = Number(text);
    return value < -2147483648 || value > 2147483647 ? null : value;
  }
  // Class codes as typed: separated by commas or spaces, each padded to four characters with
  // spaces as the file pads them.
  function parseClasses(text) {
    return text.split(/[\s,]+/).filter((code) => code !== '').map(
        (code) => code.length < 4 ? code.padEnd(4, ' ') : code);
  }

  // ---- sorting and the rows shown --------------------------------------------------------------

  const columns = [
    {key: 'number', title: '#', width: 7, numeric: true},
    {key: 'class', title: 'Class', width: 6},
    {key: 'id', title: 'Identifier', width: 10, numeric: true},
    {key: 'offset', title: 'Offset', width: 10, numeric: true},
    {key: 'size', title: 'Size', width: 9, numeric: true},
    {key: 'fileOffset', title: 'File offset', width: 10, numeric: true},
    {key: 'name', title: 'Name', width: 0},
    {key: 'actions', title: 'Copy', width: 9, unsortable: true},
  ];
  let order = null;     // every tag, in the order sorted by
  let shown = null;     // the tags the filter takes, in that order
  let sortKey = 'number';
  let sortDescending = false;
  let selected = -1;

  function identity() {
    const all = new Uint32Array(tagCount);
    for (let i = 0; i < tagCount; i++) all[i] = i;
    return all;
  }
  // Tags in order of a 32-bit key, ties in table order: key and number packed into one double
  // and sorted natively, which takes a fraction of the time a comparator would on 1M tags.
  function sortByKey(keyOf, descending) {
    const packed = new Float64Array(tagCount);
    const scale = 2 ** 21;
    if (tagCount > scale) {
      const all = identity();
      all.sort((a, b) => (descending ? keyOf(b) - keyOf(a) : keyOf(a) - keyOf(b)) || a - b);
      return all;
    }
    for (let i = 0; i < tagCount; i++) {
      const key = keyOf(i) + 2147483648;  // 0 to 2^32 - 1
      packed[i] = (descending ? 4294967295 - key : key) * scale + i;
    }
    packed.sort();
    const result = new Uint32Array(tagCount);
    for (let i = 0; i < tagCount; i++) result[i] = packed[i] % scale;
    return result;
  }
  function sortedOrder() {
    const d = sortDescending;
    switch (sortKey) {
      case 'class': {
        const ranks = data.Classes.map((c, i) => i).sort(
            (a, b) => (data.Classes[a] < data.Classes[b] ? -1 : data.Classes[a] > data.Classes[b]));
        const rankOf = new Int32Array(ranks.length);
        ranks.forEach((c, r) => { rankOf[c] = r; });
        return sortByKey((i) => rankOf[T.Class[i]], d);
      }
      // Identifiers and offsets are shown as unsigned hex, and sort so.
      case 'id': return sortByKey((i) => (T.Identifier[i] >>> 0) - 2147483648, d);
      case 'offset': return sortByKey((i) => (T.Offset[i] >>> 0) - 2147483648, d);
      case 'size': return sortByKey((i) => T.Size[i], d);
      case 'fileOffset': return sortByKey((i) => T.FileOffset[i], d);
      case 'name': {
        const all = identity();
        const n = allNames();
        all.sort((a, b) => (n[a] < n[b] ? -1 : n[a] > n[b] ? 1 : a - b));
        if (d) all.reverse();
        return all;
      }
      default: {
        const all = identity();
        if (d) all.reverse();
        return all;
      }
    }
  }

  const filterInputs = {
    class: document.querySelector('[data-filter="class"]'),
    name: document.querySelector('[data-filter="name"]'),
    id: document.querySelector('[data-filter="id"]'),
  };

  function applyFilter() {
    const classText = filterInputs.class.value;
    const nameText = filterInputs.name.value;
    const idText = filterInputs.id.value.trim();
    let problem = '';
    let wanted = null;  // class index -> taken
    if (classText.trim() !== '') {
      const codes = new Set(parseClasses(classText));
      wanted = new Uint8Array(data.Classes.length);
      data.Classes.forEach((code, i) => { wanted[i] = codes.has(code) ? 1 : 0; });
    }
    let identifier = null;
    let noTag = false;
    filterInputs.id.removeAttribute('aria-invalid');
    if (idText !== '') {
      identifier = parseIdentifier(idText);
      if (identifier === null) {
        noTag = true;
        problem = 'Identifier: not a 32-bit decimal or 0x hex number';
        filterInputs.id.setAttribute('aria-invalid', 'true');
      }
    }
    const pattern = nameText === '' ? null : globRegExp(nameText);
    const n = pattern ? allNames() : null;
    const taken = new Uint32Array(noTag ? 0 : tagCount);
    let count = 0;
    if (!noTag) {
      const cls = T.Class, ids = T.Identifier;
      for (let k = 0; k < tagCount; k++) {
        const i = order[k];
        if (wanted && !wanted[cls[i]]) continue;
        if (identifier !== null && ids[i] !== identifier) continue;
        if (pattern && !pattern.test(n[i])) continue;
        taken[count++] = i;
      }
    }
    shown = taken.subarray(0, count);
    $('filter-error').textContent = problem;
    document.querySelector('[data-count]').textContent = String(count);
    table.rowsChanged();
  }

  // ---- the tag table: only the rows in sight are in the document -------------------------------

  const table = (function () {
    const rowHeight = 24;
    const maxHeight = 15000000;  // browsers cap an element's height; past it rows are scaled
    const scroll = $('table-scroll');
    const sizer = $('table-sizer');
    const body = $('tag-body');
    const rowsTable = $('tag-table');
    let first = 0;
    let pending = false;

    for (const tableElement of [document.querySelector('.tag-head'), rowsTable]) {
      const group = tableElement.querySelector('colgroup');
      for (const column of columns) {
        const col = document.createElement('col');
        if (column.width) col.style.width = column.width + 'em';
        group.appendChild(col);
      }
    }
    const headRow = $('head-row');
    for (const column of columns) {
      const th = document.createElement('th');
      if (column.unsortable) {
        th.textContent = column.title;
        th.className = 'muted';
      } else {
        const button = element('button', '', column.title);
        button.type = 'button';
        button.dataset.sort = column.key;
        button.title = 'Sort by ' + column.title.toLowerCase();
        button.addEventListener('click', () => sortBy(column.key));
        th.appendChild(button);
      }
      headRow.appendChild(th);
    }

    function totalHeight() {
      return Math.min(shown.length * rowHeight, maxHeight);
    }
    function visibleRows() {
      return Math.ceil(scroll.clientHeight / rowHeight) + 1;
    }
    // The first row in sight for a scroll position, rows scaled past maxHeight.
    function firstRowAt(top) {
      const rows = visibleRows();
      const room = totalHeight() - scroll.clientHeight;
      if (shown.length * rowHeight <= maxHeight || room <= 0) return Math.floor(top / rowHeight);
      return Math.round((top / room) * Math.max(0, shown.length - rows + 1));
    }
    function topOfRow(row) {
      const rows = visibleRows();
      const room = totalHeight() - scroll.clientHeight;
      if (shown.length * rowHeight <= maxHeight || room <= 0) return row * rowHeight;
      return (row / Math.max(1, shown.length - rows + 1)) * room;
    }
    function cell(row, text, className) {
      const td = document.createElement('td');
      if (className) td.className = className;
      td.textContent = text;
      row.appendChild(td);
      return td;
    }
    function copyButton(label, title, action) {
      const button = element('button', '', label);
      button.type = 'button';
      button.title = title;
      button.tabIndex = -1;
      button.addEventListener('click', (event) => {
        event.stopPropagation();
        action();
      });
      return button;
    }
    function render() {
      pending = false;
      const top = scroll.scrollTop;
      first = Math.max(0, Math.min(firstRowAt(top), Math.max(0, shown.length - 1)));
      const last = Math.min(shown.length, first + visibleRows() + 2);
      const rows = document.createDocumentFragment();
      for (let k = first; k < last; k++) {
        const tag = shown[k];
        const row = document.createElement('tr');
        row.dataset.number = String(tag);
        row.setAttribute('aria-selected', tag === selected ? 'true' : 'false');
        cell(row, String(tag), 'num');
        cell(row, classOf(tag), 'mono');
        cell(row, hex32(T.Identifier[tag]), 'hex');
        cell(row, hex32(T.Offset[tag]), 'hex');
        cell(row, String(T.Size[tag]), 'num');
        cell(row, signedHex(fileOffsetOf(tag)), 'hex');
        const name = nameOf(tag);
        const nameCell = cell(row, name === '' ? '(no name)' : name, name === '' ? 'muted' : '');
        nameCell.title = name;
        const actions = cell(row, '', 'actions');
        actions.appendChild(copyButton('path', 'Copy where extract writes it',
            () => copy(extractPathOf(tag), 'the extraction path')));
        actions.appendChild(copyButton('cmd', 'Copy the extract command for this tag',
            () => copy(extractCommandOf(tag), 'the extract command')));
        rows.appendChild(row);
      }
      if (shown.length === 0) {
        const row = element('tr', 'empty-row');
        const td = cell(row, 'No tag matches the filter.');
        td.colSpan = columns.length;
        rows.appendChild(row);
      }
      body.replaceChildren(rows);
      rowsTable.style.transform = 'translateY(' + top + 'px)';
    }
    function schedule() {
      if (!pending) {
        pending = true;
        requestAnimationFrame(render);
      }
    }
    scroll.addEventListener('scroll', schedule, {passive: true});
    window.addEventListener('resize', schedule);
    body.addEventListener('click', (event) => {
      const row = event.target.closest('tr[data-number]');
      if (row) select(Number(row.dataset.number), {from: 'table'});
    });
    body.addEventListener('dblclick', (event) => {
      const row = event.target.closest('tr[data-number]');
      if (row) layout.show(Number(row.dataset.number), true);
    });
    return {
      rowsChanged() {
        sizer.style.height = totalHeight() + 'px';
        // A short table takes only the room its rows need.
        scroll.style.height = Math.min(440, Math.max(3, shown.length) * rowHeight + 2) + 'px';
        const at = selected >= 0 ? indexInShown(selected) : -1;
        if (at >= 0) {
          this.reveal(at);
        } else {
          render();
        }
      },
      // Scrolls so that row `at` of those shown is in sight.
      reveal(at) {
        const rows = visibleRows();
        if (at < first + 1 || at > first + rows - 3) {
          scroll.scrollTop = Math.max(0, topOfRow(Math.max(0, at - Math.floor(rows / 3))));
        }
        render();
      },
      render,
      firstShown: () => first,
      pageRows: () => Math.max(1, visibleRows() - 2),
    };
  })();

  function indexInShown(tag) {
    for (let k = 0; k < shown.length; k++) if (shown[k] === tag) return k;
    return -1;
  }
  // Sorts by a column; the column sorted by already turns its order round.
  function sortBy(key) {
    setSort(key, sortKey === key ? !sortDescending : false);
  }
  function setSort(key, descending) {
    sortKey = key;
    sortDescending = descending;
    for (const button of document.querySelectorAll('[data-sort]')) {
      const on = button.dataset.sort === sortKey;
      button.setAttribute('aria-pressed', on ? 'true' : 'false');
      const column = columns.find((c) => c.key === button.dataset.sort);
      button.textContent = column.title + (on ? (sortDescending ? ' ▼' : ' ▲') : '');
    }
    order = sortedOrder();
    applyFilter();
  }

  // ---- selection -------------------------------------------------------------------------------

  function select(tag, how) {
    selected = tag;
    const at = indexInShown(tag);
    if (at >= 0) table.reveal(at); else table.render();
    describeSelected();
    layout.highlight(tag, how && how.from === 'table');
  }
  function describeSelected() {
    const box = $('selected-tag');
    box.replaceChildren();
    if (selected < 0) return;
    const name = nameOf(selected);
    const line = (label, value, code) => {
      const span = element('span');
      span.appendChild(document.createTextNode(label + ' '));
      span.appendChild(element(code ? 'code' : 'strong', '', value));
      span.appendChild(document.createTextNode('  '));
      box.appendChild(span);
    };
    line('Tag', String(selected));
    line('name', name === '' ? '(no name)' : name, true);
    line('class', classOf(selected), true);
    line('size', humanBytes(T.Size[selected]));
    line('at', signedHex(fileOffsetOf(selected)), true);
    box.appendChild(element('br'));
    line('extracts to', extractPathOf(selected), true);
    if (indexInShown(selected) < 0) box.appendChild(element('em', 'muted', '(hidden by the filter)'));
  }

  // ---- the layout ------------------------------------------------------------------------------

  const layout = (function () {
    const view = $('layout-view');
    const svg = $('layout-svg');
    const tooltip = $('tooltip');
    const fileLength = data.FileLength;
    const rows = {structure: [18, 28], tags: [58, 40], marks: [110, 14], axis: 138};
    const labelWidth = 96;
    // Tags with data, by start; maxEnd[k] is the furthest end among the first k + 1, so that the
    // tags reaching into a view are found by two binary searches.
    const withData = [];
    for (let i = 0; i < tagCount; i++) if (T.Size[i] > 0) withData.push(i);
    const byStart = Uint32Array.from(withData);
    {
      const packed = new Float64Array(byStart.length);
      const scale = 2 ** 21;
      if (byStart.length <= scale) {
        for (let k = 0; k < byStart.length; k++) {
          packed[k] = (T.FileOffset[byStart[k]] + 2147483648) * scale + byStart[k];
        }
        packed.sort();
        for (let k = 0; k < byStart.length; k++) byStart[k] = packed[k] % scale;
      } else {
        byStart.sort((a, b) => T.FileOffset[a] - T.FileOffset[b] || a - b);
      }
    }
    const starts = new Float64Array(byStart.length);
    const maxEnd = new Float64Array(byStart.length);
    let furthest = -Infinity;
    let lowest = 0;
    let highest = fileLength;
    for (let k = 0; k < byStart.length; k++) {
      const tag = byStart[k];
      starts[k] = T.FileOffset[tag];
      furthest = Math.max(furthest, starts[k] + T.Size[tag]);
      maxEnd[k] = furthest;
    }
    // Tags whose data overlap go in lanes one above the other (at most four), so that one does
    // not hide another.
    const maxLanes = 4;
    let laneCount = 1;
    const laneOf = new Uint8Array(byStart.length);
    {
      const laneEnds = [];
      for (let k = 0; k < byStart.length; k++) {
        let lane = laneEnds.findIndex((end) => end <= starts[k]);
        if (lane < 0) lane = laneEnds.length < maxLanes ? laneEnds.length : maxLanes - 1;
        laneEnds[lane] = Math.max(laneEnds[lane] ?? -Infinity, starts[k] + T.Size[byStart[k]]);
        laneOf[k] = lane;
      }
      laneCount = Math.max(1, laneEnds.length);
    }
    const laneHeight = rows.tags[1] / laneCount;
    const laneOfTag = new Map();
    if (laneCount > 1) for (let k = 0; k < byStart.length; k++) if (laneOf[k]) laneOfTag.set(byStart[k], laneOf[k]);
    for (const region of data.Structure) {
      if (region.Length <= 0) continue;
      lowest = Math.min(lowest, region.Start);
      highest = Math.max(highest, region.Start + region.Length);
    }
    if (byStart.length) {
      lowest = Math.min(lowest, starts[0]);
      highest = Math.max(highest, furthest);
    }
    const fileView = [0, Math.max(fileLength, 16)];
    const allView = [lowest, Math.max(highest, lowest + 16)];
    let v0 = fileView[0];
    let v1 = fileView[1];
    let highlighted = -1;
    let width = 800;

    function classColour(classIndex) {
      const hue = (classIndex * 137.508) % 360;
      return 'hsl(' + hue.toFixed(1) + ' 55% 52%)';
    }
    function xOf(offset) {
      return labelWidth + ((offset - v0) / (v1 - v0)) * (width - labelWidth);
    }
    function offsetAt(x) {
      return v0 + ((x - labelWidth) / (width - labelWidth)) * (v1 - v0);
    }
    function clampX(x) {
      return Math.max(labelWidth - 2, Math.min(width + 2, x));
    }
    // [x, width] of bytes [start, end) within the drawing, at least `least` wide.
    function span(start, end, least) {
      let a = clampX(xOf(start));
      let b = clampX(xOf(end));
      if (b - a < least) {
        const middle = (a + b) / 2;
        a = middle - least / 2;
        b = middle + least / 2;
      }
      return [a, b - a];
    }
    function firstReaching(offset) {
      let lo = 0, hi = maxEnd.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (maxEnd[mid] > offset) hi = mid; else lo = mid + 1;
      }
      return lo;
    }
    function firstStartingAtOrAfter(offset) {
      let lo = 0, hi = starts.length;
      while (lo < hi) {
        const mid = (lo + hi) >> 1;
        if (starts[mid] >= offset) hi = mid; else lo = mid + 1;
      }
      return lo;
    }
    function tagDetails(tag) {
      const name = nameOf(tag);
      return 'tag ' + tag + '  ' + classOf(tag) + '  ' + hex32(T.Identifier[tag]) + '\n' +
          (name === '' ? '(no name)' : name) + '\n' + signedHex(fileOffsetOf(tag)) + ' to ' +
          signedHex(fileOffsetOf(tag) + T.Size[tag]) + '  ' + humanBytes(T.Size[tag]) +
          (T.Size[tag] >= 1024 ? ' (' + grouped(T.Size[tag]) + ' bytes)' : '');
    }
    function sideName(side) {
      return side.Kind === 'tag' ? 'tag ' + side.Number : side.Kind;
    }
    function drawAxis(group) {
      const spanBytes = v1 - v0;
      let step = 2 ** Math.ceil(Math.log2(spanBytes / 8));
      if (step < 1) step = 1;
      const firstTick = Math.ceil(v0 / step) * step;
      group.appendChild(svgElement('line', {x1: labelWidth, x2: width, y1: rows.axis, y2: rows.axis}));
      for (let tick = firstTick; tick <= v1; tick += step) {
        const x = xOf(tick);
        group.appendChild(svgElement('line', {x1: x, x2: x, y1: rows.axis, y2: rows.axis + 5}));
        if (x > width - 70) continue;  // no room for the label
        const label = svgElement('text', {x: x + 2, y: rows.axis + 16});
        label.textContent = signedHex(tick);
        group.appendChild(label);
      }
      // Down to single bytes: a line between each.
      if (spanBytes <= 64) {
        for (let b = Math.ceil(v0); b <= v1; b++) {
          const x = xOf(b);
          group.appendChild(svgElement('line', {class: 'byte-grid', x1: x, x2: x, y1: rows.structure[0],
            y2: rows.axis}));
        }
      }
    }
    function draw() {
      width = Math.max(300, view.clientWidth);
      svg.setAttribute('viewBox', '0 0 ' + width + ' 170');
      const fragment = document.createDocumentFragment();
      for (const [label, y] of [['structure', rows.structure[0] + 18], ['tags', rows.tags[0] + 24],
        ['gaps, overlaps', rows.marks[0] + 11]]) {
        const text = svgElement('text', {class: 'row-label', x: 4, y});
        text.textContent = label;
        fragment.appendChild(text);
      }
      const axis = svgElement('g', {class: 'axis'});
      drawAxis(axis);
      fragment.appendChild(axis);
      // What lies outside the file is shaded.
      if (v0 < 0) {
        const [x, w] = span(v0, Math.min(0, v1), 0);
        fragment.appendChild(svgElement('rect', {class: 'outside-file', x, y: 10, width: w, height: 120}));
      }
      if (v1 > fileLength) {
        const [x, w] = span(Math.max(fileLength, v0), v1, 0);
        fragment.appendChild(svgElement('rect', {class: 'outside-file', x, y: 10, width: w, height: 120}));
        const edge = xOf(fileLength);
        if (edge >= labelWidth) {
          fragment.appendChild(svgElement('line', {class: 'file-edge', x1: edge, x2: edge, y1: 10, y2: 130}));
        }
      }
      for (const region of data.Structure) {
        if (region.Length <= 0 || region.Start + region.Length <= v0 || region.Start >= v1) continue;
        const [x, w] = span(region.Start, region.Start + region.Length, 1);
        const shape = svgElement('rect', {class: 'region ' + region.Kind, x, y: rows.structure[0], width: w,
          height: rows.structure[1]});
        shape.dataset.details = region.Kind + '\n' + signedHex(region.Start) + ' to ' +
            signedHex(region.Start + region.Length) + '  ' + humanBytes(region.Length);
        fragment.appendChild(shape);
        if (w > 60) {
          const text = svgElement('text', {x: x + 3, y: rows.structure[0] + 18});
          text.textContent = region.Kind;
          fragment.appendChild(text);
        }
      }
      drawTags(fragment);
      for (const gap of data.Gaps) {
        if (gap.Start + gap.Length <= v0 || gap.Start >= v1) continue;
        const [x, w] = span(gap.Start, gap.Start + gap.Length, 1);
        const shape = svgElement('rect', {class: 'gap', x, y: rows.marks[0], width: w, height: rows.marks[1]});
        shape.dataset.details = 'gap: no region covers these bytes\n' + signedHex(gap.Start) + ' to ' +
            signedHex(gap.Start + gap.Length) + '  ' + humanBytes(gap.Length);
        fragment.appendChild(shape);
      }
      for (const overlap of data.Overlaps) {
        if (overlap.Start + overlap.Length <= v0 || overlap.Start >= v1) continue;
        const [x, w] = span(overlap.Start, overlap.Start + overlap.Length, 2);
        const shape = svgElement('rect', {class: 'overlap', x, y: rows.marks[0], width: w, height: rows.marks[1]});
        shape.dataset.details = 'overlap: ' + sideName(overlap.First) + ' and ' + sideName(overlap.Second) +
            '\n' + signedHex(overlap.Start) + ' to ' + signedHex(overlap.Start + overlap.Length) + '  ' +
            humanBytes(overlap.Length);
        if (overlap.First.Kind === 'tag') shape.dataset.tag = String(overlap.First.Number);
        fragment.appendChild(shape);
      }
      svg.replaceChildren(fragment);
      $('layout-range').textContent = signedHex(Math.floor(v0)) + ' to ' + signedHex(Math.ceil(v1)) + ' (' +
          humanBytes(Math.round(v1 - v0)) + ')';
      const outside = lowest < 0 || highest > fileLength;
      $('layout-note').textContent = outside
          ? 'Some regions lie outside the file (' + signedHex(lowest) + ' to ' + signedHex(highest) +
            '): "Everything" shows them.'
          : '';
    }
    // One shape per tag at least two pixels wide. Narrower tags are drawn a pixel at a time:
    // the largest of those starting in a pixel stands for them all (its shape a pixel wide at
    // least, its details saying how many more), so that a million tags make a few thousand
    // shapes and every shape is a tag's.
    function drawTags(fragment) {
      const from = firstReaching(v0);
      const to = firstStartingAtOrAfter(v1);
      let shapes = 0;
      const pending = new Array(laneCount).fill(null);  // per lane: [pixel, tag, x, w, others]
      const flush = (lane) => {
        const p = pending[lane];
        if (!p) return;
        const shape = tagShape(p[1], p[2], Math.max(1, p[3]), false);
        if (p[4] > 0) (shape.querySelector('rect') ?? shape).dataset.more = String(p[4]);
        fragment.appendChild(shape);
        pending[lane] = null;
      };
      for (let k = from; k < to; k++) {
        const tag = byStart[k];
        const start = starts[k];
        const end = start + T.Size[tag];
        if (end <= v0 || tag === highlighted) continue;
        const lane = laneOf[k];
        const x = clampX(xOf(start));
        const w = clampX(xOf(end)) - x;
        const p = pending[lane];
        if (w >= 2 && shapes < 8000) {
          flush(lane);
          shapes++;
          fragment.appendChild(tagShape(tag, x, w, false));
          continue;
        }
        const pixel = Math.floor(x);
        if (p && (p[0] === pixel || shapes >= 8000)) {
          p[4]++;
          if (T.Size[tag] > T.Size[p[1]]) [p[1], p[2], p[3]] = [tag, x, w];
          continue;
        }
        flush(lane);
        shapes++;
        pending[lane] = [pixel, tag, x, w, 0];
      }
      for (let lane = 0; lane < laneCount; lane++) flush(lane);
      // The selected tag is always drawn, on top, and at least visible.
      if (highlighted >= 0 && T.Size[highlighted] > 0) {
        const start = fileOffsetOf(highlighted);
        const end = start + T.Size[highlighted];
        if (end > v0 && start < v1) {
          const [x, w] = span(start, end, 4);
          fragment.appendChild(tagShape(highlighted, x, w, true));
        }
      }
    }
    function tagShape(tag, x, w, isSelected) {
      const lane = laneOfTag.get(tag) ?? 0;
      const shape = svgElement('rect', {class: isSelected ? 'tag selected' : 'tag', x,
        y: rows.tags[0] + lane * laneHeight, width: w, height: laneHeight, fill: classColour(T.Class[tag])});
      shape.dataset.number = String(tag);
      if (isSelected) shape.dataset.selected = 'true';
      // A shape wide enough is labelled with the last part of the tag's name.
      const room = Math.floor((w - 6) / 6.5);
      if (room < 4 || laneHeight < 14) return shape;
      const group = svgElement('g', {});
      group.appendChild(shape);
      const name = nameOf(tag);
      const last = name.slice(Math.max(name.lastIndexOf('\\'), name.lastIndexOf('/')) + 1) || '(no name)';
      const label = svgElement('text', {class: 'tag-label', x: x + 3, y: rows.tags[0] + lane * laneHeight + 14});
      label.textContent = last.length > room ? last.slice(0, room - 1) + '…' : last;
      group.appendChild(label);
      return group;
    }

    function setView(a, b) {
      const least = 8;
      let low = Math.min(a, b);
      let high = Math.max(a, b);
      if (high - low < least) {
        const middle = (low + high) / 2;
        low = middle - least / 2;
        high = middle + least / 2;
      }
      const wide = [Math.min(allView[0], fileView[0]), Math.max(allView[1], fileView[1])];
      const room = wide[1] - wide[0];
      if (high - low > room) {
        low = wide[0];
        high = wide[1];
      }
      if (low < wide[0]) { high += wide[0] - low; low = wide[0]; }
      if (high > wide[1]) { low -= high - wide[1]; high = wide[1]; }
      v0 = low;
      v1 = high;
      draw();
    }
    function zoom(factor, atOffset) {
      const at = atOffset === undefined ? (v0 + v1) / 2 : atOffset;
      setView(at - (at - v0) * factor, at + (v1 - at) * factor);
    }
    function pan(fraction) {
      const shift = (v1 - v0) * fraction;
      setView(v0 + shift, v1 + shift);
    }
    // Brings a tag into view, at a third of the width, unless it is in view and wide enough.
    function show(tag, always) {
      if (T.Size[tag] <= 0) {
        const at = fileOffsetOf(tag);
        if (always || at < v0 || at > v1) setView(at - 32, at + 32);
        return;
      }
      const start = fileOffsetOf(tag);
      const end = start + T.Size[tag];
      const pixels = ((end - start) / (v1 - v0)) * (width - labelWidth);
      if (always || start < v0 || end > v1 || pixels < 4) {
        const size = end - start;
        setView(start - size, end + size);
      } else {
        draw();
      }
    }
    function showOffset(offset) {
      setView(offset - 128, offset + 128);
    }

    svg.addEventListener('click', (event) => {
      const shape = event.target.closest('[data-number], [data-tag]');
      if (!shape || moved) return;
      const tag = Number(shape.dataset.number !== undefined ? shape.dataset.number : shape.dataset.tag);
      select(tag, {from: 'layout'});
    });
    svg.addEventListener('pointermove', (event) => {
      if (dragFrom !== null) return;
      const shape = event.target.closest('[data-number], [data-details]');
      if (!shape) {
        tooltip.hidden = true;
        return;
      }
      tooltip.textContent = shape.dataset.number !== undefined
          ? tagDetails(Number(shape.dataset.number)) +
            (shape.dataset.more ? '\nand ' + grouped(Number(shape.dataset.more)) +
              ' smaller tags in this pixel: zoom in to see them' : '')
          : shape.dataset.details;
      tooltip.hidden = false;
      const x = Math.min(event.clientX + 14, window.innerWidth - tooltip.offsetWidth - 8);
      tooltip.style.left = x + 'px';
      tooltip.style.top = (event.clientY + 16) + 'px';
    });
    svg.addEventListener('pointerleave', () => { tooltip.hidden = true; });
    view.addEventListener('wheel', (event) => {
      event.preventDefault();
      const box = svg.getBoundingClientRect();
      const x = ((event.clientX - box.left) / box.width) * width;
      if (Math.abs(event.deltaX) > Math.abs(event.deltaY) || event.shiftKey) {
        pan((event.shiftKey ? event.deltaY : event.deltaX) / 500);
      } else {
        zoom(Math.exp(event.deltaY / 300), x >= labelWidth ? offsetAt(x) : undefined);
      }
    }, {passive: false});
    let dragFrom = null;
    let moved = false;
    view.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      dragFrom = [event.clientX, v0, v1];
      moved = false;
    });
    window.addEventListener('pointermove', (event) => {
      if (dragFrom === null) return;
      const dx = event.clientX - dragFrom[0];
      if (Math.abs(dx) > 3 && !moved) {
        moved = true;
        view.classList.add('dragging');
        tooltip.hidden = true;
      }
      if (!moved) return;
      const box = svg.getBoundingClientRect();
      const bytes = (dx / box.width) * width / (width - labelWidth) * (dragFrom[2] - dragFrom[1]);
      setView(dragFrom[1] - bytes, dragFrom[2] - bytes);
    });
    window.addEventListener('pointerup', () => {
      dragFrom = null;
      view.classList.remove('dragging');
      setTimeout(() => { moved = false; }, 0);
    });
    view.addEventListener('keydown', (event) => {
      const keys = {
        '+': () => zoom(0.5), '=': () => zoom(0.5), '-': () => zoom(2), '_': () => zoom(2),
        'ArrowLeft': () => pan(-0.2), 'ArrowRight': () => pan(0.2), '0': () => setView(...fileView),
      };
      if (keys[event.key]) {
        event.preventDefault();
        event.stopPropagation();
        keys[event.key]();
      }
    });
    $('zoom-in').addEventListener('click', () => zoom(0.5));
    $('zoom-out').addEventListener('click', () => zoom(2));
    $('pan-left').addEventListener('click', () => pan(-0.25));
    $('pan-right').addEventListener('click', () => pan(0.25));
    $('zoom-file').addEventListener('click', () => setView(...fileView));
    $('zoom-all').addEventListener('click', () => setView(...allView));
    window.addEventListener('resize', () => draw());

    return {
      draw,
      show,
      showOffset,
      highlight(tag, bringIntoView) {
        highlighted = tag;
        if (bringIntoView) {
          show(tag, false);
          return;
        }
        // The shapes stay as they are where they can: only the marks of selection move.
        for (const old of svg.querySelectorAll('[data-selected]')) {
          old.removeAttribute('data-selected');
          old.classList.remove('selected');
        }
        const shape = svg.querySelector('.tag[data-number="' + tag + '"]');
        if (!shape) {
          draw();
          return;
        }
        shape.dataset.selected = 'true';
        shape.classList.add('selected');
        const drawn = shape.parentNode.tagName === 'g' ? shape.parentNode : shape;
        drawn.parentNode.appendChild(drawn);
      },
      reveal() {
        document.getElementById('layout').scrollIntoView({block: 'nearest'});
      },
    };
  })();

  // ---- summary and findings --------------------------------------------------------------------

  function fillFields(id, pairs) {
    const body = document.querySelector('#' + id + ' tbody');
    for (const [name, value] of pairs) {
      const row = document.createElement('tr');
      row.appendChild(element('th', '', name));
      row.appendChild(element('td', '', value));
      body.appendChild(row);
    }
  }
  function numberAndHex(value) {
    return value + '  (' + hex32(value) + ')';
  }
  function fillSummary() {
    const fileName = data.FilePath.slice(Math.max(data.FilePath.lastIndexOf('/'), data.FilePath.lastIndexOf('\\')) + 1);
    $('title').textContent = fileName || data.FilePath;
    $('headline').textContent = humanBytes(data.FileLength) + ', ' + grouped(tagCount) +
        (tagCount === 1 ? ' tag, ' : ' tags, ') +
        data.Errors + (data.Errors === 1 ? ' error, ' : ' errors, ') + data.Warnings +
        (data.Warnings === 1 ? ' warning' : ' warnings');
    fillFields('summary-map', [
      ['FilePath', data.FilePath],
      ['FileLength', grouped(data.FileLength) + ' bytes (' + humanBytes(data.FileLength) + ')'],
      ['PrimaryMagic', numberAndHex(data.PrimaryMagic)],
      ['SecondaryMagic', numberAndHex(data.SecondaryMagic)],
      ['Tags', grouped(tagCount)],
    ]);
    fillFields('summary-header', Object.entries(data.Header).map(([k, v]) => [k, numberAndHex(v)]));
    fillFields('summary-index', Object.entries(data.Index).map(([k, v]) => [k, numberAndHex(v)]));
  }
  function fillFindings() {
    const list = document.querySelector('[data-findings]');
    $('findings-none').hidden = data.Findings.length > 0;
    $('findings-title').textContent = 'Findings (' + data.Errors + (data.Errors === 1 ? ' error, ' : ' errors, ') +
        data.Warnings + (data.Warnings === 1 ? ' warning)' : ' warnings)');
    for (const finding of data.Findings) {
      const item = element('li');
      item.dataset.check = finding.Check;
      item.appendChild(element('span', 'severity ' + finding.Severity, finding.Severity));
      item.appendChild(element('span', 'finding-check', finding.Check));
      const where = element('button', '', 'at ' + signedHex(finding.Offset));
      where.type = 'button';
      where.title = finding.Tags.length ? 'Select tag ' + finding.Tags[0] + ' and show it on the layout'
          : 'Show this offset on the layout';
      where.addEventListener('click', () => {
        if (finding.Tags.length) {
          select(finding.Tags[0], {from: 'finding'});
          layout.show(finding.Tags[0], true);
        } else {
          layout.showOffset(finding.Offset);
        }
        layout.reveal();
      });
      item.appendChild(where);
      item.appendChild(element('span', 'finding-message', finding.Message));
      list.appendChild(item);
    }
  }

  // ---- the treemap -----------------------------------------------------------------------------

  const treemap = (function () {
    const box = $('treemap');
    const folderCount = data.Folders.length + 1;
    const parentOf = new Uint32Array(folderCount);
    const bytesIn = new Float64Array(folderCount);  // each folder with all below it
    const childFolders = Array.from({length: folderCount}, () => []);
    const filesIn = Array.from({length: folderCount}, () => []);
    for (let f = 1; f < folderCount; f++) {
      parentOf[f] = data.Folders[f - 1][0];
      childFolders[parentOf[f]].push(f);
    }
    let total = 0;
    const classBytes = new Float64Array(data.Classes.length);
    const classTags = new Uint32Array(data.Classes.length);
    for (let i = 0; i < tagCount; i++) {
      const size = T.Size[i];
      if (size <= 0) continue;
      total += size;
      bytesIn[T.Folder[i]] += size;
      filesIn[T.Folder[i]].push(i);
      classBytes[T.Class[i]] += size;
      classTags[T.Class[i]]++;
    }
    // Parents have lower numbers than their folders: one pass from the deepest adds them up.
    for (let f = folderCount - 1; f > 0; f--) bytesIn[parentOf[f]] += bytesIn[f];
    let mode = 'folder';
    let current = 0;
    const most = 240;  // cells drawn at one level; the rest are one cell

    // Squarified treemap of `items` ({bytes}) in the rectangle; sets x, y, w, h on each.
    function squarify(items, x, y, w, h) {
      const sum = items.reduce((s, item) => s + item.bytes, 0);
      if (sum <= 0) return;
      const scale = (w * h) / sum;
      let k = 0;
      while (k < items.length) {
        const short = Math.min(w, h);
        let row = [];
        let rowArea = 0;
        let worst = Infinity;
        while (k < items.length) {
          const area = items[k].bytes * scale;
          const next = rowArea + area;
          const side = next / short;
          let nextWorst = 0;
          for (const item of row.concat([items[k]])) {
            const length = (item.bytes * scale) / side;
            nextWorst = Math.max(nextWorst, Math.max(side / length, length / side));
          }
          if (nextWorst > worst) break;
          row.push(items[k]);
          rowArea = next;
          worst = nextWorst;
          k++;
        }
        const side = rowArea / short;
        let along = 0;
        for (const item of row) {
          const length = (item.bytes * scale) / side;
          if (w >= h) Object.assign(item, {x, y: y + along, w: side, h: length});
          else Object.assign(item, {x: x + along, y, w: length, h: side});
          along += length;
        }
        if (w >= h) { x += side; w -= side; } else { y += side; h -= side; }
      }
    }
    function itemsOfFolder(folder) {
      const items = [];
      for (const f of childFolders[folder]) {
        if (bytesIn[f] > 0) items.push({kind: 'folder', folder: f, name: data.Folders[f - 1][1] + '/', bytes: bytesIn[f]});
      }
      for (const tag of filesIn[folder]) {
        items.push({kind: 'tag', tag, name: null, bytes: T.Size[tag], colour: T.Class[tag]});
      }
      return items;
    }
    function itemsOfClasses() {
      return data.Classes.map((code, c) => ({kind: 'class', cls: c, name: code, bytes: classBytes[c],
        colour: c, count: classTags[c]})).filter((item) => item.bytes > 0);
    }
    function draw() {
      let items = mode === 'folder' ? itemsOfFolder(current) : itemsOfClasses();
      items.sort((a, b) => b.bytes - a.bytes);
      if (items.length > most) {
        const rest = items.slice(most - 1);
        items = items.slice(0, most - 1);
        items.push({kind: 'rest', name: rest.length + ' more', bytes: rest.reduce((s, i) => s + i.bytes, 0)});
      }
      for (const item of items) if (item.name === null) item.name = fileNameOf(item.tag);
      const w = box.clientWidth;
      const h = box.clientHeight;
      squarify(items, 0, 0, w, h);
      const fragment = document.createDocumentFragment();
      for (const item of items) {
        if (item.w === undefined) continue;
        const cell = element('div', 'cell ' + item.kind);
        cell.style.left = item.x + 'px';
        cell.style.top = item.y + 'px';
        cell.style.width = Math.max(0, item.w) + 'px';
        cell.style.height = Math.max(0, item.h) + 'px';
        if (item.kind === 'folder') {
          cell.style.background = 'hsl(' + ((item.folder * 67.3) % 360).toFixed(1) + ' 28% 42%)';
        }
        else if (item.colour !== undefined) cell.style.background = 'hsl(' + ((item.colour * 137.508) % 360).toFixed(1) + ' 55% 45%)';
        cell.dataset.bytes = String(item.bytes);
        if (item.kind === 'tag') cell.dataset.number = String(item.tag);
        if (item.kind === 'folder') cell.dataset.folder = String(item.folder);
        if (item.kind === 'class') cell.dataset.class = item.name;
        const detail = item.name + '  ' + humanBytes(item.bytes) +
            (item.count ? ', ' + grouped(item.count) + ' tags' : '');
        cell.title = detail;
        if (item.w > 30 && item.h > 16) {
          cell.appendChild(element('span', 'cell-name', item.name));
          if (item.h > 30) cell.appendChild(element('span', 'cell-size', humanBytes(item.bytes)));
        }
        fragment.appendChild(cell);
      }
      if (items.length === 0) {
        fragment.appendChild(element('p', 'treemap-empty muted', 'No tag here has data.'));
      }
      box.replaceChildren(fragment);
      drawPath();
      const shownBytes = mode === 'folder' ? bytesIn[current] : total;
      const totalText = $('treemap-total');
      totalText.dataset.bytes = String(shownBytes);
      totalText.textContent = humanBytes(shownBytes) + ' (' + grouped(shownBytes) + ' bytes)' +
          (mode === 'folder' && current !== 0 ? ' here, of ' + humanBytes(total) : ' in all');
    }
    function drawPath() {
      const path = $('treemap-path');
      path.replaceChildren();
      if (mode !== 'folder') return;
      const chain = [];
      for (let f = current; f !== 0; f = parentOf[f]) chain.unshift(f);
      const step = (label, folder) => {
        const button = element('button', '', label);
        button.type = 'button';
        button.addEventListener('click', () => { current = folder; draw(); });
        path.appendChild(button);
      };
      step('(output folder)', 0);
      for (const f of chain) {
        path.appendChild(element('span', 'sep', '/'));
        step(data.Folders[f - 1][1], f);
      }
    }
    box.addEventListener('click', (event) => {
      const cell = event.target.closest('.cell');
      if (!cell) return;
      if (cell.dataset.folder) {
        current = Number(cell.dataset.folder);
        draw();
      } else if (cell.dataset.number) {
        select(Number(cell.dataset.number), {from: 'table'});
      } else if (cell.dataset.class !== undefined) {
        filterInputs.class.value = cell.dataset.class.replace(/ +$/, '');
        applyFilter();
      }
    });
    for (const radio of document.querySelectorAll('input[name="treemap-by"]')) {
      radio.addEventListener('change', () => { mode = radio.value; draw(); });
    }
    window.addEventListener('resize', () => draw());
    return {draw, total: () => total};
  })();

  // ---- keyboard --------------------------------------------------------------------------------

  document.addEventListener('keydown', (event) => {
    const typing = event.target instanceof HTMLInputElement || event.target instanceof HTMLTextAreaElement;
    if (event.key === '/' && !typing) {
      event.preventDefault();
      filterInputs.name.focus();
      filterInputs.name.select();
      return;
    }
    if (event.key === 'Escape' && typing) {
      event.target.blur();
      return;
    }
    if (typing || event.altKey || event.ctrlKey || event.metaKey || shown.length === 0) return;
    const at = selected >= 0 ? indexInShown(selected) : -1;
    const moves = {
      'ArrowDown': at + 1, 'ArrowUp': at - 1, 'PageDown': at + table.pageRows(),
      'PageUp': at - table.pageRows(), 'Home': 0, 'End': shown.length - 1,
    };
    if (event.key in moves && !(event.target.closest && event.target.closest('#layout-view'))) {
      event.preventDefault();
      const next = at < 0 && event.key !== 'End' ? table.firstShown() : moves[event.key];
      select(shown[Math.max(0, Math.min(shown.length - 1, next))], {from: 'table'});
    } else if (event.key === 'Enter' && selected >= 0 && !(event.target instanceof HTMLButtonElement)) {
      event.preventDefault();
      layout.show(selected, true);
      layout.reveal();
    }
  });
  let filterTimer = 0;
  for (const input of Object.values(filterInputs)) {
    input.addEventListener('input', () => {
      // Small tables filter at each keystroke; big ones once typing pauses for a moment.
      clearTimeout(filterTimer);
      if (tagCount < 200000) applyFilter(); else filterTimer = setTimeout(applyFilter, 60);
    });
  }
  $('filters').addEventListener('submit', (event) => event.preventDefault());
  $('extract-folder').addEventListener('input', describeSelected);

  // ---- start -----------------------------------------------------------------------------------

  const codes = $('class-codes');
  for (const code of data.Classes) codes.appendChild(element('option', '', code.replace(/ +$/, '')));
  $('total').textContent = String(tagCount);
  fillSummary();
  fillFindings();
  setSort('number', false);
  layout.draw();
  treemap.draw();
  document.body.dataset.readyAt = String(performance.now());
  document.body.dataset.ready = 'true';
  setTimeout(makeNamesLater, 0);
})();
