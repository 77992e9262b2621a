// The tag table: sorting, the filter's rows, and only the rows in sight in the document.
const columns = [
  {key: 'number', title: '#', numeric: true},
  {key: 'class', title: 'Class'},
  {key: 'id', title: 'Identifier', numeric: true},
  {key: 'offset', title: 'Offset', numeric: true},
  {key: 'size', title: 'Size', numeric: true},
  {key: 'fileOffset', title: 'File offset', numeric: true},
  {key: 'name', title: 'Name'},
  {key: 'actions', title: 'Copy', unsortable: true},
];
// Below this width the copy buttons leave the rows for the selected tag's details, so that
// the names keep their room.
const narrowWindow = window.matchMedia('(max-width: 900px)');
const shownColumns = () => (narrowWindow.matches ? columns.filter((c) => c.key !== 'actions') : columns);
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
      // In the order of the names' bytes, as the tool sorted them.
      const all = T.nameOrder();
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

// The first range of a wildcard written the wrong way round ("z-a"), which holds no character
// and which the tool refuses, its sets read as globMatcher() reads them; null when none is.
function reversedRange(pattern) {
  const chars = Array.from(pattern, (c) => c.codePointAt(0));
  const close = 0x5D;
  const lastClose = chars.lastIndexOf(close);
  for (let p = 0; p < chars.length;) {
    if (chars[p] !== 0x5B) {
      p++;
      continue;
    }
    let i = p + 1;
    if (i < chars.length && (chars[i] === 0x21 || chars[i] === 0x5E)) i++;
    if (lastClose <= i) {
      p++;
      continue;
    }
    let first = true;
    while (i < chars.length && (chars[i] !== close || first)) {
      first = false;
      const low = chars[i++];
      if (i + 1 < chars.length && chars[i] === 0x2D && chars[i + 1] !== close) {
        const high = chars[i + 1];
        if (high < low) return String.fromCodePoint(low) + '-' + String.fromCodePoint(high);
        i += 2;
      }
    }
    p = i < chars.length ? i + 1 : p + 1;
  }
  return null;
}

// The tags named by a finding, for the "with findings" filter and the rows' marks.
const flagged = new Uint8Array(tagCount);
for (const finding of data.Findings) for (const t of finding.Tags) if (t < tagCount) flagged[t] = 1;
const nameMode = $('name-mode');
const nameCase = $('name-case');
const withFindings = $('filter-findings');
function describeNameMode() {
  const contains = nameMode.value === 'contains';
  filterInputs.name.placeholder = contains ? 'part of a name  (/)' : 'wildcard: *\\sky\\*  (/)';
  filterInputs.name.title = (contains ? 'Names that contain this text' :
      'A wildcard over the whole name, as the tool\'s --name: * any run, ? one character, [abc] a set') +
      (nameCase.checked ? ', in any case' : ', case as typed');
}
// The tag a "#N" names, or -1.
function numberFilter(text) {
  const match = /^#\s*(\d+)$/.exec(text);
  return match ? Number(match[1]) : -1;
}
function applyFilter() {
  const classText = filterInputs.class.value;
  const nameText = filterInputs.name.value;
  const idText = filterInputs.id.value.trim();
  const contains = nameMode.value === 'contains';
  const anyCase = nameCase.checked;
  let problem = '';
  let note = null;
  let wanted = null;  // class index -> taken
  if (classText.trim() !== '') {
    const codes = new Set(parseClasses(classText));
    wanted = new Uint8Array(data.Classes.length);
    data.Classes.forEach((code, i) => { wanted[i] = codes.has(code) ? 1 : 0; });
  }
  let identifier = null;
  let number = -1;
  let noTag = false;
  filterInputs.id.removeAttribute('aria-invalid');
  if (idText.startsWith('#')) {
    number = numberFilter(idText);
    if (number < 0 || number >= tagCount) {
      noTag = true;
      problem = 'Tag number: #0 to #' + Math.max(0, tagCount - 1);
      filterInputs.id.setAttribute('aria-invalid', 'true');
    }
  } else if (idText !== '') {
    identifier = parseIdentifier(idText);
    if (identifier === null) {
      noTag = true;
      problem = 'Identifier: not a 32-bit decimal or 0x hex number (#N for tag N)';
      filterInputs.id.setAttribute('aria-invalid', 'true');
    }
  }
  filterInputs.name.removeAttribute('aria-invalid');
  const reversed = nameText === '' || contains ? null : reversedRange(nameText);
  if (reversed !== null) {
    noTag = true;
    problem = 'Name: the wildcard has the reversed range ' + visible(reversed) + ', which holds no character';
    filterInputs.name.setAttribute('aria-invalid', 'true');
  }
  let pattern = null;  // a test by tag
  let matched = null;  // or a list by tag, 1 for a match
  if (nameText !== '' && !noTag) {
    const text = anyCase ? nameText.toLowerCase() : nameText;
    if (contains) matched = containsTester(text, anyCase);
    else pattern = nameTester(globMatcher(text), anyCase);
    holdNameSlices();
  }
  const onlyFlagged = withFindings.checked;
  const taken = new Uint32Array(noTag ? 0 : number >= 0 ? 1 : tagCount);
  let count = 0;
  let bytes = 0;
  if (number >= 0 && !noTag) {
    taken[count++] = number;
  } else if (!noTag) {
    const cls = T.Class, ids = T.Identifier, sizes = T.Size;
    for (let k = 0; k < tagCount; k++) {
      const i = order[k];
      if (wanted && !wanted[cls[i]]) continue;
      if (identifier !== null && ids[i] !== identifier) continue;
      if (onlyFlagged && !flagged[i]) continue;
      if (matched ? matched[i] === 0 : pattern && !pattern(i)) continue;
      taken[count++] = i;
      if (sizes[i] > 0) bytes += sizes[i];
    }
  }
  if (number >= 0 && !noTag && T.Size[number] > 0) bytes = T.Size[number];
  shown = taken.subarray(0, count);
  // What to try when nothing matched and the input was likely meant otherwise.
  if (count === 0 && !noTag) {
    const asNumber = /^\d+$/.test(idText) ? Number(idText) : -1;
    if (identifier !== null && asNumber >= 0 && asNumber < tagCount) {
      note = ['No tag has the identifier ' + idText + '.', '#' + asNumber, 'Go to tag number ' + asNumber];
    } else if (pattern && !contains && !/[*?[]/.test(nameText)) {
      note = ['A wildcard matches whole names.', 'contains', 'Match names that contain ' + quoted(nameText, 40)];
    }
  }
  $('filter-error').textContent = problem;
  const noteBox = $('filter-note');
  noteBox.replaceChildren();
  if (note) {
    noteBox.appendChild(document.createTextNode(note[0] + ' '));
    const button = element('button', '', note[2]);
    button.type = 'button';
    button.dataset.hint = note[1];
    noteBox.appendChild(button);
  }
  document.querySelector('[data-count]').textContent = String(count);
  const total = $('shown-bytes');
  total.dataset.bytes = String(bytes);
  total.textContent = humanBytes(bytes) + (bytes >= 1024 ? ' (' + grouped(bytes) + ' bytes)' : '');
  if (number >= 0 && !noTag && selected !== number) {
    selected = number;
    describeSelected();
    layout.highlight(number, true);
  }
  table.rowsChanged();
  if (selected >= 0 && number < 0) describeSelected();  // "hidden by the filter" or not
}
$('filter-note').addEventListener('click', (event) => {
  const button = event.target.closest('button[data-hint]');
  if (!button) return;
  if (button.dataset.hint === 'contains') {
    nameMode.value = 'contains';
    describeNameMode();
  } else {
    filterInputs.id.value = button.dataset.hint;
  }
  applyFilter();
});
for (const control of [nameMode, nameCase, withFindings]) {
  control.addEventListener('change', () => {
    describeNameMode();
    applyFilter();
    if (control === nameCase && nameCase.checked) wantLowNames();
  });
}
describeNameMode();
// Enter or ArrowDown in a filter goes to the table, its first row selected: the first match.
for (const input of Object.values(filterInputs)) {
  input.addEventListener('keydown', (event) => {
    if ((event.key !== 'Enter' && event.key !== 'ArrowDown') || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    $('table-scroll').focus({preventScroll: true});
    if (shown.length) select(shown[0], {from: 'table'});
    $('tags').scrollIntoView({block: 'nearest'});
  });
}
// The filtered rows, copied as the tool writes them: CSV as `tags --format csv`, or one JSON
// object a line with the keys of `tags --format json`.
const exportMost = 100000;
// Quoted as the tool quotes a field: one holding a comma, a quote, a control or DEL.
function csvField(text) {
  return /[",\u0000-\u001f\u007f]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}
function exportRows(asCsv) {
  const rows = shown.length > exportMost ? shown.subarray(0, exportMost) : shown;
  const lines = asCsv ? ['path,index,class,identifier,offset,file_offset,size,name'] : [];
  const path = csvField(data.FilePath);
  for (const tag of rows) {
    const name = nameOf(tag);
    if (asCsv) {
      lines.push(path + ',' + tag + ',' + csvField(classOf(tag)) + ',' + hex32(T.Identifier[tag]) + ',' +
          hex32(T.Offset[tag]) + ',' + signedHex(T.FileOffset[tag]) + ',' + T.Size[tag] + ',' + csvField(name));
    } else {
      lines.push(JSON.stringify({Number: tag, Identifier: T.Identifier[tag], Offset: T.Offset[tag], Size: T.Size[tag],
        Class: classOf(tag), Name: name === '' ? null : name, FileOffset: T.FileOffset[tag]}));
    }
  }
  const what = grouped(rows.length) + (rows.length === 1 ? ' row' : ' rows') +
      (rows.length < shown.length ? ' (the first ' + grouped(exportMost) + ' of ' + grouped(shown.length) + ')' : '');
  copy(lines.join('\n') + '\n', what + (asCsv ? ' as CSV' : ' as JSON Lines'));
}
$('copy-csv').addEventListener('click', () => exportRows(true));
$('copy-jsonl').addEventListener('click', () => exportRows(false));

const table = (function () {
  const rowHeight = 24;
  const maxHeight = 15000000;  // browsers cap an element's height; past it rows are scaled
  const scroll = $('table-scroll');
  const sizer = $('table-sizer');
  const body = $('tag-body');
  const rowsTable = $('tag-table');
  let first = 0;
  let pending = false;
  let flashTag = -1;  // a row marked for a moment, drawn so as it scrolls
  let flashUntil = 0;

  const inner = document.querySelector('.table-inner');
  // Each column as wide as the widest value it can show and its heading, measured in the
  // fonts the page ends up with; Name takes the room left, 16 characters at least.
  function widths() {
    const context = document.createElement('canvas').getContext('2d');
    const fontOf = (className, tag) => {
      const probe = element(tag, className, 'x');
      (tag === 'button' ? $('head-row') : body).appendChild(probe);
      const style = getComputedStyle(probe);
      const font = style.font || style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
      probe.remove();
      return font;
    };
    const mono = fontOf('hex', 'td');
    const heading = fontOf('', 'button');
    const plain = fontOf('', 'td');
    const measure = (font, text) => {
      context.font = font;
      return Math.ceil(context.measureText(text).width);
    };
    let sizeMin = 0, sizeMax = 0, fileMin = 0, fileMax = 0;
    for (let i = 0; i < tagCount; i++) {
      const size = T.Size[i], at = T.FileOffset[i];
      if (size < sizeMin) sizeMin = size; else if (size > sizeMax) sizeMax = size;
      if (at < fileMin) fileMin = at; else if (at > fileMax) fileMax = at;
    }
    const widest = {
      number: String(Math.max(0, tagCount - 1)) + ' \u25B2',
      // The longest code as shown: a code of controls takes up to 24 characters as escapes.
      class: classTrimmed.map(visible).reduce((most, c) => (c.length > most.length ? c : most), 'xxxx'),
      id: '0x00000000',
      offset: '0x00000000',
      size: [String(sizeMin), String(sizeMax)].sort((a, b) => b.length - a.length)[0],
      fileOffset: [signedHex(fileMin), signedHex(fileMax)].sort((a, b) => b.length - a.length)[0],
    };
    const pad = 14;
    const result = {};
    for (const column of columns) {
      const title = measure(heading, column.title + (column.unsortable ? '' : ' \u25BC')) + pad;
      if (column.key in widest) result[column.key] = Math.max(title, measure(mono, widest[column.key]) + pad);
    }
    const buttonFont = fontOf('', 'button').replace(/\b\d+(\.\d+)?px/, '12px');
    result.actions = measure(buttonFont, 'path') + measure(buttonFont, 'cmd') + 2 * 14 + 12;
    result.name = Math.max(measure(plain, 'abcdefghijklmnop'), 16 * measure(plain, '0')) + pad;
    return result;
  }
  let columnWidth = null;
  function layoutColumns() {
    columnWidth = columnWidth ?? widths();
    const list = shownColumns();
    for (const tableElement of [document.querySelector('.tag-head'), rowsTable]) {
      const group = tableElement.querySelector('colgroup');
      group.replaceChildren();
      for (const column of list) {
        const col = document.createElement('col');
        if (column.key !== 'name') col.style.width = columnWidth[column.key] + 'px';
        group.appendChild(col);
      }
    }
    inner.style.minWidth = list.reduce((sum, column) => sum + columnWidth[column.key], 0) + 2 + 'px';
    $('head-row').replaceChildren(...list.map(headCell));
    document.body.classList.toggle('narrow', narrowWindow.matches);
  }
  function headCell(column) {
    const th = document.createElement('th');
    if (column.unsortable) {
      th.textContent = column.title;
      th.className = 'muted';
      return th;
    }
    const on = column.key === sortKey;
    const button = element('button', '', column.title + (on ? (sortDescending ? ' \u25BC' : ' \u25B2') : ''));
    button.type = 'button';
    button.dataset.sort = column.key;
    button.title = 'Sort by ' + column.title.toLowerCase();
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    button.addEventListener('click', () => sortBy(column.key));
    th.appendChild(button);
    return th;
  }
  layoutColumns();
  narrowWindow.addEventListener('change', () => {
    layoutColumns();
    render();
    describeSelected();
  });

  function totalHeight() {
    return Math.min(shown.length * rowHeight, maxHeight);
  }
  function visibleRows() {
    return Math.ceil(scroll.clientHeight / rowHeight) + 1;
  }
  // Rows above the view, fractional, for a scroll position: the whole scroll range maps onto
  // the rows, so that past maxHeight rows are scaled and at the bottom the last row ends at
  // the view's bottom edge.
  function rowsAbove(top) {
    const room = totalHeight() - scroll.clientHeight;
    const most = Math.max(0, shown.length - scroll.clientHeight / rowHeight);
    if (room <= 0) return 0;
    return Math.min(most, (Math.max(0, top) / room) * most);
  }
  // The scroll position that puts row `row` at the top of the view.
  function topOfRow(row) {
    const room = totalHeight() - scroll.clientHeight;
    const most = Math.max(0, shown.length - scroll.clientHeight / rowHeight);
    if (room <= 0 || most <= 0) return 0;
    return (Math.max(0, Math.min(most, row)) / most) * room;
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
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      action();
    });
    return button;
  }
  function render() {
    pending = false;
    const top = scroll.scrollTop;
    const above = rowsAbove(top);
    first = Math.min(Math.floor(above), Math.max(0, shown.length - 1));
    // The rows are drawn where the view's top cuts into the first, never a row lower.
    const shift = top - (above - first) * rowHeight;
    const last = Math.min(shown.length, first + visibleRows() + 1);
    const rows = document.createDocumentFragment();
    for (let k = first; k < last; k++) {
      const tag = shown[k];
      const row = document.createElement('tr');
      row.dataset.number = String(tag);
      row.setAttribute('aria-selected', tag === selected ? 'true' : 'false');
      if (tag === flashTag && performance.now() < flashUntil) row.classList.add('changed');
      const numberCell = cell(row, String(tag), flagged[tag] ? 'num flagged' : 'num');
      if (flagged[tag]) numberCell.title = 'A finding names this tag';
      cell(row, visible(classOf(tag)), 'mono');
      cell(row, hex32(T.Identifier[tag]), 'hex');
      cell(row, hex32(T.Offset[tag]), 'hex');
      cell(row, String(T.Size[tag]), 'num');
      cell(row, signedHex(fileOffsetOf(tag)), 'hex');
      const name = nameOf(tag);
      const nameCell = cell(row, name === '' ? '(no name)' : visible(name), name === '' ? 'muted' : '');
      nameCell.title = quoted(name);
      if (!narrowWindow.matches) {
        const actions = cell(row, '', 'actions');
        actions.appendChild(copyButton('path', 'Copy where extract writes it',
            () => copy(extractPathOf(tag), 'the extraction path')));
        actions.appendChild(copyButton('cmd', 'Copy the extract command for this tag',
            () => copy(extractCommandOf(tag), 'the extract command')));
      }
      rows.appendChild(row);
    }
    if (shown.length === 0) {
      const row = element('tr', 'empty-row');
      // A map with no tag to list says so: no filter is at fault then.
      const td = cell(row, tagCount > 0 ? 'No tag matches the filter.'
        : data.Unreadable ? 'No tag could be listed: the map could not be read.' : 'This map lists no tags.');
      td.colSpan = shownColumns().length;
      rows.appendChild(row);
    }
    // A row's button that had the focus (reached by Tab) keeps it in its row drawn again, or
    // leaves it to the table's view, not to the page's start.
    const focused = body.contains(document.activeElement) ? document.activeElement : null;
    const focusTag = focused ? focused.closest('tr')?.dataset.number : undefined;
    const focusButton = focused ? [...focused.parentNode.children].indexOf(focused) : -1;
    body.replaceChildren(rows);
    rowsTable.style.transform = 'translateY(' + shift + 'px)';
    if (focused) {
      const row = body.querySelector('tr[data-number="' + focusTag + '"]');
      const again = row ? row.querySelectorAll('td.actions button')[focusButton] : null;
      (again ?? scroll).focus({preventScroll: true});
    }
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
      // The rows drawn for the old filter would keep the old scroll range: they go first, so
      // that the scroll position is taken back within the new rows.
      rowsTable.style.transform = 'none';
      body.replaceChildren();
      sizer.style.height = totalHeight() + 'px';
      // A short table takes only the room its rows need.
      scroll.style.height = Math.min(440, Math.max(3, shown.length) * rowHeight + 2) + 'px';
      const at = selected >= 0 ? indexInShown(selected) : -1;
      if (at >= 0) {
        this.reveal(at);
      } else {
        scroll.scrollTop = 0;
        render();
      }
    },
    // Scrolls so that row `at` of those shown is wholly in sight: where it is when it is, else
    // a third of the way down.
    reveal(at) {
      const inView = scroll.clientHeight / rowHeight;
      const above = rowsAbove(scroll.scrollTop);
      if (at < above || at + 1 > above + inView) {
        const far = at < above - inView || at + 1 > above + 2 * inView;
        const wanted = far ? at - Math.floor(inView / 3) : at < above ? at : at + 1 - inView;
        scroll.scrollTop = topOfRow(wanted);
      }
      render();
    },
    render,
    // Marks a tag's row for a moment, brought into sight.
    flash(tag) {
      flashTag = tag;
      flashUntil = performance.now() + 1600;
      render();
      const row = body.querySelector('tr[data-number="' + tag + '"]');
      if (row) row.scrollIntoView({block: 'nearest'});
    },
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
  const descending = sortKey === key ? !sortDescending : false;
  const button = document.querySelector('[data-sort="' + key + '"]');
  if (tagCount < 100000 || !button) {
    setSort(key, descending);
    return;
  }
  // Many tags: the heading says "sorting…" for the frame before the sort, which then runs.
  button.textContent = columns.find((c) => c.key === key).title + ' sorting…';
  button.setAttribute('aria-busy', 'true');
  document.body.dataset.sorting = key;
  requestAnimationFrame(() => setTimeout(() => {
    setSort(key, descending);
    button.removeAttribute('aria-busy');
    delete document.body.dataset.sorting;
  }, 0));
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
